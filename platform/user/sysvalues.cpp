// System colours and metrics of the headless screen: the classic scheme on a
// 1024 x 768 screen at 96 dots per inch, fixed so pictures and layouts are
// the same on every machine.
#include "user/window.h"

namespace {

constexpr COLORREF kColours[] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(16, 132, 208),   // COLOR_GRADIENTACTIVECAPTION
    RGB(181, 181, 181),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(49, 106, 197),   // COLOR_MENUHILIGHT
    RGB(236, 233, 216),  // COLOR_MENUBAR
};
constexpr int kColourCount = int(sizeof kColours / sizeof kColours[0]);

struct Metric {
  int index;
  int value;
};
constexpr Metric kMetrics[] = {
    {SM_CXSCREEN, 1024}, {SM_CYSCREEN, 768}, {SM_CXVSCROLL, 17},   {SM_CYHSCROLL, 17},  {SM_CYCAPTION, 19},
    {SM_CXBORDER, 1},    {SM_CYBORDER, 1},   {SM_CXDLGFRAME, 3},   {SM_CYDLGFRAME, 3},  {SM_CYVTHUMB, 17},
    {SM_CXHTHUMB, 17},   {SM_CXICON, 32},    {SM_CYICON, 32},      {SM_CXCURSOR, 32},   {SM_CYCURSOR, 32},
    {SM_CYMENU, 19},     {SM_CYVSCROLL, 17}, {SM_CXHSCROLL, 17},   {SM_CXEDGE, 2},      {SM_CYEDGE, 2},
    {SM_CXSMICON, 16},   {SM_CYSMICON, 16},  {SM_CXDOUBLECLK, 4},  {SM_CYDOUBLECLK, 4}, {SM_CXMENUCHECK, 13},
    {SM_CYMENUCHECK, 13},
};

}  // namespace

DWORD GetSysColor(int index) { return index >= 0 && index < kColourCount ? kColours[index] : 0; }

HBRUSH GetSysColorBrush(int index) {
  static HBRUSH brushes[kColourCount] = {};
  if (index < 0 || index >= kColourCount) return nullptr;
  if (brushes[index] == nullptr) brushes[index] = CreateSolidBrush(kColours[index]);
  return brushes[index];
}

int GetSystemMetrics(int index) {
  for (const Metric& m : kMetrics) {
    if (m.index == index) return m.value;
  }
  return 0;
}

LONG GetDialogBaseUnits() { return MAKELONG(8, 16); }
UINT GetDoubleClickTime() { return 500; }

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t p = int64_t(a) * b;
  bool negative = (p < 0) != (c < 0);
  uint64_t num = uint64_t(p < 0 ? -p : p), den = uint64_t(c < 0 ? -int64_t(c) : int64_t(c));
  uint64_t q = (num + den / 2) / den;
  if (q > 0x7FFFFFFFull + (negative ? 1 : 0)) return -1;
  return negative ? int(-int64_t(q)) : int(q);
}
