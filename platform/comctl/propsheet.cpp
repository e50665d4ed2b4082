// Property sheets: a dialog with a tab control holding one tab per page and
// the OK, Cancel, Apply (and Help) buttons. A page's dialog is made the
// first time it is shown; notifications (PSHNOTIFY through WM_NOTIFY) go to
// the current page or to every page made so far, in page order:
//   switching tabs: PSN_KILLACTIVE to the old page (non-zero keeps it),
//                   PSN_SETACTIVE to the new one;
//   Apply:          PSN_KILLACTIVE, then PSN_APPLY (lParam FALSE) to each page;
//   OK:             the same with lParam TRUE, then the sheet closes;
//   Cancel:         PSN_QUERYCANCEL to the current page (non-zero keeps the
//                   sheet open), then PSN_RESET to each page;
//   Help:           PSN_HELP to the current page. The sheet has the button
//                   when its header asks for it (PSH_HASHELP) or one of its
//                   first pages has help (PSP_HASHELP); it is enabled while
//                   the page on show has help.
// PSM_SETCURSEL selects a page by index or handle, PSM_SETCURSELID by the
// resource id of its template; both ask the current page first.
// On closing, the pages are destroyed in page order, then the sheet.
#include <vlmplat/useract.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "base/internal.h"
#include "comctl/comctl.h"
#include "user/dialog_template.h"
#include "user/window.h"

using namespace vlmplat;
using namespace vlmplat::user;

