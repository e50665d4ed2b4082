// The copy-protect editors' print items, composite method and free text:
// showing them, their enables, their changes, OK and Default, and their
// owner-drawn rows.
#include <algorithm>
#include <cstring>

#include "device/qapi/qapi_version.h"
#include "dialogs/copyprotect/copy_protect_form.h"
#include "dialogs/sharenumber/share_number.h"
#include "sheetui/copyprotect/copy_protect.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/stampedit/popup_edit.h"
#include "sheetui/stampedit/stamp_lists.h"
#include "stores/dispstr/dispstr.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/tables.h"
#include "stores/modeldefs/model_defaults.h"
#include "stores/sheet/sheet.h"
#include "uikit/mdlib/model_library.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

namespace cpedit {
namespace {

// Carries the copy-protect settings between the editor's OEMDEV and its controls, for whichever
// parts a form holds. The Show functions fill controls from the settings, the change functions
// store a control's value through PopupEdit_Change and restore the control when that is refused,
// and Update derives the enables. Update also reads the selected string row, so the lists must be
// filled before it runs. ItemsAccepted and Ok decide whether the user may leave. DrawItem paints
// the owner-drawn pictures and list rows.
constexpr LONG kTitle = 1, kWarningTitle = 7, kNoItem = 260, kNoText = 32;
constexpr int kFaceUnits = 32;
// Pictures of the image library, each with its mask at the next id.
constexpr UINT kPatternMethodPicture = 11110, kStampMethodPicture = 11108, kEffectStrip = 11106,
               kPlacementStrip = 11104;
constexpr UINT kSwatchBlack = 1068, kSwatchMagenta = 1071, kSwatchCyan = 1069, kSwatchMask = 1063;
constexpr UINT kNoIconColumn = 0xFFFF;

// Reads the settings and not the check boxes, so it also works before the controls are filled, as
// TurnFirstStringOn needs.
bool AnyItem(const OEMDEV& d) {
  for (const PrintItem& item : kItems)
    if (PageKit_ReadField(d, item.field)) return true;
  return false;
}

// Gives -1 when no row is selected, which never equals the free-text id of 100.
LONG ChosenStringId(HWND dialog) {
  const OptionRecord* row = PageKit_SelectedRow(dialog, ctl::kCopyProtectString);
  return row ? OptionRowHead(row).id : -1;
}

void FillFonts(HWND dialog, LPCWSTR chosen) {
  // Only a window with a font list does the work; elsewhere the enumeration would be wasted.
  if (!GetDlgItem(dialog, ctl::kCPFontList)) return;
  ComboResetContent(dialog, ctl::kCPFontList);
  const UIWorkAreaNative* native = Sheet_GetWorkAreaNative(PopupEdit_Page(dialog));
  const auto* faces = native ? static_cast<const FontFaceList*>(native->pFontFaces) : nullptr;
  // Declared outside the branch because faces may point at it until the loop below has added the
  // names.
  FontFaceList own;
  if (!faces || !faces->head) {
    // The page had not listed the faces yet: the installed ones.
    HDC dc = GetDC(nullptr);
    LOGFONTW all{};
    // DEFAULT_CHARSET with an empty face name asks for the families of every character set.
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(
        dc, &all,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM list) -> int {
          // A leading @ marks the vertical-writing variant of a face, which is left out of the
          // list. Returning 1 keeps the enumeration going.
          if (font->lfFaceName[0] != u'@') FontFaceList_Add(reinterpret_cast<FontFaceList*>(list), font->lfFaceName, font);
          return 1;
        },
        reinterpret_cast<LPARAM>(&own), 0);
    ReleaseDC(nullptr, dc);
    faces = &own;
  }
  for (const FontFaceNode* n = faces->head; n; n = n->next) ComboAddString(dialog, ctl::kCPFontList, 0, n->faceName);
  // Starting at -1 searches the whole list, and the match must be of the full name, so a face is
  // not mistaken for a longer one that begins the same way.
  const LRESULT at = SendDlgItemMessageW(dialog, ctl::kCPFontList, CB_FINDSTRINGEXACT, WPARAM(-1),
                                         reinterpret_cast<LPARAM>(chosen));
  // A stored face that is not in the list leaves it without a selection; Ok then keeps the stored
  // name as it is.
  ComboSetCurSel(dialog, ctl::kCPFontList, at >= 0 ? int(at) : -1);
}

void ShowItems(HWND dialog) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  PROPSHEETPAGEW* page = PopupEdit_Page(dialog);
  if (!d) return;
  for (const PrintItem& item : kItems) PageKit_SetCheck(dialog, item.check, PageKit_ReadField(*d, item.field) != 0);
  // The list is filled first, since selecting needs the rows to be there.
  CopyProtect_FillStringCombo(dialog);
  CopyProtect_SelectString(dialog, page);
  PopupEdit_FillList(dialog, ctl::kCPTextSizeList, "CPE_TextSize", d->nPatternSize);
  PopupEdit_FillList(dialog, ctl::kCPTextAngleList, "CPE_TextAngle", d->nAngle);
  ShowDateText(dialog);
  ShowShareNumber(dialog);
}

