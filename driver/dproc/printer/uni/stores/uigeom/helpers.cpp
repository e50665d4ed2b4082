// The watermark glyph test, palettes of DIBs, the shell, pool boxes by unit
// position, window placement and the installable-option questions.
#include <cstdlib>
#include <cstring>

#include "dialog_ids.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "records/devoption.h"
#include "state/state.h"
#include "stores/uigeom/uigeom.h"

namespace {

// The keyword of the value installed option `option` holds, or none.
const char* InstalledValue(const DevOption* devOption, const DeviceOptionRow* table, LPCSTR option) {
  // Without a record or a table there is no answer; an empty keyword closes the table, so option
  // keywords must not be empty.
  if (!devOption || !table) return nullptr;
  for (const DeviceOptionRow* row = table; row->keyword[0]; ++row) {
    if (std::strcmp(row->keyword, option) != 0) continue;
    // The row's index addresses OptionIndex directly, so a value outside 0 to
    // DEVOPTION_MAX_OPTIONS - 1 is turned away before the array is read.
    if (row->index < 0 || row->index >= DEVOPTION_MAX_OPTIONS) return nullptr;
    DWORD position = 0;
    // OptionIndex stores a position in the value list, not an id: a stored 2 yields the third
    // keyword. NextOptionRow does the stepping, and the empty keyword ends the list.
    for (const OptionRecord* v = row->values; v && v->keyword[0]; v = NextOptionRow(v), ++position)
      if (position == devOption->OptionIndex[row->index]) return v->keyword;
    // A stored position past the end of the list gives none; later rows with the same keyword are
    // not tried.
    return nullptr;
  }
  return nullptr;
}

// The pool text that starts at unit `position`, at most to the end of its slot.
void PoolTextAt(DWORD position, LPWSTR out, DWORD capacity) {
  // Terminated up front, so each early return leaves an empty string, which PoolMessageBoxAt reads
  // as "no text here".
  out[0] = 0;
  HGLOBAL pool = GetMessageStrPool();
  if (!pool || position >= MESSAGE_POOL_SLOTS * MESSAGE_POOL_SLOT_UNITS) return;
  auto* units = static_cast<LPCWSTR>(GlobalLock(pool));
  if (!units) return;
  // With slots of 350 units, position 1060 lies in slot 3 and the copy stops at 1400 at the
  // latest. A slot filled without a NUL therefore cannot run on into its neighbour.
  const DWORD slotEnd = (position / MESSAGE_POOL_SLOT_UNITS + 1) * MESSAGE_POOL_SLOT_UNITS;
  DWORD n = 0;
  while (n + 1 < capacity && position + n < slotEnd && units[position + n]) out[n] = units[position + n], ++n;
  out[n] = 0;
  // The text has been copied out by now, so the lock need not outlive the function.
  GlobalUnlock(pool);
}

}  // namespace

// GetCharABCWidthsW works for TrueType fonts and fails for raster fonts, so its result doubles as
// the test of the font selected into `dc`.
BOOL HasGlyphWidths(HDC dc, WCHAR character, int* width) {
  ABC abc{};
  if (!GetCharABCWidthsW(dc, character, character, &abc)) return FALSE;
  // abcB is unsigned while abcA and abcC may be negative; the cast keeps the sum signed.
  if (width) *width = abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
  return TRUE;
}

// Empty text passes, because the loop asks about no character; a null text fails.
BOOL TextHasGlyphWidths(HDC dc, LPCWSTR text, int length) {
  if (!text) return FALSE;
  for (int i = 0; i < length && text[i]; ++i)
    if (!HasGlyphWidths(dc, text[i], nullptr)) return FALSE;
  return TRUE;
}

BOOL PlaceWatermarkText(HDC dc, const POINT*, const TEXTMETRICW*, int, const void*, LPCWSTR text, int, int) {
  return TextHasGlyphWidths(dc, text, text ? lstrlenW(text) : 0);
}

BOOL TileWatermarkText(HDC dc, int, const TEXTMETRICW* metrics, int textWidth, const void* frameSettings,
                       LPCWSTR text, int angle, int frameType, const POINT*, const SIZE*) {
  // Every tile carries the same text: the first tile's answer is every tile's.
  const POINT origin{0, 0};
  return PlaceWatermarkText(dc, &origin, metrics, textWidth, frameSettings, text, frameType, angle);
}

