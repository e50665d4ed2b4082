// The Finishing page procedure: its set-up, fill, control states, changes,
// the division count with its up-down, validation, Default and owner-drawn
// items, on the page skeleton.
#include "pages/finishing/finishing_page.h"

#include <dialog_ids.h>

#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "records/sheet_context.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/pagekit/page_proc.h"
#include "sheetui/pagekit/page_state.h"
#include "sheetui/preview/preview.h"
#include "state/state.h"
#include "stores/easyset/tab_strip.h"
#include "stores/normalize/normalize.h"
#include "stores/sheet/sheet.h"
#include "stores/sheet/sheet_windows.h"
#include "uikit/limits/model_limits.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/cliptest/cliptest.h"
#include "uikit/uictl/uictl.h"
#include "exports/export_guard.h"

namespace {

constexpr FieldRef kWholeSettings{0, WORD(sizeof(OEMDEV))};
// The passes of the activation refresh: the spooling fixes, then the staple
// and punch positions (those two mark the favourites only when the current
// favourite asks for it).
constexpr DWORD kFinishingPasses = kPassFixNup | kPassFixBooklet | kPassStapleMode | kPassPunchNum;

const DeviceDescription* Desc() { return GetDeviceDescription(); }
bool Present(HWND w, int id) { return PageKit_Present(w, id); }
bool ArrangementList() { return Desc() && Desc()->PaperArrangement; }

LONG CountMin() { return Range_DivideFinishMin(); }
LONG CountMax() { return Range_DivideFinishMax(); }
bool CountInRange(LONG n) { return n >= CountMin() && n <= CountMax(); }

// The option list each combo shows.
struct ComboList {
  int control;
  OptionRecord* DeviceDescription::*list;
};
constexpr ComboList kLists[] = {
    {ctl::kStapleMode, &DeviceDescription::StapleList},   {ctl::kPunchMode, &DeviceDescription::HolePunchList},
    {ctl::kFoldMode, &DeviceDescription::FoldingList},    {ctl::kOutTray, &DeviceDescription::OutputTrayList},
    {ctl::kOutputOrder, &DeviceDescription::OutputOrderList},
    {ctl::kPaperArrangement, &DeviceDescription::PaperArrangementList},
};

// The preview slot that shows a control's old value while the rules judge it.
struct Slot {
  int control;
  bool paper;
  BYTE slot;
};
constexpr Slot kSlots[] = {
    {ctl::kStaple, true, BYTE(PaperView::Staple)},
    {ctl::kStapleMode, true, BYTE(PaperView::StapleMode)},
    {ctl::kPunch, true, BYTE(PaperView::Punch)},
    {ctl::kPunchMode, true, BYTE(PaperView::PunchNum)},
    {ctl::kCenterStaple, false, BYTE(PrinterView::CenterStapleFold)},
    {ctl::kFold, false, BYTE(PrinterView::Folding)},
    {ctl::kFoldMode, false, BYTE(PrinterView::FoldingMode)},
    {ctl::kOutTray, false, BYTE(PrinterView::OutBin)},
};

FieldRef FieldOf(int control) {
  const PageControl* row = FindPageControl(FinishingPageDef(), control);
  return row ? row->field : kNoField;
}

void ShowCount(PageCtx& c) {
  PageKit_SetEditNumber(c, ctl::kDivisionCount, c.oemdev->nPageLoopNum, ctl::kDivisionSpin);
}

void ClearFinishingMarks() {
  const DeviceDescription* desc = Desc();
  if (!desc) return;
  for (OptionRecord* list : {desc->StapleList, desc->HolePunchList})
    for (OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRow(row)) row->iconShown = 0;
}

// ---- the page's description -------------------------------------------------------------------------
void Init(PageCtx& c) {
  const HWND w = c.window;
  EditLimitText(w, ctl::kDivisionCount, GetRangeTextLength(CountMin(), CountMax()));
  UpDownSetBuddy(w, ctl::kDivisionSpin, ctl::kDivisionCount);
  UpDownSetBase(w, ctl::kDivisionSpin, 10);
  UpDownSetRange(w, ctl::kDivisionSpin, CountMax(), CountMin());
  // The template's label names a fixed range; the model's limits are the ones
  // the edit takes.
  const LONG range[2] = {CountMin(), CountMax()};
  WCHAR text[32];
  VlmSubstituteNumbersW(text, 32, u"[%d...%d]", range, 2);
  SetDlgItemTextW(w, ctl::kDivisionRange, text);
}

// Activation: the rules mark the rows anew from a clean list.
void Prepare(PageCtx&) { ClearFinishingMarks(); }

void Correct(PageCtx& c) { UpdateFinishingFigure(c.window, c.page, 0); }

void Fill(PageCtx& c) {
  const HWND w = c.window;
  const OEMDEV& d = *c.oemdev;
  if (const DeviceDescription* desc = Desc())
    for (const ComboList& l : kLists)
      if (l.control != ctl::kPaperArrangement || ArrangementList()) PageKit_FillOptionCombo(w, l.control, desc->*l.list);
  for (const PageControl* row = kFinishingControls; row->id; ++row) {
    if (row->kind == ControlKind::Check) PageKit_SetCheck(w, row->id, PageKit_ReadField(d, row->field) != 0);
    if (row->kind != ControlKind::Combo || !row->field.size || !Present(w, row->id)) continue;
    if (row->id == ctl::kPaperArrangement && !ArrangementList()) continue;
    PageKit_SelectId(w, row->id, PageKit_ReadField(d, row->field));
  }
  ShowCount(c);
}

void Update(PageCtx& c) {
  const HWND w = c.window;
  const OEMDEV& d = *c.oemdev;
  EnableDlgItem(w, ctl::kStapleMode, d.bStaple != 0);
  EnableDlgItem(w, ctl::kPunchMode, d.bPunch != 0);
  EnableDlgItem(w, ctl::kFoldMode, d.bFolding != 0);
  for (int id : {ctl::kDivisionLabel, ctl::kDivisionCount, ctl::kDivisionSpin, ctl::kDivisionRange})
    EnableDlgItem(w, id, d.bPageLoop != 0);
  EnableDlgItem(w, ctl::kPerfectBindingButton, d.bPerfectBinding != 0);
  UpdatePrinterInfoButton(w, c.page);
}

// A notice of a change the page made itself (not through a handler's pattern).
void Notify(PageCtx& c) {
  NotifySettingChanged(c.window, c.page);
  EasySet_MarkChanged(c.window, c.oemdev);
}

// The default count back when the count lies outside its range.
bool ResetCountIfOutOfRange(PageCtx& c) {
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page);
  if (!defaults || CountInRange(c.oemdev->nPageLoopNum)) return false;
  c.oemdev->nPageLoopNum = defaults->nPageLoopNum;
  ShowCount(c);
  return true;
}

