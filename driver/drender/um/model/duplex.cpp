// Duplex and binding rules of the DEVMODE merge: the binding position that
// follows an application's duplex choice, and the public dmDuplex that
// mirrors the job settings. The UI procedure library applies the same rules
// to the DEVMODEs it merges.
#include <strings.h>

#include "model/model.h"
#include "model/option_lists.h"
#include "records/paperlist.h"

namespace {

constexpr BYTE kBindAuto = 14, kBindLeft = 15, kBindTop = 17;
constexpr LONG kOutSameAsPaper = 356, kOutAuto = 357, kOutDoubleSize = 358;

int Turn(int orientation) { return orientation == 1 ? 2 : 1; }
bool IsBooklet(const OEMDEV& o) { return o.nDuplex == 3 || o.nDuplex == 4; }
bool IsPoster(const OEMDEV& o) { return o.bNup && o.nNup >= 7 && o.nNup <= 9; }

// The paper twice as large as paper `id` (the first complete row whose extra
// name is this paper's keyword); forms, custom papers and 256 stay; 0 when none.
LONG DoubleSizePaper(const DeviceDescription* d, LONG id) {
  if (IsServerFormId(id) || IsCustomPaperId(id) || id == DMPAPER_USER) return id;
  const PaperRow* paper = Model_FindPaperRow(d, id);
  if (paper == nullptr) return 0;
  for (const OptionRecord* r = d->PaperSizeList; r != nullptr && r->keyword[0] != 0; r = NextOptionRow(r)) {
    const auto* row = reinterpret_cast<const PaperRow*>(r);
    char extra[sizeof row->extraName + 1] = {};
    for (size_t i = 0; i < sizeof row->extraName; ++i) extra[i] = row->extraName[i];
    if (row->extraComplete && strcasecmp(extra, paper->head.keyword) == 0) return row->head.id;
  }
  return 0;
}

bool LongEdgeBinding(const DeviceDescription* d, int pageOrientation, const OEMDEV& o) {
  const int s = Model_PrintedSheetOrientation(d, pageOrientation, o);
  int e = o.nBinding;
  if (o.nBinding == kBindAuto || (d != nullptr && d->BookletPrint && IsBooklet(o)))
    e = Model_AutoBindingEdge(d, Model_ResolveOutPaperId(d, o.nPaperSize, o.nOutPaperSize), s, o);
  if ((e >= 0 && e <= 3) || e == 10 || e == 12) return true;
  if (e == kBindLeft || e == kBindLeft + 1) return s == 1;
  if (e == kBindTop) return s != 1;
  return false;
}

// Four binding positions: the pairs {0,1}, {2,3}, {4,5}, {6,7} count as one edge.
void CoupleFourPositions(OEMDEV& o, int duplex) {
  const int n = Model_GetNupCode(o);
  const bool portrait = o.nOrientation == 1;
  const bool plain = n == 0 || n == 2 || n == 4 || n == 5;
  const bool turned = n == 1 || n == 3;
  if (!plain && !turned) return;
  int first;
  if (duplex == 2) first = plain == portrait ? 0 : 2;
  else if (duplex == 3) first = plain == portrait ? 6 : 4;
  else return;
  if (o.nBinding == first || o.nBinding == first + 1) return;
  o.nBinding = static_cast<BYTE>(first);
}

// Automatic binding: the edge that automatic binding stands for is made
// explicit when the application's duplex edge asks for the other one.
void CoupleAutoBinding(const DeviceDescription* d, OEMDEV& o, int x, int incomingOrientation) {
  if (o.nBinding != kBindAuto) return;
  const int s = Model_PrintedSheetOrientation(d, o.nOrientation, o);
  const int edge = Model_AutoBindingEdge(d, Model_ResolveOutPaperId(d, o.nPaperSize, o.nOutPaperSize), s, o);
  int n = o.nNup;
  if (n >= 7 && n <= 9) n = 0;
  bool ruleA;
  if (!o.bNup || n == 2 || n == 4 || n == 5) ruleA = true;
  else if (n == 1 || n == 3) ruleA = false;
  else return;
  if (o.bLayout) ruleA = !ruleA;
  if (!ruleA) x = x == 2 ? 3 : x == 3 ? 2 : x;
  const int oi = incomingOrientation;
  if (((x == 3 && oi == 1) || (x == 2 && oi == 2)) && edge == kBindLeft) o.nBinding = kBindTop;
  else if (((x == 3 && oi == 2) || (x == 2 && oi == 1)) && edge == kBindTop) o.nBinding = kBindLeft;
}

}  // namespace

