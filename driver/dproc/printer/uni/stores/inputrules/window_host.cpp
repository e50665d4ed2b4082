// The field checks over the window system's own edit controls and message
// boxes: the host the library's dialogs install before they check a field.
#include "stores/inputrules/window_host.h"

#include <vlmplat/commctrl.h>

#include <vector>

#include "uikit/msgbox/msgbox.h"
#include "uikit/uictl/uictl.h"
#include "stores/sheet/sheet.h"

namespace {

HWND Item(HWND dialog, LONG controlId) { return GetDlgItem(dialog, int(controlId)); }

std::u16string GetText(HWND dialog, LONG controlId) {
  HWND item = Item(dialog, controlId);
  // A missing control reads as an empty text, just as an empty one does.
  int n = item ? GetWindowTextLengthW(item) : 0;
  if (n <= 0) return {};
  std::vector<WCHAR> buffer(size_t(n) + 1);
  GetWindowTextW(item, buffer.data(), n + 1);
  // Built up to the terminator, because the length reported beforehand may be larger than the text
  // copied.
  return std::u16string(buffer.data());
}

void SetText(HWND dialog, LONG controlId, const std::u16string& text) {
  SetDlgItemTextW(dialog, int(controlId), text.c_str());
}

// The control writes both positions through the pointers. If it is missing nothing is written, so
// callers set them to 0 first.
void GetSelection(HWND dialog, LONG controlId, DWORD* start, DWORD* end) {
  SendDlgItemMessageW(dialog, int(controlId), EM_GETSEL, reinterpret_cast<WPARAM>(start),
                      reinterpret_cast<LPARAM>(end));
}

void SetSelection(HWND dialog, LONG controlId, DWORD start, DWORD end) {
  SendDlgItemMessageW(dialog, int(controlId), EM_SETSEL, start, LPARAM(end));
}

// The message limits what the user types, not what SetText puts in, so texts set by the program
// must be cut beforehand.
void LimitText(HWND dialog, LONG controlId, LONG characters) {
  SendDlgItemMessageW(dialog, int(controlId), EM_LIMITTEXT, WPARAM(characters), 0);
}

void SetUpDownRange(HWND dialog, LONG controlId, LONG maximum, LONG minimum) {
  UpDown_SetRange32(dialog, int(controlId), maximum, minimum);
}

void WarningBox(HWND dialog, const std::u16string& text, const std::u16string& caption) {
  ShowMessageBox(dialog, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

void SetFocusTo(HWND dialog, LONG controlId) {
  // Without the control the focus stays where it is.
  if (HWND item = Item(dialog, controlId)) SetFocus(item);
}

// The page must be the PROPSHEETPAGEW of the sheet; a null page has no options and gives null.
const DevOption* SheetDevOption(LPVOID page) {
  return page ? Sheet_GetDevOption(static_cast<const PROPSHEETPAGEW*>(page)) : nullptr;
}

// The entries are matched to the members by position, so their order must follow FieldDialogHost.
// The table lives as long as the program, so its address can be kept.
const FieldDialogHost kWindowHost = {GetText,     SetText,        GetSelection, SetSelection, LimitText,
                                     SetUpDownRange, WarningBox, SetFocusTo,   SheetDevOption};

}  // namespace

const FieldDialogHost* WindowFieldDialogHost() { return &kWindowHost; }
