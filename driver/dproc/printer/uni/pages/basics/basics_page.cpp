// The Basics page procedure: its set-up, fill, control states, changes,
// validation, apply step and owner-drawn items, on the page skeleton.
#include "pages/basics/basics_page.h"

#include <dialog_ids.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "stores/auth/password_setup.h"
#include "device/bidi/bidi_front.h"
#include "cipher/secure.h"
#include "sheetui/cengine/constraint_engine.h"
#include "stores/dispstr/dispstr.h"
#include "stores/geometry/sheet_geometry.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "dialogs/launch/launch.h"
#include "dialogs/midsv/midsv_auth.h"
#include "uikit/limits/model_limits.h"
#include "stores/localize/localize.h"
#include "stores/localize/tables.h"
#include "uikit/mdlib/model_calls.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/oemdev_model.h"
#include "model/paper_ranges.h"
#include "uikit/msgbox/msgbox.h"
#include "stores/normalize/normalize.h"
#include "uikit/numtext/numtext.h"
#include "stores/optitems/opt_items.h"
#include "stores/papers/papers.h"
#include "sheetui/preview/preview.h"
#include "device/qapi/qapi_session.h"
#include "records/paperlist.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_combo.h"
#include "sheetui/pagekit/page_proc.h"
#include "sheetui/pagekit/page_state.h"
#include "state/state.h"
#include "uikit/uictl/uictl.h"
#include "records/oemdev_values.h"
#include "exports/export_guard.h"

namespace {

// The core option items of a plug-in host (DMPubID).
enum : BYTE { kPubOrientation = 1, kPubCopies = 3, kPubDefaultSource = 4, kPubDuplex = 7, kPubPaper = 9, kPubMediaType = 12 };
// Text ids of the orientation choices in the host's item.
constexpr ULONG_PTR kPortraitText = 64753, kLandscapeText = 64754;
// Covers the settings block from offset 0 to its full size, so that a change keeping it can put
// every setting back at once. The handlers that open a settings popup, and Default, use it because
// they can't name beforehand which fields will be written.
constexpr FieldRef kWholeSettings{0, WORD(sizeof(OEMDEV))};

// Asked for anew at each use instead of being held. The result can be null, so code that reads a
// field through it tests it first.
const DeviceDescription* Desc() { return GetDeviceDescription(); }

// The control map marks some controls as optional, so a handler asks here before it reads a
// control's state into the settings. Without the test a missing check box or list would overwrite
// a setting the page does not show.
bool Present(HWND w, int id) { return IsDlgItemPresent(w, id) != FALSE; }

// Per-tray paper types of a model without the automatic tray's own detail.
bool PerTrayTypes() { return Desc() && Desc()->PaperSourceTraySetting; }
// With this flag the paper type is not taken from the combo: OnMediaType returns at once, Validate
// leaves the list unread, and Update greys the automatic tray button where it would otherwise grey
// the combo.
bool MediaTypeDetail() { return Desc() && Desc()->MediaTypeDetail; }

// ---- lists ------------------------------------------------------------------------------------------
const OptionRecord* FindRow(const OptionRecord* list, LONG id) {
  // The list has no count; it ends at a row with an empty keyword. A null list runs no iteration
  // and gives nullptr. Rows carry their own size, so stepping goes through the helper and not
  // through row + 1.
  for (const OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRowOf(row))
    if (row->id == id) return row;
  return nullptr;
}

// The sheet's paper list; the user size moved to the end.
void FillPaperCombo(PageCtx& c, int combo, bool output) {
  if (!Present(c.window, combo)) return;
  ComboResetContent(c.window, combo);
  const PaperList list = Sheet_PaperList(c.page, output);
  // The user size is held back until the loop is over: ids 9, user, 11 fill the combo as 9, 11,
  // user. PushPaper relies on the same place when it picks the host's last choice for the user
  // size.
  const PaperListEntry* user = nullptr;
  for (LONG i = 0; i < list.count; ++i) {
    // What goes into the combo is the entry's head, and ReadPaper, ReadOutPaper and OnPaper cast
    // the selected row back to the PaperListEntry around it. A plain OptionRecord added to either
    // paper combo would make them read past its end.
    if (LONG(list.entries[i].paperId) == kUserPaperId) user = &list.entries[i];
    else OptionCombo_AddRow(c.window, combo, &list.entries[i].head);
  }
  if (user) OptionCombo_AddRow(c.window, combo, &user->head);
}

// Callers pass a temporary PaperList and go on using the returned entry after the temporary is
// gone, so the entries must live in storage that the list value does not own. An id that is not
// listed gives nullptr.
const PaperListEntry* FindEntry(const PaperList& list, LONG id) {
  for (LONG i = 0; i < list.count; ++i)
    if (LONG(list.entries[i].paperId) == id) return &list.entries[i];
  return nullptr;
}

// sizServerPaper of a form (from the sheet's list) or a custom paper (from
// the sheet's custom papers, micrometres to 0.1 mm).
void TakeServerPaperSize(PageCtx& c, LONG id) {
  // An id that is neither a server form nor a custom paper leaves sizServerPaper as it was, and so
  // does a form that the sheet's list lacks.
  if (IsServerFormId(id)) {
    if (const PaperListEntry* e = FindEntry(Sheet_PaperList(c.page, FALSE), id))
      c.oemdev->sizServerPaper = {SHORT(e->width), SHORT(e->length)};
  } else if (IsCustomPaperId(id)) {
    const UIWorkArea* work = Sheet_GetWorkArea(c.page);
    if (!work) return;
    // The division comes before the narrowing to SHORT: a width of 210000 micrometres becomes
    // 2100, which fits, while 210000 itself would not. The loop does not stop at a match, so with
    // a duplicate id the later entry wins.
    for (int i = 0; i < CustomPaperCount(work->CustomPaperData); ++i) {
      const CustomPaperEntry& e = work->CustomPaperData.entries[i];
      if (e.paperId == id) c.oemdev->sizServerPaper = {SHORT(e.width / 100), SHORT(e.length / 100)};
    }
  }
}

// The selection of a paper combo from the setting, falling back to the
// default settings' paper when the list lacks it.
// The paper field of combo 1000 (or 1040 with `output`), read and written by
// value: the settings block is packed.
SHORT PaperField(const OEMDEV& d, bool output) { return output ? d.nOutPaperSize : d.nPaperSize; }
void SetPaperField(OEMDEV& d, bool output, SHORT id) { (output ? d.nOutPaperSize : d.nPaperSize) = id; }

void SelectPaper(PageCtx& c, int combo, bool output) {
  if (!Present(c.window, combo)) return;
  // When the list lacks the stored paper, the setting itself is replaced by the default paper and
  // not just the selection, so filling the page can change the settings. If the default is not
  // listed either, the combo gets no matching selection, and the second result is not looked at.
  if (!OptionCombo_SelectId(c.window, combo, PaperField(*c.oemdev, output))) {
    if (const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page)) {
      SetPaperField(*c.oemdev, output, PaperField(*defaults, output));
      OptionCombo_SelectId(c.window, combo, PaperField(*c.oemdev, output));
    }
  }
  // Done after the fallback, so that the server size belongs to the id finally stored. The output
  // paper has no such size.
  if (!output) TakeServerPaperSize(c, c.oemdev->nPaperSize);
}

// The type shown has two sources. With per-tray types and a tray other than the automatic one it
// comes from that tray's record in PTInfoEach; otherwise it comes from nMediaType. The tray is
// read from the settings and not from the tray combo, so this can run before that combo has its
// selection.
void SelectMediaType(PageCtx& c) {
  if (!Present(c.window, ctl::kMediaType)) return;
  if (PerTrayTypes() && c.oemdev->nDefaultSource != kAutoTrayId) {
    const int row = FindTrayPaperInfo(c.oemdev->nDefaultSource, c.oemdev);
    // An index of 10 or more means that the tray has no record. The combo is then cleared, so that
    // it does not show a type belonging to some other tray.
    if (row < 10) OptionCombo_SelectId(c.window, ctl::kMediaType, c.oemdev->PTInfoEach[row].nPaperType2);
    else ComboSetCurSel(c.window, ctl::kMediaType, -1);
    return;
  }
  OptionCombo_SelectId(c.window, ctl::kMediaType, c.oemdev->nMediaType);
}

void CheckButton(HWND w, int id, bool on) {
  if (Present(w, id)) ButtonSetCheck(w, id, on ? BST_CHECKED : BST_UNCHECKED);
}
bool Checked(HWND w, int id) { return ButtonGetCheck(w, id) == BST_CHECKED; }

