// The full settings record: validation, the printer's stored defaults, the
// reset through VLMDRVXU, and UdcGetSettings, which every entry point uses to
// turn an application's DEVMODE into the driver's record and back.
#include <cstring>

#include "duicore.h"
#include "model/switches.h"
#include "spool/private_devmode.h"
#include "spool/spool.h"
#include "exports/export_guard.h"

namespace {

const WCHAR kPrivateDevModeName[] = u"Private DevMode";

void StorePrinterHandle(OEMDEV* block, HANDLE printer) {
  // Platform handles are small integers, so the 32-bit field keeps them whole.
  block->hPrinter = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(printer));
}

bool IsSpreadsheetHost() {
  WCHAR name[16];
  HostExecutableName(name);
  return lstrcmpiW(name, u"EXCEL.EXE") == 0;
}

// The per-user printer key "Software\<maker>\<driver>\<printer>" with `tail`.
bool UserPrinterKeyPath(HANDLE printer, LPCWSTR printerName, LPCWSTR tail, WCHAR (&out)[512]) {
  if (!printerName) return false;
  WCHAR driver[260];
  if (!UdcGetPrinterInfo(printer, printerName, driver, sizeof driver, kInfoDriverName)) return false;
  if (!UdcGetUserPrinterKeyPath(RegistryVendorName, driver, printerName, out, 512)) return false;
  if (tail) {
    const int used = lstrlenW(out), add = lstrlenW(tail);
    if (used + add + 1 > 512) return false;
    lstrcatW(out, tail);
  }
  return true;
}

// The per-user "ExcelJobCtrl" of the printer; the model's default when absent.

// The collate rule (a model without copies never collates) and the
// spreadsheet rule (the user's choice that spreadsheet jobs carry no duplex field).
void ApplyRecordRules(FullDMode* record, HANDLE printer, LPCWSTR printerName) {
  const DeviceDescription* desc = Dui().desc;
  if (desc && desc->CopiesMax == 1) {
    record->dm.dmFields |= DM_COLLATE;
    record->dm.dmCollate = DMCOLLATE_FALSE;
  }
  if (IsSpreadsheetHost() && UserExcelJobCtrl(printer, printerName) == 1)
    record->dm.dmFields &= ~static_cast<DWORD>(DM_DUPLEX);
}

// The header the driver writes, then the rules.
void FillPublicHeader(FullDMode* record, HANDLE printer, LPCWSTR printerName) {
  DEVMODEW& dm = record->dm;
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmDriverVersion = UdcDriverVersion();
  dm.dmSize = kWireDModePublicSize;
  dm.dmDriverExtra = kWireDModeDriverExtra;
  dm.dmFields = kFullDModeFields;
  ApplyRecordRules(record, printer, printerName);
}

// ---- the input DEVMODE -----------------------------------------------------------------------------
// Where each public field ends, so that a shorter (older) DEVMODE announces
// only the fields it holds.
struct FieldEnd {
  DWORD bit;
  size_t end;
};
const FieldEnd kFieldEnds[] = {
    {DM_ORIENTATION, 78},  {DM_PAPERSIZE, 80},     {DM_PAPERLENGTH, 82},   {DM_PAPERWIDTH, 84},
    {DM_SCALE, 86},        {DM_COPIES, 88},        {DM_DEFAULTSOURCE, 90}, {DM_PRINTQUALITY, 92},
    {DM_COLOR, 94},        {DM_DUPLEX, 96},        {DM_YRESOLUTION, 98},   {DM_TTOPTION, 100},
    {DM_COLLATE, 102},     {DM_FORMNAME, 166},     {DM_LOGPIXELS, 168},    {0x00040000, 172},
    {0x00080000, 176},     {0x00100000, 180},      {0x00200000, 184},      {0x00400000, 188},
    {DM_ICMMETHOD, 192},   {DM_ICMINTENT, 196},    {DM_MEDIATYPE, 200},    {DM_DITHERTYPE, 204},
    {0x08000000, 216},     {0x10000000, 220},
};

// What the settings road takes from an application's DEVMODE, captured before
// anything is written (the output may be the same buffer).
struct InputFacts {
  bool valid = false;          // one of this driver's records of this version
  bool announcesWire = false;  // dmSize + dmDriverExtra >= 7,896
  DEVMODEW publicPart = {};    // the public fields, at most the announced ones
  OEMDEV oemdev;               // when valid
  BYTE signatureSpan[kWireSignatureSpan] = {};
};

