// Menus: LoadMenuW reads a menu template (RT_MENU: a header of two WORDs, the
// version 0 and the offset of the items after it, then per item a WORD of
// flags, a WORD command id unless the item opens a popup, and the
// NUL-terminated text; MF_END closes a level) into menu objects that the
// menu calls read and change. Popups become menus of their own, destroyed
// with their parent.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <vlmplat/useract.h>
#include <vlmplat/user.h>
#include <vlmplat/winuser.h>
#include <deque>

#include "base/internal.h"
#include "base/resource_directory.h"
#include "user/user_internal.h"

namespace vlmplat {
namespace {

struct MenuItem {
  UINT flags = 0;  // MF_* as stored, MF_END dropped
  UINT id = 0;
  std::u16string text;
  HMENU popup = nullptr;
};

struct Menu {
  std::vector<MenuItem> items;
};

HandleTable<Menu>& Menus() {
  static auto* table = new HandleTable<Menu>(kMenuKind);
  return *table;
}

void DestroyTree(HMENU menu) {
  std::shared_ptr<Menu> m = Menus().Get(menu);
  if (!m) return;
  Menus().Remove(menu);
  for (const MenuItem& item : m->items)
    if (item.popup) DestroyTree(item.popup);
}

// Reads one level of items at `at`; false for a template that ends early or
// nests deeper than any menu does.
bool ReadLevel(const BYTE* data, DWORD size, DWORD* at, int depth, Menu* menu) {
  if (depth > 16) return false;
  for (;;) {
    MenuItem item;
    WORD flags;
    if (size - *at < 2) return false;
    std::memcpy(&flags, data + *at, 2);
    *at += 2;
    if (!(flags & MF_POPUP)) {
      WORD id;
      if (size - *at < 2) return false;
      std::memcpy(&id, data + *at, 2);
      *at += 2;
      item.id = id;
    }
    for (;;) {
      WCHAR c;
      if (size - *at < 2) return false;
      std::memcpy(&c, data + *at, 2);
      *at += 2;
      if (c == 0) break;
      item.text.push_back(c);
    }
    item.flags = flags & ~MF_END;
    // A nameless item without a command is a separator, as Windows reads it.
    if (!(flags & MF_POPUP) && item.id == 0 && item.text.empty()) item.flags |= MF_SEPARATOR;
    if (flags & MF_POPUP) {
      auto sub = std::make_shared<Menu>();
      if (!ReadLevel(data, size, at, depth + 1, sub.get())) return false;
      item.popup = static_cast<HMENU>(Menus().Add(sub));
      if (item.popup == nullptr) return false;
      item.id = 0xFFFFFFFF;
    }
    menu->items.push_back(std::move(item));
    if (flags & MF_END) return true;
  }
}

// The item a position or command names; by command the search enters popups.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags, std::shared_ptr<Menu>* owner, size_t* index) {
  std::shared_ptr<Menu> m = Menus().Get(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    *owner = m;
    *index = item;
    return &m->items[item];
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    if (it.popup) {
      if (MenuItem* found = FindItem(it.popup, item, flags, owner, index)) return found;
    } else if (it.id == item) {
      *owner = m;
      *index = i;
      return &it;
    }
  }
  return nullptr;
}

HMENU FailMenu(DWORD error) {
  SetLastError(error);
  return nullptr;
}

BOOL DropItem(HMENU menu, UINT item, UINT flags, bool destroyPopup) {
  std::shared_ptr<Menu> owner;
  size_t index = 0;
  MenuItem* found = FindItem(menu, item, flags, &owner, &index);
  if (found == nullptr) {
    SetLastError(Menus().Get(menu) ? ERROR_MENU_ITEM_NOT_FOUND : ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (destroyPopup && found->popup) DestroyTree(found->popup);
  owner->items.erase(owner->items.begin() + ptrdiff_t(index));
  return TRUE;
}

std::map<HWND, HMENU>& SystemMenus() {
  static auto* menus = new std::map<HWND, HMENU>;  // UI thread only
  return *menus;
}

}  // namespace

void DestroySystemMenu(HWND window) {
  auto it = SystemMenus().find(window);
  if (it == SystemMenus().end()) return;
  DestroyTree(it->second);
  SystemMenus().erase(it);
}

bool SystemCloseDisabled(HWND window) {
  auto it = SystemMenus().find(window);
  if (it == SystemMenus().end()) return false;
  const UINT state = GetMenuState(it->second, SC_CLOSE, MF_BYCOMMAND);
  return state != 0xFFFFFFFF && (state & (MF_GRAYED | MF_DISABLED));
}

}  // namespace vlmplat

using namespace vlmplat;

HMENU GetSystemMenu(HWND window, BOOL revert) {
  if (!IsWindow(window)) return FailMenu(ERROR_INVALID_WINDOW_HANDLE);
  if (revert) {
    DestroySystemMenu(window);
    return nullptr;
  }
  auto it = SystemMenus().find(window);
  if (it != SystemMenus().end()) return it->second;
  auto menu = std::make_shared<Menu>();
  const struct {
    UINT id;
    const char16_t* text;
  } items[] = {{SC_RESTORE, u"&Restore"},   {SC_MOVE, u"&Move"}, {SC_SIZE, u"&Size"},
               {SC_MINIMIZE, u"Mi&nimize"}, {SC_MAXIMIZE, u"Ma&ximize"}, {0, nullptr},
               {SC_CLOSE, u"&Close\tAlt+F4"}};
  for (const auto& item : items) {
    MenuItem m;
    m.flags = item.text ? MF_STRING : MF_SEPARATOR;
    m.id = item.id;
    if (item.text) m.text = item.text;
    menu->items.push_back(m);
  }
  HMENU handle = static_cast<HMENU>(Menus().Add(menu));
  SystemMenus()[window] = handle;
  return handle;
}

DWORD EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  std::shared_ptr<Menu> owner;
  size_t index = 0;
  MenuItem* found = FindItem(menu, item, enable & MF_BYPOSITION, &owner, &index);
  if (found == nullptr) return 0xFFFFFFFF;
  const DWORD previous = found->flags & (MF_GRAYED | MF_DISABLED);
  found->flags = (found->flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return previous;
}

HMENU LoadMenuIndirectW(const void* menuTemplate) {
  if (menuTemplate == nullptr) return FailMenu(ERROR_INVALID_PARAMETER);
  // The template's extent is not given; a menu template ends at its last MF_END.
  return LoadMenuTemplate(static_cast<const BYTE*>(menuTemplate), 0xFFFFFFFF);
}

HMENU vlmplat::LoadMenuTemplate(const BYTE* data, DWORD size) {
  WORD version, offset;
  if (size < 4) return FailMenu(ERROR_INVALID_DATA);
  std::memcpy(&version, data, 2);
  std::memcpy(&offset, data + 2, 2);
  if (version != 0 || size - 4 < offset) return FailMenu(ERROR_INVALID_DATA);
  auto menu = std::make_shared<Menu>();
  DWORD at = 4 + offset;
  if (!ReadLevel(data, size, &at, 0, menu.get())) {
    for (const MenuItem& item : menu->items)
      if (item.popup) DestroyTree(item.popup);
    return FailMenu(ERROR_INVALID_DATA);
  }
  HMENU h = static_cast<HMENU>(Menus().Add(menu));
  if (h == nullptr) return FailMenu(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  FoundResource found;
  DWORD error = FindModuleResource(reinterpret_cast<HMODULE>(instance), RT_MENU, name, &found);
  if (error != 0) return FailMenu(error);
  return LoadMenuTemplate(static_cast<const BYTE*>(found.data), found.size);
}

BOOL DestroyMenu(HMENU menu) {
  if (!Menus().Get(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  DestroyTree(menu);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  std::shared_ptr<Menu> m = Menus().Get(menu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return int(m->items.size());
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::shared_ptr<Menu> m = Menus().Get(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return nullptr;
  return m->items[size_t(position)].popup;
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::shared_ptr<Menu> m = Menus().Get(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return 0xFFFFFFFF;
  return m->items[size_t(position)].id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::shared_ptr<Menu> owner;
  size_t index = 0;
  MenuItem* found = FindItem(menu, item, flags, &owner, &index);
  if (found == nullptr) return 0xFFFFFFFF;
  if (found->popup) return UINT(GetMenuItemCount(found->popup)) << 8 | (found->flags & 0xFF);
  return found->flags;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int bufferMax, UINT flags) {
  std::shared_ptr<Menu> owner;
  size_t index = 0;
  MenuItem* found = FindItem(menu, item, flags, &owner, &index);
  if (found == nullptr) return 0;
  const int length = int(found->text.size());
  if (buffer == nullptr || bufferMax <= 0) return length;
  const int n = length < bufferMax - 1 ? length : bufferMax - 1;
  found->text.copy(buffer, size_t(n));
  buffer[n] = 0;
  return n;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
  if (info == nullptr || info->cbSize != sizeof(MENUITEMINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<Menu> owner;
  size_t index = 0;
  MenuItem* found = FindItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &owner, &index);
  if (found == nullptr) {
    SetLastError(Menus().Get(menu) ? ERROR_MENU_ITEM_NOT_FOUND : ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // MIIM_TYPE with MFT_STRING (the form older systems take) sets the text too.
  const bool text = (info->fMask & MIIM_STRING) || ((info->fMask & MIIM_TYPE) && !(info->fType & MFT_SEPARATOR));
  if (text) found->text = info->dwTypeData ? info->dwTypeData : u"";
  if (info->fMask & (MIIM_FTYPE | MIIM_TYPE)) found->flags = (found->flags & ~MF_SEPARATOR) | (info->fType & MFT_SEPARATOR);
  if (info->fMask & MIIM_ID) found->id = info->wID;
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return DropItem(menu, item, flags, true); }

BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return DropItem(menu, item, flags, false); }

namespace {

struct MenuScript {
  std::deque<UINT> answers;
  std::vector<UINT> lastShown;
};
MenuScript& Script() {
  static auto* script = new MenuScript;
  return *script;
}

void Commands(HMENU menu, std::vector<UINT>* out, int depth) {
  std::shared_ptr<vlmplat::Menu> m = vlmplat::Menus().Get(menu);
  if (!m || depth > 8) return;
  for (const vlmplat::MenuItem& item : m->items) {
    if (item.popup) Commands(item.popup, out, depth + 1);
    else if (!(item.flags & MF_SEPARATOR)) out->push_back(item.id);
  }
}

}  // namespace

void VlmQueueMenuAnswer(UINT command) { Script().answers.push_back(command); }

DWORD VlmLastMenuCommands(UINT* commands, DWORD capacity) {
  const std::vector<UINT>& shown = Script().lastShown;
  for (DWORD i = 0; commands && i < capacity && i < shown.size(); ++i) commands[i] = shown[i];
  return DWORD(shown.size());
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int, int, int, HWND owner, const RECT*) {
  if (!vlmplat::Menus().Get(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  std::vector<UINT> shown;
  Commands(menu, &shown, 0);
  Script().lastShown = shown;
  UINT chosen = 0;
  if (!Script().answers.empty()) {
    chosen = Script().answers.front();
    Script().answers.pop_front();
  }
  bool offered = false;
  for (UINT id : shown) offered = offered || id == chosen;
  if (!offered || (GetMenuState(menu, chosen, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED))) chosen = 0;
  if (flags & TPM_RETURNCMD) return BOOL(chosen);
  if (chosen && owner) PostMessageW(owner, WM_COMMAND, WPARAM(chosen), 0);
  return TRUE;
}
