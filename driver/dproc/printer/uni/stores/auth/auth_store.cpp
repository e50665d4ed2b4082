/*
 * Moves a user's logon, department, secure-print, copy-password and output-method settings between
 * registry keys and an OEMDEV, and keeps a further set of middle-server values under the same
 * printer path. An access builds the key path from the driver and printer names, opens the key
 * through a StoreKey, and closes it when that object goes. Loading starts from a record of
 * defaults, lays the stored values over it and copies the result to the OEMDEV; saving first turns
 * the OEMDEV into a record with terminated names and capped lengths. A value that fails does not
 * stop the others, it only makes the result false.
 */
#include "stores/auth/auth_store.h"

#include "cipher/secure.h"
#include "records/devoption.h"
#include "spool/spool.h"
#include "exports/export_guard.h"

#include <string.h>

namespace {

constexpr DWORD kKeyPathChars = 1024;

// The user's key of the printer with `suffix`, created when missing.
bool OpenStoreKey(HANDLE printer, LPCWSTR maker, LPCWSTR suffix, HKEY* out) {
  *out = nullptr;
  WCHAR path[kKeyPathChars];
  // The handle is set back to null after a failure because StoreKey takes null as "not open" and
  // closes anything else.
  if (AuthReg_KeyPath(printer, maker, suffix, path, kKeyPathChars) &&
      OpenThreadUserRegKey(TRUE, path, out) == ERROR_SUCCESS)
    return true;
  *out = nullptr;
  return false;
}

// One key of the store, opened (and created when missing) for one operation.
class StoreKey {
 public:
  // The result of the open can be dropped here: a failure leaves `key_` null, and the methods
  // below then report failure by themselves.
  StoreKey(HANDLE printer, LPCWSTR maker, LPCWSTR suffix) { OpenStoreKey(printer, maker, suffix, &key_); }
  // Takes ownership of `opened`, which the destructor closes. Null is accepted and gives an object
  // whose reads and writes fail.
  explicit StoreKey(HKEY opened) : key_(opened) {}
  ~StoreKey() {
    if (key_) RegCloseKey(key_);
  }
  // Two copies would close the same handle twice.
  StoreKey(const StoreKey&) = delete;
  StoreKey& operator=(const StoreKey&) = delete;
  explicit operator bool() const { return key_ != nullptr; }

  // The number of bytes read (at most `size`), or -1 when the value is
  // missing or larger than the buffer.
  LONG Read(LPCWSTR name, void* buffer, DWORD size) const {
    if (!key_) return -1;
    DWORD type = 0, n = size;
    // `n` goes in as the buffer size and comes back as the value's length. A longer value fails
    // with ERROR_MORE_DATA and so ends as -1. The type is fetched but not compared, so callers can
    // rely on the length alone.
    if (RegQueryValueExW(key_, name, nullptr, &type, static_cast<BYTE*>(buffer), &n) != ERROR_SUCCESS) return -1;
    return LONG(n);
  }
  // A DWORD read with exactly four bytes.
  bool ReadDword(LPCWSTR name, DWORD* out) const {
    DWORD v = 0;
    // A stored value of two bytes is refused here rather than widened, and `*out` keeps what it
    // held.
    if (Read(name, &v, sizeof v) != LONG(sizeof v)) return false;
    *out = v;
    return true;
  }
  bool Write(LPCWSTR name, DWORD type, const void* data, DWORD size) const {
    return key_ && RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  }
  bool WriteDword(LPCWSTR name, DWORD value) const { return Write(name, REG_DWORD, &value, sizeof value); }
  bool Delete(LPCWSTR name) const { return key_ && RegDeleteValueW(key_, name) == ERROR_SUCCESS; }

