// CreateDeviceDescription and DestroyDeviceDescription: the model record from
// VLMDRVXD.VPD, step by step; each step stops at its first missing piece and
// leaves its defaults. Memory that runs out fails the whole build: a list left
// empty for want of memory would read as a model without those options.
#include "model/device_description.h"

#include "datafile/datafile.h"
#include "model/file_access.h"
#include "model/list_fields.h"
#include "model/option_lists.h"
#include "model/option_lists_internal.h"
#include "model/switches.h"
#include "model/trays.h"

#include <vlmplat/base.h>

#include <cstring>

using model_io::EqualsNoCase;

namespace {

// A machine record is a 32-byte name, a 4-byte item count and a 4-byte offset of the items; an
// item is a 32-byte key followed by a 128-byte value.
constexpr DWORD kMachineRecordSize = 40;
constexpr DWORD kMachineItemSize = 160;

// Callers rely on the zeroed memory for the empty rows that close their lists. A size of 0 or
// above 0x7FFFFFFF returns null without being counted; only a refusal by the heap is noted, and
// CreateDeviceDescription turns that count into a failed build.
void* HeapZeroAlloc(ULONGLONG bytes) {
  if (bytes == 0 || bytes > 0x7FFFFFFFull) return nullptr;
  void* p = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(bytes));
  if (p == nullptr) option_lists_detail::NoteAllocationFailure();
  return p;
}

void HeapRelease(void* p) {
  if (p != nullptr) HeapFree(GetProcessHeap(), 0, p);
}

// Keeps the low 16 bits and reads them as signed: 70000 becomes 4464 and 40000 becomes -25536.
SHORT Low16(LONG v) { return static_cast<SHORT>(static_cast<WORD>(static_cast<DWORD>(v) & 0xFFFF)); }

// {maximum, minimum} of a range entry; false when the entry or its block is missing.
bool ReadMaxMin(DataFile* file, const char* name, LONG* maximum, LONG* minimum) {
  // The outputs are written only on success. Callers depend on this to keep a default they stored
  // beforehand. The third value of the range is read but not handed on.
  LONG values[3] = {0, 0, 0};
  if (!model_io::ReadRange(file, model_io::FindEntry(file, name), values)) return false;
  *maximum = values[0];
  *minimum = values[1];
  return true;
}

// {firstLow, firstHigh} of a range entry (the long-length and large paper limits).
bool ReadFirstSet(DataFile* file, const char* name, LONG* low, LONG* high) {
  DWORD entry = model_io::FindEntry(file, name);
  // The sum is formed in 64 bits so that an entry offset near the top of the 32-bit range cannot
  // wrap and pass the check. Once it has passed, the 32-bit addition in the read below cannot wrap
  // either.
  if (entry == 0 || static_cast<ULONGLONG>(entry) + VPD_RANGE_BLOCK_OFFSET >= model_io::FileSize(file)) return false;
  LONG pair[2] = {0, 0};
  if (!model_io::ReadAt(file, entry + VPD_RANGE_BLOCK_OFFSET, pair, sizeof pair)) return false;
  *low = pair[0];
  *high = pair[1];
  return true;
}

// Each pair is stored only when its entry could be read, so the fields of an absent entry keep the
// zeros of the fresh record. Mind the argument order: ReadMaxMin delivers the maximum first,
// ReadFirstSet the low limit first.
void LoadFirstRanges(DeviceDescription* d, DataFile* file) {
  LONG maximum = 0, minimum = 0;
  if (ReadMaxMin(file, "Copies", &maximum, &minimum)) {
    d->CopiesMax = Low16(maximum);
    d->CopiesMin = Low16(minimum);
  }
  if (ReadMaxMin(file, "UserPaper_Width", &maximum, &minimum)) {
    d->UserPaperWidthMin = Low16(minimum);
    d->UserPaperWidthMax = Low16(maximum);
  }
  if (ReadMaxMin(file, "UserPaper_Length", &maximum, &minimum)) {
    d->UserPaperLengthMin = Low16(minimum);
    d->UserPaperLengthMax = Low16(maximum);
  }
  LONG low = 0, high = 0;
  if (ReadFirstSet(file, "UserLongLengthPaper_Width", &low, &high)) {
    d->LongLengthWidthMin = Low16(low);
    d->LongLengthWidthMax = Low16(high);
  }
  if (ReadFirstSet(file, "UserLongLengthPaper_Length", &low, &high)) {
    d->LongLengthLengthMin = Low16(low);
    d->LongLengthLengthMax = Low16(high);
  }
  if (ReadFirstSet(file, "UserLargePaper_Width", &low, &high)) {
    d->LargePaperWidthMin = Low16(low);
    d->LargePaperWidthMax = Low16(high);
  }
  if (ReadFirstSet(file, "UserLargePaper_Length", &low, &high)) {
    d->LargePaperLengthMin = Low16(low);
    d->LargePaperLengthMax = Low16(high);
  }
  if (ReadMaxMin(file, "NME_StartNumber", &maximum, &minimum)) {
    d->NMEStartNumberMax = Low16(maximum);
    d->NMEStartNumberMin = Low16(minimum);
  }
}

