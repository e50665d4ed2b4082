// The information icons and the tooltips of the hint module.
#include "sheetui/hints/stop_icons.h"

#include <dialog_ids.h>

#include <cstring>
#include <vector>

#include "sheetui/cengine/constraint_engine.h"
#include "uikit/numtext/numtext.h"
#include "records/oemdev.h"
#include "stores/mytab_context/mytab_context.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"
#include "uikit/uictl/uictl.h"
#include "exports/export_guard.h"

namespace {

// The icons in table order with their bitmap pairs: A the bubble 198/199,
// B the wide bubble 202/203, C 403/404, D 405/406. Icon 1120 has two rows.
// The last three are icons the constraint engine decides (a rule's icon and
// two hand-written ones) that need a row like every other.
struct IconDef {
  // Only the image of each pair is listed; InitStopIconTable derives the mask as image + 1, so a
  // new pair must have its mask directly after its image.
  WORD id, image;
};
// Each letter only fixes the image id, so A(3161) expands to {3161, 198}. The four macros are
// undefined right after the table.
#define A(id) {id, 198}
#define B(id) {id, 202}
#define C(id) {id, 403}
#define D(id) {id, 405}
// The order counts where an id is listed twice: look-ups by id stop at its first row, while
// drawing applies both and ends in the later. The bound must match the number of entries, because
// a missing one would leave a row with id 0, which ends every walk early.
constexpr IconDef kIcons[STOP_ICON_TABLE_ROWS] = {
    A(ctl::kZoomIcon), A(ctl::kInTrayIcon), A(ctl::kMediaTypeIcon), A(ctl::kCollateIcon), A(ctl::kJobOffsetIcon),
    A(ctl::kOutputMethodIcon), A(ctl::kPaperOption1Icon), A(ctl::kPaperOption2Icon), A(ctl::kJobNameStopIcon),
    A(ctl::kNupIcon), A(ctl::kStyleNupStopIcon), A(ctl::kNupStyleIcon), A(ctl::kDoubleSidesIcon), A(ctl::kChapterIcon),
    A(ctl::kImageShiftIcon), B(ctl::kSaveBlankPaperIcon), A(ctl::kPrintPositionIcon), A(ctl::kStylePageLayoutStopIcon),
    A(ctl::kBookletStopIcon), A(ctl::kBindStopIcon), A(ctl::kShiftStopIcon), A(3161), A(3162), A(3163), A(3164),
    A(ctl::kPositionStopIcon), A(ctl::kFrontCoverIcon), A(ctl::kFrontCoverTrayIcon), A(ctl::kBackCoverIcon),
    A(ctl::kBackCoverTrayIcon), A(2277), A(2278), A(ctl::kSeparatorIcon), A(ctl::kSeparatorTrayIcon), A(2214),
    A(ctl::kOhpInterleaveIcon), A(ctl::kOhpTrayIcon), A(2216), A(ctl::kWmColourIcon), A(2215), B(ctl::kWmListFullIcon),
    B(ctl::kWmSelectedIcon), A(ctl::kWmAngleIcon), A(ctl::kWmStyleIcon), A(ctl::kTwoColorsIcon),
    A(ctl::kSelectColorIcon), A(2221), A(2281), A(2282), A(ctl::kConfigureIcon1), B(ctl::kConfigureIcon4),
    B(ctl::kOverlayStopIcon), A(ctl::kFormMgrStopIcon), A(ctl::kDevOvlFrontStopIcon), A(ctl::kDevOvlBackStopIcon),
    A(ctl::kColorMatchIcon), A(ctl::kColorDetailIcon), A(ctl::kResolutionIcon), A(ctl::kGlossyModeIcon),
    A(ctl::kTonerSaveIcon), A(ctl::kPoint4CharIcon), A(ctl::kDiminBarcodeIcon), A(ctl::kColorSeparationIcon), A(2343),
    A(2349), A(2351), A(ctl::kPrintBlackIcon), B(ctl::kAutoTrappingIcon), A(ctl::kBlackOverPrintIcon),
    A(ctl::kEdgeTypeIcon), A(1636), A(1503), A(1402), A(1403), A(1505), A(1508), A(1400), A(1401), A(1510), A(1512),
    A(1515), A(1518), A(1521), A(ctl::kIcmStopIcon), A(ctl::kEmailStopIcon), B(ctl::kEmailNotifyIcon),
    A(ctl::kConfigureIcon1), A(ctl::kConfigureIcon3), A(ctl::kCustomStopIcon), B(ctl::kFavLineSharingStopIcon),
    C(ctl::kFavImportStopIcon), B(2194), B(2192), B(2193), B(ctl::kCopyProtectIcon), B(ctl::kDateInfoIcon),
    B(ctl::kPageNumInfoIcon), B(ctl::kNumberingEditGroup), B(3261), B(3176), B(ctl::kCSPasswordIcon), A(3187), A(3198),
    B(3202), B(3205), B(3208), A(3213), A(3221), B(2340), A(ctl::kStapleIcon), A(ctl::kPunchIcon), A(ctl::kFoldIcon),
    A(ctl::kDivisionIcon), A(ctl::kOutTrayIcon), A(ctl::kOutputOrderIcon), A(ctl::kPaperArrangementIcon),
    A(ctl::kConsolidateIcon), B(ctl::kCenterStapleIcon), B(ctl::kCenterEraseIcon), B(ctl::kTrimIcon),
    B(ctl::kPileModeIcon), B(ctl::kTandemIcon), B(ctl::kPerfectBindingIcon), A(ctl::kAdhesiveBindingIcon),
    B(ctl::kFavSharingStopIcon), A(ctl::kBindingEdgeIcon), A(ctl::kBindingMarginIcon), D(2226), A(ctl::kCPJobIcon),
    D(2231), D(2232), D(2233), B(ctl::kCoverInfoIcon), B(ctl::kCopiesIcon), B(ctl::kExcelJobCtrlIcon),
    B(ctl::kPptJobCtrlIcon), B(ctl::kRectOutModeIcon), B(ctl::kTwoColorGradationIcon), A(ctl::kChkBlankRatioIcon),
    B(2271), B(2518), B(2519), A(2520), B(2521), B(ctl::kHFHeaderIcon), B(ctl::kHFPagesIcon), A(ctl::kHFColorIcon),
    A(2317), A(2315), A(ctl::kConfigureIcon5), B(ctl::kEmfSpoolIcon), A(2513), A(2514), A(2515),
    A(ctl::kAuthenticationIcon), B(2523), A(2522), B(2532), B(ctl::kOverlayCreateStopIcon),
    B(ctl::kVerifyAuthenticIcon), B(ctl::kPopupAuthenticDlgIcon), B(2545), B(2546), C(2538), A(2539), A(2540), A(2541),
    A(2542), A(2543), A(ctl::kCompressionIcon), A(2558), A(2563), A(ctl::kHFHeaderPosIcon), A(ctl::kHFFooterPosIcon),
    A(ctl::kOverlayModeStopIcon), A(1950), A(ctl::kAcqStopIcon), B(ctl::kOverlaySharedIcon), B(ctl::kOvlInfoSharedIcon),
    A(ctl::kConfigureIcon2), A(ctl::kOvlInfoInfoIcon), A(1530),
};
#undef A
#undef B
#undef C
#undef D

// One row more than the icons, for the closing row with id 0 that stops the walks.
StopIconRow g_table[STOP_ICON_TABLE_ROWS + 1];
// Set once the process-wide table is filled; until then there are no tooltip windows of its rows
// to destroy.
bool g_tableReady;

HINSTANCE ImageLibrary() { return reinterpret_cast<HINSTANCE>(GetImgResInst()); }

// The RECT is converted from screen to client coordinates as two POINTs, its top left and bottom
// right corners.
RECT WindowRectInDialog(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Mask with SRCAND, then image with SRCINVERT, from (0, 0) of both bitmaps.
void BlitMasked(HDC dc, int x, int y, int width, int height, HBITMAP image, HBITMAP mask) {
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, mask);
  // Where the mask is black the AND clears the destination and the XOR then puts in the image's
  // colour; where the mask is white the background stays, provided the image is black there. For a
  // grey C0 background: C0 AND FF is C0, and C0 XOR 00 is still C0.
  BitBlt(dc, x, y, width, height, memory, 0, 0, SRCAND);
  SelectObject(memory, image);
  BitBlt(dc, x, y, width, height, memory, 0, 0, SRCINVERT);
  // Both bitmaps must be out of the DC before the callers delete them, since GDI does not delete a
  // bitmap that is still selected.
  SelectObject(memory, old);
  DeleteDC(memory);
}

// The drawing record of an icon: the caller's, or one made for its control.
DRAWITEMSTRUCT DrawRecordOf(HWND control, int id, const DRAWITEMSTRUCT* given) {
  // A copy of the caller's record keeps its hDC, so painting goes to the WM_DRAWITEM DC. The
  // record made below has a null hDC, which makes DrawStopIconBitmap fetch the control's own.
  if (given) return *given;
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = UINT(id);
  item.hwndItem = control;
  GetClientRect(control, &item.rcItem);
  return item;
}

// Shows one row's icon at its place (enabled only when visible), or
// collapses and disables it. `elsewhere`, when given, is the place to use
// instead of the row's.
void ApplyRow(HWND dialog, HWND control, StopIconRow& row, const DRAWITEMSTRUCT& item,
              const RECT* elsewhere = nullptr) {
  // Hiding shrinks the control to nothing but leaves row.place alone, which is what lets a later
  // run bring the icon back to its position.
  if (!row.shown) {
    MoveWindow(control, 0, 0, 0, 0, TRUE);
    EnableWindow(control, FALSE);
    return;
  }
  if (!elsewhere && (row.place.right <= row.place.left || row.place.bottom <= row.place.top)) {
    // A dialog that never stored its places keeps the icon where its
    // template laid it out.
    const RECT now = WindowRectInDialog(dialog, control);
    // The place is kept in the row, so it survives the next collapse. A control that is itself
    // collapsed has an empty rectangle and is not recorded, as that would pass for no place at
    // all.
    if (now.right > now.left && now.bottom > now.top) row.place = now;
  }
  // The other place serves this call only; row.place still holds the position on the row's own
  // page.
  const RECT& place = elsewhere ? *elsewhere : row.place;
  MoveWindow(control, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
  EnableVisibleWindow(control, TRUE);
  DrawStopIconBitmap(nullptr, &item, row);
}

// Some templates give an icon's id to a group box or a label of their own;
// only an owner-drawn button is ever an icon, so nothing else is moved away.
bool IsIconControl(HWND control) {
  // Sixteen units are enough: a longer class name is cut to 15 characters and so cannot compare
  // equal to "Button".
  WCHAR cls[16] = {};
  if (GetClassNameW(control, cls, 16) <= 0 || lstrcmpiW(cls, u"Button") != 0) return false;
  // Button types are values in the low four bits, not separate flags, so they must be masked and
  // compared whole. A group box is 7 and an owner-drawn button 11; a plain bit test would find
  // bits in common.
  return (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW;
}

// A row whose control is not in this dialog keeps its tooltip, because several dialogs can share
// one table. The stored handle may be stale, since a tooltip goes away with its owner, hence the
// IsWindow test before destroying it.
HWND RecreateRowToolWnd(HWND dialog, StopIconRow& row) {
  HWND control = GetDlgItem(dialog, int(row.iconId));
  if (!control) return nullptr;
  if (row.tooltip && IsWindow(row.tooltip)) DestroyWindow(row.tooltip);
  row.tooltip = CreateHintTooltipWindow(control);
  return row.tooltip;
}

}  // namespace

// The old content is overwritten without being looked at, so a table that already has tooltip
// windows must go through DestroyStopIconToolWindows first, or their handles are lost.
void InitStopIconTable(StopIconRow* table) {
  for (int i = 0; i < STOP_ICON_TABLE_ROWS; ++i) {
    StopIconRow& row = table[i];
    row.place = RECT{};
    row.iconId = kIcons[i].id;
    row.imageId = kIcons[i].image;
    // For example image 198 gets mask 199, and 405 gets 406.
    row.maskId = WORD(kIcons[i].image + 1);
    row.shown = 0;
    row.flags = 0;
    row.tooltip = nullptr;
    row.reason[0] = 0;
  }
  // The zeroed closing row has icon id 0; every walk over the table ends on it, so the caller's
  // array needs STOP_ICON_TABLE_ROWS + 1 rows.
  std::memset(static_cast<void*>(&table[STOP_ICON_TABLE_ROWS]), 0, sizeof(StopIconRow));
}

// Later calls return the table as it stands, with its places, shown states, reasons and tooltips.
StopIconRow* GlobalStopIconTable() {
  if (!g_tableReady) {
    InitStopIconTable(g_table);
    g_tableReady = true;
  }
  return g_table;
}

int FindStopIconRowIndex(const StopIconRow* table, DWORD iconId) {
  // Id 0 is refused because it marks the closing row, not an icon.
  if (!table || !iconId) return -1;
  for (int i = 0; table[i].iconId; ++i)
    if (table[i].iconId == iconId) return i;
  return -1;
}

// Rows without a control in this dialog keep the place they had. If this ran after an icon was
// collapsed, it would store an empty rectangle and the icon's position would be lost.
void StoreStopIconRect(HWND dialog, StopIconRow* table) {
  if (!dialog || !table) return;
  for (StopIconRow* row = table; row->iconId; ++row)
    if (HWND control = GetDlgItem(dialog, int(row->iconId))) row->place = WindowRectInDialog(dialog, control);
}

void ReqDrawStopInfoIcon(HWND dialog, DWORD iconId, const DRAWITEMSTRUCT* item, StopIconRow* table) {
  if (!dialog || !table || !iconId) return;
  HWND control = GetDlgItem(dialog, int(iconId));
  if (!control || !IsIconControl(control)) return;
  // Taken before the control is moved, so a rectangle measured here can be out of date afterwards;
  // DrawStopIconBitmap therefore measures the control again.
  const DRAWITEMSTRUCT record = DrawRecordOf(control, int(iconId), item);
  // On My Tab the icon is a clone: it goes where My Tab laid the clone out,
  // not where the row's own page has it.
  MyTabClonePos clone{};
  const bool onMyTab = MyTab_GetClonePos(dialog, iconId, &clone) != FALSE;
  // Turns position and size into edges: x 10, y 20 with a size of 16 by 16 gives 10, 20, 26, 36.
  const RECT clonePlace{clone.x, clone.y, clone.x + clone.width, clone.y + clone.height};
  // The loop does not stop at the first match: both rows of a repeated id are applied in table
  // order, and the last one applied decides.
  for (StopIconRow* row = table; row->iconId; ++row)
    if (row->iconId == iconId) ApplyRow(dialog, control, *row, record, onMyTab ? &clonePlace : nullptr);
}

// A repeated id comes up twice here, and each time ReqDrawStopInfoIcon applies both of its rows,
// so the later row still decides how the icon ends.
void RefreshStopIcons(HWND dialog, StopIconRow* table) {
  if (!dialog || !table) return;
  for (int i = 0; table[i].iconId; ++i) {
    StopIconRow& row = table[i];
    HWND control = GetDlgItem(dialog, int(row.iconId));
    if (!control) continue;
    ReqDrawStopInfoIcon(dialog, row.iconId, nullptr, table);
    // An icon whose dialog made no tooltips yet gets its own now.
    HWND tip = row.tooltip && IsWindow(row.tooltip) ? row.tooltip : RecreateRowToolWnd(dialog, row);
    // Must follow the drawing step, because the tip covers the control's client area and that
    // changes when the icon is placed or collapsed. Hidden rows pass here too, so a reason emptied
    // by the latest run also loses its old tip.
    SetStopIconTooltip(dialog, tip, row.reason, table, i);
  }
}

void DrawStopIconBitmap(HWND, const DRAWITEMSTRUCT* item, const StopIconRow& row) {
  if (!item || !item->hwndItem) return;
  HBITMAP mask = LoadBitmapW(ImageLibrary(), MAKEINTRESOURCEW(row.maskId));
  HBITMAP image = LoadBitmapW(ImageLibrary(), MAKEINTRESOURCEW(row.imageId));
  if (mask && image) {
    RECT client{};
    // The bitmaps are copied one to one from the control's top left corner, not stretched to its
    // size.
    GetClientRect(item->hwndItem, &client);
    HDC dc = item->hDC ? item->hDC : GetDC(item->hwndItem);
    if (dc) {
      BlitMasked(dc, 0, 0, client.right, client.bottom, image, mask);
      // Only a DC fetched here is released; the one in a WM_DRAWITEM record belongs to the system.
      if (!item->hDC) ReleaseDC(item->hwndItem, dc);
    }
  }
  // Each bitmap is tested on its own, so one that loaded is freed even when the other did not.
  if (image) DeleteObject(image);
  if (mask) DeleteObject(mask);
}

// The row made here lasts for this call only and remembers no place. To bring a collapsed control
// back, the caller must pass its real rectangle: with an empty one the control stays where it is.
// The control is not checked with IsIconControl, so the id must be that of an icon.
void ShowMaskedIconCtrl(HWND dialog, int controlId, const DRAWITEMSTRUCT* item, const RECT& place, BOOL show,
                        WORD imageId, WORD maskId) {
  HWND control = dialog ? GetDlgItem(dialog, controlId) : nullptr;
  if (!control) return;
  // Only the fields ApplyRow reads: a full row with its reason buffer is not needed.
  auto* row = static_cast<StopIconRow*>(LocalAlloc(LPTR, sizeof(StopIconRow)));
  if (!row) return;
  row->place = place;
  row->iconId = DWORD(controlId);
  row->imageId = imageId;
  row->maskId = maskId;
  row->shown = show ? 1 : 0;
  ApplyRow(dialog, control, *row, DrawRecordOf(control, controlId, item));
  LocalFree(row);
}

BOOL IsStopIconHidden(HWND window, DWORD iconId) {
  const StopIconRow* table = StopIconTableOfDialog(window);
  const int i = FindStopIconRowIndex(table, iconId);
  // Reads the table's state, not the window's visibility. The index is tested first because a
  // missing table also gives -1.
  return i < 0 || !table[i].shown;
}

// ---- tooltips --------------------------------------------------------------------------------

HWND CreateHintTooltipWindow(HWND owner) {
  // Registers the tooltip class among others; without it CreateWindowExW could fail for an unknown
  // class.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // TTS_ALWAYSTIP shows tips even while the owner is inactive, and TTS_NOPREFIX keeps an ampersand
  // in a reason from being taken as a shortcut mark.
  return CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, ImageLibrary(), nullptr);
}

void CreateStopIconToolWnds(HWND dialog, StopIconRow* table) {
  if (!dialog || !table) return;
  for (StopIconRow* row = table; row->iconId; ++row) RecreateRowToolWnd(dialog, *row);
}

HWND RecreateStopIconToolWnd(HWND dialog, DWORD iconId, StopIconRow* table) {
  const int i = FindStopIconRowIndex(table, iconId);
  return i < 0 || !dialog ? nullptr : RecreateRowToolWnd(dialog, table[i]);
}

void SetStopIconTooltip(HWND dialog, HWND tooltip, LPCWSTR text, StopIconRow* table, int rowIndex) {
  // The range test also turns away the -1 that FindStopIconRowIndex gives for an unknown id.
  if (!dialog || !tooltip || !table || rowIndex < 0 || rowIndex >= STOP_ICON_TABLE_ROWS) return;
  HWND control = GetDlgItem(dialog, int(table[rowIndex].iconId));
  if (!control) return;
  // Each run sets the tip again: the earlier text goes, or the tooltip would
  // go on showing the first run's reasons.
  TOOLINFOW old{};
  old.cbSize = sizeof old;
  old.hwnd = control;
  // A tool is identified by its window and id. The id left at 0 here is the default one
  // AddHintTool uses below, so exactly the earlier tip is removed.
  SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&old));
  // Comes after the deletion, so that an empty reason clears the old tip instead of leaving it.
  if (!text || !text[0]) return;
  RECT client{};
  GetClientRect(control, &client);
  AddHintTool(tooltip, control, client, text);
}

