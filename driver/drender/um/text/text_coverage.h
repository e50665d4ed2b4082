// Which UTF-16 codes the printer's Japanese device fonts print: the code page
// 932 repertoire of the SHIFTJIS glyph set (ASCII, half-width katakana and
// every two-byte character outside the user-defined rows).
#pragma once

#include <vlmplat/wintypes.h>

// 1 when the SHIFTJIS device fonts cover the code, else 0. Allocates nothing
// and asks no system service: text output calls it for every code of a run.
BOOL Text_IsDoubleByteCovered(WORD code);
