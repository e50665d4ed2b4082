// The watermark lists of a device context: the shared watermarks of the
// printer data, the user's own ones, and the order the user arranged them in.
#include <cstddef>
#include <cstring>
#include <memory>

#include "intake/intake.h"
#include "coremodel/model.h"
#include "model/switches.h"
#include "spool/spool.h"

namespace {

constexpr DWORD kRecordSize = kWatermarkRecordSize;
constexpr DWORD kMaxShared = 30, kMaxUser = 20, kMaxOrder = 50;

// Views of a stored watermark record. The records lie 449 bytes apart, so
// every other one starts at an odd address: its text is read by bytes.
LPCSTR RecordKey(const BYTE* r) { return reinterpret_cast<LPCSTR>(r); }
const BYTE* RecordName(const BYTE* r) { return r + offsetof(OemWmkInfo, szWmkTitle); }

WCHAR WideAt(const BYTE* text, int index) {
  WCHAR c;
  std::memcpy(&c, text + index * sizeof(WCHAR), sizeof c);
  return c;
}

// Two names of 32 characters, equal up to the first terminator.
bool SameName(const BYTE* a, const BYTE* b) {
  for (int i = 0; i < 32; ++i) {
    const WCHAR c = WideAt(a, i);
    if (c != WideAt(b, i)) return false;
    if (c == 0) return true;
  }
  return true;
}

bool Matches(const WatermarkOrderEntry& e, const BYTE* r) {
  if (e.key[0] != 0 && RecordKey(r)[0] != 0) return std::memcmp(e.key, RecordKey(r), sizeof e.key) == 0;
  return SameName(reinterpret_cast<const BYTE*>(e.name), RecordName(r));
}

bool DriverNameOf(HANDLE printer, WCHAR (&driver)[260]) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return false;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer || !GetPrinterW(printer, 2, buffer.get(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
  if (info->pDriverName == nullptr) return false;
  Str_CopyWideTerm(driver, info->pDriverName, 260);
  return true;
}

// Shared records: every "WaterMark%d" named by "WMInfoCnt" must be a whole
// record, or the list is empty.
DWORD LoadShared(HANDLE printer, BYTE* out) {
  DWORD type = 0, count = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"WMInfoCnt"), &type, reinterpret_cast<BYTE*>(&count), sizeof count,
                      &needed) != ERROR_SUCCESS ||
      needed != sizeof count)
    return 0;
  if (count > kMaxShared) count = kMaxShared;
  for (DWORD i = 0; i < count; ++i) {
    WCHAR name[32];
    VlmFormatW(name, 32, u"WaterMark%d", static_cast<int>(i + 1));
    if (GetPrinterDataW(printer, name, &type, out + i * kRecordSize, kRecordSize, &needed) != ERROR_SUCCESS ||
        needed != kRecordSize)
      return 0;
  }
  return count;
}

// Per-user records: each value at most a record long.
DWORD LoadUser(HKEY key, BYTE* out) {
  DWORD type = 0, count = 0, size = sizeof count;
  if (RegQueryValueExW(key, u"WMInfoCnt", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS ||
      size != sizeof count)
    return 0;
  if (count > kMaxUser) count = kMaxUser;
  for (DWORD i = 0; i < count; ++i) {
    WCHAR name[32];
    VlmFormatW(name, 32, u"WaterMark%d", static_cast<int>(i + 1));
    size = kRecordSize;
    std::memset(out + i * kRecordSize, 0, kRecordSize);
    if (RegQueryValueExW(key, name, nullptr, &type, out + i * kRecordSize, &size) != ERROR_SUCCESS) return 0;
  }
  return count;
}

}  // namespace

