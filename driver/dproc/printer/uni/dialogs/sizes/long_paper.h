// What both paper size dialogs check of a size beyond its range: a model
// that feeds paper only the long way refuses a paper shorter than it is
// wide, and a paper as long as a long paper but narrower or wider than long
// papers may be calls for the question: take the width limit?
#pragma once

#include <vlmplat/windows.h>

namespace sizedlg {

struct LongPaperAnswer {
  bool asked = false;     // the size called for the question
  bool accepted = false;  // the user took the limit
  bool below = false;     // the width was below the narrowest long paper
  LONG limit = 0;         // the width limit, 0.1 mm
};
// True when the model refuses the size for being shorter than wide; the
// user has been told. Width and length in any one unit.
bool ShorterThanWideRefused(HWND dialog, LONG width, LONG length);

// Width and length in 0.1 mm; asks only on a model with long papers.
LongPaperAnswer AskLongPaperWidth(HWND dialog, LONG width, LONG length);

}  // namespace sizedlg
