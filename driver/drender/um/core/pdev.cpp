// The device record's life cycle: DrvEnablePDEV with the intake of the
// application's DEVMODE, DrvCompletePDEV, DrvResetPDEV and DrvDisablePDEV.
#include <cstddef>
#include <cstring>
#include <memory>

#include "pdev/library_folder.h"
#include "pdev/corepdev.h"
#include "coremodel/model.h"
#include "dmmerge/dmmerge.h"
#include "exports/vlmdrvxc.h"
#include "exports/vlmdrvxu.h"
#include "hooks/escapes.h"
#include "hooks/hooks.h"
#include "core/job_pjl.h"
#include "decor/job_calls.h"
#include "intake/intake.h"
#include "jobctl/jobctl.h"
#include "text/device_fonts.h"
#include "layout/layout.h"
#include "spool/private_devmode.h"
#include "spool/spool.h"
#include "model/device_options.h"
#include "model/option_lists.h"
#include "model/switches.h"
#include "records/oemdev_values.h"
#include "exports/export_guard.h"

namespace {

// What job control calls up to: the core's PJL header and trailer and the
// page decorations.
const JobCalls kJobCalls = Decor_JobCalls(Core_WriteJobHeader, Core_WriteJobTrailer);

// The built-in halftone threshold matrix (palette kind 3).
const BYTE kThresholds[64] = {
    248, 242, 200, 32,  12,  8,   72,  160, 224, 232, 192, 40,  16,  24,  64,  168,
    176, 184, 144, 96,  48,  56,  104, 136, 92,  84,  116, 132, 220, 212, 156, 124,
    12,  8,   76,  164, 248, 242, 204, 36,  20,  28,  68,  172, 228, 236, 196, 44,
    52,  60,  108, 140, 180, 188, 148, 100, 216, 208, 152, 120, 88,  80,  112, 128};

void SetFont(LOGFONTW& f, LONG height, BYTE charSet, BYTE pitch, LPCWSTR face) {
  std::memset(&f, 0, sizeof f);
  f.lfHeight = height;
  f.lfWeight = 400;
  f.lfCharSet = charSet;
  f.lfOutPrecision = 2;
  f.lfClipPrecision = 1;
  f.lfPitchAndFamily = pitch;
  Str_CopyWideTerm(f.lfFaceName, face, 32);
}

// The printer's name (PRINTER_INFO_2), at most 259 characters.
bool ReadPrinterName(HANDLE printer, WCHAR (&name)[260], WCHAR (&driver)[260]) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  if (!buffer || !GetPrinterW(printer, 2, buffer.get(), needed, &needed)) return false;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.get());
  if (info->pPrinterName == nullptr) return false;
  Str_CopyWideTerm(name, info->pPrinterName, 260);
  Str_CopyWideTerm(driver, info->pDriverName, 260);
  return true;
}

// Maps VLMDRVXF.DLL from the folder of the printer's driver (DRIVER_INFO_2).
HANDLE MapFontLibrary(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  if (!buffer || !GetPrinterDriverW(printer, nullptr, 2, buffer.get(), needed, &needed)) return nullptr;
  auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buffer.get());
  if (info->pDriverPath == nullptr) return nullptr;
  WCHAR path[MAX_PATH + 16];
  Str_CopyWideTerm(path, info->pDriverPath, MAX_PATH);
  int cut = 0;
  for (int i = 0; path[i] != 0; ++i)
    if (path[i] == u'\\' || path[i] == u'/') cut = i + 1;
  if (cut + 13 >= MAX_PATH) return nullptr;
  path[cut] = 0;
  Str_AppendWide(path, u"VLMDRVXF.DLL", MAX_PATH + 16);
  return EngLoadModule(path);
}

// Job facts copied at enable.
void CopyJobFacts(CorePDEV* p) {
  const OEMDEV& o = p->job.oemdev;
  p->orientation = o.nOrientation;
  p->resoH = o.nResoH;
  p->resoV = o.nResoV;
  p->resoHV = o.nResoHV;
  static_assert(sizeof p->halftoneHeader == sizeof p->job.devDMode.halftone);
  static_assert(sizeof p->devDModeTail == sizeof p->job.devDMode.jobState);
  std::memcpy(p->halftoneHeader, &p->job.devDMode.halftone, sizeof p->halftoneHeader);
  std::memcpy(p->devDModeTail, p->job.devDMode.jobState, sizeof p->devDModeTail);
  p->copyCount = o.nCopies;
  p->outCapacity = 512;
  p->captureMode = 2;
  p->paletteMode = 2;
  p->featureBits = 73;
  p->bandOptions = 0x2002;
  p->gfxCaps = 0x73FF3;
  p->enableConstant = 1;
}

