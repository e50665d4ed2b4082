// The host tools under bad input and a faulty system root, run as a user runs
// them: each case starts the built tool as a process with a fresh system root
// and checks its exit status and the words of its one-line message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/fifo.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/pjl_reader.h"
#include "testsupport/png_file.h"
#include "testsupport/sysroot.h"
#include "tool_process.h"

namespace {

const std::string kBin = std::string(VLM_TEST_BINARY_DIR) + "/bin/";
const std::string kVlmPrint = kBin + "vlmprint";
const std::string kPxlDump = kBin + "pxldump";
const std::string kVlmSpool = kBin + "vlmspool";
const std::string kVlmApp = kBin + "vlmapp";
const std::string kVlmModel = kBin + "vlmmodel";
const std::string kVlmSettings = kBin + "vlmsettings";
const std::string kVlmDevice = kBin + "vlmdevice";
const std::string kVlmAcquire = kBin + "vlmacquire";

// The limits the README states.
constexpr off_t kJobFileLimit = 16 << 20;
constexpr off_t kStreamLimit = off_t(1) << 30;
constexpr off_t kDevModeLimit = 2 * 65535;
constexpr off_t kSettingsFileLimit = 16 << 20;

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file of `size` bytes that takes no disk.
void Sparse(const std::string& path, off_t size) {
  Write(path, "");
  ASSERT_EQ(truncate(path.c_str(), size), 0);
}

// A colour PNG of `side` x `side` pixels, bands of colour across it.
void WritePng(const std::string& path, uint32_t side) {
  ASSERT_TRUE(vlmtest::WriteRgbPng(path, side, side, [side](uint32_t y, uint8_t* rgb) {
    for (uint32_t x = 0; x < side; ++x)
      for (uint32_t c : {x * 3 + y, x + y * 2, x ^ y}) *rgb++ = static_cast<uint8_t>(c);
  }));
}

// A job with pages and an image, so that its stream has pages and data blocks.
std::string ImageJob() {
  return "document Reliability\nuser alice\nset copies 2\nimage photo " + std::string(VLM_TEST_SOURCE_DIR) +
         "/samples/photo.png\npage 2\nrect 100 100 2000 2000\ncopybits photo 300 300\n"
         "gradient h 0 2200 1000 2600 #000000 #FFFFFF\n";
}

// A job whose spool file is far larger than the small disks below.
const char kLongJob[] = "document Long\npage 12000\nrect 100 100 2000 2000\n";

// How a case gets a small disk: a tmpfs mounted in a private mount namespace
// (as root, or as a user through a user namespace), or else the process's file
// size limit, which fails the same writes.
struct SmallDisk {
  std::vector<std::string> unshare;  // empty: no mount available
  static const SmallDisk& Get() {
    static const SmallDisk disk = [] {
      SmallDisk d;
      vlmtest::TempDir probe;
      for (std::vector<std::string> u : {std::vector<std::string>{"unshare", "-m"}, {"unshare", "-rm"}}) {
        std::vector<std::string> argv = u;
        argv.insert(argv.end(), {"sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$0\"", probe.path()});
        if (Process(argv, probe.path(), probe.file("probe")).Wait(30).status == 0) {
          d.unshare = u;
          break;
        }
      }
      return d;
    }();
    return disk;
  }
  // The tool on a tmpfs of `size` mounted at `folder`; the names left in the
  // folder are reported on the last line of stderr ("left: [...]").
  std::vector<std::string> Wrap(const std::string& folder, const char* size, const std::vector<std::string>& tool) const {
    std::vector<std::string> argv = unshare;
    argv.insert(argv.end(), {"sh", "-c",
                             "dir=$1; size=$2; shift 2; mount -t tmpfs -o size=$size tmpfs \"$dir\" || exit 99; "
                             "\"$@\"; rc=$?; echo \"left: [$(ls -A \"$dir\" | tr '\\n' ' ')]\" >&2; exit $rc",
                             "sh", folder, size});
    argv.insert(argv.end(), tool.begin(), tool.end());
    return argv;
  }
};

class Reliability : public testing::Test {
 protected:
  Reliability() : root_(dir_.file("root")) {}

  std::vector<std::string> Print(const std::string& job, const std::string& out) const {
    return {kVlmPrint, "-o", out, job};
  }
  Result Run(const std::vector<std::string>& argv, const ChildSetup& setup = {}, const std::string& root = "") {
    return Process(argv, root.empty() ? root_ : root, dir_.file("run" + std::to_string(runs_++)), setup).Wait();
  }
  // A printed job of ImageJob's, the stream the pxldump cases cut.
  std::vector<uint8_t> PrintedJob() {
    Write(dir_.file("image.job"), ImageJob());
    Result r = Run(Print(dir_.file("image.job"), dir_.file("image.prn")));
    EXPECT_EQ(r.status, 0) << r.err;
    return vlmtest::ReadFileBytes(dir_.file("image.prn"));
  }

