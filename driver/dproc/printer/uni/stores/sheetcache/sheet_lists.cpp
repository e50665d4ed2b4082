#include "stores/sheetcache/sheet_lists.h"

#include <cstring>
#include <memory>

#include "cipher/secure.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/switches.h"
#include "stores/auth/auth_store.h"
#include "stores/localize/localize.h"
#include "stores/optitems/opt_items.h"
#include "stores/overlay/form_lists.h"
#include "uikit/hostquery/host_queries.h"
#include "stores/profiles/resident_profiles.h"
#include "records/intersheet.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "stores/setfile/easyset_parts.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"
#include "stores/uiquery/ui_query.h"
#include "stores/watermark/watermark_store.h"

namespace {

constexpr DWORD kNameUnits = 260;

// What every operation of the cache works with.
struct Cache {
  UIWorkArea* work = nullptr;
  UIWorkAreaNative* native = nullptr;
  HANDLE printer = nullptr;
  WCHAR printerName[kNameUnits] = {};
  WCHAR driverName[kNameUnits] = {};
};

bool Open(const PROPSHEETPAGEW* page, Cache& c, bool withNames) {
  c.work = Sheet_GetWorkArea(page);
  c.native = Sheet_GetWorkAreaNative(page);
  if (!c.work || !c.native) return false;
  c.printer = Sheet_GetPrinter(page);
  if (c.printer == INVALID_HANDLE_VALUE) c.printer = nullptr;
  if (withNames) {
    GetPrinterNameText(c.printer, c.printerName, kNameUnits);
    GetDriverNameText(c.printer, c.driverName, kNameUnits);
  }
  return true;
}

LONG FormListCount(const FormFileList* list) {
  LONG n = 0;
  for (const FormFileNode* chain : {FormList_GetFirstShared(list), FormList_GetFirst(list)})
    for (const FormFileNode* node = chain; node; node = node->next) ++n;
  return n;
}

// Host form files ("SoftOverlay", "SoftAndPrinter2Overlay"), else device forms.
bool HostForms() {
  const DeviceDescription* desc = GetDeviceDescription();
  return desc && (desc->Overlay_DlgType == 1 || desc->Overlay_DlgType == 2);
}

using ProfileReader = void (*)(HANDLE, BYTE**, DWORD*);
using ProfileWriter = void (*)(HANDLE, const BYTE*, DWORD);
constexpr ProfileReader kProfileReaders[3] = {ReadResidentRGBProfiles, ReadResidentSimulationProfiles,
                                              ReadResidentDestinationProfiles};
constexpr ProfileWriter kProfileWriters[3] = {WriteResidentRGBProfiles, WriteResidentSimulationProfiles,
                                              WriteResidentDestinationProfiles};

// Copies up to `capacity` records into the block, each passed through the font check.
DWORD CopyWatermarks(BYTE* block, DWORD capacity, const WatermarkRecord* records, DWORD count) {
  const DWORD n = records ? (count < capacity ? count : capacity) : 0;
  for (DWORD i = 0; i < n; ++i) {
    auto* copy = reinterpret_cast<WatermarkRecord*>(block + i * sizeof(WatermarkRecord));
    std::memcpy(copy, &records[i], sizeof(WatermarkRecord));
    Wmk_CheckFontFace(copy);
  }
  return n;
}

// A new block of `capacity` records holding (up to) `count` of `records`:
// the count copied, or `count` as it was when the block cannot be allocated
// (the block then stays null).
DWORD LoadWatermarkBlock(BYTE*& block, DWORD count, DWORD capacity, const WatermarkRecord* records, DWORD read) {
  BYTE* fresh = static_cast<BYTE*>(LocalAlloc(LPTR, capacity * sizeof(WatermarkRecord)));
  if (!fresh) return count;
  block = fresh;
  return CopyWatermarks(fresh, capacity, records, read);
}

const WatermarkRecord* Records(const BYTE* block) { return reinterpret_cast<const WatermarkRecord*>(block); }

// The list an order row's shared flag selects, with its count; none when not loaded.
const WatermarkRecord* ListOfRow(const Cache& c, const WatermarkOrderEntry& row, DWORD* count) {
  if (row.bPublic) {
    *count = c.work->nSharedWmks;
    return Records(c.native->pSharedWmks);
  }
  *count = c.work->nUserWmks;
  return Records(c.native->pUserWmks);
}

// Every field the two records show, the background, first-page and
// multi-stamp switches excepted.
bool SameWatermark(const WatermarkRecord& a, const WatermarkRecord& b) {
  return std::memcmp(a.szKey, b.szKey, sizeof a.szKey) == 0 &&
         std::memcmp(a.szWmkTitle, b.szWmkTitle, sizeof a.szWmkTitle) == 0 &&
         std::memcmp(a.szWmkStr, b.szWmkStr, sizeof a.szWmkStr) == 0 &&
         std::memcmp(a.szFontName, b.szFontName, sizeof a.szFontName) == 0 && a.nStyle == b.nStyle &&
         a.wSize == b.wSize && a.crColor == b.crColor && a.nAngle == b.nAngle && a.ptWmkPos.x == b.ptWmkPos.x &&
         a.ptWmkPos.y == b.ptWmkPos.y && a.ptStrPOS.x == b.ptStrPOS.x && a.ptStrPOS.y == b.ptStrPOS.y &&
         a.wFrame == b.wFrame;
}

// The sheet's watermark lists: what the printer and the user hold, read as a
// job reads them, without the records the watermark check refuses and their
// rows. The settings' list position is a row of the whole stored order (a
// job that never met a sheet reads it so); it becomes the same watermark's
// row of the sheet's order. A chosen watermark is looked for where the
// lists hold it now, as a job looks for it: one the lists no longer hold,
// or a refused record, switches the watermark off (it prints nothing), and
// the Stamp page says why.
void LoadWatermarkLists(Cache& c, OEMDEV* d) {
  auto lists = std::make_unique<StoredWatermarks>();
  ReadStoredWatermarks(c.printer, RegistryVendorName, c.printerName, c.driverName, lists.get());
  if (d && !c.native->pWmkOrder) {
    LONG stored = d->wWmkListPos;
    if (d->bWmk && lists->listed) {
      WatermarkRecord current;
      std::memcpy(&current, &d->WmkInfo, sizeof current);
      stored = FindChosenWatermarkRow(*lists, current, d->wWmkListPos);
    }
    const LONG row = stored >= 0 ? SoundWatermarkRow(*lists, DWORD(stored)) : -1;
    if (row >= 0) {
      d->wWmkListPos = WORD(row);
    } else {
      if (d->bWmk) (stored < 0 ? c.native->bWmkChosenGone : c.native->bWmkChosenDamaged) = true;
      d->bWmk = 0;
      d->wWmkListPos = 0;
    }
  }
  DropDamagedStoredWatermarks(lists.get());
  if (!c.native->pSharedWmks)
    c.work->nSharedWmks = LoadWatermarkBlock(c.native->pSharedWmks, c.work->nSharedWmks, kMaxSharedWatermarks,
                                             lists->shared, lists->sharedCount);
  if (!c.native->pUserWmks)
    c.work->nUserWmks = LoadWatermarkBlock(c.native->pUserWmks, c.work->nUserWmks, kMaxUserWatermarks, lists->user,
                                           lists->userCount);
  if (!c.native->pWmkOrder) {
    BYTE* block = static_cast<BYTE*>(LocalAlloc(LPTR, kMaxWatermarkOrder * sizeof(WatermarkOrderEntry)));
    if (block) {
      std::memcpy(block, lists->order, lists->orderCount * sizeof(WatermarkOrderEntry));
      c.work->nWmkOrder = lists->orderCount;
      c.native->pWmkOrder = block;
    }
  }
}

// The list to store in place of `stored`: the sheet's records, with the
// stored records the watermark check refuses kept where they stand. The
// sheet leaves those out of its lists (they cannot print), so no user of it
// deleted them; they stay for whoever can mend them. When the list is full,
// the user's records come first. The count of `out` (room for `capacity`).
DWORD KeepRefusedRecords(const WatermarkRecord* stored, DWORD storedCount, const WatermarkRecord* sheet,
                         DWORD sheetCount, WatermarkRecord* out, DWORD capacity) {
  if (sheetCount > capacity) sheetCount = capacity;
  DWORD room = capacity - sheetCount, n = 0, s = 0;
  for (DWORD i = 0; i < storedCount; ++i) {
    if (CheckWatermarkRecord(stored[i]) != WatermarkFault::None) {
      if (room == 0) continue;
      --room;
      out[n++] = stored[i];
    } else if (s < sheetCount) {
      out[n++] = sheet[s++];
    }
  }
  while (s < sheetCount) out[n++] = sheet[s++];
  return n;
}

// Writes the sheet's shared list over the printer's, refused records kept.
BOOL SaveSharedWatermarks(const Cache& c) {
  auto stored = std::make_unique<WatermarkRecord[]>(kMaxSharedWatermarks);
  auto merged = std::make_unique<WatermarkRecord[]>(kMaxSharedWatermarks);
  DWORD storedCount = 0;
  if (!ReadSharedWatermarkValues(c.printer, stored.get(), kMaxSharedWatermarks, &storedCount)) storedCount = 0;
  const DWORD n = KeepRefusedRecords(stored.get(), storedCount, Records(c.native->pSharedWmks), c.work->nSharedWmks,
                                     merged.get(), kMaxSharedWatermarks);
  return WriteSharedWatermarks(c.printerName, merged.get(), n);
}

// The same for the user's personal list.
BOOL SaveUserWatermarks(const Cache& c, LPCWSTR maker) {
  auto stored = std::make_unique<WatermarkRecord[]>(kMaxUserWatermarks);
  auto merged = std::make_unique<WatermarkRecord[]>(kMaxUserWatermarks);
  DWORD storedCount = 0;
  if (HKEY key = OpenWatermarkUserKey(maker, c.printerName, c.driverName, false, false)) {
    if (!ReadUserWatermarkValues(key, stored.get(), kMaxUserWatermarks, &storedCount)) storedCount = 0;
    RegCloseKey(key);
  }
  const DWORD n = KeepRefusedRecords(stored.get(), storedCount, Records(c.native->pUserWmks), c.work->nUserWmks,
                                     merged.get(), kMaxUserWatermarks);
  return WriteUserWatermarks(maker, c.printerName, c.driverName, merged.get(), n);
}

}  // namespace

