// The Cover Page page procedure: its set-up, fill, control states, changes
// with the cover tray rules, Default and owner-drawn items, on the page
// skeleton. The page has no validation: the sheet may always leave it.
#include "pages/cover/cover_page.h"

#include <dialog_ids.h>

#include "model/device_description.h"
#include "model/oemdev_model.h"
#include "model/option_lists.h"
#include "records/sheet_context.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/pagekit/page_proc.h"
#include "sheetui/preview/preview.h"
#include "state/state.h"
#include "stores/easyset/tab_strip.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/hostquery/host_queries.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/numtext/numtext.h"
#include "uikit/cliptest/cliptest.h"
#include "uikit/uictl/uictl.h"
#include "records/oemdev_values.h"
#include "exports/export_guard.h"

namespace {

// Offset 0 and the size of the whole record, so one Keep in OnDefault covers any setting that
// Default or the rules after it may alter. The size is cast to a WORD, so the record has to stay
// below 65536 bytes.
constexpr FieldRef kWholeSettings{0, WORD(sizeof(OEMDEV))};

// May be null. The model tests below then answer false, so a missing description reads as a model
// without the feature.
const DeviceDescription* Desc() { return GetDeviceDescription(); }
bool Present(HWND w, int id) { return PageKit_Present(w, id); }
bool Checked(HWND w, int id) { return PageKit_Checked(w, id); }
bool Ohp() { return Desc() && Desc()->OHP_Interleave; }
bool OhpModes() { return Desc() && Desc()->OHP_Interleave_op; }
bool DriverFront() { return Desc() && Desc()->FCoverPrint; }
bool DriverBack() { return Desc() && Desc()->BCoverPrint; }
// The driver makes the booklet and both covers: the back cover comes from
// the front cover's tray.
bool DriverBookletCovers() { return oemval::DriverMakesBooklets(Desc()) && DriverFront() && DriverBack(); }

// Looks the control up in the page's own map, so Select and the change handlers use the same field
// and width. An id without a row yields kNoField.
FieldRef FieldOf(int control) {
  const PageControl* row = FindPageControl(CoverPageDef(), control);
  return row ? row->field : kNoField;
}

// A plug-in host prints its own document: the covers and the separator
// the driver would have to print within it are not offered there.
bool KeepInPlugin(const OptionRecord* row, const void* ids) {
  // The list ends at its first 0, so a row with id 0 can never be filtered out. With {2, 3, 0},
  // row 3 is dropped on the second step and row 1 is kept.
  for (const LONG* id = static_cast<const LONG*>(ids); *id; ++id)
    if (row->id == *id) return false;
  return true;
}
constexpr LONG kPrintedCovers[] = {2, 3, 0};
constexpr LONG kHeaderEachJob[] = {1, 0};

// The pluginOut ids are left out just when the page does not belong to a property sheet; a null
// list keeps the full set of rows in either host.
void FillMode(PageCtx& c, int combo, const OptionRecord* list, const LONG* pluginOut) {
  const bool plugin = !Sheet_IsPropSheetData(c.page);
  PageKit_FillOptionCombo(c.window, combo, list, plugin && pluginOut ? KeepInPlugin : nullptr, pluginOut);
  if (Present(c.window, combo)) {
    // Index -1 sets the height of the closed combo's selection field and index 0 that of the list
    // rows. Both match the 32 that ItemHeight reports for the mode combos.
    SendMessageW(GetDlgItem(c.window, combo), CB_SETITEMHEIGHT, WPARAM(-1), 32);
    SendMessageW(GetDlgItem(c.window, combo), CB_SETITEMHEIGHT, 0, 32);
  }
}

// Selects by the id stored in the settings, not by position, so the combo has to be filled first.
void Select(PageCtx& c, int combo) {
  if (Present(c.window, combo)) PageKit_SelectId(c.window, combo, PageKit_ReadField(*c.oemdev, FieldOf(combo)));
}

// ---- the page's description -------------------------------------------------------------------------
void Init(PageCtx& c) {
  const HWND w = c.window;
  // Interleaving without a choice of modes: the tray takes the mode's place.
  if (Ohp() && !OhpModes() && !MyTab_IsHosted(c.page) && Present(w, ctl::kOhpMode)) {
    RECT mode{};
    GetWindowRect(GetDlgItem(w, ctl::kOhpMode), &mode);
    // Starts at the largest LONG so that the first control measured replaces it. The loop leaves
    // the smallest distance below the mode combo: with the mode at 200 and tops of 236, 240 and
    // 238, the shift is 36 and the three land at 200, 204 and 202, keeping their offsets to each
    // other.
    LONG shift = 0x7FFFFFFF;
    RECT places[3]{};
    const int moved[3] = {ctl::kOhpTrayIcon, ctl::kOhpTrayLabel, ctl::kOhpTray};
    for (int i = 0; i < 3; ++i) {
      GetWindowRect(GetDlgItem(w, moved[i]), &places[i]);
      if (places[i].top - mode.top < shift) shift = places[i].top - mode.top;
    }
    // A second pass, because the shift is known only after all three have been measured.
    for (int i = 0; i < 3; ++i) {
      // GetWindowRect gives screen coordinates while MoveWindow takes the parent's client
      // coordinates for a child. The rectangle is mapped as two points; the shift is a difference
      // of heights and needs no mapping.
      MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&places[i]), 2);
      MoveWindow(GetDlgItem(w, moved[i]), places[i].left, places[i].top - shift, places[i].right - places[i].left,
                 places[i].bottom - places[i].top, FALSE);
    }
  }
  // A 32-bit application printing through the 64-bit spooler's helper on an
  // old system cannot take the driver's separator pages.
  if (Sheet_IsPropSheetData(c.page) && !IsVistaOrLater() && IsHostSplwow64()) EnableDlgItem(w, ctl::kSeparator, FALSE);
}

