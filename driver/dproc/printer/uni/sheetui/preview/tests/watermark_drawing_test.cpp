#include "sheetui/preview/watermark_drawing.h"

#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "exports/vlmdrvxu.h"

inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& os, const POINT& p) { return os << "(" << p.x << ", " << p.y << ")"; }
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

WatermarkRecord Mark(const char16_t* text, WORD size, SHORT angle, WORD frame, BYTE repeat) {
  WatermarkRecord w{};
  lstrcpynW(w.szWmkStr, text, 129);
  lstrcpynW(w.szFontName, u"Arial", 32);
  w.nStyle = 1;
  w.wSize = size;
  w.nAngle = angle;
  w.wFrame = frame;
  w.bMultiStamp = repeat;
  w.crColor = RGB(255, 0, 0);
  w.bBkGrnd = 1;
  return w;
}

struct Drawing {
  WatermarkDrawing* d = CreateWatermarkDrawing();
  ~Drawing() { FreeWatermarkDrawing(d); }
};

TEST(WatermarkDrawing, RecordFollowsPaperStyleAndWatermark) {
  Drawing r;
  ASSERT_NE(r.d, nullptr);
  WatermarkDrawing_SetPaper(r.d, TRUE, 2100, 2970);
  EXPECT_EQ(r.d->rcPaper.right, 2100);
  EXPECT_EQ(r.d->rcPaperInch.right, 827);
  EXPECT_EQ(r.d->rcPaperInch.bottom, 1169);
  EXPECT_EQ(r.d->rcPaperPoint.right, 595);
  EXPECT_EQ(r.d->rcPaperPoint.bottom, 841);
  WatermarkDrawing_SetPaper(r.d, FALSE, 2100, 2970);
  EXPECT_EQ(r.d->rcPaperPoint.right, 841) << "landscape exchanges width and length";
  EXPECT_EQ(r.d->rcPaperPoint.bottom, 595);

  struct { SHORT style; LONG weight; BYTE italic; } styles[] = {
      {1, 400, 0}, {2, 400, 1}, {3, 700, 0}, {4, 700, 1}, {0, 700, 1}, {5, 700, 1},  // 0 and 5 change nothing
  };
  for (const auto& s : styles) {
    WatermarkDrawing_SetStyle(r.d, s.style);
    EXPECT_EQ(r.d->lf.lfWeight, s.weight) << s.style;
    EXPECT_EQ(r.d->lf.lfItalic, s.italic) << s.style;
  }

  WatermarkRecord w = Mark(u"", 120, -45, 3, 0);
  for (int i = 0; i < 128; ++i) w.szWmkStr[i] = u'A' + i % 26;
  w.ptWmkPos = {25, -75};
  w.nStyle = 3;
  CopyWatermarkDef(r.d, w);
  EXPECT_EQ(std::u16string(r.d->szText).size(), 63u) << "the first 63 characters";
  EXPECT_EQ(r.d->lf.lfHeight, 120);
  EXPECT_EQ(r.d->lf.lfWidth, 0);
  EXPECT_EQ(r.d->lf.lfEscapement, -450);
  EXPECT_EQ(r.d->lf.lfOutPrecision, 7);
  EXPECT_EQ(r.d->lf.lfWeight, 700);
  EXPECT_EQ(std::u16string(r.d->lf.lfFaceName), u"Arial");
  EXPECT_EQ(r.d->crColor, RGB(255, 0, 0));
  EXPECT_EQ(r.d->nPosX, 25);
  EXPECT_EQ(r.d->nPosY, -75);
  EXPECT_EQ(r.d->nFrame, 3);

  // A face the display lacks takes the default GUI font's description but
  // keeps its own name; "Courier" is drawn as "Courier New".
  LOGFONTW gui{};
  ASSERT_NE(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui), 0);
  lstrcpynW(w.szFontName, u"No Such Face", 32);
  CopyWatermarkDef(r.d, w);
  EXPECT_EQ(std::u16string(r.d->lf.lfFaceName), u"No Such Face");
  EXPECT_EQ(r.d->lf.lfPitchAndFamily, gui.lfPitchAndFamily);
  EXPECT_EQ(r.d->lf.lfCharSet, gui.lfCharSet);
  lstrcpynW(w.szFontName, u"Courier", 32);
  CopyWatermarkDef(r.d, w);
  EXPECT_EQ(std::u16string(r.d->lf.lfFaceName), u"Courier New");
  // A face found is matched exactly: "arial" is not "Arial".
  LOGFONTW found{};
  FindFontFamily(u"Times New Roman", &found);
  EXPECT_EQ(std::u16string(found.lfFaceName), u"Times New Roman");
  FindFontFamily(u"times new roman", &found);
  EXPECT_EQ(std::u16string(found.lfFaceName), std::u16string(gui.lfFaceName));

  // A missing record is ignored.
  WatermarkDrawing_SetText(nullptr, u"x");
  WatermarkDrawing_SetPaper(nullptr, TRUE, 1, 1);
  CopyWatermarkDef(nullptr, w);
}

