// The My Tab page hooks every page calls, and the normalisation passes they share.
#include "sheetui/mytabhooks/mytab_hooks.h"

#include <cstring>
#include <vector>

#include "dialog_ids.h"
#include "sheetui/cengine/constraint_engine.h"
#include "stores/easyset/easyset.h"
#include "stores/dispstr/dispstr.h"
#include "stores/mytab/mytab_arrangement.h"
#include "stores/easyset/tab_strip.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "stores/localize/tables.h"
#include "model/device_description.h"
#include "model/oemdev_model.h"
#include "model/option_lists.h"
#include "stores/normalize/normalize.h"
#include "records/oemdev.h"
#include "records/sheet_context.h"
#include "stores/settings/settings.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"
#include "stores/uiquery/ui_query.h"

namespace {

// Byte of a favourite's header that lets the staple and punch passes mark it.
constexpr size_t kFinishingNormMarkByte = 778;

// Needs the work area, the favourites list and a current favourite; when one of them is missing
// the answer is false, so a gated staple or punch change goes unreported. The flag is read as a
// raw byte of the header, and the static_assert keeps that index inside the structure.
bool FavouriteWantsFinishingMark(const PROPSHEETPAGEW* page) {
  const UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  const auto* list = native ? static_cast<const EasySetList*>(native->pEasySetList) : nullptr;
  const EasySetRecord* current = list ? EasySet_GetCurrent(list) : nullptr;
  static_assert(kFinishingNormMarkByte < sizeof(EasySetHeader));
  return current && reinterpret_cast<const BYTE*>(&current->header)[kFinishingNormMarkByte] != 0;
}

// A pass returns nonzero when it changed the settings, which is what RunNormPasses records and
// reports.
struct Pass {
  DWORD bit;
  BOOL (*run)(const PROPSHEETPAGEW* page);
};

// Gives Norm_PunchNum the signature the table needs. A sheet without an OEMDEV counts as
// unchanged.
BOOL PunchNum(const PROPSHEETPAGEW* page) {
  OEMDEV* oemdev = Sheet_GetOEMDEV(page);
  return oemdev ? Norm_PunchNum(oemdev) : FALSE;
}

// The order of this table is the order of execution, whatever the bit values are. Keep it in step
// with NormPass, whose header comment promises that order to callers.
const Pass kPasses[] = {
    {kPassFixNup, Sheet_FixNupForSpooling},       {kPassFixBooklet, Sheet_FixBookletForSpooling},
    {kPassBindingEdge, Sheet_NormBindingEdge},    {kPassPageLayout, Sheet_NormPageLayout},
    {kPassBookletOrder, Sheet_NormBookletOrder},  {kPassLayoutMode, Sheet_NormLayoutMode},
    {kPassStapleMode, Sheet_NormStapleMode},      {kPassPunchNum, PunchNum},
};

// Resets the icon marks in the device description's own staple and punch lists, so marks of an
// earlier run do not carry over into the next one. Rows are stepped by their byte size, not by
// sizeof(OptionRecord), because a row can be larger than its common head. An empty keyword ends a
// list.
void ClearFinishingMarks(const DeviceDescription* desc) {
  if (!desc) return;
  for (OptionRecord* list : {desc->StapleList, desc->HolePunchList}) {
    for (OptionRecord* row = list; row && row->keyword[0];
         row = reinterpret_cast<OptionRecord*>(reinterpret_cast<BYTE*>(row) + row->rowSize)) {
      row->iconShown = 0;
      // A size of 0 would leave `row` at the same address forever. The test follows the reset, so
      // such a row is still cleared.
      if (row->rowSize == 0) break;
    }
  }
}

bool Has(DWORD id, std::initializer_list<DWORD> ids) {
  for (DWORD i : ids)
    if (i == id) return true;
  return false;
}

// The colour-mode table offers an ICM or a custom mode.
bool ColourModesWithIcm() {
  // A missing table, or one of another kind, means no ICM choice. The kind has to be checked
  // before the rows are read as OptionRecord.
  const LocalizedTable* table = FindLocalizedTable("ColorSetting");
  if (!table || !table->rows || table->kind != TableKind::Options) return false;
  for (DWORD i = 0; i < table->rowCount; ++i) {
    const OptionRecord* row = OptionRowIn(table->rows, table->rowSize, i);
    // An empty keyword ends the table even when rowCount promises more rows.
    if (!row->keyword[0]) break;
    if (std::strcmp(row->keyword, "Color_ICM") == 0 || std::strcmp(row->keyword, "Color_Custom") == 0) return true;
  }
  return false;
}

// Counts rows up to an empty keyword or a zero row size; a null list gives 0. Two filled rows
// followed by an empty keyword give 2, the least for which IsControlAvailable offers the
// resolution controls.
LONG ListRows(const OptionRecord* list) {
  LONG n = 0;
  for (const BYTE* row = reinterpret_cast<const BYTE*>(list);
       row && reinterpret_cast<const OptionRecord*>(row)->keyword[0] && reinterpret_cast<const OptionRecord*>(row)->rowSize;
       row += reinterpret_cast<const OptionRecord*>(row)->rowSize)
    ++n;
  return n;
}

}  // namespace

