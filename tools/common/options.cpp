#include "options.h"

#include <cstdio>
#include <cstring>

namespace toolio {
namespace {

// Where an option's help starts, and the width the usage keeps to.
constexpr size_t kHelpColumn = 27;
constexpr size_t kWidth = 79;

const Option kHelp{'h', "help", nullptr, "this text"};

std::string Spelling(const Option& o) {
  std::string text = o.letter ? std::string("-") + o.letter + (o.name ? ", " : "") : std::string("    ");
  if (o.name) text += std::string("--") + o.name;
  if (o.value) text += std::string(" ") + o.value;
  return "  " + text;
}

// `text` wrapped into lines of at most kWidth - kHelpColumn characters (a
// longer word stands alone), each after `first` (the first line) or the
// column's blanks.
void AppendWrapped(std::string* out, const std::string& first, const char* text) {
  std::string line = first;
  // The help goes beside the option when it fits, else on the next line.
  if (line.size() + 2 > kHelpColumn) {
    line += "  ";
  } else {
    line.resize(kHelpColumn, ' ');
  }
  bool empty = true;
  for (const char* p = text; *p;) {
    while (*p == ' ') ++p;
    const char* end = p;
    while (*end && *end != ' ') ++end;
    if (end == p) break;
    const std::string word(p, end);
    if (!empty && line.size() + 1 + word.size() > kWidth) {
      *out += line + "\n";
      line.assign(kHelpColumn, ' ');
      empty = true;
    }
    if (!empty) line += ' ';
    line += word;
    empty = false;
    p = end;
  }
  *out += line + "\n";
}

const Option* FindLong(const CommandLine& line, const std::string& name) {
  for (const Option& o : line.options)
    if (o.name && name == o.name) return &o;
  return nullptr;
}

const Option* FindShort(const CommandLine& line, char letter) {
  for (const Option& o : line.options)
    if (o.letter == letter) return &o;
  return nullptr;
}

}  // namespace

const std::string* Arguments::Last(const char* name) const {
  for (auto it = options.rbegin(); it != options.rend(); ++it)
    if (it->option->name && std::strcmp(it->option->name, name) == 0) return &it->value;
  return nullptr;
}

std::string UsageText(const CommandLine& line) {
  std::string text;
  for (size_t i = 0; i < line.synopses.size(); ++i)
    text += std::string(i == 0 ? "usage: " : "       ") + line.tool + " " + line.synopses[i] + "\n";
  text += line.about;
  for (const Option& o : line.options) AppendWrapped(&text, Spelling(o), o.help);
  AppendWrapped(&text, Spelling(kHelp), kHelp.help);
  text += line.notes;
  return text;
}

int Usage(const CommandLine& line, const std::string& mistake) {
  const std::string text = UsageText(line);
  if (mistake.empty()) {
    std::fputs(text.c_str(), stdout);
    return 0;
  }
  std::fprintf(stderr, "%s: %s\n", line.tool, mistake.c_str());
  std::fputs(text.c_str(), stderr);
  return 2;
}

int Refuse(const CommandLine& line, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", line.tool, why.c_str());
  return 2;
}

std::string NoStandardStream(const std::string& what) {
  return what + " must be named: - (standard input or output) cannot stand for it";
}

int ParseCommandLine(const CommandLine& line, int argc, char** argv, Arguments* out) {
  out->options.clear();
  out->operands.clear();
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      out->operands.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a == "-h" || a == "--help") return Usage(line);
    const Option* option = nullptr;
    std::string spelled, value;
    bool attached = false;
    if (a[1] == '-') {
      const size_t eq = a.find('=');
      spelled = a.substr(0, eq);
      option = FindLong(line, spelled.substr(2));
      if (option && eq != std::string::npos) {
        if (!option->value) return Usage(line, spelled + " takes no value");
        value = a.substr(eq + 1);
        attached = true;
      }
    } else {
      spelled = a.substr(0, 2);
      option = FindShort(line, a[1]);
      if (option && a.size() > 2) {
        // Only an option that takes a value has text behind its letter.
        if (!option->value) return Usage(line, "unknown option " + a);
        value = a.substr(2);
        attached = true;
      }
    }
    if (!option) return Usage(line, "unknown option " + (a[1] == '-' ? spelled : a));
    if (option->value && !attached) {
      if (i + 1 >= argc) return Usage(line, spelled + " needs " + option->value);
      value = argv[++i];
    }
    if (option->value && option->dash == Dash::Refused && IsStandardStream(value))
      return Usage(line, NoStandardStream(spelled + " " + option->value));
    out->options.push_back(GivenOption{option, value, spelled});
  }
  return -1;
}

}  // namespace toolio
