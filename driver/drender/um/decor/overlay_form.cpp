#include "decor/overlay_form.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <vlmplat/tempfile.h>

#include "pdev/library_folder.h"
#include "coremodel/model.h"
#include "pdev/corepdev.h"
#include "exports/vlmdrvxu.h"
#include "jobctl/jobctl.h"
#include "model/device_description.h"
#include "model/switches.h"
#include "pagestore/pagestore.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "spool/spool.h"
#include "store/store.h"


namespace {

constexpr DWORD kPiece = 65536;
constexpr DWORD kKeyPathChars = 520;
constexpr WCHAR kInitialDir[] = u"FormInitialDir";

// Copies at most `capacity` - 1 units and always terminates.
void CopyWide(LPWSTR out, LPCWSTR in, DWORD capacity) {
  if (capacity == 0) return;
  DWORD i = 0;
  for (; in && in[i] != 0 && i + 1 < capacity; ++i) out[i] = in[i];
  out[i] = 0;
}

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

struct Key {
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
};

BOOL FormValueName(DWORD number, WCHAR (&name)[24]) { return VlmFormatW(name, 24, u"Form%lu", number) > 0; }

BOOL OpenFormKey(LPCWSTR maker, LPCWSTR printerName, BOOL create, Key* key) {
  WCHAR path[kKeyPathChars];
  if (!Core_BuildUserKeyPath(u"Software\\%s\\%s\\%s", maker, printerName, path, kKeyPathChars)) return FALSE;
  LONG rc = create ? RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key->h,
                                     nullptr)
                   : RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key->h);
  return rc == ERROR_SUCCESS;
}

BOOL ReadValue(HKEY key, DWORD number, LPWSTR buffer, DWORD capacity) {
  WCHAR name[24];
  if (capacity == 0 || !FormValueName(number, name)) return FALSE;
  DWORD type = 0;
  DWORD bytes = (capacity - 1) * sizeof(WCHAR);
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  buffer[rc == ERROR_SUCCESS ? (bytes / sizeof(WCHAR) < capacity ? bytes / sizeof(WCHAR) : capacity - 1) : 0] = 0;
  buffer[capacity - 1] = 0;
  return rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
}

// Windows NT 4.0's list: the path appended after the listed forms unless it
// is listed already (ignoring case) or lies in the shared folder.
BOOL WriteIniList(LPCWSTR ini, LPCWSTR printerName, LPCWSTR path, DWORD shared) {
  if (!printerName) return FALSE;
  const UINT count = GetPrivateProfileIntW(printerName, u"FormCount", 0, ini);
  WCHAR name[24], listed[MAX_PATH];
  for (UINT n = 1; n <= count && n <= 1000; ++n)  // the most a sheet lists
    if (FormValueName(n, name) && GetPrivateProfileStringW(printerName, name, u"", listed, MAX_PATH, ini) > 0 &&
        lstrcmpiW(listed, path) == 0)
      return TRUE;
  if (shared) return TRUE;  // the UI finds files of the shared folder there itself
  WCHAR number[16];
  if (count >= 0x7FFFFFFF || !FormValueName(count + 1, name) || VlmFormatW(number, 16, u"%u", count + 1) <= 0)
    return FALSE;
  return WritePrivateProfileStringW(printerName, name, path, ini) &&
         WritePrivateProfileStringW(printerName, u"FormCount", number, ini);
}

// Removes "<path>.partial", where builds before this one wrote a form before
// it took its name, when a killed capture left it.
void RemoveStalePartial(LPCWSTR path) {
  char host[4096];
  if (!VlmHostPath(path, host, sizeof host)) return;
  char* slash = std::strrchr(host, '/');
  if (!slash || slash == host) return;
  *slash = 0;
  const std::string name = std::string(slash + 1) + ".partial";
  VlmRemoveStaleFiles(host, name.c_str(), "", 0, 0);
}

}  // namespace

