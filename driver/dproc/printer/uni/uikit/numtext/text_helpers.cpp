// Text helpers of the pages and popups: multi-line composition, splitting,
// the 8.3 name test, numeric edit cleanup, INI key test and LocalAlloc strings.
#include <cstring>

#include "uikit/numtext/numtext.h"

namespace {

// Appends at most `room` units of `add` and keeps the buffer terminated.
void AppendCut(LPWSTR buffer, int length, int room, LPCWSTR add) {
  // The caller's `room` must already leave out the terminator's unit. A room of 0 copies nothing
  // and writes the NUL again at `length`.
  int n = 0;
  while (n < room && add[n]) ++n;
  std::memcpy(buffer + length, add, static_cast<size_t>(n) * sizeof(WCHAR));
  buffer[length + n] = 0;
}

bool IsNameSeparator(BYTE c) {
  // strchr also finds the terminating NUL of its set, so a zero byte would count as a separator;
  // the caller's loop ends before passing one.
  return c == '"' || std::strchr("*+,/:;<=>?[\\]|", c) != nullptr;
}

}  // namespace

void AppendTextLine(LPWSTR buffer, int capacity, LPCWSTR text) {
  if (!buffer || capacity <= 0) return;
  // Terminating the last unit before measuring keeps the length at most capacity - 1, so the room
  // computed below cannot go negative.
  buffer[capacity - 1] = 0;
  if (!text) return;
  int length = lstrlenW(buffer);
  if (length == 0) {
    AppendCut(buffer, 0, capacity - 1, text);
    return;
  }
  AppendCut(buffer, length, capacity - length - 1, u"\r\n");
  // Measured again because CR LF may have been cut: with one unit of room only the CR went in.
  length = lstrlenW(buffer);
  AppendCut(buffer, length, capacity - length - 1, text);
}

LPWSTR UnescapeNewlines(LPWSTR text) {
  if (!text) return nullptr;
  WCHAR* p = text;
  // The replacement has the length of what it replaces, so nothing moves; the extra step passes
  // over the line feed just written.
  for (; *p; ++p)
    if (p[0] == u'\\' && p[1] == u'n') p[0] = u' ', p[1] = u'\n', ++p;
  return p;
}

BOOL IsAllBlanks(LPCWSTR text, int length) {
  if (!text || length == 0) return FALSE;
  // A NUL inside `length` is not a blank, so the scan ends there and does not run past the text.
  for (int i = 0; i < length; ++i)
    if (text[i] != u' ') return FALSE;
  return TRUE;
}

void SplitAtComma(LPCWSTR text, LPWSTR first, int firstCapacity, LPWSTR second, int secondCapacity) {
  // Both parts are emptied before any return, so a null text or one without a comma leaves no old
  // content. A null or zero-sized part is skipped.
  if (first && firstCapacity > 0) first[0] = 0;
  if (second && secondCapacity > 0) second[0] = 0;
  if (!text) return;
  const WCHAR* comma = text;
  while (*comma && *comma != u',') ++comma;
  if (!*comma) return;
  if (first && firstCapacity > 0) {
    // The shorter of the part and the capacity less its terminator: "left" into 3 units gives
    // min(4, 2) = 2, so "le".
    const int n = static_cast<int>(comma - text) < firstCapacity - 1 ? static_cast<int>(comma - text) : firstCapacity - 1;
    std::memcpy(first, text, static_cast<size_t>(n) * sizeof(WCHAR));
    first[n] = 0;
  }
  if (second && secondCapacity > 0) lstrcpynW(second, comma + 1, secondCapacity);
}

