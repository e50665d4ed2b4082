// Texts of the message pools by slot number, and the message boxes composed
// from them. Pool texts come from the model description: they are never
// format strings. Only the conversions a caller provides values for ("%d"
// for numbers, "%s" for texts) are filled in; anything else shows as written.
#pragma once

#include <vlmplat/windows.h>

// Copies a MessageStr (HintStr) slot into `buffer` (zeroed first, at most
// capacity - 1 units, never beyond the slot) and turns each backslash-n into
// a blank and a line feed. Nothing for a null buffer or capacity 0; an empty
// text for a slot outside the pool or a pool that was not loaded.
void GetPoolString(LONG slot, LPWSTR buffer, DWORD capacity);
void GetHintPoolString(LONG slot, LPWSTR buffer, DWORD capacity);
// 1 when the MessageStr slot holds a text.
BOOL HasPoolString(LONG slot);
// 1 when the MessageStr text contains "%d".
BOOL PoolStringHasNumberArg(LONG slot);

// A box with the title of `titleSlot` and the text of `textSlot` (with the
// text of `extraSlot` appended when it is above 0), its "%d" conversions
// filled with value1 and value2, cut to 371 units. Returns the button;
// IDCANCEL when memory ran out or no user can answer (see ShowMessageBox).
int PoolMessageBox(HWND owner, LONG titleSlot, LONG textSlot, LONG extraSlot, UINT flags, LONG value1, LONG value2);
// The same with two texts (null counts as empty) for the "%s" conversions.
int PoolMessageBoxText(HWND owner, LONG titleSlot, LONG textSlot, LONG extraSlot, UINT flags, LPCWSTR text1,
                       LPCWSTR text2);
// A pool box with one more line after its texts, taken as it stands (a file
// name the message is about, never a format).
int PoolMessageBoxLine(HWND owner, LONG titleSlot, LONG textSlot, LONG extraSlot, UINT flags, LPCWSTR line);
// A box of the change-message pool ("ChgMessageStr"): the title of
// `titleSlot`, the text of `textSlot` with the text of `extraSlot` appended
// when it is above 0. Returns the button, as PoolMessageBox.
int ChgPoolMessageBox(HWND owner, LONG titleSlot, LONG textSlot, LONG extraSlot, UINT flags);
// The one door of the library's message boxes. In a process that no user
// sees (the spooler, a service) nothing is shown and nothing waits: the box
// is written to the debugger output and answered IDCANCEL.
int ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags);

// The information box of the constraint engine and the first-page notices:
// MB_ICONINFORMATION on the active window, the first ChgMessageStr text as
// the caption, backslash-n escapes of `text` as line breaks.
void ShowInfoMessage(HWND owner, LPCWSTR text);
