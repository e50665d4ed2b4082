// SPRINST_FixSetting: settings an installer fixes for a printer from the
// "FixSetting" section of an INI file. A file without that section, or with
// a value the model does not know for a row that acts on the settings, is
// refused whole (7, a debugger note naming it): storing it would replace the
// printer's earlier fix with one that fixes nothing, and report success.
#include <cstring>
#include <string>
#include <vector>

#include "stores/installer/installer.h"
#include "stores/installer/install_target.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/option_lists.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "store/store.h"
#include "state/state.h"
#include "exports/export_guard.h"

namespace {

void ToAnsi32(const std::u16string& text, char (&out)[32]) {
  std::memset(out, 0, sizeof out);
  char wide[1040] = {};
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, wide, sizeof wide - 1, nullptr, nullptr);
  std::memcpy(out, wide, strnlen(wide, sizeof out - 1));
}

std::u16string Widen(const char* ansi) {
  WCHAR wide[64] = {};
  MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 63);
  return wide;
}

// "A, B or C" of the texts.
std::u16string Choices(const std::vector<std::u16string>& texts) {
  std::u16string joined;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i) joined += i + 1 == texts.size() ? u" or " : u", ";
    joined += texts[i];
  }
  return joined;
}

// The keywords of the model's output methods an installer can fix.
std::vector<std::u16string> FixableOutputMethods(const DeviceDescription* desc) {
  std::vector<std::u16string> keywords;
  int guard = 0;
  for (const OptionRecord* row = desc ? desc->OutputMethodList : nullptr;
       row && row->keyword[0] && row->rowSize >= sizeof(OptionRecord) && guard < 256;
       row = NextOptionRow(row), ++guard) {
    char keyword[OPTION_KEYWORD_SIZE + 1] = {};
    std::memcpy(keyword, row->keyword, OPTION_KEYWORD_SIZE);
    if (FixedOutputMethodValue(desc, keyword) >= 0) keywords.push_back(Widen(keyword));
  }
  return keywords;
}

// What a row that acts on the settings may hold, "" for a row that holds
// any value. A row whose value the model does not know would fix nothing
// while its key replaced the earlier fix of that setting.
std::u16string RefusedFixedValue(const DeviceDescription* desc, const FixSettingRow& row) {
  if (lstrcmpiA(row.key, "OutputMethod") == 0) {
    if (FixedOutputMethodValue(desc, row.value) >= 0) return u"";
    const std::u16string choices = Choices(FixableOutputMethods(desc));
    return choices.empty() ? u"nothing (the model lists no output method)" : choices;
  }
  if (lstrcmpiA(row.key, "SelectColor") == 0 || lstrcmpiA(row.key, "SelectColor_RB") == 0)
    return lstrcmpiA(row.value, "Grayscale") == 0 ? u"" : u"Grayscale";
  return u"";
}

void NoteRefusedRow(const FixSettingRow& row, const std::u16string& allowed) {
  const std::u16string note = u"The value " + Widen(row.key) + u"=" + Widen(row.value) +
                              u" of the section [FixSetting] is not one the model offers; it may be " + allowed +
                              u". Nothing was fixed; the printer keeps its fixed settings.\n";
  OutputDebugStringW(note.c_str());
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

bool IniSectionPresent(LPCWSTR section, LPCWSTR path) {
  const std::vector<std::u16string> sections = ReadIniKeyNames(nullptr, path);
  std::vector<std::u16string> shown;
  for (const std::u16string& name : sections) {
    if (lstrcmpiW(name.c_str(), section) == 0) return true;
    shown.push_back(u"[" + name + u"]");
  }
  const std::u16string note = u"The file has no section [" + std::u16string(section) + u"] (" +
                              (shown.empty() ? u"it has no section at all" : u"it has " + Choices(shown)) +
                              u"); nothing was read.\n";
  OutputDebugStringW(note.c_str());
  SetLastError(ERROR_NOT_FOUND);
  return false;
}

LONG SPRINST_FixSetting(LPCSTR printerName, LPCSTR iniPath) try {
  InstallFault fault;
  // The printer's settings and its fixed-settings record are stored
  // together or not at all: a full disk between the two would leave the
  // settings changed and the old fix in place.
  StoreTransaction store;
  if (!store.open()) return fault.Fail(kInstallCannotWriteDevMode);
  InstallTarget p;
  if (LONG rc = OpenForInstall(printerName, InstallAccess::Full, &p)) return rc;
  const std::u16string path = InstallerPath(iniPath);
  if (!IniSectionPresent(u"FixSetting", path.c_str())) return fault.Fail(kInstallCannotReadFile);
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
  const DeviceDescription* desc = GetDeviceDescription();
  for (DWORD i = 0; i < record.count; ++i) {
    const std::u16string allowed = RefusedFixedValue(desc, record.rows[i]);
    if (allowed.empty()) continue;
    NoteRefusedRow(record.rows[i], allowed);
    SetLastError(ERROR_INVALID_DATA);
    return fault.Fail(kInstallCannotReadFile);
  }
  for (DWORD i = 0; i < record.count; ++i) {
    const FixSettingRow& row = record.rows[i];
    if (lstrcmpiA(row.key, "OutputMethod") == 0)
      // The list names the method; the record keeps it by a value of its own.
      p.block->nOutputMethod = static_cast<BYTE>(FixedOutputMethodValue(desc, row.value));
    else if (lstrcmpiA(row.key, "SelectColor") == 0)
      p.block->nColorMode = 1;  // "Grayscale" in the colour-mode table
  }
  if (record.count == 0) return kInstallOk;
  if (LONG rc = CommitPrinterDevMode(p.dm(), p.printer, TRUE)) return fault.Fail(rc);
  WCHAR name[] = u"DD-FixSetting";
  if (SetPrinterDataW(p.printer, name, REG_BINARY, reinterpret_cast<LPBYTE>(&record), sizeof record) != ERROR_SUCCESS)
    return fault.Fail(kInstallCannotStoreFixed);
  return store.Commit().PassOn() ? kInstallOk : fault.Fail(kInstallCannotStoreFixed);
} catch (...) {
  return ExportFailure(LONG{kInstallOutOfMemory});
}
