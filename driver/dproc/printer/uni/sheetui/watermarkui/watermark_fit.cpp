#include "sheetui/watermarkui/watermark_fit.h"

#include <cstring>

#include "model/device_description.h"
#include "model/option_lists.h"
#include "records/sheet_context.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/pagekit/page_def.h"
#include "state/state.h"
#include "stores/sheet/sheet.h"
#include "stores/uigeom/uigeom.h"
#include "uikit/hostquery/host_queries.h"

namespace {

const OptionRecord* NextRow(const OptionRecord* row) {
  return row->rowSize >= sizeof(OptionRecord)
             ? reinterpret_cast<const OptionRecord*>(reinterpret_cast<const BYTE*>(row) + row->rowSize)
             : nullptr;
}

}  // namespace

BOOL FitWatermarkSizes(const PROPSHEETPAGEW* page, const OEMDEV& d, const OemWmkInfo& wmk, LONG* noteDpi, WORD* noteSize) {
  const DeviceDescription* desc = GetDeviceDescription();
  UIWorkArea* work = Sheet_GetWorkArea(page);
  if (!desc || !work) return FALSE;
  // The settings are packed: their texts are copied out before use.
  WCHAR text[129];
  std::memcpy(text, wmk.szWmkStr, sizeof text);
  text[128] = 0;
  WCHAR face[32];
  std::memcpy(face, wmk.szFontName, sizeof face);
  face[31] = 0;
  HDC dc = GetDC(nullptr);
  if (!dc) return FALSE;
  LOGFONTW found{};
  const bool italic = wmk.nStyle == 2 || wmk.nStyle == 4;
  if (!FindFontFace(dc, nullptr, face, italic, &found)) {
    ReleaseDC(nullptr, dc);
    return FALSE;
  }
  const bool boldStyle = wmk.nStyle == 3 || wmk.nStyle == 4;
  const LONG width = LONG(d.sizPaper.cx) - d.rcMargin.left - d.rcMargin.right;
  const LONG height = LONG(d.sizPaper.cy) - d.rcMargin.top - d.rcMargin.bottom;
  const POINT at{width / 2 + wmk.ptWmkPos.x * (width / 2) / 100, height / 2 - wmk.ptWmkPos.y * (height / 2) / 100};
  const POINT offsets{wmk.ptWmkPos.x, wmk.ptWmkPos.y};
  const SIZE area{width, height};
  // The work area keeps one size per resolution row, 32 at most: later rows
  // are not fitted.
  constexpr int kRows = int(sizeof work->wWmkSizeByReso / sizeof work->wWmkSizeByReso[0]);
  int rows = 0;
  bool ended = false;
  for (const OptionRecord* row = desc->ResolutionList; row && row->keyword[0] && rows < kRows && !ended;
       row = NextRow(row), ++rows) {
    const SHORT dpiV = row->rowSize == sizeof(ResolutionRow) ? reinterpret_cast<const ResolutionRow*>(row)->resolutionV
                                                             : d.nResoV;
    WORD size = wmk.wSize ? wmk.wSize : 1;
    for (;;) {
      LOGFONTW font = found;
      font.lfHeight = -MulDiv(size, dpiV, 72);
      font.lfEscapement = font.lfOrientation = wmk.nAngle * 10;
      font.lfItalic = italic;
      if (boldStyle) {
        // A face without a bold of its own is drawn emboldened by the
        // watermark code; the fit measures it at regular weight then.
        OUTLINETEXTMETRICW regular{}, bold{};
        regular.otmSize = bold.otmSize = sizeof regular;
        bool differ = false;
        if (HFONT f = CreateFontIndirectW(&font)) {
          HGDIOBJ old = SelectObject(dc, f);
          if (old) {
            GetOutlineTextMetricsW(dc, sizeof regular, &regular);
            LOGFONTW heavy = font;
            heavy.lfWeight = FW_BOLD;
            if (HFONT b = CreateFontIndirectW(&heavy)) {
              SelectObject(dc, b);
              GetOutlineTextMetricsW(dc, sizeof bold, &bold);
              SelectObject(dc, f);
              DeleteObject(b);
              differ = !EqualRect(&regular.otmrcFontBox, &bold.otmrcFontBox);
            }
            SelectObject(dc, old);
          }
          DeleteObject(f);
        }
        font.lfWeight = differ ? FW_BOLD : FW_NORMAL;
      }
      HFONT f = CreateFontIndirectW(&font);
      if (!f) {
        ended = true;
        break;
      }
      HGDIOBJ old = SelectObject(dc, f);
      if (!old) {
        DeleteObject(f);
        break;
      }
      SetTextAlign(dc, TA_BASELINE);
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      SIZE extent{};
      GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
      const BOOL fits =
          wmk.bMultiStamp
              ? TileWatermarkText(dc, d.nResoH, &metrics, extent.cx, nullptr, text, wmk.nAngle, wmk.wFrame, &offsets, &area)
              : PlaceWatermarkText(dc, &at, &metrics, extent.cx, nullptr, text, wmk.wFrame, wmk.nAngle);
      SelectObject(dc, old);
      DeleteObject(f);
      // A text that fits at no size keeps the smallest one.
      if (fits || size <= 1) break;
      --size;
    }
    if (!ended) work->wWmkSizeByReso[rows] = size;
  }
  ReleaseDC(nullptr, dc);
  // A fit that ended early reports nothing.
  if (ended) return FALSE;
  const int fitted = rows;
  rows = 0;
  for (const OptionRecord* row = desc->ResolutionList; row && row->keyword[0] && rows < fitted;
       row = NextRow(row), ++rows) {
    if (row->rowSize != sizeof(ResolutionRow)) continue;
    const auto* r = reinterpret_cast<const ResolutionRow*>(row);
    if (work->wWmkSizeByReso[rows] != wmk.wSize && r->resolutionV == d.nResoV) {
      *noteDpi = r->resolutionV;
      *noteSize = work->wWmkSizeByReso[rows];
      return TRUE;
    }
  }
  return FALSE;
}

void FitWatermarkToResolutions(const PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  if (Sheet_IsPropSheetData(c.page) || !d.bWmk || !GetDeviceDescription() || !Sheet_GetWorkArea(c.page)) return;
  SetSheetWatermarkReduction(c.page, {});
  LONG dpi = 0;
  WORD size = 0;
  if (!FitWatermarkSizes(c.page, d, d.WmkInfo, &dpi, &size)) return;
  SetSheetWatermarkReduction(c.page, {dpi, LONG(size)});
}
