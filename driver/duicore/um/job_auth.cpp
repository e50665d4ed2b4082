// The job's authentication carried to later device contexts of the same job
// through the user's printer key, under a subkey of the job's own
// ("Jobs\<spooler job id>"): two jobs of one user that print at the same
// moment each keep and find their own. The "UserAuth" record holds the
// user's names and password fields and "UserAuth_MiddleServer" the user's
// entries for the middle server's login, so both are kept only enciphered
// with the key file's keys (AES, the key set's default row); without a
// readable key file nothing of them is kept. The values go when the job's
// document ends or is aborted; those of a job whose process was killed first
// go when a later job of the printer keeps its own, once the spooler no
// longer knows that job. Credentials the user typed at the job's start that
// cannot be kept so are marked as lost ("UserAuthNotKept"): a later DC then
// refuses the job rather than print it with the credentials it would find
// by itself.
#include <cstring>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/secure.h"
#include "duicore.h"
#include "exports/vlmdrvxx.h"
#include "folder/driver_files.h"
#include "model/device_options.h"
#include "model/switches.h"
#include "records/core_copy.h"
#include "records/interim_ui.h"
#include "records/user_auth.h"
#include "spool/spool.h"
#include "store/store.h"

namespace {

// A record enciphered with the key file's keys takes its size rounded up to
// whole blocks, and a block more when it fills them.
constexpr DWORD SealedSize(DWORD size) { return (size / 16 + 1) * 16; }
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
  path += u"\\";
  path += JobKeyName(jobId);
  return OpenThreadUserRegKey(create, path.c_str(), key) == ERROR_SUCCESS;
}

bool LoadKeys(CipherKeys* keys) { return CipherKeys_LoadForModule(keys, nullptr) == CIPHER_KEYS_OK; }

// Writes `size` bytes of `record` enciphered as the value `name`; true when
// it was written.
bool WriteSealed(HKEY key, LPCWSTR name, const BYTE* record, DWORD size) {
  CipherKeys keys;
  if (!LoadKeys(&keys)) return false;
  std::vector<BYTE> sealed(SealedSize(size), 0);
  std::memcpy(sealed.data(), record, size);
  DWORD length = 0;
  const bool ok = AES_EncryptString(&keys, sealed.data(), size, DWORD(sealed.size()), FALSE, kUnusedMaterial, &length,
                                    CIPHER_END_ROW_ID, 0) &&
                  length == sealed.size();
  CipherKeys_Clear(&keys);
  const bool written = ok && RegSetValueExW(key, name, 0, REG_BINARY, sealed.data(), length) == ERROR_SUCCESS;
  SecureZero(sealed.data(), sealed.size());
  return written;
}

// The value `name` deciphered into `record` (`size` bytes); false when it is
// missing, of another size or not deciphered whole.
bool ReadSealed(HKEY key, LPCWSTR name, BYTE* record, DWORD size) {
  std::vector<BYTE> sealed(SealedSize(size), 0);
  DWORD type = 0, stored = DWORD(sealed.size());
  bool ok = RegQueryValueExW(key, name, nullptr, &type, sealed.data(), &stored) == ERROR_SUCCESS &&
            stored == sealed.size();
  CipherKeys keys;
  if (ok && LoadKeys(&keys)) {
    DWORD length = 0;
    ok = AES_DecryptString(&keys, sealed.data(), stored, kUnusedMaterial, &length, CIPHER_END_ROW_ID, 0) &&
         length == size;
    CipherKeys_Clear(&keys);
    if (ok) std::memcpy(record, sealed.data(), size);
  } else {
    ok = false;
  }
  SecureZero(sealed.data(), sealed.size());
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

// Removes the kept values of the jobs the spooler no longer knows: what
// jobs killed before their document ended left, sealed authentication
// included. Another job that still prints keeps its own.
void RemoveEndedJobKeys(HANDLE printer, DWORD ownJobId) {
  std::u16string path;
  HKEY jobs = nullptr;
  if (!JobsPath(printer, &path) || OpenThreadUserRegKey(FALSE, path.c_str(), &jobs) != ERROR_SUCCESS) return;
  std::vector<std::u16string> ended;
  WCHAR name[16];
  for (DWORD i = 0;; ++i) {
    DWORD size = 16;
    const LONG rc = RegEnumKeyExW(jobs, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) continue;  // no name of ours is that long
    if (rc != ERROR_SUCCESS) break;
    uint64_t number = 0;
    bool digits = size > 0 && size <= 10;
    for (DWORD c = 0; digits && c < size; ++c) {
      digits = name[c] >= u'0' && name[c] <= u'9';
      number = number * 10 + uint64_t(name[c] - u'0');
    }
    if (!digits || number == 0 || number > 0xFFFFFFFFu || number == ownJobId) continue;
    const DWORD jobId = DWORD(number);
    DWORD needed = 0;
    if (!GetJobW(printer, jobId, 1, nullptr, 0, &needed) && GetLastError() == ERROR_INVALID_PARAMETER)
      ended.emplace_back(name, size);
  }
  for (const std::u16string& key : ended) RegDeleteKeyW(jobs, key.c_str());
  RegCloseKey(jobs);
}

}  // namespace

