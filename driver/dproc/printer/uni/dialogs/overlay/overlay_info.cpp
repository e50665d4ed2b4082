#include <dialog_ids.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/customdraw.h>
#include <vlmplat/text.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dialogs/formfile/form_dialog.h"
#include "dialogs/launch/launch.h"
#include "dialogs/overlay/overlay_dialogs.h"
#include "model/device_description.h"
#include "model/switches.h"
#include "records/oemdev.h"
#include "records/overlay_form.h"
#include "records/paperlist.h"
#include "records/sheet_context.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/combotips/combotips.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/overlaygroup/overlay_text.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/dispstr/dispstr.h"
#include "stores/easyset/tab_strip.h"
#include "stores/localize/tables.h"
#include "stores/papers/papers.h"
#include "stores/overlay/form_lists.h"
#include "stores/sheet/sheet.h"
#include "stores/sheetcache/sheet_lists.h"
#include "state/state.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr WORD kHostHookId = tpl::kOverlayInfo, kDeviceHookId = tpl::kOverlayInfoDevice;
constexpr ULONG_PTR kHelpContext = 4010;
constexpr int kRowHeight = 16;
constexpr UINT kSharedIconImage = 482, kSharedIconMask = 483;
constexpr LONG kFirstPage = 3, kAllPage = 2;

// What Cancel puts back: the settings and the sheet's form list as the
// dialog found them. Imports and deletions change the sheet's list only;
// the sheet's OK stores it, so nothing the user cancels is stored.
struct Opened {
  OEMDEV saved;
  FormFileList* files = nullptr;
  DevFormList* device = nullptr;
  Opened() = default;
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  ~Opened() {
    FormList_Free(files);
    DevFormList_Free(device);
  }
};

// One message's view of the dialog and its sheet.
struct Info {
  HWND w = nullptr;
  PROPSHEETPAGEW* page = nullptr;
  OEMDEV* o = nullptr;
  UIWorkArea* work = nullptr;
  UIWorkAreaNative* native = nullptr;
  bool host = false;     // template 119 or 212
  bool twoPage = false;  // template 212
  FormFileList* files() const { return host && native ? static_cast<FormFileList*>(native->pFormList) : nullptr; }
  DevFormList* device() const { return !host && native ? static_cast<DevFormList*>(native->pFormList) : nullptr; }
};

bool Get(HWND w, Info* d) {
  d->w = w;
  d->page = PopupKit_Context(w).page;
  d->o = Sheet_GetOEMDEV(d->page);
  d->work = Sheet_GetWorkArea(d->page);
  d->native = Sheet_GetWorkAreaNative(d->page);
  d->host = GetDlgItem(w, ctl::kOvlInfoImport) != nullptr;
  d->twoPage = GetDlgItem(w, ctl::kOvlInfoFormList2p) != nullptr;
  return d->o && d->work && d->native;
}

void Enable(HWND w, int id, bool on) { EnableWindow(GetDlgItem(w, id), on ? TRUE : FALSE); }

// ---- option rows --------------------------------------------------------------------------------

const OptionRow144* Rows(const char* table) {
  const LocalizedTable* t = FindLocalizedTable(table);
  return t && t->rows ? reinterpret_cast<const OptionRow144*>(t->rows) : nullptr;
}

// A row's display name; the built-in English one where the model gives none.
std::u16string RowText(const OptionRow144& row) {
  if (row.displayName[0]) {
    WCHAR text[49] = {};
    std::memcpy(text, row.displayName, sizeof row.displayName);
    return text;
  }
  static const std::map<std::string, std::u16string> kBuiltIn = {
      {"Ovl_AllPage", u"All Pages"},    {"Ovl_FirstPage", u"First Page"},     {"Ovl_EvenPage", u"Even Pages"},
      {"Ovl_OddPage", u"Odd Pages"},    {"Ovl_FirstPageOnly", u"First Page Only"}, {"Ovl_Back", u"Back"},
      {"Ovl_Front", u"Front"}};
  auto it = kBuiltIn.find(row.head.keyword);
  return it == kBuiltIn.end() ? std::u16string() : it->second;
}

std::u16string FirstPageOnlyText() {
  for (const OptionRow144* r = Rows("Ovl_Pages"); r && r->head.keyword[0]; ++r)
    if (std::strcmp(r->head.keyword, "Ovl_FirstPageOnly") == 0) return RowText(*r);
  return u"";
}

// The text the pages combo shows for a row: in the two-page template the
// first-page row reads as "first page only", since the other pages then get
// the second form.
std::u16string PagesText(const Info& d, const OptionRow144& row) {
  return d.twoPage && row.head.id == kFirstPage ? FirstPageOnlyText() : RowText(row);
}

void FillCombo(const Info& d, int id, const char* table, LONG current, bool stopAtZeroId) {
  ComboResetContent(d.w, id);
  for (const OptionRow144* r = Rows(table); r && r->head.keyword[0]; ++r) {
    if (stopAtZeroId && r->head.id == 0) break;
    const std::u16string text = id == ctl::kOvlInfoPages ? PagesText(d, *r) : RowText(*r);
    const LRESULT at = ComboAddString(d.w, id, 0, text.c_str());
    ComboSetItemData(d.w, id, int(at), r->head.id);
    if (r->head.id == current) ComboSetCurSel(d.w, id, int(at));
  }
}