BOOL Core_InitPDEV(CorePDEV* p, HANDLE printer, LPCWSTR printerName, LPCWSTR logicalAddress) {
  Core_ZeroEnableArea(p);
  Str_CopyWideTerm(p->printerName, printerName, 260);
  Str_CopyWideTerm(p->logicalAddress, logicalAddress, 260);
  Job_GetPaperGeometry(p->geometry, p->geometry2, p->job, p->native.desc, p->job.oemdev.nOrientation);
  std::memcpy(p->geometryBand, p->geometry, sizeof p->geometry);
  std::memcpy(p->geometryGdi, p->geometry, sizeof p->geometry);
  const OEMDEV& o = p->job.oemdev;
  p->bandLayout.firstTry = 1;
  p->bandLayout.maximum = 1;
  p->bandLayout.alignX = 4;
  p->bandLayout.alignY = 1;
  p->bandLayout.mode = o.nOrientation != DMORIENT_LANDSCAPE ? 17 : (o.bOrient270 == 1 ? 18 : 34);
  p->bandLayout.flags = 0;
  const LONG height = -((o.nResoH * 12 + 71) / 72);
  SetFont(p->fontDefault, height, 128, 0x11, u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF");
  SetFont(p->fontAnsiVar, height, 0, 0x22, u"Helvetica");
  SetFont(p->fontAnsiFix, height, 0, 0x31, u"Courier");
  p->hPrinter = CoreHandleValue(printer);
  if (p->featureBits & 8) {
    HANDLE module = MapFontLibrary(printer);
    if (module == nullptr) return FALSE;
    p->hFontModule = CoreHandleValue(module);
  }
  HPALETTE pal = EngCreatePalette(p->paletteMode == 2 ? PAL_RGB : PAL_BGR, 0, nullptr, 0, 0, 0);
  if (pal == nullptr) return FALSE;
  p->hPalette = CoreHandleValue(pal);
  p->orientation2 = p->orientation;
  p->resoCopy[0] = p->resoH;
  p->resoCopy[1] = p->resoV;
  p->resoCopy[2] = p->resoHV;
  p->copyCountAtEnable = p->copyCount;
  p->paletteKindInUse = 3;
  std::memcpy(p->paletteInUse, kThresholds, sizeof kThresholds);
  p->halftoneInUse = kDevHalftoneDefaults;
  COLORADJUSTMENT& ca = p->colorAdjustment;
  ca = COLORADJUSTMENT{};
  ca.caSize = sizeof ca;
  ca.caRedGamma = ca.caGreenGamma = ca.caBlueGamma = 10000;
  ca.caReferenceWhite = 10000;
  return TRUE;
}

// Gives back what a failed enable took.
void AbandonRecord(CorePDEV* p) {
  if (p->native.job != nullptr) Job_DestroyContext(p);
  Esc_FreeRecord(p);
  Job_ApplySettings(p, &p->job, kSettingsDisable);
  if (p->hPalette != 0) EngDeletePalette(CoreHandle<HPALETTE>(p->hPalette));
  if (p->hFontModule != 0) EngFreeModule(CoreHandle<HANDLE>(p->hFontModule));
  GlobalFree(p);
}

}  // namespace

// ---- DEVMODE intake ---------------------------------------------------------------------------------

static BOOL Core_CheckDevmode(const DEVMODEW* dm) {
  if (dm == nullptr || dm->dmSpecVersion != DM_SPECVERSION || dm->dmSize != kWireDModePublicSize ||
      dm->dmDriverExtra != kWireDModeDriverExtra)
    return FALSE;
  if (WireDModeSignature(dm) != kDModeSignature) return FALSE;
  const OEMDEV& o = *WireDModeOemDev(dm);
  if (o.dwOEMDevSize != kOemDevSize) return FALSE;
  if (std::memcmp(o.szModelName, kOemDevSeriesName, sizeof kOemDevSeriesName) != 0) return FALSE;
  if (std::memcmp(o.szPDLName, kOemDevPDLName, sizeof kOemDevPDLName) != 0) return FALSE;
  return OemDevChecksumValid(o) ? TRUE : FALSE;
}