// Fills the lists first and selects afterwards, since a selection needs its rows. OnDefault calls
// it again, so it must give the right result on a page that is already filled.
void Fill(PageCtx& c) {
  const HWND w = c.window;
  OEMDEV& d = *c.oemdev;
  const DeviceDescription* desc = Desc();
  if (!desc) return;
  // The driver's own cover printing decides the list. The filter goes with the first list alone;
  // the ".2" list is shown whole even in a plug-in host.
  FillMode(c, ctl::kFrontCoverMode, FindOptionRows(DriverFront() ? "FrontCover" : "FrontCover.2"),
           DriverFront() ? kPrintedCovers : nullptr);
  FillMode(c, ctl::kBackCoverMode, FindOptionRows(DriverBack() ? "BackCover" : "BackCover.2"),
           DriverBack() ? kPrintedCovers : nullptr);
  FillMode(c, ctl::kSeparatorMode, FindOptionRows("SeparatePage"), kHeaderEachJob);
  PageKit_FillOptionCombo(w, ctl::kFrontCoverTray, desc->FCoverTrayList);
  PageKit_FillOptionCombo(w, ctl::kBackCoverTray, desc->BCoverTrayList);
  PageKit_FillOptionCombo(w, ctl::kSeparatorTray, desc->SeparatePageTrayList);
  if (Ohp()) {
    FillMode(c, ctl::kOhpMode, desc->OHPInterleaveList, nullptr);
    PageKit_FillOptionCombo(w, ctl::kOhpTray, desc->OHPIntTrayList);
    if (!Sheet_IsPropSheetData(c.page)) {
      // Enabled afresh on each fill, so a state left from an earlier fill with uncollated copies
      // does not linger.
      EnableDlgItem(w, ctl::kOhpMode, TRUE);
      // Uncollated copies cannot interleave: the page turns it off and says so.
      if (d.nCopies > 1 && !d.bCollate) {
        // Tested first so that a repeated fill reports no second change. With 3 uncollated copies
        // and bOHP 1, the field becomes 0 here and the check box below is set from that 0.
        if (d.bOHP) {
          d.bOHP = 0;
          NotifySettingChanged(w, c.page);
          EasySet_MarkChanged(w, c.oemdev);
        }
        EnableDlgItem(w, ctl::kOhpMode, FALSE);
      }
    }
  }
  // From here on the controls take their state from the record, after any change to bOHP above.
  PageKit_SetCheck(w, ctl::kFrontCover, d.bFrontCover != 0);
  Select(c, ctl::kFrontCoverMode);
  Select(c, ctl::kFrontCoverTray);
  PageKit_SetCheck(w, ctl::kBackCover, d.bBackCover != 0);
  Select(c, ctl::kBackCoverMode);
  Select(c, ctl::kBackCoverTray);
  PageKit_SetCheck(w, ctl::kSeparator, d.CoverPrinter.bSeparator != 0);
  Select(c, ctl::kSeparatorMode);
  Select(c, ctl::kSeparatorTray);
  if (Ohp()) {
    PageKit_SetCheck(w, ctl::kOhpInterleave, d.bOHP != 0);
    Select(c, ctl::kOhpMode);
    Select(c, ctl::kOhpTray);
  }
}

