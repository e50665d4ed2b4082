// The rendering core's model record (the library-wide DeviceDescription and
// installed-option table, reference-counted) and the small queries over the
// model and the job settings that the rest of the core asks.
#pragma once

#include <vlmplat/windows.h>

#include "model/device_description.h"
#include "model/device_options.h"
#include "records/oemdev.h"
#include "pagestore/stored_page.h"

struct DataFile;

// ---- the model record -----------------------------------------------------------------------
// Takes a reference; the first one builds the record from VLMDRVXD.VPD in
// `folder` (the library's own folder, with a trailing separator). 1 / 0;
// the last error is ERROR_NOT_ENOUGH_MEMORY when memory ran out (the
// description may be sound), else the file is missing or not sound.
// Guarded by a lock: device contexts of several threads enable and disable
// at the same time.
BOOL Model_Load(LPCWSTR folder);
// Gives back one reference; the last frees the record.
void Model_Free();
// The record while a reference is held (none otherwise).
const DeviceDescription* Model_Description();
const DeviceOptionTable* Model_DeviceOptions();
// The default input paper: the keyword VLMDRVXU's Prc_GetDefaultInPaperKey
// names, else the paper list's default; its size and margins (0.1 mm).
struct DefaultInPaper {
  LONG id;  // 0 when the model has no paper list
  LONG width, length;
  LONG margins[4];  // left, top, right, bottom
};
DefaultInPaper Model_DefaultInPaper();
DWORD Model_RefCount();

// The encipherment the user interface stores passwords with (the model's
// "UI_Encryption" entry, read with the model record): mode 0 none, 1 DES,
// 2 AES; key id 1 and model id 0 unless the entry names others.
struct ModelUiEncryption {
  LONG mode, encKeyId, modelId;
};
ModelUiEncryption Model_UiEncryption();

// ---- colour-setting commands ----------------------------------------------------------------
// The model's "ColorSettingCommand" entry: one row per colour mode
// ("Color_Auto", "Color_Photo", ...), each naming, for header groups, the
// template to write in that mode. Each row's pairs end with an empty key; the
// table ends with a row whose name is empty.
//
// In the file the entry is a list of 40-byte records {char name[32]; u32 pair
// count at 32; u32 offset of the pairs at 36}, the pairs being 64-byte rows
// {char key[32]; char value[32]}.
struct ColorSettingPair {
  char key[32];
  char value[32];
};
struct ColorSettingCmd {
  char name[32];
  ColorSettingPair* pairs;  // none when its allocation failed
};
inline constexpr DWORD kColorSettingRecordSize = 40;
inline constexpr DWORD kColorSettingPairSize = 64;

// Builds the table from an open VLMDRVXD.VPD; none when the entry is missing
// or empty, or memory is short. Free with Model_FreeColorSettingCmds.
ColorSettingCmd* Model_BuildColorSettingCmds(DataFile* file);
void Model_FreeColorSettingCmds(ColorSettingCmd* table);

// ---- separator-page texts -------------------------------------------------------------------
// The six texts of a separator page: start and end titles and the four line
// labels, each with its point size. The model's "SeparatorPage" entry (option
// records: keyword, display text, id) replaces the text of the row with the
// same keyword (whole, letter case ignored), and its size when the id is above
// 0; the built-in rows stand otherwise.
enum SeparatorTextRow {
  kSepStartTitle, kSepEndTitle, kSepUserName, kSepHostName, kSepAccessNumber, kSepSheetNumber, kSepTextCount
};
struct SeparatorTextRecord {
  char key[32];
  WCHAR text[32];
  LONG value;  // point size
};
// The built-in rows (`out` holds kSepTextCount).
void Model_DefaultSeparatorTexts(SeparatorTextRecord* out);
// Applies the "SeparatorPage" entry of an open file to `rows` (kSepTextCount).
void Model_ApplySeparatorSection(DataFile* file, SeparatorTextRecord* rows);
// The library-wide texts (a copy; several device contexts read them).
void Model_GetSeparatorTexts(SeparatorTextRecord* out);

