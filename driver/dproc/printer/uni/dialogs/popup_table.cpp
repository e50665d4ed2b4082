// The dialog procedures of the popups, by name. It sits above every dialog
// folder, so a folder that opens a nested popup through the launchers never
// includes the others; the library's start-up hands it to the launchers.
#include "dialogs/popup_table.h"

#include "dialogs/consumables/consumables_dialog.h"
#include "dialogs/devoverlay/devoverlay_dialogs.h"
#include "dialogs/auth/auth_popup.h"
#include "dialogs/auth/auth_server.h"
#include "dialogs/auth/job_settings.h"
#include "dialogs/blankratio/blank_ratio.h"
#include "dialogs/copyprotect/copy_protect_editors.h"
#include "dialogs/copysecurity/copy_security.h"
#include "dialogs/datetime/datetime_dialogs.h"
#include "dialogs/headerfooter/header_footer.h"
#include "dialogs/sharenumber/share_number.h"
#include "dialogs/colour/colour_dialogs.h"
#include "dialogs/acquisition/acquisition_dialog.h"
#include "dialogs/version/version_info.h"
#include "dialogs/easyset/easyset_dialogs.h"
#include "dialogs/watermark/watermark_dialog.h"
#include "dialogs/overlay/overlay_dialogs.h"
#include "dialogs/sizes/sizes_dialogs.h"
#include "dialogs/fontset/font_setting.h"
#include "dialogs/layoutsets/layout_sets.h"
#include "dialogs/smallsets/small_sets.h"
#include "dialogs/mytabsetting/mytab_setting.h"
#include "dialogs/mytabedit/mytab_edit.h"

namespace {

// A popup whose procedure is not in the table shows its template as it stands.
constexpr PopupProcRow kProcs[] = {
    {"Prc_AuthDeptSettingDlgProc", Prc_AuthDeptSettingDlgProc},
    {"Prc_AuthServerSettingDlgProc", Prc_AuthServerSettingDlgProc},
    {"Prc_AcquisitionSettingDlgProc", Prc_AcquisitionSettingDlgProc},
    {"Prc_ConsumablesDlgProc", Prc_ConsumablesDlgProc},
    {"Prc_VersionInfoDlgProc", Prc_VersionInfoDlgProc},
    {"Prc_SaveEasySetDlgProc", Prc_SaveEasySetDlgProc},
    {"Prc_EditEasySetDlgProc", Prc_EditEasySetDlgProc},
    {"Prc_EasySetOptionDlgProc", Prc_EasySetOptionDlgProc},
    {"Prc_UserSettingDlgProc", Prc_UserSettingDlgProc},
    {"Prc_AttestationSettingDlgProc", Prc_AttestationSettingDlgProc},
    {"Prc_DepartmentSettingDlgProc", Prc_DepartmentSettingDlgProc},
    {"Prc_EmailSettingDlgProc", Prc_EmailSettingDlgProc},
    {"Prc_ChkBlankRatioDlgProc", Prc_ChkBlankRatioDlgProc},
    {"Prc_DateTimeDlgProc", Prc_DateTimeDlgProc},
    {"Prc_DateTimePageEditDlgProc", Prc_DateTimePageEditDlgProc},
    {"Prc_NumberingEditDlgProc", Prc_NumberingEditDlgProc},
    {"Prc_ShareNumberDlgProc", Prc_ShareNumberDlgProc},
    {"Prc_HeaderFooterDetailDlgProc", Prc_HeaderFooterDetailDlgProc},
    {"Prc_HeaderFooterDetail2DlgProc", Prc_HeaderFooterDetail2DlgProc},
    {"Prc_CopyProtectDrvEditDlgProc", Prc_CopyProtectDrvEditDlgProc},
    {"Prc_CopyProtectEditDlgProc", Prc_CopyProtectEditDlgProc},
    {"Prc_UCopyCAdjustDlgProc", Prc_UCopyCAdjustDlgProc},
    {"Prc_PspCAdjustDlgProc", Prc_PspCAdjustDlgProc},
    {"Prc_CopySecurityCAdjustDlgProc", Prc_CopySecurityCAdjustDlgProc},
    {"Prc_CopySecurityDlgProc", Prc_CopySecurityDlgProc},
    {"Prc_WatermarkDlgProc", Prc_WatermarkDlgProc},
    {"Prc_OverlayInfoDlgProc", Prc_OverlayInfoDlgProc},
    {"Prc_OverlayFormMgrDlgProc", Prc_OverlayFormMgrDlgProc},
    {"Prc_DevOverlayInfoDlgProc", Prc_DevOverlayInfoDlgProc},
    {"Prc_DevOvlDevFileDlgProc", Prc_DevOvlDevFileDlgProc},
    {"Prc_ColorSettingDlgProc", Prc_ColorSettingDlgProc},
    {"Prc_ColorProfileMgrDlgProc", Prc_ColorProfileMgrDlgProc},
    {"Prc_ICMSettingDlgProc", Prc_ICMSettingDlgProc},
    {"Prc_ColorAdjustDlgProc", Prc_ColorAdjustDlgProc},
    {"Prc_ColorAdjust2DlgProc", Prc_ColorAdjust2DlgProc},
    {"Prc_BindingMarginDlgProc", Prc_BindingMarginDlgProc},
    {"Prc_ImageShiftDlgProc", Prc_ImageShiftDlgProc},
    {"Prc_UserDefinedPaperDlgProc", Prc_UserDefinedPaperDlgProc},
    {"Prc_CustomPaperSettingDlgProc", Prc_CustomPaperSettingDlgProc},
    {"Prc_PaperSettingDlgProc", Prc_PaperSettingDlgProc},
    {"Prc_PaperAutoTrayDlgProc", Prc_PaperAutoTrayDlgProc},
    {"Prc_StyleSettingDlgProc", Prc_StyleSettingDlgProc},
    {"Prc_BookletSettingDlgProc", Prc_BookletSettingDlgProc},
    {"Prc_PrintPositionDlgProc", Prc_PrintPositionDlgProc},
    {"Prc_FontSettingDlgProc", Prc_FontSettingDlgProc},
    {"Prc_NumberingDlgProc", Prc_NumberingDlgProc},
    {"Prc_CopyProtectShortDlgProc", Prc_CopyProtectShortDlgProc},
    {"Prc_PerfectBindingDlgProc", Prc_PerfectBindingDlgProc},
    {"Prc_TabImageShiftDlgProc", Prc_TabImageShiftDlgProc},
    {"Prc_PageNumStartNumDlgProc", Prc_PageNumStartNumDlgProc},
    {"Prc_OvlSharedFolderDlgProc", Prc_OvlSharedFolderDlgProc},
    {"MyTabSettingDlgProc", MyTabSettingDlgProc},
    {"Prc_MyTabEditProc", Prc_MyTabEditProc},
};

}  // namespace

// Gives the launchers a view of the static row array, so the span stays valid for the whole run
// and the caller owns and frees nothing. Its length comes from the array itself: a new row needs
// no count and no closing empty row, unlike the command tables of the dialogs. The text of a row
// is what a lookup by name has to match, and the compiler does not compare it with the function
// beside it. Copy names exactly and build none from a pattern: MyTabSettingDlgProc has no Prc_
// prefix, and Prc_MyTabEditProc has no Dlg.
std::span<const PopupProcRow> PopupProcTable() { return kProcs; }
