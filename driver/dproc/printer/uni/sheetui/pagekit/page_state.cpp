// The per-sheet state of the page procedures.
#include "sheetui/pagekit/page_state.h"

#include <new>

#include "records/sheet_context.h"
#include "sheetui/cengine/constraint_engine.h"
#include "stores/sheet/sheet.h"

namespace {

// Keeps one block of page state per sheet, reached through the pPageKit pointer of the sheet's
// work area. PageState_Open and PageState_Close count windows in and out and so decide how long
// the block lives. The other functions look the block up afresh through StateOf and fall back to a
// neutral answer when there is none, so callers need no check of their own.
constexpr int kTooltipSlots = 16;  // more than the pages of any sheet

struct PageKitSheet {
  LONG openWindows = 0;  // the sheet's pages and popups open now
  DWORD flags = 0;
  LONG values[size_t(PageValue::Count)] = {};
  SheetEngineState* engine = nullptr;
  struct {
    WORD dialogId;
    HWND tooltip;
  } tooltips[kTooltipSlots] = {};
};

// Null for a missing or placeholder page, a sheet without a work area, or one with no block at the
// moment.
PageKitSheet* StateOf(const PROPSHEETPAGEW* page) {
  if (!page || Sheet_IsPlaceholder(page)) return nullptr;
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  return native ? static_cast<PageKitSheet*>(native->pPageKit) : nullptr;
}

}  // namespace

bool PageState_Open(const PROPSHEETPAGEW* page) {
  UIWorkAreaNative* native = page && !Sheet_IsPlaceholder(page) ? Sheet_GetWorkAreaNative(page) : nullptr;
  if (!native) return false;
  // A failed allocation leaves the pointer null, so nothing is counted and a later open tries
  // again.
  if (!native->pPageKit) native->pPageKit = new (std::nothrow) PageKitSheet;
  auto* state = static_cast<PageKitSheet*>(native->pPageKit);
  if (!state) return false;
  ++state->openWindows;
  return true;
}

void PageState_Close(const PROPSHEETPAGEW* page) {
  PageKitSheet* state = StateOf(page);
  // With two windows open, the first close takes the count from 2 to 1 and returns; the second
  // reaches 0 and frees.
  if (!state || --state->openWindows > 0) return;
  FreeConstraintSheetState(state->engine);
  delete state;
  // Clearing the pointer makes later lookups find no state instead of freed memory, and lets the
  // next open start with a zeroed block.
  Sheet_GetWorkAreaNative(page)->pPageKit = nullptr;
}

void PageState_SetTooltip(const PROPSHEETPAGEW* page, WORD dialogId, HWND tooltip) {
  PageKitSheet* state = StateOf(page);
  if (!state) return;
  for (auto& slot : state->tooltips) {
    // Slots fill from the front and are not cleared singly, so id 0 marks the first free one; a
    // page opened again overwrites its own slot.
    if (slot.dialogId == dialogId || slot.dialogId == 0) {
      slot = {dialogId, tooltip};
      return;
    }
  }
}

HWND PageState_Tooltip(const PROPSHEETPAGEW* page, WORD dialogId) {
  const PageKitSheet* state = StateOf(page);
  if (!state) return nullptr;
  for (const auto& slot : state->tooltips)
    if (slot.dialogId == dialogId) return slot.tooltip;
  return nullptr;
}

BOOL PageState_Flag(const PROPSHEETPAGEW* page, DWORD flag) {
  const PageKitSheet* state = StateOf(page);
  return state && (state->flags & flag) ? TRUE : FALSE;
}

void PageState_SetFlag(const PROPSHEETPAGEW* page, DWORD flag, BOOL on) {
  if (PageKitSheet* state = StateOf(page)) state->flags = on ? (state->flags | flag) : (state->flags & ~flag);
}

BOOL PageState_ToggleLatch(const PROPSHEETPAGEW* page, DWORD latch) {
  PageKitSheet* state = StateOf(page);
  // Without state the selection passes, as there is no latch to hold it back.
  if (!state) return TRUE;
  // A latch starts clear, so successive calls return TRUE, FALSE, TRUE.
  state->flags ^= latch;
  return (state->flags & latch) ? TRUE : FALSE;
}

LONG PageState_Value(const PROPSHEETPAGEW* page, PageValue which) {
  const PageKitSheet* state = StateOf(page);
  return state && which < PageValue::Count ? state->values[size_t(which)] : 0;
}

void PageState_SetValue(const PROPSHEETPAGEW* page, PageValue which, LONG value) {
  if (PageKitSheet* state = StateOf(page); state && which < PageValue::Count) state->values[size_t(which)] = value;
}

SheetEngineState** PageState_EngineSlot(const PROPSHEETPAGEW* page) {
  PageKitSheet* state = StateOf(page);
  // Points into the block itself, so it must not be kept past the sheet's last close.
  return state ? &state->engine : nullptr;
}
