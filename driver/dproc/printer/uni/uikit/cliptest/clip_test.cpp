// Measuring control texts and item texts for the text-clipping test.
#include <string>

#include "uikit/cliptest/cliptest.h"

namespace {

// Size of a report line in UTF-16 units, terminator included, so at most 511 reach the debugger
// and a longer report is cut.
constexpr int kLineUnits = 512;
// Room for a control's text with its terminator, which leaves 255 characters.
constexpr int kTextUnits = 256;

// "&&" is one "&", any other "&" marks a mnemonic and takes no room.
std::u16string WithoutMnemonics(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A single pass from the left decides what each ampersand means: "a&&&b" gives "a&b", because
    // the first two form a pair and the third is a mnemonic mark.
    if (text[i] != u'&') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == u'&') {
      out += u'&';
      // Steps over the second half of the pair, which would otherwise be read as the start of
      // another mark.
      ++i;
    }
  }
  return out;
}

int TextWidth(HDC dc, const std::u16string& text) {
  // Starts at zero, so a failed measurement counts as width 0.
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  return extent.cx;
}

int WindowWidth(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r.right - r.left;
}

// The dialog's DC with the control's font selected, released with it.
struct ControlDC {
  HWND dialog;
  HDC dc;
  HGDIOBJ oldFont;
  ControlDC(HWND d, HWND control) : dialog(d), dc(GetDC(d)) {
    // A control that was never given a font answers WM_GETFONT with null. SelectObject then fails
    // and returns null, the DC keeps its default font, and the destructor has nothing to put back.
    oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  }
  ~ControlDC() {
    // The old font must go back before the DC is released, so that the control's font is not left
    // selected in it.
    if (oldFont) SelectObject(dc, oldFont);
    ReleaseDC(dialog, dc);
  }
};

// Every item of a combo or list box, read whole (an item may be longer than
// the 255 characters a control text holds) and measured.
void CheckItems(HWND dialog, int id, LPCWSTR label, int extraMargin, DWORD mode, int kind, UINT countMessage,
                UINT lengthMessage, UINT textMessage) {
  if (IsDlgItemHidden(dialog, id)) return;
  HWND control = GetDlgItem(dialog, id);
  ControlDC dc(dialog, control);
  const int width = WindowWidth(control);
  const LRESULT count = SendMessageW(control, countMessage, 0, 0);
  // An error answer to the count message is -1, so the loop does not run for a control that has no
  // such items.
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(control, lengthMessage, static_cast<WPARAM>(i), 0);
    if (length < 0) continue;
    // The reported length leaves out the terminator that the text message writes, hence one unit
    // more.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    SendMessageW(control, textMessage, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    // The length message may report more than the text really has, so the string is cut at its
    // terminator before it is measured.
    text.resize(static_cast<size_t>(lstrlenW(text.c_str())));
    // Item texts go in unchanged: unlike a control's caption, an ampersand in an item is an
    // ordinary character and takes room.
    ClipTest_Report(kind, label, width, TextWidth(dc.dc, text), ClipTest_Margin(kind), extraMargin, text.c_str(),
                    mode);
  }
}

}  // namespace

int ClipTest_Margin(int kind) {
  // Indexed by ClipTestKind, which starts at 1; entry 0 only fills the gap. Kind 6 gives 23, and a
  // kind outside 1 to 7 gives 0.
  static const int kMargins[] = {0, 10, 0, 18, 18, 18, 23, 23};
  return kind >= 1 && kind <= 7 ? kMargins[kind] : 0;
}

DWORD ClipTest_IsEnabled(LPVOID, HANDLE printer) {
  BYTE keys[256] = {};
  if (!GetKeyboardState(keys)) return 0;
  // The high bit of a key's byte means "held down"; the low bit is only the toggle state. The
  // left-hand codes are tested, so the right-hand keys do not arm the test. The printer is asked
  // only after this check.
  if (!(keys[VK_LSHIFT] & 0x80) || !(keys[VK_LCONTROL] & 0x80) || !(keys[VK_LMENU] & 0x80)) return 0;
  DWORD type = 0, value = 0, needed = 0;
  WCHAR name[] = u"ClipTest";
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) != ERROR_SUCCESS)
    return 0;
  return value;
}

void ClipTest_Banner(LPCWSTR dialogName, BOOL start) {
  WCHAR line[kLineUnits];
  LPCWSTR name[1] = {dialogName ? dialogName : u""};
  VlmSubstituteW(line, kLineUnits,
                 start ? u"********** %s Start  ********************\n" : u"********** %s Finish ********************\n",
                 name, 1);
  OutputDebugStringW(line);
}

int ClipTest_DisplayWidth(int available) {
  // The cast drops the fraction: 90 pixels give 85.5 and so 85.
  int display = static_cast<int>(available * 0.95);
  // Below 61 pixels five percent is less than 4 pixels and this rule takes over: 50 gives 47,
  // which leaves 3, so the result is 46. A very narrow control gives a negative width, and then
  // even an empty text does not fit.
  if (available - display < 4) display = available - 4;
  return display;
}