 private:
  HKEY key_ = nullptr;
};

constexpr char16_t kAuthentication[] = u"\\Authentication";
constexpr char16_t kAccountTrack[] = u"\\AccountTrack";
constexpr char16_t kSecurePrint[] = u"\\SecurePrint";
constexpr char16_t kOutputMethod[] = u"\\OutputMethod";
constexpr char16_t kPassCopy[] = u"\\PassCopy";
constexpr char16_t kMiddleServer[] = u"\\Middle Server Setting";

// A password value: the bytes read become the length.
bool ReadPass(const StoreKey& key, LPCWSTR name, BYTE* field, DWORD capacity, WORD* length) {
  // Sized for the longest field, so `capacity` must not exceed 81.
  BYTE buffer[81] = {};
  LONG n = key.Read(name, buffer, capacity);
  bool ok = n >= 0;
  if (ok) {
    // Copies the whole capacity, not just `n` bytes: a 5-byte value in a 73-byte field is followed
    // by 68 zeros, and nothing of the old content stays behind. A failed read leaves field and
    // length alone.
    memcpy(field, buffer, capacity);
    *length = WORD(n);
  }
  SecureZero(buffer, sizeof buffer);
  return ok;
}

bool WritePass(const StoreKey& key, LPCWSTR name, const BYTE* field, DWORD capacity, WORD length) {
  // A length above the field is cut to it, so 90 with a capacity of 81 writes 81 bytes. Length 0
  // writes an empty value, which reads back as present with length 0.
  return key.Write(name, REG_BINARY, field, length > capacity ? capacity : length);
}

// A name value of at most `bytes` bytes, kept terminated.
bool ReadName(const StoreKey& key, LPCWSTR name, WCHAR* field, DWORD chars) {
  WCHAR buffer[81] = {};
  LONG n = key.Read(name, buffer, chars * sizeof(WCHAR));
  if (n < 0) return false;
  memcpy(field, buffer, chars * sizeof(WCHAR));
  // Registry text may be stored without its terminator, and a value that fills the field would
  // leave none.
  field[chars - 1] = 0;
  return true;
}

// Writes at most `chars` - 1 characters and a terminator: a 13-character field gives no more than
// 12 characters, 26 bytes. The field itself need not be terminated, since the scan stops before
// its last place.
bool WriteName(const StoreKey& key, LPCWSTR name, const WCHAR* field, DWORD chars) {
  DWORD n = 0;
  while (n + 1 < chars && field[n]) ++n;
  WCHAR buffer[81] = {};
  memcpy(buffer, field, n * sizeof(WCHAR));
  return key.Write(name, REG_SZ, buffer, (n + 1) * sizeof(WCHAR));
}

// The built-in defaults are loaded once, on the first call, for this single byte; later calls
// return the kept value.
BYTE DefaultOutputMethod() {
  static const BYTE value = [] {
    OEMDEV* block = new OEMDEV;
    OemDevLoadBuiltInDefaults(*block);
    BYTE v = block->nOutputMethod;
    delete block;
    return v;
  }();
  return value;
}

// Lays the stored values over `r`. A value that is missing leaves its field as the caller set it,
// so the record must be initialised before. `&=` is used because `&&` would skip the remaining
// reads after the first failure.
bool AuthReg_LoadAuthentication(HANDLE printer, LPCWSTR maker, UserAuthRecord* r) {
  StoreKey key(printer, maker, kAuthentication);
  bool all = true;
  DWORD v = 0;
  if (key.ReadDword(u"UserType", &v)) r->userType = BYTE(v);
  else all = false;
  all &= ReadName(key, u"UserName", r->userName, 81);
  all &= ReadPass(key, u"UserPass", r->userPass, 81, &r->userPassLen);
  if (key.ReadDword(u"UserServerSetting", &v)) r->serverIndex = WORD(v);
  else all = false;
  return all;
}

bool AuthReg_LoadAccountTrack(HANDLE printer, LPCWSTR maker, UserAuthRecord* r) {
  StoreKey key(printer, maker, kAccountTrack);
  bool all = ReadName(key, u"DepartmentName", r->deptName, 13);
  all &= ReadPass(key, u"DepartmentPass", r->deptPass, 73, &r->deptPassLen);
  return all;
}

bool AuthReg_LoadSecurePrint(HANDLE printer, LPCWSTR maker, UserAuthRecord* r) {
  StoreKey key(printer, maker, kSecurePrint);
  return ReadPass(key, u"Pass", r->securePrintPass, 73, &r->securePrintPassLen);
}

bool AuthReg_LoadPassCopy(HANDLE printer, LPCWSTR maker, UserAuthRecord* r) {
  StoreKey key(printer, maker, kPassCopy);
  return ReadPass(key, u"Pass", r->copyPass, 73, &r->copyPassLen);
}

// With `fixedSecurePrint` the method becomes 3 whatever the registry holds, but the result still
// tells whether a stored value was read.
bool AuthReg_LoadOutputMethod(HANDLE printer, LPCWSTR maker, UserAuthRecord* r, bool fixedSecurePrint) {
  StoreKey key(printer, maker, kOutputMethod);
  BYTE v = 0;
  bool read = key.Read(u"OutputMethodValue", &v, 1) == 1;
  if (read) r->outputMethod = v;
  if (fixedSecurePrint) r->outputMethod = 3;
  return read;
}

// Each writes every value of its key; false when one could not be written.
bool AuthReg_SaveAuthentication(HANDLE printer, LPCWSTR maker, const UserAuthRecord& r) {
  StoreKey key(printer, maker, kAuthentication);
  // The later values are written even when an earlier one failed, so false can mean a key that is
  // partly updated.
  bool all = key.WriteDword(u"UserType", r.userType);
  all &= WriteName(key, u"UserName", r.userName, 81);
  all &= WritePass(key, u"UserPass", r.userPass, 81, r.userPassLen);
  all &= key.WriteDword(u"UserServerSetting", r.serverIndex);
  return all;
}

bool AuthReg_SaveAccountTrack(HANDLE printer, LPCWSTR maker, const UserAuthRecord& r) {
  StoreKey key(printer, maker, kAccountTrack);
  bool all = WriteName(key, u"DepartmentName", r.deptName, 13);
  all &= WritePass(key, u"DepartmentPass", r.deptPass, 73, r.deptPassLen);
  return all;
}

bool AuthReg_SaveSecurePrint(HANDLE printer, LPCWSTR maker, const UserAuthRecord& r) {
  // The temporary StoreKey lives to the end of the statement, so the key is open during the write
  // and closed right after it.
  return WritePass(StoreKey(printer, maker, kSecurePrint), u"Pass", r.securePrintPass, 73, r.securePrintPassLen);
}

bool AuthReg_SaveOutputMethod(HANDLE printer, LPCWSTR maker, const UserAuthRecord& r) {
  return StoreKey(printer, maker, kOutputMethod).Write(u"OutputMethodValue", REG_BINARY, &r.outputMethod, 1);
}

bool AuthReg_SavePassCopy(HANDLE printer, LPCWSTR maker, const UserAuthRecord& r) {
  return WritePass(StoreKey(printer, maker, kPassCopy), u"Pass", r.copyPass, 73, r.copyPassLen);
}

}  // namespace

