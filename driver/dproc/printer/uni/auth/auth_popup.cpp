/*
 * Runs the modal popup that asks for user and department credentials at print time and writes the
 * answers into the caller's OEMDEV. Popup_UserAuthenticDlg allocates a work area, ties the
 * request's pointers to a context and passes that context to the dialog, whose procedure looks
 * them up again for a command through DWLP_USER. User-type changes go straight into the live
 * OEMDEV, the text fields follow on OK, and Cancel copies back the snapshot taken while the dialog
 * opened. Passwords pass through EncryptPassword before they are stored, and the plain-text
 * buffers are wiped afterwards.
 */
#include "auth/auth_popup.h"

#include <cstring>
#include <new>

#include "auth/auth_store.h"
#include "auth/password_setup.h"
#include "cipher/secure.h"
#include "constraints/popup_context.h"
#include "launch/launch.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "modeldefs/model_defaults.h"
#include "records/devoption.h"
#include "startup/startup.h"

namespace {

// kPublicUser and kRecordUser must stay adjacent (1871, 1872), because CheckRadioButton treats
// them as the two ends of one radio group.
enum : int {
  kGroupUser = 2172,
  kPublicUser = 1871,
  kRecordUser = 1872,
  kUserNameLabel = 1873,
  kUserName = 1874,
  kUserPassLabel = 2173,
  kUserPass = 2028,
  kServerSetting = 2174,
  kDeptName = 1870,
  kDeptNameLabel = 1876,
  kDeptPassLabel = 2176,
  kDeptPass = 2029,
  kVerify = 2177,
};
constexpr WORD kTemplate = 2171;
// Limits in characters, without the terminator; buffers filled from these fields need one more
// element.
constexpr int kUserNameLimit = 80, kUserPassLimit = 64, kDeptNameLimit = 12, kDeptPassLimit = 8;

// One popup call's block: its context and the OEMDEV as it was when the
// dialog opened (Cancel puts it back).
struct PopupWorkArea {
  PopupContext context;
  OEMDEV saved;
};

// Pointers borrowed from the context and gathered afresh for each use; the struct owns nothing.
// The printer is the handle's value, already read through the address kept in its slot.
struct AuthDialog {
  OEMDEV* oem;
  DevOption* option;
  HANDLE printer;
  PopupWorkArea* area;
};

// Fails when the window carries no authentication context or when the OEMDEV, DevOption or work
// area is missing. A missing printer handle is not a failure: out->printer is then null and the
// result can still be true.
bool DialogData(HWND dialog, AuthDialog* out) {
  auto* context = PopupCtx_FromHandle(reinterpret_cast<void*>(GetWindowLongPtrW(dialog, DWLP_USER)),
                                      POPUP_KIND_AUTHENTICATION);
  if (!context) return false;
  auto* printer = static_cast<HANDLE*>(PopupCtx_GetSlot(context, POPUP_SLOT_PRINTER_HANDLE_ADDRESS));
  out->oem = static_cast<OEMDEV*>(PopupCtx_GetSlot(context, POPUP_SLOT_OEMDEV));
  out->option = static_cast<DevOption*>(PopupCtx_GetSlot(context, POPUP_SLOT_DEVOPTION));
  out->printer = printer ? *printer : nullptr;
  out->area = static_cast<PopupWorkArea*>(PopupCtx_GetOwner(context, POPUP_OWNER_WORK_AREA));
  return out->oem && out->option && out->area;
}

// A negative test: whatever IsDevOptionSet does not report as DevAccountTrack_Dis counts as on.
bool AccountTrackOn(const DevOption* option) {
  return !IsDevOptionSet(option, GetDeviceOptionTable(), "DevAccountTrack", "DevAccountTrack_Dis");
}

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }
void Show(HWND dialog, int id, bool on) { ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE); }

// Derives the control states from the device options and the current nUserType, so it must run
// again after either changes. The name and password fields need both user authentication and a
// registered user (nUserType 1).
void UpdateControls(HWND dialog, const AuthDialog& d) {
  const DeviceDescription* desc = GetDeviceDescription();
  const LONG kind = GetDeviceAuthKind(d.option);
  const bool userAuth = kind >= 1 && kind <= 3;
  const bool recordUser = d.oem->nUserType == 1;
  for (int id : {kPublicUser, kRecordUser}) Enable(dialog, id, userAuth);
  for (int id : {kUserNameLabel, kUserName, kUserPassLabel, kUserPass}) Enable(dialog, id, userAuth && recordUser);
  const bool serverButton = desc && desc->AuthenticationServerSetting;
  Show(dialog, kServerSetting, serverButton);
  Enable(dialog, kServerSetting, serverButton && (kind == 2 || kind == 3));
  // A public user gets no department fields while user authentication is on. With kind 2 and
  // nUserType 0 they are disabled; with kind 0 the user type has no say and account tracking alone
  // decides.
  const bool department = AccountTrackOn(d.option) && !(userAuth && !recordUser);
  for (int id : {kDeptNameLabel, kDeptName, kDeptPassLabel, kDeptPass}) Enable(dialog, id, department);
  // The device's answers that enable the check are not kept in a print-time
  // popup: the button stays off there.
  Show(dialog, kVerify, desc && desc->AuthenticationVerify);
  Enable(dialog, kVerify, false);
}

