// The job identifier: 26 upper-case hexadecimal characters, a 12-character
// adapter part and a 14-character time part (month, day, hour, minute,
// second as two digits each and the milliseconds as four).
//
// The adapter part is never a network adapter's address: no job stream or
// registry value carries an address of the machine. It is "ACDE48" and six
// digits of a pseudo-random number seeded from the current second, with the
// C runtime's generator of the Windows family (so at most 0x7FFF, and the
// same number for every identifier made within one second). The generator's
// state is this library's own: seeding it leaves the application's rand()
// as it was.
//
// The time part is the UTC time, made unique within the process: an
// identifier that would repeat or go back in time takes the last one's
// milliseconds plus one (the four digits leave room for that), so two
// identifiers made in one millisecond still differ.
#include <cstdio>
#include <ctime>
#include <mutex>

#include "duicore.h"

namespace {

// The first number the Windows C runtime's rand() gives after srand(seed).
DWORD FirstRandomAfter(DWORD seed) {
  const DWORD state = seed * 214013u + 2531011u;
  return (state >> 16) & 0x7FFF;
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

BOOL UdcMakeJobIdAt(const SYSTEMTIME& now, DWORD seed, LPWSTR output, DWORD capacity) {
  if (!output || capacity == 0) return FALSE;
  const Stamp t = UdcMakeTimeStamp(now);
  char text[40];
  std::snprintf(text, sizeof text, "ACDE48%06X%02X%02X%02X%02X%02X%04X", unsigned(FirstRandomAfter(seed)),
                t.month & 0xFF, t.day & 0xFF, t.hour & 0xFF, t.minute & 0xFF, t.second & 0xFF, t.millis & 0xFFFF);
  DWORD i = 0;
  for (; i + 1 < capacity && i < kJobIdLength; ++i) output[i] = static_cast<WCHAR>(text[i]);
  output[i] = 0;
  return TRUE;
}

BOOL UdcMakeJobId(LPWSTR output, DWORD capacity) {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  return UdcMakeJobIdAt(now, static_cast<DWORD>(std::time(nullptr)), output, capacity);
}
