// Device messages, version texts, the display-string export of the
// printer-interface library, the capability tests of device communication,
// the installer's error messages and the password encipherment setting.
#include <cstring>
#include <new>
#include <vector>

#include "stores/localize/localize.h"
#include "stores/constraints/constraint_file.h"
#include "state/sibling.h"
#include "stores/localize/tables.h"
#include "model/device_options.h"
#include "model/file_access.h"
#include "exports/export_guard.h"

namespace {

// ---- the device-message table ------------------------------------------------------------------
#define MATCH_CODE 1u
// A row's flags combine these two bits. A set bit means that field must match, and a row with
// neither bit set matches every request.
#define MATCH_KEY 2u
#define MESSAGE_TEXT_UNITS 350  // 349 characters and the terminator

// One message of the table. Several rows may carry the same message number, and each then owns its
// own copy of the text, so freeing one row never touches another's.
struct DeviceMessageRow {
  DWORD flags;
  LONG code;
  const char* key;
  // Number of the text in the "MessageStr" section. It links the row to its text and is what
  // GetMessageStrById searches for.
  LONG message;
  WCHAR* text;  // owned; null until loaded
};

// Row order decides the result, because FindMessageStr stops at the first match. Code 0 gives
// message 420 even when the key is "AuthServerBusy", while code 5 with that key gives 433. The row
// of 422 has no flags and so catches whatever is left. The rows after it can be reached by number
// only.
DeviceMessageRow DeviceMessageTable[] = {
    {MATCH_CODE, 0, nullptr, 420, nullptr},
    {MATCH_CODE, 1, nullptr, 424, nullptr},
    {MATCH_CODE, 6, nullptr, 424, nullptr},
    {MATCH_KEY, 0, "AuthIllegalAccount", 425, nullptr},
    {MATCH_KEY, 0, "AuthAccessDenied", 426, nullptr},
    {MATCH_KEY, 0, "AuthIllegalPassword", 427, nullptr},
    {MATCH_KEY, 0, "AuthServerSettingError", 428, nullptr},
    {MATCH_KEY, 0, "AuthDnsServerError", 429, nullptr},
    {MATCH_KEY, 0, "AuthServerNotFound", 430, nullptr},
    {MATCH_KEY, 0, "AuthServerAuthFailure", 431, nullptr},
    {MATCH_KEY, 0, "AuthServerBusy", 433, nullptr},
    {MATCH_KEY, 0, "AuthServerError", 431, nullptr},
    {MATCH_KEY, 0, "AuthNotAllowedAuthSetting", 434, nullptr},
    {MATCH_KEY, 0, "AuthNotFoundTrack", 435, nullptr},
    {MATCH_KEY, 0, "AuthAccessDeniedTrack", 436, nullptr},
    {MATCH_KEY, 0, "AuthIllegalPasswordTrack", 437, nullptr},
    {MATCH_KEY, 0, "AuthNotAllowedFunctionTrack", 424, nullptr},
    {MATCH_KEY, 0, "AuthServerErrorTrack", 424, nullptr},
    {0, 0, nullptr, 422, nullptr},
    {0, 0, nullptr, 8, nullptr},
    {0, 0, nullptr, 442, nullptr},
    {0, 0, nullptr, 350, nullptr},
};

// ---- version texts -------------------------------------------------------------------------------
const char16_t* const kVersionBuiltIn[kVersionTextCount] = {u"6", u"6", u"6", u"6", u"1.2.6", u"5"};
WCHAR VersionTexts[kVersionTextCount][VERSION_TEXT_UNITS];
WCHAR gNoticeLines[3][VERSION_NOTICE_UNITS];
// False until the built-in texts are in VersionTexts. While it is false, the next
// EnsureVersionTexts overwrites whatever the array holds.
bool gVersionTextsReady = false;

// Copies the built-in texts once. Each reader of a version text calls this before it stores
// anything. Without that, a later GetVersionText would find the flag still false and put the
// built-in texts over the ones just read.
void EnsureVersionTexts() {
  if (gVersionTextsReady) return;
  for (int i = 0; i < kVersionTextCount; ++i) CopyWideCut(VersionTexts[i], VERSION_TEXT_UNITS, kVersionBuiltIn[i]);
  gVersionTextsReady = true;
}

// Takes the version keys of one section of a VLMDRVXD-format file.
void ReadVersionSection(DataFile* file, const char* const* keys, const VersionTextId* ids, int count) {
  // Without a "Version" section the texts stay as they are, built in or read earlier. If a key
  // occurs twice, the later element that can be read wins.
  DWORD entry = DataFile_FindEntry(file, "Version");
  if (entry == 0) return;
  const std::vector<DWORD> offsets = SectionChainOffsets(file, entry);
  for (DWORD at : offsets) {
    char key[DATAFILE_STRING_BUFFER];
    ReadElementKey(file, at, key);
    for (int i = 0; i < count; ++i) {
      if (!EqualsNoCase(key, keys[i])) continue;
      // The read goes into a zeroed local buffer, which is copied whole only on success. A failed
      // read therefore keeps the old text, and a shorter text leaves no tail of a longer one.
      WCHAR text[VERSION_TEXT_UNITS] = {};
      if (ReadElementText(file, at, text, VERSION_TEXT_UNITS))
        std::memcpy(VersionTexts[ids[i]], text, sizeof text);
    }
  }
}

// The notice lines are keyed "Copyright1" to "Copyright3".
const char kNoticeKeyWord[] = "Copyright";

// ---- installer messages and the encipherment setting -------------------------------------------------
char* gInstallerMessages[INSTALLER_MESSAGE_COUNT];
UIEncryptionSetting gEncryption = kUIEncryptionDefault;

}  // namespace

