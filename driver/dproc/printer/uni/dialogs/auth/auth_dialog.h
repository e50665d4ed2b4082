// What the two authentication dialogs share: where their records come from
// (the print-time popup's context or the property sheet), the copy of the
// OEMDEV that Cancel puts back, and the small control helpers.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <memory>

#include "records/oemdev.h"
#include "records/popup_record.h"
#include "records/sheet_context.h"
#include "sheetui/popupkit/popup_kit.h"

struct DevOption;
struct QapiComRecord;
struct DispStringItem;
struct HelpIdPair;

// One print-time popup call's block: a head with the role of a sheet's work
// area (the server dialog keeps its list tooltips there and finds it as the
// context's owner), then the context the dialogs read.
struct PopupWorkArea {
  UIWorkAreaNative head;
  PopupContext context;
};

// The lengths of the user's and the department's entries (characters) that
// OK takes; while typing, the department name is cut at the user name's.
inline constexpr int kAuthUserNameLimit = 80, kAuthUserPassLimit = 64;
inline constexpr int kAuthDeptNameLimit = 12, kAuthDeptPassLimit = 8, kAuthDeptNameTypingLimit = 80;

struct AuthDialogData {
  OEMDEV* oem;
  DevOption* option;
  HANDLE printer;
  QapiComRecord* record;
  PROPSHEETPAGEW* page;  // null in a print-time popup
  bool popup;
  bool editable;  // a sheet that may not be edited disables every input
};

// What an authentication dialog keeps between messages, in its popup slot
// (the dialogs run through RunPopupProc).
struct AuthDialogState {
  // The OEMDEV as the dialog found it, so a dialog opened from another undoes
  // only its own changes; wiped when dropped (it holds passwords).
  std::unique_ptr<OEMDEV> copy;
  bool passwordTemplateEnabled = true;  // User Setting: the template left the password group enabled
  // Server Setting: the list-tooltip block the work area held before the
  // dialog, put back when it closes.
  bool listTipTaken = false;
  void* earlierListTip = nullptr;
  ~AuthDialogState();
};
// The dialog's state; null for a window RunPopupProc does not run.
AuthDialogState* AuthDialog_State(HWND dialog);

// The records of the dialog from its user slot; false when it holds none.
bool AuthDialog_Data(HWND dialog, AuthDialogData* out);
// Marks the window as a print-time popup when its parameter (the user slot,
// where the kit keeps it) is a popup context.
void AuthDialog_Attach(HWND dialog, LPARAM param);

// The saved OEMDEV of the dialog (its state's copy). Drop wipes it.
void AuthDialog_SaveCopy(HWND dialog, const OEMDEV& oem);
bool AuthDialog_RestoreCopy(HWND dialog, OEMDEV* oem);
void AuthDialog_DropCopy(HWND dialog);

// A control's handler over the dialog's records, as a row of the popup's
// control table; a dialog without records ignores its controls.
template <void (*Run)(HWND dialog, const AuthDialogData& d, int id)>
void AuthDialog_Command(const PopupCtx& c, int id, WORD) {
  AuthDialogData d{};
  if (AuthDialog_Data(c.dialog, &d)) Run(c.dialog, d, id);
}
// EN_UPDATE of a text edit: its text corrected and cut to `limit` characters.
void AuthDialog_CorrectTyped(HWND dialog, const AuthDialogData& d, int id, int limit);
template <int kLimit>
void AuthDialog_Typed(const PopupCtx& c, int id, WORD) {
  AuthDialogData d{};
  if (AuthDialog_Data(c.dialog, &d)) AuthDialog_CorrectTyped(c.dialog, d, id, kLimit);
}
// Cancel: the saved OEMDEV back (when the dialog has records), then the
// dialog ends with IDCANCEL. WM_DESTROY: the copy wiped.
void AuthDialog_Cancel(const PopupCtx& c);
void AuthDialog_Destroy(const PopupCtx& c);

// The dialog's display strings; with `driverTitle` in a popup the caption
// becomes the driver name, a blank and the table's first text.
void AuthDialog_ApplyTexts(HWND dialog, const AuthDialogData& d, const char* tableName, bool driverTitle);
// The sheet's constraint pass and hints (nothing in a popup); the answer of
// the constraint engine.
LONG AuthDialog_Constraints(HWND dialog, const AuthDialogData& d, DWORD controlId);
void AuthDialog_NotifyChanged(HWND dialog, const AuthDialogData& d);

// The stored password deciphered into an edit (the sheet shows it, a
// popup never does).
void AuthDialog_ShowPassword(HWND dialog, int id, HANDLE printer, const BYTE* field, DWORD capacity, WORD length);

// An edit's text (at most `limit` characters) into a text field of `units`,
// the rest zeroed; a password edit's text enciphered into its field. A
// password that cannot be kept (no sound key file) is not kept at all: a box
// says why, the edit takes the focus and the answer is false, so that OK
// leaves the dialog open.
void AuthDialog_StoreText(HWND dialog, int id, WCHAR* field, size_t units, int limit);
bool AuthDialog_StoreSecret(HWND dialog, int id, int limit, HANDLE printer, BYTE* field, DWORD capacity,
                            WORD* length);

// The Help button: the text-clipping test when a tester armed it (the
// dialog's own check routine, given the report mode), else the help topic.
void AuthDialog_Help(HWND dialog, const AuthDialogData& d, ULONG_PTR helpContext,
                     void (*clipTest)(HWND dialog, DWORD mode));
// The same as the Help button's row of the popup's control table.
template <ULONG_PTR kHelpContext, void (*kClipTest)(HWND dialog, DWORD mode)>
void AuthDialog_HelpButton(const PopupCtx& c, int, WORD) {
  AuthDialogData d{};
  if (AuthDialog_Data(c.dialog, &d)) AuthDialog_Help(c.dialog, d, kHelpContext, kClipTest);
}
// The clipping test's report over the dialog's texts: the banner with the
// dialog's caption around the check of each listed control of its kind.
struct ClipTestItem {
  int controlId;
  int kind;
};
void AuthDialog_ClipTestTexts(HWND dialog, DWORD mode, const ClipTestItem* items, size_t count,
                              int comboId = 0, int comboLabelId = 0);

inline void AuthDialog_Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }
inline void AuthDialog_Show(HWND dialog, int id, bool on) { ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE); }
