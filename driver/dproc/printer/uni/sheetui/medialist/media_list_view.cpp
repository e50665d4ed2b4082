#include "sheetui/medialist/media_list_view.h"

#include <cstring>

#include "model/device_description.h"
#include "model/option_lists.h"
#include "model/trays.h"
#include "records/devoption.h"
#include "records/sheet_context.h"
#include "sheetui/pagekit/draw_items.h"
#include "state/state.h"
#include "stores/papers/media_list.h"
#include "stores/sheet/sheet.h"
#include "uikit/uictl/listview_rows.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr WORD kPortraitIcon = 473;
constexpr WORD kLandscapeIcon = 474;
// The list's small images: the two orientation icons, then the warning icon.
constexpr int kPortraitImage = 0;
constexpr int kLandscapeImage = 1;
constexpr int kWarningImage = 2;
constexpr int kOrientColumn = 2;  // Tray, Size, Orientation: always shown
constexpr int kNameUnits = 96;
constexpr int kIconSpace = 16;

// What the drawing of a device list's row needs of its tray, kept on the
// list window (its user data) while it is subclassed, so two sheets' lists
// never share it.
struct TrayMark {
  bool warning = false;
  LONG orientation = -1;
};
struct ListState {
  WNDPROC previous = nullptr;
  TrayMark rows[DEVOPTION_TRAY_COUNT];
  int count = 0;
  bool device = false;  // filled by MediaTypeList_Fill
};
ListState* State(HWND list) {
  return list ? reinterpret_cast<ListState*>(GetWindowLongPtrW(list, GWLP_USERDATA)) : nullptr;
}

// The list's own procedure back, and its state freed.
void Release(HWND list, ListState* state) {
  if (state->previous) SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state->previous));
  SetWindowUserData(list, 0);
  delete state;
}

// The painter of a subclassed list: the band a paint covers is widened to
// the full width before the list paints, so each row is drawn whole.
LRESULT CALLBACK WholeRowPainter(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  ListState* state = State(list);
  if (!state) return DefWindowProcW(list, message, wParam, lParam);
  const WNDPROC previous = state->previous;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(list, &ps);
    RECT band{}, client{};
    if (dc) GetClipBox(dc, &band);
    GetClientRect(list, &client);
    band.left = client.left;
    band.right = client.right;
    EndPaint(list, &ps);
    InvalidateRect(list, &band, FALSE);
  } else if (message == WM_DESTROY) {
    Release(list, state);
  }
  return CallWindowProcW(previous, list, message, wParam, lParam);
}

// A column of the list, the model switch that keeps it (none: always shown).
struct Column {
  const char16_t* title;
  LONG DeviceDescription::*gate;
};
constexpr Column kColumns[] = {
    {u"Tray", nullptr},
    {u"Size", nullptr},
    {u"Orientation", nullptr},
    {u"Type", nullptr},
    {u"Weight", &DeviceDescription::MediaWeight},
    {u"Colour", &DeviceDescription::MediaColor},
    {u"Punching", &DeviceDescription::MediaPrePunched},
};

bool Shown(const DeviceDescription* desc, const Column& c) { return !c.gate || (desc && desc->*c.gate); }

// The display name of the row of `list` whose id is `id`; empty when none.
void NameOf(const OptionRecord* list, LONG id, WCHAR (&name)[kNameUnits]) {
  name[0] = 0;
  for (const OptionRecord* r = list; r && r->keyword[0]; r = NextOptionRow(r))
    if (r->id == id) {
      OptionRowText(r, name, kNameUnits);
      return;
    }
}


HICON TrayIcon(WORD id) {
  const auto library = reinterpret_cast<HINSTANCE>(GetImgResInst());
  // The icon's own small picture, not the large one shrunk.
  return library ? static_cast<HICON>(LoadImageW(library, MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_SHARED)) : nullptr;
}

}  // namespace

