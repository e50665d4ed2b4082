// Overlay Shared Folder: the network folder the shared overlay forms live
// in, typed or picked in the shell's folder browser, and checked before it
// is taken. The path is only stored and read as a folder, never run.
#include <dialog_ids.h>
#include <vlmplat/shlobj.h>

#include <string>

#include "dialogs/smallsets/small_sets.h"
#include "records/devoption.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/dispstr/dispstr.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/cliptest/cliptest.h"
#include "uikit/msgbox/msgbox.h"

namespace {

constexpr WORD kTemplate = tpl::kOverlaySharedFolder;
constexpr ULONG_PTR kHelpContext = 8092;
constexpr const char* kTable = "Dlg_OvlSharedFolder";
constexpr LONG kCaptionSlot = 1, kNotNetworkPath = 297, kNotReadable = 271, kNotWritable = 298;
constexpr LONG kPathLimit = 259;
// The browser's title is the text of the table's record for this id.
constexpr DWORD kBrowserCaptionId = 222;
// The status line shows the folder cut to fit this width in the browser.
constexpr LONG kStatusWidth = 420;

using Path = std::u16string;

// What the popup keeps: the folder as it found it, for Cancel.
struct Kept {
  Path opened;
};

Path FolderOf(const DevOption& o) {
  WCHAR folder[kDevOptionSharedFolderUnits + 1];
  DevOptionGetSharedFolder(o, folder);
  return folder;
}

const DispStringItem* Rows() {
  const LocalizedTable* t = FindLocalizedTable(kTable);
  return t && t->kind == TableKind::DispStrings ? reinterpret_cast<const DispStringItem*>(t->rows) : nullptr;
}

Path TextOfKey(const char* key) {
  WCHAR text[DISP_STRING_TEXT_UNITS] = {};
  FindDispStringText(Rows(), key, text, DISP_STRING_TEXT_UNITS);
  return text;
}

Path TextOfControl(DWORD id) {
  for (const DispStringItem* row = Rows(); row && row->controlIds[0]; ++row)
    for (int i = 0; i < DISP_STRING_CONTROL_IDS && row->controlIds[i]; ++i)
      if (row->controlIds[i] == id) {
        WCHAR text[DISP_STRING_TEXT_UNITS];
        lstrcpynW(text, row->text, DISP_STRING_TEXT_UNITS);
        return text;
      }
  return Path();
}

// The path, cut from its end while it is too wide for the status line, with
// "..." after a cut.
Path FitStatus(HDC dc, Path path) {
  bool cut = false;
  SIZE size{};
  while (!path.empty() && GetTextExtentPoint32W(dc, path.c_str(), int(path.size()), &size) && size.cx >= kStatusWidth) {
    path.pop_back();
    cut = true;
  }
  return cut ? path + u"..." : path;
}

int CALLBACK BrowserEvent(HWND browser, UINT message, LPARAM lParam, LPARAM) {
  WCHAR folder[MAX_PATH] = {};
  if (message == BFFM_INITIALIZED) {
    const Path caption = TextOfControl(kBrowserCaptionId);
    if (!caption.empty()) SetWindowTextW(browser, caption.c_str());
  } else if (message != BFFM_SELCHANGED || !SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), folder)) {
    return 0;
  }
  HDC dc = GetDC(browser);
  const Path status = FitStatus(dc, folder);
  ReleaseDC(browser, dc);
  SendMessageW(browser, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(status.c_str()));
  return 0;
}

// The popup reads its sheet itself: without a sheet (or its device options)
// it still closes, on OK as on Cancel, and shows its help.
DevOption* OptionsOf(const PopupCtx& c) { return c.page && c.oemdev ? Sheet_GetDevOption(c.page) : nullptr; }

BOOL OnInit(const PopupCtx& own) {
  const HWND dialog = own.dialog;
  const PopupCtx c = PopupKit_SheetOf(own);
  DevOption* o = Sheet_GetDevOption(c.page);
  Kept* kept = PopupKit_State<Kept>(dialog);
  if (!c.oemdev || !o || !kept) return TRUE;
  kept->opened = FolderOf(*o);
  PopupKit_Save(c);
  PopupKit_MakeTooltip(dialog);
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  DispHintControl(dialog, c.page, kTemplate);
  LimitEditText(dialog, nullptr, ctl::kSharedFolderEdit, kPathLimit);
  SetDlgItemTextW(dialog, ctl::kSharedFolderEdit, kept->opened.c_str());
  return TRUE;
}

