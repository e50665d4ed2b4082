// The sheet context: the state of one property sheet that every page, popup
// and UI routine reaches through the Sheet_* accessors. It has three
// forms, told apart by its first two bytes:
//  - PropSheetData: built by the printer-interface library for this system's
//    own document and printer sheets (byte 0 is 0, byte 1 is 1 for a printer
//    sheet);
//  - DocPluginContext and PrinterPluginContext: laid out by an outside UI
//    plug-in host that shows the pages inside its own driver sheet (byte 0
//    non-zero, byte 1 the kind: 1 document, 2 printer; any other kind is no
//    context at all).
//
// 64-bit layout. Each form is a byte image followed by a native part:
//  - the byte image keeps every non-pointer field at its offset in the
//    32-bit record (both libraries and the plug-in host agree on these). A
//    slot that held a pointer there is a reserved zero word (`...Slot`); a
//    slot that held a platform handle holds the handle's value, which the
//    platform keeps within 32 bits (SheetHandle/SheetHandleValue).
//  - the native part behind the image (8-aligned) holds the real pointers:
//    PropSheetNative, DocPluginNative, PrinterPluginNative. Each embeds the
//    UIWorkAreaNative of its work area.
// The printer-interface library builds a PropSheetData and the UI procedure
// library reads it, so both use this one declaration. Code reads fields by
// name through it only; only the accessors of the UI procedure library's
// stores/sheet/sheet.h and SheetContextOEMDEV below know which form a
// context has.
//
// Names. The work area is the design's record: its fields keep the design's
// Hungarian names, and a field holding a record of its own is named after it
// (CustomPaperData, InterimUI, FixSetting, ...). The other records are ours
// and lowerCamel, but for the handles the design names: hPrinter, hModule,
// hPage, and the common UI's hComPropSheet and pfnComPropSheet (with its
// 32-bit place, pfnComPropSheetSlot).
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/compstui.h>
#include <vlmplat/printoem.h>
#include <vlmplat/winddiui.h>
#include <vlmplat/windows.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "records/popup_record.h"
#include "records/devoption.h"
#include "records/fulldmode.h"
#include "records/interim_ui.h"
#include "records/intersheet.h"
#include "records/paperlist.h"

// A platform handle kept in a 32-bit slot of an image, and back.
inline DWORD SheetHandleValue(const void* handle) {
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(handle));
}
inline HANDLE SheetHandle(DWORD value) {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
}

inline constexpr DWORD kSheetMaxPages = 20;
inline constexpr DWORD kSheetTitleUnits = 48;          // 47 characters and the terminator
inline constexpr DWORD kDeviceOverlayRows = 100;
inline constexpr DWORD kDeviceOverlayRowSize = 580;
inline constexpr DWORD kScrollSubclassRows = 32;        // at most 31 used
inline constexpr DWORD kPopupContextSlot32 = 60;        // PopupContext in the 32-bit record
inline constexpr DWORD kUIWorkAreaSize = 74588;
inline constexpr DWORD kBidiInitResultSize = 744;
inline constexpr DWORD kPropSheetDataSize = 126848;
inline constexpr DWORD kDocPluginContextSize = 101564;
inline constexpr DWORD kPrinterPluginContextSize = 93820;
inline constexpr DWORD kDevUserNameBytes = 81;

// Sheet modes of a PropSheetData.
enum SheetMode : LONG {
  kSheetModeDocument = 0,
  kSheetModeAdvanced = 1,     // DM_ADVANCED
  kSheetModePreferences = 2,  // DM_USER_DEFAULT: printing preferences
  kSheetModePrinter = 3,
};

// Plug-in context kinds (byte 1 when byte 0 is non-zero).
inline constexpr BYTE kPluginKindDocument = 1;
inline constexpr BYTE kPluginKindPrinter = 2;