LONG ZoomMin() { return Range_ZoomMin(); }
LONG ZoomMax() { return Range_ZoomMax(); }
// Without a description, or with a minimum of 0 or less, the lower limit is 1, so a count of 0 is
// below the range on such models.
LONG CopiesMin() { return Desc() && Desc()->CopiesMin > 0 ? Desc()->CopiesMin : 1; }
LONG CopiesMax(const PROPSHEETPAGEW* page) { return LONG(Sheet_GetMaxCopies(page)); }

// ---- the plug-in host's core items ------------------------------------------------------------------
void PushOrientation(PageCtx& c) {
  // Orientation goes to the host as a numeric text id, where PushNamed passes the address of a
  // text. A value other than landscape is sent as portrait.
  Sheet_SelectOptItemParam(c.page, kPubOrientation, c.oemdev->nOrientation == DMORIENT_LANDSCAPE ? kLandscapeText : kPortraitText);
}
// The host shows collation as the extra check box of its copies item, so count and check are
// pushed together. The collate handler sets the check alone.
void PushCopies(PageCtx& c) {
  Sheet_SetOptItemSel(c.page, kPubCopies, c.oemdev->nCopies);
  Sheet_SetOptItemExtChecked(c.page, kPubCopies, c.oemdev->bCollate);
}
void PushNamed(PageCtx& c, BYTE pubId, const OptionRecord* row) {
  // A null row pushes nothing. The text passed below lives in a local buffer, so its address is
  // good only until this function returns.
  if (!row) return;
  WCHAR text[96];
  OptionRowText(row, text, 96);
  Sheet_SelectOptItemParam(c.page, pubId, reinterpret_cast<ULONG_PTR>(text));
}
void PushPaper(PageCtx& c) {
  // The user size is chosen by position, as the last choice; other papers are chosen by the text
  // of their row. A paper id that the sheet's list lacks leaves the host's item alone.
  if (c.oemdev->nPaperSize == kUserPaperId) Sheet_SelectLastOptParam(c.page, kPubPaper);
  else if (const PaperListEntry* e = FindEntry(Sheet_PaperList(c.page, FALSE), c.oemdev->nPaperSize))
    PushNamed(c, kPubPaper, &e->head);
}

// ---- the page's description -------------------------------------------------------------------------
void Init(PageCtx& c) {
  const HWND w = c.window;
  const LONG zmin = ZoomMin(), zmax = ZoomMax();
  EditLimitText(w, ctl::kZoomEdit, GetRangeTextLength(zmin, zmax));
  UpDownSetBuddy(w, ctl::kZoomSpin, ctl::kZoomEdit);
  // The upper bound comes first, then the lower. With automatic zoom the lower bound drops to 1,
  // because a fit zoom can fall below the manual minimum and an up-down control holds its position
  // within its range. OnZoomRadio switches the bound by the same rule.
  UpDownSetRange(w, ctl::kZoomSpin, zmax, c.oemdev->bScaleAuto ? 1 : zmin);
  FormatDlgItemRange(w, ctl::kZoomGroup, zmin, zmax);
  SetDlgItemTextW(w, ctl::kZoomPercentLabel, u"%");
  const LONG cmin = CopiesMin(), cmax = CopiesMax(c.page);
  EditLimitText(w, ctl::kCopies, GetRangeTextLength(cmin, cmax));
  UpDownSetBase(w, ctl::kCopiesSpin, 10);
  UpDownSetRange(w, ctl::kCopiesSpin, cmax, cmin);
  WCHAR format[DISP_STRING_TEXT_UNITS] = {};
  // The localized format is used only if the table exists, holds the string and the string is not
  // empty; otherwise the plain format below takes its place. With limits 1 and 999 that one gives
  // "[1...999]".
  const LocalizedTable* own = FindLocalizedTable("Property_1");
  if (!own || !FindDispStringText(reinterpret_cast<const DispStringItem*>(own->rows), "CopiesRange", format,
                                  DISP_STRING_TEXT_UNITS) ||
      !format[0])
    lstrcpynW(format, u"[%d...%d]", DISP_STRING_TEXT_UNITS);
  const LONG values[2] = {cmin, cmax};
  WCHAR range[DISP_STRING_TEXT_UNITS];
  VlmSubstituteNumbersW(range, DISP_STRING_TEXT_UNITS, format, values, 2);
  SetDlgItemTextW(w, ctl::kCopiesRange, range);
}

// The zoom value is typed only with manual zoom; its percent sign greys with it.
void EnableZoomValue(HWND w, bool manual) {
  for (int id : {ctl::kZoomEdit, ctl::kZoomSpin, ctl::kZoomPercentLabel}) EnableDlgItem(w, id, manual);
}

// The output method the printer's fixed settings hold for every job
// (FALSE when they fix none): its record value and the model's row that
// names it.
bool FixedOutputMethod(const PageCtx& c, LONG* method, const OptionRecord** named) {
  // Walks the fixed settings for an OutputMethod row whose value the model can turn into a method
  // number. The caller may rely on `method` and `named` only when this returns true.
  FixSettingRecord fixed{};
  const DeviceDescription* desc = Desc();
  if (!desc || !GetFixSetting(Sheet_GetPrinter(c.page), &fixed)) return false;
  // The count comes from the record, so it is capped at the size of the row array before it is
  // used as a loop bound.
  const DWORD rows = fixed.count < FIXSETTING_MAX_ROWS ? fixed.count : FIXSETTING_MAX_ROWS;
  for (DWORD i = 0; i < rows; ++i) {
    // Key and value are 32-byte fields that may be full and without a terminator. The 33rd byte
    // stays zero, so the comparisons below end inside the buffers.
    char key[33] = {}, value[33] = {};
    std::memcpy(key, fixed.rows[i].key, 32);
    std::memcpy(value, fixed.rows[i].value, 32);
    // The conversion runs only for a matching key. A negative number means that the value names no
    // known method, and the search goes on with the next row.
    if (lstrcmpiA(key, "OutputMethod") != 0 || (*method = FixedOutputMethodValue(desc, value)) < 0) continue;
    *named = nullptr;
    // Finding the naming row is a separate step: the method counts as fixed even when no row of
    // the model's list carries that keyword, and `named` is then null.
    for (const OptionRecord* row = desc->OutputMethodList; row && row->keyword[0]; row = NextOptionRow(row))
      if (lstrcmpiA(row->keyword, value) == 0) *named = row;
    return true;
  }
  return false;
}

// A row that shows a fixed output method the retention list does not offer:
// the model's own row for it under the record's value, so the list draws
// and selects it as any other. Kept for the process, one per method.
const OptionRecord* FixedMethodRow(const OptionRecord* named, LONG method) {
  // The cache is shared by all sheets of the process, hence the lock. Pointers into it are handed
  // to combos, which works because a std::map does not move its elements when others are added and
  // a row's bytes are not resized once filled.
  static std::mutex lock;
  static std::map<LONG, std::vector<BYTE>> rows;
  // A row shorter than the record could not hold the fields written below, so it is turned down
  // together with a missing one.
  if (!named || named->rowSize < sizeof(OptionRecord)) return nullptr;
  std::lock_guard<std::mutex> guard(lock);
  std::vector<BYTE>& row = rows[method];
  if (row.empty()) {
    // A row and the empty one that ends its list; made once, so that a list
    // of another sheet that holds it keeps it whole.
    row.assign(size_t(named->rowSize) * 2, 0);
    // With a rowSize of 200 the buffer has 400 bytes: the copied row at 0 and, at 200, a zeroed
    // row whose empty keyword ends the list.
    std::memcpy(row.data(), named, named->rowSize);
    // The copy takes the method number as its id, whatever id the model's row had, because
    // SelectOutputMethod looks the row up by that number.
    reinterpret_cast<OptionRecord*>(row.data())->id = method;
    reinterpret_cast<OptionRecord*>(row.data() + named->rowSize)->rowSize = named->rowSize;
  }
  return reinterpret_cast<const OptionRecord*>(row.data());
}

void SelectOutputMethod(PageCtx& c) {
  const HWND w = c.window;
  // The combo normally offers the stored method and the work ends here. The fixed settings are
  // read only when the selection fails.
  if (!Present(w, ctl::kOutputMethod) || OptionCombo_SelectId(w, ctl::kOutputMethod, c.oemdev->nOutputMethod)) return;
  LONG method = 0;
  const OptionRecord* named = nullptr;
  // A row is added only when the fixed method is the one stored. A stored method that is unlisted
  // for some other reason is not made to look available.
  if (!FixedOutputMethod(c, &method, &named) || method != c.oemdev->nOutputMethod) return;
  if (const OptionRecord* row = FixedMethodRow(named, method)) {
    OptionCombo_AddRow(w, ctl::kOutputMethod, row);
    OptionCombo_SelectId(w, ctl::kOutputMethod, method);
  }
}

