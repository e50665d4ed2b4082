// N-up style sets, poster pages, the N-up option rows and the page-number label.
#include "stores/geometry/sheet_geometry.h"
#include "stores/localize/tables.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "stores/sheet/sheet.h"
#include "stores/uigeom/uigeom.h"
#include "stores/uiquery/ui_query.h"

int Sheet_IsPrintedSheetLandscape(const PROPSHEETPAGEW* page) {
  const OEMDEV* o = Sheet_GetOEMDEV(page);
  return o ? IsPrintedSheetLandscape(o) : 0;
}

int GetNupStyleSet(const OEMDEV* oemdev) {
  if (!oemdev) return -1;
  const int code = oemval::NupCode(*oemdev);
  if (code == oemval::kNup2) return oemdev->nOrientation == DMORIENT_LANDSCAPE ? 1 : 0;
  if (code >= oemval::kNup4 && code <= oemval::kNup16) return 2;
  return -1;
}

int GetPosterPages(const OEMDEV* oemdev) {
  return oemdev ? oemval::PosterSheetsPerSide(oemdev->nNup) : 1;
}

// The strip holds a pair of rows (upright, turned) per picture: 2up to 16up
// in pairs 1-5, the posters in pairs 8-10, and the posters again in pairs
// 11-13. Only the poster rows move: a shift of the other rows by six would
// land 2up-16up on each other's and the posters' pictures.
int NupPictureRow(LONG id, bool portrait, bool laterPosters) {
  using namespace oemval;
  const int turned = portrait ? 0 : 1;
  const int posterShift = laterPosters ? 6 : 0;
  switch (id) {
    case kNup2: return turned + 2;
    case kNup4: return turned + 4;
    case kNup6: return turned + 6;
    case kNup9: return turned + 8;
    case kNup16: return turned + 10;
    case kPoster2x2: return turned + 16 + posterShift;
    case kPoster3x3: return turned + 18 + posterShift;
    case kPoster4x4: return turned + 20 + posterShift;
    default: return 0;
  }
}

const NupOptionRow* GetNupOptionTable(const PROPSHEETPAGEW* page, BOOL noPoster) {
  if (!page) return nullptr;
  // The localisation pass gave these tables their display names.
  const bool oldPlugin = !Sheet_IsPropSheetData(page) && GetOSClass() == 0;
  const char* name = oldPlugin ? (noPoster ? "Nup.NoPoster2" : "Nup.All") : (noPoster ? "Nup.NoPoster" : "Nup");
  const LocalizedTable* table = FindLocalizedTable(name);
  return table ? reinterpret_cast<const NupOptionRow*>(table->rows) : nullptr;
}

DWORD Sheet_GetReserved(const PROPSHEETPAGEW*) { return 0; }

void FormatPageNumberLabel(const OEMDEV* oemdev, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  buffer[0] = 0;
  if (!oemdev) return;
  const auto& p = oemdev->DateTimePageNo;
  const int start = static_cast<int>(p.nPN_StartNum);
  switch (p.bPN_PageNumFormat) {
    case 1: {
      const GlobalText* text = FindGlobalText("DPE_PN_Preview_PageNum");
      VlmFormatW(buffer, static_cast<size_t>(capacity), u"%d/%s", start, text && text->text ? text->text : u"");
      break;
    }
    case 2: VlmFormatW(buffer, static_cast<size_t>(capacity), u"%d", start); break;
    case 3: VlmFormatW(buffer, static_cast<size_t>(capacity), u"-%d-", start); break;
    case 4: VlmFormatW(buffer, static_cast<size_t>(capacity), u"%d-%d", static_cast<int>(p.nPN_ChapterNum), start); break;
    default: VlmFormatW(buffer, static_cast<size_t>(capacity), u"P%d", start); break;
  }
}

void SetPageNumberLabel(HWND dialog, const PROPSHEETPAGEW* page, int controlId) {
  WCHAR label[260];
  FormatPageNumberLabel(Sheet_GetOEMDEV(page), label, 260);
  SetDlgItemTextW(dialog, controlId, label);
}