void ShowFreeText(HWND dialog) {
  const OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return;
  WCHAR text[kFreeTextUnits] = {};
  // Copies one unit less than the buffer holds: 31 of 32. The last unit stays zero, so the text
  // ends even when the stored field is full. The face name below is handled in the same way.
  std::memcpy(text, d->szCPText, sizeof text - sizeof(WCHAR));
  SetDlgItemTextW(dialog, ctl::kCPFreeText, text);
  WCHAR face[kFaceUnits] = {};
  std::memcpy(face, d->szCPFontName, sizeof face - sizeof(WCHAR));
  FillFonts(dialog, face);
}

// Controls handed to PopupKit_ReadOnly, for all forms together; the 0 ends the list. A new control
// that changes a setting belongs here too.
const int kReadOnly[] = {ctl::kCPStringCheck,      ctl::kCopyProtectString, ctl::kCPFreeText,
                         ctl::kCPFontList,        ctl::kCPDateCheck,       ctl::kCPDateEditButton,
                         ctl::kCPSerialCheck,     ctl::kCPShareCheck,      ctl::kCPShareNumberButton,
                         ctl::kCPJobCheck,        ctl::kCPTextSizeList,    ctl::kCPTextAngleList,
                         ctl::kCPRefreshButton,   ctl::kCPMethodPattern,   ctl::kCPMethodStamp,
                         ctl::kCPEffectList,      ctl::kCPPlacementList,   ctl::kCopyProtectPattern,
                         ctl::kCPColorList,       ctl::kCPDensityButton,   ctl::kSSPlacementList,
                         ctl::kSSColorList,       ctl::kSSDensityButton,   ctl::kDefaultButton,
                         0};

// The fields "Default" takes back, by the part that shows them.
const FieldRef kItemDefaults[] = {
    OEMDEV_FIELD(bStamp),      OEMDEV_FIELD(nStampType),          OEMDEV_FIELD(nFixedStamp),
    OEMDEV_FIELD(nRecordStamp), OEMDEV_FIELD(bTimeDate),          OEMDEV_FIELD(CP_DateTime),
    OEMDEV_FIELD(bSerialNo),   OEMDEV_FIELD(bDistributionNumber), OEMDEV_FIELD(dwStartNumber),
    OEMDEV_FIELD(bDigit),      OEMDEV_FIELD(bJobNumber),          OEMDEV_FIELD(nPatternSize),
    OEMDEV_FIELD(nAngle)};
const FieldRef kCompositeDefaults[] = {
    OEMDEV_FIELD(bCompositeMethod),  OEMDEV_FIELD(nPattern),        OEMDEV_FIELD(nBackPattern),
    OEMDEV_FIELD(nCPE_CP_Placement), OEMDEV_FIELD(nCPE_CP_Color),   OEMDEV_FIELD(nCPE_SS_Placement),
    OEMDEV_FIELD(nCPE_SS_Color),     OEMDEV_FIELD(nCPE_CP_Density), OEMDEV_FIELD(nCPE_CP_Contrast),
    OEMDEV_FIELD(nCPE_SS_Density)};
