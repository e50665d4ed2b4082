#include "device/bidi/bidi_front.h"

#include <string.h>

#include "device/acquire/acquire.h"
#include "stores/auth/auth_store.h"
#include "stores/auth/password_setup.h"
#include "device/bidi/bidi_steps.h"
#include "stores/localize/localize.h"
#include "model/device_description.h"
#include "uikit/msgbox/msgbox.h"
#include "device/progress/comm_progress.h"
#include "spool/spool.h"
#include "state/state.h"
#include "exports/export_guard.h"

using namespace bidi;

namespace bidi {

void SheetDriverPassword(HANDLE printer, const UIWorkArea* work, Secret<73>& out) {
  memset(out.text, 0, sizeof out.text);
  if (!work) return;
  if (work->szDevInfoPass[0]) {
    WCHAR typed[73] = {};
    memcpy(typed, work->szDevInfoPass, sizeof typed);
    typed[72] = 0;
    int n = WideCharToMultiByte(1252, 0, typed, -1, out.text, 72, nullptr, nullptr);
    if (n <= 0) out.text[0] = 0;
    out.text[72] = 0;
    SecureZero(typed, sizeof typed);
    return;
  }
  WORD length = 0;
  memcpy(&length, &work->nDevInfoPassEncLen, sizeof length);
  if (length == 0 || length > 72) return;
  memcpy(out.text, work->szDevInfoPassEnc, 73);
  INT n = DecryptPassword(printer, reinterpret_cast<BYTE*>(out.text), length, 72);
  if (n <= 0) memset(out.text, 0, sizeof out.text);
  out.text[n > 0 && n < 73 ? n : 72] = 0;
}

void LoadSheetUserSettings(HANDLE printer, const BidiModel& m, UIWorkArea* work, OEMDEV* oemdev,
                          const DevOption* devOption) {
  if (!work) return;
  DWORD flag = 0;
  memcpy(&flag, &work->bUserAuthLoaded, sizeof flag);
  if (!flag && oemdev) {
    AuthReg_LoadUserSettings(printer, m.maker, oemdev, m.desc, devOption, m.table);
    flag = 1;
    memcpy(&work->bUserAuthLoaded, &flag, sizeof flag);
  }
  memcpy(&flag, &work->bInterimUIChecked, sizeof flag);
  if (!flag) {
    if (m.desc && m.desc->InterimAuthenticSetting && MidSvReg_GetInterimUI(printer, m.maker, work->InterimUI))
      MidSvReg_SetInterimUITmp(printer, m.maker, work->InterimUI);
    flag = 1;
    memcpy(&work->bInterimUIChecked, &flag, sizeof flag);
  }
}

}  // namespace bidi

