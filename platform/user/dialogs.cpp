// Dialogs: made from a template (controls in template order, the dialog
// font sent to each, WM_INITDIALOG last), the dialog class's procedure with
// Windows' return-value rules, the modal loop the host scripts, and the
// dialog-item helpers.
#include <vlmplat/useract.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/internal.h"
#include "user/dialog_template.h"
#include "user/window.h"

using namespace vlmplat;
using namespace vlmplat::user;

namespace vlmplat::user {
namespace {

// The host's script and the number of modal runs now nested. One instance, reached through M(),
// serves all dialogs.
struct Modal {
  VLM_MODAL_SCRIPT script = nullptr;
  void* context = nullptr;
  int depth = 0;
};

Modal& M() {
  static Modal m;
  return m;
}

constexpr const char16_t* kDialogClass = u"#32770";

// Dialog units to pixels with the dialog's base units.
LONG DluX(LONG v, const SIZE& base) { return MulDiv(v, base.cx, 4); }
// With base units 8 by 16, a height of 14 units is 14 * 16 / 8 = 28 pixels. MulDiv rounds to the
// nearest pixel.
LONG DluY(LONG v, const SIZE& base) { return MulDiv(v, base.cy, 8); }

// Returns a new font that the caller must delete when the template has a font block, otherwise the
// stock font, which is not the caller's. That is why the callers' clean-up tests hasFont.
HFONT DialogFont(const DialogTemplate& t) {
  if (!t.hasFont) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  LOGFONTW lf{};
  int points = t.pointSize == 0x7FFF ? 8 : t.pointSize;
  // A negative height asks for character height without internal leading. 8 points give 8 * 96 /
  // 72 = 10.67, rounded to 11, so -11.
  lf.lfHeight = -MulDiv(points, 96, 72);
  lf.lfWeight = t.weight ? t.weight : FW_NORMAL;
  lf.lfItalic = t.italic;
  lf.lfCharSet = t.charset;
  // lfFaceName has room for 32 units; copying at most 31 keeps the zero that `lf{}` put at the
  // end.
  size_t n = std::min<size_t>(t.face.size(), 31);
  std::copy(t.face.begin(), t.face.begin() + n, lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

}  // namespace

// Writes the outputs only on success. The data pointer refers to the loaded resource itself, not
// to a copy.
bool FindDialogResource(HINSTANCE instance, LPCWSTR name, const BYTE** data, DWORD* size) {
  HMODULE module = reinterpret_cast<HMODULE>(instance);
  HRSRC found = FindResourceW(module, name, RT_DIALOG);
  if (found == nullptr) return false;
  HGLOBAL bytes = LoadResource(module, found);
  if (bytes == nullptr) return false;
  *data = static_cast<const BYTE*>(LockResource(bytes));
  *size = SizeofResource(module, found);
  return true;
}

namespace {

// Looks at direct children only and tests their own style bits, so it also works while the dialog
// is still hidden.
HWND FirstTabStop(HWND dialog) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    LONG style = GetWindowLongW(c, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return c;
  }
  return nullptr;
}

// Messages sent along the way can run the dialog procedure, which may destroy the dialog. The
// handle is therefore checked again after such steps, and null is returned once the window is
// gone.
HWND CreateFromTemplate(HINSTANCE instance, const BYTE* data, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                        DWORD addStyle = 0, DWORD removeStyle = 0) {
  DialogTemplate t;
  DWORD error;
  if (!ParseDialogTemplate(data, size, &t, &error)) {
    SetLastError(error);
    return nullptr;
  }
  // Removal comes first, so a bit in both masks ends up set.
  t.style = (t.style & ~removeStyle) | addStyle;
  HFONT font = DialogFont(t);
  // The base units depend on the point size alone, not on the face. They must match the size
  // DialogFont chose, hence the same 0x7FFF case.
  const SIZE base = t.hasFont ? BaseUnitsForPoints(t.pointSize == 0x7FFF ? 8 : t.pointSize) : SIZE{8, 16};
  // The window is created hidden so that it does not appear half built. t.style keeps the
  // WS_VISIBLE bit for the decision at the end.
  DWORD style = t.style & ~DWORD(WS_VISIBLE);
  DWORD exStyle = t.exStyle;
  if (t.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  // A dialog used as a page inside another loses its caption and system menu, and its controls
  // join the outer dialog's tab order.
  if (t.style & DS_CONTROL) {
    style &= ~DWORD(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  if (t.style & DS_CONTEXTHELP) exStyle |= WS_EX_CONTEXTHELP;
  // The template's size is that of the client area, so the frame is added around it. This has to
  // follow the style changes above, because a removed caption also changes the insets.
  RECT insets = FrameInsets(style, exStyle);
  LONG cw = DluX(t.cx, base), ch = DluY(t.cy, base);
  LONG x = DluX(t.x, base), y = DluY(t.y, base);
  LONG ww = cw + insets.left + insets.right, wh = ch + insets.top + insets.bottom;
  // A child keeps coordinates relative to its parent. For other windows DS_CENTER wins over the
  // template's position; failing that, the position counts from the parent's client corner unless
  // DS_ABSALIGN makes it a screen position.
  if (!(style & WS_CHILD)) {
    if (t.style & DS_CENTER) {
      x = (GetSystemMetrics(SM_CXSCREEN) - ww) / 2;
      y = (GetSystemMetrics(SM_CYSCREEN) - wh) / 2;
    } else if (parent && !(t.style & DS_ABSALIGN)) {
      POINT origin{0, 0};
      ClientToScreen(parent, &origin);
      x += origin.x;
      y += origin.y;
    }
  }
  LPCWSTR cls = kDialogClass;
  std::u16string clsName;
  if (t.cls.isOrdinal) cls = MAKEINTRESOURCEW(t.cls.ordinal);
  else if (!t.cls.name.empty()) {
    clsName = t.cls.name;
    cls = clsName.c_str();
  }
  // `proc` is stored only after this call, so it does not see the messages sent during creation.
  HWND dlg = CreateWindowExW(exStyle, cls, t.title.c_str(), style, x, y, ww, wh, parent, nullptr, instance, nullptr);
  if (dlg == nullptr) {
    // No window has taken the font yet, so a created one is deleted here.
    if (t.hasFont) DeleteObject(font);
    return nullptr;
  }
  Window* w = Find(dlg, false);
  // A template may name a class with too few extra bytes. Without room for the DWLP_ slots,
  // DefDlgProcW would skip the dialog procedure altogether.
  if (w->extra.size() < DLGWINDOWEXTRA) w->extra.resize(DLGWINDOWEXTRA, 0);
  w->dialog = true;
  w->baseUnits = base;
  // Only a created font is recorded as the window's own; the stock font must not be.
  if (t.hasFont) w->ownFont = font;
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  // The procedure is already in place, so it sees this message and may react to it; the other
  // branch looks the window up afresh.
  if (t.hasFont) SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  else if ((w = Find(dlg, false)) != nullptr) w->font = font;

  for (const DialogItem& item : t.items) {
    if (!IsWindow(dlg)) return nullptr;
    std::u16string itemClass = item.cls.isOrdinal ? PredefinedClassName(item.cls.ordinal) : item.cls.name;
    // An ordinal outside 0x0080 to 0x0085 has no predefined name, so it is handed on as an integer
    // class identifier.
    if (itemClass.empty()) itemClass = NameOrId(MAKEINTRESOURCEW(item.cls.ordinal));
    // WS_CHILD is forced whatever the template says; GetDlgItem finds only windows that have it.
    DWORD itemStyle = item.style | WS_CHILD;
    DWORD itemEx = item.exStyle | WS_EX_NOPARENTNOTIFY;
    // Bordered edit controls of a dialog get the sunken edge.
    if (EqualsNoCase(itemClass, u"Edit") && (itemStyle & WS_BORDER)) {
      itemStyle &= ~DWORD(WS_BORDER);
      itemEx |= WS_EX_CLIENTEDGE;
    }
    // An ordinal title is no text. It is used further down as the id of a picture.
    std::u16string title = item.title.isOrdinal ? std::u16string() : item.title.name;
    LONG ix = DluX(item.x, base), iy = DluY(item.y, base);
    LONG iw = DluX(item.cx, base), ih = DluY(item.cy, base);
    // The control's WM_CREATE parameter points at the 16-bit count in front of the creation data,
    // or is null when the item has none.
    HWND c = CreateWindowExW(itemEx, itemClass.c_str(), title.c_str(), itemStyle, ix, iy, iw, ih, dlg,
                             reinterpret_cast<HMENU>(UINT_PTR(item.id)), instance,
                             const_cast<BYTE*>(item.creationData));
    if (c == nullptr) {
      // With DS_NOFAILCREATE a control that cannot be made is left out; otherwise one failure
      // takes down the whole dialog.
      if (t.style & DS_NOFAILCREATE) continue;
      // Saved before DestroyWindow, whose handlers may change the last error.
      DWORD e = GetLastError();
      DestroyWindow(dlg);
      SetLastError(e ? e : ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (item.title.isOrdinal) {
      // A picture named by resource id: a bitmap or an icon of the dialog's module.
      const LONG kind = GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK;
      if (EqualsNoCase(itemClass, u"Static") && (kind == SS_BITMAP || kind == SS_ICON) && instance) {
        // The icon is loaded shared, at the default icon size; the bitmap keeps its own size.
        const UINT type = kind == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP;
        HANDLE image = LoadImageW(instance, MAKEINTRESOURCEW(item.title.ordinal), type, 0, 0,
                                  kind == SS_ICON ? UINT(LR_DEFAULTSIZE | LR_SHARED) : UINT(LR_DEFAULTCOLOR));
        if (image) SendMessageW(c, STM_SETIMAGE, type, reinterpret_cast<LPARAM>(image));
      }
    }
  }
  if (!IsWindow(dlg)) return nullptr;
  HWND first = FirstTabStop(dlg);
  // The procedure returns TRUE to have the focus set for it, and FALSE when it has placed the
  // focus itself. The first tab stop is looked up again because the handler may have hidden or
  // disabled controls.
  if (SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dlg)) {
    HWND f = FirstTabStop(dlg);
    if (f) SetFocus(f);
  }
  if (!IsWindow(dlg)) return nullptr;
  // A dialog that called EndDialog during WM_INITDIALOG is never shown.
  if ((t.style & WS_VISIBLE) && (w = Find(dlg, false)) && !w->ended) ShowWindow(dlg, SW_SHOWNORMAL);
  return dlg;
}

}  // namespace

// Instead of waiting for input, each round calls the host's script once and drains the messages it
// caused. The loop ends when EndDialog has marked the window or the window is gone. The window is
// then destroyed here, so the caller's handle is dead on return.
INT_PTR RunModalDialog(HWND dlg, HWND owner) {
  Modal& m = M();
  HWND ownerRoot = owner ? RootOf(owner) : nullptr;
  // Remembered so that a nested dialog with the same owner, which finds it already disabled, does
  // not enable it while the outer dialog is still open.
  bool ownerWasEnabled = ownerRoot && IsWindowEnabled(ownerRoot);
  if (ownerWasEnabled) EnableWindow(ownerRoot, FALSE);
  Window* w = Find(dlg, false);
  if (w && !w->ended) ShowWindow(dlg, SW_SHOWNORMAL);
  ++m.depth;
  // A copy, since the script may open further dialogs that move m.depth while this one runs.
  const int depth = m.depth;
  VlmDrainMessages(0);
  bool giveUp = false;
  for (;;) {
    w = Find(dlg, false);
    if (w == nullptr || w->ended) break;
    // Having no script counts as a script with nothing more to do.
    bool more = m.script ? m.script(dlg, depth, m.context) != FALSE : false;
    VlmDrainMessages(0);
    // Looked up afresh after the script and the drain, because either may have destroyed the
    // window and with it the old pointer.
    w = Find(dlg, false);
    if (w == nullptr || w->ended) break;
    if (!more) {
      // The Escape command was already sent and the dialog stayed open, so it is ended by force.
      // Without this, a procedure that ignores IDCANCEL would loop forever. With no script, round
      // one sends the command and round two gives up.
      if (giveUp) {
        w->ended = true;
        w->result = IDCANCEL;
        break;
      }
      // The user presses Escape.
      giveUp = true;
      SendMessageW(dlg, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
      VlmDrainMessages(0);
    }
  }
  --m.depth;
  // Stays 0 when the window was destroyed without passing through here.
  INT_PTR result = 0;
  if ((w = Find(dlg, false)) != nullptr) {
    // Read before DestroyWindow, since the result lives in the window's record.
    result = w->result;
    DestroyWindow(dlg);
  }
  // The owner may itself have been destroyed while the dialog ran.
  if (ownerWasEnabled && IsWindow(ownerRoot)) EnableWindow(ownerRoot, TRUE);
  return result;
}

namespace {

// Windows' answer for the messages whose result is the dialog procedure's
// own return value rather than DWLP_MSGRESULT.
bool ReturnsDirectly(UINT message) {
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case 0x002E:  // WM_VKEYTOITEM
    case 0x002F:  // WM_CHARTOITEM
    case 0x0037:  // WM_QUERYDRAGICON
    case WM_INITDIALOG: return true;
    default: return false;
  }
}

// Asks by message, so a dialog procedure may give its own answer. The high word tells whether
// there is a default; the low word is its id.
HWND DefaultButton(HWND dialog) {
  LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  if (HIWORD(def) == DC_HASDEFID) return GetDlgItem(dialog, LOWORD(def));
  return nullptr;
}

// The handling DefDlgProcW falls back on when the dialog procedure returns 0 or the window has no
// room for one.
LRESULT DialogDefault(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      // A disabled Cancel button blocks closing. A dialog without one still gets the IDCANCEL
      // command, with a null control handle.
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      // Closing is only a request: nothing is destroyed here, and the procedure decides when the
      // posted command arrives.
      PostMessageW(dialog, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_GETFONT: {
      Window* w = Find(dialog, false);
      return reinterpret_cast<LRESULT>(w ? w->font : nullptr);
    }
    // No default id is stored; the child that currently reports itself as the default push button
    // is the answer. The plain 0 lacks DC_HASDEFID, so callers can tell it from a button whose id
    // is 0.
    case DM_GETDEFID: {
      for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
          return MAKELONG(GetDlgCtrlID(c), DC_HASDEFID);
      }
      return 0;
    }
    case DM_SETDEFID: {
      for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LRESULT code = SendMessageW(c, WM_GETDLGCODE, 0, 0);
        // Only push buttons are restyled. The one with the wanted id becomes the default and the
        // rest become plain, which removes the old default in the same pass.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
          DWORD style = (GetDlgCtrlID(c) == int(wParam)) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
          SendMessageW(c, BM_SETSTYLE, style, TRUE);
        }
      }
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      // A nonzero low word of lParam means wParam is the target's handle; otherwise wParam is a
      // direction, nonzero for backwards.
      HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      if (target) {
        SetFocus(target);
        LRESULT code = SendMessageW(target, WM_GETDLGCODE, 0, 0);
        // A focused plain push button becomes the default, so Enter presses it. One that is
        // already the default reports another code and needs no change.
        if (code & DLGC_UNDEFPUSHBUTTON) SendMessageW(dialog, DM_SETDEFID, GetDlgCtrlID(target), 0);
        // Tabbing into an edit selects its text.
        if ((code & DLGC_HASSETSEL) && !LOWORD(lParam)) SendMessageW(target, EM_SETSEL, 0, -1);
      }
      return 0;
    }
    // The dialog passes the focus on to a control, as the keys are meant for its controls.
    case WM_SETFOCUS: {
      HWND f = FirstTabStop(dialog);
      if (f) SetFocus(f);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT c;
      GetClientRect(dialog, &c);
      // Sent to the dialog itself so that its procedure can supply a brush; the button face colour
      // is used when none comes back.
      HBRUSH b = reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
      FillRect(reinterpret_cast<HDC>(wParam), &c, b ? b : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    default: return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

}  // namespace

// The style masks are applied to the parsed template, so they also affect the frame size and
// whether the dialog is shown at the end.
HWND CreateDialogStyled(HINSTANCE instance, const BYTE* data, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                        DWORD addStyle, DWORD removeStyle) {
  EnsureStandardClasses();
  return CreateFromTemplate(instance, data, size, parent, proc, param, addStyle, removeStyle);
}

bool IsDialogWindow(HWND window) {
  Window* w = Find(window, false);
  return w != nullptr && w->dialog;
}

SIZE BaseUnitsForPoints(int points) {
  if (points <= 0) points = 8;
  // Adding 4 before dividing by 8 rounds to nearest. 8 points give 52 / 8 = 6 by 108 / 8 = 13, and
  // 9 points give 7 by 15.
  return SIZE{(6 * points + 4) / 8, (13 * points + 4) / 8};
}

}  // namespace vlmplat::user

// Calls the dialog procedure first. A zero answer normally means the message was not handled and
// goes to DialogDefault; a nonzero one means it was, and the message's real result is then taken
// from DWLP_MSGRESULT or, for a few messages, from the answer itself.
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(dialog, false);
  if (w == nullptr) return 0;
  if (w->extra.size() < DLGWINDOWEXTRA) return DialogDefault(dialog, message, wParam, lParam);
  // Cleared so that a procedure that sets no result does not return the one left by an earlier
  // message.
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
  INT_PTR result = proc ? proc(dialog, message, wParam, lParam) : 0;
  // The procedure may have destroyed the window, whose slots can then no longer be read.
  if (!IsWindow(dialog)) return result;
  if (!result) {
    switch (message) {
      // For these messages zero is an answer in itself, such as "equal" for WM_COMPAREITEM, so it
      // must not start the default handling.
      case WM_INITDIALOG:
      case WM_COMPAREITEM:
      case 0x002E:
      case 0x002F: break;
      default: return DialogDefault(dialog, message, wParam, lParam);
    }
  }
  // A brush returned for WM_CTLCOLOREDIT, for example, goes straight back to the sender.
  if (ReturnsDirectly(message)) return result;
  return GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
}

HWND VlmCreateDialogFromBytes(HINSTANCE instance, const void* data, DWORD size, HWND parent, DLGPROC proc,
                              LPARAM param) {
  EnsureStandardClasses();
  return CreateFromTemplate(instance, static_cast<const BYTE*>(data), size, parent, proc, param);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dlgTemplate, HWND parent, DLGPROC proc, LPARAM param) {
  if (dlgTemplate == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  EnsureStandardClasses();
  // The call carries no length, so a constant stands in for the size. The caller must pass a
  // complete template, as its end is not known here.
  return CreateFromTemplate(instance, reinterpret_cast<const BYTE*>(dlgTemplate), kUnboundedTemplate, parent, proc, param);
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  const BYTE* data;
  DWORD size;
  if (!FindDialogResource(instance, templateName, &data, &size)) return nullptr;
  return VlmCreateDialogFromBytes(instance, data, size, parent, proc, param);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dlgTemplate, HWND parent, DLGPROC proc, LPARAM param) {
  HWND dlg = CreateDialogIndirectParamW(instance, dlgTemplate, parent, proc, param);
  // -1 reports that no dialog was made; 0 is left for dialogs that ran.
  if (dlg == nullptr) return -1;
  return RunModalDialog(dlg, parent);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  HWND dlg = CreateDialogParamW(instance, templateName, parent, proc, param);
  if (dlg == nullptr) return -1;
  return RunModalDialog(dlg, parent);
}

// Only marks and hides the window. RunModalDialog notices the mark after the current step, reads
// the result and destroys the window; a dialog outside that loop stays in existence.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  Window* w = Find(dialog);
  if (w == nullptr) return FALSE;
  w->ended = true;
  w->result = result;
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

// Lets the script act on a dialog without RunModalDialog's ending: no Escape is sent, no result is
// read and the window is not destroyed. It stops early when the script returns FALSE or the window
// is gone.
void vlmplat::user::RunModalScriptSteps(HWND dialog, int steps) {
  Modal& m = M();
  if (!m.script || !IsWindow(dialog)) return;
  // The user sees the dialog while acting on it.
  ShowWindow(dialog, SW_SHOWNORMAL);
  // Counted as one more modal level, so the script sees the same kind of depth as in
  // RunModalDialog.
  const int depth = ++m.depth;
  VlmDrainMessages(0);
  for (int i = 0; i < steps && IsWindow(dialog) && m.script(dialog, depth, m.context); ++i) VlmDrainMessages(0);
  // The loop drains only after steps that ask for more, so the last step's messages are handled
  // here.
  VlmDrainMessages(0);
  --m.depth;
}

// The script is read again at each step, so a change made during a modal run counts from the next
// round. The context is only passed through and must stay valid while the script is set.
void VlmSetModalScript(VLM_MODAL_SCRIPT script, void* context) {
  M().script = script;
  M().context = context;
}
int VlmModalDepth() { return M().depth; }

// Returns the size of the full text with its terminator, even when `text` is null or too small, so
// a first call can measure for a second. 0 means the template was refused.
DWORD VlmDescribeDialogTemplate(const void* data, DWORD size, char* text, DWORD capacity) {
  DialogTemplate t;
  DWORD error;
  if (!ParseDialogTemplate(static_cast<const BYTE*>(data), size, &t, &error)) {
    SetLastError(error);
    return 0;
  }
  // An ordinal prints as a decimal, 0x0080 as #128. A name prints in quotes, so an absent field
  // shows as an empty pair.
  auto field = [](const NameOrOrdinal& n) {
    if (n.isOrdinal) {
      char b[16];
      std::snprintf(b, sizeof b, "#%u", n.ordinal);
      return std::string(b);
    }
    std::string quoted(1, '"');
    quoted += ToUtf8(n.name);
    quoted += '"';
    return quoted;
  };
  std::string out;
  // Holds only the numeric parts. Names and titles are appended to the string directly, so their
  // length is not limited by this buffer.
  char line[256];
  std::snprintf(line, sizeof line, "%s style=%08X ex=%08X help=%u rect=%d,%d,%d,%d items=%zu\n",
                t.extended ? "DIALOGEX" : "DIALOG", t.style, t.exStyle, t.helpId, t.x, t.y, t.cx, t.cy, t.items.size());
  out += line;
  out += "menu=";
  out += field(t.menu) + " class=" + field(t.cls) + " title=\"" + ToUtf8(t.title) + "\"\n";
  if (t.hasFont) {
    std::snprintf(line, sizeof line, "font %u weight=%u italic=%u charset=%u ", t.pointSize, t.weight, t.italic, t.charset);
    out += line;
    out += '"';
    out += ToUtf8(t.face) + "\"\n";
  }
  for (const DialogItem& i : t.items) {
    std::snprintf(line, sizeof line, "item id=%u style=%08X ex=%08X help=%u rect=%d,%d,%d,%d data=%u ", i.id, i.style,
                  i.exStyle, i.helpId, i.x, i.y, i.cx, i.cy, i.creationSize);
    out += line + ("class=" + field(i.cls) + " title=" + field(i.title) + "\n");
  }
  if (text && capacity) {
    // One byte is kept for the terminator; a longer text is cut.
    size_t n = std::min<size_t>(out.size(), capacity - 1);
    std::memcpy(text, out.data(), n);
    text[n] = 0;
  }
  return DWORD(out.size() + 1);
}

// ---- dialog items ----------------------------------------------------------------------------------

HWND GetDlgItem(HWND dialog, int id) {
  Window* w = Find(dialog);
  if (w == nullptr) return nullptr;
  // Searches direct children only, and the first match wins when ids repeat.
  for (HWND c : w->children) {
    Window* cw = Find(c, false);
    if (cw && (cw->style & WS_CHILD) && int(cw->id) == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  Window* w = Find(window);
  if (w == nullptr) return 0;
  // For a window that is not a child the stored id is no control id.
  if (!(w->style & WS_CHILD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return int(w->id);
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
  HWND c = GetDlgItem(dialog, id);
  if (c == nullptr) {
    // Leaves an empty string, so the caller does not read old contents when the control is
    // missing.
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  return UINT(GetWindowTextW(c, buffer, size));
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = 0;
  HWND c = GetDlgItem(dialog, id);
  if (c == nullptr) return 0;
  int n = GetWindowTextLengthW(c);
  // The whole text is fetched in UTF-16 first and converted once, because its length in the ANSI
  // code page is not known beforehand.
  std::u16string text(size_t(n) + 1, u'\0');
  GetWindowTextW(c, text.data(), n + 1);
  int written = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, size, nullptr, nullptr);
  // The conversion returns 0 when the text does not fit. The buffer is then closed at its last
  // byte and the part that was written is counted; the zero stored at the start makes that 0 if
  // nothing was.
  if (written == 0) {
    buffer[size - 1] = 0;
    return UINT(std::strlen(buffer));
  }
  // Passing -1 converts the terminator too, and it is not part of the reported length.
  return UINT(written - 1);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char b[16];
  // 0xFFFFFFFF is written as -1 when signed and as 4294967295 otherwise; both fit in 16 bytes.
  if (isSigned) std::snprintf(b, sizeof b, "%d", int(value));
  else std::snprintf(b, sizeof b, "%u", value);
  std::u16string text = FromUtf8(b);
  return SetDlgItemTextW(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  // Stays FALSE until the whole text has been accepted, since a return of 0 alone does not tell
  // failure from a real zero.
  if (translated) *translated = FALSE;
  WCHAR buffer[64];
  if (GetDlgItemTextW(dialog, id, buffer, 64) == 0 && GetDlgItem(dialog, id) == nullptr) return 0;
  const WCHAR* p = buffer;
  while (*p == u' ' || *p == u'\t') ++p;
  bool negative = false;
  // A minus sign is taken only for signed values; otherwise "-5" fails the digit test below.
  if (*p == u'-' && isSigned) {
    negative = true;
    ++p;
  } else if (*p == u'+') {
    ++p;
  }
  if (*p < u'0' || *p > u'9') return 0;
  uint64_t v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    v = v * 10 + uint64_t(*p - u'0');
    // Checked after each digit, so v is at most 0xFFFFFFFF before the next multiplication and a
    // long run of digits cannot overflow 64 bits.
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (*p == u' ' || *p == u'\t') ++p;
  // Only blanks may follow the digits: "12 " is 12, while "12a" is refused.
  if (*p != 0) return 0;
  if (isSigned) {
    // The negative range reaches one further: "-2147483648" is accepted and "2147483648" is not.
    if ((!negative && v > 0x7FFFFFFF) || (negative && v > 0x80000000ull)) return 0;
    if (translated) *translated = TRUE;
    return negative ? UINT(-int64_t(v)) : UINT(v);
  }
  if (translated) *translated = TRUE;
  return UINT(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (c == nullptr) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? UINT(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!Find(dialog)) return FALSE;
  // The range includes both ends and ids without a control are skipped. A `check` outside the
  // range clears every button in it.
  for (int id = first; id <= last; ++id) {
    if (HWND c = GetDlgItem(dialog, id)) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageW(c, message, wParam, lParam) : 0;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  Window* w = Find(dialog);
  // Only windows made from a template carry base units, so others are refused.
  if (w == nullptr || rect == nullptr || !w->dialog) {
    if (w) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  rect->left = DluX(rect->left, w->baseUnits);
  rect->right = DluX(rect->right, w->baseUnits);
  rect->top = DluY(rect->top, w->baseUnits);
  rect->bottom = DluY(rect->bottom, w->baseUnits);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  Window* w = Find(dialog);
  if (w == nullptr) return nullptr;
  std::vector<HWND> stops;
  for (HWND c : w->children) {
    LONG s = GetWindowLongW(c, GWL_STYLE);
    if ((s & WS_TABSTOP) && (s & WS_VISIBLE) && !(s & WS_DISABLED)) stops.push_back(c);
  }
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  // A control that is no tab stop, or null, starts the walk at the first stop, or at the last when
  // going backwards.
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  size_t i = size_t(it - stops.begin());
  // Adding the size before subtracting 1 keeps the unsigned index from wrapping: with three stops,
  // going back from 0 gives (0 + 3 - 1) % 3 = 2.
  return previous ? stops[(i + stops.size() - 1) % stops.size()] : stops[(i + 1) % stops.size()];
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  Window* w = Find(dialog);
  if (w == nullptr) return nullptr;
  // A control of a dialog inside the dialog (a page) is in a group of its
  // own dialog's controls.
  if (control && IsChild(dialog, control)) w = Find(GetParent(control), false);
  if (w == nullptr) return nullptr;
  auto& c = w->children;
  auto it = std::find(c.begin(), c.end(), control);
  if (it == c.end()) return nullptr;
  // The group runs from a WS_GROUP control to the one before the next.
  size_t i = size_t(it - c.begin()), start = i, end = i;
  while (start > 0 && !(GetWindowLongW(c[start], GWL_STYLE) & WS_GROUP)) --start;
  while (end + 1 < c.size() && !(GetWindowLongW(c[end + 1], GWL_STYLE) & WS_GROUP)) ++end;
  size_t n = end - start + 1;
  for (size_t step = 1; step < n; ++step) {
    // Works with offsets inside the group so that it wraps there. For a group at 2 to 4 and the
    // control at 4, the next is 2 + (2 + 1) % 3 = 2 and the previous 2 + (2 + 3 - 1) % 3 = 3.
    size_t j = previous ? start + (i - start + n - step) % n : start + (i - start + step) % n;
    LONG s = GetWindowLongW(c[j], GWL_STYLE);
    if ((s & WS_VISIBLE) && !(s & WS_DISABLED)) return c[j];
  }
  // No other member can be used, so the control itself comes back; ArrowInGroup takes that as
  // nothing to do.
  return control;
}

// ---- the dialog manager's keys ---------------------------------------------------------------------------

namespace {

// The character a control's text marks with '&' ("&&" is an ampersand), or 0.
char16_t MnemonicOf(const std::u16string& text) {
  // Stops one short of the end, so a trailing '&' marks nothing. "A&&B&C" skips the pair and
  // yields 'C'.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return text[i + 1];
    ++i;
  }
  return 0;
}

// A label or button whose text has `ch` as its mnemonic (a static without
// prefix processing shows its '&' and has none).
bool HasMnemonic(HWND control, char16_t ch) {
  const LRESULT code = SendMessageW(control, WM_GETDLGCODE, 0, 0);
  if (!(code & (DLGC_BUTTON | DLGC_STATIC))) return false;
  WCHAR cls[16] = {};
  const DWORD style = DWORD(GetWindowLongW(control, GWL_STYLE));
  if (GetClassNameW(control, cls, 16) > 0 && EqualsNoCase(cls, u"Static") && (style & SS_NOPREFIX)) return false;
  const int length = GetWindowTextLengthW(control);
  if (length <= 0) return false;
  std::u16string text(size_t(length) + 1, u'\0');
  // Cut to the count actually copied, which also drops the room for the terminator.
  text.resize(size_t(GetWindowTextW(control, text.data(), length + 1)));
  const char16_t mark = MnemonicOf(text);
  return mark && FoldChar(mark) == FoldChar(ch);
}

// The windows a mnemonic can reach, in the order the dialog manager visits
// them: each shown, enabled window below `parent`, then the windows below it.
void MnemonicOrder(HWND parent, std::vector<HWND>* out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    // Skipping a hidden or disabled window also skips everything below it.
    if ((GetWindowLongW(c, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE) continue;
    out->push_back(c);
    MnemonicOrder(c, out);
  }
}

// A label hands its mnemonic on to the control after it that is no label.
HWND ControlAfterLabel(HWND label) {
  // The parent doubles as the "none found" answer, and GoToMnemonic compares against it.
  HWND parent = GetParent(label);
  for (HWND c = GetWindow(label, GW_HWNDNEXT); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const LONG style = GetWindowLongW(c, GWL_STYLE);
    if ((style & (WS_VISIBLE | WS_DISABLED)) != WS_VISIBLE) continue;
    if (!(SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) return c;
  }
  return parent;
}

void FocusInDialog(HWND control) {
  // Goes to the control's direct parent, which may be a page rather than the outer dialog. TRUE
  // says that wParam is a handle and not a direction.
  if (control) SendMessageW(GetParent(control), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

// Alt and a character: the control after the focus whose mnemonic it is. A
// button is clicked, a label moves the focus to its control; a mnemonic that
// several controls share only moves the focus, one press after another.
// False when no control has it.
bool GoToMnemonic(HWND dialog, HWND focus, char16_t ch) {
  std::vector<HWND> order;
  MnemonicOrder(dialog, &order);
  if (order.empty()) return false;
  const size_t n = order.size();
  const auto at = std::find(order.begin(), order.end(), focus);
  // With the focus outside the list, starting at the last entry makes the first one the next to be
  // tried.
  const size_t start = at == order.end() ? n - 1 : size_t(at - order.begin());
  HWND found = nullptr;
  bool shared = false;
  // Running k up to n brings the focus's own control in last, so it is chosen only when no other
  // has the mnemonic.
  for (size_t k = 1; k <= n; ++k) {
    HWND c = order[(start + k) % n];
    if (!HasMnemonic(c, ch)) continue;
    if (!found) found = c;
    else if (c != found) shared = true;
  }
  if (!found) return false;
  const LRESULT code = SendMessageW(found, WM_GETDLGCODE, 0, 0);
  if (code & DLGC_STATIC) {
    // A label with no control after it moves nothing, yet the key still counts as used.
    if (HWND next = ControlAfterLabel(found); next != GetParent(found)) FocusInDialog(next);
  } else if (shared) {
    FocusInDialog(found);
  } else {
    SendMessageW(found, BM_CLICK, 0, 0);
  }
  return true;
}

// An arrow: the focus goes to the previous (left, up) or next control of
// its group that is no label, round within the group; an automatic radio
// button it reaches is chosen as a click chooses it.
void ArrowInGroup(HWND dialog, const MSG* msg) {
  const bool previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
  HWND next = GetNextDlgGroupItem(dialog, msg->hwnd, previous);
  // The walk goes round one group of the focus's siblings: one that has not
  // come back to the focus after as many steps as there are siblings never
  // will.
  size_t siblings = 0;
  for (HWND c = GetWindow(GetParent(msg->hwnd), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++siblings;
  for (size_t steps = 0; next && next != msg->hwnd && steps < siblings; ++steps) {
    if (!(SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) break;
    next = GetNextDlgGroupItem(dialog, next, previous);
  }
  // Covers a focus outside any group, a walk that came back to its start, and a group with nothing
  // but labels.
  if (!next || next == msg->hwnd || (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) return;
  FocusInDialog(next);
  // The focus change may have destroyed the control. The dialog code is tested as well as the
  // style, because the same low style bits mean something else in other classes. One already
  // checked is not clicked again.
  if (IsWindow(next) && (GetWindowLongW(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
      (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
      SendMessageW(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
    SendMessageW(next, BM_CLICK, 0, 0);
}

}  // namespace

// TRUE means the message has been dealt with, by a key action or by dispatching it here, so the
// caller must not dispatch it again.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (msg == nullptr || !Find(dialog, false)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    // Keeps Enter and Escape for the focused control. Tab and the arrows go by their own flags
    // below; a `break` in a case leads on to the normal dispatch.
    bool wants = (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0;
    switch (msg->wParam) {
      case VK_RETURN:
        if (wants) break;
        {
          // A focused push button that is the default is pressed directly; otherwise the dialog is
          // asked for its default, and IDOK is used when it has none.
          HWND def = (code & DLGC_DEFPUSHBUTTON) ? msg->hwnd : DefaultButton(dialog);
          int id = def ? GetDlgCtrlID(def) : IDOK;
          // A disabled default button uses up the key without any command.
          if (def && !IsWindowEnabled(def)) return TRUE;
          SendMessageW(dialog, WM_COMMAND, MAKELONG(id, BN_CLICKED), reinterpret_cast<LPARAM>(def ? def : GetDlgItem(dialog, IDOK)));
        }
        return TRUE;
      case VK_ESCAPE:
        if (wants) break;
        SendMessageW(dialog, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return TRUE;
      case VK_TAB:
        if (code & DLGC_WANTTAB) break;
        SendMessageW(dialog, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
        if (code & DLGC_WANTARROWS) break;
        ArrowInGroup(dialog, msg);
        return TRUE;
      default: break;
    }
  }
  // A character that no control claims is dispatched like any other message.
  if (msg->message == WM_SYSCHAR && GoToMnemonic(dialog, msg->hwnd, char16_t(msg->wParam))) return TRUE;
  DispatchMessageW(msg);
  return TRUE;
}
