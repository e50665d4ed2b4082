// Replay of a recorded job at its end: the head, the copy sets of the pages
// with their imposition (single pages, N-up cells, booklet sheets and covers,
// poster tiles), transparency interleaves and separator sheets, the tail.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "jobctl/jobctl_internal.h"
#include "jobctl/overlay.h"
#include "pdev/corepdev.h"
#include "model/device_description.h"
#include "coremodel/model.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"

namespace {

// Sends one stored range through Out_Write in 64 KB pieces.
BOOL Store_SendRange(CorePDEV* pdev, const StoredPage& entry, BYTE* scratch) {
  DWORD done = 0;
  while (done < entry.length) {
    DWORD piece = entry.length - done < kStoreBlockSize ? entry.length - done : kStoreBlockSize;
    DWORD read = 0;
    if (!Store_Read(entry.store, entry.start + done, scratch, piece, &read) || read != piece) return FALSE;
    Out_Write(pdev, scratch, piece);
    done += piece;
  }
  return TRUE;
}

struct Replay {
  CorePDEV* pdev;
  JobControl* job;
  BYTE* scratch;
  WORD pageCopies;
};

BOOL IsPosterPage(const PageSettings& ps) { return oemval::IsPoster(ps.bNup, ps.nNup); }

// One page on a sheet of its own, placed without imposition.
BOOL ReplaySingle(Replay& r, const StoredPage& page) {
  r.pdev->pageSettings = page.settings;
  Page_WriteBeginPage(r.pdev, page.settings);
  Overlay_Apply(r.pdev, kFormUnderPage);
  Page_PlaceSingle(r.pdev, r.pdev->pageSettings, TRUE);
  BOOL ok = Store_SendRange(r.pdev, page, r.scratch);
  Overlay_Apply(r.pdev, kFormOverPage);
  // Tab sheets carry their markers where the application marked them.
  if (page.settings.byTabPaperMark == 1) Job_WritePendingTabMarker(r.pdev);
  Page_WriteEndPage(r.pdev, r.pageCopies);
  Job_ResetPageState(r.pdev);
  if (page.settings.byTabPaperMark == 0) Job_WritePendingTabPostPage(r.pdev);
  return ok;
}

// A poster page: its bytes defined once as stream "P<n>", then one sheet
// per tile, rows then columns. The stream is removed on the last tile's
// sheet, before its EndPage: the printer takes RemoveStream only in a page.
BOOL ReplayPoster(Replay& r, const StoredPage& page, DWORD position) {
  CorePDEV* pdev = r.pdev;
  XLWriter* w = Job_GetWriter(pdev);
  char name[16];
  std::snprintf(name, sizeof name, "P%u", static_cast<unsigned>(position));
  if (!Store_DefineStream(pdev, page.store, page.start, page.length, name, r.scratch, kStoreBlockSize)) return FALSE;
  const DWORD tiles = DWORD(oemval::PosterSheetsPerSide(page.settings.nNup));
  pdev->pageSettings = page.settings;
  for (DWORD row = 0; row < tiles; ++row) {
    for (DWORD column = 0; column < tiles; ++column) {
      Page_WriteBeginPage(pdev, page.settings);
      Overlay_Apply(pdev, kFormUnderPage);
      XL_PushGS(w);
      Poster_PlaceTile(pdev, page.settings, tiles, column, row);
      XL_ExecStream(w, name);
      Poster_MaskTile(pdev, tiles, column, row);
      XL_PopGS(w);
      Gfx_ForgetState(&pdev->native.gfx);
      if (page.settings.bNup && CoreOemDev(pdev).nPosterMarginLine) {
        Page_PlaceSingle(pdev, pdev->pageSettings, TRUE);
        Poster_DrawCutLines(pdev);
      }
      Overlay_Apply(pdev, kFormOverPage);
      if (row + 1 == tiles && column + 1 == tiles) XL_RemoveStream(w, name);
      Page_WriteEndPage(pdev, r.pageCopies);
      Job_ResetPageState(pdev);
    }
  }
  return TRUE;
}

// Transparency interleave: the page's bytes defined once as stream "P<n>";
// the page printed `copies` times, each followed by an interleave sheet from
// the interleave tray (media 257) that carries the page again (mode 2) or
// nothing (mode 1). The last interleave sheet removes the stream.
BOOL ReplayInterleaved(Replay& r, const StoredPage& page, DWORD position) {
  CorePDEV* pdev = r.pdev;
  JobControl* job = r.job;
  XLWriter* w = Job_GetWriter(pdev);
  const OEMDEV& o = CoreOemDev(pdev);
  char name[16];
  std::snprintf(name, sizeof name, "P%u", static_cast<unsigned>(position));
  if (!Store_DefineStream(pdev, page.store, page.start, page.length, name, r.scratch, kStoreBlockSize)) return FALSE;
  PageSettings sheet = page.settings;
  sheet.nDefaultSource = o.nOHPTray;
  sheet.nMediaType = 257;
  auto printSheet = [&](const PageSettings& ps, BOOL withPage, SHORT form, BOOL last) {
    pdev->pageSettings = ps;
    Page_WriteBeginPage(pdev, ps);
    if (withPage) {
      Overlay_ApplyForm(pdev, kFormUnderPage, form, nullptr);
      XL_PushGS(w);
      Page_PlaceSingle(pdev, pdev->pageSettings, TRUE);
      XL_ExecStream(w, name);
      XL_PopGS(w);
      Gfx_ForgetState(&pdev->native.gfx);
      Overlay_ApplyForm(pdev, kFormOverPage, form, nullptr);
    }
    if (last) XL_RemoveStream(w, name);
    Page_WriteEndPage(pdev, 1);
    Job_ResetPageState(pdev);
  };
  for (WORD copy = 0; copy < r.pageCopies; ++copy) {
    pdev->pageSettings = page.settings;
    // The interleave sheet's copy of the page looks like the page, form
    // included; the sheet itself is no page of the document.
    const SHORT form = Overlay_FormOfPage(pdev);
    printSheet(page.settings, TRUE, form, FALSE);
    const DWORD before = job->sideCounter;
    printSheet(sheet, o.nOHPMode == 2, form, copy + 1 == r.pageCopies);
    Overlay_SkipSides(pdev, job->sideCounter - before);
  }
  return TRUE;
}

constexpr DWORD kPlaceholder = 0xFFFFFFFF;

// Booklet sheets of `count` positions (a multiple of four; each a page of the
// job or kPlaceholder), ordered into sheets and printed two cells a side.
// Placeholders take the settings `fallback`; `tray` (0x7FFF: the pages' own)
// feeds every sheet.
BOOL ReplayBookletSheets(Replay& r, const DWORD* positions, DWORD count, const PageSettings& fallback, SHORT tray) {
  CorePDEV* pdev = r.pdev;
  JobControl* job = r.job;
  DWORD* order = static_cast<DWORD*>(GlobalAlloc(GMEM_FIXED, sizeof(DWORD) * count));
  if (!order) return FALSE;
  // The booklet's first page decides how its sheets are laid out and where
  // it opens: the sheets fold into one booklet only when every side has the
  // same layout, and a page of the other orientation is turned into its half.
  const PageSettings* first = &fallback;
  for (DWORD i = 0; i < count; ++i)
    if (positions[i] != kPlaceholder) {
      first = &job->pages[positions[i]].settings;
      break;
    }
  Nup_ComputeCells(pdev, &job->nup, kNupBooklet, *first);
  Booklet_Order(count, first->nBookletOrder, order);
  auto pageAt = [&](DWORD k) -> const StoredPage* {
    return positions[order[k]] == kPlaceholder ? nullptr : &job->pages[positions[order[k]]];
  };
  BOOL ok = TRUE;
  for (DWORD side = 0; ok && side < count / 2; ++side) {
    const StoredPage* leftPage = pageAt(2 * side);
    PageSettings lead = leftPage ? leftPage->settings : fallback;
    if (tray != 0x7FFF) lead.nDefaultSource = tray;
    Job_BeginImposedSide(pdev, lead);
    for (DWORD k = 0; ok && k < 2; ++k) {
      const StoredPage* page = pageAt(2 * side + k);
      const PageSettings& settings = page ? page->settings : fallback;
      const OverlayCell cell{&job->nup, &settings, k, (side & 1) != 0};
      XL_PushGS(Job_GetWriter(pdev));
      Nup_PlacePage(pdev, &job->nup, settings, k, cell.backSide);
      // A placeholder is no page of the document: it stays blank.
      if (page) {
        Overlay_Apply(pdev, kFormUnderPage, &cell);
        ok = Store_SendRange(pdev, *page, r.scratch);
        Overlay_Apply(pdev, kFormOverPage, &cell);
      }
      if (CoreOemDev(pdev).bBookletBorder) Nup_DrawCellBorder(pdev, &job->nup, settings, k, cell.backSide, FALSE);
      XL_PopGS(Job_GetWriter(pdev));
    }
    Page_WriteEndPage(pdev, r.pageCopies);
    Job_ResetPageState(pdev);
  }
  GlobalFree(order);
  return ok;
}

// A booklet run: padded with placeholders to a multiple of four.
BOOL ReplayBooklet(Replay& r, DWORD first, DWORD count) {
  const DWORD padded = (count + 3) / 4 * 4;
  DWORD* positions = static_cast<DWORD*>(GlobalAlloc(GMEM_FIXED, sizeof(DWORD) * padded));
  if (!positions) return FALSE;
  for (DWORD i = 0; i < padded; ++i) positions[i] = i < count ? first + i : kPlaceholder;
  BOOL ok = ReplayBookletSheets(r, positions, padded, r.job->pages[first + count - 1].settings, 0x7FFF);
  GlobalFree(positions);
  return ok;
}

// The cover of a booklet: one sheet of four cells from the cover tray, the
// first `front` pages of the document inside the front cover, the last
// `back` pages on the back cover, placeholders where there are none.
BOOL ReplayBookletCover(Replay& r, DWORD front, DWORD back, SHORT tray) {
  const DWORD last = r.job->pageCount - 1;
  DWORD positions[4] = {kPlaceholder, kPlaceholder, kPlaceholder, kPlaceholder};
  if (front >= 1) positions[0] = 0;
  if (front >= 2) positions[1] = 1;
  if (back >= 1) positions[3] = last;
  if (back >= 2) positions[2] = last - 1;
  return ReplayBookletSheets(r, positions, 4, r.job->pages[front ? 0 : last].settings, tray);
}

// Recorded N-up pages: a sheet opens at its first cell and closes when its
// cells are full, at a change of the imposition and at the end of the set.
BOOL ReplayNupPage(Replay& r, const StoredPage& page, int kind) {
  CorePDEV* pdev = r.pdev;
  JobControl* job = r.job;
  if (!job->sheetOpen) {
    Job_OpenImposedSheet(pdev, kind, page.settings);
    job->sheetOpen = 1;
  }
  const OverlayCell cell{&job->nup, &page.settings, job->cellsPlaced, (job->sideCounter & 1) != 0};
  Nup_PlacePage(pdev, &job->nup, page.settings, cell.n, cell.backSide);
  Overlay_Apply(pdev, kFormUnderPage, &cell);
  BOOL ok = Store_SendRange(pdev, page, r.scratch);
  Overlay_Apply(pdev, kFormOverPage, &cell);
  Job_DrawNupBorder(pdev, page.settings, job->cellsPlaced);
  Job_ResetPageState(pdev);
  if (++job->cellsPlaced >= job->nup.cells) {
    Page_WriteEndPage(pdev, r.pageCopies);
    job->sheetOpen = 0;
  }
  return ok;
}

void CloseReplayedSheet(Replay& r) {
  if (!r.job->sheetOpen) return;
  Page_WriteEndPage(r.pdev, r.pageCopies);
  Job_ResetPageState(r.pdev);
  r.job->sheetOpen = 0;
  // The next sheet takes its orientation from its own first page.
  r.pdev->sheetOrientationSet = 0;
}

// A cover sheet from the cover tray, without imposition: `count` pages from
// `first` (none: a blank cover), with a blank back side when the sheet is
// two-sided and only its front was printed.
BOOL ReplayCover(Replay& r, SHORT tray, DWORD first, DWORD count) {
  CorePDEV* pdev = r.pdev;
  JobControl* job = r.job;
  BOOL ok = TRUE;
  pdev->sheetOrientationSet = 0;
  PageSettings ps = job->pages[first < job->pageCount ? first : job->pageCount - 1].settings;
  for (DWORD i = 0; ok && i < (count ? count : 1); ++i) {
    if (count) ps = job->pages[first + i].settings;
    if (tray != 0x7FFF) ps.nDefaultSource = tray;
    pdev->pageSettings = ps;
    Page_WriteBeginPage(pdev, ps);
    if (count) {
      Overlay_Apply(pdev, kFormUnderPage);
      Page_PlaceSingle(pdev, pdev->pageSettings, TRUE);
      ok = Store_SendRange(pdev, job->pages[first + i], r.scratch);
      Overlay_Apply(pdev, kFormOverPage);
    }
    Page_WriteEndPage(pdev, r.pageCopies);
    Job_ResetPageState(pdev);
  }
  if (ok && (job->sideCounter & 1) && ps.nDuplex != kDuplexSimplex && Job_CanPrintDuplex(pdev, ps)) {
    Page_WriteBeginPage(pdev, ps);
    Page_WriteEndPage(pdev, r.pageCopies);
  }
  pdev->sheetOrientationSet = 0;
  return ok;
}

// A separator sheet from the separator tray, portrait, with an empty path
// over its printable area and the content the decoration services draw. A pending front side is closed by a blank back first; on a
// two-sided job the separator gets a blank back of its own, except after
// the last copy set.
void Job_WriteSeparatorSheet(Replay& r, BOOL after, BOOL last) {
  CorePDEV* pdev = r.pdev;
  JobControl* job = r.job;
  const OEMDEV& o = CoreOemDev(pdev);
  PageSettings ps = job->pages[after ? job->pageCount - 1 : 0].settings;
  const BOOL duplex = ps.nDuplex != kDuplexSimplex && Job_CanPrintDuplex(pdev, ps);
  pdev->sheetOrientationSet = 0;
  if ((job->sideCounter & 1) && duplex) {
    Page_WriteBeginPage(pdev, ps);
    Page_WriteEndPage(pdev, 1);
  }
  ps.nDefaultSource = o.CoverPrinter.nSeparatorTray == 0x7FFF ? o.nDefaultSource : o.CoverPrinter.nSeparatorTray;
  ps.nOrientation = 1;
  ps.bRotate180 = 0;
  pdev->pageSettings = ps;
  pdev->native.drawingSeparator = 1;
  Page_WriteBeginPage(pdev, ps);
  XLWriter* w = Job_GetWriter(pdev);
  XLGfx* g = &pdev->native.gfx;
  XL_SetPageDefaultCTM(w);
  const SheetMetrics m = Page_GetPaperMetrics(pdev, ps, 1);
  XL_SetPageOrigin(w, m.left, m.top);
  XL_SetPageScale(w, 1000000, 1000000);
  XL_SetBrushSource(g, nullptr, 0, 0, 0, TRUE);
  XL_NewPath(g);
  XL_RectanglePath(g, 2, XLBox{0, 0, m.printWidth, m.printHeight});
  XL_PaintPath(g);
  if (Model_SeparatorByDriver(pdev->native.desc)) {
    pdev->native.separatorSheets = Job_GetSheetCount(pdev) - pdev->native.separatorSheetMark;
    // A page without its text is still a separator: the job goes on.
    pdev->native.job->calls->drawSeparatorPage(pdev, 0, 0, m.printWidth, m.printHeight, after);
  }
  Page_WriteEndPage(pdev, 1);
  pdev->native.drawingSeparator = 0;
  Job_ResetPageState(pdev);
  if (duplex && !last) {
    Page_WriteBeginPage(pdev, ps);
    Page_WriteEndPage(pdev, 1);
  }
  pdev->sheetOrientationSet = 0;
}

// Pages a cover mode takes: 1 a blank cover, 2 one page, 3 two pages.
DWORD CoverPages(BYTE mode) { return mode == 2 ? 1 : mode == 3 ? 2 : 0; }

BOOL ReplaySet(Replay& r) {
  JobControl* job = r.job;
  CorePDEV* pdev = r.pdev;
  const OEMDEV& o = CoreOemDev(pdev);
  const BOOL booklet = Job_IsBooklet(pdev);
  const BOOL interleave = Model_IsOhpJob(pdev->native.desc, o) && (o.nOHPMode == 1 || o.nOHPMode == 2);
  const BYTE frontMode = Model_IsFrontCoverJob(pdev->native.desc, o) ? o.nFrontCoverMode : 0;
  const BYTE backMode = Model_IsBackCoverJob(pdev->native.desc, o) ? o.nBackCoverMode : 0;
  if (job->pageCount == 0) return TRUE;
  const DWORD front = std::min(CoverPages(frontMode), job->pageCount);
  // Two back-cover pages count as one when only one page follows the front cover.
  const DWORD back = std::min(CoverPages(backMode), job->pageCount - front);
  BOOL ok = TRUE;
  Overlay_MarkPageBase(pdev);
  if (booklet && (frontMode || backMode)) {
    ok = ReplayBookletCover(r, front, back, frontMode ? o.nFrontCoverTray : o.nBackCoverTray);
  } else if (frontMode) {
    ok = ReplayCover(r, o.nFrontCoverTray, 0, front);
  }
  Overlay_MarkPageBase(pdev);
  for (DWORD p = front; ok && p < job->pageCount - back;) {
    const StoredPage& page = job->pages[p];
    // A page whose paper or imposition differs from the one before it does
    // not join that page's sheet.
    if (p > front && (Page_DiffersFromPrevious(job->pages[p - 1].settings, page.settings) ||
                      Page_ImpositionDiffers(job->pages[p - 1].settings, page.settings)))
      CloseReplayedSheet(r);
    const int kind = Nup_KindOf(page.settings);
    if (booklet) {
      // The run ends where a page changes its paper or the booklet's
      // imposition (where it opens, its layout): what follows is a booklet
      // of its own.
      DWORD end = p + 1;
      while (end < job->pageCount && job->pages[end].settings.nOutPaperSize == page.settings.nOutPaperSize &&
             job->pages[end].settings.nPaperSize == page.settings.nPaperSize &&
             !Page_ImpositionDiffers(job->pages[end - 1].settings, job->pages[end].settings))
        ++end;
      ok = ReplayBooklet(r, p, end - p);
      p = end;
      continue;
    }
    if (IsPosterPage(page.settings)) {
      CloseReplayedSheet(r);
      ok = ReplayPoster(r, page, p + 1);
    } else if (interleave) {
      CloseReplayedSheet(r);
      ok = ReplayInterleaved(r, page, p + 1);
    } else if (kind != 0) {
      ok = ReplayNupPage(r, page, kind);
    } else {
      CloseReplayedSheet(r);
      ok = ReplaySingle(r, page);
    }
    ++p;
  }
  CloseReplayedSheet(r);
  if (ok && backMode && !booklet) ok = ReplayCover(r, o.nBackCoverTray, job->pageCount - back, back);
  return ok;
}

}  // namespace

