// The copy-protect editors as popups: the one-page editor the driver draws
// for, the tabbed editor's two pages (one control table serves all three
// forms) and the tabbed editor itself.
#include "dialogs/copyprotect/copy_protect_editors.h"

#include "dialogs/copyprotect/copy_protect_form.h"
#include "dialogs/launch/launch.h"
#include "sheetui/copyprotect/copy_protect.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/stampedit/popup_edit.h"
#include "sheetui/stampedit/stamp_lists.h"
#include "stores/dispstr/dispstr.h"
#include "stores/inputrules/inputrules.h"
#include "stores/sheet/sheet.h"

namespace cpedit {

// Runs the copy-protect editors as popups: window procedures at the end hand each message to
// RunPopupProc with a definition table, which names the handlers in the middle. One command table
// serves the one-page editor and both tab pages, so a handler asks FormOf which parts and enabling
// rules its window has. User changes go through PopupEdit_Change, and a refused change is undone
// by showing the stored setting again. After each handled notice the enables are worked out anew
// from the settings. The tabbed editor itself holds no settings controls; it forwards buttons to
// the page on show.
const DeviceDescription& Model() {
  static const DeviceDescription kNone{};
  const DeviceDescription* d = GetDeviceDescription();
  return d ? *d : kNone;
}

// May be null, so callers test the result before they use it.
UIWorkArea* Work(HWND dialog) { return Sheet_GetWorkArea(PopupEdit_Page(dialog)); }

// The second form of the composite page, for models whose copy protect
// dialog is of the second type: no share or job number, and the
// pattern and stamp lists are not the editor's to set.
bool SecondType() {
  const DeviceDescription& m = Model();
  // Both conditions count: a model of type 2 that also has CopyProtectDriverDlg set still gets the
  // first form.
  return m.CopyProtect_DlgType == 2 && !m.CopyProtectDriverDlg;
}
// The template id doubles as the rule set for the enables, so the two composite forms share their
// part but not their rules.
EditorForm CompositePageForm() {
  return {SecondType() ? tpl::kCopyProtectComposite2 : tpl::kCopyProtectComposite, kCompositePart};
}

}  // namespace cpedit