// FALSE (ERROR_NOT_ENOUGH_MEMORY) only when memory runs out: the defaults of
// the printer-interface library are another printer's settings than the
// printer's own.
static BOOL Core_ResetSelfDevmode(FullDMode* dm, HANDLE printer, LPCWSTR printerName) {
  // The printer's own default DEVMODE, then its printer-wide block.
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed != 0) {
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
    if (!buffer) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    if (GetPrinterW(printer, 2, buffer.get(), needed, &needed)) {
      const DEVMODEW* def = reinterpret_cast<PRINTER_INFO_2W*>(buffer.get())->pDevMode;
      if (def != nullptr) {
        DWORD n = static_cast<DWORD>(def->dmSize) + def->dmDriverExtra;
        if (n > kFullDModeSize) n = kFullDModeSize;
        std::memcpy(dm, def, n);
        if (Core_CheckDevmode(def) &&
            ReadChunkedPrinterData(printer, u"Private DevMode", 1, &dm->devDMode, sizeof(DevDMode)))
          return TRUE;
      }
    }
  }
  // The printer-interface library builds the defaults.
  WCHAR path[MAX_PATH + 16];
  if (VlmFormatW(path, MAX_PATH, u"%sVLMDRVXC.DLL", Core_LibraryFolder()) >= 0) {
    HMODULE lib = LoadLibraryW(path);
    bool shortOfMemory = lib == nullptr && GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
    if (lib != nullptr) {
      if (auto reset = BindExport(lib, vlmdrvxc::k_UdcResetSelfDMode)) {
        SetLastError(ERROR_SUCCESS);
        shortOfMemory = !reset(dm, printer, printerName) && GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
      }
      FreeLibrary(lib);
    }
    if (shortOfMemory) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
  }
  // The printer-wide block is the printer's own data whatever set it up: a
  // printer without a default document record still has the options its
  // block reports.
  DevDMode wide{};
  if (ReadChunkedPrinterData(printer, u"Private DevMode", 1, &wide, sizeof wide)) dm->devDMode = wide;
  dm->signature = kDModeSignature;
  OemDevStoreChecksum(dm->oemdev);
  return TRUE;
}

namespace {

// The announced fields of an application's DEVMODE. A user size is read
// with the paper number, so the paper bit also needs width and length inside.
DWORD AnnouncedFields(const DEVMODEW* f) {
  DWORD fields = dmmerge::AnnouncedFields(f);
  if (f->dmSize < offsetof(DEVMODEW, dmPaperWidth) + 2) fields &= ~static_cast<DWORD>(DM_PAPERSIZE);
  return fields;
}

void SetMargins(OEMDEV& o, const LONG m[4]) {
  o.rcMargin.left = static_cast<SHORT>(m[0]);
  o.rcMargin.top = static_cast<SHORT>(m[1]);
  o.rcMargin.right = static_cast<SHORT>(m[2]);
  o.rcMargin.bottom = static_cast<SHORT>(m[3]);
}

// The model fix-ups after the merge: an output paper the device can take,
// and a resolution under which the paper stays within 32,767 dots.
void FixOutputPaper(const DeviceDescription* desc, OEMDEV& o) {
  if (o.nOutPaperSize != layout::kOutPaperAuto && o.nOutPaperSize != layout::kOutPaperDoubleSize) return;
  if (!Model_IsOutputPaperNeeded(desc, o)) return;
  const DefaultInPaper def = Model_DefaultInPaper();
  if (def.id == 0) return;
  o.nOutPaperSize = static_cast<SHORT>(def.id);
  o.sizOutPaper.cx = static_cast<SHORT>(def.width);
  o.sizOutPaper.cy = static_cast<SHORT>(def.length);
  if (o.bScaleAuto)
    o.nScale = static_cast<SHORT>(Model_GetFitScale(o, def.width - def.margins[0] - def.margins[2],
                                                    def.length - def.margins[1] - def.margins[3]));
}

bool FitsInDots(const OEMDEV& o, LONG resoH, LONG resoV) {
  return Core_TenthMmToDots(o.sizPaper.cx, resoH) <= 32767 && Core_TenthMmToDots(o.sizPaper.cy, resoV) <= 32767;
}

void FixResolution(const DeviceDescription* desc, OEMDEV& o) {
  if (desc == nullptr || FitsInDots(o, o.nResoH, o.nResoV)) return;
  const ResolutionRow* chosen = nullptr;
  for (const OptionRecord* r = desc->ResolutionList; r != nullptr && r->keyword[0] != 0; r = NextOptionRow(r)) {
    const auto* res = reinterpret_cast<const ResolutionRow*>(r);
    if (res->resolutionH == 600 && res->resolutionV == 600 && FitsInDots(o, 600, 600)) {
      chosen = res;
      break;
    }
    if (chosen == nullptr && FitsInDots(o, res->resolutionH, res->resolutionV)) chosen = res;
  }
  if (chosen == nullptr) return;
  // The header names the resolution the stream is drawn at.
  o.byResolution = static_cast<BYTE>(chosen->head.id);
  o.nResoH = chosen->resolutionH;
  o.nResoV = chosen->resolutionV;
  o.nResoHV = chosen->resolution3;
  o.nBitsPixel = chosen->bitsPerPixel != 0 ? chosen->bitsPerPixel : 24;
}

}  // namespace

