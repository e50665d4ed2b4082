#include "dialogs/formfile/form_dialog.h"

#include <dialog_ids.h>
#include <vlmplat/commdlg.h>
#include <vlmplat/text.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "stores/modeldefs/model_defaults.h"
#include "uikit/msgbox/msgbox.h"
#include "stores/overlay/form_lists.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "records/overlay_form.h"
#include "sheetui/popupkit/popup_def.h"
#include "state/state.h"
#include "stores/uigeom/uigeom.h"
#include "stores/uiquery/ui_query.h"
#include "exports/export_guard.h"

namespace {

constexpr WCHAR kInitialDir[] = u"FormInitialDir";
constexpr DWORD kMakerChars = 64;

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// Length of the drive part ("C:") of a path, or 0.
DWORD DriveLength(LPCWSTR path) { return path[0] != 0 && path[1] == u':' ? 2 : 0; }

// The drive and folder of `path` (up to and including its last separator).
void DriveAndFolder(LPCWSTR path, LPWSTR out, DWORD capacity) {
  DWORD end = 0;
  for (DWORD i = 0; path[i] != 0; ++i)
    if (IsSeparator(path[i])) end = i + 1;
  lstrcpynW(out, path, static_cast<int>(end + 1 < capacity ? end + 1 : capacity));
  if (end == 0 && capacity) out[0] = 0;
}

// The folder part without the drive, with a trailing separator.
void FolderWithoutDrive(LPCWSTR path, LPWSTR out, DWORD capacity) {
  DriveAndFolder(path + DriveLength(path), out, capacity);
}

// `folder` with a trailing backslash when it has none, and its length.
DWORD WithTrailingSeparator(LPCWSTR folder, LPWSTR out, DWORD capacity) {
  lstrcpynW(out, folder, static_cast<int>(capacity - 1));
  DWORD n = static_cast<DWORD>(lstrlenW(out));
  if (n > 0 && !IsSeparator(out[n - 1]) && n + 1 < capacity) {
    out[n++] = u'\\';
    out[n] = 0;
  }
  return n;
}

// Two folders name the same place, ignoring letter case and which
// separator each writer used.
bool SameFolder(LPCWSTR a, LPCWSTR b) {
  WCHAR x[MAX_PATH + 2], y[MAX_PATH + 2];
  WithTrailingSeparator(a, x, MAX_PATH + 2);
  WithTrailingSeparator(b, y, MAX_PATH + 2);
  for (WCHAR* p : {x, y})
    for (; *p; ++p)
      if (*p == u'/') *p = u'\\';
  return lstrcmpiW(x, y) == 0;
}

struct PrinterNames {
  WCHAR maker[kMakerChars] = {};
  WCHAR printer[MAX_PATH] = {};
  WCHAR driver[MAX_PATH] = {};
};

void NamesOf(HANDLE printer, PrinterNames* names) {
  GetCompanyName(names->maker, kMakerChars);
  GetPrinterNameText(printer, names->printer, MAX_PATH);
  GetDriverNameText(printer, names->driver, MAX_PATH);
}

BOOL HostFormInUse(const DeviceDescription* desc, const OEMDEV& o) {
  return (desc->Overlay_DlgType == 1 && o.bOverlay) || (desc->Overlay_DlgType == 2 && o.nOverlay_Switch_op == 2);
}

BOOL SecondFormInUse(const OEMDEV& o) { return o.bEnable2p && o.nFormListPos2p != o.nFormListPos; }

// ---- the dialog hook ------------------------------------------------------------------------------

FormFileDlgParams* RequestOf(HWND child) {
  auto* ofn = reinterpret_cast<OPENFILENAMEW*>(PopupKit_Context(child).param);
  return ofn ? reinterpret_cast<FormFileDlgParams*>(ofn->lCustData) : nullptr;
}

void FormFileDlg_OnSelChange(HWND child, LPCWSTR path) {
  OverlayFormHeader header;
  if (!path || !Form_ReadHeader(path, &header)) return;
  WCHAR name[kOverlayFormNameChars] = {};
  if (header.name[0] != 0) {
    header.name[sizeof header.name - 1] = 0;
    MultiByteToWideChar(CP_ACP, 0, header.name, -1, name, kOverlayFormNameChars);
  } else {
    std::memcpy(name, header.wideName, sizeof name);
  }
  name[kOverlayFormNameChars - 1] = 0;
  SetDlgItemTextW(child, ctl::kFormFileNameEdit, name);
}

BOOL FormFileDlg_OnInit(const PopupCtx& c) {
  const HWND child = c.dialog;
  const FormFileDlgParams* request = RequestOf(child);
  SendDlgItemMessageW(child, ctl::kFormFileNameEdit, EM_LIMITTEXT, 31, 0);
  if (request && request->mode != 0) {
    EnableWindow(GetDlgItem(child, ctl::kFormFileNameLabel), FALSE);
    EnableWindow(GetDlgItem(child, ctl::kFormFileNameEdit), FALSE);
  } else if (HWND frame = GetParent(child)) {
    CenterWindowOnDesktop(frame);
  }
  return TRUE;
}

INT_PTR FormFileDlg_OnNotify(const PopupCtx& c, const NMHDR* header) {
  const auto* notify = reinterpret_cast<const OFNOTIFYW*>(header);
  FormFileDlgParams* request = RequestOf(c.dialog);
  if (!notify || !request) return FALSE;
  if (notify->hdr.code == CDN_SELCHANGE && request->mode != 0) FormFileDlg_OnSelChange(c.dialog, notify->pszFile);
  if (notify->hdr.code == CDN_FILEOK && request->mode == 0) {
    std::memset(request->formName, 0, sizeof request->formName);
    GetDlgItemTextW(c.dialog, ctl::kFormFileNameEdit, request->formName, kOverlayFormNameChars);
  }
  return FALSE;
}

// The child of the open dialog: that dialog's own buttons end it, never the child.
bool Stay(const PopupCtx&) { return false; }
void Ignore(const PopupCtx&) {}

// The parameter is the open dialog's OPENFILENAME, whose custom data is the request.
const PopupDef kHookDef{
    .dialogId = tpl::kFormFile,
    .source = PopupSource::Own,
    .modelLibrary = false,
    .windowId = false,
    .init = FormFileDlg_OnInit,
    .ok = Stay,
    .cancel = Ignore,
    .notify = FormFileDlg_OnNotify,
};

INT_PTR FormFileDlg_HookProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SHOWWINDOW && wParam) FileDlg_OnShowWindow(child);
  return RunPopupProc(kHookDef, child, message, wParam, lParam);
}

