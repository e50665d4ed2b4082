// What a picture shows, as text: every control on show in a window, with
// its text and state, so that a test reads what the user reads.
#pragma once

#include <vlmplat/windows.h>

#include <string>

// The shown controls of `window` and of the dialogs inside it, in their
// order, one line each (tab-separated): the control's id, its class, its
// text, then its state ("checked", "disabled", a trackbar's position and
// range). A list box adds a line per item ("item N", "selected"), a list view
// a line of its column titles and a line per row ("row N", its image and
// indent, then each column's text). UTF-8, LF line ends.
std::string ControlTexts(HWND window);
