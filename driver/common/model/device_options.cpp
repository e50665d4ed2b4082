/*
 * Builds the table of installable options from a model's data file, fills the DevOption template
 * with the file's defaults, and answers from both what a DevOption holds and whether secure
 * printing is forced. LoadDeviceOptionTable reads the options and gets their values from
 * LoadDeviceOptionLists; a chosen value is then known just by its position in that list. Since
 * values dropped for a model shift the positions, a DevOption must be read with a table built for
 * the same description. The printer's fixed settings come in through GetFixSetting, and a fixed
 * output method outranks forced secure printing.
 */
#include "model/device_options.h"

#include <vlmplat/base.h>
#include <vlmplat/spooler.h>

#include <cstdio>
#include <cstring>

#include "model/option_lists_internal.h"
#include "model/option_records.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"

using namespace option_lists_detail;

// Values are written at `kept`, not at `i`, so a dropped one leaves no gap: of A,
// DevUserAuthentic_InterSV, B the last gets id 1 and, as the default, gives *outDefault 1.
// *outDefault is not touched when the entry has no default or the default was dropped, so the
// caller presets it.
OptionRecord* LoadDeviceOptionLists(LPCSTR keyword, DataFile* file, const DeviceDescription* desc,
                                    DWORD* outDefault) {
  ListEntry entry;
  if (!keyword || !OpenListEntry(file, keyword, sizeof(VpdElement), &entry)) return nullptr;
  // The file gives the default as an offset to an element, not as a position, so its key is read
  // first and compared with the values kept.
  char defaultKey[OPTION_KEYWORD_SIZE] = {};
  if (entry.list.defaultOffset != 0) {
    VpdElement element = {};
    DataFile_ReadElement(file, entry.list.defaultOffset, &element);
    ReadKeyword(file, element.keyOffset, defaultKey, sizeof defaultKey);
  }
  BYTE* rows = AllocRows(entry.count, sizeof(OptionRow144));
  if (!rows) return nullptr;
  bool interimServer = desc && desc->InterimAuthenticSetting != 0;
  bool fixSecureMode2 = desc && desc->FixSecurePrintMode == 2;
  DWORD kept = 0;
  for (DWORD i = 0; i < entry.count; ++i) {
    VpdElement element = {};
    DataFile_ReadElement(file, IndexAt(file, entry, i), &element);
    char key[OPTION_KEYWORD_SIZE];
    ReadKeyword(file, element.keyOffset, key, sizeof key);
    if (!interimServer && EqualsNoCase(keyword, "DevUserAuthentication") &&
        EqualsNoCase(key, "DevUserAuthentic_InterSV")) {
      continue;
    }
    // Outside mode 2 the loop drops all values of this option; the result is then a list with just
    // its closing row, not null, so LoadDeviceOptionTable carries on.
    if (!fixSecureMode2 && EqualsNoCase(keyword, "OpFixSecurePrint")) continue;
    auto* row = reinterpret_cast<OptionRow144*>(RowAt(rows, sizeof(OptionRow144), kept));
    row->head.rowSize = sizeof(OptionRow144);
    CopyText(row->head.keyword, sizeof row->head.keyword, key, sizeof key);
    row->head.id = static_cast<LONG>(kept);
    row->head.iconId = OPTION_ICON_WARNING;
    ReadDisplayText(file, element.textOffset, row->displayName, 48);
    if (outDefault && defaultKey[0] && EqualsNoCase(key, defaultKey)) *outDefault = kept;
    ++kept;
  }
  // Just the size is set here: the closing row's empty keyword has to come from zeroed memory, and
  // with nothing dropped the row lies at index entry.count, one past the rows asked for.
  RowAt(rows, sizeof(OptionRow144), kept)->rowSize = sizeof(OptionRow144);
  return reinterpret_cast<OptionRecord*>(rows);
}