void Form_BuildHeader(LPCWSTR formName, LONG width, LONG length, BYTE colorMode, BYTE sheetOrientation,
                      SHORT resolution, OverlayFormHeader* header) {
  std::memset(header, 0, sizeof *header);
  std::memcpy(header->magic, "VFO1", 4);
  header->version = kOverlayFormVersion2;
  header->headerSize = kOverlayFormHeaderSize2;
  WCHAR name[kOverlayFormNameChars] = {};
  CopyWide(name, formName, kOverlayFormNameChars);  // at most 63 characters
  char ansi[kOverlayFormNameChars] = {};
  BOOL lossy = FALSE;
  WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, sizeof ansi, "?", &lossy);
  ansi[sizeof ansi - 1] = 0;
  if (lossy) {
    std::memcpy(header->wideName, name, sizeof name);
  } else {
    std::memcpy(header->name, ansi, sizeof ansi);
  }
  header->paperWidth = width;
  header->paperLength = length;
  header->colour = colorMode == 1 ? 1 : 2;
  header->orientation = sheetOrientation == 2 ? 2 : 1;
  header->resolution = static_cast<WORD>(resolution);
}

BOOL Form_ReadData(LPCWSTR path, DWORD headerSize, PageStore* store) {
  if (!path || !store) return FALSE;
  Handle file;
  file.h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file.h == INVALID_HANDLE_VALUE) return FALSE;
  if (SetFilePointer(file.h, static_cast<LONG>(headerSize), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
    return FALSE;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kPiece]());
  if (!buffer) return FALSE;
  DWORD offset = 0;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.h, buffer.get(), kPiece, &read, nullptr)) return FALSE;
    if (read == 0) break;
    if (!Store_Write(store, offset, buffer.get(), read)) return FALSE;
    offset += read;
    if (read < kPiece) break;
  }
  return TRUE;
}

namespace {

// Writes the header and the recorded bytes to a new file beside `path`, under
// a temporary name of its own (`temp`, MAX_PATH units), made new (a link or
// file another user put there is passed over, never written through) and
// closed. FALSE with the last error and no file left when it cannot be
// written whole.
BOOL WriteFormTemp(LPCWSTR path, const OverlayFormHeader& header, const RecordedForm& data, LPWSTR temp) {
  if (!path || !data.store || data.length == 0) return FALSE;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kPiece]());
  if (!buffer) return FALSE;
  RemoveStalePartial(path);
  BOOL ok = FALSE;
  {
    Handle file;
    file.h = VlmCreateTempFileBesideW(path, u"vfo", temp);
    if (file.h == INVALID_HANDLE_VALUE) return FALSE;
    DWORD written = 0;
    ok = WriteFile(file.h, &header, sizeof header, &written, nullptr) && written == sizeof header;
    DWORD done = 0;
    while (ok && done < data.length) {
      DWORD want = data.length - done < kPiece ? data.length - done : kPiece;
      DWORD read = 0;
      ok = Store_Read(data.store, data.offset + done, buffer.get(), want, &read) && read > 0 &&
           WriteFile(file.h, buffer.get(), read, &written, nullptr) && written == read;
      done += read;
    }
  }
  if (ok) return TRUE;
  const DWORD error = GetLastError();
  DeleteFileW(temp);
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL Form_CreateFile(LPCWSTR path, const OverlayFormHeader& header, const RecordedForm& data) {
  WCHAR temp[MAX_PATH];
  if (!WriteFormTemp(path, header, data, temp)) return FALSE;
  // A form is either whole under its name or not there: an earlier file of
  // that name survives a failed save.
  if (MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING)) return TRUE;
  const DWORD error = GetLastError();
  DeleteFileW(temp);
  SetLastError(error);
  return FALSE;
}

BOOL Form_CreateFileAtCommit(LPCWSTR path, const OverlayFormHeader& header, const RecordedForm& data,
                             StoreTransaction& store) {
  WCHAR temp[MAX_PATH];
  if (!WriteFormTemp(path, header, data, temp)) return FALSE;
  const StoreError placed = store.PlaceFileAtCommit(temp, path);
  if (placed.ok()) return TRUE;
  DeleteFileW(temp);
  return placed.PassOn();
}

BOOL Core_GetPrinterDriverName(LPCWSTR printerName, LPWSTR buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return FALSE;
  buffer[0] = 0;
  WCHAR driver[MAX_PATH] = {};
  if (!printerName || !UdcGetPrinterInfo(nullptr, printerName, driver, sizeof driver, kInfoDriverName)) return FALSE;
  driver[MAX_PATH - 1] = 0;
  CopyWide(buffer, driver, capacity);
  return TRUE;
}

BOOL Core_BuildUserKeyPath(LPCWSTR format, LPCWSTR maker, LPCWSTR printerName, LPWSTR buffer, DWORD capacity) {
  if (!format || !buffer || capacity == 0 || !printerName) return FALSE;
  WCHAR driver[MAX_PATH] = {};
  Core_GetPrinterDriverName(printerName, driver, MAX_PATH);
  while (*printerName == u'\\') ++printerName;
  return VlmFormatW(buffer, capacity, format, maker ? maker : u"", driver, printerName) >= 0;
}

