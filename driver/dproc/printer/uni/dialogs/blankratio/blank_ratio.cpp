/*
 * Asks in a dialog whether a document with nearly blank pages should still print, and reduces the
 * result to IDYES or IDNO. Popup_ChkBlankRatioDlg passes the request's address as the dialog's
 * LPARAM, and the init handler in kDef casts it back to fill in the printer name, the threshold
 * sentence and the page list, so the request must stay alive while the box opens. OnAnswer is the
 * one handler here that ends the dialog; the handlers for OK and Cancel do nothing.
 */
#include "dialogs/blankratio/blank_ratio.h"

#include <dialog_ids.h>

#include "dialogs/launch/launch.h"
#include "model/option_lists.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/builders.h"
#include "stores/localize/tables.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/msgbox/msgbox.h"
#include "exports/export_guard.h"

namespace {

constexpr LONG kMessageSlot = 600, kQuestionSlot = 601;
constexpr int kIconSize = 32;
constexpr DWORD kTextUnits = 512;

const DispStringItem* Texts() {
  const LocalizedTable* table = FindLocalizedTable("Pop_ChkBlankRatio");
  return table && table->rows ? reinterpret_cast<const DispStringItem*>(table->rows) : nullptr;
}

// The buffer starts zeroed, so a slot for which nothing is written gives an empty string.
std::u16string PoolText(LONG slot) {
  WCHAR text[kTextUnits] = {};
  GetPoolString(slot, text, kTextUnits);
  return text;
}

BOOL BlankRatioDlg_OnInitDialog(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  const LPARAM param = c.param;
  const auto* request = reinterpret_cast<const vlmdrvxu::ChkBlankRatioRequest*>(param);
  const DispStringItem* texts = Texts();
  if (texts) ReplaceDlgDispString(dialog, texts);
  // Only Yes or No answers the question.
  EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  // Without a complete request the caption and texts set so far stay, and the dialog is still
  // centred and usable.
  if (request && request->oemdev && request->printer) {
    WCHAR printer[MAX_PATH] = {}, name[DISP_STRING_TEXT_UNITS] = {};
    GetPrinterNameText(*request->printer, printer, MAX_PATH);
    if (texts && !FindDispStringText(texts, "ChkBlankRatio", name, DISP_STRING_TEXT_UNITS))
      lstrcpynW(name, texts[0].text, DISP_STRING_TEXT_UNITS);
    const std::u16string caption = std::u16string(printer) + u" [" + name + u"]";
    SetWindowTextW(dialog, caption.c_str());
    // A threshold the model does not list leaves the sentence out rather
    // than naming no ratio.
    const std::u16string threshold = BlankRatio_ThresholdName(request->oemdev->nChkBlankRatio);
    const std::u16string message = threshold.empty() ? u"" : BlankRatio_Message(PoolText(kMessageSlot), threshold);
    SetDlgItemTextW(dialog, ctl::kBlankRatioMessage, message.c_str());
    SetDlgItemTextW(dialog, ctl::kBlankRatioQuestion, PoolText(kQuestionSlot).c_str());
    SetDlgItemTextW(dialog, ctl::kBlankRatioPages, request->pages ? request->pages : u"");
  }
  // Centres the window on the desktop: a 400 by 200 dialog on a 1920 by 1080 desktop goes to (760,
  // 440).
  RECT desk{}, r{};
  GetWindowRect(GetDesktopWindow(), &desk);
  GetWindowRect(dialog, &r);
  const LONG w = r.right - r.left, h = r.bottom - r.top;
  MoveWindow(dialog, desk.left + (desk.right - desk.left - w) / 2, desk.top + (desk.bottom - desk.top - h) / 2, w, h,
             FALSE);
  SetFocus(GetDlgItem(dialog, IDYES));
  return FALSE;  // the focus is on Yes
}

// LoadIconW with a null instance returns a shared system icon, which must not be destroyed here.
BOOL OnDrawItem(const PopupCtx&, const DRAWITEMSTRUCT* item) {
  if (int(item->CtlID) != ctl::kBlankRatioIcon) return FALSE;
  DrawIconEx(item->hDC, item->rcItem.left, item->rcItem.top, LoadIconW(nullptr, IDI_INFORMATION), kIconSize, kIconSize,
             0, nullptr, DI_NORMAL);
  return TRUE;
}

void OnAnswer(const PopupCtx& c, int id, WORD) { EndDialog(c.dialog, id); }

// The close box, Escape and Enter do not answer: only Yes or No.
bool NoAnswer(const PopupCtx&) { return false; }
void NoCancel(const PopupCtx&) {}

BOOL OtherCommand(const PopupCtx&, UINT message, WPARAM, LPARAM, INT_PTR* result) {
  if (message != WM_COMMAND) return FALSE;
  *result = TRUE;
  return TRUE;
}

const PopupCommand kCommands[] = {
    {IDYES, kAnyCode, OnAnswer},
    {IDNO, kAnyCode, OnAnswer},
    {},
};

const PopupDef kDef{
    .dialogId = tpl::kBlankRatio,
    .source = PopupSource::Own,
    .modelLibrary = false,
    .init = BlankRatioDlg_OnInitDialog,
    .commands = kCommands,
    .ok = NoAnswer,
    .cancel = NoCancel,
    .drawItem = OnDrawItem,
    .message = OtherCommand,
};

}  // namespace

std::u16string BlankRatio_ThresholdName(LONG threshold) {
  const OptionRow144* rows = FindBuiltList("ChkBlankRatio_op");
  if (!rows) return {};
  // The list ends at the first row with an empty keyword; the first row whose id matches wins.
  for (; rows->head.keyword[0]; ++rows)
    if (rows->head.id == threshold) {
      // Copies the whole array and then cuts at the first null, so a name that fills displayName
      // without a terminator is still read within bounds.
      std::u16string name(rows->displayName, sizeof rows->displayName / sizeof(WCHAR));
      name.resize(std::char_traits<char16_t>::length(name.c_str()));
      return name;
    }
  return {};
}

// Splices text instead of formatting it, so other percent signs stay literal. In "Under %s:" the
// mark is at 6, giving "Under " + name + the rest from 8.
std::u16string BlankRatio_Message(const std::u16string& pattern, const std::u16string& name) {
  const size_t at = pattern.find(u"%s");
  if (at == std::u16string::npos || pattern.find(u"%s", at + 2) != std::u16string::npos) return pattern;
  return pattern.substr(0, at) + name + pattern.substr(at + 2);
}

INT_PTR Prc_ChkBlankRatioDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

INT Popup_ChkBlankRatioDlg(vlmdrvxu::ChkBlankRatioRequest* request) try {
  const INT_PTR answer = Popup_ChkBlankRatioBox(GetActiveWindow(), reinterpret_cast<LPARAM>(request));
  // Only an explicit No drops the job; every other dialog result counts as Yes.
  return answer == IDNO ? IDNO : IDYES;
} catch (...) {
  return ExportFailure(INT{-1});
}

INT Popup_UserSettingSecurityDlg(LPVOID) { return 5; }