void LoadDevInfo(DeviceDescription* d, DataFile* file) {
  // Set before the rows are read, so the value holds when DevInfo or its dmColor row is absent.
  d->DmColor = 1;
  // Every row is compared with the known keys, so the order of rows in the file does not matter, a
  // repeated key takes its last value and an unknown key is ignored.
  model_io::ForEachKeyValueRow(file, "DevInfo", 64, [&](const char* key, const char* value) {
    if (EqualsNoCase(key, "PrintRatePPM")) {
      d->PrintRatePPM = DataFile_ParseInt(value);
    } else if (EqualsNoCase(key, "PrintRate")) {
      d->PrintRate = DataFile_ParseInt(value);
    } else if (EqualsNoCase(key, "PrintRateUnit")) {
      // An unrecognised unit counts as 1; the field stays 0 only when the row is absent.
      d->PrintRateUnit = EqualsNoCase(value, "CPS") ? 2 : EqualsNoCase(value, "LPM") ? 3 : EqualsNoCase(value, "IPM") ? 4 : 1;
    } else if (EqualsNoCase(key, "MachineEncryption")) {
      // Any value but AES gives 2, an empty one included, which keeps 0 free to mean that the file
      // has no such row.
      d->MachineEncryption = EqualsNoCase(value, "AES") ? 1 : 2;
    } else if (EqualsNoCase(key, "dmColor")) {
      d->DmColor = EqualsNoCase(value, "UI_SelectColor") ? 3 : EqualsNoCase(value, "DMCOLOR_MONOCHROME") ? 2 : 1;
    } else if (EqualsNoCase(key, "Staple")) {
      d->DevStaple = EqualsNoCase(value, "TRUE") ? 1 : 0;
    } else if (EqualsNoCase(key, "ColorDevice")) {
      d->ColorDevice = EqualsNoCase(value, "TRUE") ? 1 : 0;
    } else if (EqualsNoCase(key, "PDLType")) {
      // Both start at 0, so a number the parser does not fill in is stored as 0.
      WORD pdlClass = 0, revision = 0;
      DataFile_ParseTwoNumbers(value, &pdlClass, &revision);
      d->PDLClass = static_cast<SHORT>(pdlClass);
      d->PDLRevision = static_cast<SHORT>(revision);
    } else if (EqualsNoCase(key, "PrintableWidth")) {
      d->PrintableWidth = DataFile_ParseInt(value);
    }
  });
}

// One machine of "MachineInfo": its name and its items, each bounded by the
// file. `itemBudget` is what the file can hold for all machines together, so
// machines that share one item array cannot multiply the memory used.
void LoadMachine(DataFile* file, DWORD recordOffset, MachineRow* row, DWORD* itemBudget) {
  // Zeroed first because the result of the read is not checked: bytes left unwritten count as an
  // empty name, no items and offset 0.
  BYTE record[kMachineRecordSize] = {};
  model_io::ReadAt(file, recordOffset, record, sizeof record);
  model_io::CopyField(row->name, sizeof row->name, reinterpret_cast<const char*>(record), 32);
  DWORD fileCount = 0, itemsOffset = 0;
  // The numbers are copied out with memcpy because a byte array is not guaranteed to be aligned
  // for a DWORD.
  std::memcpy(&fileCount, record + 32, 4);
  std::memcpy(&itemsOffset, record + 36, 4);
  DWORD count = model_io::BoundCount(file, itemsOffset, fileCount, kMachineItemSize);
  // The budget shrinks from machine to machine. A file of 16000 bytes starts with 16000 / 160 + 1
  // = 101 items; if the first machine takes 60, a second one that also lists 60 gets 41.
  if (count > *itemBudget) count = *itemBudget;
  *itemBudget -= count;
  // One item more than was read is allocated and stays zeroed as the closing empty item, so 3
  // items in the file give an itemCount of 4.
  row->itemCount = static_cast<LONG>(count + 1);
  row->items = static_cast<MachineItem*>(HeapZeroAlloc(static_cast<ULONGLONG>(count + 1) * sizeof(MachineItem)));
  if (row->items == nullptr) return;  // counted: the build fails
  for (DWORD i = 0; i < count; ++i) {
    char item[kMachineItemSize] = {};
    model_io::ReadAt(file, itemsOffset + i * kMachineItemSize, item, sizeof item);
    model_io::CopyField(row->items[i].key, sizeof row->items[i].key, item, 32);
    model_io::CopyField(row->items[i].value, sizeof row->items[i].value, item + 32, 128);
  }
}

