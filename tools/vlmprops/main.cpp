// vlmprops: stands in for an application and for the printers folder. Opens
// the document sheet, the printing preferences or the printer properties of a
// printer through the driver's own entry points, runs a script of user
// actions on the sheet, writes a picture of each page it visits and prints
// the resulting settings when the sheet closes.
#include <vlmplat/commdlg.h>
#include <vlmplat/windows.h>
#include <vlmplat/shlobj.h>
#include <vlmplat/winddiui.h>
#include <vlmplat/compstui.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "dialog_id_names.h"
#include "file_io.h"
#include "host_common.h"
#include "url_opener.h"
#include "options.h"
#include "printer_options.h"
#include "window_controls.h"
#include "model/device_options.h"
#include "spool/private_devmode.h"
#include "records/fulldmode.h"
#include "records/oemdev.h"

#define DM_USER_DEFAULT_MODE 0x0040

namespace {

const toolio::CommandLine kCommandLine{
    "vlmprops",
    {"[options]"},
    "Opens a property sheet of the printer (added from the driver folder when\n"
    "missing), runs the script's user actions on it, writes DIR/NN-TITLE.png for\n"
    "every page it visits and prints the resulting settings.\n",
    {
        {0, "sheet", "KIND", "document, preferences (the default) or printer"},
        {0, "script", "FILE", "the user's actions, one a line (below); - reads them from standard input",
         toolio::Dash::Standard},
        {0, "shots", "DIR", "where the pictures of the pages go (made when missing)", toolio::Dash::Refused},
        toolio::SysrootOption(),
        toolio::DriverOption(),
        toolio::PrinterOption(),
        {0, "open-urls", nullptr,
         "an http or https address the driver opens (the printer's own page) is given to xdg-open; without it "
         "nothing is opened"},
        {0, "no-permission", nullptr,
         "a document or preferences sheet as a caller without the right to change the settings "
         "(DM_NOPERMISSION), the printer sheet as a user who may not administer the printer; OK then stores "
         "nothing"},
        {0, "add-page", "EXPORT=TEMPLATE",
         "adds to a document or preferences sheet, after the driver's pages, the page of VLMDRVXU's procedure "
         "EXPORT on VLMDRVXS's template TEMPLATE"},
    },
    "Script lines (blank lines and lines starting with # are skipped); an ID is a control's\n"
    "number or name (ctl::kPaperSize), a TEMPLATE a template's number or name (tpl::kBasics):\n"
    "  tab INDEX|TITLE   click ID   rightclick ID   menu COMMAND   select ID TEXT   type ID TEXT\n"
    "  trackbar ID POS   column ID INDEX   key ID KEY   scroll ID PART   wheel ID up|down [N]\n"
    "  ok   cancel   help   answer ok|cancel|yes|no   file PATH   folder PATH|cancel\n"
    "  picture NAME   hold KEY...   release   (KEY: lshift rshift lctrl rctrl lalt ralt)\n"
    "Exit status: 0 the sheet closed; 1 the driver or the system failed; 2 bad input.\n",
};

int Usage(const std::string& mistake = {}) { return toolio::Usage(kCommandLine, mistake); }

enum class Verb { Tab, Click, Select, Type, Trackbar, Column, Key, Scroll, Wheel, Ok, Cancel, Answer, Picture, RightClick, Menu, File, Folder, Hold, Release, Help };

// The keys `key` presses, by name; "alt+" holds Alt down for the press.
constexpr struct {
  const char* name;
  int key;
} kKeys[] = {{"up", VK_UP},       {"down", VK_DOWN},   {"left", VK_LEFT},     {"right", VK_RIGHT},
             {"home", VK_HOME},   {"end", VK_END},     {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT},
             {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"space", VK_SPACE}, {"f4", VK_F4}};
constexpr int kAltKey = 0x10000;

// The keys `hold` keeps down until `release` (a tester holds the left Shift,
// Ctrl and Alt to arm the text-clipping test at Help).
constexpr struct {
  const char* name;
  int key;
} kModifiers[] = {{"lshift", VK_LSHIFT},   {"rshift", VK_RSHIFT}, {"lctrl", VK_LCONTROL},
                  {"rctrl", VK_RCONTROL}, {"lalt", VK_LMENU},    {"ralt", VK_RMENU}};

// The parts of a scroll bar `scroll` clicks: the bar (SB_VERT / SB_HORZ)
// and the request; "thumb" and "hthumb" drag the thumb to a position.
constexpr struct {
  const char* name;
  int bar;
  int part;
} kBarParts[] = {{"up", SB_VERT, SB_LINEUP},       {"down", SB_VERT, SB_LINEDOWN},     {"pageup", SB_VERT, SB_PAGEUP},
                 {"pagedown", SB_VERT, SB_PAGEDOWN}, {"left", SB_HORZ, SB_LINELEFT},   {"right", SB_HORZ, SB_LINERIGHT},
                 {"pageleft", SB_HORZ, SB_PAGELEFT}, {"pageright", SB_HORZ, SB_PAGERIGHT}, {"thumb", SB_VERT, SB_THUMBPOSITION},
                 {"hthumb", SB_HORZ, SB_THUMBPOSITION}};

struct Action {
  Verb verb;
  int id = 0;             // control id, tab index (-1: by title), position or answer
  std::u16string text;    // item text, typed text or tab title
  int line = 0;
};

using host::Narrow;

bool ParseNumber(const std::string& s, int* out) {
  if (s.empty() || s.size() > 9) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end != 0) return false;
  *out = static_cast<int>(v);
  return true;
}

