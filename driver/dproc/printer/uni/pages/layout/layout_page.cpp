// The Layout page procedure: its lists, fill, control states, changes,
// validation with the chapter list, the job fields it derives, Default and
// its pictures, on the page skeleton.
#include "pages/layout/layout_page.h"

#include <dialog_ids.h>

#include <cstring>
#include <vector>

#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "model/oemdev_model.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/cengine/setting_items.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_combo.h"
#include "sheetui/pagekit/page_proc.h"
#include "sheetui/preview/preview.h"
#include "state/state.h"
#include "stores/dmode/dmode.h"
#include "stores/easyset/tab_strip.h"
#include "stores/geometry/sheet_geometry.h"
#include "stores/localize/tables.h"
#include "stores/normalize/normalize.h"
#include "stores/optitems/opt_items.h"
#include "stores/papers/papers.h"
#include "stores/sheet/sheet.h"
#include "stores/uigeom/uigeom.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/cliptest/cliptest.h"
#include "uikit/limits/model_limits.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/pagerange/page_range.h"
#include "uikit/uictl/uictl.h"
#include "records/oemdev_values.h"
#include "exports/export_guard.h"

namespace {

// The core option items of a plug-in host (DMPubID), and the N-up item's
// parameter for one page per sheet.
enum : BYTE { kPubNup = 16 };
constexpr ULONG_PTR kOnePagePerSheet = 64865;
// The N-up item of the oldest hosts, by its name's resource.
constexpr ULONG_PTR kNamedNupItem = 464;
// A field reference that spans the block from its first byte to its last. A change that may touch
// fields it cannot name in advance, such as a popup or Default, keeps the settings with it.
constexpr FieldRef kWholeSettings{0, WORD(sizeof(OEMDEV))};
// Init gives the lists this height and ItemHeight answers with the same value, so the two stay in
// step.
constexpr UINT kRowHeight = 32;
constexpr DWORD kChapterUnits = 512;  // szChapterPage with its terminator

const DeviceDescription* Desc() { return GetDeviceDescription(); }

// A dialog may lack a control. Code guarded by this leaves the setting behind a missing control as
// it is.
bool Present(HWND w, int id) { return IsDlgItemPresent(w, id) != FALSE; }
void CheckButton(HWND w, int id, bool on) {
  if (Present(w, id)) ButtonSetCheck(w, id, on ? BST_CHECKED : BST_UNCHECKED);
}
bool Checked(HWND w, int id) { return ButtonGetCheck(w, id) == BST_CHECKED; }

// The driver itself imposes the booklet.
bool DriverBooklet(const OEMDEV& d) { return oemval::IsDriverBooklet(Desc(), d); }

void Notify(PageCtx& c) {
  NotifySettingChanged(c.window, c.page);
  EasySet_MarkChanged(c.window, c.oemdev);
}
void RetestPage(PageCtx& c) { DoConstraints(0, c.window, c.tooltip, 0, -1, 0); }

// ---- option rows ----------------------------------------------------------------------------------
// Rows are read through aligned copies of their heads (the N-up rows are
// packed at 146 bytes).
LONG RowId(const OptionRecord* row) { return OptionRowHead(row).id; }
// A null row counts as unmarked, so RowMarked answers false for a keyword the list does not hold.
bool RowHasMark(const OptionRecord* row) { return row && OptionRowHead(row).iconShown; }

// Walks a list up to its end row, the one with an empty keyword; a null list has no rows. The step
// goes through NextOptionRowOf and not through ++row, because rows can be longer than an
// OptionRecord, as the N-up rows are.
template <typename Visit>
void ForEachRow(const OptionRecord* list, Visit visit) {
  for (const OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRowOf(row)) visit(row);
}
// Compares without regard to case. The first match wins, although the walk still runs to the end
// of the list.
const OptionRecord* FindRowByKeyword(const OptionRecord* list, const char* keyword) {
  const OptionRecord* found = nullptr;
  ForEachRow(list, [&](const OptionRecord* row) {
    if (!found && lstrcmpiA(row->keyword, keyword) == 0) found = row;
  });
  return found;
}

// The list the constraint engine marks for a control, else `fallback`.
const OptionRecord* MarkedList(int controlId, const OptionRecord* fallback) {
  // The fallback serves when there is no item table, when the table has no item for the control,
  // and when the item has no list of its own.
  const SettingItem* table = GetSettingItemTable();
  const LONG index = table ? FindItemByControl(table, DWORD(controlId)) : NO_ITEM;
  return index >= 0 && table[index].optionList ? table[index].optionList : fallback;
}

const OptionRecord* NupRows(const PROPSHEETPAGEW* page) {
  // Without a description the flag is the same as for a model without posters.
  const DeviceDescription* desc = Desc();
  return reinterpret_cast<const OptionRecord*>(GetNupOptionTable(page, !(desc && desc->Poster)));
}

// The parameter exists only in a full N-up row, so the size in the row's head is checked before
// the row is read as one. 0 stands for no parameter, which PushNup turns into one page per sheet.
WORD NupParameter(const OptionRecord* row) {
  return row && OptionRowHead(row).rowSize >= sizeof(NupOptionRow) ? reinterpret_cast<const NupOptionRow*>(row)->parameter : 0;
}

// A list read fails only where the user can answer it: a shown list with
// rows and no selection (an empty or hidden list never holds the page).
bool ListReadFails(HWND w, int combo) {
  return Present(w, combo) && IsWindowVisible(GetDlgItem(w, combo)) && ComboGetCount(w, combo) > 0 &&
         !OptionCombo_Selected(w, combo);
}

// ---- the four lists -------------------------------------------------------------------------------
void FillNupList(PageCtx& c) { OptionCombo_Fill(c.window, ctl::kNupList, NupRows(c.page)); }

// The consolidation layouts the printed sheet's orientation allows, in the
// order of the model's list (keywords compared exactly).
void FillConsolidationList(PageCtx& c) {
  if (!Present(c.window, ctl::kConsolidateList)) return;
  // Emptied before the description is checked, so without a description the list ends up empty and
  // does not keep rows from an earlier fill.
  ComboResetContent(c.window, ctl::kConsolidateList);
  const DeviceDescription* desc = Desc();
  if (!desc) return;
  static const char* const kUpright[] = {"TwoInOne", "TwoRepeat", "TwoRepeatR_U", "TwoRepeatR_D"};
  static const char* const kTurned[] = {"TwoInOne", "TwoRepeat", "TwoRepeatR_L", "TwoRepeatR_R"};
  // The orientation of the printed sheet decides, not that of the document. It is worked out from
  // the whole settings block, which is why the N-up, consolidation and double-sided handlers fill
  // this list again after a change.
  const bool upright = GetPrintedSheetOrientation(desc, c.oemdev->nOrientation, c.oemdev) == 1;
  ForEachRow(desc->CombinationList, [&](const OptionRecord* row) {
    for (const char* keyword : upright ? kUpright : kTurned)
      if (std::strcmp(row->keyword, keyword) == 0) OptionCombo_AddRow(c.window, ctl::kConsolidateList, row);
  });
}

void FillDoubleSidesList(PageCtx& c) {
  if (!Present(c.window, ctl::kDoubleSidesList)) return;
  ComboResetContent(c.window, ctl::kDoubleSidesList);
  const DeviceDescription* desc = Desc();
  // With no description the list stays empty, and ListReadFails then does not hold the user on the
  // page for it.
  if (!desc) return;
  // A plug-in host on Windows NT 4 cannot carry the driver's booklet.
  const bool noBooklet = !Sheet_IsPropSheetData(c.page) && GetOSClass() == 0;
  ForEachRow(desc->DoubleSidesList, [&](const OptionRecord* row) {
    if (!(noBooklet && lstrcmpiA(row->keyword, "Booklet") == 0)) OptionCombo_AddRow(c.window, ctl::kDoubleSidesList, row);
  });
}

// The binding edges of the printed sheet: the position rows of its
// orientation on four-position models (none for an N-up the sheet does not
// know), the model's own edges otherwise. These are the rows the rules mark.
void FillBindingList(PageCtx& c) {
  const DeviceDescription* desc = Desc();
  const OptionRecord* rows = desc ? desc->BindingEdgeMFPList : nullptr;
  if (desc && desc->BindingEdge) {
    // There are three answers: below 0 the printed sheet is not known, 0 is portrait, above 0 is
    // landscape. For the unknown case no rows are offered, and Update greys the list on the same
    // answer.
    const int landscape = Sheet_IsPrintedSheetLandscape(c.page);
    const LocalizedTable* table =
        landscape < 0 ? nullptr : FindLocalizedTable(landscape ? "BindingEdge_PRN_Landscape" : "BindingEdge_PRN_Portrait");
    rows = table ? reinterpret_cast<const OptionRecord*>(table->rows) : nullptr;
  }
  OptionCombo_Fill(c.window, ctl::kBindingEdgeList, rows);
}

// The binding edge shown; an edge the list lacks keeps the selection (or
// takes the first row) and becomes the setting.
void ShowBinding(PageCtx& c) {
  const HWND w = c.window;
  if (!Present(w, ctl::kBindingEdgeList)) return;
  // The old selection is read first, as it decides what happens when no row matches the setting.
  const LRESULT before = ComboGetCurSel(w, ctl::kBindingEdgeList);
  const LRESULT count = ComboGetCount(w, ctl::kBindingEdgeList);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT data = ComboGetItemData(w, ctl::kBindingEdgeList, int(i));
    // CB_ERR is -1 and must not be taken for a row pointer.
    const auto* row = data == CB_ERR ? nullptr : reinterpret_cast<const OptionRecord*>(data);
    if (row && RowId(row) == c.oemdev->nBinding) {
      ComboSetCurSel(w, ctl::kBindingEdgeList, int(i));
      return;
    }
  }
  // An empty list offers nothing to choose from, so nBinding keeps its value.
  if (count <= 0) return;
  // For example, with nBinding 2, rows with the ids 0 and 1 and nothing selected, the first row is
  // selected and nBinding becomes 0. Had the row with id 1 been selected before, it would stay
  // selected and nBinding would become 1.
  if (before < 0 || before >= count) ComboSetCurSel(w, ctl::kBindingEdgeList, 0);
  if (const OptionRecord* row = OptionCombo_Selected(w, ctl::kBindingEdgeList)) c.oemdev->nBinding = BYTE(RowId(row));
}

