// The control map of the Configure page (template 102): what a sheet
// without permission to change the device settings disables, and the help
// contexts. Every control that changes the DevOption is read-only: the value
// list, Refresh, Acquisition Setting, the tool list and Start Up.
#include <dialog_ids.h>

#include "pages/configure/configure_page.h"

namespace {
using K = ControlKind;
constexpr BYTE RO = kCtlReadOnly;
constexpr BYTE SET = kCtlSetting;
}  // namespace

const PageControl kConfigureControls[] = {
    {ctl::kPrinterPaneFrame, K::Foreign, 0, kNoField, 11100},
    {ctl::kDevicePicture, K::Pane, 0, kNoField, 11100},
    {ctl::kHintIcon, K::Icon, 0, kNoField, -1},
    {ctl::kHintText, K::Pane, 0, kNoField, -1},
    {ctl::kDeviceOptionGroup, K::Group, 0, kNoField, 7020},
    {ctl::kDeviceOptionList, K::Combo, 0, kNoField, 7020},
    {ctl::kOptionValueLabel, K::Label, 0, kNoField, 7030},
    {ctl::kOptionValueCombo, K::Combo, RO | SET, kNoField, 7030},
    {ctl::kConfigureIcon1, K::Icon, 0, kNoField, 7040},
    {ctl::kRefreshOptions, K::Button, RO | SET, kNoField, 7040},
    {ctl::kConfigureIcon2, K::Icon, 0, kNoField, 0},
    {ctl::kAcquisitionSetting, K::Button, RO | SET, kNoField, 7100},
    {ctl::kDeviceToolLabel, K::Label, 0, kNoField, 7120},
    {ctl::kDeviceToolCombo, K::Combo, RO | SET, kNoField, 7120},
    {ctl::kConfigureIcon3, K::Icon, 0, kNoField, 0},
    {ctl::kDeviceToolStartUp, K::Button, RO | SET, kNoField, 7130},
    {ctl::kConfigureIcon4, K::Icon, 0, kNoField, 0},
    {ctl::kConfigureIcon5, K::Icon, 0, kNoField, 0},
    // the tray list and the encryption key of the larger variants
    {ctl::kDevMediaGroup, K::Foreign, 0, kNoField, 7070},
    {ctl::kDevMediaList, K::Foreign, 0, kNoField, 7070},
    {ctl::kTrayListRefresh, K::Foreign, RO | SET, kNoField, 7080},
    {ctl::kEncryptionKeyCheck, K::Foreign, RO | SET, kNoField, 7110},
    {ctl::kEncryptionKeyEdit, K::Foreign, RO | SET, kNoField, 7110},
    {0, K::Label, 0, kNoField, 0},
};
