// The transfer hooks, brushes and clips of VLMDRVXX on an enabled device
// record: what reaches the stream, read back operator by operator.
#include <cstring>
#include <functional>
#include <memory>

#include "hooks/hooks.h"
#include "hooks/tests/draw_rig.h"

using namespace vlmdraw;

namespace {


constexpr COLORREF kWhite = 0xFFFFFF;
constexpr MIX kTransparentMix = 13 | (11 << 8);  // R2_COPYPEN over R2_NOP

// An engine bitmap owned by the test.
struct Bitmap {
  HBITMAP h = nullptr;
  SURFOBJ* so = nullptr;
  Bitmap(LONG cx, LONG cy, ULONG format, FLONG flags = BMF_TOPDOWN) {
    h = EngCreateBitmap(SIZEL{cx, cy}, 0, format, flags, nullptr);
    so = h ? EngLockSurface(reinterpret_cast<HSURF>(h)) : nullptr;
  }
  ~Bitmap() {
    if (so) EngUnlockSurface(so);
    if (h) EngDeleteSurface(reinterpret_cast<HSURF>(h));
  }
  BYTE* Row(LONG y) { return static_cast<BYTE*>(so->pvScan0) + y * so->lDelta; }
};

class BltRig : public DrawRig {
 protected:
  void TearDown() override {
    DrawRig::TearDown();
    for (XLATEOBJ* x : xlates) VlmDeleteXlate(x);
  }
  BRUSHOBJ* Bind(BRUSHOBJ* b) {
    EXPECT_NE(b, nullptr);
    EXPECT_TRUE(VlmBindBrush(b, Hook(vlmdrvxx::kDrvRealizeBrush), so));
    brushes.push_back(b);
    return b;
  }
  // Index 0 -> c0, 1 -> c1, as RGB values.
  XLATEOBJ* Two(COLORREF c0, COLORREF c1) {
    static ULONG colours[2];
    colours[0] = c0, colours[1] = c1;
    VLM_PALETTE src{PAL_INDEXED, 2, colours, 0, 0, 0}, dst{PAL_RGB, 0, nullptr, 0, 0, 0};
    XLATEOBJ* x = VlmCreateXlate(&src, &dst);
    EXPECT_NE(x, nullptr);
    xlates.push_back(x);
    return x;
  }
  BRUSHOBJ* Hatch(ULONG style, COLORREF fg, COLORREF bg) { return Bind(VlmCreateHatchBrush(style, Two(bg, fg))); }
  BRUSHOBJ* Pattern(const BYTE rows[8], COLORREF c0, COLORREF c1) {
    Bitmap bits(8, 8, BMF_1BPP);
    for (int y = 0; y < 8; ++y) bits.Row(y)[0] = rows[y];
    return Bind(VlmCreatePatternBrush(bits.so, nullptr, Two(c0, c1)));
  }
  CLIPOBJ* RectClip(RECTL r) {
    CLIPOBJ* c = VlmCreateClipRects(&r, 1);
    clips.push_back(c);
    return c;
  }
  BOOL PatBlt(BRUSHOBJ* brush, RECTL rc, BYTE rop3 = 0xF0, CLIPOBJ* clip = nullptr) {
    POINTL origin{0, 0};
    return Hook(vlmdrvxx::kDrvBitBlt)(so, nullptr, nullptr, clip ? clip : Trivial(), nullptr, &rc, nullptr,
                                          nullptr, brush, &origin, ROP4(rop3 | (rop3 << 8)));
  }
  BOOL Stretch(SURFOBJ* src, RECTL to, RECTL from, CLIPOBJ* clip = nullptr) {
    POINTL ht{0, 0};
    return Hook(vlmdrvxx::kDrvStretchBlt)(so, src, nullptr, clip ? clip : Trivial(), nullptr, nullptr, &ht,
                                                  &to, &from, nullptr, COLORONCOLOR);
  }
  void SetApp(const char16_t* name, DWORD major) {
    OEMDEV& o = CoreOemDev(Record());
    std::memset(o.szAppFileName, 0, sizeof o.szAppFileName);
    for (int i = 0; name[i] && i < 15; ++i) o.szAppFileName[i] = name[i];
    o.dwAppMajorVersion = major;
  }
  std::vector<XLATEOBJ*> xlates;
};

// The operators of each page (BeginPage to EndPage).
std::vector<std::vector<const pxl::Op*>> Pages(const std::vector<pxl::Op>& ops) {
  std::vector<std::vector<const pxl::Op*>> pages;
  for (const pxl::Op& op : ops) {
    const std::string name = pxl::OperatorName(op.opcode) ? pxl::OperatorName(op.opcode) : "?";
    if (name == "BeginPage") pages.emplace_back();
    if (!pages.empty()) pages.back().push_back(&op);
  }
  return pages;
}
size_t CountOn(const std::vector<const pxl::Op*>& page, const char* name) {
  size_t n = 0;
  for (const pxl::Op* op : page)
    if (pxl::OperatorName(op->opcode) && std::string(pxl::OperatorName(op->opcode)) == name) ++n;
  return n;
}
std::string NameOf(const pxl::Op& op) { return pxl::OperatorName(op.opcode) ? pxl::OperatorName(op.opcode) : "?"; }
// The brush a page's first Rectangle paints with: the last SetBrushSource before it.
const pxl::Op* BrushOfFirstRectangle(const std::vector<const pxl::Op*>& page) {
  const pxl::Op* brush = nullptr;
  for (const pxl::Op* op : page) {
    if (NameOf(*op) == "Rectangle") return brush;
    if (NameOf(*op) == "SetBrushSource") brush = op;
  }
  return nullptr;
}
std::vector<int64_t> Ints(const pxl::Op* op, uint16_t id) {
  const pxl::Attribute* a = op ? op->Find(id) : nullptr;
  return a ? a->value.ints : std::vector<int64_t>{};
}

TEST_F(BltRig, PresentationBackgroundIsDroppedOnlyAsTheFirstDrawingOfAPage) {
  struct Row {
    const char* name;
    const char16_t* app;
    DWORD major;
    LONG flag;
    BYTE rop3;
    COLORREF colour;
    bool afterOtherDrawing;
    bool dropped;
  } rows[] = {
      {"white PATCOPY first", u"POWERPNT.EXE", 11, 1, 0xF0, kWhite, false, true},
      {"name in any letter case", u"PowerPnt.exe", 9, 1, 0xF0, kWhite, false, true},
      {"black DSTINVERT-like 0x0F", u"POWERPNT.EXE", 11, 1, 0x0F, 0, false, true},
      {"WHITENESS whatever the brush", u"POWERPNT.EXE", 11, 1, 0xFF, 0x0000FF, false, true},
      {"later on the page", u"POWERPNT.EXE", 11, 1, 0xF0, kWhite, true, false},
      {"version 12", u"POWERPNT.EXE", 12, 1, 0xF0, kWhite, false, false},
      {"setting off", u"POWERPNT.EXE", 11, 0, 0xF0, kWhite, false, false},
      {"other program", u"WINWORD.EXE", 11, 1, 0xF0, kWhite, false, false},
      {"black PATCOPY", u"POWERPNT.EXE", 11, 1, 0xF0, 0, false, false},
  };
  for (const Row& r : rows) {
    StartPage();
    SetApp(r.app, r.major);
    CoreOemDev(Record()).bPPTRmvWhiteBkg = r.flag;
    if (r.afterOtherDrawing) {
      ASSERT_TRUE(PatBlt(Solid(0), RECTL{0, 0, 5, 5}));
    }
    ASSERT_TRUE(PatBlt(Solid(r.colour), RECTL{10, 10, 400, 300}, r.rop3)) << r.name;
    EndPage();
  }
  const std::vector<pxl::Op> ops = Finish();
  auto pages = Pages(ops);
  ASSERT_EQ(pages.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const size_t expected = (r.afterOtherDrawing ? 1 : 0) + (r.dropped ? 0 : 1);
    EXPECT_EQ(CountOn(pages[i], "Rectangle"), expected) << r.name;
  }
}

TEST_F(BltRig, SourceFreeOperationIsARectangleWithoutImage) {
  StartPage();
  ASSERT_TRUE(PatBlt(Solid(0), RECTL{10, 20, 110, 220}, 0x5A));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  EXPECT_EQ(Count(ops, "BeginImage"), 0u);
  auto rects = OpsNamed(ops, "Rectangle");
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(Ints(rects[0], XLA_BoundingBox), (std::vector<int64_t>{10, 20, 110, 220}));
  auto rops = OpsNamed(ops, "SetROP");
  ASSERT_FALSE(rops.empty());
  EXPECT_EQ(rops.back()->Int(XLA_ROP3), 0x5A);
}

TEST_F(BltRig, OperationsWithoutSourceOrPatternPaintWithoutABrush) {
  // GDI passes no brush with these; a null brush would paint nothing.
  CoreOemDev(Record()).nColorMode = 1;
  const struct {
    const char* name;
    BYTE rop3;
    int grey;
  } rows[] = {{"BLACKNESS", 0x00, 0}, {"WHITENESS", 0xFF, 255}, {"DSTINVERT", 0x55, 0}};
  for (const auto& r : rows) {
    StartPage();
    ASSERT_TRUE(PatBlt(nullptr, RECTL{10, 10, 300, 40}, r.rop3)) << r.name;
    EndPage();
  }
  const std::vector<pxl::Op> ops = Finish();
  auto pages = Pages(ops);
  ASSERT_EQ(pages.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const pxl::Op* brush = BrushOfFirstRectangle(pages[i]);
    ASSERT_NE(brush, nullptr) << rows[i].name;
    EXPECT_EQ(brush->Find(XLA_NullBrush), nullptr) << rows[i].name;
    ASSERT_NE(brush->Find(XLA_GrayLevel), nullptr) << rows[i].name;
    EXPECT_EQ(brush->Int(XLA_GrayLevel), rows[i].grey) << rows[i].name;
    EXPECT_EQ(CountOn(pages[i], "Rectangle"), 1u) << rows[i].name;
  }
}

// Where each image of the stream begins, for pxl::DecodeImage.
std::vector<size_t> ImageStarts(const std::vector<pxl::Op>& ops) {
  std::vector<size_t> begins;
  for (size_t i = 0; i < ops.size(); ++i)
    if (NameOf(ops[i]) == "BeginImage") begins.push_back(i);
  return begins;
}

// Every reversed target prints its source mirrored, also sources whose rows
// end inside a byte or lie bottom-up: no pixel is shifted by unused bits.
TEST_F(BltRig, ReversedTargetsPrintTheSourceMirrored) {
  struct Source {
    const char* name;
    LONG w, h;
    ULONG format;
    FLONG flags;
  } sources[] = {
      {"24 bits", 3, 2, BMF_24BPP, BMF_TOPDOWN},
      {"24 bits, bottom-up", 3, 2, BMF_24BPP, 0},
      {"1 bit, ten to a row", 10, 3, BMF_1BPP, BMF_TOPDOWN},
      {"4 bits, five to a row, bottom-up", 5, 3, BMF_4BPP, 0},
  };
  // 1-bit a pattern of ones, 4-bit indexes, 24-bit distinct greys (the same
  // in colour and grey jobs).
  auto value = [](const Source& s, LONG x, LONG y) -> ULONG {
    if (s.format == BMF_1BPP) return (x * 3 + y) % 4 == 0 ? 1 : 0;
    if (s.format == BMF_4BPP) return static_cast<ULONG>((x + 5 * y) % 16);
    const ULONG g = static_cast<ULONG>(20 + 40 * (s.w * y + x));
    return g | (g << 8) | (g << 16);
  };
  struct Target {
    const char* name;
    bool flipX, flipY;
  } targets[] = {
      {"as drawn", false, false},
      {"left greater than right", true, false},
      {"top greater than bottom", false, true},
      {"both", true, true},
  };
  std::vector<std::unique_ptr<Bitmap>> bitmaps;
  StartPage();
  for (const Source& s : sources) {
    bitmaps.push_back(std::make_unique<Bitmap>(s.w, s.h, s.format, s.flags));
    Bitmap& src = *bitmaps.back();
    ASSERT_NE(src.so, nullptr) << s.name;
    const ULONG bpp = VlmBitsOfFormat(s.format);
    for (LONG y = 0; y < s.h; ++y)
      for (LONG x = 0; x < s.w; ++x) VlmWritePixel(src.Row(y), x, bpp, value(s, x, y));
    for (const Target& t : targets) {
      const LONG l = 100, tp = 100, r = 100 + 10 * s.w, b = 100 + 10 * s.h;
      const RECTL to{t.flipX ? r : l, t.flipY ? b : tp, t.flipX ? l : r, t.flipY ? tp : b};
      ASSERT_TRUE(Stretch(src.so, to, RECTL{0, 0, s.w, s.h})) << s.name << ", " << t.name;
    }
  }
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  const std::vector<size_t> begins = ImageStarts(ops);
  ASSERT_EQ(begins.size(), std::size(sources) * std::size(targets));
  size_t k = 0;
  for (const Source& s : sources)
    for (const Target& t : targets) {
      SCOPED_TRACE(std::string(s.name) + ", " + t.name);
      pxl::Image image;
      std::string error;
      ASSERT_TRUE(pxl::DecodeImage(ops, begins[k++], &image, &error)) << error;
      ASSERT_EQ(image.width, static_cast<uint32_t>(s.w));
      ASSERT_EQ(image.height, static_cast<uint32_t>(s.h));
      const ULONG bpp = VlmBitsOfFormat(s.format);
      for (LONG y = 0; y < s.h; ++y)
        for (LONG x = 0; x < s.w; ++x) {
          const ULONG want = value(s, t.flipX ? s.w - 1 - x : x, t.flipY ? s.h - 1 - y : y);
          const BYTE* row = image.pixels.data() + y * image.rowBytes;
          if (bpp <= 8) {
            ASSERT_EQ(image.bitsPerPixel, static_cast<int>(bpp));
            EXPECT_EQ(VlmReadPixel(row, x, bpp), want) << x << "," << y;
          } else {
            ASSERT_EQ(image.bitsPerPixel, 8 * image.components);
            for (int c = 0; c < image.components; ++c)
              EXPECT_EQ(row[image.components * x + c], want & 0xFF) << x << "," << y;
          }
        }
    }
}

TEST_F(BltRig, JpegSourcesAreReducedBeforeEncoding) {
  struct Row {
    LONG w, h, rw, rh;
  } rows[] = {{3000, 2000, 1500, 1000}, {1600, 1200, 1024, 768}, {1000, 1200, 1000, 1200}};
  StartPage();
  CoreOemDev(Record()).nCompressMode = 5;
  Record()->compressMode = 2;
  for (const Row& r : rows) {
    Bitmap src(r.w, r.h, BMF_24BPP);
    ASSERT_NE(src.so, nullptr);
    for (LONG y = 0; y < r.h; y += 7) src.Row(y)[0] = 0x80;
    ASSERT_TRUE(Stretch(src.so, RECTL{0, 0, r.w, r.h}, RECTL{0, 0, r.w, r.h})) << r.w << "x" << r.h;
  }
  EndPage();
  const std::vector<pxl::Op> ops = Finish();
  auto images = OpsNamed(ops, "BeginImage");
  ASSERT_EQ(images.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(images[i]->Int(XLA_SourceWidth), rows[i].rw) << rows[i].w << "x" << rows[i].h;
    EXPECT_EQ(images[i]->Int(XLA_SourceHeight), rows[i].rh) << rows[i].w << "x" << rows[i].h;
  }
}

TEST_F(BltRig, OneBitSourcesKeepTheirResolutionInJpegJobs) {
  // A 1-bit image never goes out as JPEG: reducing it would only lose detail.
  StartPage();
  CoreOemDev(Record()).nCompressMode = 5;
  Record()->compressMode = 2;
  Bitmap src(2400, 1100, BMF_1BPP);
  ASSERT_NE(src.so, nullptr);
  for (LONG y = 0; y < 1100; y += 3) src.Row(y)[y % 300] = 0x5A;
  ASSERT_TRUE(Stretch(src.so, RECTL{0, 0, 2400, 1100}, RECTL{0, 0, 2400, 1100}));
  EndPage();
  const std::vector<pxl::Op> ops = Finish();
  auto images = OpsNamed(ops, "BeginImage");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->Int(XLA_SourceWidth), 2400);
  EXPECT_EQ(images[0]->Int(XLA_SourceHeight), 1100);
  for (const pxl::Op* op : OpsNamed(ops, "ReadImage")) EXPECT_NE(op->Int(XLA_CompressMode), XL_COMPRESS_JPEG);
}

