/*
 * Turns the overlay list a device sends into display texts, one record per slot in the work area,
 * and supplies the rows, sorting and per-user slot order for the list that shows them. A fill
 * first resets the whole table, then writes the reported slots from the raw bytes, then marks the
 * rest as off. Keywords become text through fixed tables whose keys are looked up in the localized
 * display strings. The order is kept apart from the table, in the registry under the printer's
 * user key, and is checked as a permutation both before saving and after loading.
 */
#include "stores/devovl/devovl_table.h"

#include <cstring>
#include <string_view>

#include "model/switches.h"
#include "spool/spool.h"
#include "stores/easyset/easyset.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"

namespace {

// The device's list as it arrives: a count, two bytes, then the records.
constexpr size_t kListHead = 4;
constexpr size_t kListRecord = 184;
// 4 + 100 * 184 = 18404 bytes. The list has this fixed length however few records its count
// states.
constexpr size_t kListSize = kListHead + kDevOvlSlots * kListRecord;
// Places within a record.
constexpr size_t kNumberAt = 0, kPresentAt = 4, kNameAt = 5, kPaperAt = 37, kOrientationAt = 69, kColourAt = 101,
                 kYearAt = 134, kMonthAt = 136, kDayAt = 144, kResolutionAt = 152;
// The four keyword fields and the name are 32 bytes wide, so the last one, resolution, runs from
// 152 to 184 and ends exactly with the record.
constexpr size_t kKeywordBytes = 32, kDateTextBytes = 8;

// Pairs a keyword of the device with the key of its text in the display table. A key that the
// table lacks yields an empty text, so the spelling here must match the table's, apart from case.
struct KeywordRow {
  const char* keyword;
  const char* textKey;
};
constexpr KeywordRow kPapers[] = {
    {"A3", "DevOvlQAPI_A3"}, {"B4", "DevOvlQAPI_B4"}, {"A4", "DevOvlQAPI_A4"}, {"B5", "DevOvlQAPI_B5"},
    {"A5", "DevOvlQAPI_A5"}, {"B6", "DevOvlQAPI_B6"}, {"A6", "DevOvlQAPI_A6"},
    {"Fls1", "DevOvlQAPI_8x13"}, {"Fls2", "DevOvlQAPI_8qtr13"}, {"Fls3", "DevOvlQAPI_8half13"},
    {"Fls4", "DevOvlQAPI_220330mm"}, {"Fls5", "DevOvlQAPI_8half13half"}, {"Fls6", "DevOvlQAPI_8hq13qtr"},
    {"In11x17", "DevOvlQAPI_11x17inch"}, {"In8_1_2x14", "DevOvlQAPI_8half14"},
    {"In8_1_2x11", "DevOvlQAPI_8half11"}, {"In7_1_4x10_1_2", "DevOvlQAPI_7qtr10half"},
    {"In5_1_2x8_1_2", "DevOvlQAPI_5half8half"}, {"JapanesePostCard", "DevOvlQAPI_JpnPostcard"},
    {"PostCard4x6", "DevOvlQAPI_4x6Postcard"}, {"8K_3", "DevOvlQAPI_8K"}, {"16K_3", "DevOvlQAPI_16K"},
    {"PhotoE", "DevOvlQAPI_E_Size"}, {"PhotoL", "DevOvlQAPI_L_Sise"}, {"9x13", "DevOvlQAPI_9cm13cm"},
    {"10x15", "DevOvlQAPI_10cm15cm"}, {"13x18", "DevOvlQAPI_13cm18cm"}, {"In4x6", "DevOvlQAPI_4x6inch"},
    {"In3x5", "DevOvlQAPI_3x5inch"}, {"In225x325", "DevOvlQAPI__2qtr13qtr1"}, {"Custom", "DevOvlQAPI_UserPaper"},
    {"Unknown", "DevOvl_Unknown"}, {"Unidentified", "DevOvl_Unknown"},
};
constexpr KeywordRow kOrientations[] = {
    {"Sef", "DevOvlQAPI_Landscape"}, {"Lef", "DevOvlQAPI_Portrait"}, {"Unidentified", "DevOvl_Unknown"}};
constexpr KeywordRow kColours[] = {
    {"Black", "DevOvlQAPI_Black"}, {"FullColor", "DevOvlQAPI_FullColor"}, {"Unidentified", "DevOvl_Unknown"}};
constexpr KeywordRow kResolutions[] = {{"Dpi600x600", "DevOvlQAPI_600dpi"}, {"Unidentified", "DevOvl_Unknown"}};

// Cuts the text to 47 units so that a terminator always remains. Clearing the whole field first
// leaves nothing of a longer earlier text behind the new one.
void Put(WCHAR (&field)[kDevOvlTextUnits], std::u16string_view text) {
  const size_t n = text.size() < kDevOvlTextUnits - 1 ? text.size() : kDevOvlTextUnits - 1;
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), n * sizeof(WCHAR));
}

