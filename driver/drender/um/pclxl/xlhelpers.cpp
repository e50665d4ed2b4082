// Text helpers of the writer (template values of the description data) and the
// fixed-point to single-precision conversion.
#include "pclxl/xlwriter.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kVendorPrefix[] = "VDU/";
constexpr size_t kVendorValueMax = 31;

}  // namespace

DWORD XL_ParseDecimal(const char* text) {
  if (!text) return 0;
  size_t n = std::strlen(text);
  DWORD value = 0, weight = 1;
  // Ten places at most: the weights stop at 1,000,000,000.
  for (size_t i = 0; i < n && i < 10; ++i) {
    DWORD digit = static_cast<BYTE>(text[n - 1 - i]) & 0x0F;
    if (digit <= 9) value += digit * weight;
    weight *= 10;
  }
  return value;
}

BOOL XL_HasNonDigit(const char* text) {
  if (!text) return FALSE;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return TRUE;
  return FALSE;
}

BOOL XL_IsVendorUnique(const char* text) { return text && std::strncmp(text, kVendorPrefix, 4) == 0; }

BOOL XL_WriteVendorUnique(XLWriter* w, const char* text) {
  if (!XL_IsVendorUnique(text)) return FALSE;
  const char* p = text + 4;
  while (*p) {
    const char* slash = std::strchr(p, '/');
    const char* end = slash ? slash : p + std::strlen(p);
    const char* under = static_cast<const char*>(std::memchr(p, '_', static_cast<size_t>(end - p)));
    if (under) {
      char type[kVendorValueMax + 1], value[kVendorValueMax + 1];
      size_t tn = static_cast<size_t>(under - p), vn = static_cast<size_t>(end - under - 1);
      if (tn > kVendorValueMax) tn = kVendorValueMax;
      if (vn > kVendorValueMax) vn = kVendorValueMax;
      std::memcpy(type, p, tn);
      type[tn] = 0;
      std::memcpy(value, under + 1, vn);
      value[vn] = 0;
      switch (XL_ParseDecimal(type)) {
        case 194:
          XL_WriteUInt32(w, XL_ParseDecimal(value));
          break;
        case 200:
          XL_WriteUByteArray(w, reinterpret_cast<const BYTE*>(value), static_cast<WORD>(vn));
          break;
        case 248:
          XL_WriteAttributeId(w, static_cast<BYTE>(XL_ParseDecimal(value)));
          break;
        default:
          break;
      }
    }
    p = slash ? slash + 1 : end;
  }
  return XL_WriteOperator(w, XLOP_VendorUnique);
}

// v / 1,000,000 as IEEE single: the integer part and up to 32 binary fraction
// digits are produced exactly; the 23 bits below the leading one are kept and,
// when more were produced, one unit is added. That unit can carry out of the
// mantissa (a value just below a power of two); the carry then moves into the
// exponent, as a rounding adder would, instead of being lost.
DWORD XL_FixedToReal32(LONG value) {
  if (value == 0) return 0;
  DWORD sign = value < 0 ? 0x80000000u : 0;
  uint64_t mag = value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
  uint64_t sig = mag / 1000000;  // integer part, then fraction digits shifted in
  uint64_t rem = mag % 1000000;
  int fractionDigits = 0;
  while (rem && fractionDigits < 32) {
    rem *= 2;
    sig <<= 1;
    if (rem >= 1000000) {
      sig |= 1;
      rem -= 1000000;
    }
    ++fractionDigits;
  }
  int top = 63;
  while (!(sig >> top)) --top;
  int exponent = 127 + top - fractionDigits;
  DWORD mantissa;
  if (top <= 23) {
    mantissa = static_cast<DWORD>((sig & ((uint64_t(1) << top) - 1)) << (23 - top));
  } else {
    mantissa = static_cast<DWORD>((sig >> (top - 23)) & 0x7FFFFF) + 1;
    if (mantissa == 0x800000) {
      mantissa = 0;
      ++exponent;
    }
  }
  return sign | (static_cast<DWORD>(exponent) << 23) | mantissa;
}
