// The binary dialog templates, DLGTEMPLATE and DLGTEMPLATEEX, read into a
// plain description. The layout, all little-endian:
//   header: DLGTEMPLATE (18 bytes), or DLGTEMPLATEEX (26 bytes: dlgVer 1,
//     signature 0xFFFF, helpID, exStyle, style, cDlgItems, x, y, cx, cy);
//   menu, class: a name-or-ordinal: 0x0000 none, 0xFFFF and a 16-bit ordinal,
//     or a zero-terminated UTF-16 name;
//   title: a zero-terminated UTF-16 string;
//   font block when the style has DS_SETFONT (DS_SHELLFONT includes it):
//     point size, then for the extended form weight (16 bits), italic and
//     charset (8 bits each), then the zero-terminated face name;
//   items, each starting on a 4-byte boundary counted from the template's
//     first byte: DLGITEMTEMPLATE (18 bytes) or the extended item (24 bytes:
//     helpID, exStyle, style, x, y, cx, cy, 32-bit id), then class and title
//     as name-or-ordinal (class ordinals 0x0080 button .. 0x0085 combo box),
//     then the creation data: a 16-bit byte count and that many bytes.
// Every read is checked against the template's size; a template that ends
// early or holds a field it cannot hold is refused.
#pragma once

#include <vlmplat/winuser.h>

#include <string>
#include <vector>

namespace vlmplat::user {

// A name-or-ordinal field.
struct NameOrOrdinal {
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::u16string name;
  bool Empty() const { return !isOrdinal && name.empty(); }
};

struct DialogItem {
  DWORD helpId = 0, exStyle = 0, style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrOrdinal cls, title;
  const BYTE* creationData = nullptr;  // the 16-bit count, then the bytes; null when none
  WORD creationSize = 0;
};

struct DialogTemplate {
  bool extended = false;
  DWORD helpId = 0, exStyle = 0, style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu, cls;
  std::u16string title;
  bool hasFont = false;
  WORD pointSize = 0, weight = 0;
  BYTE italic = 0, charset = 0;
  std::u16string face;
  std::vector<DialogItem> items;
};

// Reads a template of `size` bytes. FALSE with `*error` ERROR_INVALID_DATA
// when it is truncated or malformed.
bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplate* out, DWORD* error);

// The class name of a predefined class ordinal (0x80 .. 0x85), or empty.
const char16_t* PredefinedClassName(WORD atom);

}  // namespace vlmplat::user
