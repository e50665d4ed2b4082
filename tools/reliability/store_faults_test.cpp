// The settings stores under the faults a trusted system is held to, run as a
// user runs the tools: a settings import and the property sheet's OK with
// the process killed at each of its writes, or with that write failing (a
// full disk, an I/O error), and writers in several processes at once. The
// platform counts the writes (VLM_WRITE_FAULT); what the system root holds
// afterwards is read straight from its database and profile files.
#include <vlmplat/windows.h>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/sysroot.h"
#include "tool_process.h"

namespace {

namespace fs = std::filesystem;

const std::string kBin = std::string(VLM_TEST_BINARY_DIR) + "/bin/";
const std::string kVlmSettings = kBin + "vlmsettings";
const std::string kVlmProps = kBin + "vlmprops";
const std::string kVlmPrint = kBin + "vlmprint";
// How many tools a sweep runs at once.
constexpr size_t kParallel = 6;

std::string Slurp(const std::string& path) { return Process::Slurp(path); }
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> Settings(std::vector<std::string> args) {
  args.insert(args.begin(), {kVlmSettings, "--driver", VLM_TEST_DRIVER_DIR});
  return args;
}

// The rows of one query as text, a line each.
std::string Rows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) return "! " + sql + "\n";
  std::string out;
  while (sqlite3_step(q) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(q); ++c) {
      const unsigned char* text = sqlite3_column_text(q, c);
      out += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
    }
    out += "\n";
  }
  sqlite3_finalize(q);
  return out;
}

// What the system root holds: every registry key and value by its path (the
// keys' write times aside), every other table of the database, and the
// profile files of its Windows folder as they stand on disk, with any text
// or file a commit left for later named apart (a commit reported done has
// its files in place). Without `userDevMode`, the user's own DEVMODEs (which
// a host stores after a sheet closes) are left out.
std::string Dump(const std::string& root, bool userDevMode = true) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((root + "/registry.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "no database";
  }
  const std::string paths =
      "WITH RECURSIVE path(id, p) AS (SELECT id, name FROM reg_keys WHERE parent = 0 UNION ALL "
      "SELECT k.id, path.p || '\\' || k.name FROM reg_keys k JOIN path ON k.parent = path.id) ";
  const std::string skip = userDevMode ? "" : " WHERE path.p NOT LIKE '%\\Printers\\DevModePerUser'";
  std::string out = Rows(db, paths + "SELECT p FROM path ORDER BY p");
  out += Rows(db, paths + "SELECT path.p, v.name, v.type, hex(v.data) FROM reg_values v JOIN path ON v.key = path.id" +
                      skip + " ORDER BY path.p, v.folded");
  for (const std::string& table : {std::string("printers"), std::string("printer_drivers"),
                                   std::string("printer_data"), std::string("printer_devmode")})
    out += table + "\n" + Rows(db, "SELECT * FROM " + table + " ORDER BY 1, 2");
  out += "staged\n" + Rows(db, "SELECT path, hex(data) FROM staged_files ORDER BY path");
  // (A row whose file has taken its name is done: a full disk may keep the
  // next pass from dropping it.)
  out += "to be placed\n";
  std::istringstream placed(Rows(db, "SELECT temp, target FROM placed_files ORDER BY id"));
  for (std::string row; std::getline(placed, row);)
    if (fs::exists(row.substr(0, row.find('|')))) out += row + "\n";
  sqlite3_close(db);
  std::error_code ec;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(root + "/Windows", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= 4 && name.substr(name.size() - 4) == ".INI") files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  for (const std::string& name : files) out += name + "\n" + Slurp(root + "/Windows/" + name) + "\n";
  return out;
}

// Opens the system root through the platform, as the next process to use it
// does: what a killed commit left to be put in place is put there.
void Reopen(const std::string& root) {
  ASSERT_TRUE(VlmSetSystemRoot(root.c_str()));
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key) == ERROR_SUCCESS) RegCloseKey(key);
  VlmSetSystemRoot(nullptr);
}

