// The control map of the colour-capable Quality page: every control of
// template 105 (and the frames of the pages that host it, for help), the
// field it shows, whether a sheet without permission disables it, whether its
// commands write settings, how the model decides whether it shows, and its
// help context. The colour choice shows by the model's form of it (list or
// radio buttons), which the page decides itself.
// The favourites strip, preview, icon grid, hint and Default, and the frames
// of My Tab, are the kit's common rows (CommonRows); the map holds the
// page's own.
#include <dialog_ids.h>

#include "pages/quality/quality_page.h"

namespace {

using K = ControlKind;
constexpr BYTE RO = kCtlReadOnly;
constexpr BYTE SET = kCtlSetting;
constexpr BYTE OPT = kCtlOptional;

}  // namespace

// The read-only set is every control that writes a setting: the edge
// strength controls (2347, 2348) and the popup buttons (1007, 1295, 1301)
// belong to it too.
const PageControl kQualityColourControls[] = {
    {1129, K::Foreign, 0, kNoField, 6100},
    // colour choice
    {ctl::kColorModeGroup, K::Group, RO, kNoField, 6010},
    {ctl::kColorModeColor, K::Radio, RO | SET, OEMDEV_FIELD(nColorMode), 6010},
    {ctl::kColorModeGray, K::Radio, RO | SET, OEMDEV_FIELD(nColorMode), 6010},
    {ctl::kSelectColorLabel, K::Label, RO, kNoField, 6500},
    {ctl::kSelectColor, K::Combo, RO | SET, OEMDEV_FIELD(nColorMode), 6500},
    {ctl::kSelectColorIcon, K::Icon, 0, kNoField, 6500},
    {ctl::kTwoColorsLabel, K::Label, RO, kNoField, 6510},
    {ctl::kTwoColors, K::Combo, RO | SET, OEMDEV_FIELD(nSelectTwoColors), 6510},
    {ctl::kTwoColorsIcon, K::Icon, 0, kNoField, 0},
    // print black
    {ctl::kPrintBlack, K::Check, RO | SET | OPT, OEMDEV_FIELD(bPrintBlack), 6081},
    {ctl::kPrintBlackScope, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nPrintBlack), 6081},
    {ctl::kPrintBlackIcon, K::Icon, OPT, kNoField, 6081},
    {ctl::kColorAdjustButton, K::Button, RO | SET | OPT, kNoField, 6020},
    // colour matching
    {ctl::kColorMatchLabel, K::Label, RO, kNoField, 6030},
    {ctl::kColorMatchIcon, K::Icon, 0, kNoField, 6030},
    {ctl::kColorMatch, K::Combo, RO | SET, OEMDEV_FIELD(nColorMatch), 6030},
    {ctl::kColorDetailButton, K::Button, RO | SET, kNoField, 6040},
    {ctl::kColorDetailIcon, K::Icon, 0, kNoField, 6040},
    // resolution
    {ctl::kResolutionLabel, K::Label, RO | OPT, kNoField, 6050},
    {ctl::kResolution, K::Combo, RO | SET | OPT, OEMDEV_FIELD(byResolution), 6050},
    {ctl::kResolutionIcon, K::Icon, OPT, kNoField, 6050},
    // trapping, overprint
    {ctl::kAutoTrapping, K::Check, RO | SET | OPT, OEMDEV_FIELD(bAutoTrapping), 6087},
    {ctl::kAutoTrappingIcon, K::Icon, OPT, kNoField, 6087},
    {ctl::kBlackOverPrint, K::Check, RO | SET | OPT, OEMDEV_FIELD(bBlackOverPrint), 6088},
    {ctl::kBlackOverPrintScope, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nBlackOverPrint), 6088},
    {ctl::kBlackOverPrintIcon, K::Icon, OPT, kNoField, 6088},
    // pattern, compression
    {ctl::kPatternLabel, K::Label, RO | OPT, kNoField, 6110},
    {ctl::kPattern, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nColorPattern), 6110},
    {ctl::kCompressionLabel, K::Label, RO | OPT, kNoField, 6080},
    {ctl::kCompression, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nCompressMode), 6080},
    {ctl::kCompressionIcon, K::Icon, OPT, kNoField, 6080},
    // the check boxes
    {ctl::kGlossyMode, K::Check, RO | SET | OPT, OEMDEV_FIELD(bGlossyMode), 6120},
    {ctl::kGlossyModeIcon, K::Icon, OPT, kNoField, 6120},
    {ctl::kColorSeparation, K::Check, RO | SET | OPT, OEMDEV_FIELD(bColorSeparation), 6070},
    {ctl::kColorSeparationIcon, K::Icon, OPT, kNoField, 6070},
    {ctl::kTonerSave, K::Check, RO | SET | OPT, OEMDEV_FIELD(bTonerSave), 6060},
    {ctl::kTonerSaveIcon, K::Icon, OPT, kNoField, 6060},
    {ctl::kPoint4Char, K::Check, RO | SET | OPT, OEMDEV_FIELD(bPoint4Char), 6061},
    {ctl::kPoint4CharIcon, K::Icon, OPT, kNoField, 6061},
    {ctl::kDiminBarcode, K::Check, RO | SET | OPT, OEMDEV_FIELD(bDiminBarcode), 6062},
    {ctl::kDiminBarcodeIcon, K::Icon, OPT, kNoField, 6062},
    // edge strength
    {ctl::kEdgeType, K::Check, RO | SET | OPT, OEMDEV_FIELD(bEdgeType), 6086},
    {ctl::kEdgeLevel, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nEdgeType), 6086},
    {ctl::kEdgeTypeIcon, K::Icon, OPT, kNoField, 6086},
    // popups
    {ctl::kFontSettingButton, K::Button, RO | SET | OPT, kNoField, 6090},
    {0, K::Label, 0, kNoField, 0},
};