// Also runs on a half-built table, where the zeroed rows after the failing one end the walk and
// the failing row passes a null list to FreeOptionList.
void FreeDeviceOptionTable(DeviceOptionTable* table) {
  if (!table) return;
  for (DeviceOptionRow* row = table; row->keyword[0]; ++row) FreeOptionList(row->values);
  HeapFree(GetProcessHeap(), 0, table);
}

DeviceOptionTable* LoadDeviceOptionTable(DataFile* file, const DeviceDescription* desc, DevOption* tmpl) {
  // Cleared before the first exit, and OptionCount is raised after the last row, so a null result
  // leaves the template with a count of 0.
  if (tmpl) {
    tmpl->OptionCount = 0;
    std::memset(tmpl->OptionIndex, 0, sizeof tmpl->OptionIndex);
  }
  ListEntry entry;
  if (!OpenListEntry(file, "DeviceOption", sizeof(DeviceOptionFileRecord), &entry)) return nullptr;
  // The extra row stays zeroed and closes the table by its empty keyword; without the zeroing, the
  // walks over the table would run past its end.
  auto* table = static_cast<DeviceOptionRow*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, (static_cast<SIZE_T>(entry.count) + 1) * sizeof(DeviceOptionRow)));
  if (!table) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A null value list can mean a missing entry or a failed allocation; a changed failure count
  // tells which it was.
  const DWORD failuresBefore = AllocationFailures();
  for (DWORD i = 0; i < entry.count; ++i) {
    DeviceOptionFileRecord rec = {};
    DataFile_ReadBytes(file, IndexAt(file, entry, i), sizeof rec, &rec);
    DeviceOptionRow& row = table[i];
    row.rowSize = DEVICE_OPTION_ROW_SIZE;
    ReadKeyword(file, rec.keyOffset, row.keyword, sizeof row.keyword);
    row.index = static_cast<LONG>(i);
    ReadDisplayText(file, rec.textOffset, row.displayName, 48);
    // Stays 0, the first value, when the option's entry names no default.
    DWORD defaultIndex = 0;
    row.values = LoadDeviceOptionLists(row.keyword, file, desc, &defaultIndex);
    // The value entries are part of the option's description: an option
    // without one makes the whole table unusable, as does no memory.
    if (!row.values) {
      FreeDeviceOptionTable(table);
      // Set after the freeing, so that those calls can't replace the error code.
      if (AllocationFailures() != failuresBefore) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // The DevOption keeps a value index for the first 64 options only; the
    // rows past them stay in the table without a stored value.
    if (tmpl && i < DEVOPTION_MAX_OPTIONS) tmpl->OptionIndex[i] = defaultIndex;
  }
  table[entry.count].rowSize = DEVICE_OPTION_ROW_SIZE;
  // With 70 options the table has 70 rows and the closing one, while OptionCount becomes 64.
  if (tmpl) tmpl->OptionCount = entry.count < DEVOPTION_MAX_OPTIONS ? entry.count : DEVOPTION_MAX_OPTIONS;
  return table;
}

int CountDeviceOptions(const DeviceOptionTable* table) {
  int n = 0;
  for (const DeviceOptionRow* row = table; row && row->keyword[0]; ++row) ++n;
  return n;
}

// Looser than IsDevOptionSet: an option found here under another letter case is not matched there.
const DeviceOptionRow* FindDeviceOption(const DeviceOptionTable* table, LPCSTR keyword) {
  if (!keyword) return nullptr;
  for (const DeviceOptionRow* row = table; row && row->keyword[0]; ++row) {
    if (EqualsNoCase(row->keyword, keyword)) return row;
  }
  return nullptr;
}

namespace {

// The id of the record at the entry's default offset, read as a record of
// `recordSize` bytes whose id lies at `idOffset`; false when the entry or its
// default is missing.
bool DefaultRecordId(DataFile* file, LPCSTR name, DWORD recordSize, DWORD idOffset, LONG* id) {
  ListEntry entry;
  // An offset of 0 stands for no default; *id then keeps its old value, so the media ids in
  // LoadDevOptionDefaults stay at the 0 they start with.
  if (!OpenListEntry(file, name, recordSize, &entry) || entry.list.defaultOffset == 0) return false;
  DWORD value = 0;
  DataFile_ReadDword(file, entry.list.defaultOffset + idOffset, &value);
  *id = static_cast<LONG>(value);
  return true;
}

}  // namespace

