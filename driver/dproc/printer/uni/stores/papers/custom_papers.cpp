/*
 * Reads a stored custom paper list, supports the edits made to it and writes it back together with
 * matching spooler forms. A proposed name is checked against the model's papers, the other rows
 * and the form names that CustomPaper_FormNames collects. CustomPaper_Store packs the edited rows
 * with CustomPaper_Record, writes that record, and then replaces the forms of the old entries with
 * ones built by CustomPaper_Form. The caller must keep the list as it was before editing, because
 * both the name check and the removal of old forms compare against it.
 */
#include "stores/papers/custom_papers.h"

#include <cstring>
#include <string>

#include "stores/papers/papers.h"

namespace {

constexpr int kNameUnits = 36;
constexpr LONG kCustomPaperType3 = 3;

// Stops at the first zero or after 36 units, so a name that fills its field without a terminator
// is not read into the next field.
std::u16string NameOf(const CustomPaperEntry& e) {
  size_t n = 0;
  while (n < kNameUnits && e.name[n]) ++n;
  return std::u16string(e.name, n);
}

// Folds A-Z only: accented or full-width letters that differ in case count as different names.
WCHAR Lower(WCHAR c) { return c >= u'A' && c <= u'Z' ? WCHAR(c + 32) : c; }
bool SameNoCase(const std::u16string& a, LPCWSTR b, size_t bUnits) {
  size_t n = 0;
  while (n < bUnits && b[n]) ++n;
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}
bool SameNoCase(const std::u16string& a, const std::u16string& b) { return SameNoCase(a, b.c_str(), b.size()); }

bool IsBlank(const std::u16string& s) {
  for (WCHAR c : s)
    if (c != u' ' && c != u'\t' && c != 0x3000) return false;
  return true;
}

bool NamesModelPaper(const std::u16string& name, const DeviceDescription* desc) {
  if (!desc) return false;
  for (const OptionRecord* r = desc->PaperSizeList; r && r->keyword[0]; r = NextOptionRow(r))
    if (SameNoCase(name, reinterpret_cast<const PaperRow*>(r)->displayName, 48)) return true;
  for (const OptionRecord* r = desc->OutPaperSizeList; r && r->keyword[0]; r = NextOptionRow(r))
    if (SameNoCase(name, reinterpret_cast<const OutPaperRow*>(r)->displayName, 48)) return true;
  return false;
}

}  // namespace

std::vector<std::u16string> CustomPaper_FormNames(HANDLE printer) {
  std::vector<std::u16string> names;
  const SpoolerFormList forms(printer);
  for (DWORD i = 0; i < forms.size(); ++i)
    if (forms[i].pName) names.emplace_back(forms[i].pName);
  return names;
}