// A settings file: the exported `base` with its personal watermarks and
// their order replaced by `titles` (in that order) and nScale set.
std::string SettingsFile(const std::string& base, const std::vector<std::string>& titles, int scale) {
  std::string records = "[Watermark_Private]\r\nWMInfoCnt=" + std::to_string(titles.size()) + "\r\n";
  std::string order = "[Watermark_Order]\r\nWMOrderCnt=" + std::to_string(titles.size()) + "\r\n";
  for (size_t i = 0; i < titles.size(); ++i) {
    const std::string r = "WMInfo" + std::to_string(i + 1) + ".";
    records += r + "szKey=\"\"\r\n" + r + "szWmkTitle=\"" + titles[i] + "\"\r\n" + r + "szWmkStr=\"" + titles[i] +
               "\"\r\n" + r + "szFontName=\"Arial\"\r\n" + r + "nStyle=1\r\n" + r + "wSize=72\r\n" + r +
               "crColor=8355711\r\n" + r + "nAngle=0\r\n" + r + "ptWmkPos.x=0\r\n" + r + "ptWmkPos.y=0\r\n" + r +
               "ptStrPOS.x=0\r\n" + r + "ptStrPOS.y=0\r\n" + r + "wFrame=1\r\n" + r + "bBkGrnd=1\r\n" + r +
               "bFstPg=0\r\n" + r + "bMultiStamp=0\r\n";
    // The order lists them last first.
    const std::string o = "WMOrder" + std::to_string(i + 1) + ".";
    const std::string& title = titles[titles.size() - 1 - i];
    order += o + "szKey=\"\"\r\n" + o + "bPublic=0\r\n" + o + "szName=\"" + title + "\"\r\n";
  }
  auto replace = [](std::string text, const std::string& header, const std::string& section) {
    const size_t at = text.find(header);
    const size_t end = text.find("\n[", at);
    return at == std::string::npos ? text : text.replace(at, end == std::string::npos ? text.size() - at : end + 1 - at,
                                                         section);
  };
  std::string text = replace(replace(base, "[Watermark_Private]", records), "[Watermark_Order]", order);
  const size_t at = text.find("nScale=100\r\n");
  if (at != std::string::npos) text.replace(at, 12, "nScale=" + std::to_string(scale) + "\r\n");
  return text;
}

