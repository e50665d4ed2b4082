/*
 * Holds, for each sheet, the rows that the header/footer and copy protection editors offer, and
 * lays the names a device reports over them. Lists creates the block on first use in the sheet's
 * native work area and fills it from the localised tables. The fetch functions query the device,
 * put the rows back to their start-up values and merge the answer. Callers get pointers into that
 * block, so a later fetch changes the rows they already hold. Date and time texts for stamps and a
 * password length check are here as well.
 */
#include "sheetui/stampedit/stamp_lists.h"

#include <dialog_ids.h>

#include <cstddef>
#include <cstring>
#include <iterator>

#include "device/bidi/bidi_front.h"
#include "outside/qapi_records.h"
#include "records/oemdev.h"
#include "records/sheet_context.h"
#include "sheetui/pagekit/option_controls.h"
#include "cipher/secure.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/marked_combo.h"
#include "uikit/uictl/uictl.h"

namespace {

// The sheet's block: the parsed device settings, the device-setting rows and
// both string tables, each with the start-up rows it is put back from.
// (The 145-byte rows come last, so the others stay aligned.)
struct StampSheetLists {
  // FALSE in the zeroed new block; set once the rows have been copied, so later calls keep the
  // merged device names.
  BOOL ready;
  DeviceHeaderFooter settings[kHFDeviceRows];
  CopyProtectRow cpStrings[kCopyProtectStringRows];
  CopyProtectRow csStrings[kCopyProtectStringRows];
  // One row more than `settings`, for the empty row that ends the list; hfRows[i] and settings[i]
  // describe the same device entry.
  HFDeviceRow hfRows[kHFDeviceRows + 1];
};

template <typename Row>
const Row* TableRows(const char* name) {
  // The cast is valid only if the table's kind and row size both fit `Row`; otherwise the caller
  // sees a missing table.
  const LocalizedTable* t = FindLocalizedTable(name);
  return t && t->kind == TableKind::Options && t->rowSize == sizeof(Row) ? reinterpret_cast<const Row*>(t->rows)
                                                                          : nullptr;
}

// Copies the localised rows (up to `capacity` - 1 of them) and ends the copy.
template <typename Row>
void CopyRows(const char* table, Row* out, int capacity) {
  // Provides the end row: the loop fills at most `capacity` - 1 rows, and a row with an empty
  // keyword stops every reader. A missing table gives an empty list.
  std::memset(out, 0, sizeof(Row) * size_t(capacity));
  const Row* rows = TableRows<Row>(table);
  for (int i = 0; rows && i < capacity - 1 && rows[i].head.keyword[0]; ++i) out[i] = rows[i];
}

StampSheetLists* Lists(const PROPSHEETPAGEW* page) {
  // The stand-in context of a window without a sheet keeps nothing.
  UIWorkAreaNative* native = page && !Sheet_IsPlaceholder(page) ? Sheet_GetWorkAreaNative(page) : nullptr;
  if (!native) return nullptr;
  // GPTR zeroes the block, which leaves `ready` FALSE and triggers the filling below. A failed
  // allocation returns null and is tried again on the next call.
  if (!native->pStampLists) native->pStampLists = GlobalAlloc(GPTR, sizeof(StampSheetLists));
  auto* lists = static_cast<StampSheetLists*>(native->pStampLists);
  if (lists && !lists->ready) {
    CopyRows("HFE_SelectDevSetting", lists->hfRows, kHFDeviceRows + 1);
    CopyRows("CPE_String", lists->cpStrings, kCopyProtectStringRows);
    CopyRows("CSE_String", lists->csStrings, kCopyProtectStringRows);
    lists->ready = TRUE;
  }
  return lists;
}

// The UTF-8 text of a device field of N bytes, which need not be ended,
// widened into `out` (at most capacity - 1 characters).
template <size_t N>
void WidenField(const char (&field)[N], LPWSTR out, int capacity) {
  const size_t length = strnlen(field, N);
  out[0] = 0;
  if (length == 0 || capacity <= 1) return;
  // Widened whole (N bytes never make more than N units), then cut: a
  // conversion into a buffer too small gives nothing at all.
  WCHAR wide[N + 1];
  const int n = MultiByteToWideChar(CP_UTF8, 0, field, int(length), wide, int(N));
  // With a capacity of 32, a result of 40 units is cut to 31 plus the terminator. A failed
  // conversion returns 0 and gives an empty text.
  const int kept = n < 0 ? 0 : n < capacity - 1 ? n : capacity - 1;
  std::memcpy(out, wide, sizeof(WCHAR) * size_t(kept));
  out[kept] = 0;
}

template <size_t N>
bool FieldIs(const char (&field)[N], const char* text) {
  // Comparing the lengths first keeps "Date10" from matching "Date1", and strnlen copes with a
  // field that has no terminator.
  return strnlen(field, N) == std::strlen(text) && std::memcmp(field, text, std::strlen(text)) == 0;
}

// The id is the position in the list, so "Date3" gives 2. An unknown name gives 0, the same as
// "Date1".
SHORT DateId(const char (&field)[32]) {
  static const char* const kDates[] = {"Date1", "Date2", "Date3", "Date4", "Date5"};
  for (SHORT i = 0; i < 5; ++i)
    if (FieldIs(field, kDates[i])) return i;
  return 0;
}

// Counts from 1, unlike DateId; 0 stands for no known time, for which HF_FormatDateTime writes the
// date alone.
SHORT TimeId(const char (&field)[32]) {
  if (FieldIs(field, "Time1")) return 1;
  if (FieldIs(field, "Time2")) return 2;
  return 0;
}

const OptionRow144* FindRow(const char* table, LONG id) {
  for (const OptionRow144* row = TableRows<OptionRow144>(table); row && row->head.keyword[0]; ++row)
    if (row->head.id == id) return row;
  return nullptr;
}

// `units` bounds the source, which may lack a terminator; `capacity` must be at least 1 for the
// closing zero.
void CopyName(LPWSTR out, int capacity, LPCWSTR text, int units) {
  int n = 0;
  for (; n < capacity - 1 && n < units && text[n]; ++n) out[n] = text[n];
  out[n] = 0;
}

}  // namespace