// Brings the page in line with the settings. The lists are filled first, because the selections
// that follow can only pick rows already there. SelectPaper may replace a paper the list lacks, so
// the settings can differ afterwards.
void Fill(PageCtx& c) {
  const HWND w = c.window;
  OEMDEV& d = *c.oemdev;
  FillPaperCombo(c, ctl::kPaperSize, false);
  FillPaperCombo(c, ctl::kOutPaperSize, true);
  if (const DeviceDescription* desc = Desc()) {
    OptionCombo_Fill(w, ctl::kMediaType, desc->MediaTypeList);
    OptionCombo_Fill(w, ctl::kInTray, desc->InTrayList);
    OptionCombo_Fill(w, ctl::kOutputMethod, desc->JobRetentionList);
  }
  CheckButton(w, ctl::kHiddenOption, d.reserved2447[0] != 0);
  CheckButton(w, ctl::kZoomAuto, d.bScaleAuto != 0);
  CheckButton(w, ctl::kZoomManual, d.bScaleAuto == 0);
  PageKit_SetEditNumber(c, ctl::kZoomEdit, d.nScale, ctl::kZoomSpin);
  // An orientation that is neither portrait nor landscape leaves both radio buttons as they are.
  if (d.nOrientation == DMORIENT_PORTRAIT || d.nOrientation == DMORIENT_LANDSCAPE) {
    CheckButton(w, ctl::kPortrait, d.nOrientation == DMORIENT_PORTRAIT);
    CheckButton(w, ctl::kLandscape, d.nOrientation == DMORIENT_LANDSCAPE);
  }
  SelectMediaType(c);
  if (Present(w, ctl::kInTray)) OptionCombo_SelectId(w, ctl::kInTray, d.nDefaultSource);
  SelectPaper(c, ctl::kPaperSize, false);
  SelectPaper(c, ctl::kOutPaperSize, true);
  PageKit_SetEditNumber(c, ctl::kCopies, d.nCopies, ctl::kCopiesSpin);
  CheckButton(w, ctl::kCollate, d.bCollate != 0);
  CheckButton(w, ctl::kJobOffset, d.bJobOffset != 0);
  CheckButton(w, ctl::kPaperOption1, d.bPaperOption1 != 0);
  CheckButton(w, ctl::kPaperOption2, d.bPaperOption2 != 0);
  SelectOutputMethod(c);
  EnableZoomValue(w, !d.bScaleAuto);
}

// The sheet's device has user authentication or account tracking configured.
bool DeviceAuthenticates(const PROPSHEETPAGEW* page) {
  // One match is enough: any of the three user authentication kinds, or account tracking switched
  // on by itself.
  const DevOption* option = Sheet_GetDevOption(page);
  const DeviceOptionTable* table = GetDeviceOptionTable();
  for (const char* value : {"DevUserAuthentic_Engin", "DevUserAuthentic_GeneralSV", "DevUserAuthentic_InterSV"})
    if (IsDevOptionSet(option, table, "DevUserAuthentication", value)) return true;
  return IsDevOptionSet(option, table, "DevAccountTrack", "DevAccountTrack_Ena") != FALSE;
}

// Sets enabled states and the printer information, not the values. It is run again after changes,
// so each state is worked out from the current settings and device options and not from what the
// page showed before.
void Update(PageCtx& c) {
  const HWND w = c.window;
  const OEMDEV& d = *c.oemdev;
  const DeviceDescription* desc = Desc();
  EnableZoomValue(w, !d.bScaleAuto);
  if (PerTrayTypes()) {
    // A tray of its own sets the paper type; the icon says so beside the
    // combo, which only the automatic tray leaves to the user.
    const bool automatic = d.nDefaultSource == kAutoTrayId;
    ShowDlgItem(w, ctl::kMediaTypeIcon, !automatic);
    // A model with paper type detail greys the automatic tray's button for a fixed tray; a model
    // without it greys the label and the combo, since the tray then decides the type.
    if (MediaTypeDetail()) {
      EnableDlgItem(w, ctl::kPaperAutoTrayButton, automatic);
    } else {
      for (int id : {ctl::kMediaTypeLabel, ctl::kMediaType}) EnableDlgItem(w, id, automatic);
    }
  }
  UpdatePrinterInfoButton(w, c.page);
  const DevOption* option = Sheet_GetDevOption(c.page);
  // All the conditions must hold together: the sheet is the driver's own, model and device options
  // both have EMF spooling, and the device authenticates. If one fails, the setting item table
  // decides about the button.
  const bool spoolBlocked = Sheet_IsPropSheetData(c.page) && desc && desc->EMFSpool && option && option->EMFSpool &&
                            DeviceAuthenticates(c.page);
  if (spoolBlocked) EnableDlgItem(w, ctl::kAuthenticationButton, FALSE);
  else EnableItemControl(w, c.def.dialogId, ctl::kAuthenticationButton, GetSettingItemTable(), TRUE);
  if (desc && desc->JobRetention) EnableItemControl(w, c.def.dialogId, ctl::kOutputMethod, GetSettingItemTable(), TRUE);
}

// The apply-time sizes, and the public lengths after them (with `publicFields`).
void ApplySizes(PageCtx& c, bool publicFields) {
  // The output paper list is used whichever combo changed, because the settings hold input and
  // output sizes and both are brought up to date in one call.
  const PaperList out = Sheet_PaperList(c.page, TRUE);
  // Handlers pass false for `publicFields` while the rules may still refuse the paper: the
  // settings get sizes the rules can judge, and DEVMODE stays untouched. They call again with true
  // after acceptance. A failed size calculation also leaves DEVMODE alone.
  if (!ApplyTimePaperSizes(Desc(), c.oemdev, out.entries, out.count) || !publicFields) return;
  if (DEVMODEW* dm = Sheet_GetPublicDevMode(c.page)) {
    dm->dmPaperLength = c.oemdev->sizPaper.cy;
    dm->dmPaperWidth = c.oemdev->sizPaper.cx;
  }
}

void Apply(PageCtx& c) { ApplySizes(c, true); }

// ---- reading controls back ----------------------------------------------------------------------
// The paper of combo 1000 into the settings, and with `publicFields` into
// the public fields too; FALSE when nothing is selected.
bool ReadPaper(PageCtx& c, bool publicFields) {
  const OptionRecord* row = OptionCombo_Selected(c.window, ctl::kPaperSize);
  if (!row) return false;
  c.oemdev->nPaperSize = SHORT(reinterpret_cast<const PaperListEntry*>(row)->paperId);
  // The server size is brought in step with the new id before the sizes are worked out from the
  // settings. A stale one would belong to the previous paper.
  TakeServerPaperSize(c, c.oemdev->nPaperSize);
  if (publicFields) ReadBackPublicPaper(*c.oemdev, Sheet_GetContextFlag(c.page), Sheet_GetPublicDevMode(c.page));
  ApplySizes(c, publicFields);
  return true;
}

// The counterpart of ReadPaper for the output size. It takes no server size and writes no public
// paper, since those follow the input paper; the sizes are still worked out anew.
bool ReadOutPaper(PageCtx& c, bool publicFields) {
  const OptionRecord* row = OptionCombo_Selected(c.window, ctl::kOutPaperSize);
  if (!row) return false;
  c.oemdev->nOutPaperSize = SHORT(reinterpret_cast<const PaperListEntry*>(row)->paperId);
  ApplySizes(c, publicFields);
  return true;
}

// The number an edit shows; FALSE when it shows none.
bool EditNumber(HWND w, int id, LONG* value) {
  BOOL ok = FALSE;
  // Read as unsigned, so an empty edit, a minus sign or other text fails. A number above
  // 0x7FFFFFFF is capped: 3000000000 becomes 2147483647 and then fails a maximum check, where a
  // plain cast would have made it negative.
  const UINT n = GetDlgItemInt(w, id, &ok, FALSE);
  if (!ok) return false;
  *value = LONG(n > 0x7FFFFFFF ? 0x7FFFFFFF : n);
  return true;
}

// ---- the OHP interleave question -------------------------------------------------------------------
bool MediaTypeIsOhp(const DeviceDescription* desc, LONG id) {
  // Decided by the row's keyword, compared with case, and not by the id. An id that the model's
  // list lacks, or a missing description, counts as not OHP.
  const OptionRecord* row = desc ? FindRow(desc->MediaTypeList, id) : nullptr;
  return row && (std::strcmp(row->keyword, "OHP") == 0 || std::strcmp(row->keyword, "OHP2") == 0);
}

// ---- change handlers ---------------------------------------------------------------------------------
// The fit zoom shown for automatic zoom after a paper change.
void ShowFitZoom(PageCtx& c) {
  if (!c.oemdev->bScaleAuto) return;
  const LONG fit = GetFitScale(nullptr, c.oemdev, nullptr);
  // A fit of 0 or less means there is none, and the current zoom stays. An unchanged fit is
  // skipped, so the edit is not rewritten for nothing.
  if (fit > 0 && fit != c.oemdev->nScale) {
    c.oemdev->nScale = SHORT(fit);
    PageKit_SetEditNumber(c, ctl::kZoomEdit, fit, ctl::kZoomSpin);
  }
}

