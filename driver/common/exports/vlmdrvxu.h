// The exports of the UI procedure library VLMDRVXU.DLL, as the
// printer-interface library, the rendering core and the hosts call them. One
// function-pointer type per export; VLMDRVXU compiles the declarations below
// against its definitions, and every caller binds through these types.
#pragma once

#include <vlmplat/windows.h>

#include "exports/bind_export.h"

struct PROPSHEETPAGEW;

struct DataFile;
struct DeviceDescription;
struct DeviceOptionRow;
struct DispStringItem;
struct DevDMode;
struct DevOption;
struct FormFileDlgParams;
struct OEMDEV;
struct QapiComRecord;
struct UIWorkArea;
struct UIWorkAreaNative;

namespace vlmdrvxu {

using PFN_DllMain = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);
using PFN_SetChildInfo = LONG (*)();
using PFN_GetImgResInst = DWORD_PTR (*)();
using PFN_SetDispStringSingle = BOOL (*)(HMODULE module, LPCSTR section, LPCSTR key, LPWSTR output, LPVOID unused);
using PFN_Prc_GetDriverVersion = DWORD (*)();
using PFN_Prc_ResetDevDMode = LONG (*)(DevDMode* block, LPVOID unused1, LPVOID unused2);
using PFN_Prc_ResetDevOption = void (*)(DevOption* block);
using PFN_Prc_ResetDocDMode = LONG (*)(DEVMODEW* devmode, OEMDEV* block, DWORD passThrough, LPCWSTR printerName);
using PFN_Prc_GetDefaultInPaperKey = DWORD (*)(LPSTR buffer, DWORD size, DataFile* file);
using PFN_Prc_MergeDMode = void (*)(DEVMODEW* target, OEMDEV* block, DWORD passThrough, const DEVMODEW* incoming,
                                    LPCWSTR printerName, const DevOption* devOption);
using PFN_Prc_UpdateCmnDModeArea = void (*)(DEVMODEW* target, OEMDEV* block, DevDMode* devDMode, DWORD passThrough,
                                            LPCWSTR printerName);
using PFN_Prc_NormalizeDMode = void (*)(DEVMODEW* target, OEMDEV* block, DWORD passThrough, LPCWSTR printerName);
using PFN_Prc_DeviceCapabilities = LONG (*)(const DEVMODEW* devmode, const OEMDEV* oemdev, const DevDMode* devDMode,
                                            DWORD passThrough, DWORD capability, void* output, HANDLE printer);
// Puts back every setting of `block` that holds a value the model does not
// offer (to the model's default) or needs an installable option the printer
// lacks (`devOption`: the printer's installed options, by the model's rules
// on those options); TRUE when a setting changed. The rendering core settles
// each job's settings so before it writes them.
using PFN_Prc_ApplyInstalledOptions = BOOL (*)(OEMDEV* block, const DevOption* devOption);
// Whether `value` is one the model offers for the settings field `key` (its
// name in the settings block, as settings files name it), judged in `block`
// (the job's settings with the value in them; may be null) with the papers
// of `printer` (may be null: the model's papers), as a settings file's
// import judges it. FALSE when it is not, with what the field may hold in
// `allowed` (`units` UTF-16 units, may be null); TRUE for a field the check
// does not name.
using PFN_Prc_CheckOfferedValue = BOOL (*)(HANDLE printer, const OEMDEV* block, LPCSTR key, LONG value,
                                           LPWSTR allowed, DWORD units);
// Installs the model's preset favourites on the printer, once in its life.
using PFN_SetEasySetPreset = BOOL (*)(LPCWSTR printerName);
using PFN_SetEasySetPresetByHandle = BOOL (*)(HANDLE printer);
// Gives a printer's shared watermark list the model's built-in watermarks.
using PFN_Prc_RegDefWMarkW = BOOL (*)(LPCWSTR printerName);
using PFN_Prc_RegDefWMarkA = BOOL (*)(LPCSTR printerName);
// (x, y) turned by a whole-degree angle about the centre, counter-clockwise
// on a page whose y grows downwards, truncating.
using PFN_RotateWatermarkPoint = void (*)(LONG centreX, LONG centreY, LONG angle, LONG x, LONG y, LONG* outX,
                                          LONG* outY);