void CaptureInput(const DEVMODEW* in, InputFacts* f) {
  f->announcesWire = WireDModeCoversRecord(in);
  f->valid = UdcValidateDevMode(in) != FALSE;
  const size_t announced = in->dmSize;
  if (announced >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
    const size_t n = announced < sizeof(DEVMODEW) ? announced : sizeof(DEVMODEW);
    std::memcpy(&f->publicPart, in, n);
    DWORD fields = f->publicPart.dmFields;
    for (const FieldEnd& fe : kFieldEnds)
      if (fe.end > n) fields &= ~fe.bit;
    f->publicPart.dmFields = fields;
  }
  // The merge sees a public-only DEVMODE: nothing behind it is read.
  f->publicPart.dmSize = sizeof(DEVMODEW);
  f->publicPart.dmDriverExtra = 0;
  if (f->valid) {
    const auto* rec = reinterpret_cast<const FullDMode*>(in);
    std::memcpy(&f->oemdev, &rec->oemdev, sizeof(OEMDEV));
    std::memcpy(f->signatureSpan, &rec->signature, kWireSignatureSpan);
  }
}

// ---- the run-time block ---------------------------------------------------------------------------
bool NameInList(const WCHAR* name, const WCHAR (*list)[16], LONG count) {
  for (LONG i = 0; list && i < count; ++i)
    if (lstrcmpiW(name, list[i]) == 0) return true;
  return false;
}

// The user's glyph-mode list, read once per process.
void ReadUserGlyphList(HANDLE printer, LPCWSTR printerName) {
  DeviceDescription* desc = Dui().desc;
  if (!desc || !desc->AppGlyphModeList || desc->AppGlyphModeList->userCount != -1) return;
  GlyphCheckAppList* list = desc->AppGlyphModeList;
  list->userCount = 0;
  WCHAR path[512];
  if (!UserPrinterKeyPath(printer, printerName, u"\\ChkPclGlyphMode", path)) return;
  HKEY key = nullptr;
  if (OpenThreadUserRegKey(TRUE, path, &key) != ERROR_SUCCESS) return;
  WCHAR value[256] = {};
  DWORD size = 510, type = 0;
  if (RegQueryValueExW(key, u"AppFileName", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ) {
    value[255] = 0;
    list->userCount = UdcParseAppList(value, &list->userNames);
  }
  RegCloseKey(key);
}

void WriteRunTimeBlock(OEMDEV* block, HANDLE printer, LPCWSTR printerName) {
  WCHAR name[16];
  HostExecutableName(name);
  std::memcpy(block->szAppFileName, name, sizeof name);
  block->dwAppMajorVersion = HostMajorVersion();
  ReadUserGlyphList(printer, printerName);
  const DeviceDescription* desc = Dui().desc;
  const GlyphCheckAppList* g = desc ? desc->AppGlyphModeList : nullptr;
  block->bGlyphModeApp =
      g && (NameInList(name, g->modelNames, g->modelCount) || NameInList(name, g->userNames, g->userCount)) ? 1 : 0;
  if (printer == nullptr || printer == INVALID_HANDLE_VALUE) return;
  block->bPrinterConnection = UdcIsPrinterConnection(printer) ? 1 : 0;
  OSVERSIONINFOW os = {};
  os.dwOSVersionInfoSize = sizeof os;
  if (GetVersionExW(&os)) {
    block->dwOSMajorVersion = os.dwMajorVersion;
    block->dwOSMinorVersion = os.dwMinorVersion;
    block->dwOSPlatformId = os.dwPlatformId;
  }
}

// A printer handle for reading: the caller's, or one opened by name.
class ReadHandle {
 public:
  ReadHandle(HANDLE printer, LPCWSTR name) : h_(printer) {
    if (!h_ && name && OpenPrinterW(const_cast<LPWSTR>(name), &h_, nullptr)) owned_ = true;
  }
  ~ReadHandle() {
    if (owned_) ClosePrinter(h_);
  }
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_ = nullptr;
  bool owned_ = false;
};

}  // namespace

LONG UserExcelJobCtrl(HANDLE printer, LPCWSTR printerName) {
  const DeviceDescription* desc = Dui().desc;
  LONG value = desc ? desc->ExcelJobCtrlDefault : 1;
  WCHAR path[512];
  if (!UserPrinterKeyPath(printer, printerName, nullptr, path)) return value;
  HKEY key = nullptr;
  if (OpenThreadUserRegKey(FALSE, path, &key) != ERROR_SUCCESS) return value;
  DWORD data = 0, size = sizeof data, type = 0;
  if (RegQueryValueExW(key, u"ExcelJobCtrl", nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof data)
    value = static_cast<LONG>(data);
  RegCloseKey(key);
  return value;
}

void HostExecutableName(WCHAR (&out)[16]) {
  std::memset(out, 0, sizeof out);
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH - 1);
  if (n == 0 || n >= MAX_PATH - 1) return;
  DWORD start = n;
  while (start > 0 && path[start - 1] != u'\\') --start;
  lstrcpynW(out, path + start, 16);
}