// Treats 0 in two ways: a paper or media id of 0 counts as not found and leaves the trays' field
// alone, while the default of a setting such as EMFSpool is stored even when it is 0. The same ids
// go into each tray.
void LoadDevOptionDefaults(DataFile* file, const DeviceDescription* desc, LPCSTR paperKey, DevOption* tmpl) {
  if (!file || !tmpl) return;
  LONG paper = 0, mediaType = 0, weight = 0, colour = 0, punched = 0;
  GetPaperSizeRecord(file, desc, paperKey, &paper, nullptr);
  DefaultRecordId(file, "MediaType", sizeof(VpdItemRecord), offsetof(VpdItemRecord, id), &mediaType);
  DefaultRecordId(file, "MediaWeight", sizeof(VpdOptionRecord), offsetof(VpdOptionRecord, id), &weight);
  DefaultRecordId(file, "MediaColor", sizeof(VpdOptionRecord), offsetof(VpdOptionRecord, id), &colour);
  DefaultRecordId(file, "MediaPrePunched", sizeof(VpdOptionRecord), offsetof(VpdOptionRecord, id), &punched);
  for (DevOptionTray& tray : tmpl->InTrayInfo) {
    if (paper) tray.paperId = static_cast<SHORT>(paper);
    if (mediaType) tray.mediaType = static_cast<SHORT>(mediaType);
    if (weight) tray.mediaWeight = static_cast<SHORT>(weight);
    if (colour) tray.mediaColor = static_cast<SHORT>(colour);
    if (punched) tray.prePunched = static_cast<BYTE>(punched);
  }
  // The five settings below are read with one record layout, so a single id offset serves them.
  const DWORD idAt = offsetof(TabPaperFileRecord, id);
  // Shared by the five settings; each store depends on a true result, so the id of one entry can't
  // slip into the next setting.
  LONG value = 0;
  if (DefaultRecordId(file, "AutoAcquisition", sizeof(TabPaperFileRecord), idAt, &value)) {
    tmpl->AutoAcquisition = static_cast<SHORT>(value);
  }
  if (DefaultRecordId(file, "EMFSpool", sizeof(TabPaperFileRecord), idAt, &value)) {
    tmpl->EMFSpool = static_cast<SHORT>(value);
  }
  if (DefaultRecordId(file, "EncryptionKey", sizeof(TabPaperFileRecord), idAt, &value)) {
    tmpl->EncryptionKey = static_cast<SHORT>(value);
  }
  if (DefaultRecordId(file, "ConfirmFaxNumber", sizeof(TabPaperFileRecord), idAt, &value)) {
    tmpl->ConfirmFaxNumber = static_cast<SHORT>(value);
  }
  if (desc && desc->Overlay_Shared == 1 &&
      DefaultRecordId(file, "Overlay_Shared", sizeof(TabPaperFileRecord), idAt, &value)) {
    tmpl->OverlayShared = static_cast<SHORT>(value);
  }
}

// Compares the value at the stored position, not a stored name. With OptionIndex 1 and the values
// Off, On, asking for On gives TRUE and asking for Off gives FALSE. A stored index past the end of
// the list matches no position and gives FALSE, as does a null table.
BOOL IsDevOptionSet(const DevOption* devOption, const DeviceOptionTable* table, LPCSTR option, LPCSTR value) {
  if (!devOption || !option || !value) return FALSE;
  for (const DeviceOptionRow* row = table; row && row->keyword[0]; ++row) {
    if (std::strcmp(row->keyword, option) != 0) continue;
    if (row->index < 0 || row->index >= DEVOPTION_MAX_OPTIONS) continue;
    DWORD current = devOption->OptionIndex[row->index];
    DWORD position = 0;
    for (const OptionRecord* v = row->values; v && v->keyword[0]; v = NextOptionRow(v), ++position) {
      if (position == current && std::strcmp(v->keyword, value) == 0) return TRUE;
    }
  }
  return FALSE;
}

