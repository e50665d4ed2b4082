// Help engines and the shell's open verb on a machine without a screen: the
// calls are checked and recorded, and nothing opens.
#include <vlmplat/trace.h>
#include <vlmplat/useract.h>
#include <vlmplat/windows.h>
#include <vlmplat/winuser.h>

#include <string>

namespace {

// Turns each help or shell request into one line of trace text and answers with a result that
// depends mainly on whether the named file can be opened. The help calls record only after that
// check succeeds, while ShellExecuteW records first and then works out its answer. An address can
// also go to the host's opener, kept with its context in two globals, so VlmSetShellOpener has to
// run before the request.
std::string Ascii(LPCWSTR text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

std::string FileNamePart(LPCWSTR path) {
  std::string s = Ascii(path);
  size_t cut = s.find_last_of("\\/");
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

bool Readable(LPCWSTR path) {
  if (!path || !*path) return false;
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

void Record(const char* what, LPCWSTR file, unsigned long long command, unsigned long long data) {
  std::string event = std::string(what) + " " + FileNamePart(file) + " " + std::to_string(command) + " " +
                      std::to_string(data);
  VlmTraceAdd(event.c_str());
}

// The window HtmlHelpW reports for a topic it showed.
HWND const kHelpWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7A20));

}  // namespace

BOOL WinHelpW(HWND window, LPCWSTR helpFile, UINT command, ULONG_PTR data) {
  (void)window;
  // HELP_QUIT skips the file check, so it is recorded even with a null path, which Ascii turns
  // into an empty name.
  if (command != HELP_QUIT && !Readable(helpFile)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  Record("WinHelpW", helpFile, command, data);
  return TRUE;
}

HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
  (void)caller;
  if (!Readable(file)) return nullptr;
  Record("HtmlHelpW", file, command, data);
  return kHelpWindow;
}

namespace {

// The host's opener of addresses; none: nothing opens.
VLM_SHELL_OPENER g_opener = nullptr;
void* g_openerContext = nullptr;

std::string Utf8(LPCWSTR text) {
  // With length -1 the count includes the closing zero: "abc" gives 4, empty text 1 and a failure
  // 0. The pop_back below drops that zero.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.pop_back();
  return out;
}

}  // namespace

void VlmSetShellOpener(VLM_SHELL_OPENER opener, void* context) {
  g_opener = opener;
  g_openerContext = context;
}

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int show) {
  (void)owner, (void)parameters, (void)directory, (void)show;
  const std::string target = Ascii(file);
  const std::string verbText = verb ? Ascii(verb) : std::string("open");
  std::string event = "ShellExecuteW " + verbText + " " + target;
  VlmTraceAdd(event.c_str());
  const bool address = target.find("://") != std::string::npos;
  // Callers read values above 32 as success, so 42 passes and ERROR_FILE_NOT_FOUND (2) does not.
  // An address is never looked up as a file.
  UINT_PTR result = address || Readable(file) ? 42 : ERROR_FILE_NOT_FOUND;
  if (address && g_opener && verbText == "open") {
    const std::string url = Utf8(file);
    // A null verb became "open" above, so it reaches the opener too.
    if (!g_opener(url.c_str(), g_openerContext)) result = SE_ERR_NOASSOC;
  }
  return reinterpret_cast<HINSTANCE>(result);
}