INT_PTR OnOrientation(PageCtx& c, int id) {
  OEMDEV& d = *c.oemdev;
  // These are the DEVMODE values, 1 for portrait and 2 for landscape, so nOrientation can be
  // copied to dmOrientation unchanged.
  const BYTE wanted = id == ctl::kLandscape ? 2 : 1;
  PageChange change(c, id);
  // Binding, page layout, booklet order and layout mode are kept beside the orientation because
  // the passes run before the rules have accepted the turn. A refusal has to be able to bring back
  // what the passes altered.
  change.Keep(OEMDEV_FIELD(nOrientation))
      .Keep(OEMDEV_FIELD(nBinding))
      .Keep(OEMDEV_FIELD(nPageLayout))
      .Keep(OEMDEV_FIELD(nBookletOrder))
      .Keep(OEMDEV_FIELD(nLayoutMode))
      .Override(PaperView::Orientation);
  // For example, with binding 1 before the turn and 3 out of the passes, the rules see 1. If they
  // accept, 3 is stored; if they refuse, 3 is dropped.
  const BYTE oldBinding = d.nBinding;
  const bool turned = d.nOrientation != wanted;
  d.nOrientation = wanted;
  // The rules judge the turn against the binding edge the user had: the
  // edge the passes give the new orientation waits until they accept it.
  BYTE produced = oldBinding;
  if (turned) {
    RunNormPasses(c.window, c.page, kPassesOfOrientation, PassReport::Silent);
    produced = d.nBinding;
    d.nBinding = oldBinding;
  }
  change.Test();
  // The public orientation and the host's item are written only now. A refused turn must not reach
  // them, because the kept fields cover the settings block alone.
  if (!change.Refused()) {
    d.nBinding = produced;
    if (DEVMODEW* dm = Sheet_GetPublicDevMode(c.page)) dm->dmOrientation = d.nOrientation;
    PushOrientation(c);
  }
  change.Finish(turned ? kPassesOfOrientation : 0);
  InvalidateWindow(GetDlgItem(c.window, ctl::kOrientationPicture));
  return 1;
}

// After the user-size popup and a completed walk: the inch sizes within the
// model's limits.
void ClampAfterPopup(PageCtx& c, bool output) {
  const DeviceDescription* desc = Desc();
  if (!desc) return;
  PaperExtent minimum{}, maximum{};
  // The limits depend on the device options as well as on the model, so they are fetched at the
  // time of use. Only the size whose popup was shown, input or output, is clamped.
  GetUserPaperSizeRange(Sheet_GetDevOption(c.page), GetDeviceOptionTable(), desc, &minimum, &maximum);
  const UserSizeLimits limits{minimum.width, minimum.length, maximum.width, maximum.length};
  OEMDEV& d = *c.oemdev;
  if (output) ClampUserInchSize(d.sizOutUserDefPaperMM, &d.sizOutUserDefPaperIN, limits, desc->PaperSizeFigureMFP != 0);
  else ClampUserInchSize(d.sizInUserDefPaperMM, &d.sizInUserDefPaperIN, limits, desc->PaperSizeFigureMFP != 0);
}

// Paper size 1000 and output size 1040: one handler, the output size's
// differences named where they are.
INT_PTR OnPaper(PageCtx& c, bool output) {
  // Handles a choice in steps: keep the old fields, run the popup for a user size, store the paper
  // with its sizes, let the rules judge it, and only then pass it on to the public fields and the
  // host. Each early way out after a write first restores the settings or follows a refusal.
  const int id = output ? ctl::kOutPaperSize : ctl::kPaperSize;
  OEMDEV& d = *c.oemdev;
  const OptionRecord* row = OptionCombo_Selected(c.window, id);
  if (!row) return 1;
  const LONG chosen = LONG(reinterpret_cast<const PaperListEntry*>(row)->paperId);
  PageChange change(c, id);
  if (output) {
    change.Keep(OEMDEV_FIELD(nOutPaperSize)).Keep(OEMDEV_FIELD(sizOutUserDefPaperMM))
        .Keep(OEMDEV_FIELD(sizOutUserDefPaperIN)).Keep(OEMDEV_FIELD(sizOutPaper)).Keep(OEMDEV_FIELD(byUnitOutUserDefPaper));
    change.Override(PaperView::OutPaperSize).Override(PaperView::OutUserSizeMM).Override(PaperView::OutUserSizeIN);
    // Written before the new paper is stored, so it holds the output paper in force before this
    // change.
    if (UIWorkArea* work = Sheet_GetWorkArea(c.page)) work->nPrevCheckB = d.nOutPaperSize;
  } else {
    change.Keep(OEMDEV_FIELD(nPaperSize)).Keep(OEMDEV_FIELD(sizInUserDefPaperMM)).Keep(OEMDEV_FIELD(sizInUserDefPaperIN))
        .Keep(OEMDEV_FIELD(sizServerPaper)).Keep(OEMDEV_FIELD(sizPaper)).Keep(OEMDEV_FIELD(rcMargin))
        .Keep(OEMDEV_FIELD(sizOutPaper)).Keep(OEMDEV_FIELD(byUnitInUserDefPaper));
    change.Override(PaperView::PaperSize).Override(PaperView::InUserSizeMM).Override(PaperView::InUserSizeIN);
  }
  // Staple, punch and zoom are kept for either combo, because a paper change can alter them too:
  // ShowFitZoom, for one, writes nScale below.
  change.Keep(OEMDEV_FIELD(nStapleMode)).Keep(OEMDEV_FIELD(nPunchNum)).Keep(OEMDEV_FIELD(nScale));
  const LONG old = PaperField(d, output);
  bool popup = false;
  // The user size is tested before the comparison with the old paper, so choosing it again while
  // it is already set still opens the popup and its dimensions can be edited. Choosing any other
  // paper a second time ends at once.
  if (chosen == kUserPaperId) {
    SetPaperField(d, output, SHORT(chosen));
    // A user size the rules mark as unavailable is refused before any popup.
    if (row->iconShown) {
      // The user id is already stored at this point, so the rules judge the paper being chosen and
      // not the former one.
      change.Test();
      if (change.Refused()) {
        change.Finish();
        return 1;
      }
    }
    // The Enter that closes the list reaches the list once more after the
    // popup: only every second one opens it.
    if (IsEnterKeyDown() && !PageState_ToggleLatch(c.page, output ? kLatchOutPaperSizeEnter : kLatchPaperSizeEnter)) {
      change.Restore();
      SelectPaper(c, id, output);
      change.Finish();
      return 1;
    }
    // Both combos share one popup. The flag tells it which size it edits: set for the output size,
    // clear for the input size. Clearing both flags first removes what an earlier popup left.
    if (UIWorkArea* work = Sheet_GetWorkArea(c.page)) {
      work->uUiFlags &= ~(kUiFlagPaperPopupA | kUiFlagPaperPopupB);
      if (output) work->uUiFlags |= kUiFlagPaperPopupA;
    }
    // On anything but OK the settings go back first and the combo is selected from them
    // afterwards; in the other order the list would keep showing the user size.
    if (change.RunPopup(Popup_UserDefinedPaperDlg) != IDOK) {
      change.Restore();
      SelectPaper(c, id, output);
      change.Finish();
      return 1;
    }
    popup = true;
  } else if (chosen == old) {
    return 1;  // only the override slots, which the change clears
  }
  // The public fields follow once the rules keep the paper.
  if (output) ReadOutPaper(c, false);
  else ReadPaper(c, false);
  const LONG result = change.Test();
  if (change.Refused() && !popup) DoConstraints(0, c.window, c.tooltip, 0, -1, 0);
  if (result == CST_RESULT_DONE && popup) ClampAfterPopup(c, output);
  if (!change.Refused()) {
    // The public paper and the host's paper item follow the input size only. The final sizes and
    // the fit zoom can depend on either combo, so both are renewed for both.
    if (!output) {
      ReadBackPublicPaper(d, Sheet_GetContextFlag(c.page), Sheet_GetPublicDevMode(c.page));
      PushPaper(c);
    }
    ApplySizes(c, true);
    ShowFitZoom(c);
  }
  // The paper is compared after the test: a refusal may have put the old one back, and then no
  // paper passes are asked for.
  change.Finish(PaperField(d, output) != old ? kPassesOfPaper : 0);
  return 1;
}