BOOL UdcSaveJobAuth(HANDLE printer, HDC dc, bool typed) {
  std::vector<BYTE> copy;
  if (!UdcFetchCore(dc, &copy)) return FALSE;
  const CoreCopy core(copy.data());
  // The record copy carries no password fields: the kept record is filled
  // from the settings block that still has them.
  OEMDEV oem;
  const bool fetched = UdcCoreEscape(dc, vlmdrvxx::kEscCopyCredentials, nullptr, 0, &oem, sizeof oem) > 0;
  // The job's key and its values are stored together: a later device
  // context of the job finds all of them or none, and the job syncs the
  // store once for them. A store that stays busy keeps none of them.
  StoreTransaction together;
  HKEY key = nullptr;
  if (together.open()) RemoveEndedJobKeys(printer, core.U32(CoreCopyOffsets::kJobId));
  if (!together.open() || !fetched || !OpenJobKey(printer, core.U32(CoreCopyOffsets::kJobId), TRUE, &key)) {
    const DWORD error = GetLastError();
    SecureZero(&oem, sizeof oem);
    SecureZero(copy.data(), copy.size());
    if (together.open()) together.Commit();
    SetLastError(error);
    return FALSE;
  }
  BYTE record[kUserAuthSize];
  UserAuth_FillFrom(oem, record);
  SecureZero(&oem, sizeof oem);
  DWORD set = WriteSealed(key, u"UserAuth", record, kUserAuthSize) ? 1 : 0;
  bool lost = !set;
  SecureZero(record, sizeof record);
  // The user's entries for the middle server's login, when there are any.
  auto getInterim = UiProc(vlmdrvxu::kMidSvReg_GetInterimUITmp);
  std::vector<BYTE> interim(kInterimUIRecordSize, 0);
  if (getInterim && getInterim(printer, RegistryVendorName, interim.data())) {
    if (WriteSealed(key, u"UserAuth_MiddleServer", interim.data(), kInterimUIRecordSize))
      set = 1;
    else
      lost = true;
  }
  SecureZero(interim.data(), interim.size());
  RegSetValueExW(key, u"UserAuthSet", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&set), sizeof set);
  // Without them a later DC would print with what it finds by itself (the
  // user's stored credentials, or none); what the user did not type it
  // finds as this DC did.
  if (typed && lost) {
    const DWORD one = 1;
    RegSetValueExW(key, u"UserAuthNotKept", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  }
  // The identifier this DC's document carries, not the process's latest:
  // another thread may have started a document since.
  char jobId[kJobIdLength + 1] = {};
  std::memcpy(jobId, copy.data() + CoreCopyOffsets::kJobIdentifier, kJobIdLength);
  RegSetValueExW(key, u"DriverJobId", 0, REG_BINARY, reinterpret_cast<const BYTE*>(jobId), sizeof jobId);
  const LONG authType = UserAuthenticationOption(core.Option());
  SecureZero(copy.data(), copy.size());
  RegSetValueExW(key, u"DevOptAuthType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&authType), sizeof authType);
  RegCloseKey(key);
  return together.Commit().PassOn() ? TRUE : FALSE;
}

JobAuthRestored UdcRestoreJobAuth(HANDLE printer, HDC dc) {
  std::vector<BYTE> copy;
  HKEY key = nullptr;
  if (!UdcFetchCore(dc, &copy) || !OpenJobKey(printer, CoreCopy(copy.data()).U32(CoreCopyOffsets::kJobId), FALSE, &key))
    return JobAuthRestored::kIncomplete;
  DWORD set = 0, type = 0, size = sizeof set;
  DWORD notKept = 0;
  const bool lost = RegQueryValueExW(key, u"UserAuthNotKept", nullptr, &type, reinterpret_cast<BYTE*>(&notKept),
                                     &size) == ERROR_SUCCESS &&
                    size == sizeof notKept && notKept;
  size = sizeof set;
  bool ok = true;
  if (RegQueryValueExW(key, u"UserAuthSet", nullptr, &type, reinterpret_cast<BYTE*>(&set), &size) ==
          ERROR_SUCCESS &&
      set) {
    // A value that cannot be read is passed over; one the core refuses ends
    // the restoring.
    BYTE record[kUserAuthSize];
    if (ReadSealed(key, u"UserAuth", record, kUserAuthSize))
      ok = UdcCoreEscape(dc, vlmdrvxx::kEscUserAuth, record, kUserAuthSize) > 0;
    SecureZero(record, sizeof record);
    std::vector<BYTE> interim(kInterimUIRecordSize, 0);
    if (ok && ReadSealed(key, u"UserAuth_MiddleServer", interim.data(), kInterimUIRecordSize))
      ok = UdcCoreEscape(dc, vlmdrvxx::kEscReplaceInterimUI, interim.data(), kInterimUIRecordSize) > 0;
    SecureZero(interim.data(), interim.size());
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
    if ((!read || sent) && d && d->EMFSpool && UdcFetchCore(dc, &copy) && CoreCopy(copy.data()).Option().EMFSpool) {
      LONG authType = -1;
      size = sizeof authType;
      if (RegQueryValueExW(key, u"DevOptAuthType", nullptr, &type, reinterpret_cast<BYTE*>(&authType), &size) ==
              ERROR_SUCCESS &&
          size == sizeof authType)
        UdcCoreEscape(dc, vlmdrvxx::kEscSelectUserAuthentication, &authType, sizeof authType);
    }
  }
  RegCloseKey(key);
  if (lost) return JobAuthRestored::kLost;
  return ok ? JobAuthRestored::kRestored : JobAuthRestored::kIncomplete;
}

void UdcNoteJobAuthLost(const std::u16string& cause) {
  std::u16string why = cause;
  if (why.empty()) {
    WCHAR folder[MAX_PATH] = {};
    if (SiblingPath(u"", folder)) why = DriverFile_Fault(folder, kDriverFileKeys);
    // The file may have been mended since the job started: what it could
    // not keep then is gone all the same.
    if (why.empty()) why = u"the key file could not be read when the job started";
    why += u". Install the driver again";
  }
  const std::u16string note = u"The credentials typed for this job cannot be kept for the spooler, which prints its "
                              u"pages: " + why + u"; the job is not printed.\n";
  OutputDebugStringW(note.c_str());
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
