// Job settings intake at the six life-cycle points of a device context.
#include "intake/intake.h"

#include <cstdlib>
#include <cstring>

#include "coremodel/model.h"
#include "model/option_lists.h"

#include "pjl/pjl.h"

// Turns the job settings and the model description into the values a device context works with:
// compression codes, font memory, paper geometry and the loaded templates. Job_ApplySettings is
// the entry for the life-cycle points. Enable resets the per-context state and loads the lists and
// templates, surface enable repeats only the cache reset and the derived values, and disable frees
// what enable loaded; the remaining kinds change nothing. The geometry functions stand apart from
// it and write only to the caller's arrays.
ImageCompression Job_ImageCompression(BYTE mode, BYTE sampling, BYTE quality) {
  ImageCompression c{-1, 0, 0};
  switch (mode) {
    case 0: c.mode = 0; break;
    case 2: c.mode = 1; break;
    case 3: c.mode = 3; break;
    case 4: case 5: c.mode = 2; break;
    default: c.mode = -1; break;
  }
  // Sampling and quality count only for result mode 2; the other modes leave both at 0. Sampling
  // codes run the other way round: mode 4, sampling 0, quality 50 gives {2, 2, 50}.
  if (c.mode == 2) {
    c.sampling = sampling == 0 ? 2 : sampling == 1 ? 1 : 0;
    c.quality = quality;
  }
  return c;
}

// The first matching machine row that has items decides the result, so the order of the rows
// matters. Text that is no number gives 0, the same as a missing key.
DWORD Job_FontMemorySize(const DeviceDescription* desc, const DeviceOptionRow* options, const DevOption& dev) {
  if (desc == nullptr || desc->MachineList == nullptr) return 0;
  LPCSTR machine = Model_SelectedOption(dev, options, "OpMachine");
  // An empty keyword would compare over zero characters and so match whatever row came first.
  if (machine == nullptr || machine[0] == 0) return 0;
  size_t machineLen = strnlen(machine, 31);
  for (LONG i = 0; i < desc->MachineCount; ++i) {
    const MachineRow& row = desc->MachineList[i];
    if (row.name[0] == 0) break;
    // The machine name and the option keyword match over the shorter length.
    size_t n = strnlen(row.name, sizeof row.name);
    if (machineLen < n) n = machineLen;
    // A matching row without items is passed over, so a later match can still supply the value.
    if (strncasecmp(row.name, machine, n) != 0 || row.items == nullptr) continue;
    for (LONG k = 0; k < row.itemCount && row.items[k].key[0] != 0; ++k) {
      if (strncasecmp(row.items[k].key, "FontMemorySize", 14) == 0)
        return static_cast<DWORD>(std::strtoul(row.items[k].value, nullptr, 10));
    }
    // The machine was found but lacks the key: later rows are not tried.
    return 0;
  }
  return 0;
}

