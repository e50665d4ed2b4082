// The rendering core's device record: one per printer device context, handed
// back by the graphics engine to every hook as the DHPDEV.
//
// 64-bit layout. The record has two parts:
//  - the byte image, bytes 0-35,855, laid out at the offsets of the 32-bit
//    record. The printer-interface library receives exactly these bytes
//    (private escape 0x10001) and reads them at fixed offsets: the job
//    FullDMode at 8 (job OEMDEV at 232), the job id at 14,936, the page
//    extent at 15,044/15,048, the page counter at 16,480, the cell counter at
//    27,724, the stored-page count at 27,940, the sheet-side counter at
//    27,960, the last job id at 27,996. The size word at 4 stays 35,856: it
//    is the size of the image, and the validation of every hook checks it.
//    Slots that held a pointer in the 32-bit record are kept as reserved
//    zero words (the image never carries an address out of the library);
//    slots that held an engine or spooler handle hold the handle's value,
//    which the platform keeps within 32 bits.
//  - the native part behind it (CoreNative, from byte 35,856, 8-aligned):
//    the pointers of the in-process state (self, FullDMode, buffers, lists,
//    tables, the output writer and the job-control state).
// Code reads fields by name through this declaration only.
//
// Names: the record is ours and its fields lowerCamel. The font services and
// the escapes name a few of its fields; those names, and where each is kept
// (a name of theirs kept as it stands is the one exception to lowerCamel):
//   InWatermark, FontMemoryLimit      as named (image)
//   JobDevMode                        job (the FullDMode itself; CoreNative::fullDMode points at it)
//   FontModule                        hFontModule
//   DeviceFontInfo                    deviceFontCount, fontCaps, fontMemory
//   DeviceFontTable                   CoreNative::deviceFontTable
//   HorzResolution (dots per inch)    resoH (OEMDEV nResoH), and the stream's XLWriter::resX
//   DownloadFonts, DownloadFontCount, DownloadFontNext, CurrentDownloadFont,
//   CurrentDownloadGlyphs             CoreNative::font.table (DownloadedFontTable), as named
//   FontMemoryUsed, LastFontKey, LastFontName, CharBlockOpen
//                                     CoreNative::font (XLFont), as named
// The handles of the spooler and the graphics engine keep Windows' names:
// hPrinter, hDev, hPalette, hSurface (and hFontModule).
// printableWidthDots and printableHeightDots (27,712) are the printable area
// in dots that GDIINFO reports, not a resolution.
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "output/outbuf.h"
#include "pagestore/stored_page.h"
#include "records/core_copy.h"
#include "records/fulldmode.h"
#include "pdev/images.h"
#include "xlgfx/xlfont.h"
#include "xlgfx/xlgfx.h"

struct DeviceDescription;
struct DeviceOptionRow;
struct PjlTemplateSet;
struct JobControl;   // owned by job control (jobctl.h)
struct ColorSettingCmd;
struct CipherKeys;

inline constexpr WORD kCorePDEVTag = 0x8940;
inline constexpr DWORD kCorePDEVSize = 35856;  // size of the byte image

// Job state bits (word at 22,900).
inline constexpr DWORD kJobSessionOpen = 0x1;
inline constexpr DWORD kJobPageOpen = 0x2;
// 0x4 and 0x8: kJobReachedSpooler and kJobWriteFailed (output/outbuf.h).
inline constexpr DWORD kJobPageEnded = 0x10;

// The page geometry record (ten s32).
enum GeometryEntry {
  kGeoPaperW, kGeoPaperL, kGeoPrintW, kGeoPrintL, kGeoPaperWDots, kGeoPaperLDots,
  kGeoPrintWDots, kGeoPrintLDots, kGeoLeftDots, kGeoTopDots, kGeoCount
};

// Band layout record (six u32).
struct BandLayout {
  DWORD firstTry;     // bands wanted first (1)
  DWORD maximum;      // bands wanted at most (1; never above 128)
  DWORD alignX;       // 4
  DWORD alignY;       // 1
  DWORD mode;         // 17 portrait, 18 / 34 landscape; bit value 1 = horizontal bands
  DWORD flags;        // 0
};
static_assert(sizeof(BandLayout) == 24);

// One band of the band table (twelve u32).
struct BandEntry {
  DWORD left, top, alignedWidth, alignedHeight, width, height, rowBytes, flags;
  DWORD reserved[4];
};
static_assert(sizeof(BandEntry) == 48);

