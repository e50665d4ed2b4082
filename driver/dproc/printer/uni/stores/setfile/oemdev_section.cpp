#include "stores/setfile/oemdev_section.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "layout/layout.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/option_lists.h"
#include "state/state.h"
#include "records/oemdev_values.h"
#include "watermark/watermark_check.h"

namespace {

// Fields whose settings-file place differs from their place in the block:
// `count` fields in block order starting at `key` move right behind (or in
// front of) `anchor`.
struct OrderMove {
  const char* key;
  int count;
  const char* anchor;
  bool before;
};
constexpr OrderMove kOrderMoves[] = {
    {"bMusenToji", 1, "nFoldingMode", false},
    {"DevOvlInfo.bDevOvlSurfacePrint", 12, "bEnable2p", false},
    {"bAutoTrapping", 3, "nColorPattern", true},
    {"bDraftPrint", 1, "nChkBlankRatio", false},
    {"nSmoothing", 1, "nLowDensity", false},
};

// Keys exchanged only under a condition; `prefix` rows match every key that
// begins with the text.
struct GateRow {
  const char* key;
  bool prefix;
  OemDevKeyGate gate;
};
constexpr GateRow kGates[] = {
    {"bPassthruOff", false, OemDevKeyGate::EasySetOnly},
    {"nOutputMethod", false, OemDevKeyGate::InstallerOnly},
    {"nOrientation", false, OemDevKeyGate::RestorePaper},
    {"nPaperSize", false, OemDevKeyGate::RestorePaper},
    {"sizPaper.", true, OemDevKeyGate::RestorePaper},
    {"rcMargin.", true, OemDevKeyGate::RestorePaper},
    {"nCopies", false, OemDevKeyGate::RestoreCopies},
    {"PTInfoAuto.", true, OemDevKeyGate::RestorePaperType},
    {"PTInfoEach[", true, OemDevKeyGate::RestorePaperType},
    {"ColorAdjustMFP.EachEtcType2.", true, OemDevKeyGate::ColorAdjustType2},
    {"nMediaType", false, OemDevKeyGate::MediaType},
    {"nColorMode", false, OemDevKeyGate::ColorMode},
    // The user and section keys are passwords like the block's other
    // password fields, which settings texts never carry.
    {"szVLUserKey", false, OemDevKeyGate::Credential},
    {"szVLSectionKey", false, OemDevKeyGate::Credential},
};

OemDevKeyGate GateOf(const char* key) {
  for (const GateRow& g : kGates) {
    size_t n = strlen(g.key);
    if (g.prefix ? strncmp(key, g.key, n) == 0 : strcmp(key, g.key) == 0) return g.gate;
  }
  return OemDevKeyGate::Always;
}

struct KeyTable {
  std::vector<OemDevKey> keys;
  KeyTable();
};

// The row of `key` among the first `count` rows (all rows by default).
size_t IndexOf(const std::vector<OemDevKey>& keys, const char* key, size_t count = SIZE_MAX) {
  if (count > keys.size()) count = keys.size();
  OemDevField field;
  if (!OemDevFindField(key, &field)) return count;
  for (size_t i = 0; i < count; ++i)
    if (keys[i].field.offset == field.offset) return i;
  return count;
}

KeyTable::KeyTable() {
  size_t rows = 0;
  const OemDevFieldInfo* table = OemDevFieldTable(&rows);
  // The members of a record array (PTInfoEach[i].szKey, .nValue, ...) are
  // written element by element; a plain array's elements one after another.
  for (size_t r = 0; r < rows;) {
    size_t group = 1;
    const bool recordArray = table[r].member && table[r].member[0];
    while (recordArray && r + group < rows && table[r + group].member && table[r + group].member[0] &&
           strcmp(table[r + group].name, table[r].name) == 0)
      ++group;
    for (DWORD i = 0; i < table[r].count; ++i) {
      for (size_t g = r; g < r + group; ++g) {
        const OemDevFieldInfo& info = table[g];
        if (info.carried) {
          char name[64];
          if (info.member)
            snprintf(name, sizeof name, "%s[%u]%s", info.name, unsigned(i), info.member);
          else
            snprintf(name, sizeof name, "%s", info.name);
          OemDevKey key{};
          OemDevFindField(name, &key.field);
          for (size_t c = 0; name[c] && c + 1 < sizeof key.key / sizeof key.key[0]; ++c) key.key[c] = WCHAR(name[c]);
          key.gate = GateOf(name);
          keys.push_back(key);
        }
      }
    }
    r += group;
  }
  // Each move takes its run out and puts it back beside the anchor; the rows
  // are plain data, so the shifts are byte moves.
  for (const OrderMove& move : kOrderMoves) {
    const size_t from = IndexOf(keys, move.key);
    const size_t n = size_t(move.count);
    OemDevKey run[16];
    memcpy(run, &keys[from], n * sizeof(OemDevKey));
    memmove(&keys[from], &keys[from + n], (keys.size() - from - n) * sizeof(OemDevKey));
    const size_t at = IndexOf(keys, move.anchor, keys.size() - n) + (move.before ? 0 : 1);
    memmove(&keys[at + n], &keys[at], (keys.size() - n - at) * sizeof(OemDevKey));
    memcpy(&keys[at], run, n * sizeof(OemDevKey));
  }
}

const KeyTable& Keys() {
  static const KeyTable table;
  return table;
}

// The model switches the section consults.
struct ModelSwitches {
  bool copyProtectType2 = false;
  bool colorAdjustType2 = false;
  bool mediaFollowsTray = false;  // MediaTypeDetail off and PaperSourceTraySetting on
};

ModelSwitches SwitchesOf(const DeviceDescription* desc) {
  ModelSwitches s;
  if (!desc) return s;
  s.copyProtectType2 = desc->CopyProtect == oemval::kCopyProtectType2;
  s.colorAdjustType2 = desc->Dlg_ColorAdjust != 0 && desc->Dlg_ColorAdjustType == 2;
  s.mediaFollowsTray = desc->MediaTypeDetail == 0 && desc->PaperSourceTraySetting != 0;
  return s;
}

bool Handled(const OemDevKey& key, int mode, const ModelSwitches& sw) {
  switch (key.gate) {
    case OemDevKeyGate::EasySetOnly: return mode == kSettingModeEasySet;
    case OemDevKeyGate::InstallerOnly: return mode == kSettingModeInstaller;
    case OemDevKeyGate::ColorAdjustType2: return sw.colorAdjustType2;
    case OemDevKeyGate::Credential: return false;
    default: return true;
  }
}

// Records the failure of one key and its last error; the walk goes on.
struct Failures {
  bool failed = false;
  DWORD error = 0;
  void Note(BOOL ok) {
    if (ok) return;
    failed = true;
    error = GetLastError();
  }
};

BOOL WriteKey(SettingFile* doc, const OEMDEV& block, const OemDevKey& key) {
  const BYTE* bytes = OemDevFieldBytes(block, key.field);
  switch (key.field.kind) {
    case OemDevKind::WideText: {
      WCHAR text[520] = {};
      memcpy(text, bytes, key.field.size);
      return SettingFile_WriteString(doc, kOemDevSectionName, key.key, text);
    }
    case OemDevKind::AnsiText: {
      char text[200] = {};
      memcpy(text, bytes, key.field.size);
      return SettingFile_WriteAnsiString(doc, kOemDevSectionName, key.key, text);
    }
    default:
      return SettingFile_WriteInt(doc, kOemDevSectionName, key.key, OemDevReadInt(block, key.field));
  }
}

BOOL ReadKey(SettingFile* doc, OEMDEV& block, const OemDevKey& key) {
  if (!SettingFile_HasValue(doc, kOemDevSectionName, key.key)) return TRUE;
  BYTE* bytes = OemDevFieldBytes(block, key.field);
  switch (key.field.kind) {
    // A value the field cannot hold as the file gives it (a longer text, a
    // number beyond the field's width) leaves the field as it was.
    case OemDevKind::WideText: {
      WCHAR text[520];
      DWORD capacity = key.field.size / sizeof(WCHAR);
      memset(text, 0, sizeof text);
      if (!SettingFile_ReadFieldString(doc, kOemDevSectionName, key.key, text, capacity)) return FALSE;
      memcpy(bytes, text, key.field.size);
      return TRUE;
    }
    case OemDevKind::AnsiText: {
      // Padded with NULs like the block's other texts.
      char text[200] = {};
      if (!SettingFile_ReadFieldAnsiString(doc, kOemDevSectionName, key.key, text, key.field.size)) return FALSE;
      memcpy(bytes, text, key.field.size);
      return TRUE;
    }
    default: {
      LONG value = 0;
      if (!SettingFile_ReadFieldInt(doc, kOemDevSectionName, key.key, key.field.size,
                                    key.field.kind == OemDevKind::Signed, &value))
        return FALSE;
      OemDevWriteInt(block, key.field, value);
      return TRUE;
    }
  }
}

// "Same as paper size" and "Auto": the output paper is the paper itself.
bool FollowsPaper(LONG outPaper) {
  return outPaper == layout::kOutPaperSameAsInput || outPaper == layout::kOutPaperAuto;
}

LONG AutoTrayId(const DeviceDescription* desc) {
  const OptionRecord* row = desc ? FindOptionByKeyword(desc->InTrayList, "InTrayAuto") : nullptr;
  return row ? row->id : -1;
}

// The current watermark the keys made passes the watermark check like every
// stored one; a record the section changed that the check refuses is put
// back as it was, with a note naming it, and fails the section
// (ERROR_INVALID_DATA). A record without name and text is no watermark at
// all (the template's) and stays.
void KeepSoundWatermark(OEMDEV& block, const OemWmkInfo& before, Failures* failures) {
  const OemWmkInfo& read = block.WmkInfo;
  if (std::memcmp(&read, &before, sizeof read) == 0 || (!read.szWmkTitle[0] && !read.szWmkStr[0])) return;
  const WatermarkFault fault = CheckWatermarkRecord(read);
  if (fault == WatermarkFault::None) return;
  NoteWatermarkFault(u"The watermark WmkInfo.* of the section [OEMDEV]", fault, u"was not read");
  block.WmkInfo = before;
  SetLastError(ERROR_INVALID_DATA);
  failures->Note(FALSE);
}

}  // namespace

