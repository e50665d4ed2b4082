// Paper lists with custom papers and spooler forms, the form test, and the
// lookups of the model paper table.
#include "stores/papers/papers.h"

#include <cstdint>
#include <cstring>

#include "model/oemdev_model.h"
#include "model/paper_ranges.h"
#include "records/devdmode.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "state/state.h"

namespace {

// The Windows id for a user-defined size: its dimensions come from the settings, while its margins
// and keyword come from the model's table row.
constexpr LONG kUserPaperId = DMPAPER_USER;

const PaperRow* AsPaperRow(const OptionRecord* row) { return reinterpret_cast<const PaperRow*>(row); }

// Thousandths of a millimetre to tenths: rounded up for the sheet lists,
// to nearest for the capability answers. Wide arithmetic: sizes come from
// outside and may be anywhere in the 32-bit range.
LONG MicronsToTenthsUp(LONG v) { return static_cast<LONG>((static_cast<int64_t>(v) + 99) / 100); }
// For 210049 this gives 2100, where MicronsToTenthsUp gives 2101.
LONG MicronsToTenthsNearest(LONG v) { return static_cast<LONG>((static_cast<int64_t>(v) + 50) / 100); }

// Copies at most `max` units of a text that may lack its terminator.
void CopyName(WCHAR* out, int outSize, const WCHAR* in, int max) {
  // Two limits apply: `max` guards the source field and outSize - 1 keeps room for the terminator,
  // so `outSize` must be at least 1.
  int n = 0;
  while (n < max && n < outSize - 1 && in[n]) {
    out[n] = in[n];
    ++n;
  }
  out[n] = 0;
}

void CopyKeyword(char (&out)[OPTION_KEYWORD_SIZE], const char* keyword) {
  // Clearing the whole field and copying one byte less than its size guarantees a terminated
  // keyword with no stale bytes behind it.
  std::memset(out, 0, sizeof out);
  std::strncpy(out, keyword, sizeof out - 1);
}

// Takes 64-bit values because callers scale model limits by 100 before comparing.
bool InRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// Rows come zeroed from the process heap, so fields a builder does not set read as 0.
// FreePaperList must release them, as it frees to the same heap.
PaperListEntry* AllocEntries(size_t rows) {
  return static_cast<PaperListEntry*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, rows * sizeof(PaperListEntry)));
}

// The head of a list row made for a custom paper or a form.
void FillOwnHead(PaperListEntry& e, const char* keyword, LONG id) {
  e.head.rowSize = kPaperListEntrySize;
  CopyKeyword(e.head.keyword, keyword);
  e.head.id = id;
  e.head.iconId = OPTION_ICON_WARNING;
  // The id is repeated here as an unsigned value, which lets BuildSheetOutPaperSizeList test the
  // form bit on it.
  e.paperId = static_cast<DWORD>(id);
}

// A custom paper row of a sheet list. Margins come from the printable
// rectangle; a rectangle reaching past the paper gives no negative margin.
void FillCustomEntry(PaperListEntry& e, const CustomPaperEntry& c, const char* keyword) {
  FillOwnHead(e, keyword, c.paperId);
  CustomPaperName(c, e.name, 48);
  // Division drops the remainder, so 210049 becomes 2100, whereas a form of that width is rounded
  // up to 2101. The exact size stays in the micron fields.
  e.width = c.width / 100;
  e.length = c.length / 100;
  e.widthMicrons = c.width;
  e.lengthMicrons = c.length;
  // Right and bottom are stored as positions, so the margin is the paper size less that position:
  // width 210000 with right edge 205000 gives 50 tenths, and a right edge of 215000 gives -50,
  // which becomes 0. The subtraction is widened first because stored values may lie anywhere in
  // the 32-bit range.
  int64_t margins[4] = {c.printableLeft / 100, c.printableTop / 100,
                        (static_cast<int64_t>(c.width) - c.printableRight) / 100,
                        (static_cast<int64_t>(c.length) - c.printableBottom) / 100};
  for (int i = 0; i < 4; ++i) e.margins[i] = margins[i] < 0 ? 0 : static_cast<LONG>(margins[i]);
  e.unit = c.unit;
}