TEST_F(BltRig, GradientMeshIsTheClipAndTheNextClipIsSentAgain) {
  TRIVERTEX v[3] = {{10, 10, 0, 0, 0, 0}, {110, 10, 0xFF00, 0, 0, 0}, {60, 90, 0, 0, 0xFF00, 0}};
  GRADIENT_TRIANGLE tri{0, 1, 2};
  GRADIENT_RECT rect{0, 2};
  RECTL bounds{10, 10, 110, 90};
  POINTL org{0, 0};
  StartPage();
  CLIPOBJ* same = RectClip(RECTL{0, 0, 3000, 3000});
  ASSERT_TRUE(PatBlt(Solid(0), RECTL{0, 0, 5, 5}, 0xF0, same));
  auto gradient = Hook(vlmdrvxx::kDrvGradientFill);
  ASSERT_TRUE(gradient(so, Trivial(), nullptr, v, 3, &tri, 1, &bounds, &org, GRADIENT_FILL_TRIANGLE));
  RECTL rbounds{10, 10, 60, 90};
  ASSERT_TRUE(gradient(so, Trivial(), nullptr, v, 3, &rect, 1, &rbounds, &org, GRADIENT_FILL_RECT_H));
  ASSERT_TRUE(PatBlt(Solid(0), RECTL{0, 0, 5, 5}, 0xF0, same));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  // From each NewPath to its SetClipReplace.
  std::vector<std::vector<std::string>> clipsSent;
  std::vector<const pxl::Op*> lines, rectPaths;
  bool in = false;
  for (const pxl::Op& op : ops) {
    const std::string name = NameOf(op);
    if (name == "NewPath") in = true, clipsSent.emplace_back();
    if (!in) continue;
    clipsSent.back().push_back(name);
    if (name == "LinePath") lines.push_back(&op);
    if (name == "RectanglePath" && clipsSent.back().size() == 2) rectPaths.push_back(&op);
    if (name == "SetClipReplace") {
      EXPECT_EQ(op.Int(XLA_ClipRegion), 0);
      in = false;
    }
  }
  ASSERT_EQ(clipsSent.size(), 2u);
  EXPECT_EQ(clipsSent[0], (std::vector<std::string>{"NewPath", "SetCursor", "LinePath", "CloseSubPath",
                                                    "SetClipReplace"}));
  EXPECT_EQ(clipsSent[1], (std::vector<std::string>{"NewPath", "RectanglePath", "SetClipReplace"}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->Int(XLA_NumberOfPoints), 2);
  EXPECT_EQ(lines[0]->Int(XLA_PointType), XL_POINT_SINT16);
  EXPECT_EQ(lines[0]->data, (std::vector<uint8_t>{110, 0, 10, 0, 60, 0, 90, 0}));
  ASSERT_EQ(rectPaths.size(), 1u);
  EXPECT_EQ(Ints(rectPaths[0], XLA_BoundingBox), (std::vector<int64_t>{10, 10, 60, 90}));
  // The rectangle clip is sent before the gradients and again after them.
  EXPECT_EQ(Count(ops, "SetClipRectangle"), 2u);
  EXPECT_EQ(Count(ops, "BeginImage"), 2u);
}

// A clip the printer still holds is not sent again: the same clip object a
// second time sends nothing. Whatever changes the printer's clip behind the
// drawing calls makes them send it anew: a state pushed and popped, the clip
// to the page written for the interface library, or a clip whose rectangle
// was left out while that library drew at a manual zoom.
TEST_F(BltRig, AClipIsSentAgainOnceThePrinterNoLongerHoldsIt) {
  auto escape = [&](ULONG code, DWORD value = 0) {
    return Hook(vlmdrvxx::kDrvEscape)(so, code, code == vlmdrvxx::kEscUiDrawing ? 4 : 0, &value, 0, nullptr);
  };
  const std::vector<int64_t> box{100, 100, 300, 300}, other{50, 50, 250, 250};
  struct Row {
    const char* name;
    // What happens between two fills; the clip of the second.
    std::function<CLIPOBJ*(CLIPOBJ* clip)> between;
    std::vector<std::vector<int64_t>> sent;  // the clip rectangles sent (not the page's)
  } rows[] = {
      {"nothing between", [](CLIPOBJ* clip) { return clip; }, {box}},
      {"a state pushed and popped",
       [&](CLIPOBJ* clip) {
         escape(vlmdrvxx::kEscPushState);
         escape(vlmdrvxx::kEscPopState);
         return clip;
       },
       {box, box}},
      {"the clip to the page written",
       [&](CLIPOBJ* clip) {
         EXPECT_EQ(escape(vlmdrvxx::kEscWriteClipToPage), 1u);
         return clip;
       },
       {box, box}},
      {"the interface library drew under another clip at a manual zoom",
       [&](CLIPOBJ*) {
         CLIPOBJ* drawn = RectClip(RECTL{50, 50, 250, 250});
         CoreOemDev(Record()).bScaleAuto = 0;
         escape(vlmdrvxx::kEscUiDrawing, 1);
         EXPECT_TRUE(PatBlt(Solid(0), RECTL{0, 0, 400, 400}, 0xF0, drawn));
         escape(vlmdrvxx::kEscUiDrawing, 0);
         CoreOemDev(Record()).bScaleAuto = 1;
         return drawn;
       },
       {box, other}},
  };
  for (const Row& r : rows) {
    StartPage();
    CLIPOBJ* clip = RectClip(RECTL{100, 100, 300, 300});
    ASSERT_TRUE(PatBlt(Solid(0), RECTL{0, 0, 400, 400}, 0xF0, clip)) << r.name;
    ASSERT_TRUE(PatBlt(Solid(0), RECTL{0, 0, 400, 400}, 0xF0, r.between(clip))) << r.name;
    EndPage();
  }
  const std::vector<pxl::Op> ops = Finish();
  const auto pages = Pages(ops);
  ASSERT_EQ(pages.size(), std::size(rows));
  for (size_t i = 0; i < pages.size(); ++i) {
    std::vector<std::vector<int64_t>> sent;
    for (const pxl::Op* op : pages[i]) {
      const std::vector<int64_t> b = NameOf(*op) == "SetClipRectangle" ? Ints(op, XLA_BoundingBox) : std::vector<int64_t>{};
      if (b.size() == 4 && (b[0] != 0 || b[1] != 0)) sent.push_back(b);
    }
    EXPECT_EQ(sent, rows[i].sent) << rows[i].name;
  }
}

TEST_F(BltRig, GradientRampsPrintAtTheirOwnGrey) {
  // Pure red, green and blue ramps through the translation GDI passes (RGB to
  // the device's RGB palette); grey = (30 R + 59 G + 11 B) / 100.
  CoreOemDev(Record()).nColorMode = 1;
  VLM_PALETTE rgb{PAL_RGB, 0, nullptr, 0, 0, 0};
  XLATEOBJ* toDevice = VlmCreateXlate(&rgb, &rgb);
  ASSERT_NE(toDevice, nullptr);
  xlates.push_back(toDevice);
  const struct {
    const char* name;
    COLOR16 red, green, blue;
    int grey;
  } rows[] = {{"red", 0xFF00, 0, 0, 76}, {"green", 0, 0xFF00, 0, 150}, {"blue", 0, 0, 0xFF00, 28}};
  auto gradient = Hook(vlmdrvxx::kDrvGradientFill);
  StartPage();
  for (size_t i = 0; i < std::size(rows); ++i) {
    const LONG top = 10 + 20 * LONG(i);
    TRIVERTEX v[2] = {{10, top, rows[i].red, rows[i].green, rows[i].blue, 0},
                      {40, top + 10, rows[i].red, rows[i].green, rows[i].blue, 0}};
    GRADIENT_RECT mesh{0, 1};
    RECTL bounds{10, top, 40, top + 10};
    POINTL org{0, 0};
    ASSERT_TRUE(gradient(so, Trivial(), toDevice, v, 2, &mesh, 1, &bounds, &org, GRADIENT_FILL_RECT_H))
        << rows[i].name;
  }
  EndPage();
  const std::vector<pxl::Op> ops = Finish();
  size_t seen = 0;
  for (size_t i = 0; i < ops.size() && seen < std::size(rows); ++i) {
    if (NameOf(ops[i]) != "BeginImage") continue;
    pxl::Image image;
    std::string error;
    ASSERT_TRUE(pxl::DecodeImage(ops, i, &image, &error)) << error;
    ASSERT_EQ(image.components, 1) << rows[seen].name;
    for (uint8_t level : image.pixels) ASSERT_EQ(level, rows[seen].grey) << rows[seen].name;
    ++seen;
  }
  EXPECT_EQ(seen, std::size(rows));
}

// A gradient taller than the rows rendered at a time shows, row for row, the
// fill rendered whole; the caller's vertices come back as they were given.
class TallGradient : public BltRig, public testing::WithParamInterface<bool> {};

TEST_P(TallGradient, ShowsTheWholeFill) {
  const bool grey = GetParam();
  const LONG left = 20, top = 30, w = 70, h = 333;
  const TRIVERTEX given[3] = {{left, top, 0xFF00, 0, 0, 0}, {left + w, top + 40, 0, 0xFF00, 0, 0},
                              {left + 10, top + h, 0, 0x8000, 0xFF00, 0}};
  GRADIENT_TRIANGLE tri{0, 1, 2};
  // The fill whole, as the reference.
  Bitmap whole(w, h, BMF_32BPP);
  ASSERT_NE(whole.so, nullptr);
  RECTL all{0, 0, w, h};
  EngEraseSurface(whole.so, &all, 0xFFFFFFFF);
  TRIVERTEX local[3];
  for (int i = 0; i < 3; ++i) local[i] = given[i], local[i].x -= left, local[i].y -= top;
  POINTL org{0, 0};
  ASSERT_TRUE(EngGradientFill(whole.so, nullptr, nullptr, local, 3, &tri, 1, &all, &org, GRADIENT_FILL_TRIANGLE));
  CoreOemDev(Record()).nColorMode = grey ? 1 : 0;
  TRIVERTEX v[3] = {given[0], given[1], given[2]};
  RECTL bounds{left, top, left + w, top + h};
  StartPage();
  ASSERT_TRUE(Hook(vlmdrvxx::kDrvGradientFill)(so, Trivial(), nullptr, v, 3, &tri, 1, &bounds, &org,
                                                GRADIENT_FILL_TRIANGLE));
  EndPage();
  EXPECT_EQ(std::memcmp(v, given, sizeof v), 0);
  const std::vector<pxl::Op> ops = Finish();
  size_t at = 0;
  while (at < ops.size() && NameOf(ops[at]) != "BeginImage") ++at;
  pxl::Image image;
  std::string error;
  ASSERT_TRUE(pxl::DecodeImage(ops, at, &image, &error)) << error;
  ASSERT_EQ(image.width, uint32_t(w));
  ASSERT_EQ(image.height, uint32_t(h));
  ASSERT_EQ(image.components, grey ? 1 : 3);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      const BYTE* s = whole.Row(y) + 4 * x;
      const uint8_t* d = image.pixels.data() + y * image.rowBytes + x * image.components;
      if (grey) ASSERT_EQ(d[0], Gfx_GreyLevel(s[0], s[1], s[2])) << x << "," << y;
      else ASSERT_TRUE(d[0] == s[0] && d[1] == s[1] && d[2] == s[2]) << x << "," << y;
    }
}
INSTANTIATE_TEST_SUITE_P(ColourAndGrey, TallGradient, testing::Bool());