LONG Model_ResolveOutPaperId(const DeviceDescription* d, LONG paperId, LONG outId) {
  if (outId == kOutDoubleSize) {
    const LONG doubled = DoubleSizePaper(d, paperId);
    return doubled != 0 ? doubled : paperId;
  }
  if (outId == kOutSameAsPaper || outId == kOutAuto) return paperId;
  return outId;
}

int Model_PrintedSheetOrientation(const DeviceDescription* d, int o, const OEMDEV& job) {
  if (IsBooklet(job) && d != nullptr && d->BookletPrint) return Turn(o);
  const LONG n = Model_GetNupCode(job);
  int r;
  if (n == 1 || n == 3) r = Turn(o);
  else if (n == 0 || n == 2 || n == 4 || n == 5) r = o == 1 ? 1 : 2;
  else return o;
  if (job.bLayout && !IsPoster(job)) r = Turn(r);
  return r;
}

int Model_AutoBindingEdge(const DeviceDescription* d, LONG paperId, int sheetOrientation, const OEMDEV& o) {
  if (IsServerFormId(paperId) || IsCustomPaperId(paperId)) paperId = DMPAPER_USER;
  if (IsBooklet(o) && (d == nullptr || !d->BookletPrint)) return sheetOrientation == 1 ? kBindLeft : kBindTop;
  const PaperRow* row = Model_FindPaperRow(d, static_cast<SHORT>(paperId));
  if (row == nullptr) return kBindLeft;
  // The paper row's short-edge flag puts automatic binding on the short edge.
  if (row->valueP != 0) return sheetOrientation == 1 ? kBindTop : kBindLeft;
  return sheetOrientation == 1 ? kBindLeft : kBindTop;
}

void Model_MergeDuplex(const DeviceDescription* d, OEMDEV& o, SHORT dmDuplex, SHORT dmOrientation) {
  const int duplex = (dmDuplex == DMDUP_VERTICAL || dmDuplex == DMDUP_HORIZONTAL) ? dmDuplex : 1;
  if (IsBooklet(o)) return;
  o.nDuplex = static_cast<BYTE>(duplex == 1 ? 1 : 2);
  if (d != nullptr && d->BindingEdge) CoupleFourPositions(o, duplex);
  else if (duplex != 1) CoupleAutoBinding(d, o, duplex, dmOrientation);
}

SHORT Model_PublicDuplex(const DeviceDescription* d, const OEMDEV& o, SHORT current) {
  const int orientation = o.nOrientation;
  const bool longEdge = o.nDuplex == 2 && LongEdgeBinding(d, orientation, o);
  const bool shortEdge = o.nDuplex == 2 && !longEdge;
  if (d != nullptr && d->BindingEdge) {
    if (longEdge || IsBooklet(o)) return DMDUP_VERTICAL;
    return shortEdge ? DMDUP_HORIZONTAL : DMDUP_SIMPLEX;
  }
  if (o.nDuplex == 1) return DMDUP_SIMPLEX;
  if (IsBooklet(o) || o.bMusenToji) return DMDUP_VERTICAL;
  if (longEdge) return DMDUP_VERTICAL;
  if (shortEdge) return DMDUP_HORIZONTAL;
  return current;
}