VLM_EXPORT_NAME(RotateWatermarkPoint)

// The maker word of the per-user registry paths into `buffer` (`capacity`
// units, zeroed first; at most capacity - 1 characters).
using PFN_GetCompanyName = void (*)(LPWSTR buffer, DWORD capacity);

// The installer interface. Names are ANSI texts of the system code page; each
// operation returns a result code (0 success, 1 to 15 the failures).
using PFN_SPRINST_SettingExport = LONG (*)(LPCSTR printerName, LPCSTR filePath);
// The export with options: kInstallExportDeviceCredential also writes the
// printer's device credential, which a plain export leaves out.
inline constexpr DWORD kInstallExportDeviceCredential = 1;
using PFN_SPRINST_SettingExportEx = LONG (*)(LPCSTR printerName, LPCSTR filePath, DWORD options);
using PFN_SPRINST_SettingImport = LONG (*)(LPCSTR printerName, LPCSTR filePath);
using PFN_SPRINST_PersonalInfoImport = LONG (*)(LPCSTR printerName, LPCSTR iniPath);
using PFN_SPRINST_DefaultSetting = LONG (*)(LPCSTR printerName, LPCSTR filePath);
using PFN_SPRINST_FixSetting = LONG (*)(LPCSTR printerName, LPCSTR iniPath);
using PFN_SPRINST_GetErrorMsg = LPCSTR (*)(LONG code);
// The overlay form file dialog (records/overlay_form.h): non-zero when a file
// was chosen; 0 on cancel (last error ERROR_CANCELLED) or when no dialog could
// be shown (another last error).
using PFN_GetFormFileName = BOOL (*)(FormFileDlgParams* request);
// 1 when the job's overlay form can be used, 0 refused (the user was told).
using PFN_CheckFormFile = BOOL (*)(HANDLE printer, const OEMDEV* oemdev, const DevOption* devOption);
// The page procedures of the property pages (dialog procedures).
using PFN_Prc_DocMyTabProc = DLGPROC;
using PFN_Prc_DocPaper1Proc = DLGPROC;
using PFN_Prc_DocPaper2Proc = DLGPROC;
using PFN_Prc_DocFinishingProc_T2 = DLGPROC;
using PFN_Prc_DocCoverPageProc = DLGPROC;
// Page procedures no sheet uses; each answers every message with FALSE.
using PFN_FPB_Request_Abbr = DLGPROC;
using PFN_Prc_DocFaxProc = DLGPROC;
using PFN_Prc_DocCoverPageProc_T2 = DLGPROC;
using PFN_Prc_DocCoverPageProc_T3 = DLGPROC;
using PFN_Prc_DocFinishingProc_T1 = DLGPROC;
using PFN_Prc_DocQualityMonoProc = DLGPROC;
using PFN_Prc_DocWOProc = DLGPROC;
using PFN_Prc_DocQualityPrnMonoProc = DLGPROC;
using PFN_Prc_DocQualityProc = DLGPROC;
using PFN_Prc_DocOtherProc = DLGPROC;
using PFN_Prc_PrnDeviceOptionProc = DLGPROC;
using PFN_Prc_PrnSettingsProc = DLGPROC;
using PFN_Prc_DocVersionProc = DLGPROC;
using PFN_Prc_DocInitializeProc = DLGPROC;
// Sizes of the device's header-and-footer list and overlay list buffers.
using PFN_QAPI_Sizeof_HeaderFooter = DWORD (*)();
using PFN_QAPI_Sizeof_OverlayList = DWORD (*)();
// Creates the printer's key material of the password encipherment.
using PFN_SetUIAesKeyInfo = BOOL (*)(HANDLE printer);
// The private settings block inside a DEVMODE's driver-extra bytes, or null.
using PFN_FindOEMDevPtr = OEMDEV* (*)(DEVMODEW* devmode);

// The device steps the printer-interface library runs (results as their
// definitions in device/bidi/bidi.h give them).
using PFN_QAPICom_Create = QapiComRecord* (*)();
using PFN_QAPICom_Delete = LONG (*)(QapiComRecord* record);
using PFN_Bidi_PrnterEvent_Initialize = LONG (*)(HANDLE printer, LPCWSTR printerName, QapiComRecord* record,
                                                 OEMDEV* oemdev, DevOption* devOption);
