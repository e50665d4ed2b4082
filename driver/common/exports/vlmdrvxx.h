// The exports of the rendering core VLMDRVXX.DLL: the graphics-engine hooks
// that QueryFunctionTblPtr hands out by engine index (each also exported by
// its name), and the library's other entry points. One function-pointer type
// per export; VLMDRVXX compiles the declarations below against its
// definitions, and every caller binds through these types.
#pragma once

#include <vlmplat/windows.h>

#include "exports/bind_export.h"

namespace vlmdrvxx {

using PFN_DrvDisableDriver = void (*)();
using PFN_DrvEnablePDEV = DHPDEV (*)(DEVMODEW* devmode, LPWSTR logicalAddress, ULONG patternCount, HSURF* patterns,
                                     ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                                     HDEV hdev, LPWSTR deviceName, HANDLE printer);
using PFN_DrvResetPDEV = BOOL (*)(DHPDEV oldDev, DHPDEV newDev);
using PFN_DrvCompletePDEV = void (*)(DHPDEV dhpdev, HDEV hdev);
using PFN_DrvDisablePDEV = void (*)(DHPDEV dhpdev);
using PFN_DrvEnableSurface = HSURF (*)(DHPDEV dhpdev);
using PFN_DrvDisableSurface = void (*)(DHPDEV dhpdev);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                               RECTL* targetRect, POINTL* sourceOrigin, POINTL* maskOrigin, BRUSHOBJ* brush,
                               POINTL* brushOrigin, ROP4 rop);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                   COLORADJUSTMENT* adjust, POINTL* halftoneOrigin, RECTL* targetRect,
                                   RECTL* sourceRect, POINTL* maskOrigin, ULONG mode);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                                 RECTL* targetRect, POINTL* sourceOrigin);
using PFN_DrvGradientFill = BOOL (*)(SURFOBJ* target, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices,
                                     ULONG vertexCount, PVOID mesh, ULONG meshCount, RECTL* bounds,
                                     POINTL* ditherOrigin, ULONG mode);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                      XLATEOBJ* xlate, COLORADJUSTMENT* adjust, POINTL* halftoneOrigin,
                                      RECTL* targetRect, RECTL* sourceRect, POINTL* maskOrigin, ULONG mode,
                                      BRUSHOBJ* brush, ROP4 rop);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ* target, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                                RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* brushOrigin, MIX mix);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV dhpdev, FONTOBJ* font);
using PFN_DrvRealizeBrush = ::PFN_DrvRealizeBrush;  // the engine's own type
using PFN_DrvPaint = BOOL (*)(SURFOBJ* target, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ* target, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                                 POINTL* brushOrigin, MIX mix, FLONG options);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ* target, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                                          BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill, POINTL* brushOrigin,
                                          MIX mix, FLONG options);
using PFN_DrvLineTo = BOOL (*)(SURFOBJ* target, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
                               RECTL* bounds, MIX mix);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ* target, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                                   BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* line, MIX mix);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* target, LPWSTR docName, DWORD jobId);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* target);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* target);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* target, FLONG flags);
using PFN_DrvStartBanding = BOOL (*)(SURFOBJ* target, POINTL* origin);
using PFN_DrvNextBand = BOOL (*)(SURFOBJ* target, POINTL* origin);
using PFN_DrvQueryFont = IFIMETRICS* (*)(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
using PFN_DrvQueryFontTree = PVOID (*)(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                                      PVOID output, ULONG size);
using PFN_DrvDestroyFont = void (*)(FONTOBJ* font);
using PFN_DrvQueryTrueTypeOutline = LONG (*)(DHPDEV dhpdev, FONTOBJ* font, HGLYPH glyph, BOOL metricsOnly,
                                             GLYPHDATA* data, ULONG size, TTPOLYGONHEADER* outline);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* target, ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize,
                                PVOID output);

