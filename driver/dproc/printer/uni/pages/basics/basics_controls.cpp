// The control map of the Basics page: every control of template 100 (and the
// frames of the pages that host it, for help), the field it shows, whether
// a sheet without permission disables it, whether its commands write
// settings, how the model decides whether it shows, and its help context.
// The favourites strip, preview, icon grid, hint and Default, and the frames
// of My Tab, are the kit's common rows (CommonRows); the map holds the
// page's own.
#include <dialog_ids.h>

#include "pages/basics/basics_page.h"

namespace {

using K = ControlKind;
constexpr BYTE RO = kCtlReadOnly;
constexpr BYTE SET = kCtlSetting;
constexpr BYTE OPT = kCtlOptional;
constexpr BYTE BYMODEL = kCtlShownByModel;
constexpr BYTE HIDDEN = kCtlHidden;

}  // namespace

// The read-only set is every control that writes a setting, with the preview
// and favourites controls: the paper options and the popup buttons (1193,
// 1194, 1898, 1287, 1285, 2170) and the hidden option 2500 belong to it too.
const PageControl kBasicsControls[] = {
    // orientation
    {ctl::kOrientationGroup, K::Group, RO, kNoField, 1010},
    {ctl::kPortrait, K::Radio, RO | SET, OEMDEV_FIELD(nOrientation), 1020},
    {ctl::kLandscape, K::Radio, RO | SET, OEMDEV_FIELD(nOrientation), 1030},
    {ctl::kOrientationPicture, K::Picture, 0, OEMDEV_FIELD(nOrientation), 1010},
    // paper sizes
    {ctl::kPaperSizeLabel, K::Label, RO, kNoField, 1040},
    {ctl::kPaperSize, K::Combo, RO | SET, OEMDEV_FIELD(nPaperSize), 1040},
    {ctl::kOutPaperSizeLabel, K::Label, RO, kNoField, 1050},
    {ctl::kOutPaperSize, K::Combo, RO | SET, OEMDEV_FIELD(nOutPaperSize), 1050},
    {ctl::kOutPaperSizePicture, K::Picture, 0, kNoField, 1050},
    // zoom
    {ctl::kZoomGroup, K::Group, RO, kNoField, 1060},
    {ctl::kZoomAuto, K::Radio, RO | SET, OEMDEV_FIELD(bScaleAuto), 1060},
    {ctl::kZoomManual, K::Radio, RO | SET, OEMDEV_FIELD(bScaleAuto), 1060},
    {ctl::kZoomIcon, K::Icon, 0, kNoField, 1060},
    {ctl::kZoomEdit, K::Edit, RO | SET, OEMDEV_FIELD(nScale), 1060},
    {ctl::kZoomSpin, K::Spin, RO, OEMDEV_FIELD(nScale), 1060},
    {ctl::kZoomPercentLabel, K::Label, RO, kNoField, 1060},
    // tray and paper type
    {ctl::kInTrayLabel, K::Label, RO, kNoField, 1070},
    {ctl::kInTray, K::Combo, RO | SET, OEMDEV_FIELD(nDefaultSource), 1070},
    {ctl::kInTrayIcon, K::Icon, 0, kNoField, 1070},
    {ctl::kMediaTypeLabel, K::Label, RO | BYMODEL, kNoField, 1080},
    {ctl::kMediaType, K::Combo, RO | SET | BYMODEL, OEMDEV_FIELD(nMediaType), 1080},
    {ctl::kMediaTypeIcon, K::Picture, OPT, kNoField, 1080},
    {ctl::kPaperAutoTrayButton, K::Button, RO | SET | BYMODEL, kNoField, 1160},
    {ctl::kPaperSettingButton, K::Button, RO | SET | OPT, kNoField, 1150},
    // output method
    {ctl::kOutputMethodLabel, K::Label, RO | OPT, kNoField, 1110},
    {ctl::kOutputMethod, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nOutputMethod), 1110},
    {ctl::kOutputMethodIcon, K::Icon, OPT, kNoField, 1110},
    {ctl::kUserSettingButton, K::Button, RO | SET | OPT, kNoField, 1130},
    {ctl::kAuthenticationButton, K::Button, RO | SET | OPT, kNoField, 1132},
    {ctl::kAuthenticationIcon, K::Icon, OPT, kNoField, 1132},
    // copies, collate, offset, paper options
    {ctl::kCopiesLabel, K::Label, RO, kNoField, 1090},
    {ctl::kCopies, K::Edit, RO | SET, OEMDEV_FIELD(nCopies), 1090},
    {ctl::kCopiesSpin, K::Spin, RO, OEMDEV_FIELD(nCopies), 1090},
    {ctl::kCopiesRange, K::Label, RO, kNoField, 1090},
    {ctl::kCopiesIcon, K::Icon, 0, kNoField, 0},
    {ctl::kCollate, K::Check, RO | SET | OPT, OEMDEV_FIELD(bCollate), 1100},
    {ctl::kCollateIcon, K::Icon, OPT, kNoField, 1100},
    {ctl::kCollatePicture, K::Picture, OPT, OEMDEV_FIELD(bCollate), 1100},
    {ctl::kJobOffset, K::Check, RO | SET | OPT, OEMDEV_FIELD(bJobOffset), 1140},
    {ctl::kJobOffsetIcon, K::Icon, OPT, kNoField, 1140},
    {ctl::kJobOffsetPicture, K::Picture, OPT, OEMDEV_FIELD(bJobOffset), 1140},
    {ctl::kPaperOption1, K::Check, RO | SET | OPT, OEMDEV_FIELD(bPaperOption1), 1135},
    {ctl::kPaperOption1Icon, K::Icon, OPT, kNoField, 1135},
    {ctl::kPaperOption2, K::Check, RO | SET | OPT, OEMDEV_FIELD(bPaperOption2), 1136},
    {ctl::kPaperOption2Icon, K::Icon, OPT, kNoField, 1136},
    {ctl::kHiddenOption, K::Check, RO | SET | HIDDEN, OEMDEV_FIELD(reserved2447), 1055},
    {0, K::Label, 0, kNoField, 0},
};
