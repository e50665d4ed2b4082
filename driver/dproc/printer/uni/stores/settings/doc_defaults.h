// Document defaults of the UI procedure library: the document template (the
// built-in default OEMDEV adjusted by the model description and the user's
// locale) and the printer-wide template (the built-in default DevOption
// adjusted by the model's installed-option defaults), with the loaders that
// the library's start-up and localisation pass call.
//
// The templates are process-wide, written only while the library attaches
// (under the loader lock) and only read afterwards: every reset copies them
// and applies its per-call adjustments to its own copy, so resets on several
// threads at once never write shared state.
#pragma once

#include <vlmplat/windows.h>

struct DataFile;
struct DeviceDescription;
struct DevOption;
struct OEMDEV;
struct OptionRecord;

// ---- the templates ---------------------------------------------------------------------------
// Writable views for the attach steps (the localisation pass adjusts them).
OEMDEV* GetDocumentTemplate();
DevOption* GetDevOptionTemplate();
// Puts both back to their built-in values and clears the defaults that live
// beside them (per-page list, watermark font list). Attach calls it first;
// tests between cases.
void ResetSettingsTemplates();

// The UI library's own module: the folder in which resets find VLMDRVXD.VPD.
// Start-up stores it; without it the module is found from this code's address.
void SetSettingsUiModule(HMODULE module);

// ---- the loaders ----------------------------------------------------------------------------------
// Writes the model's document defaults into the document template (and the
// few defaults beside it). `full` enables the font settings; `paperKey` is
// the country's paper keyword (may be none); the font library is loaded from
// the folder of `fontLibraryInstance` under `fontLibraryName` (both may be none).
void LoadDocDefaults(DataFile* file, DeviceDescription* desc, BOOL full, LPCSTR paperKey,
                     HMODULE fontLibraryInstance, LPCWSTR fontLibraryName);
// The same on a given block (tests and the per-call form).
void ApplyDocDefaults(OEMDEV* block, DataFile* file, DeviceDescription* desc, BOOL full, LPCSTR paperKey,
                      HMODULE fontLibraryInstance, LPCWSTR fontLibraryName);

// The defaults of the document template that the model's option lists give.
// The location of overlay forms ("OzuReru_Location": dwOvlSrcType) or of
// colour profiles ("Prof_Location": the five dwSrcType fields) by the
// default row of `list`; TRUE when that row is found (for any other entry
// nothing changes).
BOOL ApplyLocationDefaults(LPCSTR entryName, OEMDEV* block, DataFile* file, const OptionRecord* list);
// On models with paper arrangement or job retention: the default option's id.
void LoadPaperArrangementDefault(DataFile* file, const DeviceDescription* desc, OEMDEV* block);
void LoadJobRetentionDefault(DataFile* file, const DeviceDescription* desc, OEMDEV* block);
// The ten tray rows from the model's input trays other than the automatic
// tray, with the media of the automatic tray's row.
void FillDefaultTrayRows(const DeviceDescription* desc, OEMDEV* block);
// The cover modes of `block` and the option lists of the setting items
// "FrontCover_op" and "BackCover_op": the covers the driver makes (mode 1
// first) when the model's FCoverPrint (BCoverPrint) is set, else those the
// printer adds (mode 4 first).
void SelectCoverOptionTables(const DeviceDescription* desc, OEMDEV* block);

// The 8-bit keyword of the default paper for the user's country: the first
// paper row of the model that lists the country code, else the default of
// "PaperSize", else "". Never fails; `out` holds at least 32 bytes.
void GetCountryDefaultPaperKey(const DeviceDescription* desc, DataFile* file, char* out, DWORD capacity);

// Applies the locale defaults to the document template: the paper of the
// user's country and the unit bytes of the measurement system. Opens
// VLMDRVXD.VPD beside the UI library; a missing file changes only the units.
// Called at the end of the localisation pass.
void LoadDefaultOEMDEV();
// The same on a given block with an open description (may be none).
void ApplyLocaleDefaults(OEMDEV* block, DataFile* file);
// The id of the description's default PaperSize record when above 0, else -1.
LONG PaperSizeDefaultId(DataFile* file);
// Brings the paper fields of the built-in document default in line with the
// user's country and measurement system; `inch` (may be null) gets 1 when
// the user measures in inches. `file` is an open model description or null.
void ApplyCountryPaperDefaults(const DeviceDescription* desc, BOOL* inch, DataFile* file);
// The paper id of the built-in document default once the country defaults
// were applied (9 before).
SHORT GetDefaultPaperId();

// ---- the option tables that "default keyword" rules look up -------------------------------------------
// The localisation pass owns the UI's built-in option tables; when it
// registers a finder, the defaults loader takes the table of a setting
// ("ColorSetting", "EdgeType_op", ...) from it: OptionRecord rows stepped by
// rowSize, ended by an empty keyword. Without a finder, or when it has no
// table for a setting, the loader uses its own key-to-value rows for the
// settings whose values are fixed in the driver.
typedef const OptionRecord* (*DocDefaultsTableFinder)(LPCSTR settingName);
void SetDocDefaultsTableFinder(DocDefaultsTableFinder finder);

// ---- defaults that live beside the template --------------------------------------------------------------
// Defaults of the per-page paper list.
struct PerPageListDefaults {
  WORD staple;       // "PerPageListStaple"
  DWORD paperSource; // "PerPageListPaperSrc": built-in tray id
  DWORD printType;   // "PerPageListPrintType"
  WORD insertPages;  // "PPSInsertPage"
};
const PerPageListDefaults* GetPerPageListDefaults();

// The watermark dialog's font list: 32 names of 32 UTF-16 units.
#define WATERMARK_FONT_COUNT 32
#define WATERMARK_FONT_UNITS 32
typedef WCHAR WatermarkFontName[WATERMARK_FONT_UNITS];
const WatermarkFontName* GetWatermarkFontList();