TEST_F(BltRig, UnchangedHatchesAndPatternsAreNotDefinedAgain) {
  static const BYTE kRows[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  static const BYTE kOther[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
  StartPage();
  BRUSHOBJ* hatchA = Hatch(HS_HORIZONTAL, 0x0000FF, kWhite);
  BRUSHOBJ* hatchB = Hatch(HS_CROSS, 0x0000FF, kWhite);
  BRUSHOBJ* patternA = Pattern(kRows, 0, kWhite);
  BRUSHOBJ* patternB = Pattern(kOther, 0, kWhite);
  EndPage();
  PATHOBJ* path = Path({Fx(100, 100), Fx(200, 100), Fx(200, 200)}, {PT_MOVETO, PT_LINETO, PT_LINETO});
  struct Row {
    const char* name;
    std::vector<BRUSHOBJ*> brushes;
    bool viaFillPath;  // the last brush through DrvFillPath instead
    size_t definitions;
  } rows[] = {
      {"one hatch twice", {hatchA, hatchA}, false, 1},
      {"hatch A, B, A", {hatchA, hatchB, hatchA}, false, 3},
      {"one pattern twice", {patternA, patternA}, false, 1},
      {"pattern A, B, A", {patternA, patternB, patternA}, false, 3},
      {"pattern, hatch, pattern", {patternA, hatchA, patternA}, false, 3},
      {"hatch by BitBlt then by FillPath", {hatchA, hatchA}, true, 1},
      {"solid between two uses of a hatch", {hatchA, nullptr, hatchA}, false, 1},
  };
  for (const Row& r : rows) {
    StartPage();
    for (size_t i = 0; i < r.brushes.size(); ++i) {
      BRUSHOBJ* b = r.brushes[i] ? r.brushes[i] : Solid(0);
      if (r.viaFillPath && i + 1 == r.brushes.size()) {
        ASSERT_TRUE(Fill(path, b)) << r.name;
      } else {
        ASSERT_TRUE(PatBlt(b, RECTL{10, 10, 300, 300})) << r.name;
      }
    }
    EndPage();
  }
  const std::vector<pxl::Op> ops = Finish();
  auto pages = Pages(ops);
  ASSERT_EQ(pages.size(), std::size(rows) + 1);
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(CountOn(pages[i + 1], "BeginRastPattern"), rows[i].definitions) << rows[i].name;
    EXPECT_EQ(CountOn(pages[i + 1], "Rectangle") + CountOn(pages[i + 1], "PaintPath"), rows[i].brushes.size());
  }
}

TEST_F(BltRig, PatternAndHatchDownloadBytes) {
  static const BYTE kRows[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  StartPage();
  ASSERT_TRUE(PatBlt(Pattern(kRows, 0, kWhite), RECTL{10, 10, 300, 300}));
  ASSERT_TRUE(PatBlt(Hatch(HS_HORIZONTAL, 0x0000FF, kWhite), RECTL{10, 10, 300, 300}));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  auto begins = OpsNamed(ops, "BeginRastPattern");
  auto reads = OpsNamed(ops, "ReadRastPattern");
  auto spaces = OpsNamed(ops, "SetColorSpace");
  ASSERT_EQ(begins.size(), 2u);
  ASSERT_EQ(reads.size(), 2u);
  // The sample's default pattern is Coarse: the 600-dpi row lays each cell
  // pixel over 8 x 8 dots.
  ASSERT_EQ(CoreOemDev(Record()).nColorPattern, 1);
  for (const pxl::Op* b : begins) {
    EXPECT_EQ(b->Int(XLA_ColorMapping), 1);
    EXPECT_EQ(b->Int(XLA_ColorDepth), 0);
    EXPECT_EQ(b->Int(XLA_SourceWidth), 8);
    EXPECT_EQ(b->Int(XLA_SourceHeight), 8);
    EXPECT_EQ(Ints(b, XLA_DestinationSize), (std::vector<int64_t>{64, 64}));
    EXPECT_EQ(b->Int(XLA_PatternDefineID), 1);
    EXPECT_EQ(b->Int(XLA_PatternPersistence), 1);
  }
  // The pattern: delta-row rows, the first one seedless.
  EXPECT_EQ(reads[0]->Int(XLA_CompressMode), XL_COMPRESS_DELTAROW);
  std::vector<uint8_t> seed(1, 0), rows;
  std::string error;
  ASSERT_TRUE(pxl::DecodeDeltaRows(reads[0]->data.data(), reads[0]->data.size(), 8, &seed, &rows, &error)) << error;
  EXPECT_EQ(rows, std::vector<uint8_t>(kRows, kRows + 8));
  // The hatch: its table rows, each padded to four bytes, uncompressed.
  EXPECT_EQ(reads[1]->Int(XLA_CompressMode), XL_COMPRESS_NONE);
  std::vector<uint8_t> hatch;
  for (BYTE b : {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) hatch.insert(hatch.end(), {b, 0, 0, 0});
  EXPECT_EQ(reads[1]->data, hatch);
  // Palettes of the (grey) job: the pattern's index 0 black, 1 white; the
  // hatch's lines (0 bits) red, as its grey level.
  ASSERT_EQ(CoreOemDev(Record()).nColorMode, 1);
  std::vector<std::vector<int64_t>> palettes;
  for (const pxl::Op* s : spaces)
    if (s->Find(XLA_PaletteData)) palettes.push_back(Ints(s, XLA_PaletteData));
  ASSERT_EQ(palettes.size(), 2u);
  EXPECT_EQ(palettes[0], (std::vector<int64_t>{0, 255}));
  EXPECT_EQ(palettes[1], (std::vector<int64_t>{76, 255}));
}

TEST_F(BltRig, BlackOnlyOutputTurnsEveryNonWhiteBrushBlack) {
  CoreOemDev(Record()).nColorMode = 1;
  struct Row {
    const char* name;
    bool blackOnly;
    COLORREF colour;
    int grey;
  } rows[] = {
      {"mid grey", true, 0x808080, 0},      {"light red", true, 0xC0C0FF, 0},
      {"white", true, kWhite, 255},         {"mid grey, normal output", false, 0x808080, 128},
      {"white, normal output", false, kWhite, 255},
  };
  for (const Row& r : rows) {
    StartPage();
    CoreOemDev(Record()).bPrintBlack = r.blackOnly;
    CoreOemDev(Record()).nPrintBlack = 1;
    ASSERT_TRUE(PatBlt(Solid(r.colour), RECTL{10, 10, 300, 300})) << r.name;
    EndPage();
  }
  const std::vector<pxl::Op> ops = Finish();
  auto pages = Pages(ops);
  ASSERT_EQ(pages.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const pxl::Op* brush = BrushOfFirstRectangle(pages[i]);
    ASSERT_NE(brush, nullptr) << rows[i].name;
    ASSERT_NE(brush->Find(XLA_GrayLevel), nullptr) << rows[i].name;
    EXPECT_EQ(brush->Int(XLA_GrayLevel), rows[i].grey) << rows[i].name;
  }
}

TEST_F(BltRig, PaintedAreaListTakesWhatLeavesInk) {
  Bitmap ink(4, 4, BMF_24BPP), white(4, 4, BMF_24BPP);
  for (LONG y = 0; y < 4; ++y) std::memset(white.Row(y), 0xFF, 12), std::memset(ink.Row(y), 0xFF, 12);
  ink.Row(2)[3] = 0;
  PATHOBJ* path = Path({Fx(100, 100), Fx(150, 100), Fx(150, 160)}, {PT_MOVETO, PT_LINETO, PT_LINETO});
  StartPage();
  // The list is kept when the blank ratio is asked for and the job is not spooled as EMF.
  CoreOemDev(Record()).bChkBlankRatio = 1;
  Record()->job.devDMode.devOption.EMFSpool = 0;
  ASSERT_TRUE(Page_PaintedListActive(Record()));
  struct Row {
    const char* name;
    std::function<BOOL()> draw;
    bool added;
    RECTL rect;
  } rows[] = {
      {"black rectangle cut to its clip",
       [&] { return PatBlt(Solid(0), RECTL{10, 20, 110, 220}, 0xF0, RectClip(RECTL{50, 0, 4000, 4000})); },
       true,
       {50, 20, 110, 220}},
      {"white rectangle", [&] { return PatBlt(Solid(kWhite), RECTL{10, 20, 110, 220}); }, false, {}},
      {"image with ink", [&] { return Stretch(ink.so, RECTL{200, 200, 240, 240}, RECTL{0, 0, 4, 4}); }, true,
       {200, 200, 240, 240}},
      {"white image", [&] { return Stretch(white.so, RECTL{300, 300, 340, 340}, RECTL{0, 0, 4, 4}); }, false, {}},
      {"filled path", [&] { return Fill(path, Solid(0)); }, true, {100, 100, 150, 160}},
  };
  for (const Row& r : rows) {
    const DWORD before = Record()->native.paintedCount;
    ASSERT_TRUE(r.draw()) << r.name;
    const DWORD after = Record()->native.paintedCount;
    ASSERT_EQ(after, before + (r.added ? 1 : 0)) << r.name;
    if (!r.added) continue;
    const RECT& got = Record()->native.paintedRects[after - 1];
    EXPECT_EQ((std::vector<LONG>{got.left, got.top, got.right, got.bottom}),
              (std::vector<LONG>{r.rect.left, r.rect.top, r.rect.right, r.rect.bottom}))
        << r.name;
  }
  EndPage();
  Finish();
}

TEST_F(BltRig, TransparentHatchPaintsOnlyItsLines) {
  PATHOBJ* path = Path({Fx(100, 100), Fx(200, 100), Fx(200, 200)}, {PT_MOVETO, PT_LINETO, PT_LINETO});
  StartPage();
  BRUSHOBJ* hatch = Hatch(HS_CROSS, 0, kWhite);
  struct Row {
    const char* name;
    BRUSHOBJ* brush;
    MIX mix;
    bool transparent;
  } rows[] = {
      {"hatch over an unchanged background", hatch, kTransparentMix, true},
      {"opaque hatch", hatch, 13 | (13 << 8), false},
      {"solid brush", Solid(0), kTransparentMix, false},
  };
  EndPage();
  for (const Row& r : rows) {
    StartPage();
    ASSERT_TRUE(Hook(vlmdrvxx::kDrvFillPath)(so, path, Trivial(), r.brush, nullptr, r.mix, FP_WINDINGMODE))
        << r.name;
    EndPage();
  }
  const std::vector<pxl::Op> ops = Finish();
  auto pages = Pages(ops);
  ASSERT_EQ(pages.size(), std::size(rows) + 1);
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::vector<std::string> seen;  // ROPs, transfer modes and the paint, in order
    for (const pxl::Op* op : pages[i + 1]) {
      const std::string name = NameOf(*op);
      if (name == "SetPaintTxMode") seen.push_back("tx" + std::to_string(op->Int(XLA_TxMode)));
      if (name == "SetROP") seen.push_back("rop" + std::to_string(op->Int(XLA_ROP3)));
      if (name == "PaintPath") seen.push_back(name);
    }
    // The page starts with the transfer mode unknown: the ROP's selection
    // makes it opaque, the transparent hatch then turns it transparent for
    // its paint only. The pen is copied: ROP 0xF0.
    const std::vector<std::string> expected =
        rows[i].transparent ? std::vector<std::string>{"tx0", "rop240", "tx1", "PaintPath", "tx0"}
                            : std::vector<std::string>{"tx0", "rop240", "PaintPath"};
    EXPECT_EQ(seen, expected) << rows[i].name;
  }
}

// A stroked path carries its pen's own end cap and join.
TEST_F(BltRig, PensKeepTheirCapsAndJoins) {
  PATHOBJ* path = Path({Fx(100, 100), Fx(200, 100), Fx(200, 200)}, {PT_MOVETO, PT_LINETO, PT_LINETO});
  struct Row {
    ULONG cap, join;
    int64_t xlCap, xlJoin;
  } rows[] = {{ENDCAP_SQUARE, JOIN_MITER, 2, 0}, {ENDCAP_BUTT, JOIN_BEVEL, 0, 2}, {ENDCAP_ROUND, JOIN_ROUND, 1, 1}};
  for (const Row& r : rows) {
    StartPage();
    LINEATTRS la{};
    VlmInitLineAttrs(&la, LA_GEOMETRIC, r.join, r.cap, 6.0f, 10.0f, nullptr, 0);
    ASSERT_TRUE(Hook(vlmdrvxx::kDrvStrokePath)(so, path, Trivial(), nullptr, Solid(0), nullptr, &la,
                                                       13 | (13 << 8)));
    EndPage();
  }
  const std::vector<pxl::Op> ops = Finish();
  auto pages = Pages(ops);
  ASSERT_EQ(pages.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    int64_t cap = -1, join = -1;
    for (const pxl::Op* op : pages[i]) {
      if (NameOf(*op) == "SetLineCap") cap = op->Int(XLA_LineCapStyle);
      if (NameOf(*op) == "SetLineJoin") join = op->Int(XLA_LineJoinStyle);
      if (NameOf(*op) == "PaintPath") break;
    }
    EXPECT_EQ(cap, rows[i].xlCap) << i;
    EXPECT_EQ(join, rows[i].xlJoin) << i;
  }
}

TEST_F(BltRig, PrintableAreaOfAPlainJob) {
  struct Row {
    const char* name;
    BYTE scaleAuto;
    LONG scale;
    bool clipToPage;  // SetClipToPage and no printable-area clip
  } rows[] = {{"fit to the paper", 1, 100, true}, {"manual 80 percent", 0, 80, false},
              {"manual 100 percent", 0, 100, false}};
  for (const Row& r : rows) {
    StartPage();
    CoreOemDev(Record()).bScaleAuto = r.scaleAuto;
    CoreOemDev(Record()).nScale = static_cast<decltype(CoreOemDev(Record()).nScale)>(r.scale);
    ASSERT_TRUE(PatBlt(Solid(0), RECTL{10, 10, 100, 100}, 0xF0, RectClip(RECTL{5, 5, 900, 900}))) << r.name;
    EndPage();
  }
  const std::vector<pxl::Op> ops = Finish();
  auto pages = Pages(ops);
  ASSERT_EQ(pages.size(), std::size(rows));
  const int64_t w = gdi.ulHorzRes, h = gdi.ulVertRes;
  ASSERT_GT(w, 0);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    std::vector<std::string> clipOps;
    std::vector<std::vector<int64_t>> boxes;
    for (const pxl::Op* op : pages[i]) {
      const std::string name = NameOf(*op);
      if (name == "SetClipToPage" || name == "SetClipRectangle" || name == "RectanglePath" ||
          name == "SetClipIntersect") {
        clipOps.push_back(name);
        if (op->Find(XLA_BoundingBox)) boxes.push_back(Ints(op, XLA_BoundingBox));
      }
    }
    if (r.clipToPage) {
      EXPECT_EQ(clipOps, (std::vector<std::string>{"SetClipToPage", "SetClipRectangle"}));
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], (std::vector<int64_t>{5, 5, 900, 900}));
    } else {
      // The page clip is the printable area, and every clip is followed by it.
      EXPECT_EQ(clipOps, (std::vector<std::string>{"SetClipRectangle", "RectanglePath", "SetClipIntersect",
                                                   "SetClipRectangle", "RectanglePath", "SetClipIntersect"}));
      const std::vector<int64_t> area{0, 0, w, h};
      ASSERT_EQ(boxes.size(), 4u);
      EXPECT_EQ(boxes[0], area);
      EXPECT_EQ(boxes[1], area);
      EXPECT_EQ(boxes[2], (std::vector<int64_t>{5, 5, 900, 900}));
      EXPECT_EQ(boxes[3], area);
    }
  }
}

}  // namespace

