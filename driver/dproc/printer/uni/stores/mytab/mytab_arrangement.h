// The My Tab arrangement in memory: read from a stored record within its
// size, fitted into the context's block, built from the model description's
// default rows, loaded for a sheet (shared, then the user's, then the
// default) and saved; and the rights a sheet's caller has over My Tab.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <string>
#include <utility>
#include <vector>

#include "records/devoption.h"

struct DeviceDescription;
struct MyTabContext;

// The entries of a stored record up to its first 0 (not included), read
// within `size` bytes: a record without its 0 ends with its last whole entry.
std::vector<LONG> MyTab_RecordEntries(const BYTE* record, DWORD size);

// Writes `entries` into `block` (room for `capacity` entries) as an
// arrangement: at most one -1 (added when missing), keys up to the room
// left, and the closing 0. Returns the entries written before the 0; 0 when
// the block cannot hold even {-1, 0}.
DWORD MyTab_FitArrangement(const std::vector<LONG>& entries, LONG* block, DWORD capacity);

// The default arrangement from the description's "FeatureSetting" rows in
// file order: "MyTab_Left<n>" and "MyTab_Right<n>" rows insert their key at
// place n of their column (append when n is past its end). The result is
// left, -1, right (no closing 0).
std::vector<LONG> MyTab_DefaultFromRows(const std::vector<std::pair<std::string, std::string>>& rows);

// The default arrangement of the driver folder's description, in a new
// zeroed GlobalAlloc block of 4 x (FeatureSetting rows) + 8 bytes (its size
// in *size); null when the description cannot be opened.
BYTE* MyTab_DefaultArrangement(DWORD* size);

// Keys a settings file may bring in: keys of groups of the group table,
// neither -1 nor 0, each once (`seen` carries what the other column took),
// at most `room` of them.
std::vector<LONG> MyTab_FilterImportedKeys(const std::vector<LONG>& keys, std::vector<LONG>* seen, size_t room);
// The number of groups in the group table: the most keys an arrangement holds.
size_t MyTab_GroupCount();

// The commands of the My Tab menu.
enum MyTabMenuCommand : UINT {
  kMyTabMenuHelp = 901,
  kMyTabMenuToLeft = 902,
  kMyTabMenuToRight = 903,
  kMyTabMenuUp = 904,
  kMyTabMenuDown = 905,
  kMyTabMenuDelete = 906,
};
// Carries out a menu command on `key` in an arrangement (left, -1, right;
// no closing 0): to the end of a column, one place up or down within its
// column, or out. False when nothing changed.
bool MyTab_ApplyMenuCommand(std::vector<LONG>* arrangement, LONG key, UINT command);

// ---- loading and saving for a sheet ----------------------------------------------------------------
// Fills the context's arrangement block: the printer's shared record when
// the management shares one, else the user's record, else the default.
void MyTab_LoadArrangement(const PROPSHEETPAGEW* page, MyTabContext* context);
// The description's default into the context's block ({-1, 0} without one).
void MyTab_LoadDefaultLayout(const PROPSHEETPAGEW* page, MyTabContext* context);
// Writes the context's arrangement as the user's record, then shares it
// when the management says so.
void MyTab_SaveArrangement(const PROPSHEETPAGEW* page, const MyTabContext* context);
// The shared record (flag 0), or the rights and guide set-up (flag 1, null).
BYTE* MyTab_LoadManagement(const PROPSHEETPAGEW* page, int flag, DWORD* size = nullptr);
// After a save (flag 0) or the Settings page's apply (flag 1).
void MyTab_PublishArrangement(const PROPSHEETPAGEW* page, int flag);

// ---- rights ------------------------------------------------------------------------------------------
enum MyTabCaller : BYTE { kMyTabAdministrator = 0, kMyTabUser = 1, kMyTabClient = 2 };
// Open modes: 0 off, 1 on, 2 only. Edit rights: 0 none, 1 on, 2 only.
struct MyTabRightsBlock {
  BYTE open[3];  // by caller class
  BYTE edit[3];
  bool managed;  // "MyTab_Management" is "Enable"
};
// The description's values, as a copy the sheet may change.
MyTabRightsBlock MyTab_DescriptionRights(const DeviceDescription* desc);
// The printer's management bytes applied to a sheet's copy of the rights.
void MyTab_ApplyManagement(MyTabRightsBlock* rights, const DevOption* devOption);
// The rights record of one sheet: {open mode, edit right, caller class}.
struct MyTabRights {
  BYTE open;
  BYTE edit;
  BYTE callerClass;
};
bool MyTab_AllowsEditing(const MyTabRights* rights);
// The sheet's rights record, computed once per My Tab context from the
// description's values and the sheet's DevOption (never written back to the
// description, which every sheet of the process shares). FALSE without a context.
BOOL MyTab_GetRights(const PROPSHEETPAGEW* page, BYTE* out, DWORD length);
// A client of a printer connection that may administer the server's printer
// edits the shared arrangement: the management shares it with an edit right.
BOOL MyTab_IsSharedEditClient(const PROPSHEETPAGEW* page);
// The rights (or the shared edit of a client) let the sheet's caller edit
// the arrangement: Edit My Tab is shown.
bool MyTab_RightsAllowEditing(const PROPSHEETPAGEW* page);
// The sheet's caller may change the arrangement now: the rights allow it and
// the sheet was opened with the permission to change the settings.
bool MyTab_MayEdit(const PROPSHEETPAGEW* page);