// ---- device messages ---------------------------------------------------------------------------------

void FreeMessageStrTable() {
  // Clearing each pointer makes a second call harmless and lets the lookups see the text as not
  // loaded. Pointers handed out by GetMessageStrById or FindMessageStr are invalid after this.
  for (DeviceMessageRow& row : DeviceMessageTable) {
    delete[] row.text;
    row.text = nullptr;
  }
}

// Rebuilds all texts from the "MessageStr" section. The old ones go first, so a null file or a
// missing section leaves the table without texts and returns 0. A return of 1 means the section
// was walked, not that every row found its text.
BOOL LoadMessageStrTable(DataFile* file) {
  FreeMessageStrTable();
  DWORD entry = file ? DataFile_FindEntry(file, "MessageStr") : 0;
  if (entry == 0) return 0;
  const std::vector<DWORD> offsets = SectionChainOffsets(file, entry);
  for (DWORD at : offsets) {
    char key[DATAFILE_STRING_BUFFER];
    ReadElementKey(file, at, key);
    const char* digits = key;
    while (*digits && (*digits < '0' || *digits > '9')) ++digits;
    if (*digits == 0) continue;  // no number: no row has it
    // Parsing starts at the first digit, so letters before the number do not matter: a key such as
    // "M8" gives 8.
    LONG number = DataFile_ParseInt(digits);
    // The loop goes on after a match because one number can serve several rows. 424, for example,
    // stands in four of them and 431 in two.
    for (DeviceMessageRow& row : DeviceMessageTable) {
      if (row.message != number) continue;
      // The buffer is zeroed, so the row gets an empty text, not stray characters, if the element
      // cannot be read.
      WCHAR* text = new (std::nothrow) WCHAR[MESSAGE_TEXT_UNITS]();
      if (!text) {
        // When memory runs out the whole table is emptied, so callers never see a half-loaded set.
        FreeMessageStrTable();
        return 0;
      }
      ReadElementText(file, at, text, MESSAGE_TEXT_UNITS);
      // "\n" in the description data becomes a blank and a line feed (same length).
      for (int i = 0; i + 1 < MESSAGE_TEXT_UNITS && text[i] != 0; ++i)
        if (text[i] == u'\\' && text[i + 1] == u'n') {
          text[i] = u' ';
          text[i + 1] = u'\n';
        }
      // A repeated number in the file replaces the earlier text, which is freed here.
      delete[] row.text;
      row.text = text;
    }
  }
  return 1;
}

// Returns the text of the first row with this number. The result is null for an unknown number and
// also for a known one whose text is not loaded. The table keeps ownership.
LPCWSTR GetMessageStrById(LONG number) {
  for (const DeviceMessageRow& row : DeviceMessageTable)
    if (row.message == number) return row.text;
  return nullptr;
}

