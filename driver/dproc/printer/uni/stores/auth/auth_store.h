// The per-user store of a printer's credentials and of the bookkeeping of the
// middle-server login, under the user's key of the printer
// ("Software\<maker>\<driver>\<printer>", the printer name without leading
// backslashes, so a connection and its local name share one key tree).
// Passwords arrive here already enciphered and are kept as the bytes they are.
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>

#include "model/device_options.h"
#include "records/oemdev.h"
#include "records/interim_ui.h"

struct DeviceDescription;
struct DevOption;

#pragma pack(push, 1)
// The credentials between the registry and the settings block; the same
// bytes travel to the rendering core, so the layout is fixed.
struct UserAuthRecord {
  BYTE userType;
  BYTE reserved1;
  WCHAR userName[81];
  BYTE userPass[81];
  BYTE reserved245;
  WORD userPassLen;
  WCHAR deptName[13];
  BYTE deptPass[73];
  BYTE reserved347;
  WORD deptPassLen;
  WORD serverIndex;
  BYTE securePrintPass[73];
  BYTE reserved425;
  WORD securePrintPassLen;
  BYTE copyPass[73];
  BYTE reserved501;
  WORD copyPassLen;
  BYTE outputMethod;
  BYTE reserved505[97];
  BYTE byAuthReserved;
  BYTE reserved603[301];
};
#pragma pack(pop)
static_assert(sizeof(UserAuthRecord) == 904);
static_assert(offsetof(UserAuthRecord, userName) == 2);
static_assert(offsetof(UserAuthRecord, userPass) == 164);
static_assert(offsetof(UserAuthRecord, userPassLen) == 246);
static_assert(offsetof(UserAuthRecord, deptName) == 248);
static_assert(offsetof(UserAuthRecord, deptPass) == 274);
static_assert(offsetof(UserAuthRecord, deptPassLen) == 348);
static_assert(offsetof(UserAuthRecord, serverIndex) == 350);
static_assert(offsetof(UserAuthRecord, securePrintPass) == 352);
static_assert(offsetof(UserAuthRecord, securePrintPassLen) == 426);
static_assert(offsetof(UserAuthRecord, copyPass) == 428);
static_assert(offsetof(UserAuthRecord, copyPassLen) == 502);
static_assert(offsetof(UserAuthRecord, outputMethod) == 504);
static_assert(offsetof(UserAuthRecord, byAuthReserved) == 602);


// Defaults: all zero, server index 1, the built-in default output method.
void AuthReg_InitRecord(UserAuthRecord* record);
void AuthReg_RecordToOEMDEV(const UserAuthRecord* record, OEMDEV* oemdev);
void AuthReg_OEMDEVToRecord(const OEMDEV* oemdev, UserAuthRecord* record);

// 1 only when every value was read; missing values keep their defaults and
// the others are still read. The OEMDEV receives the record either way.
VLM_EXPORT BOOL AuthReg_LoadUserSettings(HANDLE printer, LPCWSTR maker, OEMDEV* oemdev, const DeviceDescription* desc,
                              const DevOption* devOption, const DeviceOptionTable* table);
// 1 only when every write succeeded; every write is attempted.
BOOL AuthReg_SaveUserSettings(HANDLE printer, LPCWSTR maker, const OEMDEV* oemdev);

BOOL AuthReg_GetUserType(HANDLE printer, LPCWSTR maker, BYTE* out);
VLM_EXPORT BOOL AuthReg_SetUserType(HANDLE printer, LPCWSTR maker, BYTE value);
VLM_EXPORT BOOL AuthReg_GetAuthType(HANDLE printer, LPCWSTR maker, BYTE* out);
VLM_EXPORT BOOL AuthReg_SetAuthType(HANDLE printer, LPCWSTR maker, BYTE value);
BOOL AuthReg_GetOutputMethod(HANDLE printer, LPCWSTR maker, BYTE* buffer, DWORD size);
BOOL AuthReg_SetOutputMethod(HANDLE printer, LPCWSTR maker, BYTE value);

// The middle-server values. Getters store only what was read with its exact
// size (4 bytes, or a whole 4,472-byte record).
VLM_EXPORT BOOL MidSvReg_GetInterimUI(HANDLE printer, LPCWSTR maker, BYTE* record);
BOOL MidSvReg_SetInterimUI(HANDLE printer, LPCWSTR maker, const BYTE* record);
BOOL MidSvReg_DeleteInterimUI(HANDLE printer, LPCWSTR maker);
VLM_EXPORT BOOL MidSvReg_GetInterimUITmp(HANDLE printer, LPCWSTR maker, BYTE* record);
VLM_EXPORT BOOL MidSvReg_SetInterimUITmp(HANDLE printer, LPCWSTR maker, const BYTE* record);
BOOL MidSvReg_DeleteInterimUITmp(HANDLE printer, LPCWSTR maker);
BOOL MidSvReg_GetUpdateFlag(HANDLE printer, LPCWSTR maker, DWORD* out);
BOOL MidSvReg_SetUpdateFlag(HANDLE printer, LPCWSTR maker, DWORD value);
VLM_EXPORT BOOL MidSvReg_GetUpdateCount(HANDLE printer, LPCWSTR maker, DWORD* out);
BOOL MidSvReg_SetUpdateCount(HANDLE printer, LPCWSTR maker, DWORD value);
VLM_EXPORT BOOL MidSvReg_GetLastUpdateCount(HANDLE printer, LPCWSTR maker, DWORD* out);
VLM_EXPORT BOOL MidSvReg_SetLastUpdateCount(HANDLE printer, LPCWSTR maker, DWORD value);
BOOL MidSvReg_GetResetFlagValue(HANDLE printer, LPCWSTR maker, DWORD* out);
BOOL MidSvReg_SetResetFlagValue(HANDLE printer, LPCWSTR maker, DWORD value);
BOOL MidSvReg_GetRenewalFlagValue(HANDLE printer, LPCWSTR maker, DWORD* out);
BOOL MidSvReg_SetRenewalFlagValue(HANDLE printer, LPCWSTR maker, DWORD value);
BOOL MidSvReg_DeleteRenewalFlagValue(HANDLE printer, LPCWSTR maker);
// The user's middle-server key of the printer, created when missing; the
// caller closes it.
BOOL MidSvReg_OpenKey(HANDLE printer, LPCWSTR maker, HKEY* out);
// Raw access to a value of the middle-server key, for the field-list cache.
BOOL MidSvReg_ReadBinary(HANDLE printer, LPCWSTR maker, LPCWSTR name, BYTE* buffer, DWORD size);
BOOL MidSvReg_WriteBinary(HANDLE printer, LPCWSTR maker, LPCWSTR name, const BYTE* data, DWORD size);
BOOL MidSvReg_DeleteValue(HANDLE printer, LPCWSTR maker, LPCWSTR name);
// The user's printer key path ("Software\<maker>\<driver>\<printer>"), with
// `suffix` appended; false when a name cannot be read or the path does not fit.
BOOL AuthReg_KeyPath(HANDLE printer, LPCWSTR maker, LPCWSTR suffix, LPWSTR out, DWORD capacity);