void FillPages(const Info& d) { FillCombo(d, ctl::kOvlInfoPages, "Ovl_Pages", d.o->nOverlay, true); }
void FillPlacement(const Info& d) {
  if (d.host) FillCombo(d, ctl::kOvlInfoPlacement, "Ovl_Placement", d.o->nFormLaying, false);
}

// ---- the form rows ------------------------------------------------------------------------------

void AddRow(const Info& d, int list, const std::u16string& text, const void* node) {
  const LRESULT at = SendDlgItemMessageW(d.w, list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (at >= 0) ListBoxSetItemData(d.w, list, int(at), reinterpret_cast<LPARAM>(node));
}

void SelectNode(const Info& d, int list, const void* node) {
  const LRESULT count = SendDlgItemMessageW(d.w, list, LB_GETCOUNT, 0, 0);
  int at = -1;
  for (int i = 0; node && i < count; ++i)
    if (reinterpret_cast<const void*>(ListBoxGetItemData(d.w, list, i)) == node) at = i;
  ListBoxSetCurSel(d.w, list, at);
}

void* RowNode(const Info& d, int list, LRESULT row) {
  if (row < 0) return nullptr;
  const LRESULT data = ListBoxGetItemData(d.w, list, int(row));
  return data == LB_ERR ? nullptr : reinterpret_cast<void*>(data);
}

LRESULT RowCount(const Info& d) { return SendDlgItemMessageW(d.w, ctl::kOverlayFormList, LB_GETCOUNT, 0, 0); }

// Rebuilt with redraw off, so a long list does not flicker row by row.
void FillLists(const Info& d) {
  const int lists[2] = {ctl::kOverlayFormList, d.twoPage ? ctl::kOvlInfoFormList2p : 0};
  for (int list : lists) {
    if (!list) continue;
    SendDlgItemMessageW(d.w, list, WM_SETREDRAW, FALSE, 0);
    ListBoxResetContent(d.w, list);
    if (const FormFileList* files = d.files()) {
      for (const FormFileNode* chain : {FormList_GetFirstShared(files), FormList_GetFirst(files)})
        for (const FormFileNode* n = chain; n; n = n->next) AddRow(d, list, OverlayHostRowText(n->path, n->header), n);
    }
    for (const DevFormNode* n = DevFormList_GetFirst(d.device()); n; n = n->next)
      if (n->registered) AddRow(d, list, OverlayDeviceRowText(*n), n);
    SendDlgItemMessageW(d.w, list, WM_SETREDRAW, TRUE, 0);
  }
  SelectNode(d, ctl::kOverlayFormList, d.native->pSelFormFront);
  if (d.twoPage) SelectNode(d, ctl::kOvlInfoFormList2p, d.native->pSelFormBack);
  ButtonSetCheck(d.w, ctl::kOvlInfoEnable2p, d.o->bEnable2p ? BST_CHECKED : BST_UNCHECKED);
}

// The device form the settings name, when the list has it.
DevFormNode* ChosenDeviceForm(const Info& d) {
  char name[42] = {};
  WCHAR wide[42] = {};
  std::memcpy(wide, d.o->szOvlFname_PS, sizeof d.o->szOvlFname_PS);
  WideCharToMultiByte(CP_ACP, 0, wide, -1, name, 41, nullptr, nullptr);
  DevFormNode* node = DevFormList_Find(d.device(), name, static_cast<LONG>(d.o->dwOvlSrcType));
  return node && node->registered ? node : nullptr;
}

// ---- change reports -----------------------------------------------------------------------------

// A modal dialog is owned by the sheet frame or by the page that opened it;
// the frame is told which page changed.
void NotifyChanged(const Info& d) {
  HWND owner = GetParent(d.w);
  if (owner) {
    HWND page = owner, sheet = GetParent(owner);
    if (!(GetWindowLongPtrW(owner, GWL_STYLE) & WS_CHILD)) {
      sheet = owner;
      page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    }
    if (sheet && page) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
  }
  EasySet_MarkChanged(d.w, d.o);
}


// ---- the form information -----------------------------------------------------------------------

std::u16string Global(const char* key) {
  const GlobalText* t = FindGlobalText(key);
  return t && t->text ? std::u16string(t->text) : std::u16string();
}

const char* const kInfoKeys[] = {"OvlInfo_FormName",    "OvlInfo_FileName", "OvlInfo_Folder",    "OvlInfo_Paper",
                                 "OvlInfo_Orientation", "OvlInfo_Color",    "OvlInfo_Resolution"};

std::u16string Bounded(const WCHAR* text, size_t units) {
  size_t n = 0;
  while (n < units && text[n]) ++n;
  return std::u16string(text, n);
}

bool ColourLineShown() {
  const DeviceDescription* desc = GetDeviceDescription();
  return !desc || desc->OverlayInfoColor != 0;
}

// The labels' values for one form (empty values when its header cannot be
// read again), in the order of kInfoKeys; the colour line left out when the
// model does not show it.
std::vector<std::pair<std::u16string, std::u16string>> InfoLines(const Info& d, const FormFileNode* node) {
  OverlayFormHeader h{};
  bool read = false;
  if (node) {
    BYTE header[kFormFileHeaderSize] = {};
    read = ReadFormFileHeader(node->path, header) != FALSE;
    if (read) std::memcpy(&h, header, sizeof h);
  }
  std::u16string values[7];
  if (node) {
    WCHAR name[kOverlayFormNameChars] = {};
    FormHeader_Name(reinterpret_cast<const BYTE*>(&h), name, kOverlayFormNameChars);
    values[0] = name;
    const std::u16string path = node->path;
    const size_t cut = path.find_last_of(u"\\/");
    values[1] = cut == std::u16string::npos ? path : path.substr(cut + 1);
    values[2] = cut == std::u16string::npos ? u"" : path.substr(0, cut);
    const PaperList papers = Sheet_PaperList(d.page, FALSE);
    for (LONG i = 0; read && i < papers.count; ++i) {
      const PaperListEntry& e = papers.entries[i];
      if (e.width == h.paperWidth && e.length == h.paperLength) {
        values[3] = Bounded(e.name, 48);
        break;
      }
      if (e.paperId == 256) values[3] = Bounded(e.name, 48);
    }
    values[4] = h.orientation == 1 ? u"Portrait" : h.orientation == 2 ? u"Landscape" : u"";
    values[5] = h.colour == 1 ? u"Greyscale" : h.colour == 2 ? u"Colour" : u"";
    WCHAR dpi[16] = {};
    VlmFormatW(dpi, 16, u"%u", unsigned(h.resolution));
    if (read) values[6] = std::u16string(dpi) + u" dpi";
  }
  std::vector<std::pair<std::u16string, std::u16string>> lines;
  for (int i = 0; i < 7; ++i)
    if (i != 5 || ColourLineShown()) lines.emplace_back(Global(kInfoKeys[i]), values[i]);
  return lines;
}

void ShowInfoText(const Info& d) {
  const auto* node = static_cast<const FormFileNode*>(d.native->pSelFormFront);
  std::u16string text;
  if (node) {
    const auto lines = InfoLines(d, node);
    for (size_t i = 0; i < lines.size(); ++i) {
      text += lines[i].first + u"\t" + lines[i].second + u"\r\n";
      if (i == 2) text += u"\r\n";  // the place of the file apart from what it prints
    }
  }
  SetDlgItemTextW(d.w, ctl::kOvlInfoText, text.c_str());
}

void SetColumn(HWND view, int column, int width, const std::u16string& title) {
  LVCOLUMNW c{};
  c.mask = LVCF_WIDTH | LVCF_TEXT;
  c.cx = width;
  c.pszText = const_cast<LPWSTR>(title.c_str());
  SendMessageW(view, LVM_SETCOLUMNW, WPARAM(column), reinterpret_cast<LPARAM>(&c));
}

void SetCell(HWND view, int row, int column, const std::u16string& text) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = const_cast<LPWSTR>(text.c_str());
  if (column == 0) SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  else SendMessageW(view, LVM_SETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
}

// The two-page template's view: the labels, the first form's values and,
// while "Enable after 2-Page" is ticked, the second form's in a column of
// the same width.
void ShowInfoView(const Info& d) {
  HWND view = GetDlgItem(d.w, ctl::kOvlInfoView);
  DoConstraints(0, d.w, d.w, 0, 0, 0);
  SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
  const auto* front = static_cast<const FormFileNode*>(d.native->pSelFormFront);
  const auto* back = static_cast<const FormFileNode*>(d.native->pSelFormBack);
  const bool ticked = ButtonGetCheck(d.w, ctl::kOvlInfoEnable2p) == BST_CHECKED;
  Enable(d.w, ctl::kOvlInfoDelete, RowCount(d) > 0 && front && front->kind == 0);
  if (!front) {
    while (SendMessageW(view, LVM_DELETECOLUMN, 0, 0)) {
    }
    ShowScrollBar(view, SB_HORZ, FALSE);
    return;
  }
  const auto lines = InfoLines(d, front);
  HDC dc = GetDC(view);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(view, WM_GETFONT, 0, 0)));
  int labelWidth = 0;
  for (const auto& line : lines) {
    SIZE size{};
    GetTextExtentPoint32W(dc, line.first.c_str(), int(line.first.size()), &size);
    if (size.cx > labelWidth) labelWidth = size.cx;
  }
  labelWidth += 12;
  SelectObject(dc, old);
  ReleaseDC(view, dc);
  RECT client{};
  GetClientRect(view, &client);
  const int rest = client.right - labelWidth > 0 ? client.right - labelWidth : 0;
  LVCOLUMNW probe{};
  probe.mask = LVCF_WIDTH;
  if (!SendMessageW(view, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&probe))) {
    for (int i = 0; i < 3; ++i) {
      LVCOLUMNW c{};
      c.mask = LVCF_WIDTH | LVCF_TEXT;
      c.cx = i == 0 ? labelWidth : rest / 2;
      c.pszText = const_cast<LPWSTR>(u"");
      SendMessageW(view, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&c));
    }
  }
  // The first column's title: the chosen pages, or "FirstPage" when all
  // pages print the first form but the second one takes the other pages.
  std::u16string title;
  const LRESULT pages = ComboGetCurSel(d.w, ctl::kOvlInfoPages);
  if (pages >= 0) {
    WCHAR text[64] = {};
    ComboGetLBText(d.w, ctl::kOvlInfoPages, int(pages), text, 64);
    title = text;
    if (ticked && ComboGetItemData(d.w, ctl::kOvlInfoPages, int(pages)) == kAllPage)
      title = Global("OvlInfo_FirstPage");
  }
  SetColumn(view, 0, labelWidth, u"");
  SetColumn(view, 1, ticked ? rest / 2 : rest, title);
  SetColumn(view, 2, ticked ? rest - rest / 2 : 0, ticked ? Global("OvlInfo_OtherPages") : u"");
  const auto second = ticked ? InfoLines(d, back) : decltype(lines){};
  for (size_t i = 0; i < lines.size(); ++i) {
    SetCell(view, int(i), 0, lines[i].first);
    SetCell(view, int(i), 1, lines[i].second);
    if (ticked && i < second.size()) SetCell(view, int(i), 2, second[i].second);
  }
  SendMessageW(view, LVM_ENSUREVISIBLE, 0, FALSE);
}