  vlmtest::TempDir dir_;
  std::string root_;
  int runs_ = 0;
};

struct Case {
  std::string name;
  std::vector<std::string> argv;
  int status;
  std::vector<std::string> words;  // each must be in the message
};

void Check(const Case& c, const Result& r) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(r.status, c.status) << r.err;
  for (const std::string& w : c.words) EXPECT_NE(r.err.find(w), std::string::npos) << "\"" << w << "\" in: " << r.err;
  if (c.status != 0) {
    // One line says what is wrong.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Input files that are folders, devices, endless, too large or malformed end
// in one line and the documented bad-input status; a truncated stream is told
// from a complete one with the offset where it ends.
TEST_F(Reliability, BadInputEndsInOneLineWithTheDocumentedStatus) {
  std::vector<uint8_t> job = PrintedJob();
  pxl::Job parsed = vlmtest::ReadJob(job);
  size_t endPage = 0, beginPage = 0, readImage = 0;
  for (const pxl::Op& op : parsed.ops) {
    if (op.opcode == 0x44) endPage = op.offset;
    if (op.opcode == 0x43 && !beginPage) beginPage = op.offset;
    if (op.opcode == 0xB1 && !readImage) readImage = op.offset;
  }
  ASSERT_TRUE(endPage && beginPage && readImage);
  auto cut = [&](const char* name, size_t size) {
    std::string path = dir_.file(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(job.data()), size);
    return path;
  };
  const std::string afterEndPage = cut("after-endpage.prn", endPage + 1);
  const std::string insidePage = cut("inside-page.prn", beginPage + 1);
  const std::string insideData = cut("inside-data.prn", readImage + 12);
  Write(dir_.file("malformed.prn"), "\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;1;\n\x3F");

  const std::string out = dir_.file("out.prn");
  Write(dir_.file("ok.job"), "page\n");
  Sparse(dir_.file("huge.job"), kJobFileLimit + 1);
  Write(dir_.file("long.job"), "page\n#" + std::string(5000, 'x') + "\n");
  Write(dir_.file("unknown.job"), "set frobnicate 1\npage\n");
  Write(dir_.file("range.job"), "page\nset copies 0\npage\n");
  Write(dir_.file("password.job"), "set szJobPass secret\npage\n");
  Sparse(dir_.file("huge.prn"), kStreamLimit + 1);
  Sparse(dir_.file("huge.dm"), kDevModeLimit + 1);
  Write(dir_.file("short.dm"), "0123456789");
  const std::string folder = dir_.path();
  const std::vector<std::string> spool = {kVlmSpool, "--driver", VLM_TEST_DRIVER_DIR, "--sysroot", root_, "convert"};
  auto convert = [&](const std::string& in) {
    std::vector<std::string> argv = spool;
    argv.insert(argv.end(), {in, dir_.file("out.dm")});
    return argv;
  };
  Write(dir_.file("empty"), "");
  const std::string missing = dir_.file("missing");
  // Overlay forms captured on this root from the image job (list positions
  // 0 to 4); the second is then cut inside its data, the third gets a job's
  // framing before its data, the fourth a PushGS after its data and the
  // fifth a PopGS before it (either would move the page it is printed on).
  std::vector<std::string> forms;
  for (int i = 0; i < 5; ++i) {
    forms.push_back(dir_.file("form" + std::to_string(i) + ".VFO"));
    Result r = Run({kVlmPrint, "-s", "nOverlay_Switch_op=1", "--form-save", forms.back(), "--form-name", "Form",
                    "-o", dir_.file("capture.prn"), dir_.file("image.job")});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const std::vector<uint8_t> form = vlmtest::ReadFileBytes(forms[0]);
  ASSERT_GT(form.size(), 224u + 64);
  std::ofstream(forms[1], std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(form.data()), 224 + 60);
  std::string framed(form.begin(), form.begin() + 224);
  framed += "\x1B%-12345X@PJL SET HOLD=OFF\r\n@PJL ENTER LANGUAGE=PCLXL\r\n";
  framed.append(form.begin() + 224, form.end());
  Write(forms[2], framed);
  std::string pushed(form.begin(), form.end());
  pushed += '\x61';  // PushGS
  Write(forms[3], pushed);
  std::string popped(form.begin(), form.begin() + 224);
  popped += '\x60';  // PopGS
  popped.append(form.begin() + 224, form.end());
  Write(forms[4], popped);
  auto overForm = [&](int position) {
    return std::vector<std::string>{kVlmPrint, "-s", "nOverlay_Switch_op=2", "-s", "nFormListPos=" + std::to_string(position),
                                    "-o", out, dir_.file("ok.job")};
  };
  std::vector<Case> cases = {
      {"vlmprint: an overlay form cut inside its data", overForm(1), 1, {forms[1], "cannot be used", "ends inside"}},
      {"vlmprint: an overlay form with a job's framing", overForm(2), 1, {forms[2], "cannot be used", "UEL"}},
      {"vlmprint: an overlay form that leaves a graphics state saved", overForm(3), 1,
       {forms[3], "cannot be used", "a PushGS without its PopGS at byte " + std::to_string(form.size() - 224)}},
      {"vlmprint: an overlay form that restores one it did not save", overForm(4), 1,
       {forms[4], "cannot be used", "a PopGS without its PushGS at byte 0"}},
      {"vlmprint: a folder as the job file", Print(folder, out), 2, {folder, "is a folder, not a file"}},
      {"vlmprint: a missing job file", Print(missing, out), 2, {missing, "No such file or directory"}},
      {"vlmprint: an empty job file", Print(dir_.file("empty"), out), 2, {"no page to print"}},
      {"vlmprint: an endless device as the job file", Print("/dev/zero", out), 2, {"/dev/zero", "not a regular file"}},
      {"vlmprint: a job file over the size limit", Print(dir_.file("huge.job"), out), 2,
       {"huge.job", "larger than the limit of 16777216 bytes"}},
      {"vlmprint: a line over 4,096 bytes", Print(dir_.file("long.job"), out), 2, {"line 2", "longer than 4096 bytes"}},
      {"vlmprint: an unknown setting in the job file", Print(dir_.file("unknown.job"), out), 2,
       {"line 1", "unknown setting \"frobnicate\""}},
      {"vlmprint: an out-of-range value in the job file", Print(dir_.file("range.job"), out), 2,
       {"line 2", "\"copies\"", "1 to 9999"}},
      {"vlmprint: a password field in the job file", Print(dir_.file("password.job"), out), 2,
       {"line 1", "\"szJobPass\" cannot be set from a job"}},
      {"vlmprint: a password field on the command line", {kVlmPrint, "-s", "szJobPass=x", "-o", out, dir_.file("ok.job")},
       2, {"\"szJobPass\" cannot be set from a job"}},
      {"vlmprint: an unknown setting on the command line",
       {kVlmPrint, "-s", "frobnicate=1", "-o", out, dir_.file("ok.job")}, 2, {"unknown setting"}},
      {"vlmprint: a folder as the output", Print(dir_.file("ok.job"), folder), 2, {"cannot write", "not a regular file"}},
      {"pxldump: a folder", {kPxlDump, folder}, 2, {"is a folder, not a file"}},
      {"pxldump: an endless device", {kPxlDump, "/dev/zero"}, 2, {"not a regular file"}},
      {"pxldump: a missing file", {kPxlDump, missing}, 2, {missing, "No such file or directory"}},
      {"pxldump: an empty file", {kPxlDump, dir_.file("empty")}, 1, {"malformed stream", "no PCL XL stream header"}},
      {"pxldump: a stream over the size limit", {kPxlDump, dir_.file("huge.prn")}, 2,
       {"larger than the limit of 1073741824 bytes"}},
      {"pxldump: a complete stream", {kPxlDump, dir_.file("image.prn")}, 0, {}},
      {"pxldump: cut after an EndPage", {kPxlDump, afterEndPage}, 3,
       {"truncated stream", "ends at byte " + std::to_string(endPage + 1), "without its EndSession"}},
      {"pxldump: cut inside a page", {kPxlDump, insidePage}, 3,
       {"truncated stream", "ends at byte " + std::to_string(beginPage + 1), "inside the page"}},
      {"pxldump: cut inside a data block", {kPxlDump, insideData}, 3,
       {"truncated stream", "ends at byte " + std::to_string(readImage + 12), "inside the embedded data of ReadImage"}},
      {"pxldump: a malformed stream", {kPxlDump, dir_.file("malformed.prn")}, 1, {"malformed stream", "0x3F"}},
      {"vlmspool: a folder", convert(folder), 2, {"is a folder, not a file"}},
      {"vlmspool: an endless device", convert("/dev/zero"), 2, {"not a regular file"}},
      {"vlmspool: a file larger than any DEVMODE", convert(dir_.file("huge.dm")), 2,
       {"larger than the limit of 131070 bytes"}},
      {"vlmspool: a file shorter than a DEVMODE", convert(dir_.file("short.dm")), 2, {"too short for a DEVMODE"}},
      {"vlmspool: a missing file", convert(missing), 2, {missing, "No such file or directory"}},
      {"vlmspool: a device as the driver folder", {kVlmSpool, "--driver", "/dev/zero", "default", dir_.file("out.dm")}, 2,
       {"driver folder /dev/zero is not a folder"}},
      {"vlmapp: a missing driver folder", {kVlmApp, "--driver", missing}, 2,
       {"driver folder " + missing, "No such file or directory"}},
      {"vlmapp: a file as the driver folder", {kVlmApp, "--driver", dir_.file("empty")}, 2, {"is not a folder"}},
      {"vlmmodel: a folder without a description file", {kVlmModel, folder}, 1, {folder + "/VLMDRVXD.VPD"}},
      {"vlmmodel: a device as the driver folder", {kVlmModel, "/dev/zero"}, 2, {"/dev/zero is not a folder"}},
      {"vlmmodel: a missing driver folder", {kVlmModel, missing}, 2, {missing, "No such file or directory"}},
      {"vlmmodel: a file as the driver folder", {kVlmModel, dir_.file("empty")}, 2, {"is not a folder"}},
  };
  // The description-data compilers read their source alike.
  for (const char* compiler : {"vpdc", "vpdccst", "vpdcpjl"}) {
    const struct {
      const char* what;
      std::string source;
      std::string words;
    } sources[] = {{"a folder", folder, "not a regular file"},
                   {"an endless device", "/dev/zero", "not a regular file"},
                   {"a missing file", missing, "No such file or directory"},
                   {"an empty file", dir_.file("empty"), "the file is empty"}};
    for (const auto& in : sources)
      cases.push_back({std::string(compiler) + ": " + in.what + " as the source",
                       {kBin + compiler, in.source, "-o", dir_.file("out.vpd")}, 1, {"cannot read " + in.source, in.words}});
  }
  for (const Case& c : cases) {
    Result r = Run(c.argv);
    Check(c, r);
    EXPECT_FALSE(Exists(out)) << c.name << ": a failed job left its output";
    EXPECT_FALSE(Exists(dir_.file("out.dm"))) << c.name;
    EXPECT_FALSE(Exists(dir_.file("out.vpd"))) << c.name;
  }
}

// Settings files and favourites under bad input: a file cut short or holding
// a NUL byte, a FIFO, a device or a file past the limit is refused with its
// reason and status 1 (the driver's failure) and changes nothing; an export
// onto a FIFO or a device leaves it as it was; a favourite name longer than
// the 31 characters a favourite keeps is bad input (2); listed names show
// their control characters escaped.
TEST_F(Reliability, SettingsFilesAndFavouritesEndInOneLineWithTheDocumentedStatus) {
  auto settings = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {kVlmSettings, "--driver", VLM_TEST_DRIVER_DIR});
    return args;
  };
  const std::string good = dir_.file("good.vsf");
  Result r = Run(settings({"export", "P", good}));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = Process::Slurp(good);
  const size_t scale = text.find("nScale=100");
  ASSERT_NE(scale, std::string::npos);
  Write(dir_.file("cut.vsf"), text.substr(0, scale + 8));
  Write(dir_.file("nul.vsf"), text.substr(0, scale + 8) + std::string(1, '\0') + text.substr(scale + 8));
  Sparse(dir_.file("huge.vsf"), kSettingsFileLimit + 1);
  vlmtest::WatchedFifo watched(dir_.file("fifo.vsf"));
  ASSERT_TRUE(watched.made());
  const std::string& fifo = watched.path();
  const std::string before = dir_.file("before.vsf"), after = dir_.file("after.vsf");
  ASSERT_EQ(Run(settings({"export", "P", before})).status, 0);
  std::vector<Case> cases = {
      {"vlmsettings: a settings file cut short", settings({"import", "P", dir_.file("cut.vsf")}), 1,
       {"cut.vsf", "cut short", "nothing was changed"}},
      {"vlmsettings: a settings file holding a NUL byte", settings({"import", "P", dir_.file("nul.vsf")}), 1,
       {"nul.vsf", "NUL byte", "nothing was changed"}},
      {"vlmsettings: a FIFO as the settings file", settings({"import", "P", fifo}), 2,
       {"fifo.vsf", "not a regular file"}},
      {"vlmsettings: an endless device as the settings file", settings({"import", "P", "/dev/zero"}), 2,
       {"/dev/zero", "not a regular file"}},
      {"vlmsettings: a settings file over the size limit", settings({"default", "P", dir_.file("huge.vsf")}), 1,
       {"huge.vsf", "larger than the limit of 16777216 bytes"}},
      {"vlmsettings: an export onto a FIFO", settings({"export", "P", fifo}), 1,
       {"fifo.vsf", "not a regular file", "the file was not written"}},
      {"vlmsettings: a favourite name over 31 characters",
       settings({"favourites", "P", "save", std::string(32, 'n')}), 2, {"at most 31 characters"}},
  };
  // A device node of our own, where we may make one: never one of the system's.
  const std::string device = dir_.file("device.vsf");
  if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
    cases.push_back({"vlmsettings: an export onto a device", settings({"export", "P", device}), 1,
                     {"device.vsf", "not a regular file", "the file was not written"}});
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    Check(c, Run(c.argv));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.name;
  }
  struct stat st;
  EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
  if (Exists(device)) {
    EXPECT_TRUE(lstat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) << "the device was replaced";
  }
  ASSERT_EQ(Run(settings({"export", "P", after})).status, 0);
  EXPECT_EQ(Process::Slurp(after), Process::Slurp(before)) << "a refused file changed the printer";