namespace vlmplat::comctl {
namespace {

constexpr HandleKind kPageKind = static_cast<HandleKind>(0x42);
constexpr int kTabId = IDD_PROPSHEET_TAB;

// A page as CreatePropertySheetPageW keeps it: a copy of the caller's
// record (its whole dwSize bytes), which WM_INITDIALOG hands to the page.
struct PageDef {
  // Record() points into this buffer, so the vector must keep its size once a page callback or
  // dialog has been given the pointer.
  std::vector<BYTE> record;
  // Backs the record's pszTitle when the caller gave a text title. It stays empty for a resource
  // id or no title, and PropertySheetW then falls back to the template's caption.
  std::u16string title;
  PROPSHEETPAGEW* Record() { return reinterpret_cast<PROPSHEETPAGEW*>(record.data()); }
};

// Allocated once and not freed, so the table stays usable while other statics are destroyed at
// exit.
HandleTable<PageDef>& Pages() {
  static auto* t = new HandleTable<PageDef>(kPageKind);
  return *t;
}

struct SheetPage {
  HPROPSHEETPAGE handle = nullptr;
  HWND window = nullptr;
  bool madeHere = false;  // made by PropertySheetW from a PROPSHEETPAGEW
};

// What one open sheet knows about itself. PropertySheetW fills it as a local and moves it into
// Sheets(); SheetWndProc drops it at WM_NCDESTROY.
struct Sheet {
  std::vector<SheetPage> pages;
  // Index into pages, or -1 until the first Activate succeeds.
  int current = -1;
  // Set by a successful Apply and not cleared again, so a sheet that was applied and then
  // cancelled still reports a change to its caller.
  bool applied = false;
  bool closed = false;
  bool modeless = false;
  int restart = 0;
  // The header's flags, plus PSH_HASHELP when a page has help; the button layout reads that bit.
  DWORD flags = 0;
  HWND tab = nullptr;
  HIMAGELIST icons = nullptr;  // the tabs' icons, when a page names one
  WNDPROC dialogProc = nullptr;
  // Client rectangle the tab control leaves for pages. MakePage uses only its top left corner, as
  // pages keep the size of their own template.
  RECT pageArea{};
};

std::map<HWND, Sheet>& Sheets() {
  static auto* m = new std::map<HWND, Sheet>;
  return *m;
}

// The pointer is good only until the sheet's entry is erased. Sending a message to a page runs its
// code, which may destroy the sheet, so look the sheet up again after such a call. Opening or
// closing other sheets does no harm, because std::map keeps its elements in place.
Sheet* SheetOf(HWND h) {
  auto it = Sheets().find(h);
  return it == Sheets().end() ? nullptr : &it->second;
}

// Finds the page's dialog template without copying it. An in-memory template comes with no length,
// hence kUnboundedTemplate; a resource reports its own size.
bool TemplateOf(PageDef& p, const BYTE** data, size_t* size) {
  PROPSHEETPAGEW* r = p.Record();
  if (r->dwFlags & PSP_DLGINDIRECT) {
    if (r->pResource == nullptr) return false;
    *data = reinterpret_cast<const BYTE*>(r->pResource);
    *size = kUnboundedTemplate;
    return true;
  }
  DWORD n = 0;
  if (!FindDialogResource(r->hInstance, r->pszTemplate, data, &n)) return false;
  *size = n;
  return true;
}

// Returns the page's answer, which a dialog procedure gives through DWLP_MSGRESULT. A null page
// answers 0, which callers read as consent: with no current page, KillActive succeeds and Cancel
// is not held back. The PSHNOTIFY lives on this stack frame, so the page must not keep its
// address.
LRESULT NotifyPage(HWND sheet, HWND page, UINT code, LPARAM lParam) {
  if (page == nullptr) return 0;
  PSHNOTIFY n{};
  n.hdr.hwndFrom = sheet;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lParam;
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// Takes only the default focus at WM_INITDIALOG. The sheet's behaviour is in SheetWndProc, which
// PropertySheetW installs in front once the layout is done.
INT_PTR CALLBACK SheetDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Makes page i's dialog when it is first shown.
HWND MakePage(HWND sheet, int i) {
  Sheet* s = SheetOf(sheet);
  if (s == nullptr || i < 0 || i >= int(s->pages.size())) return nullptr;
  if (s->pages[size_t(i)].window) return s->pages[size_t(i)].window;
  auto def = Pages().Get(s->pages[size_t(i)].handle);
  if (!def) return nullptr;
  PROPSHEETPAGEW* r = def->Record();
  // A page may refuse to be made by returning 0 here. Nothing is remembered about the refusal, so
  // the next attempt to show the page asks again.
  if ((r->dwFlags & PSP_USECALLBACK) && r->pfnCallback && r->pfnCallback(nullptr, PSPCB_CREATE, r) == 0) return nullptr;
  const BYTE* data;
  size_t size;
  if (!TemplateOf(*def, &data, &size)) return nullptr;
  HWND page = CreateDialogStyled(r->hInstance, data, size, sheet, r->pfnDlgProc, reinterpret_cast<LPARAM>(r),
                                 WS_CHILD | DS_CONTROL, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME);
  // The page's WM_INITDIALOG has run by now and may have closed the sheet, so the earlier pointer
  // can't be used.
  if ((s = SheetOf(sheet)) == nullptr || page == nullptr) return nullptr;
  s->pages[size_t(i)].window = page;
  SetWindowPos(page, HWND_TOP, s->pageArea.left, s->pageArea.top, 0, 0, SWP_NOSIZE);
  return page;
}

// Shows page i without asking the old one; callers that need consent call KillActive first. The
// page is made before anything changes, so if that fails the old page stays current and visible.
// PSN_SETACTIVE goes out while a newly chosen page is still hidden, letting it fill its controls
// before it appears.
bool Activate(HWND sheet, int i) {
  HWND page = MakePage(sheet, i);
  Sheet* s = SheetOf(sheet);
  if (s == nullptr || page == nullptr) return false;
  if (s->current >= 0 && s->current != i && s->pages[size_t(s->current)].window)
    ShowWindow(s->pages[size_t(s->current)].window, SW_HIDE);
  s->current = i;
  // TCM_SETCURSEL sends no TCN_SELCHANGING or TCN_SELCHANGE, so this does not come back into
  // Activate through WM_NOTIFY.
  SendMessageW(s->tab, TCM_SETCURSEL, WPARAM(i), 0);
  auto def = Pages().Get(s->pages[size_t(i)].handle);
  EnableWindow(GetDlgItem(sheet, IDHELP), def && (def->Record()->dwFlags & PSP_HASHELP));
  NotifyPage(sheet, page, PSN_SETACTIVE, 0);
  if ((s = SheetOf(sheet)) != nullptr && IsWindow(page)) ShowWindow(page, SW_SHOW);
  return true;
}

HWND CurrentPage(HWND sheet) {
  Sheet* s = SheetOf(sheet);
  // After Close a modeless sheet is only hidden and its page windows still exist. Returning null
  // here makes PSM_GETCURRENTPAGEHWND answer 0, which tells the owner's message loop that it is
  // time to destroy the sheet.
  if (s == nullptr || s->closed || s->current < 0) return nullptr;
  return s->pages[size_t(s->current)].window;
}

// FALSE when the current page refuses to be left.
bool KillActive(HWND sheet) { return NotifyPage(sheet, CurrentPage(sheet), PSN_KILLACTIVE, 0) == 0; }

// Pages that were never shown have no window and are skipped. The first refusal stops the round,
// so pages before it have already applied while later ones are not asked. PSNRET_INVALID also
// brings the refusing page to the front; PSNRET_INVALID_NOCHANGEPAGE leaves the current page on
// show. False also means that the sheet vanished during a notification.
bool Apply(HWND sheet, bool ok) {
  if (!KillActive(sheet)) return false;
  Sheet* s = SheetOf(sheet);
  for (size_t i = 0; s && i < s->pages.size(); ++i) {
    HWND page = s->pages[i].window;
    if (page == nullptr) continue;
    LRESULT r = NotifyPage(sheet, page, PSN_APPLY, ok ? TRUE : FALSE);
    if ((s = SheetOf(sheet)) == nullptr) return false;
    if (r == PSNRET_INVALID) {
      Activate(sheet, int(i));
      return false;
    }
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  if ((s = SheetOf(sheet)) == nullptr) return false;
  s->applied = true;
  EnableWindow(GetDlgItem(sheet, ID_APPLY_NOW), FALSE);
  return true;
}

void Close(HWND sheet) {
  Sheet* s = SheetOf(sheet);
  if (s == nullptr) return;
  s->closed = true;
  // The modal result: 0 when nothing was applied, 1 after a successful Apply, or the restart code
  // if a page asked for one. Apply followed by Cancel gives 1, while Cancel alone gives 0. A
  // modeless sheet has no use for the value.
  INT_PTR result = s->applied ? (s->restart ? s->restart : 1) : 0;
  if (s->modeless) ShowWindow(sheet, SW_HIDE);
  else EndDialog(sheet, result);
}

// Shared by the button clicks and PSM_PRESSBUTTON, so both follow the same order of notifications.
void Press(HWND sheet, int button) {
  switch (button) {
    case PSBTN_OK:
      if (Apply(sheet, true)) Close(sheet);
      break;
    case PSBTN_APPLYNOW: Apply(sheet, false); break;
    case PSBTN_CANCEL: {
      if (NotifyPage(sheet, CurrentPage(sheet), PSN_QUERYCANCEL, 0)) break;
      Sheet* s = SheetOf(sheet);
      for (size_t i = 0; s && i < s->pages.size(); ++i) {
        if (s->pages[i].window) NotifyPage(sheet, s->pages[i].window, PSN_RESET, FALSE);
        // A page may destroy the sheet while handling PSN_RESET; a null result ends the loop, and
        // Close then does nothing.
        s = SheetOf(sheet);
      }
      Close(sheet);
      break;
    }
    case PSBTN_HELP: NotifyPage(sheet, CurrentPage(sheet), PSN_HELP, 0); break;
    default: break;
  }
}

int IndexOfWindow(const Sheet& s, HWND page) {
  for (size_t i = 0; i < s.pages.size(); ++i)
    if (s.pages[i].window == page) return int(i);
  return -1;
}

// Sits in front of the dialog's own window procedure, kept in dialogProc. Messages not answered
// here go on to it.
LRESULT CALLBACK SheetWndProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Sheet* s = SheetOf(h);
  if (s == nullptr) return DefDlgProcW(h, message, wParam, lParam);
  // Copied out now because WM_NCDESTROY erases the entry that s points to and still has to call
  // the original procedure.
  WNDPROC base = s->dialogProc;
  switch (message) {
    case WM_COMMAND:
      // BN_CLICKED is 0, so the IDOK and IDCANCEL commands that the dialog manager makes from
      // Enter and Escape pass this test as well as real clicks.
      if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
          case IDOK: Press(h, PSBTN_OK); return 0;
          case IDCANCEL: Press(h, PSBTN_CANCEL); return 0;
          case ID_APPLY_NOW: Press(h, PSBTN_APPLYNOW); return 0;
          case IDHELP: Press(h, PSBTN_HELP); return 0;
          default: break;
        }
      }
      break;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr && hdr->hwndFrom == s->tab) {
        // TRUE tells the tab control to stay on the old tab, so the page's refusal is turned round
        // here. When the change is allowed, TCN_SELCHANGE follows and does the switch.
        if (hdr->code == TCN_SELCHANGING) return KillActive(h) ? FALSE : TRUE;
        if (hdr->code == TCN_SELCHANGE) {
          Activate(h, int(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0)));
          return 0;
        }
      }
      break;
    }
    case PSM_CHANGED: EnableWindow(GetDlgItem(h, ID_APPLY_NOW), TRUE); return 0;
    case PSM_UNCHANGED: return 0;
    case PSM_GETTABCONTROL: return reinterpret_cast<LRESULT>(s->tab);
    case PSM_GETCURRENTPAGEHWND: return reinterpret_cast<LRESULT>(CurrentPage(h));
    case PSM_SETCURSEL: {
      int i = int(wParam);
      // A handle in lParam takes precedence over the index in wParam. If it matches no page, the
      // index still counts.
      if (lParam) {
        for (size_t k = 0; k < s->pages.size(); ++k)
          if (s->pages[k].handle == reinterpret_cast<HPROPSHEETPAGE>(lParam)) i = int(k);
      }
      // The range is tested before KillActive, so a bad index sends the current page no
      // notification.
      if (i < 0 || i >= int(s->pages.size()) || !KillActive(h)) return FALSE;
      return Activate(h, i);
    }
    case PSM_SETCURSELID: {
      // The page made from the template with that resource id.
      int i = -1;
      for (size_t k = 0; k < s->pages.size() && i < 0; ++k) {
        auto def = Pages().Get(s->pages[k].handle);
        LPCWSTR name = def ? def->Record()->pszTemplate : nullptr;
        // pszTemplate shares its storage with pResource, so a PSP_DLGINDIRECT page holds a pointer
        // there and must not be compared as an id.
        if (def && !(def->Record()->dwFlags & PSP_DLGINDIRECT) && IS_INTRESOURCE(name) &&
            reinterpret_cast<ULONG_PTR>(name) == ULONG_PTR(lParam))
          i = int(k);
      }
      if (i < 0 || !KillActive(h)) return FALSE;
      return Activate(h, i);
    }
    case PSM_PRESSBUTTON: Press(h, int(wParam)); return 0;
    case PSM_APPLY: return Apply(h, false);
    case PSM_QUERYSIBLINGS: {
      // Asks the pages made so far until one answers non-zero. The sheet is looked up afresh on
      // each round because a page's handler may destroy it.
      for (size_t i = 0; (s = SheetOf(h)) != nullptr && i < s->pages.size(); ++i) {
        if (!s->pages[i].window) continue;
        LRESULT r = SendMessageW(s->pages[i].window, PSM_QUERYSIBLINGS, wParam, lParam);
        if (r) return r;
      }
      return 0;
    }
    // ID_PSREBOOTSYSTEM contains the bit of ID_PSRESTARTWINDOWS, so with OR a reboot request wins
    // whichever message comes first.
    case PSM_RESTARTWINDOWS: s->restart |= ID_PSRESTARTWINDOWS; return 0;
    case PSM_REBOOTSYSTEM: s->restart |= ID_PSREBOOTSYSTEM; return 0;
    case PSM_CANCELTOCLOSE:
      EnableWindow(GetDlgItem(h, IDCANCEL), FALSE);
      SetDlgItemTextW(h, IDOK, u"Close");
      return 0;
    case PSM_SETTITLEW:
      if (lParam && !IS_INTRESOURCE(lParam)) {
        std::u16string t = reinterpret_cast<LPCWSTR>(lParam);
        if (wParam & PSH_PROPTITLE) t += u" Properties";
        SetWindowTextW(h, t.c_str());
      }
      return 0;
    case PSM_INDEXTOPAGE: return int(wParam) >= 0 && int(wParam) < int(s->pages.size()) ? reinterpret_cast<LRESULT>(s->pages[wParam].handle) : 0;
    case PSM_HWNDTOINDEX: return IndexOfWindow(*s, reinterpret_cast<HWND>(wParam));
    case PSM_PAGETOINDEX:
      for (size_t k = 0; k < s->pages.size(); ++k)
        if (s->pages[k].handle == reinterpret_cast<HPROPSHEETPAGE>(lParam)) return LRESULT(k);
      return -1;
    case WM_DESTROY: {
      // Pages go first, in page order.
      std::vector<HWND> pages;
      for (auto& p : s->pages) pages.push_back(p.window);
      for (HWND p : pages)
        if (p && IsWindow(p)) DestroyWindow(p);
      break;
    }
    case WM_NCDESTROY: {
      // The state is moved out and its entry erased before the page callbacks run, so SheetOf no
      // longer finds the dying sheet. Page records are released only now, after WM_DESTROY has
      // destroyed the page windows, because those dialogs were given pointers into them.
      Sheet done = std::move(*s);
      Sheets().erase(h);
      for (auto& p : done.pages)
        if (p.madeHere) DestroyPropertySheetPage(p.handle);
      if (done.icons) ImageList_Destroy(done.icons);
      return CallWindowProcW(base, h, message, wParam, lParam);
    }
    default: break;
  }
  return CallWindowProcW(base, h, message, wParam, lParam);
}

