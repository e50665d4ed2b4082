// The device overlay file dialog: the 100 slots with what the sheet knows of
// each, sortable by any column; OK picks the selected slot for the side that
// opened it and keeps the order of the rows for the next time.
#include <dialog_ids.h>

#include "dialogs/devoverlay/devoverlay_common.h"
#include "dialogs/devoverlay/devoverlay_dialogs.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/medialist/media_list_view.h"
#include "sheetui/popupkit/popup_def.h"
#include "state/state.h"
#include "stores/devovl/devovl_table.h"
#include "stores/dispstr/dispstr.h"
#include "stores/sheet/sheet.h"
#include "uikit/mdlib/model_calls.h"


namespace {

constexpr WORD kTemplate = tpl::kDeviceOverlayFiles;
constexpr ULONG_PTR kHelpContext = 13480;
constexpr UINT kRowHeight = 16;
// The header's sort marks, in the order of the steps that show them.
constexpr WORD kAscendingIcon = 1092, kDescendingIcon = 1091;
const HelpIdPair HelpIdPairs[] = {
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

// Each open dialog's own: the row each number stood at, and the sort. (The
// kit keeps the settings as they were when it opened: Cancel puts back
// these, not what the dialog that opened it kept.)
struct State {
  DWORD openingRow[kDevOvlSlots];
  int column;
  int step;
  HWND list;
};

HWND List(HWND dialog) { return GetDlgItem(dialog, ctl::kDevOvlFileList); }

bool Selected(HWND list, int row) { return SendMessageW(list, LVM_GETITEMSTATE, WPARAM(row), LVIS_SELECTED) != 0; }

void Select(HWND list, int row, bool on) {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = on ? LVIS_SELECTED | LVIS_FOCUSED : 0;
  SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&item));
}

HWND Header(HWND list) { return reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)); }

void SetCells(HWND list, int row, const DevOvlFileRow& r) {
  for (int c = 0; c < kDevOvlFileColumns; ++c) devovl::SetCell(list, row, c, r.text[c]);
}

// The header's two sort marks; an image list the header had is freed first.
void SetSortImages(HWND list) {
  HWND header = Header(list);
  if (!header) return;
  if (auto* earlier = reinterpret_cast<HIMAGELIST>(SendMessageW(header, HDM_GETIMAGELIST, HDSIL_NORMAL, 0))) {
    SendMessageW(header, HDM_SETIMAGELIST, HDSIL_NORMAL, 0);
    ImageList_Destroy(earlier);
  }
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0);
  if (!images) return;
  const auto library = reinterpret_cast<HINSTANCE>(GetImgResInst());
  for (WORD id : {kAscendingIcon, kDescendingIcon}) {
    HICON icon = library ? static_cast<HICON>(LoadImageW(library, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_SHARED))
                         : nullptr;
    ImageList_ReplaceIcon(images, -1, icon);
  }
  SendMessageW(header, HDM_SETIMAGELIST, HDSIL_NORMAL, reinterpret_cast<LPARAM>(images));
}

void FreeSortImages(HWND list) {
  HWND header = Header(list);
  if (!header) return;
  if (auto* images = reinterpret_cast<HIMAGELIST>(SendMessageW(header, HDM_SETIMAGELIST, HDSIL_NORMAL, 0)))
    ImageList_Destroy(images);
}

