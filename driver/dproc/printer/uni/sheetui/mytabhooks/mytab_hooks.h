// What every page calls to cooperate with the My Tab page, whether or not
// the sheet has one: record where its control groups lie, report changes and
// validation results to the right window, refresh on activation (with the
// normalisation passes), offer right clicks to the My Tab menu, and ask
// whether a control's setting exists on this model.
//
// Without a My Tab context (no My Tab page, or My Tab never shown) each call
// does what a page without My Tab does.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "stores/mytab_context/mytab_context.h"

// ---- the normalisation passes ----------------------------------------------------------------
// One bit per pass; a mask runs the passes in this order.
enum NormPass : DWORD {
  kPassFixNup = 0x01,         // Sheet_FixNupForSpooling
  kPassFixBooklet = 0x02,     // Sheet_FixBookletForSpooling
  kPassBindingEdge = 0x04,    // Sheet_NormBindingEdge
  kPassPageLayout = 0x08,     // Sheet_NormPageLayout
  kPassBookletOrder = 0x10,   // Sheet_NormBookletOrder
  kPassLayoutMode = 0x20,     // Sheet_NormLayoutMode
  kPassStapleMode = 0x40,     // Sheet_NormStapleMode
  kPassPunchNum = 0x80,       // Norm_PunchNum
};
inline constexpr DWORD kPassesOfActivation = 0x3F;  // the six passes every activation runs
inline constexpr DWORD kPassesOfOrientation = kPassBindingEdge | kPassPageLayout | kPassBookletOrder | kPassLayoutMode;
inline constexpr DWORD kPassesOfPaper = kPassStapleMode | kPassPunchNum;

// How a pass that changed something is reported.
enum class PassReport : BYTE {
  Each,            // PSM_CHANGED to the window's parent (the window as wParam) and the favourites mark
  FavouriteGated,  // the same, but the staple and punch passes mark only when the sheet's current
                   // favourite carries its normalisation flag (byte 778 of its header)
  Silent,          // nothing: a change that may still be refused reports itself later
};
// Runs the passes of `mask` on the sheet's OEMDEV in the order above and
// reports each that changed something. Returns the bits of the passes that
// changed something.
DWORD RunNormPasses(HWND window, const PROPSHEETPAGEW* page, DWORD mask, PassReport report = PassReport::Each);

// ---- the hooks ---------------------------------------------------------------------------------
void MyTab_CaptureGroupRects(HWND window, const PROPSHEETPAGEW* page, DWORD dialogId);
void MyTab_FreeGroupRects(HWND window, const PROPSHEETPAGEW* page, DWORD dialogId);
// The block a page recorded (rows up to a zero row), or null.
const MyTabGroupRect* MyTab_GroupRects(const PROPSHEETPAGEW* page, DWORD dialogId);
// PSM_CHANGED for a change: to the sheet behind My Tab (page 800 as the
// changed page) while My Tab hosts the handler, else to the page's sheet.
void NotifySettingChanged(HWND window, const PROPSHEETPAGEW* page);
// SetWindowLongPtrW on the page, or on My Tab while it hosts the handler.
void SetPageMsgResult(HWND window, const PROPSHEETPAGEW* page, int index, LONG_PTR value);
// Stores `value` in the context's result flags: 1; 0 without a context.
BOOL MyTab_SetResultFlags(HWND window, const PROPSHEETPAGEW* page, DWORD value);
// The activation refresh of a page of a sheet with My Tab. 0.
LONG MyTab_RefreshAfterChange(HWND window, const PROPSHEETPAGEW* page, DWORD dialogId, BOOL hints, BOOL secondPass,
                              DWORD passMask);
// The pages' WM_CONTEXTMENU hook: 1 when it showed the My Tab menu.
BOOL MyTab_PageContextMenu(HWND window, DWORD dialogId, HWND control, LPARAM screenPoint);
// The My Tab menu itself; it comes with the My Tab page. Until then: no menu (0).
BOOL MyTab_ContextMenu(HWND window, HWND control, LPARAM screenPoint);

// 1 when the model and the sheet have the setting of that control.
BOOL IsControlAvailable(const PROPSHEETPAGEW* page, DWORD controlId);
// The sheet's printer uses the monochrome driver (its name ends in "Mono").
bool IsMonoDriver(const PROPSHEETPAGEW* page);
