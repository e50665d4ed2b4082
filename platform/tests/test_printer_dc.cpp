// An application's GDI calls on a printer DC and the driver hooks they reach,
// with the objects the engine hands over, through a rendering core that
// records each call (recording_core.cpp).
#include <vlmplat/gdifont.h>
#include <vlmplat/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "test_driver.h"
#include "testsupport/sysroot.h"

namespace {

// One text line for each hook call, in the order the driver made them.
std::vector<std::string> g_calls;

}  // namespace

// The recording core calls this from its own module, so it is exported and stands outside the
// unnamed namespaces. The line is copied, and its buffer may be used again afterwards.
VLM_EXPORT void PrinterDcTestRecord(const char* line) { g_calls.push_back(line); }

namespace {

// One row of a table test: draw runs inside an open page, and calls are the exact lines it must
// leave, in order. An empty list means that the driver must see no drawing at all.
struct Case {
  const char* name;
  std::function<void(HDC)> draw;
  std::vector<std::string> calls;
};

// Installs the recording driver with one printer in a fresh root and turns drawing into text
// lines. A test opens a page, draws, closes it with Finish and then compares what Drawn returns.
// The two switches of the core, for bands and for clip ids, change how calls are played or
// written.
class PrinterDcHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The driver has to be there before a printer can name it, and the printer before Page can
    // open a DC on it.
    ASSERT_TRUE(spoolertest::InstallDriver(u"Recorder", VLMTEST_RECORDING_CORE_DIR));
    VlmPrinterSetup setup{u"Rec", u"Recorder", u"IP_192.0.2.10", PRINTER_ATTRIBUTE_LOCAL};
    ASSERT_TRUE(VlmAddPrinter(&setup));
    // This reference keeps the core loaded, so the two function pointers taken from it stay valid
    // until TearDown.
    core_ = LoadLibraryW(VLMTEST_RECORDING_CORE_DIR u"/QXDRV.DLL");
    ASSERT_NE(core_, nullptr);
    bands_ = reinterpret_cast<void (*)(int)>(reinterpret_cast<void*>(GetProcAddress(core_, "VlmRecordingCoreBands")));
    ASSERT_NE(bands_, nullptr);
    clipIds_ =
        reinterpret_cast<void (*)(int)>(reinterpret_cast<void*>(GetProcAddress(core_, "VlmRecordingCoreClipIds")));
    ASSERT_NE(clipIds_, nullptr);
    // Whatever the setup may have recorded is dropped here.
    g_calls.clear();
  }
  // The switches go back to 0 while the core is still held. After FreeLibrary the two pointers may
  // lead nowhere.
  void TearDown() override {
    bands_(0);
    clipIds_(0);
    FreeLibrary(core_);
  }

  // A DC inside its first page.
  HDC Page() {
    // Checks with EXPECT because ASSERT cannot be used in a function that returns a value. A DC
    // that could not be made therefore comes back as null, and the test goes on with it.
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    HDC dc = CreateDCW(u"WINSPOOL", u"Rec", nullptr, &mode);
    EXPECT_NE(dc, nullptr);
    DOCINFOW doc{sizeof doc, u"Hooks", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &doc), 0);
    EXPECT_GT(StartPage(dc), 0);
    return dc;
  }
  // Ends page, document and DC in the order they were opened. The calls are compared after this,
  // since a banding surface plays the page's drawing only as the page ends.
  static void Finish(HDC dc) {
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
  }
  // Each case on a page of its own: the drawing calls it makes.
  template <size_t N>
  void Run(const Case (&cases)[N]) {
    // The record is emptied before each page, so a case cannot see lines of the one before, and a
    // mismatch is reported under the case's name.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      g_calls.clear();
      HDC dc = Page();
      c.draw(dc);
      Finish(dc);
      EXPECT_EQ(Drawn(), c.calls);
    }
  }
  // The drawing calls only (not the fonts' ends).
  static std::vector<std::string> Drawn() {
    // Drops the lines that tell of a font's release, whose timing is no part of what the drawing
    // tests compare. The band test looks for that line in g_calls itself.
    std::vector<std::string> out;
    for (const std::string& c : g_calls)
      if (c != "DestroyFont") out.push_back(c);
    return out;
  }

  vlmtest::TempSysRoot root_;
  HMODULE core_ = nullptr;
  void (*bands_)(int) = nullptr;
  void (*clipIds_)(int) = nullptr;  // clips recorded with their ids, numbered afresh
};

}  // namespace