// A fixed-width text of the device: up to its first NUL, never past its field.
std::string_view Field(const BYTE* record, size_t at, size_t width) {
  const char* text = reinterpret_cast<const char*>(record + at);
  return {text, strnlen(text, width)};
}

// Folds only A-Z, so the result does not depend on the locale: "a4" equals "A4". The lengths are
// compared first, so a mere prefix does not match.
bool SameNoCase(std::string_view a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

template <size_t N>
std::u16string KeywordText(std::string_view keyword, const KeywordRow (&rows)[N]) {
  for (const KeywordRow& row : rows)
    if (SameNoCase(keyword, row.keyword)) return DevOvl_Text(row.textKey);
  // Reached by an empty field as well as by a keyword not in the rows, such as "Letter" among the
  // papers.
  return DevOvl_Text("DevOvl_Unknown");
}

std::u16string Widen(std::string_view text, UINT codePage) {
  // MultiByteToWideChar treats a zero length as an error, so empty text is answered here.
  if (text.empty()) return {};
  WCHAR out[kDevOvlTextUnits * 2] = {};
  // The length is passed because a full field has no terminator; the API then adds none either,
  // and the string is built from the returned count. A failed conversion returns 0 and gives an
  // empty text.
  const int n = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), out, int(std::size(out)) - 1);
  return std::u16string(out, n > 0 ? size_t(n) : 0);
}

void Absent(DevOvlListRecord& r, LONG number, const std::u16string& off) {
  r.present = 0;
  Put(r.name, DevOvl_SlotName(number));
  // The loop goes over pointers to the arrays, not to their first units, because Put takes its
  // field as an array of known size.
  for (WCHAR(*field)[kDevOvlTextUnits] : {&r.paper, &r.orientation, &r.colour, &r.date, &r.resolution})
    Put(*field, off);
}

void Present(DevOvlListRecord& r, const BYTE* record) {
  r.present = 1;
  // The "*" marks a slot the device holds. With a full 32-byte name this is at most 33 units, well
  // within the field.
  Put(r.name, u"*" + Widen(Field(record, kNameAt, kKeywordBytes), CP_UTF8));
  Put(r.paper, KeywordText(Field(record, kPaperAt, kKeywordBytes), kPapers));
  Put(r.orientation, KeywordText(Field(record, kOrientationAt, kKeywordBytes), kOrientations));
  Put(r.colour, KeywordText(Field(record, kColourAt, kKeywordBytes), kColours));
  Put(r.resolution, KeywordText(Field(record, kResolutionAt, kKeywordBytes), kResolutions));
  SHORT year = 0;
  // Copied rather than read through a pointer, since the list is plain bytes with no promised
  // alignment.
  std::memcpy(&year, record + kYearAt, sizeof year);
  const std::string_view month = Field(record, kMonthAt, kDateTextBytes), day = Field(record, kDayAt, kDateTextBytes);
  // The year is a number but month and day are texts, shown as sent: 2024, "12" and "05" give
  // "2024/12/05". If one of the three is missing the whole date becomes unknown.
  if (year != 0 && !month.empty() && !day.empty()) {
    WCHAR date[kDevOvlTextUnits] = {};
    const std::u16string m = Widen(month, CP_ACP), d = Widen(day, CP_ACP);
    VlmFormatW(date, kDevOvlTextUnits, u"%d/%s/%s", int(year), m.c_str(), d.c_str());
    Put(r.date, date);
  } else {
    Put(r.date, DevOvl_Text("DevOvl_Unknown"));
  }
}

// On success the caller owns the key and must close it. A null printer is refused here, which is
// what lets the order functions pass one on.
bool UserKey(HANDLE printer, bool create, HKEY* key) {
  WCHAR printerName[261] = {}, driverName[261] = {}, path[640] = {};
  if (!printer || !GetPrinterNames(printer, printerName, 261, driverName, 261) ||
      !UdcGetUserPrinterKeyPath(RegistryVendorName, driverName, printerName, path, 600))
    return false;
  // The path was limited to 600 of its 640 units, which leaves room for these 14 characters and
  // the terminator.
  lstrcatW(path, u"\\DevOvlDevFile");
  return OpenThreadUserRegKey(create ? TRUE : FALSE, path, key) == ERROR_SUCCESS;
}

}  // namespace

std::u16string DevOvl_Text(const char* key) { return DevOvl_TextIn("Dlg_DevOverlayInfo", key); }

