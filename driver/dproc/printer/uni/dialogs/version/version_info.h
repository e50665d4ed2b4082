// The version information the Version popup (template 186) and the Version
// page (template 106) show alike: the driver's name and version, the
// versions of its components, the model's notice lines and the logo the
// model-dependent library draws.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <string>

#include "exports/vlmdrvxu.h"

struct DispStringItem;

// The fixed versions of the rendering core and the sub-module.
inline constexpr char16_t kVersionCore[] = u"2.05.167-0.04-0.02";
inline constexpr char16_t kVersionSub[] = u"1.0.0.0";

// The version line: the label, a space and the driver's version (259
// characters at most).
std::u16string VersionInfo_DriverLine();
// The component lines of edit 2227, "label<TAB>: value" joined by CR LF, for
// the rows "Version_Core", "Version_Sub" and "Version_VPD" that `table` has
// (keys without case); *labelUnits gets the longest of their labels.
std::u16string VersionInfo_ComponentText(const DispStringItem* table, int* labelUnits);

// The texts of a window of either template from `table` (its display table).
void VersionInfo_Fill(HWND window, const PROPSHEETPAGEW* page, const DispStringItem* table);
// WM_PAINT of either window: the logo in place of the picture, the texts centred.
void VersionInfo_Paint(HWND window);

// The popup's dialog procedure; Popup_VersionDlg opens it.
INT_PTR CALLBACK Prc_VersionInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
