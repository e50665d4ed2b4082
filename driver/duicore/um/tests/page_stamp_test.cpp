/*
 * Checks the drawing calls that DrawPageStampOn makes for a watermark, with no real device context
 * behind them. Each test fills an OemWmkInfo, wraps it in a StampPage and passes it with a
 * RecordingCanvas, whose fields steer the answers the drawing code gets. The canvas turns calls
 * into text lines, and the tests compare those lines, their order or their number. Expected
 * coordinates follow from the canvas's fixed text metrics and the page size, so a change to either
 * changes the numbers in the tests.
 */
#include "page_stamp.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Records each call as a line; answers from the fields below.
class RecordingCanvas : public StampCanvas {
 public:
  std::vector<std::string> calls;
  bool faceExists = true;
  // When set, FontBox gives weight 700 a box of height 110 instead of 100, which is how a face
  // shows that it has a real bold form.
  bool boldBoxDiffers = false;
  int textFailures = 0;  // the first n Text calls fail
  TEXTMETRICW tm{};
  // With the metrics set in the constructor this fixes where text starts: half the width left of
  // the centre, and half the height less the descent below it.
  SIZE extent{1000, 200};
  LOGFONTW selected{};

  RecordingCanvas() {
    tm.tmHeight = 200;
    tm.tmDescent = 40;
  }
  void Add(const std::string& s) { calls.push_back(s); }
  bool Save() override { Add("SaveDC"); return true; }
  void Restore() override { Add("RestoreDC"); }
  void PlainSpace() override { Add("PlainSpace"); }
  bool FindFace(LPCWSTR, BYTE italic, LOGFONTW* font) override {
    Add("FindFace italic=" + std::to_string(italic));
    if (!faceExists) return false;
    *font = LOGFONTW{};
    font->lfWeight = 400;
    return true;
  }
  // Leaves no line in calls, and neither does Alignment, so the expected lists and call counts
  // don't include them.
  bool FontBox(const LOGFONTW& font, RECT* box) override {
    *box = RECT{0, 0, 100, (boldBoxDiffers && font.lfWeight == 700) ? 110 : 100};
    return true;
  }
  bool SelectFont(const LOGFONTW& font) override {
    selected = font;
    Add("SelectFont h=" + std::to_string(font.lfHeight) + " esc=" + std::to_string(font.lfEscapement) +
        " w=" + std::to_string(font.lfWeight) + " i=" + std::to_string(font.lfItalic));
    return true;
  }
  void DropFont() override { Add("DropFont"); }
  COLORREF SetTextColour(COLORREF c) override {
    char b[32];
    std::snprintf(b, sizeof b, "SetTextColor %06X", unsigned(c));
    Add(b);
    // A recognisable earlier colour: seeing 123456 set again later proves that the old colour was
    // put back.
    return 0x123456;
  }
  int SetBackgroundMode(int m) override { Add("SetBkMode " + std::to_string(m)); return 2; }
  UINT SetAlignment(UINT a) override { Add("SetTextAlign " + std::to_string(a)); return 0; }
  // Differs from the 0 that SetAlignment returns, so the closing "SetTextAlign 6" shows that the
  // old alignment was read here.
  UINT Alignment() override { return 6; }
  bool Metrics(TEXTMETRICW* m) override { Add("GetTextMetrics"); *m = tm; return true; }
  bool Extent(LPCWSTR, int, SIZE* s) override { Add("GetTextExtent"); *s = extent; return true; }
  bool Text(int x, int y, LPCWSTR, int count) override {
    Add("ExtTextOut " + std::to_string(x) + "," + std::to_string(y) + " n=" + std::to_string(count));
    // Counts down on each call: with 1, the first call fails and later ones succeed; with 0, none
    // fails.
    return textFailures-- <= 0;
  }
  bool BeginPath() override { Add("BeginPath"); return true; }
  bool EndPath() override { Add("EndPath"); return true; }
  bool StrokeOutline(COLORREF c, int pen, bool fill) override {
    char b[64];
    std::snprintf(b, sizeof b, "%s %06X pen=%d", fill ? "StrokeAndFillPath" : "StrokePath", unsigned(c), pen);
    Add(b);
    return true;
  }
  bool Frame(const std::vector<POINT>& p, COLORREF, int pen) override {
    std::string s = "Polyline n=" + std::to_string(p.size()) + " pen=" + std::to_string(pen);
    for (const POINT& q : p) s += " " + std::to_string(q.x) + "," + std::to_string(q.y);
    // Frames of more than five points are cut after the pen width, so a long curve is compared by
    // its point count and pen alone.
    Add(p.size() > 5 ? s.substr(0, s.find(' ', s.find("pen="))) : s);
    return true;
  }
  void Pause(DWORD ms) override { Add("Sleep " + std::to_string(ms)); }
};