// The view reads as a form: the labels' column on the button face, the
// values on the window's colour.
LRESULT CustomDrawInfoView(NMLVCUSTOMDRAW* draw) {
  HWND view = draw->nmcd.hdr.hwndFrom;
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: {
      RECT face{};
      GetClientRect(view, &face);
      RECT label{};
      label.left = LVIR_LABEL;
      if (SendMessageW(view, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label))) face.right = label.right;
      face.bottom = draw->nmcd.rc.bottom;
      FillRect(draw->nmcd.hdc, &face, GetSysColorBrush(COLOR_BTNFACE));
      return CDRF_NOTIFYITEMDRAW;
    }
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      if (draw->iSubItem == 0) {
        draw->clrTextBk = GetSysColor(COLOR_BTNFACE);
      } else {
        draw->clrText = CLR_DEFAULT;
        draw->clrTextBk = CLR_DEFAULT;
      }
      return CDRF_DODEFAULT;
    default: return CDRF_DODEFAULT;
  }
}

void RefreshInfo(const Info& d) {
  if (!d.host) return;
  if (d.twoPage) ShowInfoView(d);
  else ShowInfoText(d);
}

// ---- states and selections ----------------------------------------------------------------------

void UpdateStates(const Info& d) {
  const bool rows = RowCount(d) > 0;
  const void* front = d.native->pSelFormFront;
  const bool deletable =
      rows && (!d.host || !front || static_cast<const FormFileNode*>(front)->kind == 0);  // shared forms stay
  for (int id : {ctl::kOvlInfoFormGroup, ctl::kOverlayFormList, ctl::kOvlInfoPagesLabel, ctl::kOvlInfoPages,
                 ctl::kOvlInfoPlacementLabel, ctl::kOvlInfoPlacement})
    Enable(d.w, id, rows);
  Enable(d.w, ctl::kOvlInfoDelete, deletable);
  if (d.twoPage) {
    Enable(d.w, ctl::kOvlInfoEnable2p, rows);
    Enable(d.w, ctl::kOvlInfoFormList2p, rows && ButtonGetCheck(d.w, ctl::kOvlInfoEnable2p) == BST_CHECKED);
  }
  if (!Sheet_IsEditable(d.page))
    for (int id : {ctl::kOvlInfoFormGroup, ctl::kOverlayFormList, ctl::kOvlInfoLabel, ctl::kOvlInfoText,
                   ctl::kOvlInfoDelete, ctl::kOvlInfoImport, ctl::kOvlInfoPrintGroup, ctl::kOvlInfoPagesLabel,
                   ctl::kOvlInfoPages, ctl::kOvlInfoPlacementLabel, ctl::kOvlInfoPlacement, ctl::kDefaultButton,
                   ctl::kOvlInfoEnable2p, ctl::kOvlInfoFormList2p, ctl::kOvlInfoManage})
      Enable(d.w, id, false);
}