// The list is reached in two steps: the header leads to an array of 32-bit offsets, and each
// offset leads to one machine record, which LoadMachine reads.
void LoadMachineInfo(DeviceDescription* d, DataFile* file) {
  DWORD entry = model_io::FindEntry(file, "MachineInfo");
  model_io::ListHeader list;
  if (!model_io::ReadListHeader(file, entry, &list)) return;
  // The index array and the rows are sized by what the file can hold.
  DWORD count = model_io::BoundCount(file, list.indexOffset, list.count, 4);
  // The extra element keeps the size above 0 for an empty list, which HeapZeroAlloc would
  // otherwise answer with null.
  DWORD* index = static_cast<DWORD*>(HeapZeroAlloc(static_cast<ULONGLONG>(count + 1) * 4));
  if (index == nullptr) return;
  model_io::ReadAt(file, list.indexOffset, index, count * 4);
  d->MachineList = static_cast<MachineRow*>(HeapZeroAlloc(static_cast<ULONGLONG>(count + 1) * sizeof(MachineRow)));
  if (d->MachineList != nullptr) {
    // The count includes the closing row. The loop below never fills that row, so its name stays
    // empty and its items pointer null.
    d->MachineCount = static_cast<LONG>(count + 1);
    DWORD itemBudget = model_io::FileSize(file) / kMachineItemSize + 1;
    for (DWORD i = 0; i < count; ++i) LoadMachine(file, index[i], &d->MachineList[i], &itemBudget);
  }
  // The index is needed only while loading and is released whether or not the rows could be
  // allocated.
  HeapRelease(index);
}

void LoadPaperSizeFigure(DeviceDescription* d, DataFile* file) {
  model_io::ForEachKeyValueRow(file, "PaperSizeFigure", 64, [&](const char* key, const char* value) {
    if (EqualsNoCase(key, "FigureType")) d->PaperSizeFigureMFP = EqualsNoCase(value, "MFP") ? 1 : 0;
  });
}

// Only the first row counts: index slot 0 gives the offset of a record, and the first 32-bit
// number there is the code. If any of these reads fails, CountryCode stays as it was.
void LoadCountry(DeviceDescription* d, DataFile* file) {
  model_io::ListHeader list;
  if (!model_io::ReadListHeader(file, model_io::FindEntry(file, "Country"), &list)) return;
  DWORD recordOffset = 0;
  if (!model_io::ReadU32(file, list.indexOffset, &recordOffset)) return;
  DWORD code = 0;
  if (model_io::ReadU32(file, recordOffset, &code)) d->CountryCode = code;
}

void LoadLaterRanges(DeviceDescription* d, DataFile* file) {
  LONG maximum = 0, minimum = 0;
  // Written also when the entry is missing: then both 0.
  d->DensityMax = d->DensityMin = 0;
  // The record's fields are passed directly as outputs; since ReadMaxMin leaves them alone on
  // failure, the zeros just stored remain.
  ReadMaxMin(file, "Dnst_Density", &d->DensityMax, &d->DensityMin);
  d->BrightnessMax = d->BrightnessMin = 0;
  ReadMaxMin(file, "ColAdj_Brightness", &d->BrightnessMax, &d->BrightnessMin);
  d->ContrastMax = d->ContrastMin = 0;
  ReadMaxMin(file, "ColAdj_Contrast", &d->ContrastMax, &d->ContrastMin);
  // Written only when the entry exists; the feature loaders' defaults stay otherwise.
  if (ReadMaxMin(file, "DPE_PageNumStartNum", &maximum, &minimum)) {
    // Stored at full 32-bit width, unlike the limits in LoadFirstRanges, which pass through Low16.
    d->DPEPageNumStartNumMax = maximum;
    d->DPEPageNumStartNumMin = minimum;
  }
  if (ReadMaxMin(file, "DPE_NumberingStartNum", &maximum, &minimum)) {
    d->DPENumberingStartNumMax = maximum;
    d->DPENumberingStartNumMin = minimum;
  }
}

