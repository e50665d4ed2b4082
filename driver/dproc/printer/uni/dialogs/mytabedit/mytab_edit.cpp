// Edit My Tab: the group list of the page chosen on the upper tabs, the two
// columns of My Tab, and what OK stores.
#include "dialogs/mytabedit/mytab_edit.h"

#include <dialog_ids.h>
#include <vlmplat/commctrl.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "records/sheet_context.h"
#include "sheetui/popupkit/popup_def.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "stores/mytab/mytab_arrangement.h"
#include "stores/mytab_context/mytab_context.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/limits/model_limits.h"
#include "uikit/numtext/numtext.h"

namespace {

constexpr DWORD kHelpEditor = 210;
constexpr WORD kIconMyTab = 920;
constexpr WORD kIconUp = 921;
constexpr WORD kIconDown = 922;
constexpr WORD kIconAcross = 923;
constexpr WORD kIconLeft = 925;
constexpr WORD kIconRight = 926;
constexpr UINT kGroupItemHeight = 13;
constexpr int kMarkerWidth = 14, kMarkerHeight = 11;  // the column markers' own size
// MyTab_GroupDisplayName builds the names of these keys specially: the zoom name has numbers put
// into it, and the date and numbering names take on the texts of the records that follow them.
constexpr LONG kZoomKey = 1178, kDateKey = 2113, kTimeKey = 2114, kNumberingKey = 2338;

// The pair {0, 0} ends the table and must stay last. A label, its list and its marker share one
// help topic.
const HelpIdPair HelpIdPairs[] = {
    {DWORD(ctl::kMyTabGroupLabel), 211}, {DWORD(ctl::kMyTabGroupList), 211}, {DWORD(ctl::kMyTabPageTabs), 220},
    {DWORD(ctl::kMyTabAddLeft), 212},    {DWORD(ctl::kMyTabAddRight), 213},  {DWORD(ctl::kMyTabColumnTab), 221},
    {DWORD(ctl::kMyTabLeftLabel), 214},  {DWORD(ctl::kMyTabLeftList), 214},  {DWORD(ctl::kMyTabLeftMarker), 214},
    {DWORD(ctl::kMyTabRightLabel), 215}, {DWORD(ctl::kMyTabRightList), 215}, {DWORD(ctl::kMyTabRightMarker), 215},
    {DWORD(ctl::kMyTabUp), 216},         {DWORD(ctl::kMyTabDown), 217},      {DWORD(ctl::kMyTabMoveAcross), 218},
    {DWORD(ctl::kMyTabDelete), 219},     {0, 0}};

// Gives null both for an unregistered name and for a table of another kind, because rows may only
// be read as DispStringItem when the kind says so. Callers must test the result.
const DispStringItem* Table(const char* name) {
  const LocalizedTable* table = FindLocalizedTable(name);
  return table && table->kind == TableKind::DispStrings ? reinterpret_cast<const DispStringItem*>(table->rows) : nullptr;
}

// The display-string table of a hostable page: the registered table whose
// caption record carries the page's title key.
const DispStringItem* PageTable(const char* titleKey) {
  // The registry ends at the entry without a name.
  for (const LocalizedTable* t = LocalizedTables(); t && t->name; ++t) {
    if (t->kind != TableKind::DispStrings) continue;
    const auto* rows = reinterpret_cast<const DispStringItem*>(t->rows);
    // The bound leaves out the last row, the end record, so its key is not compared. Writing i + 1
    // on the left also keeps a rowCount of 0 harmless, where rowCount - 1 would wrap round to a
    // huge DWORD.
    for (DWORD i = 0; i + 1 < t->rowCount; ++i)
      if (rows[i].controlIds[0] == DISP_STRING_CAPTION && std::strcmp(rows[i].key, titleKey) == 0) return rows;
  }
  return nullptr;
}

std::u16string CopyTextWithoutAmpersand(const WCHAR* text) {
  std::u16string out;
  // The length test comes first, so a text that fills its whole field without a closing zero is
  // still read within bounds. Each ampersand is dropped, so "&Paper" gives "Paper" and a doubled
  // "&&" leaves nothing.
  for (DWORD i = 0; i < DISP_STRING_TEXT_UNITS && text[i]; ++i)
    if (text[i] != u'&') out.push_back(text[i]);
  return out;
}

// The record of `table` that names `id`, or null; `table` ends with a zero id.
const DispStringItem* NamingRecord(const DispStringItem* table, DWORD id) {
  // Only a record's first control id counts. A record with the right id but an empty text is
  // passed over and the search goes on, so a caller that gets a record can rely on its text.
  for (const DispStringItem* r = table; r && r->controlIds[0] != 0; ++r)
    if (r->controlIds[0] == id && r->text[0]) return r;
  return nullptr;
}

// Reads two bytes, low byte first, so the address need not be aligned: 0x34 0x12 gives 0x1234.
WORD Word(const BYTE* at) { return WORD(at[0] | at[1] << 8); }

// The caption of a dialog template of the library, read within its size.
std::u16string TemplateCaption(WORD id) {
  HMODULE library = GetDlgResInst();
  HRSRC found = library ? FindResourceW(library, MAKEINTRESOURCEW(id), RT_DIALOG) : nullptr;
  HGLOBAL loaded = found ? LoadResource(library, found) : nullptr;
  const auto* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  const DWORD size = bytes ? SizeofResource(library, found) : 0;
  // 26 bytes is the fixed head of an extended template and 18 that of a plain one. Refusing less
  // than 26 lets the reads below, up to the menu field, go without further checks.
  if (size < 26) return {};
  // An extended template starts with version 1 and the signature 0xFFFF; in a plain one these four
  // bytes are the style.
  const bool extended = Word(bytes) == 1 && Word(bytes + 2) == 0xFFFF;
  DWORD at = extended ? 26 : 18;
  // The menu and the class: none, an ordinal, or a name.
  for (int field = 0; field < 2; ++field) {
    if (at + 2 > size) return {};
    const WORD first = Word(bytes + at);
    if (first == 0xFFFF) {
      // An ordinal is the mark 0xFFFF and one number, 4 bytes in all.
      at += 4;
    } else {
      while (at + 2 <= size && Word(bytes + at) != 0) at += 2;
      // Steps over the closing zero. An absent field is just that zero and takes 2 bytes, while
      // the name "AB" takes 6.
      at += 2;
    }
  }
  std::u16string title;
  // The title ends at its zero or at the end of the resource, whichever comes first, so a cut-off
  // template gives a shortened title.
  for (; at + 2 <= size && Word(bytes + at) != 0; at += 2) title.push_back(char16_t(Word(bytes + at)));
  return title;
}

// The page's title: its table's caption record, else the caption of its
// template (the title its tab shows when the description gives none).
std::u16string PageTitle(const MyTabPageRow& row) {
  // displayTable serves both to find the table and to match the caption record in it. The loop is
  // still needed after PageTable has succeeded, because that record's text may be empty, and then
  // the template's caption is used.
  const DispStringItem* table = PageTable(row.displayTable);
  for (const DispStringItem* r = table; r && r->controlIds[0] != 0; ++r)
    if (r->controlIds[0] == DISP_STRING_CAPTION && std::strcmp(r->key, row.displayTable) == 0 && r->text[0])
      return CopyTextWithoutAmpersand(r->text);
  return TemplateCaption(row.dialogId);
}

const MyTabPageRow* PageRowOf(LONG pageId) {
  const int index = MyTab_PageRow(DWORD(pageId));
  return index < 0 ? nullptr : &MyTabPageTable()[index];
}

PROPSHEETPAGEW* PageOf(HWND dialog) {
  // The dialog keeps its property page in DWLP_USER. A placeholder counts as no page.
  auto* page = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return page && !Sheet_IsPlaceholder(page) ? page : nullptr;
}

MyTabContext* ContextOf(HWND dialog) {
  PROPSHEETPAGEW* page = PageOf(dialog);
  MyTabContext* c = page ? MyTab_GetContext(nullptr, page) : nullptr;
  // A context counts only when both its arrangement and its group list are there, so callers need
  // one null test before they read either block.
  return c && c->arrangement && c->availableGroups ? c : nullptr;
}

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
LRESULT ListCall(HWND dialog, int id, UINT message, WPARAM w = 0, LPARAM l = 0) {
  return SendMessageW(Item(dialog, id), message, w, l);
}

// A group's list entry: its name, or its key's number when the description
// names it nowhere, so that the group stays on My Tab through OK.
std::u16string EntryText(LONG key) {
  // The fill of the group list leaves out a group without a name, but a column must keep it:
  // StoreArrangement rebuilds the arrangement from the column entries, so a key not shown would be
  // lost. Key 1234 without a name shows as "(1234)".
  std::u16string name = MyTab_GroupDisplayName(key);
  if (!name.empty()) return name;
  WCHAR digits[16] = {};
  wsprintfW(digits, u"(%d)", int(key));
  return digits;
}

void AddEntry(HWND dialog, int list, LONG key, const std::u16string& text, int at = -1) {
  // LB_INSERTSTRING keeps the given place even in a sorted list, and -1 appends. The order of
  // entries is the order that gets stored.
  const LRESULT index = ListCall(dialog, list, LB_INSERTSTRING, WPARAM(at), reinterpret_cast<LPARAM>(text.c_str()));
  // The key travels as item data, and InColumns and StoreArrangement read it back from there; the
  // text is for display and for the marker lookup. A failed insert gives a negative index and sets
  // nothing.
  if (index >= 0) ListCall(dialog, list, LB_SETITEMDATA, WPARAM(index), LPARAM(key));
}

bool InColumns(HWND dialog, LONG key) {
  for (int list : {ctl::kMyTabLeftList, ctl::kMyTabRightList}) {
    const LRESULT n = ListCall(dialog, list, LB_GETCOUNT);
    for (LRESULT i = 0; i < n; ++i)
      if (ListCall(dialog, list, LB_GETITEMDATA, WPARAM(i)) == LRESULT(key)) return true;
  }
  return false;
}

// Calls visit(page index, page id, group key) for every group of an
// available-group list (page id, groups each ended by -1, -2, ...; 0).
template <typename Visit>
void ForEachAvailableGroup(const LONG* v, Visit visit) {
  // For the list 50, 1178, 1200, -1, 1300, -1, -2, 0 the visits are (0, 50, 1178) and (0, 50,
  // 1300): only the first key of each group is passed on, since it stands for the whole group.
  for (int page = 0; v && *v != 0; ++page) {
    const LONG pageId = *v++;
    bool start = true;
    for (; *v != -2 && *v != 0; ++v) {
      if (start && *v != -1) visit(page, pageId, *v);
      start = *v == -1;
    }
    // Only -2 is stepped over. A 0 met inside a page is left in place, so the outer loop sees it
    // and ends instead of reading past the list.
    if (*v == -2) ++v;
  }
}

void MyTabEdit_FillGroupList(HWND dialog) {
  const MyTabContext* c = ContextOf(dialog);
  if (!c) return;
  ListCall(dialog, ctl::kMyTabGroupList, LB_RESETCONTENT);
  // Runs after the tabs exist and again on each change of tab; the tab's index is compared with
  // the page's place in the available-group list.
  const LRESULT tab = ListCall(dialog, ctl::kMyTabPageTabs, TCM_GETCURSEL);
  ForEachAvailableGroup(static_cast<const LONG*>(c->availableGroups), [&](int page, LONG, LONG key) {
    if (page != tab) return;
    const std::u16string name = MyTab_GroupDisplayName(key);
    if (!name.empty()) AddEntry(dialog, ctl::kMyTabGroupList, key, name);
  });
}

// The columns from an arrangement (left, -1, right, 0, within `capacity`);
// the first time also the tabs.
void MyTabEdit_FillLists(HWND dialog, const MyTabContext* c, const LONG* arrangement, DWORD capacity, bool first) {
  if (!c || !arrangement) return;
  // Tabs are inserted, not replaced, so a second call with `first` set would double them.
  // ShowDefault passes false for this reason.
  if (first) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    std::u16string title;
    if (const DispStringItem* own = Table("Property_MT1")) {
      WCHAR text[DISP_STRING_TEXT_UNITS] = {};
      if (FindDispStringText(own, "Prop_MyTab1", text, DISP_STRING_TEXT_UNITS)) title = CopyTextWithoutAmpersand(text);
    }
    // The tab control copies the text during the insert, so the local string only has to last
    // until that message returns.
    item.pszText = title.data();
    HIMAGELIST images = ImageList_Create(16, 16, ILC_MASK, 0, 1);
    HICON icon = static_cast<HICON>(LoadImageW(reinterpret_cast<HINSTANCE>(GetDlgResInst()),
                                               MAKEINTRESOURCEW(kIconMyTab), IMAGE_ICON, 16, 16, LR_SHARED));
    if (images && icon && ImageList_ReplaceIcon(images, -1, icon) >= 0) {
      item.mask |= TCIF_IMAGE;
      item.iImage = 0;
      // The tab control does not own its image list. From here on Destroy fetches it back from the
      // control and frees it; when no icon went in, the branch below frees it at once.
      ListCall(dialog, ctl::kMyTabColumnTab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    } else if (images) {
      ImageList_Destroy(images);
    }
    ListCall(dialog, ctl::kMyTabColumnTab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  ListCall(dialog, ctl::kMyTabLeftList, LB_RESETCONTENT);
  ListCall(dialog, ctl::kMyTabRightList, LB_RESETCONTENT);
  int list = ctl::kMyTabLeftList;
  // With 5, 7, -1, 9, 0 the entries 5 and 7 go to the left column and 9 to the right. The capacity
  // bound covers a full block that has no closing 0.
  for (DWORD i = 0; i < capacity && arrangement[i] != 0; ++i) {
    if (arrangement[i] == -1) {
      list = ctl::kMyTabRightList;
      continue;
    }
    AddEntry(dialog, list, arrangement[i], EntryText(arrangement[i]));
  }
  InvalidateRect(Item(dialog, ctl::kMyTabGroupList), nullptr, TRUE);
  if (first) {
    // One tab per page that offers groups, in the list's order: the group
    // list shows the groups of the page whose place is the selected tab's.
    int index = 0;
    // 0 ends the list and so cannot be a page id, which makes it a usable start value. A page's
    // groups come one after another, so comparing with the previous page id is enough to insert
    // its tab once.
    LONG lastPage = 0;
    ForEachAvailableGroup(static_cast<const LONG*>(c->availableGroups), [&](int, LONG pageId, LONG) {
      if (pageId == lastPage) return;
      lastPage = pageId;
      const MyTabPageRow* row = PageRowOf(pageId);
      // A page id without a table row still gets a tab, with an empty title, so that the later
      // tabs keep their places.
      std::u16string title = row ? PageTitle(*row) : std::u16string{};
      TCITEMW tab{};
      tab.mask = TCIF_TEXT;
      tab.pszText = title.data();
      ListCall(dialog, ctl::kMyTabPageTabs, TCM_INSERTITEMW, WPARAM(index++), reinterpret_cast<LPARAM>(&tab));
    });
  }
  // Must come after the tabs are inserted, because it asks for the selected one.
  MyTabEdit_FillGroupList(dialog);
}

void MyTabEdit_StoreArrangement(HWND dialog) {
  MyTabContext* c = ContextOf(dialog);
  // Without the right to edit, the arrangement stays as it was and nothing is saved, whatever the
  // lists show.
  if (!c || !MyTab_MayEdit(PageOf(dialog))) return;
  std::vector<LONG> entries;
  for (int list : {ctl::kMyTabLeftList, ctl::kMyTabRightList}) {
    // The -1 goes in even when a column is empty: left 5, 7 and right 9 give 5, -1 in the place of
    // the column change, that is 5, 7, -1, 9, and an empty left column gives -1, 9.
    if (list == ctl::kMyTabRightList) entries.push_back(-1);
    const LRESULT n = ListCall(dialog, list, LB_GETCOUNT);
    for (LRESULT i = 0; i < n; ++i) entries.push_back(LONG(ListCall(dialog, list, LB_GETITEMDATA, WPARAM(i))));
  }
  // The keys are collected without a closing 0 and may outnumber the block, so the fitting gets
  // the capacity. It must fill the context's block before the save, which works from that context.
  MyTab_FitArrangement(entries, static_cast<LONG*>(c->arrangement), c->arrangementCapacity);
  MyTab_SaveArrangement(PageOf(dialog), c);
}

// Default: the description's arrangement in the lists only; OK stores it.
void ShowDefault(HWND dialog) {
  const MyTabContext* c = ContextOf(dialog);
  if (!c) return;
  std::vector<LONG> block(c->arrangementCapacity, 0);
  // The scratch context shares the available groups but has a block of its own, so loading the
  // defaults cannot overwrite the live arrangement. Its pointers are good only within this
  // function.
  MyTabContext scratch{};
  scratch.availableGroups = c->availableGroups;
  scratch.arrangement = block.data();
  scratch.arrangementCapacity = DWORD(block.size());
  MyTab_LoadDefaultLayout(PageOf(dialog), &scratch);
  MyTabEdit_FillLists(dialog, c, block.data(), DWORD(block.size()), false);
}

// LR_SHARED leaves the icon to the system, so callers must not destroy it. It also lets the paint
// code ask for it on each draw.
HICON SharedIcon(WORD id, int cx, int cy) {
  return static_cast<HICON>(
      LoadImageW(reinterpret_cast<HINSTANCE>(GetDlgResInst()), MAKEINTRESOURCEW(id), IMAGE_ICON, cx, cy, LR_SHARED));
}

// A group of the list with the marker of the column that holds it.
void MyTabEdit_DrawGroupItem(HWND dialog, const DRAWITEMSTRUCT* item) {
  // A change of focus alone skips the repaint and goes to the focus rectangle at the end.
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    DrawItemBackground(item, 0);
    const bool selected = item->itemState & ODS_SELECTED;
    const bool disabled = item->itemState & ODS_DISABLED;
    const COLORREF colour =
        SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    const int mode = SetBkMode(item->hDC, TRANSPARENT);
    // LB_GETTEXT takes no buffer size, so the length is checked first: up to 127 units fit with
    // the closing zero. A longer entry leaves the text empty and is drawn without text or marker.
    // An item id of -1 stands for an empty list.
    WCHAR text[128] = {};
    if (item->itemID != UINT(-1) &&
        SendMessageW(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0) < LRESULT(sizeof text / sizeof text[0]))
      SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    // The columns are searched by text, not by key. This works because their entries and the group
    // list take names from the same function, so a change to one side's wording would lose the
    // markers.
    WORD marker = 0;
    if (text[0] && ListCall(dialog, ctl::kMyTabLeftList, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text)) >= 0)
      marker = kIconLeft;
    else if (text[0] && ListCall(dialog, ctl::kMyTabRightList, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text)) >= 0)
      marker = kIconRight;
    // With a base unit of 8 the marker starts 4 from the left and the text 24. In a row 13 high
    // the marker's top is (13 - 16) / 2 + 2 = 1, which leaves one pixel above and below its 11.
    const int base = LOWORD(GetDialogBaseUnits());
    const RECT& r = item->rcItem;
    if (HICON icon = marker ? SharedIcon(marker, kMarkerWidth, kMarkerHeight) : nullptr)
      DrawIconEx(item->hDC, r.left + base / 2, r.top + (r.bottom - r.top - 16) / 2 + 2, icon, kMarkerWidth,
                 kMarkerHeight, 0, nullptr, DI_NORMAL);
    RECT textRect = r;
    textRect.left += (base & ~1) + 16;
    DrawTextW(item->hDC, text, -1, &textRect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The DC belongs to the list box, so its colour and mode are put back.
    SetTextColor(item->hDC, colour);
    SetBkMode(item->hDC, mode);
  }
  if (item->itemAction == ODA_FOCUS) DrawItemFocusRect(item, 0);
}

// Notify and DrawItem both choose pictures here, so a button looks the same by either way of
// painting. 0 means no picture: Notify then leaves the button to its default drawing, and the
// owner-draw path shows the caption alone.
WORD ButtonIcon(int id) {
  switch (id) {
    case ctl::kMyTabAddLeft:
    case ctl::kMyTabAddRight:
    case ctl::kMyTabDown: return kIconDown;
    case ctl::kMyTabUp: return kIconUp;
    case ctl::kMyTabMoveAcross: return kIconAcross;
    default: return 0;
  }
}

// A selection in one column clears the other's: one entry is the subject
// of the move buttons.
void ColumnNotice(HWND dialog, int list, WORD code) {
  const int other = list == ctl::kMyTabLeftList ? ctl::kMyTabRightList : ctl::kMyTabLeftList;
  // Reaching a column by keyboard may find nothing selected; the entry at the caret is then
  // selected so that the move buttons have a subject. An empty column fails the count test and
  // stays without one.
  if (code == LBN_SETFOCUS && ListCall(dialog, list, LB_GETCURSEL) < 0) {
    const LRESULT caret = ListCall(dialog, list, LB_GETCARETINDEX);
    if (caret >= 0 && caret < ListCall(dialog, list, LB_GETCOUNT)) ListCall(dialog, list, LB_SETCURSEL, WPARAM(caret));
  }
  // LB_SETCURSEL sends no LBN_SELCHANGE, so clearing the other column does not come back here and
  // clear this one.
  if (code == LBN_SETFOCUS || code == LBN_SELCHANGE) ListCall(dialog, other, LB_SETCURSEL, WPARAM(-1));
}

void OnColumn(const PopupCtx& c, int id, WORD code) { ColumnNotice(c.dialog, id, code); }

// The buttons act on a click only (their rows take BN_CLICKED): a double
// click on an owner-drawn button must move an entry once.
void OnAdd(const PopupCtx& c, int id, WORD) {
  MyTabEdit_MoveItem(c.dialog, ctl::kMyTabGroupList,
                     id == ctl::kMyTabAddLeft ? ctl::kMyTabLeftList : ctl::kMyTabRightList, 0);
}

void OnDelete(const PopupCtx& c, int, WORD) {
  // At most one column has a selection, and MoveItem returns at once for the other, so both can
  // simply be tried. With the group list as target the entry is removed and nothing is inserted.
  MyTabEdit_MoveItem(c.dialog, ctl::kMyTabLeftList, ctl::kMyTabGroupList, 0);
  MyTabEdit_MoveItem(c.dialog, ctl::kMyTabRightList, ctl::kMyTabGroupList, 0);
}

void OnUpDown(const PopupCtx& c, int id, WORD) {
  const int offset = id == ctl::kMyTabUp ? -1 : 1;
  MyTabEdit_MoveItem(c.dialog, ctl::kMyTabLeftList, ctl::kMyTabLeftList, offset);
  MyTabEdit_MoveItem(c.dialog, ctl::kMyTabRightList, ctl::kMyTabRightList, offset);
}

void OnAcross(const PopupCtx& c, int, WORD) {
  int target = ctl::kMyTabRightList;
  // The right column is tried only when the left had nothing to move. Trying both would bring the
  // entry straight back, since a moved entry ends up selected in its new column.
  if (!MyTabEdit_MoveItem(c.dialog, ctl::kMyTabLeftList, target, 0)) {
    target = ctl::kMyTabLeftList;
    MyTabEdit_MoveItem(c.dialog, ctl::kMyTabRightList, target, 0);
  }
  // The focus follows the entry, and the LBN_SETFOCUS it causes clears any selection in the other
  // column.
  SetFocus(Item(c.dialog, target));
}

void OnDefault(const PopupCtx& c, int, WORD) { ShowDefault(c.dialog); }

BOOL Init(const PopupCtx& p) {
  const HWND dialog = p.dialog;
  ReplaceDlgDispStringCmnItem(dialog, Table("Property_0"), tpl::kMytabEditor,
                              reinterpret_cast<PROPSHEETPAGEW*>(p.param));
  if (const DispStringItem* own = Table("Dlg_MyTab_Setting")) ReplaceDlgDispString(dialog, own);
  // The lists stay the dialog's own children (their notifications and
  // drawing reach this procedure): the tab controls go below every other
  // control instead of the lists moving into panes over them.
  ShowWindow(Item(dialog, ctl::kMyTabGroupPane), SW_HIDE);
  ShowWindow(Item(dialog, ctl::kMyTabColumnPane), SW_HIDE);
  for (int tabs : {ctl::kMyTabColumnTab, ctl::kMyTabPageTabs})
    SetWindowPos(Item(dialog, tabs), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The column markers at their own size, as the group list draws them.
  for (const auto& [marker, icon] :
       {std::pair{ctl::kMyTabLeftMarker, kIconLeft}, std::pair{ctl::kMyTabRightMarker, kIconRight}})
    SendMessageW(Item(dialog, marker), STM_SETICON,
                 reinterpret_cast<WPARAM>(SharedIcon(icon, kMarkerWidth, kMarkerHeight)), 0);
  // These are the buttons that have a picture in ButtonIcon; keep the two in step when adding one.
  MyTab_UseCustomDrawnButtons(
      dialog, {ctl::kMyTabAddLeft, ctl::kMyTabAddRight, ctl::kMyTabUp, ctl::kMyTabDown, ctl::kMyTabMoveAcross});
  const MyTabContext* c = ContextOf(dialog);
  // Without a context the dialog still opens, with its lists empty, and StoreArrangement then does
  // nothing on OK.
  if (c) MyTabEdit_FillLists(dialog, c, static_cast<const LONG*>(c->arrangement), c->arrangementCapacity, true);
  return FALSE;
}

bool Ok(const PopupCtx& c) {
  MyTabEdit_StoreArrangement(c.dialog);
  return true;
}

INT_PTR Notify(const PopupCtx& c, const NMHDR* header) {
  const HWND dialog = c.dialog;
  if (header && header->idFrom == UINT_PTR(ctl::kMyTabPageTabs) && header->code == UINT(TCN_SELCHANGE))
    MyTabEdit_FillGroupList(dialog);
  if (header && header->code == UINT(NM_CUSTOMDRAW)) {
    const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(header);
    const WORD icon = ButtonIcon(int(header->idFrom));
    // Only the stage before painting is handled, because the painter draws picture and caption in
    // one go.
    if (icon == 0 || draw->dwDrawStage != CDDS_PREPAINT) return 0;
    // Without its icon the button keeps its own caption.
    const BOOL painted = MyTab_CustomDrawButton(draw, draw->rc.left + 5, -1, icon);
    // A dialog procedure hands a notification's result back through DWLP_MSGRESULT, and returning
    // 1 makes it count. CDRF_SKIPDEFAULT stops the button from painting its caption a second time.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, painted ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT);
    return 1;
  }
  return 0;
}

BOOL DrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  if (!item) return FALSE;
  if (int(item->CtlID) == ctl::kMyTabGroupList) {
    MyTabEdit_DrawGroupItem(c.dialog, item);
    return TRUE;
  }
  // Every other owner-drawn control comes here; one that is not a button gets FALSE.
  return MyTab_DrawIconButton(item, ButtonIcon(int(item->CtlID)));
}

BOOL MeasureItem(MEASUREITEMSTRUCT* item) {
  if (!item || int(item->CtlID) != ctl::kMyTabGroupList) return FALSE;
  item->itemHeight = kGroupItemHeight;
  return TRUE;
}

void Destroy(const PopupCtx& c) {
  // Frees the list that the first FillLists attached, so the tab control must still exist. The
  // result is null when no icon could be loaded.
  auto images = reinterpret_cast<HIMAGELIST>(ListCall(c.dialog, ctl::kMyTabColumnTab, TCM_GETIMAGELIST));
  if (images) ImageList_Destroy(images);
}

// The empty row ends the table. The columns take any code because ColumnNotice picks out the ones
// it needs.
const PopupCommand kCommands[] = {
    {ctl::kMyTabLeftList, kAnyCode, OnColumn},
    {ctl::kMyTabRightList, kAnyCode, OnColumn},
    {ctl::kMyTabAddLeft, BN_CLICKED, OnAdd},
    {ctl::kMyTabAddRight, BN_CLICKED, OnAdd},
    {ctl::kMyTabDelete, BN_CLICKED, OnDelete},
    {ctl::kMyTabUp, BN_CLICKED, OnUpDown},
    {ctl::kMyTabDown, BN_CLICKED, OnUpDown},
    {ctl::kMyTabMoveAcross, BN_CLICKED, OnAcross},
    {ctl::kDefaultButton, BN_CLICKED, OnDefault},
    {},
};

// Designated initialisers must stand in the order in which PopupDef declares its members.
const PopupDef kDef{
    .dialogId = tpl::kMytabEditor,
    .source = PopupSource::Own,
    .modelLibrary = false,
    .helpContext = kHelpEditor,
    .helpButton = ctl::kHelpButton,
    .helpPairs = HelpIdPairs,
    .windowId = false,
    .init = Init,
    .commands = kCommands,
    .ok = Ok,
    .notify = Notify,
    .drawItem = DrawItem,
    .measureItem = MeasureItem,
    .destroy = Destroy,
};

}  // namespace