// The second form is given up, with the pages list it shapes.
void DropSecondForm(const Info& d) {
  d.o->bEnable2p = 0;
  DoConstraints(0, d.w, d.w, 0, 0, 0);
  ButtonSetCheck(d.w, ctl::kOvlInfoEnable2p, d.o->bEnable2p ? BST_CHECKED : BST_UNCHECKED);
  FillPages(d);
}

void StoreSelections(const Info& d) {
  const LRESULT front = ListBoxGetCurSel(d.w, ctl::kOverlayFormList);
  d.o->nFormListPos = static_cast<SHORT>(front < 0 ? -1 : front);
  if (!d.host) {
    // A device form is known by its name and where it is stored.
    const auto* node = static_cast<const DevFormNode*>(RowNode(d, ctl::kOverlayFormList, front));
    if (node) {
      std::memset(d.o->szOvlFname_PS, 0, sizeof d.o->szOvlFname_PS);
      MultiByteToWideChar(CP_ACP, 0, node->name, -1, d.o->szOvlFname_PS, 41);
      d.o->szOvlFname_PS[40] = 0;
      d.o->dwOvlSrcType = static_cast<DWORD>(node->location);
    }
  }
  if (!d.twoPage) return;
  const LRESULT back = ListBoxGetCurSel(d.w, ctl::kOvlInfoFormList2p);
  d.o->nFormListPos2p = static_cast<SHORT>(back < 0 ? -1 : back);
  if (back < 0) DropSecondForm(d);
}

