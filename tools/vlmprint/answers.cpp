#include "answers.h"

#include <algorithm>

#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include "file_io.h"
#include "jobfile.h"
#include "window_controls.h"

namespace vlmprint {

namespace {

// Both login dialogs name their Verify button alike; it answers in a box and
// leaves the dialog open.
constexpr int kVerifyButton = 2177;

struct Player {
  const std::vector<Answer>* answers = nullptr;
  size_t next = 0;
};
Player g_player;

// A date field's parts from "Y/M/D H:M ZONE" (any of the three, in any
// order): the zone is the list's text, such as "+09:00".
constexpr int kDateFirstId = 3000;
void AnswerDate(HWND dialog, int firstId, const std::u16string& value) {
  size_t at = 0;
  while (at < value.size()) {
    const size_t end = std::min(value.find(u' ', at), value.size());
    const std::u16string token = value.substr(at, end - at);
    at = end + 1;
    if (token.empty()) continue;
    if (token[0] == u'+' || token[0] == u'-') {
      VlmSelectItemByText(GetDlgItem(dialog, firstId + 5), token.c_str());
      continue;
    }
    const char16_t separator = token.find(u'/') != std::u16string::npos ? u'/' : u':';
    const int first = separator == u'/' ? 0 : 3, parts = separator == u'/' ? 3 : 2;
    size_t from = 0;
    for (int k = 0; k < parts && from <= token.size(); ++k) {
      const size_t to = std::min(token.find(separator, from), token.size());
      HWND entry = GetDlgItem(dialog, firstId + first + k);
      SetWindowTextW(entry, u"");
      VlmTypeText(entry, token.substr(from, to - from).c_str());
      from = to + 1;
    }
  }
}

// The middle server's login: the field whose label (with or without the
// required mark) is `label`, answered with `value`.
void AnswerLabelled(HWND dialog, const std::u16string& label, const std::u16string& value) {
  for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    WCHAR text[128] = {};
    GetWindowTextW(w, text, 128);
    if (text != label && text != label + u" *") continue;
    WCHAR cls[32] = {};
    GetClassNameW(w, cls, 32);
    if (std::u16string(cls) == u"Static") {  // an entry or a list comes just before its label
      HWND entry = GetWindow(w, GW_HWNDPREV);
      GetClassNameW(entry, cls, 32);
      if (std::u16string(cls) == u"ComboBox") {
        VlmSelectItemByText(entry, value.c_str());
      } else {
        SetWindowTextW(entry, u"");
        VlmTypeText(entry, value.c_str());
      }
      return;
    }
    // A date field: its parts (year, month, day, hour, minute, zone list),
    // then its group box.
    if (HWND zone = GetWindow(w, GW_HWNDPREV)) {
      const int id = GetDlgCtrlID(zone);
      if (id >= kDateFirstId && id < kDateFirstId + 500 && (id - kDateFirstId) % 6 == 5) {
        AnswerDate(dialog, id - 5, value);
        return;
      }
    }
    // A yes/no field: its group box, then its two choices.
    HWND choice = GetWindow(w, GW_HWNDNEXT);
    for (int i = 0; i < 2 && choice; ++i, choice = GetWindow(choice, GW_HWNDNEXT)) {
      GetWindowTextW(choice, text, 128);
      if (text == value) VlmClick(choice);
    }
    return;
  }
}

BOOL PlayDialog(HWND dialog, int, void* context) {
  auto* p = static_cast<Player*>(context);
  while (p->next < p->answers->size()) {
    const Answer& a = (*p->answers)[p->next++];
    if (a.kind == Answer::Box) continue;
    if (a.kind == Answer::Labelled) {
      AnswerLabelled(dialog, a.label, a.text);
      continue;
    }
    if (a.kind == Answer::Picture) {
      // Beside the picture, its controls in words (window_controls.h).
      std::string error;
      if (VlmSaveWindowPng(dialog, a.text.c_str())) toolio::WriteWindowControls(dialog, a.text, &error);
      continue;
    }
    if (a.kind == Answer::Button) {
      VlmClickDlgItem(dialog, a.control);
      if (a.control != kVerifyButton) return FALSE;
      continue;  // Verify answers in a box and leaves the dialog open
    }
    HWND control = GetDlgItem(dialog, a.control);
    constexpr int kPublicUserBox = 999;  // the middle server's login has a check box instead
    if ((a.control == 1871 || a.control == 1872) && !control && GetDlgItem(dialog, kPublicUserBox)) {
      const bool checked = IsDlgButtonChecked(dialog, kPublicUserBox) == BST_CHECKED;
      if (checked != (a.control == 1871)) VlmClickDlgItem(dialog, kPublicUserBox);
    } else if (a.control == 1871 || a.control == 1872) {
      VlmClickDlgItem(dialog, a.control);
    } else if (control) {
      SetWindowTextW(control, u"");
      VlmTypeText(control, a.text.c_str());
    }
  }
  return FALSE;  // no button left: the dialog closes as with Escape
}

}  // namespace

