// The My Tab arrangement in memory and the rights of a sheet's caller.
#include "stores/mytab/mytab_arrangement.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "datafile/datafile.h"
#include "model/device_description.h"
#include "model/file_access.h"
#include "records/sheet_context.h"
#include "state/state.h"
#include "stores/modeldefs/model_defaults.h"
#include "stores/mytab/mytab_store.h"
#include "stores/mytab_context/mytab_context.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"

namespace {

constexpr LONG kColumnBreak = -1;

// The table is a run of blocks: one leading value that is skipped, then groups that each end in
// -1, then -2; a 0 in place of a leading value ends the table. Only the first value of a group
// counts as its key. In 5, 1008, 7, -1, 1063, -1, -2, 0 the keys are 1008 and 1063, while 5 and 7
// match nothing.
bool IsGroupKey(LONG key) {
  const LONG* v = MyTabGroupTable();
  while (*v != 0) {
    bool first = true;
    for (++v; *v != -2; ++v) {
      if (first && *v == key) return true;
      first = *v == -1;
    }
    // Steps over the -2, so the loop condition looks at the next block's leading value or the
    // final 0.
    ++v;
  }
  return false;
}

// Gives the option only while its Open byte is exactly 1, so callers treat null as "no management
// here" and fall back to the user's record or the description's rights.
const DevOption* ManagedOption(const PROPSHEETPAGEW* page) {
  const DevOption* option = Sheet_GetDevOption(page);
  return option && MyTabMngByte(option, kMyTabMngOpen) == 1 ? option : nullptr;
}

struct Capacity {
  LONG* block;
  DWORD entries;
};
// A null context becomes a null block with 0 entries, which MyTab_FitArrangement turns away
// without writing.
Capacity ArrangementBlock(MyTabContext* context) {
  return {static_cast<LONG*>(context ? context->arrangement : nullptr), context ? context->arrangementCapacity : 0};
}

}  // namespace

std::vector<LONG> MyTab_RecordEntries(const BYTE* record, DWORD size) {
  std::vector<LONG> out;
  // Counts in whole entries, so 10 bytes give two and the last 2 bytes are left out. The copy
  // through memcpy keeps the read valid at any alignment of the record.
  for (DWORD at = 0; record && at + 4 <= size; at += 4) {
    LONG key;
    std::memcpy(&key, record + at, 4);
    if (key == 0) break;
    out.push_back(key);
  }
  return out;
}

// Before the break a key needs two more places after it, for the -1 and the 0; after the break
// only one, for the 0. With capacity 5 the left column can take 3 keys, then -1 goes to index 3
// and 0 to index 4, and a right key no longer fits. Keys that do not fit are skipped without
// ending the loop, so a later -1 is still found.
DWORD MyTab_FitArrangement(const std::vector<LONG>& entries, LONG* block, DWORD capacity) {
  if (!block || capacity < 2) return 0;
  DWORD n = 0;
  bool broke = false;
  for (LONG key : entries) {
    if (key == 0) break;
    if (key == kColumnBreak) {
      if (broke) continue;  // one column break only: a second would split the right column
      broke = true;
    } else if (n + (broke ? 1 : 2) > capacity - 1) {
      continue;  // no room for this key with the break still to come and the closing 0
    }
    block[n++] = key;
  }
  // This write always has room: every key accepted before the break left two places free.
  if (!broke) block[n++] = kColumnBreak;
  block[n] = 0;
  return n;
}

std::vector<LONG> MyTab_DefaultFromRows(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::vector<LONG> columns[2];
  for (const auto& [key, value] : rows) {
    int column = -1;
    size_t prefix = 0;
    if (key.size() >= 11 && strncasecmp(key.c_str(), "MyTab_Right", 11) == 0) column = 1, prefix = 11;
    else if (key.size() >= 10 && strncasecmp(key.c_str(), "MyTab_Left", 10) == 0) column = 0, prefix = 10;
    if (column < 0) continue;
    // The place is relative to the column as built so far, so row order matters. Left1=1063 and
    // Left2=1001 are appended, then Left0=1008 goes to the front: 1008, 1063, 1001.
    const long place = std::atol(key.c_str() + prefix);
    const LONG group = LONG(std::atol(value.c_str()));
    std::vector<LONG>& keys = columns[column];
    if (place >= 0 && size_t(place) < keys.size()) keys.insert(keys.begin() + place, group);
    else keys.push_back(group);
  }
  std::vector<LONG> out = columns[0];
  out.push_back(kColumnBreak);
  out.insert(out.end(), columns[1].begin(), columns[1].end());
  return out;
}

