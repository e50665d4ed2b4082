/*
 * Builds the version texts, writes them into a window and paints the model's logo above them, and
 * also runs the popup that shows them. The popup's set-up finds the localized table, replaces the
 * dialog's texts from it and hands it on to the fill, which composes the driver line and the
 * component lines. On WM_PAINT the logo is drawn first and the text controls are then centred
 * under it. No state is kept between calls: the texts are built anew from the table and the
 * version stores.
 */
#include "dialogs/version/version_info.h"

#include <dialog_ids.h>

#include "records/sheet_context.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/localize.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/uictl/uictl.h"

namespace {

// Both limits count UTF-16 units without the terminator and are applied by Cut once the whole text
// is composed.
constexpr int kLineUnits = 259;
constexpr int kComponentUnits = 349;
// VersionInfo_Fill writes notice line i into entry i, so the order here is the order on screen,
// and its loop bound of 3 must match the length.
constexpr int kNoticeControls[] = {ctl::kVersionNotice1, ctl::kVersionNotice2, ctl::kVersionNotice3};
constexpr int kCentred[] = {ctl::kVersionDriverName, ctl::kVersionLine, ctl::kVersionComponents,
                            ctl::kVersionNotice1, ctl::kVersionNotice2, ctl::kVersionNotice3};

std::u16string Cut(std::u16string text, size_t units) {
  if (text.size() > units) text.resize(units);
  return text;
}

// The label of the table's row with `key` (without case); false without the row.
bool RowLabel(const DispStringItem* table, const char* key, std::u16string* label) {
  // The row with an empty key ends the table; a null table runs the loop zero times.
  for (const DispStringItem* row = table; row && row->key[0]; ++row) {
    char rowKey[32] = {};
    // Only 31 of the 32 bytes are copied, so the last zero ends the string even when a key fills
    // its field.
    std::memcpy(rowKey, row->key, 31);
    if (lstrcmpiA(rowKey, key) != 0) continue;
    WCHAR text[DISP_STRING_TEXT_UNITS] = {};
    std::memcpy(text, row->text, sizeof text);
    // A text that fills its field gives up its last unit for the terminator.
    text[DISP_STRING_TEXT_UNITS - 1] = 0;
    *label = text;
    return true;
  }
  return false;
}

std::u16string DescriptionVersion() {
  std::u16string text;
  for (VersionTextId id : {kVerBasic, kVerUISetup, kVerLocalize, kVerCommand, kVerCst}) {
    // Testing the id as well puts the dot in after an empty first part, so each part keeps its
    // place: "1", none, "3", "4", "5" gives "1..3.4.5".
    if (!text.empty() || id != kVerBasic) text += u'.';
    const LPCWSTR part = GetVersionText(id);
    text += part ? part : u"";
  }
  return Cut(text, kLineUnits);
}

}  // namespace

std::u16string VersionInfo_DriverLine() {
  const GlobalText* label = FindGlobalText("Version_Driver");
  std::u16string line = label && label->text ? label->text : u"Version";
  if (line.size() < 260) line += u' ';
  const LPCWSTR version = GetVersionText(kVerDriver);
  line += version ? version : u"";
  // The cut takes from the end, so a long label costs characters of the version and not of the
  // label.
  return Cut(line, kLineUnits);
}

std::u16string VersionInfo_ComponentText(const DispStringItem* table, int* labelUnits) {
  const struct {
    const char* key;
    std::u16string value;
  } rows[] = {{"Version_Core", kVersionCore}, {"Version_Sub", kVersionSub}, {"Version_VPD", DescriptionVersion()}};
  std::u16string text;
  int longest = 0;
  for (const auto& row : rows) {
    std::u16string label;
    if (!RowLabel(table, row.key, &label)) continue;
    longest = std::max(longest, int(label.size()));
    // The break goes before a row and not after it, so a row the table lacks leaves no blank line.
    if (!text.empty()) text += u"\r\n";
    text += label + u"\t: " + row.value;
  }
  if (labelUnits) *labelUnits = longest;
  return Cut(text, kComponentUnits);
}

