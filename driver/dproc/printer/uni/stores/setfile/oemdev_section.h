// The "OEMDEV" section of a settings text: the private document settings
// block, one key per field, the key being the field's name in the block's
// layout table (records/oemdev.h). Keys are written in the settings-file
// order, which follows the block except for a few fields; reading does not
// depend on the order, and a key that is missing or empty leaves its field
// as it was.
//
//   SettingFile_XchgOEMDEV(doc, &block, kSettingXchgWrite, kSettingModeInstaller, kAllRestoreItems, nullptr);
//   SettingFile_ReadOEMDEV(doc, &block, header.restoreItems, fixSetting);   // favourite mode
#pragma once

#include <vlmplat/windows.h>

#include "records/devoption.h"
#include "records/oemdev.h"
#include "stores/setfile/setting_file.h"

struct DeviceDescription;

enum SettingXchgDirection : int { kSettingXchgWrite = 0, kSettingXchgRead = 1 };
// Favourite mode carries bPassthruOff and not nOutputMethod; installer mode
// the other way round.
enum SettingXchgMode : int { kSettingModeEasySet = 0, kSettingModeInstaller = 1 };

constexpr int kRestoreItemCount = 8;
// Restore items the section consults when reading.
constexpr int kRestorePaper = 0;      // orientation, paper size and margins
constexpr int kRestoreCopies = 1;     // nCopies
constexpr int kRestorePaperType = 2;  // the tray paper types
constexpr BYTE kAllRestoreItems[kRestoreItemCount] = {1, 1, 1, 1, 1, 1, 1, 1};

constexpr WCHAR kOemDevSectionName[] = u"OEMDEV";

// Writes or reads the section. `restoreItems` (8 bytes) and `fixSetting` (may
// be null) matter only when reading. 1 when every key handled succeeded,
// else 0 with the last error of the last failed key; a failed key does not
// stop the others.
BOOL SettingFile_XchgOEMDEV(SettingFile* doc, OEMDEV* block, int direction, int mode, const BYTE* restoreItems,
                            const FixSettingRecord* fixSetting);
// Favourite-mode wrappers.
BOOL SettingFile_WriteOEMDEV(SettingFile* doc, const OEMDEV* block);
BOOL SettingFile_ReadOEMDEV(SettingFile* doc, OEMDEV* block, const BYTE* restoreItems,
                            const FixSettingRecord* fixSetting);

// Index 0-9 of the first PTInfoEach row whose nValue is the tray id; 10 for
// the model's automatic tray ("InTrayAuto") or when no row matches (the
// sheets' FindTrayPaperInfo, geometry, takes the fixed automatic tray id).
int FindModelTrayPaperRow(const DeviceDescription* desc, LONG trayId, const OEMDEV* block);

// ---- the key table ----------------------------------------------------------------

// When a key is exchanged.
enum class OemDevKeyGate : BYTE {
  Always,
  EasySetOnly,      // favourite mode only
  InstallerOnly,    // installer mode only
  RestorePaper,     // read only with restore item 0
  RestoreCopies,    // read only with restore item 1
  RestorePaperType, // read only with restore item 2
  ColorAdjustType2, // only on models whose colour adjustment is type 2
  MediaType,        // may follow the tray instead when read
  ColorMode,        // not read when the fixed settings fix "SelectColor"
  Credential,       // never carried by a settings text
};

struct OemDevKey {
  OemDevField field;
  WCHAR key[48];
  OemDevKeyGate gate;
};

// Every key of the section in written order.
const OemDevKey* OemDevSectionKeys(size_t* count);
