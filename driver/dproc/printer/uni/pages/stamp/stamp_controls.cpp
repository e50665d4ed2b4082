// The control map of the Stamp page: every control of template 190, the
// field it shows, whether a sheet without permission disables it, whether its
// commands write settings, whether the model may lack it, and its help
// context. The buttons that open dialogs stay enabled on a read-only sheet:
// the dialogs refuse changes themselves.
// The favourites strip, preview, icon grid, hint and Default are the kit's
// common rows (CommonRows); the map holds the page's own.
#include <dialog_ids.h>

#include <cstddef>

#include "pages/stamp/stamp_page.h"

namespace {

using K = ControlKind;
constexpr BYTE RO = kCtlReadOnly;
constexpr BYTE SET = kCtlSetting;
constexpr BYTE OPT = kCtlOptional;
constexpr FieldRef kDateTime{WORD(offsetof(OEMDEV, DateTimePageNo.bDateTime)), 1};
constexpr FieldRef kPageNo{WORD(offsetof(OEMDEV, DateTimePageNo.bPageNo)), 1};

}  // namespace

const PageControl kStampControls[] = {
    // watermark
    {ctl::kWatermarkCheck, K::Check, RO | SET, OEMDEV_FIELD(bWmk), 5010},
    {ctl::kWatermarkList, K::List, RO | SET, OEMDEV_FIELD(wWmkListPos), 5010},
    {ctl::kWatermarkEditButton, K::Button, 0, kNoField, 5350},
    // copy protect
    {ctl::kCopyProtectCheck, K::Check, RO | SET | OPT, OEMDEV_FIELD(bCopyProtect), 5370},
    {ctl::kCopyProtectIcon, K::Icon, OPT, kNoField, 5370},
    {ctl::kCopyProtectType, K::Combo, RO | SET, OEMDEV_FIELD(nCSE_CopyProtectOp), 5370},
    {ctl::kCopyProtectSetting, K::Button, OPT, kNoField, 5372},
    // stamps and numbering
    {ctl::kDateTimeCheck, K::Check, RO | SET | OPT, kDateTime, 5390},
    {ctl::kPageNumberCheck, K::Check, RO | SET | OPT, kPageNo, 5392},
    {ctl::kDateTimeSetting, K::Button, OPT, kNoField, 5394},
    {ctl::kNumberingCheck, K::Check, RO | SET | OPT, kNoField, 5410},
    {ctl::kNumberingSetting, K::Button, 0, kNoField, 5411},
    // header / footer
    {ctl::kHeaderFooterCheck, K::Check, RO | SET | OPT, OEMDEV_FIELD(bHeadFooter), 5360},
    {ctl::kHeaderFooterList, K::Combo, RO | SET, OEMDEV_FIELD(nHFE_DevSetting), 5360},
    {ctl::kHeaderFooterSetting, K::Button, OPT, kNoField, 5362},
    // the overlay group (its own module handles them)
    {ctl::kOverlayCheck, K::Check, RO | SET, kNoField, 5380},
    {ctl::kOverlayDeviceInfoButton, K::Button, 0, kNoField, 5382},
    {ctl::kOverlayCreateStopIcon, K::Icon, 0, kNoField, 0},
    {ctl::kOverlayCreateCheck, K::Check, RO | SET, kNoField, 4050},
    {ctl::kOverlayStopIcon, K::Icon, 0, kNoField, 4020},
    {ctl::kOverlayModeLabel, K::Label, RO, kNoField, 5381},
    {ctl::kOverlayModeList, K::Combo, RO | SET, kNoField, 5381},
    {ctl::kOverlayModeStopIcon, K::Icon, 0, kNoField, 0},
    {ctl::kOverlayChosenText, K::Pane, RO, kNoField, 0},
    {ctl::kOverlayFormList, K::List, RO | SET, kNoField, 4020},
    {ctl::kOverlayInfoButton, K::Button, 0, kNoField, 4080},
    // help of the watermark dialog's switches, kept in the page's table
    {ctl::kWmkTransparent, K::Foreign, 0, kNoField, 5030},
    {ctl::kWmkFirstPageOnly, K::Foreign, 0, kNoField, 5040},
    {ctl::kWmkRepeat, K::Foreign, 0, kNoField, 5050},
    {0, K::Label, 0, kNoField, 0},
};