// The size (0.1 mm) of paper number `paper` as the UI procedure library
// answers DC_PAPERS and DC_PAPERSIZE for the printer; 1 when it lists it.
static BOOL Core_GetDeviceCapabilities(const FullDMode* dm, LONG paper, LONG* width, LONG* length,
                                       LPCWSTR printerName) {
  WCHAR path[MAX_PATH + 16];
  if (VlmFormatW(path, MAX_PATH, u"%sVLMDRVXU.DLL", Core_LibraryFolder()) < 0) return FALSE;
  HMODULE lib = LoadLibraryW(path);
  if (lib == nullptr) return FALSE;
  auto caps = BindExport(lib, vlmdrvxu::kPrc_DeviceCapabilities);
  HANDLE printer = nullptr;
  BOOL found = FALSE;
  if (caps != nullptr && OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) {
    const LONG papers = caps(&dm->dm, &dm->oemdev, &dm->devDMode, 0, DC_PAPERS, nullptr, printer);
    const LONG sizes = caps(&dm->dm, &dm->oemdev, &dm->devDMode, 0, DC_PAPERSIZE, nullptr, printer);
    // The two lists run in parallel; a count that is not sane ends the query.
    if (papers > 0 && papers == sizes && papers <= 4096) {
      std::unique_ptr<WORD[]> ids(new (std::nothrow) WORD[papers]());
      std::unique_ptr<POINT[]> dims(new (std::nothrow) POINT[papers]());
      if (ids && dims && caps(&dm->dm, &dm->oemdev, &dm->devDMode, 0, DC_PAPERS, ids.get(), printer) == papers &&
          caps(&dm->dm, &dm->oemdev, &dm->devDMode, 0, DC_PAPERSIZE, dims.get(), printer) == papers) {
        for (LONG i = 0; i < papers && !found; ++i) {
          if (ids[i] != static_cast<WORD>(paper)) continue;
          *width = dims[i].x;
          *length = dims[i].y;
          found = TRUE;
        }
      }
    }
    ClosePrinter(printer);
  }
  FreeLibrary(lib);
  return found;
}

