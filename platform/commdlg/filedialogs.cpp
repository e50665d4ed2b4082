// The open and save dialogs of a machine without a user: the host queues
// the answers. A hook and a child template see the dialog's start and the
// answer as they would on Windows, so a caller's checks still run.
#include <vlmplat/commdlg.h>
#include <vlmplat/useract.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "base/internal.h"
#include "user/window.h"

using namespace vlmplat;
using namespace vlmplat::user;

namespace {

struct Shown {
  bool save;
  DWORD flags;
  std::u16string title, initialDir, answer;
};

struct State {
  std::deque<std::optional<std::u16string>> answers;
  std::vector<Shown> shown;
  DWORD error = 0;
  std::u16string selected;  // the path the user has selected in the open dialog
  WNDPROC frameProc = nullptr;
};

State& S() {
  static auto* s = new State;
  return *s;
}

void Copy(const std::u16string& s, WCHAR* out, size_t cap) {
  size_t n = std::min(s.size(), cap - 1);
  std::copy(s.begin(), s.begin() + n, out);
  out[n] = 0;
}

// The dialog's own answer to a hook asking for the selected path: its
// length with the terminator, the path cut to the buffer.
LRESULT CALLBACK FrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  State& s = S();
  if (message == CDM_GETFILEPATH) {
    auto* out = reinterpret_cast<WCHAR*>(lParam);
    if (out && wParam > 0) Copy(s.selected, out, wParam);
    return LRESULT(s.selected.size() + 1);
  }
  return CallWindowProcW(s.frameProc, frame, message, wParam, lParam);
}

// The child dialog of the caller (its template, or an empty one for a bare
// hook) inside a hidden frame; null when the caller has neither.
HWND MakeChild(LPOPENFILENAMEW ofn, HWND* frame) {
  *frame = nullptr;
  if (!(ofn->Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE))) return nullptr;
  static const std::vector<BYTE> empty = [] {
    std::vector<BYTE> b(18 + 6, 0);
    DWORD style = WS_CHILD | DS_CONTROL;
    std::copy(reinterpret_cast<const BYTE*>(&style), reinterpret_cast<const BYTE*>(&style) + 4, b.begin());
    return b;
  }();
  *frame = CreateWindowExW(0, u"#32770", ofn->lpstrTitle, WS_POPUP | WS_CAPTION, 0, 0, 500, 350, ofn->hwndOwner,
                           nullptr, nullptr, nullptr);
  if (*frame == nullptr) return nullptr;
  S().frameProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(*frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FrameProc)));
  // The dialog's own controls sit in the top part, where a child template
  // leaves room for them (its placeholder, control 1119, when it has one).
  CreateWindowExW(0, u"STATIC", u"Files of type:", WS_CHILD | WS_VISIBLE, 10, 180, 90, 16, *frame,
                  reinterpret_cast<HMENU>(1089), nullptr, nullptr);
  CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 110, 178, 300, 120, *frame,
                  reinterpret_cast<HMENU>(1136), nullptr, nullptr);
  const BYTE* data = empty.data();
  size_t size = empty.size();
  if (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) {
    data = reinterpret_cast<const BYTE*>(ofn->hInstance);
    size = kUnboundedTemplate;
  } else if (ofn->Flags & OFN_ENABLETEMPLATE) {
    DWORD n = 0;
    if (!FindDialogResource(ofn->hInstance, ofn->lpTemplateName, &data, &n)) return nullptr;
    size = n;
  }
  auto hook = (ofn->Flags & OFN_ENABLEHOOK) ? reinterpret_cast<DLGPROC>(ofn->lpfnHook) : nullptr;
  HWND child = CreateDialogStyled(ofn->hInstance, data, size, *frame, hook, reinterpret_cast<LPARAM>(ofn),
                                  WS_CHILD | DS_CONTROL, WS_POPUP | WS_CAPTION | WS_VISIBLE);
  // The dialog grows to hold a child template taller or wider than itself.
  RECT c{}, f{}, client{};
  if (child && GetWindowRect(child, &c) && GetWindowRect(*frame, &f) && GetClientRect(*frame, &client)) {
    const LONG extraW = (f.right - f.left) - client.right, extraH = (f.bottom - f.top) - client.bottom;
    const LONG w = std::max<LONG>(client.right, c.right - c.left), h = std::max<LONG>(client.bottom, c.bottom - c.top);
    SetWindowPos(*frame, nullptr, 0, 0, w + extraW, h + extraH, SWP_NOMOVE | SWP_NOZORDER);
  }
  return child;
}