// DWLP_USER has to be set first, since DialogData reads the context from there. Without a usable
// context the dialog stays as the template made it.
void OnInitDialog(HWND dialog, LPARAM param) {
  SetWindowLongPtrW(dialog, DWLP_USER, param);
  AuthDialog d{};
  if (!DialogData(dialog, &d)) return;
  PopupCtx_MarkWindow(dialog);
  // Indexed by the device kind: 0 gives 1, 1 gives 3, 2 gives 2 and 3 gives 4. A kind outside 0 to
  // 3 falls back to entry 0.
  static constexpr BYTE kAuthTypeOfKind[] = {1, 3, 2, 4};
  const LONG kind = GetDeviceAuthKind(d.option);
  WCHAR maker[64] = {};
  GetCompanyName(maker, 64);
  AuthReg_SetAuthType(d.printer, maker, kAuthTypeOfKind[kind >= 0 && kind <= 3 ? kind : 0]);

  // EM_LIMITTEXT restricts what the user enters, not text set by the program, so the copies below
  // do their own cutting.
  SendDlgItemMessageW(dialog, kUserName, EM_LIMITTEXT, kUserNameLimit, 0);
  SendDlgItemMessageW(dialog, kUserPass, EM_LIMITTEXT, kUserPassLimit, 0);
  SendDlgItemMessageW(dialog, kDeptName, EM_LIMITTEXT, kDeptNameLimit, 0);
  SendDlgItemMessageW(dialog, kDeptPass, EM_LIMITTEXT, kDeptPassLimit, 0);
  // Must come before nUserType is forced below, so that Cancel undoes that change as well. The
  // copy includes the stored password fields, which is why it is wiped when the popup ends.
  d.area->saved = *d.oem;

  const DeviceDescription* desc = GetDeviceDescription();
  if (!desc || !desc->PublicUserAuthentication) {
    // Without public users there is no choice left to offer, so the registered user is selected
    // and both radio buttons disappear.
    d.oem->nUserType = 1;
    Show(dialog, kPublicUser, false);
    Show(dialog, kRecordUser, false);
  }
  CheckRadioButton(dialog, kPublicUser, kRecordUser, d.oem->nUserType == 1 ? kRecordUser : kPublicUser);
  WCHAR text[81] = {};
  lstrcpynW(text, d.oem->szAuthUserName, 81);
  SetDlgItemTextW(dialog, kUserName, text);
  lstrcpynW(text, d.oem->szDeptName, 13);
  SetDlgItemTextW(dialog, kDeptName, text);
  // The stored passwords are never shown at print time: the fields start empty.
  UpdateControls(dialog, d);
  // Has to follow UpdateControls, which may have just shown the server button that is hidden again
  // here.
  if (!desc || !desc->UserAuthentication_M)
    for (int id : {kGroupUser, kPublicUser, kRecordUser, kUserNameLabel, kUserName, kUserPassLabel, kUserPass,
                   kServerSetting})
      Show(dialog, id, false);
}

// Both password boxes open empty, so what they hold on OK replaces the stored password, even if
// nothing was typed.
void StoreFields(HWND dialog, const AuthDialog& d) {
  d.oem->nUserType = IsDlgButtonChecked(dialog, kPublicUser) == BST_CHECKED ? 0 : 1;
  WCHAR text[kUserNameLimit + 1] = {};
  GetDlgItemTextW(dialog, kUserName, text, kUserNameLimit + 1);
  // Clearing the whole array first keeps the tail of a longer earlier name from surviving behind
  // the new terminator.
  std::memset(d.oem->szAuthUserName, 0, sizeof d.oem->szAuthUserName);
  lstrcpynW(d.oem->szAuthUserName, text, kUserNameLimit + 1);
  GetDlgItemTextW(dialog, kDeptName, text, kDeptNameLimit + 1);
  std::memset(d.oem->szDeptName, 0, sizeof d.oem->szDeptName);
  lstrcpynW(d.oem->szDeptName, text, kDeptNameLimit + 1);
  WCHAR secret[kUserPassLimit + 1] = {};
  GetDlgItemTextW(dialog, kUserPass, secret, kUserPassLimit + 1);
  AuthDlg_StorePassword(d.printer, secret, d.oem->szAuthUserPass, sizeof d.oem->szAuthUserPass,
                        &d.oem->wAuthUserPassLen);
  // Wiped here because the department password reuses the buffer, and again afterwards so neither
  // stays on the stack.
  SecureZero(secret, sizeof secret);
  GetDlgItemTextW(dialog, kDeptPass, secret, kDeptPassLimit + 1);
  AuthDlg_StorePassword(d.printer, secret, d.oem->szDeptPass, sizeof d.oem->szDeptPass, &d.oem->wDeptPassLen);
  SecureZero(secret, sizeof secret);
}

}  // namespace