// Sheet flags of the host's OEMUIPSPARAM dwFlags.
inline constexpr DWORD kSheetFlagNoPermission = 0x20;    // DM_NOPERMISSION: read-only document sheet
inline constexpr DWORD kSheetFlagAdvanced = 0x10;        // DM_ADVANCED
inline constexpr DWORD kSheetFlagUserDefault = 0x40;     // DM_USER_DEFAULT
inline constexpr DWORD kSheetFlagDeviceNoPermission = 0x1;  // DPS_NOPERMISSION

// `uUiFlags` bits.
inline constexpr DWORD kUiFlagIgnoreEditChange = 0x01;
inline constexpr DWORD kUiFlagPaperPopupA = 0x02;
inline constexpr DWORD kUiFlagPaperPopupB = 0x04;
inline constexpr DWORD kUiFlagOutSizeA = 0x08;
inline constexpr DWORD kUiFlagOutSizeB = 0x10;
inline constexpr DWORD kUiFlagSharedWmkList = 0x20;
inline constexpr DWORD kUiFlagUserWmkList = 0x40;
inline constexpr DWORD kUiFlagPaperItemChanged = 0x80;

#pragma pack(push, 1)

// Device information acquired when the sheet opened.
struct BidiInitResult {
  DWORD valid;                              // 0: 1 once acquired
  DWORD optionCount;                        // 4
  DWORD optionIds[DEVOPTION_MAX_OPTIONS];   // 8
  BYTE devOptionHead[480];                  // 264: head of the acquired DevOption
};

// A value the printer picture draws instead of the OEMDEV's while a change
// is being tested.
struct PrinterViewOverride {
  BYTE active;
  LONG value;
};
// The same for the paper preview (an 8-byte value: a number or a SIZE).
struct PaperViewOverride {
  BYTE active;
  BYTE value[8];
};

// A control of the preview pane subclassed for scrolling; the previous window
// procedure lives in UIWorkAreaNative::pfnScrollPrevProcs.
struct ScrollSubclassRow {
  DWORD pageWindow;     // handle value
  DWORD paneWindow;     // handle value
  DWORD prevProcSlot;   // pointer slot
};