static void Core_MergePublicFields(FullDMode* dm, const DEVMODEW* f, HANDLE printer, LPCWSTR printerName) {
  if (f == nullptr) return;
  const DeviceDescription* desc = Model_Description();
  OEMDEV& o = dm->oemdev;
  const DWORD fields = AnnouncedFields(f);
  if (fields & DM_ORIENTATION) dmmerge::MergeOrientation(o, f->dmOrientation);
  if ((fields & DM_PAPERSIZE) && (o.nPaperSize != f->dmPaperSize || f->dmPaperSize == DMPAPER_USER)) {
    const int index = Model_FindPaper(desc, f->dmPaperSize);
    LONG w = 0, l = 0, margins[4];
    if (Model_GetPaperSize(desc, index, &w, &l) && Model_GetPaperMargins(desc, index, margins)) {
      o.nPaperSize = f->dmPaperSize;
      if (f->dmPaperSize == DMPAPER_USER) {
        w = f->dmPaperWidth;
        l = f->dmPaperLength;
        if (desc->CustomPaperType == 2) {
          const LONG limit = Model_MachinePrintableWidth(desc, Model_DeviceOptions(), dm->devDMode.devOption);
          if (limit > 0 && w > limit) w = limit;
        }
      }
      SetMargins(o, margins);
      o.sizPaper.cx = static_cast<SHORT>(w);
      o.sizPaper.cy = static_cast<SHORT>(l);
    } else if (f->dmPaperSize & 0x1000) {
      if (Core_GetDeviceCapabilities(dm, f->dmPaperSize, &w, &l, printerName)) {
        o.nPaperSize = f->dmPaperSize;
        o.sizPaper.cx = static_cast<SHORT>(w);
        o.sizPaper.cy = static_cast<SHORT>(l);
        if (Model_GetPaperMargins(desc, Model_FindPaper(desc, DMPAPER_USER), margins)) SetMargins(o, margins);
      }
    }
  }
  if (fields & DM_MEDIATYPE) dmmerge::MergeMediaType(desc, o, f->dmMediaType);
  if (fields & DM_COPIES) {
    // Without collation a count the model cannot print becomes one copy
    // instead of its limit.
    const LONG c = f->dmCopies;
    if (o.bCollate) o.nCopies = dmmerge::ClampCopies(desc, c);
    else o.nCopies = static_cast<WORD>(c >= 1 && c <= dmmerge::CopiesMax(desc) ? c : 1);
  }
  if (fields & DM_DEFAULTSOURCE) dmmerge::MergeDefaultSource(desc, o, f->dmDefaultSource);
  const bool excelRule = dmmerge::ExcelMergeRule(desc, o, printer, printerName);
  if ((fields & DM_DUPLEX) && !excelRule) Model_MergeDuplex(desc, o, f->dmDuplex, f->dmOrientation);
  if (fields & (DM_PRINTQUALITY | DM_YRESOLUTION)) {
    if (const ResolutionRow* res = dmmerge::FindResolutionRow(desc, f->dmPrintQuality, f->dmYResolution)) {
      o.nResoH = res->resolutionH;
      o.nResoV = res->resolutionV;
      o.nResoHV = res->resolution3;
      // The resolution chosen names the same row, so the header the job
      // writes from it and the stream agree (the last matching row names it,
      // as in the settings merge).
      if (const ResolutionRow* last = dmmerge::FindResolutionRow(desc, f->dmPrintQuality, f->dmYResolution, true))
        o.byResolution = static_cast<BYTE>(last->head.id);
    }
  }
  if (fields & DM_COLLATE) dmmerge::MergeCollate(o, f->dmCollate);
  FixOutputPaper(desc, o);
  FixResolution(desc, o);
  // The public fields follow the private settings.
  DEVMODEW& pub = dm->dm;
  Str_CopyWideTerm(pub.dmDeviceName, printerName, CCHDEVICENAME);
  dmmerge::MirrorJobFields(desc, o, pub);
  // Whoever reads the job's collation from either field reads the same answer.
  pub.dmFields |= DM_COLLATE;
  pub.dmCollate = o.bCollate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
  pub.dmScale = 100;
  if (pub.dmFields & DM_DUPLEX) pub.dmDuplex = dmmerge::PublicDuplex(desc, o, printer, printerName, pub.dmDuplex);
  pub.dmTTOption = 1;
  pub.dmICMMethod = 1;
  pub.dmICMIntent = 2;
  Model_GetPaperName(desc, Model_FindPaper(desc, o.nPaperSize), pub.dmFormName, CCHFORMNAME);
}

// The job's settings put back where they need an installable option the
// printer's own settings say it lacks, by the UI procedure library's rules
// (a missing library leaves them as they are); TRUE when a setting changed.
static BOOL Core_ApplyInstalledOptions(FullDMode* dm) {
  WCHAR path[MAX_PATH + 16];
  if (VlmFormatW(path, MAX_PATH, u"%sVLMDRVXU.DLL", Core_LibraryFolder()) < 0) return FALSE;
  HMODULE lib = LoadLibraryW(path);
  if (lib == nullptr) return FALSE;
  BOOL changed = FALSE;
  if (auto apply = BindExport(lib, vlmdrvxu::kPrc_ApplyInstalledOptions))
    changed = apply(&dm->oemdev, &dm->devDMode.devOption);
  FreeLibrary(lib);
  return changed;
}

// What the printer's installer fixed (its "DD-FixSetting") holds in every job,
// whatever record the job came with; TRUE when a setting changed.
static BOOL Core_ApplyFixedSettings(FullDMode* dm, HANDLE printer) {
  FixSettingRecord fixed{};
  return GetFixSetting(printer, &fixed) && ApplyFixSettingRecord(Model_Description(), &fixed, &dm->oemdev);
}

