/*
 * Loads, edits and saves a printer's two kinds of overlay form list in the user's registry. A load
 * opens the per-user key, reads the count and then the numbered values, and turns the usable ones
 * into nodes of a doubly linked list; the key stays open until the list is freed. Edits change the
 * nodes alone and last only once a save has written them back under new consecutive numbers,
 * followed by the count. The host kind checks the header of a form file before listing it, while
 * the device kind parses comma-separated text.
 */
#include "overlay/form_lists.h"

#include <cstring>
#include <cstdlib>
#include <new>
#include <strings.h>

#include "spool/spool.h"

namespace {

constexpr DWORD kKeyChars = 1024;
// The most "Form%d" values a list reads or clears: a damaged count costs at
// most this many look-ups.
constexpr DWORD kMaxStoredForms = 999;

HKEY OpenListKey(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName) {
  WCHAR path[kKeyChars];
  if (!maker || !printerName || !driverName ||
      !UdcGetUserPrinterKeyPath(maker, driverName, printerName, path, kKeyChars))
    return nullptr;
  HKEY key = nullptr;
  return OpenThreadUserRegKey(TRUE, path, &key) == ERROR_SUCCESS ? key : nullptr;
}

// A new empty list holding the printer's per-user key; none when either cannot be had.
template <typename List>
List* NewList(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName) {
  auto* list = new (std::nothrow) List();
  if (!list) return nullptr;
  list->key = OpenListKey(maker, printerName, driverName);
  if (!list->key) {
    delete list;
    return nullptr;
  }
  return list;
}

// A count that is missing or has the wrong type or size reads as 0, which makes the list load as
// empty.
DWORD ReadCount(HKEY key, LPCWSTR name) {
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return 0;
  return value;
}

bool WriteCount(HKEY key, LPCWSTR name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

void FormValueName(WCHAR (&name)[24], DWORD number) { wsprintfW(name, u"Form%u", number); }

// The text of "Form<number>" (at most `units` - 1 characters); false when unreadable.
bool ReadFormValue(HKEY key, DWORD number, LPWSTR out, DWORD units) {
  WCHAR name[24];
  FormValueName(name, number);
  DWORD type = 0, size = units * sizeof(WCHAR);
  // A registry string may be stored without its terminating zero. Clearing the buffer first, and
  // its last unit after the read, ends the text in any case. A value too long for the buffer makes
  // the query fail, so it counts as unreadable.
  std::memset(out, 0, size);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(out), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  out[units - 1] = 0;
  return true;
}

bool WriteFormValue(HKEY key, DWORD number, LPCWSTR text) {
  WCHAR name[24];
  FormValueName(name, number);
  // The size is in bytes and includes the terminating zero, as REG_SZ data should.
  const DWORD bytes = static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(WCHAR));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
}

void DeleteFormValues(HKEY key, DWORD from, DWORD to) {
  // The test for 0 stops the loop if i wraps around, which would otherwise never end for the
  // largest possible `to`.
  for (DWORD i = from; i <= to && i != 0; ++i) {
    WCHAR name[24];
    FormValueName(name, i);
    RegDeleteValueW(key, name);
  }
}

FormFileNode* NewFileNode(LPCWSTR path, const BYTE header[kFormHeaderSize], DWORD kind) {
  const size_t units = static_cast<size_t>(lstrlenW(path)) + 1;
  // Node and path share one allocation, with the path right after the node. The trailing
  // parentheses zero it, so the links start as null. It is allocated as a BYTE array and must be
  // released through FreeFileNode, not with a plain delete of the node.
  BYTE* block = new (std::nothrow) BYTE[sizeof(FormFileNode) + units * sizeof(WCHAR)]();
  if (!block) return nullptr;
  auto* node = reinterpret_cast<FormFileNode*>(block);
  node->path = reinterpret_cast<LPWSTR>(block + sizeof(FormFileNode));
  std::memcpy(node->path, path, units * sizeof(WCHAR));
  std::memcpy(node->header, header, kFormHeaderSize);
  node->kind = kind;
  return node;
}

void FreeFileNode(FormFileNode* node) { delete[] reinterpret_cast<BYTE*>(node); }

template <typename Node>
void Append(Node*& first, Node*& last, Node* node) {
  node->prev = last;
  node->next = nullptr;
  if (last) last->next = node;
  else first = node;
  last = node;
}

// The node must be on the chain that first and last describe. Where it has no neighbour it is an
// end of the chain, and that end moves to the node on its other side; removing the sole node
// leaves both null.
template <typename Node>
void Unlink(Node*& first, Node*& last, Node* node) {
  if (node->prev) node->prev->next = node->next;
  else first = node->next;
  if (node->next) node->next->prev = node->prev;
  else last = node->prev;
}

bool IsUncPath(LPCWSTR text) { return text[0] == u'\\' && text[1] == u'\\'; }

void ToAnsi(LPCWSTR text, char* out, int bytes) {
  // The whole buffer is zeroed and its last byte is kept out of the conversion, so the result is
  // always terminated.
  std::memset(out, 0, bytes);
  WideCharToMultiByte(CP_ACP, 0, text, -1, out, bytes - 1, nullptr, nullptr);
}

}  // namespace