void Core_LoadWatermarkList(CorePDEV* p) {
  CoreNative& n = p->native;
  // A list that memory cannot hold would leave the job's watermark out, or
  // put another in its place: the document fails instead.
  auto held = [p](const void* block) {
    if (block == nullptr) Core_FailDocument(p, ERROR_NOT_ENOUGH_MEMORY);
    return block != nullptr;
  };
  if (n.wmShared == nullptr) {
    n.wmShared = static_cast<BYTE*>(GlobalAlloc(GPTR, kMaxShared * kRecordSize));
    n.wmSharedCount = held(n.wmShared) ? LoadShared(CorePrinter(p), n.wmShared) : 0;
  }
  WCHAR driver[260] = {};
  WCHAR path[1024] = {};
  const bool userPath = DriverNameOf(CorePrinter(p), driver) &&
                        UdcGetUserPrinterKeyPath(RegistryVendorName, driver, p->printerName, path, 1000);
  if (n.wmUser == nullptr) {
    n.wmUser = static_cast<BYTE*>(GlobalAlloc(GPTR, kMaxUser * kRecordSize));
    n.wmUserCount = 0;
    HKEY key = nullptr;
    if (held(n.wmUser) && userPath && OpenThreadUserRegKey(FALSE, path, &key) == ERROR_SUCCESS) {
      n.wmUserCount = LoadUser(key, n.wmUser);
      RegCloseKey(key);
    }
  }
  if (n.wmOrder != nullptr) return;
  n.wmOrder = static_cast<WatermarkOrderEntry*>(GlobalAlloc(GPTR, kMaxOrder * sizeof(WatermarkOrderEntry)));
  n.wmOrderCount = 0;
  if (!held(n.wmOrder)) return;
  bool sharedUsed[kMaxShared] = {}, userUsed[kMaxUser] = {};
  const DWORD total = n.wmSharedCount + n.wmUserCount;
  HKEY key = nullptr;
  if (userPath && lstrlenW(path) + 9 < 1024) {
    lstrcatW(path, u"\\WMOrder");
    if (OpenThreadUserRegKey(FALSE, path, &key) != ERROR_SUCCESS) key = nullptr;
  }
  for (DWORD i = 0; key != nullptr && n.wmOrderCount < total && n.wmOrderCount < kMaxOrder && i < 100; ++i) {
    WCHAR name[32];
    VlmFormatW(name, 32, u"WMOrder%02d", static_cast<int>(i));
    WatermarkOrderEntry e{};
    DWORD type = 0, size = sizeof e;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&e), &size) != ERROR_SUCCESS) break;
    e.key[sizeof e.key - 1] = 0;
    e.name[31] = 0;
    const bool shared = e.shared == 1;
    const BYTE* list = shared ? n.wmShared : n.wmUser;
    const DWORD count = shared ? n.wmSharedCount : n.wmUserCount;
    bool* used = shared ? sharedUsed : userUsed;
    for (DWORD k = 0; k < count; ++k) {
      if (!Matches(e, list + k * kRecordSize)) continue;
      used[k] = true;
      n.wmOrder[n.wmOrderCount++] = e;
      break;
    }
  }
  if (key != nullptr) RegCloseKey(key);
  // Watermarks the order does not name follow it: shared ones, then the user's.
  auto append = [&](const BYTE* r, DWORD shared) {
    if (n.wmOrderCount >= kMaxOrder) return;
    WatermarkOrderEntry& e = n.wmOrder[n.wmOrderCount++];
    std::memcpy(e.key, RecordKey(r), sizeof e.key);
    e.key[sizeof e.key - 1] = 0;
    e.shared = shared;
    std::memcpy(e.name, RecordName(r), sizeof e.name);
    e.name[31] = 0;
  };
  for (DWORD k = 0; k < n.wmSharedCount; ++k)
    if (!sharedUsed[k]) append(n.wmShared + k * kRecordSize, 1);
  for (DWORD k = 0; k < n.wmUserCount; ++k)
    if (!userUsed[k]) append(n.wmUser + k * kRecordSize, 0);
}

BOOL Core_SelectWatermark(CorePDEV* p, FullDMode* dm, BYTE* out) {
  const CoreNative& n = p->native;
  OEMDEV& o = dm->oemdev;
  if (o.wWmkListPos >= n.wmOrderCount) o.wWmkListPos = 0;
  if (n.wmOrderCount == 0) return FALSE;
  const WatermarkOrderEntry& e = n.wmOrder[o.wWmkListPos];
  const BYTE* list = e.shared == 1 ? n.wmShared : n.wmUser;
  const DWORD count = e.shared == 1 ? n.wmSharedCount : n.wmUserCount;
  for (DWORD k = 0; k < count; ++k) {
    if (!Matches(e, list + k * kRecordSize)) continue;
    std::memcpy(out, list + k * kRecordSize, kRecordSize);
    return TRUE;
  }
  return FALSE;
}

void Core_FreeWatermarkList(CorePDEV* p) {
  CoreNative& n = p->native;
  GlobalFree(n.wmShared);
  GlobalFree(n.wmUser);
  GlobalFree(n.wmOrder);
  n.wmShared = n.wmUser = nullptr;
  n.wmOrder = nullptr;
  n.wmSharedCount = n.wmUserCount = n.wmOrderCount = 0;
}

// The job's watermark follows the list when the listed record changed.
void Core_RefreshJobWatermark(CorePDEV* p, FullDMode* dm) {
  if (p->native.wmOrderCount == 0) return;
  BYTE found[kRecordSize];
  const WORD before = dm->oemdev.wWmkListPos;
  const bool selected = Core_SelectWatermark(p, dm, found) != 0;
  OemWmkInfo& job = dm->oemdev.WmkInfo;
  const auto* rec = reinterpret_cast<const OemWmkInfo*>(found);
  const bool changed = selected && (std::memcmp(rec->szWmkTitle, job.szWmkTitle, sizeof job.szWmkTitle) != 0 ||
                                    std::memcmp(rec->szWmkStr, job.szWmkStr, sizeof job.szWmkStr) != 0);
  if (changed) std::memcpy(&job, found, kRecordSize);
  if (changed || before != dm->oemdev.wWmkListPos) OemDevStoreChecksum(dm->oemdev);
}