using PFN_Bidi_DocumentEvent_CreateDC = LONG (*)(HANDLE printer, LPCWSTR printerName, DevOption* devOption);
using PFN_Bidi_PrintStart_GetAuthCapability = LONG (*)(HANDLE printer, LPCWSTR printerName, QapiComRecord* record,
                                                       DevOption* devOption, LPSTR address, DWORD size);
using PFN_Bidi_PrintStart_IsCommunicate = LONG (*)(HANDLE printer, const DevOption* devOption,
                                                   QapiComRecord* record, LPCSTR address, LONG* authType);
using PFN_Bidi_PrintStart_VerifyAndEncryptKey = DWORD (*)(HANDLE printer, LPCSTR address, QapiComRecord* record,
                                                          const OEMDEV* oemdev, DevOption* devOption,
                                                          LPSTR errorText, DWORD size, BOOL interimServer);
using PFN_Bidi_PrintStart_GetEncryptionKey = LONG (*)(HANDLE printer, LPCSTR address, QapiComRecord* record,
                                                      const OEMDEV* oemdev, DevOption* devOption);
// The device query of an opening sheet; the work area comes as its byte
// image and its native part.
using PFN_Bidi_DocumentPropertySheets_Init = LONG (*)(HANDLE printer, LPCWSTR printerName, QapiComRecord* record,
                                                      DevOption* devOption, UIWorkArea* work,
                                                      UIWorkAreaNative* native, OEMDEV* oemdev);
using PFN_Bidi_DevicePropertySheets_Init = LONG (*)(HANDLE printer, LPCWSTR printerName, QapiComRecord* record,
                                                    DevOption* devOption, UIWorkArea* work, UIWorkAreaNative* native,
                                                    OEMDEV* oemdev, DWORD* optionsChanged, DWORD* traysChanged,
                                                    DWORD* keyFetched);

#define VLMDRVXU_DEVICE_EXPORTS(X)                                                                          \
  X(QAPICom_Create) X(QAPICom_Delete) X(Bidi_PrnterEvent_Initialize) X(Bidi_DocumentEvent_CreateDC)          \
  X(Bidi_PrintStart_GetAuthCapability) X(Bidi_PrintStart_IsCommunicate) X(Bidi_PrintStart_VerifyAndEncryptKey) \
  X(Bidi_PrintStart_GetEncryptionKey) X(Bidi_DocumentPropertySheets_Init) X(Bidi_DevicePropertySheets_Init)
// The print-time authentication popups: one record each; 1 (IDOK) when the
// user confirmed, anything else cancels the job.
struct AuthPopupRequest {
  OEMDEV* oemdev;
  DevOption* devOption;
  HANDLE* printer;
  QapiComRecord* record;
};
using PFN_Popup_UserAuthenticDlg = INT_PTR (*)(AuthPopupRequest* request);
// The blank-page question at the end of a job whose pages fall below the
// model's coverage ratio: IDNO (7) cancels the job, anything else prints it.
struct ChkBlankRatioRequest {
  const OEMDEV* oemdev;
  HANDLE* printer;
  LPCWSTR pages;  // the numbers of the blank pages, as the box lists them
};
using PFN_Popup_ChkBlankRatioDlg = INT (*)(ChkBlankRatioRequest* request);
using PFN_Popup_MiddleServerAuthenticDlg = INT_PTR (*)(AuthPopupRequest* request);
// Kept for callers of the security settings popup: answers 5 to every call.
using PFN_Popup_UserSettingSecurityDlg = INT (*)(LPVOID ignored);

// The user's authentication store of a printer, under its per-user key
// (maker word, driver, printer).
using PFN_AuthReg_LoadUserSettings = BOOL (*)(HANDLE printer, LPCWSTR maker, OEMDEV* oemdev,
                                              const DeviceDescription* desc, const DevOption* devOption,
                                              const DeviceOptionRow* table);
