// The common property sheet UI: one sheet per call, built from the pages the
// caller's procedure adds, run through the reasons in their order.
#include <vlmplat/compstui.h>
#include <vlmplat/trace.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "user/window.h"

namespace {

// A page a COMPROPSHEETUI brought: its DLGPAGE's procedure gets the
// messages, and the caller's callback hears of Apply.
struct OptPage {
  DLGPROC proc = nullptr;
  // A copy of the structure, but the items and user data it points to remain the caller's and must
  // live as long as the sheet.
  COMPROPSHEETUI ui{};
  PSPINFO info{};
  // What the caller's procedure sees at WM_INITDIALOG: the page's structure with lParam pointing
  // to info instead of to this OptPage.
  PROPSHEETPAGEW forCaller{};
};

// A caller's procedure another one added (CPSFUNC_ADD_PFNPROPSHEETUIW): the
// spooler's sheet adds the driver's this way. It has a handle of its own and
// hears of the result and of the end; only the outermost names the sheet.
struct Nested {
  PFNPROPSHEETUI proc = nullptr;
  PROPSHEETUI_INFO info{};
};

// The state of one CommonPropertySheetUIW call. It lives on that call's stack and is found through
// Open() by the sheet's handle or by that of a nested procedure, so those entries must go before
// the call returns.
struct ComSheet {
  PFNPROPSHEETUI proc = nullptr;
  PROPSHEETUI_INFO info{};
  // Held by pointer because the procedures are given the address of their info, which must not
  // move when the vector grows. The same holds for optPages, whose addresses sit in the pages'
  // lParam.
  std::vector<std::unique_ptr<Nested>> nested;
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<std::unique_ptr<OptPage>> optPages;
  UINT startPage = 0;
  // Set once a result has been announced, so that closing by cancel does not announce a second
  // one.
  bool resultSet = false;
  HWND sheet = nullptr;
};

std::map<HANDLE, ComSheet*>& Open() {
  static auto* m = new std::map<HANDLE, ComSheet*>;
  return *m;
}

// Handles are plain numbers, not addresses. Each taker moves the counter on by 4 * 128 = 512,
// which leaves base + 4 to base + 508 for page handles.
uintptr_t& NextHandle() {
  static uintptr_t next = 0x43 << 20;
  return next;
}

ComSheet* Of(HANDLE h) {
  auto it = Open().find(h);
  return it == Open().end() ? nullptr : it->second;
}

// Index 0 gives base + 4 and index 2 gives base + 12. The base is the outermost handle, even for
// pages a nested procedure adds.
HANDLE PageHandle(ComSheet* s, size_t index) {
  return reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(s->info.hComPropSheet) + 4 * (index + 1));
}

LONG Call(ComSheet* s, WORD reason, LPARAM lParam) {
  s->info.Reason = reason;
  return s->proc(&s->info, lParam);
}

// The result and the end reach the nested procedures first (the result
// passed up as theirs), then the outermost.
void CallAll(ComSheet* s, WORD reason, LPARAM lParam) {
  // Backwards, so the procedure added last hears first.
  for (auto it = s->nested.rbegin(); it != s->nested.rend(); ++it) {
    (*it)->info.Reason = reason;
    (*it)->proc(&(*it)->info, lParam);
  }
  Call(s, reason, lParam);
}

// Stands between the property sheet and the caller's page procedure. The OptPage arrives in the
// page's lParam at WM_INITDIALOG and is kept in the window's user data; messages before that find
// none and answer FALSE.
INT_PTR CALLBACK OptPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* op = reinterpret_cast<OptPage*>(GetWindowLongPtrW(page, GWLP_USERDATA));
  if (message == WM_INITDIALOG) {
    auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
    op = reinterpret_cast<OptPage*>(psp->lParam);
    SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(op));
    op->forCaller = *psp;
    op->forCaller.lParam = reinterpret_cast<LPARAM>(&op->info);
    return op->proc ? op->proc(page, message, wParam, reinterpret_cast<LPARAM>(&op->forCaller)) : TRUE;
  }
  if (op == nullptr) return FALSE;
  INT_PTR r = op->proc ? op->proc(page, message, wParam, lParam) : FALSE;
  // The page's own procedure has already handled PSN_APPLY here, so the callback finds what it
  // stored. The callback's return value is not used.
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY && op->ui.pfnCallBack) {
    CPSUICBPARAM cb{};
    cb.cbSize = sizeof cb;
    cb.Reason = CPSUICB_REASON_APPLYNOW;
    cb.hDlg = page;
    cb.pOptItem = op->ui.pOptItem;
    cb.cOptItem = op->ui.cOptItem;
    cb.pCurItem = op->ui.pOptItem;
    cb.UserData = op->ui.UserData;
    op->ui.pfnCallBack(&cb);
  }
  return r;
}