namespace {


enum class DeviceList { CopyProtect, HeaderFooter, Overlay, Profiles };

// Where a device operation stopped.
enum class Stop { None, Address, Session, Sync, Login, Fetch };

struct Outcome {
  Stop stop = Stop::None;
  bool forDriver = false;
  char error[64] = {};  // the device's detail for a failed fetch
  Distrust distrust = Distrust::None;  // the device's sessions were refused for its certificate
};

// The progress window of one operation, gone before any message box.
struct Progress {
  CommProgress p{};
  Progress(HWND owner, LPCWSTR printerName) { CommProgress_Init(&p, owner, printerName); }
  ~Progress() { Close(); }
  void Start() { CommProgress_Start(&p); }
  void Close() {
    if (p.signature[0]) CommProgress_Destroy(&p);
    p.signature[0] = 0;
  }
};

struct PrinterName {
  WCHAR text[MAX_PATH] = {};
  explicit PrinterName(HANDLE printer) {
    if (!UdcGetPrinterInfo(printer, nullptr, text, sizeof text, kInfoPrinterName)) text[0] = 0;
  }
};

BOOL FetchList(QapiSession* s, DeviceList kind, void* buffer, LPCSTR driverPassword) {
  switch (kind) {
    case DeviceList::CopyProtect: {
      auto* out = static_cast<CopyProtectList*>(buffer);
      return driverPassword ? QapiSession_GetCopyProtectStringsForDriver(s, driverPassword, out)
                            : QapiSession_GetCopyProtectStrings(s, out);
    }
    case DeviceList::HeaderFooter: {
      auto* out = static_cast<HeaderFooterList*>(buffer);
      return driverPassword ? QapiSession_GetHeaderFooterListForDriver(s, driverPassword, out)
                            : QapiSession_GetHeaderFooterList(s, out);
    }
    case DeviceList::Overlay: {
      auto* out = static_cast<OverlayList*>(buffer);
      return driverPassword ? QapiSession_GetOverlayListForDriver(s, driverPassword, out)
                            : QapiSession_GetOverlayList(s, out);
    }
    case DeviceList::Profiles: {
      auto* out = static_cast<ResidentProfileList*>(buffer);
      return driverPassword ? QapiSession_GetResidentProfilesForDriver(s, driverPassword, out)
                            : QapiSession_GetResidentProfiles(s, out);
    }
  }
  return FALSE;
}

// The work area's copy of the middle-server login record follows the
// store when the store's generation moved during the operation.
struct InterimWatch {
  bool on = false;
  bool hadReset = false;
  DWORD resetBefore = 0;
};

InterimWatch WatchInterim(HANDLE printer, const BidiModel& m, const UIWorkArea* work) {
  InterimWatch w;
  w.on = work && m.desc && m.desc->InterimAuthenticSetting;
  if (w.on) w.hadReset = MidSvReg_GetResetFlagValue(printer, m.maker, &w.resetBefore) != FALSE;
  return w;
}

bool ResetRaised(const InterimWatch& w, bool hadAfter, DWORD after) {
  return (!w.hadReset || w.resetBefore == 0) && hadAfter && after == 1;
}

void RefreshInterim(HANDLE printer, const BidiModel& m, UIWorkArea* work, const InterimWatch& w) {
  if (!w.on) return;
  DWORD count = 0, reset = 0;
  if (!MidSvReg_GetUpdateCount(printer, m.maker, &count)) count = 0;
  bool hadReset = MidSvReg_GetResetFlagValue(printer, m.maker, &reset) != FALSE;
  DWORD stamp = 0;
  memcpy(&stamp, &work->nInterimUpdateCount, sizeof stamp);
  if (count != stamp || ResetRaised(w, hadReset, reset)) {
    memcpy(&work->nInterimUpdateCount, &count, sizeof count);
    MidSvReg_GetInterimUI(printer, m.maker, work->InterimUI);
  }
}

// The address without USB into the work area (cleared first).
bool AddressIntoWorkArea(const BidiModel& m, LPCWSTR printerName, const DevOption* devOption, UIWorkArea* work,
                         char (&address)[64]) {
  if (work) memset(work->szDeviceHost, 0, sizeof work->szDeviceHost);
  if (!FindAddress(m, printerName, devOption, address)) return false;
  if (work) memcpy(work->szDeviceHost, address, strnlen(address, sizeof work->szDeviceHost - 1));
  return true;
}

// One list fetch of a page or dialog: address, session, then the ForDriver
// fetch with the sheet's driver password, or the sync, the implicit login
// and the plain fetch.
Outcome FetchForPage(HANDLE printer, QapiComRecord* record, DevOption* devOption, OEMDEV* oemdev, UIWorkArea* work,
                     DeviceList kind, void* buffer, DWORD size, bool clear, Progress& progress) {
  Outcome o;
  BidiModel m = Bidi_CurrentModel();
  PrinterName name(printer);
  char address[64] = {};
  if (!buffer || !AddressIntoWorkArea(m, name.text, devOption, work, address)) {
    o.stop = Stop::Address;
    return o;
  }
  double version = Version(m, devOption);
  if (version != 0) progress.Start();
  InterimWatch watch = WatchInterim(printer, m, work);
  QueryClock clock;
  ScopedSession session{OpenSession(printer, version, record, address, &clock)};
  if (!session.s) {
    o.stop = Stop::Session;
    return o;
  }
  if (clear) memset(buffer, 0, size);
  o.forDriver = ForDriverMode(m, session.s);
  BOOL fetched;
  if (o.forDriver) {
    Secret<73> password;
    SheetDriverPassword(printer, work, password);
    fetched = FetchList(session.s, kind, buffer, password.text);
  } else {
    if (!QAPI_SyncMiddleServer(session.s, record, printer, m, MidSvRefresh::Refresh)) {
      o.stop = Stop::Sync;
      o.distrust = DistrustOfDetail(session.s->errorText);
      return o;
    }
    if (!QAPI_LoginUser(FALSE, session.s, printer, m, oemdev, devOption, IsInterServerAuth(m.desc, devOption, m.table))) {
      o.stop = Stop::Login;
      return o;
    }
    fetched = FetchList(session.s, kind, buffer, nullptr);
  }
  if (!fetched) {
    o.stop = Stop::Fetch;
    o.distrust = DistrustOfDetail(session.s->errorText);
    if (session.s->errorText) memcpy(o.error, session.s->errorText, strnlen(session.s->errorText, sizeof o.error - 1));
    return o;
  }
  RefreshInterim(printer, m, work, watch);
  return o;
}

// The reports of a list fetch, after the progress window is gone.
void Report(HWND owner, const Outcome& o, bool refresh) {
  UINT warning = MB_OK | MB_ICONWARNING, info = MB_OK | MB_ICONINFORMATION;
  bool mismatch = o.stop == Stop::Fetch && o.forDriver && strcmp(o.error, kPasswordMismatch) == 0;
  // A device refused for its certificate is named as such, to a Get as to a
  // Refresh: the user's lists stay as they were.
  if (o.distrust != Distrust::None) PoolMessageBox(owner, kTitleWarning, DistrustText(o.distrust), 0, warning, 0, 0);
  else if (o.stop == Stop::Login) PoolMessageBox(owner, kTitleInfo, kTextLoginFailed, 0, info, 0, 0);
  else if (mismatch) PoolMessageBox(owner, kTitleInfo, kTextPasswordMismatch, 0, refresh ? warning : info, 0, 0);
  else if (refresh && o.stop != Stop::None) PoolMessageBox(owner, kTitleWarning, kTextCommFailed, 0, warning, 0, 0);
}

BOOL PageListOperation(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption, OEMDEV* oemdev,
                       UIWorkArea* work, DeviceList kind, void* buffer, DWORD size, bool clear, bool refresh) {
  Outcome o;
  {
    Progress progress(owner, PrinterName(printer).text);
    o = FetchForPage(printer, record, devOption, oemdev, work, kind, buffer, size, clear, progress);
  }
  Report(owner, o, refresh);
  return o.stop == Stop::None;
}

// The work area's list buffer of a kind, with its size and valid flag.
struct WorkList {
  BYTE* buffer;
  DWORD size;
  DWORD* valid;
};

WorkList HeaderFooterOf(UIWorkArea* work, UIWorkAreaNative* native) {
  if (!work || !native || !native->pDevHeaderFooter) return {nullptr, 0, nullptr};
  return {native->pDevHeaderFooter, sizeof(HeaderFooterList), &work->bDevHeaderFooterAcquired};
}
WorkList OverlayOf(UIWorkArea* work, UIWorkAreaNative* native) {
  if (!work || !native || !native->pDevOverlay) return {nullptr, 0, nullptr};
  return {native->pDevOverlay, sizeof(OverlayList), &work->bDevOverlayAcquired};
}

void SetValid(const WorkList& list, DWORD value) {
  if (list.valid) memcpy(list.valid, &value, sizeof value);
}

BOOL WorkListOperation(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption, OEMDEV* oemdev,
                       UIWorkArea* work, const WorkList& list, DeviceList kind, bool refresh) {
  BOOL ok = PageListOperation(owner, printer, record, devOption, oemdev, work, kind, list.buffer, list.size, true,
                              refresh);
  if (ok) SetValid(list, 1);
  return ok;
}

}  // namespace