OemWmkInfo Watermark(const char16_t* text = u"DRAFT") {
  OemWmkInfo w{};
  // Copies no terminator; the zeroed structure supplies it, so the text must be shorter than the
  // field.
  std::memcpy(w.szWmkStr, text, std::char_traits<char16_t>::length(text) * 2);
  std::memcpy(w.szFontName, u"Arial", 10);
  w.nStyle = 1;
  w.wSize = 24;
  w.crColor = RGB(255, 0, 0);
  return w;
}

// Keeps a pointer to the watermark, not a copy: it must outlive the page, and changes made to it
// afterwards still reach the drawing.
StampPage Page(const OemWmkInfo& w) { return StampPage{&w, 0, 600, 600, 4960, 7016}; }

TEST(PageStamp, SingleTextCallsInOrder) {
  OemWmkInfo w = Watermark();
  w.nAngle = 90;
  RecordingCanvas c;
  std::string note;
  ASSERT_TRUE(DrawPageStampOn(c, Page(w), &note)) << note;
  // Centre (2480, 3508); the start (1980, 3568) turned a quarter about it.
  EXPECT_EQ(c.calls, (std::vector<std::string>{
                         "SaveDC", "PlainSpace", "FindFace italic=0", "SelectFont h=-200 esc=900 w=0 i=0",
                         "SetTextColor 0000FF", "SetBkMode 1", "SetTextAlign 24", "GetTextMetrics", "GetTextExtent",
                         "ExtTextOut 2540,4008 n=5", "SetTextColor 123456", "ExtTextOut 0,0 n=1", "SetTextAlign 6",
                         "SetBkMode 2", "SetTextColor 123456", "DropFont", "RestoreDC"}));
}

TEST(PageStamp, OutlineWithoutBoldFormThenBoxFrame) {
  OemWmkInfo w = Watermark();
  w.nStyle = 4;  // bold italic
  w.wFrame = 3;
  StampPage page = Page(w);
  page.colorMode = 1;
  RecordingCanvas c;
  std::string note;
  ASSERT_TRUE(DrawPageStampOn(c, page, &note)) << note;
  // Skips the nine set-up calls, SaveDC to GetTextExtent, and keeps the five that draw the outline
  // and the frame.
  const std::vector<std::string> middle(c.calls.begin() + 9, c.calls.begin() + 14);
  // Grey of red is 76; frame pen round(600 x 0.00167 x 24) = 24; half-sizes 750 x 150.
  EXPECT_EQ(middle, (std::vector<std::string>{
                        "BeginPath", "ExtTextOut 1980,3568 n=5", "EndPath", "StrokeAndFillPath 4C4C4C pen=3",
                        "Polyline n=5 pen=24 1730,3658 3230,3658 3230,3358 1730,3358 1730,3658"}));
  EXPECT_EQ(c.selected.lfWeight, 400);
  EXPECT_EQ(c.selected.lfItalic, 1);

  // A face with a bold form prints as text at weight 700; the background switch strokes only.
  RecordingCanvas bold;
  bold.boldBoxDiffers = true;
  ASSERT_TRUE(DrawPageStampOn(bold, page, &note));
  EXPECT_EQ(bold.selected.lfWeight, 700);
  EXPECT_EQ(std::count(bold.calls.begin(), bold.calls.end(), "BeginPath"), 0);
  // The page sees this change through its pointer, so it needn't be rebuilt.
  w.bBkGrnd = 1;
  RecordingCanvas hollow;
  ASSERT_TRUE(DrawPageStampOn(hollow, page, &note));
  EXPECT_NE(std::find(hollow.calls.begin(), hollow.calls.end(), "StrokePath 4C4C4C pen=3"), hollow.calls.end());
}