// The function the procedures call back through their info. It returns 0 on failure; the add
// functions otherwise return a handle.
LONG_PTR ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
  char event[32];
  std::snprintf(event, sizeof event, "CPSFUNC %u", function);
  VlmTraceAdd(event);
  // A page handle names its sheet: the sheet's handle plus 4 per page.
  ComSheet* s = Of(handle);
  for (auto& [h, sheet] : Open()) {
    if (s) break;
    uintptr_t base = reinterpret_cast<uintptr_t>(h), v = reinterpret_cast<uintptr_t>(handle);
    // The range reaches one handle past the pages present, because a page gets its handle in its
    // PSPINFO before it joins the list. With 2 pages, base + 12 is accepted as well.
    if (v > base && v <= base + 4 * (sheet->pages.size() + 1)) s = sheet;
  }
  if (s == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
      if (lParam1 == 0) return 0;
      s->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
      return reinterpret_cast<LONG_PTR>(PageHandle(s, s->pages.size() - 1));
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      HPROPSHEETPAGE p = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
      if (p == nullptr) return 0;
      s->pages.push_back(p);
      return reinterpret_cast<LONG_PTR>(PageHandle(s, s->pages.size() - 1));
    }
    case CPSFUNC_ADD_PCOMPROPSHEETUIW: {
      auto* ui = reinterpret_cast<const COMPROPSHEETUI*>(lParam1);
      // lParam2, when given, receives an error code here and the number of pages on success.
      if (ui == nullptr || ui->cbSize != sizeof(COMPROPSHEETUI) || ui->pDlgPage == nullptr || ui->cDlgPage == 0) {
        if (lParam2) *reinterpret_cast<LONG*>(lParam2) = ERR_CPSUI_INVALID_PDATA;
        return 0;
      }
      LONG_PTR first = 0;
      for (WORD i = 0; i < ui->cDlgPage; ++i) {
        const DLGPAGE& dp = ui->pDlgPage[i];
        auto op = std::make_unique<OptPage>();
        op->proc = dp.DlgProc;
        op->ui = *ui;
        // The handle is worked out from the current page count, so it matches only because the
        // page is appended below with nothing added in between.
        op->info = PSPINFO{sizeof(PSPINFO), 0, s->info.hComPropSheet, PageHandle(s, s->pages.size()), ComPropSheet};
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof psp;
        psp.dwFlags = dp.pTabName ? PSP_USETITLE : 0;
        psp.hInstance = ui->hInstCaller;
        if (dp.Flags & DPF_USE_HDLGTEMPLATE) {
          psp.dwFlags |= PSP_DLGINDIRECT;
          psp.pResource = static_cast<const DLGTEMPLATE*>(dp.hDlgTemplate);
        } else {
          psp.pszTemplate = MAKEINTRESOURCEW(dp.DlgTemplateID);
        }
        psp.pszTitle = dp.pTabName;
        psp.pfnDlgProc = OptPageProc;
        // The raw pointer stays good after the move into optPages: the unique_ptr moves, the
        // object does not.
        psp.lParam = reinterpret_cast<LPARAM>(op.get());
        HPROPSHEETPAGE p = CreatePropertySheetPageW(&psp);
        if (p == nullptr) return 0;
        s->pages.push_back(p);
        s->optPages.push_back(std::move(op));
        // The first page's handle stands for the whole group.
        if (first == 0) first = reinterpret_cast<LONG_PTR>(PageHandle(s, s->pages.size() - 1));
      }
      if (lParam2) *reinterpret_cast<LONG*>(lParam2) = LONG(ui->cDlgPage);
      return first;
    }
    case CPSFUNC_ADD_PFNPROPSHEETUIW: {
      auto proc = reinterpret_cast<PFNPROPSHEETUI>(lParam1);
      if (proc == nullptr) return 0;
      auto n = std::make_unique<Nested>();
      n->proc = proc;
      HANDLE own = reinterpret_cast<HANDLE>(NextHandle());
      NextHandle() += 4 * 128;
      n->info = PROPSHEETUI_INFO{sizeof(PROPSHEETUI_INFO), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE,
                                 PROPSHEETUI_REASON_INIT, own, ComPropSheet, lParam2, 0, 0};
      // Registered before the procedure runs, since it will want to add pages through its own
      // handle during the call below. Those pages join the one common list.
      Open()[own] = s;
      Nested* added = n.get();
      s->nested.push_back(std::move(n));
      // A result of 0 or less refuses. The procedure still gets its DESTROY call, while its info
      // exists, and only then are the entry and the handle dropped.
      if (added->proc(&added->info, lParam2) <= 0) {
        added->info.Reason = PROPSHEETUI_REASON_DESTROY;
        added->proc(&added->info, 0);
        s->nested.pop_back();
        Open().erase(own);
        return 0;
      }
      return reinterpret_cast<LONG_PTR>(own);
    }
    // Counts the pages of the whole sheet, whichever procedure added them.
    case CPSFUNC_GET_PAGECOUNT: return LONG_PTR(s->pages.size());
    case CPSFUNC_SET_HSTARTPAGE: {
      for (size_t i = 0; i < s->pages.size(); ++i)
        if (PageHandle(s, i) == reinterpret_cast<HANDLE>(lParam1)) s->startPage = UINT(i);
      return 1;
    }
    case CPSFUNC_SET_RESULT: {
      SETRESULT_INFO r{sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(lParam1), lParam2};
      s->resultSet = true;
      // The calls finish before this returns, so r can live on the stack.
      CallAll(s, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&r));
      return 1;
    }
    case CPSFUNC_LOAD_CPSUI_STRINGW:
      // The UI's own strings are not part of this machine: an empty text.
      if (lParam1 && LOWORD(lParam2) > 0) reinterpret_cast<LPWSTR>(lParam1)[0] = 0;
      return 0;
    // Accepted without effect.
    case CPSFUNC_IGNORE_CPSUI_PSN_APPLY:
    case CPSFUNC_DO_APPLY_CPSUI:
    case CPSFUNC_SET_FUSION_CONTEXT:
    case CPSFUNC_SET_DMPUB_HIDEBITS: return 1;
    default: SetLastError(ERROR_NOT_SUPPORTED); return 0;
  }
}

}  // namespace

