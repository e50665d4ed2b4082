// What a user does, as functions a test or a host calls, and the host's hold
// on everything that would otherwise wait for a person: the modal loops, the
// message boxes and the clock. Each action goes through the same messages a
// real click or key press produces, so subclassed controls and dialog
// procedures see what they would see on Windows. An action on a window the
// user cannot reach (hidden, disabled, or inside a hidden or disabled
// parent) does nothing and returns FALSE.
#pragma once

#include "winuser.h"

// ---- the clock ---------------------------------------------------------------------------
// The virtual clock of the timers, in milliseconds from 0. Advancing it runs,
// in time order, every timer that falls due on the way (as a message loop
// running all along would) and the posted messages they cause.
VLMPLAT_API DWORD VlmClockNow();
VLMPLAT_API void VlmAdvanceClock(DWORD milliseconds);

// ---- input state -------------------------------------------------------------------------
// Holds a key down (or lets it go) for GetKeyState/GetAsyncKeyState; VK_SHIFT,
// VK_CONTROL and VK_MENU follow their left and right keys.
VLMPLAT_API void VlmSetKeyState(int key, BOOL down);
VLMPLAT_API void VlmSetCursorPos(int x, int y);

// ---- the posted queue --------------------------------------------------------------------------
// Dispatches posted messages until the queue is empty (at most `limit`;
// 0 means no limit) and returns how many were dispatched.
VLMPLAT_API DWORD VlmDrainMessages(DWORD limit);

// ---- modal loops -----------------------------------------------------------------------------------
// A modal dialog (DialogBoxParamW, PropertySheetW, the file dialogs) calls the
// host's script after WM_INITDIALOG and after each step, with its nesting
// depth (1 for the first modal dialog). The script acts on the dialog like a
// user and returns TRUE to be called again, or FALSE when the user is done:
// a dialog still open then is closed as with Escape (WM_COMMAND IDCANCEL), and
// one that refuses even that ends with IDCANCEL. Without a script a modal
// dialog is closed at once the same way.
typedef BOOL (*VLM_MODAL_SCRIPT)(HWND dialog, int depth, void* context);
VLMPLAT_API void VlmSetModalScript(VLM_MODAL_SCRIPT script, void* context);
VLMPLAT_API int VlmModalDepth();

// ---- message boxes ----------------------------------------------------------------------------------
// Answers for the next message boxes, in order (IDOK, IDYES, ...).
VLMPLAT_API void VlmQueueMessageBoxAnswer(int answer);
struct VLM_MESSAGEBOX_RECORD {
  HWND owner;
  UINT type;
  int answer;
  WCHAR caption[256];  // cut to fit
  WCHAR text[1024];
};
VLMPLAT_API DWORD VlmMessageBoxCount();
VLMPLAT_API BOOL VlmGetMessageBox(DWORD index, VLM_MESSAGEBOX_RECORD* record);
// Forgets the recorded boxes and the answers still queued.
VLMPLAT_API void VlmResetMessageBoxes();
// The host's look at each box while it is up, before it is answered (what
// other programs may do while a user reads it): `watcher` gets the box's
// record. A null watcher ends that.
typedef void (*VLM_MESSAGEBOX_WATCHER)(const VLM_MESSAGEBOX_RECORD* box, void* context);
VLMPLAT_API void VlmSetMessageBoxWatcher(VLM_MESSAGEBOX_WATCHER watcher, void* context);

// ---- shortcut menus ------------------------------------------------------------------------------------
// The choices for the next shortcut menus (TrackPopupMenu), in order: a
// command id, or 0 to dismiss the menu.
VLMPLAT_API void VlmQueueMenuAnswer(UINT command);
// The commands of the last menu shown, its popups' included, in order
// (separators and popups left out); their number, at most `capacity` written.
VLMPLAT_API DWORD VlmLastMenuCommands(UINT* commands, DWORD capacity);

// ---- the shell ---------------------------------------------------------------------------------------
// ShellExecuteW records what it is asked to open and opens nothing. A host
// that wants addresses opened sets an opener: each "open" of an address
// ("scheme://...") is then passed to it as UTF-8 after being recorded, and
// its FALSE fails the call with SE_ERR_NOASSOC. A null opener ends that.
typedef BOOL (*VLM_SHELL_OPENER)(const char* url, void* context);
VLMPLAT_API void VlmSetShellOpener(VLM_SHELL_OPENER opener, void* context);

// ---- started programs ----------------------------------------------------------------------------------
// Every successful CreateProcessW, in order: the program and the command line
// as given (empty for none), whether handles were inherited, the creation
// flags, and whether an environment or a current folder was passed.
struct VLM_PROCESS_RECORD {
  WCHAR application[MAX_PATH];
  WCHAR commandLine[1024];
  BOOL inheritHandles;
  DWORD creationFlags;
  BOOL ownEnvironment;
  BOOL ownDirectory;
};
VLMPLAT_API DWORD VlmStartedProcessCount();
VLMPLAT_API BOOL VlmGetStartedProcess(DWORD index, VLM_PROCESS_RECORD* record);
VLMPLAT_API void VlmResetStartedProcesses();