// The sort mark of step 1 or 2 after the column's title; step 0 shows none.
void ShowSortMark(HWND list, int column, int step) {
  HWND header = Header(list);
  HDITEMW item{};
  item.mask = HDI_FORMAT;
  if (!header || !SendMessageW(header, HDM_GETITEMW, WPARAM(column), reinterpret_cast<LPARAM>(&item))) return;
  item.mask = HDI_FORMAT | HDI_IMAGE;
  item.fmt &= ~(HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
  if (step == 1 || step == 2) {
    item.fmt |= HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
    item.iImage = step - 1;
  }
  SendMessageW(header, HDM_SETITEMW, WPARAM(column), reinterpret_cast<LPARAM>(&item));
}

BOOL OnInitDialog(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  PROPSHEETPAGEW* page = c.page;
  State* held = PopupKit_State<State>(dialog);
  if (!held) return TRUE;
  State& s = *held;
  if (c.oemdev) PopupKit_KeepCopy(dialog, *c.oemdev);
  HWND list = s.list = List(dialog);
  // Each paint redraws whole rows: a row is one piece across its columns.
  MediaTypeList_Subclass(list);
  for (int c = 0; c < kDevOvlFileColumns; ++c)
    devovl::InsertColumn(list, c, DevOvl_TextIn("Dlg_DevOvlDevFile", kColumns[c].key),
                         kColumns[c].width > 0 ? kColumns[c].width : 60, kColumns[c].format);
  SetSortImages(list);

  DWORD order[kDevOvlSlots];
  DevOvlOrder_Load(page, order);
  const UIWorkArea* work = Sheet_GetWorkArea(page);
  const DWORD chosen = work ? work->nDevOverlaySelected : 0;
  int chosenRow = -1;
  for (int j = 0; j < kDevOvlSlots; ++j) {
    const LONG number = LONG(order[j]);
    const DevOvlFileRow row = DevOvlFile_Row(work, number);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = j;
    item.lParam = j;
    item.pszText = const_cast<LPWSTR>(row.text[0].c_str());
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    SetCells(list, j, row);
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
  return TRUE;
}

// The rows' comparison: each row's item data is its place when the sort
// began, so its texts are read there.
int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM context) {
  const State& s = *reinterpret_cast<const State*>(context);
  auto texts = [&](LPARAM row) {
    DevOvlFileRow r;
    r.text[0] = devovl::Cell(s.list, int(row), 0);
    if (s.column > 0 && s.column < kDevOvlFileColumns) r.text[s.column] = devovl::Cell(s.list, int(row), s.column);
    return r;
  };
  return DevOvlFile_Compare(texts(a), texts(b), s.column, s.step, s.openingRow);
}

void OnColumnClick(HWND dialog, int column) {
  State* held = PopupKit_State<State>(dialog);
  if (!held || column < 0 || column >= kDevOvlFileColumns) return;
  State& s = *held;
  HWND list = s.list;
  ShowSortMark(list, s.column, 0);
  s.step = DevOvlFile_NextStep(s.column, s.step, column);
  s.column = column;
  ShowSortMark(list, s.column, s.step);

  SendMessageW(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&CompareRows));
  const int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    item.lParam = i;
    SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  const int firstSelected = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  if (firstSelected >= 0) SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(firstSelected), FALSE);
}

// A row: highlight for a selected one, else the view's text background (the
// window's when it has none); filled from just inside its left edge to just
// inside the view's right edge, whatever the columns' widths.
void DrawRow(const DRAWITEMSTRUCT* item) {
  HWND list = item->hwndItem;
  HDC dc = item->hDC;
  const bool focus = (item->itemState & ODS_FOCUS) && GetFocus() == list;
  RECT client{};
  GetClientRect(list, &client);
  RECT row{item->rcItem.left + 1, item->rcItem.top, client.right - 1, item->rcItem.bottom};
  if (item->itemID == UINT(-1)) {
    DrawFocusRect(dc, &row);
    return;
  }
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  COLORREF back = GetSysColor(COLOR_HIGHLIGHT);
  if (!selected) {
    back = COLORREF(SendMessageW(list, LVM_GETTEXTBKCOLOR, 0, 0));
    if (back == CLR_NONE || back == CLR_DEFAULT) back = GetSysColor(COLOR_WINDOW);
  }
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &row, brush);
  DeleteObject(brush);
  const COLORREF ink = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  devovl::DrawRowTexts(item);
  SetTextColor(dc, ink);
  if (focus) DrawFocusRect(dc, &row);
}

bool OnOk(const PopupCtx& c) {
  HWND list = List(c.dialog);
  PROPSHEETPAGEW* page = c.page;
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
  return true;
}

void Help(const PopupCtx& c, int, WORD) { ShowHelp(c.dialog, HELP_CONTEXT, kHelpContext); }

BOOL Measure(MEASUREITEMSTRUCT* item) {
  item->itemHeight = kRowHeight;
  return TRUE;
}

BOOL DrawItem(const PopupCtx&, const DRAWITEMSTRUCT* item) {
  if (item->CtlType != ODT_LISTVIEW || item->CtlID != UINT(ctl::kDevOvlFileList)) return FALSE;
  DrawRow(item);
  return TRUE;
}

INT_PTR Notify(const PopupCtx& c, const NMHDR* hdr) {
  if (hdr && hdr->idFrom == UINT_PTR(ctl::kDevOvlFileList) && hdr->code == LVN_COLUMNCLICK)
    OnColumnClick(c.dialog, reinterpret_cast<const NMLISTVIEW*>(hdr)->iSubItem);
  return FALSE;
}

// The list gets its own procedure back and the header's sort marks are freed.
void Destroy(const PopupCtx& c) {
  HWND list = List(c.dialog);
  MediaTypeList_Unsubclass(list);
  FreeSortImages(list);
}

const PopupCommand kCommands[] = {{ctl::kHelpButton, kAnyCode, Help}, {}};

const PopupDef kDef{
    .dialogId = kTemplate,
    .dispTable = "Dlg_DevOvlDevFile",
    .helpPairs = HelpIdPairs,
    .windowId = false,
    .init = OnInitDialog,
    .commands = kCommands,
    .ok = OnOk,
    .notify = Notify,
    .drawItem = DrawItem,
    .measureItem = Measure,
    .destroy = Destroy,
};

}  // namespace

INT_PTR Prc_DevOvlDevFileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}
