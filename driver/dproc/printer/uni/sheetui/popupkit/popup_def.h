// What a popup dialog is, as data: its template, where its context comes
// from, its controls' handlers, its Default, OK and Cancel, and the few
// functions where it departs from the shape every popup shares.
// RunPopupProc is that shape; a popup's dialog procedure is one line that
// hands its PopupDef and the message to it. README.md tells how a popup is
// written.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <memory>
#include <utility>

#include "sheetui/popupkit/popup_kit.h"

struct ClipTestPage;
struct HelpIdPair;
struct PopupDef;

// Where the popup's context comes from.
enum class PopupSource : BYTE {
  Sheet,  // the parameter is the sheet's page context: page and settings in PopupCtx
  Own,    // the parameter is the popup's own record (PopupCtx::param); no sheet
};

// One control's commands. The row takes every WM_COMMAND of its control (the
// popup answers TRUE); `run` is called when the notification is `code`, or
// for every notification when `code` is kAnyCode.
inline constexpr WORD kAnyCode = 0xFFFF;
struct PopupCommand {
  int id;  // 0 ends the table
  WORD code;
  void (*run)(const PopupCtx& c, int id, WORD code);
};

struct PopupDef {
  WORD dialogId;  // the id the rules, hints and help know the popup by
  const char* dispTable = nullptr;  // the popup's display-string table (its registry name), or null
  PopupSource source = PopupSource::Sheet;
  bool modelLibrary = true;  // the model library sees every message first (and may take it)
  bool dropDowns = false;    // the common drop-down handling runs before the popup's own
  DWORD helpContext = 0;     // WM_HELP and the help button; 0: not handled here
  int helpButton = 0;        // the help button's id, or 0
  // The text-clipping test the help button runs instead of help while the
  // sheet's printer has it armed; null: none.
  const ClipTestPage* clipTest = nullptr;
  // WM_HELP and WM_CONTEXTMENU: the topic of the control asked about (taken
  // before helpContext's WM_HELP); null: not handled here.
  const HelpIdPair* helpPairs = nullptr;
  // The template id becomes the window's id at WM_INITDIALOG. False leaves
  // the id the window was made with (0 for a modal dialog), for popups whose
  // rules and hints have never looked the popup up by its template.
  bool windowId = true;
  // Each may be null.
  // WM_INITDIALOG, after the context is stored and the texts applied; its
  // answer is WM_INITDIALOG's (null: TRUE).
  BOOL (*init)(const PopupCtx& c) = nullptr;
  const PopupCommand* commands = nullptr;  // zero-ended
  void (*defaults)(const PopupCtx& c) = nullptr;  // the Default button (ctl::kDefaultButton)
  // IDOK: true closes the popup with IDOK. Null closes it.
  bool (*ok)(const PopupCtx& c) = nullptr;
  // IDCANCEL. Null: a sheet popup puts its copy of the settings back
  // (PopupKit_Cancel); an own-record popup just closes.
  void (*cancel)(const PopupCtx& c) = nullptr;
  INT_PTR (*notify)(const PopupCtx& c, const NMHDR* header) = nullptr;  // WM_NOTIFY
  BOOL (*drawItem)(const PopupCtx& c, const DRAWITEMSTRUCT* item) = nullptr;
  // WM_MEASUREITEM; lists measure their items as they are made, before
  // WM_INITDIALOG, so it gets no context.
  BOOL (*measureItem)(MEASUREITEMSTRUCT* item) = nullptr;
  // Any other message, and the WM_COMMAND of controls without a row: TRUE
  // when the popup took it (*result its answer).
  BOOL (*message)(const PopupCtx& c, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) = nullptr;
  void (*destroy)(const PopupCtx& c) = nullptr;  // WM_DESTROY
};

// The shared dialog procedure of every popup defined as data.
INT_PTR RunPopupProc(const PopupDef& def, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- the print-time popup mark -----------------------------------------------------------------
// A popup opened at print time (with a popup context instead of a page) is
// marked, so code that would notify a sheet or refresh a page can tell. The
// window's user data already holds the kit's slot, so the mark is kept there
// rather than as the context's tag value. Nothing for a window RunPopupProc
// does not run; such a window is never marked.
void PopupCtx_MarkWindow(HWND dialog);
BOOL PopupCtx_IsPopupWindow(HWND dialog);

// ---- the popup's own state --------------------------------------------------------------------
// Each popup window has one slot (its window user data) that the kit frees at
// WM_NCDESTROY; what a popup keeps between messages is one object of its own
// type in it, made at first use. Asking with another type than the one
// stored is a fault of the code and yields null.
struct PopupStateBase {
  virtual ~PopupStateBase() = default;
};
PopupStateBase* PopupKit_StateSlot(HWND dialog);
// False (and the state dropped) for a window RunPopupProc does not run.
bool PopupKit_SetStateSlot(HWND dialog, std::unique_ptr<PopupStateBase> state);

template <class T>
struct PopupState final : PopupStateBase {
  T value;
};

// The popup's state of type T, made (value-initialised) at first use. Null
// for a window RunPopupProc does not run.
template <class T>
T* PopupKit_State(HWND dialog) {
  PopupStateBase* held = PopupKit_StateSlot(dialog);
  if (auto* typed = dynamic_cast<PopupState<T>*>(held)) return &typed->value;
  if (held) return nullptr;
  auto made = std::make_unique<PopupState<T>>();
  T* value = &made->value;
  return PopupKit_SetStateSlot(dialog, std::move(made)) ? value : nullptr;
}