// The fill must come first, because ShowBinding looks the setting up among the rows in the list.
// Since ShowBinding may write nBinding, this call can change a setting as well as the display.
void RefillBinding(PageCtx& c) {
  FillBindingList(c);
  ShowBinding(c);
}
void RefillConsolidation(PageCtx& c) {
  FillConsolidationList(c);
  if (Present(c.window, ctl::kConsolidateList)) OptionCombo_SelectId(c.window, ctl::kConsolidateList, c.oemdev->nLayoutMode);
}

// ---- the plug-in host's items -----------------------------------------------------------------------
// The N-up choice pushed to the host's N-up item: a poster is one page per
// sheet for the host (its own item knows no poster parameter).
void PushNup(PageCtx& c) {
  const OEMDEV& d = *c.oemdev;
  const OptionRecord* row = OptionCombo_Selected(c.window, ctl::kNupList);
  // The row's own parameter is sent only when N-up is on, a row is selected, the row is no poster
  // and it carries a parameter. If one of these fails, for example with a poster row, the host
  // gets the value for one page per sheet.
  const ULONG_PTR parameter =
      d.bNup && row && !oemval::IsPosterCode(RowId(row)) && NupParameter(row) ? NupParameter(row) : kOnePagePerSheet;
  Sheet_SelectOptItemParam(c.page, kPubNup, parameter);
  // A host of the lowest class is told a second time, through the item found by its name.
  if (GetOSClass() == 0)
    Sheet_SetNamedOptItemSel(c.page, kNamedNupItem, oemval::ListedNup(d));
}

void PushDuplex(PageCtx& c) { Sheet_PushDuplex(c.page, *c.oemdev, PublicDuplex::InStep); }

// Works the zoom out again from the settings as they stand, so the caller must write its new
// choice first. A result of 0 or less leaves the old zoom. Handlers that call this inside a
// PageChange also keep nScale, so that a refused change can put the zoom back.
void FitScale(PageCtx& c) {
  if (!c.oemdev->bScaleAuto) return;
  const LONG fit = GetFitScale(Sheet_GetPublicDevMode(c.page), c.oemdev, nullptr);
  if (fit > 0) c.oemdev->nScale = SHORT(fit);
}

// After a double-sided change: a driver booklet whose covers the driver makes
// feeds the back cover from the front cover's tray.
void CoverTrayRule(PageCtx& c) {
  const DeviceDescription* desc = Desc();
  OEMDEV& d = *c.oemdev;
  if (oemval::IsDriverBooklet(desc, d) && desc->FCoverPrint && desc->BCoverPrint && d.bFrontCover)
    d.nBackCoverTray = d.nFrontCoverTray;
}

// ---- the page's description ---------------------------------------------------------------------
void Init(PageCtx& c) {
  const HWND w = c.window;
  // 1204's icon goes with it.
  if (!IsControlAvailable(c.page, ctl::kPrintPositionButton)) ShowDlgItem(w, ctl::kPrintPositionIcon, FALSE);
  for (int combo : {ctl::kNupList, ctl::kConsolidateList, ctl::kDoubleSidesList, ctl::kBindingEdgeList}) {
    if (!Present(w, combo)) continue;
    // Index -1 sets the height of the closed selection field and index 0 that of the rows in the
    // open list. Both are needed for the pictures to have the same room in the two places.
    SendMessageW(GetDlgItem(w, combo), CB_SETITEMHEIGHT, WPARAM(-1), kRowHeight);
    SendMessageW(GetDlgItem(w, combo), CB_SETITEMHEIGHT, 0, kRowHeight);
  }
}