// Finds the text for a device's code and key. A null key can match no row that asks for a key, so
// it ends at a code row or at the catch-all row.
LPCWSTR FindMessageStr(LONG code, LPCSTR key) {
  for (const DeviceMessageRow& row : DeviceMessageTable) {
    bool codeOk = (row.flags & MATCH_CODE) == 0 || row.code == code;
    bool keyOk = (row.flags & MATCH_KEY) == 0 || (key && row.key && EqualsNoCase(row.key, key));
    if (codeOk && keyOk) {
      if (row.text) return row.text;
      // The first matching row is final. If it has no text, later rows are not tried and the
      // general message 424 is used, which may itself be null when nothing is loaded.
      break;
    }
  }
  return GetMessageStrById(424);
}

// ---- capability tests ----------------------------------------------------------------------------------

BOOL IsUserAuthenticationOn(const DeviceDescription* desc, const DevOption* devOption, const DeviceOptionRow* table) {
  // Authentication counts as on unless something rules it out: the model lacks it, the option is
  // set to its "Dis" choice, or it is set to the "InterSV" choice on a model without
  // InterimAuthenticSetting.
  if (!desc || !desc->UserAuthenticationSetting) return 0;
  if (IsDevOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_Dis")) return 0;
  if (IsDevOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_InterSV") &&
      !desc->InterimAuthenticSetting)
    return 0;
  return 1;
}

BOOL IsAccountTrackOn(const DeviceDescription* desc, const DevOption* devOption, const DeviceOptionRow* table) {
  if (!desc || !desc->AccountTrackSetting) return 0;
  return IsDevOptionSet(devOption, table, "DevAccountTrack", "DevAccountTrack_Dis") ? 0 : 1;
}

BOOL IsInterServerAuth(const DeviceDescription* desc, const DevOption* devOption, const DeviceOptionRow* table) {
  if (!desc || !desc->InterimAuthenticSetting) return 0;
  return IsDevOptionSet(devOption, table, "DevUserAuthentication", "DevUserAuthentic_InterSV") ? 1 : 0;
}

// Maps the three known words, compared without case, to 1, 2 and 3. Null and unknown words give 0.
SHORT ParseEncryptionKeyKind(LPCSTR text) {
  if (!text) return 0;
  if (EqualsNoCase(text, "FactoryDefault")) return 1;
  if (EqualsNoCase(text, "UserDefined")) return 2;
  if (EqualsNoCase(text, "Unidentified")) return 3;
  return 0;
}

// ---- version texts ---------------------------------------------------------------------------------------

LPCWSTR GetVersionText(VersionTextId id) {
  EnsureVersionTexts();
  if (id < 0 || id >= kVersionTextCount) return nullptr;
  return VersionTexts[id];
}

LPCWSTR GetVersionNoticeLine(int line) {
  if (line < 0 || line > 2) return nullptr;
  return gNoticeLines[line];
}

void ResetVersionTexts() {
  // The flag must be cleared first, or EnsureVersionTexts would return at once and keep the loaded
  // texts.
  gVersionTextsReady = false;
  EnsureVersionTexts();
  std::memset(gNoticeLines, 0, sizeof gNoticeLines);
}

void ReadModelVersionTexts(DataFile* file) {
  EnsureVersionTexts();
  if (!file) return;
  static const char* const keys[] = {"Ver_Basic", "Ver_UISetup", "Ver_Localize"};
  static const VersionTextId ids[] = {kVerBasic, kVerUISetup, kVerLocalize};
  ReadVersionSection(file, keys, ids, 3);
}

void ReadDriverVersionText(HMODULE uiModule) {
  EnsureVersionTexts();
  DataFile* file = OpenSiblingFile(uiModule, u"VLMDRVX_.VPD");
  if (!file) return;
  static const char* const keys[] = {"Ver_driver"};
  static const VersionTextId ids[] = {kVerDriver};
  ReadVersionSection(file, keys, ids, 1);
  DataFile_Close(file);
}

// Reads "Ver_Command" by walking the section headers of the file itself, not through
// DataFile_FindEntry as ReadVersionSection does. The built-in text stays when the file, the
// section or the key is absent.
void ReadCommandVersionText(HMODULE uiModule) {
  EnsureVersionTexts();
  DataFile* file = OpenSiblingFile(uiModule, u"VLMDRVXM.VPD");
  if (!file) return;
  DWORD end = 0;
  DataFile_ReadDword(file, offsetof(VpdFileHeader, entriesEnd), &end);
  DWORD size = DataFile_Size(file);
  // The end stated in the file header is cut to the real file size, so a wrong value cannot lead
  // the walk past the data.
  if (end > size) end = size;
  DWORD at = VPD_FIRST_ENTRY_OFFSET;
  while (at < end && DataFile_RangeInFile(file, at, VPD_SECTION_WALK_BYTES)) {
    VpdSectionHeader header = {};
    DataFile_ReadBytes(file, at, VPD_SECTION_WALK_BYTES, &header);
    // One byte more than the name field, kept zero, because a name that fills the field has no
    // terminator of its own.
    char name[VPD_ENTRY_NAME_SIZE + 1] = {};
    std::memcpy(name, header.name, VPD_ENTRY_NAME_SIZE);
    if (EqualsNoCase(name, "Version")) {
      const DWORD first = header.firstElement;
      const DWORD count = DataFile_BoundCount(file, header.count, sizeof(VpdElement));
      for (DWORD i = 0; i < count; ++i) {
        DWORD element = first + i * sizeof(VpdElement);
        // A sum below its start means the 32-bit offset has wrapped round. The range test alone
        // could accept such an offset near the start of the file.
        if (element < first || !DataFile_RangeInFile(file, element, sizeof(VpdElement))) break;
        char key[DATAFILE_STRING_BUFFER];
        ReadElementKey(file, element, key);
        if (!EqualsNoCase(key, "Ver_Command")) continue;
        WCHAR text[VERSION_TEXT_UNITS] = {};
        if (ReadElementText(file, element, text, VERSION_TEXT_UNITS))
          std::memcpy(VersionTexts[kVerCommand], text, sizeof text);
      }
      // Only the first section named "Version" is used, whether or not it held the key.
      break;
    }
    if (!DataFile_ChainContinues(at, header.next)) break;
    at = header.next;
  }
  DataFile_Close(file);
}

// ReadConstraintVersionText copies its whole local buffer over one row of VersionTexts, so both
// must have the same length.
static_assert(CST_VERSION_TEXT_UNITS == VERSION_TEXT_UNITS);

void ReadConstraintVersionText(const ConstraintHeader* header) {
  EnsureVersionTexts();
  WCHAR text[CST_VERSION_TEXT_UNITS] = {};
  if (GetConstraintVersionText(header, text)) std::memcpy(VersionTexts[kVerCst], text, sizeof text);
}

void LoadVersionInfoStrings(DataFile* file) {
  DWORD entry = file ? DataFile_FindEntry(file, "Dlg_VersionInfo") : 0;
  if (entry == 0) return;
  const std::vector<DWORD> offsets = SectionChainOffsets(file, entry);
  // The size of the array includes the terminator, so this gives 9. The compared head is one
  // longer, 10 characters with the line digit.
  const size_t wordLength = sizeof kNoticeKeyWord - 1;
  for (DWORD at : offsets) {
    char key[DATAFILE_STRING_BUFFER];
    ReadElementKey(file, at, key);
    for (int line = 0; line < 3; ++line) {
      char prefix[16];
      std::memcpy(prefix, kNoticeKeyWord, wordLength);
      prefix[wordLength] = static_cast<char>('1' + line);
      prefix[wordLength + 1] = 0;
      if (std::strlen(key) < wordLength + 1) continue;
      char head[16] = {};
      std::memcpy(head, key, wordLength + 1);
      if (!EqualsNoCase(head, prefix)) continue;
      std::memset(gNoticeLines[line], 0, sizeof gNoticeLines[line]);
      ReadElementText(file, at, gNoticeLines[line], VERSION_NOTICE_UNITS);
    }
  }
}

// ---- the export ----------------------------------------------------------------------------------------

VLM_EXPORT BOOL SetDispStringSingle(HMODULE module, LPCSTR section, LPCSTR key, LPWSTR output, LPVOID) try {
  if (!section || !key || !output) return 0;
  DataFile* file = OpenSiblingFile(module, u"VLMDRVXD.VPD");
  if (!file) return 0;
  // The text is collected in a local buffer and copied out only after a successful lookup, so the
  // caller's output is untouched when the key is not found.
  WCHAR text[DATAFILE_WSTRING_BUFFER + 1] = {};
  BOOL found = GetDispStringByKey(file, section, key, text, DATAFILE_WSTRING_BUFFER + 1);
  DataFile_Close(file);
  if (!found) return 0;
  CopyWideCut(output, DATAFILE_WSTRING_BUFFER + 1, text);
  return 1;
} catch (...) {
  return ExportFailure(FALSE);
}

// ---- installer messages ------------------------------------------------------------------------------------

void FreeInstallerErrorMessages() {
  for (char*& m : gInstallerMessages) {
    delete[] m;
    m = nullptr;
  }
}

// Unlike LoadMessageStrTable, this does not free the old messages first. A slot is replaced only
// when its new text has been read and allocated, so slots the file does not mention keep what they
// had.
void LoadInstallerErrorMessages(DataFile* file) {
  DWORD entry = file ? DataFile_FindEntry(file, "DDFUM_ErrMsg") : 0;
  if (entry == 0) return;
  const std::vector<DWORD> offsets = SectionChainOffsets(file, entry);
  for (DWORD at : offsets) {
    char key[DATAFILE_STRING_BUFFER];
    ReadElementKey(file, at, key);
    int slot = -1;
    if (EqualsNoCase(key, "ERMSG_XX")) {
      slot = INSTALLER_MESSAGE_COUNT - 1;
    } else {
      for (int i = 0; i < 16 && slot < 0; ++i) {
        // Builds the two-digit key of the slot: for i = 12 the digits are '1' and '2', giving
        // "ERMSG_12".
        char name[9] = {'E', 'R', 'M', 'S', 'G', '_', static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), 0};
        if (EqualsNoCase(key, name)) slot = i;
      }
    }
    if (slot < 0) continue;
    WCHAR wide[DATAFILE_WSTRING_BUFFER] = {};
    if (!ReadElementText(file, at, wide, DATAFILE_WSTRING_BUFFER)) continue;
    char* text = new (std::nothrow) char[INSTALLER_MESSAGE_BYTES]();
    if (!text) continue;
    // The installer's messages are 8-bit texts: cut at 350 bytes.
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, text, INSTALLER_MESSAGE_BYTES, nullptr, nullptr) <= 0) {
      // WideCharToMultiByte fails instead of cutting when the result does not fit, which can
      // happen in a double-byte code page. The text is then converted into a larger buffer and cut
      // from there.
      char longer[DATAFILE_WSTRING_BUFFER * 4] = {};
      WideCharToMultiByte(CP_ACP, 0, wide, -1, longer, sizeof longer, nullptr, nullptr);
      CopyNarrowCut(text, INSTALLER_MESSAGE_BYTES, longer);
    }
    // Guarantees a terminator, whichever of the two conversions filled the buffer.
    text[INSTALLER_MESSAGE_BYTES - 1] = 0;
    delete[] gInstallerMessages[slot];
    gInstallerMessages[slot] = text;
  }
}