DWORD HostMajorVersion() {
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH - 1);
  if (n == 0 || n >= MAX_PATH - 1) return 0;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0) return 0;
  void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
  if (!block) return 0;
  DWORD major = 0;
  LPVOID fixed = nullptr;
  UINT length = 0;
  if (GetFileVersionInfoW(path, handle, size, block) && VerQueryValueW(block, u"\\", &fixed, &length) &&
      fixed && length >= sizeof(VS_FIXEDFILEINFO))
    major = static_cast<const VS_FIXEDFILEINFO*>(fixed)->dwProductVersionMS >> 16;
  HeapFree(GetProcessHeap(), 0, block);
  return major;
}

WORD UdcDriverVersion() {
  auto fn = UiProc(vlmdrvxu::kPrc_GetDriverVersion);
  return fn ? static_cast<WORD>(fn()) : 0;
}

DWORD UdcOemDevChecksum(const OEMDEV* block) { return block ? OemDevChecksum(*block) : 0; }
BOOL UdcVerifyOemDevChecksum(const OEMDEV* block) { return block && OemDevChecksumValid(*block); }
void UdcStoreOemDevChecksum(OEMDEV* block) {
  if (block) OemDevStoreChecksum(*block);
}
void UdcCopyOEMDEV(FullDMode* to, const FullDMode* from) { std::memcpy(&to->oemdev, &from->oemdev, sizeof(OEMDEV)); }
void UdcCopyDModeSignature(FullDMode* to, const FullDMode* from) {
  std::memcpy(&to->signature, &from->signature, kWireSignatureSpan);
}

BOOL UdcValidateDevMode(const DEVMODEW* dm) {
  if (!dm) return FALSE;
  if (dm->dmSpecVersion != DM_SPECVERSION) return FALSE;
  if (dm->dmDriverVersion != UdcDriverVersion()) return FALSE;
  if (dm->dmSize != kWireDModePublicSize || dm->dmDriverExtra != kWireDModeDriverExtra) return FALSE;
  // From here the DEVMODE announces the whole wire record.
  if (WireDModeSignature(dm) != kDModeSignature) return FALSE;
  const OEMDEV* block = WireDModeOemDev(dm);
  if (block->dwOEMDevSize != kOemDevSize) return FALSE;
  if (std::memcmp(block->szModelName, kOemDevSeriesName, sizeof kOemDevSeriesName) != 0) return FALSE;
  if (std::memcmp(block->szPDLName, kOemDevPDLName, sizeof kOemDevPDLName) != 0) return FALSE;
  return OemDevChecksumValid(*block) ? TRUE : FALSE;
}

VLM_EXPORT BOOL _UdcResetSelfDMode(FullDMode* record, HANDLE printer, LPCWSTR printerName) try {
  if (!record) return FALSE;
  if (UdcModelUnavailable() && GetLastError() == ERROR_NOT_ENOUGH_MEMORY) return FALSE;
  std::memset(&record->dm, 0, sizeof record->dm);
  FillPublicHeader(record, printer, printerName);
  StorePrinterHandle(&record->oemdev, printer);
  auto resetDoc = UiProc(vlmdrvxu::kPrc_ResetDocDMode);
  if (!resetDoc) return FALSE;
  LONG result = resetDoc(&record->dm, &record->oemdev, 0, printerName);
  auto resetDev = UiProc(vlmdrvxu::kPrc_ResetDevDMode);
  if (result != 0 && resetDev)
    return resetDev(&record->devDMode, nullptr, const_cast<LPWSTR>(printerName)) != 0 ? TRUE : FALSE;
  return result != 0 ? TRUE : FALSE;
} catch (...) {
  return ExportFailure(FALSE);
}

BOOL UdcResetDMode(FullDMode* record, HANDLE printer, LPCWSTR printerName) {
  BOOL ok = _UdcResetSelfDMode(record, printer, printerName);
  record->signature = kDModeSignature;
  return ok;
}

