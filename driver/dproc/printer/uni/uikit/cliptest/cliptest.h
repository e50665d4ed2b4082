// The text-clipping test a tester arms on a running system (printer data
// "ClipTest", left Shift, Ctrl and Alt held while pressing Help): each dialog
// measures its texts against the room its controls offer and writes one line
// per text to the debugger output. And a counted wait cursor.
#pragma once

#include <vlmplat/windows.h>

#include <span>

// Control kinds of the test; each has its built-in margin in pixels.
enum ClipTestKind : int {
  kClipPushButton = 1,
  kClipStatic = 2,
  kClipCheckBox = 3,
  kClipRadioButton = 4,
  kClipGroupBox = 5,
  kClipComboItem = 6,
  kClipListItem = 7,
};
int ClipTest_Margin(int kind);

// The report mode (the printer's "ClipTest" value), or 0 when the test is not
// armed. The page context is not used.
DWORD ClipTest_IsEnabled(LPVOID pageContext, HANDLE printer);
void ClipTest_Banner(LPCWSTR dialogName, BOOL start);
void ClipTest_CheckText(HWND dialog, int controlId, int kind, int extraMargin, DWORD mode);
void ClipTest_CheckComboItems(HWND dialog, int comboId, LPCWSTR label, int extraMargin, DWORD mode);
void ClipTest_CheckListItems(HWND dialog, int listId, LPCWSTR label, int extraMargin, DWORD mode);
// Decides whether the text fits and writes its line as the mode asks.
void ClipTest_Report(int kind, LPCWSTR label, int controlWidth, int textWidth, int margin, int extraMargin,
                     LPCWSTR text, DWORD mode);
// The width a text may take in a control of `available` pixels (95 percent,
// and at least 4 pixels less).
int ClipTest_DisplayWidth(int available);
// 1 when the control is not visible or the dialog has none.
BOOL IsDlgItemHidden(HWND dialog, int controlId);

// A page's or dialog's whole test as data: its banner, its labels, buttons,
// check boxes, radio buttons and group boxes, and its drop-down lists and
// list boxes with the room their pictures take beside the text.
enum class ClipComboRoom : BYTE {
  EvenBasePlus34,  // the favourites list: the dialog base width rounded down to even, plus 34
  BasePlus32,      // lists with a 32-pixel picture: the dialog base width plus 32
  Fixed20,         // lists with a 16-pixel icon: 20
  None,            // lists of text alone
};
struct ClipTestCombo {
  int id;
  LPCWSTR label;
  ClipComboRoom room;
};
struct ClipTestPage {
  LPCWSTR banner;
  std::span<const int> statics = {}, buttons = {}, checks = {};
  std::span<const ClipTestCombo> combos = {};
  std::span<const int> radios = {}, groups = {};
  std::span<const ClipTestCombo> lists = {};  // list boxes
};
// Runs the test over `window` when the printer has it armed; 0 when it is not
// (the page then shows its help).
BOOL ClipTest_RunPage(HWND window, HANDLE printer, const ClipTestPage& page);

// A wait cursor for long operations, counted so that nested users share it.
struct WaitCursor {
  LONG count;
  HCURSOR saved;  // the cursor shown before the wait cursor
  HCURSOR wait;   // the system IDC_WAIT cursor
  virtual ~WaitCursor();
};
void WaitCursor_Init(WaitCursor* object);
void WaitCursor_Add(WaitCursor* object, LONG n);
void WaitCursor_Destroy(WaitCursor* object);
