// The constraint engine: DoConstraints and what it leaves behind for the
// dialogs (marks in the option lists, disabled items, stop icons with their
// reasons, option tips and the dialogs' hint lists).
//
// The engine reaches a dialog's sheet through a resolver that reads the
// sheet context from the dialog; each sheet keeps its own engine state (the
// list of marks the rules decided, its stop-icon rows and option tips) with
// the pages' own state, made on first use and freed with the sheet, so two
// sheets open at once never see each other's and a sheet made where a closed
// one lay starts afresh. Calls run on the UI thread.
#pragma once

#include <vlmplat/windows.h>

#include "sheetui/cengine/setting_items.h"
#include "exports/vlmdrvxu.h"
#include "sheetui/hints/stop_icons.h"

struct FixSettingRecord;
struct SheetEngineState;

// DoConstraints results. 199 means the walk completed and the change stands
// (the settings and the controls hold the engine's corrections); 100 (the
// user answered No) and 101 (refused with a warning) mean the caller puts the
// old value back; 0 for a mode other than 0 or a dialog without a sheet.
// Callers that read 199 as "a custom paper size was clamped" treat 100 and
// 101 as refused and everything else as standing; one that clamps the
// user-defined size on 199 does so after every completed walk, which leaves a
// size already in range unchanged.
#define CST_RESULT_NONE 0
#define CST_RESULT_NO 100
#define CST_RESULT_REFUSED 101
#define CST_RESULT_DONE 199

// 100 or 101: the caller puts its old values back.
inline bool ConstraintRefused(LONG result) { return result == CST_RESULT_NO || result == CST_RESULT_REFUSED; }

VLM_EXPORT LONG DoConstraints(LONG mode, HWND dialog, HWND hintOwner, DWORD controlWord, LONG installableOptionId,
                              LONG reserved);

// Bytes of the sheet's settings a change kept before writing: where they lie
// in the record the rules read, and what they held.
struct KeptBytes {
  const BYTE* at;
  const BYTE* before;
  size_t size;
};
// DoConstraints(0, dialog, hintOwner, controlWord, -1, 0) for a change that
// may write more than its control's own field (the Staple box takes a staple
// position along): the rules run for every item whose bound field the change
// altered within `kept`, as they run for the control's own item, so that a
// choice reached through another control ends as it does through its own.
LONG DoConstraintsForChange(HWND dialog, HWND hintOwner, DWORD controlWord, const KeptBytes* kept, size_t count);

#define OPTION_TIP_UNITS 4096
#define CST_TEXT_CAPACITY 1024

// What the engine needs of the sheet behind a dialog.
struct ConstraintSheet {
  const void* key;  // the sheet context, as the model library's checks take it
  // Where the sheet keeps the engine's state (made here on first use, freed
  // with the sheet by FreeConstraintSheetState); null when the sheet keeps
  // none, and a run then works on a state of its own.
  SheetEngineState** engineState;
  OEMDEV* oemdev;
  DevOption* devOption;
  HANDLE printer;
  BOOL isPrinterSheet;
  BOOL isCoreSheet;     // the context is the printer-interface core's own sheet data
  BOOL isMonoDriver;
  BOOL userPaperListsBuilt;
  FixSettingRecord* fixSettings;  // the sheet's copy, read afresh from the printer by a refresh run; may be null
  BYTE* ruleFlags;                      // bit 0x80: the rules changed a number
  ItemBindingSheet binding;
  LONG paperSizeBefore, outPaperSizeBefore;  // saved by the Basics page before the change
  BOOL excelJobControl;
  BOOL hasDeviceHostName;
  LONG customPaperCount;  // entries of the custom paper list (control 1547)
  LONG editedTray;        // the tray whose media the paper settings popup edits; -1 none
  LONG editedMediaType;   // the media type chosen there
  BOOL hostSpoolsRaw;     // a plug-in sheet whose host's raw-spool option item is at its second selection
  LONG sharedFavourites, personalFavourites;  // entries of the sheet's favourites list
  LONG overlayForms;        // forms of the sheet's overlay form list (host files or registered device forms)
  LONG sharedOverlayForms;  // of those, the forms found in the shared folder (listed first)
  BOOL devicePasswordUsable;  // the work area's flag: the device takes the driver's user password
};

