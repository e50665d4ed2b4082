// Arbitrary text as a description source. Includes resolve to a small set of
// in-memory files (one of them includes itself), never to the disk.
#include "vpdc/vpdc.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vpdc::Options options = [] {
    vpdc::Options o;
    o.maxOutputSize = 4u << 20;
    o.readInclude = [](const std::string& path, std::string& text, std::string& error) {
      if (path == "kinds.vpds") {
        text = "record r 16\n  key 0 keyref\n  text 4 textref\n  id 8 u32\n  at 12 ref\nend\n";
        return true;
      }
      if (path == "self.vpds") {
        text = "include \"self.vpds\"\n";
        return true;
      }
      error = "cannot read " + path;
      return false;
    };
    return o;
  }();
  std::string source(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> out;
  std::string error;
  vpdc::Compile(source, "fuzz.vpds", out, error, options);
  return 0;
}
