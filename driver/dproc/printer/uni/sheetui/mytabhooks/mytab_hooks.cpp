// The My Tab page hooks every page calls, and the normalisation passes they share.
#include "sheetui/mytabhooks/mytab_hooks.h"

#include <cstring>
#include <vector>

#include "sheetui/cengine/constraint_engine.h"
#include "stores/easyset/easyset.h"
#include "stores/dispstr/dispstr.h"
#include "stores/mytab/mytab_arrangement.h"
#include "stores/easyset/tab_strip.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "stores/localize/tables.h"
#include "model/device_description.h"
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

bool FavouriteWantsFinishingMark(const PROPSHEETPAGEW* page) {
  const UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  const auto* list = native ? static_cast<const EasySetList*>(native->pEasySetList) : nullptr;
  const EasySetRecord* current = list ? EasySet_GetCurrent(list) : nullptr;
  static_assert(kFinishingNormMarkByte < sizeof(EasySetHeader));
  return current && reinterpret_cast<const BYTE*>(&current->header)[kFinishingNormMarkByte] != 0;
}

struct Pass {
  DWORD bit;
  BOOL (*run)(const PROPSHEETPAGEW* page);
};

BOOL PunchNum(const PROPSHEETPAGEW* page) {
  OEMDEV* oemdev = Sheet_GetOEMDEV(page);
  return oemdev ? Norm_PunchNum(oemdev) : FALSE;
}

const Pass kPasses[] = {
    {kPassFixNup, Sheet_FixNupForSpooling},       {kPassFixBooklet, Sheet_FixBookletForSpooling},
    {kPassBindingEdge, Sheet_NormBindingEdge},    {kPassPageLayout, Sheet_NormPageLayout},
    {kPassBookletOrder, Sheet_NormBookletOrder},  {kPassLayoutMode, Sheet_NormLayoutMode},
    {kPassStapleMode, Sheet_NormStapleMode},      {kPassPunchNum, PunchNum},
};

void ClearFinishingMarks(const DeviceDescription* desc) {
  if (!desc) return;
  for (OptionRecord* list : {desc->StapleList, desc->HolePunchList}) {
    for (OptionRecord* row = list; row && row->keyword[0];
         row = reinterpret_cast<OptionRecord*>(reinterpret_cast<BYTE*>(row) + row->rowSize)) {
      row->iconShown = 0;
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
  const LocalizedTable* table = FindLocalizedTable("ColorSetting");
  if (!table || !table->rows || table->kind != TableKind::Options) return false;
  for (DWORD i = 0; i < table->rowCount; ++i) {
    const OptionRecord* row = OptionRowIn(table->rows, table->rowSize, i);
    if (!row->keyword[0]) break;
    if (std::strcmp(row->keyword, "Color_ICM") == 0 || std::strcmp(row->keyword, "Color_Custom") == 0) return true;
  }
  return false;
}

LONG ListRows(const OptionRecord* list) {
  LONG n = 0;
  for (const BYTE* row = reinterpret_cast<const BYTE*>(list);
       row && reinterpret_cast<const OptionRecord*>(row)->keyword[0] && reinterpret_cast<const OptionRecord*>(row)->rowSize;
       row += reinterpret_cast<const OptionRecord*>(row)->rowSize)
    ++n;
  return n;
}

}  // namespace

bool IsMonoDriver(const PROPSHEETPAGEW* page) {
  WCHAR name[261] = {};
  const HANDLE printer = Sheet_GetPrinter(page);
  return printer != INVALID_HANDLE_VALUE && GetDriverNameText(printer, name, 261) && IsMonoDriverName(name);
}

DWORD RunNormPasses(HWND window, const PROPSHEETPAGEW* page, DWORD mask, PassReport report) {
  DWORD changed = 0;
  for (const Pass& pass : kPasses) {
    if (!(mask & pass.bit) || !pass.run(page)) continue;
    changed |= pass.bit;
    const bool finishing = pass.bit == kPassStapleMode || pass.bit == kPassPunchNum;
    if (report == PassReport::Silent) continue;
    if (finishing && report == PassReport::FavouriteGated && !FavouriteWantsFinishingMark(page)) continue;
    SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
    EasySet_MarkChanged(window, Sheet_GetOEMDEV(page));
  }
  return changed;
}

void MyTab_CaptureGroupRects(HWND window, const PROPSHEETPAGEW* page, DWORD dialogId) {
  const int row = MyTab_PageRow(dialogId);
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (row < 0 || !native || !MyTab_IsEnabled(window) || MyTab_IsHosted(page)) return;
  MyTab_FreeGroupRects(window, page, dialogId);
  DWORD count = 0;
  ForEachMyTabGroupControl(dialogId, [&](DWORD id) { count += IsControlAvailable(page, id) ? 1 : 0; });
  auto* rects = static_cast<MyTabGroupRect*>(GlobalAlloc(GPTR, (count + 1) * sizeof(MyTabGroupRect)));
  if (!rects) return;
  DWORD n = 0;
  ForEachMyTabGroupControl(dialogId, [&](DWORD id) {
    if (n >= count || !IsControlAvailable(page, id)) return;
    rects[n].controlId = id;
    if (HWND control = GetDlgItem(window, int(id))) {
      GetWindowRect(control, &rects[n].rect);
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rects[n].rect), 2);
    }
    ++n;
  });
  native->pMyTabGroupRects[row] = reinterpret_cast<RECT*>(rects);
}