// A control or template id as a script or the command line gives it: its
// number, or its name as the code spells it (ctl::kPaperSize, tpl::kBasics).
// A word that reads as a name but names nothing of the table is left in
// *unknown for the error.
template <size_t N>
bool ParseNamedId(const std::string& word, const dialog_id_names::Named (&table)[N], int* out,
                  std::string* unknown) {
  if (ParseNumber(word, out)) return true;
  for (const auto& named : table)
    if (word == named.name) {
      *out = named.id;
      return true;
    }
  if (unknown && !word.empty() && std::isalpha(static_cast<unsigned char>(word[0]))) *unknown = word;
  return false;
}

// The rest of the line after the first `words` words.
std::string Rest(const std::string& line, int words) {
  size_t at = 0;
  for (int i = 0; i < words; ++i) {
    at = line.find_first_not_of(' ', at);
    at = line.find(' ', at == std::string::npos ? line.size() : at);
    if (at == std::string::npos) return {};
  }
  size_t start = line.find_first_not_of(' ', at);
  return start == std::string::npos ? std::string{} : line.substr(start);
}

bool ParseScript(const std::string& path, std::vector<Action>* actions) {
  // Far above any script of user actions; a larger file is a wrong argument.
  constexpr size_t kMaxScript = size_t(4) << 20;
  std::string text, error;
  if (!toolio::ReadInput(path, kMaxScript, &text, &error)) {
    std::fprintf(stderr, "vlmprops: cannot read the script: %s\n", error.c_str());
    return false;
  }
  std::istringstream in(text.substr(toolio::ByteOrderMarkLength(text)));
  const std::string name = toolio::IsStandardStream(path) ? "standard input" : path;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.size() > 4096) {
      std::fprintf(stderr, "vlmprops: %s:%d: line too long\n", name.c_str(), number);
      return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    line = line.substr(first);
    std::string verb = line.substr(0, line.find(' '));
    std::string arg1 = Rest(line, 1);
    std::string arg1Word = arg1.substr(0, arg1.find(' '));
    std::string arg2 = Rest(line, 2);
    Action a{};
    a.line = number;
    bool ok = true;
    std::string unknown;
    auto control = [&](const std::string& word) {
      return ParseNamedId(word, dialog_id_names::kControls, &a.id, &unknown);
    };
    if (verb == "tab") {
      a.verb = Verb::Tab;
      if (!ParseNumber(arg1, &a.id)) {
        a.id = -1;
        a.text = host::Wide(arg1);
        ok = !arg1.empty();
      }
    } else if (verb == "click" || verb == "rightclick") {
      a.verb = verb == "click" ? Verb::Click : Verb::RightClick;
      ok = control(arg1);
    } else if (verb == "menu") {
      a.verb = Verb::Menu;
      ok = ParseNumber(arg1, &a.id) && a.id >= 0;
    } else if (verb == "select" || verb == "type") {
      a.verb = verb == "select" ? Verb::Select : Verb::Type;
      ok = control(arg1Word) && (verb == "type" || !arg2.empty());
      a.text = host::Wide(arg2);
    } else if (verb == "trackbar") {
      a.verb = Verb::Trackbar;
      int pos = 0;
      ok = control(arg1Word) && ParseNumber(arg2, &pos);
      a.text = host::Wide(std::to_string(pos));
    } else if (verb == "column") {
      a.verb = Verb::Column;
      int column = 0;
      ok = control(arg1Word) && ParseNumber(arg2, &column) && column >= 0;
      a.text = host::Wide(std::to_string(column));
    } else if (verb == "key") {
      // A key pressed in the control: a named key, a letter or digit typed,
      // or alt+ either (alt+ a letter is the dialog's mnemonic).
      a.verb = Verb::Key;
      const bool alt = arg2.rfind("alt+", 0) == 0;
      const std::string name = alt ? arg2.substr(4) : arg2;
      int key = 0;
      for (const auto& k : kKeys)
        if (name == k.name) key = k.key;
      if (key == 0 && name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        key = std::toupper(static_cast<unsigned char>(name[0]));
      a.text = host::Wide(std::to_string(key | (alt ? kAltKey : 0)));
      ok = key != 0 && control(arg1Word);
    } else if (verb == "scroll") {
      // A click on a part of the control's scroll bar, or its thumb dragged.
      a.verb = Verb::Scroll;
      const std::string part = arg2.substr(0, arg2.find(' '));
      const std::string pos = Rest(arg2, 1);
      ok = false;
      for (size_t k = 0; k < std::size(kBarParts); ++k)
        if (part == kBarParts[k].name) {
          const bool thumb = kBarParts[k].part == SB_THUMBPOSITION;
          int at = 0;
          ok = control(arg1Word) && (thumb ? ParseNumber(pos, &at) && at >= 0 : pos.empty());
          a.text = host::Wide(std::to_string(k) + " " + std::to_string(at));
        }
    } else if (verb == "wheel") {
      // The mouse wheel turned over the control, N notches (default 1).
      a.verb = Verb::Wheel;
      const std::string way = arg2.substr(0, arg2.find(' '));
      const std::string count = Rest(arg2, 1);
      int notches = 1;
      ok = control(arg1Word) && (way == "up" || way == "down") &&
           (count.empty() || (ParseNumber(count, &notches) && notches > 0 && notches <= 100));
      a.text = host::Wide(std::to_string(way == "up" ? -notches : notches));
    } else if (verb == "hold") {
      // Modifier keys pressed and kept down: their codes, blank-separated.
      a.verb = Verb::Hold;
      std::string keys;
      for (std::string rest = arg1; ok && !rest.empty(); rest = Rest(rest, 1)) {
        const std::string name = rest.substr(0, rest.find(' '));
        int key = 0;
        for (const auto& m : kModifiers)
          if (name == m.name) key = m.key;
        ok = key != 0;
        keys += std::to_string(key) + " ";
      }
      ok = ok && !arg1.empty();
      a.text = host::Wide(keys);
    } else if (verb == "release") {
      a.verb = Verb::Release;
      ok = arg1.empty();
    } else if (verb == "ok" || verb == "cancel" || verb == "help") {
      // The sheets have no Apply button: the driver asks for none.
      a.verb = verb == "ok" ? Verb::Ok : verb == "help" ? Verb::Help : Verb::Cancel;
      ok = arg1.empty();
    } else if (verb == "picture") {
      a.verb = Verb::Picture;
      a.text = host::Wide(arg1);
      ok = !arg1.empty() && arg1.find_first_of("/\\") == std::string::npos;
    } else if (verb == "file") {
      a.verb = Verb::File;
      a.text = host::Wide(arg1);
      ok = !arg1.empty();
    } else if (verb == "folder") {
      // The folder the user picks in the next folder browser; "cancel" closes it.
      a.verb = Verb::Folder;
      a.id = arg1 == "cancel" ? IDCANCEL : IDOK;
      a.text = host::Wide(arg1);
      ok = !arg1.empty();
    } else if (verb == "answer") {
      a.verb = Verb::Answer;
      a.id = arg1 == "ok" ? IDOK : arg1 == "cancel" ? IDCANCEL : arg1 == "yes" ? IDYES : arg1 == "no" ? IDNO : 0;
      ok = a.id != 0;
    } else {
      ok = false;
    }
    if (!ok && !unknown.empty()) {
      std::fprintf(stderr, "vlmprops: %s:%d: no control is named %s\n", name.c_str(), number, unknown.c_str());
      return false;
    }
    if (!ok) {
      std::fprintf(stderr, "vlmprops: %s:%d: not an action: %s\n", name.c_str(), number, line.c_str());
      return false;
    }
    actions->push_back(a);
  }
  return true;
}