// Kept apart from the other two tables because only the one-page editor has the free-text part.
const FieldRef kFreeTextDefaults[] = {OEMDEV_FIELD(szCPText), OEMDEV_FIELD(szCPFontName)};

// A row with a 16-pixel picture (a cell of a strip, or a colour swatch)
// before its name.
void DrawSmallPictureRow(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId, int row) {
  DrawItemBackground(item, 0);
  // A row without a record still gets its background and, if focused, its focus rectangle.
  if (const OptionRecord* option = PopupKit_ItemRow(item)) {
    WCHAR text[96];
    OptionRowText(option, text, 96);
    DrawBitmapListItem(item, kNoIconColumn, imageId, maskId, row, text, 16, 16);
  }
  // Drawn last, so that the picture and name do not cover it.
  if (item->itemState & ODS_FOCUS) DrawItemFocusRect(item, 0);
}

// A background pattern of the model library as the driver draws it: the
// top-left square of its picture (at most 84 pixels) at 28 x 28, grey ink on
// white, then the name.
void DrawPatternRow(const DRAWITEMSTRUCT* item, LONG id, LPCWSTR text) {
  constexpr int kCell = 28, kLargest = 84;
  const HMODULE models = DDProc_GetModule();
  // Ids 2 to 8 have pictures of their own: id 2 loads 1022 and id 8 loads 1028. Any other id loads
  // 1021. When that picture is not there, the same steps are tried from 1011, so id 2 falls back
  // to 1012.
  const bool own = id >= 2 && id <= 8;
  HBITMAP picture = models ? LoadBitmapW(models, MAKEINTRESOURCEW(own ? 1021 + (id - 1) : 1021)) : nullptr;
  if (!picture && models) picture = LoadBitmapW(models, MAKEINTRESOURCEW(own ? 1011 + (id - 1) : 1011));
  const RECT& r = item->rcItem;
  // Centres the cell in the row: in a row 32 pixels high it starts 2 pixels below the top.
  const int x = r.left + 2, top = r.top + (r.bottom - r.top - kCell) / 2;
  if (picture) {
    BITMAP info{};
    GetObjectW(picture, sizeof info, &info);
    // The square must fit inside the picture: 100 x 60 gives a side of 60, while 200 x 120 is held
    // to 84.
    const int side = std::min({int(info.bmWidth), int(info.bmHeight), kLargest});
    HDC source = CreateCompatibleDC(item->hDC);
    const HGDIOBJ old = SelectObject(source, picture);
    // When a monochrome bitmap is copied to a colour device, its 0 bits take the text colour and
    // its 1 bits the background colour, so both are set before the copy. They are put back
    // afterwards because the name is drawn with the same device context.
    const COLORREF ink = SetTextColor(item->hDC, RGB(128, 128, 128));
    const COLORREF paper = SetBkColor(item->hDC, RGB(255, 255, 255));
    StretchBlt(item->hDC, x, top, kCell, kCell, source, 0, 0, side, side, SRCCOPY);
    SetBkColor(item->hDC, paper);
    SetTextColor(item->hDC, ink);
    // The old bitmap goes back first: GDI does not delete a bitmap that is still selected into a
    // device context.
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(picture);
  }
  // The item is const, so a copy carries the shifted rectangle. With the row starting at 0, the
  // picture begins at 2 and the name's area at 32. The shift is the same without a picture, which
  // keeps the names in line.
  DRAWITEMSTRUCT after = *item;
  after.rcItem.left = x + kCell + 2;
  DrawIconListItem(&after, 0, text);
}

UINT ColourSwatch(LONG id) {
  switch (id) {
    case 6: return kSwatchMagenta;
    case 7: return kSwatchCyan;
    // Also covers -1, the id DrawItem passes for a row without a record.
    default: return kSwatchBlack;
  }
}

}  // namespace

void ShowDateText(HWND dialog) {
  const OEMDEV* d = PopupEdit_Settings(dialog);
  WCHAR text[kDateTimeTextUnits] = {};
  // Nothing is shown when a format has no row.
  if (d && !StampDateTimeText(d->CP_DateTime.wDateFormat, d->CP_DateTime.bTimeFormat != 0, d->CP_DateTime.wTimeFormat,
                              text, kDateTimeTextUnits))
    text[0] = 0;
  // Runs in every case, so a text from an earlier format is cleared when there is nothing to show.
  SetDlgItemTextW(dialog, ctl::kCPDateText, text);
}

