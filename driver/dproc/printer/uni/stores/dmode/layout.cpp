/*
 * Finds paper sizes and margins for a document block, brings its layout fields into agreement with
 * orientation and N-up, and computes the automatic zoom. The four normalising passes change one
 * field each and report whether it changed; a value that already fits is kept. FitScale builds on
 * the paper lookup, preferring the booklet page where there is one, and falls back to 100 percent
 * when a size cannot be found. All state lies in the model record and the block passed in, so the
 * results depend on which block fields the caller has already updated.
 */
#include "stores/dmode/layout.h"

#include "layout/layout.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "stores/papers/papers.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"

namespace dmode {

namespace {

bool IsCustomOrForm(LONG id) { return IsServerFormId(id) || IsCustomPaperId(id); }

void UserMargins(const DeviceDescription& desc, SizeAndMargins& out) {
  for (int i = 0; i < 4; ++i) out.margins[i] = desc.UserPaperMargins[i];
}

}  // namespace

// Forms and custom papers are tested first because their sizes live in the block, not in the
// model's table. When the result is false, out has not been written.
bool PaperSizeAndMargins(const DeviceDescription& desc, const OEMDEV& d, LONG id, bool output, SizeAndMargins& out) {
  if (IsCustomOrForm(id)) {
    OemSizeS size = output ? d.sizOutPaper : d.sizServerPaper;
    out.width = size.cx;
    out.length = size.cy;
    UserMargins(desc, out);
    return true;
  }
  if (id == 256) {
    OemSizeS size = output ? d.sizOutUserDefPaperMM : d.sizInUserDefPaperMM;
    out.width = size.cx;
    out.length = size.cy;
    UserMargins(desc, out);
    return true;
  }
  const PaperRow* row = FindPaperRow(&desc, id);
  if (!row) return false;
  out.width = row->width;
  out.length = row->length;
  for (int i = 0; i < 4; ++i) out.margins[i] = row->margins[i];
  return true;
}

namespace {

// The paper of one page of a layout or device booklet job; false when that
// does not apply or the paper has no half-size page.
bool BookletPagePaper(const DeviceDescription& desc, const OEMDEV& d, SizeAndMargins& out) {
  BookletPageRecord page;
  if (!GetBookletPagePaper(&desc, &d, nullptr, nullptr, &page, nullptr)) return false;
  out.width = page.width;
  out.length = page.length;
  for (int i = 0; i < 4; ++i) out.margins[i] = page.margins[i];
  return true;
}

}  // namespace

// Models with BindingEdge use four-position codes, which depend on how the printed sheet lies; for
// the others, any code outside their own set becomes automatic.
bool NormBindingEdge(const DeviceDescription& desc, OEMDEV& d) {
  int b = d.nBinding, nb = b;
  if (desc.BindingEdge) {
    int s = IsPrintedSheetLandscape(d);
    // An edge the printed sheet's orientation does not offer becomes the
    // one in the same place of the sheet's pair; codes of the other models
    // become the sheet's first long edge.
    using namespace oemval;
    if (s == 0) {
      static const int kPortrait[8] = {kBindLongEdgeLeft,  kBindLongEdgeRight,  kBindLongEdgeLeft,  kBindLongEdgeRight,
                                       kBindShortEdgeTop,  kBindShortEdgeBottom, kBindShortEdgeTop, kBindShortEdgeBottom};
      // The old code is the index, so the range test has to come before the lookup. Codes 0 and 2
      // both give the left long edge here, code 4 the top short edge.
      nb = IsFourPositionBindingCode(b) ? kPortrait[b] : kBindLongEdgeLeft;
    } else if (s == 1) {
      static const int kLandscape[8] = {kBindLongEdgeTop,   kBindLongEdgeBottom,  kBindLongEdgeTop,   kBindLongEdgeBottom,
                                        kBindShortEdgeLeft, kBindShortEdgeRight,  kBindShortEdgeLeft, kBindShortEdgeRight};
      nb = IsFourPositionBindingCode(b) ? kLandscape[b] : kBindLongEdgeTop;
    }
  } else if (!oemval::IsBindingEdgeMfpCode(b)) {
    nb = oemval::kBindAuto;
  }
  if (nb == b) return false;
  d.nBinding = static_cast<BYTE>(nb);
  return true;
}

bool NormPageLayout(OEMDEV& d) {
  int n = oemval::NupCode(d);
  // Set 0 is 2-up on portrait pages, set 1 is 2-up on landscape pages and set 2 is 4-up to 16-up.
  // With -1 the stored layout is not used for a choice and stays as it is.
  int set = n == oemval::kNup2 ? (d.nOrientation == DMORIENT_PORTRAIT ? 0 : 1)
            : (n >= oemval::kNup4 && n <= oemval::kNup16) ? 2 : -1;
  // The 2-up orders come in pairs two apart, so a change of orientation keeps the direction: 3
  // becomes 1 for portrait and 1 becomes 3 for landscape. Values outside both pairs fall to the
  // first of the set, 0 or 2; for set 2 the fallback is 4.
  int v = d.nPageLayout, nv = v;
  if (set == 0)
    nv = (v == 0 || v == 1) ? v : v == 3 ? 1 : 0;
  else if (set == 1)
    nv = (v == 2 || v == 3) ? v : v == 1 ? 3 : 2;
  else if (set == 2)
    nv = (v >= 4 && v <= 7) ? v : 4;
  if (nv == v) return false;
  d.nPageLayout = static_cast<BYTE>(nv);
  return true;
}

bool NormBookletOrder(OEMDEV& d) {
  using namespace oemval;
  bool portrait = d.nOrientation == DMORIENT_PORTRAIT;
  int v = d.nBookletOrder;
  // Right and bottom keep their side of the pair; everything else opens at
  // the left or the top.
  bool second = v == kBookletRight || v == kBookletBottom;
  int nv = second ? (portrait ? kBookletRight : kBookletBottom) : (portrait ? kBookletLeft : kBookletTop);
  if (nv == v) return false;
  d.nBookletOrder = static_cast<BYTE>(nv);
  return true;
}

bool NormLayoutMode(const DeviceDescription& desc, OEMDEV& d) {
  bool portraitSheet = PrintedSheetOrientation(desc, d.nOrientation, d) == 1;
  int v = d.nLayoutMode, nv = v;
  // The turned repeat of the other sheet orientation becomes its counterpart.
  const int pairStep = oemval::kLayoutRepeatUp - oemval::kLayoutRepeatLeft;
  // Both tests look at the old value v, so a value moved by one line is not moved back by the
  // other.
  if (portraitSheet && oemval::IsLandscapeSheetRepeat(v)) nv = v + pairStep;
  if (!portraitSheet && oemval::IsPortraitSheetRepeat(v)) nv = v - pairStep;
  if (nv == v) return false;
  d.nLayoutMode = static_cast<BYTE>(nv);
  return true;
}

// Reads the paper ids and sizes from the block, so they have to be up to date before the call.
LONG FitScale(const DeviceDescription& desc, const OEMDEV& d) {
  SizeAndMargins in = {}, out = {};
  if (!PaperSizeAndMargins(desc, d, d.nPaperSize, false, in)) return 100;
  LONG outId = d.nOutPaperSize;
  if (outId == layout::kOutPaperSameAsInput || outId == layout::kOutPaperAuto) {
    // With the output paper the same as the input there is nothing to scale, unless the booklet
    // page is smaller than the sheet.
    if (!BookletPagePaper(desc, d, out)) return 100;
  } else if (outId == layout::kOutPaperDoubleSize) {
    return 100;
  } else if (!BookletPagePaper(desc, d, out) && !PaperSizeAndMargins(desc, d, outId, true, out)) {
    return 100;
  }
  // Margins 0 and 2 are left and right, 1 and 3 top and bottom. A 2100 by 2970 paper with margins
  // of 50 on each side leaves 2000 by 2870.
  LONG iw = in.width - in.margins[0] - in.margins[2], il = in.length - in.margins[1] - in.margins[3];
  LONG ow = out.width - out.margins[0] - out.margins[2], ol = out.length - out.margins[1] - out.margins[3];
  return layout::FitPercent(iw, il, ow, ol);
}

}  // namespace dmode