// A sheet without a valid printer handle, or a driver name that can't be read, counts as not
// monochrome, so the colour icons that ask here are not withheld for that reason.
bool IsMonoDriver(const PROPSHEETPAGEW* page) {
  WCHAR name[261] = {};
  const HANDLE printer = Sheet_GetPrinter(page);
  return printer != INVALID_HANDLE_VALUE && GetDriverNameText(printer, name, 261) && IsMonoDriverName(name);
}

// The returned bits tell what changed, not what was reported. With mask 0xC0, FavouriteGated, a
// corrected staple position and a favourite whose flag byte is 0, the result is 0x40 although no
// message was sent.
DWORD RunNormPasses(HWND window, const PROPSHEETPAGEW* page, DWORD mask, PassReport report) {
  DWORD changed = 0;
  for (const Pass& pass : kPasses) {
    // The mask is tested first, so a pass that was not asked for does not run and cannot touch the
    // settings.
    if (!(mask & pass.bit) || !pass.run(page)) continue;
    changed |= pass.bit;
    const bool finishing = pass.bit == kPassStapleMode || pass.bit == kPassPunchNum;
    if (report == PassReport::Silent) continue;
    // The gate holds back the staple and punch reports alone; under FavouriteGated the other six
    // passes report just as with Each.
    if (finishing && report == PassReport::FavouriteGated && !FavouriteWantsFinishingMark(page)) continue;
    SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
    EasySet_MarkChanged(window, Sheet_GetOEMDEV(page));
  }
  return changed;
}

// Records the place of the page's available group controls, which MyTab_PageContextMenu later
// searches for the clicked group. It counts first, allocates once, then fills. Nothing is recorded
// while My Tab hosts the handler, so the block made for the real page stays as it is.
void MyTab_CaptureGroupRects(HWND window, const PROPSHEETPAGEW* page, DWORD dialogId) {
  const int row = MyTab_PageRow(dialogId);
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (row < 0 || !native || !MyTab_IsEnabled(window) || MyTab_IsHosted(page)) return;
  // Releases the block of an earlier capture, which would otherwise leak. Since this comes before
  // the allocation, a failed allocation leaves the entry null and not dangling.
  MyTab_FreeGroupRects(window, page, dialogId);
  DWORD count = 0;
  ForEachMyTabGroupControl(dialogId, [&](DWORD id) { count += IsControlAvailable(page, id) ? 1 : 0; });
  // GPTR zeroes the memory, and the extra row stays zero as the end mark readers look for: 5
  // available controls take 6 rows, the last with controlId 0.
  auto* rects = static_cast<MyTabGroupRect*>(GlobalAlloc(GPTR, (count + 1) * sizeof(MyTabGroupRect)));
  if (!rects) return;
  DWORD n = 0;
  ForEachMyTabGroupControl(dialogId, [&](DWORD id) {
    // The bound keeps the end row untouched even if more controls were available now than in the
    // counting round.
    if (n >= count || !IsControlAvailable(page, id)) return;
    rects[n].controlId = id;
    // A control the dialog lacks keeps its row with an empty rectangle, which PtInRect does not
    // hit.
    if (HWND control = GetDlgItem(window, int(id))) {
      GetWindowRect(control, &rects[n].rect);
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rects[n].rect), 2);
    }
    ++n;
  });
  // The field is typed RECT* but holds MyTabGroupRect rows; MyTab_GroupRects casts it back. The
  // work area owns the block until MyTab_FreeGroupRects.
  native->pMyTabGroupRects[row] = reinterpret_cast<RECT*>(rects);
}