std::u16string DevOvl_TextIn(const char* tableName, const char* key) {
  const LocalizedTable* table = FindLocalizedTable(tableName);
  // The rows are untyped, so the kind must be checked before they are read as display strings.
  if (!table || !table->rows || table->kind != TableKind::DispStrings || !key) return {};
  const auto* rows = reinterpret_cast<const DispStringItem*>(table->rows);
  for (DWORD i = 0; i < table->rowCount; ++i) {
    // A key may fill its field without a terminator; the copy is one byte longer, so it always
    // ends in NUL.
    char name[sizeof rows[i].key + 1] = {};
    std::memcpy(name, rows[i].key, sizeof rows[i].key);
    if (name[0] && SameNoCase(name, key)) {
      size_t n = 0;
      while (n < DISP_STRING_TEXT_UNITS && rows[i].text[n]) ++n;
      return std::u16string(rows[i].text, n);
    }
  }
  return {};
}

std::u16string DevOvl_SlotName(LONG number) {
  if (number < 1 || number > kDevOvlSlots) return {};
  const LocalizedTable* table = FindLocalizedTable("DevOvlSurfaceSelName");
  if (!table || !table->rows || DWORD(number) >= table->rowCount) return {};
  // Slots count from 1 and rows from 0: slot 37 takes row 36. The step between rows is the table's
  // own row size.
  OptionRecord* row = OptionRowIn(table->rows, table->rowSize, DWORD(number - 1));
  const WCHAR* name = OptionRowName(row);
  size_t n = 0;
  while (n < table->nameUnits && name[n]) ++n;
  return std::u16string(name, n);
}

// The result points into the work area, so writing through it changes the stored slot. The cast
// relies on the record's packed size being equal to the row size, which the header asserts.
DevOvlListRecord* DevOvlTable_Record(UIWorkArea* work, LONG number) {
  if (!work || number < 1 || number > kDevOvlSlots) return nullptr;
  return reinterpret_cast<DevOvlListRecord*>(work->byDevOverlayRows[number - 1]);
}
const DevOvlListRecord* DevOvlTable_Record(const UIWorkArea* work, LONG number) {
  // Casting const away selects the other overload; nothing is written, and the result is const
  // again.
  return DevOvlTable_Record(const_cast<UIWorkArea*>(work), number);
}

void DevOvlTable_Reset(UIWorkArea* work) {
  if (!work) return;
  // Looked up once, since each lookup scans the display table.
  const std::u16string unknown = DevOvl_Text("DevOvl_Unknown");
  for (LONG n = 1; n <= kDevOvlSlots; ++n) Absent(*DevOvlTable_Record(work, n), n, unknown);
}

BOOL DevOvlTable_Fill(UIWorkArea* work, const BYTE* list, size_t size) {
  // Done before the checks, so a refused list leaves every slot unknown instead of showing an
  // earlier answer.
  DevOvlTable_Reset(work);
  if (!work || !list || size < kListSize) return FALSE;
  SHORT stated = 0;
  std::memcpy(&stated, list, sizeof stated);
  // A count of -5 becomes 0 and 300 becomes 100. With 0 the fill still succeeds and turns every
  // slot off.
  const int count = stated < 0 ? 0 : stated > kDevOvlSlots ? kDevOvlSlots : stated;
  bool filled[kDevOvlSlots] = {};
  for (int i = 0; i < count; ++i) {
    const BYTE* record = list + kListHead + size_t(i) * kListRecord;
    DWORD number = 0;
    std::memcpy(&number, record + kNumberAt, sizeof number);
    // The number is unsigned, so 0xFFFFFFFF fails the upper bound. This test must stay ahead of
    // the writes below, which use the number as an index.
    if (number < 1 || number > DWORD(kDevOvlSlots) || record[kPresentAt] == 0) continue;
    // If two records carry the same number, the later one replaces the earlier.
    Present(*DevOvlTable_Record(work, LONG(number)), record);
    filled[number - 1] = true;
  }
  const std::u16string off = DevOvl_Text("DevOvl_OFF");
  // Replaces the unknown texts from the reset: the device has answered, so a slot it did not
  // report is off.
  for (LONG n = 1; n <= kDevOvlSlots; ++n)
    if (!filled[n - 1]) Absent(*DevOvlTable_Record(work, n), n, off);
  return TRUE;
}

// ---- order ---------------------------------------------------------------------------------------

void DevOvlOrder_Default(DWORD* numbers) {
  for (int i = 0; i < kDevOvlSlots; ++i) numbers[i] = DWORD(i + 1);
}

// A hundred numbers, all in range and none repeated, must include each of 1..100, so no second
// pass is needed. The range is tested first because the number then indexes `seen`.
BOOL DevOvlOrder_IsPermutation(const DWORD* numbers) {
  bool seen[kDevOvlSlots] = {};
  for (int i = 0; i < kDevOvlSlots; ++i) {
    if (numbers[i] < 1 || numbers[i] > DWORD(kDevOvlSlots) || seen[numbers[i] - 1]) return FALSE;
    seen[numbers[i] - 1] = true;
  }
  return TRUE;
}

