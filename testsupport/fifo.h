// A FIFO for tests of code that must never wait on one: if the code under
// test still waits after ten seconds, the FIFO's other end is opened, so the
// test fails on its own time check instead of hanging.
#pragma once

#include <future>
#include <string>
#include <thread>

namespace vlmtest {

class WatchedFifo {
 public:
  // Makes the FIFO at `path` (false when it cannot be made).
  explicit WatchedFifo(std::string path);
  WatchedFifo(const WatchedFifo&) = delete;
  WatchedFifo& operator=(const WatchedFifo&) = delete;
  // Stops the watch (the FIFO stays).
  ~WatchedFifo();
  bool made() const { return made_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool made_ = false;
  std::promise<void> done_;
  std::thread watch_;
};

}  // namespace vlmtest
