// Drawing hooks and the escape hook. Their bodies (bit-block transfers, paths,
// brushes, escapes) come with the drawing services; until then a valid record
// only notes that the page received marks, and an invalid one is handed to
// the engine or refused as each hook's contract says.
#include "core/core_internal.h"
#include "hooks/hooks.h"

namespace {
bool MarkPage(SURFOBJ* so) {
  CorePDEV* p = HookRecord(so);
  if (!Core_IsValidPDEV(p)) return false;
  p->pageHasMarks = 1;
  return true;
}
}  // namespace

VLM_EXPORT BOOL DrvBitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* rc,
                          POINTL* ps, POINTL* pm, BRUSHOBJ* bo, POINTL* pb, ROP4 rop) {
  if (!MarkPage(trg)) return EngBitBlt(trg, src, mask, clip, xlo, rc, ps, pm, bo, pb, rop);
  return TRUE;
}
VLM_EXPORT BOOL DrvStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo,
                              COLORADJUSTMENT* ca, POINTL* ht, RECTL* rd, RECTL* rs, POINTL* pm, ULONG mode) {
  if (!MarkPage(dst)) return EngStretchBlt(dst, src, mask, clip, xlo, ca, ht, rd, rs, pm, mode);
  return TRUE;
}
VLM_EXPORT BOOL DrvCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* rd, POINTL* ps) {
  // A copy onto the device surface or from it: either side may carry the record.
  if (!MarkPage(dst) && !MarkPage(src)) return EngCopyBits(dst, src, clip, xlo, rd, ps);
  return TRUE;
}
VLM_EXPORT BOOL DrvGradientFill(SURFOBJ* so, CLIPOBJ* clip, XLATEOBJ* xlo, TRIVERTEX* v, ULONG nv, PVOID mesh,
                                ULONG nm, RECTL* ext, POINTL* org, ULONG mode) {
  if (!MarkPage(so)) return EngGradientFill(so, clip, xlo, v, nv, mesh, nm, ext, org, mode);
  return TRUE;
}
VLM_EXPORT BOOL DrvStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo,
                                 COLORADJUSTMENT* ca, POINTL* ht, RECTL* rd, RECTL* rs, POINTL* pm, ULONG mode,
                                 BRUSHOBJ* bo, ROP4 rop) {
  if (!MarkPage(dst)) return EngStretchBltROP(dst, src, mask, clip, xlo, ca, ht, rd, rs, pm, mode, bo, rop);
  return TRUE;
}
VLM_EXPORT BOOL DrvStrokeAndFillPath(SURFOBJ* so, PATHOBJ* po, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* stroke,
                                     LINEATTRS* la, BRUSHOBJ* fill, POINTL* org, MIX mix, FLONG opts) {
  if (!MarkPage(so)) return EngStrokeAndFillPath(so, po, clip, xo, stroke, la, fill, org, mix, opts);
  return TRUE;
}
VLM_EXPORT BOOL DrvStrokePath(SURFOBJ* so, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  return MarkPage(so) ? TRUE : FALSE;
}
VLM_EXPORT BOOL DrvFillPath(SURFOBJ* so, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
  return MarkPage(so) ? TRUE : FALSE;
}
VLM_EXPORT BOOL DrvLineTo(SURFOBJ* so, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX) {
  return MarkPage(so) ? TRUE : FALSE;
}
VLM_EXPORT BOOL DrvPaint(SURFOBJ* so, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) { return MarkPage(so) ? TRUE : FALSE; }

VLM_EXPORT BOOL DrvRealizeBrush(BRUSHOBJ*, SURFOBJ* target, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
  if (!Core_IsValidPDEV(HookRecord(target))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

VLM_EXPORT ULONG DrvEscape(SURFOBJ* so, ULONG, ULONG, PVOID, ULONG, PVOID) {
  if (!Core_IsValidPDEV(HookRecord(so))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return 0;  // no escape is supported yet
}
