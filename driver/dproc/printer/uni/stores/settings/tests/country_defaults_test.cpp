/*
 * Runs ApplyCountryPaperDefaults against a two-paper model under different user locales and checks
 * the paper, the measure flag and the binding unit it leaves in the document template.
 */
#include <gtest/gtest.h>
#include <vlmplat/base.h>

#include "records/oemdev.h"
#include "state/testing/ui_model.h"
#include "stores/settings/doc_defaults.h"
#include "testsupport/sysroot.h"

namespace {

TEST(SettingsDefaults, CountryPaperDefaults) {
  vlmtest::TempDir folder;
  uitest::InstalledModel model(uitest::Compile(folder, R"VPD(
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" id=9 width=2100 length=2970
  row key=Letter text="Letter" id=1 width=2159 length=2794 country0=1 country1=2
end
)VPD"));
  // Country 1 is listed by Letter, id 1; country 81 is in no row and gets the list default A4, id
  // 9.
  struct Case {
    int country, measure;
    SHORT paper;
    BOOL inch;
  } cases[] = {{1, 1, 1, TRUE}, {81, 0, 9, FALSE}};
  VlmLocaleSettings saved;
  VlmGetLocaleSettings(&saved);
  for (const Case& c : cases) {
    ResetSettingsTemplates();
    VlmLocaleSettings s = saved;
    s.countryCode = c.country;
    s.measureSystem = c.measure;
    VlmSetLocaleSettings(&s);
    // Neither TRUE nor FALSE, so a call that leaves it unwritten fails the check.
    BOOL inch = 5;
    ApplyCountryPaperDefaults(model.desc, &inch, model.file);
    EXPECT_EQ(GetDocumentTemplate()->nPaperSize, c.paper) << c.country;
    EXPECT_EQ(GetDefaultPaperId(), c.paper) << c.country;
    EXPECT_EQ(inch, c.inch) << c.country;
    EXPECT_EQ(GetDocumentTemplate()->byBindingUnit, c.inch ? 1 : 0);
  }
  EXPECT_EQ(PaperSizeDefaultId(model.file), 9);
  EXPECT_EQ(PaperSizeDefaultId(nullptr), -1);
  // The locale is process-wide, so the saved one goes back for later tests.
  VlmSetLocaleSettings(&saved);
  ResetSettingsTemplates();
}

}  // namespace