using PFN_AuthReg_GetAuthType = BOOL (*)(HANDLE printer, LPCWSTR maker, BYTE* out);
using PFN_AuthReg_SetAuthType = BOOL (*)(HANDLE printer, LPCWSTR maker, BYTE value);
using PFN_AuthReg_SetUserType = BOOL (*)(HANDLE printer, LPCWSTR maker, BYTE value);
using PFN_MidSvReg_GetUpdateCount = BOOL (*)(HANDLE printer, LPCWSTR maker, DWORD* out);
using PFN_MidSvReg_GetLastUpdateCount = BOOL (*)(HANDLE printer, LPCWSTR maker, DWORD* out);
using PFN_MidSvReg_SetLastUpdateCount = BOOL (*)(HANDLE printer, LPCWSTR maker, DWORD value);
using PFN_MidSvReg_GetInterimUI = BOOL (*)(HANDLE printer, LPCWSTR maker, BYTE* record);
using PFN_MidSvReg_GetInterimUITmp = BOOL (*)(HANDLE printer, LPCWSTR maker, BYTE* record);
using PFN_MidSvReg_SetInterimUITmp = BOOL (*)(HANDLE printer, LPCWSTR maker, const BYTE* record);
// 1 when the colour-profile download tool is installed.
using PFN_IsInstalledDLManager = BOOL (*)();
#define VLMDRVXU_STORE_EXPORTS(X)                                                                           \
  X(AuthReg_LoadUserSettings) X(AuthReg_GetAuthType) X(AuthReg_SetAuthType) X(AuthReg_SetUserType)          \
  X(MidSvReg_GetUpdateCount) X(MidSvReg_GetLastUpdateCount) X(MidSvReg_SetLastUpdateCount)                  \
  X(MidSvReg_GetInterimUI) X(MidSvReg_GetInterimUITmp) X(MidSvReg_SetInterimUITmp)                          \
  X(IsInstalledDLManager)

// The constraint engine run by the pages after a change (control word 0: a
// refresh); 199 done, 100 and 101 refused, 0 for another mode or no sheet.
using PFN_DoConstraints = LONG (*)(LONG mode, HWND dialog, HWND hintOwner, DWORD controlWord,
                                   LONG installableOptionId, LONG reserved);
// The hint pane of a dialog, composed and shown or hidden after a constraint run.
using PFN_DispHintControl = void (*)(HWND dialog, const PROPSHEETPAGEW* page, DWORD dialogId);
// The information icons: the pages' tooltip window (after the icons' own ones
// are made again), the icons' places on WM_INITDIALOG and their WM_DRAWITEM.
using PFN_CreateToolWnd = HWND (*)(HWND dialog);
using PFN_StoreStopIconRectExp = void (*)(HWND dialog);
using PFN_ReqDrawStopInfoIconExp = void (*)(HWND dialog, DWORD iconId, const DRAWITEMSTRUCT* item);
#define VLMDRVXU_HINT_EXPORTS(X) X(CreateToolWnd) X(StoreStopIconRectExp) X(ReqDrawStopInfoIconExp)

// The dialog framework: display strings of a dialog and the popup launcher.
using PFN_ReplaceDlgDispString = BOOL (*)(HWND dialog, const DispStringItem* table);
using PFN_ReplaceDlgDispStringCmnItem = BOOL (*)(HWND dialog, const DispStringItem* table, DWORD dialogId,
                                                 LPVOID pageContext);
using PFN_MyDialogBox = INT_PTR (*)(HINSTANCE module, HWND owner, WORD dialogId, DLGPROC procedure, LPARAM param);
using PFN_FaxCoverSheet_PopupDialog = INT_PTR (*)();
using PFN_Popup_FaxSendToDlg = INT_PTR (*)(LPVOID ignored);
#define VLMDRVXU_DIALOG_EXPORTS(X)                                                                        \
  X(ReplaceDlgDispString) X(ReplaceDlgDispStringCmnItem) X(MyDialogBox) X(FaxCoverSheet_PopupDialog)        \
  X(Popup_FaxSendToDlg)