TEST(WatermarkDrawing, RotationByTheExportedPoint) {
  struct Case { LONG angle; POINT p; POINT want; } cases[] = {
      {0, {137, 80}, {137, 80}},
      {90, {110, 100}, {100, 90}},
      {-90, {110, 100}, {100, 110}},
      {30, {200, 100}, {186, 51}},   // the truncated table: -49.99 becomes -49
      {180, {110, 120}, {90, 80}},
      {-180, {110, 120}, {90, 80}},  // the same entry as 180
  };
  for (const Case& c : cases) {
    LONG x = 0, y = 0;
    RotateWatermarkPoint(100, 100, c.angle, c.p.x, c.p.y, &x, &y);
    EXPECT_EQ((POINT{x, y}), c.want) << c.angle;
  }
  EXPECT_EQ(SinTenthDeg(895), 999);
  EXPECT_EQ(SinTenthDeg(0), 8);
  EXPECT_EQ(CosTenthDeg(3595), 999);
}

TEST(WatermarkDrawing, SingleAndTiledCopies) {
  const WatermarkRecord single = Mark(u"X", 48, 0, 1, 0);
  std::vector<WatermarkCopy> copies;
  struct Case { LONG x, y; POINT centre; } places[] = {
      {0, 0, {297, 420}}, {100, 100, {594, 0}}, {-100, -100, {0, 840}}, {50, -50, {445, 630}},
  };
  for (const Case& c : places) {
    WatermarkRecord w = single;
    w.ptWmkPos = {c.x, c.y};
    ASSERT_TRUE(LayOutWatermark(WatermarkLayoutInput{595, 841, 200, 50, &w}, &copies));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].centre, c.centre) << c.x << "," << c.y;
    EXPECT_EQ(copies[0].textAt, (POINT{c.centre.x - 100, c.centre.y - 25}));
    EXPECT_TRUE(copies[0].frame.empty());
  }

  // Turned a quarter: the text's top-left corner goes below-left of the centre.
  WatermarkRecord up = Mark(u"X", 48, 90, 3, 0);
  ASSERT_TRUE(LayOutWatermark(WatermarkLayoutInput{595, 841, 200, 50, &up}, &copies));
  EXPECT_EQ(copies[0].textAt, (POINT{297 - 25, 420 + 100}));
  // The frames as the page prints them: the box's half-width max(0.75 x
  // 200, 0.75 x 50) = 150, half-height 37, turned; the pen 72 x 0.00167 x 48
  // = 5.8 points, rounded.
  const std::vector<POINT> box = {{334, 570}, {334, 270}, {260, 270}, {260, 570}, {334, 570}};
  EXPECT_EQ(copies[0].frame, box);
  EXPECT_EQ(WatermarkFramePen(48), 6);
  EXPECT_EQ(WatermarkFramePen(200), 24);

  WatermarkRecord ring = Mark(u"X", 48, 0, 2, 0);
  ASSERT_TRUE(LayOutWatermark(WatermarkLayoutInput{595, 841, 200, 50, &ring}, &copies));
  ASSERT_EQ(copies[0].frame.size(), 361u);
  EXPECT_EQ(copies[0].frame[0], (POINT{297 + 150, 420}));
  EXPECT_EQ(copies[0].frame[90], (POINT{297, 420 + 37}));
  EXPECT_EQ(copies[0].frame[360], copies[0].frame[0]);

  // Repeated: one copy sits exactly on the page centre at position 0, 0, and
  // the grid steps by the turned tile plus a sixth of an inch each side (2 x
  // 12 points), as the page prints them.
  WatermarkRecord tiled = Mark(u"X", 48, 0, 1, 1);
  ASSERT_TRUE(LayOutWatermark(WatermarkLayoutInput{595, 841, 200, 50, &tiled}, &copies));
  bool centred = false;
  for (const WatermarkCopy& c : copies) centred = centred || c.centre == POINT{297, 420};
  EXPECT_TRUE(centred);
  ASSERT_GE(copies.size(), 2u);
  EXPECT_EQ(copies[1].centre.x - copies[0].centre.x, 224) << "200 wide + 24";
  // Framed tiles take 0.75 x (t + pen / 2) each way: hw = 0.75 x 203 = 152,
  // so the step is 2 x 152 + 24.
  WatermarkRecord framed = Mark(u"X", 48, 0, 3, 1);
  ASSERT_TRUE(LayOutWatermark(WatermarkLayoutInput{595, 841, 200, 50, &framed}, &copies));
  EXPECT_EQ(copies[1].centre.x - copies[0].centre.x, 328);
  // Position 100 moves the grid by one whole step: the same centres.
  std::vector<WatermarkCopy> moved;
  framed.ptWmkPos = {100, -100};
  ASSERT_TRUE(LayOutWatermark(WatermarkLayoutInput{595, 841, 200, 50, &framed}, &moved));
  ASSERT_EQ(moved.size(), copies.size());
  for (size_t i = 0; i < moved.size(); ++i) EXPECT_EQ(moved[i].centre, copies[i].centre) << i;
  // A tile too small for the page (a damaged size) gives no grid.
  WatermarkRecord dust = Mark(u"X", 0, 0, 1, 1);
  EXPECT_FALSE(LayOutWatermark(WatermarkLayoutInput{100000, 100000, 0, 0, &dust}, &copies));
  EXPECT_TRUE(copies.empty());
}

