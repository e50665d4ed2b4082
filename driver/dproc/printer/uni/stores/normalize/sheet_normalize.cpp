// The normalisation passes over a sheet's settings, and the sheet's paper
// geometry and finishing figure.
#include <cstring>

#include "model/device_description.h"
#include "stores/normalize/normalize.h"
#include "stores/geometry/sheet_geometry.h"
#include "stores/optitems/opt_items.h"
#include "stores/papers/papers.h"
#include "records/oemdev.h"
#include "stores/settings/settings.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/uictl/uictl.h"

namespace {

// Without a working block the pass is not called and the result is FALSE, so a pass started from
// here gets a non-null pointer.
template <typename Pass>
BOOL OnSheet(const PROPSHEETPAGEW* page, Pass pass) {
  OEMDEV* d = Sheet_GetOEMDEV(page);
  return d ? pass(d) : FALSE;
}

}  // namespace

BOOL Sheet_NormBindingEdge(const PROPSHEETPAGEW* page) {
  const DeviceDescription* desc = GetDeviceDescription();
  // UpdateFinishingFigure tests the same field the other way round: a model with BindingEdge set
  // has its binding corrected here, and one without it gets conflict marks there.
  if (!desc || !desc->BindingEdge) return FALSE;
  return OnSheet(page, Norm_BindingEdge);
}
BOOL Sheet_NormPageLayout(const PROPSHEETPAGEW* page) { return OnSheet(page, Norm_PageLayout); }
BOOL Sheet_NormStapleMode(const PROPSHEETPAGEW* page) { return OnSheet(page, Norm_StapleMode); }
BOOL Sheet_NormBookletOrder(const PROPSHEETPAGEW* page) { return OnSheet(page, Norm_BookletOrder); }
BOOL Sheet_NormLayoutMode(const PROPSHEETPAGEW* page) { return OnSheet(page, Norm_LayoutMode); }

BOOL Sheet_FixNupForSpooling(const PROPSHEETPAGEW* page) {
  if (!page || Sheet_IsPropSheetData(page)) return FALSE;
  DocPluginContext* doc = Sheet_GetDocPluginContext(page);
  return doc ? PluginFixNup(doc) : FALSE;
}

BOOL Sheet_FixBookletForSpooling(const PROPSHEETPAGEW* page) {
  if (!page || Sheet_IsPropSheetData(page)) return FALSE;
  DocPluginContext* doc = Sheet_GetDocPluginContext(page);
  return doc ? PluginFixBooklet(doc) : FALSE;
}

BOOL Sheet_NormalizeOEMDEV(const PROPSHEETPAGEW* page, OEMDEV* given) {
  OEMDEV* own = Sheet_GetOEMDEV(page);
  if (!own || !given) return FALSE;
  const bool other = given != own;
  OEMDEV saved;
  std::memcpy(&saved, own, sizeof saved);
  // The passes find their block through the page, so a foreign block takes the place of the
  // sheet's own while they run; `saved` holds the bytes to put back.
  if (other) std::memcpy(own, given, sizeof *own);
  // The spooling fixes may replace the N-up code and the duplex mode, so they come before the
  // passes that judge other fields by such values. With |= each later pass still runs after an
  // earlier one reported a change; || would skip it.
  BOOL changed = Sheet_FixNupForSpooling(page);
  changed |= Sheet_FixBookletForSpooling(page);
  changed |= Sheet_NormBindingEdge(page);
  changed |= Sheet_NormPageLayout(page);
  changed |= Sheet_NormStapleMode(page);
  changed |= Sheet_NormBookletOrder(page);
  changed |= Sheet_NormLayoutMode(page);
  HANDLE printer = Sheet_GetPrinter(page);
  // An invalid handle is passed on as null. What this step changes does not count towards the
  // result.
  ApplyMonoDefaultsForPrinter(own, printer == INVALID_HANDLE_VALUE ? nullptr : printer);
  if (other) {
    // The result has to be copied out before the sheet's block is restored, or the caller would
    // receive the sheet's own settings.
    std::memcpy(given, own, sizeof *given);
    std::memcpy(own, &saved, sizeof *own);
  }
  return changed ? TRUE : FALSE;
}

BOOL GetPaperSizeMicrons(const PROPSHEETPAGEW* page, const void*, const OEMDEV* d, LONG paperId, BOOL output,
                         PaperSize32* size) {
  const PaperList list = Sheet_PaperList(page, output);
  return GetPaperSizeMicronsFromList(&list, d, paperId, output, size);
}

BOOL UpdateFinishingFigure(HWND window, const PROPSHEETPAGEW* page, int controlId) {
  const DeviceDescription* desc = GetDeviceDescription();
  if (!desc || desc->BindingEdge) return TRUE;
  if (const OEMDEV* d = Sheet_GetOEMDEV(page)) MarkFinishingConflicts(desc, *d, controlId);
  InvalidateWindow(window);
  return TRUE;
}
