// The page-dependent settings of one page and the entry that places a block of
// recorded bytes in a page store. Both leave the rendering core through a
// private escape, so this is their only declaration.
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>

struct PageStore;

#pragma pack(push, 1)
// A snapshot of the page-dependent OEMDEV fields: 520 bytes, fixed offsets.
struct PageSettings {
  SHORT nPaperSize;          // 0
  SHORT sizPaperCx;          // 2
  SHORT sizPaperCy;          // 4
  SHORT nOutPaperSize;       // 6
  SHORT sizOutPaperCx;       // 8
  SHORT sizOutPaperCy;       // 10
  SHORT nMediaType;          // 12
  SHORT nDefaultSource;      // 14
  BYTE nOrientation;         // 16: 1 portrait, 2 landscape
  BYTE nBookletOrder;        // 17: where the page's booklet opens (a byte the printer-interface library never reads)
  SHORT nScale;              // 18
  BYTE nBinding;             // 20
  BYTE bBinding;             // 21
  SHORT nBindingUp;          // 22
  SHORT nBindingDown;        // 24
  BYTE bNup;                 // 26
  BYTE nNup;                 // 27
  BYTE nDuplex;              // 28
  BYTE bRotate180;           // 29
  BYTE nPageLayout;          // 30
  BYTE bPageBorder;          // 31
  BYTE bImgShift;            // 32
  BYTE reserved33;
  SHORT nFrontImgShiftX;     // 34
  SHORT nFrontImgShiftY;     // 36
  SHORT nBackImgShiftX;      // 38
  SHORT nBackImgShiftY;      // 40
  BYTE bWmk;                 // 42
  BYTE reserved43;
  SHORT wWmkListPos;         // 44
  BYTE WmkInfo[449];         // 46: the current watermark record (`WmkInfo`, a WatermarkRecord)
  BYTE bHeadFooter;          // 495
  BYTE bNumbering;           // 496
  BYTE nNumberingType;       // 497
  BYTE nNumberingDensity;    // 498
  BYTE nNumberingColor;      // 499
  BYTE nNumberingMode;       // 500
  BYTE reserved501;
  SHORT nNumberingStartNum;  // 502
  BYTE bDateStamp;           // 504
  BYTE nDateStampType;       // 505
  BYTE nDateStampMode;       // 506
  BYTE bPageStamp;           // 507
  BYTE nPageStampMode;       // 508
  BYTE reserved509;
  SHORT nPageStampStartPage; // 510
  SHORT nPageStampStartNum;  // 512
  BYTE bJobStarted;          // 514: job-started flag at capture
  BYTE byTabPaperMark;       // 515: 255 none, 1 needs "TABPROC", 0 needs "TABPROCPOST"
  float fPaintedFraction;    // 516: 0.0 to 1.0
};
#pragma pack(pop)
static_assert(sizeof(PageSettings) == 520);
static_assert(offsetof(PageSettings, nOrientation) == 16);
static_assert(offsetof(PageSettings, nBookletOrder) == 17);
static_assert(offsetof(PageSettings, nDuplex) == 28);
static_assert(offsetof(PageSettings, WmkInfo) == 46);
static_assert(offsetof(PageSettings, bHeadFooter) == 495);
static_assert(offsetof(PageSettings, nNumberingStartNum) == 502);
static_assert(offsetof(PageSettings, nPageStampStartNum) == 512);
static_assert(offsetof(PageSettings, byTabPaperMark) == 515);
static_assert(offsetof(PageSettings, fPaintedFraction) == 516);

// One entry of the block list or the page list. It holds a pointer, so on a
// 64-bit build it is 544 bytes: kind 0, page number 4, store 8 (8 bytes),
// start 16, length 20, settings 24 (painted fraction at 540). Readers use this
// declaration, never numeric offsets.
struct StoredPage {
  DWORD kind;        // block list: 1 head, 2 tail; page list: page number in the job, 0 blank placeholder
  DWORD pageNumber;  // document page number when the entry was made
  PageStore* store;  // the store that holds the bytes
  DWORD start;       // offset of the bytes in that store
  DWORD length;      // their length
  PageSettings settings;
};
