// The PJL template compiler: turns a readable template source (.vpjl, format
// in models/README.md) into the template file VLMDRVXM.VPD.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vpdcpjl {

// Compiles source text. On failure returns false and sets `error` to
// "line N: what" (or "what" when no line is at fault).
bool Compile(const std::string& source, std::vector<uint8_t>& out, std::string& error);

// Reads a source file and compiles it; `error` names the file.
bool CompileFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);

// Writes bytes through a temporary name, so a failed build never leaves half a file.
bool WriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace vpdcpjl
