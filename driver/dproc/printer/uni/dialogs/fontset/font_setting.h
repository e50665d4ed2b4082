// Font Setting: how TrueType fonts reach the printer (the download mode),
// whether printer fonts may replace them, and the table that pairs installed
// TrueType faces with the printer's own fonts.
#pragma once

#include <vlmplat/windows.h>

#include <string>
#include <vector>

#include "model/option_lists.h"
#include "records/oemdev.h"

INT_PTR Prc_FontSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- pure pieces ----------------------------------------------------------------------------------
inline constexpr int kSubstitutionRows = 27;
inline constexpr int kPrinterFontsMax = 50;

// A font of the printer as the font library lists it.
struct PrinterFont {
  std::u16string name;  // at most 31 units
  BYTE number;          // the low byte of the library's number
};

// The printer's fonts from the font library at `libraryPath`: empty when the
// library does not load or does not answer; at most 50.
std::vector<PrinterFont> LoadPrinterFonts(LPCWSTR libraryPath);

// The check value the printing side matches a row by: the sum of all 32
// bytes of the stored TrueType name, the NUL bytes after it included.
LONG FontNameCheckValue(const char* name32);

// The download modes offered, from the model's rows in their order: the
// driver's own sheet leaves out the first of more than two and the native
// TrueType mode; a plug-in host's sheet offers every one.
std::vector<const OptionRecord*> FontDownloadRows(const OptionRecord* list, bool ownSheet);

// Whether an enumerated face belongs in the table: a TrueType face that is
// not a device font and whose name does not begin with "$", "&" or "@".
bool IsSubstitutableFace(LPCWSTR face, DWORD fontType);

// A row of the dialog's table: a TrueType face and the printer font chosen
// for it (an index into the printer fonts, -1 for none).
struct FontRow {
  std::u16string face;
  int font;
};
// The printer font the stored table gives `face`; -1 when none.
int StoredFontFor(const OEMDEV& d, const std::u16string& face, const std::vector<PrinterFont>& fonts);
// The table from the rows in their order: the first 27 rows with a printer
// font whose names the ANSI code page holds without loss; every other byte of
// the table is zero.
void StoreFontTable(OEMDEV& d, const std::vector<FontRow>& rows, const std::vector<PrinterFont>& fonts);
