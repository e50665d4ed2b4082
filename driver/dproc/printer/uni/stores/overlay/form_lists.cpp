#include "stores/overlay/form_lists.h"

#include <vlmplat/text.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/device_description.h"
#include "records/overlay_form.h"
#include "spool/spool.h"
#include "state/state.h"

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

bool WriteCount(HKEY key, LPCWSTR name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
}

void FormName(WCHAR (&name)[32], DWORD n) { VlmFormatW(name, 32, u"Form%d", n); }

bool WriteText(HKEY key, DWORD n, const WCHAR* text) {
  WCHAR name[32];
  FormName(name, n);
  const DWORD bytes = (static_cast<DWORD>(lstrlenW(text)) + 1) * sizeof(WCHAR);
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
}

// A text value of at most `units` - 1 characters, terminated; false when it
// cannot be read.
bool ReadText(HKEY key, DWORD n, WCHAR* out, DWORD units) {
  WCHAR name[32];
  FormName(name, n);
  DWORD type = 0, size = (units - 1) * sizeof(WCHAR);
  std::memset(out, 0, units * sizeof(WCHAR));
  return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(out), &size) == ERROR_SUCCESS;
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

FormFileNode* NewFormNode(LPCWSTR path, DWORD kind) {
  BYTE header[kFormFileHeaderSize];
  if (!ReadFormFileHeader(path, header)) return nullptr;
  const SIZE_T chars = static_cast<SIZE_T>(lstrlenW(path)) + 1;
  auto* node = static_cast<FormFileNode*>(LocalAlloc(LPTR, sizeof(FormFileNode) + chars * sizeof(WCHAR)));
  if (!node) return nullptr;
  node->path = reinterpret_cast<WCHAR*>(node + 1);
  std::memcpy(node->path, path, chars * sizeof(WCHAR));
  std::memcpy(node->header, header, sizeof header);
  node->kind = kind;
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
    std::memcpy(row.device.szFname, d->name, 40);
    std::memcpy(row.device.szFormName, d->displayName, 63);
    row.device.dwSrcType = static_cast<DWORD>(d->location);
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

FormFileList* FormList_Load(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName) {
  DWORD count = 0;
  auto* list = NewList<FormFileList>(maker, printerName, driverName, &count);
  if (!list) return nullptr;
  for (DWORD n = 1; n <= count; ++n) {
    WCHAR path[520];
    if (!ReadText(list->key, n, path, 520)) continue;
    if (path[0] == u'\\' && path[1] == u'\\') continue;  // network paths are never opened
    FormList_AddFile(list, path);
  }
  return list;
}

DWORD FormList_SaveShared(FormFileList* list) {
  DWORD n = 0;
  for (FormFileNode* node = list ? list->firstShared : nullptr; node; node = node->next) {
    if (!WriteText(list->key, n + 1, node->path)) break;
    ++n;
  }
  if (list && !WriteCount(list->key, kSharedCount, n)) return 0;
  return n;
}

BOOL FormList_Save(FormFileList* list) {
  if (!list) return FALSE;
  const DWORD old = StoredCount(list->key);
  DWORD n = FormList_SaveShared(list);
  for (FormFileNode* node = list->first; node; node = node->next) {
    if (!WriteText(list->key, n + 1, node->path)) return FALSE;
    ++n;
  }
  if (!WriteCount(list->key, kCount, n)) return FALSE;
  RemoveFrom(list->key, n + 1, old);
  return TRUE;
}

void FormList_Free(FormFileList* list) {
  if (!list) return;
  FreeChain(list->first);
  FreeChain(list->firstShared);
  if (list->key) RegCloseKey(list->key);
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
    WCHAR name[260], display[260] = {}, where[260] = {};
    DWORD at = SplitFormField(name, text);
    if (text[at] == u',') {
      const LPCWSTR rest = text + at + 1;
      const DWORD second = SplitFormField(display, rest);
      if (rest[second] == u',') SplitFormField(where, rest + second + 1);
    }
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
  const DWORD old = StoredCount(list->key);
  DWORD n = 0;
  for (DevFormNode* node = list->first; node; node = node->next) {
    if (!node->registered) continue;
    // Texts from the device or a settings file fill the fields; the format
    // itself is fixed.
    const std::string joined = std::string(node->name) + "," + node->displayName + "," + std::to_string(node->location);
    WCHAR text[260] = {};
    MultiByteToWideChar(CP_ACP, 0, joined.c_str(), -1, text, 259);
    if (!WriteText(list->key, n + 1, text)) return FALSE;
    ++n;
  }
  if (!WriteCount(list->key, kCount, n)) return FALSE;
  RemoveFrom(list->key, n + 1, old);
  return TRUE;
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