// The text returned lies inside the table's value list, so it is gone once FreeDeviceOptionTable
// has run.
LPCSTR SelectedDeviceOption(const DeviceOptionRow* row, const DevOption* devOption) {
  if (!row || !devOption || row->index < 0 || row->index >= DEVOPTION_MAX_OPTIONS) return nullptr;
  const OptionRecord* value = OptionRowAt(row->values, int(devOption->OptionIndex[row->index]));
  return value ? value->keyword : nullptr;
}

// Dialog types 2 and 3 switch the weight off, but just type 3 does so for colour and pre-punched:
// with type 2 and the three model fields at 1, this gives 0 and the other two give 1. The model's
// field is returned as stored, so test for non-zero.
BOOL IsMediaWeightEnabled(const DeviceDescription* desc) {
  if (!desc || desc->Dlg_MediaType == 3 || desc->Dlg_MediaType == 2) return FALSE;
  return desc->MediaWeight;
}

BOOL IsMediaColorEnabled(const DeviceDescription* desc) {
  if (!desc || desc->Dlg_MediaType == 3) return FALSE;
  return desc->MediaColor;
}

BOOL IsMediaPrePunchedEnabled(const DeviceDescription* desc) {
  if (!desc || desc->Dlg_MediaType == 3) return FALSE;
  return desc->MediaPrePunched;
}

BOOL GetFixSetting(HANDLE printer, FixSettingRecord* out) {
  if (!out) return FALSE;
  std::memset(out, 0, sizeof *out);
  // An array, not a pointer to the literal, because GetPrinterDataW takes a non-const name.
  WCHAR name[] = u"DD-FixSetting";
  BYTE data[FIXSETTING_SIZE] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, name, &type, data, sizeof data, &needed) != ERROR_SUCCESS) return FALSE;
  // Longer data already fails the call above, as the buffer has just FIXSETTING_SIZE bytes; this
  // test turns away shorter data, which would leave the rest of the record zero.
  if (needed != FIXSETTING_SIZE) return FALSE;
  std::memcpy(out, data, sizeof data);
  return TRUE;
}

BOOL IsFixSettingKey(const FixSettingRecord* record, LPCSTR key) {
  if (!record || !key) return FALSE;
  // The count comes from the printer's stored data, so it is capped before it indexes the rows.
  DWORD rows = record->count < FIXSETTING_MAX_ROWS ? record->count : FIXSETTING_MAX_ROWS;
  for (DWORD i = 0; i < rows; ++i) {
    char rowKey[33];
    // Bounded by the field's own size, so a key that fills its field without a closing zero is not
    // read past its end.
    CopyText(rowKey, sizeof rowKey, record->rows[i].key, sizeof record->rows[i].key);
    if (EqualsNoCase(rowKey, key)) return TRUE;
  }
  return FALSE;
}

// Goes from name to list id to record value. A keyword whose row has id 3 gives kOutputProofPrint;
// a row with an id outside 1 to 5 gives -1, and later rows of the same name are not tried.
LONG FixedOutputMethodValue(const DeviceDescription* desc, LPCSTR keyword) {
  // The record's values of the list's methods, by the list's own ids.
  static constexpr struct {
    LONG listId;
    int value;
  } kMethods[] = {{1, oemval::kOutputNormal},
                  {2, oemval::kOutputSecurePrint},
                  {3, oemval::kOutputProofPrint},
                  {4, oemval::kOutputPrintHold},
                  {5, oemval::kOutputSaveBox}};
  if (!desc || !keyword) return -1;
  // Ends the walk after 256 rows even if no closing row turns up.
  int guard = 0;
  for (const OptionRecord* row = desc->OutputMethodList; row && row->keyword[0] && guard < 256;
       row = NextOptionRow(row), ++guard) {
    if (row->rowSize < sizeof(OptionRecord)) break;
    char name[OPTION_KEYWORD_SIZE + 1] = {};
    CopyText(name, sizeof name, row->keyword, OPTION_KEYWORD_SIZE);
    if (!EqualsNoCase(name, keyword)) continue;
    for (const auto& m : kMethods)
      if (m.listId == row->id) return m.value;
    return -1;
  }
  return -1;
}