inline constexpr DWORD kMaxBands = 128;

// The clip of the drawing calls (hooks/clip.cpp): what was sent last, so an
// unchanged clip is not sent again.
struct CoreClipState {
  ULONG lastId;           // CLIPOBJ iUniq of the last clip; 0 none
  BYTE lastComplexity[4]; // iDComplexity, iFComplexity, iMode, fjOptions; [0] 0xFF none
  RECTL lastBounds;       // bounds of the last DC_RECT clip
  BOOL pageClipSent;      // the page clip is in force since the last clip change
  // The last complex clip path sent: its subpaths as enumerated (per record
  // the flags, the point count and the points), and their byte size.
  BYTE* path;
  DWORD pathBytes;
  DWORD subpathCount;
  // The binding margin and image shift of a page placed without imposition,
  // in the page's own units: the printable-area clip leaves out what the
  // shift moved past the sheet's printable area.
  LONG pageShiftX, pageShiftY;
};

struct StoredWatermarks;  // watermark/watermark_lists.h

// In-process state of a device record (see the layout note at the top).
struct CoreNative {
  struct CorePDEV* self;          // 32-bit slot 15,440
  FullDMode* fullDMode;           // 32-bit slot 9,696: &record->job
  const DeviceDescription* desc;  // the model record this context holds a reference on
  const DeviceOptionRow* deviceOptions;

  // Work block of the surface (buffers 7-10) and the output writer on buffer 10.
  BYTE* workBlock;
  BYTE* halftoneA;     // buffer 7
  BYTE* halftoneB;     // buffer 8
  BYTE* buffer9;
  BYTE* outputBlock;   // buffer 10: the first 1,024 bytes reserved, data from 1,024
  OutBuffer out;
  // The error of the document's failed spooler write (0 while its writes
  // reach the spooler): from then on the page, document and drawing hooks
  // fail with it, as the job can no longer print. Kept across the writer's
  // surface and DrvResetPDEV, cleared at the document's end.
  DWORD outputError;

  // Device-font summary block list (32-bit slot 15,404).
  void* fontBlocks;
  // Device-font table built by the font services (32-bit slot 29,540).
  void* deviceFontTable;

  // The stored watermark lists of the printer and the job's user, read once
  // per context (intake/watermarks.cpp).
  StoredWatermarks* watermarks;

  // Painted-area list of the page (page coordinates); `paintedShort` when a
  // rectangle was lost for want of memory (the page cannot be measured).
  RECT* paintedRects;
  DWORD paintedCount;
  DWORD paintedCapacity;
  BOOL paintedShort;

  // PJL templates of this context (none when the template file is missing).
  PjlTemplateSet* pjlTemplates;
  // Colour-setting command table of the model ("ColorSettingCommand"; none
  // when the model has none).
  ColorSettingCmd* colorSettings;
  // The driver folder's cipher keys, read once per device context for the
  // password fields of the PJL header (none when the key file is unusable).
  CipherKeys* cipherKeys;

  // Job and page control's own state (created and freed through jobctl.h).
  JobControl* job;

  // The PCL XL graphics and font operators of the job, bound to the job's
  // writer by job control (jobctl.cpp): when its state is made, at each job
  // start and at DrvResetPDEV.
  XLGfx gfx;
  XLFont font;
  CoreClipState clip;
  // The last brush realised (DrvRealizeBrush, Gfx_SelectBrush).
  BrushCache brushCache;
  // Private escapes (hooks/escapes.cpp): the per-record secret that admits
  // the escapes reading or replacing settings and credentials, whether it
  // was handed out, whether it was drawn at all (without randomness it admits
  // nothing), and the blocks the escapes keep (inter-sheet list, start-of-job
  // notice).
  BYTE escapeSecret[16];
  BYTE escapeSecretIssued;
  BYTE escapeSecretDrawn;
  BYTE* interSheetList;
  BYTE* jobNotice;
  // A separator page is being drawn: page decorations keep off it.
  BYTE drawingSeparator;
  // The sheet count noted when the current copy set began, and the sheets
  // output since then (the end separator page shows them).
  DWORD separatorSheetMark;
  DWORD separatorSheets;
};