TEST(WatermarkDrawing, ColoursAndPalette) {
  WatermarkRecord w = Mark(u"X", 48, 0, 1, 0);
  struct Case { COLORREF colour; BYTE background; BYTE mode; COLORREF want; } cases[] = {
      {RGB(255, 0, 0), 0, 0, RGB(255, 0, 0)},
      {RGB(255, 0, 0), 1, 0, RGB(252, 125, 125)},
      {RGB(255, 0, 0), 0, 1, RGB(76, 76, 76)},
      {RGB(255, 0, 0), 1, 1, RGB(163, 163, 163)},  // lightened first, then grey
      {0xFF0000FF, 0, 0, RGB(255, 0, 0)},          // the high byte is not a colour
  };
  for (const Case& c : cases) {
    w.crColor = c.colour;
    w.bBkGrnd = c.background;
    EXPECT_EQ(WatermarkPreviewColor(w, c.mode), c.want) << std::hex << c.colour << " " << int(c.background) << int(c.mode);
  }
  PALETTEENTRY system[256];
  for (int i = 0; i < 256; ++i) system[i] = PALETTEENTRY{BYTE(i), BYTE(i), BYTE(i), 0};
  PALETTEENTRY out[256];
  WatermarkPreviewPalette(system, 256, RGB(10, 20, 30), out);
  EXPECT_EQ(out[252].peRed, 252);
  EXPECT_EQ(out[253].peGreen, 255);
  EXPECT_EQ(out[254].peRed, 10);
  EXPECT_EQ(out[254].peBlue, 30);
  EXPECT_EQ(out[255].peRed, 130);
  EXPECT_EQ(out[255].peGreen, 135);
  EXPECT_EQ(out[255].peBlue, 140);
  WatermarkPreviewPalette(nullptr, 0, RGB(10, 20, 30), out);
  EXPECT_EQ(out[0].peRed, 0) << "a screen without a system palette";
  EXPECT_EQ(out[254].peGreen, 20);
}

// The painted control: the page outline where the record says, the
// watermark's colour inside it, the overlay corners.
struct PreviewHost {
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<PreviewHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_DRAWITEM && self) {
      DrawWatermarkPreview(self->drawing.d, window, 1693, &self->oemdev);
      return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  Drawing drawing;
  OEMDEV oemdev{};
  HWND host = nullptr, control = nullptr;
  PreviewHost() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"WatermarkPreviewTestHost";
    RegisterClassW(&wc);
    host = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 340, 260, nullptr, nullptr, nullptr,
                           nullptr);
    control = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 0, 0, 300, 200, host,
                              reinterpret_cast<HMENU>(INT_PTR(1693)), nullptr, nullptr);
    SetWindowLongPtrW(host, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~PreviewHost() { DestroyWindow(host); }
  std::vector<BYTE> Pixels() {
    std::vector<BYTE> p(300 * 200 * 4);
    SIZE size{};
    EXPECT_TRUE(VlmPaintWindowPixels(control, p.data(), DWORD(p.size()), &size));
    EXPECT_EQ(size.cx, 300);
    return p;
  }
  static COLORREF At(const std::vector<BYTE>& p, LONG x, LONG y) {
    const BYTE* v = &p[(size_t(y) * 300 + size_t(x)) * 4];
    return RGB(v[2], v[1], v[0]);
  }
};