BOOL Form_ReadRegistry(LPCWSTR maker, LPCWSTR printerName, DWORD number, LPWSTR buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return FALSE;
  buffer[0] = 0;
  WCHAR ini[MAX_PATH], name[24];
  if (Form_ListIniFile(ini, MAX_PATH)) {
    // An empty key counts as none, as the sheet reads it.
    return printerName && FormValueName(number, name) &&
           GetPrivateProfileStringW(printerName, name, u"", buffer, capacity < MAX_PATH ? capacity : MAX_PATH, ini) >
               0;
  }
  Key key;
  if (!OpenFormKey(maker, printerName, FALSE, &key)) return FALSE;
  return ReadValue(key.h, number, buffer, capacity);
}

namespace {

// Appends the form to the list unless it is listed already (the count read,
// the next value and the count written).
BOOL AppendToFormList(LPCWSTR maker, LPCWSTR printerName, LPCWSTR path, DWORD length, DWORD shared) {
  WCHAR ini[MAX_PATH];
  if (Form_ListIniFile(ini, MAX_PATH)) return WriteIniList(ini, printerName, path, shared);
  Key key;
  if (!OpenFormKey(maker, printerName, TRUE, &key)) return FALSE;
  DWORD count = 0, type = 0, bytes = sizeof count;
  if (RegQueryValueExW(key.h, u"FormCount", nullptr, &type, reinterpret_cast<BYTE*>(&count), &bytes) != ERROR_SUCCESS ||
      type != REG_DWORD)
    count = 0;
  WCHAR listed[MAX_PATH];
  for (DWORD n = 1; n <= count; ++n)
    if (ReadValue(key.h, n, listed, MAX_PATH) && lstrcmpiW(listed, path) == 0) return TRUE;
  if (shared) return TRUE;  // the UI finds files of the shared folder there itself
  WCHAR name[24];
  if (count >= 0x7FFFFFFF || !FormValueName(count + 1, name)) return FALSE;
  if (RegSetValueExW(key.h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), (length + 1) * sizeof(WCHAR)) !=
      ERROR_SUCCESS)
    return FALSE;
  DWORD next = count + 1;
  return RegSetValueExW(key.h, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&next), sizeof next) ==
         ERROR_SUCCESS;
}

// Remembers the folder of the form file as the one the form file dialog
// starts in next ("FormInitialDir"), in the store that lists the forms;
// written only when it changes.
BOOL RememberFormFolder(LPCWSTR maker, LPCWSTR printerName, LPCWSTR path) {
  WCHAR folder[MAX_PATH] = {};
  DWORD end = 0;
  for (DWORD i = 0; path[i] != 0 && i < MAX_PATH; ++i)
    if (path[i] == u'\\' || path[i] == u'/') end = i + 1;
  CopyWide(folder, path, end + 1 < MAX_PATH ? end + 1 : MAX_PATH);
  WCHAR ini[MAX_PATH], stored[MAX_PATH] = {};
  if (Form_ListIniFile(ini, MAX_PATH)) {
    if (!printerName) return FALSE;
    if (GetPrivateProfileStringW(printerName, kInitialDir, u"", stored, MAX_PATH, ini) > 0 &&
        lstrcmpW(stored, folder) == 0)
      return TRUE;
    return WritePrivateProfileStringW(printerName, kInitialDir, folder, ini);
  }
  Key key;
  if (!OpenFormKey(maker, printerName, TRUE, &key)) return FALSE;
  DWORD type = 0, bytes = sizeof stored - sizeof(WCHAR);
  if (RegQueryValueExW(key.h, kInitialDir, nullptr, &type, reinterpret_cast<BYTE*>(stored), &bytes) ==
          ERROR_SUCCESS &&
      type == REG_SZ && lstrcmpW(stored, folder) == 0)
    return TRUE;
  return RegSetValueExW(key.h, kInitialDir, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                        (static_cast<DWORD>(lstrlenW(folder)) + 1) * sizeof(WCHAR)) == ERROR_SUCCESS;
}

}  // namespace

