// Reading a compiler's source file and cutting it into lines, the same way in
// every description-file compiler.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vpdcore {

// Sources (and the files they include) are at most this large.
constexpr size_t kMaxSourceSize = 16u << 20;

// Reads the regular file at `path` (at most kMaxSourceSize bytes). False with
// `error` set to "cannot read PATH: why".
bool ReadSourceFile(const std::string& path, std::string& text, std::string& error);

// The lines of a source: a UTF-8 byte-order mark at the start is skipped, lines
// end at LF, and a CR before the LF belongs to the line break. Line N of the
// source is element N-1; a final LF ends the last line and starts no other.
std::vector<std::string> SplitSourceLines(const std::string& text);

}  // namespace vpdcore