#define VLMDRVXU_EXPORTS(X)                                                                               \
  X(DllMain) X(SetChildInfo) X(GetImgResInst) X(SetDispStringSingle) X(Prc_GetDriverVersion)               \
  X(Prc_ResetDevDMode) X(Prc_ResetDevOption) X(Prc_ResetDocDMode) X(Prc_GetDefaultInPaperKey)              \
  X(Prc_MergeDMode) X(Prc_UpdateCmnDModeArea) X(Prc_NormalizeDMode) X(Prc_DeviceCapabilities)               \
  X(SPRINST_GetErrorMsg) X(SPRINST_SettingExport) X(SPRINST_SettingExportEx) X(SPRINST_SettingImport)         \
  X(SPRINST_DefaultSetting) X(SetEasySetPreset) X(SetEasySetPresetByHandle)      \
  X(SPRINST_FixSetting) X(SPRINST_PersonalInfoImport) X(Prc_RegDefWMarkW) X(Prc_RegDefWMarkA)       \
  X(DoConstraints) X(DispHintControl) X(GetCompanyName) X(GetFormFileName) X(CheckFormFile)            \
  X(Prc_ApplyInstalledOptions) X(Prc_CheckOfferedValue)
// Exports defined under another name inside the library (see their definitions).
#define VLMDRVXU_RENAMED_EXPORTS(X) X(FindOEMDevPtr)
// The page procedures built so far (the printer-interface library's
// trampolines find them by name).
#define VLMDRVXU_PAGE_EXPORTS(X) X(Prc_DocPaper1Proc) X(Prc_DocPaper2Proc) \
  X(Prc_DocFinishingProc_T2) X(Prc_DocCoverPageProc) X(Prc_DocQualityPrnMonoProc) X(Prc_DocQualityProc) \
  X(Prc_DocOtherProc) X(Prc_PrnSettingsProc) X(Prc_DocVersionProc) X(Prc_DocInitializeProc) \
  X(FPB_Request_Abbr) X(Prc_DocFaxProc) X(Prc_DocCoverPageProc_T2) X(Prc_DocCoverPageProc_T3) \
  X(Prc_DocFinishingProc_T1) X(Prc_DocQualityMonoProc) X(Prc_DocWOProc) X(Prc_DocMyTabProc)
#define VLMDRVXU_PLANNED_EXPORTS(X)                                                                        \
  X(Prc_PrnDeviceOptionProc) X(SetUIAesKeyInfo) X(QAPI_Sizeof_HeaderFooter) X(QAPI_Sizeof_OverlayList)
// The questions asked at print time: the middle server's login, the blank
// pages, and the security settings popup.
#define VLMDRVXU_PROMPT_EXPORTS(X) \
  X(Popup_MiddleServerAuthenticDlg) X(Popup_ChkBlankRatioDlg) X(Popup_UserSettingSecurityDlg)

VLMDRVXU_EXPORTS(VLM_EXPORT_NAME)
VLMDRVXU_DEVICE_EXPORTS(VLM_EXPORT_NAME)
VLMDRVXU_STORE_EXPORTS(VLM_EXPORT_NAME)
VLM_EXPORT_NAME(Popup_UserAuthenticDlg)
VLMDRVXU_DIALOG_EXPORTS(VLM_EXPORT_NAME)
VLMDRVXU_HINT_EXPORTS(VLM_EXPORT_NAME)
VLMDRVXU_PAGE_EXPORTS(VLM_EXPORT_NAME)
VLMDRVXU_PLANNED_EXPORTS(VLM_EXPORT_NAME)
VLMDRVXU_PROMPT_EXPORTS(VLM_EXPORT_NAME)
VLMDRVXU_RENAMED_EXPORTS(VLM_EXPORT_NAME)


}  // namespace vlmdrvxu

#ifdef VLMDRVXU_EXPORTING
#define VLMDRVXU_DECLARE(name) VLM_DECLARE_EXPORT(vlmdrvxu, name)
VLMDRVXU_EXPORTS(VLMDRVXU_DECLARE)
VLMDRVXU_DEVICE_EXPORTS(VLMDRVXU_DECLARE)
VLMDRVXU_DIALOG_EXPORTS(VLMDRVXU_DECLARE)
VLMDRVXU_HINT_EXPORTS(VLMDRVXU_DECLARE)
VLMDRVXU_PAGE_EXPORTS(VLMDRVXU_DECLARE)
VLMDRVXU_PROMPT_EXPORTS(VLMDRVXU_DECLARE)
VLMDRVXU_DECLARE(RotateWatermarkPoint)
#undef VLMDRVXU_DECLARE
#endif