// Settles the margins first, then the paper size, and gets the printable extents by subtraction.
// Only the dot entries of `geo` are written.
void Job_GetPaperDots(LONG geo[kGeoCount], const OEMDEV& o, const DeviceDescription* desc, LONG paperId, LONG W,
                      LONG L, int orientation) {
  const LONG resoH = o.nResoH, resoV = o.nResoV;
  const bool landscape = orientation == 2;
  // Resolution belongs to the portrait axes, so landscape swaps it: 1200 x 600 gives 600 across
  // and 1200 down.
  const LONG xdpi = landscape ? resoV : resoH, ydpi = landscape ? resoH : resoV;
  const LONG across = landscape ? L : W, down = landscape ? W : L;
  // Device margins in dots (portrait terms) at nResoH.
  LONG m[4];
  // Filled in first as the fallback. A row that has dot margins, but none for this resolution,
  // keeps these values; its tenth-millimetre margins are not consulted then.
  Model_GetUserPaperMargins(desc, resoH, m);
  const PaperRow* row = Model_FindPaperRow(desc, paperId);
  if (row != nullptr) {
    if (row->dotMarginsPresent) {
      for (const PaperDotMargins& dmg : row->dotMargins) {
        if (dmg.dpi != 0 && dmg.dpi == resoH) {
          m[0] = dmg.left;
          m[1] = dmg.top;
          m[2] = dmg.right;
          m[3] = dmg.bottom;
          break;
        }
      }
    } else if (row->marginsPresent) {
      for (int i = 0; i < 4; ++i) m[i] = Core_TenthMmToDotsFine(row->margins[i], resoH);
    }
  }
  // Paper size in dots: per-resolution sizes of the row, else the plain conversion.
  bool haveX = false, haveY = false;
  if (row != nullptr && row->dotSizesPresent) {
    for (const PaperDotSize& s : row->dotSizes) {
      if (s.dpi == 0) continue;
      // Each axis takes the first entry for its own resolution, so with unequal resolutions width
      // and length can come from different entries.
      if (!haveX && s.dpi == xdpi) {
        geo[kGeoPaperWDots] = landscape ? s.length : s.width;
        haveX = true;
      }
      if (!haveY && s.dpi == ydpi) {
        geo[kGeoPaperLDots] = landscape ? s.width : s.length;
        haveY = true;
      }
    }
  }
  // 254 tenths of a millimetre make an inch, and the division rounds down: 2100 at 600 dpi gives
  // 4960 dots.
  if (!haveX) geo[kGeoPaperWDots] = static_cast<LONG>(static_cast<DWORD>(across) * static_cast<DWORD>(xdpi) / 254u);
  if (!haveY) geo[kGeoPaperLDots] = static_cast<LONG>(static_cast<DWORD>(down) * static_cast<DWORD>(ydpi) / 254u);
  const LONG marginsAcross = landscape ? m[1] + m[3] : m[0] + m[2];
  const LONG marginsDown = landscape ? m[0] + m[2] : m[1] + m[3];
  // Both printable extents are kept at 0 or above: a negative width would
  // reach the band layout and the surface size.
  geo[kGeoPrintWDots] = geo[kGeoPaperWDots] - marginsAcross;
  if (geo[kGeoPrintWDots] < 0) geo[kGeoPrintWDots] = 0;
  geo[kGeoPrintLDots] = geo[kGeoPaperLDots] - marginsDown;
  if (geo[kGeoPrintLDots] < 0) geo[kGeoPrintLDots] = 0;
  if (!landscape) {
    geo[kGeoLeftDots] = m[0];
    geo[kGeoTopDots] = m[1];
  } else if (o.bOrient270 == 0) {
    // The portrait bottom edge becomes the left one and the portrait left edge the top. Margins
    // {10, 20, 30, 40} give left 40, top 10; the opposite turn below gives left 20, top 30.
    geo[kGeoLeftDots] = m[3];
    geo[kGeoTopDots] = m[0];
  } else {
    geo[kGeoLeftDots] = m[1];
    geo[kGeoTopDots] = m[2];
  }
}

// The entries not in dots use the margins stored in the job, while the dot entries take theirs
// from the model, so the two sets need not agree exactly.
void Job_GetPaperGeometry(LONG geo[kGeoCount], LONG second[4], const FullDMode& dm, const DeviceDescription* desc,
                          int orientation) {
  const OEMDEV& o = dm.oemdev;
  for (int i = 0; i < 4; ++i) second[i] = 0;
  const LONG W = o.sizPaper.cx, L = o.sizPaper.cy;
  const LONG ml = o.rcMargin.left, mt = o.rcMargin.top, mr = o.rcMargin.right, mb = o.rcMargin.bottom;
  if (orientation != 2) {
    geo[kGeoPaperW] = W;
    geo[kGeoPaperL] = L;
    geo[kGeoPrintW] = W - ml - mr;
    geo[kGeoPrintL] = L - mt - mb;
  } else {
    geo[kGeoPaperW] = L;
    geo[kGeoPaperL] = W;
    geo[kGeoPrintW] = L - mt - mb;
    geo[kGeoPrintL] = W - ml - mr;
  }
  Job_GetPaperDots(geo, o, desc, o.nPaperSize, W, L, orientation);
}

