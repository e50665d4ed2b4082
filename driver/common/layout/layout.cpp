/*
 * Works out which edge of the printed sheet is bound, and converts between that edge and the
 * application's duplex value in both directions. The page orientation, N-up, booklet and layout
 * settings give the sheet's orientation; that picks the edge automatic binding stands for, and the
 * edge then decides between long-edge and short-edge duplex. MergeDuplex brings an incoming duplex
 * value into an OEMDEV and may rewrite its binding, while PublicDuplex derives the value to report
 * back. Separate helpers resolve the output paper id and compute a fitting zoom. No state is kept
 * between calls.
 */
#include "layout/layout.h"

#include <cstdint>
#include <strings.h>

#include "model/device_description.h"
#include "model/oemdev_model.h"
#include "model/option_lists.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "records/paperlist.h"

namespace layout {

namespace {

// Any value other than 1 counts as landscape and turns into 1.
int Turn(int orientation) { return orientation == 1 ? 2 : 1; }
bool IsCustomOrForm(LONG id) { return IsServerFormId(id) || IsCustomPaperId(id); }
// No N-up, 4-up, 9-up and 16-up keep the pages upright on the sheet.
bool UprightNup(int code) {
  return code == 0 || code == oemval::kNup4 || code == oemval::kNup9 || code == oemval::kNup16;
}
bool FourBindingPositions(const DeviceDescription* desc) { return desc != nullptr && desc->BindingEdge; }

// The application's duplex edge (dmDuplex) seen from the other side of the
// sheet: long-edge and short-edge flips trade places.
int OtherDuplexEdge(int dmDuplex) {
  if (dmDuplex == DMDUP_VERTICAL) return DMDUP_HORIZONTAL;
  if (dmDuplex == DMDUP_HORIZONTAL) return DMDUP_VERTICAL;
  return dmDuplex;
}
// The duplex edge of a page of dmOrientation `o` that lies along the top of
// the page: short-edge flips of a portrait page, long-edge flips of a
// landscape one; and the one that lies along its left edge.
bool DuplexEdgeIsTop(int dmDuplex, int o) {
  return (dmDuplex == DMDUP_HORIZONTAL && o == DMORIENT_PORTRAIT) || (dmDuplex == DMDUP_VERTICAL && o == DMORIENT_LANDSCAPE);
}
bool DuplexEdgeIsLeft(int dmDuplex, int o) {
  return (dmDuplex == DMDUP_HORIZONTAL && o == DMORIENT_LANDSCAPE) || (dmDuplex == DMDUP_VERTICAL && o == DMORIENT_PORTRAIT);
}

// Left, right and top say nothing about edge length on their own, so the binding code is judged
// together with the orientation of the same printed sheet.
bool IsLongEdgeBinding(const DeviceDescription* desc, int pageOrientation, const OEMDEV& d) {
  const int s = PrintedSheetOrientation(desc, pageOrientation, d);
  return BindsLongEdge(EffectiveBinding(desc, pageOrientation, d), s);
}

}  // namespace

bool BindsLongEdge(int e, int s) {
  if ((e >= oemval::kBindLongEdgeLeft && e <= oemval::kBindLongEdgeBottom) || e == oemval::kBindSheetLongEdge ||
      e == oemval::kBindLongEdge)
    return true;
  if (e == oemval::kBindLeft || e == oemval::kBindRight) return s == 1;
  if (e == oemval::kBindTop) return s != 1;
  return false;
}

LONG DoubleSizePaperId(const DeviceDescription* desc, LONG id) {
  if (IsCustomOrForm(id) || id == DMPAPER_USER) return id;
  // desc is dereferenced below only after a row was found through it.
  const PaperRow* paper = FindPaperRow(desc, id);
  if (!paper) return 0;
  for (const OptionRecord* r = desc->PaperSizeList; r && r->keyword[0]; r = NextOptionRow(r)) {
    const auto* row = reinterpret_cast<const PaperRow*>(r);
    // The stored name may fill its field without a terminator; the copy is one byte longer and
    // zeroed, so strcasecmp always finds an end.
    char extra[sizeof row->extraName + 1] = {};
    for (size_t i = 0; i < sizeof row->extraName; ++i) extra[i] = row->extraName[i];
    if (row->extraComplete && strcasecmp(extra, paper->head.keyword) == 0) return row->head.id;
  }
  return 0;
}

LONG ResolveOutPaperId(const DeviceDescription* desc, LONG paperId, LONG outId) {
  if (outId == kOutPaperDoubleSize) {
    const LONG doubled = DoubleSizePaperId(desc, paperId);
    return doubled ? doubled : paperId;
  }
  if (outId == kOutPaperSameAsInput || outId == kOutPaperAuto) return paperId;
  return outId;
}

// Driver booklet is decided before the N-up code is looked at, and an unrecognised N-up code
// returns the page orientation untouched, even with bLayout set.
int PrintedSheetOrientation(const DeviceDescription* desc, int o, const OEMDEV& d) {
  if (oemval::IsDriverBooklet(desc, d)) return Turn(o);
  const int n = oemval::NupCode(d);
  int r;
  if (oemval::IsSidewaysNup(n))
    r = Turn(o);
  else if (UprightNup(n))
    r = o == 1 ? 1 : 2;
  else
    return o;
  // A portrait page printed 2-up gives 2; with bLayout set, this second turn brings it back to 1.
  if (d.bLayout && !oemval::IsPoster(d)) r = Turn(r);
  return r;
}

// Looks only at the N-up code and nOrientation. Booklet and bLayout play no part, so the answer
// can differ from PrintedSheetOrientation.
int IsPrintedSheetLandscape(const OEMDEV& d) {
  const int n = oemval::NupCode(d);
  const bool portrait = d.nOrientation == DMORIENT_PORTRAIT;
  if (UprightNup(n)) return portrait ? 0 : 1;
  if (oemval::IsSidewaysNup(n)) return portrait ? 1 : 0;
  return -1;
}

int AutoBindingEdge(const DeviceDescription* desc, LONG paperId, int s, const OEMDEV& d) {
  // Forms and custom papers have no row of their own here; they share the DMPAPER_USER row and its
  // short-edge flag.
  if (IsCustomOrForm(paperId)) paperId = DMPAPER_USER;
  // Device booklet is settled before the paper row is read, so the short-edge flag has no
  // influence on it.
  if (oemval::IsDeviceBooklet(desc, d)) return s == 1 ? oemval::kBindLeft : oemval::kBindTop;
  const PaperRow* row = FindPaperRow(desc, static_cast<SHORT>(paperId));
  if (!row) return oemval::kBindLeft;
  // The paper row's short-edge flag puts automatic binding on the short edge.
  if (row->valueP != 0) return s == 1 ? oemval::kBindTop : oemval::kBindLeft;
  return s == 1 ? oemval::kBindLeft : oemval::kBindTop;
}

int EffectiveBinding(const DeviceDescription* desc, int o, const OEMDEV& d) {
  // Under driver booklet the stored nBinding is ignored. The paper looked up is the one that comes
  // out, because that is the sheet being bound.
  if (d.nBinding == oemval::kBindAuto || oemval::IsDriverBooklet(desc, d)) {
    const int s = PrintedSheetOrientation(desc, o, d);
    return AutoBindingEdge(desc, ResolveOutPaperId(desc, d.nPaperSize, d.nOutPaperSize), s, d);
  }
  return d.nBinding;
}

bool IsDuplexLongEdge(const DeviceDescription* desc, int o, const OEMDEV& d) {
  return d.nDuplex == oemval::kDuplexTwoSided && IsLongEdgeBinding(desc, o, d);
}

// For a two-sided job exactly one of this and IsDuplexLongEdge holds, since every code that is not
// long-edge counts as short-edge; for other jobs neither does.
bool IsDuplexShortEdge(const DeviceDescription* desc, int o, const OEMDEV& d) {
  return d.nDuplex == oemval::kDuplexTwoSided && !IsLongEdgeBinding(desc, o, d);
}

// plain == portrait is true when the sheet comes out portrait: upright N-up of a portrait page or
// sideways N-up of a landscape one. A portrait page printed 2-up with DMDUP_VERTICAL therefore
// gets kBindLongEdgeTop. Simplex leaves the binding alone.
bool CoupleFourPositionBinding(OEMDEV& d, int duplex) {
  const int n = oemval::NupCode(d);
  const bool portrait = d.nOrientation == DMORIENT_PORTRAIT;
  const bool plain = UprightNup(n);
  const bool turned = oemval::IsSidewaysNup(n);
  if (!plain && !turned) return false;
  int first;
  if (duplex == DMDUP_VERTICAL)
    first = (plain == portrait) ? oemval::kBindLongEdgeLeft : oemval::kBindLongEdgeTop;
  else if (duplex == DMDUP_HORIZONTAL)
    first = (plain == portrait) ? oemval::kBindShortEdgeTop : oemval::kBindShortEdgeLeft;
  else
    return false;
  // Either code of the pair already satisfies the duplex edge, so the user's choice between the
  // two is kept.
  if (d.nBinding == first || d.nBinding == first + 1) return false;
  d.nBinding = static_cast<BYTE>(first);
  return true;
}

// Example: a portrait job without N-up or layout, on paper without the short-edge flag, binds
// left. DMDUP_HORIZONTAL on a portrait page asks for the top, so nBinding becomes kBindTop;
// DMDUP_VERTICAL already agrees and the binding stays automatic.
bool CoupleAutoBinding(const DeviceDescription* desc, OEMDEV& d, int x, int o) {
  if (d.nBinding != oemval::kBindAuto) return false;
  const int s = PrintedSheetOrientation(desc, d.nOrientation, d);
  const int edge = AutoBindingEdge(desc, ResolveOutPaperId(desc, d.nPaperSize, d.nOutPaperSize), s, d);
  const int n = oemval::NupCode(d);
  bool ruleA;
  if (!d.bNup || n == oemval::kNup4 || n == oemval::kNup9 || n == oemval::kNup16)
    ruleA = true;
  else if (oemval::IsSidewaysNup(n))
    ruleA = false;
  else
    return false;
  // The two-page layout turns the sheet once more, which reverses whether the application's edge
  // must be swapped.
  if (d.bLayout) ruleA = !ruleA;
  if (!ruleA) x = OtherDuplexEdge(x);
  int nb = oemval::kBindAuto;
  if (DuplexEdgeIsTop(x, o) && edge == oemval::kBindLeft) nb = oemval::kBindTop;
  if (DuplexEdgeIsLeft(x, o) && edge == oemval::kBindTop) nb = oemval::kBindLeft;
  if (nb == oemval::kBindAuto) return false;
  d.nBinding = static_cast<BYTE>(nb);
  return true;
}

// The coupling reads the N-up, layout, orientation and paper settings in d, so these must hold
// their final values before this call.
void MergeDuplex(const DeviceDescription* desc, OEMDEV& d, SHORT dmDuplex, SHORT dmOrientation) {
  const int duplex = (dmDuplex == DMDUP_VERTICAL || dmDuplex == DMDUP_HORIZONTAL) ? dmDuplex : DMDUP_SIMPLEX;
  if (oemval::IsBooklet(d)) return;
  d.nDuplex = static_cast<BYTE>(duplex == DMDUP_SIMPLEX ? oemval::kDuplexOneSided : oemval::kDuplexTwoSided);
  if (FourBindingPositions(desc))
    CoupleFourPositionBinding(d, duplex);
  else if (duplex != DMDUP_SIMPLEX)
    CoupleAutoBinding(desc, d, duplex, dmOrientation);
}

LONG FitPercent(LONG inW, LONG inL, LONG outW, LONG outL) {
  if (inW <= 0 || inL <= 0) return 100;
  auto percent = [](LONG out, LONG in) {
    // The product is formed in 64 bits because a LONG times 100 can overflow. Fitting 2100 x 2970
    // into 1480 x 2100 gives 70 by width and 71 by length, so the result is 70.
    const int64_t p = static_cast<int64_t>(out) * 100;
    return static_cast<LONG>((p >= 0 ? p + in / 2 : p - in / 2) / in);
  };
  const LONG byWidth = percent(outW, inW), byLength = percent(outL, inL);
  return byWidth < byLength ? byWidth : byLength;
}

SHORT PublicDuplex(const DeviceDescription* desc, const OEMDEV& d, bool excelRule, SHORT current) {
  if (excelRule) return d.dwAppMajorVersion >= 14 ? DMDUP_SIMPLEX : current;
  const int o = d.nOrientation;
  if (FourBindingPositions(desc)) {
    if (IsDuplexLongEdge(desc, o, d) || oemval::IsBooklet(d)) return DMDUP_VERTICAL;
    if (IsDuplexShortEdge(desc, o, d)) return DMDUP_HORIZONTAL;
    return DMDUP_SIMPLEX;
  }
  // This test comes before the booklet test, so a one-sided booklet reports simplex here, while
  // the branch for four binding positions reports DMDUP_VERTICAL.
  if (d.nDuplex == oemval::kDuplexOneSided) return DMDUP_SIMPLEX;
  if (oemval::IsBooklet(d) || d.bMusenToji) return DMDUP_VERTICAL;
  if (IsDuplexLongEdge(desc, o, d)) return DMDUP_VERTICAL;
  if (IsDuplexShortEdge(desc, o, d)) return DMDUP_HORIZONTAL;
  // Reached when nDuplex is neither one-sided nor two-sided and no booklet or bMusenToji setting
  // applies.
  return current;
}

}  // namespace layout