// The state all pages and popups of one sheet share; zero when the sheet
// opens. Pointer fields are slots; their pointers are in UIWorkAreaNative.
struct UIWorkArea {
  DWORD pFormListSlot;                   // 0
  DWORD pSelFormFrontSlot;               // 4
  DWORD pSelFormBackSlot;                // 8
  DWORD nSharedWmks;                     // 12: at most 30
  DWORD pSharedWmksSlot;                 // 16
  DWORD nUserWmks;                       // 20: at most 20
  DWORD pUserWmksSlot;                   // 24
  DWORD nWmkOrder;                       // 28: at most 50
  DWORD pWmkOrderSlot;                   // 32
  DWORD pWmkDrawCacheSlot;               // 36
  LONG nWmkDrawRefs;                     // 40
  COLORREF crCustom[16];                 // 44
  WORD wWmkSizeByReso[32];               // 108
  DWORD pFontFacesSlot;                  // 172
  char szDeviceHost[64];                 // 176
  DWORD bDeviceHostLoaded;               // 240
  // Configure page acquisition state.
  DWORD bAuthChanged;                    // 244: written, never read
  DWORD bDevQueryable;                   // 248
  DWORD bDevAnswered;                    // 252
  DWORD bDevKeyAcquired;                 // 256
  SHORT nDevKeyKind;                     // 260: 1 factory default, 2 user defined, 3 unidentified
  char szDevKey[21];                     // 262
  char szKeyShown[21];                   // 283
  DWORD bSkipAcquire;                    // 304
  DWORD bDevUsb;                         // 308
  DWORD hUsbStatus;                      // 312
  ::CustomPaperData CustomPaperData;     // 316
  DWORD pCustomPaperSaveSlot;            // 1,318
  DWORD pEasySetListSlot;                // 1,322
  DWORD hEasySetOwner;                   // 1,326: handle value
  DWORD bPrinterView;                    // 1,330
  DWORD bPaperListsBuilt;                // 1,334
  DWORD pPaperSizeListSlot;              // 1,338
  DWORD nPaperSizes;                     // 1,342
  DWORD pOutPaperSizeListSlot;           // 1,346
  DWORD nOutPaperSizes;                  // 1,350
  DWORD bValidating;                     // 1,354
  BYTE reserved1358[11];
  DWORD nExcelJobCtrl;                   // 1,369
  struct {
    DWORD rowsSlot;                      // 172-byte rows
    DWORD count;
  } UserProfileLists[3];                 // 1,373: RGB source, simulation, destination
  struct {
    DWORD listASlot;
    DWORD countA;
    DWORD listBSlot;
    DWORD countB;
  } ProfileMgrLists[3];                  // 1,397
  DWORD hProfileMgrChild;                // 1,445: handle value
  DWORD nDriverProfiles[3];              // 1,449
  PrinterViewOverride PrinterView[5];    // 1,461: nDefaultSource, nOutBin, bCenterStapleFold, bFolding, nFoldingMode
  PaperViewOverride PaperView[18];       // 1,486
  DWORD pInterSheetListsSlot[10];        // 1,648
  BYTE nCopyProtectEditMode;             // 1,688
  BYTE nNumberingEditMode;               // 1,689
  DWORD uUiFlags;                        // 1,690
  DWORD hColorPanes[7];                  // 1,694: handle values
  DWORD bStartNoticeShown;               // 1,722
  DWORD bFormListChanged;                // 1,726
  DWORD pCbListTipSlot;                  // 1,730
  DWORD hListTipWnd;                     // 1,734: handle value
  ScrollSubclassRow ScrollRows[kScrollSubclassRows];  // 1,738
  DWORD nScrollRows;                     // 2,122
  DWORD pMyTabSlot;                      // 2,126
  BYTE reserved2130[1262];
  DWORD bMyTabEnabled;                   // 3,392
  DWORD bMyTabOnly;                      // 3,396
  BYTE InterimUI[kInterimUIRecordSize];  // 3,400: `InterimUIRecord`
  DWORD nInterimUpdateCount;             // 7,872
  DWORD bDevHeaderFooterAcquired;        // 7,876
  DWORD nDevHeaderFooterSize;            // 7,880
  DWORD pDevHeaderFooterSlot;            // 7,884
  DWORD bDevHeaderFooterEmpty;           // 7,888
  DWORD bDevOverlayAcquired;             // 7,892
  DWORD nDevOverlaySize;                 // 7,896
  DWORD pDevOverlaySlot;                 // 7,900
  BYTE byDevOverlayRows[kDeviceOverlayRows][kDeviceOverlayRowSize];  // 7,904
  DWORD nDevOverlaySide;                 // 65,904
  DWORD nDevOverlaySelected;             // 65,908
  DWORD pDevOverlaySortSlot;             // 65,912: 100-entry sort map
  LONG nCopyProtectFocus;                // 65,916: -1 none
  FixSettingRecord FixSetting;           // 65,920: printer data "DD-FixSetting"
  LONG nPrevCheckA;                      // 66,372
  LONG nPrevCheckB;                      // 66,376
  DWORD pDeviceSessionSlot;              // 66,380
  DWORD bStampPwdPopup;                  // 66,384
  DWORD uLastListAction;                 // 66,388
  DWORD pMyTabHelpIdsSlot;               // 66,392
  DWORD hMyTabWaitWnd;                   // 66,396: handle value
  DWORD bMyTabCapture;                   // 66,400
  RECT rcMyTabGuide;                     // 66,404
  DWORD pMyTabGroupRectsSlot[7];         // 66,420
  DWORD bUserAuthLoaded;                 // 66,448: the user's authentication store was read into the sheet
  DWORD bInterimUIChecked;               // 66,452: the middle-server login record was copied for this sheet
  BYTE reserved66456[28];
  // Device-information credentials.
  char szDevInfoPassEnc[73];             // 66,484: enciphered, code page 1252
  BYTE reserved66557;
  WORD nDevInfoPassEncLen;               // 66,558
  DWORD bDevInfoPassSet;                 // 66,560
  WCHAR szDevInfoPass[73];               // 66,564: the entered password text
  WORD nDevInfoPassLen;                  // 66,710
  WCHAR szDevInfoPassSaved[72];          // 66,712: saved for Cancel
  WORD nDevInfoPassSavedLen;             // 66,856
  DWORD bFrameRedraw;                    // 66,858
  DWORD bStartNoticesPosted;             // 66,862
  BYTE byPopupContextSlot[kPopupContextSlot32];  // 66,866: the PopupContext lives in UIWorkAreaNative
  BYTE reserved66926[7662];
};