// Works from the check marks in the window, not from the record, so Fill must have set them
// before.
void Update(PageCtx& c) {
  const HWND w = c.window;
  const DeviceDescription* desc = Desc();
  const bool front = Checked(w, ctl::kFrontCover);
  for (int id : {ctl::kFrontCoverMode, ctl::kFrontCoverTray, ctl::kFrontCoverTrayLabel}) EnableDlgItem(w, id, front);
  // A back cover box that is checked but disabled counts as off, so its mode, tray and label are
  // disabled with it.
  const bool back = Checked(w, ctl::kBackCover) && IsWindowEnabled(GetDlgItem(w, ctl::kBackCover));
  for (int id : {ctl::kBackCoverMode, ctl::kBackCoverTray, ctl::kBackCoverTrayLabel}) EnableDlgItem(w, id, back);
  // Must follow the loop above, which has just enabled these two. The back cover's mode stays open
  // to choice; its tray follows the front cover's.
  if (DriverBookletCovers() && oemval::IsBooklet(*c.oemdev) && front && back)
    for (int id : {ctl::kBackCoverTrayLabel, ctl::kBackCoverTray}) EnableDlgItem(w, id, FALSE);
  const bool separator = Checked(w, ctl::kSeparator);
  for (int id : {ctl::kSeparatorMode, ctl::kSeparatorTray, ctl::kSeparatorTrayLabel}) EnableDlgItem(w, id, separator);
  // Decided before the check mark is read for the rows below. Models without OHPPrint keep
  // whatever state the box already has.
  if (desc && desc->OHPPrint) EnableDlgItem(w, ctl::kOhpInterleave, GetOhpInterleaveAllowed() != 0);
  const bool ohp = Checked(w, ctl::kOhpInterleave);
  if (OhpModes()) EnableDlgItem(w, ctl::kOhpMode, ohp);
  for (int id : {ctl::kOhpTrayLabel, ctl::kOhpTray}) EnableDlgItem(w, id, ohp);
  UpdatePrinterInfoButton(w, c.page);
}

// ---- change handlers -----------------------------------------------------------------------------------
void CopyFrontTrayToBack(PageCtx& c) {
  // Changes the record and then the combo, so both show the same tray. Callers hand nBackCoverTray
  // to Keep before they get here.
  c.oemdev->nBackCoverTray = c.oemdev->nFrontCoverTray;
  Select(c, ctl::kBackCoverTray);
}

void RepaintItem(HWND w, int id) { InvalidateWindow(GetDlgItem(w, id)); }