struct Run {
  std::vector<Action> actions;
  size_t next = 0;
  std::string shots;
  bool failed = false;
  std::string why;
};

std::u16string TabTitle(HWND tab, int index) {
  WCHAR text[128] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 128;
  SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return text;
}

int CurrentTab(HWND sheet) {
  HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  return tab ? static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0)) : -1;
}

// The window's picture, and beside it its controls in words (NAME.controls).
bool SavePicture(Run* run, HWND window, const std::string& path) {
  std::string error;
  if (!VlmSaveWindowPng(window, host::Wide(path).c_str())) {
    error = "cannot write " + path + ": " + toolio::SystemErrorText(GetLastError());
  } else if (toolio::WriteWindowControls(window, path, &error)) {
    return true;
  }
  run->failed = true;
  run->why = error;
  return false;
}

void Picture(Run* run, HWND sheet) {
  if (run->shots.empty()) return;
  const int index = CurrentTab(sheet);
  // Rewritten after every action on the page: the picture shows the page as
  // the user left it (what the rules changed, marked and explained).
  if (index < 0) return;
  HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  std::string name;
  for (char16_t c : TabTitle(tab, index))
    name += (c < 0x80 && (std::isalnum(static_cast<int>(c)) || c == '-')) ? static_cast<char>(c) : '_';
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%02d-", index + 1);
  SavePicture(run, sheet, run->shots + "/" + prefix + (name.empty() ? "page" : name) + ".png");
}

// The sheet's tabs, or the tab control of an open dialog (the first one it has).
HWND TabControlOf(HWND window, int depth) {
  if (depth == 1) return reinterpret_cast<HWND>(SendMessageW(window, PSM_GETTABCONTROL, 0, 0));
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    WCHAR kind[32] = {};
    GetClassNameW(child, kind, 32);
    if (lstrcmpiW(kind, WC_TABCONTROLW) == 0) return child;
  }
  return nullptr;
}

bool SelectTab(HWND window, int depth, const Action& a) {
  HWND tab = TabControlOf(window, depth);
  if (!tab) return false;
  int count = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  int index = a.id;
  if (index < 0) {
    for (int i = 0; i < count && index < 0; ++i)
      if (lstrcmpiW(TabTitle(tab, i).c_str(), a.text.c_str()) == 0) index = i;
  }
  return index >= 0 && index < count && VlmSelectTab(tab, index);
}