void DestroyStopIconToolWindows(StopIconRow* table) {
  if (!table) return;
  for (StopIconRow* row = table; row->iconId; ++row) {
    if (row->tooltip && IsWindow(row->tooltip)) DestroyWindow(row->tooltip);
    // Cleared even when the window was already gone, so a second call finds nothing to destroy and
    // RefreshStopIcons knows to make a new one.
    row->tooltip = nullptr;
  }
}

void DestroyHintToolWindows() {
  // Uses g_table directly, because GlobalStopIconTable would fill an unused table just to find
  // nothing in it. Tables owned by sheets are not touched.
  if (g_tableReady) DestroyStopIconToolWindows(g_table);
}

void AddHintTool(HWND tooltip, HWND window, const RECT& rect, LPCWSTR text, UINT_PTR toolId) {
  if (!tooltip || !text) return;
  // UnescapeNewlines edits in place, so it gets a copy and the caller's text, which may lie in a
  // locked string pool, stays as it is. The extra unit is the terminator, which the copy includes.
  std::vector<WCHAR> shown(size_t(lstrlenW(text)) + 1);
  std::memcpy(shown.data(), text, shown.size() * sizeof(WCHAR));
  UnescapeNewlines(shown.data());
  // Setting a maximum width is also what makes a tooltip break lines; without one, a text with
  // line feeds would run on in a single line.
  SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 1024);
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // With TTF_SUBCLASS the tooltip watches the window's mouse messages itself, so no caller has to
  // relay them.
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = window;
  tool.uId = toolId;
  tool.rect = rect;
  tool.lpszText = shown.data();
  SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(tooltip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELONG(0, 0));
  // Delays belong to the whole tooltip window, not to this tool. The time is a signed 16-bit value
  // in milliseconds, so 30,000 is close to the limit of 32,767.
  SendMessageW(tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELONG(30000, 0));
}