// A negative height asks for that em size, so -100 shows as em=100. The escapement is in tenths of
// a degree: 900 shows as turn=90. The name is copied without its terminator into a zeroed field of
// 32 characters, so it may have 31 at most.
HFONT Font(int height, int escapement, const char16_t* face, BYTE charSet = DEFAULT_CHARSET) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfWeight = 400;
  lf.lfCharSet = charSet;
  std::u16string name = face;
  std::copy(name.begin(), name.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// Windows takes a world transform only in the advanced mode, so the mode has to be set first. The
// matrix is a copy, which lets callers pass a temporary.
void Advanced(HDC dc, XFORM m) {
  SetGraphicsMode(dc, GM_ADVANCED);
  SetWorldTransform(dc, &m);
}

TEST_F(PrinterDcHooks, TextReachesDrvTextOut) {
  // In the lines, "at" is the start of the baseline in device pixels, and fore and a solid brush
  // are COLORREF values with blue in the highest byte, so red shows as 0000FF. The mix is D0D when
  // the background is opaque and B0D when it is transparent.
  const Case cases[] = {
      {"opaque box at the top-left reference point",
       [](HDC dc) {
         // The default reference point is the top left of the text, but the hook gets the
         // baseline: 93 pixels lower for this face at em 100, so y 400 becomes 493.
         SelectObject(dc, Font(-100, 0, u"DejaVu Sans"));
         TextOutW(dc, 300, 400, u"Hello", 5);
       },
       {"TextOut \"DejaVu Sans\" n=5 at=300,493 em=100 turn=0 fore=000000 opaque=300,400,554,517 mix=D0D cp=1252 "
        "clip=T(300,400,554,517)"}},
      {"transparent, turned, on the baseline, in red",
       [](HDC dc) {
         // With baseline alignment the reference point goes through unchanged. Turned by 90
         // degrees the text runs upwards, so its clip reaches up from y 401 to 262.
         SelectObject(dc, Font(-100, 900, u"DejaVu Sans"));
         SetBkMode(dc, TRANSPARENT);
         SetTextAlign(dc, TA_BASELINE);
         SetTextColor(dc, RGB(255, 0, 0));
         TextOutW(dc, 300, 400, u"Up", 2);
       },
       {"TextOut \"DejaVu Sans\" n=2 at=300,400 em=100 turn=90 fore=0000FF opaque=none mix=B0D cp=1252 "
        "clip=T(207,262,393,401)"}},
      {"the world transform scales the font and moves the origin",
       [](HDC dc) {
         SelectObject(dc, Font(-50, 0, u"DejaVu Serif"));
         SetBkMode(dc, TRANSPARENT);
         SetTextAlign(dc, TA_BASELINE);
         // A point (x, y) goes to (2x + 1000, 2y + 10), so (100, 200) becomes (1200, 410), and the
         // em of 50 doubles to 100.
         Advanced(dc, XFORM{2, 0, 0, 2, 1000, 10});
         TextOutW(dc, 100, 200, u"x", 1);
       },
       {"TextOut \"DejaVu Serif\" n=1 at=1200,410 em=100 turn=0 fore=000000 opaque=none mix=B0D cp=1252 "
        "clip=T(1200,317,1257,434)"}},
      {"an unknown face prints in the display's face for it; symbol text keeps its code page",
       [](HDC dc) {
         // At em 40 the baseline lies 38 pixels below the top, hence y 58 for text placed at 20.
         // Code page 42 is the one Windows keeps for symbol fonts.
         SetBkMode(dc, TRANSPARENT);
         SelectObject(dc, Font(-40, 0, u"No Such Face"));
         TextOutW(dc, 10, 20, u"a", 1);
         SelectObject(dc, Font(-40, 0, u"Symbol", SYMBOL_CHARSET));
         TextOutW(dc, 10, 20, u"a", 1);
       },
       {"TextOut \"DejaVu Sans\" n=1 at=10,58 em=40 turn=0 fore=000000 opaque=none mix=B0D cp=1252 clip=T(10,20,35,68)",
        "TextOut \"Symbol\" n=1 at=10,58 em=40 turn=0 fore=000000 opaque=none mix=B0D cp=42 clip=T(10,20,37,68)"}},
      {"ETO_OPAQUE and ETO_CLIPPED: the rectangle is the box and the clip; without text the box is filled",
       [](HDC dc) {
         SelectObject(dc, Font(-100, 0, u"DejaVu Sans"));
         // With ETO_CLIPPED this rectangle is handed over as the clip itself, marked R. In the
         // second call it is just a box to fill, so the clip is trivial, marked T.
         const RECT box{250, 300, 600, 500};
         const INT dx[3] = {100, 100, 100};
         ExtTextOutW(dc, 300, 400, ETO_OPAQUE | ETO_CLIPPED, &box, u"abc", 3, dx);
         // The box is filled with the background colour through a pattern copy. Blue shows as
         // FF0000 because the brush is written as a COLORREF.
         SetBkColor(dc, RGB(0, 0, 255));
         EXPECT_TRUE(ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr));  // the box alone
       },
       {"TextOut \"DejaVu Sans\" n=3 at=300,493 em=100 turn=0 fore=000000 opaque=250,300,600,500 mix=D0D cp=1252 "
        "clip=R(250,300,600,500)",
        "BitBlt src=none dest=250,300,600,500 rop=F0F0 brush=FF0000 clip=T(250,300,600,500)"}},
      {"characters the face lacks come from the linked Japanese face, each stretch a run of its own",
       [](HDC dc) {
         SelectObject(dc, Font(-100, 0, u"DejaVu Sans"));
         SetBkMode(dc, TRANSPARENT);
         SetTextAlign(dc, TA_BASELINE);
         // Five characters become runs of 1, 2 and 2, since the space and B are again in the first
         // face. Each run starts where the last one ended: 300, then 368 after the A, then 568
         // after two characters of 100. All share the baseline at 400, and the linked face brings
         // code page 932.
         TextOutW(dc, 300, 400, u"A\u6A5F\u5BC6 B", 5);
       },
       {"TextOut \"DejaVu Sans\" n=1 at=300,400 em=100 turn=0 fore=000000 opaque=none mix=B0D cp=1252 "
        "clip=T(300,307,369,424)",
        "TextOut \"IPAPGothic\" n=2 at=368,400 em=100 turn=0 fore=000000 opaque=none mix=B0D cp=932 "
        "clip=T(368,312,568,420)",
        "TextOut \"DejaVu Sans\" n=2 at=568,400 em=100 turn=0 fore=000000 opaque=none mix=B0D cp=1252 "
        "clip=T(568,307,669,424)"}},
      {"a run all of characters the face lacks is drawn in the linked face, as are its characters placed by the "
       "application",
       [](HDC dc) {
         SelectObject(dc, Font(-100, 0, u"DejaVu Sans"));
         SetBkMode(dc, TRANSPARENT);
         SetTextAlign(dc, TA_BASELINE);
         TextOutW(dc, 300, 400, u"\u6A5F\u5BC6", 2);
         // Each entry is the step from one character to the next. In the last call the linked face
         // therefore starts at 300 + 150 = 450, not where the A's own width would put it.
         const INT dx[3] = {150, 150, 150};
         ExtTextOutW(dc, 300, 600, 0, nullptr, u"\u6A5F\u5BC6", 2, dx);
         ExtTextOutW(dc, 300, 800, 0, nullptr, u"A\u6A5F", 2, dx);
       },
       {"TextOut \"IPAPGothic\" n=2 at=300,400 em=100 turn=0 fore=000000 opaque=none mix=B0D cp=932 "
        "clip=T(300,312,500,420)",
        "TextOut \"IPAPGothic\" n=2 at=300,600 em=100 turn=0 fore=000000 opaque=none mix=B0D cp=932 "
        "clip=T(300,512,500,620)",
        "TextOut \"DejaVu Sans\" n=1 at=300,800 em=100 turn=0 fore=000000 opaque=none mix=B0D cp=1252 "
        "clip=T(300,707,369,824)",
        "TextOut \"IPAPGothic\" n=1 at=450,800 em=100 turn=0 fore=000000 opaque=none mix=B0D cp=932 "
        "clip=T(450,712,550,820)"}},
      {"in a path bracket text becomes outlines of the path",
       [](HDC dc) {
         SelectObject(dc, Font(-100, 0, u"DejaVu Sans"));
         // Text inside the bracket only adds to the path, and the one recorded call comes from
         // FillPath. The letter has an outer and an inner outline, so figs=2/2 counts two figures,
         // both closed. The clip is the bounds widened by a pixel, with right and bottom
         // exclusive: 305 gives 304 and 373 gives 375.
         BeginPath(dc);
         TextOutW(dc, 300, 400, u"O", 1);
         EndPath(dc);
         FillPath(dc);
       },
       {"FillPath 305,418,373,494 figs=2/2 brush=FFFFFF clip=T(304,417,375,496)"}},
      {"... and a character the face lacks becomes the outline of the linked face's glyph",
       [](HDC dc) {
         SelectObject(dc, Font(-100, 0, u"DejaVu Sans"));
         BeginPath(dc);
         TextOutW(dc, 300, 400, u"\u6A5F", 1);
         EndPath(dc);
         FillPath(dc);
       },
       {"FillPath 302,410,394,501 figs=4/4 brush=FFFFFF clip=T(301,409,396,503)"}},
  };
  Run(cases);
}

// The outline metrics of a printer DC's font are those the display gives the
// same font: a face with a bold file of its own has a bold box of its own.
TEST_F(PrinterDcHooks, OutlineMetricsOfThePrinterDcsFont) {
  HDC dc = Page();
  // Selects a font of the given weight, reads its metrics and puts the old font back, so the DC is
  // left as it was found.
  auto box = [](HDC on, LONG weight) {
    LOGFONTW lf{};
    lf.lfHeight = -400;
    lf.lfWeight = weight;
    // Twelve characters are the eleven of the name and its terminator.
    std::copy_n(u"DejaVu Sans", 12, lf.lfFaceName);
    HGDIOBJ old = SelectObject(on, CreateFontIndirectW(&lf));
    OUTLINETEXTMETRICW o{};
    // Without a buffer the call returns the size with the names that follow the structure. With
    // room for the structure alone it fills that and returns its size.
    const UINT whole = GetOutlineTextMetricsW(on, 0, nullptr), got = GetOutlineTextMetricsW(on, sizeof o, &o);
    // SelectObject hands back the test's font as it puts the old one in, so the font is no longer
    // selected when it is deleted.
    DeleteObject(SelectObject(on, old));
    EXPECT_GT(whole, UINT(sizeof o));
    EXPECT_EQ(got, UINT(sizeof o));
    return o.otmrcFontBox;
  };
  HDC display = GetDC(nullptr);
  for (LONG weight : {400, 700}) {
    const RECT printer = box(dc, weight), screen = box(display, weight);
    EXPECT_EQ(std::tie(printer.left, printer.top, printer.right, printer.bottom),
              std::tie(screen.left, screen.top, screen.right, screen.bottom));
  }
  // Without this the comparison above would also hold if the weight were ignored on both DCs.
  EXPECT_NE(box(dc, 400).right, box(dc, 700).right);
  ReleaseDC(nullptr, display);
  Finish(dc);
}

// A 2 x 2 DIB of `bits` per pixel whose top-left pixel is RGB(0x12, 0x34,
// 0x56) and the others white, top-down or bottom-up (with a colour table
// whose entry 1 is the top-left colour for indexed formats).
struct Dib {
  // Header and colour table in one block, as BITMAPINFO wants them. The bytes are aligned well
  // enough for the cast because they come from the heap.
  std::vector<BYTE> header;
  std::vector<BYTE> bits;
  // The pointer leads into header, so it is good while this object lives and header is not
  // resized.
  const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
};