HPALETTE CreateDibPalette(const BITMAPINFOHEADER* header) {
  // Both the header and the colour table behind it are read, so the caller's block must hold the
  // whole table for its bit depth.
  if (!header) return nullptr;
  const WORD entries = header->biBitCount == 1 ? 2 : header->biBitCount == 4 ? 16 : header->biBitCount == 8 ? 256 : 0;
  // LOGPALETTE already contains one entry: 16 colours need 15 more. The check for zero keeps the
  // subtraction from going below nothing.
  const SIZE_T bytes = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (entries ? entries - 1 : 0);
  auto* palette = static_cast<LOGPALETTE*>(LocalAlloc(LPTR, bytes));
  if (!palette) return nullptr;
  // The version number CreatePalette requires.
  palette->palVersion = 0x300;
  palette->palNumEntries = entries;
  // The colour table starts right after the header; stepping by biSize rather than by a fixed size
  // also suits the longer header kinds.
  const auto* colours = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
  // RGBQUAD keeps blue first and PALETTEENTRY red first, so the colours are moved by field and not
  // as a block.
  for (WORD i = 0; i < entries; ++i)
    palette->palPalEntry[i] = PALETTEENTRY{colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
  HPALETTE result = CreatePalette(palette);
  // CreatePalette keeps its own copy, so the work block can go. The returned handle belongs to the
  // caller, who deletes it.
  LocalFree(palette);
  return result;
}

BOOL ShellOpen(HWND owner, LPCWSTR target) {
  WCHAR folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  const auto result = reinterpret_cast<UINT_PTR>(ShellExecuteW(owner, u"open", target, nullptr, folder, SW_SHOW));
  // ShellExecuteW reports success by a value above 32; values up to 32 are error codes.
  return result > 32;
}

BOOL PoolMessageBoxAt(HWND owner, DWORD captionPosition, DWORD textPosition, UINT flags) {
  WCHAR caption[MESSAGE_POOL_SLOT_UNITS], text[MESSAGE_POOL_SLOT_UNITS];
  PoolTextAt(captionPosition, caption, MESSAGE_POOL_SLOT_UNITS);
  PoolTextAt(textPosition, text, MESSAGE_POOL_SLOT_UNITS);
  // Both strings are fetched before anything is shown, so a bad position or an empty slot on
  // either side means no box at all.
  if (!caption[0] || !text[0]) return FALSE;
  ShowMessageBox(owner, text, caption, flags);
  return TRUE;
}

void CenterLabelUnderTrackbarThumb(HWND dialog, LPVOID, int trackbarId, int labelId) {
  HWND trackbar = GetDlgItem(dialog, trackbarId), label = GetDlgItem(dialog, labelId);
  if (!trackbar || !label) return;
  // The thumb goes to position 0 before it is measured: the label ends up under that spot, and the
  // trackbar's previous position is lost.
  SendMessageW(trackbar, TBM_SETPOS, TRUE, 0);
  RECT thumb{}, channel{}, box{};
  SendMessageW(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageW(trackbar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  // The thumb rectangle comes in trackbar coordinates, but MoveWindow on a child wants the
  // dialog's. The count 2 maps the rectangle as its two corners.
  MapWindowPoints(trackbar, dialog, reinterpret_cast<LPPOINT>(&thumb), 2);
  MapWindowPoints(trackbar, dialog, reinterpret_cast<LPPOINT>(&channel), 2);
  GetWindowRect(label, &box);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&box), 2);
  const int width = box.right - box.left, height = box.bottom - box.top;
  // Both halves round up: a thumb from 40 to 51 and a label 30 wide give 40 + 6 - 15 = 31.
  const int x = thumb.left + (thumb.right - thumb.left + 1) / 2 - (width + 1) / 2;
  MoveWindow(label, x, box.top, width, height, TRUE);
}

void CenterWindowOnDesktop(HWND window) {
  RECT desk{}, box{};
  if (!window || !GetClientRect(GetDesktopWindow(), &desk) || !GetWindowRect(window, &box)) return;
  const int x = (desk.right + desk.left) / 2 - (box.right - box.left) / 2;
  const int y = (desk.bottom + desk.top) / 2 - (box.bottom - box.top) / 2;
  // The zero size is ignored because of SWP_NOSIZE; stacking order and activation stay as they
  // were.
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FileDlg_OnShowWindow(HWND dialog) {
  HWND frame = GetParent(dialog);
  // The hook child's parent is the dialog frame; with an owner the frame is left alone.
  if (!frame || GetWindow(frame, GW_OWNER)) return;
  if (GetWindowLongPtrW(frame, GWL_EXSTYLE) & WS_EX_TOPMOST) {
    SetWindowPos(frame, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(frame);
  }
}

BOOL IsInstalledOptionSet(const DevOption* devOption, LPCSTR option, LPCSTR value) {
  return IsDevOptionSet(devOption, GetDeviceOptionTable(), option, value);
}

BOOL IsAuthOptionSelected(HWND dialog, const DeviceOptionRow* table) {
  const LRESULT selected = SendDlgItemMessageW(dialog, ctl::kDeviceOptionList, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL answers LB_ERR, which is negative, when nothing is selected.
  if (selected < 0 || !table) return FALSE;
  const LRESULT id =
      SendDlgItemMessageW(dialog, ctl::kDeviceOptionList, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
  // The list item carries the row's index as its data, so the row is found by that number and not
  // by its place in the list.
  for (const DeviceOptionRow* row = table; row->keyword[0]; ++row) {
    if (row->index != id) continue;
    return lstrcmpiA(row->keyword, "DevUserAuthentication") == 0 || lstrcmpiA(row->keyword, "DevAccountTrack") == 0;
  }
  return FALSE;
}

void* GetSelectedCustomPaper(HWND dialog) {
  HWND list = GetDlgItem(dialog, ctl::kCustomList);
  if (!list) return nullptr;
  const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (selected < 0) return nullptr;
  const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<void*>(data);
}

void ApplyMachinePrintableWidth(const DevOption* devOption, const DeviceOptionRow* table) {
  DeviceDescription* desc = GetDeviceDescription();
  const char* machine = InstalledValue(devOption, table, "OpMachine");
  if (!desc || !machine || !desc->MachineList) return;
  for (LONG m = 0; m < desc->MachineCount && desc->MachineList[m].name[0]; ++m) {
    const MachineRow& row = desc->MachineList[m];
    const size_t a = std::strlen(row.name), b = std::strlen(machine);
    // Names are compared over the shorter length, so "AB1" matches "AB10" too. The first match
    // wins, which makes the order of MachineList matter.
    if (!SameTextNoCaseA(row.name, machine, a < b ? a : b)) continue;
    for (LONG i = 0; row.items && i < row.itemCount && row.items[i].key[0]; ++i) {
      if (std::strncmp(row.items[i].key, "PrintableWidth", 14) != 0) continue;
      desc->PrintableWidth = std::atol(row.items[i].value);
      return;
    }
    // The matched machine has no such item: the model's width stays, and no further machine is
    // tried.
    return;
  }
}