BOOL DevOvlOrder_LoadFor(HANDLE printer, DWORD* numbers) {
  // Written first so that every failing return below leaves a usable order.
  DevOvlOrder_Default(numbers);
  HKEY key = nullptr;
  if (!UserKey(printer, false, &key)) return FALSE;
  // One entry larger than an order: a value of 101 numbers reads as 404 bytes and fails the size
  // test, and a still longer one fails the query itself.
  DWORD stored[kDevOvlSlots + 1] = {};
  DWORD type = 0, bytes = sizeof stored;
  const LONG status = RegQueryValueExW(key, u"Order", nullptr, &type, reinterpret_cast<BYTE*>(stored), &bytes);
  RegCloseKey(key);
  // Slots are addressed by these numbers: only a whole permutation is taken.
  if (status != ERROR_SUCCESS || type != REG_BINARY || bytes != kDevOvlOrderBytes ||
      !DevOvlOrder_IsPermutation(stored))
    return FALSE;
  std::memcpy(numbers, stored, kDevOvlOrderBytes);
  return TRUE;
}

BOOL DevOvlOrder_Load(const PROPSHEETPAGEW* page, DWORD* numbers) {
  return DevOvlOrder_LoadFor(page ? Sheet_GetPrinter(page) : nullptr, numbers);
}

BOOL DevOvlOrder_SaveFor(HANDLE printer, const DWORD* numbers) {
  // Checked before the key is opened, so a refused order does not create a key.
  if (!numbers || !DevOvlOrder_IsPermutation(numbers)) return FALSE;
  HKEY key = nullptr;
  if (!UserKey(printer, true, &key)) return FALSE;
  const LONG status =
      RegSetValueExW(key, u"Order", 0, REG_BINARY, reinterpret_cast<const BYTE*>(numbers), kDevOvlOrderBytes);
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

BOOL DevOvlOrder_Save(const PROPSHEETPAGEW* page, const DWORD* numbers) {
  return DevOvlOrder_SaveFor(page ? Sheet_GetPrinter(page) : nullptr, numbers);
}

// ---- rows ----------------------------------------------------------------------------------------

DevOvlFileRow DevOvlFile_Row(const UIWorkArea* work, LONG number) {
  DevOvlFileRow row;
  WCHAR text[16] = {};
  // The padding makes text order agree with number order: "   3" sorts before "  12" because a
  // space is below the digits.
  VlmFormatW(text, 16, u"%4d", int(number));
  row.text[0] = text;
  if (const DevOvlListRecord* r = DevOvlTable_Record(work, number)) {
    int column = 1;
    // The record stores date before resolution, but the row shows resolution in column 5 and date
    // in column 6. Without a record, columns 1 to 6 stay empty.
    for (const WCHAR* field : {r->name, r->paper, r->orientation, r->colour, r->resolution, r->date}) {
      size_t n = 0;
      while (n < kDevOvlTextUnits && field[n]) ++n;
      row.text[column++] = std::u16string(field, n);
    }
  }
  return row;
}

DWORD DevOvlFile_Number(const std::u16string& text) {
  DWORD n = 0;
  for (char16_t c : text)
    if (c >= u'0' && c <= u'9' && n < 100000000) n = n * 10 + DWORD(c - u'0');
  return n;
}

int DevOvlFile_NextStep(int current, int step, int column) {
  if (column != current) return 1;
  // Repeated clicks on one column go 1, 2, 0, 1.
  return (step + 1) % 3;
}

int DevOvlFile_Compare(const DevOvlFileRow& a, const DevOvlFileRow& b, int column, int step, const DWORD* openingRow) {
  if (step == 1 || step == 2) {
    // A column outside the row falls back to the number column.
    const int c = column >= 0 && column < kDevOvlFileColumns ? column : 0;
    const int order = a.text[c].compare(b.text[c]);
    if (order != 0) return step == 2 ? -order : order;
    // Not negated when descending, so equal texts keep their numbers ascending both ways.
    return a.text[0].compare(b.text[0]);
  }
  // A number that is no slot (never in a list this dialog made) goes last.
  auto place = [&](const DevOvlFileRow& r) -> DWORD {
    const DWORD n = DevOvlFile_Number(r.text[0]);
    // Without an opening order every row gets place 100, and all compare equal.
    return n >= 1 && n <= DWORD(kDevOvlSlots) && openingRow ? openingRow[n - 1] : DWORD(kDevOvlSlots);
  };
  const DWORD pa = place(a), pb = place(b);
  // Compared instead of subtracted, because an unsigned difference would wrap.
  return pa < pb ? -1 : pa > pb ? 1 : 0;
}
