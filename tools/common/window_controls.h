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
// "\t", a line feed "\n" and a carriage return "\r" (a drop-down list's text
// is its choice; a password edit's text is its mask characters, as it shows
// it). A control's line is followed by one line for each further
// thing it shows, STATE being "selected" or "unselected":
//
//   ID<TAB>+check<TAB>CHECK             a check box's or radio button's mark:
//                                       "checked", "unchecked" or
//                                       "indeterminate"
//   ID<TAB>+position<TAB>POS<TAB>MIN<TAB>MAX
//                                       a trackbar's thumb and its range
//   ID<TAB>+tab<TAB>TEXT<TAB>STATE      a title of a tab control (the chosen
//                                       tab selected)
//   ID<TAB>+column<TAB>TEXT             a column title of a list view
//   ID<TAB>+item<TAB>TEXT<TAB>STATE     an item of a list or combo box that
//                                       keeps its strings (a combo box's
//                                       choice selected)
//   ID<TAB>+row<TAB>IMAGE<TAB>INDENT<TAB>CELL...<TAB>STATE
//                                       a row of a list view: the index of its
//                                       image (-1 for none), its indent, then
//                                       one cell per column (one cell when the
//                                       view has no columns)
//
// Texts of these lines are escaped as TEXT above.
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