Dib MakeDib(WORD bpp, bool topDown) {
  Dib d;
  // Indexed formats get a full table, for example 256 entries at 8 bits, which is also what the 0
  // in biClrUsed stands for. The 24 and 32 bit formats have none.
  const ULONG colours = bpp <= 8 ? 1u << bpp : 0;
  d.header.assign(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD), 0);
  // A negative height marks a top-down picture.
  BITMAPINFOHEADER h{sizeof h, 2, topDown ? -2 : 2, 1, bpp, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(d.header.data(), &h, sizeof h);
  auto* table = reinterpret_cast<RGBQUAD*>(d.header.data() + sizeof h);
  // Entry 0 is white too, so the zeroed pixels of an indexed picture are white without being set.
  for (ULONG i = 0; i < colours; ++i) table[i] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
  // The members of RGBQUAD run blue, green, red, so this is the colour that the core writes red
  // first as 123456.
  if (colours) table[1] = RGBQUAD{0x56, 0x34, 0x12, 0};
  // Rows are padded to four bytes: two pixels of 1 bit take (2 + 31) / 32 * 4 = 4 bytes, two of 24
  // bits take (48 + 31) / 32 * 4 = 8.
  const size_t stride = (2 * bpp + 31) / 32 * 4;
  d.bits.assign(stride * 2, 0);
  // The top row is the first in memory of a top-down DIB, the last of a bottom-up one.
  BYTE* top = d.bits.data() + (topDown ? 0 : stride);
  switch (bpp) {
    // The leftmost pixel sits in the highest bits of a byte, so index 1 is 0x80 at one bit and
    // 0x10 at four.
    case 1: top[0] = 0x80; break;
    case 4: top[0] = 0x10; break;
    case 8: top[0] = 1; break;
    default: {
      const size_t px = bpp / 8;
      // Whitens the pixels alone and leaves the padding at 0, then the top-left pixel gets its
      // colour in the order blue, green, red.
      for (size_t row = 0; row < 2; ++row)
        for (size_t x = 0; x < 2; ++x) std::memset(d.bits.data() + row * stride + x * px, 0xFF, px);
      top[0] = 0x56, top[1] = 0x34, top[2] = 0x12;
    }
  }
  return d;
}

TEST_F(PrinterDcHooks, DibsOfEveryFormatReachTheBlitHooks) {
  for (WORD bpp : {1, 4, 8, 24, 32})
    for (bool topDown : {true, false}) {
      SCOPED_TRACE(std::to_string(bpp) + (topDown ? " top-down" : " bottom-up"));
      g_calls.clear();
      const Dib dib = MakeDib(bpp, topDown);
      HDC dc = Page();
      // Source and destination are both 2 x 2, so the plain copy hook is reached and not a
      // stretching one. The result is the number of scan lines taken.
      EXPECT_EQ(StretchDIBits(dc, 100, 200, 2, 2, 0, 0, 2, 2, dib.bits.data(), dib.info(), DIB_RGB_COLORS, SRCCOPY), 2);
      // The bottom-left pixel (white) of the DIB: its source row counts from the bottom.
      EXPECT_EQ(SetDIBitsToDevice(dc, 10, 10, 1, 1, 0, topDown ? 1 : 0, 0, 2, dib.bits.data(), dib.info(), DIB_RGB_COLORS), 2);
      // The lines must be the same for both row orders: px is the pixel at the source position
      // after the order of the rows has been taken into account.
      const std::string src = std::to_string(bpp) + ":2x2 px=";
      std::vector<std::string> expected = {"CopyBits src=" + src + "123456 dest=100,200,102,202 clip=T(100,200,102,202)",
                                           "CopyBits src=" + src + "FFFFFF dest=10,10,11,11 clip=T(10,10,11,11)"};
      if (!topDown) {
        // The upper band alone (scan 1 from the bottom): one row is read, and
        // it is the upper row of the picture.
        const size_t stride = dib.bits.size() / 2;
        // In a bottom-up picture the upper row comes last in memory, so the second half of the
        // bytes is the upper row.
        const std::vector<BYTE> upper(dib.bits.begin() + ptrdiff_t(stride), dib.bits.end());
        // One scan of a 2 x 2 picture is handed over, and the row lands where it belongs in the
        // whole: scan 1 from the bottom is the top row, so it goes to y 60 to 61.
        EXPECT_EQ(SetDIBitsToDevice(dc, 50, 60, 2, 2, 0, 0, 1, 1, upper.data(), dib.info(), DIB_RGB_COLORS), 1);
        expected.push_back("CopyBits src=" + std::to_string(bpp) + ":2x1 px=123456 dest=50,60,52,61 clip=T(50,60,52,61)");
      }
      Finish(dc);
      EXPECT_EQ(Drawn(), expected);
    }
}