// ---- change handlers -----------------------------------------------------------------------------------
void OverrideSlot(PageChange& change, int control) {
  for (const Slot& s : kSlots) {
    if (s.control != control) continue;
    if (s.paper) change.Override(PaperView(s.slot));
    else change.Override(PrinterView(s.slot));
  }
}

LONG TestAndMark(PageCtx& c, PageChange& change) {
  const LONG result = change.Test();
  UpdateFinishingFigure(c.window, c.page, 0);
  return result;
}

// The position list of a box whose list has an "Off" row (id 0): a ticked box
// never stands with the position Off.
struct BoxPosition {
  int box, combo;
};
constexpr BoxPosition kBoxPositions[] = {{ctl::kStaple, ctl::kStapleMode}, {ctl::kPunch, ctl::kPunchMode}};

const BoxPosition* PositionOfBox(int id) {
  for (const BoxPosition& p : kBoxPositions)
    if (p.box == id) return &p;
  return nullptr;
}

const BoxPosition* BoxOfPosition(int id) {
  for (const BoxPosition& p : kBoxPositions)
    if (p.combo == id) return &p;
  return nullptr;
}

// Ticking a box whose position is Off takes the default position (else the
// list's first one that is not Off).
void TakePositionForBox(PageCtx& c, PageChange& change, const BoxPosition& p) {
  const FieldRef field = FieldOf(p.combo);
  if (PageKit_ReadField(*c.oemdev, field) != 0) return;
  LONG position = 0;
  if (const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page)) position = PageKit_ReadField(*defaults, field);
  if (position == 0) {
    const OptionRecord* row = nullptr;
    for (const ComboList& l : kLists)
      if (l.control == p.combo && Desc()) row = Desc()->*(l.list);
    while (row && row->keyword[0] && row->id == 0) row = NextOptionRow(row);
    if (row && row->keyword[0]) position = row->id;
  }
  if (position == 0) return;
  change.Keep(field);
  OverrideSlot(change, p.combo);
  PageKit_WriteField(*c.oemdev, field, position);
  PageKit_SelectId(c.window, p.combo, position);
}