INT_PTR OnCheck(PageCtx& c, int id) {
  OEMDEV& d = *c.oemdev;
  const FieldRef field = FieldOf(id);
  PageChange change(c, id);
  // Both fields are named before the first write, because a front cover change may go on to
  // overwrite the back cover's tray.
  change.Keep(field).Keep(OEMDEV_FIELD(nBackCoverTray));
  PageKit_WriteField(d, field, Checked(c.window, id) ? 1 : 0);
  change.Test();
  // Runs after Test and looks at the record again, so a refused change, or a front cover that
  // ended up off, leaves the back tray alone. Unlike the tray combo's rule, this one also needs
  // DriverBookletCovers.
  if (id == ctl::kFrontCover && !change.Refused() && DriverBookletCovers() && oemval::IsBooklet(d) && d.bFrontCover)
    CopyFrontTrayToBack(c);
  change.Finish();
  // The mode combos are drawn by this page, so the one beside the changed box is repainted. The
  // default case is the interleave box, the one check box of the map not named here.
  switch (id) {
    case ctl::kFrontCover: RepaintItem(c.window, ctl::kFrontCoverMode); break;
    case ctl::kBackCover: RepaintItem(c.window, ctl::kBackCoverMode); break;
    case ctl::kSeparator: RepaintItem(c.window, ctl::kSeparatorMode); break;
    default:
      if (OhpModes()) RepaintItem(c.window, ctl::kOhpMode);
      break;
  }
  return 1;
}

// A mode or tray combo without a selection leaves its field as it is.
INT_PTR OnCombo(PageCtx& c, int id) {
  const OptionRecord* row = PageKit_SelectedRow(c.window, id);
  if (!row) return 1;
  OEMDEV& d = *c.oemdev;
  PageChange change(c, id);
  change.Keep(FieldOf(id)).Keep(OEMDEV_FIELD(nBackCoverTray));
  // Taken before the write and compared after Test. In a booklet, going from tray 3 to 4 sets the
  // back cover to 4; picking 3 again leaves a back cover tray of 5 as it was.
  const SHORT oldFront = d.nFrontCoverTray;
  PageKit_WriteField(d, FieldOf(id), row->id);
  change.Test();
  // A booklet's back cover is fed from the front cover's tray on every model.
  if (id == ctl::kFrontCoverTray && !change.Refused() && d.nFrontCoverTray != oldFront && oemval::IsBooklet(d))
    CopyFrontTrayToBack(c);
  change.Finish();
  return 1;
}

// Default 1032: the default settings of every field the page shows.
INT_PTR OnDefault(PageCtx& c) {
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page);
  if (!defaults) return 1;
  OEMDEV& d = *c.oemdev;
  const HWND w = c.window;
  FocusDlgItem(w, ctl::kDefaultButton);
  PageChange change(c, ctl::kDefaultButton);
  change.Keep(kWholeSettings);
  static constexpr int kOrder[] = {ctl::kFrontCover,    ctl::kFrontCoverMode, ctl::kFrontCoverTray, ctl::kBackCover,
                                   ctl::kBackCoverMode, ctl::kBackCoverTray,  ctl::kSeparator,      ctl::kSeparatorMode,
                                   ctl::kSeparatorTray, ctl::kOhpInterleave,  ctl::kOhpMode,        ctl::kOhpTray};
  // Controls that are not on the page are passed over, so a model without the interleave group
  // keeps its stored values instead of taking defaults the user cannot see.
  for (int id : kOrder) {
    const FieldRef f = FieldOf(id);
    if (Present(w, id)) PageKit_WriteField(d, f, PageKit_ReadField(*defaults, f));
  }
  // Read once, before the constraints and Fill can alter the record further; the same answer
  // decides both the constraint run and the result flags.
  const bool changed = change.Changed();
  if (changed) DoConstraints(0, w, c.tooltip, 0, -1, 0);
  // Comes after the constraints so that the lists and check marks show what the rules left, and
  // runs even when nothing changed.
  Fill(c);
  change.Finish();
  if (changed) MyTab_SetResultFlags(w, c.page, 1);
  return 1;
}

// Routes by notification code and then by the kind given in the map; 0 means not handled here.
// CBN_SELENDOK arrives when the user accepts a row, so browsing an open list and cancelling writes
// nothing. A combo row whose field has no size is left alone.
INT_PTR Command(PageCtx& c, int id, WORD code) {
  const PageControl* row = FindPageControl(c.def, id);
  if (code == CBN_SELENDOK) return row && row->kind == ControlKind::Combo && row->field.size ? OnCombo(c, id) : 0;
  if (code != BN_CLICKED) return 0;
  switch (id) {
    case ctl::kDefaultButton: return OnDefault(c);
    case ctl::kFavoritesSave:
    case ctl::kFavoritesEdit: PageKit_Update(c); return 1;
    default: return row && row->kind == ControlKind::Check ? OnCheck(c, id) : 0;
  }
}