  const std::string forged = "tab\tshared\t1 byte\nforged\x1B[31m\x7F";  // 30 characters, the most a name takes
  ASSERT_EQ(Run(settings({"favourites", "P", "save", forged})).status, 0);
  r = Run(settings({"favourites", "P", "list"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("personal\ttab\\tshared\\t1 byte\\nforged\\x1B[31m\\x7F\t"), std::string::npos) << r.out;
  // The default and the one personal row; the model's shared presets aside.
  size_t rows = 0;
  for (size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1) {
    if (r.out.compare(at, 7, "shared\t") != 0) ++rows;
    if (r.out.find('\n', at) == std::string::npos) break;
  }
  EXPECT_EQ(rows, 2u) << "a row was forged: " << r.out;
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos);
}

// Favourites saved at the same moment by many processes, round after round:
// every save that reports "saved" is in the list afterwards; a save that
// cannot get the store in time says it is busy and saves nothing.
TEST_F(Reliability, FavouriteSavesAtOnceLoseNoEntry) {
  constexpr int kRounds = 3, kSaves = 10;
  const std::vector<std::string> tool = {kVlmSettings, "--driver", VLM_TEST_DRIVER_DIR, "favourites", "P"};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin(), tool.begin(), tool.end());
    return args;
  };
  ASSERT_EQ(Run(with({"list"})).status, 0);
  std::vector<std::string> expected;
  int busy = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<Process>> saves;
    std::vector<std::string> names;
    for (int i = 0; i < kSaves; ++i) {
      names.push_back("R" + std::to_string(round) + "-" + std::to_string(i));
      saves.push_back(std::make_unique<Process>(with({"save", names.back()}), root_,
                                                dir_.file("save-" + names.back())));
    }
    for (int i = 0; i < kSaves; ++i) {
      Result r = saves[i]->Wait();
      if (r.status == 0 && r.out == "saved\n") {
        expected.push_back(names[i]);
      } else {
        EXPECT_EQ(r.status, 1) << names[i] << ": " << r.err;
        EXPECT_NE(r.err.find("busy"), std::string::npos) << names[i] << ": " << r.err;
        ++busy;
      }
    }
    Result list = Run(with({"list"}));
    ASSERT_EQ(list.status, 0) << list.err;
    for (const std::string& name : expected)
      EXPECT_NE(list.out.find("personal\t" + name + "\t"), std::string::npos) << "lost: " << name;
    // Besides the default and the model's shared presets, the personal rows
    // are the saves that reported "saved", each once.
    size_t personal = 0;
    for (size_t at = 0; (at = list.out.find("\npersonal\t", at)) != std::string::npos; ++at) ++personal;
    EXPECT_EQ(personal, expected.size()) << list.out;
    // A user keeps at most 20 personal favourites: each round starts empty.
    for (const std::string& name : expected) EXPECT_EQ(Run(with({"delete", name})).status, 0) << name;
    expected.clear();
  }
  EXPECT_LT(busy, kRounds * kSaves) << "no save got the store";
}