WantedLists Bidi_ListsWanted(const BidiModel& m, const OEMDEV* oemdev) {
  if (!oemdev) return {false, false};
  return {oemdev->bHeadFooter != 0, m.desc && m.desc->Overlay_DlgType == 2 && oemdev->nOverlay_Switch_op == 3};
}

BOOL Bidi_GetCopyProtectStrings(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption,
                                OEMDEV* oemdev, UIWorkArea* work, CopyProtectList* out) {
  return PageListOperation(owner, printer, record, devOption, oemdev, work, DeviceList::CopyProtect, out,
                           sizeof *out, false, false);
}
BOOL Bidi_RefreshCopyProtectStrings(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption,
                                    OEMDEV* oemdev, UIWorkArea* work, CopyProtectList* out) {
  return PageListOperation(owner, printer, record, devOption, oemdev, work, DeviceList::CopyProtect, out,
                           sizeof *out, true, true);
}
BOOL Bidi_GetHeaderFooterList(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption, OEMDEV* oemdev,
                              UIWorkArea* work, UIWorkAreaNative* native) {
  return WorkListOperation(owner, printer, record, devOption, oemdev, work, HeaderFooterOf(work, native),
                           DeviceList::HeaderFooter, false);
}
BOOL Bidi_RefreshHeaderFooterList(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption,
                                  OEMDEV* oemdev, UIWorkArea* work, UIWorkAreaNative* native) {
  return WorkListOperation(owner, printer, record, devOption, oemdev, work, HeaderFooterOf(work, native),
                           DeviceList::HeaderFooter, true);
}
BOOL Bidi_GetOverlayList(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption, OEMDEV* oemdev,
                         UIWorkArea* work, UIWorkAreaNative* native) {
  return WorkListOperation(owner, printer, record, devOption, oemdev, work, OverlayOf(work, native),
                           DeviceList::Overlay, false);
}
BOOL Bidi_RefreshOverlayList(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption, OEMDEV* oemdev,
                             UIWorkArea* work, UIWorkAreaNative* native) {
  return WorkListOperation(owner, printer, record, devOption, oemdev, work, OverlayOf(work, native),
                           DeviceList::Overlay, true);
}
BOOL Bidi_GetResidentProfiles(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption,
                              OEMDEV* oemdev, UIWorkArea* work, ResidentProfileList* out) {
  return PageListOperation(owner, printer, record, devOption, oemdev, work, DeviceList::Profiles, out, sizeof *out,
                           true, false);
}

