#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <vlmplat/base.h>

#include "file_io.h"
#include "testsupport/sysroot.h"

namespace {

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  while (dirent* e = d ? readdir(d) : nullptr)
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  if (d) closedir(d);
  return names;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ReadInputFile, RefusesWhatIsNotABoundedRegularFile) {
  vlmtest::TempDir dir;
  std::ofstream(dir.file("small")) << "12345";
  // A sparse file past the limit costs no disk.
  { std::ofstream(dir.file("big")) << ""; }
  ASSERT_EQ(truncate(dir.file("big").c_str(), 1 << 20), 0);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    size_t limit;
    const char* words;  // empty: read
  } cases[] = {
      {dir.file("small"), 5, ""},
      {dir.file("small"), 4, "larger than the limit of 4 bytes"},
      {dir.file("big"), 1000, "larger than the limit of 1000 bytes"},
      {dir.path(), 1000, "is a folder, not a file"},
      {"/dev/zero", 1000, "is not a regular file"},
      {dir.file("fifo"), 1000, "is not a regular file"},
      {dir.file("missing"), 1000, "cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text, error;
    bool ok = toolio::ReadInputFile(c.path, c.limit, &text, &error);
    EXPECT_EQ(ok, *c.words == 0) << error;
    if (ok) EXPECT_EQ(text, "12345");
    else EXPECT_NE(error.find(c.words), std::string::npos) << error;
  }
}

// A file is read into a buffer of its size, not one grown while looking for
// its end; also one of megabytes, which is asked for on huge pages.
TEST(ReadInputFile, TakesABufferOfTheFileSize) {
  vlmtest::TempDir dir;
  for (size_t size : {size_t(100000), (size_t(5) << 20) + 3}) {
    std::string bytes(size, 'x');
    for (size_t i = 0; i < size; i += 4093) bytes[i] = char(i / 4093);
    std::ofstream(dir.file("file"), std::ios::binary | std::ios::trunc) << bytes;
    std::vector<uint8_t> data;
    std::string error;
    ASSERT_TRUE(toolio::ReadInputFile(dir.file("file"), 8 << 20, &data, &error)) << error;
    EXPECT_EQ(data.size(), bytes.size());
    EXPECT_EQ(data.capacity(), bytes.size());
    EXPECT_TRUE(std::string(data.begin(), data.end()) == bytes) << size;
  }
}

TEST(AtomicOutput, ReplacesTheTargetOnlyWhenWhole) {
  vlmtest::TempDir dir;
  const std::string target = dir.file("out.bin");
  std::string error;
  ASSERT_TRUE(toolio::WriteOutputFile(target, "first", 5, &error)) << error;
  EXPECT_EQ(Slurp(target), "first");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.bin"});

  {  // Abandoned: the old file stays, no temporary file is left.
    toolio::AtomicOutput out;
    ASSERT_TRUE(out.Open(target, &error)) << error;
    ASSERT_TRUE(out.Write("second", 6, &error));
  }
  EXPECT_EQ(Slurp(target), "first");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.bin"});

  EXPECT_FALSE(toolio::WriteOutputFile(dir.path(), "x", 1, &error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_FALSE(toolio::WriteOutputFile(dir.file("no/such/folder/x"), "x", 1, &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

// A write that fails part-way (at the process's file size limit) leaves
// neither a partial target nor a temporary file, and names its cause.
TEST(AtomicOutput, FailedWriteLeavesNothing) {
  vlmtest::TempDir dir;
  const std::string target = dir.file("out.bin");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{65536, 65536};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<char> data(300000, 'x');
    std::string error;
    bool ok = toolio::WriteOutputFile(target, data.data(), data.size(), &error);
    _exit(!ok && error.find("file too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Names(dir.path()).empty());
}

// The next job to an output removes only what a killed run left of it: a
// file of the platform's temporary shape, old and held by no one. Files of
// the user's own beside the output stay, however old and however near the
// name.
TEST(AtomicOutput, RemovesOnlyItsOwnLeftovers) {
  vlmtest::TempDir dir;
  const std::string target = dir.file("out.prn");
  const std::vector<std::string> users = {".out.prn.backup", ".out.prn.before", ".out.prn.abc123",
                                          ".out.prn.~0123456789ABCDEF.tmp", ".out.prn.~0123456789abcdef.tmp.keep"};
  const std::string leftover = ".out.prn.~0123456789abcdef.tmp";
  for (const std::string& name : users) std::ofstream(dir.file(name)) << "mine";
  std::ofstream(dir.file(leftover)) << "half a job";
  for (const std::string& name : Names(dir.path())) ASSERT_TRUE(vlmtest::Backdate(dir.file(name), 7200)) << name;
  std::string error;
  ASSERT_TRUE(toolio::WriteOutputFile(target, "job", 3, &error)) << error;
  EXPECT_EQ(Slurp(target), "job");
  for (const std::string& name : users) EXPECT_EQ(Slurp(dir.file(name)), "mine") << name;
  struct stat st;
  EXPECT_NE(lstat(dir.file(leftover).c_str(), &st), 0) << "the killed run's file stays";
  EXPECT_EQ(Names(dir.path()).size(), users.size() + 1);
}

}  // namespace

// A failure a user meets names its cause: the platform's recorded cause when
// it has one, else the code's meaning; a number only for a code no word
// explains, and never "error 0" for a cause nobody recorded.
TEST(SystemErrorText, NamesTheCauseInWords) {
  const struct {
    DWORD code;
    const char* text;
  } rows[] = {{ERROR_SUCCESS, "the cause was not recorded"},
              {ERROR_FILE_NOT_FOUND, "no such file or folder"},
              {ERROR_ACCESS_DENIED, "permission denied"},
              {ERROR_MOD_NOT_FOUND, "no such library, or one it needs is missing"},
              {ERROR_DISK_FULL, "disk full"},
              {ERROR_IO_DEVICE, "I/O error"},
              {4242, "a failure the system did not explain (code 4242)"}};
  for (const auto& row : rows) EXPECT_EQ(toolio::SystemErrorText(row.code), row.text) << row.code;
  VlmSetLastErrorDetail("/root/registry.db: damaged");
  SetLastError(ERROR_BADDB);
  EXPECT_EQ(toolio::SystemErrorText(ERROR_BADDB), "/root/registry.db: damaged");
}