void MyTab_FreeGroupRects(HWND window, const PROPSHEETPAGEW* page, DWORD dialogId) {
  const int row = MyTab_PageRow(dialogId);
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (row < 0 || !native || !MyTab_IsEnabled(window) || MyTab_IsHosted(page)) return;
  if (native->pMyTabGroupRects[row]) GlobalFree(native->pMyTabGroupRects[row]);
  // Clearing the entry makes a second call do nothing and lets MyTab_GroupRects answer null.
  native->pMyTabGroupRects[row] = nullptr;
}

// The result is borrowed: the next capture or free for this dialog invalidates it.
const MyTabGroupRect* MyTab_GroupRects(const PROPSHEETPAGEW* page, DWORD dialogId) {
  const int row = MyTab_PageRow(dialogId);
  const UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  return row >= 0 && native ? reinterpret_cast<const MyTabGroupRect*>(native->pMyTabGroupRects[row]) : nullptr;
}

void NotifySettingChanged(HWND window, const PROPSHEETPAGEW* page) {
  if (MyTab_IsHosted(page)) {
    // A hosted dialog is a child of My Tab and not a page of the sheet. Its parent is therefore
    // named as the changed page, and the message goes to the root window, which is the sheet.
    SendMessageW(GetAncestor(window, GA_ROOT), PSM_CHANGED, reinterpret_cast<WPARAM>(GetParent(window)), 0);
    return;
  }
  SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
}

// A property sheet reads DWLP_MSGRESULT from the page it notified. While hosted that page is My
// Tab, the parent, so a refusal stored on the hosted dialog would not be seen.
void SetPageMsgResult(HWND window, const PROPSHEETPAGEW* page, int index, LONG_PTR value) {
  SetWindowLongPtrW(MyTab_IsHosted(page) ? GetParent(window) : window, index, value);
}

BOOL MyTab_SetResultFlags(HWND window, const PROPSHEETPAGEW* page, DWORD value) {
  MyTabContext* context = MyTab_GetContext(window, page);
  if (!context) return FALSE;
  // Replaces the earlier flags; nothing is merged.
  context->resultFlags = value;
  return TRUE;
}

// Refreshes in a fixed order: clear the marks, run the constraints, show the hints, normalise,
// then, with `secondPass`, run constraints and hints again on the normalised settings.
LONG MyTab_RefreshAfterChange(HWND window, const PROPSHEETPAGEW* page, DWORD dialogId, BOOL hints, BOOL secondPass,
                              DWORD passMask) {
  // Leaves at once while the context is marked as activating or as having a follow-up refresh.
  // Without a context the refresh goes ahead.
  if (const MyTabContext* context = MyTab_GetContext(window, page))
    if (context->flags & (kMyTabFollowUpRefresh | kMyTabActivating)) return 0;
  ClearFinishingMarks(GetDeviceDescription());
  // One tooltip window for this run, destroyed after it: a fresh window per
  // activation would pile up for the life of the sheet.
  HWND tooltip = CreateToolWnd(window);
  DoConstraints(0, window, tooltip, 0, -1, 0);
  if (hints) DispHintControl(window, page, dialogId);
  RunNormPasses(window, page, passMask, PassReport::FavouriteGated);
  // The passes may have altered settings the first constraint run had already judged, so this run
  // brings its results up to date. It still uses the tooltip window, which is why that is
  // destroyed afterwards.
  if (secondPass) DoConstraints(0, window, tooltip, 0, -1, 0);
  if (tooltip) DestroyWindow(tooltip);
  UpdateFinishingFigure(window, page, 0);
  // Depends on `secondPass` alone; `hints` governs the earlier display.
  if (secondPass) DispHintControl(window, page, dialogId);
  return 0;
}