// Reopens VLMDRVXD.VPD from `folder` (with a trailing separator): the
// colour-setting command table (returned; none when there is none) and the
// library-wide separator-page texts. Job settings of kind 1 call it.
ColorSettingCmd* Model_LoadColorSettingCmds(LPCWSTR folder);

// ---- copy-protect texts and the watermark face ---------------------------------------------
// The texts a driver-drawn copy protect can print: "CPDE_String1" to
// "CPDE_String8" (numbers 1 to 8) and "CPDE_Custom" (100, the user's own
// text), in the order and with the display texts of the model's
// "CPDE_String" entry when it has one.
struct CopyProtectText {
  char key[32];
  LONG number;
  WCHAR text[64];
};
inline constexpr int kCopyProtectTextRows = 9;
void Model_DefaultCopyProtectTexts(CopyProtectText* rows);
// Reorders and names `rows` (kCopyProtectTextRows) by the "CPDE_String"
// entry of an open file: its rows first, in its order, then the others.
void Model_LoadOptionSection(DataFile* file, CopyProtectText* rows);
// The default face of the "WM_Font" entry (the watermark and copy-protect
// font); "Arial" when the entry is missing or names no default.
void Model_ReadWatermarkFace(DataFile* file, WCHAR* face, DWORD capacity);
// The text of row `number` of the loaded model; FALSE when there is none or
// it is empty.
BOOL Model_CopyProtectText(LONG number, WCHAR* out, DWORD capacity);
// The loaded model's default watermark face.
void Model_WatermarkFace(WCHAR* out, DWORD capacity);

// ---- capability flags and job predicates --------------------------------------------------------
enum ModelCapability {
  kCapBookletPrint = 0, kCapImageShiftPrint, kCapFCoverPrint, kCapBCoverPrint, kCapOHPPrint,
  kCapSeparatePageByDriver, kCapAccountTrackSetting, kCapMultiDepartmentMng, kCapSeparatePagePrint
};
LONG Model_HasCapability(const DeviceDescription* desc, int index);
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
// Select the option of installed feature `feature` by its position in the
// feature's list; FALSE when there is no such one.
BOOL Model_SetOptionIndex(DWORD index, DevOption& dev, const DeviceOptionTable* table, LPCSTR feature);
// What the printer's fixed settings hold: bit 1 "OutputMethod", bit 2 "SelectColor".
int Model_OutputMethodFixed(HANDLE printer);

// ---- duplex and binding ------------------------------------------------------------------------
// The paper that comes out: layout::kOutPaperDoubleSize the double-size
// paper of `paperId` (itself when the model has none), kOutPaperSameAsInput
// and kOutPaperAuto `paperId`, any other id itself.
LONG Model_ResolveOutPaperId(const DeviceDescription* desc, LONG paperId, LONG outId);
// 1 portrait or 2 landscape: the page orientation turned by driver booklet,
// 2-up and 6-up, and once more by the two-page layout (not for posters).
int Model_PrintedSheetOrientation(const DeviceDescription* desc, int pageOrientation, const OEMDEV& o);
// The edge automatic binding stands for on `paperId`: 15 (left) or 17 (top).
int Model_AutoBindingEdge(const DeviceDescription* desc, LONG paperId, int sheetOrientation, const OEMDEV& o);
// An application's dmDuplex merged into the job: nDuplex 1 or 2 (a booklet
// stays), then the binding position follows the duplex edge (four positions
// on models with BindingEdge, else automatic binding made explicit).
void Model_MergeDuplex(const DeviceDescription* desc, OEMDEV& o, SHORT dmDuplex, SHORT dmOrientation);
// The public dmDuplex that mirrors the job; `current` when the rule leaves it.
SHORT Model_PublicDuplex(const DeviceDescription* desc, const OEMDEV& o, SHORT current);