void ClipTest_Report(int kind, LPCWSTR label, int controlWidth, int textWidth, int margin, int extraMargin,
                     LPCWSTR text, DWORD mode) {
  const int display = ClipTest_DisplayWidth(controlWidth - margin - extraMargin);
  const bool fits = display >= textWidth;
  // Modes 2 and 4 report only texts that do not fit; modes 3 and 4 add the measurements. Any other
  // nonzero mode writes every text without them.
  if (fits && (mode == 2 || mode == 4)) return;
  const bool items = kind == kClipComboItem || kind == kClipListItem;
  const bool measures = mode == 3 || mode == 4;
  WCHAR line[kLineUnits];
  // The text is passed as an argument and never as the format, so an item such as "%s %n" is
  // printed as it stands.
  VlmFormatW(line, kLineUnits, u"%s%s%s%s\"%s\"", fits ? u"Ok     " : u"Check!!", items ? u"   " : u" ",
             items && label ? label : u"", items ? u" -- " : u"", text ? text : u"");
  // The measurements are appended here, and the room passed on is what remains of the same buffer.
  const int used = lstrlenW(line);
  if (measures)
    VlmFormatW(line + used, static_cast<size_t>(kLineUnits - used),
               u"        #[DisplayWidth: %d, CharWidth: %d, Ctrl: %d, Mrgn: %d, MrgnAdd: %d]#", display, textWidth,
               controlWidth, margin, extraMargin);
  const int length = lstrlenW(line);
  // The newline needs one unit besides the terminator. With 510 characters both still fit; with
  // 511 the last character gives way to the newline and the terminator stays where it is.
  if (length < kLineUnits - 1) line[length] = u'\n', line[length + 1] = 0;
  else line[kLineUnits - 2] = u'\n';
  OutputDebugStringW(line);
}

BOOL IsDlgItemHidden(HWND dialog, int controlId) {
  HWND control = GetDlgItem(dialog, controlId);
  // IsWindowVisible also looks at the parents, so a control on a hidden dialog counts as hidden
  // even if its own style says visible.
  return !control || !IsWindowVisible(control);
}

void ClipTest_CheckText(HWND dialog, int controlId, int kind, int extraMargin, DWORD mode) {
  if (IsDlgItemHidden(dialog, controlId)) return;
  HWND control = GetDlgItem(dialog, controlId);
  ControlDC dc(dialog, control);
  WCHAR raw[kTextUnits] = {};
  GetDlgItemTextW(dialog, controlId, raw, kTextUnits);
  const std::u16string text = WithoutMnemonics(raw);
  ClipTest_Report(kind, u"", WindowWidth(control), TextWidth(dc.dc, text), ClipTest_Margin(kind), extraMargin,
                  text.c_str(), mode);
}

void ClipTest_CheckComboItems(HWND dialog, int comboId, LPCWSTR label, int extraMargin, DWORD mode) {
  CheckItems(dialog, comboId, label, extraMargin, mode, kClipComboItem, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
}

void ClipTest_CheckListItems(HWND dialog, int listId, LPCWSTR label, int extraMargin, DWORD mode) {
  CheckItems(dialog, listId, label, extraMargin, mode, kClipListItem, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
}

BOOL ClipTest_RunPage(HWND window, HANDLE printer, const ClipTestPage& page) {
  // The mode is read once for the whole page, so letting go of the keys during the run changes
  // nothing.
  const DWORD mode = ClipTest_IsEnabled(nullptr, printer);
  if (!mode) return FALSE;
  ClipTest_Banner(page.banner, TRUE);
  for (int id : page.statics) ClipTest_CheckText(window, id, kClipStatic, 0, mode);
  for (int id : page.buttons) ClipTest_CheckText(window, id, kClipPushButton, 0, mode);
  for (int id : page.checks) ClipTest_CheckText(window, id, kClipCheckBox, 0, mode);
  for (int id : page.radios) ClipTest_CheckText(window, id, kClipRadioButton, 0, mode);
  for (int id : page.groups) ClipTest_CheckText(window, id, kClipGroupBox, 0, mode);
  const LONG base = LOWORD(GetDialogBaseUnits());
  // The extra margin for the pictures beside the text. With a base width of 7, EvenBasePlus34
  // gives 6 + 34 = 40 and BasePlus32 gives 39.
  auto room = [base](ClipComboRoom r) {
    switch (r) {
      case ClipComboRoom::EvenBasePlus34: return int(base & ~1) + 34;
      case ClipComboRoom::BasePlus32: return int(base) + 32;
      case ClipComboRoom::Fixed20: return 20;
      case ClipComboRoom::None: break;
    }
    return 0;
  };
  // Combo boxes and list boxes need separate lists, because each type is asked with its own
  // messages and does not answer the other's.
  for (const ClipTestCombo& combo : page.combos)
    ClipTest_CheckComboItems(window, combo.id, combo.label, room(combo.room), mode);
  for (const ClipTestCombo& list : page.lists)
    ClipTest_CheckListItems(window, list.id, list.label, room(list.room), mode);
  ClipTest_Banner(page.banner, FALSE);
  return TRUE;
}