namespace {

// The key of the offered group that holds control `id`, or 0.
LONG GroupKeyOf(const LONG* groups, DWORD id) {
  // The list consists of sections: a leading value, groups that each end in -1, then -2; a 0 ends
  // the whole list. A group's first id is its key and is matched too. In {7, 1014, 1015, -1, 1018,
  // -1, -2, 0}, id 1015 gives 1014 and id 1018 gives 1018, while 7 is stepped over. The walk has
  // no length to go by, so these end marks must be present.
  for (const LONG* v = groups; v && *v != 0;) {
    for (++v; *v != -2; ++v) {
      const LONG* key = v;
      for (; *v != -1; ++v)
        if (DWORD(*v) == id) return *key;
    }
    ++v;
  }
  return 0;
}

// When the table, the key or the text is missing, the item keeps the label it has in the menu
// resource.
void SetMenuText(HMENU menu, UINT item, BOOL byPosition, const DispStringItem* table, const char* key) {
  WCHAR text[351] = {};
  if (!table || !FindDispStringText(table, key, text, 351) || !text[0]) return;
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = text;
  SetMenuItemInfoW(menu, item, byPosition, &info);
}

}  // namespace

// Finds the group of the control, shows the menu, and applies the chosen command to the stored
// arrangement. FALSE means no menu was shown; once it has been shown the result is TRUE, even if
// the user dismissed it.
BOOL MyTab_ContextMenu(HWND window, HWND control, LPARAM screenPoint) {
  PROPSHEETPAGEW* page = Sheet_FromWindow(window);
  if (Sheet_IsPlaceholder(page)) return FALSE;
  MyTabContext* c = MyTab_GetContext(nullptr, page);
  if (!c || !c->availableGroups || !c->arrangement || !MyTab_MayEdit(page)) return FALSE;
  const int id = control ? GetDlgCtrlID(control) : 0;
  // No control, a control without an id, or one outside the offered groups gives key 0 and so no
  // menu.
  const LONG key = id ? GroupKeyOf(static_cast<const LONG*>(c->availableGroups), DWORD(id)) : 0;
  if (!key) return FALSE;
  HMENU menu = LoadMenuW(reinterpret_cast<HINSTANCE>(GetDlgResInst()), MAKEINTRESOURCEW(900));
  HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
  if (!popup) {
    if (menu) DestroyMenu(menu);
    return FALSE;
  }
  const LocalizedTable* found = FindLocalizedTable("MyTab_Right_Menu");
  // The rows are taken as display strings only if the table's kind says so; otherwise the null
  // table leaves the resource's labels in place.
  const auto* table = found && found->kind == TableKind::DispStrings ? reinterpret_cast<const DispStringItem*>(found->rows)
                                                                    : nullptr;
  // These two items are addressed by position, so they must be labelled before the deletions below
  // shift the positions.
  SetMenuText(popup, 0, TRUE, table, "MRM_Help");
  SetMenuText(popup, 2, TRUE, table, "MRM_MyTab");
  const struct {
    UINT command;
    const char* key;
  } texts[] = {{902, "MRM_AddLeft"}, {903, "MRM_AddRight"}, {904, "MRM_Up"}, {905, "MRM_Down"}, {906, "MRM_Delete"}};
  for (const auto& t : texts) SetMenuText(popup, t.command, FALSE, table, t.key);
  if (IsVistaOrLater()) {
    // The deletion by position comes first, because removing an item ahead of it by command would
    // move position 1 to another item.
    DeleteMenu(popup, 1, MF_BYPOSITION);
    DeleteMenu(popup, kMyTabMenuHelp, MF_BYCOMMAND);
  }
  // Asked for on another page: only adding to a column makes sense there.
  if (!c->tag)
    for (UINT command : {kMyTabMenuUp, kMyTabMenuDown, kMyTabMenuDelete}) DeleteMenu(popup, command, MF_BYCOMMAND);
  RECT r{};
  // `control` can't be null here: a null control gave key 0 and returned above.
  GetWindowRect(control, &r);
  // The casts to SHORT keep the sign, as monitors left of or above the primary one have negative
  // coordinates: a low word of 0xFFF6 is x = -10.
  POINT at{SHORT(LOWORD(screenPoint)), SHORT(HIWORD(screenPoint))};
  // WM_CONTEXTMENU carries -1 when the menu was asked for by keyboard. The menu then opens over
  // the control, half its height in from the left: a control at (100, 200)-(300, 220) gives (110,
  // 210).
  if (screenPoint == LPARAM(-1)) at = {r.left + (r.bottom - r.top) / 2, (r.top + r.bottom) / 2};
  // TPM_RETURNCMD makes the call return the chosen command, or 0 when the menu is dismissed.
  const UINT command = UINT(TrackPopupMenu(popup, TPM_RETURNCMD, at.x, at.y, 0, control, nullptr));
  // Destroying the loaded menu destroys its popup too, so this has to wait until tracking has
  // ended.
  DestroyMenu(menu);
  if (command == kMyTabMenuHelp) {
    // Sends the page the WM_HELP that F1 on the control would cause, so its own handler answers.
    // The arrangement is left alone.
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = id;
    info.hItemHandle = control;
    SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return TRUE;
  }
  auto* block = static_cast<LONG*>(c->arrangement);
  std::vector<LONG> entries;
  // The stored arrangement ends at a 0 or at its capacity; the 0 is not copied into the vector.
  for (DWORD i = 0; i < c->arrangementCapacity && block[i] != 0; ++i) entries.push_back(block[i]);
  if (command && MyTab_ApplyMenuCommand(&entries, key, command)) {
    // The block is updated before the save, which gets the context and not the vector. The flag
    // then only requests a rebuild; the clones are not rearranged here.
    MyTab_FitArrangement(entries, block, c->arrangementCapacity);
    MyTab_SaveArrangement(page, c);
    c->flags |= kMyTabRebuild;
  }
  return TRUE;
}