// ---- load, save, free -------------------------------------------------------------------------

BOOL LoadSheetLists(const PROPSHEETPAGEW* page) {
  Cache c;
  if (!Open(page, c, true)) return FALSE;
  OEMDEV* d = Sheet_GetOEMDEV(page);
  const LPCWSTR maker = RegistryVendorName;

  if (!c.native->pFormList) {
    if (HostForms()) {
      FormFileList* list = FormList_Load(maker, c.printerName, c.driverName);
      c.native->pFormList = list;
      c.native->bFormListIsHost = true;
      // The shared folder's forms as the folder holds them now; the stored
      // positions count them first, so a chosen form is found again by the
      // file the stored list names for its position.
      SHORT* const chosen[2] = {d ? &d->nFormListPos : nullptr, d && d->bEnable2p ? &d->nFormListPos2p : nullptr};
      WCHAR paths[2][520] = {};
      for (int i = 0; i < 2; ++i)
        if (chosen[i] && !FormList_ReadStoredPath(list, *chosen[i], paths[i], 520)) paths[i][0] = 0;
      FormList_RescanShared(list, Sheet_GetDevOption(page));
      for (int i = 0; i < 2; ++i) {
        if (!chosen[i] || !paths[i][0]) continue;
        // A form the list no longer holds names a position past its end,
        // which the Stamp page corrects and tells the sheet of.
        const FormFileNode* node = FormList_FindListedPath(list, paths[i]);
        const LONG at = node ? FormList_IndexOf(list, node) : FormListCount(list);
        if (at >= 0 && at <= 0x7FFF) *chosen[i] = SHORT(at);
      }
      // An overlay that names no form any more is switched off.
      if (list && !FormList_GetFirst(list) && !FormList_GetFirstShared(list) && d && d->bOverlay) {
        d->bOverlay = 0;
        if (d->nOverlay_Switch_op == 2) d->nOverlay_Switch_op = 0;
      }
    } else {
      DevFormList* list = DevFormList_Load(maker, c.printerName, c.driverName);
      c.native->pFormList = list;
      if (list && !DevFormList_GetFirst(list) && d && d->bOverlay) {
        d->bOverlay = 0;
        std::memset(d->szOvlFname_PS, 0, sizeof d->szOvlFname_PS);
        Sheet_CallOptItemCallback(page, 6);
      }
    }
  }
  if (!c.native->pSharedWmks || !c.native->pUserWmks || !c.native->pWmkOrder) LoadWatermarkLists(c, d);
  for (int i = 0; i < kInterSheetListCount; ++i) {
    if (c.native->pInterSheetLists[i]) continue;
    c.native->pInterSheetLists[i] = LoadCurrentUserInterSheetList(maker, c.printerName, c.driverName, i + 1, 0);
    InterSheetList_SetDefaults(c.native->pInterSheetLists[i], i + 1);
  }
  for (int k = 0; k < 3; ++k) {
    if (c.native->pUserProfileLists[k]) continue;
    DWORD count = 0;
    kProfileReaders[k](c.printer, &c.native->pUserProfileLists[k], &count);
    c.work->UserProfileLists[k].count = count;
  }

  // The user's credentials from the per-user store, once per sheet (a sheet
  // that talked to its device has read them already); a store that does not
  // hold them all yet leaves the sheet's own values (the model's defaults)
  // rather than put built-in ones in their place. The output method stays the
  // one the settings carry, which the Basics page shows and checks. And the
  // middle server's last entries as the sheet's working copy.
  if (d && !c.work->bUserAuthLoaded) {
    auto stored = std::make_unique<OEMDEV>(*d);
    if (AuthReg_LoadUserSettings(c.printer, maker, stored.get(), GetDeviceDescription(), Sheet_GetDevOption(page),
                                 GetDeviceOptionTable())) {
      stored->nOutputMethod = d->nOutputMethod;
      *d = *stored;
    }
    SecureZero(stored.get(), sizeof(OEMDEV));
    c.work->bUserAuthLoaded = 1;
  }
  if (!c.work->bInterimUIChecked) {
    const DeviceDescription* model = GetDeviceDescription();
    DWORD count = 0;
    if (model && model->InterimAuthenticSetting && MidSvReg_GetInterimUI(c.printer, maker, c.work->InterimUI)) {
      MidSvReg_SetInterimUITmp(c.printer, maker, c.work->InterimUI);
      if (MidSvReg_GetUpdateCount(c.printer, maker, &count)) c.work->nInterimUpdateCount = count;
    }
    c.work->bInterimUIChecked = 1;
  }

  // Copy protect of a shared printer before Vista is made by the server's
  // EMF spooling, which cannot make the driver's second type of it.
  const DeviceDescription* desc = GetDeviceDescription();
  const DevOption* devOption = Sheet_GetDevOption(page);
  if (d && desc && Sheet_IsPropSheetData(page) && IsPrinterConnection(c.printer) && !IsVistaOrLater() &&
      desc->EMFSpool && devOption && devOption->EMFSpool && oemval::IsPasswordCopy(desc->CopyProtect, *d)) {
    d->bCopyProtect = 0;
    if (const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(page)) d->nCSE_CopyProtectOp = defaults->nCSE_CopyProtectOp;
  }
  return GetFixSetting(c.printer, &c.work->FixSetting);
}

