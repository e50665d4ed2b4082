// The change pattern and the override slots of the previews.
#include "sheetui/pagekit/change.h"

#include <cstring>
#include <string>

#include "records/devoption.h"
#include "sheetui/cengine/constraint_engine.h"
#include "stores/easyset/tab_strip.h"
#include "sheetui/hints/hint_pane.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "uikit/uictl/uictl.h"

namespace {

// The fields behind the slots, in slot order; the size slots hold {cx, cy}.
const char* const kPaperViewFields[18] = {
    "nOrientation", "nPaperSize", "nOutPaperSize", "bNup",        "nNup",      "bLayout",
    "nLayoutMode",  "nDuplex",    "nBinding",      "bStaple",     "nStapleMode", "bPunch",
    "nPunchNum",    "sizInUserDefPaperMM", "sizInUserDefPaperIN", "sizOutUserDefPaperMM",
    "sizOutUserDefPaperIN", "nPageLayout"};
const char* const kPrinterViewFields[5] = {"nDefaultSource", "nOutBin", "bCenterStapleFold", "bFolding",
                                           "nFoldingMode"};

LONG ReadNamed(const OEMDEV& d, const char* key) {
  OemDevField field{};
  return OemDevFindField(key, &field) ? OemDevReadInt(d, field) : 0;
}

}  // namespace

void SetPaperViewOverride(const PROPSHEETPAGEW* page, PaperView slot, bool active) {
  UIWorkArea* work = Sheet_GetWorkArea(page);
  const OEMDEV* d = Sheet_GetOEMDEV(page);
  const int i = int(slot);
  if (!work || !d || i < 0 || i >= 18) return;
  PaperViewOverride& o = work->PaperView[i];
  std::memset(&o, 0, sizeof o);
  if (!active) return;
  o.active = 1;
  LONG value[2] = {0, 0};
  if (slot >= PaperView::InUserSizeMM && slot <= PaperView::OutUserSizeIN) {
    const std::string key = kPaperViewFields[i];
    value[0] = ReadNamed(*d, (key + ".cx").c_str());
    value[1] = ReadNamed(*d, (key + ".cy").c_str());
  } else {
    value[0] = ReadNamed(*d, kPaperViewFields[i]);
  }
  std::memcpy(o.value, value, sizeof o.value);
}

void SetPrinterViewOverride(const PROPSHEETPAGEW* page, PrinterView slot, bool active) {
  UIWorkArea* work = Sheet_GetWorkArea(page);
  const OEMDEV* d = Sheet_GetOEMDEV(page);
  const int i = int(slot);
  if (!work || !d || i < 0 || i >= 5) return;
  work->PrinterView[i].active = active ? 1 : 0;
  work->PrinterView[i].value = active ? ReadNamed(*d, kPrinterViewFields[i]) : 0;
}

SettingChange::SettingChange(OEMDEV* settings, HWND dialog, HWND hintOwner, int controlId)
    : record_(reinterpret_cast<BYTE*>(settings)), size_(settings ? sizeof(OEMDEV) : 0), dialog_(dialog),
      hintOwner_(hintOwner), controlId_(controlId) {}

SettingChange::SettingChange(DevOption* options, HWND dialog, HWND hintOwner, int controlId)
    : record_(reinterpret_cast<BYTE*>(options)), size_(options ? sizeof(DevOption) : 0), dialog_(dialog),
      hintOwner_(hintOwner), controlId_(controlId) {}

SettingChange& SettingChange::Keep(FieldRef field) {
  if (!record_ || field.size == 0 || size_t(field.offset) + field.size > size_) return *this;
  kept_.push_back(Kept{field, std::vector<BYTE>(At(field), At(field) + field.size)});
  return *this;
}

SettingChange& SettingChange::KeepAll() { return Keep(FieldRef{0, WORD(size_)}); }

LONG SettingChange::Test(int constraintControl) {
  const int control = constraintControl < 0 ? controlId_ : constraintControl;
  // Every field the change wrote has its rules judged, not the control's alone.
  std::vector<KeptBytes> kept;
  for (const Kept& k : kept_) kept.push_back(KeptBytes{At(k.field), k.bytes.data(), k.field.size});
  const LONG result = DoConstraintsForChange(dialog_, hintOwner_, DWORD(control), kept.data(), kept.size());
  Judge(result);
  return result;
}

bool SettingChange::Judge(LONG result) {
  if (!ConstraintRefused(result)) return false;
  refused_ = true;
  Restore();
  return true;
}

void SettingChange::Restore() {
  for (const Kept& k : kept_) std::memcpy(At(k.field), k.bytes.data(), k.field.size);
}

bool SettingChange::Changed() const {
  for (const Kept& k : kept_)
    if (std::memcmp(At(k.field), k.bytes.data(), k.field.size) != 0) return true;
  return false;
}

PageChange::PageChange(PageCtx& c, int controlId) : SettingChange(c.oemdev, c.window, c.tooltip, controlId), c_(c) {}

PageChange::~PageChange() {
  // The slots never outlive the change, whatever path the handler took.
  if (!finished_) ClearOverrides();
}

PageChange& PageChange::Override(PaperView slot) {
  SetPaperViewOverride(c_.page, slot, true);
  paper_.push_back(slot);
  return *this;
}

PageChange& PageChange::Override(PrinterView slot) {
  SetPrinterViewOverride(c_.page, slot, true);
  printer_.push_back(slot);
  return *this;
}

PageChange& PageChange::HintsOnlyIf(bool allowed) {
  hints_ = allowed;
  return *this;
}

PageChange& PageChange::OutsideFavourites() {
  favourites_ = false;
  return *this;
}

INT_PTR PageChange::RunPopup(INT_PTR (*launcher)(HWND owner, LPARAM param)) {
  Sheet_SetUpdating(c_.page, 1);
  const INT_PTR result = launcher(c_.window, reinterpret_cast<LPARAM>(c_.page));
  Sheet_SetUpdating(c_.page, 0);
  return result;
}

void PageChange::ClearOverrides() {
  for (PaperView slot : paper_) SetPaperViewOverride(c_.page, slot, false);
  for (PrinterView slot : printer_) SetPrinterViewOverride(c_.page, slot, false);
  paper_.clear();
  printer_.clear();
}

void PageChange::Finish(DWORD passes) {
  finished_ = true;
  ClearOverrides();
  if (hints_) DispHintControl(c_.window, c_.page, c_.def.dialogId);
  if (Refused()) {
    if (c_.def.fill) c_.def.fill(c_);
  } else if (Changed()) {
    RunNormPasses(c_.window, c_.page, passes);
    NotifySettingChanged(c_.window, c_.page);
    if (favourites_) EasySet_MarkChanged(c_.window, c_.oemdev);
  }
  PageKit_Update(c_);
  InvalidateWindow(c_.window);
}

void PageKit_Update(PageCtx& c) {
  if (c.def.update) c.def.update(c);
  PageKit_ApplyReadOnly(c);
}

BOOL PageKit_IsEditable(const PageDef& def, const PROPSHEETPAGEW* page) {
  return def.editable ? def.editable(page) : Sheet_IsEditable(page);
}

void PageKit_ApplyReadOnly(PageCtx& c) {
  if (PageKit_IsEditable(c.def, c.page)) return;
  for (const PageControl* row : PageControlRows(c.def))
    if (row->flags & kCtlReadOnly) EnableDlgItem(c.window, row->id, FALSE);
}