// A row of a list box with tab stops, by the text before its first tab (the
// option's name, as the user reads the row's first column).
bool SelectRowByName(HWND control, const std::u16string& name) {
  // A list view: the row whose first column is the name.
  WCHAR kind[32] = {};
  GetClassNameW(control, kind, 32);
  if (lstrcmpiW(kind, WC_LISTVIEWW) == 0) {
    LVFINDINFOW find{};
    find.flags = LVFI_STRING;
    find.psz = name.c_str();
    const LRESULT row = SendMessageW(control, LVM_FINDITEMW, WPARAM(-1), reinterpret_cast<LPARAM>(&find));
    if (row >= 0) return VlmSelectItem(control, int(row)) != FALSE;
    // A column of numbers is padded to align them; the user reads the number.
    const LRESULT rows = SendMessageW(control, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < rows && i < 4096; ++i) {
      WCHAR text[260] = {};
      LVITEMW item{};
      item.pszText = text;
      item.cchTextMax = 260;
      SendMessageW(control, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      const WCHAR* start = text;
      while (*start == u' ') ++start;
      if (lstrcmpiW(start, name.c_str()) == 0) return VlmSelectItem(control, int(i)) != FALSE;
    }
    return false;
  }
  const LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count && i < 4096; ++i) {
    const LRESULT length = SendMessageW(control, LB_GETTEXTLEN, WPARAM(i), 0);
    if (length < 0 || length > 1024) continue;
    std::u16string text(size_t(length) + 1, u'\0');
    SendMessageW(control, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(length));
    if (text.find(u'\t') != std::u16string::npos && lstrcmpiW(text.substr(0, text.find(u'\t')).c_str(), name.c_str()) == 0)
      return VlmSelectItem(control, int(i)) != FALSE;
  }
  return false;
}

// A control of the window by its id; a page or popup that holds its controls
// in a child dialog of its own (My Tab's clones, a tab's page) is searched
// too, taking the control that is shown.
HWND FindControl(HWND window, int id) {
  if (!window) return nullptr;
  if (HWND control = GetDlgItem(window, id)) return control;
  struct Find {
    int id;
    HWND found;
  } find{id, nullptr};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM lp) -> BOOL {
        auto* f = reinterpret_cast<Find*>(lp);
        if (GetDlgCtrlID(child) != f->id || !IsWindowVisible(child)) return TRUE;
        f->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// One action on the sheet (depth 1) or on a dialog opened from it.
bool Perform(HWND dialog, int depth, const Action& a) {
  HWND target = depth == 1 ? reinterpret_cast<HWND>(SendMessageW(dialog, PSM_GETCURRENTPAGEHWND, 0, 0)) : dialog;
  HWND control = FindControl(target, a.id);
  switch (a.verb) {
    case Verb::Tab: return SelectTab(dialog, depth, a);
    case Verb::Click: return control && VlmClick(control);
    case Verb::Select: return control && (VlmSelectItemByText(control, a.text.c_str()) || SelectRowByName(control, a.text));
    case Verb::Type: {
      if (!control) return false;
      SetWindowTextW(control, u"");
      return VlmTypeText(control, a.text.c_str());
    }
    case Verb::Trackbar: return control && VlmMoveTrackbar(control, std::atoi(Narrow(a.text).c_str()));
    case Verb::Column: return control && VlmClickListViewColumn(control, std::atoi(Narrow(a.text).c_str()));
    case Verb::Key: {
      if (!control || !IsWindowEnabled(control)) return false;
      if (GetFocus() != control) SetFocus(control);
      const int key = std::atoi(Narrow(a.text).c_str());
      if (key & kAltKey) VlmSetKeyState(VK_MENU, TRUE);
      const BOOL pressed = VlmPressKey(key & ~kAltKey);
      if (key & kAltKey) VlmSetKeyState(VK_MENU, FALSE);
      return pressed != FALSE;
    }
    case Verb::Scroll: {
      const std::string spec = Narrow(a.text);
      const auto& part = kBarParts[std::strtoul(spec.c_str(), nullptr, 10)];
      const int pos = std::atoi(spec.substr(spec.find(' ') + 1).c_str());
      if (!control) return false;
      return part.part == SB_THUMBPOSITION ? VlmDragScrollThumb(control, part.bar, pos) != FALSE
                                           : VlmClickScrollBar(control, part.bar, part.part) != FALSE;
    }
    case Verb::Wheel: return control && VlmTurnWheel(control, std::atoi(Narrow(a.text).c_str()));
    case Verb::Ok:
      return depth == 1 ? VlmPressSheetButton(dialog, PSBTN_OK) : VlmClickDlgItem(dialog, IDOK);
    case Verb::Help:
      return depth == 1 ? VlmPressSheetButton(dialog, PSBTN_HELP) : VlmClickDlgItem(dialog, IDHELP);
    case Verb::Cancel:
      return depth == 1 ? VlmPressSheetButton(dialog, PSBTN_CANCEL) : VlmClickDlgItem(dialog, IDCANCEL);
    case Verb::Answer: VlmQueueMessageBoxAnswer(a.id); return true;
    case Verb::Folder: VlmQueueFolderBrowserAnswer(a.id == IDCANCEL ? nullptr : a.text.c_str()); return true;
    case Verb::Menu: VlmQueueMenuAnswer(UINT(a.id)); return true;
    case Verb::RightClick: {
      // The right button released over the control's centre.
      RECT r{};
      if (!control || !GetWindowRect(control, &r)) return false;
      const LPARAM at = LPARAM(MAKELONG(WORD((r.left + r.right) / 2), WORD((r.top + r.bottom) / 2)));
      SendMessageW(control, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control), at);
      VlmDrainMessages(0);
      return true;
    }
    case Verb::Hold: {
      const std::string keys = Narrow(a.text);
      for (size_t at = 0; at < keys.size();) {
        char* end = nullptr;
        const long key = std::strtol(keys.c_str() + at, &end, 10);
        if (end == keys.c_str() + at) break;
        VlmSetKeyState(int(key), TRUE);
        at = size_t(end - keys.c_str());
      }
      return true;
    }
    case Verb::Release:
      for (const auto& m : kModifiers) VlmSetKeyState(m.key, FALSE);
      return true;
    case Verb::Picture: return true;  // taken by Script, which knows the folder
    case Verb::File: VlmQueueFileDialogAnswer(a.text.c_str()); return true;
  }
  return false;
}