static BOOL Core_LoadDevmode(FullDMode* target, const DEVMODEW* app, HANDLE printer, LPCWSTR printerName) {
  std::unique_ptr<FullDMode> work(new (std::nothrow) FullDMode{});
  if (!work) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (!Core_ResetSelfDevmode(work.get(), printer, printerName)) return FALSE;
  if (app != nullptr && Core_CheckDevmode(app)) {
    const FullDMode* a = reinterpret_cast<const FullDMode*>(app);
    work->oemdev = a->oemdev;
    work->signature = a->signature;
    work->reserved7892 = a->reserved7892;
  }
  Core_MergePublicFields(work.get(), app, printer, printerName);
  // Whatever record the job came with, it asks the printer for nothing the
  // printer lacks; the public fields follow what was put back.
  const BOOL settled = Core_ApplyInstalledOptions(work.get());
  if (Core_ApplyFixedSettings(work.get(), printer) || settled)
    dmmerge::MirrorJobFields(Model_Description(), work->oemdev, work->dm);
  *target = *work;
  OemDevStoreChecksum(target->oemdev);
  return TRUE;
}

// ---- GDIINFO and DEVINFO -----------------------------------------------------------------------------

static void Core_FillGdiInfo(void* out, ULONG size, const CorePDEV* p) {
  if (out == nullptr) return;
  GDIINFO g{};
  const bool landscape = p->job.oemdev.nOrientation == DMORIENT_LANDSCAPE;
  const LONG xdpi = landscape ? p->resoV : p->resoH;
  const LONG ydpi = landscape ? p->resoH : p->resoV;
  const LONG* geo = p->geometryGdi;
  g.ulVersion = 0x400;
  g.ulTechnology = DT_RASPRINTER;
  g.cPlanes = 1;
  g.xStyleStep = 1;
  g.yStyleStep = 1;
  g.denStyleStep = xdpi / 50;
  g.flTextCaps = 0x419;
  g.ulLogPixelsX = g.ulAspectX = static_cast<ULONG>(xdpi);
  g.ulLogPixelsY = g.ulAspectY = static_cast<ULONG>(ydpi);
  g.ulAspectXY = static_cast<ULONG>(p->resoHV);
  g.ptlPhysOffset = POINTL{geo[kGeoLeftDots], geo[kGeoTopDots]};
  g.szlPhysSize = SIZEL{geo[kGeoPaperWDots], geo[kGeoPaperLDots]};
  static_assert(sizeof(COLORINFO) == sizeof(DevHalftoneInfo) - 12);
  std::memcpy(&g.ciDevice, &kDevHalftoneDefaults.Red, sizeof g.ciDevice);
  g.ciDevice.Cyan.Y = 0;
  g.ulDevicePelsDPI = kDevHalftoneDefaults.DevPelsDPI;
  g.ulHTPatternSize = kDevHalftoneDefaults.HTPatternSize;
  g.ulPrimaryOrder = 0;
  g.flHTFlags = 2;
  if (p->job.oemdev.nBitsPixel == 1) {
    g.cBitsPixel = 1;
    g.ulNumColors = 256;
    g.ulHTOutputFormat = 0;
  } else {
    g.cBitsPixel = 24;
    g.ulNumColors = 0xFFFFFF;
    g.ulHTOutputFormat = 6;
  }
  g.ulHorzSize = static_cast<ULONG>(geo[kGeoPrintW] / 10);
  g.ulVertSize = static_cast<ULONG>(geo[kGeoPrintL] / 10);
  g.ulHorzRes = static_cast<ULONG>(geo[kGeoPrintWDots]);
  g.ulVertRes = static_cast<ULONG>(geo[kGeoPrintLDots]);
  const DeviceDescription* d = p->native.desc;
  const LONG limit = d != nullptr ? Model_MachinePrintableWidth(d, p->native.deviceOptions, p->job.devDMode.devOption) : 0;
  if (d != nullptr && (d->CustomPaperType == 2 || d->CustomPaperType == 3) && limit > 0) {
    const ULONG dots = static_cast<ULONG>(xdpi * ((limit * 1000 + 127) / 254) / 1000);
    if (!landscape && geo[kGeoPrintW] >= limit) {
      g.ulHorzSize = static_cast<ULONG>(limit / 10);
      g.ulHorzRes = dots;
    } else if (landscape && geo[kGeoPrintL] >= limit) {
      g.ulVertSize = static_cast<ULONG>(limit / 10);
      g.ulVertRes = dots;
    }
  }
  std::memset(out, 0, size);
  std::memcpy(out, &g, size < sizeof g ? size : sizeof g);
}

