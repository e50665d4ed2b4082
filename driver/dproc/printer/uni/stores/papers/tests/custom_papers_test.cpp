// The custom paper list as its dialog edits it: the stored bytes of any
// size, the ids, the name rules and the store of an edited list with the
// spooler forms, a failed write included; the media columns and tray rows
// of the paper settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "stores/papers/custom_papers.h"
#include "stores/papers/media_list.h"
#include "stores/papers/papers.h"

namespace {

using papers_test::CustomPaper;
using papers_test::CustomPapers;

const char* const kModel = R"VPD(
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" id=9 width=2100 length=2970
  row key=UserPaper text="Custom size" id=256 width=900 length=1270 maxWidth=3200 maxLength=12000
end
entry OutPaperSize records outpaper_record default=UsePaperSize
  row key=UsePaperSize text="Same as paper" id=356
end
)VPD";

std::vector<CustomPaperEntry> Rows(std::initializer_list<CustomPaperEntry> entries) { return {entries}; }

TEST(CustomPaperIds, LowestFreeIdAndTheTenRowLimit) {
  EXPECT_EQ(CustomPaper_LowestFreeId({}), 512);
  auto rows = Rows({CustomPaper(u"a", 512, 1, 1), CustomPaper(u"b", 513, 1, 1), CustomPaper(u"c", 515, 1, 1)});
  EXPECT_EQ(CustomPaper_LowestFreeId(rows), 514) << "a deleted id comes back first";
  rows.clear();
  for (WORD id = 512; id <= 522; ++id) rows.push_back(CustomPaper(u"x", id, 1, 1));
  EXPECT_EQ(CustomPaper_LowestFreeId(rows), 0);
  EXPECT_TRUE(CustomPaper_CanAdd(9));
  EXPECT_FALSE(CustomPaper_CanAdd(10)) << "an eleventh row would be dropped when the list is stored";
}

TEST(CustomPaperBytes, TakenOnlyWholeWithNamesHeldInTheirField) {
  CustomPaperData good = CustomPapers({CustomPaper(u"Card", 512, 100000, 150000)});
  for (WCHAR& c : good.entries[0].name) c = u'n';  // no end inside the field
  good.entries[3].width = 77;                      // behind the count
  CustomPaperData read;
  ASSERT_TRUE(CustomPaper_FromBytes(reinterpret_cast<const BYTE*>(&good), sizeof good, &read));
  EXPECT_EQ(+read.count, 1);
  EXPECT_EQ(std::u16string(read.entries[0].name).size(), 35u);
  EXPECT_EQ(+read.entries[3].width, 0);
  std::vector<BYTE> bytes(2000, 0x41);
  for (DWORD size : {0u, 1u, 1001u, 1003u, 2000u}) {
    std::memset(&read, 0xCC, sizeof read);
    EXPECT_FALSE(CustomPaper_FromBytes(bytes.data(), size, &read)) << size;
    EXPECT_EQ(+read.count, 0) << size;
  }
  CustomPaperData eleven = good;
  eleven.count = 11;
  EXPECT_FALSE(CustomPaper_FromBytes(reinterpret_cast<const BYTE*>(&eleven), sizeof eleven, &read));
  EXPECT_FALSE(CustomPaper_FromBytes(nullptr, kCustomPaperDataSize, &read));
}

class CustomPaperStore : public ::testing::Test {
 protected:
  CustomPaperStore() : model_(papers_test::Compile(folder_, kModel)) {}
  FORM_INFO_1W Form(const char16_t* name) {
    std::u16string n(name);
    DWORD needed = 0;
    GetFormW(printer_.handle(), n.data(), 1, nullptr, 0, &needed);
    buffer_.assign(needed ? needed : 1, 0);
    if (!needed || !GetFormW(printer_.handle(), n.data(), 1, buffer_.data(), needed, &needed)) return {};
    return *reinterpret_cast<FORM_INFO_1W*>(buffer_.data());
  }
  vlmtest::TempDir folder_;
  papers_test::Model model_;
  papers_test::Printer printer_;
  std::vector<BYTE> buffer_;
};