void* GetSheetFormList(const PROPSHEETPAGEW* page) {
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (!native) return nullptr;
  if (!native->pFormList) LoadSheetLists(page);
  return native->pFormList;
}

BOOL SaveSheetLists(const PROPSHEETPAGEW* page) {
  Cache c;
  if (!Open(page, c, true)) return FALSE;
  const LPCWSTR maker = RegistryVendorName;
  bool ok = true;
  // The first failure's cause is the one reported: later writes (and the
  // calls between them) leave last errors of their own.
  DWORD firstError = ERROR_SUCCESS;
  auto note = [&](bool stored) {
    if (!stored && ok) firstError = GetLastError();
    ok &= stored;
  };
  if (c.native->pFormList)
    note(HostForms() ? FormList_Save(static_cast<FormFileList*>(c.native->pFormList)) != FALSE
                     : DevFormList_Save(static_cast<DevFormList*>(c.native->pFormList)) != FALSE);
  // A document sheet of a connection does not own the server's shared
  // watermarks; a user who does not administer the printer cannot write them.
  if (c.native->pSharedWmks && !(Sheet_IsDocumentMode(page) && IsPrinterConnection(c.printer)))
    note(SaveSharedWatermarks(c) != FALSE || GetLastError() == ERROR_ACCESS_DENIED);
  if (c.native->pUserWmks) note(SaveUserWatermarks(c, maker) != FALSE);
  if (c.native->pWmkOrder)
    note(WriteWatermarkOrder(maker, c.printerName, c.driverName,
                             reinterpret_cast<const WatermarkOrderEntry*>(c.native->pWmkOrder),
                             c.work->nWmkOrder) != FALSE);
  for (int i = 0; i < kInterSheetListCount; ++i)
    if (c.native->pInterSheetLists[i])
      note(SaveCurrentUserInterSheetList(maker, c.printerName, c.driverName, i + 1, c.native->pInterSheetLists[i]) !=
           FALSE);
  for (int k = 0; k < 3; ++k)
    if (c.native->pUserProfileLists[k])
      kProfileWriters[k](c.printer, c.native->pUserProfileLists[k], c.work->UserProfileLists[k].count);
  // The user's credentials and output method live in the per-user store, where
  // the next job reads them; a sheet that never read the store leaves it alone
  // rather than overwrite it with what its settings happened to hold.
  const OEMDEV* d = Sheet_GetOEMDEV(page);
  if (d && c.work->bUserAuthLoaded) note(AuthReg_SaveUserSettings(c.printer, maker, d) != FALSE);
  // The middle server's entries of this sheet, while they belong to the
  // server's current field list.
  const DeviceDescription* desc = GetDeviceDescription();
  DWORD count = 0;
  if (desc && desc->InterimAuthenticSetting &&
      IsInterServerAuth(desc, Sheet_GetDevOption(page), GetDeviceOptionTable()) &&
      MidSvReg_GetUpdateCount(c.printer, maker, &count) && count != 0 && count == c.work->nInterimUpdateCount) {
    note(MidSvReg_SetInterimUI(c.printer, maker, c.work->InterimUI) != FALSE);
    note(MidSvReg_SetInterimUITmp(c.printer, maker, c.work->InterimUI) != FALSE);
  }
  if (!ok) SetLastError(firstError);
  return ok ? TRUE : FALSE;
}