void MyTab_FreeGroupRects(HWND window, const PROPSHEETPAGEW* page, DWORD dialogId) {
  const int row = MyTab_PageRow(dialogId);
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (row < 0 || !native || !MyTab_IsEnabled(window) || MyTab_IsHosted(page)) return;
  if (native->pMyTabGroupRects[row]) GlobalFree(native->pMyTabGroupRects[row]);
  native->pMyTabGroupRects[row] = nullptr;
}

const MyTabGroupRect* MyTab_GroupRects(const PROPSHEETPAGEW* page, DWORD dialogId) {
  const int row = MyTab_PageRow(dialogId);
  const UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  return row >= 0 && native ? reinterpret_cast<const MyTabGroupRect*>(native->pMyTabGroupRects[row]) : nullptr;
}

void NotifySettingChanged(HWND window, const PROPSHEETPAGEW* page) {
  if (MyTab_IsHosted(page)) {
    SendMessageW(GetAncestor(window, GA_ROOT), PSM_CHANGED, reinterpret_cast<WPARAM>(GetParent(window)), 0);
    return;
  }
  SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
}

void SetPageMsgResult(HWND window, const PROPSHEETPAGEW* page, int index, LONG_PTR value) {
  SetWindowLongPtrW(MyTab_IsHosted(page) ? GetParent(window) : window, index, value);
}

BOOL MyTab_SetResultFlags(HWND window, const PROPSHEETPAGEW* page, DWORD value) {
  MyTabContext* context = MyTab_GetContext(window, page);
  if (!context) return FALSE;
  context->resultFlags = value;
  return TRUE;
}

LONG MyTab_RefreshAfterChange(HWND window, const PROPSHEETPAGEW* page, DWORD dialogId, BOOL hints, BOOL secondPass,
                              DWORD passMask) {
  if (const MyTabContext* context = MyTab_GetContext(window, page))
    if (context->flags & (kMyTabFollowUpRefresh | kMyTabActivating)) return 0;
  ClearFinishingMarks(GetDeviceDescription());
  // One tooltip window for this run, destroyed after it: a fresh window per
  // activation would pile up for the life of the sheet.
  HWND tooltip = CreateToolWnd(window);
  DoConstraints(0, window, tooltip, 0, -1, 0);
  if (hints) DispHintControl(window, page, dialogId);
  RunNormPasses(window, page, passMask, PassReport::FavouriteGated);
  if (secondPass) DoConstraints(0, window, tooltip, 0, -1, 0);
  if (tooltip) DestroyWindow(tooltip);
  UpdateFinishingFigure(window, page, 0);
  if (secondPass) DispHintControl(window, page, dialogId);
  return 0;
}

