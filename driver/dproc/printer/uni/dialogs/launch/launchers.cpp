// The popup launchers: for each popup its template (by the model's feature
// switches and the sheet's form), its dialog procedure and how its parameter
// leads to the sheet.
#include <cstring>

#include "dialogs/launch/launch.h"
#include "model/device_description.h"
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
  return {static_cast<WORD>(d.Dlg_EasySet == 2 ? 220 : 167), "Prc_SaveEasySetDlgProc"};
}
PopupChoice OverlayInfo(const DeviceDescription& d, bool) {
  const bool soft = d.Overlay_DlgType == 1 || d.Overlay_DlgType == 2;
  return {static_cast<WORD>(soft ? (d.SoftOverlay_DlgType == 2 ? 212 : 119) : 195), "Prc_OverlayInfoDlgProc"};
}
PopupChoice OverlayFormMgr(const DeviceDescription& d, bool) {
  return {static_cast<WORD>(d.PrinterOverlay_MgrType == 2 ? 194 : 127), "Prc_OverlayFormMgrDlgProc"};
}
PopupChoice DateTimePageEdit(const DeviceDescription& d, bool) {
  if (d.DateTimePage_DlgType == 4) return {224, "Prc_NumberingEditDlgProc"};
  return {static_cast<WORD>(d.DateTimePage_DlgType == 1 ? 2055 : 191), "Prc_DateTimePageEditDlgProc"};
}
PopupChoice HeaderFooterDetail(const DeviceDescription& d, bool) {
  if (d.HeaderFooter_DlgType == 2) return {223, "Prc_HeaderFooterDetail2DlgProc"};
  return {185, "Prc_HeaderFooterDetailDlgProc"};
}
PopupChoice CopyProtectEdit(const DeviceDescription& d, bool) {
  if (d.CopyProtect == 256) return {3270, "Prc_CopyProtectDrvEditDlgProc"};
  return {2124, "Prc_CopyProtectEditDlgProc"};
}
PopupChoice ColorSetting(const DeviceDescription& d, bool propSheetData) {
  struct Row {
    LONG type;
    WORD own, other;
  } rows[] = {{1, 123, 122}, {3, 123, 128}, {4, 2506, 2505}, {5, 2508, 2507},
              {6, 2530, 2529}, {7, 2590, 2589}, {8, 3296, 3295}};
  WORD id = propSheetData ? 125 : 124;
  for (const Row& r : rows)
    if (r.type == d.Dlg_ColorSetting) id = propSheetData ? r.own : r.other;
  return {id, "Prc_ColorSettingDlgProc"};
}

