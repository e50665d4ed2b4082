#include "uikit/notifyaddr/notify_address.h"

namespace {

// The length of `text` within `units`, or -1 when no terminator comes.
int BoundedLength(LPCWSTR text, int units) {
  for (int i = 0; i < units; ++i)
    if (!text[i]) return i;
  return -1;
}

}  // namespace

BOOL IsNotifyAddressSafe(LPCWSTR address) {
  if (!address) return TRUE;
  const int n = BoundedLength(address, kNotifyAddressUnits);
  if (n < 0) return FALSE;
  for (int i = 0; i < n; ++i)
    if (address[i] < 0x20 || address[i] > 0x7E || address[i] == u'"') return FALSE;
  return TRUE;
}

BOOL IsNotifyAddressValid(LPCWSTR address) {
  if (!address || !address[0]) return TRUE;
  if (!IsNotifyAddressSafe(address)) return FALSE;
  char ansi[kNotifyAddressUnits + 1] = {};
  const int bytes = WideCharToMultiByte(CP_ACP, 0, address, -1, ansi, kNotifyAddressUnits, nullptr, nullptr);
  // A text that does not convert is judged by the characters alone.
  if (bytes <= 0) return TRUE;
  int at = -1, ats = 0, length = 0;
  for (; length < bytes && ansi[length]; ++length) {
    if (IsDBCSLeadByte(BYTE(ansi[length]))) return FALSE;
    if (ansi[length] == '@') {
      ++ats;
      at = length;
    }
  }
  return ats == 1 && at > 0 && at < length - 1;
}

int NotifyAddressFitUnits(LPCWSTR text, int maxBytes) {
  if (!text) return 0;
  int units = 0, bytes = 0;
  for (; text[units]; ++units) {
    // A surrogate pair is one character of the ANSI form.
    const int width = (text[units] >= 0xD800 && text[units] <= 0xDBFF && text[units + 1]) ? 2 : 1;
    char buffer[8] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, text + units, width, buffer, sizeof buffer, nullptr, nullptr);
    const int taken = n > 0 ? n : 1;
    if (bytes + taken > maxBytes) return units;
    bytes += taken;
    units += width - 1;
  }
  return units;
}