void Refresh(const Info& d) {
  UpdateStates(d);
  RefreshInfo(d);
  InvalidateRect(d.w, nullptr, TRUE);
}

// ---- opening ------------------------------------------------------------------------------------

// A chosen host form whose file went away or became unusable while the
// dialog was closed falls back to the first form, or to none (one of a
// shared folder that cannot be reached now stays). The sheet's list is what
// the sheet stores at OK, so the choice is checked there.
void CheckChosenForm(const Info& d) {
  FormFileList* files = d.files();
  if (FormList_ChoiceStands(FormList_NodeAt(files, d.o->nFormListPos))) return;
  const OEMDEV before = *d.o;
  if (!FormList_GetFirst(files) && !FormList_GetFirstShared(files)) {
    d.o->bOverlay = 0;
    d.o->nFormListPos = -1;
  } else {
    d.o->nFormListPos = 0;
  }
  if (std::memcmp(&before, d.o, sizeof before) != 0) NotifyChanged(d);
}

void SetInfoTabStop(const Info& d) {
  HWND edit = GetDlgItem(d.w, ctl::kOvlInfoText);
  if (!edit) return;
  HDC dc = GetDC(edit);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(edit, WM_GETFONT, 0, 0)));
  LONG widest = 0;
  for (const char* key : kInfoKeys) {
    if (std::strcmp(key, "OvlInfo_Color") == 0 && !ColourLineShown()) continue;
    const std::u16string label = Global(key);
    SIZE size{};
    GetTextExtentPoint32W(dc, label.c_str(), int(label.size()), &size);
    if (size.cx > widest) widest = size.cx;
  }
  SelectObject(dc, old);
  ReleaseDC(edit, dc);
  const LONG base = LOWORD(GetDialogBaseUnits());
  UINT stop = UINT(widest * 4 / (base ? base : 1) + 4);
  SendMessageW(edit, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
}

BOOL OnInit(const PopupCtx& c) {
  const HWND w = c.dialog;
  Opened* opened = c.oemdev ? PopupKit_State<Opened>(w) : nullptr;
  if (!opened) return TRUE;
  opened->saved = *c.oemdev;
  Info d;
  if (!Get(w, &d)) return TRUE;
  CreateToolWnd(w);
  StoreStopIconRectExp(w);
  d.work->bFormListChanged = 0;
  GetSheetFormList(d.page);
  if (!Get(w, &d)) return TRUE;
  SetInfoTabStop(d);
  opened->files = FormList_CopyChains(d.files());
  opened->device = DevFormList_CopyNodes(d.device());
  if (d.host) {
    CheckChosenForm(d);
    d.native->pSelFormFront = FormList_NodeAt(d.files(), d.o->nFormListPos);
    d.native->pSelFormBack = d.twoPage ? FormList_NodeAt(d.files(), d.o->nFormListPos2p) : nullptr;
  } else {
    d.native->pSelFormFront = ChosenDeviceForm(d);
    d.native->pSelFormBack = nullptr;
    Enable(w, ctl::kOvlInfoDownloadMgr, IsInstalledDLManager() != FALSE);
  }
  FillLists(d);
  FillPages(d);
  FillPlacement(d);
  DoConstraints(0, w, w, 0, 0, 0);
  UpdateStates(d);
  RefreshInfo(d);
  const DeviceDescription* desc = GetDeviceDescription();
  if (desc && !desc->PrinterOverlay_DLMgr) ShowWindow(GetDlgItem(w, ctl::kOvlInfoDownloadMgr), SW_HIDE);
  return TRUE;
}

// ---- commands -----------------------------------------------------------------------------------

void OnFormSelected(const Info& d, int list) {
  void* node = RowNode(d, list, ListBoxGetCurSel(d.w, list));
  (list == ctl::kOverlayFormList ? d.native->pSelFormFront : d.native->pSelFormBack) = node;
  RefreshInfo(d);
  DoConstraints(0, d.w, d.w, DWORD(list), 0, 0);
  UpdateStates(d);
}

