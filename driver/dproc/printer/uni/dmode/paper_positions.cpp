/*
 * Builds a numbered list of papers from the model table, the printer's stored custom papers and
 * the spooler's forms, and decides which forms may join. The constructor appends the three groups
 * in that order, and the custom names it has gathered by then let IsFormUsable refuse a form of
 * the same name. Model sizes are in 0.1 mm, custom papers and forms in thousandths of a
 * millimetre, so a factor of 100 separates them throughout.
 */
#include "dmode/paper_positions.h"

#include <cstring>
#include <memory>

#include "model/device_description.h"
#include "model/option_lists.h"
#include "model/paper_ranges.h"
#include "records/devdmode.h"

namespace dmode {

namespace {

// The array is zeroed and at most 47 units are written, so the result is terminated even when the
// source fills its field. maxUnits bounds a source that may lack a terminator.
void CopyName(WCHAR (&out)[48], LPCWSTR name, int maxUnits) {
  std::memset(out, 0, sizeof out);
  if (!name) return;
  for (int i = 0; i < maxUnits && i < 47 && name[i]; ++i) out[i] = name[i];
}

bool InRange(LONG v, LONG low, LONG high) { return v >= low && v <= high; }

// With flags 0 the comparison follows the user's locale and tells upper from lower case. A failed
// call returns 0 and so counts as not equal.
bool NamesEqual(LPCWSTR a, LPCWSTR b) {
  return CompareStringW(LOCALE_USER_DEFAULT, 0, a, -1, b, -1) == CSTR_EQUAL;
}

}  // namespace

const PaperRow* FindPaperRow(const DeviceDescription* desc, LONG id) {
  if (!desc) return nullptr;
  // The cast relies on a PaperRow starting with its OptionRecord head; a null result stays null.
  return reinterpret_cast<const PaperRow*>(FindOptionById(desc->PaperSizeList, id));
}

bool ReadCustomPapers(HANDLE printer, CustomPaperData* out) {
  std::memset(out, 0, sizeof *out);
  if (!printer) return false;
  WCHAR name[] = u"CustomPaperData";
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(out), sizeof *out, &needed);
  // Only a whole record is one: a shorter value holds no entries to trust.
  if (rc != ERROR_SUCCESS || needed != sizeof *out) {
    std::memset(out, 0, sizeof *out);
    return false;
  }
  if (out->count < 0) out->count = 0;
  if (out->count > CUSTOM_PAPER_MAX) out->count = CUSTOM_PAPER_MAX;
  // NamesEqual passes length -1 and reads up to a terminator, so each stored name needs one.
  for (CustomPaperEntry& e : out->entries) e.name[35] = 0;
  return true;
}

bool IsFormUsable(const DeviceDescription* desc, const DeviceOptionTable* table, const DevOption* devOption,
                  const WCHAR (*customNames)[36], int customCount, LONG w, LONG l, LPCWSTR formName) {
  bool customFit = false, longFit = false, largeFit = false, tableFit = false;
  // This outer range guards the custom, long and large fits together. A form outside it can still
  // pass through an exact match in the model table.
  if (InRange(w, desc->UserPaperMinWidth * 100, desc->UserPaperMaxWidth * 100) &&
      InRange(l, desc->UserPaperMinLength * 100, desc->UserPaperMaxLength * 100)) {
    LONG maxLength = GetMaxUserPaperLength(devOption, table, desc);
    customFit = InRange(w, desc->UserPaperWidthMin * 100, desc->UserPaperWidthMax * 100) &&
                InRange(l, desc->UserPaperLengthMin * 100, maxLength * 100);
    longFit = desc->UseLongLengthPaper && InRange(w, desc->LongLengthWidthMin * 100, desc->LongLengthWidthMax * 100) &&
              InRange(l, desc->LongLengthLengthMin * 100, desc->LongLengthLengthMax * 100);
    largeFit = desc->UseLargeCustomPaper && InRange(w, desc->LargePaperWidthMin * 100, desc->LargePaperWidthMax * 100) &&
               InRange(l, desc->LargePaperLengthMin * 100, desc->LargePaperLengthMax * 100);
  }
  if (!customFit) {
    for (const OptionRecord* r = desc->PaperSizeList; r && r->keyword[0]; r = NextOptionRow(r)) {
      const PaperRow* row = reinterpret_cast<const PaperRow*>(r);
      // The match is exact: a form of 210000 x 297000 fits a 2100 x 2970 row, one of 210001 does
      // not.
      if (row->width * 100 == w && row->length * 100 == l) {
        tableFit = true;
        break;
      }
    }
  }
  // Equal sides pass; only a form wider than long is refused here.
  if (desc->Paper_L_LargerThan_W && w > l) return false;
  if (!customFit && !tableFit && !longFit && !largeFit) return false;
  if (!formName) return false;
  for (const OptionRecord* r = desc->PaperSizeList; r && r->keyword[0]; r = NextOptionRow(r))
    if (NamesEqual(formName, reinterpret_cast<const PaperRow*>(r)->displayName)) return false;
  for (int i = 0; i < customCount; ++i)
    if (NamesEqual(formName, customNames[i])) return false;
  return true;
}

