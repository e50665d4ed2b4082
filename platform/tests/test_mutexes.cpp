#include <vlmplat/windows.h>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "testsupport/sysroot.h"

using vlmtest::TempSysRoot;

namespace {

// The result of a wait on another thread, which owns nothing.
DWORD WaitElsewhere(HANDLE mutex, DWORD milliseconds, bool release = true) {
  DWORD result = WAIT_FAILED;
  std::thread([&] {
    result = WaitForSingleObject(mutex, milliseconds);
    if (release && (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)) ReleaseMutex(mutex);
  }).join();
  return result;
}

// A process that takes the named mutex, says so with one byte, and then
// releases it (or ends without releasing it) when told.
struct Holder {
  pid_t pid = -1;
  int said[2] = {-1, -1}, told[2] = {-1, -1};

  Holder(const char16_t* name, bool release) {
    if (pipe(said) != 0 || pipe(told) != 0) return;
    pid = fork();
    if (pid != 0) return;
    HANDLE m = CreateMutexW(nullptr, FALSE, name);
    char byte = m && WaitForSingleObject(m, INFINITE) == WAIT_OBJECT_0 ? 'h' : 'x';
    if (write(said[1], &byte, 1) != 1 || read(told[0], &byte, 1) != 1) _exit(1);
    if (release) ReleaseMutex(m);
    _exit(0);
  }
  char Said() {
    char byte = 0;
    return read(said[0], &byte, 1) == 1 ? byte : 0;
  }
  // Tells it to go on and waits for its end.
  void Finish() {
    if (write(told[1], "g", 1) != 1) ADD_FAILURE() << "the holder is gone";
    int status = 0;
    waitpid(pid, &status, 0);
  }
  ~Holder() {
    for (int fd : {said[0], said[1], told[0], told[1]})
      if (fd >= 0) close(fd);
  }
};

}  // namespace

// A thread owns a mutex, takes it again and releases it as often; nobody
// else may release it, and another thread's wait times out or succeeds once
// it is free.
TEST(Mutexes, OwnershipIsAThreadsAndCounted) {
  TempSysRoot root;
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_TRUE(m);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitElsewhere(m, 50), WAIT_TIMEOUT);
  BOOL released = TRUE;
  DWORD error = 0;
  std::thread([&] {
    released = ReleaseMutex(m);
    error = GetLastError();
  }).join();
  EXPECT_FALSE(released);
  EXPECT_EQ(error, DWORD(ERROR_NOT_OWNER));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitElsewhere(m, 50), WAIT_TIMEOUT);  // still taken once
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));

  // A waiter gets the mutex as soon as its owner lets it go.
  ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  DWORD waited = WAIT_FAILED;
  const auto start = std::chrono::steady_clock::now();
  std::thread waiter([&] {
    waited = WaitForSingleObject(m, 20000);
    ReleaseMutex(m);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ReleaseMutex(m);
  waiter.join();
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// A name is one mutex for every handle and every process of the system
// root: exact (case counts), with or without a namespace prefix.
TEST(Mutexes, NamesAreSharedByProcesses) {
  TempSysRoot root;
  EXPECT_FALSE(CreateMutexW(nullptr, FALSE, u"a\\b"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_PATHNAME));
  HANDLE plain = CreateMutexW(nullptr, FALSE, u"Favourites");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  HANDLE global = CreateMutexW(nullptr, FALSE, u"Global\\Favourites");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  HANDLE other = CreateMutexW(nullptr, FALSE, u"FAVOURITES");
  ASSERT_TRUE(plain && global && other);
  ASSERT_EQ(WaitForSingleObject(plain, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitElsewhere(global, 50), WAIT_TIMEOUT);
  EXPECT_EQ(WaitElsewhere(other, 50), WAIT_OBJECT_0);
  ReleaseMutex(plain);

  // Another process holds it: a wait times out, then succeeds once it lets go.
  {
    Holder holder(u"Favourites", true);
    ASSERT_EQ(holder.Said(), 'h');
    EXPECT_EQ(WaitForSingleObject(plain, 100), WAIT_TIMEOUT);
    holder.Finish();
    EXPECT_EQ(WaitForSingleObject(plain, 5000), WAIT_OBJECT_0);
    ReleaseMutex(plain);
  }
  // One that ends while it holds it leaves it abandoned: the next owner is
  // told, once.
  {
    Holder holder(u"Favourites", false);
    ASSERT_EQ(holder.Said(), 'h');
    holder.Finish();
    EXPECT_EQ(WaitForSingleObject(plain, 5000), WAIT_ABANDONED);
    ReleaseMutex(plain);
    EXPECT_EQ(WaitForSingleObject(plain, 0), WAIT_OBJECT_0);
    ReleaseMutex(plain);
  }
  // So does a process that closes its last handle while one of its threads
  // owns it.
  std::thread([] {
    HANDLE own = CreateMutexW(nullptr, FALSE, u"Closed");
    ASSERT_EQ(WaitForSingleObject(own, 0), WAIT_OBJECT_0);
    CloseHandle(own);
  }).join();
  HANDLE closed = CreateMutexW(nullptr, FALSE, u"Closed");
  EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_ABANDONED);
  ReleaseMutex(closed);
  for (HANDLE h : {plain, global, other, closed}) CloseHandle(h);
}