// A combo's choice under the model's rules: a refusal puts the old value
// and its row back.
void OnOption(const Info& d, int combo, BYTE* field) {
  const LRESULT at = ComboGetCurSel(d.w, combo);
  if (at < 0) return;
  SettingChange change(d.o, d.w, d.w, combo);
  change.Keep(*field);
  *field = static_cast<BYTE>(ComboGetItemData(d.w, combo, int(at)));
  if (change.Judge(DoConstraints(0, d.w, d.w, DWORD(combo), 0, 0))) {
    if (combo == ctl::kOvlInfoPages) FillPages(d);
    else FillPlacement(d);
    return;
  }
  if (change.Changed()) NotifyChanged(d);
  RefreshInfo(d);
}

void OnEnable2p(const Info& d) {
  SettingChange change(d.o, d.w, d.w, ctl::kOvlInfoEnable2p);
  change.Keep(OEMDEV_FIELD(bEnable2p));
  d.o->bEnable2p = ButtonGetCheck(d.w, ctl::kOvlInfoEnable2p) == BST_CHECKED ? 1 : 0;
  change.Judge(DoConstraints(0, d.w, d.w, ctl::kOvlInfoEnable2p, 0, 0));
  ButtonSetCheck(d.w, ctl::kOvlInfoEnable2p, d.o->bEnable2p ? BST_CHECKED : BST_UNCHECKED);
  if (change.Changed()) {
    FillPages(d);
    NotifyChanged(d);
  }
  Refresh(d);
}

void OnDefault(const Info& d) {
  SetFocus(GetDlgItem(d.w, ctl::kDefaultButton));
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(d.page);
  if (!defaults) return;
  const BYTE before[3] = {d.o->nOverlay, d.o->nFormLaying, d.o->bEnable2p};
  d.o->nOverlay = defaults->nOverlay;
  d.o->nFormLaying = defaults->nFormLaying;
  d.o->bEnable2p = defaults->bEnable2p;
  ButtonSetCheck(d.w, ctl::kOvlInfoEnable2p, d.o->bEnable2p ? BST_CHECKED : BST_UNCHECKED);
  FillPlacement(d);
  const BYTE after[3] = {d.o->nOverlay, d.o->nFormLaying, d.o->bEnable2p};
  if (std::memcmp(before, after, sizeof before) == 0) {
    FillPages(d);
    return;
  }
  DoConstraints(0, d.w, d.w, 0, 0, 0);
  FillPages(d);
  Refresh(d);
  NotifyChanged(d);
}

void OnImport(const Info& d) {
  FormFileList* files = d.files();
  if (!files) return;
  FormFileDlgParams request{};
  WCHAR printer[MAX_PATH] = {}, driver[MAX_PATH] = {};
  GetPrinterNameText(Sheet_GetPrinter(d.page), printer, MAX_PATH);
  GetDriverNameText(Sheet_GetPrinter(d.page), driver, MAX_PATH);
  request.mode = 1;
  request.maker = RegistryVendorName;
  request.printer = printer;
  request.driver = driver;
  request.owner = d.w;
  if (const auto* front = static_cast<const FormFileNode*>(d.native->pSelFormFront)) {
    lstrcpynW(request.path, front->path, MAX_PATH);
    FormHeader_Name(front->header, request.formName, kOverlayFormNameChars);
  }
  if (!GetFormFileName(&request)) return;
  d.work->bFormListChanged = 1;
  if (FormFileNode* known = FormList_FindListedPath(files, request.path)) {
    SelectNode(d, ctl::kOverlayFormList, known);
    StoreSelections(d);
    d.native->pSelFormFront = known;
  } else if (FormFileNode* added = FormList_AddFile(files, request.path)) {
    FillLists(d);
    SelectNode(d, ctl::kOverlayFormList, added);
    StoreSelections(d);
    d.native->pSelFormFront = added;
    if (!d.native->pSelFormBack) d.native->pSelFormBack = added;
    if (d.twoPage) SelectNode(d, ctl::kOvlInfoFormList2p, d.native->pSelFormBack);
    if (d.twoPage) StoreSelections(d);
    RefreshInfo(d);
  }
  NotifyChanged(d);
  Refresh(d);
}

std::u16string FileNameOf(LPCWSTR path) {
  const std::u16string text = path ? path : u"";
  const size_t cut = text.find_last_of(u"\\/");
  return cut == std::u16string::npos ? text : text.substr(cut + 1);
}

