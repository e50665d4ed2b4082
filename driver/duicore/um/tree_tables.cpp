// The tree tables of the common property sheet UI: per sheet one block of
// seven pools (OPTITEM, OPTTYPE, OPTPARAM, texts, DEVHTADJDATA, EXTCHKBOX,
// EXTPUSH) with capacities fixed at construction. Every adder counts its
// attempt first; the first full pool sets the error that stops all adding.
#include <cstring>

#include "sheets.h"

namespace {

constexpr DWORD kHalftoneRecordSize = 20;  // DEVHTADJDATA

enum TreeError : DWORD {
  kErrItems = 1,
  kErrTypes = 2,
  kErrParams = 3,
  kErrTexts = 4,
  kErrHalftones = 5,
  kErrCheckBoxes = 6,
  kErrPushes = 7,
  kErrParamPending = 8,
  kErrInvalidParameter = 9,
};

// Option-state flags of UdcSetOptItemState.
constexpr DWORD kStateDisabled = 0x2;
constexpr DWORD kStateHidden = 0x8;
constexpr DWORD kStateExtDisabled = 0x20;
constexpr DWORD kStateExtChecked = 0x40;
constexpr DWORD kStateTypeDisabled = 0x200;

bool Stopped(const TreeTables* t) { return t->error != 0; }

// The next record of `pool`, counting the attempt; null (with `error` set)
// when the pool is full, or when an error already stopped the adding.
BYTE* Take(TreeTables* t, TreeTables::Pool& pool, DWORD error) {
  if (Stopped(t)) return nullptr;
  ++pool.attempts;
  if (pool.used >= pool.capacity) {
    t->error = error;
    return nullptr;
  }
  return pool.base + static_cast<size_t>(pool.used++) * pool.recordSize;
}

}  // namespace

BOOL UdcTreeTableAlloc(TreeTables* t, DWORD pages, const TreeTableExtras& x) {
  if (!t) return FALSE;
  *t = TreeTables{};
  const DWORD textUnits = x.textUnits;
  struct {
    TreeTables::Pool* pool;
    DWORD recordSize;
    DWORD capacity;
  } layout[] = {
      {&t->items, sizeof(OPTITEM), pages + x.items},
      {&t->types, sizeof(OPTTYPE), pages + x.types},
      {&t->params, sizeof(OPTPARAM), pages + x.params},
      {&t->texts, textUnits * static_cast<DWORD>(sizeof(WCHAR)), x.textCount},
      {&t->halftones, kHalftoneRecordSize, x.halftones},
      {&t->checkBoxes, sizeof(EXTCHKBOX), x.checkBoxes},
      {&t->pushes, sizeof(EXTPUSH), x.pushes},
  };
  size_t total = 0;
  for (auto& l : layout) total += static_cast<size_t>(l.recordSize) * l.capacity;
  t->heap = HeapCreate(0, total ? total : 1, 0);
  if (!t->heap) return FALSE;
  t->block = static_cast<BYTE*>(HeapAlloc(t->heap, HEAP_ZERO_MEMORY, total ? total : 1));
  if (!t->block) {
    HeapDestroy(t->heap);
    t->heap = nullptr;
    return FALSE;
  }
  size_t at = 0;
  for (auto& l : layout) {
    l.pool->base = t->block + at;
    l.pool->recordSize = l.recordSize;
    l.pool->capacity = l.recordSize ? l.capacity : 0;
    at += static_cast<size_t>(l.recordSize) * l.capacity;
  }
  t->textUnits = textUnits;
  return TRUE;
}

void UdcTreeTableFree(TreeTables* t) {
  if (t && t->heap) HeapDestroy(t->heap);
  if (t) *t = TreeTables{};
}

POPTITEM UdcAddOptItem(TreeTables* t, const OPTITEM& item) {
  BYTE* slot = Take(t, t->items, t->paramPending ? kErrParamPending : kErrItems);
  if (!slot) return nullptr;
  std::memcpy(slot, &item, sizeof item);
  return reinterpret_cast<POPTITEM>(slot);
}

LPWSTR UdcAddText(TreeTables* t, ULONG_PTR text) {
  if (text != 0 && text < 0x10000) return reinterpret_cast<LPWSTR>(text);
  BYTE* slot = Take(t, t->texts, kErrTexts);
  if (!slot) return nullptr;
  auto* out = reinterpret_cast<LPWSTR>(slot);
  lstrcpynW(out, text ? reinterpret_cast<LPCWSTR>(text) : u"", static_cast<int>(t->textUnits));
  return out;
}

PEXTCHKBOX UdcAddExtCheckBox(TreeTables* t, const EXTCHKBOX& d) {
  BYTE* slot = Take(t, t->checkBoxes, kErrCheckBoxes);
  if (!slot) return nullptr;
  auto* box = reinterpret_cast<PEXTCHKBOX>(slot);
  *box = d;
  box->cbSize = sizeof(EXTCHKBOX);
  box->pTitle = UdcAddText(t, reinterpret_cast<ULONG_PTR>(d.pTitle));
  box->pSeparator = UdcAddText(t, reinterpret_cast<ULONG_PTR>(d.pSeparator));
  box->pCheckedName = UdcAddText(t, reinterpret_cast<ULONG_PTR>(d.pCheckedName));
  return box;
}

