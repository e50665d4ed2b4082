// The device overlay file dialog: the 100 slots with what the sheet knows of
// each, sortable by any column; OK picks the selected slot for the side that
// opened it and keeps the order of the rows for the next time.
#include <dialog_ids.h>

#include <algorithm>
#include <map>
#include <vector>

#include "dialogs/devoverlay/devoverlay_common.h"
#include "dialogs/devoverlay/devoverlay_dialogs.h"
#include "stores/devovl/devovl_table.h"
#include "stores/dispstr/dispstr.h"
#include "stores/sheet/sheet.h"
#include "sheetui/cengine/constraint_engine.h"
#include "uikit/mdlib/model_calls.h"

using devovl::Page;

namespace {

constexpr WORD kTemplate = tpl::kDeviceOverlayFiles;
constexpr ULONG_PTR kHelpContext = 13480;
const HelpIdPair kHelpPairs[] = {
    {ctl::kDevOvlFileLabel, kHelpContext}, {ctl::kDevOvlFileList, kHelpContext}, {0, 0}};

struct Column {
  const char* key;
  int format;
  int width;
};
constexpr Column kColumns[kDevOvlFileColumns] = {
    {"DevOvlDevListNO", LVCFMT_CENTER, 35},     {"DevOvlDevListName", LVCFMT_LEFT, 100},
    {"DevOvlDevListPaper", LVCFMT_LEFT, 100},   {"DevOvlDevListOrientation", LVCFMT_LEFT, 100},
    {"DevOvlDevListColor", LVCFMT_LEFT, 80},    {"DevOvlDevListResolution", LVCFMT_LEFT, 80},
    {"DevOvlDevListDate", LVCFMT_LEFT, LVSCW_AUTOSIZE_USEHEADER},
};

// Each open dialog's own: the settings as they were when it opened (Cancel
// puts back these, not what the dialog that opened it kept), the row each
// number stood at, and the sort.
struct State {
  OEMDEV saved;
  DWORD openingRow[kDevOvlSlots];
  int column;
  int step;
};
std::map<HWND, State>& States() {
  static std::map<HWND, State> states;
  return states;
}

HWND List(HWND dialog) { return GetDlgItem(dialog, ctl::kDevOvlFileList); }

bool Selected(HWND list, int row) { return SendMessageW(list, LVM_GETITEMSTATE, WPARAM(row), LVIS_SELECTED) != 0; }

void Select(HWND list, int row, bool on) {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = on ? LVIS_SELECTED | LVIS_FOCUSED : 0;
  SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&item));
}

void WriteRow(HWND list, int row, const DevOvlFileRow& r) {
  for (int c = 0; c < kDevOvlFileColumns; ++c) devovl::SetCell(list, row, c, r.text[c]);
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  item.lParam = row;
  SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void OnInitDialog(HWND dialog, LPARAM param) {
  SetWindowLongPtrW(dialog, DWLP_USER, param);
  PROPSHEETPAGEW* page = Page(dialog);
  State& s = States()[dialog];
  s = State{};
  if (const OEMDEV* d = Sheet_GetOEMDEV(page)) s.saved = *d;
  devovl::ApplyTexts(dialog, "Dlg_DevOvlDevFile");
  HWND list = List(dialog);
  // Rows are drawn selected over their whole width.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  for (int c = 0; c < kDevOvlFileColumns; ++c)
    devovl::InsertColumn(list, c, DevOvl_TextIn("Dlg_DevOvlDevFile", kColumns[c].key),
                         kColumns[c].width > 0 ? kColumns[c].width : 60, kColumns[c].format);

  DWORD order[kDevOvlSlots];
  DevOvlOrder_Load(page, order);
  const UIWorkArea* work = Sheet_GetWorkArea(page);
  const DWORD chosen = work ? work->nDevOverlaySelected : 0;
  int chosenRow = -1;
  for (int j = 0; j < kDevOvlSlots; ++j) {
    const LONG number = LONG(order[j]);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = j;
    std::u16string text;
    item.pszText = text.data();
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    WriteRow(list, j, DevOvlFile_Row(work, number));
    s.openingRow[number - 1] = DWORD(j);
    if (DWORD(number) == chosen) chosenRow = j;
  }
  if (chosenRow >= 0) {
    Select(list, chosenRow, true);
    SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(chosenRow), FALSE);
  }
  SendMessageW(list, LVM_SETCOLUMNWIDTH, kDevOvlFileColumns - 1, LPARAM(WORD(SHORT(LVSCW_AUTOSIZE_USEHEADER))));
  DoConstraints(0, dialog, dialog, 0, static_cast<LONG>(-1), 0);
  if (!Sheet_IsEditable(page))
    for (int id : {ctl::kDevOvlFileLabel, ctl::kDevOvlFileList}) EnableWindow(GetDlgItem(dialog, id), FALSE);
}