BOOL Script(HWND dialog, int depth, void* context) {
  auto* run = static_cast<Run*>(context);
  if (depth == 1) Picture(run, dialog);
  if (run->failed || run->next >= run->actions.size()) return FALSE;
  // An open or save dialog whose file was chosen before it opened closes
  // with that file at once: the actions that follow are for the window
  // that opened it. (A file dialog answers its own query for the chosen
  // path with the path's length and terminator; other dialogs with 0.)
  if (depth > 1 && SendMessageW(dialog, CDM_GETFILEPATH, 0, 0) > 1) return FALSE;
  const Action& a = run->actions[run->next++];
  if (a.verb == Verb::Picture) {
    // The window on show as it stands: the open dialog, or the sheet.
    if (!run->shots.empty() && !SavePicture(run, dialog, run->shots + "/" + Narrow(a.text) + ".png")) return FALSE;
    return TRUE;
  }
  if (!Perform(dialog, depth, a)) {
    run->failed = true;
    run->why = "script line " + std::to_string(a.line) + ": the action cannot be done on this sheet";
    return FALSE;
  }
  // In an open or save dialog the file chosen is also the user's last step
  // there: the dialog closes with it. A file dialog answers its own query
  // for the chosen path; other dialogs leave it unanswered (0).
  if (a.verb == Verb::File && depth > 1 && SendMessageW(dialog, CDM_GETFILEPATH, 0, 0) > 0) return FALSE;
  if (depth == 1 && IsWindow(dialog)) Picture(run, dialog);
  return TRUE;
}

// The message boxes the driver showed, in order, with the answer each got.
void PrintMessageBoxes() {
  for (DWORD i = 0; i < VlmMessageBoxCount(); ++i) {
    VLM_MESSAGEBOX_RECORD box{};
    if (!VlmGetMessageBox(i, &box)) continue;
    const UINT icon = box.type & 0xF0;  // the icon bits
    const char* kind = icon == MB_ICONWARNING       ? "warning"
                       : icon == MB_ICONQUESTION    ? "question"
                       : icon == MB_ICONINFORMATION ? "information"
                       : icon == MB_ICONERROR       ? "error"
                                                    : "plain";
    const char* answer = box.answer == IDOK ? "ok" : box.answer == IDCANCEL ? "cancel" : box.answer == IDYES ? "yes"
                         : box.answer == IDNO ? "no" : "other";
    // One line per box: its line breaks become " / ".
    std::u16string text;
    for (const char16_t* c = box.text; *c; ++c) {
      if (*c == u'\n') text += u" / ";
      else if (*c != u'\r') text += *c;
    }
    std::printf("message %s %s: %s\n", kind, answer, Narrow(text).c_str());
  }
}

// What the driver wrote to the debugger output (the text-clipping test's
// report among it), a line each.
void PrintDebugOutput() {
  for (DWORD i = 0; i < VlmDebugOutputCount(); ++i) {
    std::u16string line(VlmGetDebugOutput(i, nullptr, 0), u'\0');
    VlmGetDebugOutput(i, line.data(), DWORD(line.size() + 1));
    while (!line.empty() && (line.back() == u'\n' || line.back() == u'\r')) line.pop_back();
    std::printf("debug %s\n", Narrow(line).c_str());
  }
}

// ---- the settings ------------------------------------------------------------------------------

void PrintPublic(const DEVMODEW& dm) {
  std::printf("fields 0x%08X\norientation %d\npapersize %d\ncopies %d\nsource %d\nduplex %d\ncollate %d\n"
              "mediatype %u\n",
              dm.dmFields, dm.dmOrientation, dm.dmPaperSize, dm.dmCopies, dm.dmDefaultSource, dm.dmDuplex,
              dm.dmCollate, dm.dmMediaType);
}