BOOL Form_WriteRegistry(LPCWSTR maker, LPCWSTR printerName, LPCWSTR path, DWORD length, DWORD shared) {
  if (!path) return FALSE;
  // One store transaction from reading the count to writing it: a capture
  // in another process at the same moment comes before or after this one,
  // and neither overwrites the other's form.
  StoreTransaction store;
  return store.open() && AppendToFormList(maker, printerName, path, length, shared) && store.Commit().PassOn();
}

namespace {

// The loaded form data, a piece at a time, for the form data check.
struct StoreSource {
  PageStore* store;
  DWORD offset;

  static BOOL Read(void* context, BYTE* buffer, DWORD want, DWORD* got) {
    auto* s = static_cast<StoreSource*>(context);
    *got = 0;
    const DWORD left = s->store->length - s->offset;
    if (left == 0) return TRUE;
    if (!Store_Read(s->store, s->offset, buffer, want < left ? want : left, got)) return FALSE;
    s->offset += *got;
    return TRUE;
  }
};

}  // namespace

BOOL Form_LoadIntoStore(CorePDEV* pdev, PageStore* store, LONG position) {
  if (!pdev || !store || position < 0) return FALSE;
  WCHAR path[MAX_PATH] = {};
  if (!Form_ReadRegistry(RegistryVendorName, pdev->printerName, static_cast<DWORD>(position) + 1, path, MAX_PATH))
    return FALSE;
  if (path[0] == 0) return FALSE;
  // A network path is opened only inside the shared overlay folder the
  // administrator set for the printer, never where a user's list points.
  const DevOption& option = pdev->job.devDMode.devOption;
  WCHAR shared[kDevOptionSharedFolderUnits + 1];
  DevOptionGetSharedFolder(option, shared);
  if (Form_IsNetworkPath(path) && !(option.OverlayShared != 0 && Form_LiesInFolder(path, shared))) return FALSE;
  OverlayFormHeader header;
  if (!Form_ReadHeader(path, &header)) return FALSE;
  Store_Clear(store, TRUE);
  if (!Form_ReadData(path, header.headerSize, store)) return FALSE;
  // The bytes that would be sent are the bytes checked: a form damaged since
  // the job started is left off rather than sent into the job.
  StoreSource source{store, 0};
  FormDataCheck check{};
  if (Form_CheckData(StoreSource::Read, &source, &check)) return TRUE;
  Store_Clear(store, TRUE);
  Form_NoteUnusable(path, check, u"it is left off the pages");
  return FALSE;
}

// A process without a visible desktop (the spooler running the job as a
// service) has nobody to answer a dialog.
static BOOL HasVisibleDesktop() {
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (!GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, &needed)) return TRUE;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