// Builds the printer's key path for `maker` and appends `suffix`; a null suffix gives the bare
// printer path. After a FALSE, `out` must not be used, as it may already hold the path without its
// suffix.
BOOL AuthReg_KeyPath(HANDLE printer, LPCWSTR maker, LPCWSTR suffix, LPWSTR out, DWORD capacity) {
  if (!printer || !maker || !out || capacity == 0) return FALSE;
  WCHAR driver[MAX_PATH] = {}, name[MAX_PATH] = {};
  if (!UdcGetPrinterInfo(printer, nullptr, driver, sizeof driver, kInfoDriverName) ||
      !UdcGetPrinterInfo(printer, nullptr, name, sizeof name, kInfoPrinterName))
    return FALSE;
  if (!UdcGetUserPrinterKeyPath(maker, driver, name, out, capacity)) return FALSE;
  if (!suffix) return TRUE;
  DWORD n = DWORD(lstrlenW(out)), s = DWORD(lstrlenW(suffix));
  // The extra 1 is the terminator, which the copy below takes along with the suffix: a path of 60
  // and a suffix of 13 need a capacity of 74.
  if (n + s + 1 > capacity) return FALSE;
  memcpy(out + n, suffix, (s + 1) * sizeof(WCHAR));
  return TRUE;
}

// Sets what a setting has when the registry holds nothing for it: zeros, except server index 1 and
// the built-in output method.
void AuthReg_InitRecord(UserAuthRecord* record) {
  if (!record) return;
  memset(record, 0, sizeof *record);
  record->serverIndex = 1;
  record->outputMethod = DefaultOutputMethod();
}