void OnBrowse(const PopupCtx& own, int, WORD) {
  const PopupCtx c = PopupKit_SheetOf(own);
  DevOption* o = OptionsOf(c);
  if (!o) return;
  const Path title = TextOfKey("OSFF_Folder_Select");
  WCHAR name[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = c.dialog;
  info.pszDisplayName = name;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  info.lpfn = BrowserEvent;
  LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  if (!chosen) return;
  WCHAR folder[MAX_PATH] = {};
  if (SHGetPathFromIDListW(chosen, folder)) {
    DevOptionSetSharedFolder(*o, folder);
    SetDlgItemTextW(c.dialog, ctl::kSharedFolderEdit, folder);
  }
  CoTaskMemFree(chosen);
}

// Only a network folder ("\\server\share...") is taken, and only one the
// user can list and write to: the forms are read and stored there.
bool TakeFolder(const PopupCtx& c, DevOption& o) {
  WCHAR text[kDevOptionSharedFolderUnits] = {};
  GetDlgItemTextW(c.dialog, ctl::kSharedFolderEdit, text, kDevOptionSharedFolderUnits);
  DevOptionSetSharedFolder(o, text);
  if (lstrlenW(text) <= 2 || text[0] != u'\\' || text[1] != u'\\') {
    PoolMessageBox(c.dialog, kCaptionSlot, kNotNetworkPath, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return false;
  }
  const DWORD check = TestSharedFolder(text);
  DevOptionSetSharedCheck(o, check);
  if (!(check & kSharedFolderReadOnly)) {
    PoolMessageBox(c.dialog, kCaptionSlot, kNotReadable, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return false;
  }
  if (check != kSharedFolderReadWrite) {
    PoolMessageBox(c.dialog, kCaptionSlot, kNotWritable, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return false;
  }
  return true;
}

bool OnOk(const PopupCtx& own) {
  const PopupCtx c = PopupKit_SheetOf(own);
  DevOption* o = OptionsOf(c);
  if (!o) {
    EndDialog(own.dialog, IDCANCEL);
    return false;
  }
  return TakeFolder(c, *o);
}

void OnCancel(const PopupCtx& own) {
  const PopupCtx c = PopupKit_SheetOf(own);
  DevOption* o = OptionsOf(c);
  if (!o) {
    EndDialog(own.dialog, IDCANCEL);
    return;
  }
  if (const Kept* kept = PopupKit_State<Kept>(c.dialog)) DevOptionSetSharedFolder(*o, kept->opened.c_str());
  PopupKit_Cancel(c);
}

void OnEdit(const PopupCtx& own, int, WORD) {
  const PopupCtx c = PopupKit_SheetOf(own);
  if (OptionsOf(c)) CorrectFieldText(c.dialog, c.page, ctl::kSharedFolderEdit, FALSE, 0, 0, kPathLimit);
}

BOOL OnDrawItem(const PopupCtx& own, const DRAWITEMSTRUCT* item) {
  if (!OptionsOf(PopupKit_SheetOf(own)) || item->CtlID != UINT(ctl::kHintIcon)) return FALSE;
  ReqDrawStopInfoIconExp(own.dialog, DWORD(ctl::kHintIcon), item);
  return TRUE;
}

const PopupCommand kCommands[] = {
    {ctl::kSharedFolderBrowse, kAnyCode, OnBrowse},
    {ctl::kSharedFolderEdit, EN_UPDATE, OnEdit},
    {},
};

// Help with the text-clipping test armed: the folder's path and the buttons.
constexpr int kClipStatics[] = {ctl::kSharedFolderEdit};
constexpr int kClipButtons[] = {IDOK, IDCANCEL, ctl::kDefaultButton, ctl::kHelpButton};
constexpr ClipTestPage kClipTest{
    .banner = u"Overlay shared folder Dialog", .statics = kClipStatics, .buttons = kClipButtons};

const PopupDef kDef{
    .dialogId = kTemplate,
    .dispTable = kTable,
    .source = PopupSource::Own,
    .helpContext = kHelpContext,
    .helpButton = IDHELP,
    .clipTest = &kClipTest,
    .init = OnInit,
    .commands = kCommands,
    .ok = OnOk,
    .cancel = OnCancel,
    .drawItem = OnDrawItem,
};

}  // namespace

INT_PTR Prc_OvlSharedFolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}
