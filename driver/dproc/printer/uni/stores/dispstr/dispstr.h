// Display strings of the dialogs and context help. The templates carry
// placeholders; each dialog applies its table of display-string records (from
// the model description) when it opens. Texts that hold numbers are filled by
// the restricted formatter: only their "%d" conversions are taken.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "stores/localize/tables.h"

// One pair of a dialog's help table: control id and help context (-1: no help).
struct HelpIdPair {
  DWORD controlId;
  DWORD helpContext;
};

extern "C" {
// Record 0 gives the dialog its caption, every later record its controls'
// texts; records with an empty text and the slots -1 are skipped. Returns 1.
VLM_EXPORT BOOL ReplaceDlgDispString(HWND dialog, const DispStringItem* table);
// The common table of the document pages: record 0 like the others, records 1
// to 5 (the view buttons' other labels) skipped. Returns 1.
VLM_EXPORT BOOL ReplaceDlgDispStringCmnItem(HWND dialog, const DispStringItem* table, DWORD dialogId,
                                           LPVOID pageContext);
}
BOOL ReplaceCmnDispString(HWND dialog, const DispStringItem* table);
// 1 and the text of the first record whose key equals `key` (with case),
// cut to `capacity` units; 0 when no record has it.
BOOL FindDispStringText(const DispStringItem* table, LPCSTR key, LPWSTR buffer, DWORD capacity);

// Sets `controlId` to `value` written by the text of the first record whose
// key starts with `key` (over `keyLength` characters): "%d" or "+%d" (by
// `noSign`) when that text is empty. Nothing when no record matches.
void SetDlgItemDispInt(HWND dialog, LPVOID unused, LPCSTR key, int keyLength, const DispStringItem* table,
                       LONG value, int controlId, BOOL noSign);
// Fills the two numbers into the control's own text (at most 96 characters).
void FormatDlgItemRange(HWND dialog, int controlId, LONG a, LONG b);

// The help file beside this library: VLMDRVX_.HLP before Windows Vista when it
// can be read (result 0), else VLMDRVX_.CHM (result 1); cut to `capacity`.
BOOL GetHelpFilePath(LPWSTR buffer, int capacity);
// 1 when the file opens for reading.
BOOL IsFileReadable(LPCWSTR path);
// Help for a window: with the compiled help file only HELP_CONTEXT (and
// HH_HELP_CONTEXT) shows a topic; with the older help file every command goes
// to the help engine unless the pointer is on the dialog's caption.
void ShowHelp(HWND window, UINT command, ULONG_PTR data);
// WM_HELP (F1 on a control) and WM_CONTEXTMENU (its right click) of a popup:
// the help of that control from the dialog's help pairs (zero-ended). TRUE
// when the message was one of the two.
BOOL ShowDialogContextHelp(UINT message, WPARAM wParam, LPARAM lParam, const HelpIdPair* pairs);
// Whether the model and the sheet of a page have the setting of a control.
using ControlAvailableTest = BOOL (*)(const PROPSHEETPAGEW* page, DWORD controlId);
// For a right click on the page itself: the preview pane's view button 1130 or
// Printer Info button 1201 under `point` (screen), when it exists and the
// page's model has it (`available`, asked with the dialog's page context);
// else `target`.
HWND FindPaneHelpTarget(HWND dialog, HWND target, POINT point, ControlAvailableTest available);
// 1 when `target` is one of the listed controls (zero-ended list) or, for the
// dialog itself, when `point` (screen) lies in one of them.
BOOL HitTestDlgItemList(HWND dialog, HWND target, POINT point, const int* controlIds);
