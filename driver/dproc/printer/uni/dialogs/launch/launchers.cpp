// The popup launchers: for each popup its template (by the model's feature
// switches and the sheet's form), its dialog procedure and how its parameter
// leads to the sheet.
#include <dialog_ids.h>

#include <cstring>

#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "records/oemdev_values.h"
#include "state/state.h"

namespace {

using Choose = PopupChoice (*)(const DeviceDescription& d, bool propSheetData);

struct Launcher {
  const char* name;
  WORD templateId;        // when no choice function
  const char* procedure;  // when no choice function
  Choose choose;
  PopupParam param;
};

PopupChoice SaveEasySet(const DeviceDescription& d, bool) {
  return {d.Dlg_EasySet == 2 ? tpl::kSaveEasysetItems : tpl::kSaveEasyset, "Prc_SaveEasySetDlgProc"};
}
PopupChoice OverlayInfo(const DeviceDescription& d, bool) {
  const bool soft = d.Overlay_DlgType == 1 || d.Overlay_DlgType == 2;
  const WORD hostForms = d.SoftOverlay_DlgType == 2 ? tpl::kOverlayInfo2page : tpl::kOverlayInfo;
  return {soft ? hostForms : tpl::kOverlayInfoDevice, "Prc_OverlayInfoDlgProc"};
}
PopupChoice OverlayFormMgr(const DeviceDescription& d, bool) {
  return {d.PrinterOverlay_MgrType == 2 ? tpl::kFormManagerDevice : tpl::kFormManager, "Prc_OverlayFormMgrDlgProc"};
}
PopupChoice DateTimePageEdit(const DeviceDescription& d, bool) {
  if (d.DateTimePage_DlgType == 4) return {tpl::kNumberingDateTimePage, "Prc_NumberingEditDlgProc"};
  return {d.DateTimePage_DlgType == 1 ? tpl::kDateTimePage : tpl::kDateTimePageShort, "Prc_DateTimePageEditDlgProc"};
}
PopupChoice HeaderFooterDetail(const DeviceDescription& d, bool) {
  if (d.HeaderFooter_DlgType == 2) return {tpl::kHeaderFooterShort, "Prc_HeaderFooterDetail2DlgProc"};
  return {tpl::kHeaderFooter, "Prc_HeaderFooterDetailDlgProc"};
}
PopupChoice CopyProtectEdit(const DeviceDescription& d, bool) {
  if (d.CopyProtect == oemval::kCopyProtectDriver) return {tpl::kCopyProtectDriver, "Prc_CopyProtectDrvEditDlgProc"};
  return {tpl::kCopyProtectEditor, "Prc_CopyProtectEditDlgProc"};
}
PopupChoice ColorSetting(const DeviceDescription& d, bool propSheetData) {
  struct Row {
    LONG type;
    WORD own, other;
  } rows[] = {{1, tpl::kColorSetting123, tpl::kColorSetting122},  {3, tpl::kColorSetting123, tpl::kColorSetting128},
              {4, tpl::kColorSetting2506, tpl::kColorSetting2505}, {5, tpl::kColorSetting2508, tpl::kColorSetting2507},
              {6, tpl::kColorSetting2530, tpl::kColorSetting2529}, {7, tpl::kColorSetting2590, tpl::kColorSetting2589},
              {8, tpl::kColorSetting3296, tpl::kColorSetting3295}};
  WORD id = propSheetData ? tpl::kColorSetting125 : tpl::kColorSetting124;
  for (const Row& r : rows)
    if (r.type == d.Dlg_ColorSetting) id = propSheetData ? r.own : r.other;
  return {id, "Prc_ColorSettingDlgProc"};
}

#define SHEET PopupParam::Sheet
const Launcher kLaunchers[] = {
    {"Popup_SaveEasySetDlg", 0, nullptr, SaveEasySet, SHEET},
    {"Popup_EditEasySetDlg", tpl::kEditEasyset, "Prc_EditEasySetDlgProc", nullptr, SHEET},
    {"Popup_EasySetOptionDlg", tpl::kEasysetOption, "Prc_EasySetOptionDlgProc", nullptr, PopupParam::RecordWithSheet},
    {"Popup_UserDefinedPaperDlg", tpl::kUserPaper, "Prc_UserDefinedPaperDlgProc", nullptr, SHEET},
    {"Popup_UserSettingDlg", tpl::kUserSetting, "Prc_UserSettingDlgProc", nullptr, SHEET},
    {"Popup_AuthDeptSettingDlg", tpl::kAuthDept, "Prc_AuthDeptSettingDlgProc", nullptr, PopupParam::OwnRecord},
    {"Popup_AuthServerSettingDlg", tpl::kAuthServer, "Prc_AuthServerSettingDlgProc", nullptr, PopupParam::OwnRecord},
    {"Popup_StyleSettingDlg", tpl::kStyle, "Prc_StyleSettingDlgProc", nullptr, SHEET},
    {"Popup_BindingMarginDlg", tpl::kBindingMargin, "Prc_BindingMarginDlgProc", nullptr, SHEET},
    {"Popup_ImageShiftDlg", tpl::kImageShift, "Prc_ImageShiftDlgProc", nullptr, SHEET},
    {"Popup_OverlayInfoDlg", 0, nullptr, OverlayInfo, SHEET},
    {"Popup_DevOverlayInfoDlg", tpl::kDeviceOverlay, "Prc_DevOverlayInfoDlgProc", nullptr, SHEET},
    {"Popup_DevOvlDevFileDlg", tpl::kDeviceOverlayFiles, "Prc_DevOvlDevFileDlgProc", nullptr, SHEET},
    {"Popup_OverlayFormMgrDlg", 0, nullptr, OverlayFormMgr, SHEET},
    {"Popup_WatermarkDlg", tpl::kWatermark, "Prc_WatermarkDlgProc", nullptr, SHEET},
    {"Popup_DateTimeDlg", tpl::kDateTimeFormat, "Prc_DateTimeDlgProc", nullptr, SHEET},
    {"Popup_DateTimePageEditDlg", 0, nullptr, DateTimePageEdit, SHEET},
    {"Popup_PageNumStartNumDlg", tpl::kPageNumberStart, "Prc_PageNumStartNumDlgProc", nullptr, SHEET},
    {"Popup_UCopyCAdjustDlg", tpl::kCopyPatternAdjust, "Prc_UCopyCAdjustDlgProc", nullptr, SHEET},
    {"Popup_PspCAdjustDlg", tpl::kStampAdjust, "Prc_PspCAdjustDlgProc", nullptr, SHEET},
    {"Popup_CopySecurityCAdjustDlg", tpl::kCopySecurityAdjust, "Prc_CopySecurityCAdjustDlgProc", nullptr, SHEET},
    {"Popup_ShareNumberDlg", tpl::kShareNumber, "Prc_ShareNumberDlgProc", nullptr, SHEET},
    {"Popup_ConsumablesDlg", tpl::kConsumables, "Prc_ConsumablesDlgProc", nullptr, SHEET},
    {"Popup_CustomPaperDlg", tpl::kCustomPaper, "Prc_CustomPaperSettingDlgProc", nullptr, SHEET},
    {"Popup_ColorAdjust2Dlg", tpl::kColorAdjust225, "Prc_ColorAdjust2DlgProc", nullptr, SHEET},
    {"Popup_ColorAdjustDlg", tpl::kColorAdjust197, "Prc_ColorAdjustDlgProc", nullptr, SHEET},
    {"Popup_FontSettingDlg", tpl::kFont, "Prc_FontSettingDlgProc", nullptr, SHEET},
    {"Popup_ICMSettingDlg", tpl::kIcm, "Prc_ICMSettingDlgProc", nullptr, SHEET},
    {"Popup_ColorSettingDlg", 0, nullptr, ColorSetting, SHEET},
    {"Popup_ColorProfileMgrDlg", tpl::kProfileManager, "Prc_ColorProfileMgrDlgProc", nullptr, SHEET},
    {"Popup_PaperSettingDlg", tpl::kPaperSetting, "Prc_PaperSettingDlgProc", nullptr, SHEET},
    {"Popup_PaperAutoTrayDlg", tpl::kPaperAutoTray, "Prc_PaperAutoTrayDlgProc", nullptr, SHEET},
    {"Popup_BookletSettingDlg", tpl::kBooklet, "Prc_BookletSettingDlgProc", nullptr, SHEET},
    {"Popup_HeaderFooterDetailDlg", 0, nullptr, HeaderFooterDetail, SHEET},
    {"Popup_NumberingDlg", tpl::kNumbering, "Prc_NumberingDlgProc", nullptr, SHEET},
    {"Popup_CopyProtectEditDlg", 0, nullptr, CopyProtectEdit, SHEET},
    {"Popup_CopySecurityDlg", tpl::kCopySecurity, "Prc_CopySecurityDlgProc", nullptr, SHEET},
    {"Popup_CopyProtectSimpleDlg", tpl::kCopyProtectShort, "Prc_CopyProtectShortDlgProc", nullptr, SHEET},
    {"Popup_AcquisitionSettingDlg", tpl::kAcquisition, "Prc_AcquisitionSettingDlgProc", nullptr, SHEET},
    {"Popup_AttestationSettingDlg", tpl::kAttestation, "Prc_AttestationSettingDlgProc", nullptr, SHEET},
    {"Popup_DepartmentSettingDlg", tpl::kDepartment, "Prc_DepartmentSettingDlgProc", nullptr, SHEET},
    {"Popup_EmailSettingDlg", tpl::kEmail, "Prc_EmailSettingDlgProc", nullptr, SHEET},
    {"Popup_PrintPositionDlg", tpl::kPrintPosition, "Prc_PrintPositionDlgProc", nullptr, SHEET},
    {"Popup_VersionDlg", tpl::kVersion186, "Prc_VersionInfoDlgProc", nullptr, SHEET},
    {"Popup_PerfectBindingDlg", tpl::kPerfectBinding, "Prc_PerfectBindingDlgProc", nullptr, SHEET},
    {"Popup_TabImageShiftDlg", tpl::kTabImageShift, "Prc_TabImageShiftDlgProc", nullptr, SHEET},
    {"Popup_ChkBlankRatioBox", tpl::kBlankRatio, "Prc_ChkBlankRatioDlgProc", nullptr, PopupParam::OwnRecord},
    {"Popup_OvlSharedFolderDlg", tpl::kOverlaySharedFolder, "Prc_OvlSharedFolderDlgProc", nullptr, SHEET},
};
#undef SHEET

const Launcher* Find(const char* name) {
  if (!name) return nullptr;
  for (const Launcher& l : kLaunchers)
    if (std::strcmp(l.name, name) == 0) return &l;
  return nullptr;
}

INT_PTR Launch(const char* name, HWND owner, LPARAM param) {
  const Launcher* l = Find(name);
  PopupChoice choice{};
  if (!l || !ChoosePopup(name, GetDeviceDescription(), PopupSheetIsPropSheetData(l->param, param), &choice)) return -1;
  return MyDialogBox(reinterpret_cast<HINSTANCE>(GetDlgResInst()), owner, choice.templateId,
                     FindPopupProc(choice.procedure), param);
}

}  // namespace

BOOL ChoosePopup(const char* name, const DeviceDescription* desc, BOOL propSheetData, PopupChoice* choice) {
  const Launcher* l = Find(name);
  if (!l || !choice) return FALSE;
  if (!l->choose) {
    *choice = PopupChoice{l->templateId, l->procedure};
    return TRUE;
  }
  static const DeviceDescription kNoSwitches{};
  *choice = l->choose(desc ? *desc : kNoSwitches, propSheetData != FALSE);
  return TRUE;
}

PopupParam PopupParamKind(const char* name) {
  const Launcher* l = Find(name);
  return l ? l->param : PopupParam::OwnRecord;
}

#define POPUP_DEFINE_LAUNCHER(name) \
  INT_PTR name(HWND owner, LPARAM param) { return Launch(#name, owner, param); }
POPUP_LAUNCHERS(POPUP_DEFINE_LAUNCHER)
#undef POPUP_DEFINE_LAUNCHER

static_assert(sizeof(kLaunchers) / sizeof(kLaunchers[0]) == 48);
