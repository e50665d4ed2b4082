// Display drawing produces pixels: raster operations, the colour mapping of
// monochrome bitmaps, text with fixed metrics, pictures of windows.
#include "winsys_fixture.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace winsys;
using vlmtest::DlgTemplate;
using Display = WinsysTest;

// A drawing surface of a given size. It owns both the DC and the bitmap and keeps the object the
// DC held before, so that the destructor can put it back. The bitmap's first content is not set
// here, so tests call Fill before they rely on a background.
struct MemDC {
  MemDC(int w, int h, bool mono = false) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    // The colour bitmap is made compatible with the screen DC, not with the new memory DC: a fresh
    // memory DC holds a 1x1 monochrome bitmap, and a bitmap compatible with that would be
    // monochrome too.
    bitmap = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(screen, w, h);
    old = SelectObject(dc, bitmap);
    ReleaseDC(nullptr, screen);
  }
  ~MemDC() {
    // The order matters: a bitmap still selected into a DC cannot be deleted, so the old object
    // goes back first, then the DC goes, then the bitmap.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  void Fill(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    // Larger than every bitmap these tests make (the widest is 200x100), so the fill covers the
    // whole surface and is clipped at its edges.
    RECT r{0, 0, 1000, 1000};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

TEST_F(Display, BlitsCarryOutEachRasterOperation) {
  // The two colours differ in each channel so that the operations give distinct results. For red,
  // 0xF0 and 0x3C give 0x30 under AND, 0xCC under XOR and 0xFC under OR, while the inverted source
  // is 0x0F.
  const COLORREF src = RGB(0xF0, 0x0F, 0x55), dst = RGB(0x3C, 0xAA, 0x0F);
  struct {
    const char* name;
    DWORD rop;
    COLORREF want;
  } cases[] = {
      {"SRCCOPY", SRCCOPY, src},
      {"SRCAND", SRCAND, RGB(0x30, 0x0A, 0x05)},
      {"SRCINVERT", SRCINVERT, RGB(0xCC, 0xA5, 0x5A)},
      {"SRCPAINT", SRCPAINT, RGB(0xFC, 0xAF, 0x5F)},
      {"NOTSRCCOPY", NOTSRCCOPY, RGB(0x0F, 0xF0, 0xAA)},
      {"BLACKNESS", BLACKNESS, RGB(0, 0, 0)},
  };
  MemDC s(4, 4), d(4, 4);
  s.Fill(src);
  for (auto& c : cases) {
    // Each operation may read the target, so the result of the case before must be painted over
    // first.
    d.Fill(dst);
    // The 2x2 target starts at 1,1 in a 4x4 bitmap, which leaves a border one pixel wide; 0,0 lies
    // in it and shows a blit that writes too far.
    ASSERT_TRUE(BitBlt(d.dc, 1, 1, 2, 2, s.dc, 0, 0, c.rop)) << c.name;
    EXPECT_EQ(GetPixel(d.dc, 1, 1), c.want) << c.name;
    EXPECT_EQ(GetPixel(d.dc, 0, 0), dst) << c.name << ": outside the target untouched";
  }
  d.Fill(dst);
  PatBlt(d.dc, 0, 0, 4, 4, DSTINVERT);
  // DSTINVERT needs no source or brush: 0x3C, 0xAA and 0x0F become their complements 0xC3, 0x55
  // and 0xF0.
  EXPECT_EQ(GetPixel(d.dc, 3, 3), RGB(0xC3, 0x55, 0xF0));
  // Stretching doubles each source pixel.
  MemDC big(8, 8);
  SetPixel(s.dc, 0, 0, RGB(1, 2, 3));
  // At a factor of two, source pixel 0,0 covers target pixels 0 and 1 on both axes, so 1,1 shows
  // the marked pixel and 2,2 already comes from source pixel 1,1.
  StretchBlt(big.dc, 0, 0, 8, 8, s.dc, 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(GetPixel(big.dc, 1, 1), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(big.dc, 2, 2), src);
}

// Palette DIBs (1, 4 and 8 bits) draw through their colour table, bottom-up
// rows first, with the raster operation asked for.
TEST_F(Display, PaletteDibsDrawThroughTheirColourTable) {
  struct {
    WORD bits;
    BYTE rows[2][4];  // bottom row first, each padded to four bytes
  } cases[] = {
      {1, {{0x40, 0, 0, 0}, {0x80, 0, 0, 0}}},  // pixels 0,1 / 1,0 (top row shows 1,0)
      {4, {{0x01, 0, 0, 0}, {0x10, 0, 0, 0}}},
      {8, {{0x00, 0x01, 0, 0}, {0x01, 0x00, 0, 0}}},
  };
  for (const auto& c : cases) {
    // BITMAPINFO declares room for a single colour, so this struct places two entries straight
    // after the header, where the drawing call looks for the table.
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD colours[2];
    } info{};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = 2;
    // A positive height means bottom-up rows: rows[1] is the top line of the picture.
    info.h.biHeight = 2;
    info.h.biPlanes = 1;
    info.h.biBitCount = c.bits;
    // Without this count, 4 and 8 bit pictures would be taken to have full tables of 16 and 256
    // colours, far more than the two entries present.
    info.h.biClrUsed = 2;
    // RGBQUAD stores blue first, then green and red, the reverse of the arguments of RGB.
    info.colours[0] = {0x30, 0x20, 0x10, 0};  // RGB(0x10, 0x20, 0x30)
    info.colours[1] = {0xFF, 0xFF, 0xFF, 0};
    MemDC d(2, 2);
    d.Fill(RGB(0x0F, 0x0F, 0x0F));
    // The return value is the number of scan lines, hence 2 for success.
    ASSERT_EQ(StretchDIBits(d.dc, 0, 0, 2, 2, 0, 0, 2, 2, c.rows, reinterpret_cast<const BITMAPINFO*>(&info),
                            DIB_RGB_COLORS, SRCCOPY),
              2)
        << c.bits;
    EXPECT_EQ(GetPixel(d.dc, 0, 0), RGB(0xFF, 0xFF, 0xFF)) << c.bits;
    EXPECT_EQ(GetPixel(d.dc, 1, 0), RGB(0x10, 0x20, 0x30)) << c.bits;
    EXPECT_EQ(GetPixel(d.dc, 0, 1), RGB(0x10, 0x20, 0x30)) << c.bits;
    EXPECT_EQ(GetPixel(d.dc, 1, 1), RGB(0xFF, 0xFF, 0xFF)) << c.bits;
    d.Fill(RGB(0x0F, 0x0F, 0x0F));
    StretchDIBits(d.dc, 0, 0, 2, 2, 0, 0, 2, 2, c.rows, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                  SRCAND);
    // 0x0F shares no bits with 0x10, 0x20 or 0x30, so AND with the first colour gives black, while
    // AND with white keeps the background.
    EXPECT_EQ(GetPixel(d.dc, 1, 0), RGB(0x00, 0x00, 0x00)) << c.bits;
    EXPECT_EQ(GetPixel(d.dc, 0, 0), RGB(0x0F, 0x0F, 0x0F)) << c.bits;
  }
}

// Blits between colour bitmaps take a row-at-a-time path; it must keep what
// the pixel-by-pixel one does at overlaps and at the edges of both bitmaps.
TEST_F(Display, ColourBlitsHandleOverlapAndEdges) {
  MemDC m(6, 6);
  m.Fill(RGB(0, 0, 0));
  // Each pixel encodes its own position in red and green, so a value read later tells where it was
  // copied from.
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 6; ++y) SetPixel(m.dc, x, y, RGB(10 * x, 10 * y, 7));
  // Down and right by one within the same bitmap: each pixel takes its
  // upper-left neighbour's old value, never one already moved.
  ASSERT_TRUE(BitBlt(m.dc, 1, 1, 5, 5, m.dc, 0, 0, SRCCOPY));
  // The old value of 4,4 is expected. A copy that ran from the top left and read its own output
  // would have carried the value of 0,0 all the way here.
  EXPECT_EQ(GetPixel(m.dc, 5, 5), RGB(40, 40, 7));
  EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(0, 0, 7));
  // Column 0 lies outside the target and keeps its original value.
  EXPECT_EQ(GetPixel(m.dc, 0, 3), RGB(0, 30, 7));
  // A blit is cut where its source reaches past its bitmap (the target
  // keeps its pixels there, also under an inverting operation: a picture
  // blitted over a larger place leaves no bar), and where its target does.
  MemDC s(2, 2), d(4, 4);
  s.Fill(RGB(1, 2, 3));
  d.Fill(RGB(0, 0, 0));
  ASSERT_TRUE(BitBlt(d.dc, 0, 0, 4, 4, s.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(d.dc, 1, 1), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(d.dc, 3, 3), RGB(0, 0, 0));
  d.Fill(RGB(200, 100, 50));
  ASSERT_TRUE(BitBlt(d.dc, 0, 0, 4, 4, s.dc, 0, 0, SRCINVERT));
  EXPECT_EQ(GetPixel(d.dc, 1, 1), RGB(200 ^ 1, 100 ^ 2, 50 ^ 3));
  EXPECT_EQ(GetPixel(d.dc, 1, 3), RGB(200, 100, 50));
  EXPECT_EQ(GetPixel(d.dc, 3, 1), RGB(200, 100, 50));
  d.Fill(RGB(0, 0, 0));
  // Just one pixel of this 2x2 target lies inside the 4x4 bitmap. XOR with black yields the source
  // colour itself, so 3,3 shows plainly whether it was written.
  ASSERT_TRUE(BitBlt(d.dc, 3, 3, 2, 2, s.dc, 0, 0, SRCINVERT));
  EXPECT_EQ(GetPixel(d.dc, 3, 3), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(d.dc, 2, 2), RGB(0, 0, 0));
}

