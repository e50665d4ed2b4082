// vlmprint on a copy of the driver folder with one file missing or broken:
// the job fails with exit status 1 and one line that names the file and what
// is wrong with it, and no output file is left; files the driver does without
// leave the job printing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/sysroot.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DriverFolder, BrokenFilesFailTheJobWithTheirReason) {
  struct Case {
    const char* what;
    const char* file;
    const char* content;  // none: removed; "" cut to its first half; "/" a folder in its place
    int exitCode;
    std::vector<const char*> words;
  } cases[] = {
      {"sound folder", nullptr, nullptr, 0, {"1 page(s)"}},
      {"description missing", "VLMDRVXD.VPD", nullptr, 1, {"loading VLMDRVXX.DLL failed: ", "/VLMDRVXD.VPD: missing"}},
      {"description cut", "VLMDRVXD.VPD", "", 1, {"/VLMDRVXD.VPD: truncated: entry \""}},
      {"description junk", "VLMDRVXD.VPD", "not a model description, only text\n", 1,
       {"/VLMDRVXD.VPD: not a description file"}},
      // The sample printer tracks accounts as it comes: its jobs carry the
      // department password, enciphered with the keys even when it is empty,
      // so a job cannot go without them (whatever the spooling).
      {"key file missing", "VLMDRVXK.DAT", nullptr, 1, {"DrvStartPage failed: ", "/VLMDRVXK.DAT: missing"}},
      {"key file corrupt", "VLMDRVXK.DAT", "VLMDRVXK 1\ndefault-key-text 12\n", 1,
       {"DrvStartPage failed: ", "/VLMDRVXK.DAT: line 2: "}},
      {"key file unreadable", "VLMDRVXK.DAT", "/", 1, {"DrvStartPage failed: ", "/VLMDRVXK.DAT: cannot be read"}},
      {"template file missing", "VLMDRVXM.VPD", nullptr, 1, {"DrvStartPage failed: ", "/VLMDRVXM.VPD: missing"}},
      {"template file cut", "VLMDRVXM.VPD", "", 1, {"/VLMDRVXM.VPD: truncated: section \""}},
      {"constraint file missing", "VLMDRVXC.VPD", nullptr, 0, {"1 page(s)"}},
      {"constraint file cut", "VLMDRVXC.VPD", "", 0, {"1 page(s)"}},
      {"version file missing", "VLMDRVX_.VPD", nullptr, 0, {"1 page(s)"}},
  };
  const std::string exe = std::string(VLM_TEST_BINARY_DIR) + "/bin/vlmprint";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vlmtest::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "driver";
    fs::create_directory(folder);
    for (const auto& e : fs::directory_iterator(VLM_TEST_DRIVER_DIR))
      if (e.is_regular_file()) fs::copy_file(e.path(), folder / e.path().filename());
    if (c.file != nullptr) {
      const fs::path path = folder / c.file;
      if (c.content == nullptr) {
        fs::remove(path);
      } else if (std::string(c.content) == "") {
        fs::resize_file(path, fs::file_size(path) / 2);
      } else if (std::string(c.content) == "/") {
        fs::remove(path);
        fs::create_directory(path);
      } else {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
      }
    }
    std::ofstream(dir.file("job")) << "document report\npage\n";
    const std::string out = dir.file("out.prn"), messages = dir.file("messages");
    const std::string command = "VLM_SYSROOT=" + dir.file("root") + " " + exe + " -d " + folder.string() + " -o " +
                                out + " " + dir.file("job") + " >" + messages + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    const std::string text = ReadText(messages);
    for (const char* w : c.words) EXPECT_NE(text.find(w), std::string::npos) << "missing \"" << w << "\" in: " << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(fs::exists(out), c.exitCode == 0);
  }
}

// A printer keeps the folder its driver was installed from. Once that folder
// is gone, naming another with -d installs the driver from it again, as an
// installer would, and the job prints; without -d the job fails with a
// message that names the missing file and the way out.
TEST(DriverFolder, NamingAFolderInstallsTheDriverFromIt) {
  vlmtest::TempDir dir;
  auto copyFolder = [&](const char* name) {
    const fs::path folder = fs::path(dir.path()) / name;
    fs::create_directory(folder);
    for (const auto& e : fs::directory_iterator(VLM_TEST_DRIVER_DIR))
      if (e.is_regular_file()) fs::copy_file(e.path(), folder / e.path().filename());
    return folder.string();
  };
  std::ofstream(dir.file("job")) << "document report\npage\n";
  const std::string exe = std::string(VLM_TEST_BINARY_DIR) + "/bin/vlmprint", messages = dir.file("messages");
  auto print = [&](const std::string& options) {
    const std::string command = "VLM_SYSROOT=" + dir.file("root") + " " + exe + " " + options + " -o " +
                                dir.file("out.prn") + " " + dir.file("job") + " >" + messages + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::string first = copyFolder("first");
  ASSERT_EQ(print("-d " + first), 0) << ReadText(messages);
  fs::remove_all(first);
  const std::string second = copyFolder("second");
  EXPECT_EQ(print("-d " + second), 0) << ReadText(messages);
  fs::remove_all(second);
  EXPECT_EQ(print(""), 1);
  const std::string text = ReadText(messages);
  EXPECT_NE(text.find("the printer's driver is installed from " + second + "/VLMDRVXC.DLL, which cannot be loaded; "
                      "name a driver folder with -d"),
            std::string::npos)
      << text;
}

}  // namespace