TEST(PageStamp, TiledCopiesIncludeThePageCentre) {
  OemWmkInfo w = Watermark();
  w.bMultiStamp = 1;
  StampPage page = Page(w);
  page.width = 1000;
  page.height = 600;
  RecordingCanvas c;
  c.extent = SIZE{200, 100};
  c.tm.tmHeight = 100;
  c.tm.tmDescent = 20;
  std::string note;
  ASSERT_TRUE(DrawPageStampOn(c, page, &note)) << note;
  // Steps 400 x 300 (span plus a sixth of an inch each side): 3 rows of 4.
  const auto texts = std::count_if(c.calls.begin(), c.calls.end(), [](const std::string& s) {
    // Leaves out the one-character call at 0,0 that follows the stamp, so that only the tiles are
    // counted.
    return s.rfind("ExtTextOut", 0) == 0 && s != "ExtTextOut 0,0 n=1";
  });
  EXPECT_EQ(texts, 12);
  // The tile centred on (500, 300): 500 - 200 / 2 = 400 across, 300 + 100 / 2 - 20 = 330 down.
  EXPECT_NE(std::find(c.calls.begin(), c.calls.end(), "ExtTextOut 400,330 n=5"), c.calls.end());
}

TEST(PageStamp, BadWatermarksLeaveThePageClean) {
  struct Case {
    const char* what;
    void (*spoil)(OemWmkInfo&, StampPage&, RecordingCanvas&);
    // 0 means refused before SaveDC; 4 is SaveDC, PlainSpace, FindFace and RestoreDC; 14 is the
    // nine set-up calls and the five that restore, with no text between.
    size_t calls;  // how many calls reach the DC
  } cases[] = {
      {"empty text", [](OemWmkInfo& w, StampPage&, RecordingCanvas&) { w.szWmkStr[0] = 0; }, 0},
      {"size 0", [](OemWmkInfo& w, StampPage&, RecordingCanvas&) { w.wSize = 0; }, 0},
      {"huge size", [](OemWmkInfo& w, StampPage&, RecordingCanvas&) { w.wSize = 60000; }, 0},
      {"huge angle", [](OemWmkInfo& w, StampPage&, RecordingCanvas&) { w.nAngle = 32000; }, 0},
      {"zero resolution", [](OemWmkInfo&, StampPage& p, RecordingCanvas&) { p.resoV = 0; }, 0},
      {"missing font", [](OemWmkInfo&, StampPage&, RecordingCanvas& c) { c.faceExists = false; }, 4},
      {"tiles of no size", [](OemWmkInfo& w, StampPage& p, RecordingCanvas& c) {
         w.bMultiStamp = 1;
         // At 1 dpi a sixth of an inch is less than a pixel, so with an empty extent nothing is
         // left to step by.
         p.resoH = p.resoV = 1;
         c.extent = SIZE{0, 0};
         c.tm.tmHeight = c.tm.tmDescent = 0;
       }, 14},
  };
  for (const Case& k : cases) {
    OemWmkInfo w = Watermark();
    StampPage page = Page(w);
    RecordingCanvas c;
    k.spoil(w, page, c);
    std::string note;
    EXPECT_FALSE(DrawPageStampOn(c, page, &note)) << k.what;
    EXPECT_FALSE(note.empty()) << k.what;
    EXPECT_EQ(c.calls.size(), k.calls) << k.what;
    EXPECT_EQ(std::count(c.calls.begin(), c.calls.end(), "SaveDC"), std::count(c.calls.begin(), c.calls.end(), "RestoreDC"))
        << k.what;
  }
}

TEST(PageStamp, TextRetriedTenTimesThenNoFrame) {
  OemWmkInfo w = Watermark();
  w.wFrame = 2;
  RecordingCanvas c;
  // More failures than the retries can use up, so the text never succeeds.
  c.textFailures = 1000;
  std::string note;
  EXPECT_FALSE(DrawPageStampOn(c, Page(w), &note));
  EXPECT_EQ(std::count(c.calls.begin(), c.calls.end(), "Sleep 50"), 10);
  for (const std::string& s : c.calls) EXPECT_EQ(s.rfind("Polyline", 0), std::string::npos);
  // The saved state is restored last even when the text fails.
  EXPECT_EQ(c.calls.back(), "RestoreDC");

  // One failure then success: the frame follows, a 361-point ellipse.
  RecordingCanvas once;
  once.textFailures = 1;
  ASSERT_TRUE(DrawPageStampOn(once, Page(w), &note));
  EXPECT_EQ(std::count(once.calls.begin(), once.calls.end(), "Sleep 50"), 1);
  EXPECT_NE(std::find(once.calls.begin(), once.calls.end(), "Polyline n=361 pen=24"), once.calls.end());
}

}  // namespace