void CopyRoot(const std::string& from, const std::string& to) {
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// One run of a tool on its own copy of a prepared root, with the N-th write
// faulted.
struct FaultRun {
  size_t nth = 0;
  bool fired = false;
  Result result;
  std::string root;
};

class StoreFaults : public ::testing::Test {
 protected:
  StoreFaults() : root_(dir_.file("root")) {}

  Result Run(const std::vector<std::string>& argv, const std::string& root, const ChildSetup& setup = {}) {
    return Process(argv, root, dir_.file("run" + std::to_string(runs_++)), setup).Wait(120);
  }

  // How `tool` writes on a copy of `prepared`: its writes in all, and the
  // first and last write of each store transaction's commit.
  struct Writes {
    size_t total = 0;
    std::vector<std::pair<size_t, size_t>> commits;

    static std::vector<size_t> Range(size_t first, size_t last) {
      std::vector<size_t> nths;
      for (size_t n = first; n <= last; ++n) nths.push_back(n);
      return nths;
    }
    // Every `stride`-th write of first..last, and the last.
    static std::vector<size_t> Stride(size_t first, size_t last, size_t stride) {
      std::vector<size_t> nths;
      for (size_t n = first; n <= last; n += stride) nths.push_back(n);
      if (!nths.empty() && nths.back() != last) nths.push_back(last);
      return nths;
    }
  };
  Writes Count(const std::string& prepared, const std::vector<std::string>& tool) {
    const std::string root = dir_.file("counted" + std::to_string(runs_)), report = root + ".writes";
    CopyRoot(prepared, root);
    ChildSetup setup;
    setup.environment = {{"VLM_WRITE_FAULT", "count"}, {"VLM_WRITE_FAULT_REPORT", report}};
    setup.environment.insert(setup.environment.end(), environment_.begin(), environment_.end());
    const Result r = Run(tool, root, setup);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    Writes w;
    std::istringstream lines(Slurp(report));
    for (std::string word; lines >> word;) {
      if (word == "writes") {
        lines >> w.total;
      } else if (word == "commit") {
        size_t first = 0, last = 0;
        lines >> first >> last;
        w.commits.emplace_back(first, last);
      }
    }
    return w;
  }

  // Runs `tool` on copies of `prepared` with its write `first`, then
  // `first` + 1, ... up to `last` faulted by `action` ("kill", "ENOSPC",
  // "EIO"), several at once.
  std::vector<FaultRun> Sweep(const std::string& prepared, const std::vector<std::string>& tool,
                              const std::string& action, size_t first, size_t last) {
    return Sweep(prepared, [&tool](const std::string&) { return tool; }, action, Writes::Range(first, last));
  }
  // The same at the writes `nths`, with the tool's command line made for
  // each run's root (a file the tool writes beside it, for one).
  std::vector<FaultRun> Sweep(const std::string& prepared,
                              const std::function<std::vector<std::string>(const std::string&)>& toolFor,
                              const std::string& action, const std::vector<size_t>& nths) {
    const std::string sweep = std::to_string(sweeps_++);
    std::vector<FaultRun> runs;
    for (size_t from = 0; from < nths.size(); from += kParallel) {
      std::vector<std::unique_ptr<Process>> batch;
      for (size_t at = from; at < nths.size() && at < from + kParallel; ++at) {
        const size_t nth = nths[at];
        const std::string name = action + "-" + std::to_string(nth) + (sweep == "0" ? "" : "." + sweep);
        FaultRun run;
        run.nth = nth;
        run.root = dir_.file(name);
        CopyRoot(prepared, run.root);
        runs.push_back(run);
        ChildSetup setup;
        setup.environment = {{"VLM_WRITE_FAULT", std::to_string(nth) + ":" + action},
                             {"VLM_WRITE_FAULT_REPORT", run.root + ".fired"},
                             {"ASAN_OPTIONS", "detect_leaks=0"}};
        setup.environment.insert(setup.environment.end(), environment_.begin(), environment_.end());
        batch.push_back(std::make_unique<Process>(toolFor(run.root), run.root, run.root + ".run", setup));
      }
      for (size_t i = 0; i < batch.size(); ++i) {
        FaultRun& run = runs[runs.size() - batch.size() + i];
        run.result = batch[i]->Wait(120);
        run.fired = !Slurp(run.root + ".fired").empty();
        EXPECT_TRUE(run.fired) << action << " at write " << run.nth << " never came";
      }
    }
    return runs;
  }

  // A root holding printer P with the personal watermarks O1..O5 (listed
  // last first) and nScale 90, and the exported file it was made from.
  void Prepare() {
    mkdir(root_.c_str(), 0700);
    ASSERT_EQ(Run(Settings({"export", "P", dir_.file("base.vsf")}), root_).status, 0);
    base_ = Slurp(dir_.file("base.vsf"));
    ASSERT_NE(base_.find("[Watermark_Private]"), std::string::npos);
    Write(dir_.file("old.vsf"), SettingsFile(base_, {"O1", "O2", "O3", "O4", "O5"}, 90));
    const Result r = Run(Settings({"import", "P", dir_.file("old.vsf")}), root_);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
  }

  // `tool` run on copies of the prepared root, killed or failing (a full
  // disk) at each of its writes in turn: it leaves the old stores or the new
  // ones, whole; a failure says so with the cause and leaves the old ones;
  // one reported done (`done` in its output) holds the new ones. Its writes
  // are one store transaction.
  void ExpectWholeOrAbsentAtEveryWrite(const std::vector<std::string>& tool, const std::string& done) {
    const std::string old = Dump(root_);
    const std::string reference = dir_.file("reference");
    CopyRoot(root_, reference);
    const Result made = Run(tool, reference);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    const std::string fresh = Dump(reference);
    ASSERT_NE(fresh, old);

    // (Each failed write of the database names the same way, whatever its
    // cause: the platform's own tests try EIO at every write, so here a
    // stride of them is enough.)
    const struct {
      const char* action;
      const char* cause;
      size_t stride;
    } faults[] = {{"kill", "", 1}, {"ENOSPC", "disk full", 1}, {"EIO", "I/O error", 5}};
    // Every write of the tool, from the first it makes.
    const Writes writes = Count(root_, tool);
    ASSERT_EQ(writes.commits.size(), 1u) << "not one transaction";
    ASSERT_GE(writes.commits[0].second - writes.commits[0].first, 2u) << "too few writes were counted";
    for (const auto& f : faults) {
      const std::vector<FaultRun> runs = Sweep(root_, [&tool](const std::string&) { return tool; }, f.action,
                                               Writes::Stride(1, writes.total, f.stride));
      size_t failed = 0;
      for (const FaultRun& run : runs) {
        SCOPED_TRACE(std::string(f.action) + " at write " + std::to_string(run.nth));
        const std::string now = Dump(run.root);
        if (std::string(f.action) == "kill") {
          EXPECT_EQ(run.result.status, -1) << run.result.out << run.result.err;
          EXPECT_TRUE(now == old || now == fresh) << "a mixed store";
        } else if (run.result.status == 0) {
          EXPECT_NE(run.result.out.find(done), std::string::npos) << run.result.out;
          EXPECT_EQ(now, fresh) << "reported done without the new stores";
        } else {
          ++failed;
          EXPECT_EQ(run.result.status, 1) << run.result.out << run.result.err;
          EXPECT_EQ(run.result.out.find(done), std::string::npos) << run.result.out;
          EXPECT_NE(run.result.err.find(f.cause), std::string::npos) << run.result.err;
          EXPECT_EQ(now, old) << "a failure changed the stores";
        }
      }
      if (std::string(f.action) != "kill") {
        EXPECT_GT(failed, 0u) << f.action << ": no write failed it";
      }
    }
  }

  vlmtest::TempDir dir_;
  std::string root_;
  std::string base_;
  int runs_ = 0;
  int sweeps_ = 0;
  // Set for every tool the counts and sweeps run.
  std::vector<std::pair<std::string, std::string>> environment_;
};

// A settings import, and a deletion of a favourite (its list and the order
// written together), killed or failing at any of their writes: whole or
// absent.
TEST_F(StoreFaults, AnImportIsWholeOrAbsentAtEveryWrite) {
  Prepare();
  Write(dir_.file("new.vsf"), SettingsFile(base_, {"N1", "N2"}, 85));
  ExpectWholeOrAbsentAtEveryWrite(Settings({"import", "P", dir_.file("new.vsf")}), "result 0:");
}

// Fixing settings stores the printer's settings and its fixed-settings
// record together, and personal data the user's credentials and settings: a
// job never meets the one without the other.
TEST_F(StoreFaults, FixedSettingsAreWholeOrAbsentAtEveryWrite) {
  Prepare();
  Write(dir_.file("fix.ini"), "[FixSetting]\r\nOutputMethod=OutputMethod_Hold\r\nSelectColor=Grayscale\r\n");
  ExpectWholeOrAbsentAtEveryWrite(Settings({"fixed", "P", dir_.file("fix.ini")}), "result 0:");
}

TEST_F(StoreFaults, PersonalDataIsWholeOrAbsentAtEveryWrite) {
  Prepare();
  Write(dir_.file("personal.ini"), "[PersonalInfo]\r\nVLUserName=Alice\r\nVLUserKey=secret1\r\nServerSetting=5\r\n");
  ExpectWholeOrAbsentAtEveryWrite(Settings({"personal", "P", dir_.file("personal.ini")}), "result 0:");
}

TEST_F(StoreFaults, AFavouritesDeletionIsWholeOrAbsentAtEveryWrite) {
  Prepare();
  ASSERT_EQ(Run(Settings({"favourites", "P", "save", "Kept"}), root_).status, 0);
  ExpectWholeOrAbsentAtEveryWrite(Settings({"favourites", "P", "delete", "Kept"}), "deleted");
}

// A favourite imported from a settings file: the entry and the order that
// lists it are one transaction, whole or absent at every write; a failed
// import can be made again.
TEST_F(StoreFaults, AFavouriteImportIsWholeOrAbsentAtEveryWrite) {
  Prepare();
  ASSERT_EQ(Run(Settings({"favourites", "P", "save", "Kept"}), root_).status, 0);
  ASSERT_EQ(Run(Settings({"favourites", "P", "export", "Kept", dir_.file("fav1.vsf")}), root_).status, 0);
  ExpectWholeOrAbsentAtEveryWrite(Settings({"favourites", "P", "import", dir_.file("fav1.vsf"), "imp"}), "imported");
}

// A favourite's save writes what it changes: the writes of a save late in
// a series are about those of the second, not every entry of the list again
// (which made the twelfth write seven times what the second did).
TEST_F(StoreFaults, AFavouriteSaveWritesWhatChanged) {
  mkdir(root_.c_str(), 0700);
  std::vector<size_t> writes;
  for (int i = 1; i <= 12; ++i) {
    const std::string report = dir_.file("save" + std::to_string(i) + ".writes");
    ChildSetup setup;
    setup.environment = {{"VLM_WRITE_FAULT", "count"}, {"VLM_WRITE_FAULT_REPORT", report}};
    const Result r = Run(Settings({"favourites", "P", "save", "F" + std::to_string(i)}), root_, setup);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string text = Slurp(report);
    const size_t at = text.rfind("writes ");
    ASSERT_NE(at, std::string::npos) << text;
    writes.push_back(std::stoul(text.substr(at + 7)));
  }
  // (A save that folds the log into the database writes more; the median
  // of the last five passes over it.)
  std::vector<size_t> late(writes.end() - 5, writes.end());
  std::sort(late.begin(), late.end());
  std::string all;
  for (size_t w : writes) all += " " + std::to_string(w);
  EXPECT_LE(late[2], writes[1] * 3) << "the saves wrote" << all;
}

// A form capture (the form file, its place in the user's list and the
// folder the file dialog starts in next), failing or killed at each write
// from the job's end on: a capture reported done has its file whole and
// listed and its folder remembered; one that failed says why, changes none
// of them and leaves no file; a kill leaves them as they were or all new, as
// the next process finds them, never a file without its list entry or an
// entry without its file, and nothing in the form's folder but the form and
// temporary files the sweep of such files takes. In the user's registry key
// and in the profile file of Windows NT 4.0, whose text is on disk once the
// capture is reported done.
TEST_F(StoreFaults, AFormCaptureIsWholeOrAbsentAtEveryWrite) {
  Write(dir_.file("form.job"), "document Form\npage 1\nrect 100 100 2000 2000\n");
  // The tool for a root: its form `file` in a folder beside the root, its
  // output in the root.
  auto capture = [this](const std::string& root, const std::string& file) {
    return std::vector<std::string>{kVlmPrint, "--driver", VLM_TEST_DRIVER_DIR, "-s", "nOverlay_Switch_op=1",
                                    "--form-save", root + "-form/" + file, "--form-name", "B", "-o",
                                    root + "/p.prn", dir_.file("form.job")};
  };
  // The form list and the start folder of a root (the user's "Form..."
  // values, or those lines of the profile file), with its form folder named
  // alike for every root (the registry holds the path as UTF-16 in
  // hexadecimal). What a killed job leaves of itself is another store's.
  auto hex16 = [](const std::string& text) {
    std::string hex;
    for (char ch : text) {
      char unit[5];
      std::snprintf(unit, sizeof unit, "%02X00", static_cast<unsigned char>(ch));
      hex += unit;
    }
    return hex;
  };
  std::string prepared;
  auto stored = [&hex16, &prepared](const std::string& root) {
    std::string dump = Dump(root);
    for (const std::string& folder : {root + "-form/", prepared + "-form/"})
      for (const auto& [from, to] :
           {std::pair(folder, std::string("FORMS/")), std::pair(hex16(folder), hex16("FORMS/"))})
        for (size_t at = dump.find(from); at != std::string::npos; at = dump.find(from, at + to.size()))
          dump.replace(at, from.size(), to);
    std::istringstream lines(dump);
    std::string kept;
    bool pending = false;
    for (std::string line; std::getline(lines, line);) {
      if (line == "staged" || line == "to be placed") {
        pending = true;
      } else if (pending && line.find("|") != std::string::npos) {
        kept += "left for later: " + line + "\n";
      } else {
        pending = false;
        if (line.find("Form") != std::string::npos) kept += line + "\n";
      }
    }
    return kept;
  };
  auto lists = [&hex16](const std::string& dump, const std::string& file) {
    return dump.find("FORMS/" + file) != std::string::npos || dump.find(hex16("FORMS/" + file)) != std::string::npos;
  };
  // What the new form's folder holds besides the form; temporary files of
  // the form writer's exact shape only when `temps` lets them be.
  auto strays = [](const std::string& folder, bool temps) {
    static const std::regex temp("vfo~[0-9a-f]{16}\\.tmp");
    std::string found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      const std::string name = entry.path().filename().string();
      if (name != "c.VFO" && !(temps && std::regex_match(name, temp))) found += name + " ";
    }
    return found;
  };
  for (const bool nt4 : {false, true}) {
    SCOPED_TRACE(nt4 ? "NT 4.0" : "registry");
    environment_.clear();
    if (nt4) environment_ = {{"VLM_SYSTEM_VERSION", "4.0"}};
    ChildSetup setup;
    setup.environment = environment_;
    // A root whose list holds one form, captured as the user does.
    prepared = dir_.file(nt4 ? "prepared-nt4" : "prepared");
    mkdir(prepared.c_str(), 0700);
    mkdir((prepared + "-form").c_str(), 0700);
    Result r = Run(capture(prepared, "a.VFO"), prepared, setup);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string old = stored(prepared);
    ASSERT_TRUE(lists(old, "a.VFO")) << old;
    // The next form goes to another folder, which the dialog starts in after
    // it.
    auto next = [&](const std::string& root) {
      mkdir((root + "-form").c_str(), 0700);
      mkdir((root + "-form/new").c_str(), 0700);
      return capture(root, "new/c.VFO");
    };
    const std::string reference = dir_.file(nt4 ? "reference-nt4" : "reference");
    CopyRoot(prepared, reference);
    r = Run(next(reference), reference, setup);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string fresh = stored(reference);
    ASSERT_TRUE(lists(fresh, "new/c.VFO")) << fresh;
    auto startFolder = [](const std::string& list) {
      const size_t at = list.find("FormInitialDir");
      return at == std::string::npos ? std::string() : list.substr(at, list.find('\n', at) - at);
    };
    ASSERT_TRUE(lists(startFolder(fresh), "new/")) << fresh;
    ASSERT_FALSE(lists(startFolder(old), "new/")) << old;
    const std::string form = Slurp(reference + "-form/new/c.VFO");
    ASSERT_FALSE(form.empty());

    // The capture's writes: the form file's two (its header and its one
    // piece of data) just before its list's commit, and those after.
    const std::string counted = dir_.file(nt4 ? "counted-nt4" : "counted-reg");
    CopyRoot(prepared, counted);
    const Writes writes = Count(prepared, next(counted));
    ASSERT_FALSE(writes.commits.empty());
    const size_t first = writes.commits.back().first > 2 ? writes.commits.back().first - 2 : 1;
    const struct {
      const char* action;
      const char* cause;
      size_t stride;
    } faults[] = {{"kill", "", 1}, {"ENOSPC", "disk full", 1}, {"EIO", "I/O error", 3}};
    for (const auto& f : faults) {
      size_t failed = 0;
      for (const FaultRun& run : Sweep(prepared, next, f.action, Writes::Stride(first, writes.total, f.stride))) {
        SCOPED_TRACE(std::string(f.action) + " at write " + std::to_string(run.nth));
        const bool killed = std::string(f.action) == "kill";
        if (killed) Reopen(run.root);
        const std::string now = stored(run.root), file = run.root + "-form/new/c.VFO";
        const bool there = fs::exists(file);
        if (killed) {
          EXPECT_TRUE(now == old || now == fresh) << "a mixed store:\n" << now << "old:\n" << old << "new:\n" << fresh;
          EXPECT_EQ(there, now == fresh) << (there ? "a form file that no list names" : "a listed form not there");
          if (there) {
            EXPECT_EQ(Slurp(file), form) << "a form file not whole";
          }
          EXPECT_EQ(strays(run.root + "-form/new", true), "") << "what the sweep does not take";
        } else if (run.result.status == 0) {
          EXPECT_EQ(now, fresh) << "reported done without the form listed";
          EXPECT_EQ(Slurp(file), form) << "reported done without the form whole";
        } else {
          ++failed;
          EXPECT_EQ(now, old) << "a failed capture changed the list";
          EXPECT_FALSE(there) << "a failed capture left its file";
          EXPECT_NE(run.result.err.find(f.cause), std::string::npos) << run.result.err;
        }
        if (!killed) {
          EXPECT_EQ(strays(run.root + "-form/new", false), "") << "a temporary file left";
        }
      }
      if (std::string(f.action) != "kill") {
        EXPECT_GT(failed, 0u) << f.action << ": no write failed it";
      }
    }
  }
}