BOOL Bidi_UpdateDeviceLists(HWND owner, HANDLE printer, LPCWSTR printerName, QapiComRecord* record,
                            DevOption* devOption, OEMDEV* oemdev, UIWorkArea* work, UIWorkAreaNative* native) {
  BidiModel m = Bidi_CurrentModel();
  PrinterName stored(printer);
  LPCWSTR name = printerName ? printerName : stored.text;
  Progress progress(owner, name);
  char address[64] = {};
  if (!AddressIntoWorkArea(m, name, devOption, work, address)) return FALSE;
  WorkList lists[2] = {HeaderFooterOf(work, native), OverlayOf(work, native)};
  if (!lists[0].buffer || !lists[1].buffer) return TRUE;
  SetValid(lists[0], 0);
  SetValid(lists[1], 0);
  WantedLists wanted = Bidi_ListsWanted(m, oemdev);
  if (!wanted.headerFooter && !wanted.overlays) return TRUE;
  double version = Version(m, devOption);
  if (version != 0) progress.Start();
  InterimWatch watch = WatchInterim(printer, m, work);
  QueryClock clock;
  ScopedSession session{OpenSession(printer, version, record, address, &clock)};
  if (!session.s) return FALSE;
  bool forDriver = ForDriverMode(m, session.s);
  bool loggedIn = true;
  if (!forDriver) {
    if (!QAPI_SyncMiddleServer(session.s, record, printer, m, MidSvRefresh::Refresh)) return FALSE;
    loggedIn = QAPI_LoginUser(FALSE, session.s, printer, m, oemdev, devOption,
                              IsInterServerAuth(m.desc, devOption, m.table)) != FALSE;
  }
  if (loggedIn) {
    Secret<73> password;
    if (forDriver) SheetDriverPassword(printer, work, password);
    const bool want[2] = {wanted.headerFooter, wanted.overlays};
    const DeviceList kinds[2] = {DeviceList::HeaderFooter, DeviceList::Overlay};
    for (int i = 0; i < 2; ++i) {
      if (!want[i]) continue;
      memset(lists[i].buffer, 0, lists[i].size);
      if (!FetchList(session.s, kinds[i], lists[i].buffer, forDriver ? password.text : nullptr)) return FALSE;
      SetValid(lists[i], 1);
    }
  }
  RefreshInterim(printer, m, work, watch);
  return TRUE;
}

