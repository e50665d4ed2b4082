// A fresh system root for one test: a temporary folder that the platform keeps
// its registry, printers and spool files in, removed afterwards.
#pragma once

#include <string>

namespace vlmtest {

class TempSysRoot {
 public:
  TempSysRoot();
  ~TempSysRoot();
  TempSysRoot(const TempSysRoot&) = delete;
  TempSysRoot& operator=(const TempSysRoot&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A fresh empty temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets the time `path` was last written (a link's own, not its target's) to
// `seconds` ago: a file left long ago. False when it cannot be set.
bool Backdate(const std::string& path, long seconds);

// UTF-8 to UTF-16 for test literals built at run time.
std::u16string U16(const std::string& utf8);
std::string U8(const std::u16string& utf16);

}  // namespace vlmtest