TEST_F(CustomPaperStore, NamesAreFreeOnlyOnceAgainstPapersRowsAndForeignForms) {
  printer_.AddForm(u"Someone's card", 90000, 50000);
  const auto rows = Rows({CustomPaper(u"Card", 512, 100000, 150000), CustomPaper(u"Postcard", 513, 100000, 148000)});
  const std::vector<std::u16string> forms = CustomPaper_FormNames(printer_.handle());
  // The stored papers are registered as forms too.
  std::vector<std::u16string> withOurs = forms;
  withOurs.push_back(u"Card");
  const CustomPaperData registered = CustomPaper_Record(rows);
  struct Case {
    const char16_t* name;
    size_t self;
    PaperNameCheck want;
  } cases[] = {
      {u"", 0, PaperNameCheck::Empty},
      {u"   ", 0, PaperNameCheck::Empty},
      {u"a4", 0, PaperNameCheck::Taken},             // a paper of the model
      {u"SAME AS PAPER", 0, PaperNameCheck::Taken},  // an output paper
      {u"postcard", 0, PaperNameCheck::Taken},       // another row
      {u"Card", 0, PaperNameCheck::Free},            // its own name
      {u"someone's CARD", 0, PaperNameCheck::Taken},  // a form that is not one of ours
      {u"Letter", 1, PaperNameCheck::Taken},          // a built-in form
      {u"Card 2", 1, PaperNameCheck::Free},
      {u"Card", 1, PaperNameCheck::Taken},  // row 0's name
  };
  for (const Case& c : cases)
    EXPECT_EQ(CustomPaper_CheckName(c.name, rows, c.self, model_.desc, &withOurs, &registered), c.want) << vlmtest::U8(c.name);
}

// OK: the list first, then the forms; a failed write touches no form.
TEST_F(CustomPaperStore, StoreWritesTheListFirstAndOnlyThenTheForms) {
  const CustomPaperData before = CustomPapers({CustomPaper(u"Old", 512, 100000, 150000)});
  ASSERT_TRUE(CustomPaper_Store(printer_.handle(), {}, Rows({before.entries[0]}), FALSE, model_.desc));
  ASSERT_EQ(Form(u"Old").Size.cx, 100000);
  // Another printer's form of the same name but another size stays.
  const auto edited = Rows({CustomPaper(u"New", 512, 120000, 170000, {1000, 2000, 119000, 168000})});

  const VlmPrinterDataFault fault{0, ERROR_DISK_FULL};
  VlmSetPrinterDataFault(&fault);
  EXPECT_FALSE(CustomPaper_Store(printer_.handle(), before, edited, FALSE, model_.desc));
  VlmSetPrinterDataFault(nullptr);
  EXPECT_EQ(Form(u"Old").Size.cx, 100000) << "the form of the list that is still stored stays";
  EXPECT_EQ(Form(u"New").Size.cx, 0);
  CustomPaperData stored;
  ASSERT_TRUE(GetCustomPaperData(printer_.handle(), &stored));
  EXPECT_EQ(std::memcmp(&stored, &before, sizeof stored), 0);

  ASSERT_TRUE(CustomPaper_Store(printer_.handle(), before, edited, FALSE, model_.desc));
  EXPECT_EQ(Form(u"Old").Size.cx, 0);
  const FORM_INFO_1W form = Form(u"New");
  EXPECT_EQ(form.Flags, DWORD(FORM_USER));
  EXPECT_EQ(form.Size.cx, 120000);
  EXPECT_EQ(form.Size.cy, 170000);
  EXPECT_EQ(form.ImageableArea.left, 1000);
  EXPECT_EQ(form.ImageableArea.bottom, 168000);
  ASSERT_TRUE(GetCustomPaperData(printer_.handle(), &stored));
  EXPECT_EQ(+stored.count, 1);
  EXPECT_EQ(+stored.entries[0].paperId, 512);

  // A form of the old name that this list did not make (another size) is not taken away.
  printer_.AddForm(u"Kept", 50000, 50000);
  const CustomPaperData keptBefore = CustomPapers({CustomPaper(u"Kept", 513, 90000, 90000)});
  ASSERT_TRUE(CustomPaper_Store(printer_.handle(), keptBefore, edited, FALSE, model_.desc));
  EXPECT_EQ(Form(u"Kept").Size.cx, 50000);
  // A host's own context changes the list alone.
  ASSERT_TRUE(CustomPaper_Store(printer_.handle(), CustomPaper_Record(edited), {}, TRUE, model_.desc));
  EXPECT_EQ(Form(u"New").Size.cx, 120000);
}

