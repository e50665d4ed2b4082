// The job identifier: 26 upper-case hexadecimal characters, a 12-character
// source part and a 14-character time part (month, day, hour, minute,
// second as two digits each and the milliseconds as four).
//
// The source part is a random value drawn once per installation and kept in
// the system root, so that no job stream or registry value carries a network
// address of the machine. The time part is the UTC time, made unique within
// the process: an identifier that would repeat or go back in time takes the
// last one's milliseconds plus one (the four digits leave room for that).
#include <sys/random.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "duicore.h"

namespace {

constexpr WCHAR kSourceKey[] = u"Software\\Velmora\\JobIdentifier";
constexpr WCHAR kSourceValue[] = u"Source";
constexpr DWORD kSourceBytes = 6;

// The six bytes of the identifier's adapter part. They are the installation's
// source bytes, not a network adapter's address: read from the system root,
// or drawn and kept there. A root that cannot keep them gets a value for this
// process.
bool UdcGetAdapterAddress(BYTE (&out)[kSourceBytes]) {
  static std::mutex lock;
  static bool known = false;
  static BYTE cached[kSourceBytes];
  std::lock_guard<std::mutex> guard(lock);
  if (known) {
    std::memcpy(out, cached, kSourceBytes);
    return true;
  }
  HKEY key = nullptr;
  DWORD disposition = 0;
  bool kept = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSourceKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition) == ERROR_SUCCESS;
  if (kept) {
    DWORD type = 0, size = kSourceBytes;
    if (RegQueryValueExW(key, kSourceValue, nullptr, &type, cached, &size) == ERROR_SUCCESS && type == REG_BINARY &&
        size == kSourceBytes) {
      RegCloseKey(key);
      known = true;
      std::memcpy(out, cached, kSourceBytes);
      return true;
    }
  }
  if (getrandom(cached, kSourceBytes, 0) != static_cast<ssize_t>(kSourceBytes)) {
    if (key) RegCloseKey(key);
    return false;
  }
  if (kept) {
    RegSetValueExW(key, kSourceValue, 0, REG_BINARY, cached, kSourceBytes);
    RegCloseKey(key);
  }
  known = true;
  std::memcpy(out, cached, kSourceBytes);
  return true;
}

struct Stamp {
  WORD month, day, hour, minute, second;
  DWORD millis;  // may pass 999 when ids crowd into one millisecond
};

// Within one day stamps are ordered by time; a stamp that is not after the
// last one would repeat it (or go back when the clock was set back).
bool NotAfter(const Stamp& a, const Stamp& b) {
  if (a.month != b.month || a.day != b.day) return false;
  const DWORD as = (a.hour * 60u + a.minute) * 60u + a.second, bs = (b.hour * 60u + b.minute) * 60u + b.second;
  return as < bs || (as == bs && a.millis <= b.millis);
}

// The next unique time stamp of this process for the clock reading `now`.
Stamp UdcMakeTimeStamp(const SYSTEMTIME& now) {
  static std::mutex lock;
  static bool any = false;
  static Stamp last{};
  std::lock_guard<std::mutex> guard(lock);
  Stamp s{now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
  if (any && NotAfter(s, last)) {
    s = last;
    s.millis += 1;
    if (s.millis > 0xFFFF) {
      // 65,536 identifiers in one second: the count goes on in the next.
      s.millis = 0;
      s.second = static_cast<WORD>(s.second + 1);
    }
  }
  any = true;
  last = s;
  return s;
}

}  // namespace

BOOL UdcMakeJobIdAt(const SYSTEMTIME& now, LPWSTR output, DWORD capacity) {
  BYTE source[kSourceBytes];
  if (!output || capacity == 0 || !UdcGetAdapterAddress(source)) return FALSE;
  const Stamp t = UdcMakeTimeStamp(now);
  char text[40];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%04X", source[0], source[1],
                source[2], source[3], source[4], source[5], t.month & 0xFF, t.day & 0xFF, t.hour & 0xFF,
                t.minute & 0xFF, t.second & 0xFF, t.millis & 0xFFFF);
  DWORD i = 0;
  for (; i + 1 < capacity && i < kJobIdLength; ++i) output[i] = static_cast<WCHAR>(text[i]);
  output[i] = 0;
  return TRUE;
}

BOOL UdcMakeJobId(LPWSTR output, DWORD capacity) {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return UdcMakeJobIdAt(now, output, capacity);
}
