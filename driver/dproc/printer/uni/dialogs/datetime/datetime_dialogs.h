// The date/time and page-number stamp editors of the Stamp page and the
// date/time format dialog they (and the copy-protect editors) open.
#pragma once

#include <vlmplat/windows.h>

struct DeviceDescription;

// The format dialog (2083): the copy-protect block when the sheet's date/time
// target is 1, the stamp block otherwise.
INT_PTR Prc_DateTimeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The date/time/page editor (templates 191 and 2055) and the editor with
// numbering (224).
INT_PTR Prc_DateTimePageEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_NumberingEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The template the editor runs on for a model (its DateTimePage_DlgType):
// 2055 for type 1, 224 for type 4, 191 for every other.
WORD DateTimeEditorTemplate(const DeviceDescription* desc);