// ---- pictures ----------------------------------------------------------------------------------------
struct ModePictures {
  // Having an entry in the table also makes ItemHeight report 32 for the combo.
  int combo;
  UINT image, mask;
  bool marks;  // a row the rules ruled out carries the overlay
};
// DrawItem and ItemHeight both search this table. A combo added here also needs a case in
// CoverModePictureRow, which otherwise gives picture row 0.
constexpr ModePictures kModePictures[] = {
    {ctl::kFrontCoverMode, 178, 180, true},
    {ctl::kBackCoverMode, 181, 182, true},
    {ctl::kOhpMode, 183, 184, false},
    {ctl::kSeparatorMode, 185, 186, false},
};

BOOL DrawItem(PageCtx& c, const DRAWITEMSTRUCT* item) {
  const int id = int(item->CtlID);
  switch (id) {
    case ctl::kFrontCoverTray:
    case ctl::kBackCoverTray:
    case ctl::kOhpTray: DrawMarkedListItem(c.window, item); return TRUE;
    case ctl::kSeparatorTray: DrawMarkedListItem(c.window, item, true); return TRUE;
    default: break;
  }
  for (const ModePictures& p : kModePictures) {
    if (p.combo != id) continue;
    // Each mode row carries a pointer to its option record as item data, so the record has to
    // outlive the filled list.
    const auto* row = reinterpret_cast<const OptionRecord*>(item->itemData);
    // Windows sends item -1 for a combo with nothing selected. That case, and an item without a
    // record, skips the drawing and may get just the focus rectangle.
    if (item->itemID != UINT(-1) && row && item->itemData != ULONG_PTR(CB_ERR)) {
      DrawItemBackground(item, 0);
      WCHAR text[96];
      OptionRowText(row, text, 96);
      // A front or back cover row with iconShown set gets overlay 779 with mask 780; otherwise
      // both are 0. The interleave and separator rows pass 0 whatever their iconShown says.
      const bool marked = p.marks && row->iconShown;
      DrawBitmapListItemOverlay(item, p.image, p.mask, CoverModePictureRow(id, row->id), text, marked ? 779 : 0,
                                marked ? 780 : 0);
    }
    // The separator combo gets its rectangle on a focus change alone; a full redraw while it has
    // the focus adds none. The other three also get it on any redraw with the focus.
    const bool focusOnChange = id == ctl::kSeparatorMode;
    if ((item->itemAction & ODA_FOCUS) || (!focusOnChange && (item->itemState & ODS_FOCUS))) DrawItemFocusRect(item, 0);
    return TRUE;
  }
  return FALSE;
}

// Tray rows are 16 high, half a picture row. An id that is not one of the page's own combos gives
// 0.
UINT ItemHeight(int id) {
  for (const ModePictures& p : kModePictures)
    if (p.combo == id) return 32;
  switch (id) {
    case ctl::kFrontCoverTray:
    case ctl::kBackCoverTray:
    case ctl::kSeparatorTray:
    case ctl::kOhpTray: return 16;
    default: return 0;
  }
}

BOOL Help(PageCtx& c) { return TabCover_ClipTest(c.window, c.page); }

// The page skeleton reaches the functions above through these pointers; a null entry marks a step
// this page does not have. The initialisers must stay in the order in which PageDef declares its
// members.
const PageDef kCover = {
    .dialogId = tpl::kCover,
    .hookDialogId = tpl::kCover,
    .chain = HookChain::PreviewFirst,
    .refresh = RefreshOrder::HintsThenFill,
    .activationPasses = kPassFixNup | kPassFixBooklet,
    .helpContext = 3000,
    .logoCode = kLogoCoverPage,
    .destroyResult = 1,
    .dispTable = "Property_3",
    .controls = kCoverControls,
    .commonRows = CommonRows::Strip,
    .init = Init,
    .correct = nullptr,   // no correction before the fill
    .fill = Fill,
    .update = Update,
    .validate = nullptr,  // nothing keeps the sheet on this page
    .apply = nullptr,     // nothing to apply beyond the plug-in host's callback
    .command = Command,
    .drawItem = DrawItem,
    .measureItem = ItemHeight,
    .activationReport = PassReport::Each,
    .help = Help,
};

}  // namespace