bool ParseAnswer(const std::string& line, Answer* out, std::string* error) {
  *out = Answer{};
  const size_t eq = line.find('=');
  const std::string key = line.substr(0, eq);
  const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
  struct FieldName {
    const char* name;
    int control;
  } fields[] = {{"user", 1874}, {"password", 2028}, {"department", 1870}, {"department-password", 2029}};
  if (eq != std::string::npos) {
    for (const FieldName& f : fields)
      if (key == f.name) {
        out->kind = Answer::Field;
        out->control = f.control;
        if (!Utf8ToUtf16(value, &out->text) || out->text.size() > 80)
          return *error = "--answer " + key + " takes UTF-8 text of at most 80 characters", false;
        return true;
      }
    if (key == "field") {
      const size_t split = value.find('=');
      out->kind = Answer::Labelled;
      if (split == std::string::npos || !Utf8ToUtf16(value.substr(0, split), &out->label) ||
          !Utf8ToUtf16(value.substr(split + 1), &out->text) || out->label.empty() || out->text.size() > 260)
        return *error = "--answer field takes LABEL=VALUE (UTF-8, a value of at most 260 characters)", false;
      return true;
    }
    if (key == "picture") {
      out->kind = Answer::Picture;
      if (value.empty() || !Utf8ToUtf16(value, &out->text))
        return *error = "--answer picture takes the path of a PNG file", false;
      return true;
    }
    if (key == "box") {
      out->kind = Answer::Box;
      out->boxAnswer = value == "yes" ? IDYES : value == "no" ? IDNO : value == "ok" ? IDOK : 0;
      if (!out->boxAnswer) return *error = "--answer box takes yes, no or ok", false;
      return true;
    }
  } else if (line == "public" || line == "registered") {
    out->kind = Answer::Field;
    out->control = line == "public" ? 1871 : 1872;
    return true;
  } else if (line == "ok" || line == "cancel" || line == "verify" || line == "yes" || line == "no") {
    out->kind = Answer::Button;
    out->control = line == "ok"       ? IDOK
                   : line == "cancel" ? IDCANCEL
                   : line == "yes"    ? IDYES
                   : line == "no"     ? IDNO
                                      : kVerifyButton;
    return true;
  }
  *error = "--answer: unknown line \"" + line + "\"";
  return false;
}

bool ParseAnswerLines(const std::string& text, const std::string& source, std::vector<Answer>* out,
                      std::string* error) {
  size_t at = toolio::ByteOrderMarkLength(text);
  for (int line = 1; at < text.size(); ++line) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string one = text.substr(at, end - at);
    at = end + 1;
    if (!one.empty() && one.back() == '\r') one.pop_back();
    if (one.empty() || one[0] == '#') continue;
    Answer answer;
    std::string why;
    if (!ParseAnswer(one, &answer, &why)) {
      *error = source + " line " + std::to_string(line) + ": " + why;
      return false;
    }
    out->push_back(answer);
  }
  return true;
}

void InstallAnswers(const std::vector<Answer>* answers) {
  g_player = Player{answers, 0};
  for (const Answer& a : *answers)
    if (a.kind == Answer::Box) VlmQueueMessageBoxAnswer(a.boxAnswer);
  VlmSetModalScript(PlayDialog, &g_player);
}

}  // namespace vlmprint
