// The page skeleton: hooks, message switch, initialisation, notifications.
#include "sheetui/pagekit/page_proc.h"

#include <dialog_ids.h>

#include <vector>

#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/combotips/combotips.h"
#include "stores/dispstr/dispstr.h"
#include "stores/easyset/tab_strip.h"
#include "sheetui/favstrip/fav_strip.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "stores/localize/tables.h"
#include "uikit/mdlib/model_calls.h"
#include "stores/optitems/opt_items.h"
#include "sheetui/pagehooks/pagehooks.h"
#include "sheetui/preview/preview.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/page_state.h"
#include "uikit/uictl/uictl.h"

namespace {

// Runs a property page from its PageDef. A message first passes the page's hook chain in order,
// and if no hook takes it, the skeleton handles set-up, painting, help, notifications and
// commands, calling the page's own functions where the definition has them. WM_INITDIALOG ties the
// window to its page; drawing, notifications and commands then need a context with settings and
// are answered with 0 without one. Control rules come from a map that merges the kit's rows with
// the page's, and a page row replaces the kit's row of the same id.
PageHookProbe g_probe = nullptr;

using H = PageHook;
// Array order is call order. Favourites and ModelLibrary can take a message, and the hooks after
// them then miss it.
constexpr PageHook kPreviewFirst[] = {H::Empty, H::TabTips, H::Favourites, H::Preview, H::PaperLists,
                                      H::ModelLibrary, H::DropDowns, H::StartNotices};
constexpr PageHook kPaperListFirst[] = {H::Empty, H::TabTips, H::Favourites, H::PaperLists, H::Preview,
                                        H::ModelLibrary, H::DropDowns, H::StartNotices};
constexpr PageHook kInitialize[] = {H::Empty, H::TabTips, H::Favourites, H::PaperLists, H::Preview,
                                    H::ModelLibrary, H::StartNotices};
constexpr PageHook kVersion[] = {H::TabTips, H::ModelLibrary, H::StartNotices};
constexpr PageHook kConfigure[] = {H::Empty, H::ModelLibrary, H::DropDowns};
constexpr PageHook kSettings[] = {H::Empty, H::ModelLibrary};

// The common rows of the control maps (CommonRows).
using K = ControlKind;
constexpr PageControl kMyTabFrames[] = {
    {1199, K::Foreign, 0, kNoField, -1},
    {1069, K::Foreign, 0, kNoField, -1},
    {ctl::kMyTabSeparator, K::Foreign, 0, kNoField, -1},
    {1074, K::Foreign, 0, kNoField, -1},
};
// The WM_COMMAND guard looks at kCtlSetting, so of these rows it refuses only Default on a sheet
// that may not be edited.
constexpr PageControl kStrip[] = {
    {ctl::kFavoritesLabel, K::Label, kCtlReadOnly, kNoField, 9570},
    {ctl::kFavoritesCombo, K::Combo, kCtlReadOnly, kNoField, 9570},
    {ctl::kFavoritesSave, K::Button, kCtlReadOnly, kNoField, 9580},
    {ctl::kFavoritesEdit, K::Button, kCtlReadOnly, kNoField, 9590},
    {ctl::kPreviewPane, K::Pane, kCtlReadOnly, kNoField, -1},
    {ctl::kPreviewViewButton, K::Button, kCtlReadOnly, kNoField, 11000},
    {ctl::kPrinterInfoButton, K::Button, 0, kNoField, 9520},
    {ctl::kSettingIconGrid, K::Pane, kCtlReadOnly, kNoField, -1},
    {ctl::kHintIcon, K::Icon, 0, kNoField, -1},
    {ctl::kHintText, K::Pane, 0, kNoField, -1},
    // Default reaches every setting of the page.
    {ctl::kDefaultButton, K::Button, kCtlReadOnly | kCtlSetting, kNoField, 9510},
};

const PageControl* FindOwnControl(const PageDef& def, int id) {
  // The list ends at id 0, and a null list counts as empty.
  for (const PageControl* row = def.controls; row && row->id; ++row)
    if (row->id == id) return row;
  return nullptr;
}

template <size_t N>
const PageControl* FindIn(const PageControl (&rows)[N], int id) {
  for (const PageControl& row : rows)
    if (row.id == id) return &row;
  return nullptr;
}

const PageControl* FindCommonControl(CommonRows common, int id) {
  const PageControl* row = common == CommonRows::None ? nullptr : FindIn(kStrip, id);
  if (!row && common == CommonRows::StripAndMyTabFrames) row = FindIn(kMyTabFrames, id);
  return row;
}

// The length is deduced from the array, so a chain can change without a count to keep in step.
template <size_t N>
const PageHook* Chain(const PageHook (&hooks)[N], int* count) {
  *count = int(N);
  return hooks;
}

// Runs the chain; true when the model library took the message (*result is then its answer).
bool RunHooks(const PageDef& def, HWND w, UINT m, WPARAM wp, LPARAM lp, INT_PTR* result) {
  int count = 0;
  const PageHook* hooks = HookChainHooks(def.chain, &count);
  for (int i = 0; i < count; ++i) {
    // The probe is called before the hook, so it also sees the hook that takes the message, but
    // none after it.
    if (g_probe) g_probe(def.dialogId, hooks[i], m);
    switch (hooks[i]) {
      case H::Empty: PageHook_Empty(w, m, wp, lp); break;
      case H::TabTips: SetupTabTooltips(w, m, wp, lp); break;
      case H::Favourites:
        // FavStrip_OnMessage gets only the messages that the tab strip did not take.
        if (EasySet_TabStripProc(w, m, wp, lp)) {
          *result = TRUE;
          return true;
        }
        FavStrip_OnMessage(w, m, wp, lp);
        break;
      case H::Preview: Prc_PreviewPaneHandler(def.hookDialogId, w, m, wp, lp); break;
      case H::PaperLists: SheetPaperListProc(w, m, wp, lp); break;
      case H::ModelLibrary: {
        BOOL handled = FALSE;
        const LRESULT answer = ModelLib_DlgProc(def.hookDialogId, w, m, wp, lp, &handled);
        // Only `handled` decides, because 0 is a valid answer to a message the library took.
        if (handled) {
          *result = answer;
          return true;
        }
        break;
      }
      case H::DropDowns: CommonDlgPreProc(w, m, wp, lp); break;
      case H::StartNotices: PageHook_StartNotices(w, m, wp, lp); break;
    }
  }
  return false;
}

PageCtx MakeCtx(const PageDef& def, HWND w, PROPSHEETPAGEW* page) {
  // The tooltip is looked up now, so a context made before PageState_SetTooltip would not carry
  // the new window.
  return PageCtx{w, page, Sheet_GetOEMDEV(page), def, PageState_Tooltip(page, def.dialogId)};
}

// The page's help pairs from its control map, zero-ended.
std::vector<HelpIdPair> HelpIdPairs(const PageDef& def) {
  std::vector<HelpIdPair> pairs;
  // Context 0 keeps a control out of the table, while -1 goes in as 0xFFFFFFFF, which tells the
  // help system to show nothing for it.
  for (const PageControl* row : PageControlRows(def))
    if (row->helpContext != 0) pairs.push_back({DWORD(row->id), DWORD(row->helpContext)});
  pairs.push_back({0, 0});
  return pairs;
}

INT_PTR OnInitDialog(const PageDef& def, HWND w, PROPSHEETPAGEW* page) {
  // Stored before the other calls so that code given only the window can find its page.
  SetWindowLongPtrW(w, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
  // The constraint engine, the hints and the icons know a page by its dialog id.
  SetWindowLongPtrW(w, GWLP_ID, def.dialogId);
  // Paired with PageState_Close in WM_DESTROY.
  PageState_Open(page);
  ReplaceDlgDispStringCmnItem(w, PageKit_DisplayTable("Property_0"), def.dialogId, page);
  // Runs after the common strings, so the page's own table has the last word on a control both
  // name. A page without such a table keeps the common texts.
  if (const DispStringItem* own = PageKit_DisplayTable(def.dispTable)) ReplaceDlgDispString(w, own);
  MyTab_CaptureGroupRects(w, page, def.dialogId);
  if (!MyTab_IsHosted(page)) {
    PageState_SetTooltip(page, def.dialogId, CreateToolWnd(w));
    StoreStopIconRect(w, StopIconTableOfDialog(w));
  }
  DispHintControl(w, page, def.dialogId);
  // Made after the tooltip is stored, so that `init` gets a context that has it.
  PageCtx c = MakeCtx(def, w, page);
  // Texts the set-up writes (an up-down writing its buddy) are no user's change.
  PageState_SetFlag(page, kFlagPageOpening, TRUE);
  if (c.oemdev && def.init) def.init(c);
  // The flag must fall again here: while it is set, TakeCodeEdit swallows every EN_CHANGE of an
  // edit in the map.
  PageState_SetFlag(page, kFlagPageOpening, FALSE);
  for (const PageControl* row : PageControlRows(def)) {
    // The first flag that applies wins: kCtlHidden beats the model's answer, and kCtlOptional can
    // hide a control but never shows one.
    if (row->flags & kCtlHidden) ShowDlgItem(w, row->id, FALSE);
    else if (row->flags & kCtlShownByModel) ShowDlgItem(w, row->id, IsControlAvailable(page, DWORD(row->id)));
    else if ((row->flags & kCtlOptional) && !IsControlAvailable(page, DWORD(row->id))) ShowDlgItem(w, row->id, FALSE);
  }
  // After the model's choice: showing a control enables it.
  PageKit_ApplyReadOnly(c);
  // Returning 0 from WM_INITDIALOG keeps the dialog manager from setting its default focus.
  return 0;
}

void Refresh(PageCtx& c) {
  HWND sheet = GetParent(c.window);
  const LRESULT tab = SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0);
  // Posted and not sent, so the focus moves to the tab control after the activation has finished.
  // TRUE says that WPARAM is a window handle.
  PostMessageW(sheet, WM_NEXTDLGCTL, WPARAM(tab), TRUE);
  const bool layoutOrder = c.def.refresh == RefreshOrder::PassesThenFill;
  const bool myTab = MyTab_IsEnabled(c.window) != FALSE;
  if (myTab) {
    // With My Tab on, this call stands in for the preparation, constraint tests and hints below,
    // and it is given the passes too, which is why the later RunNormPasses is skipped.
    MyTab_RefreshAfterChange(c.window, c.page, c.def.dialogId, !layoutOrder, layoutOrder, c.def.activationPasses);
  } else {
    if (c.def.prepare) c.def.prepare(c);
    DoConstraints(0, c.window, c.tooltip, 0, -1, 0);
    if (layoutOrder) {
      RunNormPasses(c.window, c.page, c.def.activationPasses, c.def.activationReport);
      // Tested again because the passes may have changed the settings, and the hints that follow
      // should reflect the final state.
      DoConstraints(0, c.window, c.tooltip, 0, -1, 0);
    }
    DispHintControl(c.window, c.page, c.def.dialogId);
  }
  // Corrections come before the fill so that the controls show the corrected values.
  if (c.def.correct) c.def.correct(c);
  if (c.def.fill) c.def.fill(c);
  if (!layoutOrder && !myTab) RunNormPasses(c.window, c.page, c.def.activationPasses, c.def.activationReport);
  // Runs last, when the passes are done and the controls are filled, because the enabled and shown
  // states depend on the final settings.
  PageKit_Update(c);
}

INT_PTR OnNotify(PageCtx& c, const NMHDR* header) {
  switch (header->code) {
    case UINT(PSN_SETACTIVE): Refresh(c); return 0;
    case UINT(PSN_KILLACTIVE): {
      const int failed = c.def.validate ? c.def.validate(c) : 0;
      if (!failed) return FALSE;
      SetDlgFocus(c.window, failed);
      // The property sheet reads the answer from DWLP_MSGRESULT: TRUE there keeps the page active,
      // while the return value only says that the message was handled.
      SetPageMsgResult(c.window, c.page, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case UINT(PSN_APPLY):
      if (c.def.apply) c.def.apply(c);
      // Called after `apply`, so the callback finds the public fields already brought up to date.
      // It runs even when the page has no `apply`.
      Sheet_CallOptItemCallback(c.page, 6);
      return 0;
    case UINT(PSN_HELP):
      if (!(c.def.help && c.def.help(c))) ShowHelp(c.window, HELP_CONTEXT, c.def.helpContext);
      return 0;
    default: break;
  }
  if (!c.def.notify) return 0;
  const PageControl* row = FindPageControl(c.def, int(header->idFrom));
  // A sheet without permission changes nothing, whatever reaches it.
  if (row && (row->flags & kCtlSetting) && !PageKit_IsEditable(c.def, c.page)) return 0;
  return c.def.notify(c, header);
}

INT_PTR OnDrawItem(PageCtx& c, const DRAWITEMSTRUCT* item) {
  const int id = int(item->CtlID);
  const PageControl* row = FindPageControl(c.def, id);
  // The hint icon is tested first because its row in kStrip is also of kind Icon and would
  // otherwise be drawn as an information icon. The page's own drawItem gets only what no branch
  // above claims.
  if (id == ctl::kHintIcon) DrawHintIcon(c.window, item);
  else if (id == ctl::kPreviewPane)
    DrawPreviewPane(c.def.dialogId, c.window, item->hDC, &item->rcItem, c.page, Sheet_IsUpdating(c.page) ? 0x10000 : 0);
  else if (id == ctl::kSettingIconGrid) DrawSettingIconGrid(item->hDC, &item->rcItem, c.window, c.tooltip);
  else if (row && row->kind == ControlKind::Icon) ReqDrawStopInfoIcon(c.window, DWORD(id), item, StopIconTableOfDialog(c.window));
  else if (c.def.drawItem) c.def.drawItem(c, item);
  return TRUE;
}

// A change a handler must not see: an edit text written by code.
bool TakeCodeEdit(const PROPSHEETPAGEW* page, const PageControl* row, WORD code) {
  UIWorkArea* work = Sheet_GetWorkArea(page);
  if (!work || !row || row->kind != ControlKind::Edit || code != EN_CHANGE) return false;
  // Tested before the one-shot flag, so changes during set-up do not use that flag up.
  if (PageState_Flag(page, kFlagPageOpening)) return true;
  if (!(work->uUiFlags & kUiFlagIgnoreEditChange)) return false;
  // The flag covers a single change: the first EN_CHANGE after it was set is dropped, and the next
  // one reaches the page.
  work->uUiFlags &= ~kUiFlagIgnoreEditChange;
  return true;
}

}  // namespace

const DispStringItem* PageKit_DisplayTable(const char* name) {
  const LocalizedTable* table = name ? FindLocalizedTable(name) : nullptr;
  // The kind is checked before the cast, because only a display-string table has rows of this
  // type.
  return table && table->kind == TableKind::DispStrings ? reinterpret_cast<const DispStringItem*>(table->rows)
                                                       : nullptr;
}

const PageHook* HookChainHooks(HookChain chain, int* count) {
  switch (chain) {
    case HookChain::PreviewFirst: return Chain(kPreviewFirst, count);
    case HookChain::PaperListFirst: return Chain(kPaperListFirst, count);
    case HookChain::Initialize: return Chain(kInitialize, count);
    case HookChain::Version: return Chain(kVersion, count);
    case HookChain::Configure: return Chain(kConfigure, count);
    case HookChain::Settings: return Chain(kSettings, count);
  }
  *count = 0;
  // A count of 0 makes RunHooks call nothing for a value outside the enum.
  return nullptr;
}

const PageControl* FindPageControl(const PageDef& def, int id) {
  // The page's row wins as a whole, flags, field and help context together, so it must repeat
  // whatever it wants to keep from the kit's row.
  const PageControl* own = FindOwnControl(def, id);
  return own ? own : FindCommonControl(def.commonRows, id);
}

std::vector<const PageControl*> PageControlRows(const PageDef& def) {
  std::vector<const PageControl*> rows;
  // Leaves out kit rows that the page replaces; otherwise the set-up loop would apply the flags of
  // both rows and the help table would hold the control twice.
  auto addCommon = [&](const auto& common) {
    for (const PageControl& row : common)
      if (!FindOwnControl(def, row.id)) rows.push_back(&row);
  };
  if (def.commonRows == CommonRows::StripAndMyTabFrames) addCommon(kMyTabFrames);
  if (def.commonRows != CommonRows::None) addCommon(kStrip);
  for (const PageControl* row = def.controls; row && row->id; ++row) rows.push_back(row);
  return rows;
}

// There is one probe for all pages: a new one replaces the last, and null turns probing off.
void PageKit_SetHookProbe(PageHookProbe probe) { g_probe = probe; }

std::optional<PageCtx> PageKit_Context(const PageDef& def, HWND window) {
  PROPSHEETPAGEW* page = Sheet_FromWindow(window);
  // Refusing a missing settings block here lets the handlers use c.oemdev without a test of their
  // own.
  if (Sheet_IsPlaceholder(page) || !Sheet_GetOEMDEV(page)) return std::nullopt;
  return MakeCtx(def, window, page);
}

void PageKit_SetEditNumber(PageCtx& c, int editId, LONG value, int spinId) {
  UIWorkArea* work = Sheet_GetWorkArea(c.page);
  // SetDlgItemInt sends EN_CHANGE before it returns, so the flag has to be set first; TakeCodeEdit
  // then drops that change and clears the flag.
  if (work) work->uUiFlags |= kUiFlagIgnoreEditChange;
  // TRUE makes the text signed, so -3 passed through UINT still shows as -3.
  SetDlgItemInt(c.window, editId, UINT(value), TRUE);
  if (spinId) {
    // Set again because the first change may have used the flag up, and moving the up-down can
    // write its buddy edit a second time.
    if (work) work->uUiFlags |= kUiFlagIgnoreEditChange;
    UpDownSetPos(c.window, spinId, int(value));
  }
  // An edit that sent no EN_CHANGE must not swallow the user's next one.
  if (work) work->uUiFlags &= ~kUiFlagIgnoreEditChange;
}

INT_PTR RunPageProc(const PageDef& def, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  INT_PTR taken = 0;
  if (RunHooks(def, w, m, wp, lp, &taken)) return taken;
  return PageKit_RunSkeleton(def, w, m, wp, lp);
}

bool PageKit_RunHooks(const PageDef& def, HWND w, UINT m, WPARAM wp, LPARAM lp, INT_PTR* result) {
  INT_PTR taken = 0;
  const bool took = RunHooks(def, w, m, wp, lp, &taken);
  // The answer is 0 when no hook took the message, and the caller may pass null if it does not
  // need it.
  if (result) *result = taken;
  return took;
}

INT_PTR PageKit_RunSkeleton(const PageDef& def, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // These messages are handled without a settings context, since some can arrive before
  // WM_INITDIALOG.
  switch (m) {
    case WM_INITDIALOG: return OnInitDialog(def, w, reinterpret_cast<PROPSHEETPAGEW*>(lp));
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      // Windows asks for the height of a fixed owner-drawn combo while the dialog is being
      // created, so only the PageDef and the control id are used here.
      const UINT height = item && item->CtlType == ODT_COMBOBOX && def.measureItem ? def.measureItem(int(item->CtlID)) : 0;
      if (!height) return FALSE;
      item->itemHeight = height;
      return TRUE;
    }
    case WM_DESTROY: {
      PROPSHEETPAGEW* page = Sheet_FromWindow(w);
      if (Sheet_IsPlaceholder(page)) return 0;
      MyTab_FreeGroupRects(w, page, def.dialogId);
      // Hosted by My Tab the page made no hint window; the one its own page keeps stays.
      if (!MyTab_IsHosted(page)) PageState_SetTooltip(page, def.dialogId, nullptr);
      // Closed last, after the group rectangles and the tooltip have been released.
      PageState_Close(page);
      return def.destroyResult;
    }
    case WM_PAINT: {
      // Leaving before BeginPaint hands the message to the dialog's default painting, which then
      // validates the window.
      if (!def.logoCode) return FALSE;
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(w, &ps);
      RECT client{};
      GetClientRect(w, &client);
      ModelLib_DrawLogoImage(dc, w, &client, def.logoCode);
      EndPaint(w, &ps);
      return TRUE;
    }
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lp);
      // The vector is a temporary that lives until ShowHelp returns, so the pointer is good only
      // during the call.
      if (info) ShowHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP, ULONG_PTR(HelpIdPairs(def).data()));
      return 0;
    }
    case WM_CONTEXTMENU: {
      // The casts through SHORT keep the sign, since screen coordinates left of or above the main
      // monitor are negative: 0xFFF6 becomes -10. A menu opened from the keyboard gives (-1, -1).
      const POINT at{SHORT(LOWORD(lp)), SHORT(HIWORD(lp))};
      HWND target = FindPaneHelpTarget(w, reinterpret_cast<HWND>(wp), at, IsControlAvailable);
      // My Tab's menu has the first choice; help opens only when it did not handle the click.
      if (!MyTab_PageContextMenu(w, def.dialogId, target, lp))
        ShowHelp(target, HELP_CONTEXTMENU, ULONG_PTR(HelpIdPairs(def).data()));
      return 0;
    }
    default: break;
  }
  // What follows needs the page context: a message before WM_INITDIALOG gets 0.
  std::optional<PageCtx> c = PageKit_Context(def, w);
  if (!c) return 0;
  switch (m) {
    // A null LPARAM is answered here, so OnDrawItem can use the item without a test.
    case WM_DRAWITEM: return lp ? OnDrawItem(*c, reinterpret_cast<const DRAWITEMSTRUCT*>(lp)) : FALSE;
    case WM_NOTIFY: return lp ? OnNotify(*c, reinterpret_cast<const NMHDR*>(lp)) : 0;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      const WORD code = HIWORD(wp);
      const PageControl* row = FindPageControl(def, id);
      // A sheet without permission changes nothing, whatever reaches it.
      if (row && (row->flags & kCtlSetting) && !PageKit_IsEditable(def, c->page)) return 0;
      // Comes after the permission guard, so on a sheet that may not be edited a setting edit's
      // change returns before the one-shot flag is used; PageKit_SetEditNumber clears the flag
      // itself for that reason too.
      if (TakeCodeEdit(c->page, row, code)) return 0;
      return def.command ? def.command(*c, id, code) : 0;
    }
    default: return 0;
  }
}
