// Platform calls when every file descriptor of the process is in use: loading
// a module and opening a font file fail with ERROR_TOO_MANY_OPEN_FILES, the
// cause named, rather than pass for a module that is no module or a font
// that draws nothing; and they work again once descriptors are free. Each
// case runs in a child process, which uses up its own descriptors.
#include <vlmplat/windows.h>
#include <vlmplat/gdifont.h>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "testsupport/sysroot.h"

using vlmtest::U16;

namespace {

std::u16string ModulePath(const char* file) { return U16(std::string(VLMTEST_MODULE_DIR) + "/" + file); }

// What a call said: "ok", or "error N: the cause".
std::string Said(bool ok) {
  if (ok) return "ok";
  const DWORD code = GetLastError();
  char detail[512] = {};
  VlmGetLastErrorDetail(detail, sizeof detail);
  return "error " + std::to_string(code) + ": " + detail;
}

// Runs `call` in a child process, first with no descriptor free, then with
// two freed: what it said each time.
std::vector<std::string> Starved(const std::function<std::string()>& call) {
  int report[2];
  EXPECT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    const rlimit limit{256, 256};
    setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> held;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
    std::string said = call() + "\n";
    close(held.back());
    close(held[held.size() - 2]);
    said += call() + "\n";
    const bool written = write(report[1], said.data(), said.size()) == ssize_t(said.size());
    _exit(written ? 0 : 1);
  }
  close(report[1]);
  std::string text;
  char buffer[1024];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed: " << status;
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

const std::string kTooMany = "error 4: ";

// The metrics of DejaVu Serif at an em of `height` pixels on a display DC.
std::string Measured(LONG height) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW lf{};
  lf.lfHeight = -height;
  const std::u16string face = u"DejaVu Serif";
  face.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), face.size());
  HFONT f = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, f);
  TEXTMETRICW tm{};
  SIZE extent{};
  std::string said = Said(GetTextMetricsW(dc, &tm) && GetTextExtentPoint32W(dc, u"Wide", 4, &extent));
  if (said == "ok") said += " " + std::to_string(tm.tmHeight) + " " + std::to_string(extent.cx);
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteDC(dc);
  return said;
}

}  // namespace

TEST(Descriptors, ModulesAndFontsFailAsTooManyOpenFilesThenWorkAgain) {
  // The calls' own paths run once with descriptors to spare, as a process
  // runs them before it runs short.
  HMODULE warm = LoadLibraryW(ModulePath("VLMTESTOK.DLL").c_str());
  ASSERT_NE(warm, nullptr);
  FreeLibrary(warm);
  const VLM_FONTOBJ_DESC desc{0, FO_TYPE_TRUETYPE, 1, nullptr, XFORML{1, 0, 0, 1, 0, 0}, u"DejaVu Serif", FALSE, FALSE};
  FONTOBJ* font = VlmCreateFontObject(&desc);
  ASSERT_NE(font, nullptr);
  VlmDeleteFontObject(font);
  ASSERT_EQ(Measured(4320).substr(0, 2), "ok");

  const struct {
    const char* name;
    std::function<std::string()> call;
    std::string cause;  // what the failure names
  } cases[] = {
      {"a module", [] {
         HMODULE m = LoadLibraryW(ModulePath("VLMTESTOK.DLL").c_str());
         const std::string said = Said(m != nullptr);
         if (m) FreeLibrary(m);
         return said;
       }, "VLMTESTOK.DLL cannot be loaded: too many open files"},
      // A file dlopen cannot open for want of a descriptor is no data file either.
      {"a module as data", [] {
         HMODULE m = LoadLibraryExW(ModulePath("VLMTESTFAIL.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
         const std::string said = Said(m != nullptr);
         if (m) FreeLibrary(m);
         return said;
       }, "VLMTESTFAIL.DLL cannot be loaded: too many open files"},
      {"the engine's font object", [desc] {
         FONTOBJ* f = VlmCreateFontObject(&desc);
         const std::string said = Said(f != nullptr);
         if (f) VlmDeleteFontObject(f);
         return said;
       }, "DejaVuSerif.ttf cannot be opened: too many open files"},
      // A size no other test measures, so that no face of it is kept yet;
      // larger than drawing renders, so that its full-size face is opened too.
      {"a display font's metrics", [] { return Measured(4321); },
       "DejaVuSerif.ttf cannot be opened: too many open files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> said = Starved(c.call);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].rfind(kTooMany, 0), 0u) << said[0];
    EXPECT_NE(said[0].find(c.cause), std::string::npos) << said[0];
    // Nothing of the failure was kept: with descriptors free the call works,
    // and a font measures as in a process that never ran short.
    EXPECT_EQ(said[1].substr(0, 2), "ok") << said[1];
    if (std::string(c.name) == "a display font's metrics") {
      EXPECT_EQ(said[1], Measured(4321));
    }
  }
}