std::string FieldKey(const OemDevFieldInfo& f, WORD index) {
  if (!f.member) return f.name;
  return std::string(f.name) + "[" + std::to_string(index) + "]" + f.member;
}

// The private fields whose bytes differ, each with its new value; passwords
// and other raw bytes are named only. A field settings files leave out is
// marked "internal": the record's own state, no settings-file key. The
// printer's handle is none of the settings: its value differs with every
// opening of the printer.
void PrintChangedPrivate(const OEMDEV& before, const OEMDEV& after) {
  size_t count = 0;
  const OemDevFieldInfo* table = OemDevFieldTable(&count);
  const BYTE* a = reinterpret_cast<const BYTE*>(&before);
  const BYTE* b = reinterpret_cast<const BYTE*>(&after);
  for (size_t i = 0; i < count; ++i) {
    const OemDevFieldInfo& f = table[i];
    if (f.kind == OemDevKind::Head || f.kind == OemDevKind::Reserved) continue;
    if (std::strcmp(f.name, "hPrinter") == 0) continue;
    const char* mark = f.carried ? "" : "internal ";
    for (WORD e = 0; e < f.count; ++e) {
      const DWORD at = f.offset + static_cast<DWORD>(e) * f.stride;
      if (std::memcmp(a + at, b + at, f.size) == 0) continue;
      const std::string key = FieldKey(f, e);
      OemDevField field{};
      if (!OemDevFindField(key.c_str(), &field)) continue;
      switch (f.kind) {
        case OemDevKind::Unsigned:
        case OemDevKind::Signed: std::printf("%s%s %d\n", mark, key.c_str(), OemDevReadInt(after, field)); break;
        case OemDevKind::AnsiText: {
          std::string text(reinterpret_cast<const char*>(b + at), f.size);
          std::printf("%s%s \"%s\"\n", mark, key.c_str(), text.c_str());
          break;
        }
        case OemDevKind::WideText: {
          std::u16string text(reinterpret_cast<const char16_t*>(b + at), f.size / 2);
          std::printf("%s%s \"%s\"\n", mark, key.c_str(), Narrow(text.c_str()).c_str());
          break;
        }
        default: std::printf("%s%s (changed)\n", mark, key.c_str()); break;
      }
    }
  }
}

// The printer's stored installed options (zero when none are stored).
DevOption StoredDevOption(HANDLE printer) {
  auto block = std::make_unique<DevDMode>();
  if (!ReadChunkedPrinterData(printer, u"Private DevMode", 1, block.get(), sizeof(DevDMode)))
    std::memset(block.get(), 0, sizeof(DevDMode));
  return block->devOption;
}

// The installed options by the keywords of the model in the driver folder
// (a printer sheet stores what the device reported).
void PrintOptions(const std::string& driver, const DevOption& options) {
  DataFile* file = DataFile_OpenW(host::Wide(driver + "/VLMDRVXD.VPD").c_str());
  DeviceDescription* desc = file ? CreateDeviceDescription(file, ModelReader::PrinterInterface) : nullptr;
  DevOption scratch{};
  DeviceOptionTable* table = desc ? LoadDeviceOptionTable(file, desc, &scratch) : nullptr;
  for (const DeviceOptionRow* row = table; row && row->keyword[0]; ++row)
    if (LPCSTR value = SelectedDeviceOption(row, &options)) std::printf("option %s %s\n", row->keyword, value);
  FreeDeviceOptionTable(table);
  DestroyDeviceDescription(desc);
  if (file) DataFile_Close(file);
}

// The paper each tray holds as stored for the printer (ids of the model's
// media lists; the device's answer when the sheet asked it).
void PrintTrays(const DevOption& o) {
  for (const DevOptionTray& t : o.InTrayInfo) {
    if (!t.keyword[0]) continue;
    std::printf("tray %.*s size %d orientation %d type %d weight %d colour %d hole %d\n", int(strnlen(t.keyword, 32)),
                t.keyword, t.paperId, SHORT(t.trayFlag), t.mediaType, t.mediaWeight, t.mediaColor, t.prePunched);
  }
}

// The printer-wide switches the Settings page stores, by their item keywords.
void PrintPrinterSwitches(const DevOption& o) {
  const struct {
    const char* keyword;
    SHORT value;
  } words[] = {{"EMFSpool", o.EMFSpool},           {"DisplayConstMsg", o.DisplayConstMsg},
               {"UseServerForm", o.UseServerForm}, {"FirstSheetAll", o.FirstSheetAll},
               {"HardSecurityMode", o.HardSecurityMode}, {"VerifyAuthentic", o.VerifyAuthentic},
               {"PopupAuthenticDlg", o.PopupAuthenticDlg}, {"Overlay_Shared", o.OverlayShared}};
  for (const auto& w : words) std::printf("printer %s %d\n", w.keyword, int(w.value));
  WCHAR folder[kDevOptionSharedFolderUnits + 1];
  DevOptionGetSharedFolder(o, folder);
  if (folder[0]) std::printf("printer OverlaySharedFolder %s\n", Narrow(folder).c_str());
}

// A page the host adds to the driver's document sheet, as an application
// adds its own pages beside the driver's: the page procedure by its export
// of VLMDRVXU, the template by its id in VLMDRVXS.
struct AddedPage {
  std::string proc;
  WORD templateId = 0;
};