// A damaged database is reported and left as it is; a root the user cannot
// write names the database and the missing permission.
TEST_F(Reliability, SystemRootFaultsNameTheDatabaseAndTheCause) {
  Write(dir_.file("ok.job"), "page\n");
  const std::string out = dir_.file("out/out.prn");
  ASSERT_EQ(mkdir(dir_.file("out").c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir_.file("out").c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);

  const std::string damaged = dir_.file("damaged");
  ASSERT_EQ(mkdir(damaged.c_str(), 0700), 0);
  std::string junk(8192, '\0');
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 7 + 3);
  Write(damaged + "/registry.db", junk);
  Result r = Run(Print(dir_.file("ok.job"), out), {}, damaged);
  Check({"damaged database", {}, 1, {damaged + "/registry.db", "damaged"}}, r);
  EXPECT_EQ(Process::Slurp(damaged + "/registry.db"), junk) << "the damaged database was replaced";

  // As root, the job runs as "nobody" on a root folder owned by root.
  const std::string locked = dir_.file("unwritable");
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  }
  r = Run(Print(dir_.file("ok.job"), out), ChildSetup{.withoutRoot = true}, locked);
  chmod(locked.c_str(), 0755);
  if (r.status == 98 && r.err.empty()) {
    // The build lies in a folder "nobody" cannot enter (a private temporary
    // folder): the tool never ran, so there is nothing to judge.
    std::printf("unwritable root: the tool cannot be started as nobody from this build folder; not judged\n");
  } else {
    // Another user's root is refused as such; one's own that cannot be
    // written fails at its database.
    Check({"unwritable root", {}, 1, {locked, "permission denied"}}, r);
    if (geteuid() == 0) {
      EXPECT_NE(r.err.find("belongs to another user"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(Exists(out));
  }

  const std::string underFile = dir_.file("ok.job") + "/root";
  r = Run(Print(dir_.file("ok.job"), out), {}, underFile);
  Check({"root that cannot be made", {}, 1, {"the system root " + underFile + " cannot be created", "Not a directory"}},
        r);
}

// The "(waited N ms)" of a busy cause, in seconds, or -1.
double WaitedSeconds(const std::string& text) {
  const size_t at = text.find("(waited ");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 8) / 1000.0;
}

// A database locked by another process is waited for: a lock let go within
// the wait costs only the wait; one held longer fails as busy, naming the
// time the job really waited. However many writes a job meets the lock
// with, its waits add up to at most 10 seconds.
TEST_F(Reliability, LockedDatabaseIsWaitedForThenReportedBusy) {
  Write(dir_.file("ok.job"), "page\n");
  ASSERT_EQ(Run(Print(dir_.file("ok.job"), dir_.file("first.prn"))).status, 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((root_ + "/registry.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // A new printer must be written, so the job needs the lock.
  std::vector<std::string> argv = {kVlmPrint, "-p", "Second", "-o", dir_.file("second.prn"), dir_.file("ok.job")};
  Process released(argv, root_, dir_.file("released"));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  Result r = released.Wait();
  EXPECT_EQ(r.status, 0) << r.err;

  ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  argv = {kVlmPrint, "-p", "Third", "-o", dir_.file("third.prn"), dir_.file("ok.job")};
  r = Run(argv);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  Check({"database held by another process", {}, 1, {root_ + "/registry.db", "busy", " ms)"}}, r);
  EXPECT_GE(r.seconds, 4.5);
  EXPECT_GE(WaitedSeconds(r.err), 4.5) << r.err;
  EXPECT_LE(WaitedSeconds(r.err), 10.5) << r.err;
  EXPECT_LE(WaitedSeconds(r.err), r.seconds) << r.err;
  EXPECT_FALSE(Exists(dir_.file("third.prn")));

  // A job on a printer that is there meets the lock with many writes: it
  // ends within the one bound, never after a wait for each.
  ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  r = Run(Print(dir_.file("ok.job"), dir_.file("fourth.prn")));
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // Its start and its drawing take a few seconds under the sanitizers.
  EXPECT_LE(r.seconds, 16.0) << r.err;
  if (r.status != 0) {
    EXPECT_GE(WaitedSeconds(r.err), 0.0) << r.err;
    EXPECT_LE(WaitedSeconds(r.err), r.seconds) << r.err;
  }
}

// Another process holds the store's lock for a long time while two
// favourite saves (the second starts while the first waits), a sheet's OK,
// a job and a printer driver's installation wait at once: each operation
// waits once, at most the longest single wait (10 seconds for a store
// transaction), never its wait for the favourites after another's, and is
// refused as busy in words.
TEST_F(Reliability, WaitsForABusyStoreDoNotAddUp) {
  Write(dir_.file("ok.job"), "page\n");
  auto settings = [](std::vector<std::string> args) {
    args.insert(args.begin(), {kVlmSettings, "--driver", VLM_TEST_DRIVER_DIR});
    return args;
  };
  ASSERT_EQ(Run(Print(dir_.file("ok.job"), dir_.file("first.prn"))).status, 0);
  ASSERT_EQ(Run(settings({"favourites", "QX380-2 Series", "save", "Kept"})).status, 0);
  Write(dir_.file("ok.txt"), "tab Basics\ntype ctl::kCopies 3\nok\n");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((root_ + "/registry.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto save = [&](const char* name) {
    return std::make_unique<Process>(settings({"favourites", "QX380-2 Series", "save", name}), root_,
                                     dir_.file(std::string("save-") + name));
  };
  auto first = save("First");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  auto second = save("Second");
  Process sheet({kBin + "vlmprops", "--driver", VLM_TEST_DRIVER_DIR, "--script", dir_.file("ok.txt")}, root_,
                dir_.file("sheet"));
  Process job(Print(dir_.file("ok.job"), dir_.file("second.prn")), root_, dir_.file("job"));
  Process install({kVlmPrint, "-d", VLM_TEST_DRIVER_DIR, "-o", dir_.file("third.prn"), dir_.file("ok.job")}, root_,
                  dir_.file("install"));
  struct {
    const char* name;
    Process* process;
    Result r;
  } waited[] = {{"the first save", first.get(), {}}, {"the second save", second.get(), {}},
                {"the sheet's OK", &sheet, {}}, {"a job", &job, {}}, {"the driver's installation", &install, {}}};
  // Each is timed to its own end.
  std::vector<std::thread> waits;
  for (auto& w : waited) waits.emplace_back([&w] { w.r = w.process->Wait(); });
  for (std::thread& t : waits) t.join();
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  for (const auto& w : waited) {
    SCOPED_TRACE(w.name);
    // (The tool's start and its work take a few seconds under the sanitizers.)
    EXPECT_LE(w.r.seconds, 14.0) << w.r.out << w.r.err;
    const std::string said = w.r.out + w.r.err;
    EXPECT_NE(said.find("busy"), std::string::npos) << said;
    EXPECT_EQ(said.find("error 1011"), std::string::npos) << said;
  }
}

// A full disk under the system root fails the job with the root and the
// cause; a full disk under the output leaves no file at the output path.
TEST_F(Reliability, FullDiskFailsTheJobAndLeavesNoOutput) {
  Write(dir_.file("long.job"), kLongJob);
  const SmallDisk& disk = SmallDisk::Get();
  const std::string out = dir_.file("out");
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(root_.c_str(), 0700), 0);
  if (!disk.unshare.empty()) {
    // A disk too small for the database, and one that fills with the spool file.
    const struct {
      const char* size;
      std::vector<std::string> words;
    } disks[] = {
        {"64k", {"the system root's database " + root_ + "/registry.db: disk full"}},
        {"1m", {"disk full", "under the system root " + root_, root_ + "/Spool/"}},
    };
    for (const auto& d : disks) {
      Result r = Run(disk.Wrap(root_, d.size, Print(dir_.file("long.job"), out + "/long.prn")));
      Check({std::string("full disk under the system root (tmpfs of ") + d.size + ")", {}, 1, d.words},
            Result{r.status, r.out, r.err.substr(0, r.err.find("left: ["))});
      EXPECT_FALSE(Exists(out + "/long.prn"));
    }

    vlmtest::TempSysRoot other;
    Result r = Run(disk.Wrap(out, "64k", Print(dir_.file("long.job"), out + "/long.prn")), {}, other.path());
    Check({"full disk under the output (tmpfs)", {}, 1, {"cannot write " + out + "/long.prn", "disk full"}},
          Result{r.status, r.out, r.err.substr(0, r.err.find("left: ["))});
    EXPECT_NE(r.err.find("left: []"), std::string::npos) << "a partial or temporary file is left: " << r.err;
  } else {
    // No mount: the file size limit stops the spool file where a full disk would.
    Result r = Run(Print(dir_.file("long.job"), out + "/long.prn"), ChildSetup{.fileSizeLimit = 512 << 10});
    Check({"full disk under the system root (file size limit)", {}, 1,
           {"file too large", "under the system root " + root_}},
          r);
    EXPECT_TRUE(std::filesystem::is_empty(out)) << "a partial or temporary file is left";
    GTEST_SKIP() << "no tmpfs mount here: the full output disk is covered by AtomicOutput.FailedWriteLeavesNothing";
  }
}

// The sanitizers' options of a child, added to those of the test.
std::string AsanOptions(const std::string& more) {
  const char* own = std::getenv("ASAN_OPTIONS");
  return (own ? std::string(own) + ":" : std::string()) + more;
}

// Whatever allocation of the PNG library fails while a job's image is read or
// decoded, the job either prints as it would have or fails with one line
// saying there was not enough memory, with the status of a failure of the
// machine (1): a memory shortage is no damaged image (bad input, 2).
TEST_F(Reliability, ImageShortOfMemoryIsNoDamagedImage) {
  WritePng(dir_.file("large.png"), 1000);
  Write(dir_.file("image.job"), "document Image\nimage large large.png\npage\ncopybits large 100 100\n");
  const std::string out = dir_.file("image.prn");
  // vlmprint with the test allocator, which fails one allocation of the PNG
  // library's own.
  auto print = [&] { return std::vector<std::string>{kBin + "vlmprint_allocfault", "-o", out, dir_.file("image.job")}; };
  ASSERT_EQ(Run(print()).status, 0);
  const std::vector<uint8_t> expected = pjlread::MaskPerJobFields(vlmtest::ReadFileBytes(out));
  auto failing = [&](long nth) {
    ChildSetup setup;
    setup.environment = {{"VLM_ALLOC_FAIL_FROM", "libpng"},
                         {"VLM_ALLOC_FAIL_MIN", "1"},
                         {"VLM_ALLOC_FAIL", std::to_string(nth)},
                         {"VLM_ALLOC_REPORT", dir_.file("count")}};
    return setup;
  };
  std::remove(dir_.file("count").c_str());
  ASSERT_EQ(Run(print(), failing(0)).status, 0);
  const std::string report = Process::Slurp(dir_.file("count"));
  const size_t counted = report.rfind("counted ");
  ASSERT_NE(counted, std::string::npos) << report;
  const long calls = std::atol(report.c_str() + counted + 8);
  int failed = 0;
  for (long n = 1; n <= calls; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(calls));
    std::remove(out.c_str());
    const Result r = Run(print(), failing(n));
    if (r.status == 0) {
      EXPECT_EQ(pjlread::MaskPerJobFields(vlmtest::ReadFileBytes(out)), expected) << "a different job reported as printed";
      continue;
    }
    ++failed;
    Check({"a failed allocation of the PNG library", {}, 1, {"image large", "not enough memory"}}, r);
    EXPECT_FALSE(Exists(out));
  }
  EXPECT_GT(failed, 0);
}

// With few file descriptors (the limit lowered from 4 on), each tool either
// does its work as with many, or fails with one line naming too many open
// files and the status of a failure of the machine (1), never that of bad
// input. Under the sanitizers a run may end in their own report instead:
// their check of an object's dynamic type needs a pipe, which a process
// without a free descriptor cannot make (with one free, it reads the
// suppression given here and goes on); such a run tells nothing of the tool
// and is passed over.
TEST_F(Reliability, TooFewDescriptorsAreNamedAsTooManyOpenFiles) {
  WritePng(dir_.file("mark.png"), 64);
  Write(dir_.file("text.job"), "document Descriptors\nimage mark mark.png\npage\ncopybits mark 100 100\n"
                               "font \"DejaVu Serif\" 400\ntext 100 800 Descriptors\n");
  Write(dir_.file("script.txt"), "tab Basics\nclick ctl::kLandscape\nok\n");
  Write(dir_.file("ubsan.supp"), "vptr:*\n");
  const std::string out = dir_.file("text.prn");
  auto settings = [](const std::string& name) {
    return std::vector<std::string>{kVlmSettings, "--driver", VLM_TEST_DRIVER_DIR, "favourites", "P", "save", name};
  };
  const struct {
    const char* tool;
    std::function<std::vector<std::string>(int)> argv;
    bool writes;        // its output file is compared with the one it writes with descriptors to spare
    const char* says;   // what it prints when it worked; null: what it prints with descriptors to spare
  } tools[] = {
      {"vlmprint", [&](int) { return Print(dir_.file("text.job"), out); }, true, nullptr},
      {"vlmprops", [&](int) { return std::vector<std::string>{kBin + "vlmprops", "--script", dir_.file("script.txt")}; },
       false, nullptr},
      {"vlmsettings", [&](int n) { return settings("Saved with " + std::to_string(n)); }, false, "saved\n"},
  };
  for (const auto& t : tools) {
    SCOPED_TRACE(t.tool);
    // As with descriptors to spare (twice: the first run sets the root up).
    Run(t.argv(2));
    const Result plain = Run(t.argv(3));
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<uint8_t> expected = t.writes ? pjlread::MaskPerJobFields(vlmtest::ReadFileBytes(out)) : std::vector<uint8_t>();
    int named = 0, worked = 0, unjudged = 0;
    for (int n = 4; n <= 16; ++n) {
      SCOPED_TRACE("descriptor limit " + std::to_string(n));
      std::remove(out.c_str());
      ChildSetup setup;
      setup.descriptorLimit = rlim_t(n);
      // The leak check at exit needs descriptors of its own.
      setup.environment = {{"ASAN_OPTIONS", AsanOptions("detect_leaks=0")},
                           {"UBSAN_OPTIONS", "suppressions=" + dir_.file("ubsan.supp")}};
      const Result r = Run(t.argv(n), setup);
      if (r.status != 0 && r.err.find("invalid vptr") != std::string::npos &&
          r.err.find("<memory cannot be printed>") != std::string::npos) {
        ++unjudged;
        continue;
      }
      if (r.status == 0) {
        ++worked;
        EXPECT_EQ(r.out, t.says ? std::string(t.says) : plain.out);
        if (t.writes) {
          EXPECT_EQ(pjlread::MaskPerJobFields(vlmtest::ReadFileBytes(out)), expected) << "a different job printed";
        }
        continue;
      }
      ++named;
      Check({std::string(t.tool) + " short of descriptors", {}, 1, {"too many open files"}}, r);
      if (t.writes) {
        EXPECT_FALSE(Exists(out));
      }
    }
    EXPECT_GT(named, 0) << "no limit was low enough to fail";
    EXPECT_GT(worked, 0) << "no limit was high enough to work";
    if (unjudged) std::printf("%s: %d of 13 limits ended in the sanitizers' own report\n", t.tool, unjudged);
  }
}

// Settings written to a system root whose disk is full (8 and 32 KiB left): the tool names the full disk and exits with the status of a failure
// of the machine (1), not of bad input; the stored settings and favourites
// are as they were and the database checks sound.
TEST_F(Reliability, FullDiskUnderTheSettingsStoreIsNamedAndLosesNothing) {
  auto settings = [](std::vector<std::string> args) {
    args.insert(args.begin(), {kVlmSettings, "--driver", VLM_TEST_DRIVER_DIR});
    return args;
  };
  const std::string prepared = dir_.file("prepared"), exported = dir_.file("before.vsf");
  ASSERT_EQ(Run(settings({"export", "P", exported}), {}, prepared).status, 0);
  ASSERT_EQ(Run(settings({"favourites", "P", "save", "Kept"}), {}, prepared).status, 0);
  const Result listed = Run(settings({"favourites", "P", "list"}), {}, prepared);
  ASSERT_EQ(listed.status, 0);
  std::string scaled = Process::Slurp(exported);
  const size_t scale = scaled.find("nScale=100\r\n");
  ASSERT_NE(scale, std::string::npos);
  scaled.replace(scale, 10, "nScale=85");
  Write(dir_.file("scaled.vsf"), scaled);
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"favourites save", {"favourites", "P", "save", "New"}},
      {"favourites delete", {"favourites", "P", "delete", "Kept"}},
      {"import", {"import", "P", dir_.file("scaled.vsf")}},
  };
  // A copy of the prepared root on a small disk with `free` KiB left, the tool
  // run on it, and the root it left copied to `after`; without a mount the
  // file size limit fails the same writes.
  const SmallDisk& disk = SmallDisk::Get();
  auto onFullDisk = [&](const std::vector<std::string>& tool, const std::string& after, int free) {
    if (disk.unshare.empty()) {
      std::filesystem::copy(prepared, after, std::filesystem::copy_options::recursive);
      return Run(tool, ChildSetup{.fileSizeLimit = 8192}, after);
    }
    std::vector<std::string> argv = disk.unshare;
    argv.insert(argv.end(), {"sh", "-c",
                             "root=$1; prepared=$2; after=$3; free=$4; shift 4; "
                             "mount -t tmpfs -o size=8m tmpfs \"$root\" || exit 99; cp -a \"$prepared/.\" \"$root/\" || exit 98; "
                             "avail=$(df -k --output=avail \"$root\" | tail -n 1); "
                             "dd if=/dev/zero of=\"$root/.filler\" bs=1k count=$((avail - free)) 2> /dev/null; "
                             "\"$@\"; rc=$?; rm -f \"$root/.filler\"; cp -a \"$root/.\" \"$after/\" || exit 97; exit $rc",
                             "sh", root_, prepared, after, std::to_string(free)});
    argv.insert(argv.end(), tool.begin(), tool.end());
    return Run(argv);
  };
  mkdir(root_.c_str(), 0700);
  for (int free : {8, 32}) {
    for (const auto& c : cases) {
      const std::string name = std::string(c.name) + " with " + std::to_string(free) + " KiB free";
      SCOPED_TRACE(name);
      const std::string after = dir_.file("after-" + std::to_string(free) + "-" + std::to_string(&c - cases));
      ASSERT_EQ(mkdir(after.c_str(), 0700), 0);
      Check({name, {}, 1, {disk.unshare.empty() ? "file too large" : "disk full"}},
            onFullDisk(settings(c.args), after, free));
      // Nothing stored was lost or half changed.
      EXPECT_EQ(Run(settings({"export", "P", after + ".vsf"}), {}, after).status, 0);
      EXPECT_TRUE(Process::Slurp(after + ".vsf") == Process::Slurp(exported)) << "the printer's settings changed";
      EXPECT_EQ(Run(settings({"favourites", "P", "list"}), {}, after).out, listed.out);
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open_v2((after + "/registry.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
      sqlite3_stmt* check = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
      ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
      EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
      sqlite3_finalize(check);
      sqlite3_close(db);
    }
    if (disk.unshare.empty()) break;  // one file size limit, whatever the free space named
  }
}

// A write past the process's file size limit (`ulimit -f`, SIGXFSZ as it
// leaves it) fails as any failed write does: the tool names the cause and
// exits with the status of a failure of the machine (1), never dies of the
// signal (153 from a shell); no output is left and the stores stay as they
// were. A 2.7 MB job (its spool file and its output are what grow) and a
// favourite's save and import (the database's log is past the limit).
TEST_F(Reliability, FileSizeLimitFailsTheWriteWithItsCause) {
  auto settings = [](std::vector<std::string> args) {
    args.insert(args.begin(), {kVlmSettings, "--driver", VLM_TEST_DRIVER_DIR});
    return args;
  };
  Write(dir_.file("big.job"), "document Big\npage 24000\nrect 100 100 2000 2000\n");
  ASSERT_EQ(Run(settings({"favourites", "P", "save", "Kept"})).status, 0);
  ASSERT_EQ(Run(settings({"favourites", "P", "export", "Kept", dir_.file("kept.vsf")})).status, 0);
  const Result listed = Run(settings({"favourites", "P", "list"}));
  ASSERT_EQ(listed.status, 0);
  const std::string out = dir_.file("big.prn");
  const struct {
    const char* name;
    std::vector<std::string> argv;
    std::vector<rlim_t> limitsKiB;
  } cases[] = {
      {"a 2.7 MB job", Print(dir_.file("big.job"), out), {64, 512, 2048}},
      {"a favourite's save", settings({"favourites", "P", "save", "New"}), {8, 64}},
      {"a favourite's import", settings({"favourites", "P", "import", dir_.file("kept.vsf"), "Imported"}), {8, 64}},
  };
  for (const auto& c : cases) {
    for (const rlim_t kib : c.limitsKiB) {
      const std::string name = std::string(c.name) + " under a limit of " + std::to_string(kib) + " KiB";
      const Result r = Run(c.argv, ChildSetup{.fileSizeLimit = kib << 10});
      Check({name, {}, 1, {"file too large"}}, r);
      EXPECT_FALSE(Exists(out)) << name;
      EXPECT_EQ(Run(settings({"favourites", "P", "list"})).out, listed.out) << name;
    }
  }
}

// Large drawings, run as a user runs them, under a bound on the resident
// memory of the process (the child is killed if it passes the bound, so a
// regression fails the test, not the machine): 64 large images, each drawn
// 2,000,000 pixels wide or past the page edge, and a gradient over a whole
// page and past it, and a job naming one large image 64 times. What they
// need is what lands on the page (and an image's rows, decoded once, when a
// page first draws it); before that was so, such images took 32 GB, a
// page-sized gradient 5 GB and the 64 names 3 GB. Each job
// peaks at about 100-150 MB under the sanitizers (their shadow memory and
// quarantine included); the bound leaves room for that. The gradient's page
// is A5 so that the case stays within seconds under the sanitizers.
TEST_F(Reliability, LargeDrawingsStayWithinAMemoryBound) {
  constexpr long kBoundKb = 512 << 10;
  WritePng(dir_.file("large.png"), 1000);
  std::string images = "document Images\nimage large large.png\npage\n";
  for (int i = 0; i < 32; ++i) {
    images += "stretch large -1000000 " + std::to_string(i * 200) + " 1000000 " + std::to_string(i * 200 + 40) + "\n";
    images += "bitblt large -800 " + std::to_string(i * 180) + "\n";
  }
  Write(dir_.file("images.job"), images);
  Write(dir_.file("gradient.job"),
        "document Gradient\nset paper A5\npage\ngradient h 0 0 4960 7014 #000000 #FFFFFF\n");
  // 64 names of one white 16-megapixel image (48 MiB decoded), two of them
  // drawn: decoded once, when first drawn, rather than 64 times up front.
  ASSERT_TRUE(vlmtest::WriteRgbPng(dir_.file("white.png"), 4096, 4096,
                                   [](uint32_t, uint8_t* rgb) { std::memset(rgb, 0xFF, 4096 * 3); }));
  std::string names = "document Names\n";
  for (int i = 0; i < 64; ++i) names += "image n" + std::to_string(i) + " white.png\n";
  Write(dir_.file("names.job"), names + "page\nstretch n0 100 100 300 300\nstretch n63 400 100 600 300\n");
  const struct {
    const char* job;
    size_t images;  // BeginImage operators the stream must hold
  } cases[] = {{"images", 64}, {"gradient", 1}, {"names", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job);
    const std::string out = dir_.file(std::string(c.job) + ".prn");
    Result r = Process(Print(dir_.file(std::string(c.job) + ".job"), out), root_, dir_.file(c.job)).Wait(180, kBoundKb);
    EXPECT_FALSE(r.overMemory) << "killed above " << (kBoundKb >> 10) << " MiB resident";
    EXPECT_LE(r.peakKb, kBoundKb) << "peak resident memory " << (r.peakKb >> 10) << " MiB";
    ASSERT_EQ(r.status, 0) << r.err;
    size_t begun = 0;
    for (const pxl::Op& op : vlmtest::ReadJob(vlmtest::ReadFileBytes(out)).ops)
      begun += pxl::OperatorName(op.opcode) && std::string(pxl::OperatorName(op.opcode)) == "BeginImage";
    EXPECT_EQ(begun, c.images);
  }
}

// The root holds every user's settings and stored passwords: what the
// platform makes in it is the owner's only, and a root made beforehand open
// to others is made so before it is used.
TEST_F(Reliability, SystemRootIsOwnerOnly) {
  Write(dir_.file("image.job"), ImageJob());
  ASSERT_EQ(mkdir(root_.c_str(), 0700), 0);
  ASSERT_EQ(chmod(root_.c_str(), 0777), 0);
  ASSERT_EQ(Run(Print(dir_.file("image.job"), dir_.file("image.prn"))).status, 0);
  size_t files = 0;
  struct stat st;
  ASSERT_EQ(stat(root_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u) << root_;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root_)) {
    ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, S_ISDIR(st.st_mode) ? 0700u : 0600u) << e.path();
    files += S_ISREG(st.st_mode);
  }
  EXPECT_GE(files, 2u);  // the database and the spool file at least
}

// A device answer the driver refuses fails what asked for it: the printer
// event's option acquisition ends with the documented status and says why,
// and lists none of the stored options as if the device had answered. An
// answer whose texts cannot be read whole (a NUL, a 32 KiB tail, a direction
// mark in each) is such an answer: read otherwise, its texts match no
// keyword and the stored options would pass for the device's.
TEST_F(Reliability, RefusedDeviceAnswersFailTheAcquisition) {
  // The device: a QX450-2 with a two-tray feeder and a saddle finisher, its
  // texts spoilt one way per printer.
  auto device = [](const std::string& name, const std::string& before, const std::string& after,
                   const std::string& faults) {
    auto text = [&](const std::string& keyword) { return "\"" + before + keyword + after + "\""; };
    return "{\"name\": \"" + name + "\", \"options\": {\"OpMachine\": " + text("QX450-2") +
           ", \"OpPaperFeeder\": " + text("OpPaperFeeder2Tray") + ", \"OpFinisher\": " + text("OpSaddleFinisher") +
           "}, \"trays\": {\"InTray2\": [" + text("A4") + ", " + text("MediaTypeList_Portrait") + "]}" +
           (faults.empty() ? "" : ", \"faults\": " + faults) + "}";
  };
  const std::string tail(32768, 'x');
  const struct {
    const char* name;
    std::string description;
    std::vector<std::string> words;  // of the message; none: the acquisition is done
  } cases[] = {
      {"plain texts", device("plain", "", "", ""), {}},
      {"an answer over the size limit", device("flood", "", "", R"({"flood_bytes": 5000000})"),
       {"result 11", "larger than the limit of 4194304 bytes"}},
      {"a NUL in every text", device("nul", "", "\\u0000", ""),
       {"result 11", "its answer was not one the driver reads"}},
      {"a 32 KiB tail on every text", device("tail", "", tail, ""),
       {"result 11", "its answer was not one the driver reads"}},
      {"a direction mark in every text", device("mark", "\\u200e", "", ""),
       {"result 11", "its answer was not one the driver reads"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Write(dir_.file("devices.json"), "{\"printers\": [" + k.description + "]}");
    const std::string ports = dir_.file("ports");
    unlink(ports.c_str());
    Process devices({kVlmDevice, dir_.file("devices.json"), "--ports", ports}, root_, dir_.file("device"));
    for (int i = 0; i < 500 && !Exists(ports); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string line;
    std::getline(std::ifstream(ports), line);
    const std::string address = line.substr(line.rfind(' ') + 1);
    ASSERT_FALSE(address.empty()) << Process::Slurp(dir_.file("device.err"));
    const Case c{std::string("vlmacquire: ") + k.name, {kVlmAcquire, "--driver", VLM_TEST_DRIVER_DIR, address},
                 k.words.empty() ? 0 : 1, k.words};
    const Result r = Run(c.argv);
    Check(c, r);
    if (k.words.empty()) {
      for (const char* option : {"option OpMachine = QX450-2", "option OpPaperFeeder = OpPaperFeeder2Tray",
                                 "option OpFinisher = OpSaddleFinisher"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option << " in " << r.out;
    } else {
      EXPECT_EQ(r.out.find("option "), std::string::npos) << r.out;
    }
    EXPECT_EQ(devices.Stop().status, 0);
  }
}

// A run killed while it writes leaves its temporary file behind (the
// output of vlmprint, a captured form, an exported settings file, an INI
// file). The next run of that writer there removes those of its own kind
// that are an hour old: never a fresh one (a run may be writing it), a link,
// another kind or another output's.
TEST_F(Reliability, LeftoversOfKilledRunsAreRemovedByTheNextRun) {
  Write(dir_.file("ok.job"), "page\nrect 100 100 2000 2000\n");
  ASSERT_EQ(Run(Print(dir_.file("ok.job"), dir_.file("first.prn"))).status, 0);
  const std::string out = dir_.file("out"), windows = root_ + "/Windows";
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  mkdir(windows.c_str(), 0700);
  Write(dir_.file("victim"), "precious");
  const struct {
    std::string path;
    bool old;
    bool removed;
  } left[] = {
      {out + "/.p2.prn.~0123456789abcdef.tmp", true, true},
      {out + "/.p2.prn.~fedcba9876543210.tmp", false, false},
      {out + "/.p3.prn.~0123456789abcdef.tmp", true, false},
      {out + "/vfo~00000000000000a1.tmp", true, true},
      {out + "/X.VFO.partial", true, true},
      {out + "/vsf~00000000000000b2.tmp", true, true},
      {out + "/vsf~00000000000000c3.tmp", true, false},
      {windows + "/ini~00000000000000d4.tmp", true, true},
      {out + "/notes.tmp", true, false},
      // Names a user may give a file of their own are never taken.
      {out + "/.p2.prn.backup", true, false},
      {out + "/vsf1.tmp", true, false},
  };
  for (const auto& l : left) {
    if (l.path == out + "/vsf~00000000000000c3.tmp") {
      ASSERT_EQ(symlink(dir_.file("victim").c_str(), l.path.c_str()), 0);  // a link: never followed nor removed
    } else {
      Write(l.path, "left");
    }
    ASSERT_TRUE(vlmtest::Backdate(l.path, l.old ? 7200 : 60));
  }
  Result r = Run(Print(dir_.file("ok.job"), out + "/p2.prn"));
  EXPECT_EQ(r.status, 0) << r.err;
  r = Run({kVlmPrint, "-s", "nOverlay_Switch_op=1", "--form-save", out + "/X.VFO", "--form-name", "Form", "-o",
           dir_.file("capture.prn"), dir_.file("ok.job")},
          ChildSetup{.environment = {{"VLM_SYSTEM_VERSION", "4.0"}}});
  EXPECT_EQ(r.status, 0) << r.err;
  r = Run({kVlmSettings, "--driver", VLM_TEST_DRIVER_DIR, "export", "QX380-2 Series", out + "/s.vsf"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const auto& l : left) EXPECT_EQ(!Exists(l.path), l.removed) << l.path;
  EXPECT_EQ(Process::Slurp(dir_.file("victim")), "precious");
  EXPECT_TRUE(Exists(out + "/p2.prn") && Exists(out + "/X.VFO") && Exists(out + "/s.vsf"));
}

// Eight jobs at once on one root all print, each the same as the job alone
// but for the fields that are each job's own.
TEST_F(Reliability, EightJobsAtOnceOnOneRootEachEqualTheJobAlone) {
  Write(dir_.file("image.job"), ImageJob());
  std::vector<std::unique_ptr<Process>> jobs;
  for (int i = 0; i < 8; ++i)
    jobs.push_back(std::make_unique<Process>(Print(dir_.file("image.job"), dir_.file("at-once" + std::to_string(i) + ".prn")),
                                             root_, dir_.file("at-once" + std::to_string(i))));
  std::vector<Result> results;
  for (auto& p : jobs) results.push_back(p->Wait());
  Result alone = Run(Print(dir_.file("image.job"), dir_.file("alone.prn")));
  ASSERT_EQ(alone.status, 0) << alone.err;
  const std::vector<uint8_t> expected = pjlread::MaskPerJobFields(vlmtest::ReadFileBytes(dir_.file("alone.prn")));
  ASSERT_FALSE(expected.empty());
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i].status, 0) << results[i].err;
    const std::string printed = dir_.file("at-once" + std::to_string(i) + ".prn");
    EXPECT_EQ(pjlread::MaskPerJobFields(vlmtest::ReadFileBytes(printed)), expected);
  }
}

// Eight jobs started together on a new system root: the root, the printer
// and its driver are set up once, by whichever comes first, and every job
// prints, round after round (the platform's own test runs twenty rounds of
// eight processes in a fraction of this time).
TEST_F(Reliability, EightJobsAtOnceOnANewRootAllPrint) {
  Write(dir_.file("one.job"), "page\n");
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string root = dir_.file("new" + std::to_string(round));
    std::vector<std::unique_ptr<Process>> jobs;
    for (int i = 0; i < 8; ++i)
      jobs.push_back(std::make_unique<Process>(Print(dir_.file("one.job"), dir_.file("new.prn" + std::to_string(i))),
                                               root, dir_.file("new" + std::to_string(i))));
    int failed = 0;
    for (auto& p : jobs) {
      const Result r = p->Wait();
      EXPECT_EQ(r.status, 0) << r.err;
      failed += r.status != 0;
    }
    if (failed) break;
  }
}

}  // namespace
