// The model record of the rendering core and the helpers over it.
#include "coremodel/model.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <strings.h>

#include "datafile/datafile.h"
#include "exports/vlmdrvxu.h"
#include "layout/layout.h"
#include "model/oemdev_model.h"
#include "model/option_lists.h"
#include "model/paper_ranges.h"
#include "model/switches.h"

#include "pjl/pjl.h"
#include "records/oemdev_values.h"

namespace {

// The one model record of the library. Built by the first reference and only
// read afterwards; the count and the build are guarded because device
// contexts of several spooler threads enable and disable at once.
struct ModelRecord {
  // Held while the count changes and while the record is built or freed. FreeLocked and
  // BuildLocked expect the caller to have it already; the mutex is not recursive, so they must not
  // call Model_Load or Model_Free.
  std::mutex mu;
  // Zero means that no record is loaded and both pointers are null.
  DWORD refs = 0;
  DeviceDescription* desc = nullptr;
  DeviceOptionTable* options = nullptr;
  DefaultInPaper defaultPaper{};
  // Mode 0, key id 1, model id 0; FreeLocked puts back the same values, so the two places must
  // change together.
  ModelUiEncryption uiEncryption{0, 1, 0};
  // Starts zeroed, and rows without a key are passed over by the lookup, so no text is found
  // before the first load.
  CopyProtectText copyProtectTexts[kCopyProtectTextRows]{};
  WCHAR watermarkFace[32] = u"Arial";
};

// A function-local static is built on the first call, and C++ guards that against several threads
// at once, so there is no dependence on the order in which other globals start.
ModelRecord& Record() {
  static ModelRecord record;
  return record;
}

// Serves the last release and also a build that stopped halfway, when one or both pointers can
// still be null. The resets matter for the next load: BuildLocked reads the watermark face just
// for some models, and another one would otherwise inherit the face of the model before it.
void FreeLocked(ModelRecord& r) {
  FreeDeviceOptionTable(r.options);
  DestroyDeviceDescription(r.desc);
  r.options = nullptr;
  r.desc = nullptr;
  r.defaultPaper = DefaultInPaper{};
  r.uiEncryption = ModelUiEncryption{0, 1, 0};
  Model_DefaultCopyProtectTexts(r.copyProtectTexts);
  Str_CopyWideTerm(r.watermarkFace, u"Arial", 32);
}

// The default input paper: the UI procedure library names its keyword (it
// knows the country rules); without it the paper list's default stands. False
// when the library is there but runs out of memory, starting or answering:
// the list's default would be another paper than the job's.
bool LoadDefaultPaper(LPCWSTR folder, DataFile* file, const DeviceDescription* desc, DefaultInPaper* out) {
  char key[32] = {};
  WCHAR path[MAX_PATH + 16];
  // The folder is joined without a separator, so it must end with one. A path that does not fit
  // skips the library and leaves the key empty, which is not a failure.
  if (VlmFormatW(path, MAX_PATH, u"%sVLMDRVXU.DLL", folder) >= 0) {
    HMODULE lib = LoadLibraryW(path);
    // A library that fails to initialise is reported as out of memory too, so the caller has a
    // single code to look at. Other load errors count as an absent library.
    if (lib == nullptr && (GetLastError() == ERROR_DLL_INIT_FAILED || GetLastError() == ERROR_NOT_ENOUGH_MEMORY)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    if (lib != nullptr) {
      bool answered = true;
      if (auto proc = BindExport(lib, vlmdrvxu::kPrc_GetDefaultInPaperKey)) {
        // The procedure's 0 can mean no answer or no memory, and the last error tells them apart.
        // Without this reset an old ERROR_NOT_ENOUGH_MEMORY would make the load fail.
        SetLastError(ERROR_SUCCESS);
        if (proc(key, sizeof key, file) == 0) {
          key[0] = 0;
          answered = GetLastError() != ERROR_NOT_ENOUGH_MEMORY;
        }
        // Terminates the key whatever the procedure wrote, since the lookup below reads it as a
        // string.
        key[sizeof key - 1] = 0;
      }
      // The outcome was stored in answered beforehand because unloading the library may change the
      // last error, which is then set again below.
      FreeLibrary(lib);
      if (!answered) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
      }
    }
  }
  *out = DefaultInPaper{};
  LONG id = 0;
  VpdPaperRecordBytes bytes{};
  // An unknown paper is not a failure: the output stays zeroed, and id 0 is what DefaultPaperFor
  // takes as no default.
  if (!GetPaperSizeRecord(file, desc, key, &id, &bytes)) return true;
  const PaperRow* row = reinterpret_cast<const PaperRow*>(FindOptionById(desc->PaperSizeList, id));
  if (row == nullptr) return true;
  out->id = id;
  out->width = row->width;
  out->length = row->length;
  for (int i = 0; i < 4; ++i) out->margins[i] = row->margins[i];
  return true;
}

// Builds the record from the open description file; false when the file is
// not a sound description, or with ERROR_NOT_ENOUGH_MEMORY when memory ran
// out (what was built is left for the caller to free).
bool BuildLocked(ModelRecord& r, LPCWSTR folder, DataFile* file) {
  // A cut or foreign file would read as another model and print a different
  // job; the library refuses to start instead (its host reads the reason
  // from the same check).
  const DataFileFault fault = DataFile_CheckDescription(file).fault;
  if (fault == DATAFILE_NO_MEMORY) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  if (fault != DATAFILE_SOUND) return false;
  r.desc = CreateDeviceDescription(file, ModelReader::RenderingCore);
  if (r.desc == nullptr) return false;
  if (!LoadDefaultPaper(folder, file, r.desc, &r.defaultPaper)) return false;
  // Takes the option state the loader fills in. It is dropped here, since jobs bring their own
  // DevOption and the record keeps the table alone.
  DevOption scratch{};
  // Model_Load hands on the last error after a failure, so an older code must not pass for the
  // reason of a null table.
  SetLastError(ERROR_SUCCESS);
  r.options = LoadDeviceOptionTable(file, r.desc, &scratch);
  if (r.options == nullptr) return false;
  UdcLoadRegistryKeySetting(file);
  const PjlUiEncryption ui = PJL_ReadUiEncryption(file);
  r.uiEncryption = ModelUiEncryption{ui.mode, ui.encKeyId, ui.modelId};
  // The standard texts go in for every model; the file's section and watermark face are read when
  // the model's copy protection is the driver's own.
  Model_DefaultCopyProtectTexts(r.copyProtectTexts);
  if (r.desc->CopyProtect == oemval::kCopyProtectDriver) {
    Model_LoadOptionSection(file, r.copyProtectTexts);
    Model_ReadWatermarkFace(file, r.watermarkFace, 32);
  }
  return true;
}

}  // namespace

