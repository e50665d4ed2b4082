// The control map of the monochrome Quality page: every control of template
// 2531 (and the frames of the pages that host it, for help), the field it
// shows, whether a sheet without permission disables it, whether its
// commands write settings, how the model decides whether it shows, and its
// help context.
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
// belong to it too, and the toner save, pattern and compression labels with
// their controls.
const PageControl kQualityMonoControls[] = {
    // colour matching
    {ctl::kColorMatchLabel, K::Label, RO, kNoField, 6030},
    {ctl::kColorMatchIcon, K::Icon, 0, kNoField, 6030},
    {ctl::kColorMatch, K::Combo, RO | SET, OEMDEV_FIELD(nColorMatch), 6030},
    {ctl::kColorDetailButton, K::Button, RO | SET | OPT, kNoField, 6040},
    {ctl::kColorDetailIcon, K::Icon, OPT, kNoField, 6040},
    {ctl::kColorAdjustButton, K::Button, RO | SET | OPT, kNoField, 6020},
    // resolution
    {ctl::kResolutionIcon, K::Icon, OPT, kNoField, 6050},
    {ctl::kResolutionLabel, K::Label, RO | OPT, kNoField, 6050},
    {ctl::kResolution, K::Combo, RO | SET | OPT, OEMDEV_FIELD(byResolution), 6050},
    // pattern, compression
    {ctl::kPatternLabel, K::Label, RO | OPT, kNoField, 6110},
    {ctl::kPattern, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nColorPattern), 6110},
    {ctl::kCompressionLabel, K::Label, RO | OPT, kNoField, 6080},
    {ctl::kCompressionIcon, K::Icon, OPT, kNoField, 6080},
    {ctl::kCompression, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nCompressMode), 6080},
    // print black
    {ctl::kPrintBlack, K::Check, RO | SET | OPT, OEMDEV_FIELD(bPrintBlack), 6081},
    {ctl::kPrintBlackIcon, K::Icon, OPT, kNoField, 6081},
    {ctl::kPrintBlackScope, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nPrintBlack), 6081},
    // toner save
    {ctl::kTonerSaveIcon, K::Icon, OPT, kNoField, 6082},
    {ctl::kTonerSave, K::Check, RO | SET | OPT, OEMDEV_FIELD(bTonerSave), 6082},
    // edge strength
    {ctl::kEdgeType, K::Check, RO | SET | OPT, OEMDEV_FIELD(bEdgeType), 6086},
    {ctl::kEdgeTypeIcon, K::Icon, OPT, kNoField, 6086},
    {ctl::kEdgeLevel, K::Combo, RO | SET | OPT, OEMDEV_FIELD(nEdgeType), 6086},
    // popups
    {ctl::kFontSettingButton, K::Button, RO | SET | OPT, kNoField, 6090},
    {1129, K::Foreign, 0, kNoField, 6100},
    {0, K::Label, 0, kNoField, 0},
};
