// The controls of a pictured window as the tools write them beside the
// picture (NAME.controls, tools/common/window_controls.h): read back for
// tests of what a user is shown.
#pragma once

#include <vlmplat/windows.h>

#include <string>
#include <utility>
#include <vector>

namespace vlmtest {

struct ShownControl {
  int id = 0;
  std::u16string className;
  DWORD style = 0;
  bool shown = false, enabled = false;
  RECT rect{};
  std::u16string text;
  // The texts it holds besides its own, in order: ("tab", title), ("column",
  // title) and ("item", text) for list items and list view cells row by row.
  std::vector<std::pair<std::string, std::u16string>> items;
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
