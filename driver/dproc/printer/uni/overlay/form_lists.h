// The overlay form lists of a printer for the current user: the host form
// list (form files on this computer) and the device form list (forms stored
// in the device). A model keeps one kind. Both live in the printer's per-user
// key "Software\<maker>\<driver>\<printer>": "FormCount" (REG_DWORD) and
// "Form%d" values from 1 (REG_SZ): a host form's full path, or a device
// form's "name,display name,location id" in the system code page. Host lists
// keep the forms of the shared overlay folder first ("SharedFormCount" of
// them). The list keeps the key open for its lifetime and owns its nodes. At
// most 999 "Form%d" values are read, whatever the stored count says.
//
// What the sheet list cache needs of them: load, save, free, and the
// replacement of the registered forms when favourite settings are applied.
#pragma once

#include <vlmplat/windows.h>

constexpr DWORD kFormHeaderSize = 224;  // version 1 uses the first 96 bytes

struct FormFileNode {
  LPWSTR path;  // the text stored after the node
  BYTE header[kFormHeaderSize];
  FormFileNode* prev;
  FormFileNode* next;
  DWORD kind;  // 0 registered by the user, 1 found in the shared overlay folder
};

struct FormFileList {
  DWORD iniMode;  // 0: the registry (the only mode of this system)
  HKEY key;
  FormFileNode* first;
  FormFileNode* last;
  FormFileNode* firstShared;
  FormFileNode* lastShared;
};

struct DevFormNode {
  char name[41];         // at most 40 characters
  char displayName[64];
  DWORD onDevice;
  DWORD registered;
  DevFormNode* prev;
  DevFormNode* next;
  LONG location;         // id of an "OzuReru_Location" row
};

struct DevFormList {
  HKEY key;
  DevFormNode* first;
  DevFormNode* last;
};

// 1 when `path` names a valid overlay form file ("VFO1", version 1 with a
// 96-byte header or version 2 with 224 bytes); the header into `out`.
BOOL ReadFormFileHeader(LPCWSTR path, BYTE out[kFormHeaderSize]);

FormFileList* FormList_Load(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName);
BOOL FormList_Save(FormFileList* list);
void FormList_Free(FormFileList* list);
FormFileNode* FormList_AddFile(FormFileList* list, LPCWSTR path);
BOOL FormList_RemoveFile(FormFileList* list, FormFileNode* node);
FormFileNode* FormList_GetFirst(const FormFileList* list);
FormFileNode* FormList_GetFirstShared(const FormFileList* list);

DevFormList* DevFormList_Load(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName);
BOOL DevFormList_Save(DevFormList* list);
void DevFormList_Free(DevFormList* list);
DevFormNode* DevFormList_GetFirst(const DevFormList* list);
DevFormNode* DevFormList_Find(const DevFormList* list, LPCSTR name, LONG location);
// A new node (both flags 0) at the end; none when the name and location are
// listed already or memory runs out. The name is cut to 40 characters.
DevFormNode* DevFormList_Add(DevFormList* list, LPCSTR name, LONG location);
BOOL DevFormList_Remove(DevFormList* list, DevFormNode* node);

// Copies at most 259 characters of `text` into `out` (260 units), ending the
// copy at the first comma; the index of that comma, or the copy's length.
int SplitFormField(LPWSTR out, LPCWSTR text);