// ---- lookups ----------------------------------------------------------------------------------
int Model_FindPaper(const DeviceDescription* desc, LONG id);
const PaperRow* Model_FindPaperRow(const DeviceDescription* desc, LONG id);
const OutPaperRow* Model_FindOutPaperRow(const DeviceDescription* desc, LONG id);
// The paper row at `index` of the paper list (Model_FindPaper): its display
// name (at most n - 1 characters), its size and its four margins (0.1 mm);
// FALSE, with nothing written, when there is no such row.
BOOL Model_GetPaperName(const DeviceDescription* desc, int index, WCHAR* buffer, int n);
BOOL Model_GetPaperSize(const DeviceDescription* desc, int index, LONG* width, LONG* length);
BOOL Model_GetPaperMargins(const DeviceDescription* desc, int index, LONG margins[4]);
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

// The paper that comes out of the printer: its id (256 for a user size, a
// custom paper of the printer or a spooler form), the model's keyword for it
// (none for those) and its size in tenths of a millimetre.
struct OutputPaper {
  const char* keyword;
  LONG id;
  SHORT width, length;
};
// The output paper of a job printed on paper `paperId` (`paperCx` x
// `paperCy`) with the output paper `outId` (`outCx` x `outCy`): the special
// output papers (same, automatic, double size) print on the paper itself,
// except that the automatic one takes the model's default paper for a paper
// the model does not list; an output paper of the model's list has the size
// its row gives; user sizes, custom papers and forms keep their own size.
OutputPaper Model_GetOutputPaperSize(const DeviceDescription* desc, LONG paperId, SHORT paperCx, SHORT paperCy,
                                     LONG outId, SHORT outCx, SHORT outCy);
inline OutputPaper Model_GetOutputPaperRow(const DeviceDescription* desc, const OEMDEV& o) {
  return Model_GetOutputPaperSize(desc, o.nPaperSize, o.sizPaper.cx, o.sizPaper.cy, o.nOutPaperSize, o.sizOutPaper.cx,
                                  o.sizOutPaper.cy);
}
// 1 when the output paper is the job's paper itself: one of the special
// output papers, unless the automatic one takes the model's default paper.
BOOL Model_IsSameAsInputPaper(const DeviceDescription* desc, LONG paperId, LONG outId);

// ---- units, strings, angles ---------------------------------------------------------------------
inline LONG Core_TenthMmToDots(LONG v, LONG dpi) { return (v * dpi + 127) / 254; }
// Tenths of a millimetre to dots with the description's rounding: dpi x ((v x 1000 + 127) / 254) / 1000.
inline LONG Core_TenthMmToDotsFine(LONG v, LONG dpi) { return dpi * ((v * 1000 + 127) / 254) / 1000; }
LONG Core_GetConfigValue(int n);
void Str_CopyWideN(WCHAR* dst, const WCHAR* src, int n);
void Str_CopyWideTerm(WCHAR* dst, const WCHAR* src, int n);
// Byte strings in strcmp order (0 when equal).
int Str_Compare(const char* a, const char* b);
// Appends `src` to the text in `dst` (`n` units in all), always terminated.
void Str_AppendWide(WCHAR* dst, const WCHAR* src, int n);
// UTF-16 into code page `codePage` (-1 for the ANSI code page): at most n - 1
// bytes, the rest of `dst` zeroed, so it is always terminated.
int Core_WideToMultiByte(int codePage, const WCHAR* src, char* dst, int n);
// Mode 1 stops at the first comma; mode 2 drops everything up to the last backslash.
void Core_CopyPrinterName(WCHAR* dst, const WCHAR* src, int n, int mode);
SHORT Gfx_SinX1000(LONG tenthDegrees);
SHORT Gfx_CosX1000(LONG tenthDegrees);
