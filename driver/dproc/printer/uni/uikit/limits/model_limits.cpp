/*
 * Hands out the smallest and largest values of numeric settings through small getters. The values
 * come from three places: pairs in g_limits, which LoadModelLimitVariables fills from a data file
 * over built-in values; fields of the current device description, with fallbacks when there is
 * none; and constants in the getters themselves. Getters that read g_limits return the built-in
 * values until a file has been loaded. The rest gives property pages a copy limit, the duplex
 * texts and an image list cut from two resource bitmaps.
 */
#include "uikit/limits/model_limits.h"

#include "datafile/datafile.h"
#include "model/device_description.h"
#include "model/file_access.h"
#include "state/state.h"

namespace {

struct LimitPair {
  LONG min, max;
};

// The pairs start-up may replace, with their built-in values.
struct LimitVariables {
  LimitPair bindShiftFront{0, 50};
  LimitPair bindShiftBack{0, 50};
  LimitPair imgShiftFrontH{-1000, 1000};
  LimitPair imgShiftFrontV{-1000, 1000};
  LimitPair imgShiftBackH{-1000, 1000};
  LimitPair imgShiftBackV{-1000, 1000};
  LimitPair divideFinish{1, 9999};
  LimitPair tabImageShift{100, 150};
  LimitPair spineWidth{10, 300};
};

// The built-in values as a named object: a compiler that copies them from an
// unnamed constant would leave them where the job's link order cannot place
// them, on a page of their own.
constexpr LimitVariables kBuiltInLimits{};
// Shared by the pair getters and written only by LoadModelLimitVariables, without a lock. Its
// member initialisers give usable limits even before the first load.
LimitVariables g_limits;

// Both values of the pair when the entry has its range block.
void ReadPair(DataFile* file, const char* name, LimitPair& pair, LONG scale = 1) {
  LONG values[3] = {0, 0, 0};  // maximum, minimum, default
  // Without a range block the pair keeps the value it had before the call. The block's third
  // number, the default, is read but not used here.
  if (!model_io::ReadRange(file, model_io::FindEntry(file, name), values)) return;
  // Scaled in 64 bits and clamped: a damaged file cannot wrap a limit around.
  auto scaled = [scale](LONG v) {
    const long long s = static_cast<long long>(v) * scale;
    // With a scale of 10, a file value of 300000000 would become 3000000000 and is held at
    // 2147483647. The lower bound is written as a subtraction because its positive counterpart
    // does not fit a 32-bit LONG.
    return static_cast<LONG>(s > 0x7FFFFFFF ? 0x7FFFFFFF : s < -0x7FFFFFFFLL - 1 ? -0x7FFFFFFFLL - 1 : s);
  };
  pair.max = scaled(values[0]);
  pair.min = scaled(values[1]);
}

// Asked anew on each call, so the getters follow the current description; the result may be null,
// and callers must provide for that.
const DeviceDescription* Model() { return GetDeviceDescription(); }

// Integer division cuts toward zero, so with a step of 10 the value 37 becomes 30 and -37 becomes
// -30: a rounded limit never lies farther from zero than the original. A step of 0 returns the
// value unchanged and avoids a division by zero.
LONG RoundToStep(LONG v, LONG step) { return step == 0 ? v : (v / step) * step; }

void LoadResourceString(UINT id, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  // Emptied first, so that a string that cannot be loaded leaves an empty text and not the
  // buffer's old content.
  buffer[0] = 0;
  LoadStringW(reinterpret_cast<HINSTANCE>(GetImgResInst()), id, buffer, capacity);
}

}  // namespace

void LoadModelLimitVariables(DataFile* file) {
  // Starts again from the built-in values, so entries missing from this file do not keep the
  // limits of a file loaded earlier. With a null file the built-in values are the result.
  g_limits = kBuiltInLimits;
  if (!file) return;
  ReadPair(file, "BindShift_Front", g_limits.bindShiftFront);
  ReadPair(file, "BindShift_Back", g_limits.bindShiftBack);
  // The image shifts are multiplied by ten on reading: a file value of 100 becomes 1000, the same
  // scale as the built-in limit.
  ReadPair(file, "ImgShiftPrn_FrontH", g_limits.imgShiftFrontH, 10);
  ReadPair(file, "ImgShiftPrn_FrontV", g_limits.imgShiftFrontV, 10);
  ReadPair(file, "ImgShiftPrn_BackH", g_limits.imgShiftBackH, 10);
  ReadPair(file, "ImgShiftPrn_BackV", g_limits.imgShiftBackV, 10);
  ReadPair(file, "DivideFinish", g_limits.divideFinish);
  ReadPair(file, "TABImageShift", g_limits.tabImageShift);
  ReadPair(file, "PBSpinWidth", g_limits.spineWidth);
  ReadPair(file, "TABImageShiftValue", g_limits.spineWidth);
}