// Manual zoom turns a plug-in host's booklet off (the host cannot impose a
// booklet at a zoom of its own); FALSE when the user keeps the booklet.
bool LeaveBookletForManualZoom(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  const DeviceDescription* desc = Desc();
  // The question concerns only a plug-in host's sheet with a booklet set. On the driver's own
  // sheet, or without a booklet, manual zoom goes ahead at once.
  if (Sheet_IsPropSheetData(c.page) || !oemval::IsDriverBooklet(desc, d)) return true;
  const DevOption* option = Sheet_GetDevOption(c.page);
  // With the constraint message switched off, or without device options, the booklet is turned off
  // without a question.
  if (option && option->DisplayConstMsg &&
      ChgPoolMessageBox(c.window, 0, 1, 72, MB_ICONQUESTION | MB_YESNO) != IDYES)
    return false;
  // Duplex is written in three places, the settings, DEVMODE and the host's item, so that none of
  // them still shows the booklet. In DEVMODE the value 1 is one-sided printing.
  d.nDuplex = 1;
  if (DEVMODEW* dm = Sheet_GetPublicDevMode(c.page)) dm->dmDuplex = 1;
  WCHAR none[64] = {};
  LoadStr_DuplexNone(c.page, none, 64);
  Sheet_SelectOptItemParam(c.page, kPubDuplex, reinterpret_cast<ULONG_PTR>(none));
  return true;
}

INT_PTR OnZoomRadio(PageCtx& c, int id) {
  OEMDEV& d = *c.oemdev;
  const bool automatic = id == ctl::kZoomAuto;
  if (!automatic && !LeaveBookletForManualZoom(c)) {
    // The click has already moved the radio buttons, so the page has to move them back when the
    // user keeps the booklet.
    CheckButton(c.window, ctl::kZoomAuto, true);
    CheckButton(c.window, ctl::kZoomManual, false);
    return 1;
  }
  PageChange change(c, id);
  change.Keep(OEMDEV_FIELD(bScaleAuto)).Keep(OEMDEV_FIELD(nScale)).Keep(OEMDEV_FIELD(nDuplex));
  // Worked out before bScaleAuto is written; afterwards the old mode is gone and the spin range
  // would not be switched.
  const bool switched = (d.bScaleAuto != 0) != automatic;
  d.bScaleAuto = automatic ? 1 : 0;
  // The range changes before a number is set. A fit of 18 with a manual minimum of 25 needs the
  // lower bound of 1 to be in place first.
  if (switched) UpDownSetRange(c.window, ctl::kZoomSpin, ZoomMax(), automatic ? 1 : ZoomMin());
  if (automatic) {
    const LONG fit = GetFitScale(nullptr, &d, nullptr);
    if (fit > 0) {
      d.nScale = SHORT(fit);
      PageKit_SetEditNumber(c, ctl::kZoomEdit, fit, ctl::kZoomSpin);
    }
  } else if (d.nScale < ZoomMin() || d.nScale > ZoomMax()) {
    d.nScale = 100;
    PageKit_SetEditNumber(c, ctl::kZoomEdit, 100, ctl::kZoomSpin);
  }
  change.Test();
  change.Finish();
  return 1;
}

// While typing, a number is taken as it is (the range is checked when the
// page is left); the rules judge it when the edit loses the focus.
INT_PTR OnZoomEdit(PageCtx& c, WORD code) {
  if (code == EN_KILLFOCUS) {
    // Only a refusal sends the user back: the focus returns to the edit, and the message result
    // tells the sender that the notification was handled.
    if (DoConstraints(0, c.window, c.tooltip, ctl::kZoomEdit, -1, 0) == CST_RESULT_NO) {
      SetDlgFocus(c.window, ctl::kZoomEdit);
      SetPageMsgResult(c.window, c.page, DWLP_MSGRESULT, TRUE);
    }
    return 1;
  }
  if (code != EN_CHANGE) return 0;
  LONG value = 0;
  // An edit without a number, as when it is emptied to type a new value, leaves the stored zoom
  // alone. On My Tab a 0 is ignored in the same way.
  if (!EditNumber(c.window, ctl::kZoomEdit, &value) || (value == 0 && MyTab_IsHosted(c.page))) return 1;
  PageChange change(c, ctl::kZoomEdit);
  change.Keep(OEMDEV_FIELD(nScale));
  // nScale is a SHORT, so the number is capped first. A plain cast would turn a typed 40000 into
  // -25536; the cap stores 32767, which the range check can then judge.
  c.oemdev->nScale = SHORT(value > 0x7FFF ? 0x7FFF : value);
  change.Finish();
  // The spin is repainted with the edit; once is enough.
  ValidateDlgItemRect(Sheet_GetWorkAreaNative(c.page), c.window, ctl::kZoomSpin);
  return 1;
}

INT_PTR OnCopies(PageCtx& c, WORD code) {
  if (code != EN_CHANGE) return 0;
  LONG value = 0;
  if (!EditNumber(c.window, ctl::kCopies, &value)) return 1;
  PageChange change(c, ctl::kCopies);
  // bOHP is kept with the count because the interleave check may clear it, and a later refusal
  // must restore both.
  change.Keep(OEMDEV_FIELD(nCopies)).Keep(OEMDEV_FIELD(bOHP));
  // nCopies is a WORD: uncapped, a typed 70000 would be stored as 4464 and could pass for a valid
  // count.
  c.oemdev->nCopies = WORD(value > 0xFFFF ? 0xFFFF : value);
  // The interleave question is asked only if the count really changed, and before the rules run.
  // Declining it puts the old count back and skips the test.
  const bool declined = change.Changed() && !TabBasics_CheckOHPInterleave(c.window, c.page);
  if (declined) change.Restore();
  else change.Test();
  // The edit still shows the number that was turned down, so the stored count is written back into
  // it and the focus is kept there.
  if (declined || change.Refused()) {
    SetDlgFocus(c.window, ctl::kCopies);
    SetPageMsgResult(c.window, c.page, DWLP_MSGRESULT, TRUE);
    PageKit_SetEditNumber(c, ctl::kCopies, c.oemdev->nCopies, ctl::kCopiesSpin);
  } else if (change.Changed()) {
    if (DEVMODEW* dm = Sheet_GetPublicDevMode(c.page)) dm->dmCopies = SHORT(c.oemdev->nCopies);
    PushCopies(c);
  }
  change.Finish();
  // The spin is repainted with the edit; once is enough.
  ValidateDlgItemRect(Sheet_GetWorkAreaNative(c.page), c.window, ctl::kCopiesSpin);
  return 1;
}

INT_PTR OnTray(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  const OptionRecord* row = OptionCombo_Selected(c.window, ctl::kInTray);
  if (!row) return 1;
  PageChange change(c, ctl::kInTray);
  // The paper type is kept with the tray because a fixed tray can bring its own type, and a
  // refused tray must give up that type as well.
  change.Keep(OEMDEV_FIELD(nDefaultSource)).Keep(OEMDEV_FIELD(nMediaType)).Override(PrinterView::DefaultSource);
  d.nDefaultSource = SHORT(row->id);
  if (PerTrayTypes() && !MediaTypeDetail() && d.nDefaultSource != kAutoTrayId) {
    // If the tray's record holds type 5, nMediaType becomes 5 before the rules run, so they judge
    // tray and type as a pair. A tray without a record, index 10 or more, leaves the type
    // unchanged.
    const int tray = FindTrayPaperInfo(d.nDefaultSource, &d);
    if (tray < 10) d.nMediaType = d.PTInfoEach[tray].nPaperType2;
    SelectMediaType(c);
  }
  change.Test();
  if (!change.Refused()) {
    if (DEVMODEW* dm = Sheet_GetPublicDevMode(c.page)) dm->dmDefaultSource = d.nDefaultSource;
    PushNamed(c, kPubDefaultSource, row);
  }
  change.Finish();
  return 1;
}

INT_PTR OnMediaType(PageCtx& c) {
  if (MediaTypeDetail()) return 1;
  OEMDEV& d = *c.oemdev;
  const OptionRecord* row = OptionCombo_Selected(c.window, ctl::kMediaType);
  if (!row) return 1;
  // The value 10 stands for "no tray record", the same limit FindTrayPaperInfo is tested against
  // elsewhere, so a model without per-tray types skips both tray steps below.
  const int tray = PerTrayTypes() ? FindTrayPaperInfo(d.nDefaultSource, &d) : 10;
  PageChange change(c, ctl::kMediaType);
  change.Keep(OEMDEV_FIELD(nMediaType)).Keep(OEMDEV_FIELD(bOHP));
  // Keeps just one element of the array. For tray 3 the offset is that of PTInfoEach plus 3 *
  // sizeof(PTInfo), and the other trays' records stay out of this change.
  if (tray < 10) change.Keep(FieldRef{WORD(offsetof(OEMDEV, PTInfoEach) + tray * sizeof(PTInfo)), WORD(sizeof(PTInfo))});
  d.nMediaType = SHORT(row->id);
  if (tray < 10) d.PTInfoEach[tray].nPaperType2 = SHORT(row->id);
  // The check reads the paper type from the settings, so the new type must already be stored when
  // it runs. After a refusal the page is filled again, because the combo still shows the declined
  // type.
  if (change.Changed() && !TabBasics_CheckOHPInterleave(c.window, c.page)) {
    change.Restore();
    if (c.def.fill) c.def.fill(c);
  } else {
    change.Test();
  }
  if (!change.Refused() && change.Changed()) {
    if (DEVMODEW* dm = Sheet_GetPublicDevMode(c.page)) dm->dmMediaType = DWORD(d.nMediaType);
    PushNamed(c, kPubMediaType, row);
  }
  change.Finish();
  return 1;
}