void ShowShareNumber(HWND dialog) {
  if (const OEMDEV* d = PopupEdit_Settings(dialog))
    SetDlgItemTextW(dialog, ctl::kCPShareNumberText, ShareNumberText(d->dwStartNumber, d->bDigit).c_str());
}

// Serves both to show the settings and to undo a refused change: OnMethod calls it to bring the
// controls back to what is stored.
void ShowComposite(HWND dialog) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return;
  // Checks one button and clears the others in the id range, so the two ids must stay the ends of
  // a range that holds only this group.
  CheckRadioButton(dialog, ctl::kCPMethodPattern, ctl::kCPMethodStamp,
                   d->bCompositeMethod ? ctl::kCPMethodPattern : ctl::kCPMethodStamp);
  // The second type's device keeps the pattern and stamp lists as it has
  // them: the editor neither shows nor stores them.
  const bool own = !SecondType();
  PopupEdit_FillList(dialog, ctl::kCPEffectList, "CPE_CP_Effect", d->nPattern);
  PopupEdit_FillList(dialog, ctl::kCPPlacementList, "CPE_CP_Placement", d->nCPE_CP_Placement);
  if (own) {
    CopyProtect_FillPatternCombo(dialog);
    CopyProtect_SelectPattern(dialog, PopupEdit_Page(dialog));
  }
  PopupEdit_FillList(dialog, ctl::kCPColorList, "CPE_CP_Color", d->nCPE_CP_Color);
  if (own) {
    PopupEdit_FillList(dialog, ctl::kSSPlacementList, "CPE_SS_Placement", d->nCPE_SS_Placement);
    PopupEdit_FillList(dialog, ctl::kSSColorList, "CPE_SS_Color", d->nCPE_SS_Color);
  }
  // Its drawing depends on the stored method, which may have changed since it was last painted.
  if (HWND picture = GetDlgItem(dialog, ctl::kCPMethodPicture)) InvalidateRect(picture, nullptr, TRUE);
}

void Update(HWND dialog, WORD rules) {
  const OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return;
  PopupEdit_Enable(dialog, rules, ctl::kCopyProtectString, d->bStamp != 0);
  // Needs both the string switched on and the free-text row selected. The row is read from the
  // list and not from the settings, so the list must be filled and selected by then.
  PopupEdit_Enable(dialog, rules, ctl::kCPFreeText, d->bStamp && ChosenStringId(dialog) == kCopyProtectFreeTextId);
  PopupEdit_Enable(dialog, rules, ctl::kCPFontList, d->bStamp != 0);
  for (int id : {ctl::kCPDateLabel, ctl::kCPDateText, ctl::kCPDateEditButton})
    PopupEdit_Enable(dialog, rules, id, d->bTimeDate != 0);
  for (int id : {ctl::kCPShareLabel, ctl::kCPShareNumberText, ctl::kCPShareNumberButton})
    PopupEdit_Enable(dialog, rules, id, d->bDistributionNumber != 0);
  // The pattern's controls and the stamp's are opposites: one group is enabled exactly when the
  // other is not.
  const bool pattern = d->bCompositeMethod != 0;
  for (int id : {ctl::kCPPatternGroup, ctl::kCPEffectLabel, ctl::kCPEffectList, ctl::kCPPlacementLabel,
                 ctl::kCPPlacementList, ctl::kCPPatternLabel, ctl::kCopyProtectPattern, ctl::kCPColorLabel,
                 ctl::kCPColorList, ctl::kCPDensityButton})
    PopupEdit_Enable(dialog, rules, id, pattern);
  for (int id : {ctl::kSSGroup, ctl::kSSPlacementLabel, ctl::kSSPlacementList, ctl::kSSColorLabel, ctl::kSSColorList,
                 ctl::kSSDensityButton})
    PopupEdit_Enable(dialog, rules, id, !pattern);
  // Must follow the two loops above, which would otherwise enable the active method's colour list
  // again.
  if (IsMonoDriver(PopupEdit_Page(dialog)))
    for (int id : {ctl::kCPColorList, ctl::kSSColorList}) PopupEdit_Enable(dialog, rules, id, false);
  // Comes last, so that no enable in this function runs after it.
  PopupKit_ReadOnly(dialog, kReadOnly);
}