void MediaTypeList_Subclass(HWND list) {
  if (!list || State(list)) return;
  auto* state = new ListState;
  SetWindowUserData(list, reinterpret_cast<LONG_PTR>(state));
  state->previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WholeRowPainter)));
}

void MediaTypeList_Unsubclass(HWND list) {
  if (ListState* state = State(list)) Release(list, state);
}

int MediaTypeList_SetupColumns(HWND window, int listId) {
  HWND list = GetDlgItem(window, listId);
  if (!list) return 0;
  MediaTypeList_Subclass(list);
  const DeviceDescription* desc = GetDeviceDescription();
  while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0)) {
  }
  // The titles only name the columns: the list is not sorted by them.
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  if (header) SetWindowLongW(header, GWL_STYLE, GetWindowLongW(header, GWL_STYLE) & ~LONG(HDS_BUTTONS));
  HDC dc = GetDC(list);
  if (dc) SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
  // The header's bitmap margin on either side of the title, and room for the
  // icon a row carries before its text.
  const int margin = header ? int(SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0)) : 3 * GetSystemMetrics(SM_CXEDGE);
  int at = 0;
  for (const Column& c : kColumns) {
    if (!Shown(desc, c)) continue;
    SIZE extent{};
    if (dc) GetTextExtentPoint32W(dc, c.title, lstrlenW(c.title), &extent);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPWSTR>(c.title);
    column.cx = extent.cx + 2 * margin + 36;
    SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(at++), reinterpret_cast<LPARAM>(&column));
  }
  if (dc) ReleaseDC(list, dc);
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 0);
  if (images) {
    ImageList_ReplaceIcon(images, -1, TrayIcon(kPortraitIcon));
    ImageList_ReplaceIcon(images, -1, TrayIcon(kLandscapeIcon));
    ImageList_ReplaceIcon(images, -1, LoadIconW(nullptr, IDI_WARNING));
  }
  // The list owns its image list: a set-up over an earlier one frees that.
  auto* previous = reinterpret_cast<HIMAGELIST>(
      SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images)));
  if (previous && previous != images) ImageList_Destroy(previous);
  return at;
}

bool MediaTypeList_TakeAcquiredTrays(const PROPSHEETPAGEW* sheet) {
  const BidiInitResult* bidi = Sheet_GetBidiInitResult(sheet);
  DevOption* devOption = Sheet_GetDevOption(sheet);
  if (!bidi || !devOption || bidi->valid != 1) return false;
  static_assert(sizeof bidi->devOptionHead == sizeof devOption->InTrayInfo);
  std::memcpy(devOption->InTrayInfo, bidi->devOptionHead, sizeof devOption->InTrayInfo);
  return true;
}

