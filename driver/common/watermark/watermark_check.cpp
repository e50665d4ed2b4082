/*
 * Tests a watermark record field by field and returns at the first one refused, so a record with
 * several bad fields reports the earliest in the order key, name, text, font, style, size, angle,
 * frame, position, switch. One character rule serves both the check and the routine that strips
 * typed text: what the stripping removes, the check would refuse. The fault found then becomes a
 * short word in a line for the debugger. No state is kept between calls.
 */
#include "watermark/watermark_check.h"

#include <vlmplat/windows.h>
#include <vlmplat/text.h>

#include <cstring>

namespace {

// A name, text or face: terminated, not empty, every character printable.
bool SoundText(const WCHAR* text, size_t units) {
  size_t n = 0;
  while (n < units && text[n]) {
    if (IsUnprintableWatermarkChar(text[n])) return false;
    ++n;
  }
  // Reaching `units` means no terminator lies inside the field, so a 32-unit title holds at most
  // 31 characters.
  return n > 0 && n < units;
}

bool Within(LONG value, LONG lo, LONG hi) { return value >= lo && value <= hi; }

}  // namespace

bool IsInvisibleFormatChar(WCHAR c) {
  return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

bool IsUnprintableWatermarkChar(WCHAR c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || IsInvisibleFormatChar(c); }

// Compacts the text in place: `to` never runs ahead of `from`, so nothing is overwritten before it
// is read. In "A<tab>B" the B moves from index 2 to 1 and 1 is returned.
DWORD DropUnprintableWatermarkChars(WCHAR* text) {
  DWORD dropped = 0;
  WCHAR* to = text;
  for (const WCHAR* from = text; *from; ++from) {
    if (IsUnprintableWatermarkChar(*from)) {
      ++dropped;
      continue;
    }
    *to++ = *from;
  }
  *to = 0;
  return dropped;
}

WatermarkFault CheckWatermarkRecord(const WatermarkRecord& r) {
  size_t key = 0;
  while (key < sizeof r.szKey && r.szKey[key]) {
    // A byte from 0x80 up is refused whether char is signed (negative, so below 0x20) or unsigned
    // (above 0x7F).
    if (r.szKey[key] <= 0x20 || r.szKey[key] >= 0x7F) return WatermarkFault::Key;
    ++key;
  }
  // An empty key passes, since personal records may have none; a key without a terminator in its
  // field does not.
  if (key == sizeof r.szKey) return WatermarkFault::Key;
  // The record is packed: its texts are copied out before they are read.
  WCHAR title[32], text[129], font[32];
  std::memcpy(title, r.szWmkTitle, sizeof title);
  std::memcpy(text, r.szWmkStr, sizeof text);
  std::memcpy(font, r.szFontName, sizeof font);
  if (!SoundText(title, 32)) return WatermarkFault::Name;
  if (!SoundText(text, 129)) return WatermarkFault::Text;
  if (!SoundText(font, 32)) return WatermarkFault::Font;
  const LONG style = r.nStyle, size = r.wSize, angle = r.nAngle, frame = r.wFrame;
  const LONG x = r.ptWmkPos.x, y = r.ptWmkPos.y;
  if (!Within(style, kWatermarkFirstStyle, kWatermarkLastStyle)) return WatermarkFault::Style;
  if (!Within(size, kWatermarkMinSize, kWatermarkMaxSize)) return WatermarkFault::Size;
  if (!Within(angle, kWatermarkMinAngle, kWatermarkMaxAngle)) return WatermarkFault::Angle;
  if (!Within(frame, kWatermarkFirstFrame, kWatermarkLastFrame)) return WatermarkFault::Frame;
  if (!Within(x, kWatermarkMinPos, kWatermarkMaxPos) || !Within(y, kWatermarkMinPos, kWatermarkMaxPos))
    return WatermarkFault::Position;
  if (r.bBkGrnd > 1 || r.bFstPg > 1 || r.bMultiStamp > 1) return WatermarkFault::Switch;
  return WatermarkFault::None;
}

const char* WatermarkFaultName(WatermarkFault fault) {
  switch (fault) {
    case WatermarkFault::None: return "none";
    case WatermarkFault::Key: return "key";
    case WatermarkFault::Name: return "name";
    case WatermarkFault::Text: return "text";
    case WatermarkFault::Font: return "font";
    case WatermarkFault::Style: return "style";
    case WatermarkFault::Size: return "size";
    case WatermarkFault::Angle: return "angle";
    case WatermarkFault::Frame: return "frame";
    case WatermarkFault::Position: return "position";
    case WatermarkFault::Switch: return "switch";
  }
  return "unknown";
}

void NoteWatermarkFault(LPCWSTR what, WatermarkFault fault, LPCWSTR outcome) {
  WCHAR field[16] = {};
  // The length -1 converts the terminator too; 16 units hold the longest name, "position", with
  // room left.
  MultiByteToWideChar(CP_ACP, 0, WatermarkFaultName(fault), -1, field, 16);
  LPCWSTR parts[3] = {what, field, outcome};
  WCHAR note[256];
  VlmSubstituteW(note, 256, u"%s is damaged (%s) and %s.\n", parts, 3);
  OutputDebugStringW(note);
}
