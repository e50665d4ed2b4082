// A dialog template in the default GUI font: the font block of a copy is
// rewritten and the item list moved to the DWORD boundary after the new face
// name. Every field is walked within the template's own bytes.
#include <cstring>

#include "dialogs/launch/launch.h"

namespace {

constexpr DWORD kPlainHeader = 18;
constexpr DWORD kExtendedHeader = 26;
// The longest face (31 characters and the terminator), the font fields and alignment.
constexpr DWORD kPatchGrowth = 32 * 2 + 6 + 3;

DWORD AlignDword(DWORD offset) { return (offset + 3) & ~3u; }

WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD ReadDword(const BYTE* p) { return ReadWord(p) | (static_cast<DWORD>(ReadWord(p + 2)) << 16); }

bool SkipString(const BYTE* t, DWORD size, DWORD* pos) {
  for (DWORD p = *pos; p + 2 <= size; p += 2)
    if (ReadWord(t + p) == 0) return *pos = p + 2, true;
  return false;
}

// Moves `pos` past a name-or-ordinal field (0x0000; 0xFFFF and an ordinal; a
// NUL-terminated string). FALSE when the field runs past `size`.
bool SkipNameOrOrdinal(const BYTE* t, DWORD size, DWORD* pos) {
  if (*pos + 2 > size) return false;
  const WORD first = ReadWord(t + *pos);
  if (first == 0x0000) return *pos += 2, true;
  if (first != 0xFFFF) return SkipString(t, size, pos);
  if (*pos + 4 > size) return false;
  return *pos += 4, true;
}

void PutWord(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

}  // namespace

BOOL IsExtendedDlgTemplate(const BYTE* bytes, DWORD size) {
  return bytes && size >= 4 && ReadWord(bytes) == 1 && ReadWord(bytes + 2) == 0xFFFF;
}

DWORD PatchedTemplateCapacity(DWORD sourceSize) {
  const DWORD twice = sourceSize > 0x7FFFFFFF ? 0xFFFFFFFF : sourceSize * 2;
  return twice > sourceSize + kPatchGrowth ? twice : sourceSize + kPatchGrowth;
}

DWORD PatchDlgTemplateFont(const BYTE* source, DWORD sourceSize, const DlgTemplateFont& font, BYTE* out,
                           DWORD outSize) {
  if (!source || !out || sourceSize < kPlainHeader) return 0;
  const bool extended = IsExtendedDlgTemplate(source, sourceSize) != FALSE;
  const DWORD header = extended ? kExtendedHeader : kPlainHeader;
  if (sourceSize < header) return 0;
  const DWORD style = ReadDword(source + (extended ? 12 : 0));
  // Only a template with DS_SETFONT has a font block; DS_FIXEDSYS alone has none to replace.
  if (!(style & DS_SETFONT)) {
    if (outSize < sourceSize) return 0;
    std::memcpy(out, source, sourceSize);
    return sourceSize;
  }
  DWORD pos = header;
  if (!SkipNameOrOrdinal(source, sourceSize, &pos) || !SkipNameOrOrdinal(source, sourceSize, &pos) ||
      !SkipString(source, sourceSize, &pos))
    return 0;
  const DWORD fontStart = pos;
  DWORD oldFace = fontStart + (extended ? 6 : 2);
  if (oldFace > sourceSize || !SkipString(source, sourceSize, &oldFace)) return 0;
  const DWORD oldItems = AlignDword(oldFace);

  DWORD faceUnits = 0;
  while (faceUnits < 31 && font.face[faceUnits]) ++faceUnits;
  const DWORD newFaceEnd = fontStart + (extended ? 6 : 2) + (faceUnits + 1) * 2;
  const DWORD newItems = AlignDword(newFaceEnd);
  const DWORD itemBytes = oldItems < sourceSize ? sourceSize - oldItems : 0;
  const DWORD total = newItems + itemBytes;
  if (total > outSize) return 0;

  std::memset(out, 0, total);
  std::memcpy(out, source, fontStart);
  BYTE* p = out + fontStart;
  PutWord(p, font.points);
  if (extended) {
    PutWord(p + 2, font.weight);
    p[4] = font.italic;
    p[5] = font.charset;
  }
  p += extended ? 6 : 2;
  for (DWORD i = 0; i < faceUnits; ++i) PutWord(p + 2 * i, static_cast<WORD>(font.face[i]));
  if (itemBytes) std::memcpy(out + newItems, source + oldItems, itemBytes);
  return total;
}

BOOL GetDefaultGuiTemplateFont(DlgTemplateFont* font) {
  if (!font) return FALSE;
  *font = DlgTemplateFont{};
  LOGFONTW lf{};
  if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf) != static_cast<int>(sizeof lf)) return FALSE;
  lstrcpynW(font->face, lf.lfFaceName, 32);
  // The height in twips on the display (1440 to the inch), in points.
  HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  const int dpi = display ? GetDeviceCaps(display, LOGPIXELSY) : 96;
  if (display) DeleteDC(display);
  const LONG height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  const int twips = MulDiv(height, 1440, dpi > 0 ? dpi : 96);
  font->points = static_cast<WORD>((twips < 0 ? 0 : twips) / 20);
  font->weight = static_cast<WORD>(lf.lfWeight);
  font->italic = lf.lfItalic;
  font->charset = lf.lfCharSet;
  return TRUE;
}

DWORD LoadDlgTemplateGuiFont(HMODULE module, WORD dialogId, void* buffer, DWORD bufferSize) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(dialogId), RT_DIALOG);
  if (!found) return 0;
  const DWORD size = SizeofResource(module, found);
  if (size == 0) return 0;
  const DWORD needed = PatchedTemplateCapacity(size);
  if (!buffer || bufferSize < needed) return needed;
  HGLOBAL loaded = LoadResource(module, found);
  const BYTE* source = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (!source) return 0;
  DlgTemplateFont font{};
  if (!GetDefaultGuiTemplateFont(&font)) return 0;
  return PatchDlgTemplateFont(source, size, font, static_cast<BYTE*>(buffer), bufferSize) ? needed : 0;
}
