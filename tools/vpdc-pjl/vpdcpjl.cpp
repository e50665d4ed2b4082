#include "vpdc-pjl/vpdcpjl.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vpdcpjl {
namespace {

const size_t kMaxSource = 16u << 20;
const size_t kNameField = 32;      // name fields hold at most 31 characters
const uint32_t kSectionHeader = 48;  // name, first element, next, count, index offset
const uint32_t kGroupHeader = 40;
const uint32_t kTemplateHeader = 44;
const uint32_t kElement = 16;
const uint32_t kRow = 64;

struct Template {
  std::string name;
  std::string text;  // as stored: quotes, escapes and option part
};
struct Group {
  std::string name;
  std::vector<Template> templates;
};
struct Pair {
  std::string key, value;
};
enum class Kind { Groups, KeyValue, Elements };
struct Section {
  std::string name;
  Kind kind = Kind::Groups;
  std::vector<Group> groups;
  std::vector<Pair> pairs;
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool ValidName(const std::string& name) {
  if (name.empty() || name.size() >= kNameField) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c >= 0x7F || c == '=') return false;
  return true;
}

// Splits "NAME = VALUE" (VALUE is taken as it stands after the blanks that
// follow "=").
bool SplitAssignment(const std::string& line, std::string& name, std::string& value) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  name = Trim(line.substr(0, eq));
  value = line.substr(eq + 1);
  size_t b = value.find_first_not_of(" \t");
  value = b == std::string::npos ? "" : value.substr(b);
  while (!value.empty() && value.back() == '\r') value.pop_back();
  return true;
}

// A quoted display text of an element: "..." with \" and \\ escapes.
bool ParseQuoted(const std::string& value, std::string& out) {
  if (value.size() < 2 || value.front() != '"') return false;
  out.clear();
  for (size_t i = 1; i < value.size(); ++i) {
    char c = value[i];
    if (c == '"') return Trim(value.substr(i + 1)).empty();
    if (c == '\\' && i + 1 < value.size()) c = value[++i];
    out += c;
  }
  return false;
}

void Put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void PutName(std::vector<uint8_t>& b, uint32_t at, const std::string& name) {
  std::memcpy(&b[at], name.data(), name.size());
}
uint32_t Append(std::vector<uint8_t>& b, size_t n) {
  uint32_t at = uint32_t(b.size());
  b.resize(b.size() + n, 0);
  return at;
}
uint32_t AppendText(std::vector<uint8_t>& b, const std::string& text) {
  uint32_t at = Append(b, text.size() + 1);
  std::memcpy(&b[at], text.data(), text.size());
  return at;
}
// UTF-8 source text to UTF-16LE with its terminator.
bool AppendWide(std::vector<uint8_t>& b, const std::string& text, uint32_t& at) {
  std::u16string wide;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = text[i];
    uint32_t cp;
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else return false;
    if (i + extra >= text.size() + (extra ? 0 : 1)) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = text[i + k];
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    i += extra + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      wide += char16_t(0xD800 + (cp >> 10));
      wide += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      wide += char16_t(cp);
    }
  }
  at = Append(b, (wide.size() + 1) * 2);
  for (size_t k = 0; k < wide.size(); ++k) {
    b[at + 2 * k] = uint8_t(wide[k]);
    b[at + 2 * k + 1] = uint8_t(wide[k] >> 8);
  }
  return true;
}