BOOL Form_GetFileName(FormFileDlgParams* request) {
  if (!HasVisibleDesktop()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  WCHAR path[MAX_PATH + 16];
  if (VlmFormatW(path, MAX_PATH, u"%sVLMDRVXU.DLL", Core_LibraryFolder()) < 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  HMODULE library = LoadLibraryW(path);
  if (!library) return FALSE;
  auto call = BindExport(library, vlmdrvxu::kGetFormFileName);
  BOOL result = FALSE;
  if (call) {
    result = call(request);
  } else {
    SetLastError(ERROR_PROC_NOT_FOUND);
  }
  DWORD error = GetLastError();
  FreeLibrary(library);
  SetLastError(result ? ERROR_SUCCESS : error);
  return result;
}

namespace {

// What the system said when a form could not be written where the user
// chose, in the words a user reads.
std::u16string WriteCause(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED: return u"writing there is not allowed";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND: return u"the folder does not exist";
    case 53: return u"the computer of the network path was not found";  // ERROR_BAD_NETPATH
    case 67: return u"the network share was not found";                 // ERROR_BAD_NET_NAME
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return u"disk full";
    case ERROR_IO_DEVICE: return u"the device failed the write (an I/O error)";
    default: {
      // The cause the system names for the code ("file too large", ...).
      SetLastError(error);
      char cause[256] = {};
      WCHAR text[256];
      if (VlmGetLastErrorDetail(cause, sizeof cause) == 0) VlmGetErrorText(error, cause, sizeof cause);
      if (MultiByteToWideChar(CP_UTF8, 0, cause, -1, text, 256) <= 0) text[0] = 0;
      return text;
    }
  }
}

// Why the form list could not be stored: the system's account of the
// failed write (the store, and a full disk, a failing device or another
// program holding it), or the error's own words.
std::u16string ListCause(DWORD error) {
  SetLastError(error);
  char detail[512] = {};
  WCHAR wide[512] = {};
  std::u16string cause = u"the form list could not be stored (";
  if (VlmGetLastErrorDetail(detail, sizeof detail) > 0 && MultiByteToWideChar(CP_UTF8, 0, detail, -1, wide, 512) > 0)
    cause += wide;
  else
    cause += WriteCause(error);
  return cause + u")";
}

// Tells the debugger output (which a host shows) what became of the
// captured form: `text` with its two "%s" filled.
void NoteCapture(LPCWSTR text, LPCWSTR first, LPCWSTR second) {
  WCHAR note[MAX_PATH + 800];
  const LPCWSTR parts[2] = {first, second};
  VlmSubstituteW(note, MAX_PATH + 800, text, parts, 2);
  OutputDebugStringW(note);
}

// Why the captured form is not there; the job then fails with it.
void NoteFormNotSaved(LPCWSTR path, const std::u16string& cause) {
  NoteCapture(u"The overlay form could not be saved as %s: %s; the job is not printed.\n", path, cause.c_str());
}

}  // namespace

BOOL Form_SaveOverlayForm(CorePDEV* pdev, const RecordedForm& data) {
  if (!pdev) return FALSE;
  // A page that drew nothing makes no form: nobody is asked for a name, and
  // the job prints as it stands.
  if (!data.store || data.length == 0) {
    OutputDebugStringW(u"The captured page draws nothing; no overlay form is saved.\n");
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  const OEMDEV& oem = CoreOemDev(pdev);
  const DevOption& dev = pdev->job.devDMode.devOption;
  WCHAR driver[MAX_PATH] = {};
  Core_GetPrinterDriverName(pdev->printerName, driver, MAX_PATH);

  FormFileDlgParams request{};
  request.mode = 0;
  request.maker = RegistryVendorName;
  request.printer = pdev->printerName;
  request.driver = driver;
  request.owner = GetActiveWindow();
  if (oem.nOverlay_Switch_op == 4 && dev.OverlaySharedFolder[0] != 0 && dev.OverlayShared != 0) {
    request.sharedOnly = 1;
    CopyWide(request.sharedFolder, dev.OverlaySharedFolder, MAX_PATH);
  }
  if (!Form_GetFileName(&request)) {
    if (GetLastError() == ERROR_CANCELLED) {
      OutputDebugStringW(u"The overlay form was not saved: its save dialog was cancelled; nothing is printed.\n");
      SetLastError(ERROR_CANCELLED);
    }
    return FALSE;
  }
  request.path[MAX_PATH - 1] = 0;
  request.formName[kOverlayFormNameChars - 1] = 0;

  OverlayFormHeader header;
  Form_BuildHeader(request.formName, oem.sizOutPaper.cx, oem.sizOutPaper.cy, oem.nColorMode,
                   Nup_GetSheetOrientation(pdev, oem.nOrientation), oem.nResoH, &header);
  // A form saved into the shared folder is listed by the folder's scan, as
  // every form there is, whichever mode made it.
  WCHAR folder[kDevOptionSharedFolderUnits + 1];
  DevOptionGetSharedFolder(dev, folder);
  const BOOL shared = request.sharedOnly || (dev.OverlayShared != 0 && Form_LiesInFolder(request.path, folder));
  // The file, its place in the list and the folder the dialog starts in next
  // are one capture: the file takes its name when the list's store
  // transaction commits, so that a capture that fails or is killed changes
  // none of them (an earlier file of that name included) and never leaves a
  // form that no list names; what a killed capture wrote is a temporary
  // file, which the sweep of such files removes.
  StoreTransaction store;
  if (!store.open()) {
    NoteFormNotSaved(request.path, ListCause(GetLastError()));
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  if (!Form_CreateFileAtCommit(request.path, header, data, store)) {
    NoteFormNotSaved(request.path, WriteCause(GetLastError()));
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  if (!Form_WriteRegistry(RegistryVendorName, pdev->printerName, request.path,
                          static_cast<DWORD>(lstrlenW(request.path)), shared) ||
      (request.sharedOnly == 0 && !RememberFormFolder(RegistryVendorName, pdev->printerName, request.path)) ||
      !store.Commit().PassOn()) {
    NoteFormNotSaved(request.path, ListCause(GetLastError()));
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  // What became of the job, for whoever started it: nothing reaches the
  // printer.
  NoteCapture(u"The job was saved as the overlay form \"%s\" in the file %s and listed; nothing is printed.\n",
              request.formName, request.path);
  return TRUE;
}
