// The exports of the maker's model-dependent library VLMDRVXD.DLL as the
// driver calls them: one function type per entry point, named after the
// export, and the request records exchanged with it. The driver binds each
// export by name and treats a missing one as a zero or null answer.
//
// The library is built for this machine: addresses are 64-bit, handles are
// the platform's small integers, texts are 8-bit unless typed WCHAR.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

struct DeviceDescription;
struct DeviceOptionRow;  // a row of the installable-option table
struct OEMDEV;
struct DevOption;
struct OptionRecord;
// The printer view's option block. Packed, little endian, 169 bytes; every
// byte not named is zero:
//   0 byte: 1 document sheet (all fields filled), 0 printer sheet (1 and 5 only)
//   1 u32, 5 u32: the installable-option table and the sheet's DevOption
//   9 char[32]: keyword of the selected input tray
//   41 12 x u32: output bin flags for 258, 271, 272, 274, 276, 273, 275, 277,
//      278, 279, 280, 281
//   89 u32: centre staple and fold; 93, 97: 0
//   101 4 x u32: folding modes 3-6; 117 u32: trim
//   121 3 x u32: folding modes 15, 13, 14; 133 2 x u32: folding modes 1, 2
//   141 6 x u32: folding modes 7-12; 165 u32: folding on
// Offsets 1 and 5 were sized for 32-bit addresses. On 64-bit they carry the
// low 32 bits only; the full addresses follow the 169 bytes, and a library
// reads those.
inline constexpr size_t kPrinterViewInfoSize = 169;
#pragma pack(push, 1)
struct PrinterViewInfo {
  BYTE bytes[kPrinterViewInfoSize];
  ULONGLONG optionTable64;  // full address of the installable-option table
  ULONGLONG devOption64;    // full address of the sheet's DevOption
};
#pragma pack(pop)
static_assert(offsetof(PrinterViewInfo, optionTable64) == kPrinterViewInfoSize);

#pragma pack(push, 1)

// One installable option of an option request: the driver writes the keyword,
// the library answers with a keyword of the same option's value list.
struct ModelLibOptionEntry {
  char keyword[32];
  char answer[32];
};
static_assert(sizeof(ModelLibOptionEntry) == 64);
static_assert(offsetof(ModelLibOptionEntry, answer) == 32);

// One paper source of a tray request: the driver writes the keyword, the
// library answers paper size, orientation, media type, weight, colour and
// pre-punched as keyword texts.
struct ModelLibTrayRecord {
  char keyword[32];
  char answers[6][32];
  BYTE fill[4];
};
static_assert(sizeof(ModelLibTrayRecord) == 228);
static_assert(offsetof(ModelLibTrayRecord, answers) == 32);

// One consumable of a supplies request ("Consumable%d").
struct ModelLibConsumable {
  char name[32];
  LONG kind;
  LONG value;
  COLORREF barColour;
};
static_assert(sizeof(ModelLibConsumable) == 44);

// A row of the supplies item list; the list ends at a kind outside 0 to 3.
struct ModelLibSupplyItem {
  char name[32];
  LONG kind;
  LONG indent;
  BYTE reserved[40];
};
static_assert(sizeof(ModelLibSupplyItem) == 80);

// One overlay form stored on the device.
struct ModelLibOverlayRecord {
  char displayName[128];
  char formName[128];
  char location[32];
};
static_assert(sizeof(ModelLibOverlayRecord) == 288);
static_assert(offsetof(ModelLibOverlayRecord, formName) == 128);
static_assert(offsetof(ModelLibOverlayRecord, location) == 256);

#pragma pack(pop)

// Answer of MIB_OverlayRequest; released with MIB_FreeOverlayInfo.
struct ModelLibOverlayInfo {
  DWORD count;
  ModelLibOverlayRecord* records;
};

// One colour profile stored on the device, as MIB_ProfileRequest lists it
// (texts NUL-terminated in the ANSI code page).
#pragma pack(push, 1)
struct ResidentProfileInfo {
  char profileName[128];
  char downloadName[128];
  char location[32];    // the key of a Prof_Location row ("Prof_HDD"), or empty
  DWORD kind;           // 6 RGB source, 10 CMYK
};
#pragma pack(pop)
static_assert(sizeof(ResidentProfileInfo) == 292);
static_assert(offsetof(ResidentProfileInfo, location) == 256);
static_assert(offsetof(ResidentProfileInfo, kind) == 288);

// Answer of MIB_ProfileRequest: three groups (RGB source, simulation,
// destination), each a count and its records, in one block with the records
// after the head (RGB first). On 32-bit Windows the head is three 32-bit
// (count, pointer) pairs, 24 bytes; here each pointer is 64 bits wide and the
// head takes 48 bytes. Released with MIB_FreeProfileInfo by whoever made it.
struct ModelLibProfileGroup {
  DWORD count;
  ResidentProfileInfo* records;
};
struct ModelLibProfileInfo {
  ModelLibProfileGroup groups[3];
};

// Page contexts of the sheets are opaque to the library.
typedef void* ModelLibPageContext;

