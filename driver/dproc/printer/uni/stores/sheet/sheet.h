// The accessors of the sheet context. Every page, popup and UI routine
// reaches the state of its property sheet through these only. Each takes the
// page context (the PROPSHEETPAGE a page keeps in its DWL_USER slot, whose
// lParam is the sheet context), never fails, and answers as for no context
// when the page is null or its context is a plug-in context of an unknown
// kind.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "sheet_context.h"

struct PaperList;

// The page context a window keeps in its DWL_USER slot; before the page
// stored one, a placeholder whose sheet context is a zeroed PropSheetData
// (every accessor reads zeros from it, and what is written into it is
// cleared the next time it is handed out). Never null.
PROPSHEETPAGEW* Sheet_FromWindow(HWND window);
// 1 when `page` is the placeholder.
BOOL Sheet_IsPlaceholder(const PROPSHEETPAGEW* page);

BOOL Sheet_IsPropSheetData(const PROPSHEETPAGEW* page);
// The kind byte (low byte): PropSheetData 1 printer sheet, 0 document sheet;
// plug-in contexts 1 document, 2 printer; 0 for none.
DWORD Sheet_GetKind(const PROPSHEETPAGEW* page);
DWORD Sheet_GetKindValue(const PROPSHEETPAGEW* page);

OEMDEV* Sheet_GetOEMDEV(const PROPSHEETPAGEW* page);
// INVALID_HANDLE_VALUE for no context.
HANDLE Sheet_GetPrinter(const PROPSHEETPAGEW* page);
// The host's sheet flags (kSheetFlag*); 0 for a PropSheetData.
DWORD Sheet_GetFlags(const PROPSHEETPAGEW* page);
BOOL Sheet_IsEditable(const PROPSHEETPAGEW* page);
BOOL Sheet_IsDeviceEditable(const PROPSHEETPAGEW* page);
// 1 for document sheets (plain and advanced), 0 for printing preferences and
// printer sheets.
BOOL Sheet_IsDocumentMode(const PROPSHEETPAGEW* page);
DEVMODEW* Sheet_GetPublicDevMode(const PROPSHEETPAGEW* page);
DWORD Sheet_GetContextFlag(const PROPSHEETPAGEW* page);
// 1 unless the host's core option item named by resource id 419 is at
// selection 1 (always 1 for a PropSheetData, 0 for none).
BOOL Sheet_TestCoreOptItem(const PROPSHEETPAGEW* page);
UIWorkArea* Sheet_GetWorkArea(const PROPSHEETPAGEW* page);
// The real pointers behind the work area's pointer slots.
UIWorkAreaNative* Sheet_GetWorkAreaNative(const PROPSHEETPAGEW* page);
OEMDEV* Sheet_GetSavedOEMDEV(const PROPSHEETPAGEW* page);
void Sheet_SetChanged(const PROPSHEETPAGEW* page);
DevOption* Sheet_GetDevOption(const PROPSHEETPAGEW* page);
// The 81-byte ANSI device user name.
char* Sheet_GetDevUserName(const PROPSHEETPAGEW* page);
BidiInitResult* Sheet_GetBidiInitResult(const PROPSHEETPAGEW* page);
OEMDEV* Sheet_GetOEMDEVBackup(const PROPSHEETPAGEW* page);
DWORD Sheet_IsUpdating(const PROPSHEETPAGEW* page);
// Stores the in-update flag; a non-zero flag then backs up the working
// OEMDEV, so the backup holds the settings as they were before the change.
void Sheet_SetUpdating(const PROPSHEETPAGEW* page, DWORD flag);
// Fills the context's default DevOption area from printer data
// "DefaultDevOption" (exactly 1,504 bytes) or the model's built-in default.
DevOption* Sheet_LoadDefaultDevOption(const PROPSHEETPAGEW* page);
// Fills the context's default OEMDEV area from printer data "DefaultOEMDEV"
// (exactly 7,664 bytes), put through the stored-record check below, or the
// built-in document default adapted to the user's country (and to a
// monochrome printer).
OEMDEV* Sheet_GetDefaultOEMDEV(const PROPSHEETPAGEW* page);
// The check a stored default record goes through as the sheet reads it: a
// record an earlier build stored may hold values the model no longer offers,
// which the pages' Default buttons would bring back unsettled. The check
// lives with the model's offers in a layer above; the library's start hands
// it down (without one the record is taken as stored).
using SheetStoredRecordCheck = void (*)(OEMDEV* record);
void Sheet_SetStoredRecordCheck(SheetStoredRecordCheck check);
void Sheet_BackupOEMDEV(const PROPSHEETPAGEW* page);
// The document plug-in context of a plug-in page: the context itself, or a
// printer plug-in context's inner context; null for a PropSheetData and none.
DocPluginContext* Sheet_GetDocPluginContext(const PROPSHEETPAGEW* page);
// The host's working OEMDEV (OEMUIPSPARAM pOEMDM) of a document plug-in
// context.
OEMDEV* Sheet_GetPluginOEMDM(const DocPluginContext* context);
// The sheet's PaperSize and OutPaperSize lists as the sheet built them
// (stores/papers/papers.h): null when not built or without a work area; the
// counts 0 without a work area.
PaperListEntry* Sheet_GetPaperSizeList(const PROPSHEETPAGEW* page);
LONG Sheet_GetPaperSizeCount(const PROPSHEETPAGEW* page);
PaperListEntry* Sheet_GetOutPaperSizeList(const PROPSHEETPAGEW* page);
LONG Sheet_GetOutPaperSizeCount(const PROPSHEETPAGEW* page);
// The PaperSize list (output: the OutPaperSize list) with its count; empty
// when not built or for no context.
PaperList Sheet_PaperList(const PROPSHEETPAGEW* page, BOOL output);
// GetDeviceHostName (stores/uiquery/ui_query.h) into the sheet's work area
// (szDeviceHost) with the sheet's printer and DevOption.
void Sheet_LoadDeviceHostName(HWND window, const PROPSHEETPAGEW* page);