// Never returns null: a message that is not loaded gives an empty string. The pointer stays valid
// until that slot is loaded again or freed.
LPCSTR GetInstallerErrorMessage(LONG code) {
  const char* text = (code >= 0 && code <= 15) ? gInstallerMessages[code] : gInstallerMessages[16];
  return text ? text : "";
}

// ---- "UI_Encryption" ------------------------------------------------------------------------------------

void LoadUIEncryptionSetting(DataFile* file) {
  if (!file) return;
  model_io::ForEachKeyValueRow(file, "UI_Encryption", 64, [](const char* key, const char* value) {
    if (EqualsNoCase(key, "Encryption")) {
      // An unknown word sets mode 0 and does not keep the current mode. The two numbers below
      // differ: a value of zero or less is ignored and the current one stays.
      gEncryption.mode = EqualsNoCase(value, "AES") ? 2 : EqualsNoCase(value, "DES") ? 1 : 0;
    } else if (EqualsNoCase(key, "EncKeyID")) {
      LONG v = DataFile_ParseInt(value);
      if (v > 0) gEncryption.encKeyId = v;
    } else if (EqualsNoCase(key, "ModelID")) {
      LONG v = DataFile_ParseInt(value);
      if (v > 0) gEncryption.modelId = v;
    }
  });
}

const UIEncryptionSetting* GetUIEncryptionSetting() { return &gEncryption; }

void ResetEncryptionSetting() { gEncryption = kUIEncryptionDefault; }