INT_PTR OnCheck(PageCtx& c, int id) {
  const FieldRef field = FieldOf(id);
  OEMDEV& d = *c.oemdev;
  const bool on = PageKit_Checked(c.window, id);
  PageChange change(c, id);
  change.Keep(field);
  OverrideSlot(change, id);
  PageKit_WriteField(d, field, on ? 1 : 0);
  if (const BoxPosition* p = PositionOfBox(id); p && on) TakePositionForBox(c, change, *p);
  // Clearing "Division Finish" puts a count that cannot stand back to the
  // default before the rules judge the box.
  if (id == ctl::kDivision && !on) {
    change.Keep(OEMDEV_FIELD(nPageLoopNum));
    ResetCountIfOutOfRange(c);
  }
  TestAndMark(c, change);
  change.Finish();
  // Without stapling and without division a count that cannot stand is
  // worth nothing: the default comes back, judged and reported on its own.
  if (id == ctl::kStaple && !on && !change.Refused() && !d.bPageLoop && ResetCountIfOutOfRange(c)) {
    DoConstraints(0, c.window, c.tooltip, 0, -1, 0);
    UpdateFinishingFigure(c.window, c.page, 0);
    DispHintControl(c.window, c.page, c.def.dialogId);
    Notify(c);
  }
  return 1;
}

INT_PTR OnCombo(PageCtx& c, int id) {
  const OptionRecord* row = PageKit_SelectedRow(c.window, id);
  if (!row) return 1;
  PageChange change(c, id);
  change.Keep(FieldOf(id));
  OverrideSlot(change, id);
  PageKit_WriteField(*c.oemdev, FieldOf(id), row->id);
  // The position Off is the box cleared.
  if (const BoxPosition* p = BoxOfPosition(id); p && row->id == 0) {
    change.Keep(FieldOf(p->box));
    OverrideSlot(change, p->box);
    PageKit_WriteField(*c.oemdev, FieldOf(p->box), 0);
    PageKit_SetCheck(c.window, p->box, false);
  }
  TestAndMark(c, change);
  change.Finish();
  return 1;
}

// The number the count edit shows; false when it shows none.
bool CountText(HWND w, LONG* value) {
  BOOL ok = FALSE;
  const UINT n = GetDlgItemInt(w, ctl::kDivisionCount, &ok, FALSE);
  if (!ok) return false;
  *value = LONG(n > 0xFFFF ? 0xFFFF : n);
  return true;
}

// A count typed or stepped is taken as it is (its range is checked when the
// page is left), reported when it changed, without a test of the rules.
void TakeCount(PageCtx& c, LONG value) {
  PageChange change(c, ctl::kDivisionCount);
  change.Keep(OEMDEV_FIELD(nPageLoopNum));
  c.oemdev->nPageLoopNum = SHORT(value);
  change.Finish();
  // The up-down is repainted with the edit; once is enough.
  ValidateDlgItemRect(Sheet_GetWorkAreaNative(c.page), c.window, ctl::kDivisionSpin);
}

INT_PTR OnCountEdit(PageCtx& c, WORD code) {
  if (code == EN_KILLFOCUS) {
    const LONG result = DoConstraints(0, c.window, c.tooltip, ctl::kDivisionCount, -1, 0);
    UpdateFinishingFigure(c.window, c.page, 0);
    if (result == CST_RESULT_NO) {
      SetDlgFocus(c.window, ctl::kDivisionCount);
      SetPageMsgResult(c.window, c.page, DWLP_MSGRESULT, TRUE);
    } else {
      DispHintControl(c.window, c.page, c.def.dialogId);
      PageKit_Update(c);
    }
    return 1;
  }
  if (code != EN_CHANGE) return 0;
  // The up-down reads its buddy's number whenever it is asked or clicked,
  // so typing needs no move of it here.
  LONG value = 0;
  if (CountText(c.window, &value)) TakeCount(c, value);
  return 1;
}

