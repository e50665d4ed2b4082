// The edit class. The limit (EM_LIMITTEXT) binds what the user types or
// pastes (EM_REPLACESEL); text set with WM_SETTEXT is taken whole, as on
// Windows. Each change sends EN_UPDATE then EN_CHANGE to the parent,
// WM_SETTEXT included. A multi-line edit given WS_VSCROLL keeps its bar, as
// Windows does, disabled while the text fits and live once it overflows.
#include <vlmplat/wingdi.h>

#include <algorithm>

#include "user/window.h"

namespace vlmplat::user {
namespace {

// Implements the window procedure of a text box whose text sits in its Window record, while
// EditData holds the selection, limit, flags and scroll position. Typed characters pass OnChar's
// filters and then reach ReplaceSelection, which EM_REPLACESEL and the Delete key call directly;
// it clips the insertion, stores it and notifies the parent. FitLines brings the first visible
// line and the scroll bar back in step with the text, font and size. LineCounts and Paint both
// take their text and format from Shown, so measuring and drawing break lines alike. Parent
// notifications can destroy the window, so code that runs after one has to check for that.
constexpr DWORD kDefaultLimit = 32767;

// Per-window state, created in WM_NCCREATE and owned by the Window. The selection offsets count
// UTF-16 units, and selStart may lie beyond selEnd because EM_SETSEL stores them as given; readers
// take the minimum and maximum.
struct EditData : ControlData {
  DWORD limit = kDefaultLimit;
  DWORD selStart = 0, selEnd = 0;
  bool modified = false;
  bool focused = false;
  WCHAR password = 0;
  int tabStop = 32;  // dialog template units between the tab stops of a multi-line edit
  int topLine = 0;   // the first line a multi-line edit shows
};

DWORD Style(HWND h) { return DWORD(GetWindowLongW(h, GWL_STYLE)); }

// Needs a live window, as the result of Find is used untested. The reference points into the
// Window record, so don't use it after a notification that may have destroyed the window.
std::u16string& TextOf(HWND h) { return Find(h, false)->text; }

// The parent may destroy the edit while handling EN_UPDATE, hence the test before the second
// notification.
void Changed(HWND h) {
  NotifyParent(h, EN_UPDATE);
  if (IsWindow(h)) NotifyParent(h, EN_CHANGE);
}

// Replaces the selection with `insert`, cut to what the limit leaves room
// for; EN_MAXTEXT when something had to be cut. FALSE when nothing changed.
bool ReplaceSelection(HWND h, std::u16string insert) {
  auto* d = DataOf<EditData>(h);
  if (d == nullptr) return false;
  std::u16string& text = TextOf(h);
  // Orders the two ends and clamps them to the text, since replace() throws when its start lies
  // beyond the end.
  DWORD s = std::min<DWORD>(std::min(d->selStart, d->selEnd), DWORD(text.size()));
  DWORD e = std::min<DWORD>(std::max(d->selStart, d->selEnd), DWORD(text.size()));
  DWORD style = Style(h);
  if (style & ES_UPPERCASE) for (auto& ch : insert) ch = (ch >= u'a' && ch <= u'z') ? char16_t(ch - 32) : ch;
  if (style & ES_LOWERCASE) for (auto& ch : insert) ch = (ch >= u'A' && ch <= u'Z') ? char16_t(ch + 32) : ch;
  // Length that survives once the selection is gone. With a limit of 10, 9 characters and 2 of
  // them selected, 7 remain, so an insertion of 5 is cut to 3. The sum is 64 bits wide and can't
  // wrap at a limit of 0xFFFFFFFF.
  uint64_t remaining = text.size() - (e - s);
  bool cut = false;
  if (remaining + insert.size() > d->limit) {
    // WM_SETTEXT can leave more text than the limit allows; room is then 0 instead of a wrapped
    // subtraction.
    uint64_t room = d->limit > remaining ? d->limit - remaining : 0;
    insert.resize(size_t(room));
    cut = true;
  }
  // Nothing to insert and nothing to remove: only the limit is reported. With a selection the code
  // goes on, and the selected text is deleted even if no character of the insertion fits.
  if (cut && insert.empty() && s == e) {
    NotifyParent(h, EN_MAXTEXT);
    return false;
  }
  text.replace(s, e - s, insert);
  d->selStart = d->selEnd = s + DWORD(insert.size());
  d->modified = true;
  InvalidateRect(h, nullptr, TRUE);
  Changed(h);
  if (cut && IsWindow(h)) NotifyParent(h, EN_MAXTEXT);
  return true;
}

// Turns one typed character into a call of ReplaceSelection. A read-only edit beeps for whatever
// arrives, backspace included.
void OnChar(HWND h, WCHAR ch) {
  auto* d = DataOf<EditData>(h);
  if (d == nullptr) return;
  DWORD style = Style(h);
  if (style & ES_READONLY) {
    MessageBeep(0);
    return;
  }
  std::u16string& text = TextOf(h);
  if (ch == VK_BACK) {
    DWORD s = std::min(d->selStart, d->selEnd), e = std::max(d->selStart, d->selEnd);
    // Without a selection, backspace selects the character before the caret and deletes that: a
    // caret at 5 becomes the selection 4 to 5. At 0 there is nothing to delete.
    if (s == e) {
      if (s == 0) return;
      d->selStart = s - 1;
      d->selEnd = s;
    }
    (void)text;
    ReplaceSelection(h, u"");
    return;
  }
  if (ch == u'\r') {
    if (!(style & ES_MULTILINE)) return;
    ReplaceSelection(h, u"\r\n");
    return;
  }
  // Drops the remaining control codes, such as the 3 that Ctrl+C produces; a tab is kept as text.
  if (ch < 0x20 && ch != u'\t') return;
  // Binds typing only: EM_REPLACESEL and WM_SETTEXT don't pass through here.
  if ((style & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
    MessageBeep(0);
    return;
  }
  ReplaceSelection(h, std::u16string(1, ch));
}

// A multi-line edit's tabs reach the next stop: the text is padded with
// blanks to the stop's place in the edit's font.
std::u16string ExpandTabs(HDC dc, const std::u16string& text, int stopUnits) {
  if (text.find(u'\t') == std::u16string::npos) return text;
  // A horizontal template unit is a quarter of the base width: 32 units at a base width of 8 make
  // 64 pixels. The minimum of 1 keeps the division below from dividing by zero.
  const int stop = std::max(1, stopUnits * int(LOWORD(GetDialogBaseUnits())) / 4);
  std::u16string out, line;
  auto width = [&](const std::u16string& s) {
    SIZE size{};
    GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &size);
    return int(size.cx);
  };
  // `line` holds the current line alone, because stops are measured from its start; a line break
  // moves it to `out`.
  for (char16_t ch : text) {
    if (ch == u'\n' || ch == u'\r') {
      out += line;
      out += ch;
      line.clear();
    } else if (ch == u'\t') {
      // The next stop lies strictly to the right: with stops every 64 pixels, widths of 64 and 70
      // both lead to 128.
      const int next = (width(line) / stop + 1) * stop;
      // Adds at least one blank. The 4096 cap ends the loop if the measured width doesn't grow.
      do line += u' ';
      while (width(line) < next && line.size() < 4096);
    } else {
      line += ch;
    }
  }
  return out + line;
}

// The text as a multi-line edit lays it out, the format it is drawn with.
std::u16string Shown(HWND h, HDC dc, const EditData& d, UINT* fmt) {
  Window* w = Find(h, false);
  std::u16string shown = w->text;
  // Masking comes before tab expansion and replaces each unit of the text, so tabs and line breaks
  // turn into mask characters too.
  if (d.password) shown.assign(shown.size(), d.password);
  if (w->style & ES_MULTILINE) shown = ExpandTabs(dc, shown, d.tabStop);
  *fmt = DT_NOPREFIX | DT_EDITCONTROL;
  // Without ES_AUTOHSCROLL, lines wrap at the edit's width.
  if (w->style & ES_MULTILINE) *fmt |= (w->style & ES_AUTOHSCROLL) ? 0 : DT_WORDBREAK;
  else *fmt |= DT_SINGLELINE | DT_VCENTER;
  return shown;
}

// A multi-line edit's lines: all of them and those its client area shows.
void LineCounts(HWND h, const EditData& d, int* total, int* page, int* height) {
  RECT c;
  GetClientRect(h, &c);
  HDC dc = GetDC(h);
  // The font has to be selected before anything is measured, or the metrics would be those of the
  // context's previous font.
  SelectObject(dc, WindowFont(h));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  *height = std::max<int>(1, tm.tmHeight);
  UINT fmt = 0;
  std::u16string shown = Shown(h, dc, d, &fmt);
  // The 2 pixels match the one-pixel inset Paint leaves on either side, so text wraps at the same
  // places in both.
  RECT t{0, 0, std::max<LONG>(1, c.right - 2), 0};
  // DT_CALCRECT only sizes the rectangle. The total below rounds up and the page rounds down: at a
  // line height of 16, text 50 pixels high counts as 4 lines, and a client area of 100 shows 6
  // whole ones.
  DrawTextW(dc, shown.c_str(), int(shown.size()), &t, fmt | DT_CALCRECT);
  ReleaseDC(h, dc);
  *total = std::max(1, int((t.bottom - t.top + *height - 1) / *height));
  *page = std::max(1, int((c.bottom - 1) / *height));
}

// The bar and the first line shown after a change of the text or a scroll.
void FitLines(HWND h) {
  auto* d = DataOf<EditData>(h);
  if (d == nullptr || !(Style(h) & ES_MULTILINE)) return;
  int total = 1, page = 1, height = 1;
  LineCounts(h, *d, &total, &page, &height);
  // Ten lines on a page of 4 allow a first line from 0 to 6; text that fits forces 0.
  d->topLine = std::clamp(d->topLine, 0, std::max(0, total - page));
  if (Style(h) & WS_VSCROLL) FitScrollBar(h, SB_VERT, total, page, d->topLine, true);
  InvalidateRect(h, nullptr, TRUE);
}

// Takes any line number, negative ones included, since FitLines clamps it.
void ScrollLines(HWND h, int to) {
  if (auto* d = DataOf<EditData>(h)) {
    d->topLine = to;
    FitLines(h);
  }
}

void Paint(HWND h, HDC dc) {
  auto* d = DataOf<EditData>(h);
  Window* w = Find(h, false);
  if (d == nullptr || w == nullptr) return;
  RECT c;
  GetClientRect(h, &c);
  bool enabled = IsWindowEnabled(h);
  UINT msg = (!enabled || (w->style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  HBRUSH bg = ControlColour(h, dc, msg);
  FillRect(dc, &c, bg);
  SelectObject(dc, WindowFont(h));
  UINT fmt = 0;
  std::u16string shown = Shown(h, dc, *d, &fmt);
  RECT t = c;
  InflateRect(&t, -1, 0);
  if (w->style & ES_CENTER) fmt |= DT_CENTER;
  if (w->style & ES_RIGHT) fmt |= DT_RIGHT;
  // Moves the text down a pixel but keeps the full client height, which DT_VCENTER centres in.
  if (!(w->style & ES_MULTILINE)) t.top += 1, t.bottom = t.top + (c.bottom - c.top);
  // Starts the drawing above the client area by the lines scrolled past: topLine 3 at a height of
  // 16 gives a top of -47.
  if (w->style & ES_MULTILINE) t.top += 1 - d->topLine * std::max<int>(1, FontMetricsOf(h).tmHeight);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  DrawTextW(dc, shown.c_str(), int(shown.size()), &t, fmt);
  // The selection of a focused single-line edit shows inverted.
  if (d->focused && !(w->style & ES_MULTILINE) && d->selStart != d->selEnd) {
    DWORD s = std::min(d->selStart, d->selEnd), e = std::min<DWORD>(std::max(d->selStart, d->selEnd), DWORD(shown.size()));
    // The widths of the drawn text up to each end give the edges, so a password's highlight
    // follows its mask characters.
    SIZE a{}, b{};
    GetTextExtentPoint32W(dc, shown.c_str(), int(s), &a);
    GetTextExtentPoint32W(dc, shown.c_str(), int(e), &b);
    RECT sel{t.left + a.cx, c.top + 1, t.left + b.cx, c.bottom - 1};
    // Inverts pixels already on the surface, so it must follow DrawTextW.
    PatBlt(dc, sel.left, sel.top, sel.right - sel.left, sel.bottom - sel.top, DSTINVERT);
  }
}

LRESULT EditProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Sets up the state before the default handling, so that handlers for later messages find it.
    case WM_NCCREATE: {
      Window* w = Find(h, false);
      if (w) {
        auto d = std::make_unique<EditData>();
        if (w->style & ES_PASSWORD) d->password = u'*';
        w->data = std::move(d);
      }
      return DefWindowProcW(h, message, wParam, lParam);
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      DWORD style = Style(h);
      // Asks a dialog to leave Return to the edit instead of pressing the default button.
      if ((style & ES_MULTILINE) && (style & ES_WANTRETURN) && wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETTEXT: {
      auto* d = DataOf<EditData>(h);
      if (d == nullptr) return FALSE;
      std::u16string text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      DWORD style = Style(h);
      if (style & ES_UPPERCASE) for (auto& ch : text) ch = (ch >= u'a' && ch <= u'z') ? char16_t(ch - 32) : ch;
      if (style & ES_LOWERCASE) for (auto& ch : text) ch = (ch >= u'A' && ch <= u'Z') ? char16_t(ch + 32) : ch;
      TextOf(h) = text;
      d->selStart = d->selEnd = 0;
      d->modified = false;
      d->topLine = 0;
      // Runs before Changed, whose notifications may destroy the window; nothing touches it
      // afterwards.
      FitLines(h);
      Changed(h);
      return TRUE;
    }
    case WM_CHAR:
      OnChar(h, WCHAR(wParam));
      FitLines(h);
      return 0;
    case WM_VSCROLL:
      if (LOWORD(wParam) != SB_ENDSCROLL && (Style(h) & ES_MULTILINE)) ScrollLines(h, ScrollTarget(h, SB_VERT, wParam, 1));
      return 0;
    case WM_MOUSEWHEEL:
      if (auto* d = DataOf<EditData>(h); d && (Style(h) & ES_MULTILINE)) ScrollLines(h, d->topLine + WheelLines(wParam));
      return 0;
    case WM_CREATE:
    case WM_SIZE: FitLines(h); return 0;
    case WM_SETFONT:
      // Goes first, so that FitLines measures after the font message has been handled.
      DefWindowProcW(h, message, wParam, lParam);
      FitLines(h);
      return 0;
    case WM_KEYDOWN: {
      auto* d = DataOf<EditData>(h);
      if (d == nullptr) return 0;
      if ((Style(h) & ES_MULTILINE) && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_PRIOR || wParam == VK_NEXT)) {
        // The lines scroll under the keys (the caret is not shown).
        int total = 1, page = 1, height = 1;
        LineCounts(h, *d, &total, &page, &height);
        const int step = (wParam == VK_PRIOR || wParam == VK_NEXT) ? page : 1;
        ScrollLines(h, d->topLine + ((wParam == VK_UP || wParam == VK_PRIOR) ? -step : step));
        return 0;
      }
      DWORD len = DWORD(TextOf(h).size());
      if (wParam == VK_DELETE && !(Style(h) & ES_READONLY)) {
        // Like backspace, but widens an empty selection over the character after the caret.
        if (d->selStart == d->selEnd && d->selEnd < len) d->selEnd++;
        ReplaceSelection(h, u"");
      } else if (wParam == VK_HOME) {
        d->selStart = d->selEnd = 0;
      } else if (wParam == VK_END) {
        d->selStart = d->selEnd = len;
      } else if (wParam == VK_LEFT) {
        DWORD p = std::min(d->selStart, d->selEnd);
        // A selection collapses to its left edge without a further step: 3 to 7 becomes 3, and the
        // next press gives 2. VK_RIGHT mirrors this with 7 and then 8.
        d->selStart = d->selEnd = p > 0 && d->selStart == d->selEnd ? p - 1 : p;
      } else if (wParam == VK_RIGHT) {
        DWORD p = std::max(d->selStart, d->selEnd);
        d->selStart = d->selEnd = p < len && d->selStart == d->selEnd ? p + 1 : p;
      }
      return 0;
    }
    case EM_REPLACESEL: {
      if (!lParam) return 0;
      ReplaceSelection(h, reinterpret_cast<LPCWSTR>(lParam));
      FitLines(h);
      return 0;
    }
    case EM_LIMITTEXT: {
      auto* d = DataOf<EditData>(h);
      // Zero asks for the largest limit. Text already present isn't shortened.
      if (d) d->limit = wParam ? DWORD(wParam) : ((Style(h) & ES_MULTILINE) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    }
    case EM_SETTABSTOPS: {
      auto* d = DataOf<EditData>(h);
      if (d == nullptr || !(Style(h) & ES_MULTILINE)) return FALSE;
      // One stop sets the distance of all; none the default; more are taken by their first.
      const auto* stops = reinterpret_cast<const int*>(lParam);
      d->tabStop = wParam == 0 || !stops ? 32 : std::max(1, stops[0]);
      return TRUE;
    }
    case EM_GETLIMITTEXT: {
      auto* d = DataOf<EditData>(h);
      return d ? LRESULT(d->limit) : 0;
    }
    case EM_SETSEL: {
      auto* d = DataOf<EditData>(h);
      if (d == nullptr) return 0;
      DWORD len = DWORD(TextOf(h).size());
      LONG s = LONG(wParam), e = LONG(lParam);
      // A start of -1 drops the selection, leaving the caret at its stored end; lParam is ignored.
      if (s == -1) {
        d->selStart = d->selEnd = std::min(d->selEnd, len);
      } else {
        // Negative positions mean the end of the text, so 0 and -1 select everything: 0 to 5 in a
        // text of 5.
        DWORD a = s < 0 ? len : std::min<DWORD>(DWORD(s), len);
        DWORD b = e < 0 ? len : std::min<DWORD>(DWORD(e), len);
        d->selStart = a;
        d->selEnd = b;
      }
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case EM_GETSEL: {
      auto* d = DataOf<EditData>(h);
      if (d == nullptr) return 0;
      DWORD s = std::min(d->selStart, d->selEnd), e = std::max(d->selStart, d->selEnd);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = s;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = e;
      // Each half holds 16 bits and stops at 0xFFFF; the pointers above receive the full offsets.
      return MAKELONG(std::min<DWORD>(s, 0xFFFF), std::min<DWORD>(e, 0xFFFF));
    }
    case EM_GETMODIFY: {
      auto* d = DataOf<EditData>(h);
      return d && d->modified;
    }
    case EM_SETMODIFY:
      if (auto* d = DataOf<EditData>(h)) d->modified = wParam != 0;
      return 0;
    case EM_SETREADONLY: {
      LONG s = GetWindowLongW(h, GWL_STYLE);
      // OnChar and Paint read the style afresh, so the change needs no other state.
      SetWindowLongW(h, GWL_STYLE, wParam ? (s | ES_READONLY) : (s & ~ES_READONLY));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR:
      if (auto* d = DataOf<EditData>(h)) d->password = WCHAR(wParam);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case EM_GETPASSWORDCHAR: {
      auto* d = DataOf<EditData>(h);
      return d ? d->password : 0;
    }
    case EM_GETLINECOUNT: {
      if (!(Style(h) & ES_MULTILINE)) return 1;
      const std::u16string& t = TextOf(h);
      // Counts line feeds: an empty text gives 1, "a\r\nb" gives 2.
      return 1 + std::count(t.begin(), t.end(), u'\n');
    }
    case WM_LBUTTONDOWN: SetFocus(h); return 0;
    case WM_SETFOCUS:
      if (auto* d = DataOf<EditData>(h)) d->focused = true;
      InvalidateRect(h, nullptr, TRUE);
      NotifyParent(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (auto* d = DataOf<EditData>(h)) d->focused = false;
      InvalidateRect(h, nullptr, TRUE);
      NotifyParent(h, EN_KILLFOCUS);
      return 0;
    case WM_PAINT: return PaintWith(h, Paint);
    // Reports the background as erased, because Paint fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(h, message, wParam, lParam);
  }
}

}  // namespace

// EditProc is local to this file, so this call is what ties it to the class name; it must run
// before an edit can be created.
void RegisterEditClass() { RegisterSystemClass(u"Edit", EditProc, 0, CS_GLOBALCLASS | CS_DBLCLKS, 0x0081); }

}  // namespace vlmplat::user
