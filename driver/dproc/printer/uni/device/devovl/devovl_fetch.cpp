/*
 * Empties the sheet's overlay table, asks the device for its overlay list through one of two bidi
 * calls, and fills the table from the native work area's overlay buffer. That buffer, the session
 * record and the size all come from the sheet's two work areas.
 */
#include "device/devovl/devovl_fetch.h"

#include "device/bidi/bidi_front.h"
#include "device/qapi/qapi_session.h"
#include "stores/devovl/devovl_table.h"
#include "stores/sheet/sheet.h"

BOOL DevOvlTable_Fetch(HWND window, const PROPSHEETPAGEW* page, BOOL reportAll) {
  UIWorkArea* work = Sheet_GetWorkArea(page);
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  DevOvlTable_Reset(work);
  // The buffer must hold at least one whole overlay list before the device is asked.
  if (!work || !native || !native->pDevOverlay || work->nDevOverlaySize < QAPI_Sizeof_OverlayList()) return FALSE;
  auto* record = static_cast<QapiComRecord*>(native->pDeviceSession);
  const HANDLE printer = Sheet_GetPrinter(page);
  DevOption* option = Sheet_GetDevOption(page);
  OEMDEV* oemdev = Sheet_GetOEMDEV(page);
  const BOOL ok = reportAll ? Bidi_RefreshOverlayList(window, printer, record, option, oemdev, work, native)
                            : Bidi_GetOverlayList(window, printer, record, option, oemdev, work, native);
  if (!ok) return FALSE;
  return DevOvlTable_Fill(work, native->pDevOverlay, work->nDevOverlaySize);
}