// A click on the up-down: the next count within its range, written into the
// edit as code (whose change notice is then no user's) and taken once.
INT_PTR OnNotify(PageCtx& c, const NMHDR* header) {
  if (int(header->idFrom) != ctl::kDivisionSpin || header->code != UINT(UDN_DELTAPOS)) return 0;
  const auto* step = reinterpret_cast<const NMUPDOWN*>(header);
  int lower = 0, upper = 0;
  SendMessageW(GetDlgItem(c.window, ctl::kDivisionSpin), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
               reinterpret_cast<LPARAM>(&upper));
  const int low = lower < upper ? lower : upper, high = lower < upper ? upper : lower;
  int value = step->iPos + step->iDelta;
  value = value < low ? low : value > high ? high : value;
  PageKit_SetEditNumber(c, ctl::kDivisionCount, value);
  TakeCount(c, value);
  return 0;
}

INT_PTR OnPerfectBinding(PageCtx& c) {
  PageChange change(c, ctl::kPerfectBindingButton);
  change.Keep(kWholeSettings);
  // The popup runs outside the sheet's in-update bracket: its own changes
  // reach the preview while it is open.
  if (Popup_PerfectBindingDlg(c.window, reinterpret_cast<LPARAM>(c.page)) == IDOK) {
    Notify(c);
    NMHDR activate{GetParent(c.window), 0, UINT(PSN_SETACTIVE)};
    SendMessageW(c.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activate));
    PageKit_Update(c);
    InvalidateWindow(c.window);
    return 1;
  }
  change.Restore();
  DoConstraints(0, c.window, c.tooltip, 0, -1, 0);
  UpdateFinishingFigure(c.window, c.page, 0);
  return 1;
}

// Default 1032: the default settings of every field the page shows, in the
// page's order, each position brought back within its list.
INT_PTR OnDefault(PageCtx& c) {
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page);
  if (!defaults) return 1;
  OEMDEV& d = *c.oemdev;
  const HWND w = c.window;
  FocusDlgItem(w, ctl::kDefaultButton);
  PageChange change(c, ctl::kDefaultButton);
  change.Keep(kWholeSettings);
  static constexpr int kOrder[] = {ctl::kStaple,      ctl::kStapleMode,   ctl::kPunch,    ctl::kPunchMode,
                                   ctl::kCenterStaple, ctl::kCenterErase, ctl::kFold,     ctl::kFoldMode,
                                   ctl::kTrim,        ctl::kDivision,     ctl::kDivisionSpin, ctl::kOutTray,
                                   ctl::kOutputOrder, ctl::kPileMode,     ctl::kTandem,   ctl::kPerfectBinding,
                                   ctl::kPaperArrangement};
  for (int id : kOrder) {
    const FieldRef f = FieldOf(id);
    if (!Present(w, id) || PageKit_ReadField(d, f) == PageKit_ReadField(*defaults, f)) continue;
    PageKit_WriteField(d, f, PageKit_ReadField(*defaults, f));
    if (id == ctl::kStapleMode) Sheet_NormStapleMode(c.page);
    if (id == ctl::kPunchMode) Norm_PunchNum(&d);
  }
  const bool changed = change.Changed();
  if (changed) {
    DoConstraints(0, w, c.tooltip, 0, -1, 0);
    UpdateFinishingFigure(w, c.page, 0);
  }
  Fill(c);
  change.Finish();
  if (changed) MyTab_SetResultFlags(w, c.page, 1);
  return 1;
}

INT_PTR Command(PageCtx& c, int id, WORD code) {
  if (id == ctl::kDivisionCount) return OnCountEdit(c, code);
  if (code == CBN_SELENDOK) {
    const PageControl* row = FindPageControl(c.def, id);
    return row && row->kind == ControlKind::Combo && row->field.size ? OnCombo(c, id) : 0;
  }
  if (code != BN_CLICKED) return 0;
  switch (id) {
    case ctl::kPerfectBindingButton: return OnPerfectBinding(c);
    case ctl::kDefaultButton: return OnDefault(c);
    case ctl::kFavoritesSave:
    case ctl::kFavoritesEdit: PageKit_Update(c); return 1;
    default: break;
  }
  const PageControl* row = FindPageControl(c.def, id);
  return row && row->kind == ControlKind::Check ? OnCheck(c, id) : 0;
}

