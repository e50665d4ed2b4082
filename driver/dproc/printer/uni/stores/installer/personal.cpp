// SPRINST_PersonalInfoImport: a user's authentication data from the
// "PersonalInfo" section of an INI file into the printer's current settings
// and the user's credential store.
#include <cstring>
#include <string>
#include <vector>

#include "stores/auth/auth_store.h"
#include "stores/auth/password_setup.h"
#include "stores/inputrules/inputrules.h"
#include "stores/installer/installer.h"
#include "stores/installer/install_target.h"
#include "model/device_description.h"
#include "model/switches.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "store/store.h"
#include "stores/setfile/ini_file.h"
#include "state/state.h"
#include "exports/export_guard.h"

namespace {

constexpr WCHAR kSection[] = u"PersonalInfo";
// Values are read whole up to this length, so that a value longer than its
// field fails its check instead of being cut unseen.
constexpr DWORD kValueChars = 1024;

enum PersonalKey { kUserName, kUserKey, kSectionName, kSectionKey, kServer, kTreeDomain, kExpenseCode, kExpensePass, kKeyCount };
constexpr const char16_t* kKeyNames[kKeyCount] = {u"VLUserName",     u"VLUserKey",      u"VLSectionName",
                                                  u"VLSectionKey",   u"ServerSetting",  u"TreeDomainName",
                                                  u"ExpenseCode",    u"ExpenseCodePassword"};

// Keys a personal-data file may hold for other programs; they import nothing.
constexpr const char16_t* kIgnoredKeys[] = {u"SecurePrintId", u"SecPassword", u"BoxFileName", u"BoxNum"};

// A section whose keys are all unknown (a misspelled VLUserName) would
// import nothing and report success: it is refused with its keys named.
bool NamesAKnownKey(const std::vector<std::u16string>& keys) {
  if (keys.empty()) return true;
  std::u16string unknown;
  for (const std::u16string& key : keys) {
    for (const char16_t* known : kKeyNames)
      if (lstrcmpiW(key.c_str(), known) == 0) return true;
    for (const char16_t* ignored : kIgnoredKeys)
      if (lstrcmpiW(key.c_str(), ignored) == 0) return true;
    unknown += (unknown.empty() ? u"" : u", ") + key;
  }
  std::u16string imported;
  for (int k = 0; k < kKeyCount; ++k)
    imported += (k == 0 ? u"" : k == kKeyCount - 1 ? u" and " : u", ") + std::u16string(kKeyNames[k]);
  const std::u16string note = u"The section [PersonalInfo] names no key the driver imports (it names " + unknown +
                              u"; the keys it imports are " + imported + u"); nothing was read.\n";
  OutputDebugStringW(note.c_str());
  SetLastError(ERROR_INVALID_DATA);
  return false;
}

// Clears a buffer that held a password in the clear.
void Wipe(void* data, size_t size) {
  volatile BYTE* p = static_cast<volatile BYTE*>(data);
  while (size--) *p++ = 0;
}

// The value enciphered with the model's password cipher into `field`
// (cleared first, cut to it) and its length; false when it cannot be.
bool StorePassword(HANDLE printer, const std::u16string& value, BYTE* field, size_t fieldSize, WORD* length) {
  BYTE buffer[512] = {};
  const int n = WideCharToMultiByte(1252, 0, value.c_str(), -1, reinterpret_cast<LPSTR>(buffer),
                                    sizeof buffer - 1, nullptr, nullptr);
  const INT sealed = n > 0 ? EncryptPassword(printer, buffer, sizeof buffer) : 0;
  if (sealed <= 0) {
    Wipe(buffer, sizeof buffer);
    return false;
  }
  std::memset(field, 0, fieldSize);
  const size_t kept = static_cast<size_t>(sealed) < fieldSize ? static_cast<size_t>(sealed) : fieldSize;
  std::memcpy(field, buffer, kept);
  *length = static_cast<WORD>(kept);
  Wipe(buffer, sizeof buffer);
  return true;
}

void StoreText(const std::u16string& value, WCHAR* field, size_t units) {
  std::memset(field, 0, units * sizeof(WCHAR));
  lstrcpynW(field, value.c_str(), static_cast<int>(units));
}

}  // namespace

