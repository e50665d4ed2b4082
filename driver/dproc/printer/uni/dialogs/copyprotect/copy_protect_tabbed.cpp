// The tabbed copy-protect editor: its two pages under their tabs, leaving
// and entering a page, and the buttons the editor hands to the page on show.
#include "dialogs/copyprotect/copy_protect_form.h"
#include "dialogs/launch/launch.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/stampedit/popup_edit.h"
#include "stores/dispstr/dispstr.h"
#include "stores/sheet/sheet.h"

namespace cpedit {
namespace {

HWND CurrentPage(HWND editor) {
  HWND tabs = GetDlgItem(editor, ctl::kCPTabs);
  const LRESULT at = tabs ? SendMessageW(tabs, TCM_GETCURSEL, 0, 0) : -1;
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  if (at < 0 || !SendMessageW(tabs, TCM_GETITEMW, WPARAM(at), reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<HWND>(item.lParam);
}

// True when the page on show lets the user leave it.
bool LeavePage(HWND page) {
  if (!page) return true;
  SendMessageW(page, kLeavePage, 0, 0);
  return GetWindowLongPtrW(page, DWLP_MSGRESULT) == 0;
}

}  // namespace

// Rows with pictures are 32 pixels high; the pattern list has pictures only
// where the driver draws the pattern.
void MeasureItem(MEASUREITEMSTRUCT* m, const EditorForm& form) {
  const int id = int(m->CtlID);
  const bool pictures = id == ctl::kCPTextAngleList || id == ctl::kCPEffectList || id == ctl::kCPPlacementList ||
                        id == ctl::kSSPlacementList ||
                        (id == ctl::kCopyProtectPattern && (form.parts & kFreeTextPart));
  m->itemHeight = pictures ? 32 : 16;
}

void EnterPage(HWND page, const EditorForm& form) {
  PopupEdit_Refresh(page);
  ShowParts(page, form);
  Update(page, form.rules);
}

void OpenPage(HWND page, const EditorForm& form) {
  ReplaceDlgDispString(page, EditorTexts());
  if (form.parts & kItemsPart) {
    StoreStopIconRectExp(page);
    TurnFirstStringOn(page);
    if (UIWorkArea* work = Work(page)) work->nCopyProtectFocus = -1;
    // The second type prints no share or job number.
    if (SecondType())
      for (int id : {ctl::kCPShareCheck, ctl::kCPShareLabel, ctl::kCPShareNumberText, ctl::kCPShareNumberButton,
                     ctl::kCPJobCheck, ctl::kCPJobIcon})
        PopupEdit_Show(page, id, false);
  }
  HideUnused(page);
  EnterPage(page, form);
}

// The two pages, each under its tab, centred across the tab's display area
// and just below the tabs. False when a page cannot be made.
bool MakePages(HWND editor, PROPSHEETPAGEW* context) {
  HWND tabs = GetDlgItem(editor, ctl::kCPTabs);
  if (!tabs) return false;
  RECT area{};
  GetWindowRect(tabs, &area);
  MapWindowPoints(nullptr, editor, reinterpret_cast<POINT*>(&area), 2);
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  const struct {
    WORD id;
    DLGPROC proc;
    const char* caption;
  } pages[] = {{kItemPageForm.rules, Prc_CopyProtectItemPageProc, "CPE_PrintItem"},
               {CompositePageForm().rules, Prc_CopyProtectCompositePageProc, "CPE_CompositeMethod"}};
  int index = 0;
  for (const auto& p : pages) {
    HWND page = CreatePageDialog(editor, p.id, p.proc, reinterpret_cast<LPARAM>(context));
    if (!page) return false;
    WCHAR text[DISP_STRING_TEXT_UNITS] = {};
    const DispStringItem* texts = EditorTexts();
    if (!texts || !FindDispStringText(texts, p.caption, text, DISP_STRING_TEXT_UNITS) || !text[0])
      MultiByteToWideChar(CP_ACP, 0, p.caption, -1, text, DISP_STRING_TEXT_UNITS);
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    item.lParam = reinterpret_cast<LPARAM>(page);
    SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(index++), reinterpret_cast<LPARAM>(&item));
    RECT own{};
    GetWindowRect(page, &own);
    const LONG width = own.right - own.left;
    SetWindowPos(page, HWND_TOP, area.left + (area.right - area.left - width) / 2, area.top, 0, 0, SWP_NOSIZE);
    ShowWindow(page, SW_HIDE);
  }
  SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
  if (HWND first = CurrentPage(editor)) {
    SendMessageW(first, kEnterPage, 0, 0);
    ShowWindow(first, SW_SHOW);
  }
  return true;
}

BOOL EditorNotify(HWND editor, const NMHDR* header) {
  if (header->idFrom != UINT_PTR(ctl::kCPTabs)) return FALSE;
  HWND current = CurrentPage(editor);
  if (header->code == TCN_SELCHANGING) {
    const bool leave = LeavePage(current);
    if (leave && current) ShowWindow(current, SW_HIDE);
    SetWindowLongPtrW(editor, DWLP_MSGRESULT, leave ? FALSE : TRUE);
    return TRUE;
  }
  if (header->code == TCN_SELCHANGE && current) {
    SendMessageW(current, kEnterPage, 0, 0);
    ShowWindow(current, SW_SHOW);
    return TRUE;
  }
  return FALSE;
}

bool EditorOk(const PopupCtx& c) { return LeavePage(CurrentPage(c.dialog)); }

// Default and the buttons of the pages are the page's on show.
void ToPage(const PopupCtx& c, int id, WORD) {
  if (HWND page = CurrentPage(c.dialog)) SendMessageW(page, WM_COMMAND, WPARAM(id), 0);
}
void EditorDefault(const PopupCtx& c) { ToPage(c, ctl::kDefaultButton, 0); }

}  // namespace cpedit
