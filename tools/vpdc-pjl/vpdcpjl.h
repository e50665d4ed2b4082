// The PJL template compiler: turns a readable template source (.vpjl, format
// in models/README.md) into the template file VLMDRVXM.VPD.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vpdcore/writer.h"

namespace vpdcpjl {

// Compiles source text; `sourcePath` names it in messages. On failure returns
// false and sets `error` to "file:line: what" (or "file: what" when no line is
// at fault).
bool Compile(const std::string& source, const std::string& sourcePath, std::vector<uint8_t>& out,
             std::string& error);

// The same, for sources that tests write inline (named "source.vpjl").
bool Compile(const std::string& source, std::vector<uint8_t>& out, std::string& error);

// Reads a source file (a regular file of at most 16 MiB) and compiles it.
bool CompileFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);

// Writes a compiled file (through a temporary file and a rename).
using vpdcore::WriteBinaryFile;

}  // namespace vpdcpjl