BOOL FreeSheetLists(const PROPSHEETPAGEW* page) {
  Cache c;
  if (!Open(page, c, false)) return FALSE;
  if (c.native->pFormList) {
    if (c.native->bFormListIsHost) FormList_Free(static_cast<FormFileList*>(c.native->pFormList));
    else DevFormList_Free(static_cast<DevFormList*>(c.native->pFormList));
    c.native->pFormList = nullptr;
    c.native->bFormListIsHost = false;
  }
  // The chosen forms were nodes of that list.
  c.native->pSelFormFront = c.native->pSelFormBack = nullptr;
  for (BYTE** block : {&c.native->pSharedWmks, &c.native->pUserWmks, &c.native->pWmkOrder}) {
    if (*block) LocalFree(*block);
    *block = nullptr;
  }
  c.work->nSharedWmks = c.work->nUserWmks = c.work->nWmkOrder = 0;
  for (InterSheetList*& list : c.native->pInterSheetLists) {
    FreeInterSheetList(list);
    list = nullptr;
  }
  for (int k = 0; k < 3; ++k) {
    if (c.native->pUserProfileLists[k]) LocalFree(c.native->pUserProfileLists[k]);
    c.native->pUserProfileLists[k] = nullptr;
    c.work->UserProfileLists[k].count = 0;
  }
  return FALSE;
}