TEST_F(PrinterDcHooks, BlitsKeepTheirRasterOperationsAndTheWorldTransform) {
  const Dib dib = MakeDib(24, false);
  // Draws the whole 2 x 2 picture, so the width and height alone decide whether it is a copy or a
  // stretch.
  auto dibits = [&](HDC dc, int x, int y, int w, int h, DWORD rop) {
    return StretchDIBits(dc, x, y, w, h, 0, 0, 2, 2, dib.bits.data(), dib.info(), DIB_RGB_COLORS, rop);
  };
  // A raster operation is written as two equal bytes, and a brush is named only when the operation
  // uses one. Mode 1 is the stretch mode a DC starts with, and HALFTONE is 4.
  const Case cases[] = {
      {"stretched in the DC's stretch mode", [&](HDC dc) { dibits(dc, 0, 0, 20, 10, SRCCOPY); },
       {"StretchBlt src=24:2x2 px=123456 dest=0,0,20,10 from=0,0,2,2 mode=1 clip=T(0,0,20,10)"}},
      {"halftone, mirrored by a negative width",
       [&](HDC dc) {
         SetStretchBltMode(dc, HALFTONE);
         // The negative width keeps the edges of the destination reversed, 20 to 0, which tells
         // the driver to mirror. The clip has its edges in order, 0 to 20.
         dibits(dc, 20, 0, -20, 10, SRCCOPY);
       },
       {"StretchBlt src=24:2x2 px=123456 dest=20,0,0,10 from=0,0,2,2 mode=4 clip=T(0,0,20,10)"}},
      {"another raster operation: DrvBitBlt or DrvStretchBltROP with the brush",
       [&](HDC dc) {
         SelectObject(dc, GetStockObject(BLACK_BRUSH));
         // This inversion ignores the brush, so none is passed. The next call mixes the brush in
         // and also stretches, which takes the hook that can do both.
         dibits(dc, 0, 0, 2, 2, SRCINVERT);
         dibits(dc, 0, 0, 4, 4, MERGECOPY);
       },
       {"BitBlt src=24:2x2 px=123456 dest=0,0,2,2 rop=6666 brush=none clip=T(0,0,2,2)",
        "StretchBltROP src=24:2x2 px=123456 dest=0,0,4,4 from=0,0,2,2 mode=1 rop=C0C0 brush=0 clip=T(0,0,4,4)"}},
      {"PatBlt and a source-less raster operation of StretchDIBits",
       [&](HDC dc) {
         SelectObject(dc, GetStockObject(GRAY_BRUSH));
         PatBlt(dc, 10, 10, 30, 20, PATCOPY);
         // Negative sizes of PatBlt are put in order instead: from (40, 30) back by 30 and 20 is
         // the same box, 10,10 to 40,30.
         PatBlt(dc, 40, 30, -30, -20, DSTINVERT);
         // The operation needs no source, so the picture is dropped and the call arrives as a
         // plain fill.
         dibits(dc, 0, 0, 5, 5, WHITENESS);
         // PatBlt has no source to offer, so an operation that needs one is refused.
         EXPECT_FALSE(PatBlt(dc, 0, 0, 5, 5, SRCCOPY));
       },
       {"BitBlt src=none dest=10,10,40,30 rop=F0F0 brush=808080 clip=T(10,10,40,30)",
        "BitBlt src=none dest=10,10,40,30 rop=5555 brush=none clip=T(10,10,40,30)",
        "BitBlt src=none dest=0,0,5,5 rop=FFFF brush=none clip=T(0,0,5,5)"}},
      {"the world transform scales and moves the destination; a turning one is refused",
       [&](HDC dc) {
         // A point goes to (3x + 100, 2y + 50), so (10, 10) becomes (130, 70) and the size 2 x 2
         // becomes 6 x 4.
         Advanced(dc, XFORM{3, 0, 0, 2, 100, 50});
         dibits(dc, 10, 10, 2, 2, SRCCOPY);
         // This matrix turns by 90 degrees. The blit answers 0 and reaches no hook, so the case
         // expects just the one line of the scaled blit.
         Advanced(dc, XFORM{0, 1, -1, 0, 0, 0});
         EXPECT_EQ(dibits(dc, 10, 10, 2, 2, SRCCOPY), 0);
         EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
       },
       {"StretchBlt src=24:2x2 px=123456 dest=130,70,136,74 from=0,0,2,2 mode=1 clip=T(130,70,136,74)"}},
      {"a memory DC's bitmap: colour as it is, monochrome in the text and background colours",
       [&](HDC dc) {
         HDC mem = CreateCompatibleDC(nullptr);
         const DWORD pixels[4] = {0x123456, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
         HBITMAP colour = CreateBitmap(2, 2, 1, 32, pixels);
         HGDIOBJ old = SelectObject(mem, colour);
         BitBlt(dc, 5, 5, 2, 2, mem, 0, 0, SRCCOPY);
         // Rows of a monochrome bitmap are padded to two bytes. A 0 bit takes the text colour and
         // a 1 bit the background colour of the DC drawn on, which is why the colour is set on dc
         // and not on mem.
         const BYTE mono[4] = {0x40, 0, 0, 0};  // 0 1 / 0 0: the top-left pixel is a 0 bit
         HBITMAP bits = CreateBitmap(2, 2, 1, 1, mono);
         SelectObject(mem, bits);
         SetTextColor(dc, RGB(0x12, 0x34, 0x56));
         StretchBlt(dc, 0, 0, 8, 8, mem, 0, 0, 2, 2, SRCCOPY);
         // The old bitmap goes back in first, so neither of the test's bitmaps is selected when it
         // is deleted.
         SelectObject(mem, old);
         DeleteObject(colour);
         DeleteObject(bits);
         DeleteDC(mem);
       },
       {"CopyBits src=32:2x2 px=123456 dest=5,5,7,7 clip=T(5,5,7,7)",
        "StretchBlt src=1:2x2 px=123456 dest=0,0,8,8 from=0,0,2,2 mode=1 clip=T(0,0,8,8)"}},
  };
  Run(cases);
}

// A broken or foreign DIB is refused before the driver sees it.
TEST_F(PrinterDcHooks, BadDibsAreRefused) {
  // The picture starts out valid. Each step spoils one thing and then puts it right, so that a
  // refusal has a single cause.
  Dib dib = MakeDib(8, false);
  HDC dc = Page();
  auto header = [&]() { return reinterpret_cast<BITMAPINFOHEADER*>(dib.header.data()); };
  auto draw = [&](int srcX) {
    return StretchDIBits(dc, 0, 0, 2, 2, srcX, 0, 2, 2, dib.bits.data(), dib.info(), DIB_RGB_COLORS, SRCCOPY);
  };
  // Two columns from column 1 would need a third, and the picture has two.
  EXPECT_EQ(draw(1), 0);  // the source reaches past the picture
  // At 8 bits a colour table can have 256 entries at most.
  header()->biClrUsed = 300;
  EXPECT_EQ(draw(0), 0);
  header()->biClrUsed = 0;
  header()->biBitCount = 16;
  EXPECT_EQ(draw(0), 0);
  header()->biBitCount = 8;
  header()->biCompression = 1;
  EXPECT_EQ(draw(0), 0);
  header()->biCompression = BI_RGB;
  // No header is that long: its colour table would lie past what was given.
  header()->biSize = 0x10000;
  EXPECT_EQ(draw(0), 0);
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 2, 1, 0, 0, 0, 1, dib.bits.data(), dib.info(), DIB_RGB_COLORS), 0);
  // The header's size has to be right again, or the huge picture below would be refused for the
  // wrong reason.
  header()->biSize = sizeof(BITMAPINFOHEADER);
  header()->biWidth = 0x7FFFFFFF;
  header()->biHeight = 0x7FFFFFFF;
  EXPECT_EQ(draw(0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, nullptr, dib.info(), DIB_RGB_COLORS, SRCCOPY), 0);
  Finish(dc);
  EXPECT_TRUE(Drawn().empty());
}

