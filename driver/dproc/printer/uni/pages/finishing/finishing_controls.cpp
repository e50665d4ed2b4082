// The control map of the Finishing page: every control of template 110, the
// field it shows, whether a sheet without permission disables it, whether
// its commands write settings, whether the model may lack it, and its help
// context.
// The favourites strip, preview, icon grid, hint and Default are the kit's
// common rows (CommonRows); the map holds the page's own.
#include <dialog_ids.h>

#include "pages/finishing/finishing_page.h"

namespace {

using K = ControlKind;
constexpr BYTE RO = kCtlReadOnly;
constexpr BYTE SET = kCtlSetting;
constexpr BYTE OPT = kCtlOptional;

}  // namespace

// The up-down 1185 and the perfect-binding button 2305 write settings too:
// on a sheet without permission they are disabled with the rest.
const PageControl kFinishingControls[] = {
    // stapling and punching
    {ctl::kStaple, K::Check, RO | SET | OPT, OEMDEV_FIELD(bStaple), 12010},
    {ctl::kStapleIcon, K::Icon, OPT, kNoField, 12010},
    {ctl::kStapleMode, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nStapleMode), 12010},
    {ctl::kCenterStaple, K::Check, RO | SET | OPT, OEMDEV_FIELD(bCenterStapleFold), 12015},
    {ctl::kCenterStapleIcon, K::Icon, OPT, kNoField, 12015},
    {ctl::kPunch, K::Check, RO | SET | OPT, OEMDEV_FIELD(bPunch), 12020},
    {ctl::kPunchIcon, K::Icon, OPT, kNoField, 12020},
    {ctl::kPunchMode, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nPunchNum), 12020},
    // folding, centre erase, trimming
    {ctl::kFold, K::Check, RO | SET | OPT, OEMDEV_FIELD(bFolding), 12030},
    {ctl::kFoldIcon, K::Icon, OPT, kNoField, 12030},
    {ctl::kFoldMode, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nFoldingMode), 12030},
    {ctl::kCenterErase, K::Check, RO | SET | OPT, OEMDEV_FIELD(bCenterErase), 12035},
    {ctl::kCenterEraseIcon, K::Icon, OPT, kNoField, 12035},
    {ctl::kTrim, K::Check, RO | SET | OPT, OEMDEV_FIELD(bTrim), 12040},
    {ctl::kTrimIcon, K::Icon, OPT, kNoField, 12040},
    // division into sets
    {ctl::kDivision, K::Check, RO | SET | OPT, OEMDEV_FIELD(bPageLoop), 12050},
    {ctl::kDivisionIcon, K::Icon, OPT, kNoField, 12050},
    {ctl::kDivisionLabel, K::Label, RO | OPT, kNoField, 12050},
    {ctl::kDivisionCount, K::Edit, RO | SET | OPT, OEMDEV_FIELD(nPageLoopNum), 12050},
    {ctl::kDivisionSpin, K::Spin, RO | SET | OPT, OEMDEV_FIELD(nPageLoopNum), 12050},
    {ctl::kDivisionRange, K::Label, RO | OPT, kNoField, 12050},
    // finishing tray, order, arrangement
    {ctl::kOutTrayLabel, K::Label, RO | OPT, kNoField, 12060},
    {ctl::kOutTray, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nOutBin), 12060},
    {ctl::kOutTrayIcon, K::Icon, OPT, kNoField, 12060},
    {ctl::kOutputOrderLabel, K::Label, RO | OPT, kNoField, 12070},
    {ctl::kOutputOrder, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nOutputMode), 12070},
    {ctl::kOutputOrderIcon, K::Icon, OPT, kNoField, 12070},
    {ctl::kPaperArrangementLabel, K::Label, RO | OPT, kNoField, 12080},
    {ctl::kPaperArrangement, K::Combo, RO | SET | OPT, OEMDEV_FIELD(bPaperArrangement), 12080},
    {ctl::kPaperArrangementIcon, K::Icon, OPT, kNoField, 12080},
    // upper load, tandem, perfect binding
    {ctl::kPileMode, K::Check, RO | SET | OPT, OEMDEV_FIELD(bPileMode), 12090},
    {ctl::kPileModeIcon, K::Icon, OPT, kNoField, 12090},
    {ctl::kTandem, K::Check, RO | SET | OPT, OEMDEV_FIELD(bTandem), 12100},
    {ctl::kTandemIcon, K::Icon, OPT, kNoField, 12100},
    {ctl::kPerfectBinding, K::Check, RO | SET | OPT, OEMDEV_FIELD(bPerfectBinding), 12110},
    {ctl::kPerfectBindingIcon, K::Icon, OPT, kNoField, 12110},
    {ctl::kPerfectBindingButton, K::Button, RO | SET | OPT, kNoField, 12110},
    {0, K::Label, 0, kNoField, 0},
};