UINT_PTR HookThunk(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  return static_cast<UINT_PTR>(FormFileDlg_HookProc(child, message, wParam, lParam));
}

}  // namespace

void GetFormFileFilter(LPWSTR buffer, DWORD capacity) {
  static constexpr WCHAR kFilter[] = u"Form file(*.VFO)|*.VFO||";
  if (!buffer || capacity == 0) return;
  DWORD i = 0;
  for (; i < capacity && i < sizeof kFilter / sizeof kFilter[0]; ++i) buffer[i] = kFilter[i] == u'|' ? 0 : kFilter[i];
  buffer[(i < capacity ? i : capacity) - 1] = 0;
}

namespace {

// A printer's form store, closed when it goes.
struct Store {
  FormStore s{};
  bool open = false;
  Store(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName) {
    open = FormStore_Open(&s, maker, printerName, driverName, TRUE);
  }
  explicit Store(HANDLE printer) {
    PrinterNames names;
    NamesOf(printer, &names);
    open = FormStore_Open(&s, names.maker, names.printer, names.driver, TRUE);
  }
  ~Store() { FormStore_Close(&s); }
};

}  // namespace

void FormList_GetInitialDir(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, LPWSTR buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return;
  buffer[0] = 0;
  Store store(maker, printerName, driverName);
  if (store.open && FormStore_ReadText(&store.s, kInitialDir, buffer, capacity) &&
      (buffer[0] != 0 || !store.s.iniMode))
    return;
  // The drive root of the Windows folder.
  WCHAR windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  lstrcpynW(buffer, windows, static_cast<int>(capacity < 4 ? capacity : 4));
}

void FormList_SetInitialDir(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, LPCWSTR folder) {
  if (!folder) return;
  Store store(maker, printerName, driverName);
  if (store.open) FormStore_WriteText(&store.s, kInitialDir, folder);
}

BOOL IsSharedFormIndex(HANDLE printer, LONG index) {
  Store store(printer);
  DWORD count = 0;
  if (!store.open || !FormStore_ReadCount(&store.s, u"SharedFormCount", &count)) count = 0;
  return index >= 0 && static_cast<DWORD>(index) < count;
}