// Lets FieldOf, which stands before the definition of kCover, reach the control map.
const PageDef& CoverPageDef() { return kCover; }

// Controls are grouped by kind, since each kind is measured in its own way, and each combo also
// names the room its text has. The interleave controls are listed whatever the model, and a
// control added to the page needs an entry here to be tested.
BOOL TabCover_ClipTest(HWND window, const PROPSHEETPAGEW* page) {
  static constexpr int kStatics[] = {ctl::kFavoritesLabel, ctl::kFrontCoverTrayLabel, ctl::kBackCoverTrayLabel,
                                     ctl::kSeparatorTrayLabel, ctl::kOhpTrayLabel};
  static constexpr int kButtons[] = {ctl::kFavoritesSave, ctl::kFavoritesEdit, ctl::kDefaultButton,
                                     ctl::kPreviewViewButton, ctl::kPrinterInfoButton};
  static constexpr int kChecks[] = {ctl::kFrontCover, ctl::kBackCover, ctl::kSeparator, ctl::kOhpInterleave};
  static constexpr ClipTestCombo kCombos[] = {
      {ctl::kFavoritesCombo, u"EasySet Combo", ClipComboRoom::EvenBasePlus34},
      {ctl::kFrontCoverMode, u"FrontCover Combo", ClipComboRoom::BasePlus32},
      {ctl::kBackCoverMode, u"BackCover Combo", ClipComboRoom::BasePlus32},
      {ctl::kSeparatorMode, u"SeparatePage Combo", ClipComboRoom::BasePlus32},
      {ctl::kOhpMode, u"OHP_Interleave Combo", ClipComboRoom::BasePlus32},
      {ctl::kFrontCoverTray, u"FCoverTray Combo", ClipComboRoom::Fixed20},
      {ctl::kBackCoverTray, u"BCoverTray Combo", ClipComboRoom::Fixed20},
      {ctl::kSeparatorTray, u"SeparatePageTray Combo", ClipComboRoom::Fixed20},
      {ctl::kOhpTray, u"OHPIntTray Combo", ClipComboRoom::Fixed20}};
  return ClipTest_RunPage(window, Sheet_GetPrinter(page), {u"Cover Page Tab", kStatics, kButtons, kChecks, kCombos});
}

// Turns an option id into a row of the combo's picture strip, which is not in id order. For the
// covers, ids 1 and 4 share row 1, while 5 gives row 2, 2 gives row 3 and 3 gives row 4. Unknown
// ids and combos give row 0.
int CoverModePictureRow(int combo, LONG id) {
  switch (combo) {
    case ctl::kFrontCoverMode:
    case ctl::kBackCoverMode:
      switch (id) {
        case 1:
        case 4: return 1;
        case 2: return 3;
        case 3: return 4;
        case 5: return 2;
        default: return 0;
      }
    case ctl::kOhpMode: return id == 1 || id == 2 ? int(id) : 0;
    // Separator id 3 takes row 4, so row 3 is never asked for.
    case ctl::kSeparatorMode: return id == 1 ? 1 : id == 2 ? 2 : id == 3 ? 4 : 0;
    default: return 0;
  }
}

// The function-level try covers the whole body, so a C++ exception ends here and does not unwind
// into the Windows dialog code that called the procedure.
VLM_EXPORT INT_PTR Prc_DocCoverPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  return RunPageProc(kCover, window, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}

// Lets code outside the page refresh its control states. A window for which no page context is
// found is left untouched.
void TabCover_UpdateControls(HWND window, const PROPSHEETPAGEW*) {
  if (std::optional<PageCtx> c = PageKit_Context(kCover, window)) PageKit_Update(*c);
}
