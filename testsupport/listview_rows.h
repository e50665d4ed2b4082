// How a row of a report list view looks on the screen, read from the view's
// painted pixels: its height, its background at the right end and whether
// anything but that background stands in the 16 pixels at its left edge
// (where an owner-drawn row puts its mark).
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace vlmtest {

struct ListRowLook {
  LONG height = 0;
  COLORREF fill = 0;
  bool marked = false;
};

inline bool LookAtListRow(HWND view, int row, ListRowLook* look) {
  RECT r{};
  r.left = LVIR_BOUNDS;
  if (!view || !SendMessageW(view, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r))) return false;
  SIZE size{};
  if (!VlmPaintWindowPixels(view, nullptr, 0, &size)) return false;
  std::vector<BYTE> pixels(size_t(size.cx) * size_t(size.cy) * 4);
  if (!VlmPaintWindowPixels(view, pixels.data(), DWORD(pixels.size()), &size)) return false;
  // The pixels cover the window; the row is in client coordinates.
  RECT window{}, client{};
  GetWindowRect(view, &window);
  GetClientRect(view, &client);
  POINT origin{0, 0};
  ClientToScreen(view, &origin);
  const LONG dx = origin.x - window.left, dy = origin.y - window.top;
  auto at = [&](LONG x, LONG y) {
    x += dx, y += dy;
    if (x < 0 || y < 0 || x >= size.cx || y >= size.cy) return COLORREF(CLR_INVALID);
    const BYTE* p = pixels.data() + (size_t(y) * size_t(size.cx) + size_t(x)) * 4;
    return RGB(p[2], p[1], p[0]);
  };
  look->height = r.bottom - r.top;
  look->fill = at(client.right - 2, r.top);
  look->marked = false;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.left + 16; ++x) look->marked |= at(x, y) != look->fill;
  return true;
}

// Rows an owner-drawn view of `dialog` should show: row `row` of view `view`
// 16 pixels high, its background system colour `fill`, with or without the mark.
struct ListRowSeen {
  int view, row, fill;
  bool marked;
};
inline void ExpectListRows(HWND dialog, std::initializer_list<ListRowSeen> rows) {
  for (const ListRowSeen& r : rows) {
    ListRowLook look;
    ASSERT_TRUE(LookAtListRow(GetDlgItem(dialog, r.view), r.row, &look)) << r.view << " row " << r.row;
    EXPECT_EQ(look.height, 16) << r.view << " row " << r.row;
    EXPECT_EQ(look.fill, GetSysColor(r.fill)) << r.view << " row " << r.row;
    EXPECT_EQ(look.marked, r.marked) << r.view << " row " << r.row;
  }
}

}  // namespace vlmtest
