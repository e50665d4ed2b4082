// The model's preset favourites and their installation on a printer.
#pragma once

#include <vlmplat/windows.h>

#include "datafile/datafile.h"
#include "stores/easyset/easyset.h"
#include "exports/vlmdrvxu.h"

struct PresetNameRow {
  char key[260];       // the element key of "EasySet"
  WCHAR file[260];     // the preset file, relative to the driver folder
  WCHAR name[32];      // from "EasySetName_<key>"
  WCHAR comment[256];  // the same, escapes resolved
};

struct PresetNameTable {
  DWORD count;
  PresetNameRow* rows;
};

// Whether a file made by the driver `fileModel` belongs to this driver: the
// same name, or for a driver whose name ends in " Mono" the plain model's
// name or its own (a file's model is compared over the leading characters).
BOOL EasySet_ModelMatches(LPCWSTR driverName, LPCWSTR fileModel);

// The presets the description names, in list order; an empty table without
// an "EasySet" section; null when memory is short.
PresetNameTable* EasySet_ReadPresetTable(DataFile* file);
void EasySet_FreePresetTable(PresetNameTable* table);
// A new record of one preset file: the [DriverInfo], [EasySetName] and
// [OEMDEV] sections of the file over the built-in document block, the name and
// comment taken from the table row of `key` where the file leaves them empty.
EasySetRecord* EasySet_LoadPreset(const PresetNameTable* table, LPCWSTR path, LPCSTR key);
// Stores the record's settings over the built-in block, named as a shared
// entry, as the printer's "EasySetFirstOEMDev".
BOOL EasySet_WriteFirstOEMDev(const EasySetRecord* record, HANDLE printer);

VLM_EXPORT BOOL SetEasySetPreset(LPCWSTR printerName);
VLM_EXPORT BOOL SetEasySetPresetByHandle(HANDLE printer);