// Transfers reaching far past the page succeed and send only what lands on
// it: rectangles cut to the page, images of the source pixels on the page
// (or, where one source pixel spans beyond the stream's coordinates, the part
// on the page scaled here), gradients rendered only over the page. An uncut
// gradient 1,000,000 pixels wide would need a 4 GB bitmap, beyond the
// engine's 1 GiB bound: its success shows the cut.
TEST_F(BltRig, TransfersPastThePageSendWhatLandsOnIt) {
  const LONG kFar = 134217727;
  const LONG w = static_cast<LONG>(Record()->pageRecord[0]), h = static_cast<LONG>(Record()->pageRecord[1]);
  Bitmap pic(64, 48, BMF_24BPP);
  ASSERT_NE(pic.so, nullptr);
  for (LONG y = 0; y < 48; ++y) std::memset(pic.Row(y), y * 5, 64 * 3);
  auto gradient = Hook(vlmdrvxx::kDrvGradientFill);
  POINTL org{0, 0}, at{0, 0};
  StartPage();
  // Rectangles.
  ASSERT_TRUE(PatBlt(Solid(0), RECTL{-kFar, -kFar, kFar, kFar}));
  ASSERT_TRUE(PatBlt(Solid(0), RECTL{100, 100, 32868, 400}));
  ASSERT_TRUE(PatBlt(Solid(0), RECTL{-900000, 10, -800000, 20}));  // wholly off: nothing
  // Images: 1:1, stretched a little past the edge, stretched enormously.
  RECTL blt{-30, 500, 34, 548};
  ASSERT_TRUE(Hook(vlmdrvxx::kDrvBitBlt)(so, pic.so, nullptr, Trivial(), nullptr, &blt, &at, nullptr, nullptr,
                                             nullptr, 0xCCCC));
  ASSERT_TRUE(Stretch(pic.so, RECTL{-3000, 1000, 2000, 2500}, RECTL{0, 0, 64, 48}));
  ASSERT_TRUE(Stretch(pic.so, RECTL{-1000000, 3000, 1000000, 3100}, RECTL{0, 0, 64, 48}));
  // Gradients: a rectangle 1,000,000 pixels wide, a triangle far past the page.
  TRIVERTEX rv[2] = {{0, 4000, 0xFF00, 0, 0, 0}, {1000000, 5000, 0, 0, 0xFF00, 0}};
  GRADIENT_RECT gr{0, 1};
  RECTL rb{0, 4000, 1000000, 5000};
  ASSERT_TRUE(gradient(so, Trivial(), nullptr, rv, 2, &gr, 1, &rb, &org, GRADIENT_FILL_RECT_H));
  TRIVERTEX tv[3] = {{-100000, 5200, 0, 0xFF00, 0, 0}, {4000, 5100, 0, 0, 0xFF00, 0}, {2000, 200000, 0xFF00, 0, 0, 0}};
  GRADIENT_TRIANGLE tri{0, 1, 2};
  RECTL tb{-100000, 5100, 4000, 200000};
  ASSERT_TRUE(gradient(so, Trivial(), nullptr, tv, 3, &tri, 1, &tb, &org, GRADIENT_FILL_TRIANGLE));
  EndPage();
  std::vector<pxl::Op> ops = Finish();

  auto rects = OpsNamed(ops, "Rectangle");
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(Ints(rects[0], XLA_BoundingBox), (std::vector<int64_t>{0, 0, w, h}));
  EXPECT_EQ(Ints(rects[1], XLA_BoundingBox), (std::vector<int64_t>{100, 100, w, 400}));
  // Each image: where it starts and how far it reaches, against where it must show.
  const std::vector<std::vector<int64_t>> mustCover = {
      {0, 500, 34, 548}, {0, 1000, 2000, 2500}, {0, 3000, w, 3100}, {0, 4000, w, 5000}, {0, 5100, 4000, h}};
  std::vector<std::vector<int64_t>> images;
  std::vector<int64_t> cursor;
  for (const pxl::Op& op : ops) {
    if (NameOf(op) == "SetCursor") cursor = Ints(&op, XLA_Point);
    if (NameOf(op) != "BeginImage") continue;
    const std::vector<int64_t> size = Ints(&op, XLA_DestinationSize);
    ASSERT_EQ(cursor.size(), 2u);
    ASSERT_EQ(size.size(), 2u);
    images.push_back({cursor[0], cursor[1], cursor[0] + size[0], cursor[1] + size[1]});
  }
  ASSERT_EQ(images.size(), mustCover.size());
  for (size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(i);
    for (int k = 0; k < 4; ++k) {
      EXPECT_GE(images[i][k], -32768);
      EXPECT_LE(images[i][k], 32767);
    }
    EXPECT_LE(images[i][0], mustCover[i][0]);
    EXPECT_LE(images[i][1], mustCover[i][1]);
    EXPECT_GE(images[i][2], mustCover[i][2]);
    EXPECT_GE(images[i][3], mustCover[i][3]);
    // Steps across the image fit the stream's relative coordinates.
    EXPECT_LE(images[i][2] - images[i][0], 32767);
  }
}

