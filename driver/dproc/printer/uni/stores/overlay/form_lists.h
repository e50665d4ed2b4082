// The per-user lists of overlay forms: host form files ("VFO1" files on this
// computer) or forms kept in the device, whichever the model uses. Both live
// under the printer's per-user key as "FormCount" and "Form%d" (from 1);
// host lists put the forms of a shared overlay folder first and count them
// in "SharedFormCount". Device values read "name,display name,location".
// On Windows NT 4.0 a host list lives in ZURERU.INI instead (FormStore).
#pragma once

#include <vlmplat/windows.h>

// 1 when the model keeps overlay forms as files on the computer.
BOOL Overlay_ModelKeepsHostForms();

struct DevOption;
struct OEMDEV;
// Creating overlays in the shared folder needs that folder switched on and
// writable: otherwise the mode falls back to creating them on this
// computer. 1 when the settings changed.
BOOL Overlay_CheckSharedFolder(const DevOption* option, OEMDEV* settings);

// The printer's per-user key (created when missing), or NULL.
HKEY FormList_OpenUserKey(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName);

// Where a printer's host form values live: the per-user key, or on Windows
// NT 4.0 the printer's section (its name unchanged) of ZURERU.INI in the
// Windows folder. Device form lists always use the key.
struct FormStore {
  DWORD iniMode;
  HKEY key;
  WCHAR iniPath[MAX_PATH];
  WCHAR iniSection[MAX_PATH];
};
// 1 on Windows NT 4.0.
BOOL FormStore_UsesIniFile();
// FALSE when the per-user key cannot be opened (or, with `create`, created).
BOOL FormStore_Open(FormStore* store, LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, BOOL create);
void FormStore_Close(FormStore* store);
// A text value of at most `units` - 1 characters, terminated: found when the
// registry holds it as text, or when the INI key is not empty (at most
// MAX_PATH - 1 characters there).
BOOL FormStore_ReadText(const FormStore* store, LPCWSTR name, LPWSTR out, DWORD units);
// A count: a 4-byte registry value, or the INI key read as an integer (0
// when absent, which counts as read).
BOOL FormStore_ReadCount(const FormStore* store, LPCWSTR name, DWORD* out);
// Writes leave a value holding the same text or number alone. INI writes
// report nothing (always TRUE); a count is written there as "%u".
BOOL FormStore_WriteText(const FormStore* store, LPCWSTR name, LPCWSTR text);
BOOL FormStore_WriteCount(const FormStore* store, LPCWSTR name, DWORD value);
void FormStore_Delete(const FormStore* store, LPCWSTR name);

// The first 96 bytes of a form file (224 for version 2, bytes 96-223 zero
// for version 1) when the file is a usable overlay form file: a valid header
// and data that pass the form data check (Form_CheckFile).
constexpr DWORD kFormFileHeaderSize = 224;
BOOL ReadFormFileHeader(LPCWSTR path, BYTE* header);

struct FormFileNode {
  WCHAR* path;  // the text at the end of this block
  BYTE header[kFormFileHeaderSize];
  FormFileNode* prev;
  FormFileNode* next;
  DWORD kind;  // 0 registered by the user, 1 found in the shared folder
  // 1: a shared folder's form as the stored list names it while the folder
  // cannot be read (its header zero); jobs that use it are refused until
  // the folder is back, and the user's choice of it stays.
  DWORD unreachable;
};
// Whether a chosen form stands: its file a usable form, or a form of a
// shared folder that cannot be reached now.
BOOL FormList_ChoiceStands(const FormFileNode* node);

struct FormFileList {
  FormStore store;
  FormFileNode* first;
  FormFileNode* last;
  FormFileNode* firstShared;
  FormFileNode* lastShared;
  // The registered forms as the store held them when the list was read or
  // last saved: a form another process (a job's capture) added since is
  // kept by the next save rather than overwritten.
  FormFileNode* stored;
};