namespace {

// The user form `name` as the spooler has it; false when there is none.
bool FindUserForm(HANDLE printer, const std::u16string& name, FORM_INFO_1W* out) {
  // GetFormW takes a writable name pointer, hence the copy.
  std::u16string copy = name;
  DWORD needed = 0;
  if (GetFormW(printer, copy.data(), 1, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  std::vector<BYTE> buffer(needed);
  if (!GetFormW(printer, copy.data(), 1, buffer.data(), needed, &needed)) return false;
  *out = *reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  // The name points into the local buffer, which is freed on return; flags and sizes are plain
  // values and survive.
  out->pName = nullptr;
  return true;
}

}  // namespace

BOOL CustomPaper_FromBytes(const BYTE* data, DWORD size, CustomPaperData* out) {
  if (!out) return FALSE;
  std::memset(out, 0, sizeof *out);
  if (!data || size != kCustomPaperDataSize) return FALSE;
  CustomPaperData read;
  std::memcpy(&read, data, sizeof read);
  if (read.count < 0 || read.count > kCustomPaperMaxEntries) return FALSE;
  out->count = read.count;
  for (int i = 0; i < read.count; ++i) {
    out->entries[i] = read.entries[i];
    // Ends the name even when the stored field is full, which cuts it to 35 characters.
    out->entries[i].name[kNameUnits - 1] = 0;
  }
  return TRUE;
}

// With ids 512 and 514 in use the result is 513, so a deleted paper's id is the next one handed
// out if it is the lowest gap.
WORD CustomPaper_LowestFreeId(const std::vector<CustomPaperEntry>& rows) {
  for (WORD id = kCustomPaperFirstId; id <= kCustomPaperLastId; ++id) {
    bool used = false;
    for (const CustomPaperEntry& e : rows) used |= e.paperId == id;
    if (!used) return id;
  }
  return 0;
}

// Row `self` is skipped so that an unchanged name does not clash with itself; passing rows.size()
// compares against every row, as a new paper needs.
PaperNameCheck CustomPaper_CheckName(LPCWSTR name, const std::vector<CustomPaperEntry>& rows, size_t self,
                                     const DeviceDescription* desc, const std::vector<std::u16string>* forms,
                                     const CustomPaperData* registered) {
  const std::u16string n = name ? std::u16string(name) : std::u16string();
  if (n.empty() || IsBlank(n)) return PaperNameCheck::Empty;
  if (NamesModelPaper(n, desc)) return PaperNameCheck::Taken;
  for (size_t i = 0; i < rows.size(); ++i)
    if (i != self && SameNoCase(n, NameOf(rows[i]))) return PaperNameCheck::Taken;
  if (forms) {
    for (const std::u16string& form : *forms) {
      if (!SameNoCase(n, form)) continue;
      // The form of one of this list's stored papers may keep its name.
      bool ours = false;
      for (int i = 0; registered && i < CustomPaperCount(*registered); ++i)
        ours |= SameNoCase(form, NameOf(registered->entries[i]));
      if (!ours) return PaperNameCheck::Taken;
    }
  }
  return PaperNameCheck::Free;
}

FORM_INFO_1W CustomPaper_Form(const CustomPaperEntry& e, const DeviceDescription* desc) {
  FORM_INFO_1W form{};
  form.Flags = FORM_USER;
  form.Size = {e.width, e.length};
  form.ImageableArea = {e.printableLeft, e.printableTop, e.printableRight, e.printableBottom};
  // The limit is in tenths of a millimetre and the form in thousandths, so a PrintableWidth of
  // 2970 gives 297000, and a 320000 wide paper gets the area 0 to 297000. The product is widened
  // to 64 bits for the comparison.
  if (desc && desc->CustomPaperType == kCustomPaperType3 && desc->PrintableWidth > 0 &&
      LONGLONG(desc->PrintableWidth) * 100 < e.width) {
    form.ImageableArea.left = 0;
    form.ImageableArea.right = desc->PrintableWidth * 100;
  }
  return form;
}

CustomPaperData CustomPaper_Record(const std::vector<CustomPaperEntry>& rows) {
  CustomPaperData record{};
  const size_t n = rows.size() < size_t(kCustomPaperMaxEntries) ? rows.size() : size_t(kCustomPaperMaxEntries);
  record.count = SHORT(n);
  for (size_t i = 0; i < n; ++i) record.entries[i] = rows[i];
  return record;
}

BOOL CustomPaper_Store(HANDLE printer, const CustomPaperData& before, const std::vector<CustomPaperEntry>& rows,
                       BOOL keepForms, const DeviceDescription* desc) {
  const CustomPaperData record = CustomPaper_Record(rows);
  // The list first: when it cannot be written the forms stay as they are,
  // so no paper is lost on either side.
  if (!SetCustomPaperData(printer, &record)) return FALSE;
  if (keepForms) return TRUE;
  // Forms are shared by every printer of the machine: only the user forms
  // this list made (same name and size) are taken away.
  for (int i = 0; i < before.count && i < kCustomPaperMaxEntries; ++i) {
    const CustomPaperEntry& e = before.entries[i];
    FORM_INFO_1W form{};
    std::u16string name = NameOf(e);
    if (name.empty() || !FindUserForm(printer, name, &form)) continue;
    if (form.Flags != FORM_USER || form.Size.cx != e.width || form.Size.cy != e.length) continue;
    DeleteFormW(printer, name.data());
  }
  for (int i = 0; i < record.count; ++i) {
    std::u16string name = NameOf(record.entries[i]);
    if (name.empty()) continue;
    FORM_INFO_1W form = CustomPaper_Form(record.entries[i], desc);
    form.pName = name.data();
    AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form));
  }
  return TRUE;
}
