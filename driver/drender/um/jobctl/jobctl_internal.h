// Job control's own state and the operations its files share, and its tests.
// The layers above see jobctl.h and impose.h (the sheet geometry of imposed
// pages); the one exception is the copy-protect decoration, which reads
// whether the job is being recorded from the state here.
#pragma once

#include "jobctl/jobctl.h"

#include "coremodel/model.h"
#include "pdev/corepdev.h"
#include "jobctl/impose.h"
#include "pagestore/pagestore.h"
#include "pclxl/xlwriter.h"
#include "records/oemdev_values.h"

struct PjlCommandTemplate;

// Values of the last-written page attributes before the first page of a job:
// no tray or media type is ever numbered like this, so the first BeginPage
// always writes both.
constexpr SHORT kNoneWritten = -1;

constexpr BYTE kDuplexSimplex = oemval::kDuplexOneSided;
constexpr SHORT kAutoTray = 7;

struct JobControl {
  CorePDEV* pdev;      // the record this state serves (changes at DrvResetPDEV)
  const JobCalls* calls;  // the layers above, at the job's points
  XLWriter xl;         // the PCL XL writer of the job; its output is Out_Write

  // Recording.
  DWORD recording;     // 1 while output goes to the page buffer
  DWORD selfContained; // every recorded page carries its own font downloads
  PageStore* pageBuffer;
  PageStore* jobStore;
  StoredPage* blocks;  // head (kind 1) and tail (kind 2)
  DWORD blockCount;
  DWORD blockCapacity; // entries the list has room for
  BYTE headRecorded;
  StoredPage* pages;   // one entry per recorded page, in the application's order
  DWORD pageCount;
  DWORD pageCapacity;  // entries the list has room for

  // Sheets.
  DWORD sideCounter;       // sides consumed; odd: a back side is still free
  DWORD weightedSides;     // the same, weighted by the copies of each page
  WORD lastCopies;         // copies of the last closed page
  DWORD settingsChanged;   // the next page starts a new sheet
  BYTE sheetOpen;

  // Last written page attributes.
  SHORT lastTray;
  SHORT lastMedia;
  BYTE duplexState;      // of the current page; 1 simplex
  BYTE lastDuplex;       // last one written; 0 before the first page
  WORD pageCopiesOverride;

  // Tab-page capture: the captured page waiting for the next page start, and
  // what the capture saved.
  PageStore* tabPage;
  PageStore* tabSavedPageBuffer;
  DWORD tabSavedRecording;
  DWORD tabSavedSide;
  BYTE tabCapturing;
  BYTE tabInPlace;  // a tab page written in place is open

  char streamHeader[32];  // scratch for the stream header text

  // Imposition of the current sheet and the pages placed on it.
  NupState nup;
  DWORD cellsPlaced;
  BYTE replayFailed;  // a store read or allocation failed during the replay
  BYTE pageLost;      // a closed page, or the head or end of the job, could not be recorded

  // Stream capture: the output saved while a capture buffer takes the bytes.
  PageStore* captureBuffer;
  PageStore* savedPageBuffer;
  DWORD savedRecording;

  // Host overlay of the replay: forms defined as streams, the positions of
  // the first and second form, and the side count its page numbers start at.
  BYTE overlayDefined;
  SHORT overlayForms[2];
  DWORD overlaySideBase;
};

// Sends `length` bytes of `store` from `start` as the user stream `name`,
// through `scratch` (`scratchSize` bytes); FALSE when a read fails.
BOOL Store_DefineStream(CorePDEV* pdev, PageStore* store, DWORD start, DWORD length, const char* name, BYTE* scratch,
                        DWORD scratchSize);

// ---- tab paper (job_escapes.cpp) ------------------------------------------------------
// The "TABPROC" marker when both pending-marker words are set (at a sheet's
// close), and a pending "TABPROCPOST" page as a page of its own.
void Job_WritePendingTabMarker(CorePDEV* pdev);
BOOL Job_WritePendingTabPostPage(CorePDEV* pdev);
// A captured tab page goes out as a page of its own before the next page.
BOOL Job_SendCapturedTabPage(CorePDEV* pdev);

// ---- page settings (page_settings.cpp) ----------------------------------------------
void PageSettings_FromOEMDEV(const OEMDEV& oem, PageSettings* ps);
void PageSettings_ToOEMDEV(const PageSettings& ps, OEMDEV* oem);
void Page_CaptureSettings(CorePDEV* pdev);
void Page_ApplySettings(CorePDEV* pdev);

// ---- model questions of this folder (job_model.cpp) ---------------------------------
BOOL Job_IsNupOrBooklet(const CorePDEV* pdev);
BOOL Job_IsBooklet(const CorePDEV* pdev);
BOOL Job_CanPrintDuplex(const CorePDEV* pdev, const PageSettings& ps);
// 1 when the job's bytes are first recorded into the page store.
BOOL Job_NeedsRecording(const CorePDEV* pdev);
BOOL Job_NeedsSelfContainedPages(const CorePDEV* pdev);
BOOL Job_DriverCollatesCopies(const CorePDEV* pdev);
// The copy sets of a replayed job: how often its body goes out and the
// PageCopies of each of its sheets.
struct CopyFacts {
  WORD copies;             // nCopies, at least 1
  BOOL collate;            // collated copies asked for
  BOOL deviceCollates;     // the model collates in the device, which has storage for it
  BOOL leadingSeparator;   // one separator sheet before all copies (mode 1)
  BOOL separatorByDriver;  // the model's separator sheets are drawn by the driver
};
struct CopySets {
  DWORD sets;
  WORD pageCopies;
};
CopyFacts Job_CopyFacts(const CorePDEV* pdev);
CopySets Job_CopySets(const CopyFacts& facts);
// The job is captured as an overlay form file instead of printed.
BOOL Job_IsFormCapture(const CorePDEV* pdev);
// The job prints over a form file of the user's list.
BOOL Job_UsesHostOverlay(const CorePDEV* pdev);