void OnColumnClick(HWND dialog, int column) {
  auto it = States().find(dialog);
  if (it == States().end() || column < 0 || column >= kDevOvlFileColumns) return;
  State& s = it->second;
  s.step = DevOvlFile_NextStep(s.column, s.step, column);
  s.column = column;

  HWND list = List(dialog);
  const int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  struct Row {
    DevOvlFileRow texts;
    bool selected;
  };
  std::vector<Row> rows(size_t(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < kDevOvlFileColumns; ++c) rows[size_t(i)].texts.text[c] = devovl::Cell(list, i, c);
    rows[size_t(i)].selected = Selected(list, i);
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    return DevOvlFile_Compare(a.texts, b.texts, s.column, s.step, s.openingRow) < 0;
  });
  int firstSelected = -1;
  for (int i = 0; i < count; ++i) {
    WriteRow(list, i, rows[size_t(i)].texts);
    Select(list, i, rows[size_t(i)].selected);
    if (rows[size_t(i)].selected && firstSelected < 0) firstSelected = i;
  }
  if (firstSelected >= 0) SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(firstSelected), FALSE);
  InvalidateRect(list, nullptr, TRUE);
}

void OnOk(HWND dialog) {
  HWND list = List(dialog);
  PROPSHEETPAGEW* page = Page(dialog);
  DWORD numbers[kDevOvlSlots] = {};
  DWORD chosen = 0;
  const int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count && i < kDevOvlSlots; ++i) {
    numbers[i] = DevOvlFile_Number(devovl::Cell(list, i, 0));
    if (Selected(list, i)) chosen = numbers[i];
  }
  // An order that could not be kept is not worth a message: the choice stands.
  DevOvlOrder_Save(page, numbers);
  if (UIWorkArea* work = Sheet_GetWorkArea(page); work && chosen) work->nDevOverlaySelected = chosen;
  EndDialog(dialog, IDOK);
}

void OnCancel(HWND dialog) {
  auto it = States().find(dialog);
  OEMDEV* d = Sheet_GetOEMDEV(Page(dialog));
  if (d && it != States().end()) *d = it->second.saved;
  EndDialog(dialog, IDCANCEL);
}

}  // namespace

INT_PTR Prc_DevOvlDevFileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  BOOL handled = FALSE;
  const LRESULT answer = ModelLib_DlgProc(kTemplate, dialog, message, wParam, lParam, &handled);
  if (handled) return answer;
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog, lParam);
      return TRUE;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr && hdr->idFrom == UINT_PTR(ctl::kDevOvlFileList) && hdr->code == LVN_COLUMNCLICK)
        OnColumnClick(dialog, reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: OnOk(dialog); return TRUE;
        case IDCANCEL: OnCancel(dialog); return TRUE;
        case ctl::kHelpButton: ShowHelp(dialog, HELP_CONTEXT, kHelpContext); return TRUE;
      }
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      ShowDialogContextHelp(message, wParam, lParam, kHelpPairs);
      return TRUE;
    case WM_DESTROY:
      States().erase(dialog);
      return FALSE;
  }
  return FALSE;
}