TEST_F(Display, MonochromeMeetsColourThroughTheDcColours) {
  MemDC mono(8, 1, true), colour(8, 1);
  // 0 bits (black) on the left half, 1 bits (white) on the right.
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT left{0, 0, 4, 1}, right{4, 0, 8, 1};
  FillRect(mono.dc, &left, black);
  FillRect(mono.dc, &right, white);
  // When a monochrome source is drawn on a colour target, the colours come from the target's DC,
  // so they are set there and not on the monochrome one.
  SetTextColor(colour.dc, RGB(200, 0, 0));
  SetBkColor(colour.dc, RGB(0, 0, 200));
  BitBlt(colour.dc, 0, 0, 8, 1, mono.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(colour.dc, 1, 0), RGB(200, 0, 0)) << "0 bits take the text colour";
  EXPECT_EQ(GetPixel(colour.dc, 6, 0), RGB(0, 0, 200)) << "1 bits take the background colour";
  // Back to monochrome: the source's background colour becomes 1.
  SetBkColor(colour.dc, RGB(0, 0, 200));
  // In this direction the background colour of the source DC decides. Pixel 6 holds RGB(0, 0, 200)
  // from the blit above and matches it, so it turns white; pixel 1 is red, matches nothing and
  // turns black.
  BitBlt(mono.dc, 0, 0, 8, 1, colour.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mono.dc, 6, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mono.dc, 1, 0), RGB(0, 0, 0));
}