// A stretch onto a destination without width or height covers nothing: it
// draws nothing and succeeds, answering the source's scan lines as GDI does
// (a height of 0 once answered 0, which is failure).
TEST_F(PrinterDcHooks, DibsOntoAnEmptyDestinationDrawNothingAndSucceed) {
  const Dib dib = MakeDib(24, true);
  HDC dc = Page();
  // Emptied after the page is open, so that what is checked at the end comes from the stretches
  // alone.
  g_calls.clear();
  const struct {
    int width, height;
  } empty[] = {{0, 2}, {2, 0}, {0, 0}};
  for (const auto& e : empty) {
    SCOPED_TRACE(std::to_string(e.width) + " x " + std::to_string(e.height));
    EXPECT_EQ(StretchDIBits(dc, 100, 200, e.width, e.height, 0, 0, 2, 2, dib.bits.data(), dib.info(), DIB_RGB_COLORS,
                            SRCCOPY),
              2);
  }
  Finish(dc);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(PrinterDcHooks, EveryHookGetsTheClipOfTheDC) {
  // A box larger than the clips used below, so the recorded clip shows the region itself and not
  // the bounds of the drawing.
  auto box = [](HDC dc) { EXPECT_TRUE(PatBlt(dc, 0, 0, 1000, 1000, BLACKNESS)); };
  // The letter before a clip tells its kind: T for trivial, where the rectangle is just the
  // drawing's bounds, R for one rectangle that really cuts, and C for several, listed in the
  // brackets.
  const Case cases[] = {
      {"no clip: trivial on the surface, the surface's part where the drawing crosses its edge",
       [&](HDC dc) {
         EXPECT_TRUE(PatBlt(dc, 10, 20, 30, 40, BLACKNESS));
         // The surface begins at x 0 and ends at y 6600, so the box from (-10, 6590) to (90, 6690)
         // keeps its own bounds and gets the clip 0,6590,90,6600.
         EXPECT_TRUE(PatBlt(dc, -10, 6590, 100, 100, BLACKNESS));
         EXPECT_TRUE(PatBlt(dc, -100, 0, 50, 50, BLACKNESS));  // off the page: no call, no failure
       },
       {"BitBlt src=none dest=10,20,40,60 rop=0 brush=none clip=T(10,20,40,60)",
        "BitBlt src=none dest=-10,6590,90,6690 rop=0 brush=none clip=R(0,6590,90,6600)"}},
      {"a clip region wider than the surface: the surface still cuts the drawing",
       [&](HDC dc) {
         EXPECT_EQ(IntersectClipRect(dc, -500, -500, 20000, 20000), SIMPLEREGION);
         EXPECT_TRUE(PatBlt(dc, -10, 6590, 100, 100, BLACKNESS));
       },
       {"BitBlt src=none dest=-10,6590,90,6690 rop=0 brush=none clip=R(0,6590,90,6600)"}},
      {"IntersectClipRect: one rectangle; a drawing wholly inside it needs no clip",
       [&](HDC dc) {
         // The region alone does not make a clip count: the large box needs it, while the small
         // one at 120,120 lies inside and gets a trivial clip.
         EXPECT_EQ(IntersectClipRect(dc, 100, 100, 200, 200), SIMPLEREGION);
         box(dc);
         PatBlt(dc, 120, 120, 10, 10, BLACKNESS);
       },
       {"BitBlt src=none dest=0,0,1000,1000 rop=0 brush=none clip=R(100,100,200,200)",
        "BitBlt src=none dest=120,120,130,130 rop=0 brush=none clip=T(120,120,130,130)"}},
      {"ExcludeClipRect: a complex clip around the hole",
       [&](HDC dc) {
         IntersectClipRect(dc, 100, 100, 200, 200);
         // The hole spans the full width, so what remains is one rectangle above it, 100 to 150,
         // and one below, 160 to 200.
         EXPECT_EQ(ExcludeClipRect(dc, 100, 150, 200, 160), COMPLEXREGION);
         box(dc);
       },
       {"BitBlt src=none dest=0,0,1000,1000 rop=0 brush=none clip=C[100,100,200,150;100,160,200,200]"}},
      {"SelectClipRgn copies the region; changing the region after leaves the clip",
       [&](HDC dc) {
         HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(20, 0, 30, 10);
         EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
         EXPECT_EQ(SelectClipRgn(dc, a), COMPLEXREGION);
         // Overwrites the region after it was selected. The box drawn next must still show both
         // squares.
         CombineRgn(a, b, nullptr, RGN_COPY);
         box(dc);
         // A null region takes the clip away, and the answer describes what is left, the plain
         // rectangle of the surface.
         EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
         PatBlt(dc, 0, 0, 5, 5, BLACKNESS);
         DeleteObject(a);
         DeleteObject(b);
       },
       {"BitBlt src=none dest=0,0,1000,1000 rop=0 brush=none clip=C[0,0,10,10;20,0,30,10]",
        "BitBlt src=none dest=0,0,5,5 rop=0 brush=none clip=T(0,0,5,5)"}},
      {"RestoreDC brings the saved clip back; nothing is drawn outside the clip",
       [&](HDC dc) {
         IntersectClipRect(dc, 100, 100, 200, 200);
         const int saved = SaveDC(dc);
         // The two rectangles do not meet, so the clip is empty and the next box reaches no hook.
         // The single expected line comes from the box after the restore.
         IntersectClipRect(dc, 0, 0, 50, 50);
         box(dc);
         RestoreDC(dc, saved);
         box(dc);
       },
       {"BitBlt src=none dest=0,0,1000,1000 rop=0 brush=none clip=R(100,100,200,200)"}},
      {"SelectClipPath: the pixels of the path; the world transform moves clip rectangles",
       [&](HDC dc) {
         BeginPath(dc);
         // A rectangle leaves out its right and bottom edge, so the outline runs from 10 to 20 and
         // from 10 to 30, and that is the clip the path becomes.
         Rectangle(dc, 10, 10, 21, 31);
         EndPath(dc);
         EXPECT_TRUE(SelectClipPath(dc, RGN_COPY));
         EXPECT_FALSE(SelectClipPath(dc, RGN_COPY));  // the path is gone
         box(dc);
         SelectClipRgn(dc, nullptr);
         Advanced(dc, XFORM{2, 0, 0, 2, 5, 5});
         IntersectClipRect(dc, 0, 0, 10, 10);
         RECT clip{};
         EXPECT_EQ(GetClipBox(dc, &clip), SIMPLEREGION);
         // The clip box comes back in logical units. In device pixels the same clip is 5 to 25,
         // since 2 * 10 + 5 = 25.
         EXPECT_EQ(clip.right, 10);
         PatBlt(dc, 0, 0, 20, 20, BLACKNESS);
       },
       {"BitBlt src=none dest=0,0,1000,1000 rop=0 brush=none clip=R(10,10,20,30)",
        "BitBlt src=none dest=5,5,45,45 rop=0 brush=none clip=R(5,5,25,25)"}},
      {"text, paths and images all take the clip",
       [&](HDC dc) {
         // Each kind of drawing is larger than this clip, so each must show it as R. The
         // rectangle's widened bounds start at 9 and are cut at 50.
         IntersectClipRect(dc, 0, 0, 50, 50);
         SelectObject(dc, Font(-100, 0, u"DejaVu Sans"));
         SetBkMode(dc, TRANSPARENT);
         TextOutW(dc, 0, 0, u"A", 1);
         Rectangle(dc, 10, 10, 100, 100);
         const Dib dib = MakeDib(1, true);
         StretchDIBits(dc, 0, 0, 100, 100, 0, 0, 2, 2, dib.bits.data(), dib.info(), DIB_RGB_COLORS, SRCCOPY);
       },
       {"TextOut \"DejaVu Sans\" n=1 at=0,93 em=100 turn=0 fore=000000 opaque=none mix=B0D cp=1252 clip=R(0,0,50,50)",
        "StrokeAndFillPath 10,10,99,99 figs=1/1 pen=0 C1 brush=FFFFFF clip=R(9,9,50,50)",
        "StretchBlt src=1:2x2 px=123456 dest=0,0,100,100 from=0,0,2,2 mode=1 clip=R(0,0,50,50)"}},
  };
  Run(cases);
}

// The engine hands the driver one clip id while the DC's clip stays, so that
// a driver need not send an unchanged clip again: every call and hook under
// the same region carries its id (without a region, the surface's), and every
// change of the clip makes a new region with a new id, the same rectangle
// set again too.
TEST_F(PrinterDcHooks, OneClipIdWhileTheClipStays) {
  const Dib dib = MakeDib(1, true);
  const Case cases[] = {
      {"one region: the same id for every call and hook",
       [&](HDC dc) {
         // Starts the numbering again, so each case counts its ids from #1 whatever was drawn
         // before.
         clipIds_(1);
         IntersectClipRect(dc, 100, 100, 200, 200);
         // The rectangle written is the clip cut to the drawing, so it differs between the boxes
         // and the picture. The id belongs to the region and stays the same.
         PatBlt(dc, 150, 150, 100, 100, BLACKNESS);
         PatBlt(dc, 150, 150, 100, 100, BLACKNESS);
         StretchDIBits(dc, 0, 0, 300, 300, 0, 0, 2, 2, dib.bits.data(), dib.info(), DIB_RGB_COLORS, SRCCOPY);
       },
       {"BitBlt src=none dest=150,150,250,250 rop=0 brush=none clip=R(150,150,200,200)#1",
        "BitBlt src=none dest=150,150,250,250 rop=0 brush=none clip=R(150,150,200,200)#1",
        "StretchBlt src=1:2x2 px=123456 dest=0,0,300,300 from=0,0,2,2 mode=1 clip=R(100,100,200,200)#1"}},
      {"each change of the clip: a new id; no region: the surface's",
       [&](HDC dc) {
         clipIds_(1);
         IntersectClipRect(dc, 100, 100, 200, 200);
         PatBlt(dc, 150, 150, 100, 100, BLACKNESS);
         // The intersection leaves the same rectangle, yet the region is a new one, so the next
         // drawing shows #2.
         IntersectClipRect(dc, 100, 100, 200, 200);
         PatBlt(dc, 150, 150, 100, 100, BLACKNESS);
         SelectClipRgn(dc, nullptr);
         // Without a region the box at the edge is cut by the surface, whose clip has an id of its
         // own. Drawing it twice shows that the id holds.
         PatBlt(dc, -10, 6590, 100, 100, BLACKNESS);
         PatBlt(dc, -10, 6590, 100, 100, BLACKNESS);
       },
       {"BitBlt src=none dest=150,150,250,250 rop=0 brush=none clip=R(150,150,200,200)#1",
        "BitBlt src=none dest=150,150,250,250 rop=0 brush=none clip=R(150,150,200,200)#2",
        "BitBlt src=none dest=-10,6590,90,6690 rop=0 brush=none clip=R(0,6590,90,6600)#3",
        "BitBlt src=none dest=-10,6590,90,6690 rop=0 brush=none clip=R(0,6590,90,6600)#3"}},
  };
  Run(cases);
}

// ExtCreatePen refuses a dash array for any style but the user style, so an empty list is passed
// as a null pointer with count 0. The dashes are taken by value, which gives the call a pointer
// that is not const.
HPEN Pen(DWORD style, DWORD width, COLORREF colour, std::vector<DWORD> dashes = {}) {
  const LOGBRUSH solid{BS_SOLID, colour, 0};
  return ExtCreatePen(style, width, &solid, DWORD(dashes.size()), dashes.empty() ? nullptr : dashes.data());
}

TEST_F(PrinterDcHooks, PensReachTheDriverAsLineAttributes) {
  // A level line, so the bounds show clearly how far each pen widens them.
  const POINT line[2] = {{100, 100}, {300, 100}};
  auto stroke = [&](HDC dc, HPEN pen) {
    SelectObject(dc, pen);
    EXPECT_TRUE(Polyline(dc, line, 2));
  };
  // In the lines C and G stand for cosmetic and geometric pens, followed by the width. The bounds
  // grow by half a geometric pen's width and then by the usual pixel: width 4 gives 100 - 2 - 1 =
  // 97, and width 6 gives 96.
  const Case cases[] = {
      {"the stock pen: cosmetic, solid, one pixel", [&](HDC dc) { EXPECT_TRUE(Polyline(dc, line, 2)); },
       {"StrokePath 100,100,300,100 pen=0 C1 clip=T(99,99,302,102)"}},
      {"a geometric pen's width, flat cap, miter join and the DC's miter limit; dashes in pen widths",
       [&](HDC dc) {
         FLOAT previous = 0;
         EXPECT_TRUE(SetMiterLimit(dc, 4.0f, &previous));
         // The limit returned is the one in force before, which is the value 10 a DC starts with.
         EXPECT_EQ(previous, 10.0f);
         // Dashes count in pen widths: 3 on and 1 off at width 10 give 30,10. A miter join can
         // reach out by half the width times the limit, 5 * 4 = 20, so the bounds go from 100 - 20
         // - 1 = 79 to 300 + 20 + 2 = 322.
         stroke(dc, Pen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER, 10, RGB(255, 0, 0)));
       },
       {"StrokePath 100,100,300,100 pen=FF G10 join=2 cap=2 miter=4 style=30,10 clip=T(79,79,322,122)"}},
      {"a geometric pen of no width draws as a cosmetic one",
       [&](HDC dc) { stroke(dc, Pen(PS_GEOMETRIC | PS_SOLID | PS_JOIN_MITER, 0, 0)); },
       {"StrokePath 100,100,300,100 pen=0 C1 clip=T(99,99,302,102)"}},
      {"square cap, bevel join and a user style in logical units",
       [&](HDC dc) { stroke(dc, Pen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 4, 0, {20, 5, 0, 5})); },
       {"StrokePath 100,100,300,100 pen=0 G4 join=1 cap=1 miter=10 style=20,5,0,5 clip=T(97,97,304,104)"}},
      {"cosmetic styles in style steps; the alternate style",
       [&](HDC dc) {
         // Dashes of a cosmetic pen are given in style steps and not in pixels or pen widths: a
         // dash of three, then gaps and dots of one. The alternate style is marked with A.
         stroke(dc, Pen(PS_COSMETIC | PS_DASHDOTDOT, 1, 0));
         stroke(dc, Pen(PS_COSMETIC | PS_ALTERNATE, 1, 0));
       },
       {"StrokePath 100,100,300,100 pen=0 C1 style=3,1,1,1,1,1 clip=T(99,99,302,102)",
        "StrokePath 100,100,300,100 pen=0 C1 A style=1,1 clip=T(99,99,302,102)"}},
      {"CreatePen: dashed at one pixel, a wider pen solid and round; the DC's ROP2 is the mix",
       [&](HDC dc) {
         stroke(dc, CreatePen(PS_DOT, 1, 0));
         stroke(dc, CreatePen(PS_DOT, 6, 0));
         // The wide pen is still selected, so only the mix changes in the last line. R2_WHITE is
         // 16, which shows as 10 in both halves of the hex value.
         SetROP2(dc, R2_WHITE);
         EXPECT_TRUE(Polyline(dc, line, 2));
       },
       {"StrokePath 100,100,300,100 pen=0 C1 style=1,1 clip=T(99,99,302,102)",
        "StrokePath 100,100,300,100 pen=0 G6 join=0 cap=0 miter=10 clip=T(96,96,305,105)",
        "StrokePath 100,100,300,100 pen=0 G6 join=0 cap=0 miter=10 mix=1010 clip=T(96,96,305,105)"}},
      {"Béziers keep their control points; PolyBezierTo starts at and moves the current position",
       [&](HDC dc) {
         // The bounds take in the control points, so they run from y 0 to 200. Widened by a pixel
         // they pass the top of the surface, and the clip is therefore R, cut at y 0.
         const POINT curve[4] = {{100, 100}, {150, 0}, {250, 200}, {300, 100}};
         EXPECT_TRUE(PolyBezier(dc, curve, 4));
         MoveToEx(dc, 500, 500, nullptr);
         EXPECT_TRUE(PolyBezierTo(dc, curve + 1, 3));
         // Starts at (300, 100), where the curve before ended, which shows that PolyBezierTo moved
         // the current position.
         EXPECT_TRUE(LineTo(dc, 300, 300));
       },
       {"StrokePath 100,0,300,200 bez pen=0 C1 clip=R(99,0,302,202)",
        "StrokePath 150,0,500,500 bez pen=0 C1 clip=R(149,0,502,502)",
        "StrokePath 300,100,300,300 pen=0 C1 clip=T(299,99,302,302)"}},
  };
  Run(cases);
}

