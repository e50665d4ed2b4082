// The built-in input-tray table, the media-type lists of the media dialogs
// and the device font substitution table.
//
// The tray table and the font table are process-wide (one per library that
// builds a model record) and change only while the library starts.
#pragma once

#include <vlmplat/wintypes.h>

#include <string>

#include "model/device_description.h"
#include "model/option_lists.h"

struct DataFile;

// ---- input-tray table ------------------------------------------------------------------------

#define PAPER_SOURCE_LIST_COUNT 7

// One input tray: its id and the keyword under which each of the seven
// paper-source lists lists it (empty when it does not).
struct TrayTableRow {
  char key[32];
  SHORT id;
  char text[128];
  char column[PAPER_SOURCE_LIST_COUNT][32];
};

// "FCoverTray", "BCoverTray", "SeparatePageTray", "OHPIntTray",
// "PIFrontCover", "PIBackCover", "PerPageListPaperSrc": the columns in order.
extern const char* const kPaperSourceListNames[PAPER_SOURCE_LIST_COUNT];
// Column of a paper-source list name (exact, ignoring case), or -1.
int PaperSourceColumn(LPCSTR listName);

// The table, ended by a row with an empty key; row 0 is the automatic tray.
const TrayTableRow* GetTrayTable();
// Puts back the built-in rows.
void ResetTrayTable();
// Step 5 of CreateDeviceDescription: puts back the built-in rows, then applies
// "ALL_InTray" (each record's id, low 16 bits, and its 128-byte text go to the
// first row whose key equals its keyword ignoring case).
void UpdateTrayTable(DataFile* file);
// 1 and the id of the first row whose column for that list equals `keyword`
// (ignoring case); 0 when the list name is none of the seven or no row matches.
BOOL LookupTrayColumnId(LPCSTR listName, LPCSTR keyword, LONG* outId);

// ---- media-type lists ----------------------------------------------------------------------------

// Six lists of OptionRow144 rows, each closed by an empty keyword. The set and
// each list live in locked global memory blocks.
struct MediaTypeLists {
  OptionRecord* sizes;
  OptionRecord* orientations;
  OptionRecord* types;
  OptionRecord* weights;
  OptionRecord* colours;
  OptionRecord* prePunched;
};

// None when the file or the record is missing or memory runs out.
MediaTypeLists* CreateMediaTypeLists(DataFile* file, const DeviceDescription* desc);
void FreeMediaTypeLists(MediaTypeLists* lists);

// ---- device font substitution table ---------------------------------------------------------------

#define DEVICE_FONT_MAX_ROWS 27

// Row i: the application font fromName[i] prints with the device font
// toName[i], number fontNumber[i] in the font library; check[i] is the sum of
// the 32 bytes of fromName[i].
struct DeviceFontTable {
  char fromName[DEVICE_FONT_MAX_ROWS][32];
  BYTE fontNumber[DEVICE_FONT_MAX_ROWS];
  char toName[DEVICE_FONT_MAX_ROWS][32];
  WORD count;
  DWORD check[DEVICE_FONT_MAX_ROWS];
};

const DeviceFontTable* GetDeviceFontTable();
// Puts back the nine built-in rows.
void ResetDeviceFontTable();
// Sum of the 32 bytes of a name field.
DWORD DeviceFontCheck(const char (&name)[32]);

// Fills the table from the font library `fontLibrary` in the folder of
// module `ownModule` and the entry "XLFontSubList". A library that cannot be
// loaded or used keeps the table as it was.
void LoadXLFontList(HMODULE ownModule, DataFile* file, LPCWSTR fontLibrary);
// The same with the library's folder given (ending with or without a separator).
void LoadXLFontListFromFolder(LPCWSTR folder, DataFile* file, LPCWSTR fontLibrary);
