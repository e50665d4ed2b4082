// A small host for the Stamp page's editor dialogs: a sheet of the sample (or
// a sibling) model on which a popup launcher runs modally while a list of
// user actions plays on the dialog at the top, one action per step.
#pragma once

#include <gtest/gtest.h>
#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sheetui/pagekit/tests/page_rig.h"

namespace popuptest {

// One user action on the dialog (`depth` 1 for the first popup).
using Action = std::function<void(HWND dialog, int depth)>;

class PopupHost {
 public:
  explicit PopupHost(const std::string& model = "", const char16_t* printer = u"Office")
      : lib_(model), printer_(lib_.AddPrinter(printer)),
        sheet_(printer_, std::vector<std::pair<WORD, DLGPROC>>{}) {}
  ~PopupHost() { ClosePrinter(printer_); }

  OEMDEV& oemdev() { return sheet_.oemdev(); }
  PROPSHEETPAGEW* context() { return sheet_.context(); }
  pagetest::TestSheet& sheet() { return sheet_; }
  UIWorkArea& work() { return *Sheet_GetWorkArea(context()); }
  HANDLE printer() const { return printer_; }

  // Runs the launcher with the actions; when they run out the dialog still
  // open is closed as with Escape. The launcher's result.
  INT_PTR Run(INT_PTR (*launcher)(HWND, LPARAM), std::vector<Action> actions) {
    actions_ = std::move(actions);
    next_ = 0;
    VlmResetMessageBoxes();
    VlmSetModalScript(&Step, this);
    const INT_PTR result = launcher(nullptr, reinterpret_cast<LPARAM>(context()));
    VlmSetModalScript(nullptr, nullptr);
    EXPECT_EQ(next_, actions_.size()) << "every action ran";
    return result;
  }

 private:
  static BOOL Step(HWND dialog, int depth, void* self) {
    auto* host = static_cast<PopupHost*>(self);
    if (host->next_ >= host->actions_.size()) return FALSE;
    host->actions_[host->next_++](dialog, depth);
    return TRUE;
  }

  pagetest::UiLibrary lib_;
  HANDLE printer_;
  pagetest::TestSheet sheet_;
  std::vector<Action> actions_;
  size_t next_ = 0;
};

// ---- actions ----------------------------------------------------------------------------------
inline Action Click(int id) {
  return [id](HWND d, int) { EXPECT_TRUE(VlmClickDlgItem(d, id)) << "click " << id; };
}
inline Action Select(int id, const char16_t* text) {
  return [id, text](HWND d, int) {
    EXPECT_TRUE(VlmSelectItemByText(GetDlgItem(d, id), text)) << "select " << id;
  };
}
inline Action Type(int id, const char16_t* text) {
  return [id, text](HWND d, int) {
    SetWindowTextW(GetDlgItem(d, id), u"");
    EXPECT_TRUE(VlmTypeText(GetDlgItem(d, id), text)) << "type " << id;
  };
}
// Looks at the dialog without acting.
inline Action Look(std::function<void(HWND)> look) {
  return [look](HWND d, int) { look(d); };
}

inline std::u16string ItemText(HWND dialog, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return text;
}
// The texts of a combo box's rows, in order.
inline std::vector<std::u16string> ComboItems(HWND dialog, int id) {
  std::vector<std::u16string> items;
  const LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    WCHAR text[256] = {};
    SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}
inline std::u16string SelectedText(HWND dialog, int id) {
  const LRESULT at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
  if (at < 0) return u"(none)";
  WCHAR text[256] = {};
  SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
  return text;
}
inline bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
inline bool Shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

// Writes a picture of the dialog as it stands into the build's picture folder.
inline Action Picture(const char* name) {
  return [name](HWND d, int) {
    const std::string path = std::string(VLM_TEST_BINARY_DIR) + "/" + name + ".png";
    std::u16string wide(path.begin(), path.end());
    EXPECT_TRUE(VlmSaveWindowPng(d, wide.c_str())) << path;
  };
}

// A model whose rule counts the stamp texts (control 1678: the watermark text
// and the copy-protect free text) in bytes of the ANSI code page, 10 at most,
// checked while typing.
inline std::vector<std::pair<std::string, std::string>> AnsiStampTextRule() {
  return {{"# Eight digits, checked on commit.", R"(entry WM_String none
  range set3=102,0,10 min=-2147483648 max=-2147483648 default=0
  at 112 u32 0
  at 116 u32 0
  at 120 u32 0
  at 124 u32 0
  at 128 u32 0
  at 132 u32 0
  at 136 u32 0
  at 140 u32 0
  at 144 s32 112
  at 148 s32 0
  at 152 s32 0
  at 156 s32 0
  at 160 s32 0
  at 164 s32 114
  at 168 s32 0
  at 172 s32 0
  at 176 s32 0
  at 180 s32 0
end

# Eight digits, checked on commit.)"}};
}

}  // namespace popuptest