// Carries the settings into the controls. The lists are filled before anything is selected, since
// a selection searches the rows that are there. One step can write back: ShowBinding changes
// nBinding when the list lacks the stored edge.
void Fill(PageCtx& c) {
  const HWND w = c.window;
  const OEMDEV& d = *c.oemdev;
  FillNupList(c);
  FillConsolidationList(c);
  FillDoubleSidesList(c);
  FillBindingList(c);
  EditLimitText(w, ctl::kChapterPages, ChapterEditLimit(Desc()));
  CheckButton(w, ctl::kNupCheck, d.bNup != 0);
  if (Present(w, ctl::kNupList)) OptionCombo_SelectId(w, ctl::kNupList, d.nNup);
  CheckButton(w, ctl::kConsolidateCheck, d.bLayout != 0);
  if (Present(w, ctl::kConsolidateList)) OptionCombo_SelectId(w, ctl::kConsolidateList, d.nLayoutMode);
  if (Present(w, ctl::kDoubleSidesList)) OptionCombo_SelectId(w, ctl::kDoubleSidesList, d.nDuplex);
  CheckButton(w, ctl::kAdhesiveBinding, d.bMusenToji != 0);
  ShowBinding(c);
  CheckButton(w, ctl::kBindingMarginCheck, d.bBinding != 0);
  CheckButton(w, ctl::kRotate180, d.bRotate180 != 0);
  CheckButton(w, ctl::kSaveBlankPaper, d.bStopBlankPaper != 0);
  CheckButton(w, ctl::kImageShiftCheck, d.bImgShift != 0);
  CheckButton(w, ctl::kChapterCheck, d.bChapterMode != 0);
  // My Tab's refresh after one of its own commands keeps the text being
  // typed there.
  const MyTabContext* myTab = MyTab_GetContext(w, c.page);
  const bool replay = myTab && (myTab->flags & kMyTabFollowUpRefresh);
  if (Present(w, ctl::kChapterPages) && !replay) {
    WCHAR text[kChapterUnits];
    // lstrcpynW ends the copy within the buffer, even if the field itself has no terminator.
    lstrcpynW(text, d.szChapterPage, kChapterUnits);
    SetDlgItemTextW(w, ctl::kChapterPages, text);
  }
  CheckButton(w, ctl::kTabImageShiftCheck, d.bTABImageShift != 0);
}

// Brings the enabled states in line with the settings. It also clears bBinding in the booklet case
// below, so a caller must not take it for a mere display refresh.
void Update(PageCtx& c) {
  const HWND w = c.window;
  OEMDEV& d = *c.oemdev;
  const DeviceDescription* desc = Desc();
  EnableDlgItem(w, ctl::kNupList, d.bNup != 0);
  EnableDlgItem(w, ctl::kNupStyleButton, d.bNup != 0);
  const bool booklet = DriverBooklet(d);
  for (int id : {ctl::kBindingMarginCheck, ctl::kBindingEdgeList, ctl::kBindingEdgeLabel, ctl::kBindingMarginButton})
    EnableDlgItem(w, id, !booklet);
  EnableDlgItem(w, ctl::kBookletButton, booklet);
  // On a model that shifts for binding, a driver booklet never keeps a
  // binding margin: cleared as a consequence of the booklet, not a choice.
  if (booklet && desc && desc->BindingShift && d.bBinding) {
    CheckButton(w, ctl::kBindingMarginCheck, false);
    d.bBinding = 0;
  }
  // For an unknown printed sheet FillBindingList offers no rows on these models, so the list is
  // greyed although the loop above may have enabled it.
  if (desc && desc->BindingEdge && Sheet_IsPrintedSheetLandscape(c.page) < 0)
    EnableDlgItem(w, ctl::kBindingEdgeList, FALSE);
  EnableDlgItem(w, ctl::kConsolidateList, d.bLayout != 0);
  // Must follow the loop above, which sets this button by the booklet alone. Without a booklet and
  // with bBinding 0 the loop enables it and this line greys it again. It must also follow the
  // block that can clear bBinding.
  EnableDlgItem(w, ctl::kBindingMarginButton, d.bBinding && !booklet);
  EnableDlgItem(w, ctl::kImageShiftButton, d.bImgShift != 0);
  EnableDlgItem(w, ctl::kChapterPages, d.bChapterMode != 0);
  EnableDlgItem(w, ctl::kChapterExample, d.bChapterMode != 0);
  EnableDlgItem(w, ctl::kTabImageShiftButton, d.bTABImageShift != 0);
  UpdatePrinterInfoButton(w, c.page);
}

// ---- change handlers -------------------------------------------------------------------------------
INT_PTR OnNupCheck(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  PageChange change(c, ctl::kNupCheck);
  change.Keep(OEMDEV_FIELD(bNup)).Keep(OEMDEV_FIELD(nBinding)).Keep(OEMDEV_FIELD(nPageLayout))
      .Keep(OEMDEV_FIELD(nBookletOrder)).Keep(OEMDEV_FIELD(nLayoutMode)).Override(PaperView::Nup);
  d.bNup = Checked(c.window, ctl::kNupCheck) ? 1 : 0;
  change.Test();
  // A real change is one that the rules let stand and that altered a kept field. The answer is
  // taken before PushNup and Finish run.
  const bool real = !change.Refused() && change.Changed();
  // The host hears only of a choice that stands, otherwise its N-up item would differ from the
  // page.
  if (!change.Refused()) PushNup(c);
  change.Finish(real ? kPassBindingEdge | kPassPageLayout | kPassLayoutMode : 0);
  // The binding edges and the consolidation layouts both depend on the printed sheet, and N-up
  // takes part in deciding that sheet.
  if (real) {
    RefillBinding(c);
    RefillConsolidation(c);
  }
  return 1;
}

INT_PTR OnNup(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  const OptionRecord* row = OptionCombo_Selected(c.window, ctl::kNupList);
  // With no row selected there is nothing to store, and the command still counts as handled.
  if (!row) return 1;
  PageChange change(c, ctl::kNupList);
  change.Keep(OEMDEV_FIELD(nNup)).Keep(OEMDEV_FIELD(nPageLayout)).Keep(OEMDEV_FIELD(byPosterPages))
      .Keep(OEMDEV_FIELD(nBinding)).Keep(OEMDEV_FIELD(nLayoutMode)).Keep(OEMDEV_FIELD(nBookletOrder))
      .Override(PaperView::Nup).Override(PaperView::PageLayout);
  d.nNup = BYTE(RowId(row));
  // Worked out from the settings, so nNup must already hold the new row's id.
  d.byPosterPages = BYTE(GetPosterPages(&d));
  // The page order belongs to the N-up choice: the rules judge the pair.
  Sheet_NormPageLayout(c.page);
  change.Test();
  const bool real = !change.Refused() && change.Changed();
  if (!change.Refused()) PushNup(c);
  change.Finish(real ? kPassBindingEdge | kPassPageLayout | kPassLayoutMode : 0);
  if (real) RefillConsolidation(c);
  // These steps run even when the change was refused or altered nothing. The rows come first, then
  // the setting is fitted to the sheet, and ShowBinding comes last so that the list shows the
  // fitted edge.
  FillBindingList(c);
  Sheet_NormBindingEdge(c.page);
  ShowBinding(c);
  return 1;
}

