#include "records/user_auth.h"

#include <cstddef>
#include <cstring>

namespace {

struct Span {
  WORD from;
  WORD to;    // OEMDEV offset
  WORD size;  // bytes, or UTF-16 units for a wide span
  bool wide;
};

#define OEM(field) static_cast<WORD>(offsetof(OEMDEV, field))

constexpr Span kUserData[] = {
    {0, OEM(nUserType), 1, false},          {2, OEM(szAuthUserName), 162, false},
    {164, OEM(szAuthUserPass), 81, false},  {246, OEM(wAuthUserPassLen), 2, false},
    {248, OEM(szDeptName), 26, false},      {274, OEM(szDeptPass), 73, false},
    {348, OEM(wDeptPassLen), 2, false},     {350, OEM(nAuthServer), 2, false},
    {352, OEM(szJobPass), 73, false},       {426, OEM(wJobPassLen), 2, false},
    {428, OEM(szCopyPass), 73, false},      {502, OEM(wCopyPassLen), 2, false},
    {504, OEM(nOutputMethod), 1, false},    {602, OEM(byAuthReserved), 1, false},
};

constexpr Span kUserAuth[] = {
    {0, OEM(nUserType), 1, false},           {1, OEM(szAuthUserName), 80, true},
    {163, OEM(szAuthUserPass), 81, false},   {244, OEM(wAuthUserPassLen), 2, false},
    {246, OEM(szDeptName), 12, true},        {272, OEM(szDeptPass), 73, false},
    {345, OEM(wDeptPassLen), 2, false},      {347, OEM(nAuthServer), 2, false},
    {349, OEM(szAuthDomainName), 80, true},  {511, OEM(szExpenseCode), 8, true},
    {529, OEM(szExpensePass), 73, false},    {602, OEM(wExpensePassLen), 2, false},
};

#undef OEM

// UTF-16 spans copied as wcsncpy does: stop at NUL, zero the rest.
void CopyWideSpan(BYTE* dst, const BYTE* src, DWORD units) {
  DWORD i = 0;
  for (; i < units; ++i) {
    if (src[2 * i] == 0 && src[2 * i + 1] == 0) break;
    dst[2 * i] = src[2 * i];
    dst[2 * i + 1] = src[2 * i + 1];
  }
  std::memset(dst + 2 * i, 0, 2 * (units - i));
}

template <size_t N>
void Apply(const BYTE* record, OEMDEV* oem, const Span (&spans)[N]) {
  auto* o = reinterpret_cast<BYTE*>(oem);
  for (const Span& s : spans) {
    if (!s.wide) {
      std::memcpy(o + s.to, record + s.from, s.size);
      continue;
    }
    CopyWideSpan(o + s.to, record + s.from, s.size);
    std::memset(o + s.to + 2 * s.size, 0, 2);  // the terminator after the span
  }
  OemDevStoreChecksum(*oem);
}

}  // namespace

void UserData_ApplyTo(const BYTE* record, OEMDEV* oem) { Apply(record, oem, kUserData); }
void UserAuth_ApplyTo(const BYTE* record, OEMDEV* oem) { Apply(record, oem, kUserAuth); }

namespace {

template <size_t N>
void Fill(const OEMDEV& oem, BYTE* record, DWORD size, const Span (&spans)[N]) {
  std::memset(record, 0, size);
  const auto* o = reinterpret_cast<const BYTE*>(&oem);
  for (const Span& s : spans) {
    if (s.wide)
      CopyWideSpan(record + s.from, o + s.to, s.size);
    else
      std::memcpy(record + s.from, o + s.to, s.size);
  }
}

}  // namespace

void UserAuth_FillFrom(const OEMDEV& oem, BYTE* record) { Fill(oem, record, kUserAuthSize, kUserAuth); }
void UserData_FillFrom(const OEMDEV& oem, BYTE* record) { Fill(oem, record, kUserDataSize, kUserData); }