// These copies are sized by the OEMDEV fields and those of AuthReg_OEMDEVToRecord by the record
// fields, so each pair of arrays must keep the same size in both structures.
void AuthReg_RecordToOEMDEV(const UserAuthRecord* r, OEMDEV* o) {
  if (!r || !o) return;
  o->nUserType = r->userType;
  memcpy(o->szAuthUserName, r->userName, sizeof o->szAuthUserName);
  memcpy(o->szAuthUserPass, r->userPass, sizeof o->szAuthUserPass);
  o->wAuthUserPassLen = r->userPassLen;
  memcpy(o->szDeptName, r->deptName, sizeof o->szDeptName);
  memcpy(o->szDeptPass, r->deptPass, sizeof o->szDeptPass);
  o->wDeptPassLen = r->deptPassLen;
  o->nAuthServer = r->serverIndex;
  memcpy(o->szJobPass, r->securePrintPass, sizeof o->szJobPass);
  o->wJobPassLen = r->securePrintPassLen;
  memcpy(o->szCopyPass, r->copyPass, sizeof o->szCopyPass);
  o->wCopyPassLen = r->copyPassLen;
  o->nOutputMethod = r->outputMethod;
  o->byAuthReserved = r->byAuthReserved;
}

// Unlike the other direction this one corrects what it copies: names get a terminator in their
// last place, and a password length beyond its field is cut, so 100 becomes 81 for the user and 73
// for the others.
void AuthReg_OEMDEVToRecord(const OEMDEV* o, UserAuthRecord* r) {
  if (!r || !o) return;
  AuthReg_InitRecord(r);
  r->userType = o->nUserType;
  memcpy(r->userName, o->szAuthUserName, sizeof r->userName);
  r->userName[80] = 0;
  memcpy(r->userPass, o->szAuthUserPass, sizeof r->userPass);
  r->userPassLen = o->wAuthUserPassLen > 81 ? 81 : o->wAuthUserPassLen;
  memcpy(r->deptName, o->szDeptName, sizeof r->deptName);
  r->deptName[12] = 0;
  memcpy(r->deptPass, o->szDeptPass, sizeof r->deptPass);
  r->deptPassLen = o->wDeptPassLen > 73 ? 73 : o->wDeptPassLen;
  r->serverIndex = o->nAuthServer;
  memcpy(r->securePrintPass, o->szJobPass, sizeof r->securePrintPass);
  r->securePrintPassLen = o->wJobPassLen > 73 ? 73 : o->wJobPassLen;
  memcpy(r->copyPass, o->szCopyPass, sizeof r->copyPass);
  r->copyPassLen = o->wCopyPassLen > 73 ? 73 : o->wCopyPassLen;
  r->outputMethod = o->nOutputMethod;
  r->byAuthReserved = o->byAuthReserved;
}

// Fills the OEMDEV's authentication fields even when the result is FALSE: without a printer or
// maker they get the defaults, and with some values missing a mix of stored and default ones. TRUE
// means that every value was found.
BOOL AuthReg_LoadUserSettings(HANDLE printer, LPCWSTR maker, OEMDEV* oemdev, const DeviceDescription* desc,
                              const DevOption* devOption, const DeviceOptionTable* table) try {
  if (!oemdev) return FALSE;
  UserAuthRecord record;
  AuthReg_InitRecord(&record);
  bool all = printer && maker;
  if (all) {
    bool fixed = IsFixSecurePrintForPrinter(desc, devOption, table, printer);
    all &= AuthReg_LoadAuthentication(printer, maker, &record);
    all &= AuthReg_LoadAccountTrack(printer, maker, &record);
    all &= AuthReg_LoadSecurePrint(printer, maker, &record);
    all &= AuthReg_LoadOutputMethod(printer, maker, &record, fixed);
    all &= AuthReg_LoadPassCopy(printer, maker, &record);
  }
  AuthReg_RecordToOEMDEV(&record, oemdev);
  // The record holds passwords, so it is cleared before its stack space is given up.
  SecureZero(&record, sizeof record);
  return all ? TRUE : FALSE;
} catch (...) {
  return ExportFailure(FALSE);
}

// Writes all five groups and does not undo any: after FALSE some of them may hold the new settings
// and others the old.
BOOL AuthReg_SaveUserSettings(HANDLE printer, LPCWSTR maker, const OEMDEV* oemdev) {
  if (!printer || !maker || !oemdev) return FALSE;
  UserAuthRecord r;
  AuthReg_OEMDEVToRecord(oemdev, &r);
  bool all = AuthReg_SaveAuthentication(printer, maker, r);
  all &= AuthReg_SaveAccountTrack(printer, maker, r);
  all &= AuthReg_SaveSecurePrint(printer, maker, r);
  all &= AuthReg_SaveOutputMethod(printer, maker, r);
  all &= AuthReg_SavePassCopy(printer, maker, r);
  SecureZero(&r, sizeof r);
  return all ? TRUE : FALSE;
}