// ---- user actions ---------------------------------------------------------------------------------------
// A left click in the middle of a window (button down and up, focus on the way).
VLMPLAT_API BOOL VlmClick(HWND window);
VLMPLAT_API BOOL VlmClickDlgItem(HWND dialog, int id);
// A key press (WM_KEYDOWN, WM_CHAR for characters, WM_KEYUP) at the focus;
// with VK_MENU held, the system keys (WM_SYSKEYDOWN, WM_SYSCHAR for a letter
// or digit, which a dialog takes as a mnemonic, WM_SYSKEYUP).
VLMPLAT_API BOOL VlmPressKey(int key);
// Focuses the window and types the text character by character.
VLMPLAT_API BOOL VlmTypeText(HWND window, LPCWSTR text);
// Selects an item of a list box or combo box as a user does (a combo box is
// opened, the item clicked, the list closed); by text: the first item whose
// text equals it, case-insensitive. FALSE when there is no such item.
VLMPLAT_API BOOL VlmSelectItem(HWND control, int index);
VLMPLAT_API BOOL VlmSelectItemByText(HWND control, LPCWSTR text);
// A combo box's drop-down: open it, move the highlight over an item (the
// selection follows, CBN_SELCHANGE), close it with Enter (ok) or Escape.
VLMPLAT_API BOOL VlmComboDropDown(HWND combo);
VLMPLAT_API BOOL VlmComboHover(HWND combo, int index);
VLMPLAT_API BOOL VlmComboCloseUp(HWND combo, BOOL ok);
// Windows does not fix the order of CBN_CLOSEUP against CBN_SELENDOK and
// CBN_SELENDCANCEL. The default sends CBN_SELENDOK / CBN_SELENDCANCEL first,
// then CBN_CLOSEUP (and CBN_SELCHANGE of a click after both); TRUE sends
// CBN_CLOSEUP first.
VLMPLAT_API void VlmSetComboCloseUpFirst(BOOL closeUpFirst);
// A click on a part of a window's own scroll bar (`bar` SB_HORZ or SB_VERT):
// an arrow (SB_LINEUP / SB_LINEDOWN) or the track beside the thumb
// (SB_PAGEUP / SB_PAGEDOWN), then SB_ENDSCROLL as the button comes up. A
// combo box's bar is its dropped list's. FALSE when the bar does not show or
// has nothing to scroll.
VLMPLAT_API BOOL VlmClickScrollBar(HWND window, int bar, int part);
// Drags the thumb of a window's scroll bar to `pos` (SB_THUMBTRACK,
// SB_THUMBPOSITION, SB_ENDSCROLL); FALSE as VlmClickScrollBar.
VLMPLAT_API BOOL VlmDragScrollThumb(HWND window, int bar, int pos);
// Turns the mouse wheel over a window by `notches` (positive: towards the
// user, scrolling down); a combo box passes it to its dropped list.
VLMPLAT_API BOOL VlmTurnWheel(HWND window, int notches);
// Sets a check box or radio button to `check` by clicking it as often as needed.
VLMPLAT_API BOOL VlmCheck(HWND button, UINT check);
// Drags a trackbar's thumb to a position (TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK).
VLMPLAT_API BOOL VlmMoveTrackbar(HWND trackbar, int pos);
// Clicks an up-down control's up (TRUE) or down arrow.
VLMPLAT_API BOOL VlmClickUpDown(HWND updown, BOOL up);
// Clicks a tab (TCN_SELCHANGING, TCN_SELCHANGE; a property sheet changes page).
VLMPLAT_API BOOL VlmSelectTab(HWND tab, int index);
// Clicks a list view item (report mode), selecting only it.
VLMPLAT_API BOOL VlmClickListViewItem(HWND listView, int index);
// Clicks the header of column `column` of a report view (LVN_COLUMNCLICK).
VLMPLAT_API BOOL VlmClickListViewColumn(HWND listView, int column);
// Moves the mouse over a window (a tooltip's tool starts its delay).
VLMPLAT_API BOOL VlmHover(HWND window);
// Presses a property sheet's button: PSBTN_OK, PSBTN_APPLYNOW, PSBTN_CANCEL, PSBTN_HELP.
VLMPLAT_API BOOL VlmPressSheetButton(HWND sheet, int button);

// ---- pictures -------------------------------------------------------------------------------------------
// Paints a window and its visible children (each control in a plain classic
// style, owner-drawn ones through their owner's WM_DRAWITEM) and writes the
// window's rectangle as an 8-bit RGB PNG file. FALSE with the error set when
// the window or the file cannot be had.
VLMPLAT_API BOOL VlmSaveWindowPng(HWND window, LPCWSTR path);
// Paints the window and copies its pixels (top-down rows of 32-bit
// blue-green-red-0) into `pixels` (width x height x 4 bytes); returns the
// size in `size`. With a null `pixels` only the size is returned.
VLMPLAT_API BOOL VlmPaintWindowPixels(HWND window, BYTE* pixels, DWORD bufferSize, SIZE* size);