void AddPoolTextTooltip(HWND window, HWND tooltip, LONG slot) {
  if (slot < 0 || !window || !tooltip) return;
  HGLOBAL block = GetToolChipStrPool();
  auto* pool = block ? static_cast<LPCWSTR>(GlobalLock(block)) : nullptr;
  if (!pool) return;
  RECT client{};
  GetClientRect(window, &client);
  // The address points into the pool, so the block stays locked until AddHintTool has copied the
  // text.
  AddHintTool(tooltip, window, client, GetPoolStringAddress(pool, DWORD(slot)));
  GlobalUnlock(block);
}

void AddRectTooltip(HWND dialog, HWND tooltip, LPCWSTR text, LONG left, LONG top, LONG right, LONG bottom) {
  AddHintTool(tooltip, dialog, RECT{left, top, right, bottom}, text);
}

// Works in two passes: the first counts the conversions, the second copies the text and puts in
// the title. No printf-style function is called, so a text with unexpected conversions cannot read
// arguments that do not exist.
void FormatWatermarkTip(LPWSTR out, int capacity, LPCWSTR text, LPCWSTR title) {
  if (!out || capacity <= 0) return;
  // Done before the text is tested, so a null text yields an empty string.
  out[0] = 0;
  if (!text) return;
  // The text comes from the description: it is filled only when its one
  // conversion is the string the caller has.
  int conversions = 0;
  bool other = false;
  for (LPCWSTR p = text; *p; ++p) {
    if (*p != u'%') continue;
    // Steps over both signs, or the second would be read as the start of a conversion: "100%% %s"
    // has one conversion, not two.
    if (p[1] == u'%') { ++p; continue; }
    if (p[1] == u's') ++conversions, ++p;
    else if (p[1] == u'l' && p[2] == u's') ++conversions, p += 2;
    else other = true;
  }
  if (conversions != 1 || other) {
    // Here the text is copied unchanged, doubled percent signs included: "%d copies of %s" comes
    // out exactly so.
    lstrcpynW(out, text, capacity);
    return;
  }
  int n = 0;
  auto put = [&](WCHAR c) {
    // Characters past the end are dropped and one unit is kept for the terminator. With a capacity
    // of 8, "Mark %s" and the title CONFIDENTIAL give "Mark CO".
    if (n < capacity - 1) out[n++] = c;
  };
  for (LPCWSTR p = text; *p; ++p) {
    if (*p == u'%' && p[1] == u'%') { put(u'%'); ++p; continue; }
    if (*p == u'%' && (p[1] == u's' || (p[1] == u'l' && p[2] == u's'))) {
      // The title is copied character by character and not scanned, so a percent sign in it stays
      // as typed. A null title counts as empty.
      for (LPCWSTR t = title ? title : u""; *t; ++t) put(*t);
      // Skips one unit for %s and two for %ls; the loop's own step takes the remaining one.
      p += p[1] == u's' ? 1 : 2;
      continue;
    }
    put(*p);
  }
  out[n] = 0;
}

