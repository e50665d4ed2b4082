// The built VLMDRVXJ.DLL as the rendering core reaches it: loaded by path,
// its export looked up by name, measured, encoded and unloaded per image.
#include <gtest/gtest.h>

#include <string>

#include <vlmplat/base.h>

#include "jpeg_test_support.h"
#include "testsupport/sysroot.h"

using namespace jpegtest;

namespace {

TEST(JpegModule, EncodesThroughLoadLibraryAndGetProcAddress) {
  vlmtest::TempSysRoot root;
  const std::u16string path = vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXJ.DLL");
  const Picture pic = MakePicture(61, 43);
  std::vector<uint8_t> src = PackBottomUp(pic, 24, true);
  for (int image = 0; image < 2; ++image) {
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);
    auto encode = BindExport(module, vlmdrvxj::kJpeg_EncodeStart);
    ASSERT_NE(encode, nullptr);
    JpegParams p = MakeParams(src, pic.width, pic.height, 24, 80, image, true);
    ASSERT_EQ(encode(&p, kJpegModeMeasure), 0);
    std::vector<uint8_t> out(p.outputSize);
    p.output = out.data();
    ASSERT_EQ(encode(&p, kJpegModeEncode), 0);
    EXPECT_EQ(p.outputSize, out.size());
    EXPECT_EQ(out, ReferenceEncode(p));
    Picture decoded;
    int components = 0;
    std::string error;
    EXPECT_TRUE(Decode(out, decoded, components, error)) << error;
    EXPECT_GE(Psnr(pic, decoded, 3), 25);
    EXPECT_TRUE(FreeLibrary(module));
  }
  // The library exports nothing else by that name family.
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(BindExport<FARPROC>(module, "Jpeg_EncodeMcus"), nullptr);
  FreeLibrary(module);
}

}  // namespace