// Makes a font that the caller must delete. A negative height asks for the character height
// without internal leading, a positive one would ask for the cell height. The zeroed structure
// supplies the terminator after the copied name, so a face may have at most 31 characters.
HFONT Font(const char16_t* face, LONG height, LONG weight = FW_NORMAL) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

// Appends each face and its type to the vector whose address travels through the LPARAM. Returning
// 0 would end the enumeration early.
int CALLBACK CollectFaces(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM out) {
  reinterpret_cast<std::vector<std::pair<std::string, DWORD>>*>(out)->push_back({vlmtest::U8(lf->lfFaceName), type});
  return 1;
}

TEST_F(Display, TextMetricsComeFromTheFontFiles) {
  MemDC m(200, 100);
  HFONT f = Font(u"MS Shell Dlg", -11);
  SelectObject(m.dc, f);
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(m.dc, &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  // A range, since the cell is the 11 pixel character height plus whatever leading the font file
  // adds.
  EXPECT_GE(tm.tmHeight, 11);
  EXPECT_LE(tm.tmHeight, 15);
  SIZE wide, narrow;
  GetTextExtentPoint32W(m.dc, u"WWW", 3, &wide);
  GetTextExtentPoint32W(m.dc, u"iii", 3, &narrow);
  EXPECT_GT(wide.cx, narrow.cx);
  EXPECT_EQ(wide.cy, tm.tmHeight);
  ABC abc[2];
  EXPECT_TRUE(GetCharABCWidthsW(m.dc, 'A', 'B', abc));
  EXPECT_GT(abc[0].abcB, 0u);
  HFONT raster = Font(u"MS Sans Serif", -11);
  SelectObject(m.dc, raster);
  EXPECT_FALSE(GetCharABCWidthsW(m.dc, 'A', 'A', abc)) << "a raster face has no ABC widths";
  // Word breaks: each line fits, and DT_CALCRECT measures without drawing.
  SelectObject(m.dc, f);
  RECT r{0, 0, 60, 0};
  // The width of 60 goes in through the rectangle and the measured height comes back as the
  // result, which must be a whole number of lines, at least two here.
  int h = DrawTextW(m.dc, u"one two three four five", -1, &r, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(h % tm.tmHeight, 0);
  EXPECT_GE(h / tm.tmHeight, 2);
  EXPECT_LE(r.right, 60);
  RECT one{0, 0, 1000, 0};
  DrawTextW(m.dc, u"A&bc", -1, &one, DT_CALCRECT | DT_SINGLELINE);
  SIZE abcSize;
  GetTextExtentPoint32W(m.dc, u"Abc", 3, &abcSize);
  EXPECT_EQ(one.right, abcSize.cx) << "the prefix mark takes no room";
  SIZE kanji;
  GetTextExtentPoint32W(m.dc, u"\u7DE8\u96C6", 2, &kanji);
  // Two full-width glyphs at a character height of 11 pixels make 22.
  EXPECT_EQ(kanji.cx, 22) << "Japanese text in a Western face takes the linked Japanese face's full-width glyphs";
  // So at sizes above those drawing renders, which are measured at their
  // own size: a watermark of 600 pixels a character.
  HFONT large = Font(u"Arial", -600);
  HGDIOBJ before = SelectObject(m.dc, large);
  GetTextExtentPoint32W(m.dc, u"\u7DE8\u96C6", 2, &kanji);
  EXPECT_EQ(kanji.cx, 1200) << "the linked face's full-width glyphs at the font's own size";
  SelectObject(m.dc, before);
  DeleteObject(large);
  std::vector<std::pair<std::string, DWORD>> faces;
  LOGFONTW any{};
  // The zeroed structure would stand for ANSI_CHARSET and limit the list to faces of that
  // character set.
  any.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(m.dc, &any, CollectFaces, reinterpret_cast<LPARAM>(&faces), 0);
  EXPECT_NE(std::find(faces.begin(), faces.end(), std::pair<std::string, DWORD>{"Times New Roman", TRUETYPE_FONTTYPE}),
            faces.end());
  EXPECT_NE(std::find(faces.begin(), faces.end(), std::pair<std::string, DWORD>{"MS Sans Serif", RASTER_FONTTYPE}),
            faces.end());
  // MemDC puts back only its bitmap, so the test must take its own fonts out of the DC before
  // deleting them.
  SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  DeleteObject(raster);
}

TEST_F(Display, DrawingCallsCanBeRecorded) {
  MemDC m(50, 20);
  VlmGdiRecord(TRUE);
  TextOutW(m.dc, 2, 3, u"Hi", 2);
  RECT r{0, 0, 5, 5};
  FillRect(m.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  BitBlt(m.dc, 0, 0, 4, 4, m.dc, 1, 1, SRCINVERT);
  VlmGdiRecord(FALSE);
  char text[256];
  VlmGdiRecordText(text, sizeof text);
  // One line for each call in call order, with the rectangle, colour or sizes it was given. The
  // last number is the value of SRCINVERT in hexadecimal.
  EXPECT_STREQ(text, "TextOutW 2,3 \"Hi\"\nFillRect 0,0,5,5 #000000\nBitBlt 0,0 4x4 <- 1,1 rop=660046\n");
}

// Takes a pixel's first three bytes and ignores the fourth. All channels have the same limit, so
// their order does not matter.
bool Dark(const BYTE* p) { return p[0] < 96 && p[1] < 96 && p[2] < 96; }

TEST_F(Display, APictureKeepsEachControlsTextAndFrameInItsRectangle) {
  DlgTemplate t(false, WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE, 0, 0, 160, 60);
  t.Title(u"Picture").Font(8, u"MS Shell Dlg");
  t.Item(vlmtest::kStatic, 100, u"Hello there", SS_LEFT | WS_VISIBLE, 10, 10, 60, 10);
  t.Item(vlmtest::kButton, IDOK, u"OK", BS_PUSHBUTTON | WS_VISIBLE, 100, 35, 50, 14);
  HWND d = Dialog(t);
  SIZE size;
  // Called without a buffer, this yields just the size; the second call then fills a buffer of
  // four bytes a pixel.
  ASSERT_TRUE(VlmPaintWindowPixels(d, nullptr, 0, &size));
  std::vector<BYTE> px(size_t(size.cx) * size_t(size.cy) * 4);
  ASSERT_TRUE(VlmPaintWindowPixels(d, px.data(), DWORD(px.size()), &size));
  RECT dr;
  GetWindowRect(d, &dr);
  // The picture starts at the window's top-left corner, caption and frame included, with rows from
  // the top down and no padding between them.
  auto at = [&](LONG x, LONG y) { return px.data() + (size_t(y) * size_t(size.cx) + size_t(x)) * 4; };
  auto inWindow = [&](HWND w) {
    // Window rectangles are in screen coordinates; subtracting the dialog's corner turns them into
    // picture coordinates.
    RECT r;
    GetWindowRect(w, &r);
    OffsetRect(&r, -dr.left, -dr.top);
    return r;
  };
  // The static's text: dark pixels inside its rectangle, none in the client outside the controls.
  RECT st = inWindow(GetDlgItem(d, 100)), ok = inWindow(GetDlgItem(d, IDOK));
  RECT client;
  GetClientRect(d, &client);
  POINT origin{0, 0};
  ClientToScreen(d, &origin);
  int inside = 0, stray = 0;
  // Only the client area is scanned, since the caption's text and the frame would otherwise count
  // as stray. Dark pixels in the button's rectangle are left out of both counts.
  for (LONG y = origin.y - dr.top; y < origin.y - dr.top + client.bottom; ++y) {
    for (LONG x = origin.x - dr.left; x < origin.x - dr.left + client.right; ++x) {
      POINT p{x, y};
      bool dark = Dark(at(x, y));
      if (PtInRect(&st, p)) inside += dark;
      else if (!PtInRect(&ok, p)) stray += dark;
    }
  }
  EXPECT_GT(inside, 20) << "the static's text was drawn";
  EXPECT_EQ(stray, 0) << "no text outside the controls";
  // The button's raised frame: light top-left, dark bottom-right, face between.
  const BYTE* topLeft = at(ok.left, ok.top);
  // The right and bottom of a rectangle are exclusive, so the last pixel drawn is one less on each
  // axis.
  const BYTE* bottomRight = at(ok.right - 1, ok.bottom - 1);
  // Pixels are stored blue, green, red, so the indexes run backwards to suit RGB.
  EXPECT_EQ(RGB(topLeft[2], topLeft[1], topLeft[0]), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(RGB(bottomRight[2], bottomRight[1], bottomRight[0]), GetSysColor(COLOR_3DDKSHADOW));
  // Three pixels in is past the lines of the raised frame and still clear of the centred label.
  const BYTE* face = at(ok.left + 3, ok.top + 3);
  EXPECT_EQ(RGB(face[2], face[1], face[0]), GetSysColor(COLOR_BTNFACE));
  // The caption bar.
  const BYTE* cap = at(10, 5);
  EXPECT_EQ(RGB(cap[2], cap[1], cap[0]), GetSysColor(COLOR_ACTIVECAPTION));

  vlmtest::TempDir dir;
  std::u16string path = vlmtest::U16(dir.file("dialog.png"));
  ASSERT_TRUE(VlmSaveWindowPng(d, path.c_str())) << GetLastError();
  FILE* f = std::fopen(dir.file("dialog.png").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8] = {};
  EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
  std::fclose(f);
  EXPECT_EQ(std::memcmp(sig, "\x89PNG\r\n\x1a\n", 8), 0);
}

// An owner-drawn button is drawn by its owner, through WM_DRAWITEM.
INT_PTR CALLBACK OwnerDrawProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    Log().push_back("draw " + std::to_string(di->CtlID) + " type " + std::to_string(di->CtlType));
    HBRUSH b = CreateSolidBrush(RGB(10, 200, 30));
    FillRect(di->hDC, &di->rcItem, b);
    DeleteObject(b);
    return TRUE;
  }
  // TRUE for WM_INITDIALOG lets the system set the initial focus; FALSE for the rest leaves them
  // to default handling.
  return message == WM_INITDIALOG;
}

TEST_F(Display, OwnerDrawnControlsAreDrawnByTheirOwner) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 100, 40);
  t.Item(vlmtest::kButton, 55, u"", BS_OWNERDRAW | WS_VISIBLE, 10, 10, 20, 10);
  HWND d = Dialog(t, OwnerDrawProc);
  // Drops whatever was logged while the dialog was being created, so that the log holds only what
  // painting the picture causes.
  Log().clear();
  SIZE size;
  std::vector<BYTE> px(200 * 100 * 4);
  ASSERT_TRUE(VlmPaintWindowPixels(d, px.data(), DWORD(px.size()), &size));
  // Exactly one request is expected, and type 4 is ODT_BUTTON.
  EXPECT_EQ(Log(), (std::vector<std::string>{"draw 55 type 4"}));
  RECT r;
  GetWindowRect(GetDlgItem(d, 55), &r);
  RECT dr;
  GetWindowRect(d, &dr);
  // The row stride is the width the call reported, not the 200 used to size the buffer. Two pixels
  // in from the corner lies well inside the filled rectangle.
  const BYTE* p = px.data() + (size_t(r.top - dr.top + 2) * size_t(size.cx) + size_t(r.left - dr.left + 2)) * 4;
  EXPECT_EQ(RGB(p[2], p[1], p[0]), RGB(10, 200, 30));
}

}  // namespace

namespace {

using namespace winsys;

// Even at one pixel for each dialog unit, 32767 x 32767 pixels of four bytes would take
// 4,294,705,156 bytes. The window itself must still be created; only its picture is refused, and
// that already when just the size is asked for.
TEST_F(Display, AWindowTooLargeForAnySurfaceHasNoPicture) {
  vlmtest::DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 32767, 32767);
  HWND d = Dialog(t);
  ASSERT_NE(d, nullptr);
  SIZE size;
  EXPECT_FALSE(VlmPaintWindowPixels(d, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
}

}  // namespace