const DispStringItem* EditorTexts() {
  const LocalizedTable* t = FindLocalizedTable("Dlg_CopyProtectEdit");
  return t ? reinterpret_cast<const DispStringItem*>(t->rows) : nullptr;
}

// The editor's texts; its caption by `captionKey` (the table serves both
// editors, and names each one's caption).
void ShowEditorTexts(HWND editor, const char* captionKey) {
  const DispStringItem* texts = EditorTexts();
  ReplaceDlgDispString(editor, texts);
  // Starts empty, and the window keeps its present caption unless the table has a non-empty one
  // for the key.
  WCHAR caption[DISP_STRING_TEXT_UNITS] = {};
  if (texts && FindDispStringText(texts, captionKey, caption, DISP_STRING_TEXT_UNITS) && caption[0])
    SetWindowTextW(editor, caption);
}

// With nothing to print, the first fixed string prints.
void TurnFirstStringOn(HWND dialog) {
  // Writes straight to the settings, without PopupEdit_Change, so the copy that Cancel goes back
  // to has to be taken before this runs. When any item already prints, nothing is touched.
  OEMDEV* d = PopupEdit_Settings(dialog);
  if (d && !AnyItem(*d)) {
    d->bStamp = 1;
    d->nStampType = 0;
    d->nFixedStamp = 1;
  }
}

// Controls every form hides: the angle, and the colours and stamp placement
// a black-and-white device does not offer; the refresh button without a
// device interface to ask.
void HideUnused(HWND dialog) {
  const DeviceDescription& m = Model();
  // A version of 0 means there is no interface to fetch strings through, so the button would have
  // nothing to do.
  if (QAPI_GetDeviceApiVersion(&m, Sheet_GetDevOption(PopupEdit_Page(dialog)), GetDeviceOptionTable()) == 0)
    PopupEdit_Show(dialog, ctl::kCPRefreshButton, false);
  for (int id : {ctl::kCPTextAngleLabel, ctl::kCPTextAngleList, ctl::kCPColorLabel, ctl::kCPColorList,
                 ctl::kSSColorLabel, ctl::kSSColorList, ctl::kSSPlacementLabel, ctl::kSSPlacementList})
    PopupEdit_Show(dialog, id, false);
}

void ShowParts(HWND dialog, const EditorForm& form) {
  // The parts are bits and each is tested alone: the item page (1) shows only its items, the
  // one-page editor (7) all three parts.
  if (form.parts & kItemsPart) ShowItems(dialog);
  if (form.parts & kCompositePart) ShowComposite(dialog);
  if (form.parts & kFreeTextPart) ShowFreeText(dialog);
}

void Init(HWND dialog) {
  ShowEditorTexts(dialog, "Dlg_CopyProtectDrvEdit");
  StoreStopIconRectExp(dialog);
  // Before ShowParts, so that the check box and string list already show the string that was
  // turned on.
  TurnFirstStringOn(dialog);
  // -1 means that no item has been switched off yet; ItemsAccepted then falls back to the string.
  if (UIWorkArea* work = Work(dialog)) work->nCopyProtectFocus = -1;
  PopupEdit_Refresh(dialog);
  LimitEditText(dialog, nullptr, ctl::kCPFreeText, kFreeTextUnits - 2);
  ShowParts(dialog, kDriverForm);
  HideUnused(dialog);
  // After ShowParts, because the free text's enable depends on the row selected there.
  Update(dialog, kDriverForm.rules);
}