// Runs a sheet from start to end: INIT collects the pages, GET_INFO_HEADER asks for title and
// flags, PropertySheetW shows it, SET_RESULT announces a cancel if needed, and DESTROY ends it.
// The return value tells how the sheet closed; the procedure's own result goes to *result.
LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI proc, LPARAM lParam, LPDWORD result) {
  if (result) *result = 0;
  if (proc == nullptr) return ERR_CPSUI_INVALID_LPARAM;
  ComSheet s;
  s.proc = proc;
  HANDLE handle = reinterpret_cast<HANDLE>(NextHandle());
  NextHandle() += 4 * 128;
  s.info = PROPSHEETUI_INFO{sizeof(PROPSHEETUI_INFO), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE,
                            PROPSHEETUI_REASON_INIT, handle, ComPropSheet, lParam, 0, 0};
  // The handle must be known before INIT, in which the procedure calls ComPropSheet to add its
  // pages.
  Open()[handle] = &s;
  LONG outcome = CPSUI_CANCEL;
  if (Call(&s, PROPSHEETUI_REASON_INIT, lParam) <= 0) {
    // The procedure refused; its DESTROY call still follows below.
    outcome = ERR_CPSUI_GETLASTERROR;
  } else if (s.pages.empty()) {
    outcome = ERR_CPSUI_NO_PROPSHEETPAGE;
  } else {
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    header.hWndParent = owner;
    Call(&s, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header));
    // A title may be a resource number instead of a pointer; reading it as text would fail, so it
    // becomes an empty caption. The copy must outlive PropertySheetW, which gets a pointer to it.
    std::u16string caption = header.pTitle && !IS_INTRESOURCE(header.pTitle) ? header.pTitle : u"";
    PROPSHEETHEADERW psh{};
    psh.dwSize = sizeof psh;
    psh.dwFlags = ((header.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0) |
                  ((header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0);
    psh.hwndParent = header.hWndParent ? header.hWndParent : owner;
    psh.hInstance = header.hInst;
    psh.pszCaption = caption.c_str();
    psh.nPages = UINT(s.pages.size());
    psh.nStartPage = s.startPage;
    psh.phpage = s.pages.data();
    INT_PTR shown = PropertySheetW(&psh);
    if (shown < 0) {
      outcome = ERR_CPSUI_CREATEPROPPAGE_FAILED;
    } else {
      // PropertySheetW answers a positive value when changes were saved and 0 when the sheet was
      // cancelled.
      outcome = shown > 0 ? CPSUI_OK : CPSUI_CANCEL;
      if (!s.resultSet && outcome == CPSUI_CANCEL) {
        SETRESULT_INFO r{sizeof(SETRESULT_INFO), 0, handle, CPSUI_CANCEL};
        CallAll(&s, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&r));
      }
    }
  }
  // Sent on every path from here up, also after a failure, while the handles are still registered
  // so that a procedure can use them.
  CallAll(&s, PROPSHEETUI_REASON_DESTROY, 0);
  // Needs the nested entries still alive, as their infos hold the handles to remove.
  for (const auto& n : s.nested) Open().erase(n->info.hComPropSheet);
  for (HPROPSHEETPAGE p : s.pages) DestroyPropertySheetPage(p);
  Open().erase(handle);
  // Read after DESTROY, so a result the outermost procedure sets in its last call still counts.
  if (result) *result = DWORD(s.info.Result);
  return outcome;
}
