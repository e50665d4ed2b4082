// The shape every popup shares: the context kept at WM_INITDIALOG, the model
// library and the common drop-downs before the popup's own handlers, the
// control table, Default, OK and Cancel, help, and the popup's slot freed
// with its window.
#include <dialog_ids.h>

#include <cstring>

#include "sheetui/popupkit/popup_def.h"
#include "sheetui/combotips/combotips.h"
#include "sheetui/hints/stop_icons.h"
#include "stores/dispstr/dispstr.h"
#include "stores/sheet/sheet.h"
#include "uikit/cliptest/cliptest.h"
#include "uikit/uictl/uictl.h"

namespace {

// What the kit keeps on a popup window (its window user data). The popup's
// parameter is not among it: it stays in the dialog's user slot (DWLP_USER),
// where every page and popup keeps it and the rules, hints and help find the
// sheet of any window.
struct PopupSlot {
  // Points at the definition RunPopupProc was given, so that definition has to outlive the window.
  const PopupDef* def = nullptr;
  std::unique_ptr<OEMDEV> copy;  // the settings as the popup found them
  std::unique_ptr<PopupStateBase> state;
  HWND tooltip = nullptr;  // PopupKit_MakeTooltip
  bool printTimePopup = false;  // PopupCtx_MarkWindow
};

// User data still at 0 gives null, which the callers take as a window without a slot.
PopupSlot* Slot(HWND dialog) {
  return dialog ? reinterpret_cast<PopupSlot*>(GetWindowLongPtrW(dialog, GWLP_USERDATA)) : nullptr;
}

// Deleting the slot frees its state and copy too; the zero makes later lookups give null instead
// of the freed slot.
void FreeSlot(HWND dialog) {
  delete Slot(dialog);
  SetWindowUserData(dialog, 0);
}

// The parameter is read from the window at each call, so a value written to DWLP_USER later
// reaches the next handler.
PopupCtx Context(HWND dialog, const PopupSlot* slot) {
  PopupCtx c{dialog, nullptr, nullptr};
  if (!slot) return c;
  c.def = slot->def;
  c.param = GetWindowLongPtrW(dialog, DWLP_USER);
  return slot->def && slot->def->source == PopupSource::Sheet ? PopupKit_SheetOf(c) : c;
}

// Help pairs take WM_HELP and the context menu first; the help context serves the help button, and
// WM_HELP where there are no pairs.
bool Help(const PopupDef& def, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (def.helpPairs && (message == WM_HELP || message == WM_CONTEXTMENU)) {
    ShowDialogContextHelp(message, wParam, lParam, def.helpPairs);
    return true;
  }
  if (!def.helpContext) return false;
  const bool button = message == WM_COMMAND && def.helpButton && LOWORD(wParam) == def.helpButton;
  if (button && def.clipTest &&
      ClipTest_RunPage(dialog, Sheet_GetPrinter(Sheet_FromWindow(dialog)), *def.clipTest))
    return true;
  const bool asked = message == WM_HELP || button;
  if (asked) ShowHelp(dialog, HELP_CONTEXT, def.helpContext);
  return asked;
}

// The first row with the control's id claims the command even when its code differs or it has no
// handler, so a row for IDOK or IDCANCEL replaces the handling below.
BOOL Command(const PopupDef& def, const PopupCtx& c, int id, WORD code) {
  if (def.commands)
    for (const PopupCommand* row = def.commands; row->id; ++row)
      if (row->id == id) {
        if (row->run && (row->code == kAnyCode || row->code == code)) row->run(c, id, code);
        return TRUE;
      }
  if (id == ctl::kDefaultButton && def.defaults) {
    def.defaults(c);
    return TRUE;
  }
  if (id == IDOK) {
    // An ok handler that returns false keeps the dialog open.
    if (!def.ok || def.ok(c)) EndDialog(c.dialog, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    // A popup's own cancel handler has to end the dialog itself, as nothing here does so after it.
    if (def.cancel)
      def.cancel(c);
    else if (def.source == PopupSource::Sheet)
      PopupKit_Cancel(c);
    else
      EndDialog(c.dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

PopupCtx PopupKit_Context(HWND dialog) { return Context(dialog, Slot(dialog)); }

void PopupCtx_MarkWindow(HWND dialog) {
  if (PopupSlot* slot = Slot(dialog)) slot->printTimePopup = true;
}

BOOL PopupCtx_IsPopupWindow(HWND dialog) {
  const PopupSlot* slot = Slot(dialog);
  return slot && slot->printTimePopup;
}

PopupStateBase* PopupKit_StateSlot(HWND dialog) {
  PopupSlot* slot = Slot(dialog);
  return slot ? slot->state.get() : nullptr;
}

// A state stored earlier is freed by the move; without a slot the passed state is freed on return.
bool PopupKit_SetStateSlot(HWND dialog, std::unique_ptr<PopupStateBase> state) {
  PopupSlot* slot = Slot(dialog);
  if (!slot) return false;
  slot->state = std::move(state);
  return true;
}

void PopupKit_KeepCopy(HWND dialog, const OEMDEV& settings) {
  PopupSlot* slot = Slot(dialog);
  if (!slot) return;
  if (!slot->copy) slot->copy = std::make_unique<OEMDEV>();
  std::memcpy(slot->copy.get(), &settings, sizeof(OEMDEV));
}

bool PopupKit_RestoreCopy(HWND dialog, OEMDEV* settings) {
  PopupSlot* slot = Slot(dialog);
  if (!slot || !slot->copy || !settings) return false;
  std::memcpy(settings, slot->copy.get(), sizeof(OEMDEV));
  return true;
}

void PopupKit_DropCopy(HWND dialog) {
  if (PopupSlot* slot = Slot(dialog)) slot->copy.reset();
}

HWND PopupKit_MakeTooltip(HWND dialog) {
  PopupSlot* slot = Slot(dialog);
  if (!slot) return nullptr;
  // The icon places are recorded only when the tooltip is made, so later calls just return the
  // same window.
  if (!slot->tooltip) {
    slot->tooltip = CreateToolWnd(dialog);
    StoreStopIconRectExp(dialog);
  }
  return slot->tooltip;
}

HWND PopupKit_Tooltip(HWND dialog) {
  const PopupSlot* slot = Slot(dialog);
  return slot ? slot->tooltip : nullptr;
}

INT_PTR RunPopupProc(const PopupDef& def, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MEASUREITEM && def.measureItem)
    return def.measureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
  // The slot is made before the model library sees WM_INITDIALOG; the test keeps a repeated
  // message from replacing a slot in use.
  if (message == WM_INITDIALOG && !Slot(dialog)) {
    auto* slot = new PopupSlot;
    slot->def = &def;
    SetWindowUserData(dialog, reinterpret_cast<LONG_PTR>(slot));
  }
  if (def.modelLibrary) {
    INT_PTR result = 0;
    // WM_NCDESTROY goes on even when the library took it, as the slot would otherwise never be
    // freed.
    if (PopupKit_PreProc(def.dialogId, dialog, message, wParam, lParam, def.dropDowns, &result) &&
        message != WM_NCDESTROY)
      return result;
  } else if (def.dropDowns) {
    CommonDlgPreProc(dialog, message, wParam, lParam);
  }
  // The slot goes at the window's last message, not at WM_DESTROY, so the destroy handler below
  // still has its state and copy.
  if (message == WM_NCDESTROY) {
    FreeSlot(dialog);
    return FALSE;
  }
  PopupSlot* slot = Slot(dialog);
  if (!slot) return FALSE;  // before WM_INITDIALOG
  if (message == WM_INITDIALOG) {
    // The window carries the definition's id while its texts are applied; with windowId false the
    // id it was made with then comes back, as 0 does for a plain top-level popup.
    const LONG_PTR madeId = GetWindowLongPtrW(dialog, GWLP_ID);
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    SetWindowLongPtrW(dialog, GWLP_ID, def.dialogId);
    PopupKit_ApplyTexts(dialog, def.dispTable);
    if (!def.windowId) SetWindowLongPtrW(dialog, GWLP_ID, madeId);
    return def.init ? def.init(Context(dialog, slot)) : TRUE;
  }
  const PopupCtx c = Context(dialog, slot);
  // The handlers below may use the settings of a sheet popup without testing for null.
  if (def.source == PopupSource::Sheet && !c.oemdev) return FALSE;
  if (Help(def, dialog, message, wParam, lParam)) return TRUE;
  INT_PTR result = 0;
  switch (message) {
    case WM_COMMAND:
      if (Command(def, c, LOWORD(wParam), HIWORD(wParam))) return TRUE;
      break;
    case WM_NOTIFY:
      if (def.notify) return def.notify(c, reinterpret_cast<const NMHDR*>(lParam));
      break;
    case WM_DRAWITEM:
      if (def.drawItem) return def.drawItem(c, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      break;
    case WM_DESTROY:
      if (def.destroy) def.destroy(c);
      break;
  }
  // The handler's result counts only when it returns true; otherwise FALSE leaves the message to
  // the dialog manager.
  if (def.message && def.message(c, message, wParam, lParam, &result)) return result;
  return FALSE;
}