// Each limit falls back on its own, so a file with maximum 200 and minimum 0 gives 25 to 200. An
// absent entry leaves both locals at 0 and yields 400 and 25.
void LoadZoom(DeviceDescription* d, DataFile* file) {
  LONG maximum = 0, minimum = 0;
  ReadMaxMin(file, "Zoom", &maximum, &minimum);
  d->ZoomMax = maximum <= 0 ? 400 : maximum;
  d->ZoomMin = minimum <= 0 ? 25 : minimum;
}

void LoadCpeStartNumber(DeviceDescription* d, DataFile* file) {
  d->CPEStartNumberMax = d->CPEStartNumberMin = 0;
  ReadMaxMin(file, "CPE_StartNumber", &d->CPEStartNumberMax, &d->CPEStartNumberMin);
}

}  // namespace

namespace {

// Declared early because CreateDeviceDescription calls it before its body appears.
void BuildDescription(DeviceDescription* d, DataFile* file, ModelReader reader);

}  // namespace

DeviceDescription* CreateDeviceDescription(DataFile* file, ModelReader reader) {
  // The loaders return nothing, so running out of memory shows only as a change in this counter.
  // It is compared with its value at the start, not with 0, so that failures from before this call
  // do not spoil the build.
  const DWORD failuresBefore = option_lists_detail::AllocationFailures();
  auto* d = static_cast<DeviceDescription*>(HeapZeroAlloc(sizeof(DeviceDescription)));
  if (d != nullptr) BuildDescription(d, file, reader);
  if (option_lists_detail::AllocationFailures() != failuresBefore) {
    // Works on a half-built record, because lists not reached yet are still null, and on null when
    // the record itself could not be allocated. The error code is set afterwards so that freeing
    // memory cannot overwrite it.
    DestroyDeviceDescription(d);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return d;
}

namespace {

// The order of steps matters. Feature switches come first because later steps overwrite some of
// their defaults, and several builders take lists or tables made by earlier steps.
void BuildDescription(DeviceDescription* d, DataFile* file, ModelReader reader) {
  // 1. Feature switches.
  LoadFeatureSetting(d, file, reader);
  LoadFeatureSetting2(d, file);
  LoadMyTabRights(d, file);
  // Without a file only the switch loaders have run. DmColor and the zoom limits have non-zero
  // defaults that are normally set by later steps, so they are filled in here before leaving.
  if (file == nullptr) {
    d->DmColor = 1;
    LoadZoom(d, nullptr);
    return;
  }

  // 2. First ranges and the numbering density list.
  LoadFirstRanges(d, file);
  d->NMEDensityList = BuildNmeDensityList(file);

  // 3. Device facts.
  LoadDevInfo(d, file);
  LoadMachineInfo(d, file);
  LoadPaperSizeFigure(d, file);

  // 4. Papers, media and trays.
  d->PaperSizeList = BuildPaperSizeList(file, d);
  // DestroyDeviceDescription finds the lists through kListFields, so a list field added to this
  // function needs an entry there as well or its rows are never freed.
  d->OutPaperSizeList = BuildOutPaperSizeList(file);
  d->MediaTypeList = BuildMediaTypeList(file);
  d->InTrayList = BuildInTrayList(file);

  // 5. The tray table first: the paper-source lists of step 7 take their ids from it.
  UpdateTrayTable(file);
  // Takes the finished InTrayList as input, so it must stay behind the step that builds that list.
  d->MediaTypeTrayList = BuildMediaTypeTrayList(file, d->InTrayList);
  d->OutputTrayList = BuildOptionRecordList(file, "OutputTray");
  d->MediaWeightList = BuildOptionRecordList(file, "MediaWeight");
  d->MediaColorList = BuildOptionRecordList(file, "MediaColor");
  d->ResolutionList = BuildResolutionList(file);
  LoadCountry(d, file);
  d->CombinationList = BuildOptionRecordList(file, "Combination");
  d->FoldingList = BuildOptionRecordList(file, "Folding");
  d->HolePunchList = BuildOptionRecordList(file, "HolePunch");
  d->OutputOrderList = BuildOptionRecordList(file, "OutputOrder");
  d->PerPageListPrintTypeList = BuildOptionRecordList(file, "PerPageListPrintType");
  d->MediaPrePunchedList = BuildOptionRecordList(file, "MediaPrePunched");
  d->StapleList = BuildOptionRecordList(file, "Staple");
  d->PerPageListStapleList = BuildOptionRecordList(file, "PerPageListStaple");

  // 6.
  d->reserved13 = 0;
  d->OutputMethodList = BuildOptionRecordList(file, "OutputMethod");
  d->JobRetentionList = BuildOptionRecordList(file, "JobRetention");
  d->OzuReruLocationList = BuildOptionRecordList(file, "OzuReru_Location");
  d->ProfLocationList = BuildOptionRecordList(file, "Prof_Location");

  // 7. The seven paper-source lists.
  d->FCoverTrayList = BuildPaperSourceList(file, "FCoverTray");
  d->BCoverTrayList = BuildPaperSourceList(file, "BCoverTray");
  d->SeparatePageTrayList = BuildPaperSourceList(file, "SeparatePageTray");
  d->OHPIntTrayList = BuildPaperSourceList(file, "OHPIntTray");
  d->PIFrontCoverList = BuildPaperSourceList(file, "PIFrontCover");
  d->PIBackCoverList = BuildPaperSourceList(file, "PIBackCover");
  d->PerPageListPaperSrcList = BuildPaperSourceList(file, "PerPageListPaperSrc");

  // 8.
  d->TabPaperPaperSizeList = BuildTabPaperList(file);
  d->CollateList = BuildCollateList(file);
  d->OHPInterleaveList = BuildOptionRecordList(file, "OHP_Interleave");
  d->PaperArrangementList = BuildOptionRecordList(file, "PaperArrangement");
  d->SmoothingOpList = BuildDigitIdList(file, "Smoothing_op");
  d->ThinningOpList = BuildDigitIdList(file, "Thinning_op");

  // 9.
  LoadLaterRanges(d, file);

  // 10.
  d->BindingEdgeMFPList = BuildBindingEdgeMfpList(file, reader);
  LoadZoom(d, file);
  d->DoubleSidesList = BuildOptionRecordList(file, "DoubleSides");
  d->SelectColorList = BuildSelectColorList(file, d);
  LoadCpeStartNumber(d, file);
}

}  // namespace

// Accepts null and records whose build stopped early. Nothing may use a row, item or list of the
// record after this call, as all of them go with it.
void DestroyDeviceDescription(DeviceDescription* d) {
  if (d == nullptr) return;
  // Each table entry holds a pointer to a member of DeviceDescription, so one loop serves all the
  // option lists. Clearing the field after the release means a field listed twice would not be
  // freed twice.
  for (const ListField& list : kListFields) {
    if (d->*list.field != nullptr) {
      FreeOptionList(d->*list.field);
      d->*list.field = nullptr;
    }
  }
  if (d->MachineList != nullptr) {
    // MachineCount covers the closing row too; its items pointer is null, which HeapRelease
    // ignores.
    for (LONG i = 0; i < d->MachineCount; ++i) {
      HeapRelease(d->MachineList[i].items);
      d->MachineList[i].items = nullptr;
    }
    HeapRelease(d->MachineList);
    d->MachineList = nullptr;
  }
  // The build never sets this list; it is attached later. HeapRelease frees from the process heap,
  // so whoever fills it must allocate the structure and both name buffers there. The buffers go
  // first because their pointers are stored inside the structure.
  if (d->AppGlyphModeList != nullptr) {
    HeapRelease(d->AppGlyphModeList->modelNames);
    HeapRelease(d->AppGlyphModeList->userNames);
    HeapRelease(d->AppGlyphModeList);
    d->AppGlyphModeList = nullptr;
  }
  HeapRelease(d);
}