namespace {

// The key of the offered group that holds control `id`, or 0.
LONG GroupKeyOf(const LONG* groups, DWORD id) {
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

BOOL MyTab_ContextMenu(HWND window, HWND control, LPARAM screenPoint) {
  PROPSHEETPAGEW* page = Sheet_FromWindow(window);
  if (Sheet_IsPlaceholder(page)) return FALSE;
  MyTabContext* c = MyTab_GetContext(nullptr, page);
  if (!c || !c->pAvailGroups || !c->pArrangement || !MyTab_MayEdit(page)) return FALSE;
  const int id = control ? GetDlgCtrlID(control) : 0;
  const LONG key = id ? GroupKeyOf(static_cast<const LONG*>(c->pAvailGroups), DWORD(id)) : 0;
  if (!key) return FALSE;
  HMENU menu = LoadMenuW(reinterpret_cast<HINSTANCE>(GetDlgResInst()), MAKEINTRESOURCEW(900));
  HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
  if (!popup) {
    if (menu) DestroyMenu(menu);
    return FALSE;
  }
  const LocalizedTable* found = FindLocalizedTable("MyTab_Right_Menu");
  const auto* table = found && found->kind == TableKind::DispStrings ? reinterpret_cast<const DispStringItem*>(found->rows)
                                                                    : nullptr;
  SetMenuText(popup, 0, TRUE, table, "MRM_Help");
  SetMenuText(popup, 2, TRUE, table, "MRM_MyTab");
  const struct {
    UINT command;
    const char* key;
  } texts[] = {{902, "MRM_AddLeft"}, {903, "MRM_AddRight"}, {904, "MRM_Up"}, {905, "MRM_Down"}, {906, "MRM_Delete"}};
  for (const auto& t : texts) SetMenuText(popup, t.command, FALSE, table, t.key);
  if (IsVistaOrLater()) {
    DeleteMenu(popup, 1, MF_BYPOSITION);
    DeleteMenu(popup, kMyTabMenuHelp, MF_BYCOMMAND);
  }
  // Asked for on another page: only adding to a column makes sense there.
  if (!c->tag)
    for (UINT command : {kMyTabMenuUp, kMyTabMenuDown, kMyTabMenuDelete}) DeleteMenu(popup, command, MF_BYCOMMAND);
  RECT r{};
  GetWindowRect(control, &r);
  POINT at{SHORT(LOWORD(screenPoint)), SHORT(HIWORD(screenPoint))};
  if (screenPoint == LPARAM(-1)) at = {r.left + (r.bottom - r.top) / 2, (r.top + r.bottom) / 2};
  const UINT command = UINT(TrackPopupMenu(popup, TPM_RETURNCMD, at.x, at.y, 0, control, nullptr));
  DestroyMenu(menu);
  if (command == kMyTabMenuHelp) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = id;
    info.hItemHandle = control;
    SendMessageW(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return TRUE;
  }
  auto* block = static_cast<LONG*>(c->pArrangement);
  std::vector<LONG> entries;
  for (DWORD i = 0; i < c->arrangementCapacity && block[i] != 0; ++i) entries.push_back(block[i]);
  if (command && MyTab_ApplyMenuCommand(&entries, key, command)) {
    MyTab_FitArrangement(entries, block, c->arrangementCapacity);
    MyTab_SaveArrangement(page, c);
    c->flags |= kMyTabRebuild;
  }
  return TRUE;
}

BOOL MyTab_PageContextMenu(HWND window, DWORD dialogId, HWND control, LPARAM screenPoint) {
  if (!MyTab_IsEnabled(window)) return FALSE;
  const PROPSHEETPAGEW* page = Sheet_FromWindow(window);
  HWND sheet = GetParent(window);
  if (!MyTab_GetContext(window, page) && SendMessageW(sheet, PSM_SETCURSELID, 0, 800)) {
    // Making the My Tab page creates its context; then back to this page.
    const LRESULT index = SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(window), 0);
    if (index >= 0) SendMessageW(sheet, PSM_SETCURSEL, WPARAM(index), 0);
  }
  if (MyTab_PageRow(dialogId) < 0) return FALSE;
  const MyTabGroupRect* rects = MyTab_GroupRects(page, dialogId);
  if (!rects) return FALSE;
  POINT at{SHORT(LOWORD(screenPoint)), SHORT(HIWORD(screenPoint))};
  ScreenToClient(window, &at);
  for (const MyTabGroupRect* r = rects; r->controlId; ++r)
    if (PtInRect(&r->rect, at)) return MyTab_ContextMenu(window, GetDlgItem(window, int(r->controlId)), screenPoint);
  return MyTab_ContextMenu(window, control, screenPoint);
}

BOOL MyTab_GetClonePos(HWND window, DWORD controlId, MyTabClonePos* out) {
  const MyTabContext* context = MyTab_GetContext(window, nullptr);
  if (!out || !context || !context->tag || !context->pTemplates || !context->pCloneList || !context->pCloneWnds)
    return FALSE;
  const auto* clones = static_cast<const MyTabCloneList*>(context->pCloneList);
  for (DWORD i = 0; i < clones->count; ++i) {
    if (clones->entries[i].controlId != controlId) continue;
    HWND clone = context->pCloneWnds[i];
    RECT r{};
    if (!clone || !GetWindowRect(clone, &r)) return FALSE;
    MapWindowPoints(nullptr, context->hChild, reinterpret_cast<POINT*>(&r), 2);
    *out = {r.left, r.top - context->scrollPos, r.right - r.left, r.bottom - r.top};
    return TRUE;
  }
  return FALSE;
}

BOOL IsControlAvailable(const PROPSHEETPAGEW* page, DWORD id) {
  const DeviceDescription* d = GetDeviceDescription();
  if (!d) return TRUE;
  const bool own = Sheet_IsPropSheetData(page) != FALSE;
  const LONG overlayKind = d->Overlay_DlgType;
  auto on = [](LONG v) { return v != 0; };
  if (Has(id, {1003, 1005})) return !on(d->MediaTypeDetail);
  if (id == 1898) return on(d->MediaTypeDetail);
  if (Has(id, {1007, 1119})) return ColourModesWithIcm();
  if (Has(id, {1009, 1167})) return on(d->Dnst_TonerSave);
  if (Has(id, {1013, 1165, 1297})) return ListRows(d->ResolutionList) >= 2;
  if (Has(id, {1014, 1111, 1203})) return on(d->Collate);
  if (Has(id, {1018, 1145, 2242})) return on(d->JobOffset);
  if (Has(id, {1021, 1182, 1184, 1185, 1186, 2203})) return on(d->DivideOutput);
  if (Has(id, {1026, 1047, 2197})) return on(d->Staple);
  if (Has(id, {1029, 1050, 2198})) return on(d->HolePunch);
  if (Has(id, {1031, 1296, 2210})) return on(d->Engine2in1);
  if (Has(id, {1035, 1147, 1294, 2211})) return on(d->Chapter);
  if (Has(id, {1037, 1053, 2199})) return on(d->Folding);
  if (Has(id, {1044, 2202})) return on(d->Trim);
  if (Has(id, {1052, 1288, 2224})) return on(d->BindingShift);
  if (Has(id, {1055, 2208})) return on(d->Tandem);
  // The colour choice comes as radios (SelectColorUI 2) or as a list (1):
  // each form's controls exist on its own models only. A radio-form model
  // offers its radios, as its Quality page shows them as its only choice.
  if (Has(id, {1060, 1061, 1292})) return d->SelectColorUI == 2;
  if (Has(id, {1832, 1833})) return d->SelectColorUI == 1;
  if (id == 1108) {
    if (on(d->PaperSourceTraySetting)) {
      const OEMDEV* oemdev = Sheet_GetOEMDEV(page);
      return !oemdev || oemdev->nDefaultSource != AUTO_TRAY_ID;
    }
    return on(d->MediaTypeDetail);
  }
  if (id == 1128) return on(d->BookletPrint) && (own || GetOSClass() != 0);
  if (id == 1129) return on(d->QualityOption);
  if (Has(id, {1136, 1138, 1140, 1285})) return on(d->JobRetention);
  if (Has(id, {1142, 1144, 2205})) return on(d->OutputOrder);
  if (Has(id, {1154, 1155, 1214, 1321, 1322})) return on(d->OHP_Interleave);
  if (Has(id, {1319, 1320})) return on(d->OHP_Interleave) && on(d->OHP_Interleave_op);
  if (Has(id, {1162, 1202, 2194})) return on(d->HeaderFooterNumberHF);
  // Every kind of copy protect is set through the check box and its button:
  // the button opens the editor of the model's kind (the tabbed one, the
  // driver's own, the short one or the copy-security one), so hiding them
  // outside the driver-drawn kind would leave a device's copy protect
  // unreachable.
  if (Has(id, {1164, 1166})) return on(d->CopyProtect);
  if (id == 2191) return on(d->CopyProtect);
  if (Has(id, {1168, 1310})) return on(d->ColorSeparation);
  if (Has(id, {1177, 1179, 2204})) return on(d->OutputTray);
  if (Has(id, {1183, 2207})) return on(d->PileMode);
  if (Has(id, {1193, 1195})) return on(d->PaperOption1);
  if (Has(id, {1194, 1196})) return on(d->PaperOption2);
  if (id == 1204) return on(d->PrintPosition);
  if (Has(id, {1205, 1219, 1279})) return on(d->Overlay) && overlayKind != 2;
  if (id == 1276) return on(d->Overlay) && overlayKind != 0 && overlayKind != 2;
  if (id == 2533) return !on(d->Overlay) || overlayKind != 2;
  if (Has(id, {3103, 3104, 3105})) return on(d->Overlay) && overlayKind != 0 && overlayKind != 1;
  if (id == 3106) return on(d->Overlay) && overlayKind != 0;
  if (id == 3107) return on(d->Overlay) && overlayKind >= 2;
  if (id == 1326) return on(d->Overlay);
  if (id == 1210) return on(d->PrinterOverlay_DLMgr);
  if (Has(id, {1212, 1291, 2212})) return on(d->ImageShift);
  if (Has(id, {1218, 1233, 1880, 2501})) return on(d->EmailNotify);
  if (Has(id, {1230, 2209})) return on(d->AdhesiveBind);
  if (id == 1287) return on(d->PaperSourceTraySetting);
  if (id == 1290) return own && on(d->SaveBlankPaper);
  if (id == 2279) return own;
  if (id == 1295) return on(d->Dlg_ColorAdjust);
  if (Has(id, {1298, 2213})) return on(d->GlossyMode);
  if (Has(id, {1299, 1300, 2544})) return own && on(d->ImageCompression);
  if (Has(id, {1304, 1307})) return own && on(d->Pattern);
  if (Has(id, {1780, 2200})) return on(d->CenterStaple);
  if (Has(id, {1781, 2201})) return on(d->CenterErase);
  // The model's colour choice ("UI_SelectColor" of DevInfo).
  if (Has(id, {1834, 1835})) return d->DmColor == 3;
  if (Has(id, {1866, 1867})) return on(d->UserAuthentication);
  if (Has(id, {2113, 2114, 2115, 2192, 2193})) return on(d->DateTimePage);
  if (Has(id, {2338, 2340})) return on(d->DateTimePage) && d->DateTimePage_DlgType == 4;
  if (Has(id, {2117, 2118, 2206})) return on(d->PaperArrangement);
  if (Has(id, {2170, 2504})) return on(d->UserAuthentication) || on(d->AccountTrackSetting);
  if (id == 2220) return !IsMonoDriver(page);
  if (Has(id, {2263, 2264})) return on(d->ExcelJobCtrl);
  if (id == 2280) return d->DmColor != 3 ? d->SelectColorUI == 1 : !IsMonoDriver(page) && d->SelectColorUI != 0;
  if (id >= 2289 && id <= 2296) return on(d->PICover_InsertPage);
  if (Has(id, {2303, 2304, 2305})) return on(d->PerfectBinding);
  if (Has(id, {2306, 2307})) return on(d->TABImageShift);
  if (Has(id, {2346, 2347})) return on(d->EdgeType);
  if (id == 2348) return on(d->EdgeType) && on(d->EdgeType_op);
  if (Has(id, {2354, 2355, 2356})) return on(d->PrintWithBlack);
  if (Has(id, {2527, 2528})) return on(d->RectOutMode);
  if (Has(id, {2596, 2597, 2598})) return on(d->ChkBlankRatio);
  if (Has(id, {2591, 2592, 2256, 2257, 2258, 2259, 3051, 3156, 3157, 3158, 3159, 3160, 3297, 3298})) return FALSE;
  return TRUE;
}