void OnDelete(const Info& d) {
  const LRESULT row = ListBoxGetCurSel(d.w, ctl::kOverlayFormList);
  void* node = RowNode(d, ctl::kOverlayFormList, row);
  if (!node) return;
  std::u16string first, second;
  if (d.host) {
    const auto* f = static_cast<const FormFileNode*>(node);
    if (f->kind != 0) return;  // the shared folder's forms are not the user's to remove
    WCHAR name[kOverlayFormNameChars] = {};
    FormHeader_Name(f->header, name, kOverlayFormNameChars);
    first = FileNameOf(f->path);
    second = name;
  } else {
    const auto* n = static_cast<const DevFormNode*>(node);
    WCHAR name[42] = {}, display[65] = {};
    MultiByteToWideChar(CP_ACP, 0, n->name, -1, name, 42);
    MultiByteToWideChar(CP_ACP, 0, n->displayName, -1, display, 65);
    first = name;
    second = display;
  }
  if (PoolMessageBoxText(d.w, 5, 6, 310, MB_ICONQUESTION | MB_YESNO, first.c_str(), second.c_str()) == IDNO) return;
  d.work->bFormListChanged = 1;
  if (d.native->pSelFormBack == node) d.native->pSelFormBack = nullptr;
  ListBoxDeleteString(d.w, ctl::kOverlayFormList, int(row));
  if (d.twoPage) ListBoxDeleteString(d.w, ctl::kOvlInfoFormList2p, int(row));
  if (d.host) FormList_RemoveFile(d.files(), static_cast<FormFileNode*>(node));
  else DevFormList_Remove(d.device(), static_cast<DevFormNode*>(node));
  if (RowCount(d) > 0) {
    ListBoxSetCurSel(d.w, ctl::kOverlayFormList, 0);
    if (d.twoPage) {
      if (ListBoxGetCurSel(d.w, ctl::kOvlInfoFormList2p) < 0) {
        ListBoxSetCurSel(d.w, ctl::kOvlInfoFormList2p, 0);
        d.native->pSelFormBack = RowNode(d, ctl::kOvlInfoFormList2p, 0);
      }
      DropSecondForm(d);
    }
    SetFocus(GetDlgItem(d.w, ctl::kOverlayFormList));
    d.native->pSelFormFront = RowNode(d, ctl::kOverlayFormList, 0);
    RefreshInfo(d);
  } else {
    if (!d.host) {
      std::memset(d.o->szOvlFname_PS, 0, sizeof d.o->szOvlFname_PS);
      if (const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(d.page)) d.o->dwOvlSrcType = defaults->dwOvlSrcType;
    }
    d.native->pSelFormFront = d.native->pSelFormBack = nullptr;
    RefreshInfo(d);
    SetFocus(GetDlgItem(d.w, d.host ? ctl::kOvlInfoImport : ctl::kOvlInfoManage));
  }
  StoreSelections(d);
  NotifyChanged(d);
  Refresh(d);
}

// The tool that stores forms in the device; a tool that went away since the
// dialog opened is reported.
void OnDownloadManager(const Info& d) {
  if (!RunDLManager()) PoolMessageBox(d.w, 8, 410, 0, MB_OK | MB_ICONWARNING, 0, 0);
}

void OnManage(const Info& d) {
  if (Popup_OverlayFormMgrDlg(d.w, reinterpret_cast<LPARAM>(d.page)) != IDOK) return;
  d.work->bFormListChanged = 1;
  d.native->pSelFormFront = ChosenDeviceForm(d);
  FillLists(d);
  FillPages(d);
  NotifyChanged(d);
  Refresh(d);
}

bool OnOk(const Info& d) {
  StoreSelections(d);
  const LRESULT pages = ComboGetCurSel(d.w, ctl::kOvlInfoPages);
  const LRESULT placement = d.host ? ComboGetCurSel(d.w, ctl::kOvlInfoPlacement) : 0;
  if (pages < 0 || placement < 0) return false;  // a choice is missing: the dialog stays
  d.o->nOverlay = static_cast<BYTE>(ComboGetItemData(d.w, ctl::kOvlInfoPages, int(pages)));
  if (d.host) d.o->nFormLaying = static_cast<BYTE>(ComboGetItemData(d.w, ctl::kOvlInfoPlacement, int(placement)));
  return true;
}

// Everything goes back: the settings, and the sheet's form list with the
// forms imported or deleted here (none of it was stored).
void OnCancel(const Info& d) {
  Opened* opened = PopupKit_State<Opened>(d.w);
  if (!opened) return;
  *d.o = opened->saved;
  if (d.work->bFormListChanged) {
    if (d.host && opened->files) FormList_RestoreChains(d.files(), opened->files);
    if (!d.host && opened->device) DevFormList_RestoreNodes(d.device(), opened->device);
    opened->files = nullptr;
    opened->device = nullptr;
    d.work->bFormListChanged = 0;
  }
  d.native->pSelFormFront = d.host ? static_cast<void*>(FormList_NodeAt(d.files(), d.o->nFormListPos))
                                   : static_cast<void*>(ChosenDeviceForm(d));
  d.native->pSelFormBack = d.twoPage ? FormList_NodeAt(d.files(), d.o->nFormListPos2p) : nullptr;
  EndDialog(d.w, IDCANCEL);
}