std::u16string MyTab_GroupDisplayName(LONG key) {
  const MyTabPageRow* rows = MyTabPageTable();
  for (int p = 0; p < kMyTabPages; ++p) {
    const DispStringItem* table = PageTable(rows[p].displayTable);
    const DispStringItem* record = NamingRecord(table, DWORD(key));
    // The first page, in table order, whose table names the key decides the name.
    if (!record) continue;
    std::u16string name = CopyTextWithoutAmpersand(record->text);
    // This record has a nonzero id, so it is not the end record and there is a next one to read.
    const DispStringItem* next = record + 1;
    if (key == kZoomKey) {
      // The name is the format of the zoom range; only its "%d" are taken.
      const LONG range[2] = {Range_ZoomMin(), Range_ZoomMax()};
      WCHAR formatted[DISP_STRING_TEXT_UNITS * 2] = {};
      // The result buffer is twice a text field, which leaves room for the digits. With a range of
      // 25 to 400, "[%d-%d]" becomes "[25-400]".
      VlmSubstituteNumbersW(formatted, DISP_STRING_TEXT_UNITS * 2, name.c_str(), range, 2);
      name = formatted;
    } else if (key == kDateKey && next->controlIds[0] == DWORD(kTimeKey) && next->text[0]) {
      // "Date" followed by a time record reading "Time" gives "Date, Time". Without that neighbour
      // the name stays "Date".
      name += u", " + CopyTextWithoutAmpersand(next->text);
    } else if (key == kNumberingKey && next->controlIds[0] == DWORD(kDateKey) &&
               next[1].controlIds[0] == DWORD(kTimeKey)) {
      // Joins three records, as in "Number, Date, Time", and skips an empty text together with its
      // comma. The second neighbour is looked at only after the first proved to be the date
      // record, so the read stays within the table.
      for (const DispStringItem* with : {next, next + 1})
        if (with->text[0]) name += u", " + CopyTextWithoutAmpersand(with->text);
    }
    return name;
  }
  // Empty means that no page names the key; EntryText then shows the number.
  return {};
}