// The output paper of a page as BeginPage names it.
using PagePaper = OutputPaper;
void Model_GetOutputPaperForPage(const CorePDEV* pdev, const PageSettings& ps, PagePaper* out);
// The keyword of a tray / media type in the model's lists, or none.
const char* Model_TrayKeyword(const CorePDEV* pdev, LONG tray);
const char* Model_MediaKeyword(const CorePDEV* pdev, LONG media);

// ---- page attributes (page_attrs.cpp) -----------------------------------------------
const PjlCommandTemplate* Page_FindTemplateEntry(const char* name, const CorePDEV* pdev);
int Page_FindTemplateRecord(const PjlCommandTemplate* list, const char* keyword);
BYTE Page_GetOrientationCode(CorePDEV* pdev, const PageSettings& ps);
BOOL Page_WriteBeginPage(CorePDEV* pdev, const PageSettings& ps);
BOOL Page_WriteEndPage(CorePDEV* pdev, WORD copies);
BOOL Page_BeginCurrent(CorePDEV* pdev);
BOOL Page_EndCurrent(CorePDEV* pdev);
// Sides a closed page consumes, added to both counters.
void Job_CountSides(CorePDEV* pdev, const PageSettings& ps, WORD copies);
DWORD Job_GetSheetCount(const CorePDEV* pdev);

// ---- comparisons between pages (jobctl.cpp) -----------------------------------------
// The output paper, paper, media type (256 on the new page matches any), tray,
// duplex mode or binding edge pair changed: the new page starts a new sheet.
BOOL Page_DiffersFromPrevious(const PageSettings& previous, const PageSettings& page);
// The N-up kind or, under N-up or booklet, the page layout changed, or where
// a booklet opens: the open sheet (or booklet) cannot take the page.
BOOL Page_ImpositionDiffers(const PageSettings& previous, const PageSettings& page);

// ---- the job's state, its start and DrvResetPDEV (jobctl.cpp) -----------------------
JobControl* Job_Control(CorePDEV* pdev);
LONG Job_StartSession(CorePDEV* pdev);
// The clip sent last no longer holds (a new page, a new record).
void Job_ForgetClip(CorePDEV* pdev);
// The page attributes as before a job's first page: none written yet, the page simplex.
void Job_ResetPageAttributes(JobControl* job);
// Frees the recorded blocks and pages, the stores and a captured tab page.
void Job_FreeLists(JobControl* job);
// The record's public mirrors of the job counters (read by the
// printer-interface library through the record's bytes).
void Job_MirrorCounters(CorePDEV* pdev);

// ---- pages (pages.cpp) -----------------------------------------------------------------
BOOL Page_Begin(CorePDEV* pdev);
BOOL Page_Close(CorePDEV* pdev);
// The open sheet goes out (a pending tab marker, EndPage) and the page state is reset.
void Job_CloseSheet(CorePDEV* pdev);
// The close of a recorded page: it is kept unless it is a blank page that the
// job drops.
void Job_CloseRecordedPage(CorePDEV* pdev);
// Opens a sheet for imposed pages: its cells for the page's settings, its
// orientation, and BeginPage with the page's settings.
BOOL Job_OpenImposedSheet(CorePDEV* pdev, int kind, const PageSettings& ps);
// BeginPage with the page's settings for a side of the imposed sheet whose
// cells are laid out already: the sheet keeps their orientation.
BOOL Job_BeginImposedSide(CorePDEV* pdev, const PageSettings& ps);
// The cell border after an N-up page, when the job asks for it.
void Job_DrawNupBorder(CorePDEV* pdev, const PageSettings& ps, DWORD n);

// ---- recording (recording.cpp) ---------------------------------------------------------
// False with the cause as the last error (a full disk or a failing device
// under the job store, not enough memory).
BOOL Job_RecordBlock(CorePDEV* pdev, DWORD kind);
BOOL Job_RecordPage(CorePDEV* pdev, DWORD pageNumber);
// A page, or the job's head or end, that could not be recorded: the replay
// would lack it, so the document fails with the cause the recording gave.
void Job_NoteLostRecord(CorePDEV* pdev);

// ---- job end (job_end.cpp) -------------------------------------------------------------
SHORT Job_EndSession(CorePDEV* pdev);
// Saves a job recorded for form creation. What became of a job captured as a form: saved (or the user cancelled),
// to be printed as it stands, or failed (the form could not be stored).
enum class CapturedForm { Done, Print, Failed };
CapturedForm Job_SaveCapturedForm(CorePDEV* pdev);

// ---- replay (replay.cpp) ----------------------------------------------------------------
// Replays a recorded job: the head, the copy sets of the pages with their
// imposition (N-up cells, booklet sheets, poster tiles), the tail. FALSE
// when a store read or an allocation failed: what was sent is then short.
BOOL Job_ReplayStoredPages(CorePDEV* pdev);
