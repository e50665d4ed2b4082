#include "testsupport/shown_text.h"

#include <set>

namespace vlmtest {

namespace {
bool Upper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool Lower(char16_t c) { return c >= u'a' && c <= u'z'; }
}  // namespace

bool LooksLikeResourceKey(const std::u16string& text) {
  // Names that are written as one word.
  static const std::set<std::u16string> kWords = {u"PowerPoint", u"TrueType", u"PostScript", u"OpenType", u"sRGB",
                                                  u"AdobeRGB"};
  std::u16string word;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char16_t c = i < text.size() ? text[i] : u' ';
    if (Upper(c) || Lower(c)) {
      word += c;
      continue;
    }
    if (!kWords.count(word))
      for (size_t j = 1; j < word.size(); ++j) {
        // "BackEdge", and "TABImage" (capitals, then a capitalised word).
        const bool afterLower = Lower(word[j - 1]);
        const bool afterCapitals = j > 1 && Upper(word[j - 1]) && j + 1 < word.size() && Lower(word[j + 1]);
        if (Upper(word[j]) && (afterLower || afterCapitals)) return true;
      }
    if (c == u'_' && !word.empty()) return true;
    word.clear();
  }
  return false;
}

bool HasLiteralRange(const std::u16string& text) {
  const size_t dots = text.find(u"...");
  return dots != std::u16string::npos && dots > 0 && text[dots - 1] >= u'0' && text[dots - 1] <= u'9';
}

}  // namespace vlmtest