bool ParseAddedPage(const std::string& value, AddedPage* out) {
  const size_t eq = value.find('=');
  int id = 0;
  std::string unknown;
  if (eq == 0 || eq == std::string::npos ||
      !ParseNamedId(value.substr(eq + 1), dialog_id_names::kTemplates, &id, &unknown) || id <= 0 || id > 0xFFFF) {
    if (!unknown.empty()) std::fprintf(stderr, "vlmprops: no template is named %s\n", unknown.c_str());
    return false;
  }
  out->proc = value.substr(0, eq);
  out->templateId = WORD(id);
  return true;
}

// The sheet procedure of a host with added pages: the driver's own, and on
// INIT the added pages after the driver's. An added page gets the driver's
// sheet context, which the driver keeps in the sheet's user data, in its
// PROPSHEETPAGEW's lParam as the driver's own pages do.
struct HostSheet {
  vlmdrvxc::PFN_DrvDocumentPropertySheets driverProc = nullptr;
  std::vector<AddedPage> pages;
  HMODULE ui = nullptr;
  HMODULE dialogs = nullptr;
  std::string failed;
};
HostSheet* g_hostSheet = nullptr;

LONG HostSheetProc(PROPSHEETUI_INFO* info, LPARAM lParam) {
  HostSheet& host = *g_hostSheet;
  const LONG result = host.driverProc(info, lParam);
  if (!info || info->Reason != PROPSHEETUI_REASON_INIT || result <= 0 || !info->UserData) return result;
  for (const AddedPage& p : host.pages) {
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.hInstance = host.dialogs;
    psp.pszTemplate = MAKEINTRESOURCEW(p.templateId);
    psp.pfnDlgProc = host.ui ? BindExport<DLGPROC>(host.ui, p.proc.c_str()) : nullptr;
    psp.lParam = LPARAM(info->UserData);
    if (!psp.pfnDlgProc) {
      host.failed = "VLMDRVXU.DLL has no page procedure " + p.proc;
      break;
    }
    if (!info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&psp), 0)) {
      host.failed = "the page " + p.proc + " on template " + std::to_string(p.templateId) + " cannot be added (" +
                    host::LastErrorText() + ")";
      break;
    }
  }
  return result;
}

// DocumentProperties with DM_PROMPT as an application with its own pages
// runs it: the common property sheet UI over the host's sheet procedure.
LONG HostDocumentSheet(const host::Driver& d, HANDLE printer, DEVMODEW* out, DEVMODEW* in, DWORD mode,
                       HostSheet* host) {
  host->driverProc = BindExport(d.module, vlmdrvxc::kDrvDocumentPropertySheets);
  const std::u16string folder = host::Wide(d.folder);
  host->ui = LoadLibraryW((folder + u"/VLMDRVXU.DLL").c_str());
  host->dialogs = LoadLibraryW((folder + u"/VLMDRVXS.DLL").c_str());
  LONG shown = -1;
  DWORD result = 0;
  if (host->driverProc && host->ui && host->dialogs) {
    DOCUMENTPROPERTYHEADER header = {28, 0, printer, const_cast<LPWSTR>(d.printer.c_str()), in, out, 0, mode};
    g_hostSheet = host;
    shown = CommonPropertySheetUIW(nullptr, HostSheetProc, reinterpret_cast<LPARAM>(&header), &result);
    g_hostSheet = nullptr;
  } else {
    host->failed = "the driver folder lacks the sheet procedure, VLMDRVXU.DLL or VLMDRVXS.DLL";
  }
  if (host->dialogs) FreeLibrary(host->dialogs);
  if (host->ui) FreeLibrary(host->ui);
  if (!host->failed.empty() || shown < 0) return -1;
  return LONG(result);
}

}  // namespace

