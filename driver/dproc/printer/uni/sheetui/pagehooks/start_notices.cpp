// The first-page notices: settings this host cannot print are switched off
// and named, a missing user for the device's authentication is pointed out
// once, and the sheet frame is redrawn once after start-up.
#include "model/device_description.h"
#include "model/device_options.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "sheetui/pagehooks/pagehooks.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/hostquery/host_queries.h"

namespace {

constexpr int kNoticeUnits = 701;

void AppendChgSlot(LPWSTR text, LONG slot) {
  WCHAR line[MESSAGE_POOL_SLOT_UNITS] = {};
  if (HGLOBAL pool = GetChgMessageStrPool()) {
    if (auto* units = static_cast<LPCWSTR>(GlobalLock(pool))) {
      lstrcpynW(line, GetPoolStringAddress(units, static_cast<DWORD>(slot)), MESSAGE_POOL_SLOT_UNITS);
      GlobalUnlock(pool);
    }
  }
  AppendTextLine(text, kNoticeUnits, line);
}

// Settings a 64-bit system's 32-bit printing host cannot print, switched off
// and listed under the heading of ChgMessageStr slot 2.
void SettingsResetNotices(const PROPSHEETPAGEW* page) {
  if (!IsHostSplwow64()) return;
  const DevOption* devOption = Sheet_GetDevOption(page);
  const bool noContext = Sheet_IsPlaceholder(page) || !Sheet_GetWorkArea(page);
  if (!noContext && !(devOption && devOption->DisplayConstMsg)) return;
  OEMDEV* o = Sheet_GetOEMDEV(page);
  UIWorkArea* work = Sheet_GetWorkArea(page);
  HANDLE printer = Sheet_GetPrinter(page);
  const bool connection = printer && printer != INVALID_HANDLE_VALUE && IsPrinterConnection(printer);
  const bool vista = IsVistaOrLater() != FALSE;
  const bool core = Sheet_IsPropSheetData(page) != FALSE;
  const bool emf = devOption && devOption->EMFSpool;
  const DeviceDescription* desc = GetDeviceDescription();

  WCHAR text[kNoticeUnits] = {};
  AppendChgSlot(text, 2);
  const bool heading = text[0] != 0;
  bool any = false;
  auto row = [&](bool condition, LONG slot) {
    if (!condition) return false;
    AppendChgSlot(text, slot);
    any = true;
    return true;
  };
  // Every row but the spreadsheet one changes the OEMDEV, which a sheet without context lacks.
  if (o) {
    if (row(connection && !(vista && core) && o->bWmk, 190)) o->bWmk = 0;
    if (row(connection && !vista && core && o->CoverPrinter.bSeparator, 192)) o->CoverPrinter.bSeparator = 0;
    const bool driverCopyProtect = desc && desc->CopyProtect == oemval::kCopyProtectDriver;
    if (row(driverCopyProtect && connection && !vista && core && o->bCopyProtect, 193)) o->bCopyProtect = 0;
  }
  if (work && row(work->nExcelJobCtrl != 0, 194)) work->nExcelJobCtrl = 0;
  if (o) {
    if (row(core && o->bPPTRmvWhiteBkg, 195)) o->bPPTRmvWhiteBkg = 0;
    if (row(connection && !vista && emf && o->nOverlay_Switch_op == 1, 197)) o->bCreateForm = 0, o->nOverlay_Switch_op = 0;
    const bool overlayRow = connection && ((emf && o->nOverlay_Switch_op == 2) ||
                                           (vista && core && o->bWmk && o->nOverlay_Switch_op == 2));
    if (row(overlayRow, 198)) o->bOverlay = 0, o->nOverlay_Switch_op = 0;
  }
  if (any && heading) ShowInfoMessage(nullptr, text);
}

// Once per sheet: the device expects user authentication and no user is set.
void AuthenticationCheck(HWND window, const PROPSHEETPAGEW* page) {
  const DevOption* devOption = Sheet_GetDevOption(page);
  const DeviceOptionTable* table = GetDeviceOptionTable();
  const OEMDEV* o = Sheet_GetOEMDEV(page);
  if (!devOption || !table || !o) return;
  const bool off = IsDevOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_Dis");
  if (off) return;
  bool userSet;
  if (IsDevOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_InterSV")) {
    const DeviceDescription* desc = GetDeviceDescription();
    if (!desc || !desc->InterimAuthenticSetting) return;
    userSet = true;
  } else {
    userSet = o->nUserType == oemval::kUserPublic ||
              (o->nUserType == oemval::kUserRecorded && o->szAuthUserName[0] != 0);
  }
  if (!userSet) PoolMessageBox(window, 7, 281, 0, MB_ICONWARNING, 0, 0);
}

}  // namespace

void PageHook_Empty(HWND, UINT, WPARAM, LPARAM) {}

void PageHook_StartNotices(HWND page, UINT message, WPARAM, LPARAM lParam) {
  const auto* context = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
  if (message == WM_INITDIALOG) {
    SettingsResetNotices(context);
    UIWorkArea* work = Sheet_GetWorkArea(context);
    if (!work || Sheet_IsPlaceholder(context)) return;
    if (!work->bStartNoticesPosted) {
      work->bStartNoticesPosted = 1;
      PostMessageW(page, WM_START_NOTICES, 0, 0);
    }
    if (!work->bStartNoticeShown) {
      AuthenticationCheck(page, context);
      work->bStartNoticeShown = 1;
    }
    return;
  }
  if (message != WM_START_NOTICES) return;
  const UIWorkArea* work = Sheet_GetWorkArea(context);
  if (!work || !work->bFrameRedraw) return;
  HWND sheet = GetParent(page);
  RECT r{};
  GetWindowRect(sheet, &r);
  MapWindowPoints(nullptr, sheet, reinterpret_cast<LPPOINT>(&r), 2);
  RedrawWindow(sheet, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW | RDW_FRAME);
}