// PSN_KILLACTIVE: the lists in the page's order, then the count.
int Validate(PageCtx& c) {
  const HWND w = c.window;
  PageState_SetFlag(c.page, kFlagFinishingValidating, TRUE);
  struct Done {
    const PROPSHEETPAGEW* page;
    ~Done() { PageState_SetFlag(page, kFlagFinishingValidating, FALSE); }
  } done{c.page};
  // A list the model shows must name a row: settings another driver left
  // that name none are not passed on. A list the user cannot reach (its
  // feature is off) takes the default row instead of trapping the page.
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page);
  for (int id : {ctl::kStapleMode, ctl::kPunchMode, ctl::kOutTray, ctl::kOutputOrder, ctl::kFoldMode}) {
    const HWND combo = GetDlgItem(w, id);
    if (!combo || !IsWindowVisible(combo) || PageKit_SelectedRow(w, id)) continue;
    if (IsWindowEnabled(combo) || !defaults) return id;
    PageKit_WriteField(*c.oemdev, FieldOf(id), PageKit_ReadField(*defaults, FieldOf(id)));
    if (!PageKit_SelectId(w, id, PageKit_ReadField(*c.oemdev, FieldOf(id)))) return id;
    Notify(c);
  }
  if (!Present(w, ctl::kDivisionCount) || !IsWindowVisible(GetDlgItem(w, ctl::kDivisionCount))) return 0;
  OEMDEV& d = *c.oemdev;
  if (!d.bPageLoop) {
    // The edit is disabled: a count the user cannot mend goes back to the default.
    if (ResetCountIfOutOfRange(c)) Notify(c);
    return 0;
  }
  LONG value = 0;
  if (!CountText(w, &value) || !CountInRange(value)) {
    PoolMessageBox(w, 1, 2, 50, MB_ICONWARNING, CountMin(), CountMax());
    return ctl::kDivisionCount;
  }
  d.nPageLoopNum = SHORT(value);
  // A count the rules refused when the edit lost the focus stays in the
  // settings: it is judged once more before it can be applied.
  if (DoConstraints(0, w, c.tooltip, ctl::kDivisionCount, -1, 0) == CST_RESULT_NO) return ctl::kDivisionCount;
  return 0;
}

BOOL DrawItem(PageCtx& c, const DRAWITEMSTRUCT* item) {
  switch (int(item->CtlID)) {
    case ctl::kStapleMode:
    case ctl::kPunchMode:
    case ctl::kOutTray:
    case ctl::kOutputOrder: DrawMarkedListItem(c.window, item); return TRUE;
    case ctl::kPaperArrangement: DrawIconComboItem(item); return TRUE;
    case ctl::kFoldMode: {
      const auto* row = reinterpret_cast<const OptionRecord*>(item->itemData);
      if (item->itemID != UINT(-1) && row && item->itemData != ULONG_PTR(CB_ERR)) {
        DrawItemBackground(item, 0);
        WCHAR text[96];
        OptionRowText(row, text, 96);
        const FoldPicture picture = FoldingPicture(row->id);
        DrawBitmapListItem32(item, picture.image, picture.mask, 0, text);
      }
      if (item->itemState & ODS_FOCUS) DrawItemFocusRect(item, 0);
      return TRUE;
    }
    default: return FALSE;
  }
}

UINT ItemHeight(int id) {
  switch (id) {
    case ctl::kStapleMode:
    case ctl::kPunchMode:
    case ctl::kOutTray:
    case ctl::kOutputOrder:
    case ctl::kPaperArrangement: return 16;
    case ctl::kFoldMode: return 32;
    default: return 0;
  }
}

BOOL Help(PageCtx& c) { return TabFinish_ClipTest(c.window, c.page); }