// One page of a PropSheetData's page table; the dialog procedure lives in
// PropSheetNative::pageProcs.
struct SheetPageRecord {
  DWORD dlgProcSlot;                     // 0
  DWORD templateId;                      // 4: the page id
  DWORD hModule;                         // 8: handle value of the template's module
  DWORD iconId;                          // 12
  DWORD flags;                           // 16: kPageFlag*
  WCHAR title[kSheetTitleUnits];         // 20
};
inline constexpr DWORD kPageFlagHelp = 1;        // PSP_HASHELP
inline constexpr DWORD kPageFlagIconId = 2;      // PSP_USEICONID
inline constexpr DWORD kPageFlagOwnModule = 4;   // the template comes from the record's module

// The PropSheetData as a byte image (see the layout note at the top).
struct PropSheetDataImage {
  BYTE formFlag;                         // 0: 0
  BYTE printerSheet;                     // 1: 1 printer sheet, 0 document sheet
  WORD reserved2;
  DWORD selfSlot;                        // 4
  DWORD size;                            // 8: kPropSheetDataSize
  LONG pageCount;                        // 12: at most 20
  SheetPageRecord pages[kSheetMaxPages]; // 16
  // Extra tree-table slots beyond one per page: items, types, parameters,
  // text count, text length, halftone, check boxes, push buttons (all 0 here).
  DWORD treeExtras[8];                   // 2,336
  WCHAR helpFileName[260];               // 2,368
  DWORD changeFlags;                     // 2,888: bit 0 stores the printer-wide block at OK
  DWORD reserved2892;
  DWORD hPrinter;                        // 2,896: handle value
  WCHAR printerName[260];                // 2,900
  BYTE reserved3420[1560];
  WCHAR helpFilePath[260];               // 4,980
  DWORD permission;                      // 5,500: 1 when the user may change the settings
  DWORD documentModeFlags;               // 5,504: the caller's DM_* mode (0 for the printer sheet)
  LONG mode;                             // 5,508: SheetMode
  DWORD workingSlot;                     // 5,512: PropSheetNative::working
  DWORD referenceSlot;                   // 5,516: PropSheetNative::reference
  DWORD constructed;                     // 5,520: tree-table error code; 0x100 once built
  DWORD heapSlot;                        // 5,524
  DWORD treeHeapSlot;                    // 5,528
  DWORD reserved5532;
  FullDMode reference;                   // 5,536: copy of the working record as built
  FullDMode working;                     // 15,224: the record the pages edit
  BYTE pageUiSlots[kSheetMaxPages][88];  // 24,912: the common UI's pages (PropSheetNative::pageUi)
  DWORD pfnComPropSheetSlot;             // 26,672
  DWORD hComPropSheet;                   // 26,676: handle value
  BYTE reserved26680[128];
  OEMDEV backupOEMDEV;                   // 26,808: taken by Sheet_SetUpdating
  DWORD inUpdate;                        // 34,472
  DWORD reserved34476;
  WORD pageState;                        // 34,480
  BYTE reserved34482[6];
  OEMDEV defaultOEMDEV;                  // 34,488: filled by Sheet_GetDefaultOEMDEV
  OEMDEV savedOEMDEV;                    // 42,152: save area of the popup dialogs
  DWORD contextFlag;                     // 49,816: always 0
  DWORD changedFlag;                     // 49,820
  DWORD preferencesOrPrinter;            // 49,824: 1 for modes 2 and 3
  DWORD pageTrack[2];                    // 49,828
  BYTE pageStateTail[162];               // 49,836
  UIWorkArea work;                       // 49,998
  BYTE reserved124586[2];
  BidiInitResult bidi;                   // 124,588: `BidiInitResult`
  DevOption defaultDevOption;            // 125,332: filled by Sheet_LoadDefaultDevOption
  DWORD reserved126836;
  DWORD selfSlot2;                       // 126,840
  DWORD reserved126844;
};