INT_PTR OnConsolidateCheck(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  PageChange change(c, ctl::kConsolidateCheck);
  change.Keep(OEMDEV_FIELD(bLayout)).Keep(OEMDEV_FIELD(nLayoutMode)).Keep(OEMDEV_FIELD(nStapleMode))
      .Keep(OEMDEV_FIELD(nPunchNum)).Keep(OEMDEV_FIELD(nScale)).Override(PaperView::Layout);
  d.bLayout = Checked(c.window, ctl::kConsolidateCheck) ? 1 : 0;
  // The zoom is fitted after bLayout is written and before the test, so that the rules judge the
  // switch and the zoom together.
  FitScale(c);
  change.Test();
  const bool real = !change.Refused() && change.Changed();
  change.Finish(real ? kPassLayoutMode | kPassStapleMode | kPassPunchNum : 0);
  if (real) RefillConsolidation(c);
  RetestPage(c);
  return 1;
}

INT_PTR OnConsolidation(PageCtx& c) {
  const OptionRecord* row = OptionCombo_Selected(c.window, ctl::kConsolidateList);
  if (!row) return 1;
  PageChange change(c, ctl::kConsolidateList);
  // No passes are asked for, and no list is filled again: the choice of a layout changes
  // nLayoutMode alone.
  change.Keep(OEMDEV_FIELD(nLayoutMode)).Override(PaperView::LayoutMode);
  c.oemdev->nLayoutMode = BYTE(RowId(row));
  change.Test();
  change.Finish();
  return 1;
}

INT_PTR OnDoubleSides(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  const OptionRecord* row = OptionCombo_Selected(c.window, ctl::kDoubleSidesList);
  if (!row) return 1;
  PageChange change(c, ctl::kDoubleSidesList);
  change.Keep(OEMDEV_FIELD(nDuplex)).Keep(OEMDEV_FIELD(nScale)).Keep(OEMDEV_FIELD(nBinding))
      .Keep(OEMDEV_FIELD(nPageLayout)).Keep(OEMDEV_FIELD(nBookletOrder)).Keep(OEMDEV_FIELD(nLayoutMode))
      .Keep(OEMDEV_FIELD(bBinding)).Override(PaperView::Duplex);
  d.nDuplex = BYTE(RowId(row));
  // Fitted once nDuplex is written, and ahead of the test so that the new zoom is judged with it.
  // nScale is among the kept fields for that reason.
  FitScale(c);
  change.Test();
  const bool real = !change.Refused() && change.Changed();
  if (!change.Refused()) PushDuplex(c);
  change.Finish(real ? kPassBindingEdge | kPassPageLayout | kPassBookletOrder | kPassLayoutMode : 0);
  // Both lists follow the printed sheet, which double sides and booklets can turn, so their rows
  // may no longer fit.
  if (real) {
    RefillBinding(c);
    RefillConsolidation(c);
  }
  // Comes after Finish, so it reads the double-sided choice that finally stands, also when the
  // user's own choice was refused.
  CoverTrayRule(c);
  RetestPage(c);
  return 1;
}

INT_PTR OnBindingEdge(PageCtx& c) {
  const OptionRecord* row = OptionCombo_Selected(c.window, ctl::kBindingEdgeList);
  if (!row) return 1;
  PageChange change(c, ctl::kBindingEdgeList);
  change.Keep(OEMDEV_FIELD(nBinding)).Keep(OEMDEV_FIELD(nStapleMode)).Keep(OEMDEV_FIELD(nPunchNum))
      .Override(PaperView::Binding);
  c.oemdev->nBinding = BYTE(RowId(row));
  change.Test();
  // The staple and punch positions go with the edge, so they are corrected only after a change
  // that was accepted and altered something.
  change.Finish(!change.Refused() && change.Changed() ? kPassStapleMode | kPassPunchNum : 0);
  return 1;
}

// The check boxes that set one field each; adhesive binding also fits the
// zoom and has the whole page tested again afterwards.
INT_PTR OnCheck(PageCtx& c, int id) {
  OEMDEV& d = *c.oemdev;
  // The pointer and the reference must name the same member: the reference is what is kept for a
  // refusal, the pointer is what is written. An id without a case leaves both unset and returns 0
  // before either is used.
  BYTE* field = nullptr;
  FieldRef ref = kNoField;
  switch (id) {
    case ctl::kAdhesiveBinding: field = &d.bMusenToji; ref = OEMDEV_FIELD(bMusenToji); break;
    case ctl::kBindingMarginCheck: field = &d.bBinding; ref = OEMDEV_FIELD(bBinding); break;
    case ctl::kRotate180: field = &d.bRotate180; ref = OEMDEV_FIELD(bRotate180); break;
    case ctl::kSaveBlankPaper: field = &d.bStopBlankPaper; ref = OEMDEV_FIELD(bStopBlankPaper); break;
    case ctl::kChapterCheck: field = &d.bChapterMode; ref = OEMDEV_FIELD(bChapterMode); break;
    case ctl::kImageShiftCheck: field = &d.bImgShift; ref = OEMDEV_FIELD(bImgShift); break;
    case ctl::kTabImageShiftCheck: field = &d.bTABImageShift; ref = OEMDEV_FIELD(bTABImageShift); break;
    default: return 0;
  }
  const bool adhesive = id == ctl::kAdhesiveBinding;
  PageChange change(c, id);
  change.Keep(ref);
  if (adhesive) change.Keep(OEMDEV_FIELD(nScale));
  *field = Checked(c.window, id) ? 1 : 0;
  if (adhesive) FitScale(c);
  change.Test();
  change.Finish();
  if (adhesive) RetestPage(c);
  return 1;
}

// A popup button: OK keeps what the popup changed (reported when it is a
// change), anything else leaves the settings byte for byte.
INT_PTR OnPopup(PageCtx& c, int id, INT_PTR (*launcher)(HWND, LPARAM)) {
  // Returns nonzero only for OK. OnNupStyle relies on this to tell an accepted popup from a
  // cancelled one, while Command ignores it for the other popups.
  PageChange change(c, id);
  change.Keep(kWholeSettings);
  // The tab image shift popup runs without the in-update bracket: its
  // preview is the page's own, not the backup's.
  const INT_PTR answer = id == ctl::kTabImageShiftButton ? launcher(c.window, reinterpret_cast<LPARAM>(c.page))
                                                        : change.RunPopup(launcher);
  if (answer != IDOK) change.Restore();
  change.Finish();
  return answer == IDOK;
}

void ShowNup(PageCtx& c) {
  if (Present(c.window, ctl::kNupList)) OptionCombo_SelectId(c.window, ctl::kNupList, c.oemdev->nNup);
}

// The N-up style popup may change the N-up choice itself.
INT_PTR OnNupStyle(PageCtx& c) {
  const bool ok = OnPopup(c, ctl::kNupStyleButton, Popup_StyleSettingDlg) != 0;
  // The hint icons' tooltips are made again; the dialog's own tooltip
  // window that comes with them is not wanted here.
  if (HWND extra = CreateToolWnd(c.window)) DestroyWindow(extra);
  // After a cancel the old settings are back, so the list is set from them and the page is tested
  // again.
  if (!ok) {
    ShowNup(c);
    RetestPage(c);
    return 1;
  }
  // Sends the page the notification it gets when its tab is shown, so the activation passes and
  // the fill run on what the popup stored. SendMessageW returns only when that is done, which also
  // keeps the local structure valid for the whole call.
  NMHDR activate{GetParent(c.window), 0, UINT(PSN_SETACTIVE)};
  SendMessageW(c.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activate));
  // OnNup takes the choice from the list and not from the setting. The list must therefore show
  // the popup's choice first, or OnNup would write the old row back over it.
  ShowNup(c);
  OnNup(c);
  // OnNup returns early when no row is selected, so the binding list is brought in line here in
  // that case too.
  FillBindingList(c);
  Sheet_NormBindingEdge(c.page);
  ShowBinding(c);
  // Reported on each OK, whether or not OnPopup or OnNup saw a change.
  Notify(c);
  return 1;
}

