/*
 * Runs a login dialog whose fields come from a server's field list instead of a fixed template.
 * MidSvAuth_Popup loads that list, falling back to public login when it cannot, and
 * MidSvAuth_ShowDialog builds the controls in memory and runs the dialog modally. The callbacks in
 * kDef share one MidSvAuthContext: filling moves the stored entries into the controls, checking
 * tests them, and reading writes them back to the working record. Entries lie enciphered in that
 * record and are plain only in local strings and in the controls. Checks must come before reading,
 * since reading stores whatever the controls hold.
 */
#include "dialogs/midsv/midsv_auth.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cipher/secure.h"
#include "device/bidi/bidi.h"
#include "device/midsv/control_info.h"
#include "device/qapi/qapi_session.h"
#include "dialogs/auth/auth_popup.h"
#include "dialogs/midsv/midsv_template.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "records/devoption.h"
#include "records/interim_ui.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "records/sheet_context.h"
#include "sheetui/popupkit/popup_def.h"
#include "state/state.h"
#include "stores/auth/auth_store.h"
#include "stores/auth/password_setup.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/localize.h"
#include "stores/localize/tables.h"
#include "stores/modeldefs/model_defaults.h"
#include "stores/sheet/sheet.h"
#include "uikit/msgbox/msgbox.h"
#include "exports/export_guard.h"

