// The control map of the Cover Page page: every control of template 112, the
// field it shows, whether a sheet without permission disables it, whether
// its commands write settings, whether the model may lack it, and its help
// context.
// The favourites strip, preview, icon grid, hint and Default are the kit's
// common rows (CommonRows); the map holds the page's own.
#include <dialog_ids.h>

#include <cstddef>

#include "pages/cover/cover_page.h"

namespace {

using K = ControlKind;
constexpr BYTE RO = kCtlReadOnly;
constexpr BYTE SET = kCtlSetting;
constexpr BYTE OPT = kCtlOptional;
constexpr FieldRef kSeparator{WORD(offsetof(OEMDEV, CoverPrinter.bSeparator)), 1};
constexpr FieldRef kSeparatorMode{WORD(offsetof(OEMDEV, CoverPrinter.nSeparatorMode)), 1};
constexpr FieldRef kSeparatorTray{WORD(offsetof(OEMDEV, CoverPrinter.nSeparatorTray)), 2};

}  // namespace

// The four check boxes write settings like their lists: a sheet without
// permission disables them too.
const PageControl kCoverControls[] = {
    // front cover
    {ctl::kFrontCover, K::Check, RO | SET, OEMDEV_FIELD(bFrontCover), 3010},
    {ctl::kFrontCoverIcon, K::Icon, 0, kNoField, 3010},
    {ctl::kFrontCoverMode, K::Combo, RO | SET, OEMDEV_FIELD(nFrontCoverMode), 3010},
    {ctl::kFrontCoverTrayLabel, K::Label, RO, kNoField, 3020},
    {ctl::kFrontCoverTray, K::Combo, RO | SET, OEMDEV_FIELD(nFrontCoverTray), 3020},
    {ctl::kFrontCoverTrayIcon, K::Icon, 0, kNoField, 3020},
    // back cover
    {ctl::kBackCover, K::Check, RO | SET, OEMDEV_FIELD(bBackCover), 3030},
    {ctl::kBackCoverIcon, K::Icon, 0, kNoField, 3030},
    {ctl::kBackCoverMode, K::Combo, RO | SET, OEMDEV_FIELD(nBackCoverMode), 3030},
    {ctl::kBackCoverTrayLabel, K::Label, RO, kNoField, 3040},
    {ctl::kBackCoverTray, K::Combo, RO | SET, OEMDEV_FIELD(nBackCoverTray), 3040},
    {ctl::kBackCoverTrayIcon, K::Icon, 0, kNoField, 3040},
    // separator pages
    {ctl::kSeparator, K::Check, RO | SET, kSeparator, 3050},
    {ctl::kSeparatorIcon, K::Icon, 0, kNoField, 3050},
    {ctl::kSeparatorMode, K::Combo, RO | SET, kSeparatorMode, 3050},
    {ctl::kSeparatorTrayLabel, K::Label, RO, kNoField, 3060},
    {ctl::kSeparatorTray, K::Combo, RO | SET, kSeparatorTray, 3060},
    {ctl::kSeparatorTrayIcon, K::Icon, 0, kNoField, 3060},
    // transparency interleave
    {ctl::kOhpInterleave, K::Check, RO | SET | OPT, OEMDEV_FIELD(bOHP), 3070},
    {ctl::kOhpInterleaveIcon, K::Icon, OPT, kNoField, 3070},
    {ctl::kOhpMode, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nOHPMode), 3070},
    {ctl::kOhpTrayLabel, K::Label, RO | OPT, kNoField, 3080},
    {ctl::kOhpTray, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nOHPTray), 3080},
    {ctl::kOhpTrayIcon, K::Icon, OPT, kNoField, 3080},
    {0, K::Label, 0, kNoField, 0},
};
