// Jobs killed in the middle, as a crash or a user's kill ends them, and the
// traces they leave under the system root: the spool file (the job's header
// and document name) and the job's kept values in the user's printer key,
// its sealed authentication among them. A later job removes what a dead
// one left and nothing of a job that still prints. The process is killed at
// a chosen write by the platform's fault hook (VLM_WRITE_FAULT).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/sysroot.h"
#include "tool_process.h"

namespace {

const std::string kVlmPrint = std::string(VLM_TEST_BINARY_DIR) + "/bin/vlmprint";

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  while (dirent* e = d ? readdir(d) : nullptr)
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  if (d) closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// One number the query gives (-1 when the database cannot be read).
long Count(const std::string& root, const std::string& sql) {
  sqlite3* db = nullptr;
  long n = -1;
  sqlite3_stmt* q = nullptr;
  if (sqlite3_open_v2((root + "/registry.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
    n = sqlite3_column_int64(q, 0);
  sqlite3_finalize(q);
  sqlite3_close(db);
  return n;
}

// The jobs' keys ("...\Jobs\<n>") of the user's printer keys, and the
// authentication values kept anywhere in the registry.
long JobKeys(const std::string& root) {
  return Count(root, "SELECT count(*) FROM reg_keys k JOIN reg_keys p ON k.parent = p.id WHERE p.name = 'Jobs'");
}
long KeptAuthentication(const std::string& root) {
  return Count(root, "SELECT count(*) FROM reg_values WHERE name IN ('UserAuth', 'UserAuth_MiddleServer')");
}

class KilledJobs : public ::testing::Test {
 protected:
  KilledJobs() : root_(dir_.file("root")) { mkdir(root_.c_str(), 0700); }

  std::vector<std::string> Job(const std::string& document) {
    const std::string job = dir_.file(document + ".job");
    std::ofstream(job) << "document " << document << "\npage 1\nrect 100 100 2000 2000\n";
    return {kVlmPrint, "--driver", VLM_TEST_DRIVER_DIR, "--printer", "P", "-o", dir_.file("out.prn"), job};
  }
  Result Run(const std::vector<std::string>& argv, const ChildSetup& setup = {}) {
    return Process(argv, root_, dir_.file("run" + std::to_string(runs_++)), setup).Wait(120);
  }

  // A job captured as an overlay form (a recorded job: its header and pages
  // go to a temporary file of the job before the form is saved).
  std::vector<std::string> Capture(const std::string& form, int pages = 1) {
    const std::string job = dir_.file("Form" + std::to_string(pages) + ".job");
    std::ofstream(job) << "document Form\npage " << pages << "\nrect 100 100 2000 2000\n";
    return {kVlmPrint, "--driver", VLM_TEST_DRIVER_DIR, "--printer", "P", "-s", "nOverlay_Switch_op=1",
            "--form-save", dir_.file(form), "--form-name", form, "-o", dir_.file("out.prn"), job};
  }
  // The writes a run makes, by the platform's count.
  size_t Writes(const std::vector<std::string>& argv) {
    const std::string counted = dir_.file("counted" + std::to_string(runs_));
    ChildSetup count;
    count.environment = {{"VLM_WRITE_FAULT", "count"}, {"VLM_WRITE_FAULT_REPORT", counted}};
    EXPECT_EQ(Run(argv, count).status, 0);
    std::istringstream report(Process::Slurp(counted));
    size_t writes = 0;
    for (std::string word; report >> word;)
      if (word == "writes") report >> writes;
    return writes;
  }

  vlmtest::TempDir dir_;
  std::string root_;
  int runs_ = 0;
};

// Jobs killed at writes in their middle leave spool files and kept
// authentication; the next jobs that print remove them all, and remove
// nothing of a job that is still being spooled.
TEST_F(KilledJobs, LaterJobsRemoveWhatKilledOnesLeft) {
  ASSERT_EQ(Run(Job("Setup")).status, 0);  // the printer is added
  const size_t writes = Writes(Job("Counted"));
  ASSERT_GE(writes, 6u);
  ASSERT_TRUE(Names(root_ + "/Spool").empty());
  ASSERT_EQ(JobKeys(root_), 0);

  // Five jobs killed, the last two writes before their end among them.
  for (size_t nth : {writes / 2, writes * 2 / 3, writes * 3 / 4, writes - 2, writes - 1}) {
    ChildSetup kill;
    kill.environment = {{"VLM_WRITE_FAULT", std::to_string(nth) + ":kill"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    EXPECT_EQ(Run(Job("Killed Secret Report"), kill).status, -1) << "not killed at write " << nth;
  }
  ASSERT_FALSE(Names(root_ + "/Spool").empty()) << "no killed job left a spool file: the kills came too late";
  ASSERT_GT(KeptAuthentication(root_), 0) << "no killed job kept its authentication: the kills came too late";

  // A job still being spooled by its process (stopped in the middle of its
  // pages, its authentication kept) is no dead job. Being a later job, it
  // removes what the killed ones left already.
  const std::vector<std::string> killed = Names(root_ + "/Spool");
  std::ofstream(dir_.file("Live.job")) << "document Live\npage 1000\nrect 100 100 2000 2000\n";
  Process live({kVlmPrint, "--driver", VLM_TEST_DRIVER_DIR, "--printer", "P", "-o", dir_.file("live.prn"),
                dir_.file("Live.job")},
               root_, dir_.file("live"));
  // Its spool file and its key, once both are there.
  auto started = [&]() -> std::string {
    for (const std::string& name : Names(root_ + "/Spool"))
      if (std::find(killed.begin(), killed.end(), name) == killed.end()) {
        const std::string id = std::to_string(std::stoul(name));
        if (Count(root_, "SELECT count(*) FROM reg_keys k JOIN reg_keys p ON k.parent = p.id WHERE p.name = 'Jobs' "
                         "AND k.name = '" + id + "'") == 1)
          return name;
      }
    return "";
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::string spooling;
  while ((spooling = started()).empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(kill(live.pid(), SIGSTOP), 0);
  ASSERT_FALSE(spooling.empty()) << "the live job did not start spooling in time";

  for (int i = 0; i < 3; ++i) {
    const Result r = Run(Job("Printed"));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  // Only the live job's: its spool file, its key and what it keeps in it.
  EXPECT_EQ(Names(root_ + "/Spool"), std::vector<std::string>{spooling});
  EXPECT_EQ(JobKeys(root_), 1);
  EXPECT_LE(KeptAuthentication(root_), 1);
  // The spooler's rows of the jobs: the live one's and the last printed
  // job's (which the next job clears).
  EXPECT_EQ(Count(root_, "SELECT count(*) FROM spool_jobs"), 2);

  ASSERT_EQ(kill(live.pid(), SIGCONT), 0);
  const Result r = live.Wait(300);
  EXPECT_EQ(r.status, 0) << "the live job lost what it spooled: " << r.out << r.err;
  EXPECT_EQ(Names(root_ + "/Spool"), std::vector<std::string>{});
  EXPECT_EQ(JobKeys(root_), 0);
  EXPECT_EQ(KeptAuthentication(root_), 0);
}

// A recorded job (here a form capture) keeps its header and pages in a
// temporary file under the system root until its end. Killed at a write of
// its middle, it leaves that file; the next job removes every such file but
// the one of a job still recording.
TEST_F(KilledJobs, LaterJobsRemoveTheRecordingsOfKilledOnes) {
  ASSERT_EQ(Run(Capture("Setup.VFO")).status, 0);  // the printer is added, a form listed
  const size_t writes = Writes(Capture("Counted.VFO"));
  ASSERT_GE(writes, 6u);
  // Each capture starts by removing what the ones before it left.
  auto killAt = [&](size_t nth) {
    ChildSetup kill;
    kill.environment = {{"VLM_WRITE_FAULT", std::to_string(nth) + ":kill"}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    EXPECT_EQ(Run(Capture("Killed" + std::to_string(nth) + ".VFO"), kill).status, -1) << "not killed at write " << nth;
    const size_t left = Names(root_ + "/Temp").size();
    EXPECT_LE(left, 1u) << "a capture killed at write " << nth << " found what others left";
    return left > 0;
  };
  std::vector<size_t> leaving;
  for (size_t nth = 1; nth < writes; ++nth)
    if (killAt(nth)) leaving.push_back(nth);
  ASSERT_GE(leaving.size(), 2u) << "the kills left no recording: they came too early or too late";
  ASSERT_TRUE(killAt(leaving.front()));
  // The next job, though it records nothing itself.
  Result r = Run(Job("Printed"));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_EQ(Names(root_ + "/Temp"), std::vector<std::string>{});

  // A capture still recording (stopped among its pages) is no dead job.
  Process live(Capture("Live.VFO", 5000), root_, dir_.file("live"));
  struct Resumed {  // however the test ends, the stopped capture goes on to its end
    pid_t pid;
    ~Resumed() { kill(pid, SIGCONT); }
  } resumed{live.pid()};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::vector<std::string> held;
  while ((held = Names(root_ + "/Temp")).empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(kill(live.pid(), SIGSTOP), 0);
  ASSERT_EQ(held.size(), 1u) << "the live capture did not start recording in time";
  r = Run(Job("Printed"));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Names(root_ + "/Temp"), held);

  ASSERT_EQ(kill(live.pid(), SIGCONT), 0);
  r = live.Wait(300);
  EXPECT_EQ(r.status, 0) << "the live capture lost its recording: " << r.out << r.err;
  EXPECT_EQ(Names(root_ + "/Temp"), std::vector<std::string>{});
}

}  // namespace
