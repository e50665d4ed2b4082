// The fixed-point numbers of the edit fields. Parsing follows the fields'
// long-standing rules (fraction positions counted, not rounded); the sums are
// kept in 64 bits so that a long row of digits cannot overflow.
#include <climits>

#include "uikit/numtext/numtext.h"

namespace {

// Digits beyond this bound cannot change a result that is held at 32 bits.
constexpr long long kIntegerCeiling = 1LL << 40;

LONG Clamp(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<LONG>(v);
}

LONG ParseFixed(LPCWSTR text, int fractionDigits) {
  if (!text) return 0;
  const WCHAR* p = text;
  while (*p == u' ') ++p;
  long long sign = 1;
  if (*p == u'-') sign = -1, ++p;
  else if (*p == u'+') ++p;
  long long integer = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p)
    if (integer < kIntegerCeiling) integer = integer * 10 + (*p - u'0');
  long long fraction = 0, scale = 1;
  for (int i = 0; i < fractionDigits; ++i) scale *= 10;
  if (*p == u'.') {
    ++p;
    for (int i = 0; i < fractionDigits; ++i) {
      fraction *= 10;
      if (*p >= u'0' && *p <= u'9') fraction += *p - u'0';
      if (*p) ++p;
    }
  }
  return Clamp(sign * (integer * scale + fraction));
}

void FormatFixed(LONG value, int fractionDigits, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  // 64 bits, so that the magnitude of the lowest value exists.
  const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  const long long scale = fractionDigits == 1 ? 10 : fractionDigits == 2 ? 100 : 1000;
  const LPCWSTR format = fractionDigits == 1   ? (value < 0 ? u"-%I64d.%01I64d" : u"%I64d.%01I64d")
                         : fractionDigits == 2 ? (value < 0 ? u"-%I64d.%02I64d" : u"%I64d.%02I64d")
                                               : (value < 0 ? u"-%I64d.%03I64d" : u"%I64d.%03I64d");
  WCHAR text[32];
  VlmFormatW(text, 32, format, magnitude / scale, magnitude % scale);
  lstrcpynW(buffer, text, capacity);
}

}  // namespace

LONG ParseFixed2(LPCWSTR text) { return ParseFixed(text, 2); }
LONG ParseFixed2Text(LPCWSTR text) { return ParseFixed(text, 2); }
LONG ParseFixed3(LPCWSTR text) { return ParseFixed(text, 3); }
LONG ParseFixed3Text(LPCWSTR text) { return ParseFixed(text, 3); }
LONG ParseFixed1(LPCWSTR text) { return ParseFixed2(text) / 10; }

void FormatFixed1(LONG value, LPWSTR buffer, int capacity) { FormatFixed(value, 1, buffer, capacity); }
void FormatFixed2(LONG value, LPWSTR buffer, int capacity) { FormatFixed(value, 2, buffer, capacity); }
void FormatFixed3(LONG value, LPWSTR buffer, int capacity) { FormatFixed(value, 3, buffer, capacity); }

int GetRangeTextLength(LONG minimum, LONG maximum) {
  WCHAR a[16], b[16];
  const int la = VlmFormatW(a, 16, u"%d", static_cast<int>(minimum));
  const int lb = VlmFormatW(b, 16, u"%d", static_cast<int>(maximum));
  return la > lb ? la : lb;
}

LONG ParseOptionNumber(LPCWSTR keyword) {
  if (!keyword) return 0;
  bool negative = false, point = false;
  for (const WCHAR* p = keyword; *p; ++p) {
    if (*p == u'-') negative = true;
    if (*p == u'.') point = true;
  }
  // As _wtol reads: blanks, a sign, digits; the sign is taken from the whole text.
  auto readInteger = [](const WCHAR* p) {
    while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
    if (*p == u'-' || *p == u'+') ++p;
    long long v = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p)
      if (v < kIntegerCeiling) v = v * 10 + (*p - u'0');
    return v;
  };
  long long value = readInteger(keyword);
  if (point) {
    const WCHAR* dot = keyword;
    while (*dot != u'.') ++dot;
    const WCHAR digit = dot[1] >= u'0' && dot[1] <= u'9' ? dot[1] : u'0';
    value = value * 10 + (digit - u'0');
  }
  return Clamp(negative ? -value : value);
}