PEXTPUSH UdcAddExtPush(TreeTables* t, const EXTPUSH& d) {
  BYTE* slot = Take(t, t->pushes, kErrPushes);
  if (!slot) return nullptr;
  auto* push = reinterpret_cast<PEXTPUSH>(slot);
  *push = d;
  push->cbSize = sizeof(EXTPUSH);
  push->pTitle = UdcAddText(t, reinterpret_cast<ULONG_PTR>(d.pTitle));
  return push;
}

void UdcMakeOptItem(TreeTables* t, OPTITEM* out, const OptItemDescription& d, DWORD publicId, LONG kind,
                    LONG_PTR selection) {
  std::memset(out, 0, sizeof *out);
  out->cbSize = sizeof(OPTITEM);
  out->Level = d.level;
  out->Flags = OPTIF_CALLBACK;
  out->pName = UdcAddText(t, d.name);
  out->Sel = kind == 2 ? selection : 0;
  if (kind != 1) out->pOptType = reinterpret_cast<POPTTYPE>(Take(t, t->types, kErrTypes));
  out->HelpIndex = d.helpIndex;
  out->DMPubID = static_cast<BYTE>(publicId);
  if (!d.extension) return;
  if (kind == 1) {
    out->pExtChkBox = UdcAddExtCheckBox(t, *static_cast<const EXTCHKBOX*>(d.extension));
  } else if (kind == 2) {
    out->pExtPush = UdcAddExtPush(t, *static_cast<const EXTPUSH*>(d.extension));
    out->Flags |= OPTIF_EXT_IS_EXTPUSH;
  }
}

BOOL UdcSetOptItemState(TreeTables* t, DWORD publicId, LONG_PTR selection, DWORD flags) {
  auto* items = reinterpret_cast<POPTITEM>(t->items.base);
  for (DWORD i = 0; i < t->items.used; ++i) {
    OPTITEM& item = items[i];
    if (item.DMPubID != static_cast<BYTE>(publicId)) continue;
    if (item.pOptType && item.pOptType->Type != TVOT_EDITBOX) item.Sel = selection;
    if (flags & kStateDisabled) item.Flags |= OPTIF_DISABLED;
    if (flags & kStateHidden) item.Flags |= OPTIF_HIDE;
    if (flags & kStateExtDisabled) item.Flags |= OPTIF_EXT_DISABLED;
    if (flags & kStateExtChecked) item.Flags |= OPTIF_ECB_CHECKED;
    if (flags & kStateTypeDisabled) {
      if (!item.pOptType) {
        t->error = kErrInvalidParameter;
        return FALSE;
      }
      item.pOptType->Flags |= OPTTF_TYPE_DISABLED;
    }
    return TRUE;
  }
  if (!Stopped(t)) t->error = kErrInvalidParameter;
  return FALSE;
}

void UdcAddRootOptItem(TreeTables* t, LONG pageIndex) {
  if (t->error == kConstructionFinished) return;
  OPTITEM item;
  const OptItemDescription root = {1, kRootItemName, 0, nullptr};
  const DWORD publicId = static_cast<BYTE>(100 + pageIndex);
  UdcMakeOptItem(t, &item, root, publicId, 1, 0);
  item.Sel = kRootItemSel;
  if (!UdcAddOptItem(t, item)) return;
  UdcSetOptItemState(t, publicId, 0, 0);
}

void UdcTreeTableErrorText(const TreeTables* t, WCHAR (&out)[128]) {
  struct {
    DWORD code;
    const char16_t* format;
    const TreeTables::Pool* pool;
  } const messages[] = {
      {kErrItems, u"ItemTable OverFlow!!\n( %d )", &t->items},
      {kErrTypes, u"TypeTable OverFlow!!\n( %d )", &t->types},
      {kErrParams, u"ParamTable OverFlow!!\n( %d )", &t->params},
      {kErrTexts, u"TextTable OverFlow!!\n( %d )", &t->texts},
      {kErrHalftones, u"HTSetupTable OverFlow!!\n( %d )", &t->halftones},
      {kErrCheckBoxes, u"ExtCheckBoxTable OverFlow!!\n( %d )", &t->checkBoxes},
      {kErrPushes, u"ExtPushButtonTable OverFlow!!\n( %d )", &t->pushes},
      {kErrParamPending, u"NotEqual AddParam!!\n", nullptr},
      {kErrInvalidParameter, u"Invalid Parameter!!\n", nullptr},
  };
  for (const auto& m : messages) {
    if (m.code != t->error) continue;
    if (m.pool)
      wsprintfW(out, m.format, static_cast<int>(m.pool->attempts));
    else
      lstrcpynW(out, m.format, 128);
    return;
  }
  wsprintfW(out, u"Internal Error!!\n( %d )", static_cast<int>(t->error));
}

BOOL UdcTreeTableReportError(const TreeTables* t) {
  if (t->error == 0 || t->error == kConstructionFinished) return TRUE;
  WCHAR text[128];
  UdcTreeTableErrorText(t, text);
  MessageBeep(MB_OK);
  MessageBoxW(nullptr, text, u"TreeViewMakeError", MB_ICONERROR | MB_SETFOREGROUND);
  return FALSE;
}
