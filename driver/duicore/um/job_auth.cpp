// The job's authentication carried to later device contexts of the same job
// through the user's printer key, under a subkey of the job's own
// ("Jobs\<spooler job id>"): two jobs of one user that print at the same
// moment each keep and find their own. The "UserAuth" record holds the
// user's names and password fields, so it is kept only enciphered with the
// key file's keys (AES, the key set's default row); without a readable key
// file nothing of it is kept. The values go when the job's document ends.
#include <cstring>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/secure.h"
#include "duicore.h"
#include "exports/vlmdrvxx.h"
#include "model/device_options.h"
#include "model/switches.h"
#include "records/core_copy.h"
#include "records/user_auth.h"
#include "spool/spool.h"

namespace {

constexpr DWORD kSealedSize = (kUserAuthSize / 16 + 1) * 16;
// The material comes from the key set's row; the caller's slot stays unused.
constexpr BYTE kUnusedMaterial[20] = {};

// The folder of the jobs' kept values in the user's printer key
// ("Software\<maker>\<driver>\<printer>\Jobs").
bool JobsPath(HANDLE printer, std::u16string* path) {
  WCHAR driver[MAX_PATH] = {}, name[MAX_PATH] = {}, base[3 * MAX_PATH] = {};
  if (!UdcGetPrinterInfo(printer, nullptr, driver, sizeof driver, kInfoDriverName) ||
      !UdcGetPrinterInfo(printer, nullptr, name, sizeof name, kInfoPrinterName) ||
      !UdcGetUserPrinterKeyPath(RegistryVendorName, driver, name, base, 3 * MAX_PATH))
    return false;
  *path = std::u16string(base) + u"\\Jobs";
  return true;
}

std::u16string JobKeyName(DWORD jobId) {
  std::string digits = std::to_string(jobId);
  return std::u16string(digits.begin(), digits.end());
}

// The kept values of spooler job `jobId` (0: no job, no key).
bool OpenJobKey(HANDLE printer, DWORD jobId, BOOL create, HKEY* key) {
  std::u16string path;
  if (jobId == 0 || !JobsPath(printer, &path)) return false;
  path += u"\\" + JobKeyName(jobId);
  return OpenThreadUserRegKey(create, path.c_str(), key) == ERROR_SUCCESS;
}

bool LoadKeys(CipherKeys* keys) { return CipherKeys_LoadForModule(keys, nullptr) == CIPHER_KEYS_OK; }

bool Seal(const BYTE* record, BYTE (&sealed)[kSealedSize]) {
  CipherKeys keys;
  if (!LoadKeys(&keys)) return false;
  std::memcpy(sealed, record, kUserAuthSize);
  DWORD length = 0;
  const bool ok = AES_EncryptString(&keys, sealed, kUserAuthSize, kSealedSize, FALSE, kUnusedMaterial, &length,
                                    CIPHER_END_ROW_ID, 0) &&
                  length == kSealedSize;
  CipherKeys_Clear(&keys);
  if (!ok) SecureZero(sealed, kSealedSize);
  return ok;
}

bool Unseal(BYTE (&sealed)[kSealedSize], BYTE* record) {
  CipherKeys keys;
  if (!LoadKeys(&keys)) return false;
  DWORD length = 0;
  const bool ok = AES_DecryptString(&keys, sealed, kSealedSize, kUnusedMaterial, &length, CIPHER_END_ROW_ID, 0) &&
                  length == kUserAuthSize;
  CipherKeys_Clear(&keys);
  if (ok) std::memcpy(record, sealed, kUserAuthSize);
  SecureZero(sealed, kSealedSize);
  return ok;
}

// The value of the installed option "DevUserAuthentication" in a DevOption,
// -1 when the model has no such option.
LONG UserAuthenticationOption(const DevOption& option) {
  const DeviceOptionTable* table = UdcInstalledOptions();
  const DeviceOptionRow* row = table ? FindDeviceOption(table, "DevUserAuthentication") : nullptr;
  if (!row || row->index < 0 || row->index >= LONG(DEVOPTION_MAX_OPTIONS)) return -1;
  return LONG(option.OptionIndex[row->index]);
}

}  // namespace

