// A reader of the PJL part of a print stream, for tests and tools: the
// universal exit language sequence, "@PJL" command lines (SET, COMMENT, JOB,
// EOJ, ENTER LANGUAGE and any other verb), their variables and quoted values,
// and where the page description data begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pjlread {

inline constexpr char kUel[] = "\x1B%-12345X";

struct Command {
  std::string line;      // the whole line without its line end
  std::string verb;      // "SET", "COMMENT", "JOB", "EOJ", "ENTER", ... (upper case as written)
  std::string variable;  // SET: the variable; ENTER: "LANGUAGE"
  std::string value;     // SET/ENTER: the value, without quotes; COMMENT: the text
  bool quoted = false;   // the value was a quoted string
  std::map<std::string, std::string> options;  // JOB/EOJ: NAME="..." and other options
  bool crlf = false;     // the line ended with CR LF
  size_t uelsBefore = 0; // universal exit sequences directly before this line
};

struct Block {
  bool ok = false;
  std::string error;
  std::vector<Command> commands;
  size_t uelCount = 0;         // every UEL read
  bool enteredLanguage = false;
  std::string language;
  size_t end = 0;              // offset just behind the block: where PDL data begins
};

// Reads UELs and "@PJL" lines from `offset` until the first byte that belongs
// to neither, or until the line after ENTER LANGUAGE. A malformed line (no
// line end, an unclosed quote, a control character inside a line) fails.
Block Read(const std::string& bytes, size_t offset = 0);

// The commands of a block as their lines, for table tests.
std::vector<std::string> Lines(const Block& block);

// The SET commands' values by variable (the last one wins).
std::map<std::string, std::string> Settings(const Block& block);

// A stream with the values that are each job's own by design blanked out
// ('#'): the date it was printed (JOBDATE) and the job id an application may
// give (DRIVERJOBID). Two prints of one job then compare equal.
std::vector<uint8_t> MaskPerJobFields(std::vector<uint8_t> bytes);

}  // namespace pjlread
