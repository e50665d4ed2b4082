// Custom paper size ranges of the model: the smallest and largest width and
// length a custom paper may have (ordinary custom paper, long-length paper,
// large custom paper), and which kind a size belongs to. Lengths in 0.1 mm.
// The functions read the model record; they are never called without one.
#pragma once

#include <vlmplat/wintypes.h>

#include "model/device_description.h"
#include "model/device_options.h"

// A width and a length.
struct PaperExtent {
  LONG width;
  LONG length;
};

// The maximum length of the ordinary custom paper: 3556 when the installed
// option "OpA3Unit" holds "DisOpA3Unit" (needs `devOption` and the model's
// installed-option `table`; either may be none), else UserPaperLengthMax.
WORD GetMaxUserPaperLength(const DevOption* devOption, const DeviceOptionTable* table,
                           const DeviceDescription* desc);

// The range of the ordinary and the long-length custom paper, without the
// installed-option rule, clamped to the "UserPaper" row's outer limits.
// Either output may be none.
void GetModelCustomSizeRange(const DeviceDescription* desc, PaperExtent* minimum, PaperExtent* maximum);

// The range of the custom paper as the paper dialogs offer it; returns the
// clamped maximum length.
LONG GetUserPaperSizeRange(const DevOption* devOption, const DeviceOptionTable* table,
                           const DeviceDescription* desc, PaperExtent* minimum, PaperExtent* maximum);

// The widest range over every custom kind the model has (device capabilities,
// settings merge); returns the clamped maximum length.
LONG GetPaperExtentRange(const DevOption* devOption, const DeviceOptionTable* table,
                         const DeviceDescription* desc, PaperExtent* minimum, PaperExtent* maximum);

enum CustomPaperKind {
  CUSTOM_PAPER_INVALID = 0,
  CUSTOM_PAPER_ORDINARY = 1,
  CUSTOM_PAPER_LONG_LENGTH = 2,
  CUSTOM_PAPER_LARGE = 3,
};
// Which custom kind a size belongs to (bounds inclusive).
int ClassifyCustomPaperSize(const DeviceDescription* desc, LONG width, LONG length);

// Converts `length` bytes of code page 1252 text to UTF-8 in `out` (at most
// outSize - 1 bytes and a terminator). 0 when an argument is missing, memory
// runs out or nothing could be written; 1 otherwise (also for an empty text,
// which leaves the output as it was).
BOOL Cp1252ToUtf8(const char* text, int length, char* out, int outSize);