void TrimOuterChars(LPCWSTR name, LPWSTR out, int capacity) {
  if (!out || capacity <= 0) return;
  out[0] = 0;
  const int length = name ? lstrlenW(name) : 0;
  if (length < 2) return;
  // Drops the first and last character, whatever they are: "[abc]" becomes "abc", and a
  // two-character name becomes empty.
  CopyName(out, capacity, name + 1, length - 2);
}

BOOL StampDateTimeText(LONG dateId, BOOL timeOn, LONG timeId, LPWSTR out, int capacity) {
  const OptionRow144* date = FindRow("DateFormat", dateId);
  const OptionRow144* time = FindRow("TimeFormat", timeId);
  // Both rows must exist even when the time is off, so an unknown timeId fails here regardless of
  // `timeOn`.
  if (!date || !time || !out || capacity <= 0) return FALSE;
  // Each part has at most kDateTimeTextUnits - 1 characters, so both fit together with the blank
  // and the terminator.
  WCHAR text[kDateTimeTextUnits * 2 + 2] = {};
  TrimOuterChars(date->displayName, text, kDateTimeTextUnits);
  if (timeOn) {
    WCHAR part[kDateTimeTextUnits] = {};
    TrimOuterChars(time->displayName, part, kDateTimeTextUnits);
    lstrcatW(text, u" ");
    lstrcatW(text, part);
  }
  // A larger `capacity` does not lengthen the result: it stays within kDateTimeTextUnits,
  // terminator included.
  CopyName(out, capacity < kDateTimeTextUnits ? capacity : kDateTimeTextUnits, text, kDateTimeTextUnits * 2);
  return TRUE;
}