// Default 1032: the default settings of every field the page shows (the
// popups' own fields stay).
INT_PTR OnDefault(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page);
  const HWND w = c.window;
  FocusDlgItem(w, ctl::kDefaultButton);
  // Without default settings nothing is touched, and the click still counts as handled.
  if (!defaults) return 1;
  const OEMDEV& def = *defaults;
  PageChange change(c, ctl::kDefaultButton);
  change.Keep(kWholeSettings);
  // Takes the default only where the dialog has the control, so a setting the user cannot see here
  // stays. The member pointer lets one helper serve fields of different types.
  auto take = [&](int control, auto member) {
    if (Present(w, control) && d.*member != def.*member) d.*member = def.*member;
  };
  // The switch, the choice and the page count are restored together when the switch differs. When
  // the switch already has its default and only the choice differs, the second branch restores the
  // choice and its page count.
  if (Present(w, ctl::kNupCheck) && d.bNup != def.bNup) {
    d.bNup = def.bNup;
    d.nNup = def.nNup;
    d.byNupPages = def.byNupPages;
  } else if (Present(w, ctl::kNupList) && d.nNup != def.nNup) {
    d.nNup = def.nNup;
    d.byNupPages = def.byNupPages;
  }
  take(ctl::kConsolidateCheck, &OEMDEV::bLayout);
  // Taken whether or not the list is present, and then normalised against the settings restored up
  // to this point.
  d.nLayoutMode = def.nLayoutMode;
  Norm_LayoutMode(&d);
  take(ctl::kDoubleSidesList, &OEMDEV::nDuplex);
  take(ctl::kAdhesiveBinding, &OEMDEV::bMusenToji);
  take(ctl::kBindingMarginCheck, &OEMDEV::bBinding);
  // Stands after N-up and double sides, since the edge is normalised for a sheet that depends on
  // both.
  d.nBinding = def.nBinding;
  Norm_BindingEdge(&d);
  take(ctl::kRotate180, &OEMDEV::bRotate180);
  take(ctl::kSaveBlankPaper, &OEMDEV::bStopBlankPaper);
  take(ctl::kImageShiftCheck, &OEMDEV::bImgShift);
  d.byBindingUnit = def.byBindingUnit;
  d.byImageShiftUnit = def.byImageShiftUnit;
  take(ctl::kChapterCheck, &OEMDEV::bChapterMode);
  if (Present(w, ctl::kChapterPages)) {
    WCHAR shown[kChapterUnits] = {};
    GetDlgItemTextW(w, ctl::kChapterPages, shown, kChapterUnits);
    if (lstrcmpW(shown, def.szChapterPage) != 0) lstrcpynW(d.szChapterPage, def.szChapterPage, kChapterUnits);
  }
  take(ctl::kTabImageShiftCheck, &OEMDEV::bTABImageShift);
  // These are fields that DeriveLayoutJobFields works out again when the page is left or applied.
  if (GetOSClass() >= 1 && Present(w, ctl::kNupList)) {
    d.byNupPages = def.byNupPages;
    d.byBookletOrder = 1;
    d.bNupBorder = 0;
    d.bPosterBorder = def.bPosterBorder;
  }
  // Asked before the passes, so the answer covers what Default itself restored and not what the
  // passes correct afterwards.
  const bool changed = change.Changed();
  if (changed) {
    // The same passes run on both sides of the test. The first run fits staples and punching to
    // the restored settings before the rules look at them, and the second settles them again once
    // the test has renewed its marks.
    RunNormPasses(w, c.page, kPassStapleMode | kPassPunchNum, PassReport::Silent);
    RetestPage(c);
    RunNormPasses(w, c.page, kPassStapleMode | kPassPunchNum, PassReport::Silent);
  }
  // The lists are filled again whole: the consolidation and binding rows
  // follow the sheet the restored choices print on.
  Fill(c);
  change.Finish();
  if (changed) MyTab_SetResultFlags(w, c.page, 1);
  return 1;
}

// While the user types: a list longer than the ANSI limit is cut on the fly;
// the setting itself is written when the page is left.
INT_PTR OnChapterUpdate(PageCtx& c) {
  const HWND edit = GetDlgItem(c.window, ctl::kChapterPages);
  if (!edit) return 1;
  WCHAR text[kChapterUnits + 1] = {};
  GetWindowTextW(edit, text, kChapterUnits + 1);
  if (CutChapterTextToAnsi(text, kChapterUnits + 1)) {
    // Setting the text moves the caret, so the selection is saved and put back, and the user can
    // go on typing in place. The new text can raise EN_UPDATE again, but it is now below the
    // limit, so it is not cut a second time.
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SetWindowTextW(edit, text);
    SendMessageW(edit, EM_SETSEL, start, end);
  }
  // The setting is not written here, so further keystrokes keep reporting as long as the text
  // differs from the stored list.
  if (lstrcmpW(text, c.oemdev->szChapterPage) != 0) Notify(c);
  return 1;
}

// Returns 1 for a command the page has dealt with and 0 for one it leaves alone. The codes are
// sorted first, since an id is only expected with the code its kind of control sends.
INT_PTR Command(PageCtx& c, int id, WORD code) {
  if (code == BN_CLICKED) {
    switch (id) {
      case ctl::kNupCheck: return OnNupCheck(c);
      case ctl::kConsolidateCheck: return OnConsolidateCheck(c);
      case ctl::kAdhesiveBinding:
      case ctl::kBindingMarginCheck:
      case ctl::kRotate180:
      case ctl::kSaveBlankPaper:
      case ctl::kChapterCheck:
      case ctl::kImageShiftCheck:
      case ctl::kTabImageShiftCheck: return OnCheck(c, id);
      case ctl::kNupStyleButton: return OnNupStyle(c);
      // The popup's answer is dropped here and in the cases below, so a cancelled popup also
      // counts as handled.
      case ctl::kBookletButton: OnPopup(c, id, Popup_BookletSettingDlg); return 1;
      case ctl::kBindingMarginButton: OnPopup(c, id, Popup_BindingMarginDlg); return 1;
      case ctl::kImageShiftButton: OnPopup(c, id, Popup_ImageShiftDlg); return 1;
      case ctl::kPrintPositionButton: OnPopup(c, id, Popup_PrintPositionDlg); return 1;
      case ctl::kTabImageShiftButton: OnPopup(c, id, Popup_TabImageShiftDlg); return 1;
      case ctl::kDefaultButton: return OnDefault(c);
      case ctl::kFavoritesSave:
      case ctl::kFavoritesEdit: PageKit_Update(c); return 1;
      default: return 0;
    }
  }
  // CBN_SELENDOK arrives when the user accepts a row. Moving through the open list therefore
  // stores and tests nothing.
  if (code == CBN_SELENDOK) {
    switch (id) {
      case ctl::kNupList: return OnNup(c);
      case ctl::kConsolidateList: return OnConsolidation(c);
      case ctl::kDoubleSidesList: return OnDoubleSides(c);
      case ctl::kBindingEdgeList: return OnBindingEdge(c);
      default: return 0;
    }
  }
  // EN_UPDATE comes before the edit control draws its new text, so a list that is too long is cut
  // before it is seen.
  if (id == ctl::kChapterPages && code == EN_UPDATE) return OnChapterUpdate(c);
  return 0;
}

