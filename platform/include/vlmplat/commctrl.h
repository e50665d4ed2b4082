// The common controls: tooltips, trackbars, up-down controls, progress
// bars, tab controls, list views, animation controls and image lists, and
// the property sheets built on them. InitCommonControls(Ex) registers the
// classes (user.h); a window of a class not yet registered cannot be made.
// Records with pointers have their 64-bit layout (Windows' field order).
#pragma once

#include "winuser.h"
#include "wingdi.h"

// Flags OR together to choose which families of classes InitCommonControlsEx registers.
// ICC_WIN95_CLASSES is the union of the eight single bits above it (0x01 up to 0x80 gives 0xFF),
// so the date, extended combo and rebar families have to be asked for by their own bits.
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400

// Class names are u"" literals, which are UTF-16 on every compiler; an L"" literal follows the
// compiler's wchar_t and may be 32 bits wide.
#define TOOLTIPS_CLASSW u"tooltips_class32"
#define TRACKBAR_CLASSW u"msctls_trackbar32"
#define UPDOWN_CLASSW u"msctls_updown32"
#define PROGRESS_CLASSW u"msctls_progress32"
#define WC_TABCONTROLW u"SysTabControl32"
#define WC_LISTVIEWW u"SysListView32"
#define WC_HEADERW u"SysHeader32"
#define ANIMATE_CLASSW u"SysAnimate32"

// Notification codes shared by the controls.
#define NM_FIRST 0U
// Notification codes count down from an unsigned base, so they wrap: NM_CLICK is 0U - 2 =
// 0xFFFFFFFE. They match the unsigned code field of NMHDR directly; comparing them with a wider
// signed value would fail. Each control has its own base (TTN_FIRST, LVN_FIRST and so on), which
// keeps its codes apart from these shared ones.
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

// ---- image lists -----------------------------------------------------------------------------------
struct IMAGELIST_;
// A pointer to a struct that is only declared here, so callers can hold and pass the handle but
// not look inside, and the compiler rejects a different handle type in its place.
typedef IMAGELIST_* HIMAGELIST;
// Creation flags join one colour depth with the optional mask bit. The depth constants from
// ILC_COLOR4 to ILC_COLOR32 equal their bits per pixel, so 32 bits with a mask is 0x20 | 0x01 =
// 0x21. Two depths must not be ORed: 8 | 16 gives 24, a different valid depth.
#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_SELECTED 0x00000004
// Both special colours have a nonzero top byte, which RGB() leaves zero, so neither can be
// mistaken for a real colour. Compare the whole value before splitting it into channels, or
// CLR_NONE reads as white.
#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L
// cx and cy are the size of every picture in the list, while initial and grow only concern
// capacity; a new list holds no pictures yet. The caller owns the list and ends it with
// ImageList_Destroy.
VLMPLAT_API HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
VLMPLAT_API BOOL ImageList_Destroy(HIMAGELIST list);
// Adds the bitmap's pictures (its width cut into cx-wide images); returns the
// first new index or -1.
VLMPLAT_API int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The pixels equal to `mask` become transparent.
VLMPLAT_API int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
// Under the Win32 contract an index of -1 appends the icon instead of replacing a picture, and the
// result is the index used, or -1 on failure.
VLMPLAT_API int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
// Removing a picture moves the later ones down by one, so indices stored in items must be
// adjusted. An index of -1 removes them all in Win32.
VLMPLAT_API BOOL ImageList_Remove(HIMAGELIST list, int index);
VLMPLAT_API int ImageList_GetImageCount(HIMAGELIST list);
VLMPLAT_API BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
VLMPLAT_API COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour);
VLMPLAT_API BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);