#pragma pack(push, 1)
struct CorePDEVImage {
  WORD tag;                       // 0: 0x8940
  WORD reserved2;
  DWORD size;                     // 4: 35,856
  FullDMode job;                  // 8: the job's settings record
  DWORD fullDModeSlot;            // 9,696: pointer slot (CoreNative::fullDMode)
  DWORD orientation;              // 9,700: nOrientation (1 portrait, 2 landscape)
  LONG resoH, resoV, resoHV;      // 9,704
  DWORD paletteKind;              // 9,716: always 0
  BYTE palette[1024];             // 9,720
  DWORD paletteKind2;             // 10,744
  BYTE palette2[1024];            // 10,748: second palette; the halftone header follows
  BYTE halftoneHeader[132];       // 11,772: first 132 bytes of the job DevDMode
  BYTE devDModeTail[24];          // 11,904: last 24 bytes of the job DevDMode
  DWORD zeroAfterCopies;          // 11,928: 0
  BYTE reserved11932[768];
  DWORD copyCount;                // 12,700
  DWORD outCapacity;              // 12,704: 512
  DWORD captureMode;              // 12,708: 2
  DWORD paletteMode;              // 12,712: 2 (PAL_RGB)
  DWORD featureBits;              // 12,716: 73
  DWORD bandOptions;              // 12,720: 0x2002
  DWORD gfxCaps;                  // 12,724: 0x73FF3
  DWORD enableConstant;          // 12,728: 1
  DWORD optionalBufferSizes[5];   // 12,732
  BYTE reserved12752[104];
  WCHAR printerName[260];         // 12,856
  WCHAR logicalAddress[260];      // 13,376
  WCHAR documentName[260];        // 13,896
  WCHAR reservedText[260];        // 14,416
  DWORD jobId;                    // 14,936
  LONG geometry[kGeoCount];       // 14,940
  LONG geometryBand[kGeoCount];   // 14,980: gives the band surface its size
  LONG geometryGdi[kGeoCount];    // 15,020: GDIINFO; 15,044/15,048 read by VLMDRVXC
  LONG geometry2[4];              // 15,060
  BandLayout bandLayout;          // 15,076
  BYTE reserved15100[16];
  LOGFONTW fontDefault;           // 15,116
  LOGFONTW fontAnsiVar;           // 15,208
  LOGFONTW fontAnsiFix;           // 15,300
  DWORD deviceFontCount;          // 15,392: cFonts
  DWORD fontCaps;                 // 15,396
  DWORD fontMemory;               // 15,400
  DWORD fontBlocksSlot;           // 15,404: pointer slot (CoreNative::fontBlocks)
  DWORD fontBlockCount;           // 15,408
  DWORD fontMemoryLess8;          // 15,412
  DWORD hPrinter;                 // 15,416: handle value
  DWORD hDev;                     // 15,420
  DWORD hPalette;                 // 15,424
  DWORD hSurface;                 // 15,428
  DWORD hFontModule;              // 15,432
  DWORD reserved15436;
  DWORD selfSlot;                 // 15,440: pointer slot (CoreNative::self)
  BYTE reserved15444[1028];
  DWORD orientation2;             // 16,472
  DWORD jobPageCounter;           // 16,476: pages started in the job
  DWORD pageCounter2;             // 16,480: pages since enable (read by VLMDRVXC)
  DWORD pageCounter3;             // 16,484
  DWORD pageRecord[15];           // 16,488
  BandEntry bands[kMaxBands + 1]; // 16,548
  DWORD bandCount;                // 22,740
  DWORD currentBand;              // 22,744
  LONG bandOriginX, bandOriginY;  // 22,748
  BYTE reserved22756[24];
  DWORD banding;                  // 22,780
  LONG resoCopy[3];               // 22,784
  DWORD copyCountAtEnable;        // 22,796
  BYTE workBufferSlots[100];      // 22,800: buffers live in CoreNative
  DWORD jobState;                 // 22,900
  BYTE outputSlots[52];           // 22,904: the writer lives in CoreNative
  BYTE surfaceValues[28];         // 22,956
  DWORD paletteKindInUse;         // 22,984: 3
  BYTE paletteInUse[1024];        // 22,988: the 64-byte threshold matrix for kind 3
  DWORD paletteKind2InUse;        // 24,012
  BYTE palette2InUse[1024];       // 24,016
  DevHalftoneInfo halftoneInUse;  // 25,040: the built-in halftone header
  COLORADJUSTMENT colorAdjustment;// 25,172
  BYTE reserved25196[1640];
  BYTE reserved26836[8];          // 26,836: the first byte enable leaves as it is
  BYTE stateCaches[300];          // 26,844: graphics-state, pattern and font caches
  PageSettings pageSettings;      // 27,144
  DWORD blankMarks;               // 27,664
  DWORD clipSubpathCount;         // 27,668
  DWORD clipPointsSlot;           // 27,672: pointer slot
  DWORD clipSizesSlot;            // 27,676: pointer slot
  DWORD InWatermark;              // 27,680: escape 0x20001, set while the printer-interface library draws the text watermark
  DWORD tabPaper;                 // 27,684
  DWORD pageHasMarks;             // 27,688
  DWORD downloadState;            // 27,692
  DWORD FontMemoryLimit;          // 27,696
  DWORD reserved27700;
  DWORD pageAreaX, pageAreaY;     // 27,704
  DWORD printableWidthDots, printableHeightDots;  // 27,712: GDIINFO ulHorzRes, ulVertRes (dots per inch: resoH, resoV)
  DWORD reserved27720;
  WORD cellCounter;               // 27,724 (read by VLMDRVXC)
  BYTE reserved27726[170];        // 27,726: job and N-up position (kept in CoreNative)
  LONG compressMode;              // 27,896
  LONG jpegSampling;              // 27,900
  LONG jpegQuality;               // 27,904
  DWORD jpegModule;               // 27,908: handle value
  BYTE reserved27912[24];
  DWORD pageListSlot;             // 27,936: pointer slot
  DWORD pageListCount;            // 27,940 (read by VLMDRVXC)
  BYTE reserved27944[16];
  DWORD sheetSideCounter;         // 27,960 (read by VLMDRVXC)
  WORD pageOriginX, pageOriginY;  // 27,964
  BYTE reserved27968[2];
  BYTE jobStarted;                // 27,970
  BYTE reserved27971[25];
  DWORD lastJobId;                // 27,996
  SHORT sheetOrientationSet;      // 28,000
  BYTE sheetOrientation;          // 28,002
  BYTE reserved28003[5];
  DWORD esc20004;                 // 28,008
  DWORD reserved28012;
  DWORD esc2000AListSlot;         // 28,016: pointer slot
  DWORD esc20011, esc20012, esc20013, esc20014;  // 28,020
  BYTE reserved28036[18];
  char jobIdentifier[27];         // 28,054
  BYTE reserved28081[7];
  DWORD suppress;                 // 28,088
  DWORD reserved28092;
  DWORD esc40001Handle;           // 28,096: -1 when none; closed at disable
  char date[9];                   // 28,100
  BYTE reserved28109[3];
  BYTE watermarkSlots[24];        // 28,112: lists live in CoreNative
  BYTE customPaperData[1002];     // 28,136
  BYTE reserved29138[2];
  WORD zeroAtEnable;              // 29,140: 0
  BYTE reserved29142[2];
  DWORD jobDeclined;              // 29,144
  BYTE reserved29148[316];
  BYTE copyProtect[12];           // 29,464
  WCHAR esc70001[7];              // 29,476
  BYTE reserved29490[2];
  DWORD noticeSlot;               // 29,492: pointer slot
  BYTE reserved29496[40];
  DWORD deviceFontTableCount;     // 29,536
  DWORD deviceFontTableSlot;      // 29,540: pointer slot
  BYTE reserved29544[888];
  WORD guard;                     // 30,432: 0x8940
  BYTE reserved30434[2];
  BYTE pjlState[944];             // 30,436: PJL state
  BYTE interimUI[4472];           // 31,380
  BYTE reserved35852[4];
};
#pragma pack(pop)