// What large drawings need is what lands on the page: a gradient 1,000,000
// pixels wide renders a bitmap of its part on the page; 64 large images far
// past the page edge convert and send only their pixels on it, and nothing
// piles up from one call to the next. Measured through the engine's account
// of its bitmaps, so the sanitizers' own memory does not count.
TEST_F(BltRig, LargeDrawingsNeedOnlyWhatLandsOnThePage) {
  const ULONGLONG w = Record()->pageRecord[0];
  Bitmap big(2000, 2000, BMF_24BPP);
  ASSERT_NE(big.so, nullptr);
  for (LONG y = 0; y < 2000; ++y) std::memset(big.Row(y), y & 0xFF, 2000 * 3);
  auto gradient = Hook(vlmdrvxx::kDrvGradientFill);
  POINTL org{0, 0}, at{0, 0};
  VlmGdiBitmapMemory memory{};
  StartPage();

  VlmGdiGetBitmapMemory(&memory, TRUE);
  const ULONGLONG base = memory.live;
  TRIVERTEX rv[2] = {{0, 100, 0xFF00, 0, 0, 0}, {1000000, 400, 0, 0, 0xFF00, 0}};
  GRADIENT_RECT gr{0, 1};
  RECTL rb{0, 100, 1000000, 400};
  ASSERT_TRUE(gradient(so, Trivial(), nullptr, rv, 2, &gr, 1, &rb, &org, GRADIENT_FILL_RECT_H));
  VlmGdiGetBitmapMemory(&memory, FALSE);
  const ULONGLONG strip = w * 300 * 4;  // the gradient's part on the page, 32 bits a pixel
  EXPECT_LE(memory.peak - base, 2 * strip);
  EXPECT_EQ(memory.live, base);

  VlmGdiGetBitmapMemory(&memory, TRUE);
  for (int i = 0; i < 32; ++i) {
    RECTL to{-100000, 500 + 10 * i, 100000, 2500 + 10 * i};
    ASSERT_TRUE(Stretch(big.so, to, RECTL{0, 0, 2000, 2000})) << i;
    RECTL blt{-1500, -1500 + 10 * i, 500, 500 + 10 * i};
    ASSERT_TRUE(Hook(vlmdrvxx::kDrvBitBlt)(so, big.so, nullptr, Trivial(), nullptr, &blt, &at, nullptr, nullptr,
                                               nullptr, 0xCCCC))
        << i;
  }
  VlmGdiGetBitmapMemory(&memory, FALSE);
  // At most one converted or copied region at a time: 500 x 500 pixels of
  // the blit, or a few hundred source columns of the stretch, 2000 rows high.
  EXPECT_LE(memory.peak - base, 2000ull * 200 * 3);
  EXPECT_EQ(memory.live, base);
  EndPage();
  EXPECT_EQ(Count(Finish(), "BeginImage"), 65u);
}

