// Tab-paper defaults, language tags, driver queries, the maker word and the
// font face list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/device_description.h"
#include "stores/modeldefs/model_defaults.h"
#include "stores/optitems/opt_items.h"
#include "records/oemdev.h"
#include "stores/settings/doc_defaults.h"
#include "stores/settings/settings.h"
#include "state/testing/ui_model.h"

namespace {

// The country0 keys make Letter the default in country 1 and B5 in country 82, while other
// countries keep A4. B5 has no tab row on purpose, to reach the fallback.
const char* const kTabPapers = R"VPD(
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" id=9 width=2100 length=2970
  row key=Letter text="Letter" id=1 width=2159 length=2794 country0=1
  row key=B5 text="B5" id=13 width=1820 length=2570 country0=82
end
entry TabPaperPaperSize records record28 default=TabA4
  row key=TabA4 text="A4 tab" id=9 a=2230 b=2970 c=1990
  row key=TabLetter text="Letter tab" id=1 a=2286 b=2794 c=2032
end
)VPD";

TEST(ModelDefaults, TabPaperFollowsTheDefaultPaper) {
  vlmtest::TempDir folder;
  uitest::InstalledModel model(uitest::Compile(folder, kTabPapers));
  struct Case {
    int country;
    TabPaperDefaults expected;
  } cases[] = {
      {1, {1, 2286, 2794, 2032, 5, 15, 15, 5, 0}},
      {44, {9, 2230, 2970, 1990, 5, 34, 34, 10, 0}},
      {82, {9, 2100, 2970, 1860, 5, 34, 34, 10, 0}},  // no tab row for B5: the built-in values
  };
  VlmLocaleSettings saved;
  // The locale settings outlive the test, so they are saved here and put back after the loop.
  VlmGetLocaleSettings(&saved);
  for (const Case& c : cases) {
    ResetSettingsTemplates();
    // Needed on each pass: for country 82 no tab row matches and the values stay untouched, so the
    // 2230 of country 44 would otherwise remain.
    ResetTabPaperDefaults();
    VlmLocaleSettings s = saved;
    s.countryCode = c.country;
    VlmSetLocaleSettings(&s);
    // Has to run before the tab-paper setup, which looks up its row by the default paper chosen
    // here.
    ApplyCountryPaperDefaults(model.desc, nullptr, model.file);
    InitFontAndTabPaperDefaults();
    EXPECT_EQ(std::memcmp(&GetTabPaperDefaults(), &c.expected, sizeof c.expected), 0) << c.country;
  }
  VlmSetLocaleSettings(&saved);
  ResetSettingsTemplates();
  ResetTabPaperDefaults();
}

TEST(ModelDefaults, LanguageTagsAndLocations) {
  vlmtest::TempDir folder;
  uitest::InstalledModel model(uitest::Compile(folder, R"VPD(
entry OzuReru_Location records option_record default=Loc_Host
  row key=Loc_Host text="Host" id=4
  row key=Loc_Device text="Device" id=7
end
)VPD"));
  struct Case {
    DWORD country;
    const char16_t* tag;
  } cases[] = {{1041, u"0411"}, {26, u"HR"}, {1033, u"EN-US"}, {1069, u"EU-ES"}, {0x7c04, u"7C04"}};
  for (const Case& c : cases) {
    // The country code is used as a language id. 1041 is 0x0411, which the language table lacks,
    // so the tag is its four hex digits; 1033 is found and gives "EN-US".
    model.desc->CountryCode = c.country;
    EXPECT_EQ(std::u16string(GetModelLanguageTag()), c.tag) << c.country;
  }
  DWORD id = 0;
  EXPECT_TRUE(FindOzuReruLocationId("Loc_Device", &id));
  EXPECT_EQ(id, 7u);
  // 3 is neither row's id, nor the 7 left in `id`, so the result below can come from nothing but
  // the template.
  GetDocumentTemplate()->dwOvlSrcType = 3;
  EXPECT_FALSE(FindOzuReruLocationId("loc_device", &id)) << "keywords compare exactly";
  EXPECT_EQ(id, 3u);
  ResetSettingsTemplates();
}

TEST(ModelDefaults, DriverQueriesAndMakerWord) {
  vlmtest::TempSysRoot root;
  VlmSetUserIsAdmin(TRUE);
  drvtest::AddPrinter(u"Office", "/opt/driver");
  HANDLE printer = drvtest::OpenAdmin(u"Office");
  EXPECT_EQ(std::u16string(GetPrinterDriverName(printer)), u"QX380-2 Series");
  // The call before left a name in the shared buffer, so this also shows that a failed query
  // clears it.
  EXPECT_EQ(std::u16string(GetPrinterDriverName(nullptr)), u"");
  LPCWSTR environment = GetDriverVersionEnvironment(printer);
  ASSERT_NE(environment, nullptr);
  EXPECT_EQ(std::u16string(environment), u"Windows NT x86 Version-3");
  EXPECT_EQ(GetDriverVersionEnvironment(nullptr), nullptr);
  EXPECT_TRUE(HasPrinterAdminAccess(u"Office"));
  VlmSetUserIsAdmin(FALSE);
  EXPECT_FALSE(HasPrinterAdminAccess(u"Office"));
  // Rights are restored first, so that the refusal for "Nobody" is due to the unknown printer.
  VlmSetUserIsAdmin(TRUE);
  EXPECT_FALSE(HasPrinterAdminAccess(u"Nobody"));
  ClosePrinter(printer);

  // Filled with x to show that the terminator is written: four letters and a zero use up the
  // capacity of 5.
  WCHAR maker[5] = {u'x', u'x', u'x', u'x', u'x'};
  GetCompanyName(maker, 5);
  EXPECT_EQ(std::u16string(maker), u"Velm");
  GetCompanyName(maker, 0);
  EXPECT_EQ(maker[0], u'V') << "capacity 0 writes nothing";
}

TEST(ModelDefaults, FontFaceListKeepsTheFirstOfEachFace) {
  // Made with new so that the delete at the end runs the destructor under test.
  auto* list = new FontFaceList;
  FontFaceList_Init(list);
  LOGFONTW a{}, b{};
  a.lfHeight = 10;
  b.lfHeight = 20;
  FontFaceList_Add(list, u"Sans", &a);
  FontFaceList_Add(list, u"Serif", &b);
  // The repeated face carries height 20. The checks below expect height 10 and two nodes, so the
  // first entry is neither replaced nor doubled.
  FontFaceList_Add(list, u"Sans", &b);
  ASSERT_NE(list->head, nullptr);
  EXPECT_EQ(std::u16string(list->head->faceName), u"Sans");
  EXPECT_EQ(list->head->logFont.lfHeight, 10);
  ASSERT_NE(list->head->next, nullptr);
  EXPECT_EQ(list->head->next->next, nullptr);
  // 80 characters exceed the limit, and the stored name must be cut to 64 and still be terminated.
  std::u16string longName(80, u'F');
  FontFaceList_Add(list, longName.c_str(), &a);
  EXPECT_EQ(std::u16string(list->head->next->next->faceName).size(), 64u);
  delete list;  // the destructor frees the nodes (the leak check sees any left)
}

}  // namespace