// The model record keeps the zoom limits with their built-in values already
// put in place of a missing or non-positive file value.
LONG Range_ZoomMin() { return Model() ? Model()->ZoomMin : 25; }
LONG Range_ZoomMax() { return Model() ? Model()->ZoomMax : 400; }

LONG Range_BindShiftFrontMin() { return g_limits.bindShiftFront.min; }
LONG Range_BindShiftFrontMax() { return g_limits.bindShiftFront.max; }
LONG Range_BindShiftBackMin() { return g_limits.bindShiftBack.min; }
LONG Range_BindShiftBackMax() { return g_limits.bindShiftBack.max; }
LONG Range_ImgShiftPrnFrontHMin() { return g_limits.imgShiftFrontH.min; }
LONG Range_ImgShiftPrnFrontHMax() { return g_limits.imgShiftFrontH.max; }
LONG Range_ImgShiftPrnFrontVMin() { return g_limits.imgShiftFrontV.min; }
LONG Range_ImgShiftPrnFrontVMax() { return g_limits.imgShiftFrontV.max; }
LONG Range_ImgShiftPrnBackHMin() { return g_limits.imgShiftBackH.min; }
LONG Range_ImgShiftPrnBackHMax() { return g_limits.imgShiftBackH.max; }
LONG Range_ImgShiftPrnBackVMin() { return g_limits.imgShiftBackV.min; }
LONG Range_ImgShiftPrnBackVMax() { return g_limits.imgShiftBackV.max; }
LONG Range_DivideFinishMin() { return g_limits.divideFinish.min; }
LONG Range_DivideFinishMax() { return g_limits.divideFinish.max; }
LONG Range_TabImageShiftMin() { return g_limits.tabImageShift.min; }
LONG Range_TabImageShiftMax() { return g_limits.tabImageShift.max; }
LONG Range_PBSpinWidthMin() { return g_limits.spineWidth.min; }
LONG Range_PBSpinWidthMax() { return g_limits.spineWidth.max; }

// These limits are constants and depend neither on the file nor on the device description.
LONG Range_MFPBrightnessMin() { return -9; }
LONG Range_MFPBrightnessMax() { return 9; }
LONG Range_MFPContrastMin() { return -9; }
LONG Range_MFPContrastMax() { return 9; }
LONG Range_MFPSaturationMin() { return -9; }
LONG Range_MFPSaturationMax() { return 9; }

// The cast keeps the low 16 bits, so the result lies between 0 and 65535 whatever the sign of the
// field.
LONG Range_NMEStartNumberMin() { return Model() ? static_cast<WORD>(Model()->NMEStartNumberMin) : 0; }
LONG Range_NMEStartNumberMax() { return Model() ? static_cast<WORD>(Model()->NMEStartNumberMax) : 0; }
LONG Range_DensityMin() { return Model() ? Model()->DensityMin : 0; }
LONG Range_DensityMax() { return Model() ? Model()->DensityMax : 0; }
// Without a description these page and chapter numbers still get a usable range, whereas the
// density and start number getters above fall back to 0 for both ends.
LONG Range_PageNumStartPageMax() { return Model() ? Model()->PageNumStartPageMax : 99999; }
LONG Range_PageNumStartPageMin() { return Model() ? Model()->PageNumStartPageMin : 1; }
LONG Range_DPEPageNumStartNumMax() { return Model() ? Model()->DPEPageNumStartNumMax : 99999; }
LONG Range_DPEPageNumStartNumMin() { return Model() ? Model()->DPEPageNumStartNumMin : 1; }
LONG Range_DPENumberingStartNumMax() { return Model() ? Model()->DPENumberingStartNumMax : 9999; }
LONG Range_DPENumberingStartNumMin() { return Model() ? Model()->DPENumberingStartNumMin : 1; }
LONG Range_PageNumChapterNumMax() { return Model() ? Model()->PageNumChapterNumMax : 100; }
LONG Range_PageNumChapterNumMin() { return Model() ? Model()->PageNumChapterNumMin : 1; }

LONG Range_DevOvlFrontDensityMin() { return 20; }
LONG Range_DevOvlFrontDensityMax() { return 100; }
LONG Range_DevOvlBackDensityMin() { return 20; }
LONG Range_DevOvlBackDensityMax() { return 100; }

LONG Range_CPEStartNumberMin() { return Model() ? Model()->CPEStartNumberMin : 0; }
LONG Range_CPEStartNumberMax() { return Model() ? Model()->CPEStartNumberMax : 0; }