// The stored job password is empty (its deciphered text wiped after the test).
bool JobPasswordEmpty(PageCtx& c) {
  // One byte longer than the stored field and zeroed, so a text that fills the field is still
  // terminated.
  BYTE text[sizeof c.oemdev->szJobPass + 1] = {};
  std::memcpy(text, c.oemdev->szJobPass, sizeof c.oemdev->szJobPass);
  // A length beyond the field's size cannot be valid and is treated as no stored password; nothing
  // is deciphered then.
  const WORD stored = c.oemdev->wJobPassLen <= sizeof c.oemdev->szJobPass ? c.oemdev->wJobPassLen : 0;
  const HANDLE printer = Sheet_GetPrinter(c.page);
  const INT length = stored ? DecryptPassword(printer, text, stored, sizeof c.oemdev->szJobPass) : 0;
  const bool empty = length <= 0 || text[0] == 0;
  SecureZero(text, sizeof text);
  return empty;
}

INT_PTR OnOutputMethod(PageCtx& c) {
  const OptionRecord* row = OptionCombo_Selected(c.window, ctl::kOutputMethod);
  if (!row) return 1;
  PageChange change(c, ctl::kOutputMethod);
  change.Keep(kWholeSettings).HintsOnlyIf(Sheet_HintAllowed(nullptr, c.page) != FALSE);
  c.oemdev->nOutputMethod = BYTE(row->id);
  const bool secured = oemval::IsSecuredOutput(row->id);
  // The popup opens only for a method that needs a password while none is stored. Moving to such a
  // method with a password in place goes straight to the rules.
  if (secured && JobPasswordEmpty(c) &&
      !(IsEnterKeyDown() && !PageState_ToggleLatch(c.page, kLatchOutputMethodEnter))) {
    UIWorkArea* work = Sheet_GetWorkArea(c.page);
    // The flag tells the popup which kind of secured output it serves. It is cleared right after
    // the popup, whatever the answer, so the next opening does not inherit it.
    if (work) work->uUiFlags |= row->id == oemval::kOutputSecurePrint ? kUiFlagOutSizeA : kUiFlagOutSizeB;
    const INT_PTR answer = change.RunPopup(Popup_UserSettingDlg);
    if (work) work->uUiFlags &= ~(kUiFlagOutSizeA | kUiFlagOutSizeB);
    if (answer != IDOK) {
      // The list still shows the method the user backed out of; validation
      // reads the list, so it goes back to what is stored.
      change.Restore();
      OptionCombo_SelectId(c.window, ctl::kOutputMethod, c.oemdev->nOutputMethod);
      change.Finish();
      return 1;
    }
  }
  change.Test();
  change.Finish();
  return 1;
}

// A popup button that changes settings: OK reports, anything else leaves
// the settings as they were; `refresh` brings the page up to date afterwards.
INT_PTR OnPopupButton(PageCtx& c, int id, INT_PTR (*launcher)(HWND, LPARAM), bool refresh) {
  PageChange change(c, id);
  change.Keep(kWholeSettings);
  // Before the popup the page's current type goes into the tray's record, so the popup starts from
  // what the user sees. This happens after Keep, so Cancel undoes it too.
  if (id == ctl::kPaperSettingButton && PerTrayTypes()) {
    const int tray = FindTrayPaperInfo(c.oemdev->nDefaultSource, c.oemdev);
    if (tray < 10) c.oemdev->PTInfoEach[tray].nPaperType2 = c.oemdev->nMediaType;
  }
  const INT_PTR answer = change.RunPopup(launcher);
  if (UIWorkArea* work = Sheet_GetWorkArea(c.page); work && id == ctl::kUserSettingButton)
    work->uUiFlags &= ~(kUiFlagOutSizeA | kUiFlagOutSizeB);
  if (answer != IDOK) {
    change.Restore();
    change.Finish();
    return 1;
  }
  // The way back: after OK the type in the tray's record becomes the page's type. A model with
  // paper type detail, or the automatic tray, keeps nMediaType as the popup left it.
  if (id == ctl::kPaperSettingButton && !MediaTypeDetail() && c.oemdev->nDefaultSource != kAutoTrayId) {
    const int tray = FindTrayPaperInfo(c.oemdev->nDefaultSource, c.oemdev);
    if (tray < 10) c.oemdev->nMediaType = c.oemdev->PTInfoEach[tray].nPaperType2;
  }
  change.Finish();
  if (refresh) {
    // The page sends itself the notification of its own activation, so controls and lists are
    // brought up to date by the same path as when the page is shown.
    NMHDR activate{GetParent(c.window), 0, UINT(PSN_SETACTIVE)};
    SendMessageW(c.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activate));
  }
  return 1;
}

INT_PTR OnAuthentication(PageCtx& c) {
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(c.page);
  const HANDLE printer = Sheet_GetPrinter(c.page);
  DevOption* option = Sheet_GetDevOption(c.page);
  // The authentication settings are synchronized before either dialog opens, and also before the
  // choice between the two, because that choice reads the device options.
  Bidi_SyncAuthSettings(c.window, printer, native ? static_cast<QapiComRecord*>(native->pDeviceSession) : nullptr,
                        option, Sheet_GetWorkArea(c.page), c.oemdev);
  if (IsInterServerAuth(Desc(), option, GetDeviceOptionTable())) {
    if (MidSvAuth_Popup(c.page, c.window, c.oemdev, option, printer,
                        native ? static_cast<QapiComRecord*>(native->pDeviceSession) : nullptr) != 1)
      return 1;
    // No PageChange is used here, so the handler itself tells the property sheet that the page has
    // changed; that is what enables Apply.
    SendMessageW(GetParent(c.window), PSM_CHANGED, reinterpret_cast<WPARAM>(c.window), 0);
    PageKit_Update(c);
    InvalidateWindow(c.window);
    return 1;
  }
  // The sheet is marked as updating for as long as the modal dialog runs, and the mark is removed
  // before the answer is looked at, so both answers clear it.
  Sheet_SetUpdating(c.page, 1);
  const INT_PTR answer = Popup_AuthDeptSettingDlg(c.window, reinterpret_cast<LPARAM>(c.page));
  Sheet_SetUpdating(c.page, 0);
  if (answer == IDOK) {
    SendMessageW(GetParent(c.window), PSM_CHANGED, reinterpret_cast<WPARAM>(c.window), 0);
    PageKit_Update(c);
  }
  InvalidateWindow(c.window);
  return 1;
}

INT_PTR OnCheck(PageCtx& c, int id) {
  OEMDEV& d = *c.oemdev;
  PageChange change(c, id);
  // The state is read from the control, which already shows the result of the click, and is then
  // stored as the new value.
  const bool on = Checked(c.window, id);
  int picture = 0;
  if (id == ctl::kCollate) {
    change.Keep(OEMDEV_FIELD(bCollate)).Keep(OEMDEV_FIELD(bOHP));
    d.bCollate = on;
    picture = ctl::kCollatePicture;
  } else if (id == ctl::kJobOffset) {
    change.Keep(OEMDEV_FIELD(bJobOffset));
    d.bJobOffset = on;
    picture = ctl::kJobOffsetPicture;
  } else if (id == ctl::kPaperOption1 || id == ctl::kPaperOption2) {
    // Both options are kept whichever was clicked, so that a change the rules make to the other
    // one is undone with a refusal.
    change.Keep(OEMDEV_FIELD(bPaperOption1)).Keep(OEMDEV_FIELD(bPaperOption2));
    (id == ctl::kPaperOption1 ? d.bPaperOption1 : d.bPaperOption2) = on;
    picture = ctl::kCollatePicture;
  } else {
    change.Keep(OEMDEV_FIELD(reserved2447));
    d.reserved2447[0] = on;
  }
  // Turning collation off can raise the interleave question when several copies are set. Declining
  // it restores bCollate and bOHP, and the check box is then set again from the stored value.
  if (id == ctl::kCollate && change.Changed() && !TabBasics_CheckOHPInterleave(c.window, c.page)) {
    change.Restore();
    CheckButton(c.window, id, d.bCollate != 0);
  } else {
    change.Test();
  }
  if (id == ctl::kCollate && !change.Refused()) {
    if (!Sheet_IsPropSheetData(c.page))
      if (DEVMODEW* dm = Sheet_GetPublicDevMode(c.page)) dm->dmCollate = d.bCollate;
    Sheet_SetOptItemExtChecked(c.page, kPubCopies, d.bCollate);
  }
  change.Finish();
  if (picture) InvalidateWindow(GetDlgItem(c.window, picture));
  return 1;
}

