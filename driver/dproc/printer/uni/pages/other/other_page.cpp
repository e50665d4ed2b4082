// The Other page procedure: its set-up, fill, control states, changes, the
// address check on leaving, Default and apply, on the page skeleton.
#include "pages/other/other_page.h"

#include <dialog_ids.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "records/devoption.h"
#include "records/sheet_context.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/page_proc.h"
#include "sheetui/preview/preview.h"
#include "stores/easyset/tab_strip.h"
#include "stores/localize/tables.h"
#include "stores/mytab_context/mytab_context.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"
#include "sheetui/hints/stop_icons.h"
#include "state/state.h"
#include "uikit/hostquery/host_queries.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/notifyaddr/notify_address.h"
#include "uikit/uictl/uictl.h"
#include "exports/export_guard.h"

namespace {

// The maker word of the per-user spreadsheet job control.
constexpr WCHAR kMaker[] = u"Velmora";
// The message pool's texts of the address warnings.
constexpr LONG kMsgTitle = 1, kMsgNoAddress = 3, kMsgEnterAddress = 110, kMsgBadAddress = 221;
// The passes of the activation: the spooling fixes of N-up and booklet.
constexpr DWORD kPassesOfOtherActivation = kPassFixNup | kPassFixBooklet;
// The check boxes My Tab's clones shorten.
constexpr int kShortenedCaptions[] = {ctl::kExcelJobCtrl, ctl::kPptJobCtrl, ctl::kEmailNotify,
                                      ctl::kRectOutMode,  ctl::kTwoColorGradation, ctl::kChkBlankRatio};

const DeviceDescription* Desc() { return GetDeviceDescription(); }
// Without a device description the model counts as having no e-mail notification, and the same
// holds for the blank-ratio check.
bool EmailModel() { return Desc() && Desc()->EmailNotify; }
bool BlankRatioModel() { return Desc() && Desc()->ChkBlankRatio; }

bool Present(HWND w, int id) { return IsDlgItemPresent(w, id) != FALSE; }
bool Checked(HWND w, int id) { return ButtonGetCheck(w, id) == BST_CHECKED; }
// Absent controls are passed over, so the same set-up and fill code runs on the full page and on
// My Tab, where only the arranged groups have clones.
void Check(HWND w, int id, bool on) {
  if (Present(w, id)) ButtonSetCheck(w, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// EMF spooling and the blank-ratio check exclude each other.
bool EmfSpooling(const PROPSHEETPAGEW* page) {
  const DevOption* option = Sheet_GetDevOption(page);
  return option && option->EMFSpool != 0;
}

// The address field of the settings, as text (the block is packed).
void ReadAddress(const OEMDEV& d, WCHAR (&text)[kNotifyAddressUnits]) {
  // The bytes are copied out because a field in a packed block may not be aligned for WCHAR
  // access. The last unit is forced to 0, so a field filled to its end still gives a terminated
  // text.
  std::memcpy(text, d.szEmailAddress, sizeof text);
  text[kNotifyAddressUnits - 1] = 0;
}
// The text goes through a zeroed buffer of the field's full size, so nothing of a longer earlier
// address stays behind the new one. A text that is too long is cut to leave room for the
// terminator.
void WriteAddress(OEMDEV& d, const WCHAR* text) {
  WCHAR field[kNotifyAddressUnits] = {};
  lstrcpynW(field, text, kNotifyAddressUnits);
  std::memcpy(d.szEmailAddress, field, sizeof field);
}

// The rows are not an array of equal records: each gives its own length in rowSize, and the caller
// steps by that. Without the table the result is null and the list stays empty.
const OptionRecord* BlankRatioRows() {
  const LocalizedTable* table = FindLocalizedTable("ChkBlankRatio_op");
  return table ? reinterpret_cast<const OptionRecord*>(table->rows) : nullptr;
}

void FillBlankRatio(PageCtx& c) {
  const HWND w = c.window;
  if (!Present(w, ctl::kChkBlankRatioLevel)) return;
  ComboResetContent(w, ctl::kChkBlankRatioLevel);
  int selected = -1;
  // The walk ends at a row with an empty keyword. The next row is reached by adding rowSize bytes
  // to the current one, not by pointer arithmetic on the record type.
  for (const OptionRecord* row = BlankRatioRows(); row && row->keyword[0];
       row = reinterpret_cast<const OptionRecord*>(reinterpret_cast<const BYTE*>(row) + row->rowSize)) {
    WCHAR text[96];
    OptionRowText(row, text, 96);
    const LRESULT at = ComboAddString(w, ctl::kChkBlankRatioLevel, 0, text);
    if (at < 0) continue;
    // The row's id travels with the entry, so OnBlankRatioLevel can read the setting from the
    // chosen entry without going back to the table.
    ComboSetItemData(w, ctl::kChkBlankRatioLevel, int(at), LPARAM(row->id));
    if (row->id == c.oemdev->nChkBlankRatio) selected = int(at);
    if (!row->rowSize) break;
  }
  // If no row has the stored id, selected is still -1 and the combo shows no choice;
  // OnBlankRatioLevel treats that as nothing chosen.
  ComboSetCurSel(w, ctl::kChkBlankRatioLevel, selected);
}

// The result is in the client coordinates of the page, which MoveWindow expects for a child
// window; GetWindowRect alone gives screen coordinates.
RECT ItemRect(HWND w, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(w, id), &r);
  MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void MoveUp(HWND w, int id, LONG by) {
  const RECT r = ItemRect(w, id);
  MoveWindow(GetDlgItem(w, id), r.left, r.top - by, r.right - r.left, r.bottom - r.top, TRUE);
}

// Without the e-mail row the rows below it close the gap. Only rows that
// lie below it move: the column beside it would otherwise climb over the
// favourites strip.
void CloseEmailGap(HWND w) {
  const LONG iconTop = ItemRect(w, ctl::kEmailNotifyIcon).top, controlTop = ItemRect(w, ctl::kEmailNotify).top;
  // Icons and controls get separate shifts, as their tops need not agree. All four values are
  // measured before anything moves, because the rows measured here are moved themselves. With the
  // e-mail icon at 60 and the next icon at 84 the shift is 24: an icon at 108 goes to 84, and one
  // at 20 stays.
  const LONG iconShift = ItemRect(w, ctl::kRectOutModeIcon).top - iconTop;
  const LONG controlShift = ItemRect(w, ctl::kRectOutMode).top - controlTop;
  for (int id : {ctl::kRectOutModeIcon, ctl::kTwoColorGradationIcon, ctl::kChkBlankRatioIcon})
    if (ItemRect(w, id).top > iconTop) MoveUp(w, id, iconShift);
  for (int id : {ctl::kRectOutMode, ctl::kTwoColorGradation, ctl::kChkBlankRatio, ctl::kChkBlankRatioLevel})
    if (ItemRect(w, id).top > controlTop) MoveUp(w, id, controlShift);
}

void ShortenCaptions(HWND w) {
  HDC dc = GetDC(w);
  if (!dc) return;
  for (int id : kShortenedCaptions) {
    HWND box = GetDlgItem(w, id);
    if (!box) continue;
    RECT r{};
    GetWindowRect(box, &r);
    // The square of a check box takes up part of the control's width, and the control's height is
    // used as its size: a box 120 wide and 12 high leaves 108 for the caption.
    const int available = int((r.right - r.left) - (r.bottom - r.top));
    WCHAR caption[97] = {};
    GetWindowTextW(box, caption, 97);
    // The caption is measured in the font the control draws with; the device context's own font
    // would give other widths. The earlier font is selected back before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
    const std::u16string shortened = ShortenOtherCaption(caption, available, [&](const std::u16string& text) {
      SIZE size{};
      GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
      return int(size.cx);
    });
    SelectObject(dc, old);
    if (shortened != caption) SetWindowTextW(box, shortened.c_str());
  }
  ReleaseDC(w, dc);
}

// ---- the page's description -------------------------------------------------------------------------
void Init(PageCtx& c) {
  const HWND w = c.window;
  // The exclusion is settled in the settings first, so that Fill shows the box unchecked and
  // Update only has to disable it.
  if (EmfSpooling(c.page)) c.oemdev->bChkBlankRatio = 0;
  const bool hosted = MyTab_IsHosted(c.page) != FALSE;
  // On My Tab the clones are placed by its own layout, so the rows are moved only on the page
  // itself.
  if (!hosted && !EmailModel()) CloseEmailGap(w);
  if (EmailModel()) {
    Check(w, ctl::kEmailNotify, c.oemdev->byEmailNotify != 0);
    EditLimitText(w, ctl::kEmailAddress, kNotifyAddressMaxBytes);
    WCHAR address[kNotifyAddressUnits];
    ReadAddress(*c.oemdev, address);
    SetDlgItemTextW(w, ctl::kEmailAddress, address);
  }
  if (hosted) ShortenCaptions(w);
}

void Fill(PageCtx& c) {
  const HWND w = c.window;
  const OEMDEV& d = *c.oemdev;
  FillBlankRatio(c);
  Check(w, ctl::kPptJobCtrl, d.bPPTRmvWhiteBkg != 0);
  Check(w, ctl::kRectOutMode, d.bRectOutMode != 0);
  Check(w, ctl::kTwoColorGradation, d.b2ColorGradation != 0);
  Check(w, ctl::kChkBlankRatio, d.bChkBlankRatio != 0);
  // This value comes from the sheet's work area and not from the settings block like the others,
  // because it belongs to the user.
  if (const UIWorkArea* work = Sheet_GetWorkArea(c.page)) Check(w, ctl::kExcelJobCtrl, work->nExcelJobCtrl != 0);
  Check(w, ctl::kEmailNotify, d.byEmailNotify != 0);
  if (Present(w, ctl::kEmailAddress)) {
    WCHAR address[kNotifyAddressUnits];
    ReadAddress(d, address);
    SetDlgItemTextW(w, ctl::kEmailAddress, address);
  }
}

void Update(PageCtx& c) {
  const HWND w = c.window;
  UpdatePrinterInfoButton(w, c.page);
  // The address can be typed only while the notification is checked. The state is read from the
  // box, so Fill or Init must have set the box before this runs.
  if (EmailModel()) EnableDlgItem(w, ctl::kEmailAddress, Checked(w, ctl::kEmailNotify));
  if (BlankRatioModel()) {
    const bool spooling = EmfSpooling(c.page);
    // The icon appears exactly when spooling blocks the check, so the user can find out why the
    // box is disabled. The level needs both: no spooling and a checked box.
    ShowDlgItem(w, ctl::kChkBlankRatioIcon, spooling);
    EnableDlgItem(w, ctl::kChkBlankRatio, !spooling);
    EnableDlgItem(w, ctl::kChkBlankRatioLevel, !spooling && Checked(w, ctl::kChkBlankRatio));
  }
  // This only ever disables the control; otherwise it keeps the state it already has.
  if (Sheet_IsPropSheetData(c.page) && IsHostSplwow64()) EnableDlgItem(w, ctl::kPptJobCtrl, FALSE);
  // The per-user switch is usable only in the printers folder, and there
  // also on a sheet without permission (it is not in the read-only set).
  EnableDlgItem(w, ctl::kExcelJobCtrl, IsHostExplorer());
}

// Leaving: the switch and the address into the settings; an address the
// notification cannot use keeps the user on the page.
int Validate(PageCtx& c) {
  const HWND w = c.window;
  // Without the switch, as on My Tab when its group is not arranged, nothing is read. Going on
  // would store an unchecked switch and an empty address over the user's values.
  if (!GetDlgItem(w, ctl::kEmailNotify)) return 0;
  OEMDEV& d = *c.oemdev;
  // The switch and address go into the settings before they are judged, so the settings match the
  // window even when the user is kept here.
  d.byEmailNotify = Checked(w, ctl::kEmailNotify) ? 1 : 0;
  WCHAR address[kNotifyAddressUnits] = {};
  GetDlgItemTextW(w, ctl::kEmailAddress, address, kNotifyAddressUnits);
  WriteAddress(d, address);
  // A missing address matters only while the notification is on. The test of the address's form
  // below does not look at the switch.
  if (d.byEmailNotify && !address[0]) {
    PoolMessageBox(w, kMsgTitle, kMsgNoAddress, kMsgEnterAddress, MB_ICONWARNING | MB_OK, 0, 0);
    return ctl::kEmailAddress;
  }
  if (!IsNotifyAddressValid(address)) {
    PoolMessageBox(w, kMsgTitle, kMsgBadAddress, 0, MB_ICONWARNING | MB_OK, 0, 0);
    return ctl::kEmailAddress;
  }
  return 0;
}

// The handlers change only the work area; this is where the value reaches the user's stored
// settings. Closing the sheet without applying therefore leaves the stored value as it was.
void Apply(PageCtx& c) {
  const UIWorkArea* work = Sheet_GetWorkArea(c.page);
  // A sheet whose caller may change nothing stores nothing of the user's.
  if (work && Sheet_IsEditable(c.page)) SetExcelJobCtrl(Sheet_GetPrinter(c.page), work->nExcelJobCtrl, kMaker);
}

// ---- change handlers ---------------------------------------------------------------------------------
INT_PTR OnCheck(PageCtx& c, int id, FieldRef field, bool favourites) {
  PageChange change(c, id);
  change.Keep(field);
  if (!favourites) change.OutsideFavourites();
  const BYTE on = Checked(c.window, id) ? 1 : 0;
  BYTE* bytes = reinterpret_cast<BYTE*>(c.oemdev) + field.offset;
  // The whole field is cleared first, so no upper byte of an earlier value survives: a checked
  // four-byte switch ends as 01 00 00 00.
  std::memset(bytes, 0, field.size);
  bytes[0] = on;  // little-endian: a 32-bit switch holds 0 or 1 in its first byte
  change.Test();
  change.Finish();
  return 1;
}

// The spreadsheet job control is the user's, kept in the work area: no rule
// judges it and the favourites do not follow it.
INT_PTR OnExcelJobCtrl(PageCtx& c) {
  UIWorkArea* work = Sheet_GetWorkArea(c.page);
  if (!work) return 1;
  const DWORD value = Checked(c.window, ctl::kExcelJobCtrl) ? 1 : 0;
  // The old value is compared before it is overwritten. Clicking to the same value still refreshes
  // the hint and control states, but the sheet is not told of a change.
  const bool changed = work->nExcelJobCtrl != value;
  work->nExcelJobCtrl = value;
  DispHintControl(c.window, c.page, c.def.dialogId);
  if (changed) NotifySettingChanged(c.window, c.page);
  PageKit_Update(c);
  InvalidateWindow(c.window);
  return 1;
}

INT_PTR OnBlankRatioLevel(PageCtx& c) {
  const LRESULT at = ComboGetCurSel(c.window, ctl::kChkBlankRatioLevel);
  // With no entry selected there is no item data to read, so the setting is left alone and the
  // command still counts as handled.
  if (at < 0) return 1;
  PageChange change(c, ctl::kChkBlankRatioLevel);
  change.Keep(OEMDEV_FIELD(nChkBlankRatio));
  c.oemdev->nChkBlankRatio = BYTE(ComboGetItemData(c.window, ctl::kChkBlankRatioLevel, int(at)));
  change.Test();
  change.Finish();
  return 1;
}

// EN_UPDATE of the address: a text past 128 ANSI bytes is cut where no
// double-byte character splits, the caret kept; the settings follow every
// keystroke, and a real change is reported so that Apply can store it.
INT_PTR OnAddress(PageCtx& c, WORD code) {
  if (code != EN_UPDATE) return 0;
  const HWND w = c.window;
  WCHAR text[kNotifyAddressUnits] = {};
  GetDlgItemTextW(w, ctl::kEmailAddress, text, kNotifyAddressUnits);
  const int fit = NotifyAddressFitUnits(text, kNotifyAddressMaxBytes);
  bool changed = false;
  // The fit is the number of units that may stay. If the whole text fits, text[fit] is its
  // terminator and nothing is cut.
  if (text[fit]) {
    DWORD start = 0, end = 0;
    // The selection is read before the text is replaced, since setting the text of an edit control
    // resets it.
    SendDlgItemMessageW(w, ctl::kEmailAddress, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    text[fit] = 0;
    SetDlgItemTextW(w, ctl::kEmailAddress, text);
    SendDlgItemMessageW(w, ctl::kEmailAddress, EM_SETSEL, start, end);
    // Setting the text can raise EN_UPDATE again, and that inner pass already stores the shortened
    // text. The comparison below would then find no difference, so the change is noted here.
    changed = true;
  }
  WCHAR stored[kNotifyAddressUnits];
  ReadAddress(*c.oemdev, stored);
  // The comparison comes before the write, which would make both texts equal. The |= keeps a
  // change already noted by the cut.
  changed |= lstrcmpW(stored, text) != 0;
  WriteAddress(*c.oemdev, text);
  if (changed) NotifySettingChanged(w, c.page);
  return 0;
}

INT_PTR OnVersion(PageCtx& c) {
  // The sheet is marked as updating for as long as the dialog is up, and the mark must be taken
  // off before the control states are worked out again.
  Sheet_SetUpdating(c.page, 1);
  Popup_VersionDlg(c.window, reinterpret_cast<LPARAM>(c.page));
  Sheet_SetUpdating(c.page, 0);
  PageKit_Update(c);
  InvalidateWindow(c.window);
  return 1;
}

INT_PTR OnDefault(PageCtx& c) {
  const HWND w = c.window;
  OEMDEV& d = *c.oemdev;
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page);
  FocusDlgItem(w, ctl::kDefaultButton);
  if (!defaults) return 1;
  // Two results are kept apart: changed means that the sheet must hear of it, favourite that a
  // setting followed by the favourites was touched. The spreadsheet switch and the e-mail settings
  // raise only the first.
  bool favourite = false, changed = false;
  auto take = [&](int control, FieldRef field) {
    BYTE* to = reinterpret_cast<BYTE*>(&d) + field.offset;
    const BYTE* from = reinterpret_cast<const BYTE*>(defaults) + field.offset;
    // A setting goes back to its default only if its control is on this window. On My Tab, a group
    // that was not arranged keeps its value, as the user could not see it change.
    if (!Present(w, control) || std::memcmp(to, from, field.size) == 0) return;
    std::memcpy(to, from, field.size);
    favourite = changed = true;
  };
  take(ctl::kPptJobCtrl, OEMDEV_FIELD(bPPTRmvWhiteBkg));
  take(ctl::kRectOutMode, OEMDEV_FIELD(bRectOutMode));
  take(ctl::kTwoColorGradation, OEMDEV_FIELD(b2ColorGradation));
  take(ctl::kChkBlankRatio, OEMDEV_FIELD(bChkBlankRatio));
  take(ctl::kChkBlankRatioLevel, OEMDEV_FIELD(nChkBlankRatio));
  UIWorkArea* work = Sheet_GetWorkArea(c.page);
  // The switch is reset only where Update lets the user change it. Its default is asked for the
  // printer, as it is not part of the default settings block.
  if (IsHostExplorer() && work && Present(w, ctl::kExcelJobCtrl)) {
    const DWORD value = GetDefaultExcelJobCtrl(Sheet_GetPrinter(c.page));
    if (value != work->nExcelJobCtrl) {
      work->nExcelJobCtrl = value;
      changed = true;
    }
  }
  // The e-mail switch does not go through take, which would also mark the favourites as changed;
  // OnCheck leaves them out for it too.
  if (Present(w, ctl::kEmailNotify) && d.byEmailNotify != defaults->byEmailNotify) {
    d.byEmailNotify = defaults->byEmailNotify;
    changed = true;
  }
  if (Present(w, ctl::kEmailAddress)) {
    WCHAR mine[kNotifyAddressUnits], theirs[kNotifyAddressUnits];
    ReadAddress(d, mine);
    ReadAddress(*defaults, theirs);
    // Case is ignored, so an address that differs from the default only in capital letters stays
    // as typed and does not count as a change.
    if (lstrcmpiW(mine, theirs) != 0) {
      WriteAddress(d, theirs);
      changed = true;
    }
  }
  // The controls are filled from the new settings even if nothing changed, and before the rules
  // and control states run, because Update reads the check boxes from the window.
  Fill(c);
  if (changed) {
    DoConstraints(0, w, c.tooltip, 0, -1, 0);
    DispHintControl(w, c.page, c.def.dialogId);
    NotifySettingChanged(w, c.page);
    // When the page is hosted, My Tab collects this flag from each page as Default passes through
    // them.
    MyTab_SetResultFlags(w, c.page, 1);
    if (favourite) EasySet_MarkChanged(w, c.oemdev);
  }
  PageKit_Update(c);
  InvalidateWindow(w);
  return 1;
}

// The result tells whether the command was taken. On My Tab a command ends at the page that
// returns nonzero, so 0 for unknown ids lets the next hosted page see it. The address and the
// level come before the BN_CLICKED test because they answer to other notification codes.
INT_PTR Command(PageCtx& c, int id, WORD code) {
  if (id == ctl::kEmailAddress) return OnAddress(c, code);
  if (id == ctl::kChkBlankRatioLevel) return code == CBN_SELENDOK ? OnBlankRatioLevel(c) : 0;
  if (code != BN_CLICKED) return 0;
  switch (id) {
    case ctl::kExcelJobCtrl: return OnExcelJobCtrl(c);
    case ctl::kPptJobCtrl: return OnCheck(c, id, OEMDEV_FIELD(bPPTRmvWhiteBkg), true);
    case ctl::kEmailNotify: return OnCheck(c, id, OEMDEV_FIELD(byEmailNotify), false);
    case ctl::kRectOutMode: return OnCheck(c, id, OEMDEV_FIELD(bRectOutMode), true);
    case ctl::kTwoColorGradation: return OnCheck(c, id, OEMDEV_FIELD(b2ColorGradation), true);
    case ctl::kChkBlankRatio: return OnCheck(c, id, OEMDEV_FIELD(bChkBlankRatio), true);
    case ctl::kVersionButton: return OnVersion(c);
    case ctl::kDefaultButton: return OnDefault(c);
    case ctl::kFavoritesSave:
    case ctl::kFavoritesEdit: PageKit_Update(c); return 1;
    default: return 0;
  }
}

// This table is the only link between the functions above and the page skeleton, which calls them
// through it. The two TabOther functions use the same table to get a context for a window.
const PageDef kOther = {
    .dialogId = tpl::kOther,
    .hookDialogId = tpl::kOther,
    .chain = HookChain::PreviewFirst,
    .refresh = RefreshOrder::HintsThenFill,
    .activationPasses = kPassesOfOtherActivation,
    .helpContext = 9200,
    .logoCode = kLogoBasicsOtherMyTab,
    .destroyResult = 0,
    .dispTable = "Property_Other",
    .controls = kOtherControls,
    .commonRows = CommonRows::StripAndMyTabFrames,
    .init = Init,
    .fill = Fill,
    .update = Update,
    .validate = Validate,
    .apply = Apply,
    .command = Command,
};

}  // namespace

const PageDef& OtherPageDef() { return kOther; }

// The window manager calls this procedure and cannot handle a C++ exception, so anything thrown
// below is caught here and answered with FALSE.
VLM_EXPORT INT_PTR Prc_DocOtherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  return RunPageProc(kOther, window, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}

// If no context can be had for the window, the call does nothing. The page argument is not used,
// since the context is found from the window.
void TabOther_UpdateControls(HWND window, const PROPSHEETPAGEW*) {
  if (std::optional<PageCtx> c = PageKit_Context(kOther, window)) PageKit_Update(*c);
}

void TabOther_OnDefault(HWND window, const PROPSHEETPAGEW*) {
  if (std::optional<PageCtx> c = PageKit_Context(kOther, window)) OnDefault(*c);
}

// Cuts the caption from its end and adds dots until it fits. At 10 units a character and 100
// available, "Gradation(&G)" measures 130, less 10 for the undrawn ampersand. It shrinks to
// "Gradatio...(&G)" and so on down to "Grad...(&G)", which measures exactly 100.
std::u16string ShortenOtherCaption(const std::u16string& caption, int available,
                                   const std::function<int(const std::u16string&)>& width) {
  std::u16string text = caption.substr(0, 96);
  const size_t length = text.size();
  // A mnemonic in brackets at the end, such as "(&G)", is made part of the tail, so the access key
  // outlives the cutting.
  const bool suffix = length >= 4 && text[length - 4] == u'(' && text[length - 3] == u'&' && text[length - 1] == u')';
  const std::u16string tail = u"..." + (suffix ? text.substr(length - 4) : std::u16string());
  const int n = int(std::min<size_t>(suffix ? length - 4 : length, 95));
  int i = n - 1;
  const bool mnemonic = text.find(u'&') != std::u16string::npos;
  int ampersand = mnemonic ? width(u"&") : 0;
  const int start = i;
  // The text grows a tail while it shrinks; a string never writes past itself.
  while (i > 0) {
    if (width(text) - ampersand <= available) break;
    // A cut right behind an ampersand would turn the first dot into the access key, so the
    // ampersand goes as well: "Use &raster" cut there gives "Use ...". Once no ampersand is left,
    // its width is no longer subtracted.
    if (mnemonic && text[size_t(i) - 1] == u'&') --i;
    text = text.substr(0, size_t(i)) + tail;
    if (text.find(u'&') == std::u16string::npos) ampersand = 0;
    --i;
  }
  // An index that has not moved means that the text fitted at once. The caption is then returned
  // whole, including anything past the 96 units that were measured.
  return i == start ? caption : text;
}
