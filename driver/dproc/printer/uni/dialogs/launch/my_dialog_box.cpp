// MyDialogBox: every popup of the user interface opens here.
#include <dialog_ids.h>

#include <cstring>

#include "dialogs/launch/launch.h"
#include "sheetui/pagekit/page_state.h"
#include "state/state.h"
#include "stores/uiquery/ui_query.h"
#include "exports/export_guard.h"

namespace {

// The page context a popup's parameter carries, by dialog id.
LPVOID PopupSheet(WORD dialogId, LPARAM param) {
  switch (dialogId) {
    case tpl::kEasysetOption: return param ? *reinterpret_cast<LPVOID*>(param) : nullptr;
    case 199:  // not a template of the library; its parameter carries no sheet either
    case tpl::kAuthDept:
    case tpl::kAuthServer:
    case tpl::kBlankRatio: return nullptr;
    default: return reinterpret_cast<LPVOID>(param);
  }
}

// The template copy the dialog runs from, or null to run it from its id.
HLOCAL TemplateCopy(HINSTANCE module, WORD dialogId) {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  static_assert(sizeof(OSVERSIONINFOW) == 276);
  const BOOL known = GetVersionExW(&version);
  if (known && version.dwPlatformId != VER_PLATFORM_WIN32_NT) {
    const DWORD size = LoadDlgTemplateGuiFont(module, dialogId, nullptr, 0);
    if (size == 0) return nullptr;
    HLOCAL block = LocalAlloc(LPTR, size);
    if (block && LoadDlgTemplateGuiFont(module, dialogId, block, size) == 0) block = LocalFree(block);
    return block;
  }
  if (!IsVistaOrLater()) return nullptr;
  // Vista and later: the plain templates lose the caption's help button.
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(dialogId), RT_DIALOG);
  const DWORD size = found ? SizeofResource(module, found) : 0;
  if (size < sizeof(DLGTEMPLATE)) return nullptr;
  HLOCAL block = LocalAlloc(LPTR, static_cast<SIZE_T>(size) * 2);
  if (!block) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  const void* source = loaded ? LockResource(loaded) : nullptr;
  if (!source) return LocalFree(block);
  auto* bytes = static_cast<BYTE*>(block);
  std::memcpy(bytes, source, size);
  if (!IsExtendedDlgTemplate(bytes, size)) {
    DWORD style;
    std::memcpy(&style, bytes, 4);
    style &= ~static_cast<DWORD>(DS_CONTEXTHELP);
    std::memcpy(bytes, &style, 4);
  }
  return block;
}

}  // namespace

INT_PTR MyDialogBox(HINSTANCE module, HWND owner, WORD dialogId, DLGPROC procedure, LPARAM param) try {
  // While the popup is open it holds its sheet's state as an open page does,
  // so what the rules keep of the sheet lasts from one of the popup's changes
  // to the next even when no page of the sheet is open, and goes with the
  // last of them.
  const LPVOID sheet = PopupSheet(dialogId, param);
  const bool held = PageState_Open(static_cast<const PROPSHEETPAGEW*>(sheet));
  MyTabContextHead* myTab = PopupMyTabContext(sheet);
  DWORD savedTag = 0;
  if (myTab) {
    savedTag = myTab->tag;
    myTab->tag = 0;
    myTab->popupOpen = 1;
  }
  HLOCAL block = TemplateCopy(module, dialogId);
  const INT_PTR result =
      block ? DialogBoxIndirectParamW(module, static_cast<LPCDLGTEMPLATEW>(block), owner, procedure, param)
            : DialogBoxParamW(module, MAKEINTRESOURCEW(dialogId), owner, procedure, param);
  if (block) LocalFree(block);
  // The popup may have closed the sheet's My Tab page; only a context still there is restored.
  if (myTab && PopupMyTabContext(sheet) == myTab) {
    myTab->tag = savedTag;
    myTab->popupOpen = 0;
  }
  if (held) PageState_Close(static_cast<const PROPSHEETPAGEW*>(sheet));
  return result;
} catch (...) {
  return ExportFailure(INT_PTR{-1});
}

HWND CreatePageDialog(HWND parent, WORD dialogId, DLGPROC procedure, LPARAM param) {
  const auto module = reinterpret_cast<HINSTANCE>(GetDlgResInst());
  HLOCAL block = TemplateCopy(module, dialogId);
  HWND page = block ? CreateDialogIndirectParamW(module, static_cast<LPCDLGTEMPLATEW>(block), parent, procedure, param)
                    : CreateDialogParamW(module, MAKEINTRESOURCEW(dialogId), parent, procedure, param);
  if (block) LocalFree(block);
  return page;
}

INT_PTR FaxCoverSheet_PopupDialog() { return -1; }

INT_PTR Popup_FaxSendToDlg(LPVOID) { return 2; }