BOOL ReadFormFileHeader(LPCWSTR path, BYTE out[kFormHeaderSize]) {
  if (!path || !out) return FALSE;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  BYTE header[kFormHeaderSize] = {};
  DWORD read = 0;
  // Both versions share the first 96 bytes. Version 2 has 128 more, which makes the full 224; for
  // version 1 the rest stays zero. `out` is written only when the header is valid.
  BOOL valid = ReadFile(file, header, 96, &read, nullptr) && read == 96 && std::memcmp(header, "VFO1", 4) == 0;
  if (valid) {
    WORD version = 0;
    std::memcpy(&version, header + 4, sizeof version);
    if (version == 2)
      valid = ReadFile(file, header + 96, 128, &read, nullptr) && read == 128;
    else if (version != 1)
      valid = FALSE;
  }
  CloseHandle(file);
  if (valid) std::memcpy(out, header, kFormHeaderSize);
  return valid;
}

// ---- host form list --------------------------------------------------------------------------

FormFileList* FormList_Load(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName) {
  auto* list = NewList<FormFileList>(maker, printerName, driverName);
  if (!list) return nullptr;
  const DWORD count = ReadCount(list->key, u"FormCount");
  for (DWORD i = 1; i <= count && i <= kMaxStoredForms; ++i) {
    WCHAR path[520];
    // Unreadable, empty and network paths are passed over, and FormList_AddFile drops those whose
    // file cannot be opened or has no valid header. The next save therefore no longer stores them.
    if (!ReadFormValue(list->key, i, path, 520) || !path[0] || IsUncPath(path)) continue;
    FormList_AddFile(list, path);
  }
  return list;
}

BOOL FormList_Save(FormFileList* list) {
  if (!list || !list->key) return FALSE;
  // Read before the new count replaces it, because the clean-up at the end needs to know how far
  // the old values went.
  const DWORD old = ReadCount(list->key, u"FormCount");
  DWORD n = 0;
  for (FormFileNode* node = list->firstShared; node; node = node->next) {
    // A failed write ends the shared part only; SharedFormCount then tells how many were stored,
    // and the user's forms follow from the next number.
    if (!WriteFormValue(list->key, n + 1, node->path)) break;
    ++n;
  }
  if (!WriteCount(list->key, u"SharedFormCount", n)) return FALSE;
  for (FormFileNode* node = list->first; node; node = node->next) {
    if (!WriteFormValue(list->key, n + 1, node->path)) return FALSE;
    ++n;
  }
  if (!WriteCount(list->key, u"FormCount", n)) return FALSE;
  // Removes the values beyond the new end. With an old count of 3 and two nodes left, Form1 and
  // Form2 are rewritten and Form3 is deleted. The limit keeps a damaged count from causing a huge
  // number of deletions.
  if (old > n) DeleteFormValues(list->key, n + 1, old > kMaxStoredForms ? kMaxStoredForms : old);
  return TRUE;
}

void FormList_Free(FormFileList* list) {
  if (!list) return;
  for (FormFileNode* chain : {list->first, list->firstShared})
    for (FormFileNode* node = chain; node;) {
      // Taken before the node is freed, since its link is gone afterwards.
      FormFileNode* next = node->next;
      FreeFileNode(node);
      node = next;
    }
  if (list->key) RegCloseKey(list->key);
  delete list;
}

// The node goes to the end of the user's chain with kind 0. Null means that the header was not
// valid, the file could not be read or memory ran out.
FormFileNode* FormList_AddFile(FormFileList* list, LPCWSTR path) {
  BYTE header[kFormHeaderSize];
  if (!list || !ReadFormFileHeader(path, header)) return nullptr;
  FormFileNode* node = NewFileNode(path, header, 0);
  if (node) Append(list->first, list->last, node);
  return node;
}

BOOL FormList_RemoveFile(FormFileList* list, FormFileNode* node) {
  if (!list || !node) return FALSE;
  // The node must come from the user's chain: unlinking one of the shared chain here could set
  // first or last to the wrong chain. The pointer is invalid after the call.
  Unlink(list->first, list->last, node);
  FreeFileNode(node);
  return TRUE;
}

FormFileNode* FormList_GetFirst(const FormFileList* list) { return list ? list->first : nullptr; }
FormFileNode* FormList_GetFirstShared(const FormFileList* list) { return list ? list->firstShared : nullptr; }

// ---- device form list ------------------------------------------------------------------------