namespace {

// The 32-bit printing host of a 64-bit system on 6.0 or later, or, on an
// earlier system, a printer that is not a connection (it has its own key
// under the local print configuration).
bool JournalingHost(const CorePDEV* p) {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExW(&v)) return false;
  if (v.dwMajorVersion >= 6) {
    WCHAR path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n > MAX_PATH) return false;
    const WCHAR* name = path;
    for (DWORD i = 0; i < n; ++i)
      if (path[i] == u'\\' || path[i] == u'/') name = path + i + 1;
    return lstrcmpiW(name, u"SPLWOW64.EXE") == 0;
  }
  WCHAR printer[260] = {};
  Str_CopyWideTerm(printer, p->printerName, 260);
  for (WCHAR& c : printer)
    if (c == u'\\') c = u',';
  WCHAR key[400];
  if (VlmFormatW(key, 400, u"System\\CurrentControlSet\\Control\\Print\\Printers\\%s", printer) < 0) return false;
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

bool NeedsJournaling(const CorePDEV* p) {
  const OEMDEV& o = p->job.oemdev;
  const DeviceDescription* d = p->native.desc;
  if (o.bWmk) return true;
  if (o.CoverPrinter.bSeparator && o.CoverPrinter.nSeparatorMode) return true;
  return o.bCopyProtect && d != nullptr && d->CopyProtect == oemval::kCopyProtectDriver && d->CopyProtect_DlgType == 1;
}

}  // namespace

static void Core_FillDevInfo(void* out, ULONG size, const CorePDEV* p) {
  if (out == nullptr) return;
  DEVINFO di{};
  di.lfDefaultFont = p->fontDefault;
  di.lfAnsiVarFont = p->fontAnsiVar;
  di.lfAnsiFixFont = p->fontAnsiFix;
  di.cFonts = p->deviceFontCount;
  di.iDitherFormat = BMF_24BPP;
  di.hpalDefault = CoreHandle<HPALETTE>(p->hPalette);
  FLONG caps = 0;
  if (p->fontCaps & 1) caps |= GCAPS_HORIZSTRIKE;
  if (p->job.devDMode.devOption.EMFSpool == 0) caps |= GCAPS_DONTJOURNAL;
  // Jobs that the spooler must see page by page (watermark, separator pages,
  // copy protection) go back to journalled output where the host allows it.
  if ((caps & GCAPS_DONTJOURNAL) && JournalingHost(p) && NeedsJournaling(p)) caps &= ~GCAPS_DONTJOURNAL;
  di.flGraphicsCaps = caps | 0x11D;
  std::memset(out, 0, size);
  std::memcpy(out, &di, size < sizeof di ? size : sizeof di);
}

// ---- the hooks -------------------------------------------------------------------------------------------

namespace {

// Steps 2 to 8 of DrvEnablePDEV, under the model reference the caller holds;
// null when they fail, with what they took given back.
CorePDEV* EnableRecord(DEVMODEW* app, LPWSTR logicalAddress, ULONG patternCount, HSURF* patterns,
                       ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HANDLE printer) {
  WCHAR printerName[260] = {}, driverName[260] = {};
  if (!ReadPrinterName(printer, printerName, driverName)) return nullptr;
  auto* p = static_cast<CorePDEV*>(GlobalAlloc(GPTR, sizeof(CorePDEV)));
  if (p == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    p->native.desc = Model_Description();
    p->native.deviceOptions = Model_DeviceOptions();
    if (!Core_LoadDevmode(&p->job, app, printer, printerName)) {
      GlobalFree(p);
      return nullptr;
    }
    p->tag = kCorePDEVTag;
    p->guard = kCorePDEVTag;
    p->size = kCorePDEVSize;
    p->native.fullDMode = &p->job;
    p->native.self = p;
    Esc_InitRecord(p);
    CopyJobFacts(p);
    bool ok = Core_InitPDEV(p, printer, printerName, logicalAddress) != 0;
    ok = ok && Job_ApplySettings(p, &p->job, kSettingsEnable);
    ok = ok && Font_SetupDeviceFonts(p, &p->job, 1);
    ok = ok && Job_CreateContext(p, &kJobCalls);
    if (!ok) {
      AbandonRecord(p);
      return nullptr;
    }
  } catch (...) {
    AbandonRecord(p);
    throw;
  }
  Font_InitDeviceFontInfo(p);
  if (p->fontMemory < 1024) p->fontMemory = 1024;
  p->fontBlockCount = 0;
  p->native.fontBlocks = nullptr;
  p->fontMemoryLess8 = p->fontMemory - 8;
  p->printableWidthDots = 0;
  Core_FillGdiInfo(gdiInfo, gdiInfoSize, p);
  if (gdiInfo != nullptr && gdiInfoSize >= offsetof(GDIINFO, ulVertRes) + sizeof(ULONG)) {
    const GDIINFO* g = reinterpret_cast<const GDIINFO*>(gdiInfo);
    p->printableWidthDots = g->ulHorzRes;
    p->printableHeightDots = g->ulVertRes;
  }
  Core_FillDevInfo(devInfo, devInfoSize, p);
  if (patterns != nullptr)
    for (ULONG i = 0; i < patternCount; ++i) patterns[i] = nullptr;
  return p;
}

}  // namespace