// ---- validation ---------------------------------------------------------------------------------------
// The chapter list when it is on: FALSE after telling the user what is wrong.
bool CheckChapterList(PageCtx& c) {
  const HWND w = c.window;
  // The stored switch is read, not the check box, so Validate must store the box before it calls
  // this. While chapters are off, an empty or malformed list does not hold the page.
  if (!Present(w, ctl::kChapterPages) || !c.oemdev->bChapterMode) return true;
  WCHAR text[kChapterUnits] = {};
  GetDlgItemTextW(w, ctl::kChapterPages, text, kChapterUnits);
  if (!text[0]) {
    PoolMessageBox(w, 1, 3, 120, MB_ICONWARNING, 0, 0);
    return false;
  }
  const DWORD maxPages = ChapterMaxPages(Desc());
  // The limits are set ahead of NormalizePageRangeText, which takes no page limit among its
  // arguments. The count comes from the model, from 30 to 99.
  PageRange_SetMaxPage(9999);
  PageRange_SetMaxCount(maxPages);
  LPWSTR overlap = nullptr;
  const PageRangeText args{text, kChapterUnits, 0, 0x7FFF, &overlap};
  const int result = NormalizePageRangeText(&args);
  switch (result) {
    case kPageRangeOverlap:
      PoolMessageBoxText(w, 1, 230, 0, MB_ICONWARNING, overlap, nullptr);
      // The parser hands the overlapping part back as a string that is released here, after the
      // message has used it.
      PageRange_Free(overlap);
      return false;
    case kPageRangeAboveMax: PoolMessageBox(w, 1, 231, 0, MB_ICONWARNING, 0, 0); return false;
    case kPageRangeZero:
    case kPageRangeEmptyNumber:
    case kPageRangeBadChar:
    case kPageRangeEmptyItem:
    case kPageRangeSecondHyphen: PoolMessageBox(w, 1, 232, 0, MB_ICONWARNING, 0, 0); return false;
    case kPageRangeTooMany:
      // The limit is passed only when the message text has a place for a number; otherwise 0 goes
      // in.
      PoolMessageBox(w, 1, 234, 0, MB_ICONWARNING, PoolStringHasNumberArg(234) ? LONG(maxPages) : 0, 0);
      return false;
    // The list is in order. Normalising worked in the same buffer, and its result goes back into
    // the edit control, where Validate reads it.
    default:
      PageRange_Free(overlap);
      SetDlgItemTextW(w, ctl::kChapterPages, text);
      return true;
  }
}

// Carries the controls back into the settings when the page is left. The result is the id of the
// first control that is wrong, or 0. Settings stored before that control keep their new values,
// since nothing is rolled back here.
int Validate(PageCtx& c) {
  const HWND w = c.window;
  OEMDEV& d = *c.oemdev;
  if (Present(w, ctl::kNupCheck)) d.bNup = Checked(w, ctl::kNupCheck) ? 1 : 0;
  if (ListReadFails(w, ctl::kNupList)) return ctl::kNupList;
  // The row's id goes into nNup first, as the poster page count and the value for the host both
  // follow from it.
  if (const OptionRecord* row = Present(w, ctl::kNupList) ? OptionCombo_Selected(w, ctl::kNupList) : nullptr) {
    d.nNup = BYTE(RowId(row));
    d.byPosterPages = BYTE(GetPosterPages(&d));
    PushNup(c);
  }
  // A hidden box says nothing about the user's choice, so bLayout then keeps its value.
  if (Present(w, ctl::kConsolidateCheck) && IsWindowVisible(GetDlgItem(w, ctl::kConsolidateCheck))) {
    d.bLayout = Checked(w, ctl::kConsolidateCheck) ? 1 : 0;
    FitScale(c);
  }
  // The layout list needs a selection only while consolidation is on.
  if (d.bLayout && ListReadFails(w, ctl::kConsolidateList)) return ctl::kConsolidateList;
  if (const OptionRecord* row = Present(w, ctl::kConsolidateList) ? OptionCombo_Selected(w, ctl::kConsolidateList) : nullptr)
    d.nLayoutMode = BYTE(RowId(row));
  if (ListReadFails(w, ctl::kDoubleSidesList)) return ctl::kDoubleSidesList;
  if (const OptionRecord* row = Present(w, ctl::kDoubleSidesList) ? OptionCombo_Selected(w, ctl::kDoubleSidesList) : nullptr) {
    // Stored before the next two calls, which pass the value on to the host and fit the zoom to
    // it.
    d.nDuplex = BYTE(RowId(row));
    PushDuplex(c);
    FitScale(c);
  }
  // A booklet needs no binding edge.
  if (!oemval::IsBooklet(d) && ListReadFails(w, ctl::kBindingEdgeList)) return ctl::kBindingEdgeList;
  if (const OptionRecord* row = Present(w, ctl::kBindingEdgeList) ? OptionCombo_Selected(w, ctl::kBindingEdgeList) : nullptr)
    d.nBinding = BYTE(RowId(row));
  const struct {
    int id;
    BYTE OEMDEV::*field;
  } checks[] = {{ctl::kBindingMarginCheck, &OEMDEV::bBinding}, {ctl::kRotate180, &OEMDEV::bRotate180},
                {ctl::kSaveBlankPaper, &OEMDEV::bStopBlankPaper}, {ctl::kChapterCheck, &OEMDEV::bChapterMode},
                {ctl::kImageShiftCheck, &OEMDEV::bImgShift}};
  // The missing controls are skipped. This loop also stores the chapter switch that
  // CheckChapterList reads next.
  for (const auto& check : checks)
    if (Present(w, check.id)) d.*check.field = Checked(w, check.id) ? 1 : 0;
  if (!CheckChapterList(c)) return ctl::kChapterPages;
  if (Present(w, ctl::kChapterPages)) {
    // Read again, as CheckChapterList may have put a normalised text into the control. The buffer
    // starts as zeros, so the copy of the whole field leaves no tail of a longer earlier list
    // behind the terminator.
    WCHAR text[kChapterUnits] = {};
    GetDlgItemTextW(w, ctl::kChapterPages, text, kChapterUnits);
    std::memcpy(d.szChapterPage, text, sizeof d.szChapterPage);
  }
  // Comes last, because the job fields follow from the N-up and double-sided choices stored above.
  DeriveLayoutJobFields(Desc(), GetOSClass(), &d);
  return 0;
}