void Bidi_SyncAuthSettings(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption, UIWorkArea* work,
                           OEMDEV* oemdev) {
  BidiModel m = Bidi_CurrentModel();
  PrinterName name(printer);
  Progress progress(owner, name.text);
  char address[64] = {};
  if (!AddressIntoWorkArea(m, name.text, devOption, work, address)) return;
  double version = Version(m, devOption);
  if (version != 0) progress.Start();
  InterimWatch watch;
  if (work) watch.hadReset = MidSvReg_GetResetFlagValue(printer, m.maker, &watch.resetBefore) != FALSE;
  if (record) {
    record->checkCached = 0;
    record->capabilityCached = 0;
  }
  NoteRefreshMode(printer, m, MidSvRefresh::RefreshOrDrop);
  QueryClock clock;
  ScopedSession session{OpenSession(printer, version, record, address, &clock)};
  if (session.s && QAPI_SyncMiddleServer(session.s, record, printer, m, MidSvRefresh::RefreshOrDrop) && devOption &&
      devOption->AutoAcquisition)
    QAPI_ApplyAuthOptions(session.s, m, devOption, nullptr);
  NoteRefreshMode(printer, m, MidSvRefresh::Refresh);
  if (!session.s || !work) return;

  // The sheet's login state follows a new generation of the middle server's
  // list, or a change between middle-server and other authentication.
  BOOL interim = IsInterServerAuth(m.desc, devOption, m.table);
  BYTE authType = 0;
  if (!AuthReg_GetAuthType(printer, m.maker, &authType)) authType = 0;
  DWORD count = 0, reset = 0, stamp = 0;
  if (!MidSvReg_GetUpdateCount(printer, m.maker, &count)) count = 0;
  bool hadReset = MidSvReg_GetResetFlagValue(printer, m.maker, &reset) != FALSE;
  bool raised = ResetRaised(watch, hadReset, reset);
  memcpy(&stamp, &work->nInterimUpdateCount, sizeof stamp);
  if (count != stamp || raised) {
    memcpy(&work->nInterimUpdateCount, &count, sizeof count);
    MidSvReg_GetInterimUI(printer, m.maker, work->InterimUI);
  } else if (bool(interim) != (authType == 4)) {
    if (oemdev) oemdev->nUserType = 0;
    if (interim) AuthReg_SetAuthType(printer, m.maker, 4);
    AuthReg_SetUserType(printer, m.maker, 0);
  }
  DWORD last = 0;
  bool hadLast = MidSvReg_GetLastUpdateCount(printer, m.maker, &last) != FALSE;
  if (!hadLast || last != count || raised) {
    MidSvReg_SetLastUpdateCount(printer, m.maker, count);
    if (interim) {
      if (oemdev) oemdev->nUserType = 0;
      AuthReg_SetUserType(printer, m.maker, 0);
    }
  }
}

