// Message boxes composed from pool slots, and the check that a user is there
// to answer them.
#include "uikit/msgbox/msgbox.h"

#include <string>

#include "model/box_text.h"
#include "uikit/numtext/numtext.h"
#include "state/state.h"

namespace {

constexpr DWORD kSlotUnits = MESSAGE_POOL_SLOT_UNITS;
// Counts the terminator, so a text with numbers filled in holds at most 371 units.
constexpr DWORD kNumberResultUnits = 372;

// A process whose window station has no visible desktop has nobody to click.
bool HostHasUser() {
  // If the window station cannot be queried, a user is assumed and the box is shown.
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (!GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags, &needed)) return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// Owns the working texts of one box and frees them on every way out, including the early returns
// after a failed allocation.
struct Buffers {
  LPWSTR title = nullptr, text = nullptr, result = nullptr;
  ~Buffers() {
    if (title) LocalFree(title);
    if (text) LocalFree(text);
    if (result) LocalFree(result);
  }
};

// The memory comes zeroed, so a fresh buffer is already an empty text.
LPWSTR Units(DWORD units) { return static_cast<LPWSTR>(LocalAlloc(LPTR, units * sizeof(WCHAR))); }

// Title and text (with the extra slot appended) of a pool box.
bool Compose(Buffers* b, LONG titleSlot, LONG textSlot, LONG extraSlot) {
  b->title = Units(kSlotUnits);
  b->text = Units(kSlotUnits);
  if (!b->title || !b->text) return false;
  GetPoolString(titleSlot, b->title, kSlotUnits);
  GetPoolString(textSlot, b->text, kSlotUnits);
  if (extraSlot > 0) {
    const DWORD length = static_cast<DWORD>(lstrlenW(b->text));
    // The extra text gets only the room left in the one-slot buffer: the longer the first text,
    // the sooner the extra one is cut. The first text ends at least one unit before the end, so
    // the capacity passed is never 0.
    GetPoolString(extraSlot, b->text + length, kSlotUnits - length);
  }
  return true;
}

}  // namespace

int ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT flags) {
  const std::u16string shown = BoxText(text);
  if (HostHasUser()) return MessageBoxW(owner, shown.c_str(), caption, flags);
  WCHAR line[1100];
  LPCWSTR parts[2] = {caption ? caption : u"", shown.c_str()};
  VlmSubstituteW(line, 1100, u"Message box without a user, answered Cancel: %s: %s\n", parts, 2);
  OutputDebugStringW(line);
  // Cancel is returned whatever buttons the flags ask for, so callers must treat it as a possible
  // answer even for a Yes/No box.
  return IDCANCEL;
}

int PoolMessageBox(HWND owner, LONG titleSlot, LONG textSlot, LONG extraSlot, UINT flags, LONG value1, LONG value2) {
  Buffers b;
  if (!Compose(&b, titleSlot, textSlot, extraSlot)) return IDCANCEL;
  b.result = Units(kNumberResultUnits);
  if (!b.result) return IDCANCEL;
  const LONG values[2] = {value1, value2};
  VlmSubstituteNumbersW(b.result, kNumberResultUnits, b.text, values, 2);
  return ShowMessageBox(owner, b.result, b.title, flags);
}

int PoolMessageBoxText(HWND owner, LONG titleSlot, LONG textSlot, LONG extraSlot, UINT flags, LPCWSTR text1,
                       LPCWSTR text2) {
  Buffers b;
  if (!Compose(&b, titleSlot, textSlot, extraSlot)) return IDCANCEL;
  LPCWSTR texts[2] = {text1 ? text1 : u"", text2 ? text2 : u""};
  // The pool text fits in one slot, and both inserted texts are added in full, so a long form name
  // is not cut as a number result would be.
  const DWORD units = kSlotUnits + static_cast<DWORD>(lstrlenW(texts[0]) + lstrlenW(texts[1]));
  b.result = Units(units);
  if (!b.result) return IDCANCEL;
  VlmSubstituteW(b.result, units, b.text, texts, 2);
  return ShowMessageBox(owner, b.result, b.title, flags);
}

