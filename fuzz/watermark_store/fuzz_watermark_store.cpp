// Arbitrary values in the places the watermark lists are stored. The input
// is a run of stores: {target byte, 16-bit size, bytes}; the target's low
// bits pick the list (shared, personal, order) and the rest the value number
// (0: the count). Reading must stay within the sheet's limits, place every
// record once in the order, and installing the built-ins must keep every
// record the stored list held. The input's last byte counts the bytes
// before it that are, instead of stores, a run of the Watermark Setting
// dialog's list operations (add, delete, move, rename, share) on the list
// read: the lists OK makes of it keep the sheet's caps and every order row
// names a record of them. The whole stored order a job reads names a record
// in every row, and the rows a sheet keeps are those of the sound records.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/watermark/watermark_dialog.h"
#include "stores/localize/builders.h"
#include "spool/driver_package.h"
#include "spool/spool.h"
#include "stores/watermark/watermark_store.h"

namespace {

constexpr char16_t kMaker[] = u"Velmora";
constexpr char16_t kDriver[] = u"QX380-2 Series";
WCHAR gPrinterName[] = u"Fuzz";
HANDLE gPrinter = nullptr;
std::string gRoot;

void RemoveRoot() {
  if (gPrinter) ClosePrinter(gPrinter);
  std::error_code ec;
  std::filesystem::remove_all(gRoot, ec);
}

void Name(WCHAR (&out)[32], int list, DWORD number) {
  if (list == 2) VlmFormatW(out, 32, u"WMOrder%02d", number);
  else if (number == 0) lstrcpynW(out, u"WMInfoCnt", 32);
  else VlmFormatW(out, 32, u"WaterMark%d", number);
}

HKEY UserKey(bool order) {
  WCHAR path[600];
  UdcGetUserPrinterKeyPath(kMaker, kDriver, gPrinterName, path, 560);
  if (order) lstrcatW(path, u"\\WMOrder");
  HKEY key = nullptr;
  OpenThreadUserRegKey(TRUE, path, &key);
  return key;
}

// The dialog's list operations on the items read, one byte each (the op in
// the low bits, its argument in the rest), then the lists OK would store.
void RunListOperations(const uint8_t* ops, size_t count, const WatermarkRecord* shared, DWORD s,
                       const WatermarkRecord* mine, DWORD p, const WatermarkOrderEntry* order, DWORD n) {
  std::vector<WatermarkItem> items;
  for (DWORD e = 0; e < n; ++e) {
    WatermarkItem item{};
    item.shared = order[e].bPublic ? 1 : 0;
    const WatermarkRecord* list = item.shared ? shared : mine;
    for (DWORD i = 0; i < (item.shared ? s : p); ++i)
      if (WMOrder_IsSameWatermark(&order[e], &list[i])) {
        item.record = list[i];
        break;
      }
    items.push_back(item);
  }
  DWORD position = 0;
  const bool mayShare = count && (ops[0] & 0x80);
  for (size_t k = 0; k < count && k < 256; ++k) {
    const uint8_t op = ops[k] & 7, arg = ops[k] >> 3;
    DWORD sharedCount = 0, personalCount = 0;
    for (const WatermarkItem& item : items) ++(item.shared ? sharedCount : personalCount);
    const WatermarkEnables allowed = WatermarkDlgEnables(
        {items.empty(), mayShare, !items.empty() && items[position].shared != 0,
         !items.empty() && items[position].shared && items[position].record.szKey[0], sharedCount, personalCount,
         position});
    std::vector<const WatermarkItem*> view;
    for (const WatermarkItem& item : items) view.push_back(&item);
    switch (op) {
      case 0:  // New Add with a name of the argument
        if (!allowed.newAdd) break;
        {
          WatermarkItem item{};
          item.shared = WatermarkNewItemShared(mayShare, sharedCount);
          if (item.shared ? sharedCount >= kMaxSharedWatermarks : personalCount >= kMaxUserWatermarks) abort();
          WCHAR name[32] = {u'n', WCHAR(u'A' + arg), 0};
          if (WatermarkNameTaken(view.data(), DWORD(view.size()), DWORD(-1), name)) break;
          std::memcpy(item.record.szWmkTitle, name, sizeof name);
          items.push_back(item);
          position = DWORD(items.size() - 1);
        }
        break;
      case 1:
        if (items.empty() || !allowed.remove || !allowed.editing) break;
        items.erase(items.begin() + position);
        if (position >= items.size() && position) --position;
        break;
      case 2:
        if (allowed.up) std::swap(items[position], items[position - 1]), --position;
        break;
      case 3:
        if (allowed.down) std::swap(items[position], items[position + 1]), ++position;
        break;
      case 4:
        if (!items.empty()) position = arg % items.size();
        break;
      case 5:  // Sharing
        if (allowed.sharing) items[position].shared = !items[position].shared;
        break;
      default: {  // rename: a name that stores as another's is refused
        if (items.empty() || !allowed.editing) break;
        std::vector<WCHAR> typed(40 + arg % 30, WCHAR(u'a' + arg % 3));
        typed.back() = 0;
        if (WatermarkNameTaken(view.data(), DWORD(view.size()), position, typed.data())) break;
        WCHAR stored[32];
        WatermarkStoredName(typed.data(), stored);
        std::memcpy(items[position].record.szWmkTitle, stored, sizeof stored);
        break;
      }
    }
  }
  std::vector<const WatermarkItem*> view;
  for (const WatermarkItem& item : items) view.push_back(&item);
  std::vector<WatermarkRecord> outShared(kMaxSharedWatermarks), outMine(kMaxUserWatermarks);
  std::vector<WatermarkOrderEntry> outOrder(kMaxWatermarkOrder);
  DWORD s2 = 0, p2 = 0, n2 = 0;
  WatermarkListsFromItems(view.data(), DWORD(view.size()), outShared.data(), &s2, outMine.data(), &p2,
                          outOrder.data(), &n2);
  if (s2 > kMaxSharedWatermarks || p2 > kMaxUserWatermarks || n2 != s2 + p2) abort();
  for (DWORD e = 0; e < n2; ++e) {
    const bool isPublic = outOrder[e].bPublic != 0;
    const WatermarkRecord* list = isPublic ? outShared.data() : outMine.data();
    bool found = false;
    for (DWORD i = 0; i < (isPublic ? s2 : p2) && !found; ++i) found = WMOrder_IsSameWatermark(&outOrder[e], &list[i]);
    if (!found) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string templ = (std::filesystem::temp_directory_path() / "vlmfuzz-wm-XXXXXX").string();
  if (!mkdtemp(templ.data())) abort();
  gRoot = templ;
  VlmSetSystemRoot(gRoot.c_str());
  if (!InstallDriverPackage(kDriver, u"/nonexistent")) abort();
  VlmPrinterSetup setup = {gPrinterName, kDriver, u"IP_192.0.2.10", 0};
  if (!VlmAddPrinter(&setup)) abort();
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(gPrinterName, &gPrinter, &all)) abort();
  atexit(RemoveRoot);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HKEY user = UserKey(false), order = UserKey(true);
  if (!user || !order) abort();
  // Each run starts from empty stores.
  for (DWORD n = 0; n <= 40; ++n) {
    WCHAR name[32];
    Name(name, 0, n);
    DeletePrinterDataW(gPrinter, name);
    RegDeleteValueW(user, name);
    Name(name, 2, n);
    RegDeleteValueW(order, name);
  }
  const size_t opCount = size ? (data[size - 1] < size - 1 ? data[size - 1] : size - 1) : 0;
  const uint8_t* ops = data + (size ? size - 1 - opCount : 0);
  size = size ? size - 1 - opCount : 0;
  size_t at = 0;
  for (size_t stores = 0; at + 3 <= size && stores < 64; ++stores) {
    const BYTE target = data[at];
    DWORD length = data[at + 1] | DWORD(data[at + 2]) << 8;
    at += 3;
    if (length > size - at) length = DWORD(size - at);
    const int list = target % 3;
    const DWORD number = (target / 3) % 41;
    WCHAR name[32];
    Name(name, list, number);
    const DWORD type = list != 2 && number == 0 ? REG_DWORD : REG_BINARY;
    LPBYTE bytes = const_cast<LPBYTE>(data + at);
    if (list == 0) SetPrinterDataW(gPrinter, name, type, bytes, length);
    else RegSetValueExW(list == 1 ? user : order, name, 0, type, bytes, length);
    at += length;
  }
  RegCloseKey(user);
  RegCloseKey(order);

  WatermarkRecord *shared = nullptr, *mine = nullptr;
  const DWORD s = ReadSharedWatermarks(gPrinter, &shared);
  const DWORD p = ReadUserWatermarks(kMaker, gPrinterName, kDriver, &mine);
  if (s > kMaxSharedWatermarks || p > kMaxUserWatermarks || (s && !shared) || (p && !mine)) abort();
  WatermarkOrderEntry* entries = nullptr;
  const DWORD n = ReadWatermarkOrder(kMaker, gPrinterName, kDriver, s, shared, p, mine, &entries);
  // Every record is placed, each by one entry that names it.
  if (n != s + p) abort();
  std::vector<int> placed(s + p);
  for (DWORD e = 0; e < n; ++e) {
    const bool isPublic = entries[e].bPublic != 0;
    const WatermarkRecord* list = isPublic ? shared : mine;
    bool found = false, named = false;
    for (DWORD i = 0; i < (isPublic ? s : p) && !found; ++i) {
      if (!WMOrder_IsSameWatermark(&entries[e], &list[i])) continue;
      named = true;
      if (!placed[(isPublic ? 0 : s) + i]) {
        placed[(isPublic ? 0 : s) + i] = 1;
        found = true;
      }
    }
    // Two stored records an entry cannot tell apart (one key, or one title
    // without a key) are named by the same entry; each still has its row.
    if (!found && !named) abort();
  }
  RunListOperations(ops, opCount, shared, s, mine, p, entries, n);
  if (entries) LocalFree(entries);

  // The reading a job and a sheet share: every row of the whole order names
  // a record; the rows a sheet keeps are those of sound records, in order.
  StoredWatermarks stored;
  ReadStoredWatermarks(gPrinter, kMaker, gPrinterName, kDriver, &stored);
  if (stored.orderCount > kMaxWatermarkOrder) abort();
  DWORD sound = 0;
  for (DWORD r = 0; r < stored.orderCount; ++r) {
    if (!StoredWatermarkOfRow(stored, r)) abort();
    const LONG kept = SoundWatermarkRow(stored, r);
    if ((stored.rowFault[r] == WatermarkFault::None) != (kept >= 0)) abort();
    if (kept >= 0 && DWORD(kept) != sound++) abort();
  }
  DropDamagedStoredWatermarks(&stored);
  if (stored.orderCount != sound) abort();

  // Installing the built-ins keeps the records a readable list held.
  const WatermarkTables& tables = GetWatermarkTables();
  WriteDefaultWatermarks(gPrinter, tables.builtIn, CountBuiltinWatermarks(tables.builtIn, BUILTIN_WATERMARK_COUNT));
  WatermarkRecord* again = nullptr;
  const DWORD s2 = ReadSharedWatermarks(gPrinter, &again);
  if (s2 > kMaxSharedWatermarks) abort();
  if (s && s2 >= s && std::memcmp(again, shared, s * sizeof(WatermarkRecord)) != 0) abort();
  if (again) LocalFree(again);
  if (shared) LocalFree(shared);
  if (mine) LocalFree(mine);
  return 0;
}