// ---- tooltips ----------------------------------------------------------------------------------------
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_BALLOON 0x40
// Changes the meaning of TOOLINFOW::uId: with this flag it holds a window handle and the tool is
// that whole window; without it, it is a number chosen by the caller and rect bounds the tool.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
#define TTF_PARSELINKS 0x1000
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3
// A marker, not an address: all bits are set, so code must compare against it before reading the
// text. It asks for the text on demand through TTN_GETDISPINFOW.
#define LPSTR_TEXTCALLBACKW ((LPWSTR)(LONG_PTR)-1)
// cbSize must be set before the record is passed, since it tells how many of the trailing fields
// exist. A tool is identified by hwnd and uId together, so messages that look up or delete one
// need both exactly as they were added.
struct TOOLINFOW {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPWSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
};
typedef TOOLINFOW TTTOOLINFOW;
typedef TOOLINFOW* LPTOOLINFOW;
// Sizes of the shorter, older layouts, found as the offset of the first field they lack. In the
// 64-bit layout lParam starts at 56 and lpReserved at 64, against 72 for the whole record.
// Inserting or reordering fields would change these values and break callers that pass them in
// cbSize.
#define TTTOOLINFOW_V1_SIZE offsetof(TOOLINFOW, lParam)
#define TTTOOLINFOW_V2_SIZE offsetof(TOOLINFOW, lpReserved)
// Messages from WM_USER up have meaning only within one window class. WM_USER + 1 is TTM_ACTIVATE
// here, TBM_GETRANGEMIN for a trackbar and PBM_SETRANGE for a progress bar, so sending one to the
// wrong window is not detected but does something else.
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATE (WM_USER + 29)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_NEWTOOLRECTW (WM_USER + 52)
#define TTM_GETTOOLINFOW (WM_USER + 53)
#define TTM_SETTOOLINFOW (WM_USER + 54)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#define TTM_ENUMTOOLSW (WM_USER + 58)
#define TTM_GETCURRENTTOOLW (WM_USER + 59)
#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
// hdr comes first so that the NMHDR pointer in WM_NOTIFY's lParam can be cast to this record once
// the code is checked. The handler can copy up to 79 characters and a terminator into szText, or
// point lpszText at longer text that outlives the call.
struct NMTTDISPINFOW {
  NMHDR hdr;
  LPWSTR lpszText;
  WCHAR szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
// The platform's own view of a tooltip for tests and pictures: whether its
// tip shows, for which tool (hwnd, uId) and with what text.
struct VLM_TOOLTIP_STATE {
  BOOL shown;
  BOOL tracking;
  HWND toolWindow;
  UINT_PTR toolId;
  POINT trackPosition;
  WCHAR text[256];
};
VLMPLAT_API BOOL VlmGetTooltipState(HWND tooltip, VLM_TOOLTIP_STATE* state);

// ---- trackbars -----------------------------------------------------------------------------------------
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
// Zero is the absence of TBS_VERT, so it cannot be tested with &; check that TBS_VERT is clear
// instead.
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_NOTHUMB 0x0080
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
// Win32 packs both limits into lParam, minimum in the low word and maximum in the high word, which
// confines them to 16 bits. TBM_SETRANGEMIN and TBM_SETRANGEMAX each carry one full value and suit
// larger ranges.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_GETCHANNELRECT (WM_USER + 26)
#define TBM_GETTHUMBRECT (WM_USER + 25)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_GETNUMTICS (WM_USER + 16)
// These arrive in the low word of wParam with WM_HSCROLL or WM_VSCROLL. Only TB_THUMBPOSITION and
// TB_THUMBTRACK carry the position in the high word; for the others ask with TBM_GETPOS.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---- up-down controls -------------------------------------------------------------------------------------
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
// The limits are symmetric, -32767 to 32767, to fit the 16-bit halves in which UDM_SETRANGE and
// UDM_SETPOS pass their values. The messages ending in 32 take full integers.
#define UD_MAXVAL 0x7FFF
#define UD_MINVAL (-UD_MAXVAL)
// The upper limit goes in the low word of lParam and the lower limit in the high word, the reverse
// of TBM_SETRANGE and PBM_SETRANGE. An upper limit below the lower one is allowed and makes the up
// arrow decrease the position.
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)
// Sent with UDN_DELTAPOS before the position changes: iPos is still the old position and iDelta
// the proposed step. The handler may alter iDelta, or return nonzero to refuse the change.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
// One acceleration step: after the arrow has been held for nSec seconds, each move is nInc.
// UDM_SETACCEL takes an array of these, ordered by rising nSec.
struct UDACCEL {
  UINT nSec;
  UINT nInc;
};

// ---- progress bars -------------------------------------------------------------------------------------------
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
// Carries two 16-bit limits in lParam, minimum in the low word. PBM_SETRANGE32 passes the minimum
// in wParam and the maximum in lParam, so ranges above 65535 need it.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)  // lParam: the bar's colour, CLR_DEFAULT the system's; returns the old one
struct PBRANGE {
  int iLow;
  int iHigh;
};

// ---- tab controls -------------------------------------------------------------------------------------------------
#define TCS_BUTTONS 0x0100
#define TCS_MULTILINE 0x0200
#define TCS_FIXEDWIDTH 0x0400
#define TCS_TOOLTIPS 0x4000
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010
// mask says which fields count: on a set, unmarked fields are ignored, and on a get they are not
// filled. For a text query the caller supplies the pszText buffer and gives its size in characters
// in cchTextMax.
struct TCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
typedef TCITEMW* LPTCITEMW;
#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
// Selecting a tab by message sends neither TCN_SELCHANGING nor TCN_SELCHANGE in Win32, so the
// caller must switch the shown page itself.
#define TCM_SETCURSEL (TCM_FIRST + 12)
// Converts in either direction: wParam TRUE turns a wanted display area into the window rectangle
// around it, FALSE turns a window rectangle into the area left for the page.
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_GETTOOLTIPS (TCM_FIRST + 45)
#define TCM_SETTOOLTIPS (TCM_FIRST + 46)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)
#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
// Comes before the selection moves, and returning TRUE keeps the old tab; TCN_SELCHANGE comes
// after, when TCM_GETCURSEL already gives the new one.
#define TCN_SELCHANGING (TCN_FIRST - 2)

