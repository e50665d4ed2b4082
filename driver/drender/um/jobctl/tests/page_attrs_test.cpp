// BeginPage and EndPage attributes, read back through the PCL XL reader.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "job_rig.h"

namespace {

using jobtest::BeginPageEntries;
using jobtest::Rig;

// "Name=value" of every attribute of an operator, in stream order; a ubyte
// array shows as its text, an xy pair as "x,y".
std::string AttrText(const pxl::Op& op) {
  std::string out;
  for (const pxl::Attribute& a : op.attrs) {
    // The space goes before the second and later attributes only, so the text has no trailing
    // blank and can be compared whole with an expected string.
    if (!out.empty()) out += ' ';
    const char* name = pxl::AttributeName(a.id);
    // An id without a name is shown as its decimal number, so an unexpected attribute still
    // appears in the text and fails the comparison.
    out += name ? name : std::to_string(a.id);
    out += '=';
    if (a.value.tag == 0xC8) {
      out += a.value.Text();
    } else {
      for (size_t i = 0; i < a.value.ints.size(); ++i) out += (i ? "," : "") + std::to_string(a.value.ints[i]);
    }
  }
  return out;
}

std::vector<std::string> Names(const std::vector<pxl::Op>& ops) {
  std::vector<std::string> names;
  // An opcode without a name becomes "?", which keeps its place in the list and avoids building a
  // string from a null pointer.
  for (const pxl::Op& op : ops) names.push_back(pxl::OperatorName(op.opcode) ? pxl::OperatorName(op.opcode) : "?");
  return names;
}

// The model of every case: trays 7 (automatic) and 258, A4 (id 9) and a
// paper the template file does not name (id 13), two media types.
void Model(Rig& rig) {
  // The ids select a name here, and that name is the key looked up in a case's entries: source 7
  // gives InTrayAuto, whose BP_InTray text "4" ends as MediaSource=4.
  rig.SetTrays({{7, "InTrayAuto"}, {258, "InTray2"}});
  rig.SetPapers({{9, "A4", 2100, 2970}, {13, "B5", 1820, 2570}});
  rig.SetMedia({{257, "MediaPlain"}, {260, "MediaThick"}});
  OEMDEV& o = rig.oem();
  o.nPaperSize = 9;
  // CustomMediaSize follows these two fields and not the paper list: the case that sets 1480 by
  // 2100 keeps paper id 9 and still expects 1480,2100. A case that switches the paper therefore
  // sets the size as well.
  o.sizPaper.cx = 2100;
  o.sizPaper.cy = 2970;
  o.nOutPaperSize = 357;
  o.nDefaultSource = 7;
  // No case has a BP_MediaType entry for MediaPlain, so pages with this default carry no MediaType
  // attribute.
  o.nMediaType = 257;
  o.nOrientation = 1;
  o.nDuplex = 1;
}

// One row: the entries build the rig, the settings then change the model's defaults, and the
// resulting BeginPage must match the expected text in content and in attribute order.
struct Case {
  const char* name;
  BeginPageEntries entries;
  std::function<void(Rig&)> settings;
  const char* beginPage;  // attributes of BeginPage
  bool vendorUnique;      // a VendorUnique operator before BeginPage
};

TEST(BeginPage, AttributesOfOnePage) {
  // Shared by the duplex rows. Having BP_DoubleSides is what brings out SimplexPageMode or
  // DuplexPageMode; the last row asks for duplex without it and expects neither.
  const BeginPageEntries duplex = {{"BP_DoubleSides", {{"DuplexOn", "1"}}}};
  const Case cases[] = {
      {"no entries: source 1, custom size in tenths of mm", {}, [](Rig&) {},
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970", false},
      {"tray text of digits", {{"BP_InTray", {{"InTrayAuto", "4"}}}}, [](Rig&) {},
       "MediaSource=4 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970", false},
      {"tray text names a source", {{"BP_InTray", {{"InTray2", "eManualFeed"}}}},
       [](Rig& r) { r.oem().nDefaultSource = 258; },
       "MediaSource=2 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970", false},
      {"unknown source name gives 1", {{"BP_InTray", {{"InTrayAuto", "eNoSuchTray"}}}}, [](Rig&) {},
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970", false},
      {"decimal above 255 is taken modulo 256", {{"BP_InTray", {{"InTrayAuto", "260"}}}}, [](Rig&) {},
       "MediaSource=4 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970", false},
      {"vendor-unique tray replaces MediaSource", {{"BP_InTray", {{"InTrayAuto", "VDU/194_5/248_38/"}}}},
       [](Rig&) {}, "Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970", true},
      {"paper named by a MediaSize name", {{"BP_OutPaperSize", {{"A4", "eA4Paper"}}}}, [](Rig&) {},
       "MediaSource=1 Orientation=0 MediaSize=2", false},
      {"paper named by digits", {{"BP_OutPaperSize", {{"A4", "2"}}}}, [](Rig&) {},
       "MediaSource=1 Orientation=0 MediaSize=2", false},
      {"unknown paper name: custom size", {{"BP_OutPaperSize", {{"A4", "eNoSuchPaper"}}}}, [](Rig&) {},
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970", false},
      {"paper without a record: custom size", {{"BP_OutPaperSize", {{"A4", "eA4Paper"}}}},
       [](Rig& r) {
         // B5 has no key under BP_OutPaperSize, so the A4 entry must not be applied to it and the
         // size goes out as custom.
         r.oem().nPaperSize = 13;
         r.oem().sizPaper.cx = 1820;
         r.oem().sizPaper.cy = 2570;
       },
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=1820,2570", false},
      {"user size is always custom", {{"BP_OutPaperSize", {{"A4", "eA4Paper"}}}},
       [](Rig& r) {
         // This id is not in the model's paper list, and the A4 entry must have no effect on it:
         // the 150 by 300 mm sheet is written from sizPaper.
         r.oem().nPaperSize = 256;
         r.oem().sizPaper.cx = 1500;
         r.oem().sizPaper.cy = 3000;
       },
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=1500,3000", false},
      {"landscape", {}, [](Rig& r) { r.oem().nOrientation = 2; },
       "MediaSource=1 Orientation=1 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970", false},
      {"portrait turned", {}, [](Rig& r) { r.oem().bRotate180 = 1; },
       "MediaSource=1 Orientation=2 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970", false},
      {"landscape turned", {}, [](Rig& r) { r.oem().nOrientation = 2; r.oem().bRotate180 = 1; },
       "MediaSource=1 Orientation=3 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970", false},
      {"media type by free text", {{"BP_MediaType", {{"MediaThick", "Thick"}}}},
       [](Rig& r) { r.oem().nMediaType = 260; },
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970 MediaType=Thick", false},
      {"media type of digits writes nothing", {{"BP_MediaType", {{"MediaThick", "12"}}}},
       [](Rig& r) { r.oem().nMediaType = 260; },
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970", false},
      {"per-tray media type of the automatic tray", {{"BP_MediaType", {{"MediaThick", "Thick"}}}},
       [](Rig& r) {
         // With MediaTypeDetail set, the type comes from the automatic tray's own record.
         // nMediaType stays at 257, which has no entry, so "Thick" can only have come from
         // nPaperType2.
         r.desc()->MediaTypeDetail = 1;
         r.oem().PTInfoAuto.nPaperType2 = 260;
       },
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970 MediaType=Thick", false},
      {"duplex, long edge, portrait: vertical binding", duplex, [](Rig& r) { r.oem().nDuplex = 2; },
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970 DuplexPageMode=1", false},
      {"duplex, short edge, portrait: horizontal binding", duplex,
       [](Rig& r) { r.oem().nDuplex = 2; r.oem().nBinding = 6; },
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970 DuplexPageMode=0", false},
      {"duplex, long edge, landscape: horizontal binding", duplex,
       [](Rig& r) { r.oem().nDuplex = 2; r.oem().nOrientation = 2; },
       "MediaSource=1 Orientation=1 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970 DuplexPageMode=0", false},
      {"duplex, automatic binding, landscape: the top edge is the long edge", duplex,
       [](Rig& r) { r.oem().nDuplex = 2; r.oem().nBinding = 14; r.oem().nOrientation = 2; },
       "MediaSource=1 Orientation=1 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970 DuplexPageMode=0", false},
      {"duplex, automatic binding, portrait: the left edge is the long edge", duplex,
       [](Rig& r) { r.oem().nDuplex = 2; r.oem().nBinding = 14; },
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970 DuplexPageMode=1", false},
      {"duplex, automatic binding on a short-edge paper, portrait: top edge", duplex,
       [](Rig& r) {
         // The fifth value marks the short-edge paper. It turns the result of automatic binding in
         // portrait from DuplexPageMode=1, as in the row before, to 0.
         r.SetPapers({{9, "A4", 2100, 2970, 1}});
         r.oem().nDuplex = 2;
         r.oem().nBinding = 14;
       },
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970 DuplexPageMode=0", false},
      {"simplex page of a duplex model", duplex, [](Rig&) {},
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970 SimplexPageMode=0", false},
      {"duplex asked on a sheet too small for duplex", duplex,
       [](Rig& r) {
         // Two-sided printing is still requested here; the 148 by 210 mm sheet alone makes the
         // page go out as simplex.
         r.oem().nDuplex = 2;
         r.oem().sizPaper.cx = 1480;
         r.oem().sizPaper.cy = 2100;
       },
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=1480,2100 SimplexPageMode=0", false},
      {"duplex without BP_DoubleSides writes no duplex attribute", {}, [](Rig& r) { r.oem().nDuplex = 2; },
       "MediaSource=1 Orientation=0 CustomMediaSizeUnits=2 CustomMediaSize=2100,2970", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh rig, because source, media type and duplex mode are left out when
    // they equal the previous page's. The settings run after Model, which would otherwise
    // overwrite them.
    Rig rig(c.entries);
    Model(rig);
    c.settings(rig);
    EXPECT_TRUE(Page_BeginCurrent(rig.pdev()));
    std::vector<pxl::Op> ops = Rig::Ops(rig.Finish());
    // Fatal, since back() on an empty list is undefined; it also ends the test, so later cases do
    // not run.
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(pxl::OperatorName(ops.back().opcode), std::string("BeginPage"));
    EXPECT_EQ(AttrText(ops.back()), c.beginPage);
    // The page is begun without a job start, so the stream is expected to hold BeginPage alone, or
    // VendorUnique and then BeginPage.
    EXPECT_EQ(ops.size(), c.vendorUnique ? 2u : 1u);
    if (c.vendorUnique && ops.size() == 2) {
      EXPECT_EQ(pxl::OperatorName(ops[0].opcode), std::string("VendorUnique"));
    }
  }
}

// The source, media type and duplex mode are written when they change.
TEST(BeginPage, ChangesOnlyAcrossPages) {
  // One rig serves all pages here, since the test is about what is remembered from one page to the
  // next.
  Rig rig({{"BP_DoubleSides", {{"DuplexOn", "1"}}}, {"BP_MediaType", {{"MediaThick", "Thick"}}}});
  Model(rig);
  struct Page {
    SHORT tray;
    SHORT media;
    BYTE duplex;
  };
  // Page 2 repeats page 1, so only orientation and size remain. Page 3 changes tray and goes
  // simplex: MediaSource is written again although both trays give 1, so the tray is compared and
  // not the written value. Page 4 returns to duplex, and its media 257 has no entry and writes
  // nothing. Page 5 repeats page 4.
  const Page pages[] = {{7, 260, 2}, {7, 260, 2}, {258, 260, 1}, {258, 257, 2}, {258, 257, 2}};
  for (const Page& p : pages) {
    rig.oem().nDefaultSource = p.tray;
    rig.oem().nMediaType = p.media;
    rig.oem().nDuplex = p.duplex;
    Page_BeginCurrent(rig.pdev());
    Page_EndCurrent(rig.pdev());
  }
  std::vector<pxl::Op> ops = Rig::Ops(rig.Finish());
  std::vector<std::string> begins;
  for (const pxl::Op& op : ops)
    if (pxl::OperatorName(op.opcode) == std::string("BeginPage")) begins.push_back(AttrText(op));
  // Orientation and size are expected on every page, changed or not. The leading blank lets this
  // text follow "Orientation=0" directly.
  const std::string size = " CustomMediaSizeUnits=2 CustomMediaSize=2100,2970";
  const std::vector<std::string> expected = {
      "MediaSource=1 Orientation=0" + size + " MediaType=Thick DuplexPageMode=1",
      "Orientation=0" + size,
      "MediaSource=1 Orientation=0" + size + " SimplexPageMode=0",
      "Orientation=0" + size + " DuplexPageMode=1",
      "Orientation=0" + size,
  };
  EXPECT_EQ(begins, expected);
}

// A simplex page advances the side counter by two and a duplex page by one. Sheets are the sides
// halved and rounded up, times the copies: three duplex pages give 3 sides, 2 sheets, and 4 with
// two copies.
TEST(EndPage, PageCopiesAndSideCount) {
  struct Case {
    const char* name;
    WORD copies;
    BYTE collate;
    BYTE duplex;
    int pages;
    int copiesAttr;
    DWORD sides;
    DWORD sheets;
  };
  const Case cases[] = {
      {"simplex pages take a sheet each", 3, 0, 1, 3, 3, 6, 9},
      {"collated copies print each page once", 3, 1, 1, 2, 1, 4, 2},
      {"duplex pages share sheets", 2, 0, 2, 3, 2, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig({{"BP_DoubleSides", {{"DuplexOn", "1"}}}});
    Model(rig);
    rig.oem().nCopies = c.copies;
    // Collated copies do not multiply the sheet count: two simplex pages with three copies count 2
    // sheets, and PageCopies is 1.
    rig.oem().bCollate = c.collate;
    rig.oem().nDuplex = c.duplex;
    for (int i = 0; i < c.pages; ++i) {
      Page_BeginCurrent(rig.pdev());
      Page_EndCurrent(rig.pdev());
    }
    EXPECT_EQ(rig.pdev()->sheetSideCounter, c.sides);
    EXPECT_EQ(Job_GetSheetCount(rig.pdev()), c.sheets);
    std::vector<pxl::Op> ops = Rig::Ops(rig.Finish());
    EXPECT_EQ(Names(ops).back(), "EndPage");
    // Only the last page's EndPage is checked, the operator that the line above has just
    // confirmed.
    EXPECT_EQ(ops.back().Int(XLA_PageCopies), c.copiesAttr);
  }
}

}  // namespace
