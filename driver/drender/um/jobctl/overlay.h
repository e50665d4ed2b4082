// Host overlay forms placed on the pages of a replayed job.
#pragma once

#include <vlmplat/windows.h>

struct CorePDEV;
struct NupState;
struct PageSettings;

constexpr BYTE kFormUnderPage = 0;  // nFormLaying: the form before the page's bytes
constexpr BYTE kFormOverPage = 1;   // after them, clipped to the page

// The 1-based number of a page by the sides consumed since the first body
// page of its copy set (separators and front covers excluded).
LONG Overlay_PageNumber(DWORD sidesSinceBase, BYTE duplex);
// Which form a page takes for `nOverlay`: 0 the first, 1 the second (only
// with two forms), -1 none.
int Overlay_SelectForm(BYTE overlayMode, BYTE twoForms, LONG page);

// Loads the job's forms and defines them as streams "O<position>" (after the
// recorded head). A second form that cannot be loaded turns the two-form
// overlay off; a first that cannot leaves the pages plain.
void Overlay_DefineStreams(CorePDEV* pdev, BYTE* scratch);
// The pages numbered from here on start at 1.
void Overlay_MarkPageBase(CorePDEV* pdev);
// Sides just printed that are no pages of the document (interleave sheets):
// the pages after them keep their numbers.
void Overlay_SkipSides(CorePDEV* pdev, DWORD sides);

// An imposed page's cell: the form shrinks and turns with the page into it.
struct OverlayCell {
  const NupState* nup;
  const PageSettings* settings;
  DWORD n;  // the page's number on its sheet
  BOOL backSide;
};

// The list position of the form the current page takes; -1 for none.
SHORT Overlay_FormOfPage(CorePDEV* pdev);
// Form `position` (-1: none) on the current page when its laying is
// `laying`; in `cell` for an imposed page, else over the whole sheet.
void Overlay_ApplyForm(CorePDEV* pdev, BYTE laying, SHORT position, const OverlayCell* cell);
// The form of the current page, when its laying is `laying`.
void Overlay_Apply(CorePDEV* pdev, BYTE laying, const OverlayCell* cell = nullptr);
// Executes the stream of form `position` over the current page or cell.
void Overlay_Execute(CorePDEV* pdev, SHORT position, const OverlayCell* cell);