void AddViewTipTooltipEx(HWND dialog, HWND tooltip, LONG left, LONG top, LONG right, LONG bottom, const int* slots,
                         int count, UINT_PTR toolId) {
  if (!dialog || !tooltip || !slots || count <= 0) return;
  HWND grid = GetDlgItem(dialog, ctl::kSettingIconGrid);
  if (!grid) return;
  const RECT box = WindowRectInDialog(dialog, grid);
  // The cell is given relative to the grid but the tool belongs to the dialog, so it is shifted by
  // the grid's corner: a left of 3 becomes box.left + 3.
  const RECT cell{box.left + left, box.top + top, box.left + right, box.top + bottom};

  // One pool slot's length for each entry, plus 32 units for each watermark entry, where the title
  // is put in.
  int capacity = count * MESSAGE_POOL_SLOT_UNITS;
  for (int i = 0; i < count; ++i)
    if (slots[i] == 151 || slots[i] == 152) capacity += 32;
  std::vector<WCHAR> text(size_t(capacity), 0);
  // Zeroed and one unit longer than the 32 counted above, so a title filling all of them is still
  // terminated. Without a sheet record it stays empty and the watermark text is filled with
  // nothing.
  WCHAR title[33] = {};
  if (const OEMDEV* d = Sheet_GetOEMDEV(Sheet_FromWindow(dialog)))
    std::memcpy(title, d->WmkInfo.szWmkTitle, sizeof d->WmkInfo.szWmkTitle);

  HGLOBAL block = GetViewTipsStrPool();
  auto* pool = block ? static_cast<LPCWSTR>(GlobalLock(block)) : nullptr;
  for (int i = 0; i < count; ++i) {
    // A negative entry stands for no text and adds no line.
    if (slots[i] < 0) continue;
    LPCWSTR slotText = GetPoolStringAddress(pool, DWORD(slots[i]));
    if (slots[i] == 151 || slots[i] == 152) {
      // 764 bytes are 382 units of two bytes each; a longer result is cut to 381 and the
      // terminator.
      WCHAR formatted[764 / sizeof(WCHAR)];
      FormatWatermarkTip(formatted, int(std::size(formatted)), slotText, title);
      AppendTextLine(text.data(), capacity, formatted);
    } else {
      AppendTextLine(text.data(), capacity, slotText);
    }
  }
  // By now every slot has been appended to `text`, so nothing points into the pool any more.
  if (pool) GlobalUnlock(block);
  AddHintTool(tooltip, dialog, cell, text.data(), toolId);
}

