#include "stores/overlay/form_lists.h"

#include <vlmplat/text.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>

#include "model/device_description.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "records/overlay_form.h"
#include "spool/port_address.h"
#include "spool/spool.h"
#include "store/store.h"
#include "state/state.h"
#include "stores/modeldefs/model_defaults.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/mdlib/model_library.h"

namespace {

constexpr WCHAR kCount[] = u"FormCount";
constexpr WCHAR kSharedCount[] = u"SharedFormCount";

HKEY OpenListKey(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName) {
  WCHAR path[600];
  HKEY key = nullptr;
  if (!maker || !printerName || !driverName || !UdcGetUserPrinterKeyPath(maker, driverName, printerName, path, 560) ||
      OpenThreadUserRegKey(TRUE, path, &key) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

bool ReadCount(HKEY key, LPCWSTR name, DWORD* out) {
  DWORD type = 0, size = sizeof *out;
  return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(out), &size) == ERROR_SUCCESS &&
         size == sizeof *out;
}

// The pages save the list each time they fill it; a value that already holds
// the same bytes is left alone, so opening a page and cancelling writes
// nothing.
bool SetValue(HKEY key, LPCWSTR name, DWORD type, const BYTE* data, DWORD bytes) {
  std::vector<BYTE> stored(bytes);
  DWORD storedType = 0, storedBytes = bytes;
  if (RegQueryValueExW(key, name, nullptr, &storedType, stored.data(), &storedBytes) == ERROR_SUCCESS &&
      storedType == type && storedBytes == bytes && std::memcmp(stored.data(), data, bytes) == 0)
    return true;
  return RegSetValueExW(key, name, 0, type, data, bytes) == ERROR_SUCCESS;
}

bool WriteCount(HKEY key, LPCWSTR name, DWORD value) {
  return SetValue(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void FormName(WCHAR (&name)[32], DWORD n) { VlmFormatW(name, 32, u"Form%d", n); }

bool WriteText(HKEY key, DWORD n, const WCHAR* text) {
  WCHAR name[32];
  FormName(name, n);
  const DWORD bytes = (static_cast<DWORD>(lstrlenW(text)) + 1) * sizeof(WCHAR);
  return SetValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
}

// A text value of at most `units` - 1 characters, terminated; false when it
// cannot be read.
bool ReadKeyText(HKEY key, LPCWSTR name, WCHAR* out, DWORD units, DWORD* type) {
  DWORD size = (units - 1) * sizeof(WCHAR);
  std::memset(out, 0, units * sizeof(WCHAR));
  return RegQueryValueExW(key, name, nullptr, type, reinterpret_cast<LPBYTE>(out), &size) == ERROR_SUCCESS;
}

bool ReadText(HKEY key, DWORD n, WCHAR* out, DWORD units) {
  WCHAR name[32];
  FormName(name, n);
  DWORD type = 0;
  return ReadKeyText(key, name, out, units, &type);
}

// The stored count of a list that shrank: the values past it go.
void RemoveFrom(HKEY key, DWORD first, DWORD old) {
  for (DWORD n = first; n <= old; ++n) {
    WCHAR name[32];
    FormName(name, n);
    RegDeleteValueW(key, name);
  }
}

// A stored count is never followed past what a sheet could list.
constexpr DWORD kMaxStoredForms = 1000;

// The stored count (0 when unreadable), bounded.
DWORD StoredCount(HKEY key) {
  DWORD count = 0;
  if (!ReadCount(key, kCount, &count)) return 0;
  return count < kMaxStoredForms ? count : kMaxStoredForms;
}

// A zeroed list holding the user's key of the printer, and the stored count.
template <typename List>
List* NewList(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, DWORD* count) {
  auto* list = static_cast<List*>(LocalAlloc(LPTR, sizeof(List)));
  if (!list) return nullptr;
  list->key = OpenListKey(maker, printerName, driverName);
  if (!list->key) {
    LocalFree(list);
    return nullptr;
  }
  *count = StoredCount(list->key);
  return list;
}

template <typename Node, typename List>
void Link(List* list, Node* node, Node* List::*first, Node* List::*last) {
  node->prev = list->*last;
  node->next = nullptr;
  if (list->*last) (list->*last)->next = node;
  else list->*first = node;
  list->*last = node;
}

template <typename Node, typename List>
void Unlink(List* list, Node* node, Node* List::*first, Node* List::*last) {
  (node->prev ? node->prev->next : list->*first) = node->next;
  (node->next ? node->next->prev : list->*last) = node->prev;
}

// A node of `path` (zeroed, its path at its end), not linked.
FormFileNode* AllocNode(LPCWSTR path, DWORD kind) {
  const SIZE_T chars = static_cast<SIZE_T>(lstrlenW(path)) + 1;
  auto* node = static_cast<FormFileNode*>(LocalAlloc(LPTR, sizeof(FormFileNode) + chars * sizeof(WCHAR)));
  if (!node) return nullptr;
  node->path = reinterpret_cast<WCHAR*>(node + 1);
  std::memcpy(node->path, path, chars * sizeof(WCHAR));
  node->kind = kind;
  return node;
}

FormFileNode* NewFormNode(LPCWSTR path, DWORD kind) {
  BYTE header[kFormFileHeaderSize];
  if (!ReadFormFileHeader(path, header)) return nullptr;
  FormFileNode* node = AllocNode(path, kind);
  if (node) std::memcpy(node->header, header, sizeof header);
  return node;
}

void FreeChain(FormFileNode* node) {
  while (node) {
    FormFileNode* next = node->next;
    LocalFree(node);
    node = next;
  }
}

void CopyAnsi(char* out, size_t size, const char* text) {
  const size_t n = strnlen(text, size - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

std::string ToAnsi(const WCHAR* text) {
  char buffer[261] = {};
  WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer - 1, nullptr, nullptr);
  return buffer;
}

}  // namespace

HKEY FormList_OpenUserKey(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName) {
  return OpenListKey(maker, printerName, driverName);
}

BOOL Overlay_CheckSharedFolder(const DevOption* option, OEMDEV* d) {
  constexpr BYTE kModeCreate = 1, kModeCreateShared = 4;
  if (!d || d->nOverlay_Switch_op != kModeCreateShared) return FALSE;
  if (IsOvlSharedFolderOn(option) && IsOvlSharedFolderWritable(option)) return FALSE;
  d->nOverlay_Switch_op = kModeCreate;
  return TRUE;
}

BOOL Overlay_ModelKeepsHostForms() {
  const DeviceDescription* desc = GetDeviceDescription();
  return desc && (desc->Overlay_DlgType == 1 || desc->Overlay_DlgType == 2);
}

BOOL Overlay_ModelSharesForms() {
  const DeviceDescription* desc = GetDeviceDescription();
  return desc && desc->Overlay_Shared == 1;
}

BOOL Overlay_FormRows(const FormFileList* files, const DevFormList* device, BOOL withShared, OverlayFormRow** rows,
                      DWORD* count) {
  *rows = nullptr;
  *count = 0;
  const FormFileNode* chains[2] = {withShared && files ? files->firstShared : nullptr, FormList_GetFirst(files)};
  DWORD total = 0;
  for (const FormFileNode* chain : chains)
    for (const FormFileNode* n = chain; n; n = n->next) ++total;
  for (const DevFormNode* d = DevFormList_GetFirst(device); d; d = d->next) total += d->registered ? 1 : 0;
  if (total > kMaxOverlayForms) total = kMaxOverlayForms;
  if (total == 0) return TRUE;
  auto* out = static_cast<OverlayFormRow*>(GlobalAlloc(GPTR, total * sizeof(OverlayFormRow)));
  if (!out) return FALSE;
  DWORD n = 0;
  for (const FormFileNode* chain : chains)
    for (const FormFileNode* f = chain; f && n < total; f = f->next) lstrcpynW(out[n++].szPath, f->path, 520);
  for (const DevFormNode* d = DevFormList_GetFirst(device); d && n < total; d = d->next) {
    if (!d->registered) continue;
    OverlayFormRow& row = out[n++];
    std::memcpy(row.Device.szFname, d->name, 40);
    std::memcpy(row.Device.szFormName, d->displayName, 63);
    row.Device.dwSrcType = static_cast<DWORD>(d->location);
  }
  *rows = out;
  *count = n;
  return TRUE;
}

BOOL ReadFormFileHeader(LPCWSTR path, BYTE* header) {
  if (!path || !header) return FALSE;
  static_assert(sizeof(OverlayFormHeader) == kFormFileHeaderSize);
  OverlayFormHeader read;
  BOOL valid = Form_CheckFile(path, &read, nullptr);
  std::memcpy(header, &read, kFormFileHeaderSize);
  return valid;
}

BOOL FormStore_UsesIniFile() {
  WCHAR path[MAX_PATH];
  return Form_ListIniFile(path, MAX_PATH);
}

BOOL FormStore_Open(FormStore* store, LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, BOOL create) {
  if (!store) return FALSE;
  std::memset(store, 0, sizeof *store);
  if (Form_ListIniFile(store->iniPath, MAX_PATH)) {
    if (!printerName) return FALSE;
    lstrcpynW(store->iniSection, printerName, MAX_PATH);
    store->iniMode = 1;
    return TRUE;
  }
  WCHAR path[600];
  if (!maker || !printerName || !driverName || !UdcGetUserPrinterKeyPath(maker, driverName, printerName, path, 560) ||
      OpenThreadUserRegKey(create, path, &store->key) != ERROR_SUCCESS) {
    store->key = nullptr;
    return FALSE;
  }
  return TRUE;
}

void FormStore_Close(FormStore* store) {
  if (store && store->key) RegCloseKey(store->key);
  if (store) store->key = nullptr;
}

BOOL FormStore_ReadText(const FormStore* store, LPCWSTR name, LPWSTR out, DWORD units) {
  if (!store || !out || units == 0) return FALSE;
  std::memset(out, 0, units * sizeof(WCHAR));
  if (store->iniMode)
    return GetPrivateProfileStringW(store->iniSection, name, u"", out, units < MAX_PATH ? units : MAX_PATH,
                                    store->iniPath) > 0;
  DWORD type = 0;
  if (store->key && ReadKeyText(store->key, name, out, units, &type) && (type == REG_SZ || type == REG_EXPAND_SZ))
    return TRUE;
  out[0] = 0;
  return FALSE;
}

BOOL FormStore_ReadCount(const FormStore* store, LPCWSTR name, DWORD* out) {
  if (!store || !out) return FALSE;
  *out = 0;
  if (store->iniMode) {
    *out = GetPrivateProfileIntW(store->iniSection, name, 0, store->iniPath);
    return TRUE;
  }
  return store->key && ReadCount(store->key, name, out);
}

BOOL FormStore_WriteText(const FormStore* store, LPCWSTR name, LPCWSTR text) {
  if (!store || !text) return FALSE;
  if (!store->iniMode)
    return store->key && SetValue(store->key, name, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                  (static_cast<DWORD>(lstrlenW(text)) + 1) * sizeof(WCHAR));
  WCHAR stored[MAX_PATH];
  if (!FormStore_ReadText(store, name, stored, MAX_PATH) || lstrcmpW(stored, text) != 0)
    WritePrivateProfileStringW(store->iniSection, name, text, store->iniPath);
  return TRUE;
}

BOOL FormStore_WriteCount(const FormStore* store, LPCWSTR name, DWORD value) {
  if (!store) return FALSE;
  if (!store->iniMode) return store->key && WriteCount(store->key, name, value);
  WCHAR text[16], stored[16];
  VlmFormatW(text, 16, u"%u", value);
  // A count is written anew (deleted first) only when it changed.
  if (GetPrivateProfileStringW(store->iniSection, name, u"", stored, 16, store->iniPath) == 0 ||
      lstrcmpW(stored, text) != 0) {
    WritePrivateProfileStringW(store->iniSection, name, nullptr, store->iniPath);
    WritePrivateProfileStringW(store->iniSection, name, text, store->iniPath);
  }
  return TRUE;
}

void FormStore_Delete(const FormStore* store, LPCWSTR name) {
  if (!store) return;
  if (store->iniMode) {
    WritePrivateProfileStringW(store->iniSection, name, nullptr, store->iniPath);
  } else if (store->key) {
    RegDeleteValueW(store->key, name);
  }
}

namespace {

// The registered forms' paths the store holds now, in stored order.
std::vector<std::u16string> StoredPaths(const FormStore* store) {
  std::vector<std::u16string> paths;
  DWORD count = 0;
  FormStore_ReadCount(store, kCount, &count);
  if (count > kMaxStoredForms) count = kMaxStoredForms;
  for (DWORD n = 1; n <= count; ++n) {
    WCHAR name[32], path[520];
    FormName(name, n);
    if (!FormStore_ReadText(store, name, path, 520) || path[0] == 0) continue;
    if (path[0] == u'\\' && path[1] == u'\\') continue;  // network paths are never opened
    paths.emplace_back(path);
  }
  return paths;
}

bool ChainHolds(const FormFileNode* node, const std::u16string& path) {
  for (; node; node = node->next)
    if (lstrcmpiW(node->path, path.c_str()) == 0) return true;
  return false;
}

// The list's record of what the store holds: its registered forms as saved.
void RememberStored(FormFileList* list) {
  FreeChain(list->stored);
  list->stored = nullptr;
  FormFileNode* last = nullptr;
  for (const FormFileNode* from = list->first; from; from = from->next) {
    FormFileNode* node = AllocNode(from->path, from->kind);
    if (!node) return;  // short of memory the next save only writes its own list
    node->prev = last;
    (last ? last->next : list->stored) = node;
    last = node;
  }
}

}  // namespace

FormFileList* FormList_Load(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName) {
  auto* list = static_cast<FormFileList*>(LocalAlloc(LPTR, sizeof(FormFileList)));
  if (!list) return nullptr;
  if (!FormStore_Open(&list->store, maker, printerName, driverName, TRUE)) {
    LocalFree(list);
    return nullptr;
  }
  for (const std::u16string& path : StoredPaths(&list->store)) FormList_AddFile(list, path.c_str());
  RememberStored(list);
  return list;
}

DWORD FormList_SaveShared(FormFileList* list) {
  if (!list) return 0;
  DWORD n = 0;
  for (FormFileNode* node = list->firstShared; node; node = node->next) {
    WCHAR name[32];
    FormName(name, n + 1);
    if (!FormStore_WriteText(&list->store, name, node->path)) break;
    ++n;
  }
  if (!FormStore_WriteCount(&list->store, kSharedCount, n)) return 0;
  return n;
}

BOOL FormList_Save(FormFileList* list) {
  if (!list) return FALSE;
  // The values and the count as one: the old list or the new one, whole.
  StoreTransaction store;
  if (!store.open()) return FALSE;
  DWORD old = 0;
  FormStore_ReadCount(&list->store, kCount, &old);
  if (old > kMaxStoredForms) old = kMaxStoredForms;
  // A form a job captured while this list was open is in the store but not
  // in the list: it goes after the list's own forms, so the positions the
  // list's user chose still name the same forms.
  for (const std::u16string& path : StoredPaths(&list->store))
    if (!ChainHolds(list->stored, path) && !ChainHolds(list->first, path)) FormList_AddFile(list, path.c_str());
  DWORD n = FormList_SaveShared(list);
  for (FormFileNode* node = list->first; node; node = node->next) {
    WCHAR name[32];
    FormName(name, n + 1);
    if (!FormStore_WriteText(&list->store, name, node->path)) return FALSE;
    ++n;
  }
  if (!FormStore_WriteCount(&list->store, kCount, n)) return FALSE;
  for (DWORD k = n + 1; k <= old; ++k) {
    WCHAR name[32];
    FormName(name, k);
    FormStore_Delete(&list->store, name);
  }
  if (!store.Commit().PassOn()) return FALSE;
  RememberStored(list);
  return TRUE;
}

void FormList_Free(FormFileList* list) {
  if (!list) return;
  FreeChain(list->stored);
  FreeChain(list->first);
  FreeChain(list->firstShared);
  FormStore_Close(&list->store);
  LocalFree(list);
}

FormFileNode* FormList_AddFile(FormFileList* list, LPCWSTR path) {
  if (!list || !path) return nullptr;
  FormFileNode* node = NewFormNode(path, 0);
  if (node) Link(list, node, &FormFileList::first, &FormFileList::last);
  return node;
}

BOOL FormList_RemoveFile(FormFileList* list, FormFileNode* node) {
  if (!list || !node) return FALSE;
  Unlink(list, node, &FormFileList::first, &FormFileList::last);
  LocalFree(node);
  return TRUE;
}

FormFileNode* FormList_GetFirst(const FormFileList* list) { return list ? list->first : nullptr; }
FormFileNode* FormList_GetFirstShared(const FormFileList* list) { return list ? list->firstShared : nullptr; }

DWORD SplitFormField(LPWSTR out, LPCWSTR text) {
  DWORD n = 0;
  while (text && text[n] && text[n] != u',' && n < 259) {
    out[n] = text[n];
    ++n;
  }
  out[n] = 0;
  return n;
}

DevFormList* DevFormList_Load(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName) {
  DWORD count = 0;
  auto* list = NewList<DevFormList>(maker, printerName, driverName, &count);
  if (!list) return nullptr;
  LONG location = 0;
  for (DWORD n = 1; n <= count; ++n) {
    WCHAR text[260];
    if (!ReadText(list->key, n, text, 260)) continue;
    WCHAR name[260], display[260], where[260];
    DevForm_SplitValue(text, name, display, where);
    const std::string whereAnsi = ToAnsi(where).substr(0, 7);
    const char lead = whereAnsi.empty() ? 0 : whereAnsi[0];
    if (!((lead >= 'A' && lead <= 'Z') || (lead >= 'a' && lead <= 'z'))) location = std::atoi(whereAnsi.c_str());
    const std::string nameAnsi = ToAnsi(name);
    if (DevFormList_Find(list, nameAnsi.c_str(), location)) continue;
    if (DevFormNode* node = DevFormList_Add(list, nameAnsi.c_str(), location)) {
      node->registered = 1;
      CopyAnsi(node->displayName, sizeof node->displayName, ToAnsi(display).c_str());
    }
  }
  return list;
}

BOOL DevFormList_Save(DevFormList* list) {
  if (!list) return FALSE;
  StoreTransaction store;
  if (!store.open()) return FALSE;
  const DWORD old = StoredCount(list->key);
  DWORD n = 0;
  for (DevFormNode* node = list->first; node; node = node->next) {
    if (!node->registered) continue;
    WCHAR text[260];
    DevForm_FormatValue(*node, text, 260);
    if (!WriteText(list->key, n + 1, text)) return FALSE;
    ++n;
  }
  if (!WriteCount(list->key, kCount, n)) return FALSE;
  RemoveFrom(list->key, n + 1, old);
  return store.Commit().PassOn();
}

void DevFormList_Free(DevFormList* list) {
  if (!list) return;
  for (DevFormNode* node = list->first; node;) {
    DevFormNode* next = node->next;
    LocalFree(node);
    node = next;
  }
  if (list->key) RegCloseKey(list->key);
  LocalFree(list);
}

DevFormNode* DevFormList_GetFirst(const DevFormList* list) { return list ? list->first : nullptr; }

DevFormNode* DevFormList_Find(const DevFormList* list, LPCSTR name, LONG location) {
  for (DevFormNode* node = list && name ? list->first : nullptr; node; node = node->next)
    if (node->location == location && lstrcmpiA(node->name, name) == 0) return node;
  return nullptr;
}

DevFormNode* DevFormList_Add(DevFormList* list, LPCSTR name, LONG location) {
  if (!list || !name) return nullptr;
  char cut[41] = {};
  CopyAnsi(cut, sizeof cut, name);
  if (DevFormList_Find(list, cut, location)) return nullptr;
  auto* node = static_cast<DevFormNode*>(LocalAlloc(LPTR, sizeof(DevFormNode)));
  if (!node) return nullptr;
  std::memcpy(node->name, cut, sizeof cut);
  node->location = location;
  Link(list, node, &DevFormList::first, &DevFormList::last);
  return node;
}

BOOL DevFormList_Remove(DevFormList* list, DevFormNode* node) {
  if (!list || !node) return FALSE;
  Unlink(list, node, &DevFormList::first, &DevFormList::last);
  LocalFree(node);
  return TRUE;
}

// ---- the shared overlay folder ------------------------------------------------------------------

void FormList_ClearShared(FormFileList* list) {
  if (!list) return;
  FreeChain(list->firstShared);
  list->firstShared = list->lastShared = nullptr;
}

FormFileNode* FormList_AddSharedFile(FormFileList* list, LPCWSTR path) {
  if (!list || !path) return nullptr;
  FormFileNode* node = NewFormNode(path, 1);
  if (node) Link(list, node, &FormFileList::firstShared, &FormFileList::lastShared);
  return node;
}

namespace {

// One path, whichever letter case and separator each writer used.
bool SamePath(LPCWSTR a, LPCWSTR b) {
  for (;; ++a, ++b) {
    WCHAR x = *a == u'/' ? u'\\' : *a, y = *b == u'/' ? u'\\' : *b;
    CharUpperBuffW(&x, 1);
    CharUpperBuffW(&y, 1);
    if (x != y) return false;
    if (!x) return true;
  }
}

}  // namespace

FormFileNode* FormList_FindPath(const FormFileList* list, LPCWSTR path) {
  for (FormFileNode* node = FormList_GetFirst(list); node && path; node = node->next)
    if (SamePath(node->path, path)) return node;
  return nullptr;
}

FormFileNode* FormList_FindListedPath(const FormFileList* list, LPCWSTR path) {
  for (FormFileNode* chain : {FormList_GetFirstShared(list), FormList_GetFirst(list)})
    for (FormFileNode* node = chain; node && path; node = node->next)
      if (SamePath(node->path, path)) return node;
  return nullptr;
}

BOOL FormList_ReadStoredPath(const FormFileList* list, LONG index, LPWSTR path, DWORD units) {
  if (!list || !path || units == 0) return FALSE;
  path[0] = 0;
  if (index < 0 || DWORD(index) >= kMaxStoredForms) return FALSE;
  WCHAR name[32];
  FormName(name, DWORD(index) + 1);
  return FormStore_ReadText(&list->store, name, path, units) && path[0] != 0;
}

DWORD ScanFormFolder(FormFileList* list, LPCWSTR folder) {
  if (!list || !folder || !folder[0]) return 0;
  FormList_ClearShared(list);
  std::u16string base = folder;
  if (base.back() != u'\\' && base.back() != u'/') base += u'\\';
  const std::u16string pattern = base + u"*.VFO";
  if (pattern.size() >= MAX_PATH) return 0;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  DWORD added = 0;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    found.cFileName[MAX_PATH - 1] = 0;
    // A path the stored values could not hold is not listed rather than cut.
    const std::u16string path = base + found.cFileName;
    if (path.size() >= MAX_PATH || FormList_FindPath(list, path.c_str())) continue;
    if (FormList_AddSharedFile(list, path.c_str())) ++added;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return added;
}

DWORD FormList_LoadStoredShared(FormFileList* list) {
  if (!list) return 0;
  FormList_ClearShared(list);
  DWORD count = 0, kept = 0;
  FormStore_ReadCount(&list->store, kSharedCount, &count);
  for (DWORD n = 1; n <= count && n <= kMaxStoredForms; ++n) {
    WCHAR name[32], path[520];
    FormName(name, n);
    if (!FormStore_ReadText(&list->store, name, path, 520) || path[0] == 0) continue;
    FormFileNode* node = AllocNode(path, 1);
    if (!node) break;
    node->unreachable = 1;
    Link(list, node, &FormFileList::firstShared, &FormFileList::lastShared);
    ++kept;
  }
  return kept;
}

BOOL FormList_ChoiceStands(const FormFileNode* node) {
  BYTE header[kFormFileHeaderSize];
  return node && (node->unreachable || ReadFormFileHeader(node->path, header));
}

DWORD FormList_RescanShared(FormFileList* list, DevOption* option) {
  if (!list) return 0;
  FormList_ClearShared(list);
  if (!Overlay_ModelSharesForms() || !IsOvlSharedFolderOn(option)) return 0;
  CheckOvlSharedFolder(option);
  // A folder that cannot be read now (its server or share away) keeps the
  // forms the store lists for it: the positions the user chose among them
  // and behind them stay, and the list's next save writes them back.
  if (!IsOvlSharedFolderReadable(option)) return FormList_LoadStoredShared(list);
  WCHAR folder[kDevOptionSharedFolderUnits + 1];
  DevOptionGetSharedFolder(*option, folder);
  // A folder that lists nothing now lists no form.
  return ScanFormFolder(list, folder);
}

namespace {

// A copy of a chain, linked in the same order; false when memory is short
// (what was copied is freed).
bool CopyChain(const FormFileNode* from, FormFileNode** first, FormFileNode** last) {
  *first = *last = nullptr;
  for (; from; from = from->next) {
    FormFileNode* node = AllocNode(from->path, from->kind);
    if (!node) {
      FreeChain(*first);
      *first = *last = nullptr;
      return false;
    }
    std::memcpy(node->header, from->header, sizeof node->header);
    node->unreachable = from->unreachable;
    node->prev = *last;
    if (*last) (*last)->next = node;
    else *first = node;
    *last = node;
  }
  return true;
}

}  // namespace

FormFileList* FormList_CopyChains(const FormFileList* list) {
  if (!list) return nullptr;
  auto* copy = static_cast<FormFileList*>(LocalAlloc(LPTR, sizeof(FormFileList)));
  if (!copy) return nullptr;
  if (!CopyChain(list->first, &copy->first, &copy->last) ||
      !CopyChain(list->firstShared, &copy->firstShared, &copy->lastShared)) {
    FormList_Free(copy);
    return nullptr;
  }
  return copy;
}

void FormList_RestoreChains(FormFileList* list, FormFileList* copy) {
  if (!list || !copy) return;
  FreeChain(list->first);
  FreeChain(list->firstShared);
  list->first = copy->first;
  list->last = copy->last;
  list->firstShared = copy->firstShared;
  list->lastShared = copy->lastShared;
  copy->first = copy->last = copy->firstShared = copy->lastShared = nullptr;
  FormList_Free(copy);
}

FormFileNode* FormList_NodeAt(const FormFileList* list, LONG index) {
  if (!list || index < 0) return nullptr;
  for (FormFileNode* chain : {list->firstShared, list->first})
    for (FormFileNode* node = chain; node; node = node->next)
      if (index-- == 0) return node;
  return nullptr;
}

LONG FormList_IndexOf(const FormFileList* list, const FormFileNode* node) {
  if (!list || !node) return -1;
  LONG index = 0;
  for (FormFileNode* chain : {list->firstShared, list->first})
    for (FormFileNode* n = chain; n; n = n->next, ++index)
      if (n == node) return index;
  return -1;
}

void FormHeader_Name(const BYTE* header, LPWSTR out, DWORD units) {
  if (!out || units == 0) return;
  out[0] = 0;
  if (!header) return;
  OverlayFormHeader h;
  std::memcpy(&h, header, sizeof h);
  char ansi[sizeof h.name + 1] = {};  // a name that fills its field has no NUL in the file
  std::memcpy(ansi, h.name, sizeof h.name);
  if (ansi[0]) {
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, out, static_cast<int>(units));
    out[units - 1] = 0;
    return;
  }
  WCHAR wide[kOverlayFormNameChars + 1] = {};
  std::memcpy(wide, h.wideName, sizeof h.wideName);
  lstrcpynW(out, wide, static_cast<int>(units));
}

// ---- device forms -------------------------------------------------------------------------------

DevFormNode* DevFormList_GetExtra(const DevFormList*) { return nullptr; }

DevFormList* DevFormList_CopyNodes(const DevFormList* list) {
  if (!list) return nullptr;
  auto* copy = static_cast<DevFormList*>(LocalAlloc(LPTR, sizeof(DevFormList)));
  if (!copy) return nullptr;
  for (const DevFormNode* from = list->first; from; from = from->next) {
    auto* node = static_cast<DevFormNode*>(LocalAlloc(LPTR, sizeof(DevFormNode)));
    if (!node) {
      DevFormList_Free(copy);
      return nullptr;
    }
    *node = *from;
    Link(copy, node, &DevFormList::first, &DevFormList::last);
  }
  return copy;
}

void DevFormList_RestoreNodes(DevFormList* list, DevFormList* copy) {
  if (!list || !copy) return;
  while (DevFormNode* node = list->first) DevFormList_Remove(list, node);
  list->first = copy->first;
  list->last = copy->last;
  copy->first = copy->last = nullptr;
  DevFormList_Free(copy);
}

void DevFormList_PruneDeviceOnly(DevFormList* list) {
  for (DevFormNode* node = DevFormList_GetFirst(list); node;) {
    DevFormNode* next = node->next;
    if (node->onDevice && !node->registered) DevFormList_Remove(list, node);
    node = next;
  }
}

void DevFormList_MergeDevice(DevFormList* list, LPCWSTR printerName) {
  if (!list || !printerName) return;
  char address[64] = {};
  DWORD length = 0;
  if (!GetPortIPAddress(printerName, address, sizeof address, &length) || !address[0]) return;
  const ModelLibraryEntries& lib = DDProc_Entries();
  if (!lib.MIB_IsModelOK || !lib.MIB_OverlayRequest || !lib.MIB_IsModelOK(address)) return;
  ModelLibOverlayInfo* info = lib.MIB_OverlayRequest(address, 1);
  if (!info) return;
  const DWORD count = info->records ? (info->count < kMaxDeviceForms ? info->count : kMaxDeviceForms) : 0;
  for (DWORD i = 0; i < count; ++i) {
    const ModelLibOverlayRecord& record = info->records[i];
    char name[41], display[64], keyword[sizeof record.location + 1];
    CopyAnsi(name, sizeof name, record.formName);
    CopyAnsi(display, sizeof display, record.displayName);
    CopyAnsi(keyword, sizeof keyword, record.location);
    DWORD location = 0;
    FindOzuReruLocationId(keyword, &location);  // unknown keywords take the model's default location
    DevFormNode* node = DevFormList_Find(list, name, static_cast<LONG>(location));
    if (!node && (node = DevFormList_Add(list, name, static_cast<LONG>(location))))
      std::memcpy(node->displayName, display, sizeof display);
    if (node) node->onDevice = 1;
  }
  if (lib.MIB_FreeOverlayInfo) lib.MIB_FreeOverlayInfo(info);
}

namespace {

// Appends `field` to `out` (at `n`, within `units` - 1), a comma or
// backslash in it written with a backslash before it.
void AppendEscaped(std::u16string& out, const WCHAR* field) {
  for (; *field; ++field) {
    if (*field == u',' || *field == u'\\') out += u'\\';
    out += *field;
  }
}

// The field starting at `text` up to the first unescaped comma, unescaped
// into `out` (at most 259 characters); where the field ends in `text`.
LPCWSTR TakeField(LPCWSTR text, LPWSTR out) {
  DWORD n = 0;
  for (; *text && *text != u','; ++text) {
    WCHAR c = *text;
    if (c == u'\\' && (text[1] == u',' || text[1] == u'\\')) c = *++text;
    if (n < 259) out[n++] = c;
  }
  out[n] = 0;
  return text;
}

}  // namespace

void DevForm_FormatValue(const DevFormNode& node, LPWSTR out, DWORD units) {
  WCHAR name[42] = {}, display[65] = {};
  char nameAnsi[42] = {}, displayAnsi[65] = {};
  CopyAnsi(nameAnsi, sizeof nameAnsi, node.name);
  CopyAnsi(displayAnsi, sizeof displayAnsi, node.displayName);
  MultiByteToWideChar(CP_ACP, 0, nameAnsi, -1, name, 42);
  MultiByteToWideChar(CP_ACP, 0, displayAnsi, -1, display, 65);
  std::u16string text;
  AppendEscaped(text, name);
  text += u',';
  AppendEscaped(text, display);
  text += u',';
  char number[16];
  VlmFormatA(number, sizeof number, "%d", static_cast<int>(node.location));
  for (const char* p = number; *p; ++p) text += static_cast<WCHAR>(*p);
  lstrcpynW(out, text.c_str(), static_cast<int>(units));
}

void DevForm_SplitValue(LPCWSTR text, LPWSTR name, LPWSTR display, LPWSTR location) {
  name[0] = display[0] = location[0] = 0;
  if (!text) return;
  text = TakeField(text, name);
  if (*text != u',') return;
  text = TakeField(text + 1, display);
  if (*text != u',') return;
  TakeField(text + 1, location);
}