void ItemClicked(HWND dialog, const PrintItem& item) {
  // The box has already changed when the notice arrives, so this is the new state, and a refusal
  // is undone by setting the opposite.
  const bool on = PageKit_Checked(dialog, item.check);
  if (!PopupEdit_Change(dialog, item.check, [&](OEMDEV& d) { PageKit_WriteField(d, item.field, on ? 1 : 0); })) {
    PageKit_SetCheck(dialog, item.check, !on);
    return;
  }
  // Remembers the item switched off last, so that ItemsAccepted can bring it back; switching one
  // on forgets it. If the date was the only item and is cleared, its check id is kept here.
  if (UIWorkArea* work = Work(dialog)) work->nCopyProtectFocus = on ? -1 : item.check;
}

void ListChanged(HWND dialog, int id, FieldRef field) {
  LONG value = 0;
  // With no id to read from the list, the setting stays as it is.
  if (!PopupEdit_ListId(dialog, id, &value)) return;
  if (!PopupEdit_Change(dialog, id, [&](OEMDEV& d) { PageKit_WriteField(d, field, value); }))
    PageKit_SelectId(dialog, id, PageKit_ReadField(*PopupEdit_Settings(dialog), field));
}

void StringChosen(HWND dialog, WORD rules) {
  PROPSHEETPAGEW* page = PopupEdit_Page(dialog);
  if (!PopupEdit_Change(dialog, ctl::kCopyProtectString, [&](OEMDEV&) { CopyProtect_ReadString(dialog, page); }))
    CopyProtect_SelectString(dialog, page);
  // Asked again after the change, so a refused choice that has been set back does not move the
  // focus; only the row that now stands counts.
  if (ChosenStringId(dialog) == kCopyProtectFreeTextId) {
    Update(dialog, rules);
    // After the list has closed: moving the focus while it is open would
    // take the choice back.
    if (HWND text = GetDlgItem(dialog, ctl::kCPFreeText))
      PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(text), TRUE);
  }
}

// Leaving the print items: at least one must print. The check never rests
// on the message's text being there.
bool ItemsAccepted(HWND dialog, WORD rules) {
  const OEMDEV* d = PopupEdit_Settings(dialog);
  // Without settings there is nothing to check, so leaving is allowed.
  if (!d || AnyItem(*d)) return true;
  PoolMessageBox(dialog, kWarningTitle, kNoItem, 0, MB_OK | MB_ICONWARNING, 0, 0);
  const UIWorkArea* work = Work(dialog);
  // Picks the item to bring back: the one switched off last, or the string when none is
  // remembered. An id that matches no item also ends at the string, the first entry of kItems.
  int again = work && work->nCopyProtectFocus > 0 ? int(work->nCopyProtectFocus) : ctl::kCPStringCheck;
  const PrintItem* item = &kItems[0];
  for (const PrintItem& i : kItems)
    if (i.check == again) item = &i;
  PageKit_SetCheck(dialog, item->check, true);
  // The setting is written along with the check box. The answer is still false, so the user sees
  // what was turned on and has to leave again; that second attempt passes unless the item is
  // cleared once more.
  PageKit_WriteField(*PopupEdit_Settings(dialog), item->field, 1);
  PopupEdit_Focus(dialog, item->check);
  Update(dialog, rules);
  return false;
}

bool Ok(HWND dialog) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  // The items are checked first, and no text or font is stored until both checks have passed.
  if (!d || !ItemsAccepted(dialog, kDriverEditor)) return false;
  WCHAR text[kFreeTextUnits] = {};
  GetDlgItemTextW(dialog, ctl::kCPFreeText, text, kFreeTextUnits);
  // An empty text is refused only when it would print: the string is on and the free-text row is
  // chosen. Otherwise it is stored empty.
  if (d->bStamp && ChosenStringId(dialog) == kCopyProtectFreeTextId && !text[0]) {
    PoolMessageBox(dialog, kTitle, kNoText, 0, MB_OK | MB_ICONWARNING, 0, 0);
    PopupEdit_Focus(dialog, ctl::kCPFreeText);
    return false;
  }
  // The whole field is cleared first, because the copy brings no terminator and a shorter text
  // would leave the end of the old one: storing AB over ABCDE must not give ABCDE.
  std::memset(d->szCPText, 0, sizeof d->szCPText);
  std::memcpy(d->szCPText, text, sizeof(WCHAR) * size_t(lstrlenW(text)));
  const LRESULT at = ComboGetCurSel(dialog, ctl::kCPFontList);
  // With no face selected, the stored font name is kept.
  if (at >= 0) {
    WCHAR face[kFaceUnits] = {};
    WCHAR full[68] = {};
    ComboGetLBText(dialog, ctl::kCPFontList, int(at), full, 68);
    // The row's text is read whole into the larger buffer, then cut to 31 characters and a
    // terminator, the most the face buffer holds.
    lstrcpynW(face, full, kFaceUnits);
    std::memset(d->szCPFontName, 0, sizeof d->szCPFontName);
    std::memcpy(d->szCPFontName, face, sizeof(WCHAR) * size_t(lstrlenW(face)));
  }
  return true;
}