TEST_F(PrinterDcHooks, PathFiguresFollowTheCurrentPosition) {
  // In the lines "figs" counts the figures of the path and, after the slash, the closed ones. A
  // move alone must not add a figure.
  const Case cases[] = {
      {"in a path bracket LineTo draws on the open figure; CloseFigure closes it",
       [](HDC dc) {
         BeginPath(dc);
         MoveToEx(dc, 100, 100, nullptr);
         LineTo(dc, 200, 100);
         LineTo(dc, 200, 200);
         EXPECT_TRUE(CloseFigure(dc));
         EndPath(dc);
         EXPECT_FALSE(CloseFigure(dc));  // no open bracket
         FillPath(dc);
       },
       {"FillPath 100,100,200,200 figs=1/1 brush=FFFFFF clip=T(99,99,202,202)"}},
      {"PolyDraw: moves start figures, a line after a closed figure starts at its start, Béziers by threes",
       [](HDC dc) {
         // The first three points make a closed triangle. The line to (0, 0) then starts a second
         // figure at (10, 10), the start of the closed one, and the curve goes on from there. The
         // last move opens a third, so the result is three figures with one closed.
         const POINT p[] = {{10, 10}, {50, 10}, {50, 50}, {0, 0}, {20, 0}, {30, 0}, {90, 90}, {300, 300}};
         const BYTE t[] = {PT_MOVETO,   PT_LINETO,   PT_LINETO | PT_CLOSEFIGURE, PT_LINETO,
                           PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO,                PT_MOVETO};
         BeginPath(dc);
         EXPECT_TRUE(PolyDraw(dc, p, t, 8));
         LineTo(dc, 310, 300);  // from the trailing move: a figure of its own
         EndPath(dc);
         StrokePath(dc);
         // The first three points suffice for the triangle, which is stroked at once because no
         // bracket is open.
         EXPECT_TRUE(PolyDraw(dc, p, t, 3));  // outside a bracket: the pen alone
       },
       {"StrokePath 0,0,310,300 bez figs=3/1 pen=0 C1 clip=R(0,0,312,302)",
        "StrokePath 10,10,50,50 figs=1/1 pen=0 C1 clip=T(9,9,52,52)"}},
      {"PolyDraw calls go on from the current position: one figure until it closes, a move starts the next",
       [](HDC dc) {
         // A circle of four Bézier calls, then a second loop inside it.
         const POINT move[] = {{300, 200}}, inner[] = {{250, 200}};
         const BYTE moveKind[] = {PT_MOVETO};
         // Each row holds two control points and an end point. The start is left out, because each
         // call has to go on from where the one before ended, beginning at (300, 200).
         const POINT quarters[4][3] = {{{300, 255}, {255, 300}, {200, 300}},
                                       {{145, 300}, {100, 255}, {100, 200}},
                                       {{100, 145}, {145, 100}, {200, 100}},
                                       {{255, 100}, {300, 145}, {300, 200}}};
         const BYTE curve[] = {PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO};
         // The last corner is the start of the loop, so the figure returns there without being
         // closed. It must count as open in figs=3/1.
         const POINT square[] = {{250, 250}, {150, 250}, {150, 150}, {250, 150}, {250, 200}};
         const BYTE lines[] = {PT_LINETO};
         BeginPath(dc);
         EXPECT_TRUE(PolyDraw(dc, move, moveKind, 1));
         for (const auto& q : quarters) EXPECT_TRUE(PolyDraw(dc, q, curve, 3));
         EXPECT_TRUE(CloseFigure(dc));
         EXPECT_TRUE(PolyDraw(dc, inner, moveKind, 1));
         for (const POINT& corner : square) EXPECT_TRUE(PolyDraw(dc, &corner, lines, 1));
         // A move to where the figure ends still starts a new one.
         EXPECT_TRUE(PolyDraw(dc, inner, moveKind, 1));
         // One line after the repeated move is enough to make the third figure. Had the move been
         // dropped as going nowhere, the line would have joined the loop and the count would be 2.
         EXPECT_TRUE(PolyDraw(dc, square, lines, 1));
         EndPath(dc);
         FillPath(dc);
       },
       {"FillPath 100,100,300,300 bez figs=3/1 brush=FFFFFF clip=T(99,99,302,302)"}},
      {"PolyDraw refuses a lone Bézier point, a closed move and unknown kinds, drawing nothing",
       [](HDC dc) {
         const POINT p[3] = {};
         // A curve needs three points of its kind in a row, so the first list breaks off after
         // one. A move cannot close a figure, and 0x10 has no meaning as a kind.
         const BYTE lone[] = {PT_BEZIERTO, PT_LINETO, PT_LINETO}, closedMove[] = {PT_MOVETO | PT_CLOSEFIGURE},
                    unknown[] = {0x10};
         EXPECT_FALSE(PolyDraw(dc, p, lone, 3));
         EXPECT_FALSE(PolyDraw(dc, p, closedMove, 1));
         EXPECT_FALSE(PolyDraw(dc, p, unknown, 1));
       },
       {}},
  };
  Run(cases);
}