// Rows are applied in order, so the last usable OutputMethod row wins; a method the model's list
// lacks leaves the block's own. The result comes from comparing the block with a copy taken first,
// so fixing a value it already had returns FALSE.
BOOL ApplyFixSettingRecord(const DeviceDescription* desc, const FixSettingRecord* record, OEMDEV* block) {
  if (!record || !block) return FALSE;
  const OEMDEV before = *block;
  const DWORD rows = record->count < FIXSETTING_MAX_ROWS ? record->count : FIXSETTING_MAX_ROWS;
  for (DWORD i = 0; i < rows; ++i) {
    char key[33], value[33];
    CopyText(key, sizeof key, record->rows[i].key, sizeof record->rows[i].key);
    CopyText(value, sizeof value, record->rows[i].value, sizeof record->rows[i].value);
    if (EqualsNoCase(key, "OutputMethod")) {
      const LONG method = FixedOutputMethodValue(desc, value);
      if (method >= 0) block->nOutputMethod = BYTE(method);
    } else if (EqualsNoCase(key, "SelectColor") && EqualsNoCase(value, "Grayscale")) {
      block->nColorMode = 1;  // "Grayscale" in the colour-mode table
    }
  }
  return std::memcmp(&before, block, sizeof before) != 0 ? TRUE : FALSE;
}

// Mode 2 depends on LoadDeviceOptionLists, which keeps the values of OpFixSecurePrint just for a
// description in mode 2; with a table built for another mode the list is empty and the answer is
// FALSE.
BOOL IsFixSecurePrint(const DeviceDescription* desc, const DevOption* devOption, const DeviceOptionTable* table) {
  if (!desc || !devOption) return FALSE;
  switch (desc->FixSecurePrintMode) {
    case 1:
      return devOption->FixSecurePrint == 1;
    case 2:
      return IsDevOptionSet(devOption, table, "OpFixSecurePrint", "EnaOpFixSecurePrint");
    default:
      return FALSE;
  }
}

// The key alone decides, whatever value stands beside it, even one FixedOutputMethodValue can't
// map. A null record has no key and leaves the decision to IsFixSecurePrint.
BOOL IsFixSecurePrintForRecord(const DeviceDescription* desc, const DevOption* devOption,
                               const DeviceOptionTable* table, const FixSettingRecord* record) {
  // An installer that fixed the output method has the last word on it.
  if (IsFixSettingKey(record, "OutputMethod")) return FALSE;
  return IsFixSecurePrint(desc, devOption, table);
}

// Printer data that is absent or of the wrong size counts as nothing fixed. The data is read anew
// on each call.
BOOL IsFixSecurePrintForPrinter(const DeviceDescription* desc, const DevOption* devOption,
                                const DeviceOptionTable* table, HANDLE printer) {
  FixSettingRecord record;
  if (GetFixSetting(printer, &record)) return IsFixSecurePrintForRecord(desc, devOption, table, &record);
  return IsFixSecurePrint(desc, devOption, table);
}

void DumpDeviceOptionTable(std::string& out, const DeviceOptionTable* table) {
  if (!table) {
    out += "DeviceOption: none\n";
    return;
  }
  char line[128];
  std::snprintf(line, sizeof line, "DeviceOption: %d options\n", CountDeviceOptions(table));
  out += line;
  for (const DeviceOptionRow* row = table; row->keyword[0]; ++row) {
    std::string name = std::string("  ") + row->keyword;
    DumpOptionList(out, name.c_str(), row->values);
  }
}
