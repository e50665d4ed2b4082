// Running a popup in a test: the user's actions run inside the modal loop
// once the popup is up; a popup still open afterwards closes as with Escape.
#pragma once

#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include <functional>
#include <string>
#include <vector>

#include "sheetui/pagekit/draw_items.h"

namespace pagetest {

using PopupAct = std::function<void(HWND dialog)>;

// Runs `act` in the first modal dialog that opens during `open`; true when
// one opened.
inline bool InModal(const std::function<void()>& open, const PopupAct& act) {
  struct Run {
    const PopupAct* act;
    bool opened = false;
  } run{&act};
  VlmSetModalScript(
      [](HWND dialog, int, void* context) -> BOOL {
        auto* r = static_cast<Run*>(context);
        if (!r->opened) {
          r->opened = true;
          (*r->act)(dialog);
        }
        return FALSE;
      },
      &run);
  open();
  VlmSetModalScript(nullptr, nullptr);
  return run.opened;
}

// The ids of the option rows a combo of the dialog lists, in order.
inline std::vector<LONG> ComboRowIds(HWND dialog, int combo) {
  std::vector<LONG> ids;
  const LRESULT count = SendDlgItemMessageW(dialog, combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    ids.push_back(
        OptionRowHead(reinterpret_cast<const OptionRecord*>(SendDlgItemMessageW(dialog, combo, CB_GETITEMDATA, WPARAM(i), 0)))
            .id);
  return ids;
}

// Selects the item whose row has the id, as a user does.
inline bool ChooseRowId(HWND dialog, int combo, LONG id) {
  const std::vector<LONG> ids = ComboRowIds(dialog, combo);
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == id) return VlmSelectItem(GetDlgItem(dialog, combo), int(i)) != FALSE;
  return false;
}

// The texts an owner-drawn combo's open list draws, top to bottom, as its
// owner paints them: what the user reads, not the item strings. The list is
// opened and closed again with Escape (the selection stays); with a
// `picture` path, a picture of the open list is written there.
inline std::vector<std::u16string> DrawnComboTexts(HWND combo, const std::string& picture = {}) {
  std::vector<std::u16string> texts;
  if (!VlmComboDropDown(combo)) return texts;
  VlmGdiRecord(TRUE);
  HWND shown = nullptr;
  for (HWND list = FindWindowExW(nullptr, nullptr, u"ComboLBox", nullptr); list && !shown;
       list = FindWindowExW(nullptr, list, u"ComboLBox", nullptr))
    if (IsWindowVisible(list)) {
      shown = list;
      InvalidateRect(list, nullptr, TRUE);
      UpdateWindow(list);
    }
  VlmGdiRecord(FALSE);
  if (shown && !picture.empty()) VlmSaveWindowPng(shown, std::u16string(picture.begin(), picture.end()).c_str());
  std::string log(VlmGdiRecordText(nullptr, 0) + 1, '\0');
  log.resize(VlmGdiRecordText(log.data(), DWORD(log.size())));
  VlmComboCloseUp(combo, FALSE);
  const std::string kText = "TextOutW ";
  for (size_t at = 0, end; at < log.size(); at = end + 1) {
    end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    const size_t open = line.find('"'), close = line.rfind('"');
    if (line.compare(0, kText.size(), kText) != 0 || open == std::string::npos || close <= open) continue;
    const std::string utf8 = line.substr(open + 1, close - open - 1);
    std::u16string text(utf8.size() + 1, u'\0');
    text.resize(size_t(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), int(text.size()))));
    texts.push_back(text);
  }
  return texts;
}

}  // namespace pagetest