namespace {

// The description's rows, or false when the description cannot be opened.
bool DescriptionRows(std::vector<std::pair<std::string, std::string>>* rows) {
  WCHAR path[MAX_PATH + 1];
  DataFile* file = BuildUiSiblingPath(nullptr, u"VLMDRVXD.VPD", path, MAX_PATH + 1) ? DataFile_OpenW(path) : nullptr;
  if (!file) return false;
  // The rows are copied into strings, so they stay valid after the file is closed.
  model_io::ForEachKeyValueRow(file, "FeatureSetting", 64,
                     [&](const char* key, const char* value) { rows->emplace_back(key, value); });
  DataFile_Close(file);
  return true;
}

}  // namespace

// The caller frees the block with GlobalFree, as MyTab_PublishArrangement does.
BYTE* MyTab_DefaultArrangement(DWORD* size) {
  std::vector<std::pair<std::string, std::string>> rows;
  if (!DescriptionRows(&rows)) return nullptr;
  std::vector<LONG> entries = MyTab_DefaultFromRows(rows);
  // Every My Tab row is one row of the entry, so the rows and 2 more hold the record.
  const DWORD bytes = DWORD(4 * rows.size() + 8);
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
  if (!block) return nullptr;
  // The copy stops 4 bytes before the end of the zeroed block, which leaves the closing 0 in
  // place. With 3 rows, 2 of them My Tab rows, the block has 20 bytes and the entries take 12.
  if (!entries.empty()) std::memcpy(block, entries.data(), std::min<size_t>(entries.size() * 4, bytes - 4));
  if (size) *size = bytes;
  return block;
}

// Counts the -1 that ends each group, walking the same blocks as IsGroupKey.
size_t MyTab_GroupCount() {
  size_t n = 0;
  for (const LONG* v = MyTabGroupTable(); *v != 0; ++v)
    for (++v; *v != -2; ++v) n += *v == -1;
  return n;
}

// The room is measured against `seen`, not against the result, so the limit covers both columns
// when the caller passes the same vector twice. A key named in both columns stays with the column
// filtered first.
std::vector<LONG> MyTab_FilterImportedKeys(const std::vector<LONG>& keys, std::vector<LONG>* seen, size_t room) {
  std::vector<LONG> out;
  for (LONG key : keys) {
    if (seen->size() >= room) break;
    if (key == 0 || key == kColumnBreak || !IsGroupKey(key)) continue;
    if (std::find(seen->begin(), seen->end(), key) != seen->end()) continue;
    seen->push_back(key);
    out.push_back(key);
  }
  return out;
}

bool MyTab_ApplyMenuCommand(std::vector<LONG>* a, LONG key, UINT command) {
  // Keys of 0 or less are refused, so no command can move or delete the column break itself.
  if (!a || key <= 0) return false;
  auto brk = std::find(a->begin(), a->end(), kColumnBreak);
  if (brk == a->end()) brk = a->insert(a->end(), kColumnBreak);
  // Looked up after the break may have been inserted, because an insert can invalidate earlier
  // iterators.
  const auto at = std::find(a->begin(), a->end(), key);
  const bool present = at != a->end();
  const bool left = present && at < brk;
  auto isKey = [](LONG v) { return v > 0; };
  switch (command) {
    case kMyTabMenuToLeft:
    case kMyTabMenuToRight: {
      const bool toLeft = command == kMyTabMenuToLeft;
      if (present && left == toLeft) return false;
      if (present) a->erase(at);
      // The break is searched again because the erase invalidated `brk`. Inserting in front of it
      // puts the key at the bottom of the left column.
      if (toLeft) a->insert(std::find(a->begin(), a->end(), kColumnBreak), key);
      else a->push_back(key);
      return true;
    }
    case kMyTabMenuUp:
      // The neighbour must be a key: the first right key has -1 above it and stays, so up and down
      // never change a key's column.
      if (!present || at == a->begin() || !isKey(*(at - 1))) return false;
      std::iter_swap(at, at - 1);
      return true;
    case kMyTabMenuDown:
      if (!present || at + 1 == a->end() || !isKey(*(at + 1))) return false;
      std::iter_swap(at, at + 1);
      return true;
    case kMyTabMenuDelete:
      if (!present) return false;
      a->erase(at);
      return true;
    default: return false;
  }
}

// ---- loading and saving -------------------------------------------------------------------------------

