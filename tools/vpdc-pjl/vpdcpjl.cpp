#include "vpdc-pjl/vpdcpjl.h"

#include <cstring>

#include "vpdcore/lexer.h"
#include "vpdcore/source.h"
#include "vpdcore/text.h"

namespace vpdcpjl {
namespace {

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
  std::u16string text;  // an element's display text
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

// A quoted display text of an element: one string (a comment may follow).
bool ParseQuoted(const std::string& value, std::u16string& out, std::string& error) {
  vpdcore::LexedLine lexed;
  if (!vpdcore::Lex(value, {}, lexed, error)) return false;
  if (lexed.tokens.size() != 1 || lexed.tokens[0].kind != vpdcore::Tok::String) {
    error = "expected a quoted text";
    return false;
  }
  return vpdcore::Text16(lexed.tokens[0], out, error);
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
// UTF-16LE with its terminator.
uint32_t AppendWide(std::vector<uint8_t>& b, const std::u16string& text) {
  uint32_t at = Append(b, (text.size() + 1) * 2);
  for (size_t k = 0; k < text.size(); ++k) {
    b[at + 2 * k] = uint8_t(text[k]);
    b[at + 2 * k + 1] = uint8_t(text[k] >> 8);
  }
  return at;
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
        Put32(b, e + 8, AppendWide(b, sec.pairs[r].text));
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

bool Compile(const std::string& source, const std::string& sourcePath, std::vector<uint8_t>& out,
             std::string& error) {
  out.clear();
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    error = sourcePath + ":" + std::to_string(lineNo) + ": " + what;
    out.clear();
    return false;
  };
  if (source.size() > vpdcore::kMaxSourceSize) return fail("larger than 16 MiB");
  std::vector<Section> sections;
  Section* section = nullptr;
  Group* group = nullptr;
  for (const std::string& raw : vpdcore::SplitSourceLines(source)) {
    ++lineNo;
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    bool takesAssignments = section && (group || section->kind != Kind::Groups);
    if (!takesAssignments || line.find('=') == std::string::npos) {
      // section NAME [KIND] | group NAME | end
      vpdcore::LexedLine lexed;
      std::string lexError;
      if (!vpdcore::Lex(line, {}, lexed, lexError)) return fail(lexError);
      std::vector<std::string> words;
      for (const vpdcore::Token& t : lexed.tokens) {
        if (t.kind != vpdcore::Tok::Word) return fail("unexpected quoted text");
        words.push_back(t.text);
      }
      if (words.empty()) continue;
      if (!section) {
        if (words[0] != "section") return fail("expected \"section NAME [groups|keyvalue|elements]\"");
        if (words.size() < 2 || !ValidName(words[1])) return fail("bad section name");
        if (words.size() > 3) return fail("stray text after the section kind");
        std::string kind = words.size() > 2 ? words[2] : "";
        Section s;
        s.name = words[1];
        if (kind.empty() || kind == "groups") s.kind = Kind::Groups;
        else if (kind == "keyvalue") s.kind = Kind::KeyValue;
        else if (kind == "elements") s.kind = Kind::Elements;
        else return fail("unknown section kind \"" + kind + "\"");
        sections.push_back(s);
        section = &sections.back();
        continue;
      }
      if (words.size() == 1 && words[0] == "end") {
        if (group) group = nullptr;
        else section = nullptr;
        continue;
      }
      if (!takesAssignments) {
        if (words[0] != "group" || words.size() != 2 || !ValidName(words[1]))
          return fail("expected \"group NAME\" or \"end\"");
        section->groups.push_back(Group{words[1], {}});
        group = &section->groups.back();
        continue;
      }
    }
    std::string name, value;
    if (!SplitAssignment(line, name, value) || !ValidName(name)) return fail("expected \"NAME = VALUE\"");
    if (group) {
      if (value.size() > 65535) return fail("template text longer than 65,535 bytes");
      group->templates.push_back(Template{name, value});
    } else if (section->kind == Kind::KeyValue) {
      if (value.size() >= kNameField) return fail("value longer than 31 characters");
      section->pairs.push_back(Pair{name, value, {}});
    } else {
      std::u16string text;
      std::string textError;
      if (!ParseQuoted(value, text, textError)) return fail(textError);
      section->pairs.push_back(Pair{name, {}, text});
    }
  }
  if (section) return fail(group ? "group not closed by \"end\"" : "section not closed by \"end\"");
  if (!Layout(sections, out, error)) {
    error = sourcePath + ": " + error;
    out.clear();
    return false;
  }
  return true;
}

bool Compile(const std::string& source, std::vector<uint8_t>& out, std::string& error) {
  return Compile(source, "source.vpjl", out, error);
}

bool CompileFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  std::string text;
  if (!vpdcore::ReadSourceFile(path, text, error)) {
    out.clear();
    return false;
  }
  return Compile(text, path, out, error);
}

}  // namespace vpdcpjl