// The private escapes (DrvEscape codes) by which the printer-interface
// library reads the device record and passes job data into it. Escapes that
// read or replace settings or credentials are guarded (see kEscGetSecret).
// Reading the record:
inline constexpr ULONG kEscCopyRecord = 0x10001;           // the record's byte image (records/core_copy.h)
inline constexpr ULONG kEscSheetOrientation = 0x10004;     // one byte: the printed sheet's orientation
inline constexpr ULONG kEscCopyRecordFirstPage = 0x10005;  // the image with the first page's settings
// Job values, each a 32-bit value unless said otherwise:
inline constexpr ULONG kEscUiDrawing = 0x20001;            // non-zero while the library draws on the page
inline constexpr ULONG kEscTabPaper = 0x20002;
inline constexpr ULONG kEscValue20004 = 0x20004;           // kept in the record; nothing reads it yet
inline constexpr ULONG kEscPageOrigin = 0x20009;           // two 16-bit values: x, y
inline constexpr ULONG kEscInterSheetList = 0x2000A;       // the inter-sheet list, head and entries
inline constexpr ULONG kEscTabMark = 0x2000D;              // a 32-bit value and a byte
inline constexpr ULONG kEscUserData = 0x2000F;             // the user data record
inline constexpr ULONG kEscTabMarkerWanted = 0x20011;      // with kEscTabMarkerReady: the tab-paper marker
inline constexpr ULONG kEscTabMarkerReady = 0x20012;
inline constexpr ULONG kEscTabPostPage = 0x20013;          // a tab sheet after the page
inline constexpr ULONG kEscTabPageCapture = 0x20014;       // the tab page is captured, not drawn in place
inline constexpr ULONG kEscUserAuth = 0x20015;             // the user authentication record (records/user_auth.h)
inline constexpr ULONG kEscSelectUserAuthentication = 0x20016;  // the "DevUserAuthentication" option index
// Drawing brackets and job state:
inline constexpr ULONG kEscWriteDefaultCTM = 0x30002;
inline constexpr ULONG kEscWriteClipToPage = 0x30003;
inline constexpr ULONG kEscBeginCapture = 0x30004;         // one byte
inline constexpr ULONG kEscEndCapture = 0x30005;           // one byte
inline constexpr ULONG kEscWriteTabPostPage = 0x30006;
inline constexpr ULONG kEscJobIdentifier = 0x30007;        // 27 bytes: the job identifier text
inline constexpr ULONG kEscNoOp30008 = 0x30008;            // accepted, nothing to do
inline constexpr ULONG kEscNoOp30009 = 0x30009;
inline constexpr ULONG kEscNoOp3000A = 0x3000A;
inline constexpr ULONG kEscForgetCursorAndPath = 0x3000B;
inline constexpr ULONG kEscResetPage = 0x3000C;
inline constexpr ULONG kEscRemoveFonts = 0x3000D;
inline constexpr ULONG kEscExtendLastPage = 0x3000E;
inline constexpr ULONG kEscNoOp3000F = 0x3000F;
inline constexpr ULONG kEscNoOp30010 = 0x30010;
inline constexpr ULONG kEscJobDate = 0x30011;              // 9 bytes: the job's date text
inline constexpr ULONG kEscBeginTabPage = 0x30012;
inline constexpr ULONG kEscEndTabPage = 0x30013;
inline constexpr ULONG kEscEmfSpoolAuthenticationOff = 0x30014;
inline constexpr ULONG kEscCopyProtect = 0x30015;          // an OEMDEV with the copy-protect settings
inline constexpr ULONG kEscWatermarkExchange = 0x30018;
inline constexpr ULONG kEscOutputMethodToBox = 0x30019;
inline constexpr ULONG kEscKeepNotice = 0x3001A;           // the job notice record
inline constexpr ULONG kEscFreeNotice = 0x3001B;
inline constexpr ULONG kEscApplyNotice = 0x3001C;
// The job's output suppressed, by reason, and each reason's flag read back
// (a 32-bit value):
inline constexpr ULONG kEscKeepHandle = 0x40001;           // an application's handle value, kept to read back
inline constexpr ULONG kEscSuppressPrintStart = 0x40002;   // the print-start authentication refused the job
inline constexpr ULONG kEscReadSuppressPrintStart = 0x40003;
inline constexpr ULONG kEscReplaceOemDev = 0x40004;        // the job's settings block replaced
inline constexpr ULONG kEscReplaceInterimUI = 0x40005;     // the middle-server login record (records/interim_ui.h)
inline constexpr ULONG kEscReplaceOemDev40010 = 0x40010;
inline constexpr ULONG kEscSuppress40011 = 0x40011;
inline constexpr ULONG kEscReadSuppress40012 = 0x40012;
inline constexpr ULONG kEscSuppress40016 = 0x40016;
inline constexpr ULONG kEscReadSuppress40017 = 0x40017;
inline constexpr ULONG kEscReplaceDevOption = 0x40020;     // the printer-wide DevOption replaced
inline constexpr ULONG kEscSuppressForm = 0x40030;         // the job's overlay form refused
inline constexpr ULONG kEscReadSuppressForm = 0x40031;
inline constexpr ULONG kEscSuppressNotice = 0x40032;       // the user declined the job notice
inline constexpr ULONG kEscReadSuppressNotice = 0x40033;
// Stored pages and the graphics state:
inline constexpr ULONG kEscStoredPage = 0x60001;           // in: a 16-bit page index; out: its 540-byte record
inline constexpr ULONG kEscDeclineJob = 0x60002;
inline constexpr ULONG kEscPushState = 0x60003;
inline constexpr ULONG kEscPopState = 0x60004;
inline constexpr ULONG kEscShortText = 0x70001;            // at most 7 UTF-16 units
// The installer escapes: the file and printer name fields of an 8,192-byte
// record in, the result code out; kEscInstallerErrorText the result's text.
inline constexpr ULONG kEscInstallerExport = 10000;
inline constexpr ULONG kEscInstallerImport = 10001;
inline constexpr ULONG kEscInstallerPersonalInfo = 10002;
inline constexpr ULONG kEscInstallerDefault = 10003;
inline constexpr ULONG kEscInstallerErrorText = 10004;