// ---- list views ---------------------------------------------------------------------------------------------------------
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The view type is a two-bit number, not a set of flags. Compare (style & LVS_TYPEMASK) ==
// LVS_REPORT; testing style & LVS_REPORT alone would also accept LVS_LIST, since 3 contains bit 1.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_OWNERDRAWFIXED 0x0400
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSCROLL 0x2000
#define LVS_NOSORTHEADER 0x8000
// Extended list view styles are set with LVM_SETEXTENDEDLISTVIEWSTYLE, not in the window's
// extended style, where the same bits mean other things.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2
#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIF_INDENT 0x0010
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
// Bits 12 to 15 of the state hold a one-based state image index, and zero means no image. With
// LVS_EX_CHECKBOXES index 1 is unchecked and 2 checked, so a checked row has state 0x2000, and
// 0x2000 >> 12 gives 2.
#define LVIS_STATEIMAGEMASK 0xF000
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008
// iItem is the row and iSubItem the column, with 0 for the item itself. mask selects the valid
// fields and stateMask the bits of state to read or change, so a selection can be changed without
// touching the focus or check mark.
struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
  int iGroupId;
  UINT cColumns;
  UINT* puColumns;
  int* piColFmt;
  int iGroup;
};
typedef LVITEMW* LPLVITEMW;
struct LVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
  int cxMin;
  int cxDefault;
  int cxIdeal;
};
struct LVFINDINFOW {
  UINT flags;
  LPCWSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
};
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
// The search starts after the index in wParam and leaves that item out. Begin with -1 and pass
// each result back in to walk the selected rows; -1 as the result ends the walk.
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
// The rows' text background: CLR_DEFAULT until set (the view's background shows).
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SORTITEMS (LVM_FIRST + 48)  // wParam: passed on to the comparison; lParam: PFNLVCOMPARE
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
// Compares two items by their item data (lParam); the third argument is LVM_SORTITEMS's wParam.
typedef int (CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_FINDITEMW (LVM_FIRST + 83)
#define LVM_GETSTRINGWIDTHW (LVM_FIRST + 87)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_KEYDOWN (LVN_FIRST - 55)
// LVN_KEYDOWN: the key pressed in the view, before the view moves on it.
#pragma pack(push, 1)
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  // With one-byte packing flags follows the two-byte key at once: NMHDR takes 24 bytes, so wVKey
  // is at 24, flags at 26 and the record is 30 bytes. Normal alignment would put flags at 28.
  // Because the field is misaligned, copy its value rather than taking its address.
  UINT flags;
};
#pragma pack(pop)

// ---- header controls ----------------------------------------------------------------------------------------------------------
// The column titles of a report list view (LVM_GETHEADER) or a control of its own.
#define ODT_LISTVIEW 102
#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HIDDEN 0x0008
#define HDI_WIDTH 0x0001
// Same bit as HDI_WIDTH because both refer to the one field cxy, read as a width in a horizontal
// header.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008
#define HDI_IMAGE 0x0020
#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
// Alignment is a two-bit value within fmt. Clear these bits before setting another alignment, or
// right (1) left in place and ORed with centre (2) gives 3, which is neither.
#define HDF_JUSTIFYMASK 0x0003
#define HDF_IMAGE 0x0800            // iImage of the header's image list beside the title
#define HDF_BITMAP_ON_RIGHT 0x1000  // the image after the title instead of before it
#define HDF_STRING 0x4000
#define HDSIL_NORMAL 0
struct HDITEMW {
  UINT mask;
  int cxy;
  LPWSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
  UINT type;
  void* pvFilter;
  UINT state;
};
// Both pointers belong to the caller of HDM_LAYOUT: prc gives the space available, and the header
// fills pwpos with the position it wants and reduces prc to what remains below it.
struct HDLAYOUT {
  RECT* prc;
  WINDOWPOS* pwpos;
};
struct NMHEADERW {
  NMHDR hdr;
  int iItem;
  int iButton;
  HDITEMW* pitem;
};
#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_SETIMAGELIST (HDM_FIRST + 8)  // wParam HDSIL_NORMAL; returns the previous list
#define HDM_GETIMAGELIST (HDM_FIRST + 9)
#define HDM_INSERTITEMW (HDM_FIRST + 10)
#define HDM_GETITEMW (HDM_FIRST + 11)
#define HDM_SETITEMW (HDM_FIRST + 12)
#define HDM_GETBITMAPMARGIN (HDM_FIRST + 21)
#define HDN_FIRST (0U - 300U)
#define HDN_ITEMCHANGEDW (HDN_FIRST - 21)
#define HDN_ITEMCLICKW (HDN_FIRST - 22)

