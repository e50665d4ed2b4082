// The counted wait cursor.
#include "uikit/cliptest/cliptest.h"

WaitCursor::~WaitCursor() { WaitCursor_Destroy(this); }

void WaitCursor_Init(WaitCursor* object) {
  if (!object) return;
  object->count = 0;
  object->saved = nullptr;
  object->wait = LoadCursorW(nullptr, IDC_WAIT);
}

void WaitCursor_Add(WaitCursor* object, LONG n) {
  if (!object) return;
  object->count += n;
  if (object->count > 0) {
    HCURSOR previous = SetCursor(object->wait);
    if (n > 0 && object->count == 1) object->saved = previous;
    return;
  }
  object->count = 0;
  // Without a cursor from before there is nothing to bring back: showing
  // "no cursor" would hide the pointer.
  if (object->saved) SetCursor(object->saved);
}

void WaitCursor_Destroy(WaitCursor* object) {
  if (object && object->count > 0 && object->saved) SetCursor(object->saved);
}