// Looks for a recorded group under the pointer and opens the My Tab menu for its control, first
// making sure that a My Tab context exists.
BOOL MyTab_PageContextMenu(HWND window, DWORD dialogId, HWND control, LPARAM screenPoint) {
  if (!MyTab_IsEnabled(window)) return FALSE;
  const PROPSHEETPAGEW* page = Sheet_FromWindow(window);
  HWND sheet = GetParent(window);
  if (!MyTab_GetContext(window, page) && SendMessageW(sheet, PSM_SETCURSELID, 0, tpl::kMytab)) {
    // Making the My Tab page creates its context; then back to this page.
    const LRESULT index = SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(window), 0);
    // The index is looked up from the window handle, so the sheet returns to the page that was
    // clicked wherever it stands among the tabs; a negative index means the sheet does not know
    // the window.
    if (index >= 0) SendMessageW(sheet, PSM_SETCURSEL, WPARAM(index), 0);
  }
  if (MyTab_PageRow(dialogId) < 0) return FALSE;
  const MyTabGroupRect* rects = MyTab_GroupRects(page, dialogId);
  if (!rects) return FALSE;
  POINT at{SHORT(LOWORD(screenPoint)), SHORT(HIWORD(screenPoint))};
  // The recorded rectangles are in the page's client coordinates, so the point has to be converted
  // before comparing.
  ScreenToClient(window, &at);
  for (const MyTabGroupRect* r = rects; r->controlId; ++r)
    if (PtInRect(&r->rect, at)) return MyTab_ContextMenu(window, GetDlgItem(window, int(r->controlId)), screenPoint);
  // Outside the recorded groups the control that came with the message decides. A keyboard request
  // usually ends here, as its point of (-1, -1) normally misses the rectangles.
  return MyTab_ContextMenu(window, control, screenPoint);
}