// ---- animation -------------------------------------------------------------------------------------------------------------
// Uncompressed AVI clips ('DIB ' frames of 8, 24 or 32 bits) from a module's
// "AVI" resources (by id) or from a file; frames advance on the virtual clock.
#define ACS_CENTER 0x0001
#define ACS_TRANSPARENT 0x0002
#define ACS_AUTOPLAY 0x0004
#define ACS_TIMER 0x0008
#define ACM_OPENW (WM_USER + 103)
// In Win32 wParam is the repeat count, -1 meaning without end, and lParam packs the first frame in
// the low word and the last in the high word, where -1 means the clip's end.
#define ACM_PLAY (WM_USER + 101)
#define ACM_STOP (WM_USER + 102)
#define ACM_ISPLAYING (WM_USER + 104)
#define ACN_START 1
#define ACN_STOP 2
// The frame on show and the number of frames of the open clip (0 when none).
VLMPLAT_API BOOL VlmGetAnimationState(HWND animation, int* frame, int* frames);

// ---- property sheets ----------------------------------------------------------------------------------------------------------
struct _PSP;
typedef _PSP* HPROPSHEETPAGE;
// Declared ahead of its definition because the callback type below takes a pointer to it, while
// the record in turn holds such a callback.
struct PROPSHEETPAGEW;
typedef UINT (*LPFNPSPCALLBACKW)(HWND, UINT, PROPSHEETPAGEW*);
typedef int (*PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);
#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400
#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2
// dwFlags decides how the record is read. PSP_DLGINDIRECT selects pResource over pszTemplate,
// PSP_USEHICON selects hIcon and PSP_USEICONID pszIcon; title, callback and reference count also
// count only with their PSP_USE flags. Setting a field without its flag has no effect, and a wrong
// flag makes a union member be read as the other type.
struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCWSTR pszTemplate;
    const DLGTEMPLATE* pResource;
  };
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
  HANDLE hActCtx;
};
typedef PROPSHEETPAGEW* LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;
// The layout that ends before the header titles: 72 bytes in the 64-bit layout, against 96 for the
// whole record.
#define PROPSHEETPAGEW_V1_SIZE offsetof(PROPSHEETPAGEW, pszHeaderTitle)
#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_USECALLBACK 0x00000100
#define PSH_NOCONTEXTHELP 0x02000000
#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2
// PSH_PROPSHEETPAGE says that ppsp points to an array of page records; without it phpage is an
// array of handles from CreatePropertySheetPageW. Either way nPages is the array's length.
// PSH_USEPSTARTPAGE likewise chooses pStartPage over the zero-based nStartPage.
struct PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;
  UINT nPages;
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;
  };
  union {
    LPCPROPSHEETPAGEW ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
};
typedef PROPSHEETHEADERW* LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;
// Equal to the full size because the record here ends with pfnCallback; appending a field would
// change it, and it would then need an offsetof like the page's.
#define PROPSHEETHEADERW_V1_SIZE sizeof(PROPSHEETHEADERW)
struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};
typedef PSHNOTIFY* LPPSHNOTIFY;
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
// A page gives these answers through DWLP_MSGRESULT and returns TRUE, since a dialog procedure's
// own return value only tells whether the message was handled. PSNRET_INVALID on PSN_APPLY keeps
// the sheet open.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETTITLEW (WM_USER + 120)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_GETTABCONTROL (WM_USER + 116)
// For a modeless sheet a null result means that OK or Cancel has ended it, which is the owner's
// cue to call DestroyWindow.
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_INDEXTOPAGE (WM_USER + 126)
#define PSM_PAGETOINDEX (WM_USER + 122)
#define PSM_HWNDTOINDEX (WM_USER + 129)
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6
#define ID_PSRESTARTWINDOWS 0x2
// Contains the restart bit: 0x2 | 0x1 = 3. Compare results for equality, because a test for bit 2
// also matches a reboot, and PropertySheetW's failure value -1 has every bit set.
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)
#define ID_APPLY_NOW 0x3021
#define IDD_PROPSHEET_TAB 0x3020
VLMPLAT_API HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
// For pages never handed to a sheet. Once a page has been passed to PropertySheetW or added to a
// sheet, the sheet destroys it, and a second call would free it twice.
VLMPLAT_API BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Modal: the pages' OK gives 1 (or ID_PSRESTARTWINDOWS / ID_PSREBOOTSYSTEM
// when a page asked), Cancel 0 unless Apply was pressed before (then 1),
// -1 when the sheet cannot be made. Modeless (PSH_MODELESS): the sheet's window.
VLMPLAT_API INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);