struct CorePDEV : CorePDEVImage {
  CoreNative native;  // from byte 35,856
};

// Enable zeroes the record from the printer name up to (not including) byte
// 26,836 before it fills the names, the geometry and the rest.
inline void Core_ZeroEnableArea(CorePDEVImage* p) {
  BYTE* from = reinterpret_cast<BYTE*>(&p->printerName);
  BYTE* to = reinterpret_cast<BYTE*>(&p->reserved26836);
  std::memset(from, 0, static_cast<size_t>(to - from));
}

static_assert(sizeof(CorePDEVImage) == kCorePDEVSize);
static_assert(std::is_standard_layout_v<CorePDEVImage> && std::is_trivially_copyable_v<CorePDEVImage>);
static_assert(offsetof(CorePDEVImage, size) == 4);
static_assert(kCorePDEVSize == kCoreCopySize);
static_assert(offsetof(CorePDEVImage, job) == CoreCopyOffsets::kJob);
static_assert(offsetof(CorePDEVImage, jobId) == CoreCopyOffsets::kJobId);
static_assert(offsetof(CorePDEVImage, geometryGdi) + 24 == CoreCopyOffsets::kPageWidth);
static_assert(offsetof(CorePDEVImage, pageCounter2) == CoreCopyOffsets::kPagesSinceEnable);
static_assert(offsetof(CorePDEVImage, cellCounter) == CoreCopyOffsets::kCellCounter);
static_assert(offsetof(CorePDEVImage, pageListCount) == CoreCopyOffsets::kStoredPages);
static_assert(offsetof(CorePDEVImage, sheetSideCounter) == CoreCopyOffsets::kSheetSideCounter);
static_assert(offsetof(CorePDEVImage, lastJobId) == CoreCopyOffsets::kLastJobId);
static_assert(offsetof(CorePDEVImage, jobIdentifier) == CoreCopyOffsets::kJobIdentifier);
static_assert(offsetof(CorePDEVImage, job) == 8);
static_assert(offsetof(CorePDEVImage, job) + offsetof(FullDMode, oemdev) == 232);
static_assert(offsetof(CorePDEVImage, job) + offsetof(FullDMode, signature) == 7896);
static_assert(offsetof(CorePDEVImage, job) + offsetof(FullDMode, devDMode) == 7912);
static_assert(offsetof(CorePDEVImage, job) + offsetof(FullDMode, devDMode) + offsetof(DevDMode, devOption) == 8044);
static_assert(offsetof(CorePDEVImage, fullDModeSlot) == 9696);
static_assert(offsetof(CorePDEVImage, orientation) == 9700);
static_assert(offsetof(CorePDEVImage, resoHV) == 9712);
static_assert(offsetof(CorePDEVImage, palette2) == 10748);
static_assert(offsetof(CorePDEVImage, halftoneInUse) == 25040);
static_assert(offsetof(CorePDEVImage, halftoneHeader) == 11772);
static_assert(offsetof(CorePDEVImage, devDModeTail) == 11904);
static_assert(offsetof(CorePDEVImage, copyCount) == 12700);
static_assert(offsetof(CorePDEVImage, enableConstant) == 12728);
static_assert(offsetof(CorePDEVImage, optionalBufferSizes) == 12732);
static_assert(offsetof(CorePDEVImage, printerName) == 12856);
static_assert(offsetof(CorePDEVImage, reserved26836) == 26836);
static_assert(offsetof(CorePDEVImage, stateCaches) == 26844);
static_assert(offsetof(CorePDEVImage, logicalAddress) == 13376);
static_assert(offsetof(CorePDEVImage, documentName) == 13896);
static_assert(offsetof(CorePDEVImage, jobId) == 14936);
static_assert(offsetof(CorePDEVImage, geometry) == 14940);
static_assert(offsetof(CorePDEVImage, geometryBand) == 14980);
static_assert(offsetof(CorePDEVImage, geometryGdi) + kGeoPrintWDots * 4 == 15044);
static_assert(offsetof(CorePDEVImage, geometryGdi) + kGeoPrintLDots * 4 == 15048);
static_assert(offsetof(CorePDEVImage, bandLayout) == 15076);
static_assert(offsetof(CorePDEVImage, fontDefault) == 15116);
static_assert(offsetof(CorePDEVImage, fontAnsiVar) == 15208);
static_assert(offsetof(CorePDEVImage, fontAnsiFix) == 15300);
static_assert(offsetof(CorePDEVImage, deviceFontCount) == 15392);
static_assert(offsetof(CorePDEVImage, fontMemoryLess8) == 15412);
static_assert(offsetof(CorePDEVImage, hPrinter) == 15416);
static_assert(offsetof(CorePDEVImage, hFontModule) == 15432);
static_assert(offsetof(CorePDEVImage, selfSlot) == 15440);
static_assert(offsetof(CorePDEVImage, orientation2) == 16472);
static_assert(offsetof(CorePDEVImage, pageCounter2) == 16480);
static_assert(offsetof(CorePDEVImage, pageRecord) == 16488);
static_assert(offsetof(CorePDEVImage, reserved22756) + 24 == 22780);
static_assert(offsetof(CorePDEVImage, banding) == 22780);
static_assert(offsetof(CorePDEVImage, copyCountAtEnable) == 22796);
static_assert(offsetof(CorePDEVImage, jobState) == 22900);
static_assert(offsetof(CorePDEVImage, surfaceValues) == 22956);
static_assert(offsetof(CorePDEVImage, paletteKindInUse) == 22984);
static_assert(offsetof(CorePDEVImage, paletteKind2InUse) == 24012);
static_assert(offsetof(CorePDEVImage, colorAdjustment) == 25172);
static_assert(offsetof(CorePDEVImage, stateCaches) == 26844);
static_assert(offsetof(CorePDEVImage, pageSettings) == 27144);
static_assert(offsetof(CorePDEVImage, blankMarks) == 27664);
static_assert(offsetof(CorePDEVImage, InWatermark) == 27680);
static_assert(offsetof(CorePDEVImage, pageHasMarks) == 27688);
static_assert(offsetof(CorePDEVImage, FontMemoryLimit) == 27696);
static_assert(offsetof(CorePDEVImage, printableWidthDots) == 27712);
static_assert(offsetof(CorePDEVImage, cellCounter) == 27724);
static_assert(offsetof(CorePDEVImage, compressMode) == 27896);
static_assert(offsetof(CorePDEVImage, jpegModule) == 27908);
static_assert(offsetof(CorePDEVImage, pageListSlot) == 27936);
static_assert(offsetof(CorePDEVImage, pageListCount) == 27940);
static_assert(offsetof(CorePDEVImage, sheetSideCounter) == 27960);
static_assert(offsetof(CorePDEVImage, pageOriginX) == 27964);
static_assert(offsetof(CorePDEVImage, jobStarted) == 27970);
static_assert(offsetof(CorePDEVImage, lastJobId) == 27996);
static_assert(offsetof(CorePDEVImage, sheetOrientationSet) == 28000);
static_assert(offsetof(CorePDEVImage, esc20004) == 28008);
static_assert(offsetof(CorePDEVImage, esc2000AListSlot) == 28016);
static_assert(offsetof(CorePDEVImage, esc20011) == 28020);
static_assert(offsetof(CorePDEVImage, jobIdentifier) == 28054);
static_assert(offsetof(CorePDEVImage, suppress) == 28088);
static_assert(offsetof(CorePDEVImage, esc40001Handle) == 28096);
static_assert(offsetof(CorePDEVImage, date) == 28100);
static_assert(offsetof(CorePDEVImage, customPaperData) == 28136);
static_assert(offsetof(CorePDEVImage, zeroAtEnable) == 29140);
static_assert(offsetof(CorePDEVImage, jobDeclined) == 29144);
static_assert(offsetof(CorePDEVImage, copyProtect) == 29464);
static_assert(offsetof(CorePDEVImage, esc70001) == 29476);
static_assert(offsetof(CorePDEVImage, noticeSlot) == 29492);
static_assert(offsetof(CorePDEVImage, deviceFontTableCount) == 29536);
static_assert(offsetof(CorePDEVImage, guard) == 30432);
static_assert(offsetof(CorePDEVImage, pjlState) == 30436);
static_assert(offsetof(CorePDEVImage, interimUI) == 31380);
static_assert(sizeof(CorePDEV) >= kCorePDEVSize + sizeof(CoreNative));

