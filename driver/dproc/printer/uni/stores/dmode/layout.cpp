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

bool NormBindingEdge(const DeviceDescription& desc, OEMDEV& d) {
  int b = d.nBinding, nb = b;
  if (desc.BindingEdge) {
    int s = IsPrintedSheetLandscape(d);
    if (s == 0) {
      static const int kPortrait[8] = {0, 1, 0, 1, 6, 7, 6, 7};
      nb = b >= 8 ? 0 : kPortrait[b];
    } else if (s == 1) {
      static const int kLandscape[8] = {2, 3, 2, 3, 4, 5, 4, 5};
      nb = b >= 8 ? 2 : kLandscape[b];
    }
  } else if (b < kBindAuto || b > kBindTop) {
    nb = kBindAuto;
  }
  if (nb == b) return false;
  d.nBinding = static_cast<BYTE>(nb);
  return true;
}

bool NormPageLayout(OEMDEV& d) {
  int n = oemval::NupCode(d);
  int set = n == 1 ? (d.nOrientation == DMORIENT_PORTRAIT ? 0 : 1) : (n >= 2 && n <= 5) ? 2 : -1;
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
  bool portrait = d.nOrientation == DMORIENT_PORTRAIT;
  int v = d.nBookletOrder, nv;
  switch (v) {
    case 1: nv = portrait ? 1 : 3; break;
    case 2: nv = portrait ? 2 : 4; break;
    case 3: nv = portrait ? 1 : 3; break;
    case 4: nv = portrait ? 2 : 4; break;
    default: nv = portrait ? 1 : 3; break;
  }
  if (nv == v) return false;
  d.nBookletOrder = static_cast<BYTE>(nv);
  return true;
}

bool NormLayoutMode(const DeviceDescription& desc, OEMDEV& d) {
  bool portraitSheet = PrintedSheetOrientation(desc, d.nOrientation, d) == 1;
  int v = d.nLayoutMode, nv = v;
  // The turned repeat of the other sheet orientation becomes its counterpart.
  const int pairStep = oemval::kLayoutRepeatUp - oemval::kLayoutRepeatLeft;
  if (portraitSheet && oemval::IsLandscapeSheetRepeat(v)) nv = v + pairStep;
  if (!portraitSheet && oemval::IsPortraitSheetRepeat(v)) nv = v - pairStep;
  if (nv == v) return false;
  d.nLayoutMode = static_cast<BYTE>(nv);
  return true;
}

LONG FitScale(const DeviceDescription& desc, const OEMDEV& d) {
  SizeAndMargins in = {}, out = {};
  if (!PaperSizeAndMargins(desc, d, d.nPaperSize, false, in)) return 100;
  LONG outId = d.nOutPaperSize;
  if (outId == layout::kOutPaperSameAsInput || outId == layout::kOutPaperAuto) {
    if (!BookletPagePaper(desc, d, out)) return 100;
  } else if (outId == layout::kOutPaperDoubleSize) {
    return 100;
  } else if (!BookletPagePaper(desc, d, out) && !PaperSizeAndMargins(desc, d, outId, true, out)) {
    return 100;
  }
  LONG iw = in.width - in.margins[0] - in.margins[2], il = in.length - in.margins[1] - in.margins[3];
  LONG ow = out.width - out.margins[0] - out.margins[2], ol = out.length - out.margins[1] - out.margins[3];
  return layout::FitPercent(iw, il, ow, ol);
}

}  // namespace dmode