VLM_EXPORT DHPDEV DrvEnablePDEV(DEVMODEW* app, LPWSTR logicalAddress, ULONG patternCount, HSURF* patterns,
                                ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV,
                                LPWSTR, HANDLE printer) {
  if (!Model_Load(Core_LibraryFolder())) return nullptr;
  CorePDEV* p = nullptr;
  try {
    p = EnableRecord(app, logicalAddress, patternCount, patterns, gdiInfoSize, gdiInfo, devInfoSize, devInfo, printer);
  } catch (...) {
    ExportFailure();
  }
  if (p == nullptr) Model_Free();
  return reinterpret_cast<DHPDEV>(p);
}

VLM_EXPORT void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  auto* p = reinterpret_cast<CorePDEV*>(dhpdev);
  if (!Core_IsValidPDEV(p)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  p->hDev = CoreHandleValue(hdev);
}

VLM_EXPORT BOOL DrvResetPDEV(DHPDEV oldDev, DHPDEV newDev) try {
  auto* o = reinterpret_cast<CorePDEV*>(oldDev);
  auto* n = reinterpret_cast<CorePDEV*>(newDev);
  if (!Core_IsValidPDEV(o) || !Core_IsValidPDEV(n)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (o->jobState & kJobPageOpen) Page_CloseFromHook(o);
  Job_OnResetPDEV(o, n);
  Out_FlushToSpooler(&o->native.out);
  n->jobState = o->jobState;
  n->native.outputError = o->native.outputError;
  n->pageCounter2 = o->pageCounter2;
  n->pageCounter3 = o->pageCounter3;
  std::memcpy(n->logicalAddress, o->logicalAddress, sizeof n->logicalAddress);
  if (o->documentName[0] != 0) std::memcpy(n->documentName, o->documentName, sizeof n->documentName);
  if (o->jobId != 0) n->jobId = o->jobId;
  n->lastJobId = o->lastJobId;
  std::memcpy(n->interimUI, o->interimUI, sizeof n->interimUI);
  n->jobStarted = o->jobStarted;
  std::memcpy(n->esc70001, o->esc70001, sizeof n->esc70001);
  Esc_CarryOver(o, n);
  // The job's output method stays the one its settings carried at the start
  // of the document (Job_OnResetPDEV keeps it): the header may still be ahead.
  return TRUE;
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT void DrvDisablePDEV(DHPDEV dhpdev) try {
  auto* p = reinterpret_cast<CorePDEV*>(dhpdev);
  if (!Core_IsValidPDEV(p)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  Job_ApplySettings(p, &p->job, kSettingsDisable);
  Font_SetupDeviceFonts(p, &p->job, 2);
  Job_DestroyContext(p);
  Page_FreePaintedRects(p);  // a list no recorded page ever measured
  if (p->hPalette != 0) EngDeletePalette(CoreHandle<HPALETTE>(p->hPalette));
  if (p->hFontModule != 0) EngFreeModule(CoreHandle<HANDLE>(p->hFontModule));
  // The handle of escape 0x40001 belongs to the application that passed it.
  Esc_FreeRecord(p);
  CorePDEV* self = p->native.self;
  // The tags go first, so a stale handle to this record fails validation.
  p->tag = 0;
  p->guard = 0;
  p->native.self = nullptr;
  GlobalFree(self);
  Model_Free();
} catch (...) {
  ExportFailure();
}