// The document plug-in context as the host lays it out.
struct DocPluginContextImage {
  BYTE formFlag;                         // 0: non-zero
  BYTE kind;                             // 1: kPluginKindDocument
  BYTE reserved2[14];
  DWORD oemCuipParamSlot;                // 16: DocPluginNative::oemCuipParam
  DWORD driverUiSlot;                    // 20: DocPluginNative::driverUi
  DWORD oemUipsParamSlot;                // 24: DocPluginNative::oemUipsParam
  DWORD reserved28;
  OEMDEV defaultOEMDEV;                  // 32
  OEMDEV savedOEMDEV;                    // 7,696
  BYTE reserved15360[172];
  DWORD contextFlag;                     // 15,532
  DWORD changedFlag;                     // 15,536
  BYTE reserved15540[12];
  DevOption devOption;                   // 15,552
  UIWorkArea work;                       // 17,056
  BidiInitResult bidi;                   // 91,644
  DevOption defaultDevOption;            // 92,388
  DWORD reserved93892;
  OEMDEV backupOEMDEV;                   // 93,896
  DWORD inUpdate;                        // 101,560
};

// The printer plug-in context as the host lays it out. What it does not hold
// itself comes from its inner document plug-in context.
struct PrinterPluginContextImage {
  BYTE formFlag;                         // 0: non-zero
  BYTE kind;                             // 1: kPluginKindPrinter
  WORD reserved2;
  DWORD hPrinter;                        // 4: handle value
  DevOption devOption;                   // 8
  BYTE reserved1512[1504];
  DWORD contextFlag;                     // 3,016
  DWORD changedFlag;                     // 3,020
  DWORD reserved3024;
  char devUserName[kDevUserNameBytes];   // 3,028: ANSI
  BYTE reserved3109[39];
  UIWorkArea work;                       // 3,148
  BYTE reserved77736[744];
  DWORD innerSlot;                       // 78,480: PrinterPluginNative::inner
  DWORD reserved78484;
  OEMDEV oemdev;                         // 78,488: the printer context's own copy
  OEMDEV backupOEMDEV;                   // 86,152
  DWORD inUpdate;                        // 93,816
};

#pragma pack(pop)

