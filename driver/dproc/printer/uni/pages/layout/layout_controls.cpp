// The control map of the Layout page: every control of template 101, the
// field it shows, whether a sheet without permission disables it, whether
// its commands write settings, how the model decides whether it shows, and
// its help context.
// The favourites strip, preview, icon grid, hint and Default are the kit's
// common rows (CommonRows); the map holds the page's own.
#include <dialog_ids.h>

#include "pages/layout/layout_page.h"

namespace {

using K = ControlKind;
constexpr BYTE RO = kCtlReadOnly;
constexpr BYTE SET = kCtlSetting;
constexpr BYTE OPT = kCtlOptional;

}  // namespace

// The read-only set is every control that writes a setting, with the preview
// and favourites controls: the consolidation box and list and the popup
// buttons (1124, 1128, 1052, 1212, 2307) belong to it too.
const PageControl kLayoutControls[] = {
    // pages per sheet, posters
    {ctl::kNupCheck, K::Check, RO | SET, OEMDEV_FIELD(bNup), 2010},
    {ctl::kNupList, K::Combo, RO | SET, OEMDEV_FIELD(nNup), 2010},
    {ctl::kNupIcon, K::Icon, 0, kNoField, 2010},
    {ctl::kNupStyleButton, K::Button, RO | SET, kNoField, 2015},
    {ctl::kNupStyleIcon, K::Icon, 0, kNoField, 2015},
    // consolidation
    {ctl::kConsolidateCheck, K::Check, RO | SET | OPT, OEMDEV_FIELD(bLayout), 2020},
    {ctl::kConsolidateList, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nLayoutMode), 2020},
    {ctl::kConsolidateIcon, K::Icon, OPT, kNoField, 2020},
    // rotation, blank pages, chapters, print position
    {ctl::kRotate180, K::Check, RO | SET, OEMDEV_FIELD(bRotate180), 2030},
    {ctl::kSaveBlankPaper, K::Check, RO | SET | OPT, OEMDEV_FIELD(bStopBlankPaper), 2040},
    {ctl::kSaveBlankPaperIcon, K::Icon, OPT, kNoField, 2040},
    {ctl::kChapterCheck, K::Check, RO | SET | OPT, OEMDEV_FIELD(bChapterMode), 2050},
    {ctl::kChapterIcon, K::Icon, OPT, kNoField, 2050},
    {ctl::kChapterExample, K::Label, RO | OPT, kNoField, 2050},
    {ctl::kChapterPages, K::Edit, RO | SET | OPT, OEMDEV_FIELD(szChapterPage), 2050},
    // 1204 and its icon go together (the set-up hides the icon with it).
    {ctl::kPrintPositionButton, K::Button, RO | SET | OPT, kNoField, 2060},
    {ctl::kPrintPositionIcon, K::Icon, 0, kNoField, 2060},
    // double sides and booklets
    {ctl::kDoubleSidesLabel, K::Label, RO, kNoField, 2070},
    {ctl::kDoubleSidesList, K::Combo, RO | SET, OEMDEV_FIELD(nDuplex), 2070},
    {ctl::kDoubleSidesIcon, K::Icon, 0, kNoField, 2070},
    {ctl::kAdhesiveBinding, K::Check, RO | SET | OPT, OEMDEV_FIELD(bMusenToji), 2080},
    {ctl::kAdhesiveBindingIcon, K::Icon, OPT, kNoField, 2080},
    {ctl::kBookletButton, K::Button, RO | SET | OPT, kNoField, 2090},
    // binding edge and margin
    {ctl::kBindingEdgeLabel, K::Label, RO, kNoField, 2100},
    {ctl::kBindingEdgeList, K::Combo, RO | SET, OEMDEV_FIELD(nBinding), 2100},
    {ctl::kBindingEdgeIcon, K::Icon, 0, kNoField, 2100},
    {ctl::kBindingMarginCheck, K::Check, RO | SET | OPT, OEMDEV_FIELD(bBinding), 2110},
    {ctl::kBindingMarginButton, K::Button, RO | SET | OPT, kNoField, 2110},
    {ctl::kBindingMarginIcon, K::Icon, OPT, kNoField, 2110},
    // image shifts
    {ctl::kImageShiftCheck, K::Check, RO | SET | OPT, OEMDEV_FIELD(bImgShift), 2120},
    {ctl::kImageShiftButton, K::Button, RO | SET | OPT, kNoField, 2120},
    {ctl::kImageShiftIcon, K::Icon, OPT, kNoField, 2120},
    {ctl::kTabImageShiftCheck, K::Check, RO | SET | OPT, OEMDEV_FIELD(bTABImageShift), 2130},
    {ctl::kTabImageShiftButton, K::Button, RO | SET | OPT, kNoField, 2130},
    {0, K::Label, 0, kNoField, 0},
};