// Whether a custom paper may appear in the sheet lists.
bool CustomFitsSheet(const CustomPaperEntry& c, WORD maxLength) { return c.length / 100 <= maxLength; }

HANDLE OemDevPrinter(const OEMDEV* oemdev) {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(oemdev->hPrinter));
}

}  // namespace

// ---- stored custom papers --------------------------------------------------------------------

namespace {

// Reads the whole record into `out`; false (and `out` zeroed) when the value
// is missing or holds another number of bytes than the record.
bool ReadWholeCustomPaperData(HANDLE printer, CustomPaperData* out) {
  // Cleared before any check, so each failure below leaves an empty record with a count of 0.
  std::memset(out, 0, sizeof *out);
  if (!printer) return false;
  CustomPaperData read;
  DWORD type = 0, needed = 0;
  // GetPrinterDataW takes a non-const name pointer, so the name is a local array and not a
  // literal.
  WCHAR name[] = u"CustomPaperData";
  DWORD rc = GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&read), sizeof read, &needed);
  // `read` starts uninitialised and a shorter value would fill only part of it, so it is copied
  // out only after the byte count matches exactly.
  if (rc != ERROR_SUCCESS || needed != kCustomPaperDataSize) return false;
  *out = read;
  return true;
}

}  // namespace

BOOL GetCustomPaperData(HANDLE printer, CustomPaperData* out) {
  if (!out) return FALSE;
  // A value of another size or with a count past the record is not ours.
  if (!ReadWholeCustomPaperData(printer, out)) return FALSE;
  // The count bounds later loops over the entries, so a bad one discards the whole record instead
  // of being clamped.
  if (out->count < 0 || out->count > kCustomPaperMaxEntries) {
    std::memset(out, 0, sizeof *out);
    return FALSE;
  }
  return TRUE;
}

// The count is not checked here: the caller must keep it within 0 to kCustomPaperMaxEntries, or
// GetCustomPaperData will refuse the record when it is read back. CustomPaper_Record builds
// records within that limit.
BOOL SetCustomPaperData(HANDLE printer, const CustomPaperData* record) {
  if (!printer || !record) return FALSE;
  WCHAR name[] = u"CustomPaperData";
  CustomPaperData copy = *record;
  return SetPrinterDataW(printer, name, REG_BINARY, reinterpret_cast<LPBYTE>(&copy), sizeof copy) == ERROR_SUCCESS;
}

// ---- spooler forms ---------------------------------------------------------------------------