TEST_F(CustomPaperStore, TypeThreeModelsPrintNoWiderThanTheMachine) {
  DeviceDescription desc{};
  desc.CustomPaperType = 3;
  desc.PrintableWidth = 2970;
  const CustomPaperEntry wide = CustomPaper(u"Wide", 512, 310000, 400000, {4000, 4000, 306000, 396000});
  FORM_INFO_1W form = CustomPaper_Form(wide, &desc);
  EXPECT_EQ(form.ImageableArea.left, 0);
  EXPECT_EQ(form.ImageableArea.right, 297000);
  EXPECT_EQ(form.ImageableArea.bottom, 396000);
  desc.CustomPaperType = 1;
  form = CustomPaper_Form(wide, &desc);
  EXPECT_EQ(form.ImageableArea.left, 4000);
  EXPECT_EQ(form.ImageableArea.right, 306000);
}

}  // namespace

// ---- the media columns and tray rows ------------------------------------------------------------

namespace {

TEST(MediaColumns, ByTheSwitchesAndTheMediaDialogType) {
  struct Case {
    LONG type;
    bool weight, color, hole;
    const char* shown;  // T tray, S size, O orient, Y type, W weight, C colour, H hole
  } cases[] = {
      {1, true, true, true, "TYWCH"}, {1, false, true, false, "TYC"}, {2, true, true, true, "TYCH"},
      {2, true, false, false, "TY"},  {3, true, true, true, "TY"},   {0, true, true, true, ""},
      {4, true, true, true, ""},
  };
  const char letters[] = "TSOYWCH";
  for (const Case& c : cases) {
    DeviceDescription desc{};
    desc.Dlg_MediaType = c.type;
    desc.MediaWeight = c.weight;
    desc.MediaColor = c.color;
    desc.MediaPrePunched = c.hole;
    std::string shown;
    for (int k = kMediaTray; k <= kMediaHole; ++k)
      if (IsMediaColumnShown(&desc, MediaColumn(k))) shown += letters[k];
    EXPECT_EQ(shown, c.shown) << c.type << c.weight << c.color << c.hole;
  }
  EXPECT_FALSE(IsMediaColumnShown(nullptr, kMediaTray));
}

// Twelve paper sources besides the automatic tray: ten tray rows are
// written, and the encryption key after them is left alone.
TEST(MediaTrayRows, StopAtTenRows) {
  std::vector<OptionRow256> rows(14);
  for (size_t i = 0; i < 13; ++i) {
    rows[i].head.rowSize = sizeof(OptionRow256);
    std::snprintf(rows[i].head.keyword, sizeof rows[i].head.keyword, i == 2 ? "InTrayAuto" : "InTray%zu", i);
    rows[i].head.id = i == 2 ? 7 : LONG(300 + i);
  }
  rows[13].head.rowSize = sizeof(OptionRow256);
  DeviceDescription desc{};
  desc.InTrayList = &rows[0].head;
  DevOption block{};
  block.EncryptionKey = 0x5A5A;
  std::memset(block.EncryptionKeyData, 0x77, sizeof block.EncryptionKeyData);
  EXPECT_EQ(MediaTypeList_WriteTrayRows(&desc, &block), 10);
  EXPECT_STREQ(block.InTrayInfo[0].keyword, "InTray0");
  EXPECT_STREQ(block.InTrayInfo[2].keyword, "InTray3") << "the automatic tray has no row";
  EXPECT_EQ(+block.InTrayInfo[9].trayId, 310);
  EXPECT_EQ(+block.EncryptionKey, 0x5A5A);
  for (BYTE b : block.EncryptionKeyData) ASSERT_EQ(b, 0x77);
}

}  // namespace