// Default 1032: the default settings of every field the page shows.
INT_PTR OnDefault(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page);
  if (!defaults) return 1;
  const HWND w = c.window;
  PageChange change(c, ctl::kDefaultButton);
  change.Keep(kWholeSettings);
  // A setting follows the default only if its control is on the page, so Default does not silently
  // change something the user can't see there.
  auto take = [&](int control, auto member) {
    if (Present(w, control) && d.*member != defaults->*member) d.*member = defaults->*member;
  };
  if (Present(w, ctl::kHiddenOption)) d.reserved2447[0] = defaults->reserved2447[0];
  take(ctl::kPaperSize, &OEMDEV::nPaperSize);
  take(ctl::kOutPaperSize, &OEMDEV::nOutPaperSize);
  d.byUnitInUserDefPaper = defaults->byUnitInUserDefPaper;
  d.byUnitOutUserDefPaper = defaults->byUnitOutUserDefPaper;
  take(ctl::kInTray, &OEMDEV::nDefaultSource);
  // With per-tray types, a fixed tray and no tray combo on the page, the paper type is left alone:
  // the tray stays as it is and so does its type.
  if (!PerTrayTypes() || Present(w, ctl::kInTray) || d.nDefaultSource == kAutoTrayId) d.nMediaType = defaults->nMediaType;
  take(ctl::kCopies, &OEMDEV::nCopies);
  take(ctl::kCollate, &OEMDEV::bCollate);
  take(ctl::kJobOffset, &OEMDEV::bJobOffset);
  // Compared before the orientation is taken over; afterwards both values would be equal and the
  // orientation passes would not run.
  const bool turned = Present(w, ctl::kPortrait) && d.nOrientation != defaults->nOrientation;
  take(ctl::kPortrait, &OEMDEV::nOrientation);
  if (turned) RunNormPasses(w, c.page, kPassesOfOrientation, PassReport::Silent);
  take(ctl::kZoomAuto, &OEMDEV::bScaleAuto);
  // Must follow the zoom mode: the zoom value is taken only if the defaults left the page in
  // manual zoom. For automatic zoom it is worked out from the paper further down.
  if (!d.bScaleAuto) take(ctl::kZoomEdit, &OEMDEV::nScale);
  const UIWorkArea* work = Sheet_GetWorkArea(c.page);
  // An output method fixed by the printer's settings outranks the default, so it is not replaced.
  if (!work || !IsFixSettingKey(&work->FixSetting, "OutputMethod")) take(ctl::kOutputMethod, &OEMDEV::nOutputMethod);
  take(ctl::kPaperOption1, &OEMDEV::bPaperOption1);
  take(ctl::kPaperOption2, &OEMDEV::bPaperOption2);
  // The passes run before the rules, so that those judge consistent settings, and once more after
  // them, because the rules may themselves have changed fields.
  if (change.Changed()) {
    RunNormPasses(w, c.page, kPassesOfPaper, PassReport::Silent);
    DoConstraints(0, w, c.tooltip, 0, -1, 0);
    RunNormPasses(w, c.page, kPassesOfPaper, PassReport::Silent);
  }
  if (d.bScaleAuto) {
    const LONG fit = GetFitScale(nullptr, &d, nullptr);
    if (fit > 0 && fit != d.nScale) d.nScale = SHORT(fit);
  }
  // Taken before Fill, which can replace a paper the list lacks, so the flag tells whether Default
  // itself changed anything.
  const bool changed = change.Changed();
  Fill(c);
  change.Finish();
  if (changed) MyTab_SetResultFlags(w, c.page, 1);
  FocusDlgItem(w, ctl::kDefaultButton);
  return 1;
}

INT_PTR Command(PageCtx& c, int id, WORD code) {
  // Button clicks, accepted list choices and edit notifications are told apart by their code. The
  // result 0 means that the page does not handle the command.
  if (code == BN_CLICKED) {
    switch (id) {
      case ctl::kPortrait:
      case ctl::kLandscape: return OnOrientation(c, id);
      case ctl::kZoomAuto:
      case ctl::kZoomManual: return OnZoomRadio(c, id);
      case ctl::kCollate:
      case ctl::kJobOffset:
      case ctl::kPaperOption1:
      case ctl::kPaperOption2:
      case ctl::kHiddenOption: return OnCheck(c, id);
      case ctl::kUserSettingButton: return OnPopupButton(c, id, Popup_UserSettingDlg, false);
      case ctl::kPaperAutoTrayButton: return OnPopupButton(c, id, Popup_PaperAutoTrayDlg, true);
      case ctl::kPaperSettingButton: return OnPopupButton(c, id, Popup_PaperSettingDlg, true);
      case ctl::kAuthenticationButton: return OnAuthentication(c);
      case ctl::kDefaultButton: return OnDefault(c);
      case ctl::kFavoritesSave:
      case ctl::kFavoritesEdit: PageKit_Update(c); return 1;
      default: return 0;
    }
  }
  // This notification comes when a choice is accepted, not while the user moves through an open
  // list, so popups and questions appear once per choice.
  if (code == CBN_SELENDOK) {
    switch (id) {
      case ctl::kPaperSize: return OnPaper(c, false);
      case ctl::kOutPaperSize: return OnPaper(c, true);
      case ctl::kInTray: return OnTray(c);
      case ctl::kMediaType: return OnMediaType(c);
      case ctl::kOutputMethod: return OnOutputMethod(c);
      default: return 0;
    }
  }
  if (id == ctl::kZoomEdit) return OnZoomEdit(c, code);
  if (id == ctl::kCopies) return OnCopies(c, code);
  return 0;
}

// Reads the controls into the settings when the page is left. It returns 0 if all is well,
// otherwise the id of the control at fault, and stops there; fields read before that point keep
// their new values.
int Validate(PageCtx& c) {
  UIWorkArea* work = Sheet_GetWorkArea(c.page);
  if (work) work->bValidating = 1;
  // The destructor clears the flag on each return below and also when an exception passes through,
  // so the sheet can't stay marked as validating.
  struct Done {
    UIWorkArea* work;
    ~Done() {
      if (work) work->bValidating = 0;
    }
  } done{work};
  const HWND w = c.window;
  OEMDEV& d = *c.oemdev;
  // A paper list the sheet lacks, or no selection, fails the read: the
  // selection never stands for a row it does not name.
  if (Present(w, ctl::kPaperSize) && (!Sheet_PaperList(c.page, FALSE).count || !ReadPaper(c, true)))
    return ctl::kPaperSize;
  if (Present(w, ctl::kOutPaperSize) && !ReadOutPaper(c, true)) return ctl::kOutPaperSize;
  if (Present(w, ctl::kZoomAuto)) d.bScaleAuto = Checked(w, ctl::kZoomAuto) ? 1 : 0;
  // The mode was read just above, so the edit is judged only for manual zoom. A fit zoom below the
  // manual minimum does not stop the user from leaving the page.
  if (Present(w, ctl::kZoomEdit) && !d.bScaleAuto) {
    LONG value = 0;
    if (!EditNumber(w, ctl::kZoomEdit, &value) || value < ZoomMin() || value > ZoomMax()) {
      PoolMessageBox(w, 1, 2, 10, MB_ICONWARNING, ZoomMin(), ZoomMax());
      return ctl::kZoomEdit;
    }
    d.nScale = SHORT(value);
  }
  if (Present(w, ctl::kPortrait)) {
    const BYTE wanted = Checked(w, ctl::kLandscape) ? 2 : 1;
    // The passes run only for a real turn. Unlike the click handler, this call does not ask for
    // silence.
    if (d.nOrientation != wanted) {
      d.nOrientation = wanted;
      RunNormPasses(w, c.page, kPassesOfOrientation);
    }
  }
  if (Present(w, ctl::kMediaType) && !MediaTypeDetail()) {
    if (const OptionRecord* row = OptionCombo_Selected(w, ctl::kMediaType)) {
      const SHORT old = d.nMediaType;
      d.nMediaType = SHORT(row->id);
      // The check reads the settings, so the new type is stored first and taken back if the user
      // declines. The copies below are handled in the same way.
      if (old != d.nMediaType && !TabBasics_CheckOHPInterleave(w, c.page)) {
        d.nMediaType = old;
        return ctl::kMediaType;
      }
    }
  }
  if (const OptionRecord* row = Present(w, ctl::kInTray) ? OptionCombo_Selected(w, ctl::kInTray) : nullptr)
    d.nDefaultSource = SHORT(row->id);
  if (Present(w, ctl::kCopies)) {
    LONG value = 0;
    const LONG cmin = CopiesMin(), cmax = CopiesMax(c.page);
    if (!EditNumber(w, ctl::kCopies, &value) || value < cmin || value > cmax) {
      PoolMessageBox(w, 1, 2, 11, MB_ICONWARNING, cmin, cmax);
      return ctl::kCopies;
    }
    const int spin = UpDownGetPos(w, ctl::kCopiesSpin);
    const WORD old = d.nCopies;
    // On My Tab a spin position of 0 does not replace the stored count.
    if (!(spin == 0 && MyTab_IsHosted(c.page))) d.nCopies = WORD(spin);
    if (old != d.nCopies && !TabBasics_CheckOHPInterleave(w, c.page)) {
      d.nCopies = old;
      return ctl::kCopies;
    }
    if (DEVMODEW* dm = Sheet_GetPublicDevMode(c.page)) dm->dmCopies = SHORT(d.nCopies);
    PushCopies(c);
  }
  if (Present(w, ctl::kCollate)) d.bCollate = Checked(w, ctl::kCollate);
  LONG fixedMethod = 0;
  const OptionRecord* fixedRow = nullptr;
  // A method fixed by the printer, or a hidden combo, is not read back: the list may then have no
  // matching selection, which would block the page for something the user can't change.
  if (Present(w, ctl::kOutputMethod) && IsWindowVisible(GetDlgItem(w, ctl::kOutputMethod)) &&
      !FixedOutputMethod(c, &fixedMethod, &fixedRow)) {
    const OptionRecord* row = OptionCombo_Selected(w, ctl::kOutputMethod);
    if (!row) return ctl::kOutputMethod;
    d.nOutputMethod = BYTE(row->id);
  }
  if (Present(w, ctl::kPaperOption1)) d.bPaperOption1 = Checked(w, ctl::kPaperOption1);
  if (Present(w, ctl::kPaperOption2)) d.bPaperOption2 = Checked(w, ctl::kPaperOption2);
  if (Present(w, ctl::kHiddenOption)) d.reserved2447[0] = Checked(w, ctl::kHiddenOption);
  return 0;
}