// ---- pictures ------------------------------------------------------------------------------------------
BOOL DrawRow(const DRAWITEMSTRUCT* item, UINT image, UINT mask, int row, UINT overlay = 0) {
  DrawItemBackground(item, 0);
  const auto* option = reinterpret_cast<const OptionRecord*>(item->itemData);
  // An empty list is drawn with item -1 and has no row to read. The background and the focus frame
  // are still drawn for it.
  if (item->itemID != UINT(-1) && option && item->itemData != ULONG_PTR(CB_ERR)) {
    WCHAR text[96];
    OptionRowText(option, text, 96);
    // The mask of an overlay is the resource after its image, so overlay 779 goes with mask 780.
    // Overlay 0 means none, and then the mask is 0 too.
    DrawBitmapListItemOverlay(item, image, mask, row, text, overlay, overlay ? overlay + 1 : 0);
  }
  if (item->itemState & ODS_FOCUS) DrawItemFocusRect(item, 0);
  return TRUE;
}

// Null stands for an item without a row, either item -1 of an empty list or item data that is
// CB_ERR.
const OptionRecord* ItemRow(const DRAWITEMSTRUCT* item) {
  return item->itemID == UINT(-1) || item->itemData == ULONG_PTR(CB_ERR)
             ? nullptr
             : reinterpret_cast<const OptionRecord*>(item->itemData);
}

// The printed sheet as the double-sided pictures show it: a driver booklet
// turns it unless 2 or 6 pages share a side.
BYTE DoubleSidesSheetOrientation(const OEMDEV& d) {
  const BYTE sheet = GetPrintedSheetOrientation(Desc(), d.nOrientation, &d);
  if (!DriverBooklet(d) || oemval::IsSidewaysNup(oemval::NupCode(d))) return sheet;
  return sheet == 1 ? 2 : 1;
}

BOOL DrawItem(PageCtx& c, const DRAWITEMSTRUCT* item) {
  const OEMDEV& d = *c.oemdev;
  const OptionRecord* row = ItemRow(item);
  // Without a row the id is -1. It still passes through the picture choices below, but DrawRow
  // then paints only the background and the focus frame.
  const LONG id = row ? RowId(row) : -1;
  switch (int(item->CtlID)) {
    case ctl::kNupList:
      return DrawRow(item, 6050, 6051, NupPictureRow(id, d.nOrientation == DMORIENT_PORTRAIT, d.bNup && !ArePosterRowsUnmarked()));
    case ctl::kDoubleSidesList: {
      const bool turned = DoubleSidesSheetOrientation(d) == 2;
      return DrawRow(item, turned ? 449 : 451, turned ? 450 : 452,
                     DoubleSidesPictureRow(id, IsBookletRowUnmarked(), IsBookletNoReductionRowUnmarked()));
    }
    case ctl::kBindingEdgeList: {
      const DeviceDescription* desc = Desc();
      const int sheet = GetPrintedSheetOrientation(desc, d.nOrientation, &d);
      // The automatic edge is drawn as the edge it comes to for this paper and sheet. Only the
      // picture uses the result; the setting stays automatic.
      LONG edge = id;
      if (edge == oemval::kBindAuto && desc)
        edge = GetAutoBindingEdge(desc, ResolveOutPaperId(desc, d.nPaperSize, d.nOutPaperSize), sheet, &d);
      const bool oneSided = d.nDuplex == oemval::kDuplexOneSided;
      return DrawRow(item, oneSided ? 6069 : 6071, oneSided ? 6070 : 6072, BindingPictureRow(edge, sheet),
                     RowHasMark(row) ? 779 : 0);
    }
    case ctl::kConsolidateList: {
      const bool upright = GetPrintedSheetOrientation(Desc(), d.nOrientation, &d) == 1;
      // The layouts have bitmaps of their own, not rows in a shared one, so the row passed on is
      // 0. Only ids 0 and 1 have different pictures for an upright and a turned sheet. An id
      // without a case keeps the starting pair.
      UINT image = 178, mask = 180;
      switch (id) {
        case 0: image = upright ? 965 : 963; mask = image + 1; break;
        case 1: image = upright ? 973 : 967; mask = image + 1; break;
        case 2: image = 969; mask = 970; break;
        case 3: image = 971; mask = 972; break;
        case 4: image = 978; mask = 977; break;
        case 5: image = 975; mask = 976; break;
        default: break;
      }
      return DrawRow(item, image, mask, 0);
    }
    default: return FALSE;
  }
}

// The heights must match those Init sets. 0 stands for a control that is not one of the page's
// picture lists.
UINT ItemHeight(int id) {
  switch (id) {
    case ctl::kNupList:
    case ctl::kConsolidateList:
    case ctl::kDoubleSidesList:
    case ctl::kBindingEdgeList: return kRowHeight;
    default: return 0;
  }
}

// The job fields stay right after OK even when the page is not left first.
void Apply(PageCtx& c) { DeriveLayoutJobFields(Desc(), GetOSClass(), c.oemdev); }

BOOL Help(PageCtx& c) { return TabLayout_ClipTest(c.window, c.page); }

// Ties the functions above to the page skeleton, which calls them through this table. The passes
// run before the fill, so the controls show the settings as the passes left them.
const PageDef kLayout = {
    .dialogId = tpl::kLayout,
    .hookDialogId = tpl::kLayout,
    .chain = HookChain::PaperListFirst,
    .refresh = RefreshOrder::PassesThenFill,
    .activationPasses = kPassesOfActivation,
    .helpContext = 2000,
    .logoCode = kLogoLayoutFinishing,
    .destroyResult = 1,
    .dispTable = "Property_2",
    .controls = kLayoutControls,
    .commonRows = CommonRows::Strip,
    .init = Init,
    .correct = nullptr,  // no correction before the fill
    .fill = Fill,
    .update = Update,
    .validate = Validate,
    .apply = Apply,
    .command = Command,
    .drawItem = DrawItem,
    .measureItem = ItemHeight,
    .notify = nullptr,   // no notifications of its own
    .prepare = nullptr,  // nothing before the first constraint test
    .help = Help,
};

bool RowMarked(int controlId, const OptionRecord* fallback, const char* keyword) {
  const OptionRecord* row = FindRowByKeyword(MarkedList(controlId, fallback), keyword);
  return RowHasMark(row);
}

}  // namespace

const PageDef& LayoutPageDef() { return kLayout; }

// The function-level try covers the whole body, so no C++ exception travels through the window
// procedure into the host. FALSE then tells the dialog manager that the message was not processed.
VLM_EXPORT INT_PTR Prc_DocPaper2Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  return RunPageProc(kLayout, window, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}

void TabLayout_UpdateControls(HWND window, const PROPSHEETPAGEW*) {
  // Without a page context for the window nothing is done.
  if (std::optional<PageCtx> c = PageKit_Context(kLayout, window)) PageKit_Update(*c);
}

void TabLayout_MyTabUpdateControls(HWND window, const PROPSHEETPAGEW* page) { TabLayout_UpdateControls(window, page); }

