// The document and printer property sheets of the printer-interface library:
// the sheet context it builds for the pages (records/sheet_context.h), the
// page table, the tree tables of the common property sheet UI, the page
// trampolines and the printer events.
#pragma once

#include <vlmplat/compstui.h>
#include <vlmplat/winddiui.h>
#include <vlmplat/windows.h>

#include "records/sheet_context.h"

// ---- sheet context (sheets.cpp) ----------------------------------------------------------------
// Caller classes of a document sheet.
enum SheetCallerClass : LONG { kCallerAdministrator = 0, kCallerUser = 1, kCallerClient = 2 };

PropSheetData* UdcCreateSheetContext(const DOCUMENTPROPERTYHEADER* document, const DEVICEPROPERTYHEADER* device);
void UdcDestroySheetContext(PropSheetData* context);
// TRUE when `context` is a finished or unfinished context of this library
// (its self pointers and size hold).
BOOL UdcIsValidSheetContext(const PropSheetData* context);

// The page set of a sheet: records in the context's page table, their count
// (at most 20), the My Tab results handed to the work area.
struct PageSet {
  DWORD pageIds[kSheetMaxPages];
  LONG count;
  BOOL myTabShown;
  BOOL myTabOnly;
};
// The pages of a document sheet of `callerClass`, the printer's My Tab
// management bytes (DevOption bytes 972 and 973) and the model's rights; the
// printer sheet's two pages for mode 3.
PageSet UdcChoosePages(LONG mode, LONG callerClass, BYTE openMode, BYTE sameForAll, const DeviceDescription* desc);
// The Configure page's template for the model: 102 when the model does not
// report the media in its trays; else a larger page with the per-tray list
// and the encryption key, 207 (wide enough for every media column) for a
// model whose media dialog shows them all, 156 for the others.
DWORD UdcConfigureTemplate(const DeviceDescription* desc);
// The caller class of a document sheet on `printer`.
LONG UdcCallerClass(HANDLE printer, LPCWSTR printerName);
void UdcBuildPageTable(PropSheetData* context, LPCWSTR printerName, LONG mode);
// A page title: at most 47 characters, the rest cut.
void UdcCopyPageTitle(WCHAR (&title)[kSheetTitleUnits], LPCWSTR text);
// Section and key of a page's title text; false for an unknown page id.
bool UdcPageTitleKey(DWORD pageId, const char** section, const char** key);
// The export a page's trampoline looks up; null for an unknown page id.
const char* UdcPageProcName(DWORD pageId);

// The sheet procedures (exports) and the call of the common UI.
LONG UdcCallCommonPropertySheetUI(HWND window, PFNPROPSHEETUI proc, LPARAM lParam, LPDWORD result);

// ---- tree tables (tree_tables.cpp) -------------------------------------------------------------
inline constexpr WORD kRootItemName = 64734;   // a string of the common property sheet UI
inline constexpr LONG_PTR kRootItemSel = 64000;
inline constexpr DWORD kConstructionFinished = 0x100;

// The pools of one sheet's OPTITEMs and the records they point to.
struct TreeTables {
  HANDLE heap = nullptr;
  BYTE* block = nullptr;
  struct Pool {
    BYTE* base = nullptr;
    DWORD recordSize = 0;
    DWORD capacity = 0;
    DWORD used = 0;
    DWORD attempts = 0;
  } items, types, params, texts, halftones, checkBoxes, pushes;
  DWORD textUnits = 0;        // units per text slot
  DWORD firstItemOfPage = 0;
  BOOL paramPending = FALSE;
  DWORD error = 0;            // 0 none; kConstructionFinished once the sheet is built
};

// Extra slots beyond one per page; the sheets of this system leave them 0.
struct TreeTableExtras {
  DWORD items, types, params, textCount, textUnits, halftones, checkBoxes, pushes;
};

// How an OPTITEM is made: kind 1 check box (no OPTTYPE), kind 2 push button.
struct OptItemDescription {
  BYTE level;
  ULONG_PTR name;      // text pointer or resource id
  DWORD helpIndex;
  const void* extension;  // EXTCHKBOX (kind 1) or EXTPUSH (kind 2) template, or null
};

BOOL UdcTreeTableAlloc(TreeTables* tables, DWORD pages, const TreeTableExtras& extras);
void UdcTreeTableFree(TreeTables* tables);
POPTITEM UdcAddOptItem(TreeTables* tables, const OPTITEM& item);
LPWSTR UdcAddText(TreeTables* tables, ULONG_PTR text);
PEXTCHKBOX UdcAddExtCheckBox(TreeTables* tables, const EXTCHKBOX& description);
PEXTPUSH UdcAddExtPush(TreeTables* tables, const EXTPUSH& description);
void UdcMakeOptItem(TreeTables* tables, OPTITEM* out, const OptItemDescription& description, DWORD publicId,
                    LONG kind, LONG_PTR selection);
BOOL UdcSetOptItemState(TreeTables* tables, DWORD publicId, LONG_PTR selection, DWORD flags);
void UdcAddRootOptItem(TreeTables* tables, LONG pageIndex);
// The message of an error code (the count is the pool's attempts).
void UdcTreeTableErrorText(const TreeTables* tables, WCHAR (&out)[128]);
// TRUE without error; else beeps, shows the message and returns FALSE.
BOOL UdcTreeTableReportError(const TreeTables* tables);

// ---- page trampolines (trampolines.cpp) ----------------------------------------------------------
// The stores of a sheet's OK (sheet_procs.cpp), made inside the OK's store
// transaction: FALSE with the cause as the last error.
BOOL UdcStoreSheetOk(PropSheetData* context);
INT_PTR UdcPageDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const char* exportName);
// The trampoline of a page id; null for an unknown page id.
DLGPROC UdcPageTrampoline(DWORD pageId);

// ---- printer events (printer_events.cpp) ---------------------------------------------------------
DWORD UdcGetInitializeData(LPCWSTR printerName);
BOOL UdcSetInitializeData(LPCWSTR printerName, DWORD flag);
// Stores the device address of the printer's port as its printer data
// "IPAddress" (REG_SZ) when the port gives a valid one; TRUE when the data
// holds it afterwards. Needs the right to administer the printer.
BOOL UdcSaveDeviceAddress(LPCWSTR printerName);
// Copies the file `fileName` beside `module` (the driver folder) into the
// system folder, where outside programs load it, unless the copy there is
// newer. Only a regular file is copied, and only over a regular file or
// nothing (never through a link); the copy is put in place whole or not at
// all. TRUE when the system folder holds a copy at least as new afterwards.
BOOL UdcCopyDllToSystemDir(HMODULE module, LPCWSTR fileName);