const PageDef kFinishing = {
    .dialogId = tpl::kFinish,
    .hookDialogId = tpl::kFinish,
    .chain = HookChain::PaperListFirst,
    .refresh = RefreshOrder::PassesThenFill,
    .activationPasses = kFinishingPasses,
    .helpContext = 12001,
    .logoCode = kLogoLayoutFinishing,
    .destroyResult = 0,
    .dispTable = "Property_12",
    .controls = kFinishingControls,
    .commonRows = CommonRows::Strip,
    .init = Init,
    .correct = Correct,
    .fill = Fill,
    .update = Update,
    .validate = Validate,
    .apply = nullptr,  // nothing to apply beyond the plug-in host's callback
    .command = Command,
    .drawItem = DrawItem,
    .measureItem = ItemHeight,
    .notify = OnNotify,
    .prepare = Prepare,
    .activationReport = PassReport::FavouriteGated,
    .help = Help,
};

INT_PTR Idle(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

const PageDef& FinishingPageDef() { return kFinishing; }

BOOL TabFinish_ClipTest(HWND window, const PROPSHEETPAGEW* page) {
  static constexpr int kStatics[] = {ctl::kFavoritesLabel, ctl::kDivisionLabel,    ctl::kDivisionRange,
                                     ctl::kOutTrayLabel,   ctl::kOutputOrderLabel, ctl::kPaperArrangementLabel};
  static constexpr int kButtons[] = {ctl::kFavoritesSave, ctl::kFavoritesEdit, ctl::kDefaultButton,
                                     ctl::kPreviewViewButton, ctl::kPrinterInfoButton};
  static constexpr int kChecks[] = {ctl::kStaple, ctl::kPunch,    ctl::kFold,     ctl::kCenterStaple, ctl::kCenterErase,
                                    ctl::kTrim,   ctl::kDivision, ctl::kPileMode, ctl::kTandem,       ctl::kAdhesiveBinding};
  static constexpr ClipTestCombo kCombos[] = {
      {ctl::kFavoritesCombo, u"EasySet Combo", ClipComboRoom::EvenBasePlus34},
      {ctl::kStapleMode, u"Staple Combo", ClipComboRoom::Fixed20},
      {ctl::kPunchMode, u"HolePunch Combo", ClipComboRoom::Fixed20},
      {ctl::kOutTray, u"OutputTray Combo", ClipComboRoom::Fixed20},
      {ctl::kOutputOrder, u"OutputOrder Combo", ClipComboRoom::Fixed20},
      {ctl::kPaperArrangement, u"PaperArrangement Combo", ClipComboRoom::Fixed20},
      {ctl::kFoldMode, u"Folding Combo", ClipComboRoom::BasePlus32}};
  return ClipTest_RunPage(window, Sheet_GetPrinter(page), {u"Finish Tab", kStatics, kButtons, kChecks, kCombos});
}

FoldPicture FoldingPicture(LONG id) {
  switch (id) {
    case 1:
    case 2: return {1002, 1003};
    case 3: return {988, 979};
    case 4: return {990, 991};
    case 5: return {992, 993};
    case 6: return {994, 995};
    case 7: return {1004, 1005};
    case 8: return {1006, 999};
    case 9: return {980, 981};
    case 10: return {982, 983};
    case 11: return {984, 985};
    case 12: return {986, 987};
    case 13: return {998, 989};
    case 14: return {1000, 1001};
    case 15: return {996, 997};
    default: return {178, 180};
  }
}

VLM_EXPORT INT_PTR Prc_DocFinishingProc_T2(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  return RunPageProc(kFinishing, window, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}

void TabFinish_UpdateControls(HWND window, const PROPSHEETPAGEW*) {
  if (std::optional<PageCtx> c = PageKit_Context(kFinishing, window)) PageKit_Update(*c);
}

void TabFinish_MyTabUpdateControls(HWND window, const PROPSHEETPAGEW* page) { TabFinish_UpdateControls(window, page); }

#define VLM_IDLE_PAGE(name) \
  VLM_EXPORT INT_PTR name(HWND w, UINT m, WPARAM wp, LPARAM lp) { return Idle(w, m, wp, lp); }
VLM_IDLE_PAGE(FPB_Request_Abbr)
VLM_IDLE_PAGE(Prc_DocFaxProc)
VLM_IDLE_PAGE(Prc_DocCoverPageProc_T2)
VLM_IDLE_PAGE(Prc_DocCoverPageProc_T3)
VLM_IDLE_PAGE(Prc_DocFinishingProc_T1)
VLM_IDLE_PAGE(Prc_DocQualityMonoProc)
#undef VLM_IDLE_PAGE
