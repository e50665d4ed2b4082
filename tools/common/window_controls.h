// The controls of a window as its picture shows them, in words: what a test
// reads instead of pixels (which texts the user sees, which are greyed).
//
// Beside a picture NAME.png the tools write NAME.controls, UTF-8, one line
// for the window and one for each window inside it, in the window system's
// order (each child before its own children, siblings in tab order):
//
//   window<TAB>CLASS<TAB>TEXT                   the captured window itself
//   ID<TAB>CLASS<TAB>STYLE<TAB>SHOWN<TAB>ENABLED<TAB>L,T,R,B<TAB>TEXT
//
// ID is the control id (signed), STYLE the window style in hexadecimal,
// SHOWN "shown" when the control and every window between it and the
// captured window are visible ("hidden" otherwise), ENABLED "enabled" or "disabled" (the control's own
// state, as it is drawn), L,T,R,B its rectangle in pixels from the captured
// window's top left corner, TEXT its window text with "\" written "\\", a tab
// "\t", a line feed "\n" and a carriage return "\r". A control's line is
// followed by one line for each further text it shows:
//
//   ID<TAB>+tab<TAB>TEXT       a title of a tab control
//   ID<TAB>+column<TAB>TEXT    a column title of a list view
//   ID<TAB>+item<TAB>TEXT      an item of a list or combo box that keeps its
//                              strings, a cell of a list view (row by row)
#pragma once

#include <vlmplat/windows.h>

#include <string>

namespace toolio {

// The description of `window` and its controls in the format above.
std::string DescribeWindowControls(HWND window);

// Writes the description beside the picture `picturePath` (its ".png"
// replaced by ".controls", else ".controls" appended). False with a message.
bool WriteWindowControls(HWND window, const std::string& picturePath, std::string* error);
bool WriteWindowControls(HWND window, const std::u16string& picturePath, std::string* error);

}  // namespace toolio
