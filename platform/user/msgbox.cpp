// Message boxes without a screen: each box is recorded and answered from the
// host's queue, or closed as a user closes it with Escape.
#include <vlmplat/useract.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "user/window.h"

using namespace vlmplat::user;

namespace {

struct Box {
  HWND owner;
  UINT type;
  int answer;
  std::u16string caption, text;
};

struct Boxes {
  std::deque<int> answers;
  std::vector<Box> shown;
  VLM_MESSAGEBOX_WATCHER watcher = nullptr;
  void* watcherContext = nullptr;
};

Boxes& B() {
  static Boxes* b = new Boxes;
  return *b;
}

// The buttons of each button set; the first is what Escape answers.
bool Buttons(UINT set, std::vector<int>* out) {
  switch (set) {
    case MB_OK: *out = {IDOK}; return true;
    case MB_OKCANCEL: *out = {IDCANCEL, IDOK}; return true;
    case MB_ABORTRETRYIGNORE: *out = {IDCANCEL, IDABORT, IDRETRY, IDIGNORE}; return true;
    case MB_YESNOCANCEL: *out = {IDCANCEL, IDYES, IDNO}; return true;
    case MB_YESNO: *out = {IDCANCEL, IDYES, IDNO}; return true;
    case MB_RETRYCANCEL: *out = {IDCANCEL, IDRETRY}; return true;
    default: return false;
  }
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::vector<int> buttons;
  if (!Buttons(type & 0xF, &buttons)) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  if (owner != nullptr && !Find(owner)) return 0;
  Boxes& b = B();
  int answer = buttons.front();
  if (!b.answers.empty()) {
    int queued = b.answers.front();
    b.answers.pop_front();
    if (std::find(buttons.begin(), buttons.end(), queued) != buttons.end()) answer = queued;
  }
  b.shown.push_back(Box{owner, type, answer, caption ? caption : u"Error", text ? text : u""});
  if (b.watcher) {
    VLM_MESSAGEBOX_RECORD record;
    VlmGetMessageBox(DWORD(b.shown.size() - 1), &record);
    b.watcher(&record, b.watcherContext);
  }
  return answer;
}

void VlmSetMessageBoxWatcher(VLM_MESSAGEBOX_WATCHER watcher, void* context) {
  B().watcher = watcher;
  B().watcherContext = context;
}

void VlmQueueMessageBoxAnswer(int answer) { B().answers.push_back(answer); }
DWORD VlmMessageBoxCount() { return DWORD(B().shown.size()); }

BOOL VlmGetMessageBox(DWORD index, VLM_MESSAGEBOX_RECORD* record) {
  if (record == nullptr || index >= B().shown.size()) return FALSE;
  const Box& x = B().shown[index];
  *record = VLM_MESSAGEBOX_RECORD{};
  record->owner = x.owner;
  record->type = x.type;
  record->answer = x.answer;
  auto copy = [](const std::u16string& s, WCHAR* out, size_t cap) {
    size_t n = std::min(s.size(), cap - 1);
    std::copy(s.begin(), s.begin() + n, out);
    out[n] = 0;
  };
  copy(x.caption, record->caption, 256);
  copy(x.text, record->text, 1024);
  return TRUE;
}

void VlmResetMessageBoxes() {
  B().answers.clear();
  B().shown.clear();
}