BOOL TabLayout_ClipTest(HWND window, const PROPSHEETPAGEW* page) {
  static constexpr int kStatics[] = {ctl::kFavoritesLabel, ctl::kChapterExample, ctl::kDoubleSidesLabel,
                                     ctl::kBindingEdgeLabel};
  static constexpr int kButtons[] = {ctl::kFavoritesSave,       ctl::kFavoritesEdit,     ctl::kNupStyleButton,
                                     ctl::kBookletButton,       ctl::kBindingMarginButton, ctl::kImageShiftButton,
                                     ctl::kPrintPositionButton, ctl::kDefaultButton,    ctl::kPreviewViewButton,
                                     ctl::kPrinterInfoButton};
  static constexpr int kChecks[] = {ctl::kNupCheck,     ctl::kConsolidateCheck,   ctl::kRotate180, ctl::kSaveBlankPaper,
                                    ctl::kChapterCheck, ctl::kBindingMarginCheck, ctl::kImageShiftCheck};
  static constexpr ClipTestCombo kCombos[] = {
      {ctl::kFavoritesCombo, u"EasySet Combo", ClipComboRoom::EvenBasePlus34},
      {ctl::kNupList, u"Nup Combo", ClipComboRoom::BasePlus32},
      {ctl::kConsolidateList, u"Combination Combo", ClipComboRoom::BasePlus32},
      {ctl::kDoubleSidesList, u"DoubleSides Combo", ClipComboRoom::BasePlus32},
      {ctl::kBindingEdgeList, u"BindingEdge Combo", ClipComboRoom::BasePlus32}};
  return ClipTest_RunPage(window, Sheet_GetPrinter(page), {u"Layout Tab", kStatics, kButtons, kChecks, kCombos});
}

// One marked poster size is enough for FALSE, and a size the list lacks counts as unmarked.
// DrawItem uses the answer to choose the N-up pictures while N-up is on.
BOOL ArePosterRowsUnmarked() {
  const LocalizedTable* nup = FindLocalizedTable("Nup");
  const OptionRecord* fallback = nup ? reinterpret_cast<const OptionRecord*>(nup->rows) : nullptr;
  for (const char* keyword : {"2x2", "3x3", "4x4"})
    if (RowMarked(ctl::kNupList, fallback, keyword)) return FALSE;
  return TRUE;
}

BOOL IsBookletRowUnmarked() {
  return !RowMarked(ctl::kDoubleSidesList, Desc() ? Desc()->DoubleSidesList : nullptr, "Booklet");
}

BOOL IsBookletNoReductionRowUnmarked() {
  return !RowMarked(ctl::kDoubleSidesList, Desc() ? Desc()->DoubleSidesList : nullptr, "Booklet_Noreduction");
}

// Starts from the values of a plain job, so nothing of an earlier choice survives, and lets the
// cases below override them. The order counts: the booklet replaces the N-up border, and the
// poster comes last and replaces both.
void DeriveLayoutJobFields(const DeviceDescription* desc, LONG osClass, OEMDEV* d) {
  if (!d) return;
  const bool poster = oemval::IsPosterCode(d->nNup);
  d->bNupBorder = 0;
  d->byNupPages = 1;
  d->byBookletOrder = 1;
  d->bPosterBorder = 0;
  // Any nonzero choice becomes 1, because 2 is used below for posters.
  if (d->bNup && !poster) d->bNupBorder = d->bNupBorder_ui ? 1 : 0;
  if (osClass >= 1) {
    // For example, a driver booklet with nBookletOrder 2 and its border on gives byBookletOrder 2,
    // byNupPages 0 and bNupBorder 1, whatever border was chosen for N-up. With OS class 0 this
    // step is passed over and the plain values stand.
    if (oemval::IsDriverBooklet(desc, *d)) {
      d->byBookletOrder = d->nBookletOrder;
      d->byNupPages = 0;
      d->bNupBorder = d->bBookletBorder ? 1 : 0;
    } else {
      d->byNupPages = 1;
      d->byBookletOrder = 1;
    }
  }
  // A poster with its margin line on gives bPosterBorder 1 and bNupBorder 2; with the line off
  // both are 0.
  if (d->bNup && poster) {
    d->bPosterBorder = d->nPosterMarginLine ? 1 : 0;
    d->bNupBorder = d->nPosterMarginLine ? 2 : 0;
  }
}

BOOL CutChapterTextToAnsi(LPWSTR text, int capacity) {
  if (!text || capacity <= 0) return FALSE;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The byte count includes the terminator. A failed conversion gives 0 and so also ends here,
  // with the text untouched.
  if (bytes - 1 < kChapterAnsiBytes) return FALSE;
  std::vector<char> ansi(size_t(bytes) + 1, 0);
  WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), bytes, nullptr, nullptr);
  // Lead bytes are only known walking from the start.
  int at = 0;
  while (at < kChapterAnsiBytes - 1) at += IsDBCSLeadByte(BYTE(ansi[size_t(at)])) ? 2 : 1;
  // Were the limit 10, the walk would end at 9, or at 10 if a two-byte character begins at byte 8.
  // In the first case 9 bytes are kept. In the second the cut falls at 8, so the character goes as
  // a whole and no lone lead byte remains.
  const int cut = at > kChapterAnsiBytes - 1 ? kChapterAnsiBytes - 2 : kChapterAnsiBytes - 1;
  ansi[size_t(cut)] = 0;
  const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), -1, text, capacity);
  // If the conversion back fails, the text becomes empty and does not stay half converted. The
  // last unit is ended in either case.
  if (units <= 0) text[0] = 0;
  text[capacity - 1] = 0;
  return TRUE;
}

// Allows five characters for a chapter page, but never fewer than 160 in all. 31 pages would give
// 155 and so get 160, 40 pages give 200, and 99 give 495, which still fits the 512 units of the
// setting. A count outside 31 to 99, or no description, gives 160.
int ChapterEditLimit(const DeviceDescription* desc) {
  const LONG pages = desc ? desc->ChapterMaxCnt : 0;
  return pages >= 31 && pages <= 99 && pages * 5 >= 160 ? int(pages * 5) : 160;
}

// Accepts the same counts as ChapterEditLimit, so the two ranges must change together. A model
// with 31 to 99 pages keeps its count; 20, 100 or a missing description gives 30.
DWORD ChapterMaxPages(const DeviceDescription* desc) {
  const LONG pages = desc ? desc->ChapterMaxCnt : 0;
  return pages >= 31 && pages <= 99 ? DWORD(pages) : 30;
}

// A booklet row that the rules have marked gets picture row 3 in place of 2. The two booklet kinds
// look at their own marks, so one can be shown as marked while the other is not. An unknown id
// gets row 0.
int DoubleSidesPictureRow(LONG id, bool bookletUnmarked, bool noReductionUnmarked) {
  switch (id) {
    case 1: return 0;
    case 2: return 1;
    case 3: return bookletUnmarked ? 2 : 3;
    case 4: return noReductionUnmarked ? 2 : 3;
    default: return 0;
  }
}

int BindingPictureRow(LONG edge, int sheetOrientation) {
  // The edges 0 to 7 do not lie in the bitmap in the order of their ids: edge 2 is picture row 4,
  // and edge 6 is picture row 2.
  static const int kPositions[8] = {0, 1, 4, 5, 6, 7, 2, 3};
  if (edge >= 0 && edge <= 7) return kPositions[edge];
  const bool upright = sheetOrientation == 1;
  // These edges are relative to the sheet, so the orientation picks the picture: edge 15 is row 0
  // on an upright sheet and row 6 on a turned one. DrawItem replaces the automatic edge before it
  // calls, when it has a description; an id without a case gets row 0.
  switch (edge) {
    case 15: return upright ? 0 : 6;
    case 16: return upright ? 1 : 7;
    case 17: return upright ? 2 : 4;
    default: return 0;
  }
}