namespace {

constexpr LONG kNoServerSlot = 439, kNoServerTitleSlot = 7, kInputErrorSlot = 432, kInputErrorTitleSlot = 1,
               kTooManyFieldsSlot = 444;
// The first two limit what a user can type. A text set by the program is not bound by
// EM_LIMITTEXT, so one from the record may be longer than 64 units; reading back with room for 260
// keeps it from being cut there.
constexpr int kTextLimit = 64, kNumberLimit = 11, kStoredTextUnits = 260;
// Pixels in the dialog's client area, except kHeightLimit, which is compared with a height that
// includes the caption.
constexpr int kColumnTop = 57, kColumnLeft = 18, kWidth = 480, kHeightLimit = 600;
constexpr DWORD kVerifyErrorUnits = 260;

// The state of one call, living on the stack of MidSvAuth_Popup while the modal dialog runs. It
// owns savedOem and nodes; the other pointers are borrowed. `working` is either the sheet's own
// record or a local one of MidSvAuth_ShowDialog, so it must not be used after that function
// returns.
struct MidSvAuthContext {
  HANDLE printer = nullptr;
  OEMDEV* oem = nullptr;
  std::unique_ptr<OEMDEV> savedOem;
  MiddleServerSetting* setting = nullptr;
  LONG renewal = 0;
  InterimUIRecord* working = nullptr;
  // The working record as it was before the dialog. Cancel copies it back for a sheet, and reading
  // the controls looks up here what the dialog does not show.
  InterimUIRecord savedRecord{};
  DevOption* option = nullptr;
  QapiComRecord* record = nullptr;
  bool noServer = false;
  std::vector<MidSvFieldNode> nodes;
  // True when no property sheet's work area is behind the dialog. Masked entries the user can
  // change then start empty, and Cancel need not restore the record, which is thrown away.
  bool standAlone = true;
  WCHAR maker[64] = {};
};

// ---- texts ----------------------------------------------------------------------------------------

std::u16string ItemText(HWND dialog, int id, int limit) {
  // One unit more than the limit, because the count given to GetDlgItemTextW includes the
  // terminator. A longer text is cut to `limit` units, and an empty or failed read gives an empty
  // string.
  std::u16string text(size_t(limit) + 1, u'\0');
  const int n = GetDlgItemTextW(dialog, id, text.data(), limit + 1);
  text.resize(n > 0 ? size_t(n) : 0);
  return text;
}

std::string Utf8(const std::u16string& text) {
  if (text.empty()) return {};
  // The first call measures and the second converts. With the length given explicitly, no
  // terminator is counted, so the result holds the text's bytes alone.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Enciphers `text` into a buffer of `size` bytes (cut to leave its
// terminator) and returns the stored length.
SHORT PutSecret(HANDLE printer, char* buffer, DWORD size, const std::string& text) {
  std::memset(buffer, 0, size);
  // At most size - 1 bytes are copied into the zeroed buffer, so the plain text ends in a NUL: a
  // 33-byte buffer takes 32 bytes of text. It is then enciphered in place.
  std::memcpy(buffer, text.data(), std::min<size_t>(text.size(), size - 1));
  const INT length = EncryptCacheText(printer, reinterpret_cast<BYTE*>(buffer), size);
  if (length > 0) return SHORT(length);
  SecureZero(buffer, size);  // an entry that could not be enciphered is not kept
  return 0;
}

// Deciphers a copy, so the record itself stays enciphered. A length of zero or less, one beyond
// the buffer, or a failed deciphering gives an empty string, which callers cannot tell from an
// empty entry. The copy is wiped here, but the returned string is plain text and is the caller's
// to wipe.
std::string GetSecret(HANDLE printer, const char* buffer, DWORD size, SHORT length) {
  std::vector<char> plain(size + 1, '\0');
  std::memcpy(plain.data(), buffer, size);
  std::string out;
  if (length > 0 && DWORD(length) <= size &&
      DecryptCacheText(printer, reinterpret_cast<BYTE*>(plain.data()), length, size) > 0)
    out.assign(plain.data(), strnlen(plain.data(), size));
  SecureZero(plain.data(), plain.size());
  return out;
}

std::u16string Wide(const std::string& utf8) { return MidSvAuth_DeviceText(utf8.c_str(), utf8.size()); }

const DispStringItem* Texts(const char* name = "Dlg_InterimAuthenticSetting") {
  const LocalizedTable* table = FindLocalizedTable(name);
  return table && table->rows ? reinterpret_cast<const DispStringItem*>(table->rows) : nullptr;
}

// Without a table, a matching row or a non-empty text, the window keeps the text it has from the
// template.
void SetDispText(HWND window, const char* key) {
  WCHAR text[DISP_STRING_TEXT_UNITS] = {};
  if (const DispStringItem* t = Texts(); t && FindDispStringText(t, key, text, DISP_STRING_TEXT_UNITS) && text[0])
    SetWindowTextW(window, text);
}

// The date captions by their row: 1 year ... 6 time zone, 7 "/", 8 ":".
enum DateCaption { kCaptionYear = 1, kCaptionSlash = 7, kCaptionColon = 8 };
void SetDateCaption(HWND window, int row) {
  // The rows before the wanted one are walked first, because the table's end is marked by a zero
  // control id and no row count is at hand. For the colon, rows 0 to 8 must exist before row 8 is
  // read.
  const DispStringItem* t = Texts("Dlg_InterimAuthenticSetting.2");
  if (!t) return;
  for (int i = 0; i <= row; ++i)
    if (t[i].controlIds[0] == 0) return;  // the table ends before the row
  if (t[row].text[0]) SetWindowTextW(window, t[row].text);
}

// ---- the stored entries ---------------------------------------------------------------------------

InterimUIItem* InterimUI_FindItem(InterimUIRecord& record, const MidSvFieldNode& n) {
  // The count comes from stored data, so it is clamped to the array before it bounds the loop.
  const int count = std::clamp<int>(record.controlCount, 0, kInterimControls);
  // Both the kind and the full 32-byte id must match. If the server keeps an id but changes the
  // field's kind, the old entry is not found, and its value is not read in the wrong layout.
  for (int i = 0; i < count; ++i)
    if (record.controls[i].type == n.kind && std::memcmp(record.controls[i].id, n.field->fieldId, 32) == 0)
      return &record.controls[i];
  return nullptr;
}

// The date part's stored text (year, ... minute, zone hours, zone minutes).
std::string DatePart(HANDLE printer, InterimUIItem& item, int part) {
  // The year's text starts one byte into its slot, unlike the other parts. PutDatePart uses the
  // same offset, so the two must change together.
  if (part == 0) return GetSecret(printer, item.value.slots[0].text + 1, kInterimSlotTextSize, item.value.slots[0].length);
  return GetSecret(printer, item.value.slots[part].text, kInterimSlotTextSize, item.value.slots[part].length);
}
void PutDatePart(HANDLE printer, InterimUIItem& item, int part, const std::string& text) {
  InterimSlot& slot = item.value.slots[part];
  slot.length = PutSecret(printer, part == 0 ? slot.text + 1 : slot.text, kInterimSlotTextSize, text);
}

// A field without a descriptor counts as 1, date and time without a zone.
BYTE DateParts(const MidSvFieldNode& n) { return n.descriptor ? n.descriptor[50] : 1; }
// Going by the tests below, 1 shows date and time, 2 the date alone, 3 the time alone, and 4 date,
// time and zone. For 3, the year, month and day fail the second test, while hour and minute pass
// the third.
bool DatePartShown(BYTE parts, int part) {
  if (part == kZone) return parts == 4;
  if (part <= kDay) return parts != 3;
  return parts != 2;
}

// The list's options (kind 6): count at 33, 168-byte options from 34.
int OptionCount(const BYTE* d) { return std::min<int>(d[33], 20); }
// For i = 2 the key starts at 34 + 336 = 370 and the text, 32 bytes further on, at 402.
const char* OptionKey(const BYTE* d, int i) { return reinterpret_cast<const char*>(d + 34 + 168 * i); }
const char* OptionText(const BYTE* d, int i) { return OptionKey(d, i) + 32; }

// Option keys are at most 31 bytes; the device's need not end in a NUL.
bool SameKey(const char* a, const char* b) {
  // strcasecmp needs terminated strings, so both keys are copied first. Letter case is ignored, so
  // a stored key still matches if the device changes its case.
  const std::string x(a, strnlen(a, 31)), y(b, strnlen(b, 31));
  return strcasecmp(x.c_str(), y.c_str()) == 0;
}

// ---- layout ---------------------------------------------------------------------------------------

void Place(HWND dialog, int id, int x, int y, int w, int h) {
  // A control missing from the template is skipped. Nothing is repainted, as the layout runs while
  // the dialog is hidden.
  if (HWND item = GetDlgItem(dialog, id)) MoveWindow(item, x, y, w, h, FALSE);
}

RECT ItemRect(HWND dialog, int id) {
  RECT r{};
  HWND item = GetDlgItem(dialog, id);
  GetWindowRect(item, &r);
  // GetWindowRect gives screen coordinates, while MoveWindow on a child wants the parent's client
  // ones. The rectangle is converted as two points.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int TextWidth(HWND dialog, int id) {
  WCHAR text[DISP_STRING_TEXT_UNITS] = {};
  const int n = GetDlgItemTextW(dialog, id, text, DISP_STRING_TEXT_UNITS);
  HDC dc = GetDC(dialog);
  // A fresh device context has the system font, so the dialog's own font is selected to get the
  // widths really drawn. The old one must go back in before the context is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, n, &size);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return size.cx;
}

// One date row at (x, y); returns the bottom of its group box.
int MidSvAuth_LayoutDateTime(HWND dialog, const MidSvFieldNode& n, int x, int y) {
  const BYTE parts = DateParts(n);
  // The five date and time parts share one width, at least 48 and enough for the widest caption;
  // the zone gets its own, at least 96.
  int w = 48, t = std::max(TextWidth(dialog, n.captionIds[kZone]), 96);
  for (int p = kYear; p <= kMinute; ++p) w = std::max(w, TextWidth(dialog, n.captionIds[p]));
  // The gaps and margins of the row take 115 pixels, so 144 leaves some reserve. A row that would
  // pass 800 falls back to 109 for both widths: 6 * 109 + 144 = 798, just inside the limit.
  // Captions longer than that are clipped.
  if (5 * w + t + 144 > 800) w = t = 109;
  const int captionY = y + 20, entryY = y + 40, h = 19, separator = 16;
  int at = x + 6;
  auto part = [&](int p, int width) {
    Place(dialog, n.captionIds[p], at, captionY, width, h);
    Place(dialog, n.firstId + p, at, entryY, width, h);
    at += width;
  };
  auto slash = [&](int index) {
    Place(dialog, n.separatorIds[index], at + 1, entryY, separator, h);
    at += 1 + separator + 1;
  };
  // Date parts that are not shown take no room; the time parts keep theirs.
  if (DatePartShown(parts, kYear)) {
    part(kYear, w);
    slash(0);
    part(kMonth, w);
    slash(1);
    part(kDay, w);
    at += 24;
  }
  // Hour, minute and zone are placed even when this field does not show them;
  // MidSvAuth_ShowFieldControls hides them later.
  part(kHour, w);
  slash(2);
  part(kMinute, w);
  at += 1 + 24;
  part(kZone, t);
  // The box is at least as wide as the other fields. With the smallest widths the parts need 5 *
  // 48 + 96 + 115 = 451 pixels, so the box is still 480 wide.
  const int right = std::max(at + 6, x + kWidth);
  Place(dialog, n.groupId, x, y, right - x, 72);
  return y + 72;
}

// Places one field at (x, y); returns the next y and widens `right`.
int PlaceField(HWND dialog, const MidSvFieldNode& n, int x, int y, int* right) {
  // A kind not handled below, or an entry without an edit control, returns y unchanged and so
  // takes no room.
  int next = y;
  switch (n.kind) {
    case 1: case 2: case 9: case 10:
      if (!n.firstId) break;
      Place(dialog, n.labelId, x, y, kWidth, 15);
      Place(dialog, n.firstId, x, y + 16, kWidth, 19);
      next = y + 40;
      *right = std::max(*right, x + kWidth);
      break;
    case 3:
      Place(dialog, n.groupId, x, y, kWidth, 65);
      Place(dialog, n.firstId, x + 8, y + 18, 456, 17);
      Place(dialog, n.firstId + 1, x + 8, y + 37, 456, 17);
      next = y + 70;
      *right = std::max(*right, x + kWidth);
      break;
    case 4:
      next = MidSvAuth_LayoutDateTime(dialog, n, x, y) + 5;
      *right = std::max(*right, int(ItemRect(dialog, n.groupId).right));
      break;
    case 5:
      // This kind shows its text in a static control of its own, so the label is hidden here and
      // ControlsOf leaves it out; otherwise it would be shown again.
      ShowWindow(GetDlgItem(dialog, n.labelId), SW_HIDE);
      Place(dialog, n.textId, x, y, kWidth, 15);
      next = y + 20;
      *right = std::max(*right, x + kWidth);
      break;
    case 6: {
      const RECT r = ItemRect(dialog, n.firstId);
      Place(dialog, n.labelId, x, y, kWidth, 15);
      Place(dialog, n.firstId, x, y + 16, kWidth, std::max<int>(r.bottom - r.top, 19));
      // Read back after the move, because a drop-down combo box sets its closed height from its
      // font and not from the height it was given.
      next = int(ItemRect(dialog, n.firstId).bottom) + 5;
      *right = std::max(*right, x + kWidth);
      break;
    }
  }
  return next;
}

int CaptionHeight(HWND dialog) {
  RECT window{};
  GetWindowRect(dialog, &window);
  POINT client{0, 0};
  ClientToScreen(dialog, &client);
  // The distance from the window's top edge to its client area, so it covers the top border as
  // well as the caption.
  return client.y - window.top;
}

void Layout(HWND dialog, const MidSvAuthContext& c) {
  Place(dialog, kMidSvPublicUser, 10, 17, kWidth, 15);
  const int C = CaptionHeight(dialog);
  int x = kColumnLeft, y = kColumnTop, right = 0, deepest = kColumnTop;
  for (const MidSvFieldNode& n : c.nodes) {
    int next = PlaceField(dialog, n, x, y, &right);
    // A field that would reach past the height limit moves whole into a
    // new column.
    if (C + next + 36 > kHeightLimit && y != kColumnTop) {
      // `right` already counts the trial placement in the old column, so the new column starts 20
      // pixels beyond the widest field, including the one being moved.
      x = right + 20;
      y = kColumnTop;
      next = PlaceField(dialog, n, x, y, &right);
    }
    // The tallest column, not the last, sets where the frame and the buttons go.
    deepest = std::max(deepest, next);
    y = next;
  }
  const int b = deepest + 5;
  int W = 498;
  if (!c.nodes.empty()) {
    // The frame starts at 10, so this puts its right edge 8 pixels past the widest field. One
    // plain column has right = 498, which gives the minimum of 500 and a dialog width of 525.
    W = std::max(right - 2, 500);
    Place(dialog, kMidSvOuterGroup, 10, 37, W, b - 37);
    W += 25;
  } else {
    ShowWindow(GetDlgItem(dialog, kMidSvOuterGroup), SW_HIDE);
  }
  // The buttons hang from the right edge: Verify and Cancel both end at W - 25, and OK ends 10
  // pixels before Cancel begins.
  Place(dialog, kMidSvVerify, W - 195, b + 10, 170, 19);
  Place(dialog, kMidSvSeparator, 10, b + 39, W - 35, 1);
  Place(dialog, IDOK, W - 195, b + 45, 80, 19);
  Place(dialog, IDCANCEL, W - 105, b + 45, 80, 19);
  RECT desk{};
  GetWindowRect(GetDesktopWindow(), &desk);
  // The positions above are client coordinates, while MoveWindow sizes the whole window, so the
  // caption height is added back.
  const int H = b + 76 + C;
  MoveWindow(dialog, desk.left + (desk.right - desk.left - W) / 2, desk.top + (desk.bottom - desk.top - H) / 2, W, H,
             FALSE);
}

// ---- filling and showing --------------------------------------------------------------------------

bool Editable(const MiddleServerField& f) {
  // As the checks and the enabling below use them, input attribute 3 marks a required entry, 2
  // hides the field and 4 shows it disabled; display attribute 2 hides it too.
  return (f.inputAttribute == 1 || f.inputAttribute == 3) && (f.displayAttribute == 1 || f.displayAttribute == 3);
}

void FillField(HWND dialog, MidSvAuthContext& c, const MidSvFieldNode& n) {
  // Null when the record has no entry for this field, for example after the server added it. Each
  // kind below then falls back to a default of its own.
  InterimUIItem* item = InterimUI_FindItem(*c.working, n);
  const BYTE* d = n.descriptor;
  switch (n.kind) {
    case 1: case 2: case 9: case 10: {
      if (!n.firstId) break;
      SendDlgItemMessageW(dialog, n.firstId, EM_LIMITTEXT, n.kind == 2 ? kNumberLimit : kTextLimit, 0);
      // At print start a masked entry the user can change starts empty.
      if (!item || (n.masked && c.standAlone && Editable(*n.field))) break;
      std::string value = n.kind == 2 ? GetSecret(c.printer, item->value.slots[0].text, kInterimSlotTextSize,
                                                   item->value.slots[0].length)
                                      : GetSecret(c.printer, item->value.string, kInterimStringSize, item->stringLength);
      std::u16string shown = Wide(value);
      SetDlgItemTextW(dialog, n.firstId, shown.c_str());
      // The control keeps its own copy of the text, so the plain strings can be wiped at once.
      SecureZero(value.data(), value.size());
      SecureZero(shown.data(), shown.size() * sizeof(char16_t));
      break;
    }
    case 3: {
      bool first = true;
      if (item) {
        const std::string v = GetSecret(c.printer, item->value.slots[0].text, kInterimSlotTextSize,
                                        item->value.slots[0].length);
        // An item that cannot be deciphered gives an empty text, hence 0 and the second button.
        // The first button is the default just when there is no item at all.
        first = std::strtol(v.c_str(), nullptr, 10) != 0;
      }
      CheckDlgButton(dialog, n.firstId, first ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, n.firstId + 1, first ? BST_UNCHECKED : BST_CHECKED);
      break;
    }
    case 4: {
      // Parts the field does not show are filled too, because MidSvAuth_ReadControls reads all of
      // them back and would otherwise store them empty.
      for (int p = kYear; p <= kMinute; ++p) {
        SendDlgItemMessageW(dialog, n.firstId + p, EM_LIMITTEXT, MidSvAuth_DateRule(p).maxLength, 0);
        if (item) SetDlgItemTextW(dialog, n.firstId + p, Wide(DatePart(c.printer, *item, p)).c_str());
      }
      HWND zone = GetDlgItem(dialog, n.firstId + kZone);
      // The list must keep the order of the table, since the selected row's index is what
      // MidSvAuth_TimeZoneTexts later turns into hours and minutes. Row 0 counts as no zone
      // chosen.
      for (const MidSvTimeZone& row : MidSvAuth_TimeZones())
        SendMessageW(zone, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.text));
      const int row = item ? MidSvAuth_FindTimeZone(DatePart(c.printer, *item, 5).c_str(),
                                                    DatePart(c.printer, *item, 6).c_str())
                           : 0;
      SendMessageW(zone, CB_SETCURSEL, WPARAM(row), 0);
      RECT r = ItemRect(dialog, n.firstId + kZone);
      // A drop-down combo box's window height includes its opened list, so without this the list
      // would have no room to open.
      MoveWindow(zone, r.left, r.top, r.right - r.left, 240, FALSE);
      break;
    }
    case 5: {
      // A stored copy of the text wins over the descriptor's. Reading the controls stores the
      // descriptor's text, so a changed text appears once the record has been written again.
      const std::string text = item ? GetSecret(c.printer, item->value.string, kInterimStringSize, item->stringLength)
                                    : std::string(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 255));
      SetDlgItemTextW(dialog, n.textId, Wide(text).c_str());
      break;
    }
    case 6: {
      HWND list = GetDlgItem(dialog, n.firstId);
      std::string key;
      if (item) key = GetSecret(c.printer, item->value.selection.id, 33, item->value.selection.length);
      int entries = 0, chosen = 0;
      // The blank row stands for no choice and carries -1, which the check of a required list
      // refuses. It is left out once the record's `chosen` flag is set.
      if (!item || !item->value.selection.chosen) {
        SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
        SendMessageW(list, CB_SETITEMDATA, 0, LPARAM(-1));
        ++entries;
      }
      for (int i = 0; i < OptionCount(d); ++i) {
        const std::u16string text = MidSvAuth_DeviceText(OptionText(d, i), 127);
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The row and the option's index can differ: after a blank row, option 0 sits in row 1.
        // The item data keeps the index, and later code must use it instead of the row.
        SendMessageW(list, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
        if (!key.empty() && SameKey(OptionKey(d, i), key.c_str())) chosen = int(at);
        ++entries;
      }
      // Without a matching key this is row 0: the blank row if there is one, otherwise the first
      // option.
      SendMessageW(list, CB_SETCURSEL, WPARAM(chosen), 0);
      RECT r = ItemRect(dialog, n.firstId);
      MoveWindow(list, r.left, r.top, r.right - r.left, std::min(entries, 5) * 100, FALSE);
      break;
    }
  }
}

// The ids of a field's controls, for showing and enabling.
std::vector<int> ControlsOf(const MidSvFieldNode& n) {
  switch (n.kind) {
    case 1: case 2: case 9: case 10:
      if (!n.firstId) return {};
      return {n.labelId, n.firstId};
    case 3: return {n.groupId, n.firstId, n.firstId + 1};
    case 5: return {n.textId};
    case 6: return {n.labelId, n.firstId};
    case 4: {
      std::vector<int> ids{n.groupId};
      const BYTE parts = DateParts(n);
      for (int p = 0; p < kDateParts; ++p)
        if (DatePartShown(parts, p)) ids.push_back(n.captionIds[p]), ids.push_back(n.firstId + p);
      // The two slashes belong to the date and the colon to the time, so they follow the month and
      // the minute. A time-only field thus shows the colon without slashes.
      if (DatePartShown(parts, kMonth)) ids.push_back(n.separatorIds[0]), ids.push_back(n.separatorIds[1]);
      if (DatePartShown(parts, kMinute)) ids.push_back(n.separatorIds[2]);
      return ids;
    }
  }
  return {};
}

bool PublicChecked(HWND dialog) { return IsDlgButtonChecked(dialog, kMidSvPublicUser) == BST_CHECKED; }

void MidSvAuth_ShowFieldControls(HWND dialog, const MidSvAuthContext& c) {
  // Public login disables the fields but neither hides nor clears them, so typed entries are still
  // there when the box is unticked.
  const bool publicUser = PublicChecked(dialog);
  for (const MidSvFieldNode& n : c.nodes) {
    const bool hidden = n.field->displayAttribute == 2 || n.field->inputAttribute == 2;
    const std::vector<int> shown = ControlsOf(n);
    if (n.kind == 4) {  // the parts a date field does not show stay hidden
      for (int p = 0; p < kDateParts; ++p)
        for (int id : {n.captionIds[p], n.firstId + p}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
      for (int id : n.separatorIds) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
    }
    for (int id : shown) {
      ShowWindow(GetDlgItem(dialog, id), hidden ? SW_HIDE : SW_SHOW);
      EnableWindow(GetDlgItem(dialog, id), !hidden && n.field->inputAttribute != 4 && !publicUser);
    }
  }
}

void MidSvAuth_UpdateButtons(HWND dialog, const MidSvAuthContext& c) {
  // With no server and no fields, public login is the sole choice left, so its tick cannot be
  // changed.
  EnableWindow(GetDlgItem(dialog, kMidSvPublicUser), !(c.nodes.empty() && c.noServer));
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
  const DeviceDescription* desc = GetDeviceDescription();
  const bool verify = desc && desc->AuthenticationVerify;
  ShowWindow(GetDlgItem(dialog, kMidSvVerify), verify ? SW_SHOW : SW_HIDE);
  // Verifying needs a device record whose check and capabilities are already cached. It also needs
  // something to verify: a user authentication kind or account track.
  const bool cached = c.record && c.record->checkCached && c.record->capabilityCached;
  const bool accountTrack =
      !IsDevOptionSet(c.option, GetDeviceOptionTable(), "DevAccountTrack", "DevAccountTrack_Dis");
  EnableWindow(GetDlgItem(dialog, kMidSvVerify),
               verify && cached && (GetDeviceAuthKind(c.option) != 0 || accountTrack));
}

// The caption, buttons and date captions from the display strings; before
// the layout, which measures the date captions.
void ApplyDisplayTexts(HWND dialog, const MidSvAuthContext& c) {
  SetDispText(dialog, "Dlg_InterimAuthenticSetting");
  SetDispText(GetDlgItem(dialog, kMidSvPublicUser), "InterimPublicUser");
  SetDispText(GetDlgItem(dialog, kMidSvVerify), "InterimVerify");
  SetDispText(GetDlgItem(dialog, IDOK), "InterimAuthentic_OK");
  SetDispText(GetDlgItem(dialog, IDCANCEL), "InterimAuthentic_Cancel");
  for (const MidSvFieldNode& n : c.nodes) {
    if (n.kind != 4) continue;
    for (int p = 0; p < kDateParts; ++p) SetDateCaption(GetDlgItem(dialog, n.captionIds[p]), kCaptionYear + p);
    for (int i = 0; i < 2; ++i) SetDateCaption(GetDlgItem(dialog, n.separatorIds[i]), kCaptionSlash);
    SetDateCaption(GetDlgItem(dialog, n.separatorIds[2]), kCaptionColon);
  }
}

// The user type and every field's entry from the working record.
void MidSvAuth_FillControls(HWND dialog, MidSvAuthContext& c) {
  // A user type other than public leaves the box unticked, and storing then turns it into
  // kUserRecorded.
  CheckDlgButton(dialog, kMidSvPublicUser, c.oem->nUserType == oemval::kUserPublic ? BST_CHECKED : BST_UNCHECKED);
  for (const MidSvFieldNode& n : c.nodes) FillField(dialog, c, n);
}

// The order matters. Filling resizes the combo boxes around the places the layout gave them, and
// showing the fields reads the public tick that filling has just set.
void MidSvAuth_OnInitDialog(HWND dialog, MidSvAuthContext* c) {
  ShowWindow(dialog, SW_HIDE);
  HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  ApplyDisplayTexts(dialog, *c);
  Layout(dialog, *c);
  MidSvAuth_FillControls(dialog, *c);
  MidSvAuth_ShowFieldControls(dialog, *c);
  MidSvAuth_UpdateButtons(dialog, *c);
  SetCursor(old);
  ShowWindow(dialog, SW_SHOW);
}

// ---- checks and storing ---------------------------------------------------------------------------

bool MidSvAuth_ShowInputError(HWND dialog, const MidSvFieldNode& n, int focus) {
  // The focus is set before the box opens, so it returns to the faulty control when the box
  // closes. The result is false so that callers can end a check with `pass || ...`.
  SetFocus(GetDlgItem(dialog, focus));
  WCHAR text[512] = {}, title[256] = {};
  GetPoolString(kInputErrorSlot, text, 512);
  GetPoolString(kInputErrorTitleSlot, title, 256);
  const std::u16string message = std::u16string(text) + u"\n[" + n.label + u"]";
  ShowMessageBox(dialog, message.c_str(), title, MB_OK | MB_ICONWARNING);
  return false;
}

bool CheckField(HWND dialog, const MidSvFieldNode& n, bool optionalDatesOnly) {
  const MiddleServerField& f = *n.field;
  // The user cannot change such a field, so an error in it could not be corrected and would block
  // the dialog.
  if (f.displayAttribute == 2 || f.inputAttribute == 2 || f.inputAttribute == 4) return true;
  const BYTE* d = n.descriptor;
  const bool required = f.inputAttribute == 3;
  switch (n.kind) {
    case 1: case 9: case 10: {
      if (optionalDatesOnly || !n.firstId) return true;
      std::u16string text = ItemText(dialog, n.firstId, kStoredTextUnits);
      // Text fields of kind 1 keep their character class and minimum length at other descriptor
      // offsets than kinds 9 and 10.
      const BYTE charClass = n.kind == 1 ? d[257] : d[305], minLength = n.kind == 1 ? d[258] : d[306];
      // An optional text left empty passes before the minimum length is looked at.
      const bool pass = (text.empty() && !required) || MidSvAuth_TextPasses(text, charClass, minLength);
      SecureZero(text.data(), text.size() * sizeof(char16_t));
      return pass || MidSvAuth_ShowInputError(dialog, n, n.firstId);
    }
    case 2: {
      if (optionalDatesOnly || !n.firstId) return true;
      // One unit more than the limit is read, so a stored text that is too long reaches the rule
      // as 12 units and is not cut to a valid 11.
      std::u16string text = ItemText(dialog, n.firstId, kNumberLimit + 1);
      bool pass = text.empty() ? f.inputAttribute != 1 && !required : MidSvAuth_MeetsRule(text, MidSvAuth_NumberRule());
      LONG minimum = 0, maximum = 0;
      // The descriptor is a plain byte array, so the limits are copied out instead of read through
      // a LONG pointer that might be misaligned.
      std::memcpy(&minimum, d + 8, 4);
      std::memcpy(&maximum, d + 12, 4);
      // The range applies just when the minimum is below the maximum. With both 0 the number has
      // no range of its own and the general number rule alone decides.
      if (pass && !text.empty() && minimum < maximum)
        pass = MidSvAuth_MeetsRule(text, MidSvRule{1, kNumberLimit, minimum, maximum});
      SecureZero(text.data(), text.size() * sizeof(char16_t));
      return pass || MidSvAuth_ShowInputError(dialog, n, n.firstId);
    }
    case 4: {
      const BYTE parts = DateParts(n);
      if (required || f.inputAttribute == 1) {
        // Sends each date to one of the two passes. An optional date has `false != true` in the
        // first pass and is skipped; a required one has `true != false` in the second.
        if (optionalDatesOnly != (f.inputAttribute == 1)) return true;
        for (int p = kYear; p <= kMinute; ++p) {
          if (!DatePartShown(parts, p)) continue;
          const std::u16string text = ItemText(dialog, n.firstId + p, 8);
          if (text.empty() && !required) continue;
          if (!MidSvAuth_MeetsRule(text, MidSvAuth_DateRule(p))) return MidSvAuth_ShowInputError(dialog, n, n.firstId + p);
        }
      }
      // Row 0 is the zone list's "not chosen" row and -1 means no selection, so a required zone
      // needs row 1 or higher.
      if (!optionalDatesOnly && required && DatePartShown(parts, kZone) &&
          SendDlgItemMessageW(dialog, n.firstId + kZone, CB_GETCURSEL, 0, 0) <= 0)
        return MidSvAuth_ShowInputError(dialog, n, n.firstId + kZone);
      return true;
    }
    case 6: {
      if (optionalDatesOnly || !required) return true;
      const LRESULT at = SendDlgItemMessageW(dialog, n.firstId, CB_GETCURSEL, 0, 0);
      // The blank row carries -1, so it fails in the same way as no selection.
      const LRESULT option = at < 0 ? -1 : SendDlgItemMessageW(dialog, n.firstId, CB_GETITEMDATA, WPARAM(at), 0);
      return (at >= 0 && option >= 0) || MidSvAuth_ShowInputError(dialog, n, n.firstId);
    }
  }
  return true;
}

// The entry checks, then the checks of the optional date parts.
bool FieldsPass(HWND dialog, const MidSvAuthContext& c) {
  // All other errors are reported before one in an optional date. If such a date stands first and
  // a required name second, and both are wrong, the user is told of the name first.
  for (bool optionalDates : {false, true})
    for (const MidSvFieldNode& n : c.nodes)
      if (!CheckField(dialog, n, optionalDates)) return false;
  return true;
}

// Writes the controls into the working record without checking them, so callers run FieldsPass
// first. For a public user the fields are stored unchecked.
void MidSvAuth_ReadControls(HWND dialog, MidSvAuthContext& c) {
  InterimUIRecord& r = *c.working;
  std::memcpy(r.reserved, &c.renewal, 4);
  // The whole name is cleared first, so the copy of at most 31 bytes stays terminated and no tail
  // of a longer old name remains.
  std::memset(r.settingName, 0, sizeof r.settingName);
  std::memcpy(r.settingName, c.setting->name, strnlen(c.setting->name, 31));
  std::memcpy(r.screenId, c.setting->trailer, sizeof r.screenId);
  c.oem->nUserType = PublicChecked(dialog) ? oemval::kUserPublic : oemval::kUserRecorded;
  const int count = int(std::min<size_t>(c.nodes.size(), kInterimControls));
  for (int i = 0; i < count; ++i) {
    const MidSvFieldNode& n = c.nodes[size_t(i)];
    InterimUIItem& item = r.controls[i];
    // The saved copy's item of this field, for what the dialog does not show.
    const InterimUIItem* before = InterimUI_FindItem(c.savedRecord, n);
    const BYTE chosenBefore = before ? before->value.selection.chosen : 0;
    // Wipes the old entry completely, so nothing of a longer text or of another kind's layout is
    // left behind the new value.
    SecureZero(&item, sizeof item);
    std::memcpy(item.id, n.field->fieldId, sizeof item.id);
    item.type = n.kind;
    switch (n.kind) {
      case 1: case 9: case 10: {
        if (!n.firstId) break;
        std::u16string typed = ItemText(dialog, n.firstId, kStoredTextUnits);
        std::string text = Utf8(typed);
        item.stringLength = PutSecret(c.printer, item.value.string, kInterimStringSize, text);
        SecureZero(typed.data(), typed.size() * sizeof(char16_t));
        SecureZero(text.data(), text.size());
        break;
      }
      case 2: {
        if (!n.firstId) break;
        std::u16string typed = ItemText(dialog, n.firstId, kNumberLimit);
        std::string text = Utf8(typed);
        item.value.slots[0].length = PutSecret(c.printer, item.value.slots[0].text, kInterimSlotTextSize, text);
        SecureZero(typed.data(), typed.size() * sizeof(char16_t));
        SecureZero(text.data(), text.size());
        break;
      }
      case 3:
        // FillField reads this back as a number, where anything but 0 means the first button.
        item.value.slots[0].length = PutSecret(c.printer, item.value.slots[0].text, kInterimSlotTextSize,
                                               IsDlgButtonChecked(dialog, n.firstId) == BST_CHECKED ? "1" : "0");
        break;
      case 4: {
        item.value.dateFormat = DateParts(n);
        for (int p = kYear; p <= kMinute; ++p) PutDatePart(c.printer, item, p, Utf8(ItemText(dialog, n.firstId + p, 8)));
        std::string hours, minutes;
        // The row index selects the hours and minutes, which are stored as parts 5 and 6.
        // FillField turns the same two texts back into a row.
        MidSvAuth_TimeZoneTexts(int(SendDlgItemMessageW(dialog, n.firstId + kZone, CB_GETCURSEL, 0, 0)), &hours,
                                &minutes);
        PutDatePart(c.printer, item, 5, hours);
        PutDatePart(c.printer, item, 6, minutes);
        break;
      }
      case 5:
        item.stringLength = PutSecret(c.printer, item.value.string, kInterimStringSize,
                                      std::string(reinterpret_cast<const char*>(n.descriptor),
                                                  strnlen(reinterpret_cast<const char*>(n.descriptor), 255)));
        break;
      case 6: {
        const LRESULT at = SendDlgItemMessageW(dialog, n.firstId, CB_GETCURSEL, 0, 0);
        const LRESULT option = at < 0 ? -1 : SendDlgItemMessageW(dialog, n.firstId, CB_GETITEMDATA, WPARAM(at), 0);
        std::string key;
        // The blank row's -1 gives an empty key, which FillField then matches to no option. An
        // index out of range is treated the same way.
        if (option >= 0 && option < OptionCount(n.descriptor))
          key.assign(OptionKey(n.descriptor, int(option)), strnlen(OptionKey(n.descriptor, int(option)), 32));
        item.value.selection.length = PutSecret(c.printer, item.value.selection.id, 33, key);
        // Put back because the item was zeroed above; otherwise the blank row would return the
        // next time the dialog opens.
        item.value.selection.chosen = chosenBefore;
        break;
      }
    }
  }
  r.controlCount = SHORT(count);
}

// Without a sound key file the entries are kept by no one (they are kept
// only enciphered, and the server's field list the dialog shows is read
// from a cache enciphered so): the box names the file instead of the checks
// refusing fields the dialog could not label. True when it was shown.
bool EntriesCannotBeKept(HWND dialog, const MidSvAuthContext& c) {
  // A public login, or a list without fields, has no entries to keep and goes on even when the key
  // file is unsound.
  if (PublicChecked(dialog) || c.nodes.empty() || PasswordKeysFault().empty()) return false;
  TellPasswordNotKept(dialog, u"The login entries", u"log in as the public user");
  return true;
}

void OnVerify(HWND dialog, MidSvAuthContext& c) {
  if (EntriesCannotBeKept(dialog, c)) return;
  if (!PublicChecked(dialog) && !FieldsPass(dialog, c)) return;
  // Bidi_VerifyLogin is not handed the record, so the typed entries are put into the temporary
  // store before the call. What was there is fetched first and written back afterwards, so that
  // verifying and then cancelling does not replace the stored entries.
  auto previous = std::make_unique<InterimUIRecord>();
  const bool hadPrevious = MidSvReg_GetInterimUITmp(c.printer, c.maker, reinterpret_cast<BYTE*>(previous.get()));
  MidSvAuth_ReadControls(dialog, c);
  MidSvReg_SetInterimUITmp(c.printer, c.maker, reinterpret_cast<const BYTE*>(c.working));
  char error[kVerifyErrorUnits] = {};
  const DWORD result = Bidi_VerifyLogin(dialog, c.printer, c.record, c.option, c.oem, error, kVerifyErrorUnits, TRUE);
  if (hadPrevious) MidSvReg_SetInterimUITmp(c.printer, c.maker, reinterpret_cast<const BYTE*>(previous.get()));
  SecureZero(previous.get(), sizeof *previous);
  LPCWSTR text = FindMessageStr(LONG(result), error);
  // A result with no message text ends quietly, without a box.
  if (!text || !text[0]) return;
  LPCWSTR caption = GetMessageStrById(8);
  ShowMessageBox(dialog, text, caption ? caption : u"", MB_OK | MB_ICONINFORMATION);
}

// The dialog's controls: its context is the popup's own record.
MidSvAuthContext& Ctx(const PopupCtx& p) { return *reinterpret_cast<MidSvAuthContext*>(p.param); }

BOOL Init(const PopupCtx& p) {
  MidSvAuth_OnInitDialog(p.dialog, &Ctx(p));
  return TRUE;
}

// Returns false, with nothing stored, when the entries cannot be kept or a check fails. A public
// user skips the checks, but the record is written all the same, with the new user type set in
// OEMDEV.
bool Ok(const PopupCtx& p) {
  const HWND dialog = p.dialog;
  MidSvAuthContext& c = Ctx(p);
  if (EntriesCannotBeKept(dialog, c)) return false;
  if (!PublicChecked(dialog) && !c.nodes.empty() && !FieldsPass(dialog, c)) return false;
  MidSvAuth_ReadControls(dialog, c);
  MidSvReg_SetInterimUITmp(c.printer, c.maker, reinterpret_cast<const BYTE*>(c.working));
  return true;
}

void Cancel(const PopupCtx& p) {
  // OEMDEV is restored even if the user just pressed Verify, since reading the controls for it has
  // already changed the user type. The record is restored for a sheet, whose own copy was edited
  // in place.
  MidSvAuthContext& c = Ctx(p);
  *c.oem = *c.savedOem;
  if (!c.standAlone) *c.working = c.savedRecord;
  EndDialog(p.dialog, IDCANCEL);
}

void OnPublicUser(const PopupCtx& p, int, WORD) {
  MidSvAuth_ShowFieldControls(p.dialog, Ctx(p));
  MidSvAuth_UpdateButtons(p.dialog, Ctx(p));
}

void OnVerifyButton(const PopupCtx& p, int, WORD) { OnVerify(p.dialog, Ctx(p)); }

// The commands of the fields' own controls (their ids are made with the
// template); false for a command that is not theirs.
bool MidSvAuth_OnCommand(HWND dialog, const MidSvAuthContext& c, int id, int code) {
  if (MidSvAuth_KindFromControlId(id) == 3 && code == BN_CLICKED) {
    // The two buttons of a pair have neighbouring ids with the first one even, so clearing the
    // lowest bit finds the pair: for 4000 and 4001 both give 4000. An id scheme that started a
    // pair on an odd number would break this.
    const int first = id & ~1;
    CheckDlgButton(dialog, id, BST_CHECKED);
    CheckDlgButton(dialog, id == first ? first + 1 : first, BST_UNCHECKED);
    return true;
  }
  if (code == EN_CHANGE || code == CBN_SELCHANGE) {
    MidSvAuth_UpdateButtons(dialog, c);
    return true;
  }
  return false;
}

// The fields' commands, and activation: the dialog made hidden shows itself.
BOOL OnMessage(const PopupCtx& p, UINT message, WPARAM wParam, LPARAM, INT_PTR* result) {
  const HWND dialog = p.dialog;
  if (message == WM_ACTIVATE) {
    ShowWindow(dialog, SW_SHOW);
    EnableWindow(dialog, TRUE);
    // FALSE leaves the activation to the default handling as well.
    return FALSE;
  }
  if (message != WM_COMMAND || !MidSvAuth_OnCommand(dialog, Ctx(p), LOWORD(wParam), HIWORD(wParam))) return FALSE;
  *result = TRUE;
  return TRUE;
}

// The empty row ends the table, as no count is passed with it.
const PopupCommand kCommands[] = {
    {kMidSvPublicUser, kAnyCode, OnPublicUser},
    {kMidSvVerify, kAnyCode, OnVerifyButton},
    {},
};

// The template is built for each call; it has no id of its own.
const PopupDef kDef{
    .dialogId = 0,
    .source = PopupSource::Own,
    .modelLibrary = false,
    .windowId = false,
    .init = Init,
    .commands = kCommands,
    .ok = Ok,
    .cancel = Cancel,
    .message = OnMessage,
};

INT_PTR MidSvAuth_ShowDialog(const PROPSHEETPAGEW* sheet, HWND owner, MidSvAuthContext& c) {
  UIWorkArea* work = sheet ? Sheet_GetWorkArea(sheet) : nullptr;
  std::unique_ptr<InterimUIRecord> own;
  if (work) {
    // The dialog edits the sheet's record directly, which is why the copies below must be taken
    // before it opens.
    c.working = reinterpret_cast<InterimUIRecord*>(work->InterimUI);
  } else {
    own.reset(new (std::nothrow) InterimUIRecord{});
    if (!own) return IDCANCEL;
    // Without a sheet the stored entries are loaded here, and a failed load ends the call before a
    // dialog appears. With no server there are no fields to fill, so the empty record will do.
    if (!c.noServer && !MidSvReg_GetInterimUITmp(c.printer, c.maker, reinterpret_cast<BYTE*>(own.get())))
      return IDCANCEL;
    c.working = own.get();
  }
  c.standAlone = work == nullptr;
  c.savedRecord = *c.working;
  c.savedOem = std::make_unique<OEMDEV>(*c.oem);
  // The nodes refer to the setting's fields by pointer, so the setting must stay alive and
  // unchanged until the dialog has closed.
  c.nodes = MidSvAuth_BuildFieldList(*c.setting, c.noServer ? 0 : c.setting->fieldCount);
  const std::vector<BYTE> bytes = MidSvAuth_BuildTemplate(c.nodes);
  INT_PTR result = IDCANCEL;
  // An empty template means it could not be built; the caller then sees the same result as a
  // cancelled dialog.
  if (!bytes.empty())
    result = DialogBoxIndirectParamW(reinterpret_cast<HINSTANCE>(GetDlgResInst()),
                                     reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner, Prc_MidSvAuthProc,
                                     reinterpret_cast<LPARAM>(&c));
  // The dialog is modal, so no callback uses these copies any more. The early returns above come
  // before the copies are made.
  SecureZero(&c.savedRecord, sizeof c.savedRecord);
  SecureZero(c.savedOem.get(), sizeof(OEMDEV));
  if (own) SecureZero(own.get(), sizeof *own);
  return result;
}

}  // namespace

// The context passed when the dialog is created arrives as lParam of WM_INITDIALOG, and the
// callbacks get it back through Ctx.
INT_PTR Prc_MidSvAuthProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

// Returns 1 when the user confirmed and 2 for everything else, including bad arguments and
// failures. A null `sheet` makes the dialog stand-alone.
INT_PTR MidSvAuth_Popup(const PROPSHEETPAGEW* sheet, HWND owner, OEMDEV* oemdev, DevOption* devOption, HANDLE printer,
                        QapiComRecord* record) {
  if (!oemdev || !devOption) return 2;
  MidSvAuthContext c;
  c.printer = printer;
  c.oem = oemdev;
  c.option = devOption;
  c.record = record;
  GetCompanyName(c.maker, 64);
  // Kept here because the no-server path below changes the type before the dialog makes its own
  // backup.
  const BYTE userType = oemdev->nUserType;
  std::unique_ptr<MiddleServerSetting> setting(new (std::nothrow) MiddleServerSetting{});
  if (!setting) return 2;
  c.setting = setting.get();
  DWORD renewal = 0;
  if (ControlInfo_Load(printer, c.maker, setting.get(), &c.renewal) &&
      MidSvReg_GetRenewalFlag(printer, &renewal)) {
    DWORD count = 0;
    UIWorkArea* work = sheet ? Sheet_GetWorkArea(sheet) : nullptr;
    // The sheet's record is reloaded just when its count differs from the stored one, so entries
    // saved elsewhere show up. With equal counts the sheet's unsaved edits are kept.
    if (work && MidSvReg_GetUpdateCount(printer, c.maker, &count) && work->nInterimUpdateCount != count) {
      work->nInterimUpdateCount = count;
      MidSvReg_GetInterimUI(printer, c.maker, work->InterimUI);
    }
  } else {
    PoolMessageBox(owner, kNoServerTitleSlot, kNoServerSlot, 0, MB_OK | MB_ICONWARNING, 0, 0);
    // The dialog still opens, with no fields and public login as its sole choice. The zero count
    // below also lets this case pass the limit check.
    oemdev->nUserType = oemval::kUserPublic;
    c.noServer = true;
    setting->fieldCount = 0;
  }
  // A list the dialog has no room for (or a damaged count) is refused, and
  // the user told which list: a login with fields left out would be refused
  // by the server anyway.
  if (setting->fieldCount < 0 || setting->fieldCount > kMidSvFieldLimit) {
    const std::u16string name = MidSvAuth_DeviceText(setting->name, sizeof setting->name - 1);
    const std::u16string count = Wide(std::to_string(setting->fieldCount));
    PoolMessageBoxText(owner, kNoServerTitleSlot, kTooManyFieldsSlot, 0, MB_OK | MB_ICONWARNING,
                       name.empty() ? u"(without a name)" : name.c_str(), count.c_str());
    return 2;
  }
  if (MidSvAuth_ShowDialog(sheet, owner, c) == IDOK) return 1;
  // Cancel restores the OEMDEV copy made after the switch to public, so it cannot bring back the
  // original type; that is done here. After OK the public type stays.
  if (c.noServer) oemdev->nUserType = userType;
  return 2;
}

// The exported entry, for callers without a property sheet. Exceptions such as a failed allocation
// are caught here and turned into a result, since they must not leave through the export.
INT_PTR Popup_MiddleServerAuthenticDlg(vlmdrvxu::AuthPopupRequest* request) try {
  // `printer` points to a handle and is dereferenced below, so it is tested with the others.
  // `record` may be null, which leaves Verify disabled.
  if (!request || !request->oemdev || !request->devOption || !request->printer) return 2;
  return MidSvAuth_Popup(nullptr, GetActiveWindow(), request->oemdev, request->devOption, *request->printer,
                         request->record);
} catch (...) {
  return ExportFailure(INT_PTR{-1});
}