// The sheet's frame: a dialog of the platform's own making.
std::vector<BYTE> FrameTemplate(DWORD style, const std::u16string& caption) {
  std::vector<BYTE> b;
  auto word = [&](WORD v) {
    b.push_back(BYTE(v));
    b.push_back(BYTE(v >> 8));
  };
  auto dword = [&](DWORD v) {
    word(WORD(v));
    word(WORD(v >> 16));
  };
  dword(style | DS_SETFONT);
  dword(0);
  word(0);
  for (int i = 0; i < 4; ++i) word(0);
  word(0);
  word(0);
  for (char16_t c : caption) word(c);
  word(0);
  word(8);
  for (char16_t c : std::u16string(u"MS Shell Dlg")) word(c);
  word(0);
  return b;
}

// The small icon a page names for its tab (PSP_USEHICON: its handle;
// PSP_USEICONID: an icon of its module), added to the sheet's image list;
// -1 for a page without one.
int TabIcon(Sheet& sheet, size_t index) {
  auto def = Pages().Get(sheet.pages[index].handle);
  if (!def) return -1;
  const PROPSHEETPAGEW* r = def->Record();
  const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
  HICON icon = nullptr;
  bool loaded = false;
  if ((r->dwFlags & PSP_USEHICON) && r->hIcon) {
    icon = r->hIcon;
  } else if ((r->dwFlags & PSP_USEICONID) && r->pszIcon) {
    icon = static_cast<HICON>(LoadImageW(r->hInstance, r->pszIcon, IMAGE_ICON, cx, cy, 0));
    loaded = icon != nullptr;
  }
  if (icon == nullptr) return -1;
  // Created for the first page with an icon, so image indexes count icons and not pages: if only
  // the second page has one, its image is 0.
  if (sheet.icons == nullptr) sheet.icons = ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, 1, 1);
  const int at = sheet.icons ? ImageList_ReplaceIcon(sheet.icons, -1, icon) : -1;
  // The image list keeps its own copy, so an icon loaded here is destroyed. A PSP_USEHICON handle
  // belongs to the caller and is left alone.
  if (loaded) DestroyIcon(icon);
  return at;
}

}  // namespace
}  // namespace vlmplat::comctl

