// The small settings popups of the document pages: "User Setting" (job name
// and job password), "Attestation Setting" (user type, name, password),
// "Department Setting" (department name and password) and "Email Setting"
// (the notification address). Each edits the sheet's OEMDEV; OK keeps the
// change, Cancel puts the settings back byte for byte.
#pragma once

#include <vlmplat/windows.h>

#include <string>

INT_PTR Prc_UserSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_AttestationSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_DepartmentSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_EmailSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Which groups of "User Setting" the user may change: the work area's lock
// bits (0x8 the job name, 0x10 the job name and the password), whether the
// template left the password group enabled, the job-name mode and whether
// the sheet may be edited at all.
struct UserSetEnabling {
  bool jobNameGroup;  // the radios and the group
  bool jobNameEdit;   // the custom name's edit
  bool password;      // the password group
};
UserSetEnabling UserSetDlg_Enabling(DWORD uiFlags, bool passwordTemplateEnabled, BYTE jobNameMode, bool editable);

// The notification address in the ANSI code page: empty, or exactly one at
// sign that is neither first nor last (the trail byte of a double-byte
// character never counts as one).
bool MailDlg_IsValidAddress(const std::u16string& address);
// Cuts `text` so that it takes at most `limitBytes` bytes in the ANSI code
// page, never splitting a double-byte character; true when it was cut.
bool MailDlg_TrimText(std::u16string& text, int limitBytes);
