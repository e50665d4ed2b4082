// SPRINST_FixSetting: settings an installer fixes for a printer from the
// "FixSetting" section of an INI file.
#include <cstring>
#include <string>
#include <vector>

#include "stores/installer/installer.h"
#include "stores/installer/install_target.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "state/state.h"
#include "exports/export_guard.h"

namespace {

void ToAnsi32(const std::u16string& text, char (&out)[32]) {
  std::memset(out, 0, sizeof out);
  char wide[1040] = {};
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, wide, sizeof wide - 1, nullptr, nullptr);
  std::memcpy(out, wide, strnlen(wide, sizeof out - 1));
}

}  // namespace

std::vector<std::u16string> ReadIniKeyNames(LPCWSTR section, LPCWSTR path) {
  // The key list grows by 260 characters until it fits with two to spare.
  std::vector<WCHAR> buffer;
  DWORD length = 0;
  for (DWORD size = 260; size <= 260 * 4096; size += 260) {
    buffer.assign(size, 0);
    length = GetPrivateProfileStringW(section, nullptr, u"", buffer.data(), size, path);
    if (length + 2 < size) break;
  }
  std::vector<std::u16string> keys;
  for (DWORD at = 0; at < length && buffer[at];) {
    std::u16string key(buffer.data() + at);
    at += static_cast<DWORD>(key.size()) + 1;
    keys.push_back(std::move(key));
  }
  return keys;
}

LONG SPRINST_FixSetting(LPCSTR printerName, LPCSTR iniPath) try {
  InstallTarget p;
  if (LONG rc = OpenForInstall(printerName, InstallAccess::Full, &p)) return rc;
  const std::u16string path = InstallerPath(iniPath);
  FixSettingRecord record = {};
  for (const std::u16string& key : ReadIniKeyNames(u"FixSetting", path.c_str())) {
    if (record.count >= FIXSETTING_MAX_ROWS) break;
    WCHAR value[259] = {};
    GetPrivateProfileStringW(u"FixSetting", key.c_str(), u"", value, 259, path.c_str());
    if (!value[0]) continue;
    FixSettingRow& row = record.rows[record.count++];
    ToAnsi32(key, row.key);
    ToAnsi32(value, row.value);
    if (lstrcmpiW(key.c_str(), u"SelectColor") == 0 && record.count < FIXSETTING_MAX_ROWS) {
      FixSettingRow& second = record.rows[record.count++];
      ToAnsi32(u"SelectColor_RB", second.key);
      ToAnsi32(value, second.value);
    }
  }
  for (DWORD i = 0; i < record.count; ++i) {
    FixSettingRow& row = record.rows[i];
    const bool grayscale = lstrcmpiA(row.value, "Grayscale") == 0;
    if (lstrcmpiA(row.key, "OutputMethod") == 0) {
      // The list names the method; the record keeps it by a value of its own.
      const LONG method = FixedOutputMethodValue(GetDeviceDescription(), row.value);
      if (method >= 0) p.block->nOutputMethod = static_cast<BYTE>(method);
      else std::memset(row.key, 0, sizeof row.key);
    } else if (lstrcmpiA(row.key, "SelectColor") == 0) {
      if (grayscale) p.block->nColorMode = 1;  // "Grayscale" in the colour-mode table
      else std::memset(row.key, 0, sizeof row.key);
    } else if (lstrcmpiA(row.key, "SelectColor_RB") == 0 && !grayscale) {
      std::memset(row.key, 0, sizeof row.key);
    }
  }
  if (record.count == 0) return kInstallOk;
  if (LONG rc = CommitPrinterDevMode(p.dm(), p.printer, TRUE)) return rc;
  WCHAR name[] = u"DD-FixSetting";
  return SetPrinterDataW(p.printer, name, REG_BINARY, reinterpret_cast<LPBYTE>(&record), sizeof record) ==
                 ERROR_SUCCESS
             ? kInstallOk
             : kInstallCannotStoreFixed;
} catch (...) {
  return ExportFailure(LONG{kInstallOutOfMemory});
}