BOOL IsValid8Dot3FileName(LPCWSTR name) {
  if (!name || !*name) return FALSE;
  char bytes[261] = {};
  // A name that does not convert within 260 bytes is no short name.
  if (WideCharToMultiByte(CP_ACP, 0, name, -1, bytes, 260, nullptr, nullptr) <= 0) return FALSE;
  int base = 0, extension = 0;
  bool inExtension = false;
  for (const char* p = bytes; *p; ++p) {
    const BYTE c = static_cast<BYTE>(*p);
    int width = 1;
    // This test comes before the separator test because a trail byte can have the value of an
    // ASCII character such as the backslash; pair and all, it is stepped over here.
    if (IsDBCSLeadByte(c)) {
      // A lead byte at the very end has no trail byte to skip.
      if (!p[1]) return FALSE;
      width = 2;
      ++p;
    } else if (IsNameSeparator(c)) {
      return FALSE;
    } else if (c == '.') {
      if (inExtension) return FALSE;
      inExtension = true;
      continue;
    }
    (inExtension ? extension : base) += width;
  }
  return base >= 1 && base <= 8 && extension >= 1 && extension <= 3;
}

void TruncateToNumericText(HWND dialog, int editId, LPWSTR text, BOOL allowMinus, BOOL allowPoint) {
  if (!text) return;
  WCHAR* p = text;
  while ((*p >= u'0' && *p <= u'9') || (allowMinus && *p == u'-') || (allowPoint && *p == u'.')) ++p;
  *p = 0;
  // `text` was cut in the caller's own buffer. Only the characters are filtered, not their order,
  // so "1-2.3" passes whole when both signs are allowed.
  SetDlgItemTextW(dialog, editId, text);
  const int end = static_cast<int>(p - text);
  // An equal start and end selects nothing and just places the caret.
  SendDlgItemMessageW(dialog, editId, EM_SETSEL, static_cast<WPARAM>(end), end);
}

BOOL IniKeyExists(LPCWSTR section, LPCWSTR key, LPCWSTR iniPath) {
  WCHAR first[260] = {}, second[260] = {};
  // One read cannot tell a missing key from a key holding the default. With two different
  // defaults, a stored value can equal at most one, so only a missing key returns both.
  GetPrivateProfileStringW(section, key, u"Default01", first, 260, iniPath);
  GetPrivateProfileStringW(section, key, u"Default02", second, 260, iniPath);
  auto same = [](LPCWSTR a, LPCWSTR b) {
    for (int i = 0; i < 259; ++i) {
      if (a[i] != b[i]) return false;
      if (!a[i]) return true;
    }
    return true;
  };
  return !(same(first, u"Default01") && same(second, u"Default02"));
}

LPWSTR StrDupLocal(LPCWSTR text) {
  if (!text) return nullptr;
  const size_t length = static_cast<size_t>(lstrlenW(text));
  // Two zeroed units remain behind the text; they supply the terminator, which the copy below
  // leaves out.
  auto* copy = static_cast<LPWSTR>(LocalAlloc(LPTR, 2 * length + 4));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length * sizeof(WCHAR));
  return copy;
}

LPWSTR StrAppendLocal(LPWSTR owned, LPCWSTR text) {
  if (!owned || !text) return nullptr;
  const size_t a = static_cast<size_t>(lstrlenW(owned)), b = static_cast<size_t>(lstrlenW(text));
  auto* joined = static_cast<LPWSTR>(LocalAlloc(LPTR, 2 * (a + b) + 4));
  if (joined) {
    std::memcpy(joined, owned, a * sizeof(WCHAR));
    std::memcpy(joined + a, text, b * sizeof(WCHAR));
  }
  // Freed only after both copies, so `text` may point into `owned`. It must be a LocalAlloc block.
  LocalFree(owned);
  return joined;
}

BOOL SameTextNoCaseA(LPCSTR a, LPCSTR b, size_t length) {
  if (!a || !b) return FALSE;
  // Two texts ending at the same place return TRUE at their NUL. A `length` of 0 compares nothing
  // and is TRUE for two given texts.
  for (size_t i = 0; i < length; ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return FALSE;
    if (!x) return TRUE;
  }
  return TRUE;
}