SpoolerFormList::SpoolerFormList(HANDLE printer) {
  if (!printer) return;
  DWORD needed = 0, returned = 0;
  // This call only asks for the size. Success without a buffer means there are no forms, and an
  // error other than a short buffer also leaves the list empty.
  if (EnumFormsW(printer, 1, nullptr, 0, &needed, &returned) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return;
  // The list may grow between the two calls: ask again with the new size.
  for (int attempt = 0; attempt < 3 && needed; ++attempt) {
    // The form records and the names they point to share this buffer, so a form's pName is valid
    // only while the list object lives.
    buffer_.assign(needed, 0);
    if (EnumFormsW(printer, 1, buffer_.data(), needed, &needed, &returned)) {
      count_ = returned;
      return;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
  }
  // Reached when the retries run out or another error occurs; callers then see no forms rather
  // than a partial list.
  buffer_.clear();
  count_ = 0;
}

// A form passes when its size fits one of four cases (custom, long, large, or an exact model
// paper), its orientation is allowed, and its name is not already used by a model or custom paper.
// Sizes are compared in thousandths of a millimetre.
BOOL IsFormUsable(const DeviceDescription* desc, const DeviceOptionTable* table, const CustomPaperData* custom,
                  const FORM_INFO_1W& form, DWORD* outFits, const DevOption* devOption) {
  // Set before the first refusal, so a caller never reads a value left from an earlier form.
  if (outFits) *outFits = 0;
  if (!desc) return FALSE;
  const int64_t w = form.Size.cx, l = form.Size.cy;
  // A model limit of 2970 is therefore compared as 297000.
  const int64_t h = 100;  // model limits are tenths of a millimetre
  bool customFit = false, longFit = false, largeFit = false, tableFit = false;
  // The three range tests count only inside this outer window. The table comparison further down
  // does not depend on it, so a form of an exact model size can pass from outside the window.
  if (InRange(w, h * desc->UserPaperMinWidth, h * desc->UserPaperMaxWidth) &&
      InRange(l, h * desc->UserPaperMinLength, h * desc->UserPaperMaxLength)) {
    // The upper length for custom sizes depends on the installed options, not on the description
    // alone.
    WORD maxLength = GetMaxUserPaperLength(devOption, table, desc);
    customFit = InRange(w, h * static_cast<WORD>(desc->UserPaperWidthMin), h * static_cast<WORD>(desc->UserPaperWidthMax)) &&
                InRange(l, h * static_cast<WORD>(desc->UserPaperLengthMin), h * maxLength);
    longFit = desc->UseLongLengthPaper &&
              InRange(w, h * static_cast<WORD>(desc->LongLengthWidthMin), h * static_cast<WORD>(desc->LongLengthWidthMax)) &&
              InRange(l, h * static_cast<WORD>(desc->LongLengthLengthMin), h * static_cast<WORD>(desc->LongLengthLengthMax));
    largeFit = desc->UseLargeCustomPaper &&
               InRange(w, h * static_cast<WORD>(desc->LargePaperWidthMin), h * static_cast<WORD>(desc->LargePaperWidthMax)) &&
               InRange(l, h * static_cast<WORD>(desc->LargePaperLengthMin), h * static_cast<WORD>(desc->LargePaperLengthMax));
  }
  if (!customFit) {
    for (const OptionRecord* r = desc->PaperSizeList; r && r->keyword[0]; r = NextOptionRow(r)) {
      const PaperRow* row = AsPaperRow(r);
      // Both sides must match exactly and in the same orientation: a 2100 x 2970 row accepts
      // 210000 x 297000, but neither 210001 x 297000 nor the turned sheet.
      if (h * row->width == w && h * row->length == l) {
        tableFit = true;
        break;
      }
    }
  }
  // Such models refuse a form wider than it is long, even when its size fitted above.
  if (desc->Paper_L_LargerThan_W && w > l) return FALSE;
  if (!customFit && !tableFit && !longFit && !largeFit) return FALSE;
  const WCHAR* name = form.pName ? form.pName : u"";
  for (const OptionRecord* r = desc->PaperSizeList; r && r->keyword[0]; r = NextOptionRow(r)) {
    WCHAR rowName[48];
    // The table field may be full without a terminator, and lstrcmpW needs one, so the comparison
    // uses a bounded copy.
    CopyName(rowName, 48, AsPaperRow(r)->displayName, 47);
    if (lstrcmpW(name, rowName) == 0) return FALSE;
  }
  // CustomPaper_Store adds a form for each named custom paper; dropping forms of the same name
  // keeps such a paper from being listed twice.
  if (custom) {
    for (int i = 0; i < CustomPaperCount(*custom); ++i) {
      WCHAR customName[36];
      CustomPaperName(custom->entries[i], customName, 36);
      if (lstrcmpW(name, customName) == 0) return FALSE;
    }
  }
  // A form that passed only as a large paper or by the model table reports 0.
  // BuildSheetOutPaperSizeList takes only forms that report 1.
  if (outFits) *outFits = customFit || longFit ? 1 : 0;
  return TRUE;
}

// ---- sheet lists -----------------------------------------------------------------------------

PaperList BuildSheetPaperSizeList(const DeviceDescription* desc, const DeviceOptionTable* table,
                             const DevOption* devOption, const CustomPaperData* custom, const SpoolerFormList* forms) {
  PaperList list;
  if (!desc) return list;
  const int modelRows = CountOptionRows(desc->PaperSizeList);
  const int customRows = custom ? CustomPaperCount(*custom) : 0;
  const DWORD formRows = forms ? forms->size() : 0;
  // Sized for the case that nothing is filtered out. The extra row stays zeroed, so the entries
  // are always followed by one with an empty keyword.
  PaperListEntry* entries = AllocEntries(static_cast<size_t>(modelRows) + customRows + formRows + 1);
  if (!entries) return list;
  LONG n = 0;
  for (const OptionRecord* r = desc->PaperSizeList; r && r->keyword[0]; r = NextOptionRow(r)) {
    const PaperRow* row = AsPaperRow(r);
    PaperListEntry& e = entries[n++];
    e.head = row->head;
    // The copied head carries the row size of the model table, which must be replaced because
    // these rows have the size of a list entry.
    e.head.rowSize = kPaperListEntrySize;
    CopyName(e.name, 48, row->displayName, 47);
    e.paperId = static_cast<DWORD>(row->head.id);
    e.width = row->width;
    e.length = row->length;
    std::memcpy(e.margins, row->margins, sizeof e.margins);
  }
  if (customRows) {
    WORD maxLength = GetMaxUserPaperLength(devOption, table, desc);
    for (int i = 0; i < customRows; ++i) {
      if (CustomFitsSheet(custom->entries[i], maxLength)) FillCustomEntry(entries[n++], custom->entries[i], "CustomPaper");
    }
  }
  for (DWORD k = 0; k < formRows; ++k) {
    const FORM_INFO_1W& form = (*forms)[k];
    DWORD fits = 0;
    if (!IsFormUsable(desc, table, custom, form, &fits, devOption)) continue;
    PaperListEntry& e = entries[n++];
    // The number comes from the form's position in the spooler's list, not from its row here, so
    // skipped forms leave gaps: if the first form is unusable, the second still gets
    // kServerFormIdBit + 2. AppendCustomPapersAndForms numbers forms the same way, so the ids
    // agree while the spooler's order is unchanged.
    FillOwnHead(e, "OutServerPaper", static_cast<LONG>(kServerFormIdBit + k + 1));
    CopyName(e.name, 48, form.pName ? form.pName : u"", 47);
    e.width = MicronsToTenthsUp(form.Size.cx);
    e.length = MicronsToTenthsUp(form.Size.cy);
    e.widthMicrons = form.Size.cx;
    e.lengthMicrons = form.Size.cy;
    // A form gets the model's margins for user paper; its own imageable area is not used.
    std::memcpy(e.margins, desc->UserPaperMargins, sizeof e.margins);
    e.formFits = fits;
  }
  list.entries = entries;
  list.count = n;
  return list;
}

// Forms are not enumerated again but taken from `paperSizeList`, so that list has to be built
// first and still be allocated here. The copied rows hold no pointers to it that this function
// follows.
PaperList BuildSheetOutPaperSizeList(const DeviceDescription* desc, const DeviceOptionTable* table,
                                const DevOption* devOption, const CustomPaperData* custom,
                                const PaperList& paperSizeList) {
  PaperList list;
  if (!desc) return list;
  const int outRows = CountOptionRows(desc->OutPaperSizeList);
  const int customRows = custom ? CustomPaperCount(*custom) : 0;
  PaperListEntry* entries = AllocEntries(static_cast<size_t>(outRows) + customRows + paperSizeList.count + 1);
  if (!entries) return list;
  LONG n = 0;
  for (const OptionRecord* r = desc->OutPaperSizeList; r && r->keyword[0]; r = NextOptionRow(r)) {
    const OutPaperRow* row = reinterpret_cast<const OutPaperRow*>(r);
    PaperListEntry& e = entries[n++];
    e.head = row->head;
    e.head.rowSize = kPaperListEntrySize;
    CopyName(e.name, 48, row->displayName, 47);
    // Width, length and margins stay 0 for these rows, since only the head, name and id are taken
    // from the output table.
    e.paperId = static_cast<DWORD>(row->head.id);
  }
  if (customRows) {
    WORD maxLength = GetMaxUserPaperLength(devOption, table, desc);
    for (int i = 0; i < customRows; ++i) {
      if (CustomFitsSheet(custom->entries[i], maxLength)) {
        FillCustomEntry(entries[n++], custom->entries[i], "OutCustomPaper");
      }
    }
  }
  for (LONG i = 0; i < paperSizeList.count; ++i) {
    const PaperListEntry& from = paperSizeList.entries[i];
    // The bit test alone would let in forms that fit only as large or model papers, so the
    // recorded fit is checked too.
    if ((from.paperId & kServerFormIdBit) && from.formFits == 1) entries[n++] = from;
  }
  list.entries = entries;
  list.count = n;
  return list;
}

// Clearing the pointer and count makes a second call on the same list do nothing.
void FreePaperList(PaperList* list) {
  if (!list) return;
  if (list->entries) HeapFree(GetProcessHeap(), 0, list->entries);
  list->entries = nullptr;
  list->count = 0;
}

// ---- capability form ---------------------------------------------------------------------------

namespace {

// The model papers; the user-size row takes `userSize` when given, else the
// size of its table row.
void AppendModelPapers(const DeviceDescription* desc, const OemSizeS* userSize, std::vector<CapsPaper>& papers) {
  for (const OptionRecord* r = desc->PaperSizeList; r && r->keyword[0]; r = NextOptionRow(r)) {
    const PaperRow* row = AsPaperRow(r);
    CapsPaper p{};
    p.id = row->head.id;
    // The size the user entered replaces the table size for this row only; CollectMergePapers
    // passes null and so reports the table size.
    if (p.id == kUserPaperId && userSize) {
      p.width = userSize->cx;
      p.length = userSize->cy;
    } else {
      p.width = row->width;
      p.length = row->length;
    }
    CopyName(p.name, 64, row->displayName, 48);
    p.modelRow = true;
    std::memcpy(p.margins, row->margins, sizeof p.margins);
    papers.push_back(p);
  }
}

// The custom papers of `custom` (may be null), then the usable forms of the
// printer when `formsBy` (may be null) allows spooler forms.
void AppendCustomPapersAndForms(const DeviceDescription* desc, const DeviceOptionTable* table,
                                const CustomPaperData* custom, const DevOption* formsBy, HANDLE printer,
                                std::vector<CapsPaper>& papers) {
  if (custom) {
    for (int i = 0; i < CustomPaperCount(*custom); ++i) {
      const CustomPaperEntry& c = custom->entries[i];
      CapsPaper p{};
      p.id = c.paperId;
      // The answers keep custom sizes as 16-bit values.
      p.width = static_cast<SHORT>(MicronsToTenthsNearest(c.width));
      p.length = static_cast<SHORT>(MicronsToTenthsNearest(c.length));
      CustomPaperName(c, p.name, 64);
      // These margins are the model's defaults for user paper, unlike the sheet lists, where
      // FillCustomEntry derives them from the entry's printable rectangle.
      std::memcpy(p.margins, desc->UserPaperMargins, sizeof p.margins);
      papers.push_back(p);
    }
  }
  // Without an installed-options block, or with its form switch off, the spooler is not asked at
  // all.
  if (!formsBy || !formsBy->UseServerForm) return;
  SpoolerFormList forms(printer);
  for (DWORD k = 0; k < forms.size(); ++k) {
    const FORM_INFO_1W& form = forms[k];
    // Passing `custom` also drops forms that carry the name of a custom paper appended above.
    if (!IsFormUsable(desc, table, custom, form, nullptr, formsBy)) continue;
    CapsPaper p{};
    p.id = static_cast<LONG>(kServerFormIdBit + k + 1);
    p.width = MicronsToTenthsNearest(form.Size.cx);
    p.length = MicronsToTenthsNearest(form.Size.cy);
    CopyName(p.name, 64, form.pName ? form.pName : u"", 63);
    std::memcpy(p.margins, desc->UserPaperMargins, sizeof p.margins);
    papers.push_back(p);
  }
}

}  // namespace

// The order is fixed: model papers, custom papers, then forms. A position in this vector is what
// the DevCaps functions take as `position`, so a change of order changes their answers.
std::vector<CapsPaper> CollectCapsPapers(const DeviceDescription* desc, const DeviceOptionTable* table,
                                         const OEMDEV* oemdev, const DevDMode* devDMode, HANDLE printer) {
  std::vector<CapsPaper> papers;
  if (!desc || !oemdev) return papers;
  AppendModelPapers(desc, &oemdev->sizInUserDefPaperMM, papers);
  // The caller's handle wins over the one kept in the settings; with neither, only the model
  // papers are returned.
  if (!printer) printer = OemDevPrinter(oemdev);
  if (!printer) return papers;
  CustomPaperData custom;
  // An unreadable record is passed on as null, which skips the custom papers but still allows
  // forms.
  const bool haveCustom = GetCustomPaperData(printer, &custom) != FALSE;
  AppendCustomPapersAndForms(desc, table, haveCustom ? &custom : nullptr, devDMode ? &devDMode->devOption : nullptr,
                             printer, papers);
  return papers;
}

// Differs from CollectCapsPapers in having no settings to draw on: the user-size row keeps its
// table size and a null printer is not replaced by a stored handle.
std::vector<CapsPaper> CollectMergePapers(const DeviceDescription* desc, const DeviceOptionTable* table,
                                          const DevOption* devOption, HANDLE printer) {
  std::vector<CapsPaper> papers;
  if (!desc) return papers;
  AppendModelPapers(desc, nullptr, papers);
  if (!printer) return papers;
  CustomPaperData custom;
  const bool haveCustom = GetCustomPaperData(printer, &custom) != FALSE;
  AppendCustomPapersAndForms(desc, table, haveCustom ? &custom : nullptr, devOption, printer, papers);
  return papers;
}

LONG FindCapsPaper(const std::vector<CapsPaper>& papers, LONG id) {
  // With duplicate ids the first row wins, so a model paper comes before a custom paper or form.
  for (size_t i = 0; i < papers.size(); ++i)
    if (papers[i].id == id) return static_cast<LONG>(i);
  return -1;
}

namespace {

// The list is collected anew on each call, including the stored record and the forms. A position
// obtained from one call may therefore mean another paper in the next if either was changed in
// between.
std::vector<CapsPaper> LibraryCapsPapers(const OEMDEV* oemdev, const DevDMode* devDMode, HANDLE printer) {
  return CollectCapsPapers(GetDeviceDescription(), GetDeviceOptionTable(), oemdev, devDMode, printer);
}

const CapsPaper* At(const std::vector<CapsPaper>& papers, LONG position) {
  // The sign is tested before the cast, which would otherwise turn -1 into a huge index.
  return position >= 0 && static_cast<size_t>(position) < papers.size() ? &papers[position] : nullptr;
}

}  // namespace

LONG DevCaps_GetPaperCount(const DEVMODEW*, const OEMDEV* oemdev, const DevDMode* devDMode, DWORD, HANDLE printer) {
  return static_cast<LONG>(LibraryCapsPapers(oemdev, devDMode, printer).size());
}

LONG DevCaps_GetPaperId(const DEVMODEW*, const OEMDEV* oemdev, const DevDMode* devDMode, DWORD, LONG position,
                        HANDLE printer) {
  if (!oemdev) return -1;
  auto papers = LibraryCapsPapers(oemdev, devDMode, printer);
  const CapsPaper* p = At(papers, position);
  // A position outside the list answers with the paper currently set; -1 is returned only when
  // there are no settings.
  return p ? p->id : oemdev->nPaperSize;
}

LONG DevCaps_FindPaperIndex(const DEVMODEW*, const OEMDEV* oemdev, const DevDMode* devDMode, DWORD, LONG id,
                            HANDLE printer) {
  return FindCapsPaper(LibraryCapsPapers(oemdev, devDMode, printer), id);
}

BOOL DevCaps_GetPaperName(const DEVMODEW*, const OEMDEV* oemdev, const DevDMode* devDMode, DWORD, LONG position,
                          WCHAR (*outName)[64], HANDLE printer) {
  // The vector needs a name here: `p` points into it and must stay valid until the copy is done.
  auto papers = LibraryCapsPapers(oemdev, devDMode, printer);
  const CapsPaper* p = At(papers, position);
  if (!p || !outName) return FALSE;
  std::memcpy(*outName, p->name, sizeof p->name);
  return TRUE;
}

BOOL DevCaps_GetPaperSize(const DEVMODEW*, const OEMDEV* oemdev, const DevDMode* devDMode, DWORD, LONG position,
                          LONG* outWidth, LONG* outLength, HANDLE printer) {
  auto papers = LibraryCapsPapers(oemdev, devDMode, printer);
  const CapsPaper* p = At(papers, position);
  if (!p) return FALSE;
  // Either output may be null when the caller wants only one dimension.
  if (outWidth) *outWidth = p->width;
  if (outLength) *outLength = p->length;
  return TRUE;
}

BOOL DevCaps_GetPaperMargins(const DEVMODEW*, const OEMDEV* oemdev, const DevDMode* devDMode, DWORD, LONG position,
                             LONG (*outMargins)[4], HANDLE printer) {
  const DeviceDescription* desc = GetDeviceDescription();
  if (!desc || !outMargins) return FALSE;
  auto papers = LibraryCapsPapers(oemdev, devDMode, printer);
  const CapsPaper* p = At(papers, position);
  // Only model rows answer with their own margins. Custom papers, forms and positions outside the
  // list get the user-paper margins, and the result is TRUE for them as well.
  if (p && p->modelRow) std::memcpy(*outMargins, p->margins, sizeof *outMargins);
  else GetUserPaperMargins(*outMargins);
  return TRUE;
}

// ---- model paper lookups ---------------------------------------------------------------------

LONG GetEffectiveOutPaperId(const DeviceDescription* desc, const OEMDEV* oemdev) {
  // `oemdev` is read without a check, so callers test it first, as GetOutPaperSize and
  // GetBookletPagePaper do.
  return ResolveOutPaperId(desc, oemdev->nPaperSize, oemdev->nOutPaperSize);
}

BOOL GetOutPaperSize(const DeviceDescription* desc, const OEMDEV* oemdev, LONG* outWidth, LONG* outLength) {
  if (!oemdev) return FALSE;
  // `a` is the paper after resolving and `b` the setting as stored. Where they differ, the output
  // paper was derived from another setting, and the size must come from a different field below.
  const LONG a = GetEffectiveOutPaperId(desc, oemdev);
  const LONG b = oemdev->nOutPaperSize;
  LONG w = 0, l = 0;
  if (a == kUserPaperId) {
    // A user size chosen for the output itself has its own dimensions; otherwise the input paper's
    // user size applies.
    OemSizeS size = b == kUserPaperId ? oemdev->sizOutUserDefPaperMM : oemdev->sizInUserDefPaperMM;
    w = size.cx;
    l = size.cy;
  } else if (!IsCustomPaperId(a) && !IsServerFormId(a)) {
    // Model papers return their table size straight away and do not pass through the double-size
    // step at the end.
    const PaperRow* row = FindPaperRow(desc, a);
    if (!row) return FALSE;
    if (outWidth) *outWidth = row->width;
    if (outLength) *outLength = row->length;
    return TRUE;
  } else {
    OemSizeS size = a == b ? oemdev->sizOutPaper : oemdev->sizServerPaper;
    w = size.cx;
    l = size.cy;
  }
  // Two sheets side by side along the short edge: a 1000 x 1500 paper becomes 1500 wide and 2000
  // long.
  if (b == layout::kOutPaperDoubleSize) {
    if (outWidth) *outWidth = l;
    if (outLength) *outLength = 2 * w;
  } else {
    if (outWidth) *outWidth = w;
    if (outLength) *outLength = l;
  }
  return TRUE;
}

namespace {

void CopyRowGeometry(const PaperRow& row, BookletPageRecord* out) {
  std::memcpy(out->margins, row.margins, sizeof out->margins);
  std::memcpy(out->dotMargins, row.dotMargins, sizeof out->dotMargins);
  std::memcpy(out->range3, row.range3, sizeof out->range3);
  out->marginsPresent = row.marginsPresent;
  out->dotMarginsPresent = row.dotMarginsPresent;
  out->range3Present = row.range3Present;
}

// `size` must be at least 1. The text is cut to size - 1 bytes and the rest of the output is
// zeroed, so it always ends in a zero; a null output is skipped.
void CopyText(char* out, size_t size, const char* in, size_t inSize) {
  if (!out) return;
  std::memset(out, 0, size);
  size_t n = 0;
  while (n < inSize && n < size - 1 && in[n]) ++n;
  std::memcpy(out, in, n);
}

}  // namespace

// Finds the page that results from folding the sheet once. Papers without a model row of their own
// have their size halved and borrow the user row's margins and texts; model papers take the
// ready-made values stored in their row.
BOOL GetBookletPageRecord(const OEMDEV* oemdev, LONG paperId, BookletPageRecord* out, const DeviceDescription* desc,
                          BOOL outputSide, char* outKeyword, LONG* outId, char* outTail) {
  if (!oemdev || !out || !desc) return FALSE;
  if (IsServerFormId(paperId) || IsCustomPaperId(paperId) || paperId == kUserPaperId) {
    const PaperRow* row = FindPaperRow(desc, kUserPaperId);
    if (!row) return FALSE;
    OemSizeS size = outputSide ? oemdev->sizOutPaper : oemdev->sizPaper;
    std::memset(out, 0, sizeof *out);
    // The long side is halved and becomes the width: a sheet 2100 wide and 2970 long gives a page
    // 1485 wide and 2100 long.
    out->width = size.cy / 2;
    out->length = size.cx;
    CopyRowGeometry(*row, out);
    CopyText(outKeyword, OPTION_KEYWORD_SIZE, row->head.keyword, sizeof row->head.keyword);
    if (outId) *outId = row->head.id;
    CopyText(outTail, 128, row->text, sizeof row->text);
    return TRUE;
  }
  const PaperRow* row = FindPaperRow(desc, paperId);
  // A model row without its complete extra values has no booklet page. The test comes before `out`
  // is cleared, so a refusal leaves the record untouched.
  if (!row || !row->extraComplete) return FALSE;
  std::memset(out, 0, sizeof *out);
  // The extra values hold the page's id, width and length in that order; the id is handed out
  // below.
  out->width = row->extraValues[1];
  out->length = row->extraValues[2];
  CopyRowGeometry(*row, out);
  CopyText(outKeyword, OPTION_KEYWORD_SIZE, row->extraName, sizeof row->extraName);
  if (outId) *outId = row->extraValues[0];
  // The output must have room for 128 bytes, since CopyText clears that many whatever the text's
  // length.
  CopyText(outTail, 128, row->extraText, sizeof row->extraText);
  return TRUE;
}

BOOL GetBookletPagePaper(const DeviceDescription* desc, const OEMDEV* oemdev, char* outKeyword, LONG* outId,
                         BookletPageRecord* out, char* outTail) {
  if (!desc || !oemdev) return FALSE;
  const bool deviceBooklet = oemval::IsDeviceBooklet(desc, *oemdev);
  // A page record exists only when one of the three booklet settings is active.
  if (!oemdev->bLayout && !oemdev->bMusenToji && !deviceBooklet) return FALSE;
  const LONG outPaper = oemdev->nOutPaperSize;
  // For a special output paper the halved size is taken from the input sheet instead of the output
  // sheet.
  const BOOL outputSide = !layout::IsSpecialOutPaper(outPaper);
  return GetBookletPageRecord(oemdev, GetEffectiveOutPaperId(desc, oemdev), out, desc, outputSide, outKeyword, outId,
                              outTail);
}
