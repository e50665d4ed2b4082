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

namespace {

constexpr WORD kPortraitIcon = 473;
constexpr WORD kLandscapeIcon = 474;
constexpr int kWarningImage = 2;  // after the two orientation icons
constexpr int kNameUnits = 96;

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
    {u"Color", &DeviceDescription::MediaColor},
    {u"Hole", &DeviceDescription::MediaPrePunched},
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

void SetCell(HWND list, int row, int column, LPCWSTR text) {
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = const_cast<LPWSTR>(text);
  SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
}

HICON TrayIcon(WORD id) {
  const auto library = reinterpret_cast<HINSTANCE>(GetImgResInst());
  return library ? LoadIconW(library, MAKEINTRESOURCEW(id)) : nullptr;
}

}  // namespace

int MediaTypeList_SetupColumns(HWND window, int listId) {
  HWND list = GetDlgItem(window, listId);
  if (!list) return 0;
  const DeviceDescription* desc = GetDeviceDescription();
  while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0)) {
  }
  HDC dc = GetDC(list);
  if (dc) SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
  // The header's bitmap margin on either side of the title, and room for the
  // icon a row carries before its text.
  const int margin = 3 * GetSystemMetrics(SM_CXEDGE);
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
  static_assert(sizeof bidi->devOptionHead == sizeof devOption->trays);
  std::memcpy(devOption->trays, bidi->devOptionHead, sizeof devOption->trays);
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
  for (int i = 0; i < count; ++i) {
    const DevOptionTray& tray = devOption->trays[i];
    WCHAR name[kNameUnits];
    OptionRowText(sources[i], name, kNameUnits);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    item.iItem = i;
    item.pszText = name;
    item.lParam = i;
    // A tray the model's rules marked carries the warning before its name.
    item.iImage = sources[i]->iconShown ? kWarningImage : -1;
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
      SetCell(list, row, column++, name);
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