int MediaTypeList_Fill(HWND window, const PROPSHEETPAGEW* sheet, int listId) {
  HWND list = GetDlgItem(window, listId);
  DevOption* devOption = Sheet_GetDevOption(sheet);
  const DeviceDescription* desc = GetDeviceDescription();
  if (!list || !devOption || !desc) return 0;
  const int columns = 4 + (desc->MediaWeight ? 1 : 0) + (desc->MediaColor ? 1 : 0) + (desc->MediaPrePunched ? 1 : 0);
  const LRESULT top = SendMessageW(list, LVM_GETTOPINDEX, 0, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  // The rows written here are the ones the device is asked about and that
  // its answers land in: the tray rows stop at ten, the key follows them.
  const int count = MediaTypeList_WriteTrayRows(desc, devOption);
  const OptionRecord* sources[DEVOPTION_TRAY_COUNT] = {};
  MediaTrayRows(desc, sources);
  const MediaTypeLists* lists = GetMediaTypeLists();
  ListState* marks = State(list);
  if (marks) {
    marks->device = true;
    marks->count = count;
  }
  for (int i = 0; i < count; ++i) {
    const DevOptionTray& tray = devOption->InTrayInfo[i];
    WCHAR name[kNameUnits];
    OptionRowText(sources[i], name, kNameUnits);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    item.iItem = i;
    item.pszText = name;
    item.lParam = i;
    // A tray the model's rules marked carries the warning before its name.
    item.iImage = sources[i]->iconShown ? kWarningImage : -1;
    if (marks) marks->rows[i] = TrayMark{sources[i]->iconShown != 0, LONG(SHORT(tray.trayFlag))};
    const int row = int(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) continue;
    struct Cell {
      const OptionRecord* list;
      LONG id;
      bool shown;
    } cells[] = {
        {lists ? lists->sizes : nullptr, tray.paperId, true},
        {lists ? lists->orientations : nullptr, LONG(SHORT(tray.trayFlag)), true},  // "unknown" is -1
        {lists ? lists->types : nullptr, tray.mediaType, true},
        {lists ? lists->weights : nullptr, tray.mediaWeight, desc->MediaWeight != 0},
        {lists ? lists->colours : nullptr, tray.mediaColor, desc->MediaColor != 0},
        {lists ? lists->prePunched : nullptr, tray.prePunched, desc->MediaPrePunched != 0},
    };
    int column = 1;
    for (const Cell& cell : cells) {
      if (!cell.shown) continue;
      NameOf(cell.list, cell.id, name);
      SetListViewCellText(list, row, column++, name);
    }
  }
  // The row that was on top stays in view (one higher when a horizontal
  // scroll bar covers the last row).
  if (top > 0 && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > top) {
    const bool hscroll = (GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL) != 0;
    SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(hscroll ? top - 1 : top), FALSE);
  }
  return columns;
}

BOOL MediaTypeList_DrawItem(const DRAWITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_LISTVIEW) return FALSE;
  const ListState* known = State(item->hwndItem);
  if (!known || !known->device) return FALSE;
  const ListState& state = *known;
  int images[kOrientColumn + 1] = {-1, kMediaListNoIcon, -1};
  if (item->itemData < ULONG_PTR(state.count)) {
    const TrayMark& mark = state.rows[item->itemData];
    if (mark.warning) images[0] = kWarningImage;
    // An orientation the device did not know gets no icon: neither picture
    // would be true.
    if (mark.orientation != -1) images[kOrientColumn] = mark.orientation == 1 ? kPortraitImage : kLandscapeImage;
  }
  MediaTypeList_DrawRow(item, images, kOrientColumn + 1, false);
  return TRUE;
}

void MediaTypeList_DrawRow(const DRAWITEMSTRUCT* item, const int* images, int count, bool focusRect) {
  HWND list = item->hwndItem;
  HDC dc = item->hDC;
  const bool disabled = (item->itemState & ODS_DISABLED) != 0 || !IsWindowEnabled(list);
  const bool selected = !disabled && (item->itemState & ODS_SELECTED) != 0;
  FillRect(dc, &item->rcItem, GetSysColorBrush(disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const auto icons = reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = header ? int(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
  const LONG top = item->rcItem.top, bottom = item->rcItem.bottom;
  LONG x = item->rcItem.left;
  for (int k = 0; k < columns; ++k) {
    const LONG width = LONG(SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(k), 0));
    RECT text{x + 2, top, x + width - 2, bottom};
    const int image = k < count ? images[k] : kMediaListNoIcon;
    if (k == 0 || image != kMediaListNoIcon) {
      // The icon stays inside its column, like the text.
      if (image >= 0 && icons && text.left + kIconSpace <= text.right)
        ImageList_Draw(icons, image, dc, text.left, top + (bottom - top - kIconSpace) / 2, ILD_TRANSPARENT);
      text.left += kIconSpace + 2;
    }
    WCHAR cell[kNameUnits] = {};
    LVITEMW get{};
    get.iSubItem = k;
    get.pszText = cell;
    get.cchTextMax = kNameUnits;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(item->itemID), reinterpret_cast<LPARAM>(&get));
    DrawListCellText(dc, text, cell);
    x += width;
  }
  if (focusRect && (item->itemState & ODS_FOCUS)) DrawFocusRect(dc, &item->rcItem);
}
