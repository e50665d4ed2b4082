// The print-time popup context record (see stores/constraints/popup_context.h in
// the UI procedure library for its operations). It is kept inside the sheet
// context's work area too, so its declaration is shared.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>
#include <cstdint>

#define POPUP_CONTEXT_MAX_SLOTS 10

// Owned by whoever opens the popup. It holds pointers, so it is wider than on
// a 32-bit machine (60 bytes there); on a 64-bit machine (natural alignment):
//
//   offset size field
//        0    4 tag
//        4    4 kind
//        8    4 ownerKind
//       12    4 (padding)
//       16    8 ownerData
//       24    4 slotCount
//       28    4 (padding)
//       32   80 slots[10]
//      112      size
struct PopupContext {
  DWORD tag;         // POPUP_CONTEXT_TAG when the record is a popup context
  LONG kind;         // non-zero kind of popup
  LONG ownerKind;    // kind of the owner data
  void* ownerData;   // stands in for the sheet's UIWorkArea
  DWORD slotCount;   // slots in use, 1 to 10
  void* slots[POPUP_CONTEXT_MAX_SLOTS];  // unused slots are null
};
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(PopupContext) == 112);
static_assert(offsetof(PopupContext, ownerData) == 16);
static_assert(offsetof(PopupContext, slotCount) == 24);
static_assert(offsetof(PopupContext, slots) == 32);
#endif