using namespace vlmplat::comctl;

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  if (page == nullptr || page->dwSize < PROPSHEETPAGEW_V1_SIZE || page->dwSize > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto def = std::make_shared<PageDef>();
  // At least a full PROPSHEETPAGEW, zero filled, so fields that a shorter, older record lacks read
  // as zero.
  def->record.assign(std::max<size_t>(page->dwSize, sizeof(PROPSHEETPAGEW)), 0);
  std::memcpy(def->record.data(), page, page->dwSize);
  PROPSHEETPAGEW* r = def->Record();
  if ((r->dwFlags & PSP_USETITLE) && r->pszTitle && !IS_INTRESOURCE(r->pszTitle)) {
    // The text is copied and the record pointed at the copy, so the caller may free its own string
    // after this call. A resource id is no pointer and is left as it is.
    def->title = r->pszTitle;
    r->pszTitle = def->title.c_str();
  }
  HPROPSHEETPAGE h = static_cast<HPROPSHEETPAGE>(Pages().Add(def));
  if (h && (r->dwFlags & PSP_USECALLBACK) && r->pfnCallback) r->pfnCallback(nullptr, PSPCB_ADDREF, r);
  return h;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  // The entry leaves the table before the callback runs, and def keeps the record alive until it
  // returns. A second call with the same handle returns FALSE and sends no further PSPCB_RELEASE.
  auto def = Pages().Remove(page);
  if (!def) return FALSE;
  PROPSHEETPAGEW* r = def->Record();
  if ((r->dwFlags & PSP_USECALLBACK) && r->pfnCallback) r->pfnCallback(nullptr, PSPCB_RELEASE, r);
  return TRUE;
}

