// The setting item table: every setting a page or dialog shows and the
// constraint rules may test or change, tied to its control, its keyword, its
// option list and the settings field that holds its value.
//
// The table is built once when the library attaches, from the static
// definitions (setting_items.def beside it) and the model's installable
// options; the binding of items to fields is redone at every engine run,
// because the fields belong to the settings records of the sheet that runs
// the engine. Everything here lives on the UI thread.
#pragma once

#include <vlmplat/windows.h>

#include "model/option_lists.h"

struct DeviceDescription;
struct DeviceOptionRow;
struct OEMDEV;
struct DevOption;
struct PaperListEntry;

#define ITEM_TEXT_UNITS 32
#define ITEM_ID_SLOTS 10

// controlKind
#define ITEM_KIND_DROPDOWN 1
#define ITEM_KIND_LISTBOX 2
#define ITEM_KIND_RADIO 3
#define ITEM_KIND_NUMBER 4
#define ITEM_KIND_CHECKBOX 5
#define ITEM_KIND_PUSHBUTTON 6

// valueType: how boundField is read and written.
#define ITEM_VALUE_S32_FIRST 1  // 1, 2, 3, 7, 8: 32-bit
#define ITEM_VALUE_U8 4         // zero-extended, low 8 bits written
#define ITEM_VALUE_S16 5        // sign-extended, low 16 bits written
#define ITEM_VALUE_U16 6        // zero-extended, low 16 bits written
#define ITEM_VALUE_S32 8
#define ITEM_VALUE_S8 9         // sign-extended, low 8 bits written
#define ITEM_VALUE_READ_ONLY 10 // 32-bit, never written (a colour)

#define NO_ITEM (-1)
#define NO_PENDING_VALUE (-1)

// One row of the static definitions.
struct SettingItemDef {
  DWORD dialogIds[ITEM_ID_SLOTS];  // ends at the first 0
  DWORD controlId;
  DWORD controlKind;
  char keyword[ITEM_TEXT_UNITS];
  char optionKeyword[ITEM_TEXT_UNITS];  // radio buttons: the option this button stands for
  DWORD stopIconId;
  DWORD companionIds[ITEM_ID_SLOTS];  // ends at the first 0
  DWORD featureCallbackId;            // 0 in every shipped row
};

// The shipped definitions and their closing row (empty keyword).
#define SETTING_ITEM_DEF_COUNT 358
extern const SettingItemDef kSettingItemDefs[SETTING_ITEM_DEF_COUNT + 1];

// One item of the table; the table ends with an item whose keyword is empty.
struct SettingItem {
  DWORD controlId;
  DWORD companionIds[ITEM_ID_SLOTS];
  DWORD stopIconId;
  DWORD dialogIds[ITEM_ID_SLOTS];
  DWORD controlKind;
  WCHAR keyword[ITEM_TEXT_UNITS];
  WCHAR optionKeyword[ITEM_TEXT_UNITS];
  DWORD isInstallableOption;
  DWORD featureCallbackId;
  void* boundField;  // null while unbound
  DWORD valueType;
  LONG pendingValue;  // NO_PENDING_VALUE for none
  DWORD ruleDisabled;
  DWORD isDeviceItem;
  OptionRecord* optionList;
};

// What a binding pass needs from the sheet besides its two records.
struct ItemBindingSheet {
  const PaperListEntry* selectedCustomPaper;  // the custom paper selected in list 1547, or null
  BOOL trayPopupIsAuto;  // the paper settings popup of the automatic tray is open
  // The sheet's own paper lists (with its custom papers and forms), or null:
  // the "PaperSize" and "OutPaperSize" items list them while the sheet runs
  // the engine, the model's papers otherwise.
  PaperListEntry* paperSizeList;
  PaperListEntry* outPaperSizeList;
};

// ---- the process-wide table ---------------------------------------------------------------
SettingItem* GetSettingItemTable();
LONG GetSettingItemCount();
// The model's OutPaperSize list holds an option "PaperSizeTwice".
BOOL PaperSizeTwiceListed();
// Builds the table from `defs` and the installable-option table (either may
// be null); null when memory runs out. The table then becomes the process's
// table (the old one is freed) and the special indexes are set.
SettingItem* BuildItemTable(const SettingItemDef* defs, const DeviceDescription* desc,
                            const DeviceOptionRow* optionTable);
void FreeItemTable();

// Gives the binding-edge item (control 1046) the keyword and option list that
// fit the model and the printed sheet. 0 without an OEMDEV.
BOOL SelectBindingEdgeItem(const DeviceDescription* desc, const OEMDEV* oemdev);

// Points every item at its field in the given records (any may be null).
void BindItemsToSettings(HWND dialog, DWORD controlWord, SettingItem* table, const DeviceDescription* desc,
                         OEMDEV* oemdev, DevOption* devOption, const ItemBindingSheet* sheet,
                         const DeviceOptionRow* optionTable);

// ---- lookups -------------------------------------------------------------------------------
// First item whose keyword equals `keyword` (32 units, exact case) and whose
// option keyword is empty or equals `value` (any when `value` is null or
// empty); NO_ITEM when none.
LONG FindItemByKeyword(const SettingItem* table, LPCWSTR keyword, LPCWSTR value, const DeviceDescription* desc);
// First item with this control id (low 16 bits compared); NO_ITEM when none.
LONG FindItemIndex(const SettingItem* table, DWORD controlId);
// The same; item 0 is a real item, so "none" is NO_ITEM here too.
LONG FindItemByControl(const SettingItem* table, DWORD controlId);
// The item at `index`, or null when the index is outside the table.
SettingItem* ItemAt(LONG index);

// Reading and writing through an item's binding: 0 / nothing when unbound.
LONG ReadFieldValue(const void* field, DWORD valueType);
// The bytes a field of that value type takes (0 for an unknown type).
size_t FieldValueSize(DWORD valueType);
void WriteFieldValue(void* field, DWORD valueType, LONG value);
LONG ReadItemValue(const SettingItem* item);
void WriteItemValue(SettingItem* item, LONG value);

// ruleDisabled of the first item of the control on dialog `dialogId` (any
// dialog when 0); 0 when no item matches.
DWORD IsItemDisabled(DWORD dialogId, DWORD controlId, const SettingItem* table);
// Enables the control only when asked to and the rules do not disable it.
BOOL EnableItemControl(HWND dialog, DWORD dialogId, DWORD controlId, const SettingItem* table, BOOL enable);

// Index into the OEMDEV's ten per-tray paper records of the tray `trayId`; -1
// for the automatic tray and for a tray past the tenth record.
LONG GetTrayRowIndex(const DeviceDescription* desc, LONG trayId);

// The option row at `position` of a list (rows stepped by the first row's
// size); null past the end.
OptionRecord* OptionAt(OptionRecord* list, LONG position);
// Whether the item's keyword equals an 8-bit or wide text.
BOOL ItemKeywordIs(const SettingItem* item, const char* keyword);

// The built-in default paper id (A4).
#define DEFAULT_PAPER_ID 9
#define AUTO_TRAY_ID 7
