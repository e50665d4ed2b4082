// Everything a settings file carries beside the document block, held in one
// record (EasySetParts), and the section exchangers that move each part
// between the record and a settings text. SettingFile_XchgAll runs every
// section of an installer's settings file; SettingFile_XchgEasySetParts the
// part set of a favourite's text.
//
//   EasySetParts* parts = EasySetParts_New();   // zeroed; parts->oemdev = &block; fill the rest
//   SettingFile* doc = SettingFile_Create();
//   SettingFile_XchgAll(kSettingXchgWrite, doc, printer, parts);
//   SettingFile_Save(doc, path);
//   ...
//   SettingFile_XchgAll(kSettingXchgRead, loaded, printer, parts);   // lists replaced, credential staged
//   EasySetParts_Free(parts);
//
// Counts read from a text are bounded by the record's room (custom papers 10,
// installed options 64, watermarks 20 personal / 30 shared, order rows 50,
// forms and page rows kMaxOverlayForms / kMaxInterSheetPages): a count out of
// range fails its section and leaves that part of the record as it was.
#pragma once

#include <vlmplat/windows.h>

#include "stores/auth/drv_user_pass.h"
#include "records/devoption.h"
#include "records/intersheet.h"
#include "records/oemdev.h"
#include "records/paperlist.h"
#include "stores/overlay/form_lists.h"
#include "stores/setfile/easyset_header.h"
#include "stores/setfile/oemdev_section.h"
#include "stores/setfile/setting_file.h"
#include "records/watermark.h"

constexpr DWORD kMaxInterSheetPages = 100;

// A printer-resident colour profile row; carried in the record, never in a text.
struct ColorProfileRow {
  BYTE bytes[172];
};

struct EasySetParts {
  EasySetHeader header;
  OEMDEV* oemdev;  // not owned
  InterSheetList* interSheets[kInterSheetListCount];
  OverlayFormRow* forms;
  DWORD formCount;
  WatermarkRecord* sharedWatermarks;
  DWORD sharedWatermarkCount;
  WatermarkRecord* userWatermarks;
  DWORD userWatermarkCount;
  WatermarkOrderEntry* order;
  DWORD orderCount;
  ColorProfileRow* profiles[3];  // RGB source, simulation, destination
  DWORD profileCounts[3];
  DevOption devOption;
  CustomPaperData customPapers;
  DWORD excelJobCtrl;
  const FixSettingRecord* fixSetting;  // not owned; may be null
  // The device credential ("AcquistionSetting", "QuorAPIDrvUserPass"). A
  // write carries it only when exportDeviceCredential is set. A read stages
  // a valid value here and never stores it: the importer stores it with
  // EasySetParts_StoreDeviceCredential once the whole file is accepted.
  BOOL exportDeviceCredential;
  BOOL deviceCredentialRead;
  DrvUserPassRecord deviceCredential;
};

// A zeroed record, or NULL when memory is short.
EasySetParts* EasySetParts_New();
// Frees every owned list (and nulls it); EasySetParts_Free also the record.
void EasySetParts_FreeLists(EasySetParts* parts);
void EasySetParts_Free(EasySetParts* parts);
// Stores a staged device credential into the printer's data; 1 when there
// was none or it was stored.
BOOL EasySetParts_StoreDeviceCredential(HANDLE printer, const EasySetParts* parts);

// Sections 1 to 14 of an installer's settings file, in file order; the
// document block in installer mode with every restore item. 1 when all
// succeeded, else 0 with the last error of the last failure.
BOOL SettingFile_XchgAll(int direction, SettingFile* doc, HANDLE printer, EasySetParts* parts);
// A favourite's part set: header, OEMDEV in favourite mode with the header's
// restore items and the record's fixed settings, the ten per-page lists,
// overlay forms, both watermark lists and the order, honouring restore items
// 3 to 6 when reading.
BOOL SettingFile_XchgEasySetParts(EasySetParts* parts, int direction, SettingFile* doc);
BOOL SettingFile_WriteEasySetParts(SettingFile* doc, const void* ignored, EasySetParts* parts);

// "DriverInfo" and "EasySetName". Reading with `defaults`: an empty name or
// comment read takes the default's and sets *usedDefault to 1.
BOOL SettingFile_XchgHeader(int direction, SettingFile* doc, const EasySetHeader* defaults, EasySetHeader* header,
                            BOOL* usedDefault);
// Stores the magic "VLES" first, then reads.
BOOL SettingFile_ReadHeader(SettingFile* doc, const EasySetHeader* defaults, EasySetHeader* header,
                            BOOL* usedDefault);
BOOL SettingFile_WriteHeader(SettingFile* doc, EasySetHeader* header);

// The part set of a favourite's text (`header` followed in the entry by
// `text`, header->textLength bytes of UTF-16) read into a new record whose
// document block is `block`; the monochrome defaults are applied to the
// block whatever the result. NULL with the last error on failure.
EasySetParts* LoadSettingRecordFromText(HANDLE printer, const EasySetHeader* header, LPCWSTR text, OEMDEV* block);

// Gives an unnamed list (number 1-10) its default name, the localised name of
// its row of the per-page list table, and the model's tab-paper defaults
// (GetTabPaperDefaults); 0 when the list already has a name.
BOOL InterSheetList_SetDefaults(InterSheetList* list, int number);