void VersionInfo_Fill(HWND w, const PROPSHEETPAGEW* page, const DispStringItem* table) {
  WCHAR name[261] = {};
  // Passing 260 for a buffer of 261 keeps the last zero as terminator.
  GetDriverNameText(Sheet_GetPrinter(page), name, 260);
  SetDlgItemTextW(w, ctl::kVersionDriverName, name);
  SetDlgItemTextW(w, ctl::kVersionLine, VersionInfo_DriverLine().c_str());
  int longest = 0;
  const std::u16string components = VersionInfo_ComponentText(table, &longest);
  // Edit tab stops are in dialog units, four to an average character: a longest label of 12 gives
  // 4 * 12 + 4 = 52, one character past the label.
  const int stop = 4 * longest + 4;
  SendDlgItemMessageW(w, ctl::kVersionComponents, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  SetDlgItemTextW(w, ctl::kVersionComponents, components.c_str());
  for (int i = 0; i < 3; ++i) {
    const LPCWSTR line = GetVersionNoticeLine(i);
    SetDlgItemTextW(w, kNoticeControls[i], line ? line : u"");
  }
}

void VersionInfo_Paint(HWND w) {
  ShowDlgItem(w, ctl::kVersionPicture, FALSE);
  RECT client{};
  GetClientRect(w, &client);
  auto childRect = [&](int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(w, id), &r);
    // Converts from screen to client coordinates; the count of 2 treats the RECT as its two corner
    // points.
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const LONG x = (client.left + client.right) / 2;
  // Half the name's top is the middle of the space above it: a top of 80 puts the logo at 40.
  const LONG y = childRect(ctl::kVersionDriverName).top / 2;
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(w, &ps);
  ModelLib_DrawLogoVersionTab(dc, w, x, y);
  EndPaint(w, &ps);
  for (int id : kCentred) {
    HWND control = GetDlgItem(w, id);
    if (!control) continue;
    const RECT r = childRect(id);
    const LONG width = r.right - r.left;
    // Only the left edge changes, so a repeated paint gives the same place: width 100 in a client
    // of 400 lands at 150. FALSE keeps the move from causing another paint.
    MoveWindow(control, client.left + (client.right - client.left - width) / 2, r.top, width, r.bottom - r.top, FALSE);
  }
}

namespace {

BOOL OnInit(const PopupCtx& c) {
  const LocalizedTable* t = FindLocalizedTable("Dlg_VersionInfo");
  // Without the table the popup still opens; only the component lines stay empty.
  const DispStringItem* table = t ? reinterpret_cast<const DispStringItem*>(t->rows) : nullptr;
  if (table) ReplaceDlgDispString(c.dialog, table);
  VersionInfo_Fill(c.dialog, reinterpret_cast<const PROPSHEETPAGEW*>(c.param), table);
  return TRUE;
}

void OnClose(const PopupCtx& c, int, WORD) { EndDialog(c.dialog, IDOK); }

// The picture painted over the dialog, and help on the Close button.
BOOL OnMessage(const PopupCtx& c, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  switch (message) {
    case WM_PAINT: VersionInfo_Paint(c.dialog); break;
    case WM_HELP:
    case WM_CONTEXTMENU: {
      static const HelpIdPair pairs[] = {{DWORD(ctl::kVersionClose), 9110}, {0, 0}};
      ShowDialogContextHelp(message, wParam, lParam, pairs);
      break;
    }
    default: return FALSE;
  }
  *result = TRUE;
  return TRUE;
}

const PopupCommand kCommands[] = {
    {ctl::kVersionClose, kAnyCode, OnClose},
    {},
};

const PopupDef kDef{
    .dialogId = tpl::kVersion186,
    .source = PopupSource::Own,
    .init = OnInit,
    .commands = kCommands,
    .message = OnMessage,
};

}  // namespace

INT_PTR CALLBACK Prc_VersionInfoDlgProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return RunPopupProc(kDef, w, m, wp, lp);
}
