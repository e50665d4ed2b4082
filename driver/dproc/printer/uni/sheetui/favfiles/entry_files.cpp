// The file side of favourite export and import: the check of a file's
// header against this printer, the settings an import refuses, and the
// entry read from or written to a settings file.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/device_description.h"
#include "model/option_lists.h"
#include "records/oemdev.h"
#include "sheetui/favfiles/favfiles.h"
#include "stores/easyset/entry_ops.h"
#include "stores/easyset/presets.h"
#include "stores/setfile/easyset_parts.h"
#include "stores/setfile/offered_values.h"
#include "stores/setfile/setting_file.h"
#include "state/state.h"
#include "uikit/msgbox/msgbox.h"

namespace {

// Decides whether a settings file may become a favourite entry on this printer, and turns files
// into entries and back. An import gathers the printer's facts, compares them with the file's
// header, then has the settings searched for values the model does not offer before a record is
// made. Each refusal is a message number or a null result, so asking the user is left to the
// caller. Parsed documents are held by `DocPtr`, which frees them on every return path, while a
// record handed back belongs to the caller.
struct DocDeleter {
  void operator()(SettingFile* d) const { SettingFile_Free(d); }
};
using DocPtr = std::unique_ptr<SettingFile, DocDeleter>;

// Texts the job header carries as they stand: a quote would end the
// header's quoted value early.
constexpr const char* kJobHeaderTexts[] = {"szChapterPage"};

// Copies a key unit by unit while it is plain ASCII. At the first unit of 0x80 or above it returns
// false with only the part before it in `out`, which must not be used then.
bool Narrow(const WCHAR* key, std::string* out) {
  out->clear();
  for (; *key; ++key) {
    if (*key >= 0x80) return false;
    out->push_back(static_cast<char>(*key));
  }
  return true;
}

bool TextRefused(const std::string& key, const WCHAR* text) {
  bool quoteRefused = false;
  for (const char* k : kJobHeaderTexts) quoteRefused |= key == k;
  for (; *text; ++text) {
    // Control characters are refused in every text, tabs and line breaks included.
    if (*text < 0x20 || *text == 0x7F) return true;
    if (quoteRefused && *text == u'"') return true;
  }
  return false;
}

}  // namespace

BOOL EasySet_NameTakenInList(void* list, LPCWSTR name) {
  // An empty name is not reported as taken, so that `EasySet_ImportVerdict` can answer it with its
  // own message.
  if (!list || !name || !name[0]) return FALSE;
  return EasySet_CheckName(static_cast<const EasySetList*>(list), name, nullptr) != kEasySetNameOk;
}

void EasySet_GetImportFacts(HANDLE printer, EasySetImportFacts* facts) {
  // The whole struct is zeroed first, and the sizes passed below are those of its three arrays, so
  // they must change with them.
  std::memset(facts, 0, sizeof *facts);
  GetPrinterInfoDriverName(printer, facts->driverName, 261);
  GetOsDriverEnvironment(facts->system, 32);
  CopyModelLanguageCode(facts->language, 9);
}

LONG EasySet_ImportVerdict(const EasySetHeader* file, LPCWSTR typedName, BOOL nameTaken,
                           const EasySetImportFacts* facts) {
  if (!file || !facts) return kEasyFileMsgUnreadable;
  // The name is judged before the file's contents, so a missing or taken name is reported even
  // when the file would not fit this printer either.
  if (!typedName || !typedName[0]) return kEasyFileMsgNoName;
  if (nameTaken) return kEasyFileMsgNameTaken;
  const std::u16string language = EasySet_HeaderText(file->language);
  // An empty language is refused outright; otherwise it would equal an empty language tag of this
  // printer. Letter case does not count here.
  if (file->versionnum != kEasySetVersionNum || language.empty() || lstrcmpiW(language.c_str(), facts->language) != 0)
    return kEasyFileMsgUnreadable;
  if (!EasySet_ModelMatches(facts->driverName, EasySet_HeaderText(file->model).c_str())) return kEasyFileMsgModel;
  if (EasySet_HeaderText(file->system) != facts->system) return kEasyFileMsgSystem;
  // The version comes last because it is the one mismatch the user may accept: by then model,
  // system and language have already matched.
  if (EasySet_HeaderText(file->version) != kEasySetDriverVersion) return kEasyFileMsgVersion;
  return 0;
}

void EasySet_ImportMessageText(LONG message, const EasySetHeader* file, const EasySetImportFacts* facts, LPWSTR out,
                               DWORD capacity) {
  if (!out || capacity == 0) return;
  WCHAR text[MESSAGE_POOL_SLOT_UNITS] = {};
  GetPoolString(message, text, MESSAGE_POOL_SLOT_UNITS);
  // `args` points into these two strings, so they have to live until the substitution is done. For
  // messages without details both stay empty.
  std::u16string a, b;
  if (file && facts && message == kEasyFileMsgModel) a = EasySet_HeaderText(file->model), b = facts->driverName;
  if (file && facts && message == kEasyFileMsgSystem) a = EasySet_HeaderText(file->system), b = facts->system;
  if (file && message == kEasyFileMsgVersion) a = EasySet_HeaderText(file->version), b = kEasySetDriverVersion;
  LPCWSTR args[2] = {a.c_str(), b.c_str()};
  VlmSubstituteW(out, capacity, text, args, 2);
}