const OemDevKey* OemDevSectionKeys(size_t* count) {
  const KeyTable& table = Keys();
  if (count) *count = table.keys.size();
  return table.keys.data();
}

int FindModelTrayPaperRow(const DeviceDescription* desc, LONG trayId, const OEMDEV* block) {
  if (!block || (desc && trayId == AutoTrayId(desc))) return 10;
  for (int i = 0; i < 10; ++i)
    if (block->PTInfoEach[i].nValue == trayId) return i;
  return 10;
}

BOOL SettingFile_XchgOEMDEV(SettingFile* doc, OEMDEV* block, int direction, int mode, const BYTE* restoreItems,
                            const FixSettingRecord* fixSetting) {
  DWORD entryError = GetLastError();
  if (!doc || !block || (direction == kSettingXchgRead && !restoreItems)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DeviceDescription* desc = GetDeviceDescription();
  const ModelSwitches sw = SwitchesOf(desc);
  size_t count = 0;
  const OemDevKey* keys = OemDevSectionKeys(&count);
  Failures failures;

  if (direction == kSettingXchgWrite) {
    const BYTE copyProtect = block->bCopyProtect;
    const BYTE copyProtectOp = block->nCSE_CopyProtectOp;
    const OemSizeS outPaper = block->sizOutPaper;
    if (sw.copyProtectType2 && block->bCopyProtect != 0 &&
        block->nCSE_CopyProtectOp == oemval::kCopyProtectOpPasswordCopy)
      block->bCopyProtect = 0;
    // An output paper that follows the paper is written with the size reading
    // gives it, so that a file the driver wrote reads back to itself.
    if (FollowsPaper(block->nOutPaperSize)) block->sizOutPaper = block->sizPaper;
    for (size_t i = 0; i < count; ++i)
      if (Handled(keys[i], mode, sw)) failures.Note(WriteKey(doc, *block, keys[i]));
    block->bCopyProtect = copyProtect;
    block->nCSE_CopyProtectOp = copyProtectOp;
    block->sizOutPaper = outPaper;
  } else {
    const bool fixedColor = fixSetting && IsFixSettingKey(fixSetting, "SelectColor");
    const OemWmkInfo watermark = block->WmkInfo;
    for (size_t i = 0; i < count; ++i) {
      const OemDevKey& key = keys[i];
      if (!Handled(key, mode, sw)) continue;
      switch (key.gate) {
        case OemDevKeyGate::RestorePaper:
          if (!restoreItems[kRestorePaper]) continue;
          break;
        case OemDevKeyGate::RestoreCopies:
          if (!restoreItems[kRestoreCopies]) continue;
          break;
        case OemDevKeyGate::RestorePaperType:
          if (!restoreItems[kRestorePaperType]) continue;
          break;
        case OemDevKeyGate::ColorMode:
          if (fixedColor) continue;
          break;
        case OemDevKeyGate::MediaType:
          if (!restoreItems[kRestorePaperType] && sw.mediaFollowsTray && block->nDefaultSource != AutoTrayId(desc)) {
            int row = FindModelTrayPaperRow(desc, block->nDefaultSource, block);
            if (row < 10) block->nMediaType = block->PTInfoEach[row].nPaperType2;
            continue;
          }
          break;
        default:
          break;
      }
      failures.Note(ReadKey(doc, *block, key));
    }
    if (FollowsPaper(block->nOutPaperSize)) block->sizOutPaper = block->sizPaper;
    KeepSoundWatermark(*block, watermark, &failures);
  }
  if (failures.failed) {
    SetLastError(failures.error);
    return FALSE;
  }
  SetLastError(entryError);
  return TRUE;
}

BOOL SettingFile_WriteOEMDEV(SettingFile* doc, const OEMDEV* block) {
  if (!doc || !block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The write restores the copy-protect fields it may change for the walk.
  OEMDEV copy = *block;
  return SettingFile_XchgOEMDEV(doc, &copy, kSettingXchgWrite, kSettingModeEasySet, kAllRestoreItems, nullptr);
}

BOOL SettingFile_ReadOEMDEV(SettingFile* doc, OEMDEV* block, const BYTE* restoreItems,
                            const FixSettingRecord* fixSetting) {
  if (!doc || !block || !restoreItems) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return SettingFile_XchgOEMDEV(doc, block, kSettingXchgRead, kSettingModeEasySet, restoreItems, fixSetting);
}