bool Layout(const std::vector<Section>& sections, std::vector<uint8_t>& b, std::string& error) {
  b.assign(8, 0);
  uint32_t first = Append(b, sections.size() * kSectionHeader);
  uint32_t end = uint32_t(b.size());
  Put32(b, 4, end);
  for (size_t s = 0; s < sections.size(); ++s) {
    const Section& sec = sections[s];
    uint32_t head = first + uint32_t(s) * kSectionHeader;
    PutName(b, head, sec.name);
    // The last section's "next" is the end bound, which ends the chain.
    Put32(b, head + 36, s + 1 < sections.size() ? head + kSectionHeader : end);
    if (sec.kind == Kind::Groups) {
      uint32_t index = Append(b, sec.groups.size() * 4);
      Put32(b, head + 40, uint32_t(sec.groups.size()));
      Put32(b, head + 44, sec.groups.empty() ? 0 : index);
      for (size_t g = 0; g < sec.groups.size(); ++g) {
        const Group& grp = sec.groups[g];
        uint32_t gh = Append(b, kGroupHeader);
        Put32(b, index + uint32_t(g) * 4, gh);
        PutName(b, gh, grp.name);
        Put32(b, gh + 32, uint32_t(grp.templates.size()));
        uint32_t prevNext = gh + 36;
        for (const Template& t : grp.templates) {
          uint32_t th = Append(b, kTemplateHeader);
          Put32(b, prevNext, th);
          PutName(b, th, t.name);
          uint32_t text = AppendText(b, t.text);
          Put32(b, th + 32, uint32_t(t.text.size() + 1));
          Put32(b, th + 36, text);
          prevNext = th + 40;
        }
      }
    } else if (sec.kind == Kind::KeyValue) {
      uint32_t index = Append(b, 4);
      uint32_t table = Append(b, 8);
      uint32_t rows = Append(b, sec.pairs.size() * kRow);
      Put32(b, head + 40, 1);
      Put32(b, head + 44, index);
      Put32(b, index, table);
      Put32(b, table, uint32_t(sec.pairs.size()));
      Put32(b, table + 4, rows);
      for (size_t r = 0; r < sec.pairs.size(); ++r) {
        PutName(b, rows + uint32_t(r) * kRow, sec.pairs[r].key);
        PutName(b, rows + uint32_t(r) * kRow + 32, sec.pairs[r].value);
      }
    } else {
      // Elements lie one after another and are also chained.
      uint32_t elements = Append(b, sec.pairs.size() * kElement);
      Put32(b, head + 32, sec.pairs.empty() ? 0 : elements);
      Put32(b, head + 40, uint32_t(sec.pairs.size()));
      for (size_t r = 0; r < sec.pairs.size(); ++r) {
        uint32_t e = elements + uint32_t(r) * kElement;
        Put32(b, e, AppendText(b, sec.pairs[r].key));
        uint32_t text = 0;
        if (!AppendWide(b, sec.pairs[r].value, text)) {
          error = "element text of " + sec.pairs[r].key + " is not UTF-8";
          return false;
        }
        Put32(b, e + 8, text);
        Put32(b, e + 12, r + 1 < sec.pairs.size() ? e + kElement : 0);
      }
    }
  }
  if (b.size() > 0x7FFFFFFFu) {
    error = "file too large";
    return false;
  }
  return true;
}

}  // namespace

bool Compile(const std::string& source, std::vector<uint8_t>& out, std::string& error) {
  if (source.size() > kMaxSource) {
    error = "source larger than 16 MiB";
    return false;
  }
  std::vector<Section> sections;
  Section* section = nullptr;
  Group* group = nullptr;
  std::istringstream in(source);
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (!section) {
      if (word != "section") return fail("expected \"section NAME [groups|keyvalue|elements]\"");
      std::string name, kind, extra;
      words >> name >> kind >> extra;
      if (!ValidName(name)) return fail("bad section name");
      if (!extra.empty()) return fail("stray text after the section kind");
      Section s;
      s.name = name;
      if (kind.empty() || kind == "groups") s.kind = Kind::Groups;
      else if (kind == "keyvalue") s.kind = Kind::KeyValue;
      else if (kind == "elements") s.kind = Kind::Elements;
      else return fail("unknown section kind \"" + kind + "\"");
      sections.push_back(s);
      section = &sections.back();
      continue;
    }
    if (line == "end") {
      if (group) group = nullptr;
      else section = nullptr;
      continue;
    }
    if (section->kind == Kind::Groups && !group) {
      std::string name, extra;
      words >> name >> extra;
      if (word != "group" || !ValidName(name) || !extra.empty())
        return fail("expected \"group NAME\" or \"end\"");
      section->groups.push_back(Group{name, {}});
      group = &section->groups.back();
      continue;
    }
    std::string name, value;
    if (!SplitAssignment(line, name, value) || !ValidName(name)) return fail("expected \"NAME = VALUE\"");
    if (group) {
      if (value.size() > 65535) return fail("template text longer than 65,535 bytes");
      group->templates.push_back(Template{name, value});
    } else if (section->kind == Kind::KeyValue) {
      if (value.size() >= kNameField) return fail("value longer than 31 characters");
      section->pairs.push_back(Pair{name, value});
    } else {
      std::string text;
      if (!ParseQuoted(value, text)) return fail("expected a quoted text");
      section->pairs.push_back(Pair{name, text});
    }
  }
  if (section) return fail(group ? "group not closed by \"end\"" : "section not closed by \"end\"");
  return Layout(sections, out, error);
}

bool CompileFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!Compile(text.str(), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool WriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  std::string temp = path + ".tmp";
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) {
    error = temp + ": cannot be written";
    return false;
  }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (fclose(f) == 0) && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    remove(temp.c_str());
    error = path + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace vpdcpjl