void HF_FormatDateTime(LONG dateId, LPWSTR out, LONG timeId) {
  if (!out) return;
  // Emptied first, so an unknown date or time id leaves an empty text. `out` must have room for
  // kDateTimeTextUnits characters.
  out[0] = 0;
  const OptionRow144* date = FindRow("DateFormat", dateId);
  if (!date) return;
  // Handled apart because StampDateTimeText would demand a row for the time id as well.
  if (timeId == 0) {
    WCHAR text[kDateTimeTextUnits] = {};
    TrimOuterChars(date->displayName, text, kDateTimeTextUnits);
    lstrcpynW(out, text, kDateTimeTextUnits);
    return;
  }
  StampDateTimeText(dateId, TRUE, timeId, out, kDateTimeTextUnits);
}

void HF_ParseDeviceEntry(const DevHeaderFooterEntry& e, DeviceHeaderFooter* out) {
  std::memset(out, 0, sizeof *out);
  out->inUse = 1;
  WidenField(e.name, out->name, 32);
  out->dateFormat = DateId(e.dateFormat);
  out->timeFormat = TimeId(e.timeFormat);
  WidenField(e.headerText, out->header, 128);
  WidenField(e.footerText, out->footer, 128);
  for (int i = 0; i < 4; ++i) {
    out->headerSwitches[i] = DevHeaderFooterSwitchOn(e.headerSwitches[i]) ? 1 : 0;
    out->footerSwitches[i] = DevHeaderFooterSwitchOn(e.footerSwitches[i]) ? 1 : 0;
  }
}

int HF_ParseDeviceList(const BYTE* buffer, DWORD size, DeviceHeaderFooter* table, const HFDeviceRow* startRows,
                       HFDeviceRow* rows, int rowCount, BOOL* empty) {
  // Names and device marks go back to their start-up values before the buffer is looked at. An
  // entry the device no longer reports thus loses its old name, even when there is no buffer.
  for (int i = 0; rows && startRows && i < rowCount; ++i) {
    std::memcpy(rows[i].displayName, startRows[i].displayName, sizeof rows[i].displayName);
    rows[i].fromDevice = startRows[i].fromDevice;
  }
  if (empty) *empty = TRUE;
  if (!buffer || size < offsetof(DevHeaderFooterList, entries)) return 0;
  SHORT reported = 0;
  // Copied bytewise because the raw buffer promises no alignment; the entries below are read the
  // same way.
  std::memcpy(&reported, buffer, sizeof reported);
  if (empty) *empty = reported <= 0;
  // Counts only entries that lie completely in the buffer. If the device reports 5 but the bytes
  // hold 3, only 3 are read; the table's size is a further limit.
  const DWORD inBuffer = (size - DWORD(offsetof(DevHeaderFooterList, entries))) / sizeof(DevHeaderFooterEntry);
  int count = reported < 0 ? 0 : reported;
  if (count > kHFDeviceRows) count = kHFDeviceRows;
  if (DWORD(count) > inBuffer) count = int(inBuffer);
  for (int i = 0; i < count; ++i) {
    DevHeaderFooterEntry entry;
    std::memcpy(&entry, buffer + offsetof(DevHeaderFooterList, entries) + size_t(i) * sizeof entry, sizeof entry);
    DeviceHeaderFooter& setting = table[i];
    std::memset(&setting, 0, sizeof setting);
    // An entry that is switched off leaves a zeroed setting and its start-up row, yet still counts
    // in the result, so indexes keep matching the device's order.
    if (!DevHeaderFooterSwitchOn(entry.state)) continue;
    HF_ParseDeviceEntry(entry, &setting);
    if (rows && i < rowCount) {
      WCHAR name[48] = {};
      WidenField(entry.name, name, 48);
      std::memcpy(rows[i].displayName, name, sizeof name);
      rows[i].fromDevice = 1;
    }
  }
  return count;
}

