// Host overlay forms placed on the pages of a replayed job.
#pragma once

#include <vlmplat/windows.h>

struct CorePDEV;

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
// The form of the current page, when its laying is `laying`.
void Overlay_Apply(CorePDEV* pdev, BYTE laying);
// Executes the stream of form `position` over the current page.
void Overlay_Execute(CorePDEV* pdev, SHORT position);
