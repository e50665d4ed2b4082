// Per-user registry, printer and system queries of the sheets.
#pragma once

#include <vlmplat/windows.h>

struct OEMDEV;

// 1 only when printer data "DefaultOEMDEV" of `printer` reads with exactly
// 7,664 bytes; the value is then copied into `out` when it is given.
BOOL ReadDefaultOEMDEV(HANDLE printer, OEMDEV* out);
