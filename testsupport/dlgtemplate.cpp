/*
 * Serializes a dialog description into template bytes. The setters only store values; Build then
 * writes header, optional font block and items into a fresh vector, through small helpers that
 * append at its end. It changes no state, so it can be called again after more setters.
 */
#include "testsupport/dlgtemplate.h"

namespace vlmtest {
namespace {

// Low byte first, whatever the host's order: 0x1234 is stored as 34 12.
void Word(std::vector<BYTE>& b, WORD v) {
  b.push_back(BYTE(v));
  b.push_back(BYTE(v >> 8));
}
void Dword(std::vector<BYTE>& b, DWORD v) {
  Word(b, WORD(v));
  Word(b, WORD(v >> 16));
}
void String(std::vector<BYTE>& b, const std::u16string& s) {
  for (char16_t c : s) Word(b, WORD(c));
  Word(b, 0);
}
void Field(std::vector<BYTE>& b, const NameOrOrd& f) {
  if (f.isOrdinal) {
    Word(b, 0xFFFF);
    Word(b, f.ordinal);
  } else {
    // A field left at its default has an empty name and so becomes a single zero word.
    String(b, f.name);
  }
}
void AlignDword(std::vector<BYTE>& b) {
  while (b.size() % 4) b.push_back(0);
}

}  // namespace

DlgTemplate& DlgTemplate::Font(WORD points, std::u16string face, WORD weight, BYTE italic, BYTE charset) {
  font_ = true;
  // Build looks at this style bit, not at font_, to decide whether to write the font block.
  style_ |= DS_SETFONT;
  points_ = points;
  face_ = std::move(face);
  weight_ = weight;
  italic_ = italic;
  charset_ = charset;
  return *this;
}

std::vector<BYTE> DlgTemplate::Build() const {
  std::vector<BYTE> b;
  if (extended_) {
    Word(b, 1);
    Word(b, 0xFFFF);
    Dword(b, 0);
    // The extended form puts the extended style before the style, the plain form after it.
    Dword(b, exStyle_);
    Dword(b, style_);
  } else {
    Dword(b, style_);
    Dword(b, exStyle_);
  }
  Word(b, WORD(items_.size()));
  Word(b, WORD(x_));
  Word(b, WORD(y_));
  Word(b, WORD(cx_));
  Word(b, WORD(cy_));
  Field(b, menu_);
  Field(b, class_);
  String(b, title_);
  if (style_ & DS_SETFONT) {
    Word(b, points_);
    if (extended_) {
      Word(b, weight_);
      b.push_back(italic_);
      b.push_back(charset_);
    }
    String(b, face_);
  }
  for (const DlgItemSpec& i : items_) {
    // Padding goes before each item, so nothing is added after the last one.
    AlignDword(b);
    if (extended_) {
      Dword(b, i.helpId);
      Dword(b, i.exStyle);
      Dword(b, i.style);
    } else {
      Dword(b, i.style);
      Dword(b, i.exStyle);
    }
    Word(b, WORD(i.x));
    Word(b, WORD(i.y));
    Word(b, WORD(i.cx));
    Word(b, WORD(i.cy));
    if (extended_) Dword(b, i.id);
    else Word(b, WORD(i.id));
    Field(b, i.cls);
    Field(b, i.title);
    Word(b, WORD(i.data.size()));
    b.insert(b.end(), i.data.begin(), i.data.end());
  }
  return b;
}

}  // namespace vlmtest
