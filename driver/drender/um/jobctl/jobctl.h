// Job and page control as the hooks of the rendering core call it: the job
// start at the first page, the page start and close, the job end, the carry-
// over at DrvResetPDEV and the one write path of every job byte.
//
// Contract between the hooks (core/, hooks/) and job control (jobctl/).
#pragma once

#include <vlmplat/windows.h>

#include "records/oemdev.h"

struct CorePDEV;
struct PageStore;

// The recorded bytes of a captured page: `length` bytes of `store` from `offset`.
struct RecordedForm {
  PageStore* store;
  DWORD offset;
  DWORD length;
};

// The phases of a page at which the copy-protect pattern may be tiled.
constexpr BYTE kCopyProtectAtPageEnd = 0;
constexpr BYTE kCopyProtectAtPageBegin = 1;

// What the layers above job control do at its points of a job: the core
// writes the PJL job header and trailer, the page decorations (decor/) tile
// the copy-protect pattern, draw the separator page and keep the overlay
// forms. Handed in with the record so job control never calls up by name;
// every entry is set.
struct JobCalls {
  // FALSE when the header cannot be written as the settings ask (the last
  // error says why); nothing was written then.
  BOOL (*writeHeader)(CorePDEV* pdev);
  void (*writeTrailer)(CorePDEV* pdev);
  BOOL (*tileCopyProtect)(CorePDEV* pdev, BYTE phase);
  void (*resetCopyProtect)(CorePDEV* pdev);
  void (*copyProtectOnReset)(CorePDEV* oldPdev, CorePDEV* newPdev);
  BOOL (*drawSeparatorPage)(CorePDEV* pdev, LONG left, LONG top, LONG width, LONG height, BOOL end);
  BOOL (*saveOverlayForm)(CorePDEV* pdev, const RecordedForm& data);
  BOOL (*loadOverlayForm)(CorePDEV* pdev, PageStore* store, LONG position);
};

// Creates job control's state for a new device record (CorePDEV::native.job)
// at DrvEnablePDEV, after the record is initialised; FALSE fails the enable.
// `calls` outlives the state.
BOOL Job_CreateContext(CorePDEV* pdev, const JobCalls* calls);
// Frees it at DrvDisablePDEV (and when an enable fails after creating it).
void Job_DestroyContext(CorePDEV* pdev);

// The job start at the first page of a document (PJL header, stream header,
// BeginSession, OpenDataSource), then job state bit 0x1. Result of the job
// start: non-zero when the session opened, 0 when the head was recorded,
// -1 when the job cannot start (the PJL header cannot be written as the
// settings ask; the last error says why) and nothing was written.
LONG Job_StartFromHook(CorePDEV* pdev);
// The page start (BeginPage), then job state bit 0x2.
BOOL Page_BeginFromHook(CorePDEV* pdev);
// The page close (EndPage), then clears bit 0x2 and sets 0x10.
BOOL Page_CloseFromHook(CorePDEV* pdev);
// The job end (CloseDataSource, EndSession, PJL trailer, replay of a
// recorded job), then clears bit 0x1.
BOOL Job_EndFromHook(CorePDEV* pdev);
// Zeroes the job position words at DrvEndDoc (sheet, cell and side
// counters, origin), whether the job was started or not.
void Job_ClearPosition(CorePDEV* pdev);
// Carries the job state of the old record into the new one at DrvResetPDEV
// (before the core copies its own carried fields and flushes the old writer).
void Job_OnResetPDEV(CorePDEV* oldPdev, CorePDEV* newPdev);

// Every byte of a job: to the page buffer while recording, else to the
// record's spooler output buffer (CorePDEV::native.out).
BOOL Out_Write(CorePDEV* pdev, const void* bytes, DWORD count);
// The spooler job id of the current document, else the last non-zero one.
DWORD Job_GetJobId(CorePDEV* pdev);

// ---- what the private escapes reach (hooks/escapes.cpp) ----------------------------
// Recorded pages of the job so far and one of them (none past the end).
DWORD Job_StoredPageCount(CorePDEV* pdev);
const struct StoredPage* Job_StoredPageAt(CorePDEV* pdev, DWORD index);
// The page recorded last, whose settings take the page's ink measure at
// DrvSendPage; none before the first recorded page.
struct StoredPage* Job_LastStoredPage(CorePDEV* pdev);
// Sets the tab-paper mark of recorded page `index`, or of the current page
// when there is no such page.
void Job_SetTabMark(CorePDEV* pdev, DWORD index, BYTE value);
// Applies the settings of a page to an OEMDEV (the copy 0x10005 hands out).
void Job_ApplyPageSettings(const struct PageSettings& ps, OEMDEV* oem);
// The per-page reset (downloaded fonts, cached graphics state, clip).
void Job_ResetPageState(CorePDEV* pdev);
// Appends the page buffer to the last recorded page.
BOOL Job_ExtendLastPage(CorePDEV* pdev);
// Stream capture: from Begin on, the job's bytes go to a capture buffer;
// End defines them as the user stream `name` and restores the output.
// Tab paper: a pending "TABPROCPOST" page written at once (FALSE when none
// is pending or a page is open); the begin and end of a tab page, captured
// for the next page start when capture was asked for, else written in place.
BOOL Job_WriteTabPostPageNow(CorePDEV* pdev);
BOOL Job_BeginTabPage(CorePDEV* pdev);
BOOL Job_EndTabPage(CorePDEV* pdev);
BOOL Job_BeginStreamCapture(CorePDEV* pdev);
BOOL Job_EndStreamCapture(CorePDEV* pdev, const char* name);
// The printed-sheet orientation (1 portrait, 2 landscape) for a page
// orientation under the job's imposition.
BYTE Nup_GetSheetOrientation(CorePDEV* pdev, BYTE pageOrientation);
// The percent at which the page's printable area fits the output paper's,
// for the manual zoom of N-up and booklet sheets; 100 without them and when
// the output paper is the page's own.
LONG Page_GetFitPercent(CorePDEV* pdev);
// The manual zoom of N-up and booklet pages relative to that fit, percent
// (nScale x 100 / fit percent, at most 100,000); 0 under automatic zoom.
LONG Nup_GetZoomPercent(CorePDEV* pdev);
// What the clip to the printable area needs of the job's page, its output
// paper and its imposition.
struct PrintableArea;
void Page_GetPrintableArea(CorePDEV* pdev, PrintableArea* area);

// The job's PCL XL writer (its output is Out_Write); none before
// Job_CreateContext.
struct XLWriter;
XLWriter* Job_GetWriter(CorePDEV* pdev);