void UdcRefreshPublicFields(FullDMode* record, HANDLE printer, LPCWSTR printerName) {
  if (!record) return;
  FillPublicHeader(record, printer, printerName);
  StorePrinterHandle(&record->oemdev, printer);
  auto update = UiProc(vlmdrvxu::kPrc_UpdateCmnDModeArea);
  if (update) update(&record->dm, &record->oemdev, &record->devDMode, 0, printerName);
}

BOOL UdcReadPrivateDevMode(FullDMode* record, HANDLE printer, LPCWSTR printerName) {
  std::memset(record, 0, kWireDModeSize);
  ReadHandle h(printer, printerName);
  const bool document = h.get() && UdcGetPrinterInfo(h.get(), printerName, record, kWireDModeSize, kInfoDevMode) &&
                        UdcValidateDevMode(&record->dm);
  // The printer-wide block is the printer's own data, whatever set it up (a
  // device query, the printer sheet, an import): a printer without a default
  // document record still has the options its block reports.
  DevDMode wide{};
  const bool stored = h.get() && UdcReadPrinterWideBlock(h.get(), &wide);
  if (document && stored) {
    record->devDMode = wide;
    return TRUE;
  }
  UdcResetDMode(record, printer, printerName);
  UdcStoreOemDevChecksum(&record->oemdev);
  if (stored) record->devDMode = wide;
  return TRUE;
}

BOOL UdcReadPrinterWideBlock(HANDLE printer, DevDMode* block) {
  return ReadChunkedPrinterData(printer, kPrivateDevModeName, 1, block, sizeof *block);
}

BOOL UdcWritePrivateDevMode(const FullDMode* record, HANDLE printer, LPCWSTR printerName) {
  if (!record) return FALSE;
  HANDLE h = printer;
  bool owned = false;
  if (!h && printerName) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    owned = OpenPrinterW(const_cast<LPWSTR>(printerName), &h, &defaults) != FALSE;
  }
  BOOL ok = h ? WriteChunkedPrinterData(h, kPrivateDevModeName, 1, &record->devDMode, sizeof(DevDMode)) : FALSE;
  if (owned) ClosePrinter(h);
  return ok;
}

LONG UdcGetSettings(void* output, const DEVMODEW* input, HANDLE printer, LPCWSTR printerName, DWORD mode) {
  if (mode == 0) return kFullDModeSize;
  auto* work = static_cast<FullDMode*>(GlobalAlloc(GPTR, sizeof(FullDMode)));
  if (!work) return FALSE;
  UdcReadPrivateDevMode(work, printer, printerName);

  InputFacts in;
  auto* out = static_cast<FullDMode*>(output);
  // Read before anything is written: the output may be the input's buffer.
  const bool outputAnnouncesWire = out && WireDModeCoversRecord(&out->dm);
  const bool merge = (mode & (DM_IN_BUFFER | DM_MERGE_INPUT)) != 0 && input != nullptr;
  if (merge) CaptureInput(input, &in);
  const bool inputValid = !merge || in.valid;
  if (merge && in.valid) {
    std::memcpy(&work->oemdev, &in.oemdev, sizeof(OEMDEV));
    std::memcpy(&work->signature, in.signatureSpan, kWireSignatureSpan);
  }
  StorePrinterHandle(&work->oemdev, printer);
  if (auto normalize = UiProc(vlmdrvxu::kPrc_NormalizeDMode))
    normalize(&work->dm, &work->oemdev, 0, printerName);
  ApplyRecordRules(work, printer, printerName);
  if (merge) {
    StorePrinterHandle(&work->oemdev, printer);
    if (auto mergeFn = UiProc(vlmdrvxu::kPrc_MergeDMode))
      mergeFn(&work->dm, &work->oemdev, 0, &in.publicPart, printerName, &work->devDMode.devOption);
  }
  if (mode & DM_UPDATE) {
    // Both results are ignored: the caller's record is handed out either way.
    UdcWritePrivateDevMode(work, printer, printerName);
    SendMessageTimeoutW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(printerName), SMTO_ABORTIFHUNG,
                        5000, nullptr);
  }
  if ((mode & DM_OUT_BUFFER) && out) {
    std::memcpy(&out->dm, &work->dm, sizeof(DEVMODEW));
    if (inputValid || outputAnnouncesWire || in.announcesWire) {
      UdcCopyOEMDEV(out, work);
      UdcCopyDModeSignature(out, work);
    }
  }
  if ((mode & DM_FULL_RECORD) && out) std::memcpy(out, work, sizeof(FullDMode));
  GlobalFree(work);
  if (!out) return TRUE;
  WriteRunTimeBlock(&out->oemdev, printer, printerName);
  UdcStoreOemDevChecksum(&out->oemdev);
  return TRUE;
}
