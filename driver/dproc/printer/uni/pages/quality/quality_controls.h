// What the Quality pages share: each quality control's list, how it is
// filled from its table, selected from the settings and read back, the
// owner-drawn items.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <initializer_list>

#include "records/oemdev.h"
#include "sheetui/pagekit/page_def.h"

struct OptionRecord;

// The rows control `id` offers (a list of the model or a table of the
// library), or null for a control that is no list.
const OptionRecord* QualityRows(int id);
// Every operation first looks for the control: one the dialog lacks is
// skipped (a reader then answers 1 and changes nothing).
// Fills the list from its rows, in table order, each item's data its row.
void QualityFill(HWND window, int id);
// Selects the item of the settings' value (no item of that id: none), or
// checks the box by its field.
void QualitySelect(const PageCtx& c, int id);
// Stores the selection or the check state in the settings with the upkeep
// the control needs; 0 when a list has nothing selected (nothing stored).
int QualityRead(PageCtx& c, int id);
// The OEMDEV field a quality control writes.
FieldRef QualityField(int id);

// Default: each control of `ids` the page has takes the default settings'
// value (the compression with its JPEG ratio and sampling).
void QualityTakeDefaults(const PageCtx& c, const OEMDEV& defaults, std::initializer_list<int> ids);
// The colour settings the colour popups edit, as Default takes them back:
// the ICM method and intent, the colour conversion of each object kind, the
// simulation, destination and RGB profiles and the paper colour matching.
void CopyColorSettings(const OEMDEV& from, OEMDEV& to);

// Whether any row of the colour matching list offers a popup (ICM 7, custom 8).
bool ColorMatchHasSettings(HWND window);
// Setting... of the colour matching: custom always, ICM only outside a
// context whose flag forbids its popup.
bool ColorDetailEnabled(const PageCtx& c);
// The edge level list follows its check box, and stays off with one level only.
void UpdateEdgeControls(const PageCtx& c);

// A user's change of one quality control through the rules; `read` stores
// the control's value (QualityRead, or a page's own reader).
INT_PTR QualityChange(PageCtx& c, int id, int (*read)(PageCtx& c, int id));
// A popup that edits settings: OK reports the change, anything else leaves
// the settings as they were.
INT_PTR QualityPopup(PageCtx& c, int id, INT_PTR (*launcher)(HWND owner, LPARAM param));
// Setting... of the colour matching: the ICM or the custom colour popup.
INT_PTR QualityColorDetail(PageCtx& c);

// WM_DRAWITEM of the quality lists; FALSE for another control.
BOOL DrawQualityItem(const DRAWITEMSTRUCT* item);
