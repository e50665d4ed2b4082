// Small helpers the operator files share.
#pragma once

#include <vlmplat/windows.h>

#include "xlgfx/xlgfx.h"

inline WORD ClampU16(LONG v) { return v < 0 ? WORD(0) : v > 0xFFFF ? WORD(0xFFFF) : static_cast<WORD>(v); }
inline SHORT ClampS16(LONG v) { return v < -32768 ? SHORT(-32768) : v > 32767 ? SHORT(32767) : static_cast<SHORT>(v); }