// A write failing anywhere in a form capture (its recorded job's store
// included, in the registry and in the profile file of Windows NT 4.0), a
// settings export or a favourite's export: the tool fails with the status
// of a failure of the machine and names the cause in words, never by an
// error number alone.
TEST_F(StoreFaults, FailuresNameTheirCauseAtEveryWrite) {
  Prepare();
  ASSERT_EQ(Run(Settings({"favourites", "P", "save", "Kept"}), root_).status, 0);
  Write(dir_.file("form.job"), "document Form\npage 1\nrect 100 100 2000 2000\n");
  auto capture = [this](const std::string& root) {
    mkdir((root + "-form").c_str(), 0700);
    return std::vector<std::string>{kVlmPrint, "--driver", VLM_TEST_DRIVER_DIR, "-s", "nOverlay_Switch_op=1",
                                    "--form-save", root + "-form/c.VFO", "--form-name", "C", "-o", root + ".prn",
                                    dir_.file("form.job")};
  };
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
    std::function<std::vector<std::string>(const std::string&)> tool;
  } cases[] = {
      {"form capture", {}, capture},
      {"form capture on Windows NT 4.0", {{"VLM_SYSTEM_VERSION", "4.0"}}, capture},
      {"settings export", {}, [](const std::string& root) { return Settings({"export", "P", root + ".vsf"}); }},
      {"favourite export", {},
       [](const std::string& root) { return Settings({"favourites", "P", "export", "Kept", root + ".vsf"}); }},
  };
  const struct {
    const char* action;
    const char* cause;
    size_t stride;
  } faults[] = {{"ENOSPC", "disk full", 1}, {"EIO", "I/O error", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    environment_ = c.environment;
    const Writes writes = Count(root_, c.tool(dir_.file("counted-" + std::to_string(&c - cases))));
    ASSERT_GT(writes.total, 0u);
    for (const auto& f : faults) {
      size_t failed = 0;
      for (const FaultRun& run : Sweep(root_, c.tool, f.action, Writes::Stride(1, writes.total, f.stride))) {
        if (run.result.status == 0) continue;
        SCOPED_TRACE(std::string(f.action) + " at write " + std::to_string(run.nth));
        ++failed;
        EXPECT_EQ(run.result.status, 1) << run.result.out << run.result.err;
        const std::string said = run.result.out + run.result.err;
        EXPECT_NE(said.find(f.cause), std::string::npos) << said;
      }
      EXPECT_GT(failed, 0u) << f.action << ": no write failed it";
    }
  }
}