// ---- the exports of an opening sheet ---------------------------------------------------------------------

namespace {

// The address of an opening sheet (a USB port allowed) and the acquisition
// of the installed options and trays; the progress window is up on success.
struct SheetStart {
  BidiModel m = Bidi_CurrentModel();
  char address[64] = {};
  BOOL onUsb = FALSE;
  LONG code = 0;
  QueryClock clock;  // the opening's device query, as one
};

bool StartSheet(SheetStart& st, LPCWSTR printerName, const DevOption* devOption, UIWorkArea* work,
                Progress& progress) {
  if (work) memset(work->szDeviceHost, 0, sizeof work->szDeviceHost);
  if (!FindAddress(st.m, printerName, devOption, st.address, &st.code, TRUE, &st.onUsb)) {
    if (st.code == 0) st.code = 4;
    return false;
  }
  if (!st.onUsb && work) memcpy(work->szDeviceHost, st.address, strnlen(st.address, sizeof work->szDeviceHost - 1));
  progress.Start();
  if (!st.onUsb) QAPI_AccessWarmUp();
  return true;
}

// Session, access and sync of a sheet's device part; null when one failed.
QapiSession* OpenSheetSession(SheetStart& st, double version, QapiComRecord* record, HANDLE printer) {
  QapiSession* s = OpenSession(printer, version, record, st.address, &st.clock);
  if (s && QAPI_EnsureAccess(s) && QAPI_SyncMiddleServer(s, record, printer, st.m, MidSvRefresh::Refresh)) return s;
  QAPI_Cleanup(s);
  return nullptr;
}

void DocumentSheetLists(const SheetStart& st, QapiSession* s, HANDLE printer, DevOption* devOption,
                        UIWorkArea* work, UIWorkAreaNative* native, OEMDEV* oemdev, LPCSTR driverPassword) {
  const BidiModel& m = st.m;
  WorkList lists[2] = {HeaderFooterOf(work, native), OverlayOf(work, native)};
  SetValid(lists[0], 0);
  SetValid(lists[1], 0);
  WantedLists wanted = Bidi_ListsWanted(m, oemdev);
  if (!wanted.headerFooter && !wanted.overlays) return;
  LoadSheetUserSettings(printer, m, work, oemdev, devOption);
  bool forDriver = ForDriverMode(m, s);
  if (!forDriver &&
      !QAPI_LoginUser(FALSE, s, printer, m, oemdev, devOption, IsInterServerAuth(m.desc, devOption, m.table)))
    return;
  const bool want[2] = {wanted.headerFooter, wanted.overlays};
  const DeviceList kinds[2] = {DeviceList::HeaderFooter, DeviceList::Overlay};
  for (int i = 0; i < 2; ++i) {
    if (!want[i] || !lists[i].buffer) continue;
    memset(lists[i].buffer, 0, lists[i].size);
    if (!FetchList(s, kinds[i], lists[i].buffer, forDriver ? driverPassword : nullptr)) return;
    SetValid(lists[i], 1);
  }
}

// The device-API part of an opening document sheet, with the work area's
// driver password: the auth options and the device's lists, then the
// interim refresh.
void Bidi_DocumentSheetQuery(SheetStart& st, double version, HANDLE printer, QapiComRecord* record,
                             DevOption* devOption, UIWorkArea* work, UIWorkAreaNative* native, OEMDEV* oemdev) {
  Secret<73> password;
  SheetDriverPassword(printer, work, password);
  InterimWatch watch = WatchInterim(printer, st.m, work);
  ScopedSession session{OpenSheetSession(st, version, record, printer)};
  if (session.s) {
    QAPI_ApplyAuthOptions(session.s, st.m, devOption, nullptr);
    DocumentSheetLists(st, session.s, printer, devOption, work, native, oemdev, password.text);
  }
  RefreshInterim(printer, st.m, work, watch);
}

// The device-API part of an opening device sheet: the auth options and, with
// the model's encryption key, the key (*keyFetched 1 when stored), then the
// interim refresh. True when the auth sync succeeded.
bool Bidi_DeviceSheetQuery(SheetStart& st, double version, HANDLE printer, QapiComRecord* record,
                           DevOption* devOption, UIWorkArea* work, OEMDEV* oemdev, DWORD* keyFetched) {
  Secret<73> password;
  SheetDriverPassword(printer, work, password);
  InterimWatch watch = WatchInterim(printer, st.m, work);
  bool synced = false;
  {
    ScopedSession session{OpenSheetSession(st, version, record, printer)};
    if (session.s) {
      QAPI_ApplyAuthOptions(session.s, st.m, devOption, nullptr);
      synced = true;
      if (st.m.desc && st.m.desc->EncryptionKey) {
        LoadSheetUserSettings(printer, st.m, work, oemdev, devOption);
        if (Bidi_FetchEncryptionKey(session.s, printer, st.m, oemdev, devOption, password.text) && keyFetched)
          *keyFetched = 1;
      }
    }
  }
  RefreshInterim(printer, st.m, work, watch);
  return synced;
}

}  // namespace

