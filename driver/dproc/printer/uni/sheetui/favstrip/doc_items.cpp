// The host core's option items after a favourite replaced the settings in a
// plug-in sheet: the core shows its own paper, orientation, tray, copies,
// N-up, duplex, colour and font items beside our pages, and would otherwise
// keep showing (and printing with) the settings from before the pick.
#include <cstring>

#include "model/device_description.h"
#include "model/option_lists.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "records/paperlist.h"
#include "records/sheet_context.h"
#include "sheetui/favstrip/fav_strip.h"
#include "sheetui/pagekit/draw_items.h"
#include "state/state.h"
#include "stores/dmode/dmode.h"
#include "stores/geometry/sheet_geometry.h"
#include "stores/localize/tables.h"
#include "stores/optitems/opt_items.h"
#include "stores/papers/papers.h"
#include "stores/sheet/sheet.h"
#include "stores/uigeom/uigeom.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/limits/model_limits.h"

namespace {

// The core's items by their public DEVMODE field.
enum : BYTE {
  kPubOrientation = 1,
  kPubCopies = 3,
  kPubDefaultSource = 4,
  kPubPrintQuality = 5,
  kPubTrueType = 8,
  kPubPaper = 9,
  kPubIcmMethod = 10,
  kPubIcmIntent = 11,
  kPubMediaType = 12,
  kPubNup = 16,
};
// Text ids of the core's own choices: portrait, landscape, one page per sheet.
constexpr ULONG_PTR kPortraitText = 64753, kLandscapeText = 64754, kOnePagePerSheet = 64865;
// The N-up item of the oldest hosts, named by a resource id.
constexpr ULONG_PTR kNamedNupItem = 464;
constexpr SHORT kUserPaperId = 256;

void SelectNamed(const PROPSHEETPAGEW* page, BYTE pubId, const OptionRecord* row) {
  WCHAR text[96];
  OptionRowText(row, text, 96);
  Sheet_SelectOptItemParam(page, pubId, reinterpret_cast<ULONG_PTR>(text));
}

void SyncPaper(const PROPSHEETPAGEW* page, const OEMDEV& d, DEVMODEW* dm) {
  if (d.nPaperSize == kUserPaperId) {
    Sheet_SelectLastOptParam(page, kPubPaper);
  } else {
    const PaperList papers = Sheet_PaperList(page, FALSE);
    for (LONG i = 0; i < papers.count; ++i)
      if (papers.entries[i].head.id == d.nPaperSize) {
        SelectNamed(page, kPubPaper, &papers.entries[i].head);
        break;
      }
  }
  if (dm) dm->dmPaperSize = d.nPaperSize;
}

void SyncNup(const PROPSHEETPAGEW* page, const OEMDEV& d) {
  ULONG_PTR parameter = kOnePagePerSheet;
  if (d.bNup)
    for (const NupOptionRow* row = GetNupOptionTable(page, FALSE); row && row->head.keyword[0]; ++row)
      if (row->head.id == d.nNup) {
        if (row->parameter) parameter = row->parameter;
        break;
      }
  Sheet_SelectOptItemParam(page, kPubNup, parameter);
  if (GetOSClass() == 0)
    Sheet_SetNamedOptItemSel(page, kNamedNupItem, oemval::ListedNup(d));
}

}  // namespace

void SyncDocOptionItems(const PROPSHEETPAGEW* page) {
  if (!page || Sheet_IsPropSheetData(page)) return;
  const OEMDEV* oemdev = Sheet_GetOEMDEV(page);
  if (!oemdev) return;
  const OEMDEV& d = *oemdev;
  DEVMODEW* dm = Sheet_GetPublicDevMode(page);
  const DeviceDescription* desc = GetDeviceDescription();

  SyncPaper(page, d, dm);
  Sheet_SelectOptItemParam(page, kPubOrientation, d.nOrientation == DMORIENT_PORTRAIT ? kPortraitText : kLandscapeText);
  if (dm) dm->dmOrientation = d.nOrientation;
  if (const OptionRecord* row = desc ? FindOptionById(desc->MediaTypeList, d.nMediaType) : nullptr) {
    SelectNamed(page, kPubMediaType, row);
    if (dm) dm->dmMediaType = DWORD(d.nMediaType);
  }
  if (const OptionRecord* row = desc ? FindOptionById(desc->InTrayList, d.nDefaultSource) : nullptr)
    SelectNamed(page, kPubDefaultSource, row);
  if (dm) dm->dmDefaultSource = d.nDefaultSource;
  // The overhead-film rule of uncollated copies belongs to our own sheet; a
  // plug-in sheet has none to keep.
  Sheet_SetOptItemSel(page, kPubCopies, d.nCopies);
  Sheet_SetOptItemExtChecked(page, kPubCopies, d.bCollate);
  SyncNup(page, d);
  Sheet_PushDuplex(page, d, PublicDuplex::Declared);
  Sheet_SetOptItemSel(page, kPubIcmMethod, 0);
  Sheet_SetOptItemSel(page, kPubIcmIntent, LONG_PTR(d.ColorICM.nIntent) - 1);
  Sheet_SetOptItemSel(page, kPubTrueType, d.nTTFont ? 1 : 0);
  Sheet_SetOptItemSel(page, kPubPrintQuality, d.byResolution);
}
