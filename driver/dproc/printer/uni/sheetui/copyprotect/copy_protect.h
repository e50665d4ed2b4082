// The copy-protect controls the Stamp page and the copy-protect editors
// share: the type list, the string list (2129) and the pattern list (2155),
// each filled from its table, selected from the settings and read back, and
// the stored copy-security password shown as text.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "model/option_lists.h"
#include "records/oemdev.h"

// A row of the string and pattern tables: the option row, then whether the
// device registers the string, and whether the device defined it.
#pragma pack(push, 1)
struct CopyProtectRow {
  OptionRecord head;
  WCHAR displayName[48];
  BYTE deviceRegistered;
  BYTE defined;
};
#pragma pack(pop)
static_assert(sizeof(CopyProtectRow) == 146);

// The picture of a type row in the strip of copy-protect pictures.
int CopyProtectTypePicture(const OptionRecord* row);
// The text a string or pattern row shows: "*" and its name for a row the
// device defined, its name otherwise; false when a defined row has no name
// (it is not offered).
bool CopyProtectRowText(const CopyProtectRow* row, LPWSTR text, int capacity);

// Every operation is skipped for a control the window lacks. `page` is the
// page context of the sheet whose settings the lists show.
void CopyProtect_FillTypeCombo(HWND window, LPVOID unused, int controlId);
void CopyProtect_SelectType(HWND window, const PROPSHEETPAGEW* page, int controlId);
// 1 without the list, 0 with nothing selected (nothing stored), else 1.
int CopyProtect_ReadType(HWND window, const PROPSHEETPAGEW* page, int controlId);
void CopyProtect_DrawTypeItem(HWND window, const DRAWITEMSTRUCT* item);
void CopyProtect_FillStringCombo(HWND window);
void CopyProtect_FillPatternCombo(HWND window);
void CopyProtect_SelectString(HWND window, const PROPSHEETPAGEW* page);
void CopyProtect_SelectPattern(HWND window, const PROPSHEETPAGEW* page);
// 0 with nothing selected; a registered row sets the registered string, a
// fixed row the fixed one.
int CopyProtect_ReadString(HWND window, const PROPSHEETPAGEW* page);
// 0 with nothing selected; only a registered row is a pattern.
int CopyProtect_ReadPattern(HWND window, const PROPSHEETPAGEW* page);

// The copy-security password as stored (`stored`, `storedLength` of its
// `size` bytes) deciphered into `output` (`size` units, ended). The clear
// text never outlives the call anywhere but in `output`. Nothing is written
// when memory runs out.
void DecryptPasswordToWide(HANDLE printer, const BYTE* stored, LONG storedLength, DWORD size, LPWSTR output);
// 1 when the settings hold a copy-security password at least as long as the
// model's input rule asks (one character where the model sets no minimum).
BOOL CopyPassword_InPlace(HANDLE printer, const OEMDEV& settings);