// Private escapes of the printer-interface library that guard the others:
// the first kEscGetSecret on a device context receives the context's
// 16-byte secret (cjOut >= 16), every later one answers 0. An escape that
// reads or replaces settings or credentials runs only inside kEscGuardedCall,
// whose input is a GuardedEscapeHead (the secret and the escape's code)
// followed by that escape's own input, and whose output is that escape's
// output. Secret and call are one escape, so no other thread's escape can
// come between them and be admitted in their place.
inline constexpr ULONG kEscGetSecret = 0x7F001;
inline constexpr ULONG kEscGuardedCall = 0x7F002;
inline constexpr ULONG kEscSecretSize = 16;
struct GuardedEscapeHead {
  BYTE secret[kEscSecretSize];
  DWORD code;
};
static_assert(sizeof(GuardedEscapeHead) == 20);
// Guarded: the job's settings block (cjOut >= sizeof(OEMDEV)) with its
// password fields as stored, still enciphered. The copies of the whole
// record carry none, so the library's own steps that hand the credentials on
// (print-start authentication, the job's kept authentication) read them here.
inline constexpr ULONG kEscCopyCredentials = 0x7F003;

// The library's other entry points.
using PFN_DllMain = BOOL (*)(HINSTANCE module, DWORD reason, LPVOID reserved);
// With a null table: the number of hooks. Otherwise copies them when `count`
// holds them all (else 0 with ERROR_BAD_DRIVER_LEVEL).
using PFN_QueryFunctionTblPtr = ULONG (*)(DRVFN* table, ULONG count);
using PFN_SetChildInfo = DWORD (*)(DWORD unused);

// The hooks, in the order of the library's hook table.
#define VLMDRVXX_HOOKS(X)                                                                                  \
  X(DrvDisableDriver) X(DrvEnablePDEV) X(DrvResetPDEV) X(DrvCompletePDEV) X(DrvDisablePDEV)                 \
  X(DrvEnableSurface) X(DrvDisableSurface) X(DrvBitBlt) X(DrvStretchBlt) X(DrvCopyBits) X(DrvGradientFill) \
  X(DrvStretchBltROP) X(DrvTextOut) X(DrvGetGlyphMode) X(DrvRealizeBrush) X(DrvPaint) X(DrvFillPath)        \
  X(DrvStrokeAndFillPath) X(DrvLineTo) X(DrvStrokePath) X(DrvStartDoc) X(DrvStartPage) X(DrvSendPage)       \
  X(DrvEndDoc) X(DrvStartBanding) X(DrvNextBand) X(DrvQueryFont) X(DrvQueryFontTree) X(DrvQueryFontData)   \
  X(DrvDestroyFont) X(DrvQueryTrueTypeOutline) X(DrvEscape)
#define VLMDRVXX_HOOK_COUNT 32
#define VLMDRVXX_OTHER_EXPORTS(X) X(DllMain) X(QueryFunctionTblPtr) X(SetChildInfo)

// A hook of the table: its engine index and, in its type, its function type.
// Also the hook's export name, so it can be bound by name too.
template <typename Pfn>
struct DdiHook : ExportName<Pfn> {
  ULONG index;
};

#define VLMDRVXX_HOOK_ENTRY(name) inline constexpr DdiHook<PFN_##name> k##name{{#name}, INDEX_##name};
VLMDRVXX_HOOKS(VLMDRVXX_HOOK_ENTRY)
#undef VLMDRVXX_HOOK_ENTRY
VLMDRVXX_OTHER_EXPORTS(VLM_EXPORT_NAME)

// The hook `hook` of a table that QueryFunctionTblPtr filled; null when the
// table lacks it.
template <typename Pfn>
Pfn FindHook(const DRVFN* table, ULONG count, DdiHook<Pfn> hook) {
  for (ULONG i = 0; i < count; ++i)
    if (table[i].iFunc == hook.index) return reinterpret_cast<Pfn>(reinterpret_cast<void*>(table[i].pfn));
  return nullptr;
}

}  // namespace vlmdrvxx

#ifdef VLMDRVXX_EXPORTING
#define VLMDRVXX_DECLARE(name) VLM_DECLARE_EXPORT(vlmdrvxx, name)
VLMDRVXX_HOOKS(VLMDRVXX_DECLARE)
VLMDRVXX_OTHER_EXPORTS(VLMDRVXX_DECLARE)
#undef VLMDRVXX_DECLARE
#endif