// A grey job converts a colour image a band of rows at a time, whichever
// way its rows are stored and whichever part of it is drawn: the image shows
// each pixel at its own grey, and the engine never holds the whole grey copy.
TEST_F(BltRig, GreyJobsConvertColourImagesInBands) {
  const LONG w = 600, h = 400;
  struct Row {
    const char* name;
    FLONG flags;
    RECTL from;
  } rows[] = {
      {"top-down, whole", BMF_TOPDOWN, {0, 0, w, h}},
      {"bottom-up, whole", 0, {0, 0, w, h}},
      {"top-down, a part", BMF_TOPDOWN, {17, 33, 590, 391}},
  };
  auto channel = [](LONG x, LONG y, int c) { return BYTE((x * (3 + c) + y * (5 - c) + 40 * c) & 0xFF); };
  CoreOemDev(Record()).nColorMode = 1;
  StartPage();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Bitmap src(w, h, BMF_24BPP, r.flags);
    ASSERT_NE(src.so, nullptr);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) src.Row(y)[3 * x + c] = channel(x, y, c);
    const LONG sw = r.from.right - r.from.left, sh = r.from.bottom - r.from.top;
    VlmGdiBitmapMemory memory{};
    VlmGdiGetBitmapMemory(&memory, TRUE);
    const ULONGLONG base = memory.live;
    ASSERT_TRUE(Stretch(src.so, RECTL{100, 100, 100 + 2 * sw, 100 + 2 * sh}, r.from));
    VlmGdiGetBitmapMemory(&memory, FALSE);
    EXPECT_LT(memory.peak - base, ULONGLONG(sw) * sh / 2);
  }
  EndPage();
  const std::vector<pxl::Op> ops = Finish();
  const std::vector<size_t> begins = ImageStarts(ops);
  ASSERT_EQ(begins.size(), std::size(rows));
  for (size_t k = 0; k < std::size(rows); ++k) {
    const Row& r = rows[k];
    SCOPED_TRACE(r.name);
    const LONG sw = r.from.right - r.from.left, sh = r.from.bottom - r.from.top;
    pxl::Image image;
    std::string error;
    ASSERT_TRUE(pxl::DecodeImage(ops, begins[k], &image, &error)) << error;
    ASSERT_EQ(image.width, uint32_t(sw));
    ASSERT_EQ(image.height, uint32_t(sh));
    ASSERT_EQ(image.components, 1);
    for (LONG y = 0; y < sh; ++y)
      for (LONG x = 0; x < sw; ++x) {
        const LONG sx = r.from.left + x, sy = r.from.top + y;
        ASSERT_EQ(image.pixels[y * image.rowBytes + x],
                  Gfx_GreyLevel(channel(sx, sy, 0), channel(sx, sy, 1), channel(sx, sy, 2)))
            << x << "," << y;
      }
  }
}
