// The constraint-rule compiler: turns a readable rule source (.vpcs, see
// models/README.md) into the constraint description file VLMDRVXC.VPD. Used by
// the build (the vpdccst tool) and by tests, which build small, targeted and
// broken constraint files from text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vpdcore/writer.h"

namespace vpdccst {

// Compiles `sourceText`; `sourcePath` names it in messages. On failure returns
// false and sets `error` to "file:line: what".
bool Compile(const std::string& sourceText, const std::string& sourcePath, std::vector<uint8_t>& out,
             std::string& error);

// Compiles the source file at `sourcePath` (a regular file of at most 16 MiB).
bool CompileFile(const std::string& sourcePath, std::vector<uint8_t>& out, std::string& error);

// Compiles `sourceText` and writes the result to `outputPath` (tests' fixtures).
bool CompileToFile(const std::string& sourceText, const std::string& outputPath, std::string& error);

// Writes a compiled file (through a temporary file and a rename).
using vpdcore::WriteBinaryFile;

}  // namespace vpdccst