namespace {

using namespace cpedit;

constexpr BYTE kOwnerCopyProtect = 1;

const HelpIdPair HelpIdPairs[] = {
    {ctl::kCPStringCheck, kDriverEditorHelp}, {ctl::kCopyProtectString, kDriverEditorHelp},
    {ctl::kCPFreeText, kDriverEditorHelp},    {ctl::kCPFontList, kDriverEditorHelp},
    {ctl::kCPDateCheck, kDriverEditorHelp},   {ctl::kCPShareCheck, kDriverEditorHelp},
    {ctl::kCPMethodPattern, kDriverEditorHelp}, {0, 0}};

const HelpIdPair kTabbedHelpPairs[] = {{ctl::kCPStringCheck, kTabbedEditorHelp},
                                       {ctl::kCopyProtectString, kTabbedEditorHelp},
                                       {ctl::kCPDateCheck, kTabbedEditorHelp},
                                       {ctl::kCPShareCheck, kTabbedEditorHelp},
                                       {ctl::kCPMethodPattern, kTabbedEditorHelp},
                                       {ctl::kCopyProtectPattern, kTabbedEditorHelp},
                                       {0, 0}};

// ---- the one-page editor and the tabbed editor's pages: one control table ----------------------

// The form of the window by its template.
EditorForm FormOf(const PopupCtx& c) {
  // The template id is all that tells the windows apart. An id that is neither the one-page editor
  // nor the item page is taken for a composite page and keeps its own id as its rules, which
  // covers both composite templates.
  const WORD id = c.def->dialogId;
  if (id == kDriverEditor) return kDriverForm;
  if (id == kItemPageForm.rules) return kItemPageForm;
  return {id, kCompositePart};
}

// Every notice of a control the form handles ends with the enables following
// the settings; the handlers act on the notices they answer.
template <void (*Run)(const PopupCtx&, int, WORD)>
void ThenUpdate(const PopupCtx& c, int id, WORD code) {
  Run(c, id, code);
  Update(c.dialog, FormOf(c).rules);
}

void OnItem(const PopupCtx& c, int id, WORD) {
  for (const PrintItem& item : kItems)
    if (id == item.check) ItemClicked(c.dialog, item);
}

void OnString(const PopupCtx& c, int, WORD code) {
  // Acts on the confirmed choice only; moving through the open list or cancelling it changes
  // nothing.
  if (code == CBN_SELENDOK) StringChosen(c.dialog, FormOf(c).rules);
}

// As the watermark text of the same rule: counted as the rule counts.
void OnFreeText(const PopupCtx& c, int id, WORD code) {
  if (code == EN_CHANGE) CorrectFieldText(c.dialog, c.page, id, FALSE, 0, 0, kFreeTextUnits - 1);
}

struct ListField {
  int list;
  FieldRef field;
};
// Pairs a list with the setting that stores its chosen id. A list needs a row here as well as in
// kFormCommands, otherwise OnList finds no match and the choice is dropped.
const ListField kListFields[] = {{ctl::kCPTextSizeList, OEMDEV_FIELD(nPatternSize)},
                                 {ctl::kCPTextAngleList, OEMDEV_FIELD(nAngle)},
                                 {ctl::kCPEffectList, OEMDEV_FIELD(nPattern)},
                                 {ctl::kCPPlacementList, OEMDEV_FIELD(nCPE_CP_Placement)},
                                 {ctl::kCPColorList, OEMDEV_FIELD(nCPE_CP_Color)},
                                 {ctl::kSSColorList, OEMDEV_FIELD(nCPE_SS_Color)}};

void OnList(const PopupCtx& c, int id, WORD code) {
  if (code != CBN_SELENDOK) return;
  for (const ListField& l : kListFields)
    if (l.list == id) ListChanged(c.dialog, id, l.field);
}

void OnPattern(const PopupCtx& c, int id, WORD code) {
  // The callback ignores the settings it is given, because CopyProtect_ReadPattern takes the page
  // and does the storing itself. On refusal the list is set back to the stored pattern.
  if (code == CBN_SELENDOK &&
      !PopupEdit_Change(c.dialog, id, [&](OEMDEV&) { CopyProtect_ReadPattern(c.dialog, c.page); }))
    CopyProtect_SelectPattern(c.dialog, c.page);
}

void OnMethod(const PopupCtx& c, int id, WORD) {
  // Both radio buttons arrive here, so the state is read from the pattern button and not from the
  // id: 1 for pattern, 0 for stamp. On refusal ShowComposite puts the radio buttons back.
  const BYTE pattern = PageKit_Checked(c.dialog, ctl::kCPMethodPattern) ? 1 : 0;
  if (!PopupEdit_Change(c.dialog, id, [&](OEMDEV& d) { d.bCompositeMethod = pattern; })) ShowComposite(c.dialog);
  // The picture is drawn from the stored method, so it has to be repainted. The null test matters:
  // InvalidateRect with a null window would repaint every window on the desktop.
  if (HWND picture = GetDlgItem(c.dialog, ctl::kCPMethodPicture)) InvalidateRect(picture, nullptr, TRUE);
}

LPARAM PageParam(const PopupCtx& c) { return reinterpret_cast<LPARAM>(c.page); }

void OnDateEdit(const PopupCtx& c, int, WORD) {
  // The owner mark is set before the date dialog opens, since that dialog is modal and returns
  // only when it is closed. The text is shown again only after OK.
  if (UIWorkArea* work = Work(c.dialog)) work->nCopyProtectEditMode = kOwnerCopyProtect;
  if (Popup_DateTimeDlg(c.dialog, PageParam(c)) == IDOK) ShowDateText(c.dialog);
}

void OnShareNumber(const PopupCtx& c, int, WORD) {
  if (UIWorkArea* work = Work(c.dialog)) work->nNumberingEditMode = kOwnerCopyProtect;
  if (Popup_ShareNumberDlg(c.dialog, PageParam(c)) == IDOK) ShowShareNumber(c.dialog);
}

void OnDensity(const PopupCtx& c, int id, WORD) {
  // Two buttons share this handler: the pattern's button opens the first dialog, the other one the
  // second. Both take the page as their parameter.
  const auto adjust = id == ctl::kCPDensityButton ? Popup_UCopyCAdjustDlg : Popup_PspCAdjustDlg;
  if (adjust(c.dialog, PageParam(c)) == IDOK) ShowComposite(c.dialog);
}

void OnRefresh(const PopupCtx& c, int, WORD) {
  // Fetched strings can change what the lists contain, so the parts of this window are filled
  // again, but only when the fetch reports success.
  if (CopyProtect_FetchDeviceStrings(c.dialog, c.page, TRUE)) ShowParts(c.dialog, FormOf(c));
}

void FormDefault(const PopupCtx& c) {
  const EditorForm form = FormOf(c);
  // Default shows the new values but leaves the enables alone, so Update has to follow it.
  Default(c.dialog, form);
  Update(c.dialog, form.rules);
}

BOOL FormDraw(const PopupCtx& c, const DRAWITEMSTRUCT* item) { return DrawItem(c.dialog, item); }

// One table for all forms; a row whose control is not on a window simply gets no notice there.
// Rows accept any notification code, so a handler must filter the code itself. The font list has
// no row because Ok reads it when the one-page editor closes. The empty row ends the table.
const PopupCommand kFormCommands[] = {
    {ctl::kCPStringCheck, kAnyCode, ThenUpdate<OnItem>},
    {ctl::kCPDateCheck, kAnyCode, ThenUpdate<OnItem>},
    {ctl::kCPSerialCheck, kAnyCode, ThenUpdate<OnItem>},
    {ctl::kCPShareCheck, kAnyCode, ThenUpdate<OnItem>},
    {ctl::kCPJobCheck, kAnyCode, ThenUpdate<OnItem>},
    {ctl::kCopyProtectString, kAnyCode, ThenUpdate<OnString>},
    {ctl::kCPFreeText, kAnyCode, ThenUpdate<OnFreeText>},
    {ctl::kCPTextSizeList, kAnyCode, ThenUpdate<OnList>},
    {ctl::kCPTextAngleList, kAnyCode, ThenUpdate<OnList>},
    {ctl::kCPEffectList, kAnyCode, ThenUpdate<OnList>},
    {ctl::kCPPlacementList, kAnyCode, ThenUpdate<OnList>},
    {ctl::kCPColorList, kAnyCode, ThenUpdate<OnList>},
    {ctl::kSSColorList, kAnyCode, ThenUpdate<OnList>},
    {ctl::kCopyProtectPattern, kAnyCode, ThenUpdate<OnPattern>},
    {ctl::kCPMethodPattern, kAnyCode, ThenUpdate<OnMethod>},
    {ctl::kCPMethodStamp, kAnyCode, ThenUpdate<OnMethod>},
    {ctl::kCPDateEditButton, kAnyCode, ThenUpdate<OnDateEdit>},
    {ctl::kCPShareNumberButton, kAnyCode, ThenUpdate<OnShareNumber>},
    {ctl::kCPDensityButton, kAnyCode, ThenUpdate<OnDensity>},
    {ctl::kSSDensityButton, kAnyCode, ThenUpdate<OnDensity>},
    {ctl::kCPRefreshButton, kAnyCode, ThenUpdate<OnRefresh>},
    {},
};

// The one-page editor.
BOOL DriverOpen(const PopupCtx& c) {
  // Opens the editing context first: Init reads and changes the settings through it.
  PopupEdit_Open(c.dialog);
  Init(c.dialog);
  return TRUE;
}

bool DriverOk(const PopupCtx& c) { return Ok(c.dialog); }

// Rows are measured once the editor has its context.
BOOL DriverMessage(const PopupCtx& c, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  if (message == WM_MEASUREITEM) {
    // The one-page editor answers WM_MEASUREITEM here, with the driver's form fixed, while the tab
    // pages use the measureItem hook.
    MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam), kDriverForm);
    *result = TRUE;
    return TRUE;
  }
  return PopupEdit_HelpMessage<HelpIdPairs, kDriverEditorHelp>(c, message, wParam, lParam, result);
}

