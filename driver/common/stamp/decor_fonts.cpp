#include "stamp/decor_fonts.h"

#include <cstring>

namespace {

struct FaceSearch {
  BYTE italic;
  bool exact;
  bool found;
  LOGFONTW font;
};

int OnFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
  auto* s = reinterpret_cast<FaceSearch*>(lParam);
  if (!(type & TRUETYPE_FONTTYPE)) return 1;
  if (font->lfItalic == s->italic) {
    s->font = *font;
    s->found = s->exact = true;
    return 0;
  }
  if (!s->found) {
    s->font = *font;
    s->found = true;
  }
  return 1;
}

}  // namespace

BOOL Font_FindTrueTypeFace(HDC dc, LPCWSTR face, BYTE italic, LOGFONTW* font) {
  if (!dc || !face || !face[0] || !font) return FALSE;
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(query.lfFaceName, face, 32);
  FaceSearch s{italic, false, false, {}};
  EnumFontFamiliesExW(dc, &query, &OnFace, reinterpret_cast<LPARAM>(&s), 0);
  if (!s.found) return FALSE;
  *font = s.font;
  font->lfItalic = italic;
  font->lfWidth = 0;
  font->lfWeight = 0;
  return TRUE;
}

SelectedFont::SelectedFont(HDC dc, const LOGFONTW& font) : dc_(dc), font_(CreateFontIndirectW(&font)), old_(nullptr) {
  if (font_) old_ = SelectObject(dc_, font_);
}

SelectedFont::~SelectedFont() { Release(); }

void SelectedFont::Release() {
  if (!font_) return;
  SelectObject(dc_, old_);
  DeleteObject(font_);
  font_ = nullptr;
}