// The output method's picture by method id (the mask is the next id).
UINT OutputMethodPicture(LONG id) {
  switch (id) {
    case 1: return 771;
    case 2: return 773;
    case 3:
    case 17: return 769;
    case 4: return 777;
    case 11: return 781;
    default: return 767;
  }
}

BOOL DrawItem(PageCtx& c, const DRAWITEMSTRUCT* item) {
  const OEMDEV& d = *c.oemdev;
  switch (int(item->CtlID)) {
    case ctl::kPaperSize:
    case ctl::kOutPaperSize:
    case ctl::kInTray:
    case ctl::kMediaType: DrawIconComboItem(item); return TRUE;
    case ctl::kOutputMethod: {
      DrawItemBackground(item, 0);
      const auto* row = reinterpret_cast<const OptionRecord*>(item->itemData);
      // An item id of -1 means an empty list or no selection, and CB_ERR is a failed data query,
      // not a pointer. In both cases only the background and the focus are drawn.
      if (item->itemID != UINT(-1) && row && item->itemData != ULONG_PTR(CB_ERR)) {
        WCHAR text[96];
        OptionRowText(row, text, 96);
        const UINT picture = OutputMethodPicture(row->id);
        // The mask has the id after its picture. A row the rules mark as unavailable gets bitmap
        // 779 with mask 780 laid over it.
        DrawBitmapListItemOverlay(item, picture, picture + 1, 0, text, row->iconShown ? 779 : 0,
                                  row->iconShown ? 780 : 0);
      }
      if (item->itemState & ODS_FOCUS) DrawItemFocusRect(item, 0);
      return TRUE;
    }
    case ctl::kMediaTypeIcon: DrawCenteredMaskedBitmap(item, STOP_ICON_BITMAP_DEFAULT, STOP_ICON_BITMAP_DEFAULT + 1); return TRUE;
    case ctl::kOrientationPicture:
      DrawTopCenteredMaskedBitmap(item, d.nOrientation == DMORIENT_LANDSCAPE ? 408 : 192, d.nOrientation == DMORIENT_LANDSCAPE ? 409 : 193);
      return TRUE;
    case ctl::kOutPaperSizePicture: DrawTopCenteredMaskedBitmap(item, 431, 432); return TRUE;
    case ctl::kCollatePicture:
      DrawCenteredMaskedBitmap(item, d.bCollate ? 194 : 196, d.bCollate ? 195 : 197);
      return TRUE;
    case ctl::kJobOffsetPicture:
      DrawCenteredMaskedBitmap(item, d.bJobOffset ? 6073 : 6075, d.bJobOffset ? 6074 : 6076);
      return TRUE;
    default: return FALSE;
  }
}

UINT ItemHeight(int id) {
  switch (id) {
    case ctl::kPaperSize:
    case ctl::kMediaType:
    case ctl::kInTray:
    case ctl::kOutPaperSize: return 16;
    case ctl::kOutputMethod: return 32;
    default: return 0;
  }
}

// Ties the functions above to the common page skeleton, which calls them through this table. The
// exported procedure and the TabBasics functions use the same table, so they act on the same page.
const PageDef kBasics = {
    .dialogId = tpl::kBasics,
    .hookDialogId = tpl::kBasics,
    .chain = HookChain::PreviewFirst,
    .refresh = RefreshOrder::HintsThenFill,
    .activationPasses = kPassesOfActivation,
    .helpContext = 1000,
    .logoCode = kLogoBasicsOtherMyTab,
    .destroyResult = 0,
    .dispTable = "Property_1",
    .controls = kBasicsControls,
    .commonRows = CommonRows::StripAndMyTabFrames,
    .init = Init,
    .correct = nullptr,  // no correction before the fill
    .fill = Fill,
    .update = Update,
    .validate = Validate,
    .apply = Apply,
    .command = Command,
    .drawItem = DrawItem,
    .measureItem = ItemHeight,
};

}  // namespace

const PageDef& BasicsPageDef() { return kBasics; }

// Called by the system's dialog code, which can't handle a C++ exception, so the whole body is a
// try block and a failure becomes FALSE.
VLM_EXPORT INT_PTR Prc_DocPaper1Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  return RunPageProc(kBasics, window, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}

void TabBasics_UpdateControls(HWND window, const PROPSHEETPAGEW*) {
  // Without a context for the window there is nothing to update, and the call does nothing.
  if (std::optional<PageCtx> c = PageKit_Context(kBasics, window)) PageKit_Update(*c);
}

int TabBasics_Validate(HWND window, const PROPSHEETPAGEW*) {
  std::optional<PageCtx> c = PageKit_Context(kBasics, window);
  // A window without a page context gives 0, the same answer as a page that passed.
  return c ? Validate(*c) : 0;
}

// TRUE lets the caller go on, FALSE makes it put its value back. With bOHP on, an OHP type and 3
// uncollated copies the question appears: yes clears bOHP, no leaves it set. With 1 copy, or with
// collation, nothing is asked.
BOOL TabBasics_CheckOHPInterleave(HWND window, const PROPSHEETPAGEW* page) {
  const DeviceDescription* desc = Desc();
  OEMDEV* d = Sheet_GetOEMDEV(page);
  if (!d || !Sheet_IsPropSheetData(page) || !desc || !desc->OHP_Interleave || !desc->OHP_Interleave_op || !d->bOHP)
    return TRUE;
  if (!MediaTypeIsOhp(desc, GetTrayPaperType(kTrayOfJob, d)) || d->nCopies <= 1 || d->bCollate) return TRUE;
  // A forced change: with the printer's "Display Constraint Message" off it
  // is made without a question, as the rules make theirs.
  const DevOption* option = Sheet_GetDevOption(page);
  if (option && option->DisplayConstMsg && ChgPoolMessageBox(window, 0, 1, 132, MB_ICONQUESTION | MB_YESNO) != IDYES)
    return FALSE;
  d->bOHP = 0;
  return TRUE;
}

void TabBasics_ClearOHPIfUncollated(HWND window, const PROPSHEETPAGEW* page) {
  OEMDEV* d = Sheet_GetOEMDEV(page);
  // Unlike the check above, this asks nothing and looks at neither the model nor the paper type:
  // several uncollated copies are enough to clear the flag.
  if (!d || !Sheet_IsPropSheetData(page) || d->nCopies <= 1 || d->bCollate || !d->bOHP) return;
  d->bOHP = 0;
  // Reported and redrawn only after bOHP is really cleared, so a call that finds nothing to do
  // does not mark the page as changed.
  NotifySettingChanged(window, page);
  TabBasics_UpdateControls(window, page);
}
