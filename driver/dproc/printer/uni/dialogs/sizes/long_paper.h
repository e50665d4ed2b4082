// The question both paper size dialogs ask of a paper as long as a long
// paper but narrower or wider than long papers may be: take the width limit?
#pragma once

#include <vlmplat/windows.h>

namespace sizedlg {

struct LongPaperAnswer {
  bool asked = false;     // the size called for the question
  bool accepted = false;  // the user took the limit
  bool below = false;     // the width was below the narrowest long paper
  LONG limit = 0;         // the width limit, 0.1 mm
};
// Width and length in 0.1 mm; asks only on a model with long papers.
LongPaperAnswer AskLongPaperWidth(HWND dialog, LONG width, LONG length);

}  // namespace sizedlg
