/*
 * Moves the pairs of TrueType faces and printer fonts between the OEMDEV record and the dialog's
 * rows. The printer fonts come from a library as a list, and a row names its font by index, so an
 * index holds only for the list it came from. Storing turns indexes into ANSI names and reading
 * turns names back into indexes. Both use one lossless conversion, so a name it refuses is neither
 * stored nor found.
 */
#include <cstring>

#include "dialogs/fontset/font_setting.h"
#include "exports/vlmdrvxf.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_combo.h"

namespace {

// The ANSI form of `text` in at most 31 bytes (a stored name keeps its
// terminator); empty when the code page cannot hold it as it is.
std::string Ansi(const std::u16string& text) {
  char out[32] = {};
  BOOL lossy = FALSE;
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), out, 31, nullptr, &lossy);
  if (n <= 0 || lossy) return {};
  // A name cut to 31 bytes is not the name.
  WCHAR back[64] = {};
  // Converting back also catches a best-fit substitute character, which Windows does not report
  // through `lossy`.
  const int units = MultiByteToWideChar(CP_ACP, 0, out, n, back, 63);
  if (units != int(text.size()) || std::memcmp(back, text.data(), text.size() * sizeof(WCHAR)) != 0) return {};
  return std::string(out, size_t(n));
}

// The length is bounded because a field filled to all 32 bytes has no terminator.
std::string Field(const char* name32) { return std::string(name32, strnlen(name32, 32)); }

}  // namespace

std::vector<PrinterFont> LoadPrinterFonts(LPCWSTR libraryPath) {
  std::vector<PrinterFont> fonts;
  HMODULE library = libraryPath ? LoadLibraryW(libraryPath) : nullptr;
  if (!library) return fonts;
  auto init = BindExport(library, vlmdrvxf::kInitXLFontData);
  auto count = BindExport(library, vlmdrvxf::kGetXLFontCount);
  auto data = BindExport(library, vlmdrvxf::kGetXLFontData);
  auto term = BindExport(library, vlmdrvxf::kTermXLFontData);
  if (init && count && data && term && init(0)) {
    const WORD n = count();
    for (WORD i = 0; i < n && fonts.size() < size_t(kPrinterFontsMax); ++i) {
      SHORT number = 0;
      WCHAR name[33] = {};  // 64 bytes and a terminator the library cannot reach
      // A failed entry is skipped and does not count towards the 50, while an empty name ends the
      // loop.
      if (!data(i, &number, name, 64, nullptr)) continue;
      name[31] = 0;
      // The table ends at the first entry without a name.
      if (!name[0]) break;
      fonts.push_back(PrinterFont{name, BYTE(number & 0xFF)});
    }
    term();
  }
  FreeLibrary(library);
  return fonts;
}

LONG FontNameCheckValue(const char* name32) {
  LONG sum = 0;
  // The cast keeps bytes above 0x7F positive: 0xFF adds 255, not -1, even where char is signed.
  for (int i = 0; i < 32; ++i) sum += static_cast<BYTE>(name32[i]);
  return sum;
}

std::vector<const OptionRecord*> FontDownloadRows(const OptionRecord* list, bool ownSheet) {
  std::vector<const OptionRecord*> rows;
  for (const OptionRecord* row = list; row && OptionRowHead(row).keyword[0]; row = NextOptionRowOf(row)) rows.push_back(row);
  if (!ownSheet) return rows;
  // The count is taken before id 3 goes: ids 0, 1, 3 leave only 1, but 0, 3 keep 0.
  if (rows.size() > 2) rows.erase(rows.begin());
  std::erase_if(rows, [](const OptionRecord* row) { return OptionRowHead(row).id == 3; });
  return rows;
}

bool IsSubstitutableFace(LPCWSTR face, DWORD fontType) {
  if (!face || !face[0]) return false;
  if (!(fontType & TRUETYPE_FONTTYPE) || (fontType & DEVICE_FONTTYPE)) return false;
  return face[0] != u'$' && face[0] != u'&' && face[0] != u'@';
}

int StoredFontFor(const OEMDEV& d, const std::u16string& face, const std::vector<PrinterFont>& fonts) {
  const std::string ansi = Ansi(face);
  if (ansi.empty()) return -1;
  // The stored count is capped so that a larger one cannot lead past the table's 27 rows.
  const int rows = d.SubFontEntryNum < kSubstitutionRows ? d.SubFontEntryNum : kSubstitutionRows;
  for (int k = 0; k < rows; ++k) {
    if (Field(d.SubTTFontName[k]) != ansi) continue;
    const std::string printer = Field(d.SubPrnFontName[k]);
    // Of several fonts with one name, the first index is returned.
    for (size_t i = 0; i < fonts.size(); ++i)
      if (Ansi(fonts[i].name) == printer && !printer.empty()) return int(i);
    return -1;  // the first row of the face decides
  }
  return -1;
}

void StoreFontTable(OEMDEV& d, const std::vector<FontRow>& rows, const std::vector<PrinterFont>& fonts) {
  // Clearing comes first because the copies below add no terminator and the check value sums the
  // whole field, so leftover bytes would change it.
  std::memset(d.SubTTFontName, 0, sizeof d.SubTTFontName);
  std::memset(d.SubPrnFontName, 0, sizeof d.SubPrnFontName);
  std::memset(d.bySubPrnFontIndex, 0, sizeof d.bySubPrnFontIndex);
  std::memset(d.SubTTFontNameNumber, 0, sizeof d.SubTTFontNameNumber);
  int k = 0;
  for (const FontRow& row : rows) {
    if (k >= kSubstitutionRows) break;
    if (row.font < 0 || size_t(row.font) >= fonts.size()) continue;
    const std::string face = Ansi(row.face), printer = Ansi(fonts[size_t(row.font)].name);
    if (face.empty() || printer.empty()) continue;
    std::memcpy(d.SubTTFontName[k], face.data(), face.size());
    std::memcpy(d.SubPrnFontName[k], printer.data(), printer.size());
    d.SubTTFontNameNumber[k] = FontNameCheckValue(d.SubTTFontName[k]);
    // The number of the first font of that name.
    for (const PrinterFont& f : fonts)
      if (f.name == fonts[size_t(row.font)].name) {
        // With Courier 3, Univers 12, Courier 9, a row with font index 2 stores 3, not 9.
        d.bySubPrnFontIndex[k] = f.number;
        break;
      }
    // Only a stored row advances `k`, so skipped rows leave no gaps.
    ++k;
  }
  d.SubFontEntryNum = WORD(k);
}
