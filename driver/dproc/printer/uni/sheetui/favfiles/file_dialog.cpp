// The open and save dialogs of the favourite files, their extra area
// (template 169: the entry's name and comment) and the Edit dialog's Import
// and Export built on them.
#include <vlmplat/commdlg.h>

#include <cstring>
#include <string>

#include "dialog_ids.h"
#include "sheetui/favfiles/favfiles.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/easyset/entry_ops.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/tables.h"
#include "stores/setfile/setting_file.h"
#include "stores/uigeom/uigeom.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"

namespace {

// The name is copied with a limit of 32 units and the comment with 256, so 30 and 255 typed
// characters both leave room for the terminating zero.
constexpr LONG kNameLimit = 30;
constexpr LONG kCommentLimit = 255;
// Kept without the dot, as lpstrDefExt expects it; EasySet_GetCurrentPath puts the dot in itself.
constexpr WCHAR kDefaultExtension[] = u"VSF";
// The file dialog's own file-type label and box, which the extra area's
// labels and boxes line up with.
constexpr int kFileTypeLabel = 1089;
constexpr int kFileTypeBox = 1136;

// Pairs of control id and help id, closed by {0, 0}. A label and its box share one id, so both
// lead to the same help.
const HelpIdPair kImportHelp[] = {{DWORD(ctl::kEasyFileNameLabel), 9930}, {DWORD(ctl::kEasyFileName), 9930},
                                  {DWORD(ctl::kEasyFileCommentLabel), 9935}, {DWORD(ctl::kEasyFileComment), 9935},
                                  {0, 0}};
const HelpIdPair kExportHelp[] = {{DWORD(ctl::kEasyFileNameLabel), 9940}, {DWORD(ctl::kEasyFileName), 9940},
                                  {DWORD(ctl::kEasyFileCommentLabel), 9945}, {DWORD(ctl::kEasyFileComment), 9945},
                                  {0, 0}};

// Null when no table of that name is found, which both callers check before use. The cast means
// that the rows of both tables must have the layout of DispStringItem.
const DispStringItem* Table(BOOL import) {
  const LocalizedTable* t = FindLocalizedTable(import ? "Dlg_ImportEasySet" : "Dlg_ExportEasySet");
  return t ? reinterpret_cast<const DispStringItem*>(t->rows) : nullptr;
}

// Gives back the pointer OnInit stored in DWLP_USER. It is null for messages that arrive before
// WM_INITDIALOG, so callers have to check it.
EasySetFileRequest* RequestOf(HWND dialog) {
  return reinterpret_cast<EasySetFileRequest*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// A pool message without arguments, titled with a window's caption; the
// text of `reasonSlot` (above 0) follows on a line of its own.
int Message(HWND owner, HWND captionOf, LONG slot, LONG reasonSlot = 0) {
  WCHAR caption[256] = {}, text[MESSAGE_POOL_SLOT_UNITS] = {}, reason[MESSAGE_POOL_SLOT_UNITS] = {};
  if (captionOf) GetWindowTextW(captionOf, caption, 256);
  GetPoolString(slot, text, MESSAGE_POOL_SLOT_UNITS);
  if (reasonSlot > 0) GetPoolString(reasonSlot, reason, MESSAGE_POOL_SLOT_UNITS);
  // The reason's first character is tested rather than its slot number, so a slot with an empty
  // text adds no blank line.
  const std::u16string shown = reason[0] ? std::u16string(text) + u"\n" + reason : std::u16string(text);
  return ShowMessageBox(owner, shown.c_str(), caption, MB_ICONWARNING);
}

// The labels to the left edge of the file-type label, the boxes' right
// edges to the right edge of the file-type box.
void LineUp(HWND dialog) {
  // With OFN_EXPLORER the hook gets the extra area as a child window; the file dialog's own
  // controls belong to its parent. If either of them is missing, the template's layout stays as it
  // is.
  HWND frame = GetParent(dialog);
  HWND label = frame ? GetDlgItem(frame, kFileTypeLabel) : nullptr;
  HWND box = frame ? GetDlgItem(frame, kFileTypeBox) : nullptr;
  if (!label || !box) return;
  RECT l, b;
  GetWindowRect(label, &l);
  GetWindowRect(box, &b);
  POINT edges[2] = {{l.left, l.top}, {b.right, b.top}};
  // Window rectangles are in screen coordinates while MoveWindow takes a child's position in its
  // parent's client coordinates, so the edges are converted first.
  MapWindowPoints(nullptr, dialog, edges, 2);
  for (int id : {ctl::kEasyFileNameLabel, ctl::kEasyFileCommentLabel}) {
    HWND c = GetDlgItem(dialog, id);
    RECT r;
    if (!c || !GetWindowRect(c, &r)) continue;
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(c, edges[0].x, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  for (int id : {ctl::kEasyFileName, ctl::kEasyFileComment}) {
    HWND c = GetDlgItem(dialog, id);
    RECT r;
    if (!c || !GetWindowRect(c, &r)) continue;
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    // The box is shifted, not widened: with the target edge at 400 and a box from 100 to 380, the
    // new left is 100 + (400 - 380) = 120, and the width of 280 ends at 400.
    MoveWindow(c, r.left + (edges[1].x - r.right), r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

// Stores the request before anything else, because every later message reaches it through
// RequestOf. It arrives as lCustData of the OPENFILENAMEW that EasySet_FileDialog filled.
void OnInit(HWND dialog, const OPENFILENAMEW* ofn) {
  auto* request = reinterpret_cast<EasySetFileRequest*>(ofn->lCustData);
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(request));
  if (const DispStringItem* table = Table(request->import)) ReplaceDlgDispString(dialog, table);
  LineUp(dialog);
  // On export the fields only show the entry's own texts. The read-only style set here is also
  // what the hook looks at later to choose between the two help tables.
  if (!request->import) {
    SendDlgItemMessageW(dialog, ctl::kEasyFileName, EM_SETREADONLY, TRUE, 0);
    SendDlgItemMessageW(dialog, ctl::kEasyFileComment, EM_SETREADONLY, TRUE, 0);
    SetDlgItemTextW(dialog, ctl::kEasyFileName, request->name);
    SetDlgItemTextW(dialog, ctl::kEasyFileComment, request->comment);
  }
  // EM_LIMITTEXT restrains what the user types or pastes, not what SetDlgItemTextW puts in.
  SendDlgItemMessageW(dialog, ctl::kEasyFileName, EM_LIMITTEXT, kNameLimit, 0);
  SendDlgItemMessageW(dialog, ctl::kEasyFileComment, EM_LIMITTEXT, kCommentLimit, 0);
}

// The file just selected: its name and comment shown when it is a
// favourite-settings file, the fields emptied when not.
void OnSelChange(HWND dialog) {
  WCHAR path[MAX_PATH] = {};
  EasySetHeader header;
  // The header is filled only when both calls succeed, so the lines below may read it only when
  // `read` is true.
  const bool read = EasySet_GetCurrentPath(dialog, path, MAX_PATH) && EasySet_CheckFile(path, &header);
  SetDlgItemTextW(dialog, ctl::kEasyFileName, read ? EasySet_HeaderText(header.name).c_str() : u"");
  SetDlgItemTextW(dialog, ctl::kEasyFileComment, read ? EasySet_HeaderText(header.comment).c_str() : u"");
}

}  // namespace

// Gives the selected path if it names an existing file, else the same path with the default
// extension. The result is emptied before any other step, since EasySet_CheckImportFile ignores
// the return value and tests only the first character.
BOOL EasySet_GetCurrentPath(HWND dialog, LPWSTR path, DWORD capacity) {
  if (!path || capacity == 0) return FALSE;
  path[0] = 0;
  HWND frame = GetParent(dialog);
  if (!frame) return FALSE;
  std::u16string selected(capacity, u'\0');
  SendMessageW(frame, CDM_GETFILEPATH, capacity, reinterpret_cast<LPARAM>(selected.data()));
  // The buffer starts as zeros and is cut at the first one, so a request the frame does not answer
  // ends as an empty string and returns FALSE.
  selected.resize(std::char_traits<char16_t>::length(selected.c_str()));
  if (selected.empty()) return FALSE;
  auto isFile = [](const std::u16string& p) {
    const DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
  };
  std::u16string chosen;
  // If "draft" is no file but "draft.VSF" is, the second is chosen. A folder called "draft" does
  // not count as a file and does not hide "draft.VSF".
  if (isFile(selected)) chosen = selected;
  else if (isFile(selected + u"." + kDefaultExtension)) chosen = selected + u"." + kDefaultExtension;
  // A path that does not fit is refused rather than cut: with a capacity of 260, the longest one
  // taken has 259 characters.
  if (chosen.empty() || chosen.size() + 1 > capacity) return FALSE;
  lstrcpynW(path, chosen.c_str(), int(capacity));
  return TRUE;
}

// Decides whether the dialog may close. It also leaves the typed name and comment in the request,
// from which EasySet_ImportEntry takes them after the dialog has gone.
BOOL EasySet_CheckImportFile(HWND dialog, EasySetFileRequest* request) {
  HWND frame = GetParent(dialog);
  GetDlgItemTextW(dialog, ctl::kEasyFileName, request->name, 32);
  EasySet_TrimName(request->name);
  GetDlgItemTextW(dialog, ctl::kEasyFileComment, request->comment, 256);
  WCHAR path[MAX_PATH] = {};
  // request->path is the buffer given to the dialog as lpstrFile, so it comes first when filled;
  // otherwise the frame is asked for its selection.
  if (request->path[0]) lstrcpynW(path, request->path, MAX_PATH);
  else EasySet_GetCurrentPath(dialog, path, MAX_PATH);
  EasySetHeader header;
  const bool read = path[0] && EasySet_CheckFile(path, &header);
  // The callback is optional, and it is asked only once the file's header has been read. A null
  // callback counts as a free name.
  const BOOL taken = read && request->nameTaken && request->nameTaken(request->nameContext, request->name);
  EasySetImportFacts facts;
  EasySet_GetImportFacts(request->printer, &facts);
  const LONG verdict = EasySet_ImportVerdict(read ? &header : nullptr, request->name, taken, &facts);
  if (verdict != 0) {
    WCHAR caption[256] = {}, text[MESSAGE_POOL_SLOT_UNITS + 600] = {};
    if (frame) GetWindowTextW(frame, caption, 256);
    EasySet_ImportMessageText(verdict, read ? &header : nullptr, &facts, text, MESSAGE_POOL_SLOT_UNITS + 600);
    // Only a differing version is left to the user, with No as the default button. Any other
    // verdict ends the check here.
    if (verdict != kEasyFileMsgVersion) {
      ShowMessageBox(frame, text, caption, MB_ICONWARNING);
      return FALSE;
    }
    if (ShowMessageBox(frame, text, caption, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES) return FALSE;
  }
  // A file whose header fits may still carry settings this driver will not
  // take in; the user may choose another file.
  SettingFile* doc = SettingFile_Load(path);
  const bool refused = !doc || EasySet_FindRefusedSetting(doc, nullptr, 0);
  SettingFile_Free(doc);
  if (refused) Message(frame, frame, kEasyFileMsgUnreadable);
  return !refused;
}

UINT_PTR CALLBACK EasySet_FileDlgHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // At WM_INITDIALOG the request is not stored yet, so it is not looked up; OnInit takes it from
  // lParam.
  EasySetFileRequest* request = message == WM_INITDIALOG ? nullptr : RequestOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog, reinterpret_cast<const OPENFILENAMEW*>(lParam));
      return TRUE;
    case WM_SHOWWINDOW:
      if (wParam) FileDlg_OnShowWindow(dialog);
      return FALSE;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const OFNOTIFYW*>(lParam);
      if (!request || !request->import || !n) return FALSE;
      if (n->hdr.code == CDN_SELCHANGE) {
        OnSelChange(dialog);
      } else if (n->hdr.code == CDN_FILEOK) {
        // A dialog procedure answers a notification through DWLP_MSGRESULT and returns TRUE to
        // make it count. For CDN_FILEOK, 1 keeps the dialog open and 0 lets it close.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, EasySet_CheckImportFile(dialog, request) ? 0 : 1);
        return TRUE;
      }
      return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: {
      const bool readOnly = (GetWindowLongPtrW(GetDlgItem(dialog, ctl::kEasyFileName), GWL_STYLE) & ES_READONLY) != 0;
      return ShowDialogContextHelp(message, wParam, lParam, readOnly ? kExportHelp : kImportHelp);
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_UPDATE && (LOWORD(wParam) == ctl::kEasyFileName || LOWORD(wParam) == ctl::kEasyFileComment))
        CorrectFieldText(dialog, nullptr, LOWORD(wParam), FALSE, 0, 0,
                         LOWORD(wParam) == ctl::kEasyFileName ? kNameLimit : kCommentLimit);
      return FALSE;
  }
  return FALSE;
}

// FALSE covers both a cancel and a dialog that could not be shown. On success the chosen path is
// in request->path.
BOOL EasySet_FileDialog(EasySetFileRequest* request) {
  if (!request) return FALSE;
  const DispStringItem* table = Table(request->import);
  // The filter's parts are separated by "|" in the description's text.
  WCHAR filter[262] = {};
  WCHAR title[DISP_STRING_TEXT_UNITS] = {};
  if (table) {
    FindDispStringText(table, request->import ? "ImportEasyFile_Filter" : "ExportEasyFile_Filter", filter, 261);
    lstrcpynW(title, table[0].text, DISP_STRING_TEXT_UNITS);
  }
  if (!filter[0]) lstrcpynW(filter, u"*.VSF|*.VSF|", 261);
  // The dialog wants zero-separated pairs ended by an extra zero. "*.VSF|*.VSF|" becomes two
  // strings of 5 characters, each with its zero, and the zeroed rest of the array supplies the
  // final one.
  for (int i = 0; i < 260 && filter[i]; ++i)
    if (filter[i] == u'|') filter[i] = 0;

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = request->owner;
  ofn.hInstance = reinterpret_cast<HINSTANCE>(GetDlgResInst());
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = request->path;
  ofn.nMaxFile = 260;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = kDefaultExtension;
  ofn.lpfnHook = EasySet_FileDlgHookProc;
  ofn.lCustData = reinterpret_cast<LPARAM>(request);
  ofn.lpTemplateName = MAKEINTRESOURCEW(tpl::kEasysetFile);
  // The hook and the template take effect only with their enable flags. Import does not ask for
  // OFN_FILEMUSTEXIST: a missing file gets through to EasySet_CheckImportFile, which shows its own
  // message.
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY | OFN_EXTENSIONDIFFERENT |
              (request->import ? OFN_PATHMUSTEXIST : OFN_OVERWRITEPROMPT);
  return request->import ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
}

BOOL EasySet_ExportEntry(HWND editDialog, HANDLE printer, LPCWSTR printerName, LPCWSTR maker,
                         const EasySetRecord* entry) {
  if (!entry) return FALSE;
  EasySetFileRequest request{};
  request.import = FALSE;
  request.maker = maker;
  request.printerName = printerName;
  request.owner = editDialog;
  request.printer = printer;
  request.editDialog = editDialog;
  lstrcpynW(request.name, EasySet_HeaderText(entry->header.name).c_str(), 32);
  lstrcpynW(request.comment, EasySet_HeaderText(entry->header.comment).c_str(), 256);
  // After a failed write the dialog comes up again with the last path still in the request, until
  // a write succeeds or the user cancels.
  while (EasySet_FileDialog(&request)) {
    if (EasySet_WriteEntryFile(entry, request.path)) return TRUE;
    // Taken at once, because the calls made for the message could replace the thread's last error.
    const DWORD error = GetLastError();
    Message(editDialog, editDialog, kEasyFileMsgNotWritten, error == ERROR_ACCESS_DENIED ? kEasyFileMsgReadOnly : 0);
  }
  return FALSE;
}

// The caller owns the record returned and frees it with EasySet_FreeRecord. Null means either a
// cancel, which is silent, or a file that made no entry, which is reported here.
EasySetRecord* EasySet_ImportEntry(HWND editDialog, HANDLE printer, LPCWSTR printerName, LPCWSTR maker,
                                   EasySetNameTaken nameTaken, void* nameContext) {
  EasySetFileRequest request{};
  request.import = TRUE;
  request.maker = maker;
  request.printerName = printerName;
  request.owner = editDialog;
  request.printer = printer;
  request.editDialog = editDialog;
  request.nameTaken = nameTaken;
  request.nameContext = nameContext;
  if (!EasySet_FileDialog(&request)) return nullptr;
  EasySetRecord* made = EasySet_ReadEntryFile(printer, request.path, request.name, request.comment);
  if (!made) Message(editDialog, editDialog, kEasyFileMsgNotMade);
  return made;
}