LONG SPRINST_PersonalInfoImport(LPCSTR printerName, LPCSTR iniPath) try {
  InstallFault fault;
  // The user's credential store and settings are stored together or not at
  // all: a full disk between them would leave the one without the other.
  StoreTransaction store;
  if (!store.open()) return fault.Fail(kInstallCannotWriteDevMode);
  InstallTarget p;
  if (LONG rc = OpenForInstall(printerName, InstallAccess::Default, &p)) return rc;
  const std::u16string path = InstallerPath(iniPath);
  // A misspelled section would import nothing and report success.
  if (!IniSectionPresent(kSection, path.c_str())) return fault.Fail(kInstallCannotReadFile);
  const std::vector<std::u16string> keys = ReadIniKeyNames(kSection, path.c_str());
  if (!NamesAKnownKey(keys)) return fault.Fail(kInstallCannotReadFile);
  std::u16string names[kKeyCount];
  bool present[kKeyCount] = {};
  for (const std::u16string& key : keys)
    for (int k = 0; k < kKeyCount; ++k)
      if (!present[k] && lstrcmpiW(key.c_str(), kKeyNames[k]) == 0) {
        present[k] = true;
        names[k] = key;
      }
  const DeviceDescription* desc = GetDeviceDescription();
  const bool switches[kKeyCount] = {true, true, true, true, true, desc && desc->TreeDomainName,
                                    desc && desc->ExpenseCode, desc && desc->ExpenseCodePassword};
  OEMDEV* block = p.block;
  LONG result = kInstallOk;
  std::vector<WCHAR> value(kValueChars + 1);
  for (int k = 0; k < kKeyCount; ++k) {
    if (!present[k] || !switches[k]) continue;
    std::fill(value.begin(), value.end(), 0);
    if (k == kUserKey) {
      // The user password is read as code page 1252 text by the driver's own
      // reader, which finds it past blank and comment lines.
      IniFile ini;
      IniFile_Init(&ini);
      if (IniFile_Load(&ini, path.c_str(), 1252))
        IniFile_GetString(&ini, kSection, names[k].c_str(), u"", value.data(), kValueChars);
      IniFile_Clear(&ini);
      // That reader ends lines at LF and CR LF; the system's reader also at
      // a lone CR, and may find the key where it found nothing. The
      // password is then reported as not taken rather than silently dropped.
      if (!value[0]) {
        std::vector<WCHAR> seen(2);
        if (GetPrivateProfileStringW(kSection, names[k].c_str(), u"", seen.data(), DWORD(seen.size()), path.c_str())) {
          Wipe(seen.data(), seen.size() * sizeof(WCHAR));
          result = kInstallBadPersonalValue;
          continue;
        }
      }
    } else {
      GetPrivateProfileStringW(kSection, names[k].c_str(), u"", value.data(), kValueChars, path.c_str());
    }
    std::u16string text(value.data());
    Wipe(value.data(), value.size() * sizeof(WCHAR));
    if (text.empty()) continue;
    bool ok = true;
    switch (k) {
      case kUserName:
        ok = ValidateFieldTextByName("RecipientUserName", text.c_str(), 80);
        if (ok && text == u"Public") block->nUserType = 0;
        else if (ok) {
          block->nUserType = 1;
          StoreText(text, block->szAuthUserName, 81);
        }
        break;
      case kUserKey:
        ok = ValidateFieldTextByName("RecipientPassword", text.c_str(), 64) &&
             StorePassword(p.printer, text, block->szAuthUserPass, sizeof block->szAuthUserPass,
                           &block->wAuthUserPassLen);
        break;
      case kSectionName:
        ok = ValidateFieldTextByName("DepartmentName", text.c_str(), 12);
        if (ok) StoreText(text, block->szDeptName, 13);
        break;
      case kSectionKey:
        ok = ValidateFieldTextByName("DepartmentPassword", text.c_str(), 8) &&
             StorePassword(p.printer, text, block->szDeptPass, sizeof block->szDeptPass, &block->wDeptPassLen);
        break;
      case kServer: {
        LONG server = 0;
        bool digits = true;
        for (char16_t c : text) {
          digits = digits && c >= u'0' && c <= u'9';
          if (digits && server <= 100) server = server * 10 + (c - u'0');
        }
        ok = digits && server >= 1 && server <= 20;
        if (ok) block->nAuthServer = static_cast<WORD>(server);
        break;
      }
      case kTreeDomain:
        ok = ValidateFieldTextByName("TreeDomainName", text.c_str(), 80);
        if (ok) StoreText(text, block->szAuthDomainName, 81);
        break;
      case kExpenseCode:
        ok = ValidateFieldTextByName("ExpenseCode", text.c_str(), 8);
        if (ok) StoreText(text, block->szExpenseCode, 9);
        break;
      case kExpensePass:
        ok = ValidateFieldTextByName("ExpenseCodePassword", text.c_str(), 8) &&
             StorePassword(p.printer, text, block->szExpensePass, sizeof block->szExpensePass,
                           &block->wExpensePassLen);
        break;
    }
    Wipe(text.data(), text.size() * sizeof(char16_t));
    if (!ok) result = kInstallBadPersonalValue;
  }
  if (present[kUserName]) {
    if (block->nUserType == oemval::kUserPublic) block->byUserAuthentication = 1;
    else if (present[kUserKey])
      block->byUserAuthentication = block->szAuthUserName[0] != 0 && block->wAuthUserPassLen > 0 ? 1 : 0;
  }
  if (present[kSectionName] && present[kSectionKey])
    block->byAccountTrack = block->szDeptName[0] != 0 && block->wDeptPassLen > 0 ? 1 : 0;
  UpdateOEMDevChecksum(block);
  if (!AuthReg_SaveUserSettings(p.printer, RegistryVendorName, block)) return fault.Fail(kInstallCannotWriteDevMode);
  if (LONG rc = CommitPrinterDevMode(p.dm(), p.printer, FALSE)) return fault.Fail(rc);
  return store.Commit().PassOn() ? result : fault.Fail(kInstallCannotWriteDevMode);
} catch (...) {
  return ExportFailure(LONG{kInstallOutOfMemory});
}
