// The output writer of the description-file compilers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vpdcore {

// Writes `bytes` to `path` through a fresh temporary file in the same folder
// and a rename, so a reader never sees half a file and a failed write leaves
// the old file (or none) in place and no temporary behind. False with `error`
// set to "cannot write PATH: why".
bool WriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace vpdcore
