// The header/footer editors of the Stamp page: 185 with the device's stored
// settings and their details, 223 without them.
#pragma once

#include <vlmplat/windows.h>

#include <array>
#include <string>

struct DeviceHeaderFooter;
struct DispStringItem;

INT_PTR Prc_HeaderFooterDetailDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_HeaderFooterDetail2DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The details of one device setting: for the text, date and time, serial
// number, job number and user name, the header's and the footer's cell.
// `fetched`/`empty`: the state of the device list; `setting` null when the
// chosen number names no setting.
struct HFDetailCells {
  std::array<std::u16string, 5> header, footer;
};
HFDetailCells HF_DetailCells(const DispStringItem* texts, bool fetched, bool empty, const DeviceHeaderFooter* setting);