int main(int argc, char** argv) {
  toolio::Arguments args;
  toolio::PrinterChoice choice;
  if (const int status = toolio::ParsePrinterCommandLine(kCommandLine, argc, argv, &args, &choice); status >= 0)
    return status;
  if (!args.operands.empty()) return Usage("unexpected argument " + args.operands[0]);
  const std::string printer = choice.printer, sysroot = choice.sysroot;
  std::string driver = choice.driver, sheet = "preferences", script, shots;
  bool openUrls = false, noPermission = false;
  HostSheet hostSheet;
  for (const toolio::GivenOption& given : args.options) {
    const std::string a = given.option->name;
    const std::string& v = given.value;
    if (a == "open-urls") {
      openUrls = true;
    } else if (a == "no-permission") {
      noPermission = true;
    } else if (a == "sheet") {
      sheet = v;
    } else if (a == "script") {
      script = v;
    } else if (a == "shots") {
      shots = v;
    } else if (a == "add-page") {
      AddedPage page;
      if (!ParseAddedPage(v, &page)) return Usage("--add-page takes EXPORT=TEMPLATE, not " + v);
      hostSheet.pages.push_back(page);
    }
  }
  if (sheet != "document" && sheet != "preferences" && sheet != "printer")
    return Usage("--sheet takes document, preferences or printer, not " + sheet);
  if (sheet == "printer" && !hostSheet.pages.empty()) return Usage("--add-page adds pages to document sheets only");
  Run run;
  run.shots = shots;
  if (!script.empty() && !ParseScript(script, &run.actions)) return 2;
  if (!shots.empty()) {
    CreateDirectoryW(host::Wide(shots).c_str(), nullptr);
    DWORD attributes = GetFileAttributesW(host::Wide(shots).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      std::fprintf(stderr, "vlmprops: %s is not a folder\n", shots.c_str());
      return 2;
    }
  }
  if (!host::CheckDriverFolder(&driver)) return 2;
  host::Driver d;
  if (!host::Setup(sysroot, driver, printer, &d)) return 1;
  HANDLE h = nullptr;
  // A user who may not administer the printer opens it to print only, as the
  // printers folder does for him: the printer sheet then finds that it may
  // not change the printer (DPS_NOPERMISSION) and every write to the printer
  // is refused.
  if (noPermission && sheet == "printer") VlmSetUserIsAdmin(FALSE);
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr,
                                noPermission && sheet == "printer" ? DWORD(PRINTER_ACCESS_USE) : DWORD(PRINTER_ALL_ACCESS)};
  if (!OpenPrinterW(d.printer.data(), &h, &defaults)) {
    std::fprintf(stderr, "vlmprops: cannot open printer %s (%s)\n", printer.c_str(), host::LastErrorText().c_str());
    return 1;
  }
  // The "Printer Info" page and other addresses the driver opens reach the
  // browser only when asked for, and only as http or https addresses.
  static char opener[] = "xdg-open";
  if (openUrls) VlmSetShellOpener(OpenWebAddress, opener);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  VlmSetModalScript(Script, &run);

  std::vector<BYTE> in(kFullDModeSize, 0), out(kFullDModeSize, 0);
  int status = 0;
  DevOption options{};
  if (sheet == "printer") {
    // The printer sheet changes the printer's default settings: they are
    // what it is measured against, not the user's own.
    LONG size = static_cast<LONG>(in.size());
    if (!d.convert(d.printer.data(), nullptr, reinterpret_cast<DEVMODEW*>(in.data()), &size, 4)) {
      host::ReportFailure(d, "reading the settings");
      return 1;
    }
    BOOL changed = PrinterPropertiesW(nullptr, h);
    if (!changed && GetLastError() != ERROR_CANCELLED) {
      host::ReportFailure(d, "opening the sheet");
      ClosePrinter(h);
      return 1;
    }
    options = StoredDevOption(h);
    std::printf("result %s\n", changed ? "ok" : "cancel");
    size = static_cast<LONG>(out.size());
    d.convert(d.printer.data(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, 4);
  } else {
    if (!host::UserSettings(d, h, &in)) {
      host::ReportFailure(d, "reading the settings");
      return 1;
    }
    DWORD mode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT | (sheet == "preferences" ? DM_USER_DEFAULT_MODE : 0) |
                 (noPermission ? DM_NOPERMISSION : 0);
    std::memcpy(out.data(), in.data(), kWireDModeSize);
    auto* outDm = reinterpret_cast<DEVMODEW*>(out.data());
    auto* inDm = reinterpret_cast<DEVMODEW*>(in.data());
    // As an application and the printers folder do: through the spooler,
    // whose sheet holds the driver's and names the printer.
    LONG result = hostSheet.pages.empty() ? DocumentPropertiesW(nullptr, h, d.printer.data(), outDm, inDm, mode)
                                          : HostDocumentSheet(d, h, outDm, inDm, mode, &hostSheet);
    if (result < 0) {
      if (!hostSheet.failed.empty()) std::fprintf(stderr, "vlmprops: %s\n", hostSheet.failed.c_str());
      else host::ReportFailure(d, "opening the sheet");
      ClosePrinter(h);
      return 1;
    }
    std::printf("result %s\n", result == 1 ? "ok" : "cancel");
    if (result == 1 && sheet == "preferences" && !noPermission) {
      // The printers folder keeps the preferences as the user's own default;
      // a sheet it opened read-only changed nothing, so it stores nothing.
      PRINTER_INFO_9W info = {reinterpret_cast<DEVMODEW*>(out.data())};
      if (!SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&info), 0)) {
        std::fprintf(stderr, "vlmprops: cannot store the preferences (%s)\n", host::LastErrorText().c_str());
        status = 1;
      }
    }
    if (result != 1) std::memcpy(out.data(), in.data(), kWireDModeSize);
  }
  ClosePrinter(h);
  VlmSetModalScript(nullptr, nullptr);
  if (run.failed) {
    std::fprintf(stderr, "vlmprops: %s\n", run.why.c_str());
    return 2;
  }
  PrintMessageBoxes();
  const auto* before = reinterpret_cast<const FullDMode*>(in.data());
  const auto* after = reinterpret_cast<const FullDMode*>(out.data());
  PrintPublic(after->dm);
  PrintChangedPrivate(before->oemdev, after->oemdev);
  if (sheet == "printer") {
    PrintOptions(driver, options);
    PrintTrays(options);
    PrintPrinterSwitches(options);
  }
  PrintDebugOutput();
  return status;
}