// Each TRUE takes one reference and needs one Model_Free. The folder matters just for the first
// load: with refs at 1, a call with any folder, even null, raises it to 2 and answers TRUE.
BOOL Model_Load(LPCWSTR folder) {
  ModelRecord& r = Record();
  std::lock_guard<std::mutex> lock(r.mu);
  if (r.refs != 0) {
    ++r.refs;
    return TRUE;
  }
  if (folder == nullptr) return FALSE;
  WCHAR path[MAX_PATH + 16];
  if (VlmFormatW(path, MAX_PATH, u"%sVLMDRVXD.VPD", folder) < 0) return FALSE;
  DataFile* file = DataFile_OpenW(path);
  if (file == nullptr) return FALSE;
  bool built = false;
  // An allocation failure is turned into an error code here, so the file is still closed, the
  // half-built record is freed and no exception reaches the caller.
  try {
    built = BuildLocked(r, folder, file);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  // Saved before the clean-up, because closing the file and freeing the record may overwrite the
  // reason; it is put back before the return.
  const DWORD error = GetLastError();
  DataFile_Close(file);
  if (!built) {
    FreeLocked(r);
    SetLastError(error);
    return FALSE;
  }
  // Set after a complete build, so a failed load leaves the count at 0 and the next call tries
  // again from the start.
  r.refs = 1;
  return TRUE;
}

// A release without a matching load is ignored, which keeps the unsigned count from wrapping below
// 0.
void Model_Free() {
  ModelRecord& r = Record();
  std::lock_guard<std::mutex> lock(r.mu);
  if (r.refs == 0) return;
  if (--r.refs == 0) FreeLocked(r);
}

// These four read without the lock, so the caller must hold a reference from Model_Load while
// using them. The two pointers belong to the record and end with the last Model_Free.
const DeviceDescription* Model_Description() { return Record().desc; }
const DeviceOptionTable* Model_DeviceOptions() { return Record().options; }
DefaultInPaper Model_DefaultInPaper() { return Record().defaultPaper; }
ModelUiEncryption Model_UiEncryption() { return Record().uiEncryption; }

// Clears the output first, so a miss leaves an empty string. The first keyed row with the number
// decides, and if its text is empty the answer is FALSE as well. The capacity counts the
// terminator.
BOOL Model_CopyProtectText(LONG number, WCHAR* out, DWORD capacity) {
  if (!out || capacity == 0) return FALSE;
  out[0] = 0;
  ModelRecord& r = Record();
  std::lock_guard<std::mutex> lock(r.mu);
  for (const CopyProtectText& row : r.copyProtectTexts)
    if (row.key[0] != 0 && row.number == number) {
      Str_CopyWideTerm(out, row.text, static_cast<int>(capacity));
      return out[0] != 0;
    }
  return FALSE;
}

void Model_WatermarkFace(WCHAR* out, DWORD capacity) {
  if (!out || capacity == 0) return;
  ModelRecord& r = Record();
  std::lock_guard<std::mutex> lock(r.mu);
  Str_CopyWideTerm(out, r.watermarkFace, static_cast<int>(capacity));
}
DWORD Model_RefCount() {
  ModelRecord& r = Record();
  std::lock_guard<std::mutex> lock(r.mu);
  return r.refs;
}

// ---- capability flags and job predicates ----------------------------------------------------------

LONG Model_HasCapability(const DeviceDescription* d, int index) {
  // The result is the field as the description holds it, not reduced to 0 or 1, so callers compare
  // it with 0.
  if (d == nullptr) return 0;
  switch (index) {
    case kCapBookletPrint: return d->BookletPrint;
    case kCapImageShiftPrint: return d->ImageShiftPrint;
    case kCapFCoverPrint: return d->FCoverPrint;
    case kCapBCoverPrint: return d->BCoverPrint;
    case kCapOHPPrint: return d->OHPPrint;
    case kCapSeparatePageByDriver: return d->SeparatePageByDriver;
    case kCapAccountTrackSetting: return d->AccountTrackSetting;
    case kCapMultiDepartmentMng: return d->MultiDepartmentMng;
    case kCapSeparatePagePrint: return d->SeparatePagePrint;
    // An index without a flag in the description counts as available; a new capability therefore
    // needs its own case before a model can switch it off.
    default: return 1;
  }
}

BOOL Model_IsNupOrBookletJob(const DeviceDescription* d, const OEMDEV& o) {
  return oemval::NupCode(o) != 0 || oemval::IsDriverBooklet(d, o);
}
// The job's flag alone is not enough: a setting of 1 on a model without the capability gives
// FALSE. The separator, cover and image shift tests below follow the same rule.
BOOL Model_IsOhpJob(const DeviceDescription* d, const OEMDEV& o) {
  return o.bOHP != 0 && Model_HasCapability(d, kCapOHPPrint) != 0;
}
BOOL Model_SeparatorByDriver(const DeviceDescription* d) {
  return Model_HasCapability(d, kCapSeparatePageByDriver) != 0;
}
BOOL Model_IsSeparatorJob(const DeviceDescription* d, const OEMDEV& o) {
  return Model_HasCapability(d, kCapSeparatePagePrint) != 0 && o.CoverPrinter.bSeparator != 0;
}
BOOL Model_IsFrontCoverJob(const DeviceDescription* d, const OEMDEV& o) {
  return o.bFrontCover != 0 && Model_HasCapability(d, kCapFCoverPrint) != 0;
}
BOOL Model_IsBackCoverJob(const DeviceDescription* d, const OEMDEV& o) {
  return o.bBackCover != 0 && Model_HasCapability(d, kCapBCoverPrint) != 0;
}
BOOL Model_IsImageShiftJob(const DeviceDescription* d, const OEMDEV& o) {
  return o.bImgShift != 0 && Model_HasCapability(d, kCapImageShiftPrint) != 0;
}

BOOL Model_IsDuplexableSheet(const PageSettings& page) {
  // Decides from the sheet that is really fed: the output paper, or the input paper when the
  // output setting is same-as-input or automatic. The casts to WORD keep a 16-bit size above 32767
  // from turning negative and failing the minimum below.
  SHORT id = page.nOutPaperSize;
  WORD cx = static_cast<WORD>(page.sizOutPaperCx);
  WORD cy = static_cast<WORD>(page.sizOutPaperCy);
  if (page.nOutPaperSize == layout::kOutPaperSameAsInput || page.nOutPaperSize == layout::kOutPaperAuto) {
    id = page.nPaperSize;
    cx = static_cast<WORD>(page.sizPaperCx);
    cy = static_cast<WORD>(page.sizPaperCy);
  }
  static const SHORT kExcludedPapers[] = {6, 11, 20, 27, 28, 31, 37, 43, 73, 74, 82, 91, 267, 272, 275};
  for (SHORT p : kExcludedPapers)
    if (id == p) return FALSE;
  // Both sides count in the sheet's own direction: A4 as 2100 by 2970 passes, but the same sheet
  // given as 2970 by 2100 fails on its length.
  if (cy < 2570 || cx < 1820) return FALSE;
  SHORT m = page.nMediaType;
  // The media numbers are not one closed range: 268 to 271 are refused, 272 and 274 are not.
  if (m == 265 || (m >= 268 && m <= 271) || m == 273 || m == 275 || m == 277) return FALSE;
  return TRUE;
}

// For six values of the colour dialog setting the sheet is not looked at, so even an excluded
// paper answers TRUE. Other values and a null description fall through to the sheet test.
BOOL Model_CanPrintDuplex(const DeviceDescription* d, const PageSettings& page) {
  if (d != nullptr) {
    switch (d->Dlg_ColorSetting) {
      case 2: case 3: case 4: case 6: case 7: case 8: return TRUE;
      default: break;
    }
  }
  return Model_IsDuplexableSheet(page);
}

// ---- installed options ------------------------------------------------------------------------------

LPCSTR Model_SelectedOption(const DevOption& dev, const DeviceOptionTable* table, LPCSTR feature) {
  if (table == nullptr) return nullptr;
  // The count comes with the job's settings and is cut to the array size, so a larger one cannot
  // make the loop read past OptionIndex.
  DWORD count = dev.OptionCount < DEVOPTION_MAX_OPTIONS ? dev.OptionCount : DEVOPTION_MAX_OPTIONS;
  // Table row i and OptionIndex[i] belong together, so both are walked in step and the table must
  // keep the order the settings were stored in.
  for (DWORD i = 0; i < count && table[i].keyword[0] != 0; ++i) {
    if (lstrcmpiA(table[i].keyword, feature) != 0) continue;
    const OptionRecord* row = OptionRowAt(table[i].values, static_cast<int>(dev.OptionIndex[i]));
    return row != nullptr ? row->keyword : nullptr;
  }
  return nullptr;
}

BOOL Model_HasHDD(const DevOption& dev, const DeviceOptionTable* table) {
  LPCSTR v = Model_SelectedOption(dev, table, "OpHDD");
  return v != nullptr && lstrcmpiA(v, "EnaOpHDD") == 0;
}
BOOL Model_HasMemoryCard(const DevOption& dev, const DeviceOptionTable* table) {
  LPCSTR v = Model_SelectedOption(dev, table, "OpMemoryCard1");
  return v != nullptr && lstrcmpiA(v, "EnaOpMemoryCard1COK") == 0;
}

// Writes the slot named by the table row, after checking the index against the number of values:
// three values accept 0 to 2. On FALSE the settings are untouched. OptionCount is not raised, so
// Model_SelectedOption sees the change when the count already covers the slot.
BOOL Model_SetOptionIndex(DWORD index, DevOption& dev, const DeviceOptionTable* table, LPCSTR feature) {
  const DeviceOptionRow* row = FindDeviceOption(table, feature);
  if (!row || row->index < 0 || row->index >= DEVOPTION_MAX_OPTIONS) return FALSE;
  DWORD values = 0;
  for (const OptionRecord* v = row->values; v && v->keyword[0]; v = NextOptionRow(v)) ++values;
  if (index >= values) return FALSE;
  dev.OptionIndex[row->index] = index;
  return TRUE;
}

// A bit mask: 1 for a fixed output method, 2 for a fixed colour choice, 3 for both. A printer
// whose fix settings cannot be read gives 0, the same as nothing fixed.
int Model_OutputMethodFixed(HANDLE printer) {
  FixSettingRecord fixed{};
  if (!GetFixSetting(printer, &fixed)) return 0;
  return (IsFixSettingKey(&fixed, "OutputMethod") ? 1 : 0) | (IsFixSettingKey(&fixed, "SelectColor") ? 2 : 0);
}

// ---- lookups ------------------------------------------------------------------------------------------

namespace {
int IndexOfId(const OptionRecord* list, LONG id) {
  int i = 0;
  // Paper rows are longer than an OptionRecord, so the step goes through NextOptionRow; a plain
  // pointer increment would land inside a row. With a repeated id the first row wins.
  for (const OptionRecord* row = list; row != nullptr && row->keyword[0] != 0; row = NextOptionRow(row), ++i)
    if (row->id == id) return i;
  return -1;
}
}  // namespace

int Model_FindPaper(const DeviceDescription* d, LONG id) { return d ? IndexOfId(d->PaperSizeList, id) : -1; }

const PaperRow* Model_FindPaperRow(const DeviceDescription* d, LONG id) { return FindPaperRow(d, id); }

namespace {
// Rejects a negative index, so the -1 of Model_FindPaper can be passed straight to the getters
// below and they answer FALSE without touching their outputs.
const PaperRow* PaperRowAt(const DeviceDescription* d, int index) {
  return d && index >= 0 ? reinterpret_cast<const PaperRow*>(OptionRowAt(d->PaperSizeList, index)) : nullptr;
}
}  // namespace

BOOL Model_GetPaperName(const DeviceDescription* d, int index, WCHAR* buffer, int n) {
  const PaperRow* row = PaperRowAt(d, index);
  if (row == nullptr) return FALSE;
  Str_CopyWideTerm(buffer, row->displayName, n);
  return TRUE;
}

BOOL Model_GetPaperSize(const DeviceDescription* d, int index, LONG* width, LONG* length) {
  const PaperRow* row = PaperRowAt(d, index);
  if (row == nullptr) return FALSE;
  *width = row->width;
  *length = row->length;
  return TRUE;
}

BOOL Model_GetPaperMargins(const DeviceDescription* d, int index, LONG margins[4]) {
  const PaperRow* row = PaperRowAt(d, index);
  if (row == nullptr) return FALSE;
  for (int i = 0; i < 4; ++i) margins[i] = row->margins[i];
  return TRUE;
}

const OutPaperRow* Model_FindOutPaperRow(const DeviceDescription* d, LONG id) {
  return d ? reinterpret_cast<const OutPaperRow*>(FindOptionById(d->OutPaperSizeList, id)) : nullptr;
}

// Margins stated in dots for exactly this resolution come first; otherwise the tenth-millimetre
// margins are converted. A row with dpi 0 is unused and is skipped even when the caller passes 0.
// Without a description the margins are zero.
void Model_GetUserPaperMargins(const DeviceDescription* d, LONG dpi, LONG out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (d == nullptr) return;
  for (const DotMargins& m : d->UserPaperDotMargins) {
    if (m.dpi != 0 && m.dpi == dpi) {
      out[0] = m.left;
      out[1] = m.top;
      out[2] = m.right;
      out[3] = m.bottom;
      return;
    }
  }
  for (int i = 0; i < 4; ++i) out[i] = Core_TenthMmToDotsFine(d->UserPaperMargins[i], dpi);
}

LPCSTR Model_MachineValue(const DeviceDescription* d, const DeviceOptionTable* options, const DevOption& dev,
                          LPCSTR key) {
  if (d == nullptr || d->MachineList == nullptr) return nullptr;
  LPCSTR machine = Model_SelectedOption(dev, options, "OpMachine");
  if (machine == nullptr || machine[0] == 0) return nullptr;
  const size_t machineLen = strnlen(machine, 31);
  for (LONG i = 0; i < d->MachineCount; ++i) {
    const MachineRow& row = d->MachineList[i];
    // Ends the list, and is needed for the comparison too: an empty name would give a length of 0,
    // which matches any machine.
    if (row.name[0] == 0) break;
    // The machine name and the option keyword match over the shorter length.
    size_t n = strnlen(row.name, sizeof row.name);
    if (machineLen < n) n = machineLen;
    // Since the shorter length counts, a row "ABC" matches an option "ABCD" and the other way
    // round; the order of the rows decides between such names. A matching row without items is
    // passed over and the search goes on.
    if (strncasecmp(row.name, machine, n) != 0 || row.items == nullptr) continue;
    for (LONG k = 0; k < row.itemCount && row.items[k].key[0] != 0; ++k) {
      // One byte longer than the field, so a key that fills its field without a terminator is
      // still compared as a proper string.
      char itemKey[sizeof row.items[k].key + 1] = {};
      std::memcpy(itemKey, row.items[k].key, sizeof row.items[k].key);
      if (strcasecmp(itemKey, key) != 0) continue;
      // The pointer leads into the description and is read as a string, so a value whose last byte
      // is in use, and so may lack a terminator, is answered with null.
      return row.items[k].value[sizeof row.items[k].value - 1] == 0 ? row.items[k].value : nullptr;
    }
    // The first matching machine with items settles the question; a key it lacks is not looked for
    // under later machines.
    return nullptr;
  }
  return nullptr;
}

LONG Model_MachinePrintableWidth(const DeviceDescription* d, const DeviceOptionTable* options, const DevOption& dev) {
  if (d == nullptr) return 0;
  if (LPCSTR v = Model_MachineValue(d, options, dev, "PrintableWidth")) {
    // Text that is not a number reads as 0 and, like a negative value, falls back to the width of
    // the model as a whole.
    const LONG limit = static_cast<LONG>(std::strtol(v, nullptr, 10));
    if (limit > 0) return limit;
  }
  return d->PrintableWidth > 0 ? d->PrintableWidth : 0;
}

// A listed paper needs a separate output paper when the output list lacks it. User sizes and ids
// with the 0x1000 bit have no row there, so for them the size class decides, and just on models
// with the large custom paper flag.
BOOL Model_IsOutputPaperNeeded(const DeviceDescription* d, const OEMDEV& o) {
  if (d == nullptr) return FALSE;
  if (o.nPaperSize == DMPAPER_USER || (o.nPaperSize & 0x1000) != 0)
    return d->UseLargeCustomPaper != 0 &&
           ClassifyCustomPaperSize(d, o.sizPaper.cx, o.sizPaper.cy) == CUSTOM_PAPER_LARGE;
  return Model_FindOutPaperRow(d, o.nPaperSize) == nullptr;
}

LONG Model_GetFitScale(const OEMDEV& o, LONG outW, LONG outL) {
  // The input side is the paper less its margins, for example 2100 - 42 - 44 = 2014, while the
  // caller passes the output side already reduced to its printable area.
  const LONG inW = o.sizPaper.cx - o.rcMargin.left - o.rcMargin.right;
  const LONG inL = o.sizPaper.cy - o.rcMargin.top - o.rcMargin.bottom;
  // An output paper without printable area leaves the zoom at 100 too.
  if (outW <= 0 || outL <= 0) return 100;
  return layout::FitPercent(inW, inL, outW, outL);
}

namespace {

// Ids that stand for a size carried in the settings; they are not looked up in the paper list, and
// Model_GetOutputPaperSize reports them as DMPAPER_USER.
bool IsUserLikePaper(LONG id) { return id == DMPAPER_USER || (id >= 512 && id <= 522) || (id & 0x1000) != 0; }

// The model's default paper row when the automatic output paper stands for it:
// the job's paper is one the model does not list (and no user size).
const PaperRow* DefaultPaperFor(const DeviceDescription* d, LONG paperId, LONG outId) {
  // Applies to the automatic output paper alone; a same-as-input setting keeps even an unlisted
  // paper.
  if (outId != layout::kOutPaperAuto || IsUserLikePaper(paperId) || d == nullptr || d->PaperSizeList == nullptr)
    return nullptr;
  if (FindOptionById(d->PaperSizeList, paperId) != nullptr) return nullptr;
  const DefaultInPaper fallback = Model_DefaultInPaper();
  return fallback.id ? reinterpret_cast<const PaperRow*>(FindOptionById(d->PaperSizeList, fallback.id)) : nullptr;
}

}  // namespace

OutputPaper Model_GetOutputPaperSize(const DeviceDescription* d, LONG paperId, SHORT paperCx, SHORT paperCy,
                                     LONG outId, SHORT outCx, SHORT outCy) {
  LONG id = outId;
  SHORT cx = outCx, cy = outCy;
  const bool special = layout::IsSpecialOutPaper(outId);
  // The special output settings are no real paper, so the job's own paper and size take their
  // place before the id is classified.
  if (special) {
    id = paperId;
    cx = paperCx;
    cy = paperCy;
  }
  const bool userLike = IsUserLikePaper(id);
  const PaperRow* row = nullptr;
  if (!userLike && d != nullptr && d->PaperSizeList != nullptr) {
    row = reinterpret_cast<const PaperRow*>(FindOptionById(d->PaperSizeList, id));
    // With an unlisted paper 70, automatic output and a default of A4 (id 9, 2100 by 2970), the
    // result is id 9 at 2100 by 2970. The size must change with the id, or the default's number
    // would go out with the dimensions of paper 70.
    if (const PaperRow* fallback = DefaultPaperFor(d, paperId, outId)) {
      const DefaultInPaper paper = Model_DefaultInPaper();
      row = fallback;
      id = paper.id;
      cx = static_cast<SHORT>(paper.width);
      cy = static_cast<SHORT>(paper.length);
    }
  }
  OutputPaper out{};
  out.id = userLike ? DMPAPER_USER : id;
  // Points into the description and is valid as long as that is; null when the paper has no row.
  out.keyword = row && row->head.keyword[0] ? row->head.keyword : nullptr;
  // An output paper of the model's list has the size the list gives it (the
  // settings may carry only its number); the job's own paper keeps its size.
  const bool listedOutput = row && !special && row->width > 0 && row->length > 0;
  // An output id 1 that arrives with size 0 by 0 gets the list's size, such as 2159 by 2794 for
  // Letter. A row without a positive width and length is not used for this.
  out.width = listedOutput ? static_cast<SHORT>(row->width) : cx;
  out.length = listedOutput ? static_cast<SHORT>(row->length) : cy;
  return out;
}

// Even a special output setting is not the input paper when the model's default stands in for an
// unlisted one.
BOOL Model_IsSameAsInputPaper(const DeviceDescription* d, LONG paperId, LONG outId) {
  return layout::IsSpecialOutPaper(outId) && DefaultPaperFor(d, paperId, outId) == nullptr;
}

// ---- units, strings, angles ------------------------------------------------------------------------------

LONG Core_GetConfigValue(int n) {
  if (n == 1) return 1024;
  if (n == 2 || n == 3) return 1;
  return -1;
}

// Writes no terminator and leaves the rest of dst alone, so the caller must have cleared or
// terminated the buffer.
void Str_CopyWideN(WCHAR* dst, const WCHAR* src, int n) {
  for (int i = 0; i < n && src[i] != 0; ++i) dst[i] = src[i];
}

// The size n counts the terminator: with 4, "Letter" becomes "Let". A null source gives an empty
// string, and n of 0 or less writes nothing.
void Str_CopyWideTerm(WCHAR* dst, const WCHAR* src, int n) {
  if (n <= 0) return;
  int i = 0;
  if (src != nullptr)
    for (; i < n - 1 && src[i] != 0; ++i) dst[i] = src[i];
  dst[i] = 0;
}

int Str_Compare(const char* a, const char* b) { return std::strcmp(a, b); }

void Str_AppendWide(WCHAR* dst, const WCHAR* src, int n) {
  int at = 0;
  while (at < n && dst[at] != 0) ++at;
  // Here n is the capacity of the whole buffer, not the number of characters to add: with n of 8
  // and "ab" present, 6 places remain for 5 characters and the terminator. A buffer without a
  // terminator within n stays as it is.
  if (at < n) Str_CopyWideTerm(dst + at, src, n - at);
}

int Core_WideToMultiByte(int codePage, const WCHAR* src, char* dst, int n) {
  if (n <= 0) return 0;
  std::memset(dst, 0, n);
  if (src == nullptr) return 0;
  const UINT cp = codePage == -1 ? CP_ACP : static_cast<UINT>(codePage);
  // The call is offered n - 1 bytes, so the last zero from the memset stays and the result is
  // terminated even if the text does not fit. The length of -1 makes the returned count include
  // the terminator.
  return WideCharToMultiByte(cp, 0, src, -1, dst, n - 1, nullptr, nullptr);
}

void Core_CopyPrinterName(WCHAR* dst, const WCHAR* src, int n, int mode) {
  if (n <= 0) return;
  if (src == nullptr) {
    dst[0] = 0;
    return;
  }
  // Mode 2 keeps what follows the last backslash, so a share path ends up as the bare printer
  // name; a name without a backslash is copied whole.
  if (mode == 2) {
    const WCHAR* last = nullptr;
    for (const WCHAR* p = src; *p != 0; ++p)
      if (*p == u'\\') last = p;
    if (last != nullptr) src = last + 1;
  }
  int i = 0;
  for (; i < n - 1 && src[i] != 0; ++i) {
    // Mode 1 stops at the first comma: "Printer,extra" gives "Printer". Other modes copy commas
    // like any character.
    if (mode == 1 && src[i] == u',') break;
    dst[i] = src[i];
  }
  dst[i] = 0;
}

namespace {
// Five-digit pi, as the page transforms use it: the sine of 90.0 degrees is
// then just below 1 and truncates to 999.
constexpr double kPi = 3.14159;
}  // namespace

SHORT Gfx_SinX1000(LONG t) {
  // Angles are tenths of a degree. The remainder keeps the sign, so 4500 becomes 900 and -900
  // stays -900. The cast cuts toward zero instead of rounding: 300 gives 499, not 500.
  t %= 3600;
  return static_cast<SHORT>(std::sin(t * kPi / 1800.0) * 1000.0);
}

SHORT Gfx_CosX1000(LONG t) {
  // The short pi shows here too: 0 gives 1000, but 1800 gives -999 because the cosine stays just
  // above -1.
  t %= 3600;
  return static_cast<SHORT>(std::cos(t * kPi / 1800.0) * 1000.0);
}