// Replays a recorded job: the head, the copy sets of the pages with their
// imposition (N-up cells, booklet sheets, poster tiles), the tail. FALSE
// when a store read or an allocation failed: what was sent is then short.
BOOL Job_ReplayStoredPages(CorePDEV* pdev) {
  JobControl* job = pdev->native.job;
  BYTE* scratch = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, kStoreBlockSize));
  if (!scratch) return FALSE;
  const OEMDEV& oem = CoreOemDev(pdev);
  const CopySets copies = Job_CopySets(Job_CopyFacts(pdev));
  const DWORD sets = copies.sets;
  Replay r{pdev, job, scratch, copies.pageCopies};

  BOOL ok = TRUE;
  for (DWORD i = 0; ok && i < job->blockCount; ++i)
    if (job->blocks[i].kind == 1) ok = Store_SendRange(pdev, job->blocks[i], scratch);
  if (ok) Overlay_DefineStreams(pdev, scratch);

  PageSettings saved = pdev->pageSettings;
  job->sheetOpen = 0;
  const BYTE separators = Model_IsSeparatorJob(pdev->native.desc, oem) && job->pageCount ? oem.CoverPrinter.nSeparatorMode : 0;
  if (separators == 1) Job_WriteSeparatorSheet(r, FALSE, FALSE);
  const DWORD firstSide = job->sideCounter;
  for (DWORD set = 0; ok && set < sets; ++set) {
    // Every set starts where the first did: on a front side, with its pages
    // numbered alike.
    job->sideCounter = firstSide;
    if (separators == 2) Job_WriteSeparatorSheet(r, FALSE, FALSE);
    pdev->native.separatorSheetMark = Job_GetSheetCount(pdev);
    ok = ReplaySet(r);
    if (ok && separators == 3) Job_WriteSeparatorSheet(r, TRUE, set + 1 == sets);
    // A copy set of a two-sided job that ends on a front side gets a blank
    // back, so the next set starts on a sheet of its own.
    if (ok && set + 1 < sets && (job->sideCounter & 1) && job->duplexState != kDuplexSimplex) {
      Page_WriteBeginPage(pdev, pdev->pageSettings);
      Page_WriteEndPage(pdev, r.pageCopies);
    }
  }
  if (ok) Job_WritePendingTabPostPage(pdev);
  pdev->pageSettings = saved;

  for (DWORD i = 0; ok && i < job->blockCount; ++i)
    if (job->blocks[i].kind == 2) ok = Store_SendRange(pdev, job->blocks[i], scratch);
  GlobalFree(scratch);
  return ok;
}