BOOL ReadListedFormPath(HANDLE printer, LONG index, LPWSTR path) {
  if (!path || index < 0) return FALSE;
  path[0] = 0;
  Store store(printer);
  WCHAR name[24];
  VlmFormatW(name, 24, u"Form%d", index + 1);
  return store.open && FormStore_ReadText(&store.s, name, path, MAX_PATH);
}

BOOL ReadSelectedFormPath(const OEMDEV*, const DevOption* devOption, HANDLE printer, LONG index, LPWSTR path) {
  if (!path || !devOption || !ReadListedFormPath(printer, index, path)) return FALSE;
  if (devOption->OverlayShared == 0) {
    path[0] = 0;
    return TRUE;
  }
  WCHAR folder[MAX_PATH + 2];
  FolderWithoutDrive(path, folder, MAX_PATH + 2);
  WCHAR shared[kDevOptionSharedFolderUnits + 1];
  DevOptionGetSharedFolder(*devOption, shared);
  if (lstrlenW(folder) < 2 || lstrlenW(shared) < 2) return TRUE;
  WCHAR whole[MAX_PATH + 2];
  DriveAndFolder(path, whole, MAX_PATH + 2);
  if (!SameFolder(whole, shared)) path[0] = 0;
  return TRUE;
}

BOOL CheckSelectedFormFile(const OEMDEV* oemdev, const DevOption* devOption, HANDLE printer, LONG index) {
  WCHAR path[MAX_PATH];
  if (!ReadSelectedFormPath(oemdev, devOption, printer, index, path)) return FALSE;
  if (path[0] == 0) return TRUE;
  BYTE header[kFormFileHeaderSize];
  return ReadFormFileHeader(path, header);
}

namespace {

constexpr LONG kRefusalTitle = 8, kRefusalText = 443;

// Why the form at one list position cannot be used for the job; empty when
// it can. `name` is what the user knows it by: its file, or its place in the
// list when no file is stored for it.
std::u16string RefusalOf(const DeviceDescription& desc, HANDLE printer, const DevOption& option, LONG position,
                         std::u16string* name) {
  WCHAR path[MAX_PATH] = {};
  const bool listed = ReadListedFormPath(printer, position, path) && path[0] != 0;
  if (listed) {
    *name = std::u16string(u"file ") + path;
  } else if (position < 0) {
    *name = u"(none chosen)";
  } else {
    char number[16];
    std::snprintf(number, sizeof number, "%ld", long(position) + 1);
    *name = u"number ";
    for (const char* n = number; *n; ++n) *name += char16_t(*n);
    *name += u" of your form list";
  }
  // A form of the shared folder must be there and whole; elsewhere a file
  // that is gone is left off the pages by the rendering core, but one that
  // is there and damaged would reach the printer inside the job.
  bool mustOpen = false;
  if (desc.Overlay_Shared == 1) {
    if (option.OverlayShared == 0 && IsSharedFormIndex(printer, position))
      return u"it lies in the shared overlay folder, which is switched off for this printer";
    WCHAR selected[MAX_PATH] = {};
    if (!ReadSelectedFormPath(nullptr, &option, printer, position, selected))
      return position < 0 ? u"no form of the list is chosen" : u"no form file is stored for it";
    mustOpen = selected[0] != 0;
  }
  if (!listed || (!mustOpen && Form_IsNetworkPath(path))) return {};
  FormDataCheck check{};
  if (Form_CheckFile(path, nullptr, &check)) return {};
  if (check.fault == FormDataFault::Unreadable && !mustOpen) return {};
  return Form_CheckReason(check);
}

}  // namespace

