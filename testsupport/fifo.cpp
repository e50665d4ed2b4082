#include "testsupport/fifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace vlmtest {

WatchedFifo::WatchedFifo(std::string path) : path_(std::move(path)) {
  made_ = mkfifo(path_.c_str(), 0600) == 0;
  if (!made_) return;
  watch_ = std::thread([this, done = done_.get_future()] {
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return;
    // Both ends at once: whichever end a waiting open wants is there.
    int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) close(fd);
  });
}

WatchedFifo::~WatchedFifo() {
  if (!watch_.joinable()) return;
  done_.set_value();
  watch_.join();
}

}  // namespace vlmtest
