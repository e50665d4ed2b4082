// The shell's folder browser of a machine without a user: the host queues
// the folders picked. The caller's callback sees the browser start and the
// selection as it would on Windows, so its status line and title run.
#include <vlmplat/shlobj.h>
#include <vlmplat/windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {

// Answers folder-browse calls from a queue instead of from a user. SHBrowseForFolderW builds a
// frame that is never shown, lets the caller's callback talk to it through FrameProc, and takes
// queued answers until one is an existing folder or a cancel. The pick goes back as an item list
// made by MakeList, which SHGetPathFromIDListW turns into a path again. Queue and records live in
// the one State behind S(), where the host fills, reads and resets them.
constexpr int kTitleId = 0x3742, kStatusId = 0x3743;  // the browser's text lines

struct Shown {
  UINT flags;
  std::u16string title, caption, status, answer;
};

struct State {
  // An empty optional stands for the user cancelling.
  std::deque<std::optional<std::u16string>> answers;
  std::vector<Shown> shown;
  // The frame's procedure before FrameProc replaced it; FrameProc passes on to it what it does not
  // answer itself.
  WNDPROC frameProc = nullptr;
};

State& S() {
  static auto* s = new State;
  return *s;
}

// cap counts the terminator and must be at least 1, as cap - 1 would wrap at 0. Longer text is
// cut: 300 characters into 256 leave 255.
void Copy(const std::u16string& s, WCHAR* out, size_t cap) {
  const size_t n = std::min(s.size(), cap - 1);
  std::copy(s.begin(), s.begin() + n, out);
  out[n] = 0;
}

std::u16string WindowText(HWND window, int id) {
  WCHAR text[512] = {};
  // An id of 0 means the window's own text. The buffer starts zeroed, so a control that does not
  // exist yields an empty string.
  if (id) GetDlgItemTextW(window, id, text, 512);
  else GetWindowTextW(window, text, 512);
  return text;
}

// The browser's own answers to its caller.
LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BFFM_SETSTATUSTEXTW:
      // The status line exists only when the caller asked for BIF_STATUSTEXT.
      if (GetDlgItem(frame, kStatusId)) SetDlgItemTextW(frame, kStatusId, reinterpret_cast<LPCWSTR>(lParam));
      return 0;
    case BFFM_ENABLEOK:
    // Accepted without effect: the selection comes from the queue alone.
    case BFFM_SETSELECTIONW:
      return 0;
  }
  return CallWindowProcW(S().frameProc, frame, message, wParam, lParam);
}

// An item list of one item holding the folder's path, then the closing
// zero-sized item, as the shell lays lists out.
LPITEMIDLIST MakeList(const std::u16string& path) {
  // For a path of 4 characters the item takes 2 + 5 * 2 = 12 bytes, and the block 14 with the
  // closing size.
  const size_t item = sizeof(USHORT) + (path.size() + 1) * sizeof(WCHAR);
  // The item's size has to fit its 16-bit field, which limits the path to 32765 characters.
  if (item > 0xFFFF) return nullptr;
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(item + sizeof(USHORT)));
  if (!block) return nullptr;
  const USHORT cb = USHORT(item);
  std::memcpy(block, &cb, sizeof cb);
  std::memcpy(block + sizeof cb, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  std::memset(block + item, 0, sizeof(USHORT));
  return reinterpret_cast<LPITEMIDLIST>(block);
}