LONG Bidi_DocumentPropertySheets_Init(HANDLE printer, LPCWSTR printerName, QapiComRecord* record,
                                      DevOption* devOption, UIWorkArea* work, UIWorkAreaNative* native,
                                      OEMDEV* oemdev) try {
  if (!devOption) return 1;
  SheetStart st;
  Progress progress(nullptr, printerName);
  if (!StartSheet(st, printerName, devOption, work, progress)) return st.code;
  if (st.onUsb && work) work->bDevUsb = 1;
  AcquireDeviceOptions(kAcquireFromSheets, 0, st.onUsb, st.address, st.m.modelLibrary, printerName, TRUE, TRUE,
                       st.m.desc, st.m.table, GetMediaTypeLists(), devOption, nullptr, nullptr, &st.clock);
  double version = Version(st.m, devOption);
  if (st.onUsb || version == 0) return 0;
  Bidi_DocumentSheetQuery(st, version, printer, record, devOption, work, native, oemdev);
  return 0;
} catch (...) {
  return ExportFailure(LONG{1});
}

LONG Bidi_DevicePropertySheets_Init(HANDLE printer, LPCWSTR printerName, QapiComRecord* record,
                                    DevOption* devOption, UIWorkArea* work, UIWorkAreaNative*, OEMDEV* oemdev,
                                    DWORD* optionsChanged, DWORD* traysChanged, DWORD* keyFetched) try {
  if (!devOption) return 1;
  SheetStart st;
  Progress progress(nullptr, printerName);
  if (!StartSheet(st, printerName, devOption, work, progress)) return st.code;
  BOOL options = FALSE, trays = FALSE;
  AcquireDeviceOptions(kAcquireFromSheets, 0, st.onUsb, st.address, st.m.modelLibrary, printerName, TRUE, TRUE,
                       st.m.desc, st.m.table, GetMediaTypeLists(), devOption, &options, &trays, &st.clock);
  if (optionsChanged) *optionsChanged = options ? 1 : 0;
  if (traysChanged) *traysChanged = trays ? 1 : 0;
  double version = Version(st.m, devOption);
  if (st.onUsb || version == 0) return 0;
  const bool synced = Bidi_DeviceSheetQuery(st, version, printer, record, devOption, work, oemdev, keyFetched);
  if (synced && optionsChanged) *optionsChanged = 1;
  return 0;
} catch (...) {
  return ExportFailure(LONG{1});
}