// The sheet's OK that adds a personal watermark and chooses it, and sets
// copies and landscape, killed at any write from its first to the end of the
// host (which stores the user's settings after the sheet closed), or with
// one of them failing: the lists, the order, the keys and the user's
// settings are those before the OK or all the new ones. A failed write keeps
// the sheet open with a message that names the cause and is true: nothing
// is stored. (The sheet's opening stores a few values of its own before,
// each whole.)
TEST_F(StoreFaults, TheSheetsOkIsWholeOrAbsentAtEveryWrite) {
  Prepare();
  Write(dir_.file("script.txt"),
        "tab Overlay\nclick ctl::kWatermarkCheck\nclick ctl::kWatermarkEditButton\nclick ctl::kWmkNewAdd\n"
        "type ctl::kWmkName Mine\ntype ctl::kWmkText MINE\nclick ctl::kWmkSharing\nok\n"
        "tab Basics\ntype ctl::kCopies 6\nclick ctl::kLandscape\nok\n");
  const std::vector<std::string> ok = {kVlmProps,  "--printer", "P", "--driver", VLM_TEST_DRIVER_DIR,
                                       "--script", dir_.file("script.txt")};
  const std::string reference = dir_.file("reference");
  CopyRoot(root_, reference);
  const Result done = Run(ok, reference);
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  ASSERT_NE(done.out.find("result ok\n"), std::string::npos) << done.out;
  ASSERT_NE(done.out.find("copies 6\n"), std::string::npos) << done.out;
  const std::string fresh = Dump(reference);

  const Writes writes = Count(root_, ok);
  ASSERT_FALSE(writes.commits.empty());
  const size_t first = writes.commits.back().first;
  ASSERT_GE(writes.total - first, 4u) << "too few writes were counted";
  const std::vector<FaultRun> kills = Sweep(root_, ok, "kill", first, writes.total);
  // Killed at the OK's first write: the store as the OK found it.
  const std::string before = Dump(kills.front().root);
  ASSERT_NE(before, fresh);
  for (const FaultRun& run : kills) {
    SCOPED_TRACE("kill at write " + std::to_string(run.nth));
    const std::string now = Dump(run.root);
    EXPECT_TRUE(now == before || now == fresh) << "a mixed store:\n" << now;
  }
  size_t refused = 0;
  for (const FaultRun& run : Sweep(root_, ok, "ENOSPC", first, writes.total)) {
    SCOPED_TRACE("ENOSPC at write " + std::to_string(run.nth));
    const std::string now = Dump(run.root);
    if (run.result.out.find("result cancel\n") != std::string::npos) {
      ++refused;
      EXPECT_NE(run.result.out.find("The settings could not be stored"), std::string::npos) << run.result.out;
      EXPECT_NE(run.result.out.find("disk full"), std::string::npos) << run.result.out;
      EXPECT_EQ(now, before);
    } else {
      EXPECT_EQ(run.result.status, 0) << run.result.out << run.result.err;
      EXPECT_EQ(now, fresh) << run.result.out;
    }
  }
  EXPECT_GT(refused, 0u) << "no failed write refused the OK";
}