// A chain of tests in which the first one naming the id decides. Ids that no test names are
// available, and without a device description so is everything.
BOOL IsControlAvailable(const PROPSHEETPAGEW* page, DWORD id) {
  const DeviceDescription* d = GetDeviceDescription();
  if (!d) return TRUE;
  const bool own = Sheet_IsPropSheetData(page) != FALSE;
  const LONG overlayKind = d->Overlay_DlgType;
  // Model switches count as on for any nonzero value; a CopyProtect of 256 is on just as 1 is.
  auto on = [](LONG v) { return v != 0; };
  // The paper type list and the button of the next test exclude each other: MediaTypeDetail 0
  // offers the list, a nonzero value the button.
  if (Has(id, {ctl::kMediaType, ctl::kMediaTypeLabel})) return !on(d->MediaTypeDetail);
  if (id == ctl::kPaperAutoTrayButton) return on(d->MediaTypeDetail);
  if (Has(id, {ctl::kColorDetailButton, ctl::kColorDetailIcon})) return ColourModesWithIcm();
  if (Has(id, {ctl::kTonerSave, ctl::kTonerSaveIcon})) return on(d->Dnst_TonerSave);
  // A single resolution leaves nothing to choose, so at least two rows are required.
  if (Has(id, {ctl::kResolution, ctl::kResolutionLabel, ctl::kResolutionIcon})) return ListRows(d->ResolutionList) >= 2;
  if (Has(id, {ctl::kCollate, ctl::kCollateIcon, ctl::kCollatePicture})) return on(d->Collate);
  if (Has(id, {ctl::kJobOffset, ctl::kJobOffsetPicture, ctl::kJobOffsetIcon})) return on(d->JobOffset);
  if (Has(id, {ctl::kDivisionLabel, ctl::kDivision, ctl::kDivisionCount, ctl::kDivisionSpin, ctl::kDivisionRange,
               ctl::kDivisionIcon}))
    return on(d->DivideOutput);
  if (Has(id, {ctl::kStaple, ctl::kStapleMode, ctl::kStapleIcon})) return on(d->Staple);
  if (Has(id, {ctl::kPunch, ctl::kPunchMode, ctl::kPunchIcon})) return on(d->HolePunch);
  if (Has(id, {ctl::kConsolidateList, ctl::kConsolidateCheck, ctl::kConsolidateIcon})) return on(d->Engine2in1);
  if (Has(id, {ctl::kChapterExample, ctl::kChapterPages, ctl::kChapterCheck, ctl::kChapterIcon})) return on(d->Chapter);
  if (Has(id, {ctl::kFold, ctl::kFoldMode, ctl::kFoldIcon})) return on(d->Folding);
  if (Has(id, {ctl::kTrim, ctl::kTrimIcon})) return on(d->Trim);
  if (Has(id, {ctl::kBindingMarginButton, ctl::kBindingMarginCheck, ctl::kBindingMarginIcon}))
    return on(d->BindingShift);
  if (Has(id, {ctl::kTandem, ctl::kTandemIcon})) return on(d->Tandem);
  // The colour choice comes as radios (SelectColorUI 2) or as a list (1):
  // each form's controls exist on its own models only. A radio-form model
  // offers its radios, as its Quality page shows them as its only choice.
  if (Has(id, {ctl::kColorModeColor, ctl::kColorModeGray, ctl::kColorModeGroup})) return d->SelectColorUI == 2;
  if (Has(id, {ctl::kSelectColorLabel, ctl::kSelectColor})) return d->SelectColorUI == 1;
  if (id == ctl::kMediaTypeIcon) {
    // With paper types set per tray, the icon depends on the sheet's current source and not just
    // on the model: it goes away while the automatic tray is chosen, so the answer can change
    // while the sheet is open.
    if (on(d->PaperSourceTraySetting)) {
      const OEMDEV* oemdev = Sheet_GetOEMDEV(page);
      return !oemdev || oemdev->nDefaultSource != AUTO_TRAY_ID;
    }
    return on(d->MediaTypeDetail);
  }
  // The sheet's own data suffices for a model that makes booklets; other sheets also need a
  // nonzero OS class.
  if (id == ctl::kBookletButton) return oemval::DriverMakesBooklets(d) && (own || GetOSClass() != 0);
  if (id == 1129) return on(d->QualityOption);
  if (Has(id, {ctl::kOutputMethodLabel, ctl::kOutputMethod, ctl::kOutputMethodIcon, ctl::kUserSettingButton}))
    return on(d->JobRetention);
  if (Has(id, {ctl::kOutputOrderLabel, ctl::kOutputOrder, ctl::kOutputOrderIcon})) return on(d->OutputOrder);
  if (Has(id, {ctl::kOhpInterleaveIcon, ctl::kOhpTrayIcon, ctl::kOhpInterleave, ctl::kOhpTrayLabel, ctl::kOhpTray}))
    return on(d->OHP_Interleave);
  if (Has(id, {1319, ctl::kOhpMode})) return on(d->OHP_Interleave) && on(d->OHP_Interleave_op);
  if (Has(id, {ctl::kHeaderFooterSetting, ctl::kHeaderFooterCheck, 2194})) return on(d->HeaderFooterNumberHF);
  // Every kind of copy protect is set through the check box and its button:
  // the button opens the editor of the model's kind (the tabbed one, the
  // driver's own, the short one or the copy-security one), so hiding them
  // outside the driver-drawn kind would leave a device's copy protect
  // unreachable.
  if (Has(id, {ctl::kCopyProtectCheck, ctl::kCopyProtectSetting})) return on(d->CopyProtect);
  if (id == ctl::kCopyProtectIcon) return on(d->CopyProtect);
  if (Has(id, {ctl::kColorSeparationIcon, ctl::kColorSeparation})) return on(d->ColorSeparation);
  if (Has(id, {ctl::kOutTrayLabel, ctl::kOutTray, ctl::kOutTrayIcon})) return on(d->OutputTray);
  if (Has(id, {ctl::kPileMode, ctl::kPileModeIcon})) return on(d->PileMode);
  if (Has(id, {ctl::kPaperOption1, ctl::kPaperOption1Icon})) return on(d->PaperOption1);
  if (Has(id, {ctl::kPaperOption2, ctl::kPaperOption2Icon})) return on(d->PaperOption2);
  if (id == ctl::kPrintPositionButton) return on(d->PrintPosition);
  // With Overlay on, kind 0 offers this check box, kind 1 adds the create check box, and kind 2
  // replaces both with the overlay mode list.
  if (Has(id, {ctl::kOverlayCheck, ctl::kOverlayStopIcon, ctl::kOverlayInfoButton}))
    return on(d->Overlay) && overlayKind != 2;
  if (id == ctl::kOverlayCreateCheck) return on(d->Overlay) && overlayKind != 0 && overlayKind != 2;
  // Unlike the create check box, this icon remains available when the model has no overlays; only
  // Overlay together with kind 2 removes it.
  if (id == ctl::kOverlayCreateStopIcon) return !on(d->Overlay) || overlayKind != 2;
  if (Has(id, {ctl::kOverlayModeLabel, ctl::kOverlayModeList, ctl::kOverlayModeStopIcon}))
    return on(d->Overlay) && overlayKind != 0 && overlayKind != 1;
  if (id == ctl::kOverlayChosenText) return on(d->Overlay) && overlayKind != 0;
  if (id == ctl::kOverlayDeviceInfoButton) return on(d->Overlay) && overlayKind >= 2;
  if (id == ctl::kOverlayFormList) return on(d->Overlay);
  if (id == ctl::kOvlInfoDownloadMgr) return on(d->PrinterOverlay_DLMgr);
  if (Has(id, {ctl::kImageShiftButton, ctl::kImageShiftCheck, ctl::kImageShiftIcon})) return on(d->ImageShift);
  if (Has(id, {ctl::kEmailNotify, ctl::kEmailSettingButton, ctl::kEmailAddress, ctl::kEmailNotifyIcon}))
    return on(d->EmailNotify);
  if (Has(id, {ctl::kAdhesiveBinding, ctl::kAdhesiveBindingIcon})) return on(d->AdhesiveBind);
  if (id == ctl::kPaperSettingButton) return on(d->PaperSourceTraySetting);
  if (id == ctl::kSaveBlankPaper) return own && on(d->SaveBlankPaper);
  if (id == ctl::kSaveBlankPaperIcon) return own;
  if (id == ctl::kColorAdjustButton) return on(d->Dlg_ColorAdjust);
  if (Has(id, {ctl::kGlossyMode, ctl::kGlossyModeIcon})) return on(d->GlossyMode);
  if (Has(id, {ctl::kCompressionLabel, ctl::kCompression, ctl::kCompressionIcon}))
    return own && on(d->ImageCompression);
  if (Has(id, {ctl::kPatternLabel, ctl::kPattern})) return own && on(d->Pattern);
  if (Has(id, {ctl::kCenterStaple, ctl::kCenterStapleIcon})) return on(d->CenterStaple);
  if (Has(id, {ctl::kCenterErase, ctl::kCenterEraseIcon})) return on(d->CenterErase);
  // The model's colour choice ("UI_SelectColor" of DevInfo).
  if (Has(id, {ctl::kTwoColorsLabel, ctl::kTwoColors})) return d->DmColor == 3;
  if (Has(id, {ctl::kUserAuthCheck, ctl::kUserAuthButton})) return on(d->UserAuthentication);
  if (Has(id, {ctl::kDateTimeCheck, ctl::kPageNumberCheck, ctl::kDateTimeSetting, 2192, 2193}))
    return on(d->DateTimePage);
  // Needs both the date and page feature and dialog type 4; with type 3 the answer is FALSE.
  if (Has(id, {ctl::kNumberingCheck, 2340})) return on(d->DateTimePage) && d->DateTimePage_DlgType == 4;
  if (Has(id, {ctl::kPaperArrangementLabel, ctl::kPaperArrangement, ctl::kPaperArrangementIcon}))
    return on(d->PaperArrangement);
  if (Has(id, {ctl::kAuthenticationButton, ctl::kAuthenticationIcon}))
    return on(d->UserAuthentication) || on(d->AccountTrackSetting);
  if (id == ctl::kTwoColorsIcon) return !IsMonoDriver(page);
  if (Has(id, {ctl::kExcelJobCtrl, ctl::kExcelJobCtrlIcon})) return on(d->ExcelJobCtrl);
  // When DmColor is not 3 the icon goes with the list form (1) alone. When it is 3, either form
  // will do, unless the driver is monochrome: SelectColorUI 2 gives TRUE with DmColor 3 on a
  // colour driver, but FALSE with DmColor 1.
  if (id == ctl::kSelectColorIcon)
    return d->DmColor != 3 ? d->SelectColorUI == 1 : !IsMonoDriver(page) && d->SelectColorUI != 0;
  if (id >= 2289 && id <= 2296) return on(d->PICover_InsertPage);
  if (Has(id, {ctl::kPerfectBindingIcon, ctl::kPerfectBinding, ctl::kPerfectBindingButton}))
    return on(d->PerfectBinding);
  if (Has(id, {ctl::kTabImageShiftCheck, ctl::kTabImageShiftButton})) return on(d->TABImageShift);
  if (Has(id, {ctl::kEdgeTypeIcon, ctl::kEdgeType})) return on(d->EdgeType);
  if (id == ctl::kEdgeLevel) return on(d->EdgeType) && on(d->EdgeType_op);
  if (Has(id, {ctl::kPrintBlackIcon, ctl::kPrintBlack, ctl::kPrintBlackScope})) return on(d->PrintWithBlack);
  if (Has(id, {ctl::kRectOutMode, ctl::kRectOutModeIcon})) return on(d->RectOutMode);
  if (Has(id, {ctl::kChkBlankRatioIcon, ctl::kChkBlankRatio, ctl::kChkBlankRatioLevel})) return on(d->ChkBlankRatio);
  // These controls are withheld on every model. They have to be named, since an id that falls
  // through gets TRUE.
  if (Has(id, {ctl::kTwoColorGradationIcon, ctl::kTwoColorGradation, ctl::kPoint4Char, ctl::kPoint4CharIcon,
               ctl::kDiminBarcode, ctl::kDiminBarcodeIcon, 3051, ctl::kAutoTrapping, ctl::kBlackOverPrint,
               ctl::kBlackOverPrintScope, ctl::kAutoTrappingIcon, ctl::kBlackOverPrintIcon, ctl::kPrintPreviewCheck,
               ctl::kPrintPreviewIcon}))
    return FALSE;
  // A new control that depends on the model needs a test of its own above, or it will be offered
  // everywhere.
  return TRUE;
}