const PopupDef kDriverDef{
    .dialogId = kDriverEditor,
    .dropDowns = true,
    .windowId = false,
    .init = DriverOpen,
    .commands = kFormCommands,
    .defaults = FormDefault,
    .ok = DriverOk,
    .drawItem = FormDraw,
    .message = DriverMessage,
};

// The tabbed editor's pages.
BOOL PageOpen(const PopupCtx& c) {
  // The form comes from the template, so one opening routine serves the item page and both
  // composite pages.
  OpenPage(c.dialog, FormOf(c));
  return FALSE;
}

// Lists measure their items as they are made, before the page has its context.
BOOL PageMeasure(MEASUREITEMSTRUCT* m) {
  // Without a context FormOf cannot be asked, so the item page's form stands in for all pages.
  MeasureItem(m, kItemPageForm);
  return TRUE;
}

BOOL PageMessage(const PopupCtx& c, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  const EditorForm form = FormOf(c);
  if (message == kEnterPage) {
    EnterPage(c.dialog, form);
  } else if (message == kLeavePage) {
    // What the page shows is stored as it changes; only the print items
    // have a check to pass.
    const bool stay = (form.parts & kItemsPart) && !ItemsAccepted(c.dialog, form.rules);
    // A dialog procedure passes its answer to a sent message through DWLP_MSGRESULT and returns
    // TRUE. Here 1 keeps the page on show and 0 lets it go. A composite page has no items part, so
    // it answers 0.
    SetWindowLongPtrW(c.dialog, DWLP_MSGRESULT, stay ? 1 : 0);
  } else {
    return PopupEdit_HelpMessage<kTabbedHelpPairs, kTabbedEditorHelp>(c, message, wParam, lParam, result);
  }
  *result = TRUE;
  return TRUE;
}

