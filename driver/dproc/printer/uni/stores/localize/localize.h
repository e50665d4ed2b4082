// The localisation pass of the UI procedure library and the readers that the
// library's start-up calls: it opens the model description once at attach,
// builds the model record and fills every registered dialog and option table,
// the message pools, the device-message table and the version texts.
//
// Everything the pass writes is process-wide and written only while the
// library attaches (under the loader lock); afterwards it is only read.
#pragma once

#include "cipher/ui_cipher.h"

#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "state/message_pool_layout.h"

struct ConstraintFileHeader;
struct DataFile;
struct DeviceDescription;
struct DevOption;
struct OEMDEV;
struct MediaTypeLists;
struct DeviceOptionRow;

// The six message pools, in the order the pass fills them.
enum LocalizePool {
  kPoolMessageStr,
  kPoolChgMessageStr,
  kPoolCstMessageStr,
  kPoolToolChipStr,
  kPoolViewTipsStr,
  kPoolHintStr,
  kPoolCount
};
static_assert(kPoolCount == MESSAGE_POOL_COUNT);

// Pieces of the pass that other parts of the library own. A null hook is
// skipped; the pass then leaves that piece as built in.
struct LocalizeHooks {
  // Per-control input rules of the edit fields (step 4).
  void (*loadFieldRules)(DataFile* file, DeviceDescription* desc);
  // Document defaults and ranges (step 5), given the country's paper key.
  void (*loadDocumentDefaults)(DataFile* file, DeviceDescription* desc, HMODULE uiModule,
                               LPCWSTR fontLibrary, LPCSTR paperKey);
  // After the file is closed (step 42): the template's locale paper and units.
  // (The default font and tab-paper values need the model record, which is
  // the caller's only once the pass returns: the start-up sets them after it.)
  void (*loadDefaultOemdev)();
  // The model's limit pairs of the setting dialogs (with the settings sections, step 39).
  void (*loadModelLimits)(DataFile* file);
  // The tab tooltip texts of the pages (step 41).
  void (*loadTabTooltipTexts)(DataFile* file);
};

// What the pass reads and fills. The caller (the library's start-up) owns
// every pointer the pass stores here and frees them at detach.
struct LocalizeState {
  // In: the pool handles (null: that pool is skipped).
  HGLOBAL pools[kPoolCount];
  // In, may be null: the document template (built-in default OEMDEV) and the
  // printer-wide template (built-in default DevOption) that the pass adjusts.
  OEMDEV* documentTemplate;
  DevOption* devOptionTemplate;
  LocalizeHooks hooks;
  // Out: the model record, the installable-option table and the media-type
  // lists; null when not built.
  DeviceDescription* model;
  DeviceOptionRow* installedOptions;
  MediaTypeLists* mediaTypeLists;
  // Out: memory ran out for the model record, the option table or the
  // media-type lists (what was built is still handed out, for freeing).
  bool outOfMemory;
};

// Attach step 7. Opens VLMDRVXD.VPD in the folder of `uiModule`; a missing
// file or model record stops the pass (every table keeps its built-in content).
void LoadDispStringTables(HMODULE uiModule, LocalizeState* state);
// The same on an already open description file (tests, fuzzing); `file` may be null.
void LoadDispStringTablesFromFile(DataFile* file, HMODULE uiModule, LocalizeState* state);
// Puts every registered table, global text and reader table back to its
// built-in content (tests; a detach followed by a new attach in one process).
void ResetLocalizedTables();

// ---- version texts (attach step 11 and the pass) ------------------------------------------------
enum VersionTextId { kVerBasic, kVerUISetup, kVerLocalize, kVerCommand, kVerDriver, kVerCst, kVersionTextCount };
#define VERSION_TEXT_UNITS 32
#define VERSION_NOTICE_UNITS 91
// The text (31 characters at most) as it stands.
LPCWSTR GetVersionText(VersionTextId id);
// Notice line 0, 1 or 2 (empty until loaded); null for another number.
LPCWSTR GetVersionNoticeLine(int line);

void ReadModelVersionTexts(DataFile* file);
void ReadCommandVersionText(HMODULE uiModule);
void ReadDriverVersionText(HMODULE uiModule);
// The constraint file's version text, when its header carries one.
void ReadConstraintVersionText(const ConstraintFileHeader* header);
void LoadVersionInfoStrings(DataFile* file);
// Puts the version texts and the encryption setting back to their built-in
// state (the start of each pass, tests).
void ResetVersionTexts();
void ResetEncryptionSetting();

// ---- device messages -------------------------------------------------------------------------
BOOL LoadMessageStrTable(DataFile* file);
void FreeMessageStrTable();
LPCWSTR GetMessageStrById(LONG number);
LPCWSTR FindMessageStr(LONG code, LPCSTR key);

// ---- capability tests and small parsers -----------------------------------------------------------
BOOL IsUserAuthenticationOn(const DeviceDescription* desc, const DevOption* devOption,
                            const DeviceOptionRow* table);
BOOL IsAccountTrackOn(const DeviceDescription* desc, const DevOption* devOption, const DeviceOptionRow* table);
BOOL IsInterServerAuth(const DeviceDescription* desc, const DevOption* devOption, const DeviceOptionRow* table);
SHORT ParseEncryptionKeyKind(LPCSTR text);

// ---- installer error messages and the "UI_Encryption" section -----------------------------------
#define INSTALLER_MESSAGE_COUNT 17  // ERMSG_00 ... ERMSG_15, ERMSG_XX
#define INSTALLER_MESSAGE_BYTES 351
void LoadInstallerErrorMessages(DataFile* file);
void FreeInstallerErrorMessages();
// Message of an installer error code; codes outside 0 ... 15 give the ERMSG_XX text.
LPCSTR GetInstallerErrorMessage(LONG code);

void LoadUIEncryptionSetting(DataFile* file);
const UIEncryptionSetting* GetUIEncryptionSetting();

// ---- the export of the printer-interface library --------------------------------------------------
// Looks up `key` in `section` of VLMDRVXD.VPD beside `module`; writes at most
// 350 characters and a NUL (the output must hold 351 units).
VLM_EXPORT BOOL SetDispStringSingle(HMODULE module, LPCSTR section, LPCSTR key, LPWSTR output, LPVOID unused);
