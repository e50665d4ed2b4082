// The exports of the font resource library VLMDRVXF.DLL: the device font
// list, built by InitXLFontData and freed by TermXLFontData. One
// function-pointer type per export; VLMDRVXF compiles the declarations below
// against its definitions, and every caller binds through these types.
#pragma once

#include <vlmplat/windows.h>

#include "exports/bind_export.h"

namespace vlmdrvxf {

using PFN_DllMain = BOOL (*)(HINSTANCE module, DWORD reason, LPVOID reserved);
// Non-zero when the list was built (mode 0: the form the driver uses).
using PFN_InitXLFontData = BOOL (*)(DWORD mode);
using PFN_GetXLFontCount = WORD (*)();
// 1 with the font's number, name (at most min(size, 64) bytes) and kind for an
// index below the count; 0 and nothing written otherwise.
using PFN_GetXLFontData = BOOL (*)(WORD index, SHORT* number, WCHAR* name, WORD size, SHORT* kind);
using PFN_TermXLFontData = void (*)();

#define VLMDRVXF_EXPORTS(X) X(DllMain) X(InitXLFontData) X(GetXLFontCount) X(GetXLFontData) X(TermXLFontData)

VLMDRVXF_EXPORTS(VLM_EXPORT_NAME)

}  // namespace vlmdrvxf

#ifdef VLMDRVXF_EXPORTING
#define VLMDRVXF_DECLARE(name) VLM_DECLARE_EXPORT(vlmdrvxf, name)
VLMDRVXF_EXPORTS(VLMDRVXF_DECLARE)
#undef VLMDRVXF_DECLARE
#endif
