// The Layout page's detail popups: Style Setting (pages per sheet, page order
// and borders of N-up printing), Booklet Setting (opening direction and
// border) and Print Position (where the image sits on the sheet).
#pragma once

#include <vlmplat/windows.h>

INT_PTR Prc_StyleSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_BookletSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Prc_PrintPositionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- pure pieces ----------------------------------------------------------------------------------
// The row of the page-order strip for order `layout` with `nup` pages per
// side on an upright (`portrait`) or turned page.
int StylePageLayoutPictureRow(LONG layout, LONG nup, bool portrait);
// The row of the border strip for border type `type` on a printed sheet that
// is (`sheetPortrait`) or is not upright.
int StyleBorderPictureRow(LONG type, bool sheetPortrait);
// Whether `nup` is a poster code (2x2, 3x3, 4x4).
bool IsPosterNup(LONG nup);
// The pictures of the print position (image, mask); {0, 0} for a position
// the dialog does not know.
struct PicturePair {
  UINT image, mask;
};
PicturePair PrintPositionPicture(LONG position);
