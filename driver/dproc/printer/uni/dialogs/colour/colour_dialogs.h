// The colour popups of the Quality page: Color Setting (its Help, Manage
// Profiles and Download Manager around the model library's colour
// controls), the Color Profile Management dialog with its page, ICM Setting
// and the two forms of Color Adjustment.
#pragma once

#include <vlmplat/windows.h>

INT_PTR Prc_ColorSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_ColorProfileMgrDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_ManageProfileProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_ICMSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_ColorAdjustDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_ColorAdjust2DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// What the Color Setting dialog tells the model library after the profile
// lists were saved.
constexpr UINT kProfileListsChanged = WM_USER + 100;

// The id the model library knows the Color Setting dialog by: the template of
// the system's own sheet form for the model's type (123, 2506, ...), whichever
// form was loaded.
DWORD ColorSettingLibraryId();

// ICM Setting: the radio of a stored method or intent (0 when no radio shows
// the value), and the value of a radio.
int IcmMethodRadio(BYTE method);
int IcmIntentRadio(BYTE intent);
BYTE IcmRadioValue(int radio);

// A typed Color Adjustment value as stored: brightness and contrast (step 5)
// cut toward zero to a multiple of 5, density (step 1) as typed. FALSE when
// the value lies outside [minimum, maximum].
BOOL AdjustValueToStore(LONG typed, LONG minimum, LONG maximum, LONG step, LONG* stored);
