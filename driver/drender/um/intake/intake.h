// Job settings intake: the derived facts the core computes at the life-cycle
// points of a device context (page geometry, font memory, image compression,
// custom papers, the PJL templates).
#pragma once

#include <vlmplat/windows.h>

#include "pdev/corepdev.h"

enum JobSettingsKind {
  kSettingsEnable = 1,
  kSettingsDisable = 2,
  kSettingsDocEnd = 3,
  kSettingsPageStart = 4,
  kSettingsSurfaceEnable = 5,
  kSettingsSurfaceDisable = 6,
};

BOOL Job_ApplySettings(CorePDEV* pdev, FullDMode* dm, int kind);

// The dots of paper `paperId` (W x L, tenths of a millimetre) at the job's
// resolution for orientation 1 (portrait) or 2 (landscape): the entries
// kGeoPaperWDots to kGeoTopDots of `geo`. Sizes from the model's row for the
// resolution, else converted; margins from the row, else the user-paper ones.
void Job_GetPaperDots(LONG geo[kGeoCount], const OEMDEV& o, const DeviceDescription* desc, LONG paperId, LONG W,
                      LONG L, int orientation);
// The page geometry record for orientation 1 (portrait) or 2 (landscape);
// `second` (four s32) is zeroed.
void Job_GetPaperGeometry(LONG geo[kGeoCount], LONG second[4], const FullDMode& dm, const DeviceDescription* desc,
                          int orientation);

// Image compression derived from the job OEMDEV.
struct ImageCompression {
  LONG mode, sampling, quality;
};
ImageCompression Job_ImageCompression(BYTE nCompressMode, BYTE nJpegSamplingRate, BYTE nJpegCompressRatio);

// "FontMemorySize" of the selected "OpMachine"; 0 when none is found.
DWORD Job_FontMemorySize(const DeviceDescription* desc, const DeviceOptionRow* options, const DevOption& dev);

// ---- watermark lists ----------------------------------------------------------------------
// Reads the printer's and the job's user's stored watermark lists once per
// context (watermark/watermark_lists.h).
void Core_LoadWatermarkList(CorePDEV* pdev);
// What the job's list position names (OEMDEV wWmkListPos, set to 0 when
// beyond the list): a record, copied into `out`; one the watermark check
// refuses; or none.
enum class JobWatermark { None, Found, Damaged };
JobWatermark Core_SelectWatermark(CorePDEV* pdev, FullDMode* dm, OemWmkInfo* out);
void Core_FreeWatermarkList(CorePDEV* pdev);
// Replaces the job's watermark by the listed one when its name or text
// differs; a watermark the check refuses (the listed one, or the job's own),
// and one the printer's lists no longer hold, switches the job's watermark
// off, with a note to the debugger output.
void Core_RefreshJobWatermark(CorePDEV* pdev, FullDMode* dm);
