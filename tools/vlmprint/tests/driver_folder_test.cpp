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

// A copy of the build's driver folder in `dir` with `file` removed (content
// none), cut to its first half (""), replaced by a folder ("/") or by the
// content; the whole folder when `file` is none.
fs::path BrokenCopy(const vlmtest::TempDir& dir, const char* file, const char* content) {
  const fs::path folder = fs::path(dir.path()) / "driver";
  fs::create_directory(folder);
  for (const auto& e : fs::directory_iterator(VLM_TEST_DRIVER_DIR))
    if (e.is_regular_file()) fs::copy_file(e.path(), folder / e.path().filename());
  if (file == nullptr) return folder;
  const fs::path path = folder / file;
  if (content == nullptr) {
    fs::remove(path);
  } else if (std::string(content) == "") {
    fs::resize_file(path, fs::file_size(path) / 2);
  } else if (std::string(content) == "/") {
    fs::remove(path);
    fs::create_directory(path);
  } else {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }
  return folder;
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
      // A job without credentials has no password to encipher (the key
      // file's own faults: OnlyPasswordsNeedTheKeyFile below).
      {"key file missing", "VLMDRVXK.DAT", nullptr, 0, {"1 page(s)"}},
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
    const fs::path folder = BrokenCopy(dir, c.file, c.content);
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

// The sample printer tracks accounts as it comes, so every job's header
// carries the department and its password. Without a sound key file a job
// whose password is empty prints (nothing to encipher; the empty field is
// left out), while one with a password fails naming the key file: a
// password stored earlier cannot be deciphered (the job start fails), and
// one typed at print time cannot be kept (the login says why and the job is
// cancelled) instead of the job going out without it. A job spooled as EMF
// is printed by the spooler's own DC, which gets what the user typed only
// through the job's kept values, enciphered with the key file's keys: a
// department typed without a password prints on the application's DC
// alone, and is refused with the key file's fault where the spooler prints
// it, never printed as another department.
TEST(DriverFolder, OnlyPasswordsNeedTheKeyFile) {
  struct Fault {
    const char* what;
    bool sound;
    const char* content;
    const char* reason;
  } faults[] = {
      {"sound", true, nullptr, nullptr},
      {"missing", false, nullptr, "VLMDRVXK.DAT: missing"},
      {"corrupt", false, "VLMDRVXK 1\ndefault-key-text 12\n", "VLMDRVXK.DAT: line 2: "},
      {"unreadable", false, "/", "VLMDRVXK.DAT: cannot be read"},
  };
  enum Credentials { kNone, kStored, kTyped, kTypedName };
  const char* credentialsText[] = {", no password", ", a stored department password",
                                   ", a department password typed at print time",
                                   ", a department typed at print time without a password"};
  const std::string bin = std::string(VLM_TEST_BINARY_DIR) + "/bin/";
  for (const Fault& f : faults) {
    for (Credentials credentials : {kNone, kStored, kTyped, kTypedName}) {
      for (bool playback : {false, true}) {
        SCOPED_TRACE(std::string(f.what) + credentialsText[credentials] + (playback ? ", spooled as EMF" : ""));
        vlmtest::TempDir dir;
        const fs::path folder = f.sound ? BrokenCopy(dir, nullptr, nullptr) : BrokenCopy(dir, "VLMDRVXK.DAT", f.content);
        const std::string root = "VLM_SYSROOT=" + dir.file("root") + " ";
        std::ofstream(dir.file("job")) << "document report\npage\n";
        std::string options = " -d " + folder.string() + (playback ? " --playback" : "");
        if (credentials == kStored) {
          // Stored while the driver folder was sound.
          std::ofstream(dir.file("personal.ini")) << "[PersonalInfo]\r\nVLSectionName=sales\r\nVLSectionKey=2468\r\n";
          const std::string import = root + bin + "vlmsettings --driver " + VLM_TEST_DRIVER_DIR +
                                     " personal \"QX380-2 Series\" " + dir.file("personal.ini") + " >/dev/null 2>&1";
          ASSERT_EQ(std::system(import.c_str()), 0);
        }
        if (credentials == kTyped || credentials == kTypedName) {
          std::ofstream(dir.file("answers"))
              << (credentials == kTyped ? "department=sales\ndepartment-password=2468\nok\n" : "department=sales\nok\n");
          options += " -P EMFSpool=0 -P PopupAuthenticDlg=1 --answers " + dir.file("answers");
        }
        const std::string out = dir.file("out.prn"), messages = dir.file("messages");
        const std::string command =
            root + bin + "vlmprint" + options + " -o " + out + " " + dir.file("job") + " >" + messages + " 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        const std::string text = ReadText(messages);
        std::string said;
        if (!f.sound) {
          said = credentials == kStored      ? "DrvStartPage failed: "
                 : credentials == kTyped     ? "the job was cancelled before it printed: The password cannot be kept: "
                 : credentials == kTypedName && playback
                     ? "the job was cancelled before it printed: The credentials typed for this job cannot be kept "
                       "for the spooler, which prints its pages: "
                     : "";
        }
        if (said.empty()) {
          EXPECT_EQ(WEXITSTATUS(status), 0) << text;
          const std::string job = ReadText(out);
          const bool department = credentials != kNone;
          EXPECT_NE(job.find(department ? "@PJL SET DEPARTMENT=\"sales\"" : "@PJL SET DEPARTMENT=\"\""),
                    std::string::npos)
              << job.substr(0, job.find("@PJL ENTER"));
          EXPECT_EQ(job.find("DEPARTMENTPASSWORD") != std::string::npos, f.sound);
          continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 1) << text;
        EXPECT_FALSE(fs::exists(out));
        const std::string line = text.substr(text.rfind("vlmprint: ", text.size() - 2));
        for (const std::string& w : {said, std::string(f.reason)})
          EXPECT_NE(line.find(w), std::string::npos) << "missing \"" << w << "\" in: " << line;
      }
    }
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
