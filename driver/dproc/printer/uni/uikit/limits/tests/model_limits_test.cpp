// The model limits as a model without the entries and one with them gives them.
#include <gtest/gtest.h>

#include <string>

#include "uikit/limits/model_limits.h"
#include "state/testing/ui_model.h"

namespace {

// A model whose one table holds no limit, so it stands for a loaded model record that gives no
// limits of its own.
const char* const kBare = R"VPD(
entry FeatureSetting table64
  Poster = Enable
end
)VPD";

// Gives some limits and leaves others out, so one pass checks both. PBSpinWidth and
// TABImageShiftValue carry different ranges on purpose: they feed the same pair, and the results
// show which is taken last.
const char* const kFull = R"VPD(
entry FeatureSetting table64
  DateTimePage_DlgType = TYPE2
end
entry Zoom none
  range min=0 max=300 default=100
end
entry BindShift_Front none
  range min=-5 max=20 default=0
end
entry ImgShiftPrn_FrontH none
  range min=-50 max=50 default=0
end
entry PBSpinWidth none
  range min=20 max=250 default=30
end
entry TABImageShiftValue none
  range min=5 max=200 default=10
end
entry ColAdj_Brightness none
  range min=-12 max=12 default=0
end
entry NME_StartNumber none
  range min=1 max=65535 default=1
end
)VPD";

// One accessor with the answer expected for each model. The accessor is kept as a function pointer
// because it must be called after the model is loaded, not when the table is built.
struct Limit {
  const char* name;
  LONG (*get)();
  LONG bare, full;
};

TEST(ModelLimits, BuiltInValuesAndFileEntries) {
  // The image shift entry of -50 to 50 is expected as -500 to 500, ten times the file's figures.
  // The spine width expects 5 and 200 from TABImageShiftValue, not the 20 and 250 of PBSpinWidth,
  // since the later entry wins.
  const Limit limits[] = {
      {"zoom min (file 0 keeps 25)", Range_ZoomMin, 25, 25},
      {"zoom max", Range_ZoomMax, 400, 300},
      {"bind shift front min", Range_BindShiftFrontMin, 0, -5},
      {"bind shift front max", Range_BindShiftFrontMax, 50, 20},
      {"bind shift back max (no entry)", Range_BindShiftBackMax, 50, 50},
      {"image shift front H min (tenths)", Range_ImgShiftPrnFrontHMin, -1000, -500},
      {"image shift front H max (tenths)", Range_ImgShiftPrnFrontHMax, 1000, 500},
      {"image shift back V max (no entry)", Range_ImgShiftPrnBackVMax, 1000, 1000},
      {"divide finish", Range_DivideFinishMax, 9999, 9999},
      {"tab image shift", Range_TabImageShiftMin, 100, 100},
      {"spine width min from TABImageShiftValue", Range_PBSpinWidthMin, 10, 5},
      {"spine width max from TABImageShiftValue", Range_PBSpinWidthMax, 300, 200},
      {"start page max (TYPE2)", Range_PageNumStartPageMax, 99999, 9999},
      {"DPE start number max (TYPE2, no entry)", Range_DPEPageNumStartNumMax, 99999, 9999},
      {"numbering start max", Range_DPENumberingStartNumMax, 9999, 9999},
      {"chapter max", Range_PageNumChapterNumMax, 100, 100},
      {"NME start max is unsigned", Range_NMEStartNumberMax, 0, 65535},
      {"density without entry", Range_DensityMax, 0, 0},
      {"device overlay density", Range_DevOvlFrontDensityMin, 20, 20},
      {"MFP saturation", Range_MFPSaturationMin, -9, -9},
  };
  for (const char* source : {kBare, kFull}) {
    vlmtest::TempDir folder;
    uitest::InstalledModel model(uitest::Compile(folder, source));
    // The limit pairs are process-wide, so each pass starts from the built-in values before the
    // model's own entries are taken.
    LoadModelLimitVariables(nullptr);
    LoadModelLimitVariables(model.file);
    // Comparing the pointers is enough, because the loop walks over these same two constants.
    const bool full = source == kFull;
    for (const Limit& l : limits) EXPECT_EQ(l.get(), full ? l.full : l.bare) << l.name << (full ? " (full)" : " (bare)");
  }
  // The pairs outlive the model, so they are put back for the tests that follow.
  LoadModelLimitVariables(nullptr);
}

TEST(ModelLimits, StepVariantsRoundTowardZero) {
  vlmtest::TempDir folder;
  uitest::InstalledModel model(uitest::Compile(folder, kFull));
  // -12 with a step of 5 gives -10, the multiple nearer zero; rounding down would give -15, which
  // is outside the model's limit.
  EXPECT_EQ(Range_BrightnessMinStep(5), -10);
  EXPECT_EQ(Range_BrightnessMaxStep(5), 10);
  EXPECT_EQ(Range_BrightnessMinStep(0), -12);
  EXPECT_EQ(Range_ContrastMaxStep(5), 0) << "no entry";
}

// Ten times -2000000000 is -20000000000, which does not fit a 32-bit LONG and would wrap to
// 1474836480, a positive minimum. The signs are therefore what the test checks.
TEST(ModelLimits, ImageShiftOfADamagedFileDoesNotWrap) {
  vlmtest::TempDir folder;
  uitest::InstalledModel model(uitest::Compile(folder, R"VPD(
entry ImgShiftPrn_BackH none
  range min=-2000000000 max=2000000000 default=0
end
)VPD"));
  LoadModelLimitVariables(model.file);
  EXPECT_LT(Range_ImgShiftPrnBackHMin(), 0);
  EXPECT_GT(Range_ImgShiftPrnBackHMax(), 0);
  LoadModelLimitVariables(nullptr);
}

TEST(ModelLimits, ResourceAnswersOfTheImageLibrary) {
  std::u16string path = vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXR.DLL");
  HMODULE images = LoadLibraryW(path.c_str());
  ASSERT_NE(images, nullptr);
  SetImgResInst(images);
  WCHAR text[16];
  LoadStr_DuplexNoTumble(nullptr, text, 16);
  EXPECT_EQ(std::u16string(text), u"DuplexNoTumble");
  // A capacity of 8 leaves seven units for the text and one for the terminator.
  LoadStr_DuplexTumble(nullptr, text, 8);
  EXPECT_EQ(std::u16string(text), u"DuplexT") << "cut to the buffer";
  HIMAGELIST list = CreateCheckBoxImageList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(list), 3) << "blank, empty box, ticked box";
  ImageList_Destroy(list);
  // The module is withdrawn here, before it is freed below, so the second list is built without
  // bitmaps and no freed handle stays registered.
  SetImgResInst(nullptr);
  list = CreateCheckBoxImageList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(list), 0) << "without the bitmaps the list stays empty";
  ImageList_Destroy(list);
  FreeLibrary(images);
}

}  // namespace
