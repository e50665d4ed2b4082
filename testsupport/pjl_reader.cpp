#include "testsupport/pjl_reader.h"

#include <cctype>

namespace pjlread {
namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

size_t SkipBlanks(const std::string& s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i;
}

// A word or a quoted string at `i`; false for an unclosed quote.
bool ReadValue(const std::string& s, size_t& i, std::string& value, bool& quoted) {
  value.clear();
  quoted = i < s.size() && s[i] == '"';
  if (quoted) {
    size_t close = s.find('"', i + 1);
    if (close == std::string::npos) return false;
    value = s.substr(i + 1, close - i - 1);
    i = close + 1;
    return true;
  }
  size_t start = i;
  while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
  value = s.substr(start, i - start);
  return true;
}

bool ParseCommand(const std::string& line, Command& c, std::string& error) {
  c.line = line;
  size_t i = SkipBlanks(line, 4);
  size_t start = i;
  while (i < line.size() && std::isalpha(static_cast<unsigned char>(line[i]))) ++i;
  c.verb = line.substr(start, i - start);
  i = SkipBlanks(line, i);
  std::string verb = Upper(c.verb);
  if (verb == "COMMENT") {
    c.value = line.substr(i);
    return true;
  }
  if (verb == "SET" || verb == "ENTER" || verb == "DEFAULT") {
    size_t eq = line.find('=', i);
    if (eq == std::string::npos) {
      error = "no \"=\" in: " + line;
      return false;
    }
    c.variable = line.substr(i, eq - i);
    while (!c.variable.empty() && (c.variable.back() == ' ' || c.variable.back() == '\t')) c.variable.pop_back();
    size_t v = SkipBlanks(line, eq + 1);
    if (!ReadValue(line, v, c.value, c.quoted)) {
      error = "unclosed quote in: " + line;
      return false;
    }
    if (SkipBlanks(line, v) != line.size()) {
      error = "stray text after the value in: " + line;
      return false;
    }
    return true;
  }
  // JOB, EOJ and others: NAME=VALUE options.
  while (i < line.size()) {
    size_t eq = line.find('=', i);
    if (eq == std::string::npos) {
      error = "option without \"=\" in: " + line;
      return false;
    }
    std::string name = line.substr(i, eq - i);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    size_t v = SkipBlanks(line, eq + 1);
    std::string value;
    bool quoted;
    if (!ReadValue(line, v, value, quoted)) {
      error = "unclosed quote in: " + line;
      return false;
    }
    c.options[Upper(name)] = value;
    i = SkipBlanks(line, v);
  }
  return true;
}

}  // namespace

Block Read(const std::string& bytes, size_t offset) {
  Block b;
  size_t i = offset;
  size_t uels = 0;
  const std::string uel = kUel;
  while (i < bytes.size()) {
    if (bytes.compare(i, uel.size(), uel) == 0) {
      ++uels;
      ++b.uelCount;
      i += uel.size();
      continue;
    }
    if (bytes.compare(i, 4, "@PJL") != 0) break;
    size_t lf = bytes.find('\n', i);
    if (lf == std::string::npos) {
      b.error = "PJL line without a line end at offset " + std::to_string(i);
      return b;
    }
    Command c;
    c.crlf = lf > i && bytes[lf - 1] == '\r';
    std::string line = bytes.substr(i, lf - i - (c.crlf ? 1 : 0));
    for (unsigned char ch : line) {
      if (ch < 0x20 && ch != '\t') {
        b.error = "control character inside a PJL line at offset " + std::to_string(i);
        return b;
      }
    }
    c.uelsBefore = uels;
    uels = 0;
    if (!ParseCommand(line, c, b.error)) return b;
    i = lf + 1;
    bool enter = Upper(c.verb) == "ENTER";
    if (enter) {
      b.enteredLanguage = true;
      b.language = c.value;
    }
    b.commands.push_back(c);
    if (enter) break;
  }
  b.end = i;
  b.ok = true;
  return b;
}

std::vector<std::string> Lines(const Block& block) {
  std::vector<std::string> lines;
  for (const Command& c : block.commands) lines.push_back(c.line);
  return lines;
}

std::map<std::string, std::string> Settings(const Block& block) {
  std::map<std::string, std::string> settings;
  for (const Command& c : block.commands)
    if (Upper(c.verb) == "SET") settings[c.variable] = c.value;
  return settings;
}

std::vector<uint8_t> MaskPerJobFields(std::vector<uint8_t> bytes) {
  for (const std::string key : {"@PJL SET JOBDATE=", "@PJL SET DRIVERJOBID="}) {
    std::string text(bytes.begin(), bytes.end());
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
      for (size_t i = at + key.size(); i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n'; ++i) bytes[i] = '#';
  }
  return bytes;
}

}  // namespace pjlread
