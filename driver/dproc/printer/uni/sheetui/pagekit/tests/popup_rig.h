// Running a popup in a test: the user's actions run inside the modal loop
// once the popup is up; a popup still open afterwards closes as with Escape.
#pragma once

#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include <functional>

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

}  // namespace pagetest
