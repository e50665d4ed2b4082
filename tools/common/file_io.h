// Reading a tool's input file and writing its output file safely.
//
// An input must be a regular file (not a folder, a pipe or a device such as
// /dev/zero) and is read up to a stated size, so that a wrong argument ends in
// a message instead of an exception or an endless read. An output is written
// to a temporary file beside its target and renamed over it only when every
// byte is written, so that a full disk or a failed job never leaves a partial
// file at the output path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace toolio {

// Reads the whole of `path` into `out`. False with a message naming the file
// and the cause: missing, unreadable, not a regular file, or larger than
// `maxBytes`; `cause` (when given) gets the errno that stopped the read, 0
// when the file itself was refused.
bool ReadInputFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* out, std::string* error,
                   int* cause = nullptr);
bool ReadInputFile(const std::string& path, size_t maxBytes, std::string* out, std::string* error,
                   int* cause = nullptr);
// The same, or all of standard input for "-" (refused past `maxBytes` as a
// file is), where a tool takes its input from a pipe.
bool ReadInput(const std::string& path, size_t maxBytes, std::vector<uint8_t>* out, std::string* error,
               int* cause = nullptr);
bool ReadInput(const std::string& path, size_t maxBytes, std::string* out, std::string* error,
               int* cause = nullptr);

// `path` made absolute against the working directory and normalised, or as
// given when the working directory cannot be read. A folder a printer keeps
// (its driver's files are named by it) must name the same folder for a
// process started anywhere else.
std::string AbsolutePath(const std::string& path);

// The length of the UTF-8 byte-order mark that many editors write at the
// start of a text file (3), or 0 when `text` does not start with one.
size_t ByteOrderMarkLength(const std::string& text);

// Asks for the whole huge pages within `size` bytes at `data` (see
// ResizeLarge); nothing changes where the system does not give them.
void AdviseHugePages(const void* data, size_t size);

// Sizes `buffer` to `size` elements, as resize does (and throws as it does).
// A buffer of megabytes is first reserved and asked for on huge pages, where
// the system hands them out on request: filling it then costs a page fault
// every 2 MiB instead of every 4 KiB, which is most of the time a photo's
// bytes take to read and decode.
template <typename Buffer>
void ResizeLarge(Buffer* buffer, size_t size) {
  if (size * sizeof(*buffer->data()) >= (size_t{4} << 20) && buffer->capacity() < size) {
    buffer->reserve(size);
    AdviseHugePages(buffer->data(), buffer->capacity() * sizeof(*buffer->data()));
  }
  buffer->resize(size);
}

// An output file in the making: bytes go to "<folder>/.<name>.~<16 hex
// digits>.tmp" until Commit renames it onto the target. Destroying it
// uncommitted deletes the temporary file and leaves the target as it was. The
// temporary file is held locked while it is written; Open first removes those
// of the target that a killed run left (VlmCreateTempFileIn). The output "-"
// is standard output: the bytes wait in an unnamed temporary file and reach
// standard output only at Commit, so a failed run writes nothing there.
class AtomicOutput {
 public:
  AtomicOutput() = default;
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // Creates the temporary file beside `path`. False with a message.
  bool Open(const std::string& path, std::string* error);
  // Appends bytes; false with a message (a full disk names the target).
  bool Write(const void* data, size_t size, std::string* error);
  // Flushes, closes and renames onto the target; the file gets the mode a
  // new file would (0666 less the umask), or the target's when it exists.
  bool Commit(std::string* error);
  // Deletes the temporary file (also done by the destructor).
  void Discard();

 private:
  // "standard output" for "-", else the path.
  std::string Shown() const;
  bool CopyToStandardOutput(std::string* error);

  int fd_ = -1;
  std::string path_, temp_;
};

// Writes `size` bytes to `path` through an AtomicOutput.
bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string* error);

// "disk full" for a full disk, "file too large" for a write past the
// process's file size limit, "too many open files" and "not enough memory"
// for a process short of them, else strerror's text.
std::string ErrnoText(int err);
// Whether an errno value says the process ran short of descriptors or
// memory: a failure of the machine, not of the file it met.
bool IsShortage(int err);
// The system's error `code` in words for a message: the cause the platform
// recorded behind it (a full disk, a damaged or busy store, ...), else the
// code's own meaning ("no such file", "permission denied", ...); the bare
// number only for a code no word here explains.
std::string SystemErrorText(uint32_t code);

}  // namespace toolio
