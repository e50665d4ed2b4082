/*
 * Checks how glyph outlines become relative path operators and how the text lines of a separator
 * page are filled. The outline tests assemble TrueType polygon records by hand, run
 * Decor_OutlineToPath on a new graphics rig, then decode the bytes that rig collected into
 * operators and points. Damaged records must make the conversion return false. The last test sets
 * job fields and model switches on a job rig and reads back the finished strings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "decor/separator_page.h"
#include "job_rig.h"
#include "records/devdmode.h"
#include "xlgfx/tests/fixture.h"

namespace {

// A native outline built by hand: polygon headers and curve records.
struct Outline {
  std::vector<BYTE> bytes;
  // Offset of the open contour's header; an offset stays valid when the vector reallocates, a
  // pointer would not.
  size_t polygon = 0;
  static FIXED Fx(LONG v) { return FIXED{0, static_cast<SHORT>(v)}; }
  // Starts a contour with a size of 0, which End fills in once the curves are known.
  void Begin(LONG x, LONG y) {
    polygon = bytes.size();
    TTPOLYGONHEADER h{0, TT_POLYGON_TYPE, {Fx(x), Fx(y)}};
    Put(&h, sizeof h);
  }
  void Curve(WORD type, std::vector<std::pair<LONG, LONG>> points) {
    WORD head[2] = {type, static_cast<WORD>(points.size())};
    Put(head, sizeof head);
    for (auto [x, y] : points) {
      POINTFX p{Fx(x), Fx(y)};
      Put(&p, sizeof p);
    }
  }
  // Call after the contour's last Curve. The size is the header's first four bytes and counts the
  // header plus its curves: one curve of two points gives 16 + 4 + 16 = 36.
  void End() {
    const DWORD cb = static_cast<DWORD>(bytes.size() - polygon);
    std::memcpy(bytes.data() + polygon, &cb, 4);
  }
  void Put(const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
};

// Decodes an operator's point data into x, y pairs: signed bytes for point type 1, otherwise
// little-endian signed 16-bit values, so EC FF reads as -20.
std::vector<std::pair<int, int>> Points(const pxl::Op& op) {
  std::vector<std::pair<int, int>> out;
  const bool bytesType = op.Int(0x50) == 1;  // PointType
  const size_t step = bytesType ? 2 : 4;
  for (size_t i = 0; i + step <= op.data.size(); i += step) {
    if (bytesType) {
      out.emplace_back(static_cast<int8_t>(op.data[i]), static_cast<int8_t>(op.data[i + 1]));
    } else {
      out.emplace_back(static_cast<int16_t>(op.data[i] | op.data[i + 1] << 8),
                       static_cast<int16_t>(op.data[i + 2] | op.data[i + 3] << 8));
    }
  }
  return out;
}

TEST(SeparatorOutline, LinesAndSplinesBecomeRelativePathsClosedPerContour) {
  Outline o;
  o.Begin(10, 20);
  o.Curve(TT_PRIM_LINE, {{30, 20}, {30, 40}});
  o.End();
  o.Begin(0, 0);
  // Two control points in a row imply a curve point halfway between them, here (15, 30), which is
  // where the first cubic ends and the second starts. Outline y grows upwards and page y
  // downwards, hence the -30 expected for the first end point and +30 for the second.
  o.Curve(TT_PRIM_QSPLINE, {{10, 30}, {20, 30}, {30, 0}});
  o.End();
  xlgfxtest::Rig rig;
  ASSERT_TRUE(Decor_OutlineToPath(&rig.g, o.bytes.data(), static_cast<DWORD>(o.bytes.size()), 100, 1000, 2000));
  std::vector<pxl::Op> ops = jobtest::Rig::Ops(rig.bytes);
  std::vector<std::string> names;
  for (const pxl::Op& op : ops) names.push_back(pxl::OperatorName(op.opcode));
  EXPECT_EQ(names, (std::vector<std::string>{"SetCursor", "LineRelPath", "CloseSubPath", "SetCursor", "BezierRelPath",
                                             "CloseSubPath", "PaintPath"}));
  // The first contour starts at (x + 10, y + 100 - 20).
  const pxl::Attribute* at = ops[0].Find(0x4C);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->value.ints, (std::vector<int64_t>{1010, 2080}));
  EXPECT_EQ(Points(ops[1]), (std::vector<std::pair<int, int>>{{20, 0}, {0, -20}}));
  // The spline of three points is two cubic segments, truncating divisions
  // throughout, all relative to each segment's start.
  EXPECT_EQ(Points(ops[4]),
            (std::vector<std::pair<int, int>>{{6, -21}, {11, -31}, {15, -30}, {3, -1}, {8, 9}, {15, 30}}));
  EXPECT_EQ(ops[4].Int(0x50), 1);
}

TEST(SeparatorOutline, PointTypeFollowsTheLargestDifference) {
  // A signed byte holds -128 to 127, so the limits differ by sign: 128 already needs the wider
  // type 3, while -128 still fits type 1.
  for (const auto& [reach, type] : std::vector<std::pair<LONG, int>>{{127, 1}, {128, 3}, {-128, 1}, {-129, 3}}) {
    Outline o;
    o.Begin(0, 0);
    o.Curve(TT_PRIM_LINE, {{reach, 0}});
    o.End();
    // A new rig for each reach keeps ops[1] the line operator of this outline.
    xlgfxtest::Rig rig;
    ASSERT_TRUE(Decor_OutlineToPath(&rig.g, o.bytes.data(), static_cast<DWORD>(o.bytes.size()), 0, 0, 0));
    std::vector<pxl::Op> ops = jobtest::Rig::Ops(rig.bytes);
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[1].Int(0x50), type) << reach;
  }
}

TEST(SeparatorOutline, RecordsThatRunPastTheBufferAreRefused) {
  Outline o;
  o.Begin(0, 0);
  o.Curve(TT_PRIM_QSPLINE, {{1, 1}, {2, 2}, {3, 3}});
  o.End();
  xlgfxtest::Rig rig;
  // Cut inside the curve, and a header whose size claims more than there is.
  EXPECT_FALSE(Decor_OutlineToPath(&rig.g, o.bytes.data(), static_cast<DWORD>(o.bytes.size() - 4), 10, 0, 0));
  std::vector<BYTE> big = o.bytes;
  const DWORD huge = 0x7FFFFFFF;
  std::memcpy(big.data(), &huge, 4);
  EXPECT_FALSE(Decor_OutlineToPath(&rig.g, big.data(), static_cast<DWORD>(big.size()), 10, 0, 0));
  // A curve that claims more points than its polygon holds.
  std::vector<BYTE> many = o.bytes;
  // The point count follows the curve's two-byte type; its low byte goes from 3 to 200 while the
  // polygon size stays as it was.
  many[sizeof(TTPOLYGONHEADER) + 2] = 200;
  EXPECT_FALSE(Decor_OutlineToPath(&rig.g, many.data(), static_cast<DWORD>(many.size()), 10, 0, 0));
}

TEST(SeparatorLines, HostAndAccessFollowTheModelSwitches) {
  jobtest::Rig rig;
  DevDMode& dev = rig.pdev()->job.devDMode;
  // Twelve bytes are five UTF-16 characters and their terminator.
  std::memcpy(dev.hostName, u"ws-17", 12);
  std::memcpy(dev.accessNumber, "12345", 5);  // eight digits were typed; five are kept
  rig.desc()->Separator_HostName = 1;
  rig.desc()->Separator_AccessNum = 1;
  SeparatorLines lines;
  Decor_BuildSeparatorLines(rig.pdev(), 7, &lines);
  EXPECT_EQ(std::u16string(lines.host), u"Host Name\t:ws-17");
  EXPECT_EQ(std::u16string(lines.access), u"Access Number\t:12345");
  EXPECT_EQ(std::u16string(lines.sheet), u"Sheet Number\t:7");
  // Only the label is compared, since the name after it depends on the account running the test.
  EXPECT_EQ(std::u16string(lines.user).rfind(u"User Name\t:", 0), 0u);
  EXPECT_EQ(std::u16string(lines.printer), std::u16string(rig.pdev()->printerName));
  rig.desc()->Separator_HostName = 0;
  rig.desc()->Separator_AccessNum = 0;
  // The same struct is filled again, so the empty strings show that a switched-off line is cleared
  // rather than left with its earlier text.
  Decor_BuildSeparatorLines(rig.pdev(), 7, &lines);
  EXPECT_EQ(lines.host[0], 0);
  EXPECT_EQ(lines.access[0], 0);
}

}  // namespace