// ---- accessors --------------------------------------------------------------------------------

inline OEMDEV& CoreOemDev(CorePDEV* p) { return p->job.oemdev; }
inline DevOption& CoreDevOption(CorePDEV* p) { return p->job.devDMode.devOption; }

// Handle values kept in the image's 32-bit slots.
inline DWORD CoreHandleValue(const void* h) { return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(h)); }
template <typename H>
inline H CoreHandle(DWORD value) {
  // INVALID_HANDLE_VALUE keeps its meaning through the slot.
  if (value == 0xFFFFFFFFu) return reinterpret_cast<H>(static_cast<LONG_PTR>(-1));
  return reinterpret_cast<H>(static_cast<ULONG_PTR>(value));
}
inline HANDLE CorePrinter(const CorePDEV* p) { return CoreHandle<HANDLE>(p->hPrinter); }

// A failure deep inside a drawing or a page that leaves the job different from
// what the application drew (memory that ran out for a pattern, a watermark
// list, a recorded page): the document fails as after a failed spooler write,
// with `error`, from the next hook on (the first failure stays).
inline void Core_FailDocument(CorePDEV* p, DWORD error) {
  if (p->native.outputError == 0) p->native.outputError = error;
}

// 1 when `p` points at a live device record of this library: tags at 0 and
// 30,432 and the size word.
BOOL Core_IsValidPDEV(const void* p);