namespace {
// The authentication key's one-byte values, stored as DWORDs.
BOOL ReadAuthByte(HANDLE printer, LPCWSTR maker, LPCWSTR name, BYTE* out) {
  // Only the low byte is handed on, so a stored 0x102 reads as 2. `*out` is written on success
  // only.
  DWORD v = 0;
  if (!out || !StoreKey(printer, maker, kAuthentication).ReadDword(name, &v)) return FALSE;
  *out = BYTE(v);
  return TRUE;
}
}  // namespace

BOOL AuthReg_GetUserType(HANDLE printer, LPCWSTR maker, BYTE* out) {
  return ReadAuthByte(printer, maker, u"UserType", out);
}
BOOL AuthReg_SetUserType(HANDLE printer, LPCWSTR maker, BYTE value) try {
  return StoreKey(printer, maker, kAuthentication).WriteDword(u"UserType", value);
} catch (...) {
  return ExportFailure(FALSE);
}
BOOL AuthReg_GetAuthType(HANDLE printer, LPCWSTR maker, BYTE* out) try {
  return ReadAuthByte(printer, maker, u"AuthType", out);
} catch (...) {
  return ExportFailure(FALSE);
}
BOOL AuthReg_SetAuthType(HANDLE printer, LPCWSTR maker, BYTE value) try {
  return StoreKey(printer, maker, kAuthentication).WriteDword(u"AuthType", value);
} catch (...) {
  return ExportFailure(FALSE);
}
// Only the first byte of `buffer` is set, however large `size` is, and a stored value that is not
// exactly one byte long counts as missing.
BOOL AuthReg_GetOutputMethod(HANDLE printer, LPCWSTR maker, BYTE* buffer, DWORD size) {
  if (!buffer || size == 0) return FALSE;
  BYTE v = 0;
  if (StoreKey(printer, maker, kOutputMethod).Read(u"OutputMethodValue", &v, 1) != 1) return FALSE;
  buffer[0] = v;
  return TRUE;
}
BOOL AuthReg_SetOutputMethod(HANDLE printer, LPCWSTR maker, BYTE value) {
  return StoreKey(printer, maker, kOutputMethod).Write(u"OutputMethodValue", REG_BINARY, &value, 1);
}

// ---- middle server ------------------------------------------------------------------------------

BOOL MidSvReg_OpenKey(HANDLE printer, LPCWSTR maker, HKEY* out) {
  return out && OpenStoreKey(printer, maker, kMiddleServer, out);
}

namespace {
// Hands the opened handle to a StoreKey, which closes it. The object is returned although it
// cannot be copied, because it is built directly in the caller's place; naming it in a local first
// would not compile.
StoreKey MidSvKey(HANDLE printer, LPCWSTR maker) {
  HKEY key = nullptr;
  MidSvReg_OpenKey(printer, maker, &key);
  return StoreKey(key);
}
}  // namespace

// Succeeds only for a value of exactly `size` bytes. With size 4, a 5-byte value fits the scratch
// copy but gives 5, and a 6-byte one gives -1; both fail and leave `buffer` as it was.
BOOL MidSvReg_ReadBinary(HANDLE printer, LPCWSTR maker, LPCWSTR name, BYTE* buffer, DWORD size) {
  if (!buffer) return FALSE;
  const StoreKey key = MidSvKey(printer, maker);
  if (!key) return FALSE;
  // Read into a scratch copy one byte larger, so a longer value shows.
  BYTE* scratch = new BYTE[size + 1];
  LONG n = key.Read(name, scratch, size + 1);
  bool ok = n == LONG(size);
  if (ok) memcpy(buffer, scratch, size);
  SecureZero(scratch, size + 1);
  delete[] scratch;
  return ok ? TRUE : FALSE;
}

BOOL MidSvReg_WriteBinary(HANDLE printer, LPCWSTR maker, LPCWSTR name, const BYTE* data, DWORD size) {
  return data && MidSvKey(printer, maker).Write(name, REG_BINARY, data, size);
}

// FALSE also when the value was not there to delete.
BOOL MidSvReg_DeleteValue(HANDLE printer, LPCWSTR maker, LPCWSTR name) {
  return MidSvKey(printer, maker).Delete(name);
}

