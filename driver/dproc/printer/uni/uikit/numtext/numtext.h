// Number, text and small drawing helpers that every page and popup shares:
// the fixed-point numbers of the edit fields (tenths, hundredths and
// thousandths), composition of multi-line texts, file-name and INI checks,
// strings in LocalAlloc blocks, and the painting of owner-drawn items.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

// ---- fixed-point numbers --------------------------------------------------------------------
// Leading blanks (0x20), an optional sign, decimal digits, then after a point
// exactly two (three) fraction positions: a non-digit there counts as 0 and is
// consumed, further digits are ignored (no rounding). A value beyond 32 bits
// is held at the nearest 32-bit limit.
LONG ParseFixed2(LPCWSTR text);
LONG ParseFixed2Text(LPCWSTR text);
LONG ParseFixed3(LPCWSTR text);
LONG ParseFixed3Text(LPCWSTR text);
// ParseFixed2 / 10, toward zero.
LONG ParseFixed1(LPCWSTR text);
// "%d.%01d" (and "%d.%02d", "%d.%03d") with a leading "-" for a negative
// value, cut to `capacity` units.
void FormatFixed1(LONG value, LPWSTR buffer, int capacity);
void FormatFixed2(LONG value, LPWSTR buffer, int capacity);
void FormatFixed3(LONG value, LPWSTR buffer, int capacity);
// Characters of the longer of the two values written with "%d".
int GetRangeTextLength(LONG minimum, LONG maximum);
// The number the constraint engine compares a numeric option keyword with: a
// keyword without a point is read as an integer; one with a point gives its
// value in tenths (integer part x 10 + the first fraction digit). A "-"
// anywhere makes it negative.
LONG ParseOptionNumber(LPCWSTR keyword);

// ---- texts -------------------------------------------------------------------------------------
// Adds `text` to a multi-line text: an empty buffer takes the text, a
// non-empty one CR LF and the text, each cut to the room left. The buffer
// stays terminated within `capacity` units.
void AppendTextLine(LPWSTR buffer, int capacity, LPCWSTR text);
// In place, every backslash-n becomes a blank and a line feed; returns the
// address of the terminating NUL.
LPWSTR UnescapeNewlines(LPWSTR text);
// 1 when the text is given, `length` is not 0 and each of the first `length`
// units is a blank.
BOOL IsAllBlanks(LPCWSTR text, int length);
// The parts before and after the first comma, each cut to its capacity;
// both empty when the text has no comma.
void SplitAtComma(LPCWSTR text, LPWSTR first, int firstCapacity, LPWSTR second, int secondCapacity);
// 1 for a name of 1 to 8 base and 1 to 3 extension bytes in the ANSI code
// page (a double-byte character counts 2) without any of " * + , / : ; < = > ? [ \ ] |.
BOOL IsValid8Dot3FileName(LPCWSTR name);
// Cuts `text` at the first character other than a digit (or "-", ".", when
// allowed), writes it to the edit control and puts the caret at its end.
void TruncateToNumericText(HWND dialog, int editId, LPWSTR text, BOOL allowMinus, BOOL allowPoint);
// 1 when the INI file has the key in the section (whatever its value).
BOOL IniKeyExists(LPCWSTR section, LPCWSTR key, LPCWSTR iniPath);
// 1 when the two 8-bit texts agree over at most `length` characters, ASCII
// letters compared without regard to case (a text that ends first ends the test).
BOOL SameTextNoCaseA(LPCSTR a, LPCSTR b, size_t length);
// A copy in a zeroed LocalAlloc block that the caller frees with LocalFree;
// null for null or when out of memory.
LPWSTR StrDupLocal(LPCWSTR text);
// A new block holding `owned` followed by `text`; `owned` passes to the call
// and is freed (also when the new block cannot be had, which gives null).
// Null, with `owned` left alone, when either argument is null.
LPWSTR StrAppendLocal(LPWSTR owned, LPCWSTR text);

// ---- owner-drawn items -----------------------------------------------------------------------
// Fills the item rectangle, inflated by `inflate` on every side, with the
// system colour of the item's state.
void DrawItemBackground(const DRAWITEMSTRUCT* item, int inflate);
void DrawItemFocusRect(const DRAWITEMSTRUCT* item, int inflate);
// Width in the low and height in the high 32 bits; 0 for a handle that is not a bitmap.
ULONGLONG GetBitmapSize(HBITMAP bitmap);
