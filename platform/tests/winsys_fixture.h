// Shared pieces of the window-system tests: a dialog procedure that records
// what reaches it, a modal script made of a lambda, and cleanup.
#pragma once

#include <gtest/gtest.h>

#include <vlmplat/customdraw.h>
#include <vlmplat/windows.h>

#include <functional>
#include <string>
#include <vector>

#include "testsupport/dlgtemplate.h"
#include "testsupport/sysroot.h"

namespace winsys {

// Everything the recording procedures saw, as short lines.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

inline std::string CodeName(UINT code) {
  switch (code) {
    case CBN_SELCHANGE: return "CBN_SELCHANGE";
    case CBN_DROPDOWN: return "CBN_DROPDOWN";
    case CBN_CLOSEUP: return "CBN_CLOSEUP";
    case CBN_SELENDOK: return "CBN_SELENDOK";
    case CBN_SELENDCANCEL: return "CBN_SELENDCANCEL";
    default: return std::to_string(code);
  }
}

// The notices of a drop-down list closing: `end` (CBN_SELENDOK or
// CBN_SELENDCANCEL) and CBN_CLOSEUP, in the order the platform was set to.
inline std::vector<std::string> ClosingNotices(bool closeUpFirst, const char* end) {
  return closeUpFirst ? std::vector<std::string>{"CBN_CLOSEUP", end} : std::vector<std::string>{end, "CBN_CLOSEUP"};
}

// Appends rows named "0", "1", ... to a list view.
inline void AddNumberedRows(HWND view, int count) {
  for (int i = 0; i < count; ++i) {
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = i;
    std::u16string name = vlmtest::U16(std::to_string(i));
    it.pszText = name.data();
    SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
  }
}

// A dialog procedure that logs commands ("cmd <id> <code>"), notifications
// ("notify <id> <code>", paint stages left out) and scroll messages, answers WM_INITDIALOG with TRUE.
inline INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: Log().push_back("init " + std::to_string(lParam)); return TRUE;
    case WM_COMMAND:
      Log().push_back("cmd " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
      return TRUE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      // Paint stages come with every repaint, not from what the user did.
      if (hdr->code == NM_CUSTOMDRAW) return FALSE;
      Log().push_back("notify " + std::to_string(hdr->idFrom) + " " + std::to_string(int(hdr->code)));
      if (hdr->code == LVN_KEYDOWN) Log().back() += " key " + std::to_string(reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey);
      return FALSE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      Log().push_back(std::string(message == WM_HSCROLL ? "hscroll " : "vscroll ") + std::to_string(LOWORD(wParam)) +
                      " " + std::to_string(SHORT(HIWORD(wParam))));
      return TRUE;
    default: (void)dialog; return FALSE;
  }
}

// A modal script from a lambda: the lambda gets (dialog, depth) and says
// whether the user goes on.
using Script = std::function<bool(HWND, int)>;
inline BOOL CALLBACK RunScript(HWND dialog, int depth, void* context) {
  return (*static_cast<Script*>(context))(dialog, depth) ? TRUE : FALSE;
}

class WinsysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    VlmResetMessageBoxes();
    VlmSetModalScript(nullptr, nullptr);
    VlmSetComboCloseUpFirst(FALSE);
  }
  void TearDown() override {
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
    VlmDrainMessages(0);
    VlmSetModalScript(nullptr, nullptr);
    VlmSetComboCloseUpFirst(FALSE);
  }
  HWND Keep(HWND w) {
    windows_.push_back(w);
    return w;
  }
  HWND Dialog(vlmtest::DlgTemplate& t, DLGPROC proc = RecordingProc, LPARAM param = 0) {
    std::vector<BYTE> bytes = t.Build();
    HWND d = VlmCreateDialogFromBytes(nullptr, bytes.data(), DWORD(bytes.size()), nullptr, proc, param);
    return Keep(d);
  }
  std::vector<HWND> windows_;
};

}  // namespace winsys