// One routine covers four cases: adding copies from the group list, deleting has the group list as
// target, up and down have the same source and target, and across goes from column to column. The
// result tells whether anything moved, and OnAcross relies on it.
bool MyTabEdit_MoveItem(HWND dialog, int source, int target, int offset) {
  const LRESULT s = ListCall(dialog, source, LB_GETCURSEL);
  if (s < 0) return false;
  const LRESULT n = ListCall(dialog, target, LB_GETCOUNT);
  const LRESULT p = s + offset;
  // Tested before anything changes: the first entry moved up gives p = -1, and the last of 3 moved
  // down gives p = 3, so both stay where they are. The offset has no effect between different
  // lists.
  if (source == target && (p < 0 || p >= n)) return false;
  const LRESULT length = ListCall(dialog, source, LB_GETTEXTLEN, WPARAM(s));
  if (length < 0 || length > 1024) return false;
  std::u16string text(size_t(length) + 1, u'\0');
  if (ListCall(dialog, source, LB_GETTEXT, WPARAM(s), reinterpret_cast<LPARAM>(text.data())) < 0) return false;
  text.resize(size_t(length));
  // Text and key must be read before the entry is deleted below.
  const LONG key = LONG(ListCall(dialog, source, LB_GETITEMDATA, WPARAM(s)));
  LRESULT remaining = 0;
  if (source == ctl::kMyTabGroupList) {
    // The list moves on to the next group whether or not this one is added.
    ListCall(dialog, source, LB_SETCURSEL, WPARAM(s + 1 < ListCall(dialog, source, LB_GETCOUNT) ? s + 1 : -1));
    // A key of 0 would end the stored arrangement early. A group already in either column is
    // refused, so it can stand on My Tab once only.
    if (key == 0 || InColumns(dialog, key)) return false;
  } else {
    // Deleting first makes p the right place for the insert. In A B C, moving A down deletes it,
    // leaving B C, and inserts at 1: B A C.
    ListCall(dialog, source, LB_DELETESTRING, WPARAM(s));
    remaining = ListCall(dialog, source, LB_GETCOUNT);
  }
  if (target == ctl::kMyTabGroupList) {
    // After a delete the next entry takes the selection, or the new last one: deleting index 2 of
    // 3 leaves 2 entries and selects index 1. Repeated deletes therefore need no new selection.
    if (remaining > 0) ListCall(dialog, source, LB_SETCURSEL, WPARAM(std::min(s, remaining - 1)));
  } else {
    // n was counted before the deletion, but it is used only when the target is another list,
    // whose count has not changed. The entry goes to its end.
    const LRESULT at = source == target ? p : n;
    AddEntry(dialog, target, key, text, int(at));
    ListCall(dialog, target, LB_SETCURSEL, WPARAM(at));
    // LB_SETCURSEL gives no notice, so it is sent by hand to let ColumnNotice clear the other
    // column. A move across needs none, because the old selection went with the deleted entry.
    if (source == ctl::kMyTabGroupList)
      SendMessageW(dialog, WM_COMMAND, WPARAM(MAKELONG(target, LBN_SELCHANGE)), reinterpret_cast<LPARAM>(Item(dialog, target)));
  }
  // The markers in the group list depend on what the columns hold, so it must be redrawn after
  // every move.
  InvalidateRect(Item(dialog, ctl::kMyTabGroupList), nullptr, TRUE);
  return true;
}

