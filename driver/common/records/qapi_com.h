// The record of one device operation that VLMDRVXU's QAPICom_Create hands
// the printer-interface library: it caches the device's configuration check
// and authentication capability between the Bidi_* calls of that operation.
// Both libraries read it, so it is declared once here.
#pragma once

#include <vlmplat/windows.h>

#include <cstring>

#include "outside/qapi_records.h"

// The two pointers point into the record itself. On this 64-bit machine the
// pointers take 8 bytes each, so the record is larger than the 1,176 bytes a
// 32-bit caller was given; nothing stores or sends it.
//
// A job's start has one budget of device time for all its queries (its DC
// creation's and its print start's calls): the record of its print start
// carries the time they have taken so far, which each call adds to, and
// whether the job has said that its device ran out of that time.
struct QapiComRecord {
  DWORD size;
  DWORD checkCached;
  ConfigurationCheckResult* check;
  DWORD capabilityCached;
  DeviceCapability* capability;
  DWORD deviceMs;  // the job's device time spent so far
  ConfigurationCheckResult checkArea;
  DeviceCapability capabilityArea;
  DWORD deviceTimeNoted;  // the job has said its device did not answer in time
};
inline constexpr DWORD kQapiComRecordSize = 1176;  // the size a 32-bit caller was given

// The device's authentication kind by its capability's name: 1 "None",
// 2 "Server", 3 "Device", 4 "MiddleServer" (exact case), else 0.
inline LONG DeviceAuthKind(const DeviceCapability& capability) {
  static const char* const kNames[] = {"None", "Server", "Device", "MiddleServer"};
  for (LONG i = 0; i < 4; ++i) {
    const size_t n = std::strlen(kNames[i]);
    if (n < sizeof capability.authType && std::memcmp(capability.authType, kNames[i], n + 1) == 0) return i + 1;
  }
  return 0;
}

// The kind the record's cached capability names; 0 when no capability has
// been cached yet (or there is no record).
inline LONG QapiComRecordAuthKind(const QapiComRecord* record) {
  return record && record->capabilityCached ? DeviceAuthKind(record->capabilityArea) : 0;
}