TEST_F(PrinterDcHooks, HatchAndPatternBrushesAreRealisedByTheDriver) {
  const POINT box[4] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
  auto fill = [&](HDC dc, HBRUSH brush) {
    // Without a pen the polygon arrives as a fill alone and not as a stroke and fill.
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, brush);
    EXPECT_TRUE(Polygon(dc, box, 4));
  };
  // A DIB pattern of two colours whose top-left pixel is RGB(0x12, 0x34, 0x56).
  const Dib dib = MakeDib(8, false);
  // The brush takes a packed picture: header, colour table and bits in one block with nothing
  // between them.
  std::vector<BYTE> packed = dib.header;
  packed.insert(packed.end(), dib.bits.begin(), dib.bits.end());
  // Colours inside a hatch or pattern are written red first, unlike those of a solid brush. A
  // hatch lists the gap's colour and then the lines' colour, after the number of its style.
  const Case cases[] = {
      {"a hatch: lines in its colour, gaps in the background colour",
       [&](HDC dc) {
         SetBkColor(dc, RGB(0, 255, 0));
         fill(dc, CreateHatchBrush(HS_CROSS, RGB(255, 0, 0)));
       },
       {"FillPath 100,100,200,200 figs=1/1 brush=hatch4(00FF00,FF0000) clip=T(99,99,202,202)"}},
      {"a hatch in the transparent mode leaves its gaps alone",
       [&](HDC dc) {
         // The gap colour is still handed over, and the mix B0D is what tells the driver not to
         // paint it.
         SetBkMode(dc, TRANSPARENT);
         fill(dc, CreateHatchBrush(HS_BDIAGONAL, 0));
       },
       {"FillPath 100,100,200,200 figs=1/1 brush=hatch3(FFFFFF,000000) mix=B0D clip=T(99,99,202,202)"}},
      {"a monochrome bitmap's 0 bits take the text colour",
       [&](HDC dc) {
         // One WORD for each row of 8 pixels, whose low byte comes first in memory. 0x7F clears
         // the highest bit of that byte, so the top-left pixel is the single 0 bit in the bitmap.
         const WORD rows[8] = {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
         HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
         SetTextColor(dc, RGB(0, 0, 255));
         HBRUSH brush = CreatePatternBrush(bitmap);
         DeleteObject(bitmap);  // the brush keeps its copy
         fill(dc, brush);
       },
       {"FillPath 100,100,200,200 figs=1/1 brush=pattern(1:8x8 px=0000FF) clip=T(99,99,202,202)"}},
      {"a DIB pattern keeps its colours and its top row; PatBlt paints with it",
       [&](HDC dc) {
         // The picture is stored bottom-up, so the pixel 123456 shows that its top row was found
         // at the end of the bits.
         HBRUSH brush = CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS);
         fill(dc, brush);
         EXPECT_TRUE(PatBlt(dc, 0, 0, 10, 10, PATCOPY));
       },
       {"FillPath 100,100,200,200 figs=1/1 brush=pattern(8:2x2 px=123456) clip=T(99,99,202,202)",
        "BitBlt src=none dest=0,0,10,10 rop=F0F0 brush=pattern(8:2x2 px=123456) clip=T(0,0,10,10)"}},
  };
  Run(cases);
}

TEST_F(PrinterDcHooks, GradientFillsReachDrvGradientFill) {
  // Each vertex has its position and then red, green, blue and alpha of 16 bits. The high byte is
  // what shows in the line: 0xFF00 becomes FF.
  TRIVERTEX v[3] = {{100, 100, 0xFF00, 0, 0, 0}, {300, 200, 0, 0xFF00, 0, 0}, {100, 300, 0, 0, 0xFF00, 0}};
  const Case cases[] = {
      {"a horizontal rectangle; a triangle through the world transform",
       [&](HDC dc) {
         GRADIENT_RECT rect{0, 1};
         EXPECT_TRUE(GradientFill(dc, v, 2, &rect, 1, GRADIENT_FILL_RECT_H));
         // A point goes to (2x + 10, 2y), so (300, 200) becomes (610, 400). The bounds and the
         // clip cover the vertices after the transform.
         Advanced(dc, XFORM{2, 0, 0, 2, 10, 0});
         GRADIENT_TRIANGLE triangle{0, 1, 2};
         EXPECT_TRUE(GradientFill(dc, v, 3, &triangle, 1, GRADIENT_FILL_TRIANGLE));
       },
       {"GradientFill mode=0 100,100:FF0000 300,200:00FF00 mesh=0,1 bounds=100,100,300,200 clip=T(100,100,300,200)",
        "GradientFill mode=2 210,200:FF0000 610,400:00FF00 210,600:0000FF mesh=0,1,2 bounds=210,200,610,600 "
        "clip=T(210,200,610,600)"}},
      {"a mesh naming a vertex past the array, an unknown mode: refused, nothing drawn",
       [&](HDC dc) {
         // Three vertices are passed, so index 3 is the first one that does not exist.
         GRADIENT_RECT past{0, 3};
         EXPECT_FALSE(GradientFill(dc, v, 3, &past, 1, GRADIENT_FILL_RECT_V));
         GRADIENT_RECT rect{0, 1};
         EXPECT_FALSE(GradientFill(dc, v, 3, &rect, 1, 3));
       },
       {}},
  };
  Run(cases);
}