// ---- replacing parts ----------------------------------------------------------------------------

void SetSheetFormList(const PROPSHEETPAGEW* page, const BYTE* entries, DWORD count) {
  Cache c;
  if (!Open(page, c, false) || !c.native->pFormList) return;
  if (!entries) count = 0;
  if (HostForms()) {
    auto* list = static_cast<FormFileList*>(c.native->pFormList);
    while (FormFileNode* node = FormList_GetFirst(list)) FormList_RemoveFile(list, node);
    for (DWORD i = 0; i < count; ++i) {
      WCHAR path[kSheetFormEntrySize / 2];
      std::memcpy(path, entries + i * kSheetFormEntrySize, sizeof path);
      path[519] = 0;
      FormList_AddFile(list, path);
    }
    return;
  }
  auto* list = static_cast<DevFormList*>(c.native->pFormList);
  while (DevFormNode* node = DevFormList_GetFirst(list)) DevFormList_Remove(list, node);
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* entry = entries + i * kSheetFormEntrySize;
    char name[41], display[64] = {};
    std::memcpy(name, entry, 41);
    name[40] = 0;
    std::memcpy(display, entry + 41, 63);
    LONG number = 0;
    std::memcpy(&number, entry + 108, sizeof number);
    if (DevFormNode* node = DevFormList_Add(list, name, number)) {
      std::memcpy(node->displayName, display, sizeof display);
      node->registered = 1;
    }
  }
}

