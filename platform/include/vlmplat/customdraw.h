// Custom drawing of the common controls (NM_CUSTOMDRAW): a list view in
// report view and a push button without BS_OWNERDRAW tell their parent each
// stage of a paint. The parent's answer (for a dialog, its DWLP_MSGRESULT)
// says what the control still draws and which later stages it wants to hear
// of; a list view's cell takes the colours the parent leaves in its record.
// The records have their 64-bit layout (Windows' field order).
#pragma once

#include <cstddef>

#include "commctrl.h"

#define NM_CUSTOMDRAW (NM_FIRST - 12)

#define CDDS_PREPAINT 0x00000001
#define CDDS_POSTPAINT 0x00000002
#define CDDS_PREERASE 0x00000003
#define CDDS_POSTERASE 0x00000004
#define CDDS_ITEM 0x00010000
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000

#define CDRF_DODEFAULT 0x00000000
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_DOERASE 0x00000008
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDRF_NOTIFYPOSTERASE 0x00000040
#define CDRF_SKIPPOSTPAINT 0x00000100

#define CDIS_SELECTED 0x0001
#define CDIS_GRAYED 0x0002
#define CDIS_DISABLED 0x0004
#define CDIS_CHECKED 0x0008
#define CDIS_FOCUS 0x0010
#define CDIS_DEFAULT 0x0020
#define CDIS_HOT 0x0040
#define CDIS_MARKED 0x0080
#define CDIS_INDETERMINATE 0x0100
#define CDIS_SHOWKEYBOARDCUES 0x0200

struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;  // CDDS_*
  HDC hdc;
  RECT rc;               // the paint, the row or the cell the stage is about
  DWORD_PTR dwItemSpec;  // a list view's row
  UINT uItemState;       // CDIS_*
  LPARAM lItemlParam;    // a list view row's data
};
typedef NMCUSTOMDRAW* LPNMCUSTOMDRAW;
static_assert(sizeof(NMCUSTOMDRAW) == 80 && offsetof(NMCUSTOMDRAW, dwDrawStage) == 24 &&
              offsetof(NMCUSTOMDRAW, rc) == 40 && offsetof(NMCUSTOMDRAW, uItemState) == 64 &&
              offsetof(NMCUSTOMDRAW, lItemlParam) == 72);

// A list view's record: a cell's text and background colours (CLR_DEFAULT
// the view's own; a background of CLR_NONE leaves the cell unfilled) and the
// sub-item a CDDS_SUBITEM stage is about.
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iSubItem;
  DWORD dwItemType;
  COLORREF clrFace;
  int iIconEffect;
  int iIconPhase;
  int iPartId;
  int iStateId;
  RECT rcText;
  UINT uAlign;
};
typedef NMLVCUSTOMDRAW* LPNMLVCUSTOMDRAW;
static_assert(sizeof(NMLVCUSTOMDRAW) == 136 && offsetof(NMLVCUSTOMDRAW, clrText) == 80 &&
              offsetof(NMLVCUSTOMDRAW, iSubItem) == 88 && offsetof(NMLVCUSTOMDRAW, rcText) == 116);