VLM_EXPORT BOOL CheckFormFile(HANDLE printer, const OEMDEV* oemdev, const DevOption* devOption) try {
  const DeviceDescription* desc = GetDeviceDescription();
  if (!desc || !oemdev || !devOption) return TRUE;
  const OEMDEV& o = *oemdev;
  if (!HostFormInUse(desc, o)) return TRUE;
  for (LONG position : {LONG(o.nFormListPos), SecondFormInUse(o) ? LONG(o.nFormListPos2p) : LONG(-2)}) {
    if (position == -2) continue;
    std::u16string name;
    const std::u16string reason = RefusalOf(*desc, printer, *devOption, position, &name);
    if (reason.empty()) continue;
    // The reason in the debugger output too, where a program that prints
    // without a user finds why the job was not printed.
    Form_NoteRefused(name.c_str(), reason.c_str(), u"the job is not printed");
    PoolMessageBoxText(GetActiveWindow(), kRefusalTitle, kRefusalText, 0, MB_ICONINFORMATION, name.c_str(),
                       reason.c_str());
    return FALSE;
  }
  return TRUE;
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL GetFormFileName(FormFileDlgParams* request) try {
  if (!request) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  request->path[MAX_PATH - 1] = 0;
  request->sharedFolder[MAX_PATH - 1] = 0;
  WCHAR filter[MAX_PATH];
  GetFormFileFilter(filter, MAX_PATH);
  WCHAR start[MAX_PATH] = {};
  if (request->path[0] != 0) {
    DriveAndFolder(request->path, start, MAX_PATH);
  } else if (request->sharedOnly == 1) {
    lstrcpynW(start, request->sharedFolder, MAX_PATH);
  } else {
    FormList_GetInitialDir(request->maker, request->printer, request->driver, start, MAX_PATH);
  }
  const BOOL save = request->mode == 0;

  OSVERSIONINFOW os{};
  os.dwOSVersionInfoSize = sizeof os;
  GetVersionExW(&os);
  OPENFILENAMEW ofn{};
  // Systems before Windows 2000 refuse the longer record.
  ofn.lStructSize = os.dwMajorVersion < 5 ? OPENFILENAME_SIZE_VERSION_400W : sizeof ofn;
  ofn.hwndOwner = request->owner;
  ofn.hInstance = reinterpret_cast<HINSTANCE>(GetDlgResInst());
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = request->path;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = start;
  ofn.lpstrTitle = save ? u"Create New Overlay Form File" : u"Import Overlay Form File";
  ofn.lpstrDefExt = u"VFO";
  ofn.lCustData = reinterpret_cast<LPARAM>(request);
  ofn.lpfnHook = HookThunk;
  ofn.lpTemplateName = MAKEINTRESOURCEW(tpl::kFormFile);
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY |
              (save ? OFN_OVERWRITEPROMPT : OFN_PATHMUSTEXIST);
  // Windows 9x draws the name field in the system GUI font only when the
  // child template comes in memory with that font.
  std::vector<BYTE> child;
  if (os.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    const HMODULE module = reinterpret_cast<HMODULE>(GetDlgResInst());
    const DWORD needed = LoadDlgTemplateGuiFont(module, tpl::kFormFile, nullptr, 0);
    child.resize(needed);
    if (needed && LoadDlgTemplateGuiFont(module, tpl::kFormFile, child.data(), needed) == needed) {
      ofn.hInstance = reinterpret_cast<HINSTANCE>(child.data());
      ofn.Flags = (ofn.Flags & ~DWORD(OFN_ENABLETEMPLATE)) | OFN_ENABLETEMPLATEHANDLE;
    }
  }

  BOOL chosen = FALSE;
  if (!save) {
    chosen = GetOpenFileNameW(&ofn);
  } else if (request->sharedOnly == 1) {
    for (;;) {
      if (!GetSaveFileNameW(&ofn)) break;
      WCHAR folder[MAX_PATH + 2];
      FolderWithoutDrive(request->path, folder, MAX_PATH + 2);
      if (folder[0] == 0 || start[0] == 0) break;
      WCHAR whole[MAX_PATH + 2];
      DriveAndFolder(request->path, whole, MAX_PATH + 2);
      if (SameFolder(whole, start)) {
        chosen = TRUE;
        break;
      }
      // Outside the shared folder: the user may keep the file to himself.
      if (PoolMessageBox(request->owner, 8, 440, 0, MB_ICONINFORMATION | MB_YESNO, 0, 0) == IDYES) {
        request->sharedOnly = 0;
        chosen = TRUE;
        break;
      }
    }
  } else {
    chosen = GetSaveFileNameW(&ofn);
  }
  if (!chosen) {
    SetLastError(CommDlgExtendedError() == 0 ? ERROR_CANCELLED : ERROR_INVALID_DATA);
    return FALSE;
  }
  // A new form's folder is remembered by the capture that asked for it, in
  // one store transaction with the form and its list: a capture that fails
  // leaves the start folder as it was.
  if (request->sharedOnly == 0 && !save) {
    WCHAR folder[MAX_PATH];
    DriveAndFolder(request->path, folder, MAX_PATH);
    FormList_SetInitialDir(request->maker, request->printer, request->driver, folder);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
} catch (...) {
  return ExportFailure(FALSE);
}