TEST(WatermarkDrawing, PreviewPaintsThePageAndTheWatermark) {
  PreviewHost h;
  ASSERT_NE(h.control, nullptr);
  h.oemdev.WmkInfo = Mark(u"CONFIDENTIAL", 72, 30, 3, 0);
  h.oemdev.nColorMode = 0;
  h.oemdev.bOverlay = 1;
  WatermarkDrawing_SetPaper(h.drawing.d, TRUE, 2100, 2970);
  CopyWatermarkDef(h.drawing.d, h.oemdev.WmkInfo);
  std::vector<BYTE> p = h.Pixels();
  const RECT page = h.drawing.d->rcPreview;
  EXPECT_EQ(page.left, 93);  // 0.8 x 200 / 841 of 595 points is 113 pixels wide
  EXPECT_EQ(page.top, 20);
  EXPECT_EQ(page.right, 93 + 113);
  EXPECT_EQ(page.bottom, 180);
  EXPECT_EQ(PreviewHost::At(p, page.left, 100), RGB(0, 0, 0)) << "the page's outline";
  EXPECT_EQ(PreviewHost::At(p, page.left - 10, 100), RGB(255, 255, 255)) << "the control around it";
  EXPECT_EQ(PreviewHost::At(p, page.left + 5, page.top + 8), RGB(0, 0, 0)) << "an overlay corner";
  // The box frame is drawn in the lightened colour inside the page.
  int framed = 0;
  for (LONG y = page.top + 1; y < page.bottom - 1; ++y)
    for (LONG x = page.left + 1; x < page.right - 1; ++x) framed += PreviewHost::At(p, x, y) == RGB(252, 125, 125);
  EXPECT_GT(framed, 40);
  int outside = 0;
  for (LONG y = 0; y < 200; ++y)
    for (LONG x = 0; x < page.left; ++x) outside += PreviewHost::At(p, x, y) == RGB(252, 125, 125);
  EXPECT_EQ(outside, 0) << "clipped to the page";

  // No overlay, no corners; an empty text leaves a blank page.
  h.oemdev.bOverlay = 0;
  h.oemdev.WmkInfo.szWmkStr[0] = 0;
  p = h.Pixels();
  EXPECT_EQ(PreviewHost::At(p, page.left + 5, page.top + 8), RGB(255, 255, 255));
  for (LONG y = page.top + 1; y < page.bottom - 1; ++y)
    for (LONG x = page.left + 1; x < page.right - 1; ++x)
      ASSERT_EQ(PreviewHost::At(p, x, y), RGB(255, 255, 255)) << x << "," << y;
}

// The preview places the watermark on the part of the page that prints and
// cuts it there, as the job does: a tiled watermark over an A4 page with 25
// mm margins leaves them white, in portrait and turned to landscape.
TEST(WatermarkDrawing, PreviewCutsAtThePrintableEdge) {
  OEMDEV o{};
  o.rcMargin = {250, 100, 50, 0};
  o.nOrientation = 1;
  // 250 tenths of a mm are 98 hundredths of an inch, 70 points.
  EXPECT_EQ(WatermarkPrintableArea(o, 595, 841), (RECT{70, 28, 595 - 14, 841}));
  o.nOrientation = 2;
  EXPECT_EQ(WatermarkPrintableArea(o, 841, 595), (RECT{0, 70, 841 - 28, 595 - 14}));
  o.bOrient270 = 1;
  EXPECT_EQ(WatermarkPrintableArea(o, 841, 595), (RECT{28, 14, 841, 595 - 70}));
  o.rcMargin = {2000, 2000, 2000, 2000};
  const RECT none = WatermarkPrintableArea(o, 841, 595);
  EXPECT_TRUE(none.right >= none.left && none.bottom >= none.top && none.right <= 841) << "kept on the page";

  PreviewHost h;
  ASSERT_NE(h.control, nullptr);
  h.oemdev.WmkInfo = Mark(u"CONFIDENTIAL", 24, 0, 3, 1);
  h.oemdev.rcMargin = {250, 250, 250, 250};
  for (const BYTE orientation : {BYTE(1), BYTE(2)}) {
    h.oemdev.nOrientation = orientation;
    WatermarkDrawing_SetPaper(h.drawing.d, orientation == 1, 2100, 2970);
    CopyWatermarkDef(h.drawing.d, h.oemdev.WmkInfo);
    const std::vector<BYTE> p = h.Pixels();
    const RECT page = h.drawing.d->rcPreview;
    const LONG margin = 70 * (page.right - page.left) / h.drawing.d->rcPaperPoint.right;  // pixels
    int inside = 0, inMargin = 0;
    for (LONG y = page.top + 1; y < page.bottom - 1; ++y)
      for (LONG x = page.left + 1; x < page.right - 1; ++x) {
        const bool ink = PreviewHost::At(p, x, y) == RGB(252, 125, 125);
        const bool margins = x < page.left + margin || x >= page.right - margin || y < page.top + margin ||
                             y >= page.bottom - margin;
        (margins ? inMargin : inside) += ink;
      }
    EXPECT_GT(inside, 100) << int(orientation);
    EXPECT_EQ(inMargin, 0) << int(orientation) << ": the margins print nothing";
  }
}

}  // namespace
