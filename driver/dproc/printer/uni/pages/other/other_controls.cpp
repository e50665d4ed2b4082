// The control map of the Other page: every control of template 187 (and the
// frames of the pages that host it, for help).
// The favourites strip, preview, icon grid, hint and Default, and the frames
// of My Tab, are the kit's common rows (CommonRows); the map holds the
// page's own.
#include <dialog_ids.h>

#include "pages/other/other_page.h"

namespace {

using K = ControlKind;
constexpr BYTE RO = kCtlReadOnly;
constexpr BYTE SET = kCtlSetting;
constexpr BYTE OPT = kCtlOptional;
constexpr BYTE BYMODEL = kCtlShownByModel;
constexpr BYTE HIDDEN = kCtlHidden;

}  // namespace

// The spreadsheet job control (2263) is a per-user value, not one of the
// sheet's settings: it stays usable exactly when the printers folder runs the
// sheet, also without permission to change the printer's settings, so it is
// not in the read-only set.
const PageControl kOtherControls[] = {
    {ctl::kExcelJobCtrl, K::Check, OPT, kNoField, 9210},
    {ctl::kExcelJobCtrlIcon, K::Icon, OPT, kNoField, 9210},
    {ctl::kPptJobCtrl, K::Check, RO | SET | OPT, OEMDEV_FIELD(bPPTRmvWhiteBkg), 9220},
    {ctl::kPptJobCtrlIcon, K::Icon, OPT, kNoField, 9220},
    {ctl::kEmailNotify, K::Check, RO | SET | BYMODEL, OEMDEV_FIELD(byEmailNotify), 13060},
    {ctl::kEmailNotifyIcon, K::Icon, BYMODEL, kNoField, 13060},
    {ctl::kEmailAddress, K::Edit, RO | SET | BYMODEL, OEMDEV_FIELD(szEmailAddress), 1330},
    {ctl::kRectOutMode, K::Check, RO | SET | OPT, OEMDEV_FIELD(bRectOutMode), 9240},
    {ctl::kRectOutModeIcon, K::Icon, OPT, kNoField, 9240},
    {ctl::kTwoColorGradation, K::Check, RO | SET | OPT, OEMDEV_FIELD(b2ColorGradation), 9250},
    {ctl::kTwoColorGradationIcon, K::Icon, OPT, kNoField, 9250},
    {ctl::kChkBlankRatio, K::Check, RO | SET | OPT, OEMDEV_FIELD(bChkBlankRatio), 1331},
    {ctl::kChkBlankRatioIcon, K::Icon, OPT, kNoField, 1331},
    {ctl::kChkBlankRatioLevel, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nChkBlankRatio), -1},
    {ctl::kPrintPreviewCheck, K::Check, HIDDEN, kNoField, 0},
    {ctl::kPrintPreviewIcon, K::Icon, HIDDEN, kNoField, 0},
    {ctl::kVersionButton, K::Button, 0, kNoField, 9230},
    {0, K::Label, 0, kNoField, 0},
};