void HF_LoadDeviceSettings(LPVOID, const PROPSHEETPAGEW* page) {
  UIWorkArea* work = page ? Sheet_GetWorkArea(page) : nullptr;
  UIWorkAreaNative* native = page ? Sheet_GetWorkAreaNative(page) : nullptr;
  StampSheetLists* lists = Lists(page);
  // Until a list has been acquired, the rows and settings stay as they are.
  if (!work || !native || !lists || !native->pDevHeaderFooter || !work->bDevHeaderFooterAcquired) return;
  // Read afresh from the table because lists->hfRows may already carry names from an earlier
  // fetch.
  HFDeviceRow start[kHFDeviceRows + 1];
  CopyRows("HFE_SelectDevSetting", start, kHFDeviceRows + 1);
  std::memset(lists->settings, 0, sizeof lists->settings);
  BOOL empty = TRUE;
  HF_ParseDeviceList(native->pDevHeaderFooter, work->nDevHeaderFooterSize, lists->settings, start, lists->hfRows,
                     kHFDeviceRows, &empty);
  work->bDevHeaderFooterEmpty = empty;
}

BOOL HFList_Fetch(HWND owner, const PROPSHEETPAGEW* page, BOOL report) {
  UIWorkArea* work = page ? Sheet_GetWorkArea(page) : nullptr;
  UIWorkAreaNative* native = page ? Sheet_GetWorkAreaNative(page) : nullptr;
  if (!work || !native) return FALSE;
  auto* session = static_cast<QapiComRecord*>(native->pDeviceSession);
  const auto fetch = report ? Bidi_RefreshHeaderFooterList : Bidi_GetHeaderFooterList;
  const BOOL ok = fetch(owner, Sheet_GetPrinter(page), session, Sheet_GetDevOption(page), Sheet_GetOEMDEV(page), work,
                        native);
  // Set on success and not cleared on failure, so after a failed query a list acquired earlier is
  // still loaded.
  if (ok) work->bDevHeaderFooterAcquired = 1;
  HF_LoadDeviceSettings(nullptr, page);
  return ok;
}

const HFDeviceRow* HF_DeviceRows(const PROPSHEETPAGEW* page) {
  StampSheetLists* lists = Lists(page);
  return lists ? lists->hfRows : nullptr;
}

const DeviceHeaderFooter* HF_DeviceSettings(const PROPSHEETPAGEW* page) {
  StampSheetLists* lists = Lists(page);
  return lists ? lists->settings : nullptr;
}

// The editors' combos draw these rows with the shared marked-row painter.
static_assert(offsetof(HFDeviceRow, displayName) == offsetof(MarkedOptionRow, displayName) &&
              offsetof(HFDeviceRow, fromDevice) == offsetof(MarkedOptionRow, deviceMark));

void HF_FillDeviceSettingCombo(HWND dialog, int combo, const PROPSHEETPAGEW* page, LONG chosen) {
  if (!GetDlgItem(dialog, combo)) return;
  ComboResetContent(dialog, combo);
  // Without a block for the sheet there are no rows, and the combo stays empty.
  for (const HFDeviceRow* row = HF_DeviceRows(page); row && row->head.keyword[0]; ++row)
    ComboAddMarkedRow(dialog, combo, row);
  PageKit_SelectId(dialog, combo, chosen);
}

