// The controls of a pictured window as the tools write them beside the
// picture (NAME.controls, tools/common/window_controls.h): read back for
// tests of what a user is shown.
#pragma once

#include <vlmplat/windows.h>

#include <string>
#include <utility>
#include <vector>

namespace vlmtest {

// A text a control holds besides its own: a tab title ("tab"), a column
// title ("column"), an item of a list or combo box ("item"); tabs and items
// say whether they are selected.
struct ShownItem {
  std::string kind;
  std::u16string text;
  bool selected = false;
};

// A row of a list view: its image (-1 for none), indent, cells and selection.
struct ShownRow {
  int image = -1, indent = 0;
  std::vector<std::u16string> cells;
  bool selected = false;
};

struct ShownControl {
  int id = 0;
  std::u16string className;
  DWORD style = 0;
  bool shown = false, enabled = false;
  RECT rect{};
  std::u16string text;
  // A check box's or radio button's mark: "checked", "unchecked" or
  // "indeterminate"; empty for other controls.
  std::string check;
  // A trackbar's thumb and range.
  bool hasPosition = false;
  LONG position = 0, rangeMin = 0, rangeMax = 0;
  std::vector<ShownItem> items;  // in order
  std::vector<ShownRow> rows;    // of a list view, in order
};

struct ShownWindow {
  std::string file;  // the .controls file it was read from
  std::u16string className, caption;
  std::vector<ShownControl> controls;  // in the window system's order
};

// False, with what is wrong, for a file that is missing or not in the format.
bool ReadShownWindow(const std::string& path, ShownWindow* out, std::string* error);

// Every NAME.controls of a folder, by file name.
std::vector<ShownWindow> ReadShownWindows(const std::string& folder, std::string* error);

// Whether the control draws its text with '&' marking a mnemonic: a text
// static without SS_NOPREFIX, or a button that is not owner-drawn.
bool ShowsMnemonic(const std::u16string& className, DWORD style);

// The letter after the first single '&' (lower case), 0 when none: "&&" is
// an ampersand.
char16_t MnemonicOf(const std::u16string& text);

}  // namespace vlmtest