BOOL EasySet_FindRefusedSetting(const SettingFile* doc, LPWSTR key, DWORD capacity) {
  // The key is emptied first, so a caller that gets FALSE never reads an old one.
  if (key && capacity) key[0] = 0;
  if (!doc) return FALSE;
  const SettingSection* section = doc->first;
  while (section && lstrcmpW(section->name, kOemDevSectionName) != 0) section = section->next;
  if (!section) return FALSE;
  // The numbers are judged in the record they make together (a resolution
  // in dots follows the resolution chosen), over the model's defaults.
  const OfferedModel model = OfferedModelOfLibrary();
  OEMDEV scratch{};
  // Without model defaults the record stays zeroed, and fields the file does not mention are
  // judged as 0.
  if (model.defaults) scratch = *model.defaults;
  struct Number {
    const SettingLine* line;
    std::string name;
    LONG value;
  };
  std::vector<Number> numbers;
  std::string name;
  auto refuse = [&](const SettingLine* line) {
    if (key && capacity) lstrcpynW(key, line->key, int(capacity));
    return TRUE;
  };
  for (const SettingLine* line = section->first; line; line = line->next) {
    // Lines without a value set nothing and are passed over, as are keys outside ASCII, which no
    // field name could match.
    if (line->kind != kSettingLineEntry || !line->value || !line->value[0] || !Narrow(line->key, &name)) continue;
    OemDevField field;
    // Unknown keys and fields that are not carried are ignored, not refused, so they do not stop
    // an import.
    if (!OemDevFindField(name.c_str(), &field) || !field.carried) continue;
    if (field.kind == OemDevKind::WideText || field.kind == OemDevKind::AnsiText) {
      WCHAR text[1024] = {};
      SettingFile_ReadString(doc, kOemDevSectionName, line->key, text, 1024);
      if (TextRefused(name, text)) return refuse(line);
    } else if (field.kind == OemDevKind::Signed || field.kind == OemDevKind::Unsigned) {
      // A number the field cannot hold as written ("12abc", beyond its width).
      LONG value = 0;
      if (!SettingFile_ReadFieldInt(doc, kOemDevSectionName, line->key, field.size, field.kind == OemDevKind::Signed,
                                    &value))
        return refuse(line);
      // The value goes into the common record at once, but is judged only after the loop. A
      // setting can so depend on another one that stands further down in the file.
      OemDevWriteInt(scratch, field, value);
      numbers.push_back({line, name, value});
    }
  }
  // This pass starts once all lines are read. A bad text or an unreadable number is therefore
  // reported ahead of a value that is not offered, even if it stands later in the file.
  for (const Number& n : numbers)
    if (!OemDev_ValueOffered(model, &scratch, n.name.c_str(), n.value)) {
      OemDev_NoteRefusedValue(model, &scratch, n.name.c_str(), n.value);
      return refuse(n.line);
    }
  return FALSE;
}

EasySetRecord* EasySet_ReadEntryFile(HANDLE printer, LPCWSTR path, LPCWSTR name, LPCWSTR comment) {
  DocPtr doc(path ? SettingFile_Load(path) : nullptr);
  // The settings are judged before a record exists, so a refusal here has nothing to free but the
  // document.
  if (!doc || EasySet_FindRefusedSetting(doc.get(), nullptr, 0)) return nullptr;
  EasySetRecord* record = EasySet_CreateFromFile(path, name, comment);
  if (!record) return nullptr;
  // From here on each failure has to free the record, since no one else holds it yet.
  if (!EasySetHeaderIsValid(record->header)) {
    EasySet_FreeRecord(record);
    return nullptr;
  }
  // The entry must read back whole, lists and all, before it may be kept.
  auto* block = static_cast<OEMDEV*>(LocalAlloc(LPTR, sizeof(OEMDEV)));
  // The parts are loaded only to see whether they can be, and are freed again below. If the block
  // could not be allocated, the entry counts as not whole.
  EasySetParts* parts = block ? LoadSettingRecordFromText(printer, &record->header, record->text, block) : nullptr;
  const bool whole = parts != nullptr;
  if (parts) EasySetParts_Free(parts);
  if (block) LocalFree(block);
  if (!whole) {
    EasySet_FreeRecord(record);
    return nullptr;
  }
  record->perUser = 1;
  return record;
}

BOOL EasySet_WriteEntryFile(const EasySetRecord* entry, LPCWSTR path) {
  if (!entry || !path || !path[0]) return FALSE;
  DocPtr doc(SettingFile_ParseBytes(entry->text, entry->header.textLength));
  if (!doc) return FALSE;
  // The file carries the name and comment the entry has now, which a rename
  // in the Edit dialog may not yet have written into its text.
  EasySetHeader header = entry->header;
  // The current header is written into the parsed document first, and nothing is saved if that
  // fails. The entry's own text stays unchanged, because the document was parsed from it
  // separately.
  return SettingFile_WriteHeader(doc.get(), &header) && SettingFile_Save(doc.get(), path);
}