int PoolMessageBoxLine(HWND owner, LONG titleSlot, LONG textSlot, LONG extraSlot, UINT flags, LPCWSTR line) {
  Buffers b;
  if (!Compose(&b, titleSlot, textSlot, extraSlot)) return IDCANCEL;
  const DWORD length = static_cast<DWORD>(lstrlenW(b.text));
  // The two extra units are the line break and the terminator. A text of 10 units and a line of 5
  // need 17: ten, the break, five and the end.
  const DWORD units = length + 2 + static_cast<DWORD>(line ? lstrlenW(line) : 0);
  b.result = Units(units);
  if (!b.result) return IDCANCEL;
  lstrcpynW(b.result, b.text, static_cast<int>(units));
  if (line && *line) {
    // Overwrites the terminator of the first text; with an empty text there is no break and the
    // line starts at the front.
    if (length > 0) b.result[length] = u'\n';
    lstrcpynW(b.result + length + (length > 0 ? 1 : 0), line, static_cast<int>(units - length - 1));
  }
  return ShowMessageBox(owner, b.result, b.title, flags);
}

int ChgPoolMessageBox(HWND owner, LONG titleSlot, LONG textSlot, LONG extraSlot, UINT flags) {
  HGLOBAL pool = GetChgMessageStrPool();
  auto* units = pool ? static_cast<LPCWSTR>(GlobalLock(pool)) : nullptr;
  if (!units) return IDCANCEL;
  Buffers b;
  b.title = Units(kSlotUnits);
  // Twice the slot size, because the text and the extra text are each copied with a limit of a
  // full slot.
  b.text = Units(2 * kSlotUnits);
  if (b.title && b.text) {
    // A negative slot number stands for an empty text.
    auto slot = [&](LONG n) { return n >= 0 ? GetPoolStringAddress(units, DWORD(n)) : u""; };
    lstrcpynW(b.title, slot(titleSlot), kSlotUnits);
    lstrcpynW(b.text, slot(textSlot), kSlotUnits);
    if (extraSlot > 0) lstrcpynW(b.text + lstrlenW(b.text), slot(extraSlot), kSlotUnits);
  }
  // The pool is unlocked before the box opens, so it does not stay locked while the user decides.
  GlobalUnlock(pool);
  if (!b.title || !b.text) return IDCANCEL;
  // These texts were copied straight from the pool, without GetPoolString, so their line breaks
  // still have to be converted.
  UnescapeNewlines(b.title);
  UnescapeNewlines(b.text);
  return ShowMessageBox(owner, b.text, b.title, flags);
}

// The owner passed in is ignored in favour of the active window. Without a loaded pool the box
// still appears, with an empty caption.
void ShowInfoMessage(HWND, LPCWSTR text) {
  WCHAR caption[kSlotUnits] = {};
  if (HGLOBAL pool = GetChgMessageStrPool()) {
    if (auto* units = static_cast<LPCWSTR>(GlobalLock(pool))) {
      lstrcpynW(caption, GetPoolStringAddress(units, 0), kSlotUnits);
      GlobalUnlock(pool);
    }
  }
  const int length = text ? lstrlenW(text) : 0;
  // A private copy is needed because the escapes are converted in place and the caller's text is
  // constant; null text becomes an empty body.
  auto* body = static_cast<LPWSTR>(LocalAlloc(LPTR, (static_cast<SIZE_T>(length) + 1) * sizeof(WCHAR)));
  if (!body) return;
  if (text) lstrcpynW(body, text, length + 1);
  UnescapeNewlines(body);
  ShowMessageBox(GetActiveWindow(), body, caption, MB_ICONINFORMATION);
  LocalFree(body);
}
