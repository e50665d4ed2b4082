// The text of a message box as the user reads it. The description's texts
// write a line break as the escape "\n", which becomes a blank and a line
// feed; in a box that blank would end its line with an empty piece ("failed."
// and nothing before the next sentence), so a box's lines end at their last
// word (before a break; the text's own end stays as it is). Both libraries
// that show boxes compose them through this.
#pragma once

#include <string>

inline std::u16string BoxText(const char16_t* text) {
  std::u16string out;
  if (!text) return out;
  for (const char16_t* c = text; *c; ++c) {
    if (*c == u'\r' || *c == u'\n')
      while (!out.empty() && out.back() == u' ') out.pop_back();
    out += *c;
  }
  return out;
}