// The real pointers behind a UIWorkArea's slots. Blocks are owned as the
// field notes of UIWorkArea say (the sheet list cache frees the lists, the
// printer-interface library the device buffers and the session).
struct UIWorkAreaNative {
  void* pFormList;
  void* pSelFormFront;
  void* pSelFormBack;
  BYTE* pSharedWmks;          // 30 watermark records
  BYTE* pUserWmks;            // 20 watermark records
  BYTE* pWmkOrder;            // 50 order rows of 100 bytes
  void* pWmkDrawCache;
  void* pFontFaces;           // FontFaceList
  CustomPaperData* pCustomPaperSave;
  void* pEasySetList;
  void* pPaperSizeList;
  void* pOutPaperSizeList;
  BYTE* pUserProfileLists[3];
  void* pEditProfileLists[3];
  void* pDeviceProfileLists[3];
  InterSheetList* pInterSheetLists[10];
  void* pCbListTip;
  WNDPROC pfnScrollPrevProcs[kScrollSubclassRows];
  void* pMyTab;               // starts with the tag "VLMT" while My Tab runs a page's handlers
  BYTE* pDevHeaderFooter;
  BYTE* pDevOverlay;
  BYTE* pDevOverlaySort;
  void* pDeviceSession;       // QapiComRecord
  void* pMyTabHelpIds;
  RECT* pMyTabGroupRects[7];
  PopupContext PopupContextRecord;
  // The page procedures' own state of this sheet (tooltips, latches, flags, the
  // constraint engine's state): made by the first page or popup that opens,
  // freed by the last that goes away (sheetui/pagekit).
  void* pPageKit;
  // The device lists of the Stamp page's editors as this sheet's printer
  // reported them (header/footer settings, registered copy-protect strings):
  // one GlobalAlloc block made on first use, freed with the sheet.
  void* pStampLists;
  // Which of the two form lists pFormList holds: decided by the model when the
  // list is made, so the free never depends on the model still being loaded.
  bool bFormListIsHost;
  // The settings chose a stored watermark that the watermark check refuses,
  // or one no list holds any more (deleted, or its list cut short): the
  // sheet switched the watermark off when it loaded its lists, and the
  // Stamp page tells the user so once.
  bool bWmkChosenDamaged;
  bool bWmkChosenGone;
  // The sheet's OK holds the stores (its store transaction) from the first
  // page's apply to the last's. A page whose store write fails meanwhile
  // leaves its message here: the OK shows it once it has let go of them, so
  // that no one waits on them while the user reads.
  bool bApplyHoldsStores;
  WCHAR szApplyStoreFault[512];
};

struct PropSheetData;

struct PropSheetNative {
  PropSheetData* self;
  FullDMode* working;         // &image.working
  FullDMode* reference;       // &image.reference
  HANDLE heap;
  HANDLE treeHeap;
  void* treeTables;           // the printer-interface library's pools
  HMODULE dialogResLib;       // VLMDRVXS while the sheet holds it
  DLGPROC pageProcs[kSheetMaxPages];
  struct PageUi {
    HPROPSHEETPAGE hPage;
    COMPROPSHEETUI ui;
    DLGPAGE dlgPage;
  } pageUi[kSheetMaxPages];
  PFNCOMPROPSHEET pfnComPropSheet;
  HANDLE hComPropSheet;
  UIWorkAreaNative work;
  // The pages made so far (the apply reaches only these), and the OK's one
  // store transaction (a StoreTransaction): open from the first page's apply
  // to the last's.
  HWND pageWindows[kSheetMaxPages];
  void* applyStore;
  // The OK's stores were made in that transaction: its result only hands
  // the record back.
  BOOL okStored;
  const DOCUMENTPROPERTYHEADER* documentHeader;  // of a document sheet, for its OK
};

struct PropSheetData : PropSheetDataImage {
  PropSheetNative native;  // from byte 126,848
};

struct DocPluginNative {
  OEMCUIPPARAM* oemCuipParam;
  IPrintOemDriverUI* driverUi;
  OEMUIPSPARAM* oemUipsParam;
  UIWorkAreaNative work;
};

struct DocPluginContext : DocPluginContextImage {
  DocPluginNative native;
};

struct PrinterPluginNative {
  DocPluginContext* inner;
  UIWorkAreaNative work;
};

struct PrinterPluginContext : PrinterPluginContextImage {
  PrinterPluginNative native;
};

// The working OEMDEV of a sheet context of any form (`context` is the lParam
// of a page context), or null for none or a plug-in context of an unknown
// kind. The one place outside the sheet accessors that tells the forms apart:
// the model library reaches the settings of the dialogs it serves through it.
inline OEMDEV* SheetContextOEMDEV(const void* context) {
  if (!context) return nullptr;
  const BYTE* bytes = static_cast<const BYTE*>(context);
  if (bytes[0] == 0) {
    FullDMode* working = static_cast<const PropSheetData*>(context)->native.working;
    return working ? &working->oemdev : nullptr;
  }
  if (bytes[1] == kPluginKindDocument) {
    const OEMUIPSPARAM* param = static_cast<const DocPluginContext*>(context)->native.oemUipsParam;
    return param ? static_cast<OEMDEV*>(param->pOEMDM) : nullptr;
  }
  if (bytes[1] == kPluginKindPrinter)
    return &const_cast<PrinterPluginContext*>(static_cast<const PrinterPluginContext*>(context))->oemdev;
  return nullptr;
}

