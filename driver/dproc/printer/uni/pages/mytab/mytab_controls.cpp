// The control map of the My Tab page (template 800).
#include <dialog_ids.h>

#include "pages/mytab/mytab_page.h"

namespace {
using K = ControlKind;
// Shorthand for the two flags the rows below use most; they are bits and combine with |, as in RO
// | SET on the default button.
constexpr BYTE RO = kCtlReadOnly, SET = kCtlSetting;
}  // namespace

// Every row has kNoField, so no control here is tied to a settings field of its own. The row with
// id 0 comes last, after the Foreign rows; put new rows above it.
const PageControl kMyTabControls[] = {
    {ctl::kFavoritesLabel, K::Label, RO, kNoField, 9570},
    {ctl::kFavoritesCombo, K::Combo, RO, kNoField, 9570},
    {ctl::kFavoritesSave, K::Button, RO, kNoField, 9580},
    {ctl::kFavoritesEdit, K::Button, RO, kNoField, 9590},
    {ctl::kPreviewPane, K::Pane, 0, kNoField, -1},
    {ctl::kPreviewViewButton, K::Button, RO, kNoField, 11000},
    {ctl::kPrinterInfoButton, K::Button, 0, kNoField, 9520},
    {ctl::kSettingIconGrid, K::Pane, RO, kNoField, -1},
    {ctl::kMyTabPlaceholder, K::Label, kCtlHidden, kNoField, 0},
    {ctl::kMyTabScrollBar, K::Pane, 0, kNoField, 0},
    {ctl::kMyTabEditButton, K::Button, RO, kNoField, 201},
    // Default reaches every hosted page, each of which writes its settings.
    {ctl::kDefaultButton, K::Button, RO | SET, kNoField, 9510},
    {1069, K::Foreign, 0, kNoField, -1},
    {1074, K::Foreign, 0, kNoField, -1},
    {1199, K::Foreign, 0, kNoField, -1},
    {0, K::Label, 0, kNoField, 0},
};