void SetSheetSharedWatermarks(const PROPSHEETPAGEW* page, const WatermarkRecord* records, DWORD count) {
  Cache c;
  if (!Open(page, c, false) || !c.native->pSharedWmks) return;
  c.work->nSharedWmks = CopyWatermarks(c.native->pSharedWmks, kMaxSharedWatermarks, records, count);
}

void SetSheetUserWatermarks(const PROPSHEETPAGEW* page, const WatermarkRecord* records, DWORD count) {
  Cache c;
  if (!Open(page, c, false) || !c.native->pUserWmks) return;
  c.work->nUserWmks = CopyWatermarks(c.native->pUserWmks, kMaxUserWatermarks, records, count);
}

void SetSheetWatermarkOrder(const PROPSHEETPAGEW* page, const WatermarkOrderEntry* rows, DWORD count) {
  Cache c;
  if (!Open(page, c, false) || !c.native->pWmkOrder) return;
  if (!rows) count = 0;
  auto* order = reinterpret_cast<WatermarkOrderEntry*>(c.native->pWmkOrder);
  DWORD n = 0;
  for (DWORD i = 0; i < count && n < kMaxWatermarkOrder; ++i) {
    DWORD listCount = 0;
    const WatermarkRecord* list = ListOfRow(c, rows[i], &listCount);
    for (DWORD r = 0; list && r < listCount; ++r) {
      if (!WMOrder_IsSameWatermark(&rows[i], &list[r])) continue;
      order[n++] = rows[i];
      break;
    }
  }
  // Every watermark that no row names is appended, shared ones first. Each
  // record is tested by itself: duplicated rows must not hide another one.
  auto append = [&](const BYTE* block, DWORD listCount, BOOL shared) {
    for (DWORD r = 0; block && r < listCount && n < kMaxWatermarkOrder; ++r) {
      const WatermarkRecord& record = Records(block)[r];
      bool named = false;
      for (DWORD k = 0; k < n && !named; ++k)
        named = (order[k].bPublic != 0) == (shared != 0) && WMOrder_IsSameWatermark(&order[k], &record);
      if (!named) WMOrder_FromWatermark(&order[n++], &record, shared);
    }
  };
  append(c.native->pSharedWmks, c.work->nSharedWmks, TRUE);
  append(c.native->pUserWmks, c.work->nUserWmks, FALSE);
  c.work->nWmkOrder = n;
}

void SetSheetInterSheetLists(const PROPSHEETPAGEW* page, InterSheetList* const lists[10]) {
  Cache c;
  if (!lists || !Open(page, c, false)) return;
  for (int i = 0; i < kInterSheetListCount; ++i) {
    if (!lists[i]) continue;
    FreeInterSheetList(c.native->pInterSheetLists[i]);
    c.native->pInterSheetLists[i] = CopyInterSheetList(lists[i]);
  }
}

SheetWatermarks GetSheetWatermarks(const PROPSHEETPAGEW* page) {
  SheetWatermarks lists;
  Cache c;
  if (!Open(page, c, false)) return lists;
  // A damaged count never reaches past the blocks.
  auto capped = [](DWORD count, DWORD limit) { return count < limit ? count : limit; };
  if (c.native->pSharedWmks) {
    lists.shared = Records(c.native->pSharedWmks);
    lists.sharedCount = capped(c.work->nSharedWmks, kMaxSharedWatermarks);
  }
  if (c.native->pUserWmks) {
    lists.user = Records(c.native->pUserWmks);
    lists.userCount = capped(c.work->nUserWmks, kMaxUserWatermarks);
  }
  if (c.native->pWmkOrder) {
    lists.order = reinterpret_cast<const WatermarkOrderEntry*>(c.native->pWmkOrder);
    lists.orderCount = capped(c.work->nWmkOrder, kMaxWatermarkOrder);
  }
  return lists;
}

