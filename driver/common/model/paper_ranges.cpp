/*
 * Works out which custom paper sizes a model accepts, sorts a given size into one of the custom
 * kinds, and converts code page 1252 text to UTF-8. The three range functions share one path:
 * CustomRange joins the limits of the paper classes into one range, and Clamp cuts it to the outer
 * limits and stores it. They differ in whether an installed option may change the ordinary maximum
 * length and whether the large class counts. ClassifyCustomPaperSize tests the classes one by one
 * instead, so a size inside a reported range can still be invalid.
 */
#include "model/paper_ranges.h"

#include "model/file_access.h"

#include <vlmplat/base.h>

#include <algorithm>

namespace {

constexpr WORD kA3UnitDisabledLength = 3556;  // 355.6 mm

// The current value keyword of installed option `option`, or none.
const char* InstalledValue(const DevOption* devOption, const DeviceOptionTable* table, const char* option) {
  if (devOption == nullptr || table == nullptr) return nullptr;
  // Only the first row of that option counts.
  const DeviceOptionRow* row = FindDeviceOption(table, option);
  // A negative index is turned away before the cast, which would make a huge DWORD of it.
  if (row == nullptr || row->values == nullptr || row->index < 0) return nullptr;
  DWORD k = static_cast<DWORD>(row->index);
  // The index has to lie inside the array and also below the number of options in use.
  // OptionIndex[k] holds the id of the chosen value, not its position, hence the lookup by id.
  if (k >= DEVOPTION_MAX_OPTIONS || k >= devOption->OptionCount) return nullptr;
  const OptionRecord* value = FindOptionById(row->values, static_cast<LONG>(devOption->OptionIndex[k]));
  return value != nullptr ? value->keyword : nullptr;
}

void Store(PaperExtent* out, LONG width, LONG length) {
  if (out != nullptr) *out = PaperExtent{width, length};
}

// The 16-bit limits are unsigned.
LONG U(SHORT v) { return static_cast<WORD>(v); }

bool Within(LONG v, SHORT low, SHORT high) { return v >= U(low) && v <= U(high); }

struct SizeRange {
  LONG minWidth, minLength, maxWidth, maxLength;
};

// Widens `r` to take in the class of papers with these limits.
void Widen(SizeRange& r, SHORT widthMin, SHORT lengthMin, SHORT widthMax, SHORT lengthMax) {
  // Each limit is widened on its own, so the result is the box around both classes. Widths 900 to
  // 3000 with lengths 1400 to 4500, joined with 2100 to 2970 by 4501 to 12000, give 900 to 3000 by
  // 1400 to 12000. That box holds 1000 x 10000, which belongs to neither class.
  r.minWidth = std::min(r.minWidth, U(widthMin));
  r.minLength = std::min(r.minLength, U(lengthMin));
  r.maxWidth = std::max(r.maxWidth, U(widthMax));
  r.maxLength = std::max(r.maxLength, U(lengthMax));
}

// The custom sizes the model offers: the ordinary class (its longest length
// given), widened by the long-length class and, when asked, the large class.
SizeRange CustomRange(const DeviceDescription* d, LONG maxLength, bool withLarge) {
  // The longest length comes from the caller because the installed option may replace the model's
  // value. The long-length class can still raise it afterwards: 3556 becomes 12000 if that class
  // reaches so far.
  SizeRange r = {U(d->UserPaperWidthMin), U(d->UserPaperLengthMin), U(d->UserPaperWidthMax), maxLength};
  if (d->UseLongLengthPaper)
    Widen(r, d->LongLengthWidthMin, d->LongLengthLengthMin, d->LongLengthWidthMax, d->LongLengthLengthMax);
  if (withLarge && d->UseLargeCustomPaper)
    Widen(r, d->LargePaperWidthMin, d->LargePaperLengthMin, d->LargePaperWidthMax, d->LargePaperLengthMax);
  return r;
}

// Clamps a range to the outer limits of the "UserPaper" row and stores it;
// the longest length that results.
LONG Clamp(const DeviceDescription* d, const SizeRange& r, PaperExtent* minimum, PaperExtent* maximum) {
  // Kept in a variable because it is returned even when the caller passes no `maximum`.
  const LONG maxLength = std::min(r.maxLength, d->UserPaperMaxLength);
  // The stricter limit wins on each side: the larger of the two minimums here, the smaller of the
  // two maximums below. A class minimum of 900 with an outer minimum of 1000 gives 1000.
  Store(minimum, std::max(d->UserPaperMinWidth, r.minWidth), std::max(d->UserPaperMinLength, r.minLength));
  Store(maximum, std::min(r.maxWidth, d->UserPaperMaxWidth), maxLength);
  return maxLength;
}

}  // namespace

