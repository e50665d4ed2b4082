// Option lists that the model description builds row by row, the finishing
// position data, the built-in watermarks and the small settings sections.
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>
#include <vector>

#include "datafile/datafile.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "records/oemdev.h"

// One list built from a section; registered in the table registry under `name`.
struct BuiltList {
  const char* name;
  OptionRow144* rows;
  const OptionRow144* builtIn;
  DWORD rowCount;  // options + the closing row
};
const std::vector<BuiltList>& BuiltLists();
OptionRow144* FindBuiltList(const char* name);

// The 80-byte elements of section "Watermark".
#pragma pack(push, 1)
struct VpdWatermarkElement {
  DWORD keyOffset;
  BYTE reserved1[16];
  DWORD titleOffset;
  BYTE reserved2[8];
  DWORD textOffset;
  BYTE reserved3[8];
  DWORD fontOffset;
  WORD style;
  BYTE reserved4[2];
  WORD size;
  BYTE reserved5[6];
  WORD angle;
  BYTE reserved6[2];
  LONG x;
  LONG y;
  WORD frame;
  BYTE reserved7[2];
  BYTE background;
  BYTE firstPage;
  BYTE repeat;
  BYTE reserved8;
};
#pragma pack(pop)
static_assert(sizeof(VpdWatermarkElement) == 80);
static_assert(offsetof(VpdWatermarkElement, titleOffset) == 20);
static_assert(offsetof(VpdWatermarkElement, textOffset) == 32);
static_assert(offsetof(VpdWatermarkElement, fontOffset) == 44);
static_assert(offsetof(VpdWatermarkElement, style) == 48);
static_assert(offsetof(VpdWatermarkElement, size) == 52);
static_assert(offsetof(VpdWatermarkElement, angle) == 60);
static_assert(offsetof(VpdWatermarkElement, x) == 64);
static_assert(offsetof(VpdWatermarkElement, y) == 68);
static_assert(offsetof(VpdWatermarkElement, frame) == 72);
static_assert(offsetof(VpdWatermarkElement, background) == 76);
static_assert(offsetof(VpdWatermarkElement, repeat) == 78);

#define BUILTIN_WATERMARK_COUNT 20
#define WATERMARK_FONT_COUNT 32

struct WatermarkTables {
  OemWmkInfo builtIn[BUILTIN_WATERMARK_COUNT];
  OemWmkInfo newTemplate;  // used when the user adds a watermark
  WCHAR fontNames[WATERMARK_FONT_COUNT][32];
  WCHAR noneText[32];      // the empty watermark choice
};
WatermarkTables& GetWatermarkTables();

struct ShopSettings {
  BYTE consumablesShop;    // built in 1
  char shopAddress[256];
  char downloadToolFile[256];
};
ShopSettings& GetShopSettings();

// Finishing position words: three groups {available, binding message,
// replacement id, change message} for the effective bindings 15, 16, 17.
struct FinishingPositionRow {
  const char* key;
  LONG values[12];
};
BOOL MarkSupportedFinishingPositions(DeviceDescription* desc);

// Section builds (each leaves its list as built in when the section is
// missing, except where said).
void LoadOverlaySwitchList(DataFile* file, const DeviceDescription* desc);
void LoadColorSettingList(DataFile* file);
void LoadPrintWithBlackList(DataFile* file);
void LoadBlackOverPrintList(DataFile* file);
void LoadBindingEdgeTables(DataFile* file);
void LoadPureBlackTable(DataFile* file);
// RGBProf, the source-profile, colour-matching, grey, halftone, simulation,
// destination and CMYK-grey lists.
void LoadColorProfileLists(DataFile* file);
BOOL LoadDestinationProfileList(DataFile* file, int objectKind);
void LoadChkBlankRatioList(DataFile* file);
void LoadWatermarkFontList(DataFile* file);
void LoadBuiltInWatermarks(DataFile* file, const OEMDEV* documentTemplate);
void LoadConsumablesSwitch(DataFile* file);
void LoadSettingsSections(DataFile* file);
void ResetBuilders();
