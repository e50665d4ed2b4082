// The controls of a picture as text.
#include "control_texts.h"

#include <vlmplat/commctrl.h>

#include <string>
#include <vector>

#include "host_common.h"

namespace {

// A text on one line of the capture: tabs and line breaks as blanks.
std::string Cell(const WCHAR* text) {
  // A null text gives an empty cell. Each separator becomes one blank, so a CR LF pair leaves two;
  // without this a text could break the tab-separated line format.
  std::u16string one;
  for (const WCHAR* c = text; c && *c; ++c) one += (*c == u'\t' || *c == u'\r' || *c == u'\n') ? u' ' : *c;
  return host::Narrow(one);
}

// The reported length can exceed the text actually copied, so the string is cut at its terminator
// afterwards. The extra element holds that terminator, even for an empty text.
std::u16string WindowText(HWND window) {
  const int n = GetWindowTextLengthW(window);
  std::u16string text(size_t(n > 0 ? n : 0) + 1, u'\0');
  GetWindowTextW(window, text.data(), n + 1);
  text.resize(size_t(lstrlenW(text.c_str())));
  return text;
}

bool IsClass(const WCHAR* kind, const WCHAR* name) { return lstrcmpiW(kind, name) == 0; }

void ListBoxItems(HWND list, const std::string& id, std::string* out) {
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // LB_GETTEXTLEN answers LB_ERR, which is negative, on failure; the item then still gets its
    // line, with an empty text.
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0);
    std::vector<WCHAR> text(size_t(length > 0 ? length : 0) + 1, 0);
    if (length > 0) SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
    *out += id + "\titem " + std::to_string(i) + "\t" + Cell(text.data());
    // LB_GETSEL also answers a negative LB_ERR, so a plain non-zero test would mark a failed query
    // as selected.
    if (SendMessageW(list, LB_GETSEL, WPARAM(i), 0) > 0) *out += "\tselected";
    *out += "\n";
  }
}

void ListViewRows(HWND view, const std::string& id, std::string* out) {
  int columns = 0;
  std::string titles;
  // Columns are counted by asking for one after another until the control refuses; the index of
  // the first refusal is the count used for the rows below.
  for (;; ++columns) {
    WCHAR text[260] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = 260;
    if (!SendMessageW(view, LVM_GETCOLUMNW, WPARAM(columns), reinterpret_cast<LPARAM>(&column))) break;
    titles += "\t" + Cell(text);
  }
  if (columns) *out += id + "\tcolumns" + titles + "\n";
  const LRESULT rows = SendMessageW(view, LVM_GETITEMCOUNT, 0, 0);
  for (LRESULT i = 0; i < rows; ++i) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE | LVIF_INDENT | LVIF_STATE;
    item.iItem = int(i);
    // The control fills in just the state bits named here, so without this mask the selected test
    // below would not see the selection.
    item.stateMask = LVIS_SELECTED;
    SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    std::string line = id + "\trow " + std::to_string(i) + "\timage " + std::to_string(item.iImage) + "\tindent " +
                       std::to_string(item.iIndent);
    // A view without columns still has a text for each item, read as subitem 0.
    for (int k = 0; k < (columns ? columns : 1); ++k) {
      WCHAR text[520] = {};
      LVITEMW cell{};
      cell.iSubItem = k;
      cell.pszText = text;
      cell.cchTextMax = 520;
      SendMessageW(view, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&cell));
      line += "\t" + Cell(text);
    }
    if (item.state & LVIS_SELECTED) line += "\tselected";
    *out += line + "\n";
  }
}

// Walks the direct children in z-order and appends a line for each visible one, followed by its
// list contents or, for a child dialog, by that dialog's own controls through recursion.
void Capture(HWND parent, std::string* out) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // A hidden window is skipped together with everything inside it, such as a dialog page that is
    // not showing.
    if (!IsWindowVisible(child)) continue;
    WCHAR kind[64] = {};
    GetClassNameW(child, kind, 64);
    const std::string id = std::to_string(GetDlgCtrlID(child));
    std::u16string text = WindowText(child);
    std::string state;
    const LONG style = LONG(GetWindowLongW(child, GWL_STYLE));
    if (IsClass(kind, u"ComboBox")) {
      // A closed drop-down list shows its choice.
      const LRESULT at = SendMessageW(child, CB_GETCURSEL, 0, 0);
      // With no choice, CB_GETCURSEL answers a negative CB_ERR; the length stays 0 and the window
      // text read above is kept.
      const LRESULT length = at >= 0 ? SendMessageW(child, CB_GETLBTEXTLEN, WPARAM(at), 0) : 0;
      if (length > 0) {
        std::vector<WCHAR> choice(size_t(length) + 1, 0);
        SendMessageW(child, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(choice.data()));
        text = choice.data();
      }
    } else if (IsClass(kind, u"Button")) {
      // The button type is a number in the low style bits, not a set of flags, so it is masked out
      // and compared whole. Push buttons and group boxes get no check state, and a box in the
      // indeterminate state reads as unchecked.
      const LONG type = style & BS_TYPEMASK;
      const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
                       type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
      if (box) state += SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? "\tchecked" : "\tunchecked";
    } else if (IsClass(kind, TRACKBAR_CLASSW)) {
      state += "\tposition " + std::to_string(SendMessageW(child, TBM_GETPOS, 0, 0)) + " of " +
               std::to_string(SendMessageW(child, TBM_GETRANGEMIN, 0, 0)) + ".." +
               std::to_string(SendMessageW(child, TBM_GETRANGEMAX, 0, 0));
    } else if (IsClass(kind, WC_TABCONTROLW)) {
      WCHAR title[128] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = title;
      item.cchTextMax = 128;
      const LRESULT chosen = SendMessageW(child, TCM_GETCURSEL, 0, 0);
      // The tab control's text becomes the title of its chosen tab; the zeroed buffer leaves it
      // empty if the query fails.
      SendMessageW(child, TCM_GETITEMW, WPARAM(chosen), reinterpret_cast<LPARAM>(&item));
      text = title;
    }
    if (!IsWindowEnabled(child)) state += "\tdisabled";
    *out += id + "\t" + host::Narrow(kind) + "\t" + Cell(text.c_str()) + state + "\n";
    if (IsClass(kind, u"ListBox")) ListBoxItems(child, id, out);
    else if (IsClass(kind, WC_LISTVIEWW)) ListViewRows(child, id, out);
    // The pages and child dialogs a window holds; a control's own parts
    // (a list view's header, a combo box's list) are the control's.
    if (IsClass(kind, u"#32770")) Capture(child, out);
  }
}

}  // namespace

// The window itself gets no line, and one without visible children gives an empty string.
std::string ControlTexts(HWND window) {
  std::string out;
  Capture(window, &out);
  return out;
}
