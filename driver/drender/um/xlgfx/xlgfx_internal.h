// Small helpers the operator files share.
#pragma once

#include <vlmplat/windows.h>

#include "xlgfx/xlgfx.h"

// The bytes to the job's output in one call.
BOOL Out(XLGfx* g, const BYTE* bytes, DWORD count);

inline WORD ClampU16(LONG v) { return v < 0 ? WORD(0) : v > 0xFFFF ? WORD(0xFFFF) : static_cast<WORD>(v); }
inline SHORT ClampS16(LONG v) { return v < -32768 ? SHORT(-32768) : v > 32767 ? SHORT(32767) : static_cast<SHORT>(v); }

inline BYTE* Put16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  return p + 2;
}
inline BYTE* Put32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
  return p + 4;
}

// Embedded data framing: FB and one byte below 256 bytes, else FA and four bytes.
BOOL FrameData(XLGfx* g, DWORD count);
