// Model defaults and driver queries: the maker word for the other libraries,
// the tab-paper defaults of the per-page lists, the overlay location ids,
// questions about the installed printer driver, the model's language tag, and
// the list of installed font faces the font choosers fill.
#pragma once

#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "records/intersheet.h"

// ---- tab paper defaults ----------------------------------------------------------------------
// The default tab settings of a per-page list (0.1 mm): the same nine values
// a list keeps as its tab paper ("TabPaper" keys of a settings file).
typedef InterSheetTabPaper TabPaperDefaults;
const TabPaperDefaults& GetTabPaperDefaults();
// Start-up, after the document defaults: the defaults of the TabPaperPaperSize
// row of the default paper; the built-in values when no row has that paper.
void InitFontAndTabPaperDefaults();
// Back to the built-in values (tests, repeated start-up).
void ResetTabPaperDefaults();

// ---- driver queries -----------------------------------------------------------------------------
// 1 when the printer opens with PRINTER_ACCESS_ADMINISTER.
BOOL HasPrinterAdminAccess(LPCWSTR printerName);
VLM_EXPORT void GetCompanyName(LPWSTR buffer, DWORD capacity);
// 1 and the id of the "OzuReru_Location" option whose keyword is `keyword`;
// else 0 and the built-in default's dwOvlSrcType.
BOOL FindOzuReruLocationId(LPCSTR keyword, DWORD* outId);
// "Windows NT x86 Version-2" or "-3" by the driver's cVersion; none otherwise.
LPCWSTR GetDriverVersionEnvironment(HANDLE printer);
// The driver's name (at most 259 characters) in a process-wide buffer, valid
// until the next call; empty on failure.
LPCWSTR GetPrinterDriverName(HANDLE printer);
// The model's language tag in upper case ("EN-US", or the LANGID as four hex
// digits when the table lacks it), in a process-wide buffer.
LPCWSTR GetModelLanguageTag();

// ---- installed font faces -----------------------------------------------------------------------
struct FontFaceNode {
  WCHAR faceName[66];  // at most 64 characters
  LOGFONTW logFont;
  FontFaceNode* next;
};
// Face names are unique in a list; nodes keep the order in which they were added.
struct FontFaceList {
  FontFaceNode* head = nullptr;
  virtual ~FontFaceList();
};
void FontFaceList_Init(FontFaceList* list);
// Appends a node unless the face is listed already; nothing when memory is out.
void FontFaceList_Add(FontFaceList* list, LPCWSTR faceName, const LOGFONTW* logFont);
void FontFaceList_Clear(FontFaceList* list);