// ---- layout checks ---------------------------------------------------------------------------

static_assert(sizeof(BidiInitResult) == kBidiInitResultSize);
static_assert(offsetof(BidiInitResult, devOptionHead) == 264);
static_assert(sizeof(PrinterViewOverride) == 5 && sizeof(PaperViewOverride) == 9);
static_assert(sizeof(ScrollSubclassRow) == 12);
static_assert(sizeof(SheetPageRecord) == 116);

static_assert(sizeof(UIWorkArea) == kUIWorkAreaSize);
static_assert(std::is_standard_layout_v<UIWorkArea> && std::is_trivially_copyable_v<UIWorkArea>);
static_assert(offsetof(UIWorkArea, crCustom) == 44);
static_assert(offsetof(UIWorkArea, szDeviceHost) == 176);
static_assert(offsetof(UIWorkArea, CustomPaperData) == 316);
static_assert(offsetof(UIWorkArea, nExcelJobCtrl) == 1369);
static_assert(offsetof(UIWorkArea, uUiFlags) == 1690);
static_assert(offsetof(UIWorkArea, bMyTabEnabled) == 3392);
static_assert(offsetof(UIWorkArea, bMyTabOnly) == 3396);
static_assert(offsetof(UIWorkArea, nDevHeaderFooterSize) == 7880);
static_assert(offsetof(UIWorkArea, pDevHeaderFooterSlot) == 7884);
static_assert(offsetof(UIWorkArea, nDevOverlaySize) == 7896);
static_assert(offsetof(UIWorkArea, pDevOverlaySlot) == 7900);
static_assert(offsetof(UIWorkArea, FixSetting) == 65920);
static_assert(offsetof(UIWorkArea, pDeviceSessionSlot) == 66380);
static_assert(offsetof(UIWorkArea, bUserAuthLoaded) == 66448);
static_assert(offsetof(UIWorkArea, szDevInfoPassEnc) == 66484);
static_assert(offsetof(UIWorkArea, nDevInfoPassEncLen) == 66558);
static_assert(offsetof(UIWorkArea, szDevInfoPass) == 66564);
static_assert(offsetof(UIWorkArea, byPopupContextSlot) == 66866);

