// The rendering core's model record (the library-wide DeviceDescription and
// installed-option table, reference-counted) and the small queries over the
// model and the job settings that the rest of the core asks.
#pragma once

#include <vlmplat/windows.h>

#include "model/device_description.h"
#include "model/device_options.h"
#include "records/oemdev.h"
#include "pagestore/stored_page.h"

// ---- the model record -----------------------------------------------------------------------
// Takes a reference; the first one builds the record from VLMDRVXD.VPD in
// `folder` (the library's own folder, with a trailing separator). 1 / 0.
// Guarded by a lock: device contexts of several threads enable and disable
// at the same time.
BOOL Model_Load(LPCWSTR folder);
// Gives back one reference; the last frees the record.
void Model_Free();
// The record while a reference is held (none otherwise).
const DeviceDescription* Model_Description();
const DeviceOptionTable* Model_DeviceOptions();
// The model's default output method (the "JobRetention" list default, else 0).
BYTE Model_DefaultOutputMethod();
// The default input paper: the keyword VLMDRVXU's Prc_GetDefaultInPaperKey
// names, else the paper list's default; its size and margins (0.1 mm).
struct DefaultInPaper {
  LONG id;  // 0 when the model has no paper list
  LONG width, length;
  LONG margins[4];  // left, top, right, bottom
};
DefaultInPaper Model_DefaultInPaper();
DWORD Model_RefCount();

// ---- capability flags and job predicates --------------------------------------------------------
enum ModelCapability {
  kCapBookletPrint = 0, kCapImageShiftPrint, kCapFCoverPrint, kCapBCoverPrint, kCapOHPPrint,
  kCapSeparatePageByDriver, kCapAccountTrackSetting, kCapMultiDepartmentMng, kCapSeparatePagePrint
};
LONG Model_HasCapability(const DeviceDescription* desc, int index);
BOOL Model_IsBookletJob(const DeviceDescription* desc, const OEMDEV& o);
LONG Model_GetNupCode(const OEMDEV& o);
BOOL Model_IsNupOrBookletJob(const DeviceDescription* desc, const OEMDEV& o);
BOOL Model_IsOhpJob(const DeviceDescription* desc, const OEMDEV& o);
BOOL Model_SeparatorByDriver(const DeviceDescription* desc);
BOOL Model_IsSeparatorJob(const DeviceDescription* desc, const OEMDEV& o);
BOOL Model_IsFrontCoverJob(const DeviceDescription* desc, const OEMDEV& o);
BOOL Model_IsBackCoverJob(const DeviceDescription* desc, const OEMDEV& o);
BOOL Model_IsImageShiftJob(const DeviceDescription* desc, const OEMDEV& o);
inline BOOL Model_AlwaysOff() { return 0; }
BOOL Model_IsDuplexableSheet(const PageSettings& page);
BOOL Model_CanPrintDuplex(const DeviceDescription* desc, const PageSettings& page);

// Installed options of the job (feature count at DevOption 692, selections from 696).
BOOL Model_HasHDD(const DevOption& dev, const DeviceOptionTable* table);
BOOL Model_HasMemoryCard(const DevOption& dev, const DeviceOptionTable* table);
// The keyword of the option selected for installed feature `feature`; none when absent.
LPCSTR Model_SelectedOption(const DevOption& dev, const DeviceOptionTable* table, LPCSTR feature);

// ---- lookups ----------------------------------------------------------------------------------
int Model_FindPaper(const DeviceDescription* desc, LONG id);
int Model_FindTray(const DeviceDescription* desc, LONG id);
int Model_FindMedia(const DeviceDescription* desc, LONG id);
const PaperRow* Model_FindPaperRow(const DeviceDescription* desc, LONG id);
// The user-paper margins in dots at dpi (left, top, right, bottom).
void Model_GetUserPaperMargins(const DeviceDescription* desc, LONG dpi, LONG out[4]);
// The value of item `key` (whole key, letter case ignored) of the machine row
// named by the installed option "OpMachine" of the job; none when absent.
LPCSTR Model_MachineValue(const DeviceDescription* desc, const DeviceOptionTable* options, const DevOption& dev,
                          LPCSTR key);
// The printable width limit (0.1 mm) of the selected machine, else the
// model's own "PrintableWidth"; 0 when neither is known.
LONG Model_MachinePrintableWidth(const DeviceDescription* desc, const DeviceOptionTable* options,
                                 const DevOption& dev);
// 1 when the job's input paper cannot be printed as an output paper of the
// model (a user or spooler-form size of the large custom class on a model
// with UseLargeCustomPaper, or a paper missing from the output paper list).
BOOL Model_IsOutputPaperNeeded(const DeviceDescription* desc, const OEMDEV& o);
// The zoom percent that fits the input paper's printable area into
// `outW` x `outL` (printable, 0.1 mm): the smaller ratio, rounded half up.
LONG Model_GetFitScale(const OEMDEV& o, LONG outW, LONG outL);

// ---- units, strings, angles ---------------------------------------------------------------------
inline LONG Core_TenthMmToDots(LONG v, LONG dpi) { return (v * dpi + 127) / 254; }
// Tenths of a millimetre to dots with the description's rounding: dpi x ((v x 1000 + 127) / 254) / 1000.
inline LONG Core_TenthMmToDotsFine(LONG v, LONG dpi) { return dpi * ((v * 1000 + 127) / 254) / 1000; }
LONG Core_GetConfigValue(int n);
void Str_CopyWideN(WCHAR* dst, const WCHAR* src, int n);
void Str_CopyWideTerm(WCHAR* dst, const WCHAR* src, int n);
// Mode 1 stops at the first comma; mode 2 drops everything up to the last backslash.
void Core_CopyPrinterName(WCHAR* dst, const WCHAR* src, int n, int mode);
SHORT Gfx_SinX1000(LONG tenthDegrees);
SHORT Gfx_CosX1000(LONG tenthDegrees);