const WatermarkRecord* FindOrderedWatermark(const SheetWatermarks& lists, const WatermarkOrderEntry& row) {
  return FindOrderedWatermarkIn(row, lists.shared, lists.sharedCount, lists.user, lists.userCount);
}

// ---- the stored watermark ----------------------------------------------------------------------

void Wmk_CheckFontFace(WatermarkRecord* record) {
  if (!record) return;
  HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  WCHAR face[33] = {};
  std::memcpy(face, record->szFontName, sizeof record->szFontName);
  LOGFONTW found = {};
  const BOOL installed = dc && FindFontFace(dc, nullptr, face, 0, &found);
  if (dc) DeleteDC(dc);
  if (installed) return;
  std::memset(record->szFontName, 0, sizeof record->szFontName);
  std::memcpy(record->szFontName, u"Arial", sizeof u"Arial");
}

bool Wmk_SameTitleAndText(const WatermarkRecord& a, const WatermarkRecord& b) {
  return std::memcmp(a.szWmkTitle, b.szWmkTitle, sizeof a.szWmkTitle) == 0 &&
         std::memcmp(a.szWmkStr, b.szWmkStr, sizeof a.szWmkStr) == 0;
}

void Sheet_SyncWmkListPos(const PROPSHEETPAGEW* page, OEMDEV* d) {
  Cache c;
  if (!d || !Open(page, c, false) || !c.native->pWmkOrder) return;
  const auto* order = reinterpret_cast<const WatermarkOrderEntry*>(c.native->pWmkOrder);
  DWORD p = d->wWmkListPos;
  if (d->bWmk) {
    WatermarkRecord current;
    std::memcpy(&current, &d->WmkInfo, sizeof current);
    Wmk_CheckFontFace(&current);
    for (DWORD i = 0; i < c.work->nWmkOrder; ++i) {
      DWORD listCount = 0;
      const WatermarkRecord* list = ListOfRow(c, order[i], &listCount);
      for (DWORD r = 0; list && r < listCount; ++r) {
        if (!WMOrder_IsSameWatermark(&order[i], &list[r])) continue;
        WatermarkRecord candidate = list[r];
        Wmk_CheckFontFace(&candidate);
        if (!SameWatermark(current, candidate)) continue;
        d->wWmkListPos = static_cast<WORD>(i);
        std::memcpy(&d->WmkInfo, &current, sizeof current);
        return;
      }
    }
    // Settings (a favourite, an imported file) whose watermark the lists no
    // longer hold print none, as a job with them does; the Stamp page says so.
    bool listed = false;
    for (DWORD i = 0; i < c.work->nWmkOrder && !listed; ++i) {
      DWORD listCount = 0;
      const WatermarkRecord* list = ListOfRow(c, order[i], &listCount);
      for (DWORD r = 0; list && r < listCount && !listed; ++r)
        if (WMOrder_IsSameWatermark(&order[i], &list[r]) && IsChosenWatermark(list[r], current)) {
          listed = true;
          p = i;
        }
    }
    if (!listed && c.work->nWmkOrder != 0) {
      d->bWmk = 0;
      d->wWmkListPos = 0;
      c.native->bWmkChosenGone = true;
      return;
    }
  }
  if (c.work->nWmkOrder == 0) return;
  if (p >= c.work->nWmkOrder) p = 0;
  DWORD listCount = 0;
  const WatermarkRecord* list = ListOfRow(c, order[p], &listCount);
  for (DWORD r = 0; list && r < listCount; ++r) {
    if (!WMOrder_IsSameWatermark(&order[p], &list[r])) continue;
    d->wWmkListPos = static_cast<WORD>(p);
    // A record that already shows the row's name and text is that row's
    // watermark (the Stamp page's own test): replacing it would store a
    // change nobody made, so pressing OK on untouched settings stores them
    // as they were.
    if (Wmk_SameTitleAndText(d->WmkInfo, list[r])) return;
    std::memcpy(&d->WmkInfo, &list[r], sizeof(WatermarkRecord));
    WatermarkRecord checked;
    std::memcpy(&checked, &d->WmkInfo, sizeof checked);
    Wmk_CheckFontFace(&checked);
    std::memcpy(&d->WmkInfo, &checked, sizeof checked);
    return;
  }
}