// One definition per template id; only the id differs. OK and Cancel belong to the tabbed editor,
// so a page gets handlers of its own for both.
template <WORD Id>
constexpr PopupDef kPageDef{
    .dialogId = Id,
    .dropDowns = true,
    .windowId = false,
    .init = PageOpen,
    .commands = kFormCommands,
    .defaults = FormDefault,
    .ok = PopupEdit_PageStays,
    .cancel = PopupEdit_PageIgnores,
    .drawItem = FormDraw,
    .measureItem = PageMeasure,
    .message = PageMessage,
};

// The tabbed editor.
BOOL TabbedOpen(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  // The copy for Cancel is taken before the pages open: a page that
  // turns the first string on when nothing prints changes the settings.
  PROPSHEETPAGEW* page = PopupEdit_Open(dialog);
  // Comes before MakePages, so that the pages fill their lists after any fetch.
  CopyProtect_FetchWhenAutomatic(dialog, page);
  ShowEditorTexts(dialog, "Dlg_CopyProtectEdit");
  StoreStopIconRectExp(dialog);
  // Without both pages there is nothing to edit, so the popup is cancelled and the remaining
  // steps, which expect the pages, are skipped.
  if (!MakePages(dialog, page)) {
    PopupKit_Cancel(c);
    return FALSE;
  }
  // The focus is placed by hand, and for WM_INITDIALOG the matching answer is FALSE; TRUE would
  // let the dialog manager choose the focus itself.
  SetFocus(GetDlgItem(dialog, ctl::kCPTabs));
  if (!PopupEdit_Editable(dialog)) EnableWindow(GetDlgItem(dialog, ctl::kDefaultButton), FALSE);
  return FALSE;
}

INT_PTR TabbedNotify(const PopupCtx& c, const NMHDR* header) { return EditorNotify(c.dialog, header); }

// These buttons act on what a page shows, so ToPage passes them on; the work is then done by the
// page's own row in kFormCommands.
const PopupCommand kTabbedCommands[] = {
    {ctl::kCPDateEditButton, kAnyCode, ToPage},
    {ctl::kCPShareNumberButton, kAnyCode, ToPage},
    {ctl::kCPDensityButton, kAnyCode, ToPage},
    {ctl::kSSDensityButton, kAnyCode, ToPage},
    {},
};

const PopupDef kTabbedDef{
    .dialogId = kTabbedEditor,
    .dropDowns = true,
    .windowId = false,
    .init = TabbedOpen,
    .commands = kTabbedCommands,
    .defaults = EditorDefault,
    .ok = EditorOk,
    .notify = TabbedNotify,
    .message = PopupEdit_HelpMessage<kTabbedHelpPairs, kTabbedEditorHelp>,
};

}  // namespace

INT_PTR Prc_CopyProtectDrvEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDriverDef, dialog, message, wParam, lParam);
}

INT_PTR Prc_CopyProtectItemPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kPageDef<tpl::kCopyProtectItems>, page, message, wParam, lParam);
}

INT_PTR Prc_CopyProtectCompositePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // SecondType is asked for each message, and CompositePageForm asks it too when choosing the
  // template. Both must keep using the same test, or the definition's id would not match the
  // window.
  return RunPopupProc(cpedit::SecondType() ? kPageDef<tpl::kCopyProtectComposite2> : kPageDef<tpl::kCopyProtectComposite>,
                      page, message, wParam, lParam);
}

INT_PTR Prc_CopyProtectEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kTabbedDef, dialog, message, wParam, lParam);
}
