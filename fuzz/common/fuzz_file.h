// The fuzz input as a file on disk, for the parsers that open their input by
// path: one file per process in $TMPDIR (else /tmp), rewritten for each input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzfile {

class InputFile {
 public:
  // The file is "<dir>/<stem>_<pid><extension>".
  InputFile(const char* stem, const char* extension) {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr && dir[0] ? dir : "/tmp") + "/" + stem + "_" + std::to_string(getpid()) +
            extension;
    // The platform takes UTF-16 paths; each byte stands for itself.
    for (char c : path_) wide_ += static_cast<char16_t>(static_cast<unsigned char>(c));
  }

  ~InputFile() { std::remove(path_.c_str()); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Replaces the file's bytes with the input; false when it cannot be written.
  bool Write(const uint8_t* data, size_t size) const {
    FILE* f = std::fopen(path_.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
  }

  const std::string& path() const { return path_; }
  const char16_t* wide() const { return wide_.c_str(); }

 private:
  std::string path_;
  std::u16string wide_;
};

}  // namespace fuzzfile