namespace {

// What both button painters draw over the face: the caption centred on one
// line in `text`, and the focus rectangle 3 inside the button.
void DrawButtonCaption(HWND button, HDC dc, RECT text, RECT item, UINT prefix, bool disabled, bool focused) {
  WCHAR caption[261] = {};
  GetWindowTextW(button, caption, 261);
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF colour = SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  // The caption in the button's own font, as a push button writes it.
  auto own = reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0));
  HGDIOBJ font = own ? SelectObject(dc, own) : nullptr;
  DrawTextW(dc, caption, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | prefix);
  // The font belongs to the button and must not stay selected in a DC that the caller goes on
  // using.
  if (font) SelectObject(dc, font);
  SetTextColor(dc, colour);
  SetBkMode(dc, mode);
  if (focused) {
    // The rectangle was passed by value, so shrinking it does not touch the caller's copy.
    InflateRect(&item, -3, -3);
    DrawFocusRect(dc, &item);
  }
}

}  // namespace

BOOL MyTab_DrawIconButton(const DRAWITEMSTRUCT* item, WORD icon) {
  if (!item || item->CtlType != ODT_BUTTON) return FALSE;
  RECT r = item->rcItem;
  FillRect(item->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(item->hDC, &r, (item->itemState & ODS_SELECTED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  RECT text{r.left + 3, r.top + 3, r.right - 2, r.bottom - 2};
  if (HICON picture = icon ? SharedIcon(icon, 16, 16) : nullptr) {
    // 21 is the picture's 16 plus the margins of 3 and 2. In a button 23 high the picture starts
    // at 3 + 1 = 4 and ends at 20, leaving 3 on each side, rounded.
    DrawIconEx(item->hDC, text.left, text.top + (r.bottom - r.top - 21) / 2, picture, 16, 16, 0, nullptr, DI_NORMAL);
    text.left += 16;
  }
  DrawButtonCaption(item->hwndItem, item->hDC, text, r, 0, item->itemState & ODS_DISABLED, item->itemState & ODS_FOCUS);
  return TRUE;
}

BOOL MyTab_CustomDrawButton(const NMCUSTOMDRAW* draw, int x, int y, WORD icon) {
  if (!draw || !draw->hdc) return FALSE;
  HICON picture = SharedIcon(icon, 0, 0);
  // FALSE is given before anything is drawn, so Notify can still let the button paint itself.
  if (!picture) return FALSE;
  const RECT& r = draw->rc;
  // -1 asks for centring by the picture's real height: 16 in a button 24 high gives an offset of
  // 4.
  if (y == -1) {
    ICONINFO info{};
    int height = 0;
    if (GetIconInfo(picture, &info)) {
      BITMAP bm{};
      if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bm, &bm)) height = bm.bmHeight;
      // GetIconInfo makes new bitmaps for the caller. Without these deletes each paint would leak
      // two GDI objects, while the shared icon itself is left alone.
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    y = r.top + (r.bottom - r.top - height) / 2;
  }
  DrawIconEx(draw->hdc, x, y, picture, 0, 0, 0, nullptr, DI_NORMAL);
  // The caption starts at 19, a margin of 3 plus 16 for the picture. The underline of the access
  // key is hidden until Windows asks for keyboard cues.
  DrawButtonCaption(draw->hdr.hwndFrom, draw->hdc, RECT{r.left + 19, r.top + 3, r.right - 2, r.bottom - 2},
                    r, (draw->uItemState & CDIS_SHOWKEYBOARDCUES) ? 0 : DT_HIDEPREFIX, draw->uItemState & CDIS_DISABLED,
                    draw->uItemState & CDIS_FOCUS);
  return TRUE;
}

void MyTab_UseCustomDrawnButtons(HWND parent, std::initializer_list<int> ids) {
  // At class 1 or below the buttons stay owner-drawn and are painted through DrawItem.
  if (GetOSClass() <= 1) return;
  for (int id : ids) {
    HWND button = GetDlgItem(parent, id);
    // BS_OWNERDRAW is a value of the button type field, 0xB, and clearing its bits leaves type 0,
    // a plain push button. Such a button is painted through NM_CUSTOMDRAW in Notify instead of
    // WM_DRAWITEM.
    if (button) SetWindowLongW(button, GWL_STYLE, GetWindowLongW(button, GWL_STYLE) & ~LONG(BS_OWNERDRAW));
  }
}

INT_PTR Prc_MyTabEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}