WORD GetMaxUserPaperLength(const DevOption* devOption, const DeviceOptionTable* table,
                           const DeviceDescription* d) {
  const char* value = InstalledValue(devOption, table, "OpA3Unit");
  // A missing table, an unknown option, an index out of range and an unknown id all arrive here as
  // a null value and lead to the model's own maximum.
  if (value != nullptr && model_io::EqualsNoCase(value, "DisOpA3Unit")) return kA3UnitDisabledLength;
  // The cast keeps the unsigned reading of the SHORT, so callers that widen the result to LONG get
  // 0 to 65535.
  return static_cast<WORD>(d->UserPaperLengthMax);
}

void GetModelCustomSizeRange(const DeviceDescription* d, PaperExtent* minimum, PaperExtent* maximum) {
  Clamp(d, CustomRange(d, U(d->UserPaperLengthMax), false), minimum, maximum);
}

LONG GetUserPaperSizeRange(const DevOption* devOption, const DeviceOptionTable* table,
                           const DeviceDescription* d, PaperExtent* minimum, PaperExtent* maximum) {
  return Clamp(d, CustomRange(d, GetMaxUserPaperLength(devOption, table, d), false), minimum, maximum);
}

LONG GetPaperExtentRange(const DevOption* devOption, const DeviceOptionTable* table,
                         const DeviceDescription* d, PaperExtent* minimum, PaperExtent* maximum) {
  // Passing true adds the large class, which is the one difference from GetUserPaperSizeRange.
  return Clamp(d, CustomRange(d, GetMaxUserPaperLength(devOption, table, d), true), minimum, maximum);
}

int ClassifyCustomPaperSize(const DeviceDescription* d, LONG width, LONG length) {
  // The outer limits are LONGs and are compared as they stand, without the unsigned reading that
  // the SHORT class limits need.
  if (width < d->UserPaperMinWidth || width > d->UserPaperMaxWidth || length < d->UserPaperMinLength ||
      length > d->UserPaperMaxLength)
    return CUSTOM_PAPER_INVALID;
  bool ordinary = Within(width, d->UserPaperWidthMin, d->UserPaperWidthMax) &&
                  Within(length, d->UserPaperLengthMin, d->UserPaperLengthMax);
  bool longLength = d->UseLongLengthPaper && Within(width, d->LongLengthWidthMin, d->LongLengthWidthMax) &&
                    Within(length, d->LongLengthLengthMin, d->LongLengthLengthMax);
  bool large = d->UseLargeCustomPaper && Within(width, d->LargePaperWidthMin, d->LargePaperWidthMax) &&
               Within(length, d->LargePaperLengthMin, d->LargePaperLengthMax);
  // Classes may overlap, and this order settles it: long-length beats both others, and ordinary
  // beats large. A size that is both ordinary and large comes out as ordinary.
  if (large && !ordinary) return longLength ? CUSTOM_PAPER_LONG_LENGTH : CUSTOM_PAPER_LARGE;
  if (longLength) return CUSTOM_PAPER_LONG_LENGTH;
  if (ordinary) return CUSTOM_PAPER_ORDINARY;
  return CUSTOM_PAPER_INVALID;
}

BOOL Cp1252ToUtf8(const char* text, int length, char* out, int outSize) {
  // A negative length is refused, so the -1 that Windows takes for NUL-terminated text cannot be
  // used here.
  if (text == nullptr || out == nullptr || outSize <= 0 || length < 0) return FALSE;
  // Code page 1252 has one byte per character, so `length` units hold the whole text and the extra
  // one its terminator.
  auto* wide = static_cast<WCHAR*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (static_cast<SIZE_T>(length) + 1) * sizeof(WCHAR)));
  if (wide == nullptr) return FALSE;
  BOOL result = TRUE;
  int units = length > 0 ? MultiByteToWideChar(1252, MB_PRECOMPOSED, text, length, wide, length) : 0;
  if (units > 0) {
    wide[units] = 0;
    // One byte of the output stays for the terminator.
    int bytes = outSize > 1 ? WideCharToMultiByte(CP_UTF8, 0, wide, units, out, outSize - 1, nullptr, nullptr) : 0;
    // One input byte can need three output bytes: the euro sign, 0x80 in code page 1252, fits only
    // if outSize is at least 4 with the terminator.
    if (bytes > 0) {
      out[bytes] = 0;
    } else {
      out[0] = 0;  // a text that does not fit leaves no half-written bytes behind
      result = FALSE;
    }
  }
  HeapFree(GetProcessHeap(), 0, wide);
  return result;
}