// Rows of the two-page template's lists, with the shared folder's mark.
void DrawFormRow(const Info& d, const DRAWITEMSTRUCT* item) {
  if (item->itemID == UINT(-1)) return;
  const bool enabled = IsWindowEnabled(item->hwndItem) != FALSE;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  int x = item->rcItem.left + 2;
  const DeviceDescription* desc = GetDeviceDescription();
  if (desc && desc->Overlay_Shared == 1) {
    const auto* node = reinterpret_cast<const FormFileNode*>(item->itemData);
    DrawMaskedBitmapCell(item->hDC, x, item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - 16) / 2,
                         kSharedIconImage, kSharedIconMask, node && node->kind == 1 ? 0 : 1, 16);
    x += 18;
  }
  WCHAR text[MAX_PATH + 80] = {};
  SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
  SetBkMode(item->hDC, TRANSPARENT);
  SetTextColor(item->hDC, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT r = item->rcItem;
  r.left = x;
  DrawTextW(item->hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
  (void)d;
}

// ---- as a popup ------------------------------------------------------------------------------------

// Each handler sees the dialog and its sheet; none runs while they are missing.
template <void (*F)(const Info&)>
void With(const PopupCtx& c, int, WORD) {
  Info d;
  if (Get(c.dialog, &d)) F(d);
}
template <int Combo, BYTE OEMDEV::*Field>
void Option(const Info& d) {
  OnOption(d, Combo, &(d.o->*Field));
}
void FormSelected(const PopupCtx& c, int id, WORD) {
  Info d;
  if (Get(c.dialog, &d)) OnFormSelected(d, id);
}
void Help(const PopupCtx& c, int, WORD) { ShowHelp(c.dialog, HELP_CONTEXT, kHelpContext); }
void Defaults(const PopupCtx& c) { With<OnDefault>(c, 0, 0); }
bool Ok(const PopupCtx& c) {
  Info d;
  return Get(c.dialog, &d) && OnOk(d);
}
void Cancel(const PopupCtx& c) { With<OnCancel>(c, 0, 0); }

BOOL DrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  Info d;
  if (!item || !Get(c.dialog, &d)) return FALSE;
  if (item->CtlID == UINT(ctl::kOverlayFormList) || item->CtlID == UINT(ctl::kOvlInfoFormList2p))
    DrawFormRow(d, item);
  else
    ReqDrawStopInfoIconExp(c.dialog, item->CtlID, item);
  return TRUE;
}

INT_PTR Notify(const PopupCtx& c, const NMHDR* hdr) {
  Info d;
  if (!hdr || !Get(c.dialog, &d) || hdr->idFrom != UINT(ctl::kOvlInfoView)) return FALSE;
  // The information view shows values; its rows are not for choosing.
  if (hdr->code == LVN_ITEMCHANGING) {
    SetWindowLongPtrW(c.dialog, DWLP_MSGRESULT, TRUE);
    return TRUE;
  }
  if (hdr->code == NM_CUSTOMDRAW) {
    SetWindowLongPtrW(c.dialog, DWLP_MSGRESULT,
                      CustomDrawInfoView(reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(hdr))));
    return TRUE;
  }
  return FALSE;
}

// The lists' rows are measured once the dialog runs; rows made before keep
// the list's own height.
BOOL Message(const PopupCtx& c, UINT message, WPARAM, LPARAM lParam, INT_PTR* result) {
  Info d;
  if (message != WM_MEASUREITEM || !Get(c.dialog, &d)) return FALSE;
  if (auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)) item->itemHeight = kRowHeight;
  *result = TRUE;
  return TRUE;
}

const PopupCommand kCommands[] = {
    {ctl::kOverlayFormList, LBN_SELCHANGE, FormSelected},
    {ctl::kOvlInfoFormList2p, LBN_SELCHANGE, FormSelected},
    {ctl::kOvlInfoPages, CBN_SELENDOK, With<Option<ctl::kOvlInfoPages, &OEMDEV::nOverlay>>},
    {ctl::kOvlInfoPlacement, CBN_SELENDOK, With<Option<ctl::kOvlInfoPlacement, &OEMDEV::nFormLaying>>},
    {ctl::kOvlInfoEnable2p, BN_CLICKED, With<OnEnable2p>},
    {ctl::kOvlInfoImport, kAnyCode, With<OnImport>},
    {ctl::kOvlInfoDelete, kAnyCode, With<OnDelete>},
    {ctl::kOvlInfoManage, kAnyCode, With<OnManage>},
    {ctl::kOvlInfoDownloadMgr, kAnyCode, With<OnDownloadManager>},
    {ctl::kHelpButton, kAnyCode, Help},
    {},
};

// The model library knows the host forms' templates (119, 212) by 119 and
// the device forms' one by 195.
constexpr PopupDef Def(WORD libraryId) {
  return PopupDef{
      .dialogId = libraryId,
      .dispTable = "Dlg_OverlayInfo",
      .dropDowns = true,
      .windowId = false,
      .init = OnInit,
      .commands = kCommands,
      .defaults = Defaults,
      .ok = Ok,
      .cancel = Cancel,
      .notify = Notify,
      .drawItem = DrawItem,
      .message = Message,
  };
}
constexpr PopupDef kHostDef = Def(kHostHookId), kDeviceDef = Def(kDeviceHookId);

}  // namespace

INT_PTR Prc_OverlayInfoDlgProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(GetDlgItem(w, ctl::kOvlInfoManage) ? kDeviceDef : kHostDef, w, message, wParam, lParam);
}