#define SHEET PopupParam::Sheet
const Launcher kLaunchers[] = {
    {"Popup_SaveEasySetDlg", 0, nullptr, SaveEasySet, SHEET},
    {"Popup_EditEasySetDlg", 168, "Prc_EditEasySetDlgProc", nullptr, SHEET},
    {"Popup_EasySetOptionDlg", 170, "Prc_EasySetOptionDlgProc", nullptr, PopupParam::RecordWithSheet},
    {"Popup_UserDefinedPaperDlg", 151, "Prc_UserDefinedPaperDlgProc", nullptr, SHEET},
    {"Popup_UserSettingDlg", 131, "Prc_UserSettingDlgProc", nullptr, SHEET},
    {"Popup_AuthDeptSettingDlg", 2171, "Prc_AuthDeptSettingDlgProc", nullptr, PopupParam::OwnRecord},
    {"Popup_AuthServerSettingDlg", 2178, "Prc_AuthServerSettingDlgProc", nullptr, PopupParam::OwnRecord},
    {"Popup_StyleSettingDlg", 116, "Prc_StyleSettingDlgProc", nullptr, SHEET},
    {"Popup_BindingMarginDlg", 117, "Prc_BindingMarginDlgProc", nullptr, SHEET},
    {"Popup_ImageShiftDlg", 135, "Prc_ImageShiftDlgProc", nullptr, SHEET},
    {"Popup_OverlayInfoDlg", 0, nullptr, OverlayInfo, SHEET},
    {"Popup_DevOverlayInfoDlg", 3108, "Prc_DevOverlayInfoDlgProc", nullptr, SHEET},
    {"Popup_DevOvlDevFileDlg", 3141, "Prc_DevOvlDevFileDlgProc", nullptr, SHEET},
    {"Popup_OverlayFormMgrDlg", 0, nullptr, OverlayFormMgr, SHEET},
    {"Popup_WatermarkDlg", 111, "Prc_WatermarkDlgProc", nullptr, SHEET},
    {"Popup_DateTimeDlg", 2083, "Prc_DateTimeDlgProc", nullptr, SHEET},
    {"Popup_DateTimePageEditDlg", 0, nullptr, DateTimePageEdit, SHEET},
    {"Popup_PageNumStartNumDlg", 2551, "Prc_PageNumStartNumDlgProc", nullptr, SHEET},
    {"Popup_UCopyCAdjustDlg", 2090, "Prc_UCopyCAdjustDlgProc", nullptr, SHEET},
    {"Popup_PspCAdjustDlg", 2103, "Prc_PspCAdjustDlgProc", nullptr, SHEET},
    {"Popup_CopySecurityCAdjustDlg", 216, "Prc_CopySecurityCAdjustDlgProc", nullptr, SHEET},
    {"Popup_ShareNumberDlg", 183, "Prc_ShareNumberDlgProc", nullptr, SHEET},
    {"Popup_ConsumablesDlg", 152, "Prc_ConsumablesDlgProc", nullptr, SHEET},
    {"Popup_CustomPaperDlg", 115, "Prc_CustomPaperSettingDlgProc", nullptr, SHEET},
    {"Popup_ColorAdjust2Dlg", 225, "Prc_ColorAdjust2DlgProc", nullptr, SHEET},
    {"Popup_ColorAdjustDlg", 197, "Prc_ColorAdjustDlgProc", nullptr, SHEET},
    {"Popup_FontSettingDlg", 121, "Prc_FontSettingDlgProc", nullptr, SHEET},
    {"Popup_ICMSettingDlg", 129, "Prc_ICMSettingDlgProc", nullptr, SHEET},
    {"Popup_ColorSettingDlg", 0, nullptr, ColorSetting, SHEET},
    {"Popup_ColorProfileMgrDlg", 218, "Prc_ColorProfileMgrDlgProc", nullptr, SHEET},
    {"Popup_PaperSettingDlg", 130, "Prc_PaperSettingDlgProc", nullptr, SHEET},
    {"Popup_PaperAutoTrayDlg", 164, "Prc_PaperAutoTrayDlgProc", nullptr, SHEET},
    {"Popup_BookletSettingDlg", 134, "Prc_BookletSettingDlgProc", nullptr, SHEET},
    {"Popup_HeaderFooterDetailDlg", 0, nullptr, HeaderFooterDetail, SHEET},
    {"Popup_NumberingDlg", 193, "Prc_NumberingDlgProc", nullptr, SHEET},
    {"Popup_CopyProtectEditDlg", 0, nullptr, CopyProtectEdit, SHEET},
    {"Popup_CopySecurityDlg", 215, "Prc_CopySecurityDlgProc", nullptr, SHEET},
    {"Popup_CopyProtectSimpleDlg", 198, "Prc_CopyProtectShortDlgProc", nullptr, SHEET},
    {"Popup_AcquisitionSettingDlg", 154, "Prc_AcquisitionSettingDlgProc", nullptr, SHEET},
    {"Popup_AttestationSettingDlg", 158, "Prc_AttestationSettingDlgProc", nullptr, SHEET},
    {"Popup_DepartmentSettingDlg", 160, "Prc_DepartmentSettingDlgProc", nullptr, SHEET},
    {"Popup_EmailSettingDlg", 159, "Prc_EmailSettingDlgProc", nullptr, SHEET},
    {"Popup_PrintPositionDlg", 163, "Prc_PrintPositionDlgProc", nullptr, SHEET},
    {"Popup_VersionDlg", 186, "Prc_VersionInfoDlgProc", nullptr, SHEET},
    {"Popup_PerfectBindingDlg", 2308, "Prc_PerfectBindingDlgProc", nullptr, SHEET},
    {"Popup_TabImageShiftDlg", 2322, "Prc_TabImageShiftDlgProc", nullptr, SHEET},
    {"Popup_ChkBlankRatioBox", 3229, "Prc_ChkBlankRatioDlgProc", nullptr, PopupParam::OwnRecord},
    {"Popup_OvlSharedFolderDlg", 221, "Prc_OvlSharedFolderDlgProc", nullptr, SHEET},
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
