// The check every hook makes before it trusts the record GDI hands it.
#include "pdev/core_internal.h"

BOOL Core_IsValidPDEV(const void* p) {
  if (p == nullptr) return FALSE;
  const auto* r = static_cast<const CorePDEVImage*>(p);
  return r->tag == kCorePDEVTag && r->size == kCorePDEVSize && r->guard == kCorePDEVTag;
}
