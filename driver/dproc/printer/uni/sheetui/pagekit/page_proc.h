// The shape every property page follows: the shared hooks, the message
// switch, the initialisation, the property-sheet notifications with the
// activation refresh and the validation, help, and the guards every change
// handler relies on (no page context yet, a read-only sheet, an edit text
// set by code).
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <optional>

#include "sheetui/pagekit/page_def.h"

struct DispStringItem;

// The page procedure of `def`: (window, message, wParam, lParam) -> the
// dialog result.
INT_PTR RunPageProc(const PageDef& def, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// RunPageProc in its two halves, for a page that answers some messages itself
// and still lets the shared hooks see every message first: the hooks (true
// when the model library took the message, its answer in *result), then the
// shape every page shares without them.
bool PageKit_RunHooks(const PageDef& def, HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result);
INT_PTR PageKit_RunSkeleton(const PageDef& def, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The hook of the chain that builds the sheet's paper lists when its first
// page opens and frees them when its pages go away.
void SheetPaperListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Called before each hook of every page with the page's dialog id, the hook
// and the message; for tests that check the chains. Null: nothing.
using PageHookProbe = void (*)(WORD dialogId, PageHook hook, UINT message);
void PageKit_SetHookProbe(PageHookProbe probe);

// The page context of a page window as RunPageProc passes it to handlers;
// none before WM_INITDIALOG stored one (or without settings).
std::optional<PageCtx> PageKit_Context(const PageDef& def, HWND window);

// A display-string table of the localisation pass by its name; null when
// there is none of that name.
const DispStringItem* PageKit_DisplayTable(const char* name);

// Writes a number into an edit of the page (and the position of its up-down,
// when given) as code, not as the user: the EN_CHANGE it causes reaches no
// handler (`uUiFlags` 0x01 while it is sent).
void PageKit_SetEditNumber(PageCtx& c, int editId, LONG value, int spinId = 0);