void Default(HWND dialog, const EditorForm& form) {
  // This first call decides for all parts: when it is refused, nothing else is reset. A form
  // without items passes an empty list, so the question is still asked for it.
  if (!PopupEdit_TakeDefaults(dialog, form.parts & kItemsPart ? kItemDefaults : std::span<const FieldRef>{})) return;
  if (form.parts & kCompositePart) PopupEdit_TakeDefaults(dialog, kCompositeDefaults);
  if (form.parts & kFreeTextPart) PopupEdit_TakeDefaults(dialog, kFreeTextDefaults);
  PopupEdit_Refresh(dialog);
  // Only the values are shown; the enables are the caller's step, as in FormDefault.
  ShowParts(dialog, form);
}

BOOL DrawItem(HWND dialog, const DRAWITEMSTRUCT* item) {
  const int id = int(item->CtlID);
  // The icon and the method picture are handled before the combo box test below, which would turn
  // them away.
  if (id == ctl::kCPJobIcon) {
    ReqDrawStopInfoIconExp(dialog, item->CtlID, item);
    return TRUE;
  }
  if (id == ctl::kCPMethodPicture) {
    const OEMDEV* d = PopupEdit_Settings(dialog);
    // Without settings the stamp's picture is drawn.
    const bool pattern = d && d->bCompositeMethod;
    DrawCenteredMaskedBitmap(item, pattern ? kPatternMethodPicture : kStampMethodPicture,
                             pattern ? kPatternMethodPicture + 1 : kStampMethodPicture + 1);
    return TRUE;
  }
  // An item id of -1 stands for a list with no row to draw. FALSE tells the caller that nothing
  // was drawn here.
  if (item->itemID == UINT(-1) || !item->itemData || item->CtlType != ODT_COMBOBOX) return FALSE;
  const OptionRecord* row = PopupKit_ItemRow(item);
  const LONG rowId = row ? OptionRowHead(row).id : -1;
  switch (id) {
    case ctl::kCopyProtectString:
    case ctl::kCopyProtectPattern: {
      // The rows' own texts: a device's string shows as "*name".
      WCHAR text[64] = {};
      ComboGetLBText(dialog, id, int(item->itemID), text, 64);
      DrawItemBackground(item, 0);
      // The free-text field exists only in the one-page editor, so its presence tells which form
      // this is. There the patterns are drawn with their pictures; on a tab page they are plain
      // names.
      if (id == ctl::kCopyProtectPattern && GetDlgItem(dialog, ctl::kCPFreeText))
        DrawPatternRow(item, rowId, text);
      else
        DrawIconListItem(item, 0, text);
      return TRUE;
    }
    case ctl::kCPEffectList:
      // The strip has one cell per choice: id 1 takes cell 1, any other id cell 0.
      DrawSmallPictureRow(item, kEffectStrip, kEffectStrip + 1, rowId == 1 ? 1 : 0);
      return TRUE;
    case ctl::kCPPlacementList:
    case ctl::kSSPlacementList:
      return PopupKit_DrawPictureRow(item, kPlacementStrip, kPlacementStrip + 1, rowId == 1 ? 1 : 0);
    case ctl::kCPColorList:
    case ctl::kSSColorList:
      DrawSmallPictureRow(item, ColourSwatch(rowId), kSwatchMask, 0);
      return TRUE;
  }
  // Combo boxes without a case above, such as the text size, end here.
  DrawIconComboItem(item);
  return TRUE;
}

}  // namespace cpedit
