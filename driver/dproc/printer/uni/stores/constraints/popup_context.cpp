// The print-time popup context.
#include "popup_context.h"

#include <cstring>

BOOL PopupCtx_Init(PopupContext* context, LONG kind, DWORD slotCount) {
  if (!context || kind == 0 || slotCount == 0 || slotCount > POPUP_CONTEXT_MAX_SLOTS) return 0;
  std::memset(context, 0, sizeof *context);
  context->tag = POPUP_CONTEXT_TAG;
  context->kind = kind;
  context->slotCount = slotCount;
  return 1;
}

BOOL PopupCtx_SetOwner(PopupContext* context, LONG ownerKind, void* ownerData) {
  if (!context || ownerKind == 0 || !ownerData) return 0;
  context->ownerKind = ownerKind;
  context->ownerData = ownerData;
  return 1;
}

// A slot count above 10 can only come from a record that is not a context of
// ours; the slot array bounds every index whatever the record says.
static bool SlotInUse(const PopupContext* context, DWORD index) {
  return index < context->slotCount && index < POPUP_CONTEXT_MAX_SLOTS;
}

BOOL PopupCtx_SetSlot(PopupContext* context, DWORD index, void* value) {
  if (!context || !value || !SlotInUse(context, index)) return 0;
  context->slots[index] = value;
  return 1;
}

void* PopupCtx_GetSlot(const PopupContext* context, DWORD index) {
  if (!context || !SlotInUse(context, index)) return nullptr;
  return context->slots[index];
}

void* PopupCtx_GetOwner(const PopupContext* context, LONG ownerKind) {
  if (!context) return nullptr;
  if (ownerKind != 0 && ownerKind != context->ownerKind) return nullptr;
  return context->ownerData;
}

PopupContext* PopupCtx_FromHandle(void* pointer, LONG kind) {
  if (!pointer) return nullptr;
  auto* context = static_cast<PopupContext*>(pointer);
  // The tag first: a page context ends the test there.
  if (context->tag != POPUP_CONTEXT_TAG) return nullptr;
  if (context->kind == 0 || context->slotCount == 0) return nullptr;
  if (kind != 0 && kind != context->kind) return nullptr;
  return context;
}