BYTE* MyTab_LoadManagement(const PROPSHEETPAGEW* page, int flag, DWORD* size) {
  // Flag 0 returns a block that the caller must free; flag 1 only sets the guide byte and returns
  // null even when it succeeds.
  const DevOption* option = ManagedOption(page);
  if (!option) return nullptr;
  if (flag == 1) {
    // The rights are the sheet's own (MyTab_GetRights); only the guide follows the user here.
    if (MyTabMngByte(option, kMyTabMngShare) == 0) {
      DWORD guide = 0;
      DWORD bytes = 0;
      BYTE* info = MyTab_ReadUserInfo(Sheet_GetPrinter(page), &bytes);
      if (info && bytes >= 4) std::memcpy(&guide, info, 4);
      if (info) GlobalFree(info);
      // The stored flag has the opposite sense of the guide byte: a missing, short or 0 value sets
      // the byte to 1, another value sets it to 0. MyTab_PublishArrangement turns it back when
      // writing.
      MyTabMngByte(Sheet_GetDevOption(page), kMyTabMngGuide) = guide == 0 ? 1 : 0;
    }
    return nullptr;
  }
  if (MyTabMngByte(option, kMyTabMngShare) != 1) return nullptr;
  return MyTab_ReadPrinterData(Sheet_GetPrinter(page), size, kMyTabData);
}

void MyTab_LoadDefaultLayout(const PROPSHEETPAGEW*, MyTabContext* context) {
  const Capacity c = ArrangementBlock(context);
  std::vector<std::pair<std::string, std::string>> rows;
  std::vector<LONG> entries;
  // If the description cannot be opened the entries stay empty, and the fit below still writes a
  // valid {-1, 0}.
  if (DescriptionRows(&rows)) entries = MyTab_DefaultFromRows(rows);
  MyTab_FitArrangement(entries, c.block, c.entries);
}

void MyTab_LoadArrangement(const PROPSHEETPAGEW* page, MyTabContext* context) {
  const Capacity c = ArrangementBlock(context);
  if (!c.block) return;
  DWORD size = 0;
  BYTE* record = MyTab_LoadManagement(page, 0, &size);
  if (!record) record = MyTab_ReadLayout(Sheet_GetPrinter(page), &size, kMyTabData);
  // Only a missing record leads to the default. A user who removed every key has {-1, 0} stored,
  // which is a record, so the empty arrangement stays empty.
  if (!record) {
    MyTab_LoadDefaultLayout(page, context);
    return;
  }
  MyTab_FitArrangement(MyTab_RecordEntries(record, size), c.block, c.entries);
  GlobalFree(record);
}

void MyTab_SaveArrangement(const PROPSHEETPAGEW* page, const MyTabContext* context) {
  const LONG* block = context ? static_cast<const LONG*>(context->arrangement) : nullptr;
  if (!block) return;
  DWORD n = 0;
  while (n < context->arrangementCapacity && block[n] != 0) ++n;
  // The scan stops at the capacity, so a block without its 0 is neither read past its end nor
  // written.
  if (n >= context->arrangementCapacity) return;  // no closing 0: nothing trustworthy to store
  // The size includes the closing 0: {1008, -1, 1779, 0} gives n = 3 and 16 bytes. This write must
  // come before the publishing, which reads the user's record back from the store.
  MyTab_WriteLayout(Sheet_GetPrinter(page), block, 4 * (n + 1), kMyTabData);
  MyTab_PublishArrangement(page, 0);
}

void MyTab_PublishArrangement(const PROPSHEETPAGEW* page, int flag) {
  DevOption* option = Sheet_GetDevOption(page);
  if (!option || MyTabMngByte(option, kMyTabMngOpen) != 1) return;
  const HANDLE printer = Sheet_GetPrinter(page);
  // Without sharing, the Settings page's apply stores just the guide flag. With sharing on, flag 1
  // goes on below and publishes the arrangement as flag 0 does.
  if (flag == 1 && MyTabMngByte(option, kMyTabMngShare) == 0) {
    const DWORD guide = MyTabMngByte(option, kMyTabMngGuide) == 0 ? 1 : 0;
    MyTab_WriteUserInfo(printer, guide);
    return;
  }
  if (MyTabMngByte(option, kMyTabMngShare) == 0) return;
  DWORD size = 0;
  BYTE* record = MyTab_ReadLayout(printer, &size, kMyTabData);
  // A user who never saved an arrangement shares the description's default.
  if (!record) record = MyTab_DefaultArrangement(&size);
  if (!record) return;
  MyTab_WritePrinterData(printer, record, size, kMyTabData);
  GlobalFree(record);
}

// ---- rights ---------------------------------------------------------------------------------------------

MyTabRightsBlock MyTab_DescriptionRights(const DeviceDescription* d) {
  MyTabRightsBlock r{};
  if (!d) return r;
  // The order inside each triple must follow MyTabCaller (administrator, user, client), since
  // MyTab_GetRights indexes the arrays with the caller class.
  r = {{d->MyTab_Open, d->MyTab_Open_User, d->MyTab_Open_Client},
       {d->MyTab_Edit, d->MyTab_Edit_User, d->MyTab_Edit_Client},
       d->MyTab_Management == 1};
  return r;
}