void AddViewTipTooltip(HWND dialog, HWND tooltip, LONG left, LONG top, LONG right, LONG bottom, const int* slots,
                       int count) {
  AddViewTipTooltipEx(dialog, tooltip, left, top, right, bottom, slots, count, 0);
}

// ---- small helpers ---------------------------------------------------------------------------------

void GetDlgItemClientRect(HWND dialog, int controlId, RECT* out) {
  HWND control = dialog ? GetDlgItem(dialog, controlId) : nullptr;
  if (control && out) *out = WindowRectInDialog(dialog, control);
}

BOOL IsDlgItemPresent(HWND dialog, int controlId) { return dialog && GetDlgItem(dialog, controlId) != nullptr; }

void DrawHintIcon(HWND, const DRAWITEMSTRUCT* item) {
  // Unlike DrawStopIconBitmap, this does not fetch a DC of its own: without the caller's it paints
  // nothing.
  if (!item || !item->hDC) return;
  HBITMAP mask = LoadBitmapW(ImageLibrary(), MAKEINTRESOURCEW(HINT_BULB_MASK));
  HBITMAP image = LoadBitmapW(ImageLibrary(), MAKEINTRESOURCEW(HINT_BULB_BITMAP));
  BITMAP info{};
  if (mask && image && GetObjectW(image, sizeof info, &info)) {
    const RECT& r = item->rcItem;
    // In an item from 0 to 40, a bulb 16 wide starts at 20 - 8 = 12. One wider than the item gets
    // a start left of it and stays centred.
    const int x = r.left + (r.right - r.left) / 2 - info.bmWidth / 2;
    const int y = r.top + (r.bottom - r.top) / 2 - info.bmHeight / 2;
    BlitMasked(item->hDC, x, y, info.bmWidth, info.bmHeight, image, mask);
  }
  if (image) DeleteObject(image);
  if (mask) DeleteObject(mask);
}

// ---- exports ------------------------------------------------------------------------------------

HWND CreateToolWnd(HWND dialog) try {
  if (!dialog) return nullptr;
  CreateStopIconToolWnds(dialog, StopIconTableOfDialog(dialog));
  // This tooltip is not entered in any row, so DestroyStopIconToolWindows does not reach it; it
  // lives until the caller or the end of its owner destroys it.
  return CreateHintTooltipWindow(dialog);
} catch (...) {
  return ExportFailure(HWND{});
}

void StoreStopIconRectExp(HWND dialog) try {
  StoreStopIconRect(dialog, StopIconTableOfDialog(dialog));
} catch (...) {
  ExportFailure();
}

void ReqDrawStopInfoIconExp(HWND dialog, DWORD iconId, const DRAWITEMSTRUCT* item) try {
  ReqDrawStopInfoIcon(dialog, iconId, item, StopIconTableOfDialog(dialog));
} catch (...) {
  ExportFailure();
}