// The step variants round the model's limit toward zero to a multiple of the caller's step, so a
// control that moves in such steps can land exactly on its ends.
LONG Range_BrightnessMinStep(LONG step) { return RoundToStep(Model() ? Model()->BrightnessMin : 0, step); }
LONG Range_BrightnessMaxStep(LONG step) { return RoundToStep(Model() ? Model()->BrightnessMax : 0, step); }
LONG Range_ContrastMinStep(LONG step) { return RoundToStep(Model() ? Model()->ContrastMin : 0, step); }
LONG Range_ContrastMaxStep(LONG step) { return RoundToStep(Model() ? Model()->ContrastMax : 0, step); }
LONG Range_DensityMinStep(LONG step) { return RoundToStep(Range_DensityMin(), step); }
LONG Range_DensityMaxStep(LONG step) { return RoundToStep(Range_DensityMax(), step); }

DWORD Sheet_GetMaxCopies(const PROPSHEETPAGEW*) {
  // 0 means that no device description is available, or that its low 16 bits are 0.
  return Model() ? static_cast<WORD>(Model()->CopiesMax) : 0;
}

// The page argument of the three duplex loaders is not used; the text depends only on the string
// number in the resource module.
void LoadStr_DuplexNone(const PROPSHEETPAGEW*, LPWSTR buffer, int capacity) {
  LoadResourceString(9015, buffer, capacity);
}
void LoadStr_DuplexNoTumble(const PROPSHEETPAGEW*, LPWSTR buffer, int capacity) {
  LoadResourceString(9016, buffer, capacity);
}
void LoadStr_DuplexTumble(const PROPSHEETPAGEW*, LPWSTR buffer, int capacity) {
  LoadResourceString(9017, buffer, capacity);
}

// Cuts two resource bitmaps, pictures and masks, into three strips each and adds them in order
// from top to bottom, so the strip number is the image index. The caller owns the list and must
// destroy it. It is null only if the list cannot be created; if a bitmap or memory is missing, the
// list comes back without those images.
HIMAGELIST CreateCheckBoxImageList() {
  HIMAGELIST list = ImageList_Create(15, 15, ILC_MASK, 3, 0);
  if (!list) return nullptr;
  HINSTANCE images = reinterpret_cast<HINSTANCE>(GetImgResInst());
  HBITMAP image = LoadBitmapW(images, MAKEINTRESOURCEW(10034));
  HBITMAP mask = LoadBitmapW(images, MAKEINTRESOURCEW(10035));
  BITMAP imageInfo = {}, maskInfo = {};
  if (image && mask && GetObjectW(image, sizeof imageInfo, &imageInfo) && GetObjectW(mask, sizeof maskInfo, &maskInfo)) {
    // bmWidthBytes is the length of a row including its padding, so this is the size of the whole
    // bitmap as GetBitmapBits delivers it.
    const DWORD imageBytes = static_cast<DWORD>(imageInfo.bmWidthBytes) * static_cast<DWORD>(imageInfo.bmHeight);
    const DWORD maskBytes = static_cast<DWORD>(maskInfo.bmWidthBytes) * static_cast<DWORD>(maskInfo.bmHeight);
    HGLOBAL imageBits = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, imageBytes);
    HGLOBAL maskBits = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, maskBytes);
    if (imageBits && maskBits) {
      GetBitmapBits(image, static_cast<LONG>(imageBytes), imageBits);
      GetBitmapBits(mask, static_cast<LONG>(maskBytes), maskBits);
      // The three pictures lie one below the other: a bitmap 45 rows high gives strips of 15 rows,
      // and with 60 bytes a row the third starts at byte 2 * 15 * 60 = 1800.
      const LONG imageRows = imageInfo.bmHeight / 3, maskRows = maskInfo.bmHeight / 3;
      for (LONG i = 0; i < 3; ++i) {
        const BYTE* imageStrip = static_cast<const BYTE*>(imageBits) + i * imageRows * imageInfo.bmWidthBytes;
        const BYTE* maskStrip = static_cast<const BYTE*>(maskBits) + i * maskRows * maskInfo.bmWidthBytes;
        // The strip keeps the full width and colour format of its source, so the copied rows can
        // be passed on with their padding as they are.
        HBITMAP a = CreateBitmap(imageInfo.bmWidth, imageRows, imageInfo.bmPlanes, imageInfo.bmBitsPixel, imageStrip);
        HBITMAP b = CreateBitmap(maskInfo.bmWidth, maskRows, maskInfo.bmPlanes, maskInfo.bmBitsPixel, maskStrip);
        // ImageList_Add copies the pixels, so both strips can and must be deleted afterwards. A
        // strip that could not be made is left out, and later images then move up by one index.
        if (a && b) ImageList_Add(list, a, b);
        if (a) DeleteObject(a);
        if (b) DeleteObject(b);
      }
    }
    // Reached also when just one of the two allocations succeeded, hence the separate checks; the
    // same holds for the bitmaps below.
    if (imageBits) GlobalFree(imageBits);
    if (maskBits) GlobalFree(maskBits);
  }
  if (image) DeleteObject(image);
  if (mask) DeleteObject(mask);
  return list;
}