LRESULT Notify(HWND child, HWND frame, LPOPENFILENAMEW ofn, UINT code, LPWSTR file) {
  if (child == nullptr) return 0;
  OFNOTIFYW n{{frame, 0, code}, ofn, file};
  return SendMessageW(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// An open dialog finds "name" typed without extension as "name.EXT" of the
// default extension when only that file exists.
std::u16string WithDefaultExtension(const std::u16string& path, LPOPENFILENAMEW ofn, bool save) {
  if (save || ofn->lpstrDefExt == nullptr || *ofn->lpstrDefExt == 0) return path;
  size_t slash = path.find_last_of(u"\\/");
  size_t name = slash == std::u16string::npos ? 0 : slash + 1;
  if (path.find(u'.', name) != std::u16string::npos) return path;
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  std::u16string with = path + u"." + std::u16string(ofn->lpstrDefExt);
  return GetFileAttributesW(with.c_str()) != INVALID_FILE_ATTRIBUTES ? with : path;
}

void Select(HWND child, HWND frame, LPOPENFILENAMEW ofn, const std::u16string& path) {
  S().selected = path;
  Notify(child, frame, ofn, CDN_SELCHANGE, nullptr);
}

BOOL Run(LPOPENFILENAMEW ofn, bool save) {
  State& s = S();
  s.error = 0;
  if (ofn == nullptr || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W)) {
    s.error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  HWND frame = nullptr;
  HWND child = MakeChild(ofn, &frame);
  if ((ofn->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) && child == nullptr) {
    if (frame) DestroyWindow(frame);
    s.error = CDERR_FINDRESFAILURE;
    return FALSE;
  }
  Notify(child, frame, ofn, CDN_INITDONE, nullptr);
  // The user first selects the file of the first answer, then acts in the
  // dialog (typing into a caller's own controls, from the host's script).
  s.selected.clear();
  bool firstSelected = false;
  if (!s.answers.empty() && s.answers.front()) {
    Select(child, frame, ofn, *s.answers.front());
    firstSelected = true;
  }
  if (frame) {
    if (child) ShowWindow(child, SW_SHOW);
    RunModalScriptSteps(frame, 64);
  }
  Shown rec{save, ofn->Flags, ofn->lpstrTitle ? ofn->lpstrTitle : u"", ofn->lpstrInitialDir ? ofn->lpstrInitialDir : u"",
            u""};
  BOOL ok = FALSE;
  while (!s.answers.empty()) {
    std::optional<std::u16string> answer = s.answers.front();
    s.answers.pop_front();
    if (!answer) break;
    if (!firstSelected) Select(child, frame, ofn, *answer);
    firstSelected = false;
    std::u16string path = WithDefaultExtension(*answer, ofn, save);
    if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    if (ofn->lpstrFile == nullptr || path.size() + 1 > ofn->nMaxFile) {
      // The buffer's first two characters hold the size it needs, as on Windows.
      if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
        ofn->lpstrFile[0] = WCHAR((path.size() + 1) & 0xFFFF);
        ofn->lpstrFile[1] = WCHAR(((path.size() + 1) >> 16) & 0xFFFF);
      }
      s.error = FNERR_BUFFERTOOSMALL;
      break;
    }
    Copy(path, ofn->lpstrFile, ofn->nMaxFile);
    size_t slash = path.find_last_of(u"\\/");
    size_t name = slash == std::u16string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of(u'.');
    ofn->nFileOffset = WORD(name);
    ofn->nFileExtension = WORD(dot != std::u16string::npos && dot > name ? dot + 1 : 0);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) Copy(path.substr(name), ofn->lpstrFileTitle, ofn->nMaxFileTitle);
    if (Notify(child, frame, ofn, CDN_FILEOK, ofn->lpstrFile)) continue;  // the hook refuses this one
    rec.answer = path;
    ok = TRUE;
    break;
  }
  s.shown.push_back(rec);
  if (frame) DestroyWindow(frame);
  return ok;
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return Run(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return Run(ofn, true); }
DWORD CommDlgExtendedError() { return S().error; }

void VlmQueueFileDialogAnswer(LPCWSTR path) {
  if (path) S().answers.push_back(std::u16string(path));
  else S().answers.push_back(std::nullopt);
}
DWORD VlmFileDialogCount() { return DWORD(S().shown.size()); }
BOOL VlmGetFileDialog(DWORD index, VLM_FILEDIALOG_RECORD* record) {
  if (record == nullptr || index >= S().shown.size()) return FALSE;
  const Shown& x = S().shown[index];
  *record = VLM_FILEDIALOG_RECORD{};
  record->save = x.save;
  record->flags = x.flags;
  Copy(x.title, record->title, 256);
  Copy(x.initialDir, record->initialDir, 260);
  Copy(x.answer, record->answer, 260);
  return TRUE;
}
void VlmResetFileDialogs() {
  S().answers.clear();
  S().shown.clear();
}