typedef BOOL (*ConstraintSheetResolver)(HWND dialog, ConstraintSheet* sheet);
// Sets how a dialog's sheet is found; null restores the built-in resolver
// (the sheet context accessors).
void SetConstraintSheetResolver(ConstraintSheetResolver resolver);
// The built-in resolver: the sheet context in the dialog's DWL_USER slot.
BOOL ResolveSheetFromContext(HWND dialog, ConstraintSheet* sheet);
// Which tray record the media items (type, weight, colour, holes) bind to
// while a paper settings popup of the dialog's sheet is open: the automatic
// tray's own record whatever tray the document uses (its popup), each tray's
// row as the tray in use moves (the per-tray popup), or the tray in use.
#define MEDIA_BINDING_TRAY_IN_USE 0
#define MEDIA_BINDING_AUTO_TRAY 1
#define MEDIA_BINDING_TRAY_ROWS 2
void SetConstraintMediaBinding(HWND dialog, LONG mode);
// What the paper popups of a sheet tell the rules, kept with the sheet's
// engine state: the media binding above; the tray and media type the per-tray
// popup (Paper Setting) edits while it is open, which its forcing rules judge
// in place of the document's own; and the tray row last selected in its list,
// which the model library's staple change message is asked about (it stays
// after the popup closes).
struct PaperPopupState {
  LONG mediaBinding = MEDIA_BINDING_TRAY_IN_USE;
  LONG editedTray = -1;         // tray id; -1 while no per-tray popup edits one
  LONG editedMediaType = -1;    // the media type chosen for that tray
  LONG selectedTrayRow = -1;    // row of the tray list; -1 never selected
};
// The per-tray popup edits `tray` with `mediaType` (-1, -1: it closed).
void SetPaperPopupEdit(HWND dialog, LONG tray, LONG mediaType);
// The per-tray popup's list selected `row`.
void SetPaperPopupTrayRow(HWND dialog, LONG row);
// The custom paper entry (sizes in 0.1 mm) the paper size rules judge while
// the custom paper list of the dialog's sheet checks it; null when done.
void SetConstraintCustomPaper(HWND dialog, const PaperListEntry* paper);
// Frees the engine state of a sheet that is going away (null: nothing).
void FreeConstraintSheetState(SheetEngineState* state);

// A watermark that does not fit at some resolution of the model: the first
// such resolution and the size the text was reduced to there (both 0: none).
// Each sheet keeps its own, so a fit on one printer's sheet never shows on
// another's watermark icon.
struct WatermarkReduction {
  LONG resolution;
  LONG size;
};
void SetSheetWatermarkReduction(const PROPSHEETPAGEW* page, WatermarkReduction reduction);
WatermarkReduction SheetWatermarkReduction(const PROPSHEETPAGEW* page);

// The engine state of a sheet, for the dialogs that draw it.
StopIconRow* FindStopIconRow(SheetEngineState* state, DWORD iconId);
// The stop-icon table of a dialog's sheet (made on first use), or the
// process-wide one for a dialog without a sheet.
StopIconRow* StopIconTableOfDialog(HWND dialog);
// The library's detach: the tooltip windows of the icons of every sheet still
// holding engine state.
void DestroySheetStopIconToolWindows();

// Sets or clears the conflict mark of an option (item and option by keyword,
// case-insensitive). Clearing leaves a mark a rule decided in this walk.
BOOL SetItemOptionMark(const PROPSHEETPAGEW* page, const char* itemKeyword, const char* optionKeyword, BOOL mark);

// The information box of the sheets' first-page notices: uikit/msgbox/msgbox.h.

// Printer facts of the engine's run, exposed for the hand-written checks' tests.
BOOL IsHostExplorerExe(LPCWSTR exeName);

// Whether icon 1154's check last allowed OHP interleaving.
LONG GetOhpInterleaveAllowed();