extern "C" {
typedef BOOL (*PFN_DrawPrinterView)(HDC dc, const RECT* area, const PrinterViewInfo* info);
typedef BOOL (*PFN_MIB_IsAccessOK)(LPCSTR address);
typedef BOOL (*PFN_MIB_IsModelOK)(LPCSTR address);
typedef BOOL (*PFN_MIB_OptionRequest)(LPCSTR address, DWORD count, ModelLibOptionEntry* entries);
typedef BOOL (*PFN_MIB_MrkSupRequest)(LPCSTR address, DWORD count, ModelLibConsumable* records);
typedef ModelLibOverlayInfo* (*PFN_MIB_OverlayRequest)(LPCSTR address, DWORD mode);
typedef void (*PFN_MIB_FreeOverlayInfo)(ModelLibOverlayInfo* info);
typedef void* (*PFN_MIB_ProfileRequest)(LPCSTR address);
typedef void (*PFN_MIB_FreeProfileInfo)(void* list);
typedef const ModelLibSupplyItem* (*PFN_GET_MrkSupItemList)();
typedef BOOL (*PFN_DrawLogoImage)(HDC dc, HWND window, const RECT* area, LONG pageCode);
// Draws the logo centred on (x, y) of the window's client area.
typedef BOOL (*PFN_DrawLogoVersionTab)(HDC dc, HWND window, LONG x, LONG y);
// Non-zero: *answer (preset to -1 by the caller) stands; zero: the driver answers.
typedef BOOL (*PFN_DDProc_DeviceCapabilities)(const DeviceDescription* desc, const DeviceOptionRow* optionTable,
                                              const OEMDEV* oemdev, const DevOption* devOption, WORD capability,
                                              void* output, LONG* answer);
typedef LRESULT (*PFN_DDProc_DlgProc)(DWORD dialogId, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      BOOL* handled);
// The option list (OptionRecord rows ending with an empty keyword) of an item
// that names this library, or none.
typedef OptionRecord* (*PFN_DDProc_FeatureNameItemTable)(LPCWSTR keyword);
// The address of the field bound to the item and its value type, or none.
typedef void* (*PFN_DDProc_FeatureNameValuePtr)(LPCWSTR keyword, OEMDEV* oemdev, DevOption* devOption,
                                                DWORD* valueType);
typedef BOOL (*PFN_DDProc_GetPrinterIPAddress)(LPCWSTR printerName, const DevOption* devOption, LPSTR address,
                                               DWORD size, DWORD* detail);
typedef BOOL (*PFN_DDProc_IsEnableBdcLib)();
typedef BOOL (*PFN_DDProc_GetPrinterInfo_MIB)(DWORD request, LPCSTR address, DWORD* found, DWORD optionCount,
                                              ModelLibOptionEntry* options, DWORD trayCount,
                                              ModelLibTrayRecord* trays);
typedef BOOL (*PFN_DDProc_GetPrinterInfo_MIB2)(DWORD request, DWORD mode, LPCSTR address, DWORD* found,
                                               DWORD optionCount, ModelLibOptionEntry* options, DWORD trayCount,
                                               ModelLibTrayRecord* trays);
typedef HANDLE (*PFN_DDProc_GetPrinterStatus_USB)(HANDLE printer);
typedef void (*PFN_DDProc_DeletePrinterStatus_USB)(HANDLE status);
typedef BOOL (*PFN_DDProc_IsSupportModel_USB)(HANDLE printer, HANDLE status);
typedef BOOL (*PFN_DDProc_OptionRequest_USB)(HANDLE printer, HANDLE status, DWORD count,
                                             ModelLibOptionEntry* entries);
typedef BOOL (*PFN_DDProc_InputTrayStatus_USB)(HANDLE printer, HANDLE status, DWORD count,
                                               ModelLibTrayRecord* records);
// Non-zero: the change message is added; zero: it is suppressed.
typedef BOOL (*PFN_DDProc_Chk_ChangeMessage_Staple)(ModelLibPageContext page, DWORD controlId, LONG paperSize,
                                                    LONG outputPaperSize, LONG trayRow);
typedef BOOL (*PFN_DDProc_Chk_ChangeMessage_Punch)(ModelLibPageContext page, DWORD controlId, LONG paperSize,
                                                   LONG outputPaperSize);
// Non-zero: the model's row decides; zero: no restriction.
typedef BOOL (*PFN_DDProc_Chk_AvailablePunch)(ModelLibPageContext page, LONG bindingCode, LONG paperSize,
                                              LONG outputPaperSize, DWORD controlId,
                                              const DeviceOptionRow* optionTable);
typedef BOOL (*PFN_DDProc_Chk_AvailableStaple)(ModelLibPageContext page, DWORD controlId, LONG paperSize,
                                               LONG outputPaperSize);
}

// The exports in the order the driver binds them.
#define VLMDRVXD_ENTRY_POINTS(X)                                                                        \
  X(DrawPrinterView) X(MIB_IsAccessOK) X(MIB_IsModelOK) X(MIB_OptionRequest) X(MIB_MrkSupRequest)       \
  X(MIB_OverlayRequest) X(MIB_FreeOverlayInfo) X(MIB_ProfileRequest) X(MIB_FreeProfileInfo)             \
  X(GET_MrkSupItemList) X(DrawLogoImage) X(DrawLogoVersionTab) X(DDProc_DeviceCapabilities)             \
  X(DDProc_DlgProc) X(DDProc_FeatureNameItemTable) X(DDProc_FeatureNameValuePtr)                        \
  X(DDProc_GetPrinterIPAddress) X(DDProc_IsEnableBdcLib) X(DDProc_GetPrinterInfo_MIB)                   \
  X(DDProc_GetPrinterInfo_MIB2) X(DDProc_GetPrinterStatus_USB) X(DDProc_DeletePrinterStatus_USB)        \
  X(DDProc_IsSupportModel_USB) X(DDProc_OptionRequest_USB) X(DDProc_InputTrayStatus_USB)                \
  X(DDProc_Chk_ChangeMessage_Staple) X(DDProc_Chk_ChangeMessage_Punch) X(DDProc_Chk_AvailablePunch)     \
  X(DDProc_Chk_AvailableStaple)
#define VLMDRVXD_ENTRY_POINT_COUNT 29
