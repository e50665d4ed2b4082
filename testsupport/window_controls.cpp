/*
 * Parses the tab-separated description of a window: its first line gives class and caption, and a
 * later line either starts a control or, when its second field begins with '+', adds a detail to
 * the control read last. ReadShownWindow splits the lines and builds the controls, leaving detail
 * lines to ReadDetail, which fills in the mark, position, items or rows. The order of lines
 * therefore matters, and one bad line fails the whole file. ReadShownWindows does this for a
 * folder, and the mnemonic functions judge a control by its class, style and text.
 */
#include "testsupport/window_controls.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace vlmtest {
namespace {

// Empty fields are kept: "a\t\tb" gives three fields and an empty line gives one, so the callers
// can check the format by the field count.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    const size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) return fields;
    at = tab + 1;
  }
}

// The text with its escapes undone, as UTF-16.
std::u16string Text(const std::string& field) {
  std::string raw;
  for (size_t i = 0; i < field.size(); ++i) {
    // A backslash at the very end has nothing to escape and stays as it is.
    if (field[i] != '\\' || i + 1 == field.size()) {
      raw += field[i];
      continue;
    }
    const char c = field[++i];
    raw += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  // With length -1 the count includes the terminating null: 1 means empty text and 0 a failure,
  // and both give an empty string. The terminator is popped off again below.
  const int n = MultiByteToWideChar(CP_UTF8, 0, raw.c_str(), -1, nullptr, 0);
  if (n <= 1) return {};
  std::u16string out(size_t(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, raw.c_str(), -1, out.data(), n);
  out.pop_back();
  return out;
}

bool Same(const std::u16string& a, const char16_t* b) { return lstrcmpiW(a.c_str(), b) == 0; }

bool Number(const std::string& field, LONG* out) {
  char* end = nullptr;
  const long n = std::strtol(field.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "12x" is refused here. An empty field
  // needs its own test, as it also leaves `end` at the terminator.
  if (field.empty() || *end) return false;
  *out = LONG(n);
  return true;
}

bool Selection(const std::string& field, bool* selected) {
  *selected = field == "selected";
  return *selected || field == "unselected";
}

// A "+KIND" line of a control (tools/common/window_controls.h).
bool ReadDetail(const std::vector<std::string>& f, ShownControl* c) {
  // The caller has made sure of three fields and the leading '+', so f[1] and f[2] can be read
  // before a kind checks its own count.
  const std::string kind = f[1].substr(1);
  if (kind == "check") {
    if (f.size() != 3 || (f[2] != "checked" && f[2] != "unchecked" && f[2] != "indeterminate")) return false;
    c->check = f[2];
    return true;
  }
  if (kind == "position") {
    c->hasPosition = f.size() == 5 && Number(f[2], &c->position) && Number(f[3], &c->rangeMin) &&
                     Number(f[4], &c->rangeMax);
    return c->hasPosition;
  }
  if (kind == "column") {
    if (f.size() != 3) return false;
    c->items.push_back(ShownItem{kind, Text(f[2]), false});
    return true;
  }
  if (kind == "tab" || kind == "item") {
    ShownItem item{kind, Text(f[2]), false};
    if (f.size() != 4 || !Selection(f[3], &item.selected)) return false;
    c->items.push_back(std::move(item));
    return true;
  }
  if (kind == "row") {
    size_t columns = 0;
    // A row has one cell for each column line read before it, so columns must come first; without
    // columns it has one cell. Three columns make 8 fields: cells in f[4] to f[6], the selection
    // in f[7].
    for (const ShownItem& item : c->items) columns += item.kind == "column";
    LONG image = 0, indent = 0;
    ShownRow row;
    if (f.size() != 5 + std::max<size_t>(columns, 1) || !Number(f[2], &image) || !Number(f[3], &indent) ||
        !Selection(f.back(), &row.selected))
      return false;
    row.image = int(image);
    row.indent = int(indent);
    for (size_t i = 4; i + 1 < f.size(); ++i) row.cells.push_back(Text(f[i]));
    c->rows.push_back(std::move(row));
    return true;
  }
  return false;
}

}  // namespace

bool ReadShownWindow(const std::string& path, ShownWindow* out, std::string* error) {
  *out = ShownWindow{};
  out->file = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) return *error = "cannot read " + path, false;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::vector<std::string> f = Split(line);
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (number == 1) {
      if (f.size() != 3 || f[0] != "window") return *error = where + "no window line", false;
      out->className = Text(f[1]);
      out->caption = Text(f[2]);
      continue;
    }
    if (f.size() >= 3 && !f[1].empty() && f[1][0] == '+') {
      // A detail repeats the id of its control, which must be the last one read.
      if (out->controls.empty() || std::atoi(f[0].c_str()) != out->controls.back().id)
        return *error = where + "a line not after its control", false;
      if (!ReadDetail(f, &out->controls.back())) return *error = where + "not a \"" + f[1] + "\" line", false;
      continue;
    }
    ShownControl c;
    long l = 0, t = 0, r = 0, b = 0;
    char extra = 0;
    // The %c catches anything after the fourth number: "1,2,3,4" converts 4 values, "1,2,3,4x"
    // converts 5 and is refused.
    if (f.size() != 7 || std::sscanf(f[5].c_str(), "%ld,%ld,%ld,%ld%c", &l, &t, &r, &b, &extra) != 4 ||
        (f[3] != "shown" && f[3] != "hidden") || (f[4] != "enabled" && f[4] != "disabled"))
      return *error = where + "not a control line", false;
    c.id = std::atoi(f[0].c_str());
    c.className = Text(f[1]);
    c.style = DWORD(std::strtoul(f[2].c_str(), nullptr, 16));
    c.shown = f[3] == "shown";
    c.enabled = f[4] == "enabled";
    c.rect = RECT{LONG(l), LONG(t), LONG(r), LONG(b)};
    c.text = Text(f[6]);
    out->controls.push_back(std::move(c));
  }
  if (out->file.empty() || (out->className.empty() && out->controls.empty())) return *error = path + ": empty", false;
  return true;
}

std::vector<ShownWindow> ReadShownWindows(const std::string& folder, std::string* error) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.size() > 9 && name.compare(name.size() - 9, 9, ".controls") == 0) names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order; sorting makes the result the same on each run.
  std::sort(names.begin(), names.end());
  std::vector<ShownWindow> windows;
  for (const std::string& name : names) {
    ShownWindow w;
    if (!ReadShownWindow(folder + "/" + name, &w, error)) return {};
    windows.push_back(std::move(w));
  }
  return windows;
}

bool ShowsMnemonic(const std::u16string& className, DWORD style) {
  if (Same(className, u"Static")) {
    // The type bits hold a number, not flags, so they are compared as a whole after masking.
    const DWORD kind = style & SS_TYPEMASK;
    return !(style & SS_NOPREFIX) && (kind <= SS_RIGHT || kind == SS_LEFTNOWORDWRAP);
  }
  return Same(className, u"Button") && (style & BS_TYPEMASK) != BS_OWNERDRAW;
}

char16_t MnemonicOf(const std::u16string& t) {
  for (size_t k = 0; k + 1 < t.size(); ++k) {
    if (t[k] != u'&') continue;
    // Both characters of a pair are skipped, so "A&&B&C" gives 'c'.
    if (t[k + 1] == u'&') {
      ++k;
      continue;
    }
    const char16_t c = t[k + 1];
    // tolower is only defined for character values within a byte, so letters past ASCII are
    // returned unchanged.
    return c < 0x80 ? char16_t(std::tolower(int(c))) : c;
  }
  return 0;
}

}  // namespace vlmtest