bool IsFolder(const std::u16string& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// "C:\data\" gives "data"; a drive root such as "C:\" gives "C:".
std::u16string LastName(std::u16string path) {
  while (path.size() > 1 && (path.back() == u'\\' || path.back() == u'/')) path.pop_back();
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

}  // namespace

LPITEMIDLIST SHBrowseForFolderW(LPBROWSEINFOW info) {
  if (!info) return nullptr;
  State& s = S();
  HWND frame = CreateWindowExW(0, u"#32770", u"Browse For Folder", WS_POPUP | WS_CAPTION, 0, 0, 480, 400,
                               info->hwndOwner, nullptr, nullptr, nullptr);
  if (frame) {
    // The procedure is replaced and the text lines are created before BFFM_INITIALIZED, because
    // the callback may send its messages to the frame at once.
    s.frameProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FrameProc)));
    CreateWindowExW(0, u"STATIC", info->lpszTitle ? info->lpszTitle : u"", WS_CHILD | WS_VISIBLE, 10, 8, 450, 32,
                    frame, reinterpret_cast<HMENU>(kTitleId), nullptr, nullptr);
    if (info->ulFlags & BIF_STATUSTEXT)
      CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 44, 450, 16, frame,
                      reinterpret_cast<HMENU>(kStatusId), nullptr, nullptr);
  }
  if (info->lpfn && frame) info->lpfn(frame, BFFM_INITIALIZED, 0, info->lParam);
  Shown rec{info->ulFlags, info->lpszTitle ? info->lpszTitle : u"", u"", u"", u""};
  LPITEMIDLIST chosen = nullptr;
  // Answers that are no folder are used up and skipped. A queue that runs empty ends like a
  // cancel, with a null result.
  while (!s.answers.empty()) {
    std::optional<std::u16string> answer = s.answers.front();
    s.answers.pop_front();
    if (!answer) break;
    // The browser lists existing folders only: a name that is none cannot be picked.
    if (!IsFolder(*answer)) continue;
    chosen = MakeList(*answer);
    if (!chosen) break;
    if (info->lpfn && frame) info->lpfn(frame, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(chosen), info->lParam);
    rec.answer = *answer;
    if (info->pszDisplayName) Copy(LastName(*answer), info->pszDisplayName, MAX_PATH);
    break;
  }
  if (frame) {
    // Read after the callback has run and before the frame goes, so the record holds the caption
    // and status the callback set.
    rec.caption = WindowText(frame, 0);
    rec.status = WindowText(frame, kStatusId);
    DestroyWindow(frame);
  }
  s.shown.push_back(rec);
  // The caller owns the list and releases it with CoTaskMemFree.
  return chosen;
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path) {
  if (!list || !path) return FALSE;
  path[0] = 0;
  const BYTE* block = reinterpret_cast<const BYTE*>(list);
  USHORT cb = 0;
  std::memcpy(&cb, block, sizeof cb);
  // The empty list is the desktop, which is no file-system folder.
  if (cb <= sizeof(USHORT) + sizeof(WCHAR)) return FALSE;
  // The count includes the stored terminator: 12 bytes give 5 units, and the resize below trims
  // them to the 4 of the path.
  const size_t units = (cb - sizeof(USHORT)) / sizeof(WCHAR);
  std::u16string text(units, 0);
  std::memcpy(text.data(), block + sizeof cb, units * sizeof(WCHAR));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  // A path that does not fit MAX_PATH with its terminator fails instead of being cut; path then
  // stays empty.
  if (text.empty() || text.size() >= MAX_PATH) return FALSE;
  Copy(text, path, MAX_PATH);
  return TRUE;
}

// A request for 0 bytes still gets a block, so null means only that memory ran out.
LPVOID CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }
void CoTaskMemFree(LPVOID block) { std::free(block); }

// A null path queues a cancel.
void VlmQueueFolderBrowserAnswer(LPCWSTR path) {
  if (path) S().answers.push_back(std::u16string(path));
  else S().answers.push_back(std::nullopt);
}
DWORD VlmFolderBrowserCount() { return DWORD(S().shown.size()); }
// Index 0 is the oldest browse since the last reset. Cancelled ones are counted too, with an empty
// answer.
BOOL VlmGetFolderBrowser(DWORD index, VLM_FOLDERBROWSER_RECORD* record) {
  if (!record || index >= S().shown.size()) return FALSE;
  const Shown& x = S().shown[index];
  *record = VLM_FOLDERBROWSER_RECORD{};
  record->flags = x.flags;
  Copy(x.title, record->title, 256);
  Copy(x.caption, record->caption, 256);
  Copy(x.status, record->status, 260);
  Copy(x.answer, record->answer, 260);
  return TRUE;
}
void VlmResetFolderBrowsers() {
  S().answers.clear();
  S().shown.clear();
}
