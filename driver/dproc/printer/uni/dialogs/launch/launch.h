// Opening the popup dialogs: MyDialogBox loads a template of the dialog
// library, adapts it to the running Windows version, keeps the My Tab page
// quiet while the popup runs and runs it modally; one launcher per popup
// chooses the template and the dialog procedure.
#pragma once

#include <vlmplat/windows.h>

#include <span>

#include "exports/vlmdrvxu.h"
#include "stores/sheet/sheet_windows.h"

struct DeviceDescription;

// The font a template takes in place of its own.
struct DlgTemplateFont {
  WORD points;
  WORD weight;
  BYTE italic;
  BYTE charset;
  WCHAR face[32];  // at most 31 characters and the terminator
};

// An extended template (DLGTEMPLATEEX) starts with version 1 and the
// signature 0xFFFF; any other start is a plain DLGTEMPLATE.
BOOL IsExtendedDlgTemplate(const BYTE* bytes, DWORD size);

// The default GUI font: its face, and its height in points (the height in
// twips on the display, divided by 20).
BOOL GetDefaultGuiTemplateFont(DlgTemplateFont* font);

// Room a patched copy of a template of `sourceSize` bytes may need: twice the
// source, and never less than the source with the longest face and alignment.
DWORD PatchedTemplateCapacity(DWORD sourceSize);

// Writes the template `source` (sourceSize bytes, plain or extended) into
// `out` with its font block replaced by `font` and its items moved to the
// DWORD boundary after the new face name (counted from the template's start).
// A template without a font block (no DS_SETFONT) is copied unchanged.
// Returns the bytes of the result; 0 when the template is damaged (a field
// runs past its end) or `out` is too small.
DWORD PatchDlgTemplateFont(const BYTE* source, DWORD sourceSize, const DlgTemplateFont& font, BYTE* out,
                           DWORD outSize);

// Finds template `dialogId` (RT_DIALOG) in `module`; returns the room a copy
// needs, and when `buffer` holds that much fills it with the template in the
// default GUI font. 0 when the template is missing, damaged or cannot be loaded.
DWORD LoadDlgTemplateGuiFont(HMODULE module, WORD dialogId, void* buffer, DWORD bufferSize);

// The exported launcher and the fax entry points this system answers with fixed results.
extern "C" {
VLM_EXPORT INT_PTR MyDialogBox(HINSTANCE module, HWND owner, WORD dialogId, DLGPROC procedure, LPARAM param);
// A modeless child dialog (a tab page inside a popup) from the template
// library, made from a loaded copy of the template where MyDialogBox uses one.
HWND CreatePageDialog(HWND parent, WORD dialogId, DLGPROC procedure, LPARAM param);
VLM_EXPORT INT_PTR FaxCoverSheet_PopupDialog();
VLM_EXPORT INT_PTR Popup_FaxSendToDlg(LPVOID ignored);
}

// ---- the launchers ------------------------------------------------------------------------------
// How a popup's parameter leads to its sheet.
enum class PopupParam : BYTE { Sheet, RecordWithSheet, OwnRecord };

// What a launcher opens for the current model and sheet.
struct PopupChoice {
  WORD templateId;
  const char* procedure;  // the dialog procedure's name
};

// Every launcher, in the order of the table below.
#define POPUP_LAUNCHERS(X)                                                                                  \
  X(Popup_SaveEasySetDlg) X(Popup_EditEasySetDlg) X(Popup_EasySetOptionDlg) X(Popup_UserDefinedPaperDlg)     \
  X(Popup_UserSettingDlg) X(Popup_AuthDeptSettingDlg) X(Popup_AuthServerSettingDlg) X(Popup_StyleSettingDlg)  \
  X(Popup_BindingMarginDlg) X(Popup_ImageShiftDlg) X(Popup_OverlayInfoDlg) X(Popup_DevOverlayInfoDlg)         \
  X(Popup_DevOvlDevFileDlg) X(Popup_OverlayFormMgrDlg) X(Popup_WatermarkDlg) X(Popup_DateTimeDlg)             \
  X(Popup_DateTimePageEditDlg) X(Popup_PageNumStartNumDlg) X(Popup_UCopyCAdjustDlg) X(Popup_PspCAdjustDlg)    \
  X(Popup_CopySecurityCAdjustDlg) X(Popup_ShareNumberDlg) X(Popup_ConsumablesDlg) X(Popup_CustomPaperDlg)     \
  X(Popup_ColorAdjust2Dlg) X(Popup_ColorAdjustDlg) X(Popup_FontSettingDlg) X(Popup_ICMSettingDlg)             \
  X(Popup_ColorSettingDlg) X(Popup_ColorProfileMgrDlg) X(Popup_PaperSettingDlg) X(Popup_PaperAutoTrayDlg)     \
  X(Popup_BookletSettingDlg) X(Popup_HeaderFooterDetailDlg) X(Popup_NumberingDlg) X(Popup_CopyProtectEditDlg) \
  X(Popup_CopySecurityDlg) X(Popup_CopyProtectSimpleDlg) X(Popup_AcquisitionSettingDlg)                      \
  X(Popup_AttestationSettingDlg) X(Popup_DepartmentSettingDlg) X(Popup_EmailSettingDlg)                      \
  X(Popup_PrintPositionDlg) X(Popup_VersionDlg) X(Popup_PerfectBindingDlg) X(Popup_TabImageShiftDlg)          \
  X(Popup_ChkBlankRatioBox) X(Popup_OvlSharedFolderDlg)

#define POPUP_DECLARE_LAUNCHER(name) INT_PTR name(HWND owner, LPARAM param);
POPUP_LAUNCHERS(POPUP_DECLARE_LAUNCHER)
#undef POPUP_DECLARE_LAUNCHER

// The template and procedure of launcher `name` for a model (null: no
// feature switches) and a sheet whose context is or is not a PropSheetData.
// FALSE for an unknown name.
BOOL ChoosePopup(const char* name, const DeviceDescription* desc, BOOL propSheetData, PopupChoice* choice);
PopupParam PopupParamKind(const char* name);
// Whether the sheet a popup's parameter leads to is one of the system's own
// (a PropSheetData) rather than a plug-in host's.
BOOL PopupSheetIsPropSheetData(PopupParam kind, LPARAM param);

// One popup's dialog procedure by name.
struct PopupProcRow {
  const char* name;
  DLGPROC proc;
};
// The popup table (dialogs/popup_table.h) the launchers look procedures up
// in; the library's start-up hands it over. It must outlive every launch.
void SetPopupProcs(std::span<const PopupProcRow> table);
// The dialog procedure of that name in the table handed over; a popup whose
// procedure is not there runs PendingPopupProc, which shows the template as
// it stands and closes with OK or Cancel.
DLGPROC FindPopupProc(const char* procedure);
INT_PTR PendingPopupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