// The registered forms in stored order: values that cannot be read or are
// empty, name no valid form file or are network (UNC) paths are left out.
// NULL when the key cannot be opened or created or memory is short.
FormFileList* FormList_Load(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName);
// The shared forms then the registered ones as "Form1"..., the counts, and
// the removal of values past the new count; 0 at the first failed write.
// Registered forms the store gained since the list was read are kept, after
// the list's own.
BOOL FormList_Save(FormFileList* list);
DWORD FormList_SaveShared(FormFileList* list);
void FormList_Free(FormFileList* list);
// Appends a registered node for a valid form file; NULL otherwise.
FormFileNode* FormList_AddFile(FormFileList* list, LPCWSTR path);
BOOL FormList_RemoveFile(FormFileList* list, FormFileNode* node);
FormFileNode* FormList_GetFirst(const FormFileList* list);
FormFileNode* FormList_GetFirstShared(const FormFileList* list);
// Rebuilds the shared chain from the form files ("*.VFO") of `folder`, in the
// order the system lists them: directories, invalid files, files whose path
// a registered node has (ignoring case) and paths of MAX_PATH characters or
// more are left out. The number of shared nodes; 0 for no folder.
DWORD ScanFormFolder(FormFileList* list, LPCWSTR folder);
void FormList_ClearShared(FormFileList* list);
// Appends a shared-folder node (kind 1) for a valid form file; NULL otherwise.
FormFileNode* FormList_AddSharedFile(FormFileList* list, LPCWSTR path);
// The shared overlay folder as it now stands: when the model lists shared
// forms and the printer's folder is switched on, the folder is checked (the
// result kept in `option`) and, when it can be read, scanned; when it
// cannot, the shared chain holds the forms the stored list names for it
// (unreachable nodes), so that positions and the list's next save keep
// them; otherwise the shared chain is emptied. The number of shared nodes.
DWORD FormList_RescanShared(FormFileList* list, DevOption* option);
// The shared chain as the store last listed the shared folder's forms
// ("SharedFormCount" and the values it counts), as unreachable nodes: for a
// list saved without a look at the folder, so that the save keeps them and
// the positions behind them. The number of shared nodes.
DWORD FormList_LoadStoredShared(FormFileList* list);
// A copy of both chains of `list`, for putting them back later; the copy
// holds no store. NULL when memory is short.
FormFileList* FormList_CopyChains(const FormFileList* list);
// Puts the chains of `copy` (from FormList_CopyChains) in place of those of
// `list` and frees `copy`; `list` keeps its store.
void FormList_RestoreChains(FormFileList* list, FormFileList* copy);
// The node at list position `index` (the shared chain first, then the
// registered one), or NULL.
FormFileNode* FormList_NodeAt(const FormFileList* list, LONG index);
// The list position of `node` (-1 when it is not in the list).
LONG FormList_IndexOf(const FormFileList* list, const FormFileNode* node);
// The registered node whose path equals `path` ignoring case, or NULL.
FormFileNode* FormList_FindPath(const FormFileList* list, LPCWSTR path);
// The node of either chain whose path equals `path` ignoring case, or NULL.
FormFileNode* FormList_FindListedPath(const FormFileList* list, LPCWSTR path);
// The path the list's store holds for list position `index` ("Form%d"
// numbered index + 1), as the last save wrote it; FALSE when none is stored.
BOOL FormList_ReadStoredPath(const FormFileList* list, LONG index, LPWSTR path, DWORD units);
// The form name a header shows: the ANSI name (at most 64 bytes, converted
// with the system code page), else the UTF-16 name of a version 2 header.
void FormHeader_Name(const BYTE* header, LPWSTR out, DWORD units);

struct DevFormNode {
  char name[41];
  char displayName[64];
  DWORD onDevice;
  DWORD registered;
  DevFormNode* prev;
  DevFormNode* next;
  LONG location;
};

struct DevFormList {
  HKEY key;
  DevFormNode* first;
  DevFormNode* last;
};

DevFormList* DevFormList_Load(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName);
// The registered nodes as "Form1"... and "FormCount"; 0 at the first failed write.
BOOL DevFormList_Save(DevFormList* list);
void DevFormList_Free(DevFormList* list);
DevFormNode* DevFormList_GetFirst(const DevFormList* list);
// The node of that name (ignoring case) and location, or NULL.
DevFormNode* DevFormList_Find(const DevFormList* list, LPCSTR name, LONG location);
// A new node (flags 0) at the end; NULL when the pair is present or memory is short.
DevFormNode* DevFormList_Add(DevFormList* list, LPCSTR name, LONG location);
BOOL DevFormList_Remove(DevFormList* list, DevFormNode* node);
// Marks the forms the printer's device reports (`onDevice`), adding those the
// list lacks; the device's answer is bounded (at most kMaxDeviceForms records,
// each text within its field). Nothing changes when the device or the model
// library cannot answer.
void DevFormList_MergeDevice(DevFormList* list, LPCWSTR printerName);
// Removes the nodes that are on the device but not registered.
void DevFormList_PruneDeviceOnly(DevFormList* list);
// A copy of the nodes of `list` without its key, and putting such a copy
// back in place of the nodes (the copy freed), as for the host lists.
DevFormList* DevFormList_CopyNodes(const DevFormList* list);
void DevFormList_RestoreNodes(DevFormList* list, DevFormList* copy);
// A second chain a device list never fills: always NULL.
DevFormNode* DevFormList_GetExtra(const DevFormList* list);
constexpr DWORD kMaxDeviceForms = 100;

// One stored device form value: name, display name and location joined by
// commas, a comma or backslash inside a field written with a backslash
// before it; and back. Values stored before fields were escaped read as they
// always did (a backslash before any other character stays as it is).
void DevForm_FormatValue(const DevFormNode& node, LPWSTR out, DWORD units);
// The fields of a stored value: name, display name, location text (260
// units each; a missing field is empty).
void DevForm_SplitValue(LPCWSTR text, LPWSTR name, LPWSTR display, LPWSTR location);

// The most forms a settings text carries.
constexpr DWORD kMaxOverlayForms = 100;

#pragma pack(push, 1)
// An overlay form as a settings text's row: a host form file, or a form kept
// in the device.
struct OverlayFormRow {
  union {
    WCHAR szPath[520];
    struct {
      char szFname[41];
      char szFormName[64];
      DWORD dwSrcType;
    } Device;
  };
};
#pragma pack(pop)
static_assert(sizeof(OverlayFormRow) == 1040);

// The forms of a list as the rows of a settings text (at most
// kMaxOverlayForms): a host list gives its shared forms first when
// `withShared`, then its registered ones; a device list its registered forms.
// A new GlobalAlloc block (NULL for none); 0 when memory is short.
BOOL Overlay_FormRows(const FormFileList* files, const DevFormList* device, BOOL withShared, OverlayFormRow** rows,
                      DWORD* count);
// 1 when the model lists the forms of a shared overlay folder too.
BOOL Overlay_ModelSharesForms();

// Copies at most 259 characters of `text` into `out` (260 units), ending the
// copy at the first comma; the comma's index, or the copy's length.
DWORD SplitFormField(LPWSTR out, LPCWSTR text);
