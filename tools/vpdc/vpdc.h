// The description-data compiler: turns the readable source of a model's
// description data (.vpds, see models/README.md) into the binary file the
// driver reads. Used by the build (the vpdc tool) and by tests, which build
// small, targeted and broken description files from text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vpdcore/writer.h"

namespace vpdc {

// Reads the text of an included source. `path` is the include path resolved
// against the including file's folder. Returns false with `error` set when the
// file cannot be read.
using IncludeReader = std::function<bool(const std::string& path, std::string& text, std::string& error)>;

struct Options {
  // Null: sources are read from disk (regular files of at most 16 MiB).
  IncludeReader readInclude;
  // Sources cannot make a file larger than this.
  uint32_t maxOutputSize = 64u << 20;
};

// Compiles `sourceText`; `sourcePath` names it in messages and anchors its
// includes. On failure returns false and sets `error` to "file:line: what".
bool Compile(const std::string& sourceText, const std::string& sourcePath, std::vector<uint8_t>& out,
             std::string& error, const Options& options = {});

// Compiles the source file at `sourcePath`.
bool CompileFile(const std::string& sourcePath, std::vector<uint8_t>& out, std::string& error,
                 const Options& options = {});

// Compiles `sourceText` and writes the result to `outputPath` (tests' fixtures).
bool CompileToFile(const std::string& sourceText, const std::string& outputPath, std::string& error,
                   const Options& options = {});

// Writes a compiled file (through a temporary file and a rename).
using vpdcore::WriteBinaryFile;

}  // namespace vpdc
