#include "window_controls.h"

#include "file_io.h"

#include <cstdio>

namespace toolio {
namespace {

std::string Utf8(const std::u16string& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string utf8(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), n, nullptr, nullptr);
  utf8.pop_back();
  return utf8;
}

void AppendEscaped(const char16_t* text, std::string* out) {
  std::u16string escaped;
  for (const char16_t* c = text; *c; ++c) {
    switch (*c) {
      case u'\\': escaped += u"\\\\"; break;
      case u'\t': escaped += u"\\t"; break;
      case u'\n': escaped += u"\\n"; break;
      case u'\r': escaped += u"\\r"; break;
      default: escaped += *c; break;
    }
  }
  *out += Utf8(escaped);
}

std::u16string Text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::u16string text(size_t(length) + 1, u'\0');
  text.resize(size_t(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

std::u16string ClassOf(HWND window) {
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The text as the control shows it: a password edit shows one mask
// character for each character typed, never the text itself.
std::u16string ShownText(HWND control) {
  std::u16string text = Text(control);
  if (lstrcmpiW(ClassOf(control).c_str(), u"Edit") == 0)
    if (const auto mask = static_cast<char16_t>(SendMessageW(control, EM_GETPASSWORDCHAR, 0, 0)))
      text.assign(text.size(), mask);
  return text;
}

const char* Selection(bool selected) { return selected ? "selected" : "unselected"; }

// What a control shows besides its own text: a check box's mark, a
// trackbar's thumb, a tab control's titles, a list view's column titles and
// rows, the items of a list or combo box that keeps strings (an owner-drawn
// list without them draws what its owner knows).
void AppendItems(HWND control, std::string* out) {
  constexpr int kMostItems = 1000;
  const std::string id = std::to_string(GetDlgCtrlID(control));
  // A line: the control's id and +KIND, then its fields.
  auto begin = [&](const char* kind) { *out += id + "\t" + kind; };
  auto text = [&](const char16_t* t) {
    *out += '\t';
    AppendEscaped(t, out);
  };
  auto word = [&](const std::string& w) { *out += "\t" + w; };
  auto end = [&] { *out += '\n'; };
  const std::u16string kind = ClassOf(control);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  WCHAR buffer[512];
  if (lstrcmpiW(kind.c_str(), u"Button") == 0) {
    const LONG type = style & BS_TYPEMASK;
    if (type != BS_CHECKBOX && type != BS_AUTOCHECKBOX && type != BS_3STATE && type != BS_AUTO3STATE &&
        type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON)
      return;
    const LRESULT check = SendMessageW(control, BM_GETCHECK, 0, 0);
    begin("+check");
    word(check == BST_CHECKED ? "checked" : check == BST_INDETERMINATE ? "indeterminate" : "unchecked");
    end();
  } else if (lstrcmpiW(kind.c_str(), TRACKBAR_CLASSW) == 0) {
    begin("+position");
    for (UINT message : {UINT(TBM_GETPOS), UINT(TBM_GETRANGEMIN), UINT(TBM_GETRANGEMAX)})
      word(std::to_string(long(SendMessageW(control, message, 0, 0))));
    end();
  } else if (lstrcmpiW(kind.c_str(), WC_TABCONTROLW) == 0) {
    const int count = int(SendMessageW(control, TCM_GETITEMCOUNT, 0, 0));
    const LRESULT chosen = SendMessageW(control, TCM_GETCURSEL, 0, 0);
    for (int i = 0; i < count && i < kMostItems; ++i) {
      TCITEMW tab{};
      tab.mask = TCIF_TEXT;
      buffer[0] = 0;
      tab.pszText = buffer;
      tab.cchTextMax = 512;
      if (!SendMessageW(control, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&tab))) continue;
      begin("+tab");
      text(buffer);
      word(Selection(i == chosen));
      end();
    }
  } else if (lstrcmpiW(kind.c_str(), WC_LISTVIEWW) == 0) {
    int columns = 0;
    for (; columns < 64; ++columns) {
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT;
      buffer[0] = 0;
      column.pszText = buffer;
      column.cchTextMax = 512;
      if (!SendMessageW(control, LVM_GETCOLUMNW, WPARAM(columns), reinterpret_cast<LPARAM>(&column))) break;
      begin("+column");
      text(buffer);
      end();
    }
    const int rows = int(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows && row < kMostItems; ++row) {
      LVITEMW facts{};
      facts.mask = LVIF_IMAGE | LVIF_INDENT | LVIF_STATE;
      facts.iItem = row;
      facts.iImage = -1;
      facts.stateMask = LVIS_SELECTED;
      SendMessageW(control, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&facts));
      begin("+row");
      word(std::to_string(facts.iImage));
      word(std::to_string(facts.iIndent));
      for (int cell = 0; cell < (columns ? columns : 1); ++cell) {
        LVITEMW lv{};
        lv.iSubItem = cell;
        buffer[0] = 0;
        lv.pszText = buffer;
        lv.cchTextMax = 512;
        SendMessageW(control, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&lv));
        text(buffer);
      }
      word(Selection(facts.state & LVIS_SELECTED));
      end();
    }
  } else {
    const bool combo = lstrcmpiW(kind.c_str(), u"ComboBox") == 0;
    const bool list = lstrcmpiW(kind.c_str(), u"ListBox") == 0;
    const LONG ownerDrawn = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
    const LONG strings = combo ? CBS_HASSTRINGS : LBS_HASSTRINGS;
    if ((!combo && !list) || ((style & ownerDrawn) && !(style & strings))) return;
    const int count = int(SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    const LRESULT choice = combo ? SendMessageW(control, CB_GETCURSEL, 0, 0) : LB_ERR;
    for (int i = 0; i < count && i < kMostItems; ++i) {
      const LRESULT length = SendMessageW(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0);
      if (length < 0 || length > 4096) continue;
      std::u16string one(size_t(length) + 1, u'\0');
      SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(one.data()));
      one.resize(size_t(length));
      const bool selected = combo ? i == choice : SendMessageW(control, LB_GETSEL, WPARAM(i), 0) > 0;
      begin("+item");
      text(one.c_str());
      word(Selection(selected));
      end();
    }
  }
}

struct Walk {
  HWND window;
  RECT origin;
  std::string out;
};

// Shown in the picture: the control and every window between it and the
// pictured one are visible (the pictured window itself may be on its way
// out, as a sheet is after its last button).
bool Shown(HWND control, HWND pictured) {
  for (HWND w = control; w && w != pictured; w = GetParent(w))
    if (!(GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE)) return false;
  return true;
}

BOOL CALLBACK DescribeOne(HWND control, LPARAM lp) {
  auto* walk = reinterpret_cast<Walk*>(lp);
  RECT r{};
  GetWindowRect(control, &r);
  char head[128];
  std::snprintf(head, sizeof head, "%d\t", GetDlgCtrlID(control));
  walk->out += head;
  AppendEscaped(ClassOf(control).c_str(), &walk->out);
  std::snprintf(head, sizeof head, "\t%08X\t%s\t%s\t%ld,%ld,%ld,%ld\t",
                unsigned(GetWindowLongW(control, GWL_STYLE)), Shown(control, walk->window) ? "shown" : "hidden",
                IsWindowEnabled(control) ? "enabled" : "disabled", long(r.left - walk->origin.left),
                long(r.top - walk->origin.top), long(r.right - walk->origin.left), long(r.bottom - walk->origin.top));
  walk->out += head;
  AppendEscaped(ShownText(control).c_str(), &walk->out);
  walk->out += '\n';
  AppendItems(control, &walk->out);
  return TRUE;
}

}  // namespace

std::string DescribeWindowControls(HWND window) {
  Walk walk{};
  walk.window = window;
  GetWindowRect(window, &walk.origin);
  walk.out = "window\t";
  AppendEscaped(ClassOf(window).c_str(), &walk.out);
  walk.out += '\t';
  AppendEscaped(Text(window).c_str(), &walk.out);
  walk.out += '\n';
  EnumChildWindows(window, DescribeOne, reinterpret_cast<LPARAM>(&walk));
  return walk.out;
}

bool WriteWindowControls(HWND window, const std::string& picturePath, std::string* error) {
  std::string path = picturePath;
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) path.resize(path.size() - 4);
  path += ".controls";
  const std::string text = DescribeWindowControls(window);
  return WriteOutputFile(path, text.data(), text.size(), error);
}

bool WriteWindowControls(HWND window, const std::u16string& picturePath, std::string* error) {
  return WriteWindowControls(window, Utf8(picturePath), error);
}

}  // namespace toolio