void CopyProtect_MergeDeviceStrings(const CopyProtectRow* startRows, const CopyProtectList* record,
                                    CopyProtectRow* table, int rowCount) {
  if (!table || rowCount <= 0) return;
  // Undoes earlier merges, so a string that is no longer registered gets its start-up name and
  // `defined` value back.
  for (int i = 0; startRows && i < rowCount; ++i) {
    std::memcpy(table[i].displayName, startRows[i].displayName, sizeof table[i].displayName);
    table[i].defined = startRows[i].defined;
  }
  if (!record) return;
  int count = record->count < 0 ? 0 : record->count;
  if (count > 8) count = 8;
  for (int e = 0; e < count; ++e) {
    const CopyProtectEntry& entry = record->entries[e];
    if (!entry.registered || entry.slot < 1 || entry.slot > 8) continue;
    int slot = 0;
    for (int i = 0; i < rowCount && table[i].head.keyword[0]; ++i) {
      // A slot is not a row index: it counts, from 1, only the rows marked deviceRegistered. With
      // marks 0, 1, 1, slot 2 names the third row.
      if (!table[i].deviceRegistered || ++slot != entry.slot) continue;
      WCHAR name[32] = {};
      WidenField(entry.name, name, 32);
      std::memset(table[i].displayName, 0, sizeof table[i].displayName);
      std::memcpy(table[i].displayName, name, sizeof name);
      table[i].defined = 1;
      break;
    }
  }
}

const CopyProtectRow* CopyProtect_SheetStrings(const PROPSHEETPAGEW* page, BOOL copySecurity) {
  StampSheetLists* lists = Lists(page);
  return lists ? (copySecurity ? lists->csStrings : lists->cpStrings) : nullptr;
}

BOOL CopyProtect_FetchDeviceStrings(HWND owner, const PROPSHEETPAGEW* page, BOOL report) {
  UIWorkArea* work = page ? Sheet_GetWorkArea(page) : nullptr;
  UIWorkAreaNative* native = page ? Sheet_GetWorkAreaNative(page) : nullptr;
  StampSheetLists* lists = Lists(page);
  if (!work || !native || !lists) return FALSE;
  CopyProtectList record;
  // Zeroed so that a fetch that fills in nothing merges no entries; both tables then return to
  // their start-up names, as the merge runs whatever `ok` says.
  std::memset(&record, 0, sizeof record);
  auto* session = static_cast<QapiComRecord*>(native->pDeviceSession);
  const auto fetch = report ? Bidi_RefreshCopyProtectStrings : Bidi_GetCopyProtectStrings;
  const BOOL ok = fetch(owner, Sheet_GetPrinter(page), session, Sheet_GetDevOption(page), Sheet_GetOEMDEV(page), work,
                        &record);
  CopyProtectRow start[kCopyProtectStringRows];
  CopyRows("CPE_String", start, kCopyProtectStringRows);
  // The last row is left out because it is the end row CopyRows keeps empty.
  CopyProtect_MergeDeviceStrings(start, &record, lists->cpStrings, kCopyProtectStringRows - 1);
  CopyRows("CSE_String", start, kCopyProtectStringRows);
  CopyProtect_MergeDeviceStrings(start, &record, lists->csStrings, kCopyProtectStringRows - 1);
  return ok;
}

void CopyProtect_FetchWhenAutomatic(HWND owner, const PROPSHEETPAGEW* page) {
  const DevOption* option = page ? Sheet_GetDevOption(page) : nullptr;
  if (!option || !option->AutoAcquisition) return;
  // The query may keep the user waiting, so the wait cursor is shown and the previous one put back
  // afterwards.
  const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  CopyProtect_FetchDeviceStrings(owner, page, FALSE);
  SetCursor(previous);
}

BOOL CopySecurity_PasswordTooShort(const PROPSHEETPAGEW* page) {
  const OEMDEV* d = page ? Sheet_GetOEMDEV(page) : nullptr;
  const FieldRule* rule = FindFieldRule(ctl::kCSPasswordEdit);
  // Without settings or a rule for the edit there is nothing to measure against, and the password
  // does not count as too short.
  if (!d || !rule) return FALSE;
  WCHAR clear[sizeof d->szCopyPass] = {};
  DecryptPasswordToWide(Sheet_GetPrinter(page), d->szCopyPass, d->wCopyPassLen, sizeof d->szCopyPass, clear);
  const LONG length = lstrlenW(clear);
  // The length is taken before the clear text is wiped, and only that number is used afterwards.
  SecureZero(clear, sizeof clear);
  return length < rule->minLength;
}