void MyTab_ApplyManagement(MyTabRightsBlock* r, const DevOption* option) {
  if (!r || !option) return;
  const BYTE open = MyTabMngByte(option, kMyTabMngOpen);
  const BYTE edit = MyTabMngByte(option, kMyTabMngEdit);
  // Only modes that are 1 give way to the Open byte; 0 and 2 from the description stand.
  if (r->managed)
    for (BYTE& mode : r->open)
      if (mode == 1) mode = open;
  // Sharing applies whether or not `managed` is set. User and client take the Open byte even over
  // a 0 or 2 and lose the edit right, so only the administrator's edit right can come from the
  // Edit byte.
  if (MyTabMngByte(option, kMyTabMngShare) != 0) {
    r->open[kMyTabUser] = r->open[kMyTabClient] = open;
    r->edit[kMyTabUser] = r->edit[kMyTabClient] = 0;
    r->edit[kMyTabAdministrator] = edit;
  } else {
    for (BYTE& right : r->edit) right = edit;
  }
}

// Mode 1 accepts edit rights 1 and 2, mode 2 accepts only 2. A missing record or a mode above 2
// sets no limit.
bool MyTab_AllowsEditing(const MyTabRights* r) {
  if (!r) return true;
  if (r->open == 0) return false;
  if (r->open == 1) return r->edit == 1 || r->edit == 2;
  if (r->open == 2) return r->edit == 2;
  return true;
}

BOOL MyTab_GetRights(const PROPSHEETPAGEW* page, BYTE* out, DWORD length) {
  MyTabContext* context = MyTab_GetContext(nullptr, page);
  if (!context) return FALSE;
  // Computed on the first call and then kept in the context, so management bytes changed later do
  // not alter the rights of this context.
  if (!context->rights) {
    auto* rights = static_cast<MyTabRights*>(GlobalAlloc(GPTR, sizeof(MyTabRights)));
    if (!rights) return FALSE;
    MyTabRightsBlock block = MyTab_DescriptionRights(GetDeviceDescription());
    if (const DevOption* option = ManagedOption(page)) MyTab_ApplyManagement(&block, option);
    const HANDLE printer = Sheet_GetPrinter(page);
    BYTE caller = kMyTabUser;
    // The connection test comes first: a client who may administer the server's printer is still
    // classed as a client. MyTab_IsSharedEditClient covers that case separately.
    if (IsPrinterConnection(printer)) {
      caller = kMyTabClient;
    } else {
      WCHAR name[257] = {};
      // If the name cannot be read, the caller stays an ordinary user.
      if (GetPrinterNameText(printer, name, 257) && HasPrinterAdminAccess(name)) caller = kMyTabAdministrator;
    }
    *rights = {block.open[caller], block.edit[caller], caller};
    context->rights = rights;
  }
  // A shorter length copies only the leading fields, so 1 gives just the open mode. A null `out`
  // merely makes sure the record exists.
  if (out) std::memcpy(out, context->rights, std::min<DWORD>(length, sizeof(MyTabRights)));
  return TRUE;
}

// Makes up for MyTab_ApplyManagement, which gives every client edit right 0 under sharing.
BOOL MyTab_IsSharedEditClient(const PROPSHEETPAGEW* page) {
  const DeviceDescription* desc = GetDeviceDescription();
  const DevOption* option = Sheet_GetDevOption(page);
  if (!desc || desc->MyTab_Management != 1 || !option || !MyTabMngByte(option, kMyTabMngShare) ||
      !MyTabMngByte(option, kMyTabMngEdit))
    return FALSE;
  const HANDLE printer = Sheet_GetPrinter(page);
  WCHAR name[261] = {};
  return GetPrinterNameText(printer, name, 261) && HasPrinterAdminAccess(name) && IsPrinterConnection(printer);
}

bool MyTab_RightsAllowEditing(const PROPSHEETPAGEW* page) {
  MyTabRights rights{};
  const bool known = MyTab_GetRights(page, reinterpret_cast<BYTE*>(&rights), sizeof rights) != FALSE;
  // When no rights record can be had, null is passed on and editing counts as allowed.
  return MyTab_AllowsEditing(known ? &rights : nullptr) || MyTab_IsSharedEditClient(page);
}

bool MyTab_MayEdit(const PROPSHEETPAGEW* page) {
  // The arrangement is kept for the user like the settings: a caller who may
  // not change the settings changes it by no way in.
  return Sheet_IsEditable(page) && MyTab_RightsAllowEditing(page);
}