PaperPositions::PaperPositions(const DeviceDescription* desc, const DeviceOptionTable* table,
                               const DevOption* devOption, HANDLE printer) {
  if (!desc) return;
  for (const OptionRecord* r = desc->PaperSizeList; r && r->keyword[0]; r = NextOptionRow(r)) {
    const PaperRow* row = reinterpret_cast<const PaperRow*>(r);
    PaperPosition p = {};
    p.id = row->head.id;
    p.width = row->width;
    p.length = row->length;
    std::memcpy(p.margins, row->margins, sizeof p.margins);
    CopyName(p.name, row->displayName, 48);
    rows_.push_back(p);
  }
  if (!printer) return;

  CustomPaperData custom;
  // The result can be ignored, because a failed read leaves a zeroed record whose count of 0 skips
  // the loop.
  ReadCustomPapers(printer, &custom);
  WCHAR customNames[CUSTOM_PAPER_MAX][36] = {};
  for (int i = 0; i < custom.count; ++i) {
    const CustomPaperEntry& e = custom.entries[i];
    std::memcpy(customNames[i], e.name, sizeof customNames[i]);
    PaperPosition p = {};
    p.id = e.id;
    // Rounds to the nearest 0.1 mm: 210049 gives 2100 and 210050 gives 2101.
    p.width = (e.width + 50) / 100;
    p.length = (e.length + 50) / 100;
    std::memcpy(p.margins, desc->UserPaperMargins, sizeof p.margins);
    CopyName(p.name, e.name, 36);
    rows_.push_back(p);
  }

  if (!devOption || !devOption->useServerForm) return;
  DWORD needed = 0, returned = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
  if (needed == 0 || needed > (16u << 20)) return;
  std::unique_ptr<BYTE[]> buffer(new BYTE[needed]());
  if (!EnumFormsW(printer, 1, buffer.get(), needed, &needed, &returned)) return;
  // The 64-bit product cannot overflow, and the check keeps the loop from indexing past the
  // buffer.
  if (static_cast<unsigned long long>(returned) * sizeof(FORM_INFO_1W) > needed) return;
  const FORM_INFO_1W* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.get());
  for (DWORD i = 0; i < returned; ++i) {
    const FORM_INFO_1W& f = forms[i];
    if (!IsFormUsable(desc, table, devOption, customNames, custom.count, f.Size.cx, f.Size.cy, f.pName)) continue;
    PaperPosition p = {};
    // The id follows the spooler's index, not the place in this list. If the second form is
    // refused, the third still gets 0x1003, so filtering does not renumber the others.
    p.id = 0x1000 + static_cast<LONG>(i) + 1;
    p.width = (f.Size.cx + 50) / 100;
    p.length = (f.Size.cy + 50) / 100;
    std::memcpy(p.margins, desc->UserPaperMargins, sizeof p.margins);
    // pName points into `buffer`, which is freed on return, so the row needs its own copy.
    CopyName(p.name, f.pName, 47);
    rows_.push_back(p);
  }
}

// The first match wins, so for a repeated id a model row comes before a custom paper, and that
// before a form.
int PaperPositions::Find(LONG id) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].id == id) return static_cast<int>(i);
  return -1;
}

}  // namespace dmode