// Returns 0 when none of the three settings is selected. UpdateControls relies on 1 to 3 meaning
// user authentication, with 2 and 3 also enabling the server button.
LONG GetDeviceAuthKind(const DevOption* devOption) {
  const DeviceOptionTable* table = GetDeviceOptionTable();
  if (IsDevOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_Engin")) return 1;
  if (IsDevOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_GeneralSV")) return 2;
  if (IsDevOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_InterSV")) return 3;
  return 0;
}

// Converts the text to code page 1252, encrypts it in a local buffer and then replaces the field.
// If EncryptPassword returns 0 or less, the field is left all zero with length 0, so an old
// password does not remain.
void AuthDlg_StorePassword(HANDLE printer, LPCWSTR text, BYTE* field, DWORD capacity, WORD* length) {
  BYTE buffer[128] = {};
  const DWORD room = capacity < sizeof buffer ? capacity : DWORD(sizeof buffer);
  const int bytes = WideCharToMultiByte(1252, 0, text, -1, reinterpret_cast<LPSTR>(buffer), 81, nullptr, nullptr);
  // The converted count includes the terminator: "pw1" gives 4, so index 3 is set to 0.
  if (bytes > 0) buffer[bytes - 1 < 80 ? bytes - 1 : 80] = 0;
  const INT stored = EncryptPassword(printer, buffer, room);
  std::memset(field, 0, capacity);
  *length = 0;
  if (stored > 0) {
    // Copies the whole usable width rather than just the stored bytes; room is at most capacity
    // and at most 128, so neither array is overrun.
    std::memcpy(field, buffer, room);
    *length = WORD(stored);
  }
  SecureZero(buffer, sizeof buffer);
}

INT_PTR Prc_AuthDeptSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog, lParam);
      return TRUE;
    case WM_COMMAND: {
      AuthDialog d{};
      if (!DialogData(dialog, &d)) {
        // Without a context there is nothing to restore, but Cancel must still close the window.
        if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return FALSE;
      }
      switch (LOWORD(wParam)) {
        case kPublicUser:
        case kRecordUser:
          if (HIWORD(wParam) != BN_CLICKED) return FALSE;
          // Written to the live record at once because UpdateControls reads the user type from
          // there; Cancel takes it back with the snapshot.
          d.oem->nUserType = IsDlgButtonChecked(dialog, kPublicUser) == BST_CHECKED ? 0 : 1;
          UpdateControls(dialog, d);
          return TRUE;
        case IDOK:
          StoreFields(dialog, d);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          *d.oem = d.area->saved;
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// Missing request data gives IDCANCEL and a failed allocation gives 5. After the dialog has run, a
// result other than IDOK, including a failure to open it, is reported as IDCANCEL.
INT_PTR Popup_UserAuthenticDlg(vlmdrvxu::AuthPopupRequest* request) {
  if (!request || !request->oemdev || !request->devOption || !request->printer) return IDCANCEL;
  auto* area = new (std::nothrow) PopupWorkArea{};
  if (!area) return 5;
  PopupCtx_Init(&area->context, POPUP_KIND_AUTHENTICATION, POPUP_AUTHENTICATION_SLOTS);
  PopupCtx_SetOwner(&area->context, POPUP_OWNER_WORK_AREA, area);
  PopupCtx_SetSlot(&area->context, POPUP_SLOT_OEMDEV, request->oemdev);
  PopupCtx_SetSlot(&area->context, POPUP_SLOT_DEVOPTION, request->devOption);
  PopupCtx_SetSlot(&area->context, POPUP_SLOT_PRINTER_HANDLE_ADDRESS, request->printer);
  PopupCtx_SetSlot(&area->context, POPUP_SLOT_FOURTH_RECORD, request->record);
  // The context lives inside area, so area must outlast the dialog and can be freed only after
  // this call returns.
  const INT_PTR result = MyDialogBox(GetDlgResInst(), GetActiveWindow(), kTemplate, Prc_AuthDeptSettingDlgProc,
                                     reinterpret_cast<LPARAM>(&area->context));
  SecureZero(&area->saved, sizeof area->saved);
  delete area;
  return result == IDOK ? IDOK : IDCANCEL;
}