namespace {

// The folder of this library with a trailing separator; empty when unknown.
bool ModuleFolder(WCHAR (&path)[MAX_PATH + 16]) {
  path[0] = 0;
  // The address of a function in this library finds the library's own path, not that of the
  // program that loaded it.
  DWORD n = GetModuleFileNameW(VlmModuleFromAddress(reinterpret_cast<const void*>(&ModuleFolder)), path, MAX_PATH);
  // A result as long as the buffer means the path was cut short.
  if (n == 0 || n >= MAX_PATH) return false;
  DWORD cut = 0;
  for (DWORD i = 0; i < n; ++i)
    if (path[i] == u'\\' || path[i] == u'/') cut = i + 1;
  // Leaves room for the 12 characters of the template file name and its terminator.
  if (cut + 13 >= MAX_PATH) return false;
  path[cut] = 0;
  return true;
}

void LoadTemplates(CorePDEV* pdev, const WCHAR* folder) {
  if (pdev->native.pjlTemplates != nullptr) return;
  auto* set = static_cast<PjlTemplateSet*>(GlobalAlloc(GPTR, sizeof(PjlTemplateSet)));
  if (set == nullptr) return;
  WCHAR path[MAX_PATH + 16];
  // Without a folder the set stays zeroed but is still stored, so later calls do not try again.
  if (folder != nullptr && VlmFormatW(path, MAX_PATH, u"%sVLMDRVXM.VPD", folder) >= 0) PJL_LoadTemplates(set, path);
  pdev->native.pjlTemplates = set;
  // The keys that encipher the header's password fields, once per context.
  if (pdev->native.cipherKeys == nullptr) {
    auto* keys = static_cast<CipherKeys*>(GlobalAlloc(GPTR, sizeof(CipherKeys)));
    // Keys that fail to load are cleared and freed, which leaves the context's pointer null.
    if (keys != nullptr && CipherKeys_LoadForModule(keys, nullptr) != CIPHER_KEYS_OK) {
      CipherKeys_Clear(keys);
      GlobalFree(keys);
      keys = nullptr;
    }
    pdev->native.cipherKeys = keys;
  }
}

// Nulling the pointers makes a second call harmless and lets the next enable load afresh.
void FreeTemplates(CorePDEV* pdev) {
  if (pdev->native.pjlTemplates != nullptr) {
    PJL_FreeTemplates(pdev->native.pjlTemplates);
    GlobalFree(pdev->native.pjlTemplates);
    pdev->native.pjlTemplates = nullptr;
  }
  if (pdev->native.cipherKeys != nullptr) {
    CipherKeys_Clear(pdev->native.cipherKeys);
    GlobalFree(pdev->native.cipherKeys);
    pdev->native.cipherKeys = nullptr;
  }
}

void ReadCustomPaperData(CorePDEV* pdev) {
  std::memset(pdev->customPaperData, 0, sizeof pdev->customPaperData);
  DWORD type = 0, needed = 0;
  BYTE buffer[sizeof pdev->customPaperData];
  DWORD rc = GetPrinterDataW(CorePrinter(pdev), const_cast<LPWSTR>(u"CustomPaperData"), &type, buffer,
                             sizeof buffer, &needed);
  // A shorter value leaves zeros behind it, and a failed read leaves the whole array zero.
  if (rc == ERROR_SUCCESS) std::memcpy(pdev->customPaperData, buffer, needed < sizeof buffer ? needed : sizeof buffer);
}

}  // namespace

BOOL Job_ApplySettings(CorePDEV* pdev, FullDMode* dm, int kind) {
  OEMDEV& o = dm->oemdev;
  if (kind == kSettingsEnable || kind == kSettingsSurfaceEnable) {
    // The graphics-state, pattern and download caches start over.
    std::memset(pdev->stateCaches, 0, sizeof pdev->stateCaches);
    pdev->pageHasMarks = 0;
    pdev->downloadState = 0;
    pdev->FontMemoryLimit = Job_FontMemorySize(pdev->native.desc, pdev->native.deviceOptions, dm->devDMode.devOption);
    pdev->InWatermark = 0;
    ImageCompression c = Job_ImageCompression(o.nCompressMode, o.nJpegSamplingRate, o.nJpegCompressRatio);
    pdev->compressMode = c.mode;
    pdev->jpegSampling = c.sampling;
    pdev->jpegQuality = c.quality;
    pdev->esc40001Handle = 0xFFFFFFFFu;
    pdev->jpegModule = 0;
  }
  if (kind == kSettingsEnable) {
    pdev->clipSubpathCount = 0;
    pdev->esc2000AListSlot = 0;
    pdev->esc20004 = 0;
    // The lists must be loaded before the refresh, which looks up the job's watermark in them and
    // may change `dm`.
    Core_LoadWatermarkList(pdev);
    Core_RefreshJobWatermark(pdev, dm);
  }
  if (kind == kSettingsDisable) Core_FreeWatermarkList(pdev);
  if (kind == kSettingsEnable || kind == kSettingsDisable) {
    pdev->suppress = 0;
    pdev->jobDeclined = 0;
  }
  if (kind == kSettingsEnable) {
    ReadCustomPaperData(pdev);
    WCHAR folder[MAX_PATH + 16];
    const bool haveFolder = ModuleFolder(folder);
    LoadTemplates(pdev, haveFolder ? folder : nullptr);
    // Loaded once per context; disable nulls the pointer so that the next enable loads again.
    if (pdev->native.colorSettings == nullptr)
      pdev->native.colorSettings = Model_LoadColorSettingCmds(haveFolder ? folder : nullptr);
  }
  if (kind == kSettingsDisable) {
    FreeTemplates(pdev);
    Model_FreeColorSettingCmds(pdev->native.colorSettings);
    pdev->native.colorSettings = nullptr;
  }
  return TRUE;
}