namespace {
BOOL GetDword(HANDLE printer, LPCWSTR maker, LPCWSTR name, DWORD* out) {
  // `out` is tested first, so a null pointer does not open or create the key.
  return out && MidSvKey(printer, maker).ReadDword(name, out);
}
BOOL SetDword(HANDLE printer, LPCWSTR maker, LPCWSTR name, DWORD value) {
  return MidSvKey(printer, maker).WriteDword(name, value);
}
}  // namespace

// `r` must have room for kInterimUIRecordSize bytes. A stored record of another length is treated
// like a missing one.
BOOL MidSvReg_GetInterimUI(HANDLE p, LPCWSTR m, BYTE* r) try {
  return MidSvReg_ReadBinary(p, m, u"InterimUI", r, kInterimUIRecordSize);
} catch (...) {
  return ExportFailure(FALSE);
}
BOOL MidSvReg_SetInterimUI(HANDLE p, LPCWSTR m, const BYTE* r) {
  return MidSvReg_WriteBinary(p, m, u"InterimUI", r, kInterimUIRecordSize);
}
BOOL MidSvReg_DeleteInterimUI(HANDLE p, LPCWSTR m) { return MidSvReg_DeleteValue(p, m, u"InterimUI"); }
// The Tmp record has the same size as InterimUI but is a value of its own; setting or deleting one
// does not touch the other.
BOOL MidSvReg_GetInterimUITmp(HANDLE p, LPCWSTR m, BYTE* r) try {
  return MidSvReg_ReadBinary(p, m, u"InterimUITmp", r, kInterimUIRecordSize);
} catch (...) {
  return ExportFailure(FALSE);
}
BOOL MidSvReg_SetInterimUITmp(HANDLE p, LPCWSTR m, const BYTE* r) try {
  return MidSvReg_WriteBinary(p, m, u"InterimUITmp", r, kInterimUIRecordSize);
} catch (...) {
  return ExportFailure(FALSE);
}
BOOL MidSvReg_DeleteInterimUITmp(HANDLE p, LPCWSTR m) { return MidSvReg_DeleteValue(p, m, u"InterimUITmp"); }
BOOL MidSvReg_GetUpdateFlag(HANDLE p, LPCWSTR m, DWORD* o) { return GetDword(p, m, u"UpdateFlag", o); }
BOOL MidSvReg_SetUpdateFlag(HANDLE p, LPCWSTR m, DWORD v) { return SetDword(p, m, u"UpdateFlag", v); }
BOOL MidSvReg_GetUpdateCount(HANDLE p, LPCWSTR m, DWORD* o) try {
  return GetDword(p, m, u"UpdateCount", o);
} catch (...) {
  return ExportFailure(FALSE);
}
BOOL MidSvReg_SetUpdateCount(HANDLE p, LPCWSTR m, DWORD v) { return SetDword(p, m, u"UpdateCount", v); }
BOOL MidSvReg_GetLastUpdateCount(HANDLE p, LPCWSTR m, DWORD* o) try {
  return GetDword(p, m, u"LastUpdateCount", o);
} catch (...) {
  return ExportFailure(FALSE);
}
BOOL MidSvReg_SetLastUpdateCount(HANDLE p, LPCWSTR m, DWORD v) try {
  return SetDword(p, m, u"LastUpdateCount", v);
} catch (...) {
  return ExportFailure(FALSE);
}
BOOL MidSvReg_GetResetFlagValue(HANDLE p, LPCWSTR m, DWORD* o) { return GetDword(p, m, u"ResetFlag", o); }
BOOL MidSvReg_SetResetFlagValue(HANDLE p, LPCWSTR m, DWORD v) { return SetDword(p, m, u"ResetFlag", v); }
// This flag is kept as four raw bytes, not through GetDword like the ones above. They are read
// into a byte array and copied, which avoids reading a DWORD through a BYTE pointer.
BOOL MidSvReg_GetRenewalFlagValue(HANDLE p, LPCWSTR m, DWORD* o) {
  BYTE b[4];
  if (!o || !MidSvReg_ReadBinary(p, m, u"RenewalFlag", b, 4)) return FALSE;
  memcpy(o, b, 4);
  return TRUE;
}
BOOL MidSvReg_SetRenewalFlagValue(HANDLE p, LPCWSTR m, DWORD v) {
  return MidSvReg_WriteBinary(p, m, u"RenewalFlag", reinterpret_cast<const BYTE*>(&v), 4);
}
BOOL MidSvReg_DeleteRenewalFlagValue(HANDLE p, LPCWSTR m) { return MidSvReg_DeleteValue(p, m, u"RenewalFlag"); }