static_assert(sizeof(PropSheetDataImage) == kPropSheetDataSize);
static_assert(std::is_standard_layout_v<PropSheetDataImage> && std::is_trivially_copyable_v<PropSheetDataImage>);
static_assert(offsetof(PropSheetDataImage, selfSlot) == 4);
static_assert(offsetof(PropSheetDataImage, size) == 8);
static_assert(offsetof(PropSheetDataImage, pageCount) == 12);
static_assert(offsetof(PropSheetDataImage, pages) == 16);
static_assert(offsetof(PropSheetDataImage, treeExtras) == 2336);
static_assert(offsetof(PropSheetDataImage, helpFileName) == 2368);
static_assert(offsetof(PropSheetDataImage, changeFlags) == 2888);
static_assert(offsetof(PropSheetDataImage, hPrinter) == 2896);
static_assert(offsetof(PropSheetDataImage, printerName) == 2900);
static_assert(offsetof(PropSheetDataImage, helpFilePath) == 4980);
static_assert(offsetof(PropSheetDataImage, permission) == 5500);
static_assert(offsetof(PropSheetDataImage, documentModeFlags) == 5504);
static_assert(offsetof(PropSheetDataImage, mode) == 5508);
static_assert(offsetof(PropSheetDataImage, workingSlot) == 5512);
static_assert(offsetof(PropSheetDataImage, constructed) == 5520);
static_assert(offsetof(PropSheetDataImage, reference) == 5536);
static_assert(offsetof(PropSheetDataImage, working) == 15224);
static_assert(offsetof(PropSheetDataImage, pageUiSlots) == 24912);
static_assert(offsetof(PropSheetDataImage, pfnComPropSheetSlot) == 26672);
static_assert(offsetof(PropSheetDataImage, hComPropSheet) == 26676);
static_assert(offsetof(PropSheetDataImage, inUpdate) == 34472);
static_assert(offsetof(PropSheetDataImage, pageState) == 34480);
static_assert(offsetof(PropSheetDataImage, defaultOEMDEV) == 34488);
static_assert(offsetof(PropSheetDataImage, savedOEMDEV) == 42152);
static_assert(offsetof(PropSheetDataImage, contextFlag) == 49816);
static_assert(offsetof(PropSheetDataImage, preferencesOrPrinter) == 49824);
static_assert(offsetof(PropSheetDataImage, pageStateTail) == 49836);
static_assert(offsetof(PropSheetDataImage, work) == 49998);
static_assert(offsetof(PropSheetDataImage, work) + offsetof(UIWorkArea, nExcelJobCtrl) == 51367);
static_assert(offsetof(PropSheetDataImage, work) + offsetof(UIWorkArea, bMyTabEnabled) == 53390);
static_assert(offsetof(PropSheetDataImage, work) + offsetof(UIWorkArea, pDeviceSessionSlot) == 116378);
static_assert(offsetof(PropSheetDataImage, work) + offsetof(UIWorkArea, szDevInfoPassEnc) == 116482);
static_assert(offsetof(PropSheetDataImage, bidi) == 124588);
static_assert(offsetof(PropSheetDataImage, defaultDevOption) == 125332);
static_assert(offsetof(PropSheetDataImage, selfSlot2) == 126840);
static_assert(sizeof(PropSheetData) == kPropSheetDataSize + sizeof(PropSheetNative));  // native part at 126,848

static_assert(sizeof(DocPluginContextImage) == kDocPluginContextSize);
static_assert(offsetof(DocPluginContextImage, oemCuipParamSlot) == 16);
static_assert(offsetof(DocPluginContextImage, driverUiSlot) == 20);
static_assert(offsetof(DocPluginContextImage, oemUipsParamSlot) == 24);
static_assert(offsetof(DocPluginContextImage, defaultOEMDEV) == 32);
static_assert(offsetof(DocPluginContextImage, savedOEMDEV) == 7696);
static_assert(offsetof(DocPluginContextImage, contextFlag) == 15532);
static_assert(offsetof(DocPluginContextImage, changedFlag) == 15536);
static_assert(offsetof(DocPluginContextImage, devOption) == 15552);
static_assert(offsetof(DocPluginContextImage, work) == 17056);
static_assert(offsetof(DocPluginContextImage, bidi) == 91644);
static_assert(offsetof(DocPluginContextImage, defaultDevOption) == 92388);
static_assert(offsetof(DocPluginContextImage, backupOEMDEV) == 93896);
static_assert(offsetof(DocPluginContextImage, inUpdate) == 101560);

static_assert(sizeof(PrinterPluginContextImage) == kPrinterPluginContextSize);
static_assert(offsetof(PrinterPluginContextImage, hPrinter) == 4);
static_assert(offsetof(PrinterPluginContextImage, devOption) == 8);
static_assert(offsetof(PrinterPluginContextImage, contextFlag) == 3016);
static_assert(offsetof(PrinterPluginContextImage, changedFlag) == 3020);
static_assert(offsetof(PrinterPluginContextImage, devUserName) == 3028);
static_assert(offsetof(PrinterPluginContextImage, work) == 3148);
static_assert(offsetof(PrinterPluginContextImage, innerSlot) == 78480);
static_assert(offsetof(PrinterPluginContextImage, oemdev) == 78488);
static_assert(offsetof(PrinterPluginContextImage, backupOEMDEV) == 86152);
static_assert(offsetof(PrinterPluginContextImage, inUpdate) == 93816);