TEST(PrinterDcObjects, PensAndBrushesWindowsRefuses) {
  const LOGBRUSH solid{BS_SOLID, 0, 0}, hatched{BS_HATCHED, 0, HS_CROSS};
  const DWORD dashes[2] = {4, 2}, zeros[2] = {0, 0};
  struct Row {
    const char* name;
    DWORD style, width;
    const LOGBRUSH* brush;
    DWORD count;
    const DWORD* styles;
  };
  // Each row breaks one rule and keeps the others. The row of 17 dashes passes an array of two, so
  // the count has to be refused before the dashes are read.
  const Row refused[] = {
      {"a cosmetic pen wider than a pixel", PS_COSMETIC | PS_SOLID, 2, &solid, 0, nullptr},
      {"a geometric alternate pen", PS_GEOMETRIC | PS_ALTERNATE, 3, &solid, 0, nullptr},
      {"dashes without the user style", PS_GEOMETRIC | PS_DASH, 3, &solid, 2, dashes},
      {"the user style without dashes", PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 0, nullptr},
      {"a user style of zeros", PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 2, zeros},
      {"more than 16 dashes", PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 17, dashes},
      {"an unknown end cap", PS_GEOMETRIC | 0x300, 3, &solid, 0, nullptr},
      {"an unknown type", 0x20000, 3, &solid, 0, nullptr},
      {"a hatched brush", PS_GEOMETRIC | PS_SOLID, 3, &hatched, 0, nullptr},
  };
  for (const Row& r : refused) {
    SCOPED_TRACE(r.name);
    SetLastError(0);
    EXPECT_EQ(ExtCreatePen(r.style, r.width, r.brush, r.count, r.styles), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  // HS_DIAGCROSS is the last hatch, so the next number names none.
  EXPECT_EQ(CreateHatchBrush(HS_DIAGCROSS + 1, 0), nullptr);
  std::vector<BYTE> header(sizeof(BITMAPINFOHEADER), 0);
  BITMAPINFOHEADER h{sizeof h, 2, 2, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(header.data(), &h, sizeof h);
  EXPECT_EQ(CreateDIBPatternBrushPt(header.data(), DIB_RGB_COLORS), nullptr);  // 16 bits: not taken
  EXPECT_EQ(CreateDIBPatternBrushPt(nullptr, DIB_RGB_COLORS), nullptr);
  // A user-style pen describes itself with the dash style.
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 2, dashes);
  LOGPEN lp{};
  // LOGPEN has no room for a dash list, so the pen answers with the nearest plain style and its
  // width.
  ASSERT_EQ(GetObjectW(pen, sizeof lp, &lp), int(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, UINT(PS_DASH));
  EXPECT_EQ(lp.lopnWidth.x, 3);
  DeleteObject(pen);
}

TEST_F(PrinterDcHooks, BezierCountsAndMiterLimitsWindowsRefuses) {
  HDC dc = Page();
  const POINT p[7] = {};
  // A curve needs a start and three points for each piece, so valid counts are 4, 7 and so on. The
  // array has 7 points, which covers the counts tried here.
  for (DWORD count : {0u, 1u, 3u, 5u, 6u}) EXPECT_FALSE(PolyBezier(dc, p, count)) << count;
  // Here the current position is the start, so valid counts are multiples of three.
  for (DWORD count : {0u, 1u, 4u}) EXPECT_FALSE(PolyBezierTo(dc, p, count)) << count;
  // A limit below 1 is refused, and the value read back below is still the one the DC started
  // with.
  EXPECT_FALSE(SetMiterLimit(dc, 0.5f, nullptr));
  FLOAT limit = 0;
  EXPECT_TRUE(GetMiterLimit(dc, &limit));
  EXPECT_EQ(limit, 10.0f);
  Finish(dc);
  EXPECT_TRUE(Drawn().empty());
}

// On a banding surface the page's drawing is played once per band, each
// call with the objects it had when the application made it.
TEST_F(PrinterDcHooks, BandsReplayThePageWithItsClips) {
  bands_(2);
  HDC dc = Page();
  IntersectClipRect(dc, 0, 0, 50, 50);
  PatBlt(dc, 0, 0, 100, 100, BLACKNESS);
  // The clip is taken away and later the font is changed back, both before the page ends. The
  // replay must not use the DC's state at that time: the box keeps its clip and the text its font
  // in both bands.
  SelectClipRgn(dc, nullptr);
  SelectObject(dc, Font(-100, 0, u"DejaVu Sans"));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 0, 0, u"A", 1);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  Finish(dc);
  // The page as one band must show it. The expected record holds it twice, each time after the
  // line that names the band.
  const std::vector<std::string> page = {
      "BitBlt src=none dest=0,0,100,100 rop=0 brush=none clip=R(0,0,50,50)",
      "TextOut \"DejaVu Sans\" n=1 at=0,93 em=100 turn=0 fore=000000 opaque=none mix=B0D cp=1252 clip=T(0,0,69,117)"};
  std::vector<std::string> expected = {"band 0"};
  expected.insert(expected.end(), page.begin(), page.end());
  expected.push_back("band 1");
  expected.insert(expected.end(), page.begin(), page.end());
  EXPECT_EQ(Drawn(), expected);
  // The font's realisation ended with the DC, after the bands.
  EXPECT_EQ(g_calls.back(), "DestroyFont");
}

// A band journal plays a picture after the call that drew it has returned:
// every band shows the rows as they were given, though the application has
// since changed and freed them.
TEST_F(PrinterDcHooks, BandsReplayAPictureTheApplicationHasFreed) {
  bands_(2);
  HDC dc = Page();
  // Held by pointer so that the picture can be freed for real while the page is still open.
  auto dib = std::make_unique<Dib>(MakeDib(24, true));
  EXPECT_EQ(StretchDIBits(dc, 100, 200, 2, 2, 0, 0, 2, 2, dib->bits.data(), dib->info(), DIB_RGB_COLORS, SRCCOPY), 2);
  // Zeroed before it is freed, so a replay that reads the application's memory would most likely
  // show black and not the old colour.
  std::fill(dib->bits.begin(), dib->bits.end(), BYTE(0));
  dib.reset();
  Finish(dc);
  const std::string blit = "CopyBits src=24:2x2 px=123456 dest=100,200,102,202 clip=T(100,200,102,202)";
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"band 0", blit, "band 1", blit}));
}

// Region arithmetic: each mode on two overlapping squares, checked by the
// pixels in and out and the box.
TEST(Regions, CombineModesCoverThePixelsTheyShould) {
  // For each mode, what CombineRgn and GetRgnBox must answer and some pixels on either side of the
  // edges. Right and bottom edges are outside: the overlap 5,5,10,10 holds (9, 9) but not (10,
  // 10).
  struct Row {
    int mode;
    int complexity;
    RECT box;
    std::vector<POINT> in, out;
  };
  // a: 0..10 x 0..10, b: 5..15 x 5..15.
  const Row rows[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {{5, 5}, {9, 9}}, {{4, 5}, {10, 10}, {0, 0}}},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {{0, 0}, {7, 7}, {14, 14}}, {{14, 0}, {0, 14}, {15, 15}}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {{0, 0}, {14, 14}, {9, 4}}, {{7, 7}, {14, 0}}},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {{0, 0}, {9, 4}, {4, 9}}, {{5, 5}, {9, 9}, {12, 12}}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {{0, 0}, {9, 9}}, {{10, 10}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    // The corners of a are given in reverse and must be put in order, making the square 0 to 10.
    // The target starts as an empty region because CombineRgn needs one that exists.
    HRGN a = CreateRectRgn(10, 10, 0, 0), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetObjectType(out), DWORD(OBJ_REGION));
    EXPECT_EQ(CombineRgn(out, a, b, r.mode), r.complexity);
    RECT box{};
    EXPECT_EQ(GetRgnBox(out, &box), r.complexity);
    // RECT is four LONGs without padding, so comparing the bytes compares the edges.
    EXPECT_EQ(std::memcmp(&box, &r.box, sizeof box), 0);
    for (const POINT& p : r.in) EXPECT_TRUE(PtInRegion(out, p.x, p.y)) << p.x << "," << p.y;
    for (const POINT& p : r.out) EXPECT_FALSE(PtInRegion(out, p.x, p.y)) << p.x << "," << p.y;
    for (HRGN h : {a, b, out}) EXPECT_TRUE(DeleteObject(h));
  }
  // Left and right are equal, so the region covers no pixel although it has a height.
  HRGN empty = CreateRectRgn(3, 3, 3, 9);
  RECT box{};
  EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
  EXPECT_EQ(CombineRgn(empty, empty, nullptr, RGN_AND), ERROR);  // a mode that needs a second region
  EXPECT_TRUE(DeleteObject(empty));
  EXPECT_FALSE(DeleteObject(empty));
}