BOOL UdcSaveJobAuth(HANDLE printer, HDC dc) {
  std::vector<BYTE> copy;
  if (!UdcFetchCore(dc, &copy)) return FALSE;
  const CoreCopy core(copy.data());
  // The record copy carries no password fields: the kept record is filled
  // from the settings block that still has them.
  OEMDEV oem;
  const bool fetched = UdcCoreEscape(dc, vlmdrvxx::kEscCopyCredentials, nullptr, 0, &oem, sizeof oem) > 0;
  HKEY key = nullptr;
  if (!fetched || !OpenJobKey(printer, core.U32(CoreCopyOffsets::kJobId), TRUE, &key)) {
    SecureZero(&oem, sizeof oem);
    SecureZero(copy.data(), copy.size());
    return FALSE;
  }
  BYTE record[kUserAuthSize];
  UserAuth_FillFrom(oem, record);
  SecureZero(&oem, sizeof oem);
  BYTE sealed[kSealedSize];
  const bool sealedOk = Seal(record, sealed);
  SecureZero(record, sizeof record);
  DWORD set = 0;
  if (sealedOk && RegSetValueExW(key, u"UserAuth", 0, REG_BINARY, sealed, kSealedSize) == ERROR_SUCCESS) set = 1;
  SecureZero(sealed, sizeof sealed);
  RegSetValueExW(key, u"UserAuthSet", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&set), sizeof set);
  // The identifier this DC's document carries, not the process's latest:
  // another thread may have started a document since.
  char jobId[kJobIdLength + 1] = {};
  std::memcpy(jobId, copy.data() + CoreCopyOffsets::kJobIdentifier, kJobIdLength);
  RegSetValueExW(key, u"DriverJobId", 0, REG_BINARY, reinterpret_cast<const BYTE*>(jobId), sizeof jobId);
  const LONG authType = UserAuthenticationOption(core.Option());
  SecureZero(copy.data(), copy.size());
  RegSetValueExW(key, u"DevOptAuthType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&authType), sizeof authType);
  RegCloseKey(key);
  return TRUE;
}

BOOL UdcRestoreJobAuth(HANDLE printer, HDC dc) {
  std::vector<BYTE> copy;
  HKEY key = nullptr;
  if (!UdcFetchCore(dc, &copy) || !OpenJobKey(printer, CoreCopy(copy.data()).U32(CoreCopyOffsets::kJobId), FALSE, &key))
    return FALSE;
  DWORD set = 0, type = 0, size = sizeof set;
  bool ok = true;
  if (RegQueryValueExW(key, u"UserAuthSet", nullptr, &type, reinterpret_cast<BYTE*>(&set), &size) ==
          ERROR_SUCCESS &&
      set) {
    BYTE sealed[kSealedSize];
    size = kSealedSize;
    BYTE record[kUserAuthSize];
    if (RegQueryValueExW(key, u"UserAuth", nullptr, &type, sealed, &size) == ERROR_SUCCESS &&
        size == kSealedSize && Unseal(sealed, record)) {
      ok = UdcCoreEscape(dc, vlmdrvxx::kEscUserAuth, record, kUserAuthSize) > 0;
      SecureZero(record, sizeof record);
    }
    SecureZero(sealed, sizeof sealed);
  }
  if (ok) {
    char jobId[kJobIdLength + 1] = {};
    size = sizeof jobId;
    const bool read = RegQueryValueExW(key, u"DriverJobId", nullptr, &type, reinterpret_cast<BYTE*>(jobId),
                                       &size) == ERROR_SUCCESS &&
                      size == sizeof jobId;
    jobId[kJobIdLength] = 0;
    const bool sent = read && UdcCoreEscape(dc, vlmdrvxx::kEscJobIdentifier, jobId, sizeof jobId) > 0;
    const DeviceDescription* d = Dui().desc;
    if ((!read || sent) && d && d->EMFSpool && UdcFetchCore(dc, &copy) && CoreCopy(copy.data()).Option().emfSpool) {
      LONG authType = -1;
      size = sizeof authType;
      if (RegQueryValueExW(key, u"DevOptAuthType", nullptr, &type, reinterpret_cast<BYTE*>(&authType), &size) ==
              ERROR_SUCCESS &&
          size == sizeof authType)
        UdcCoreEscape(dc, vlmdrvxx::kEscSelectUserAuthentication, &authType, sizeof authType);
    }
  }
  RegCloseKey(key);
  return ok ? TRUE : FALSE;
}

void UdcDeleteJobAuth(HANDLE printer, HDC dc) {
  std::vector<BYTE> copy;
  std::u16string path;
  HKEY jobs = nullptr;
  if (!UdcFetchCore(dc, &copy) || !JobsPath(printer, &path) ||
      OpenThreadUserRegKey(FALSE, path.c_str(), &jobs) != ERROR_SUCCESS)
    return;
  const DWORD jobId = CoreCopy(copy.data()).U32(CoreCopyOffsets::kJobId);
  if (jobId) RegDeleteKeyW(jobs, JobKeyName(jobId).c_str());
  RegCloseKey(jobs);
}