int SplitFormField(LPWSTR out, LPCWSTR text) {
  int i = 0;
  // Stopping at 259 leaves the last of the 260 units for the terminating zero. A null text gives
  // an empty field and 0.
  for (; text && text[i] && i < 259; ++i) {
    if (text[i] == u',') break;
    out[i] = text[i];
  }
  out[i] = 0;
  return i;
}

DevFormList* DevFormList_Load(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName) {
  auto* list = NewList<DevFormList>(maker, printerName, driverName);
  if (!list) return nullptr;
  const DWORD count = ReadCount(list->key, u"FormCount");
  LONG location = 0;
  for (DWORD i = 1; i <= count && i <= kMaxStoredForms; ++i) {
    WCHAR text[260];
    if (!ReadFormValue(list->key, i, text, 260)) continue;
    WCHAR name[260], display[260], where[260];
    LPCWSTR rest = text;
    int at = SplitFormField(name, rest);
    // Steps over the comma, or stays at the end of the text so that the remaining fields come out
    // empty. For "A4,Letter,2" the fields are "A4" with at = 2, "Letter" with at = 6, and "2".
    rest = rest[at] == u',' ? rest + at + 1 : rest + at;
    at = SplitFormField(display, rest);
    rest = rest[at] == u',' ? rest + at + 1 : rest + at;
    SplitFormField(where, rest);
    char name8[260], where8[8];
    ToAnsi(name, name8, sizeof name8);
    where[7] = 0;
    ToAnsi(where, where8, sizeof where8);
    // A location that is not a number keeps the one before it.
    const unsigned char lead = static_cast<unsigned char>(where8[0]);
    // Only a leading letter keeps the previous location. An empty field goes through atoi and
    // gives 0.
    if (!((lead >= 'A' && lead <= 'Z') || (lead >= 'a' && lead <= 'z'))) location = std::atoi(where8);
    if (DevFormList_Find(list, name8, location)) continue;
    if (DevFormNode* node = DevFormList_Add(list, name8, location)) {
      // DevFormList_Add leaves this flag at 0, and without it the next save would leave the form
      // out.
      node->registered = 1;
      ToAnsi(display, node->displayName, sizeof node->displayName);
    }
  }
  return list;
}

BOOL DevFormList_Save(DevFormList* list) {
  if (!list || !list->key) return FALSE;
  const DWORD old = ReadCount(list->key, u"FormCount");
  DWORD n = 0;
  for (DevFormNode* node = list->first; node; node = node->next) {
    // Nodes that were added but not marked as registered stay in memory only. The number n does
    // not advance for them, so the stored values have no gaps.
    if (!node->registered) continue;
    // The longest text is 40 + 1 + 63 + 1 + 11 = 116 characters, which fits with its terminating
    // zero.
    char text[160];
    VlmFormatA(text, sizeof text, "%s,%s,%d", node->name, node->displayName, static_cast<int>(node->location));
    WCHAR wide[160] = {};
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 159);
    if (!WriteFormValue(list->key, n + 1, wide)) return FALSE;
    ++n;
  }
  if (!WriteCount(list->key, u"FormCount", n)) return FALSE;
  if (old > n) DeleteFormValues(list->key, n + 1, old > kMaxStoredForms ? kMaxStoredForms : old);
  return TRUE;
}

void DevFormList_Free(DevFormList* list) {
  if (!list) return;
  for (DevFormNode* node = list->first; node;) {
    DevFormNode* next = node->next;
    delete node;
    node = next;
  }
  if (list->key) RegCloseKey(list->key);
  delete list;
}

DevFormNode* DevFormList_GetFirst(const DevFormList* list) { return list ? list->first : nullptr; }

DevFormNode* DevFormList_Find(const DevFormList* list, LPCSTR name, LONG location) {
  // Names are compared without regard to case. The length test keeps a longer name from matching a
  // node that equals just its first 40 characters.
  for (DevFormNode* node = list && name ? list->first : nullptr; node; node = node->next)
    if (node->location == location && strncasecmp(node->name, name, 40) == 0 && std::strlen(name) <= 40)
      return node;
  return nullptr;
}

DevFormNode* DevFormList_Add(DevFormList* list, LPCSTR name, LONG location) {
  if (!list || !name) return nullptr;
  // The zeroed 41st byte ends a name that strncpy cuts at 40. The search uses the cut name, so two
  // long names with the same first 40 characters count as one form at the same location.
  char cut[41] = {};
  std::strncpy(cut, name, 40);
  if (DevFormList_Find(list, cut, location)) return nullptr;
  auto* node = new (std::nothrow) DevFormNode();
  if (!node) return nullptr;
  std::memcpy(node->name, cut, sizeof cut);
  node->location = location;
  Append(list->first, list->last, node);
  return node;
}

BOOL DevFormList_Remove(DevFormList* list, DevFormNode* node) {
  if (!list || !node) return FALSE;
  Unlink(list->first, list->last, node);
  delete node;
  return TRUE;
}