// Gathers the pages, builds and lays out the hidden frame, registers the sheet, and only then
// makes the first page. A modeless call returns the window, a modal one waits for Close. Returns
// -1 on failure.
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
  if (header == nullptr || header->dwSize < offsetof(PROPSHEETHEADERW, pfnCallback) || header->nPages > 100) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  vlmplat::user::RegisterCommonControlClasses(ICC_TAB_CLASSES);
  Sheet sheet;
  sheet.flags = header->dwFlags;
  sheet.modeless = (header->dwFlags & PSH_MODELESS) != 0;
  // The pages, each with its template read for its size and caption.
  SIZE page{0, 0};
  std::vector<std::u16string> titles;
  const BYTE* walk = reinterpret_cast<const BYTE*>(header->ppsp);
  for (UINT i = 0; i < header->nPages; ++i) {
    SheetPage p;
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      auto* record = reinterpret_cast<LPCPROPSHEETPAGEW>(walk);
      if (record == nullptr) break;
      p.handle = CreatePropertySheetPageW(record);
      p.madeHere = true;
      // Records follow each other at the size each one states, which may differ from
      // sizeof(PROPSHEETPAGEW).
      walk += record->dwSize;
    } else {
      p.handle = header->phpage ? header->phpage[i] : nullptr;
    }
    auto def = Pages().Get(p.handle);
    if (!def) {
      for (auto& q : sheet.pages)
        if (q.madeHere) DestroyPropertySheetPage(q.handle);
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    const BYTE* data;
    size_t size;
    DialogTemplate t;
    DWORD error;
    std::u16string title = def->title;
    if (TemplateOf(*def, &data, &size) && ParseDialogTemplate(data, size, &t, &error)) {
      // Converts dialog units to pixels, a quarter of the base width and an eighth of the base
      // height each. With base 8 x 16, a 200 x 100 template needs 400 x 200 pixels. Width and
      // height take their maximum separately, so the area fits every template measured. A template
      // that can't be read adds nothing.
      SIZE base = t.hasFont ? BaseUnitsForPoints(t.pointSize) : SIZE{8, 16};
      page.cx = std::max<LONG>(page.cx, MulDiv(t.cx, base.cx, 4));
      page.cy = std::max<LONG>(page.cy, MulDiv(t.cy, base.cy, 8));
      if (title.empty()) title = t.title;
    }
    titles.push_back(title);
    sheet.pages.push_back(p);
    if (def->Record()->dwFlags & PSP_HASHELP) sheet.flags |= PSH_HASHELP;
  }
  std::u16string caption = header->pszCaption && !IS_INTRESOURCE(header->pszCaption) ? header->pszCaption : u"";
  if (header->dwFlags & PSH_PROPTITLE) caption += u" Properties";
  std::vector<BYTE> frame = FrameTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK, caption);
  HWND h = VlmCreateDialogFromBytes(header->hInstance, frame.data(), DWORD(frame.size()), header->hwndParent,
                                    SheetDialogProc, 0);
  if (h == nullptr) return -1;
  // Must be read before SheetWndProc is installed below, or the sheet would forward messages to
  // itself.
  sheet.dialogProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC));
  // Layout: the tab control 7 pixels in, the buttons (75 x 23, 6 apart) below it.
  const LONG margin = 7, bw = 75, bh = 23, gap = 6;
  sheet.tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, margin, margin, 10, 10, h,
                              reinterpret_cast<HMENU>(UINT_PTR(kTabId)), nullptr, nullptr);
  SendMessageW(sheet.tab, WM_SETFONT, SendMessageW(h, WM_GETFONT, 0, 0), FALSE);
  for (size_t i = 0; i < titles.size(); ++i) {
    TCITEMW item{TCIF_TEXT | TCIF_IMAGE, 0, 0, titles[i].data(), 0, TabIcon(sheet, i), 0};
    SendMessageW(sheet.tab, TCM_INSERTITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
  }
  if (sheet.icons) SendMessageW(sheet.tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(sheet.icons));
  RECT area{0, 0, page.cx, page.cy};
  // TRUE turns the wanted page area into the size of the whole control. Font, tabs and icons are
  // set beforehand because the height of the tab row can depend on them.
  SendMessageW(sheet.tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  // At least wide enough for four buttons: 4 * 75 + 3 * 6 = 318.
  LONG tabW = std::max<LONG>(area.right - area.left, 4 * bw + 3 * gap), tabH = area.bottom - area.top;
  MoveWindow(sheet.tab, margin, margin, tabW, tabH, FALSE);
  RECT inner{0, 0, tabW, tabH};
  // The other direction, from the final control size to the area inside it, since the minimum
  // width may have made the control larger than the pages asked for.
  SendMessageW(sheet.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&inner));
  sheet.pageArea = RECT{margin + inner.left, margin + inner.top, margin + inner.left + page.cx, margin + inner.top + page.cy};
  LONG clientW = tabW + 2 * margin, y = margin + tabH + margin;
  struct Btn {
    int id;
    const char16_t* text;
    bool shown;
  } buttons[] = {{IDOK, u"OK", true},
                 {IDCANCEL, u"Cancel", true},
                 {ID_APPLY_NOW, u"&Apply", !(header->dwFlags & PSH_NOAPPLYNOW)},
                 {IDHELP, u"Help", (sheet.flags & PSH_HASHELP) != 0}};
  int shown = 0;
  for (auto& b : buttons) shown += b.shown;
  // Aligns the row of buttons to the right. With a tab control 318 wide, clientW is 332; three
  // buttons start at 332 - 7 - 225 - 12 = 88 and end at 325, and four start at 7, level with the
  // tabs.
  LONG x = clientW - margin - shown * bw - (shown - 1) * gap;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
  for (auto& b : buttons) {
    if (!b.shown) continue;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND bt = CreateWindowExW(0, u"Button", b.text, style, x, y, bw, bh, h, reinterpret_cast<HMENU>(UINT_PTR(b.id)),
                              nullptr, nullptr);
    SendMessageW(bt, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    x += bw + gap;
  }
  // Apply stays disabled until a page reports a change with PSM_CHANGED.
  EnableWindow(GetDlgItem(h, ID_APPLY_NOW), FALSE);
  RECT insets = FrameInsets(DWORD(GetWindowLongW(h, GWL_STYLE)), DWORD(GetWindowLongW(h, GWL_EXSTYLE)));
  SetWindowPos(h, nullptr, 0, 0, clientW + insets.left + insets.right, y + bh + margin + insets.top + insets.bottom,
               SWP_NOMOVE | SWP_NOZORDER);
  // The local is moved from here and must not be used below. The entry has to exist before the
  // procedure is swapped, as SheetWndProc finds its state through it.
  Sheets()[h] = std::move(sheet);
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SheetWndProc));
  // The sheet already answers PSM_ messages at this point, but no page has been made, so there is
  // no current page yet.
  if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback) header->pfnCallback(h, PSCB_INITIALIZED, 0);
  UINT start = (header->dwFlags & PSH_USEPSTARTPAGE) ? 0 : header->nStartPage;
  if (start >= header->nPages) start = 0;
  if (header->nPages > 0) Activate(h, int(start));
  if (header->dwFlags & PSH_MODELESS) {
    ShowWindow(h, SW_SHOW);
    return reinterpret_cast<INT_PTR>(h);
  }
  return RunModalDialog(h, header->hwndParent);
}

// Clicks the real control instead of calling Press, so a button that this sheet was laid out
// without, such as Apply under PSH_NOAPPLYNOW, gives FALSE.
BOOL VlmPressSheetButton(HWND sheet, int button) {
  Sheet* s = SheetOf(sheet);
  if (s == nullptr) return FALSE;
  int id = button == PSBTN_OK ? IDOK : button == PSBTN_CANCEL ? IDCANCEL : button == PSBTN_APPLYNOW ? ID_APPLY_NOW
         : button == PSBTN_HELP ? IDHELP : 0;
  HWND b = GetDlgItem(sheet, id);
  if (b == nullptr) return FALSE;
  return VlmClick(b);
}
