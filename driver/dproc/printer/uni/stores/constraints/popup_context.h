// The print-time popup context: lets a dialog that normally runs inside a
// property sheet run at print time, when there is no sheet. The caller puts a
// `PopupContext` in the dialog's user slot instead of the page context; the
// dialog's accessors take their values from its slots when
// PopupCtx_FromHandle recognises it, and from the sheet otherwise.
#pragma once

#include <vlmplat/windows.h>

#include "records/popup_record.h"

#define POPUP_CONTEXT_TAG 0x504F5050u  // "PPOP" read as a little-endian u32
#define POPUP_KIND_AUTHENTICATION 1     // the print-time authentication popup
#define POPUP_OWNER_WORK_AREA 1         // the owner data is the popup's work area

// Slots of an authentication popup (kind 1).
#define POPUP_SLOT_OEMDEV 0
#define POPUP_SLOT_DEVOPTION 1
#define POPUP_SLOT_PRINTER_HANDLE_ADDRESS 2  // the address of the printer handle
#define POPUP_SLOT_FOURTH_RECORD 3           // what the sheet's UIWorkArea points to in a sheet
#define POPUP_AUTHENTICATION_SLOTS 4

// 1, or 0 (record untouched) when the context is null, the kind is 0, or the
// slot count is 0 or above 10. Clears the record, then sets tag, kind and count.
BOOL PopupCtx_Init(PopupContext* context, LONG kind, DWORD slotCount);
// 1, or 0 when any argument is 0 or null.
BOOL PopupCtx_SetOwner(PopupContext* context, LONG ownerKind, void* ownerData);
// 1, or 0 (slot unchanged) when the context is null, the value is null or the
// index is not below the slot count.
BOOL PopupCtx_SetSlot(PopupContext* context, DWORD index, void* value);
// The slot's value; null when the context is null or the index is not below
// the slot count.
void* PopupCtx_GetSlot(const PopupContext* context, DWORD index);
// The owner data when the context is not null and `ownerKind` is 0 or the
// context's owner kind; else null.
void* PopupCtx_GetOwner(const PopupContext* context, LONG ownerKind);
// `pointer` as a context when it is not null, carries the tag, has a non-zero
// kind and slot count, and `kind` is 0 or its kind; else null. `pointer` is a
// dialog's user slot: a page context or a popup context.
PopupContext* PopupCtx_FromHandle(void* pointer, LONG kind);