// Form captures of eight processes at once: each one reported done is in
// the list, once, whether the list lives in the user's registry key, in the
// profile file of Windows NT 4.0, or in that file shared by eight printers.
TEST_F(StoreFaults, FormCapturesAtOnceLoseNoForm) {
  constexpr int kCaptures = 8;
  Write(dir_.file("form.job"), "document Form\npage 1\nrect 100 100 2000 2000\n");
  const struct {
    const char* name;
    bool nt4;
    bool printerEach;
  } cases[] = {{"registry", false, false}, {"NT 4.0", true, false}, {"NT 4.0, eight printers", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = dir_.file(std::string("forms-") + (c.nt4 ? "nt4" : "reg") + (c.printerEach ? "-each" : ""));
    mkdir(root.c_str(), 0700);
    mkdir((root + "-forms").c_str(), 0700);
    ChildSetup setup;
    if (c.nt4) setup.environment = {{"VLM_SYSTEM_VERSION", "4.0"}};
    auto printer = [&](int i) { return c.printerEach ? "P" + std::to_string(i) : std::string("P"); };
    auto capture = [&](int i, const std::string& form) {
      return std::vector<std::string>{kVlmPrint, "--driver", VLM_TEST_DRIVER_DIR, "--printer", printer(i),
                                      "-s", "nOverlay_Switch_op=1", "--form-save", form, "--form-name",
                                      "F" + std::to_string(i), "-o", dir_.file("form.prn"), dir_.file("form.job")};
    };
    // The printers are set up first, one process each.
    std::vector<std::unique_ptr<Process>> setups;
    for (int i = 0; i < (c.printerEach ? kCaptures : 1); ++i)
      setups.push_back(std::make_unique<Process>(capture(i, root + "-forms/setup" + std::to_string(i) + ".VFO"), root,
                                                 dir_.file(std::string(c.name) + "-setup" + std::to_string(i)), setup));
    for (auto& p : setups) {
      const Result r = p->Wait(120);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    std::vector<std::unique_ptr<Process>> runs;
    std::vector<std::string> forms;
    for (int i = 0; i < kCaptures; ++i) {
      forms.push_back(root + "-forms/F" + std::to_string(i) + ".VFO");
      runs.push_back(std::make_unique<Process>(capture(i, forms.back()), root,
                                               dir_.file(std::string(c.name) + "-" + std::to_string(i)), setup));
    }
    std::vector<bool> done(kCaptures);
    for (int i = 0; i < kCaptures; ++i) {
      const Result r = runs[size_t(i)]->Wait(120);
      done[size_t(i)] = r.status == 0;
      if (!done[size_t(i)]) {
        EXPECT_NE(r.err.find("busy"), std::string::npos) << r.err;
      }
    }
    // Each capture's path once among the stored values (the registry's are
    // UTF-16 in hexadecimal; the profile file's are text).
    const std::string stored = Dump(root);
    for (int i = 0; i < kCaptures; ++i) {
      if (!done[size_t(i)]) continue;
      std::string needle = forms[size_t(i)].substr(forms[size_t(i)].rfind('/') + 1);
      if (!c.nt4) {
        std::string hex;
        for (char ch : needle) {
          char unit[5];
          std::snprintf(unit, sizeof unit, "%02X00", static_cast<unsigned char>(ch));
          hex += unit;
        }
        needle = hex;
      }
      size_t count = 0;
      for (size_t at = stored.find(needle); at != std::string::npos; at = stored.find(needle, at + 1)) ++count;
      EXPECT_EQ(count, 1u) << "form " << i << " is listed " << count << " times";
    }
    EXPECT_GT(std::count(done.begin(), done.end(), true), 0) << "no capture got the store";
  }
}

// Eight imports of eight files at once onto one printer: afterwards the
// store is what one of them alone leaves, never the settings of one file
// with the lists of another.
TEST_F(StoreFaults, ImportsAtOnceLeaveOneFilesWhole) {
  constexpr int kImports = 8;
  Prepare();
  std::vector<std::string> references;
  std::vector<std::unique_ptr<Process>> alone;
  for (int i = 0; i < kImports; ++i) {
    const std::string file = dir_.file("file" + std::to_string(i) + ".vsf");
    Write(file, SettingsFile(base_, {"F" + std::to_string(i) + "a", "F" + std::to_string(i) + "b"}, 81 + i));
    references.push_back(dir_.file("alone" + std::to_string(i)));
    CopyRoot(root_, references.back());
    alone.push_back(std::make_unique<Process>(Settings({"import", "P", file}), references.back(),
                                              dir_.file("alone-run" + std::to_string(i))));
  }
  std::vector<std::string> wholes;
  for (int i = 0; i < kImports; ++i) {
    ASSERT_EQ(alone[size_t(i)]->Wait(120).status, 0);
    wholes.push_back(Dump(references[size_t(i)]));
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<Process>> runs;
    for (int i = 0; i < kImports; ++i)
      runs.push_back(std::make_unique<Process>(Settings({"import", "P", dir_.file("file" + std::to_string(i) + ".vsf")}),
                                               root_, dir_.file("together" + std::to_string(round) + "-" +
                                                                std::to_string(i))));
    std::set<int> applied;
    for (int i = 0; i < kImports; ++i) {
      const Result r = runs[size_t(i)]->Wait(120);
      if (r.status == 0) {
        applied.insert(i);
      } else {
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("busy"), std::string::npos) << r.err;
      }
    }
    ASSERT_FALSE(applied.empty()) << "no import got the store";
    const std::string now = Dump(root_);
    bool whole = false;
    for (int i : applied) whole = whole || now == wholes[size_t(i)];
    EXPECT_TRUE(whole) << "the store is no one file's whole";
  }
}

}  // namespace
