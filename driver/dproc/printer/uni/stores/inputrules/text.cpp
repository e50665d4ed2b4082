// The text operations of the input rules and the dialog operations built on them.
#include <vlmplat/windows.h>

#include <cstring>

#include "dialog_ids.h"
#include "stores/inputrules/inputrules.h"
#include "stores/inputrules/window_host.h"
#include "uikit/msgbox/msgbox.h"
#include "model/device_description.h"
#include "model/paper_ranges.h"
#include "state/state.h"

namespace {

// A character of the text: one UTF-16 unit, or a surrogate pair.
int CharUnits(const std::u16string& text, size_t i) {
  WCHAR c = text[i];
  // Only a high surrogate followed by a low one makes a pair. A lone surrogate, also at the end of
  // the text, counts as one unit, so the loops that advance by this result always move on and stay
  // inside the text.
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) return 2;
  return 1;
}

// The ANSI form of one character; its length in bytes (1 or 2).
int AnsiForm(const WCHAR* c, int units, BYTE (&out)[4]) {
  char buffer[8] = {};
  int n = WideCharToMultiByte(CP_ACP, 0, c, units, buffer, sizeof buffer, nullptr, nullptr);
  // A failed conversion counts as one byte, a question mark, so each character still has a class
  // and a length. Only out[0] and out[1] are filled, and the zeroed buffer makes out[1] 0 for a
  // one-byte form.
  if (n <= 0) n = 1, buffer[0] = '?';
  if (n > 2) n = 2;
  out[0] = static_cast<BYTE>(buffer[0]);
  out[1] = static_cast<BYTE>(buffer[1]);
  return n;
}

// The size follows from the unit's range alone: U+0041 takes 1 byte, U+00E9 takes 2, U+20AC takes
// 3 and a surrogate pair takes 4.
int Utf8Length(const WCHAR* c, int units) {
  if (units == 2) return 4;
  return c[0] < 0x80 ? 1 : c[0] < 0x800 ? 2 : 3;
}

// Sorts the character into one of four classes by its ANSI form and asks that class's list: 0
// letters A to Z in either case, 1 digits, 2 other single-byte characters, 3 double-byte
// characters. The class of a character outside ASCII therefore depends on the system's ANSI code
// page.
bool Removed(const FieldRule& rule, const WCHAR* c, int units) {
  BYTE ansi[4];
  int n = AnsiForm(c, units, ansi);
  int cls;
  if (n == 2)
    cls = 3;
  else if ((ansi[0] >= 'A' && ansi[0] <= 'Z') || (ansi[0] >= 'a' && ansi[0] <= 'z'))
    cls = 0;
  else if (ansi[0] >= '0' && ansi[0] <= '9')
    cls = 1;
  else
    cls = 2;
  const FieldCharList& list = rule.lists[cls];
  // A class whose list has neither mode keeps all its characters.
  if (list.mode != FIELD_LIST_ALLOW && list.mode != FIELD_LIST_REFUSE) return false;
  bool inList = false;
  if (cls == 2) {
    // This class compares the UTF-16 unit itself, since different characters may share one ANSI
    // byte. A surrogate pair never matches here.
    for (DWORD i = 0; i < list.count && !inList; ++i) inList = units == 1 && list.units[i] == c[0];
  } else if (cls == 3) {
    // The list holds lead and trail bytes in turn and count is in bytes, so the index moves by two
    // and an odd last byte is ignored.
    for (DWORD i = 0; i + 1 < list.count && !inList; i += 2) inList = list.bytes[i] == ansi[0] && list.bytes[i + 1] == ansi[1];
  } else {
    for (DWORD i = 0; i < list.count && !inList; ++i) inList = list.bytes[i] == ansi[0];
  }
  // An empty list in allow mode removes every character of its class; an empty list in refuse mode
  // removes none.
  return list.mode == FIELD_LIST_ALLOW ? !inList : inList;
}

// The caller's limit can only tighten the rule: with maxLength 32, a longest of 20 gives 20, while
// 40, 0 or a negative value gives 32.
LONG LengthLimit(const FieldRule& rule, LONG longest) {
  return longest > 0 && longest < rule.maxLength ? longest : rule.maxLength;
}

// An empty text is no number, and a sign or a decimal point fails too: "125" passes, "12.5" does
// not.
bool AllDigits(const std::u16string& text) {
  if (text.empty()) return false;
  for (WCHAR c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// The table of calls through which the dialog operations reach their controls, shared by all
// dialogs. It is not owned: a host set through SetFieldDialogHost must live as long as it is in
// use.
const FieldDialogHost* g_host = WindowFieldDialogHost();

std::u16string PoolText(LONG number) {
  WCHAR text[MESSAGE_POOL_SLOT_UNITS];
  GetPoolString(number, text, MESSAGE_POOL_SLOT_UNITS);
  return text;
}

std::u16string Substitute(const std::u16string& templ, const std::u16string& a, const std::u16string& b) {
  WCHAR out[2048];
  LPCWSTR texts[2] = {a.c_str(), b.c_str()};
  VlmSubstituteW(out, 2048, templ.c_str(), texts, 2);
  return out;
}

std::u16string Number(LONG v) {
  WCHAR out[16];
  VlmFormatW(out, 16, u"%d", static_cast<int>(v));
  return out;
}

// The bound text of the range message in the shown unit.
std::u16string MessageBound(LONG bound, int storageUnit, int shownUnit, FieldRounding rounding) {
  if (bound == FIELD_NO_BOUND) return u"";
  LONG v = ConvertUnit(bound, storageUnit, shownUnit, rounding);
  WCHAR out[48];
  switch (shownUnit) {
    case FIELD_UNIT_MM: {
      // The bound is converted a second time, to tenths, because whole millimetres may hide a
      // fraction. A bound of 100.5 mm rounded up reads "101(100.5)", the usable value first and
      // the exact one in brackets; 100.0 mm reads just "100".
      LONG tenths = ConvertUnit(bound, storageUnit, FIELD_UNIT_MM10, rounding);
      if (tenths % 10 == 0) return Number(tenths / 10);
      VlmFormatW(out, 48, u"%d(%d.%d)", static_cast<int>(v), static_cast<int>(tenths / 10),
                 static_cast<int>((tenths < 0 ? -tenths : tenths) % 10));
      return out;
    }
    case FIELD_UNIT_MM10: VlmFormatW(out, 48, u"%d.%d", static_cast<int>(v / 10), static_cast<int>((v < 0 ? -v : v) % 10)); return out;
    case FIELD_UNIT_INCH100: VlmFormatW(out, 48, u"%d.%02d", static_cast<int>(v / 100), static_cast<int>((v < 0 ? -v : v) % 100)); return out;
    case FIELD_UNIT_INCH1000: VlmFormatW(out, 48, u"%d.%03d", static_cast<int>(v / 1000), static_cast<int>((v < 0 ? -v : v) % 1000)); return out;
    default: return Number(v);
  }
}

// The label text of a bound in the shown unit.
std::u16string LabelBound(LONG v, int shownUnit) {
  if (v == FIELD_NO_BOUND) return u"";
  WCHAR out[48];
  // The sign is written apart from the digits because the division drops it for small values: -5
  // in tenths has the whole part 0 and must still read "-0.5".
  LONG a = v < 0 ? -v : v;
  const char16_t* sign = v < 0 ? u"-" : u"";
  switch (shownUnit) {
    case FIELD_UNIT_MM10: VlmFormatW(out, 48, u"%s%d.%01d", sign, static_cast<int>(a / 10), static_cast<int>(a % 10)); return out;
    case FIELD_UNIT_INCH100: VlmFormatW(out, 48, u"%s%d.%02d", sign, static_cast<int>(a / 100), static_cast<int>(a % 100)); return out;
    case FIELD_UNIT_INCH1000: VlmFormatW(out, 48, u"%s%d.%03d", sign, static_cast<int>(a / 1000), static_cast<int>(a % 1000)); return out;
    default: return Number(v);
  }
}

// The maximum of the rule; for the custom length, what the sheet's installed options allow.
LONG RuleMaximum(const FieldRule& rule, LONG controlId, LPVOID page) {
  // The installed options matter for the custom length only. Without a host that can read them, or
  // without a device description, the rule's own maximum holds.
  if (controlId != ctl::kCustomLength || !g_host || !g_host->sheetDevOption) return rule.maximum;
  const DeviceDescription* desc = GetDeviceDescription();
  if (!desc) return rule.maximum;
  return GetUserPaperSizeRange(g_host->sheetDevOption(page), GetDeviceOptionTable(), desc, nullptr, nullptr);
}

void ShowMessage(HWND dialog, LONG controlId, LONG caption, LONG text, const std::u16string& line) {
  std::u16string body = PoolText(text);
  if (!body.empty() && !line.empty()) body += u"\r\n";
  body += line;
  g_host->warningBox(dialog, body, PoolText(caption));
  // The focus moves after the box has closed, so the user lands in the field to be corrected.
  g_host->setFocus(dialog, controlId);
}

void ShowFieldRangeMessage(HWND dialog, LONG controlId, const FieldRule& rule, LONG maximum, int storageUnit, int shownUnit) {
  bool inch = shownUnit == FIELD_UNIT_INCH100 || shownUnit == FIELD_UNIT_INCH1000;
  // The minimum is rounded up and the maximum down, as in FieldBounds, so the message names the
  // same limits the check applies.
  std::u16string line = Substitute(PoolText(inch ? rule.rangeLineInch : rule.rangeLineMm),
                                   MessageBound(rule.minimum, storageUnit, shownUnit, FieldRounding::Up),
                                   MessageBound(maximum, storageUnit, shownUnit, FieldRounding::Down));
  ShowMessage(dialog, controlId, rule.rangeCaption, rule.rangeText, line);
}

// "%d" of the description's length line, with the two limits.
std::u16string LengthLine(const FieldRule& rule, LONG limit) {
  std::u16string templ = PoolText(rule.lengthLine), out;
  LONG values[2] = {rule.minLength, limit};
  int next = 0;
  for (size_t i = 0; i < templ.size(); ++i) {
    // The first "%d" takes the minimum length and the second the limit; a further one stays in the
    // text as it is.
    if (templ[i] == u'%' && i + 1 < templ.size() && templ[i + 1] == u'd' && next < 2) {
      out += Number(values[next++]);
      ++i;
    } else {
      out += templ[i];
    }
  }
  return out;
}

std::u16string ReadText(HWND dialog, LONG controlId) {
  std::u16string text = g_host->getText(dialog, controlId);
  if (text.size() > 1023) text.resize(1023);
  return text;
}

}  // namespace

// Rewrites the text in place without the characters its rule removes and returns how many went. A
// surrogate pair counts as one character, so the result can be smaller than the loss in units.
// Callers that only want to test a text pass a copy.
int ApplyCharacterLists(const FieldRule& rule, std::u16string& text) {
  std::u16string kept;
  int removed = 0;
  for (size_t i = 0; i < text.size();) {
    int units = CharUnits(text, i);
    if (Removed(rule, text.data() + i, units))
      ++removed;
    else
      kept.append(text, i, units);
    i += units;
  }
  text.swap(kept);
  return removed;
}

// Counts in the unit the rule names: UTF-16 units, UTF-8 bytes, or ANSI bytes for every other
// kind. Callers check the kind first, since a rule without a length would be measured as ANSI.
LONG MeasureFieldText(const FieldRule& rule, const std::u16string& text) {
  if (rule.lengthKind == FIELD_LENGTH_UTF16) return static_cast<LONG>(text.size());
  LONG n = 0;
  for (size_t i = 0; i < text.size();) {
    int units = CharUnits(text, i);
    BYTE ansi[4];
    n += rule.lengthKind == FIELD_LENGTH_UTF8 ? Utf8Length(text.data() + i, units) : AnsiForm(text.data() + i, units, ansi);
    i += units;
  }
  return n;
}

void CutToLengthRule(const FieldRule& rule, std::u16string& text, LONG longest) {
  // Relies on the measured kinds lying together from FIELD_LENGTH_UTF16 to FIELD_LENGTH_UTF8; a
  // rule of another kind leaves the text whole.
  if (rule.lengthKind < FIELD_LENGTH_UTF16 || rule.lengthKind > FIELD_LENGTH_UTF8) return;
  LONG limit = LengthLimit(rule, longest);
  if (limit < 0) limit = 0;
  LONG used = 0;
  size_t i = 0;
  while (i < text.size()) {
    int units = CharUnits(text, i);
    BYTE ansi[4];
    LONG size = rule.lengthKind == FIELD_LENGTH_UTF16 ? units
                : rule.lengthKind == FIELD_LENGTH_UTF8 ? Utf8Length(text.data() + i, units)
                                                       : AnsiForm(text.data() + i, units, ansi);
    // Stops before the first character that does not fit, so none is split. With a UTF-8 limit of
    // 5, "a" and two euro signs come to 1, 4 and 7 bytes, and the text ends after the first euro
    // sign.
    if (used + size > limit) break;
    used += size;
    i += units;
  }
  text.resize(i);
}

// Rounds inwards, so a value within the shown bounds is also within the stored ones. The maximum
// is a parameter because RuleMaximum may replace the rule's own. A missing bound is passed on
// unconverted, as it is a marker and not a measure.
void FieldBounds(const FieldRule& rule, LONG maximum, int storageUnit, int shownUnit, LONG* lower, LONG* upper) {
  *lower = rule.minimum == FIELD_NO_BOUND ? FIELD_NO_BOUND : ConvertUnit(rule.minimum, storageUnit, shownUnit, FieldRounding::Up);
  *upper = maximum == FIELD_NO_BOUND ? FIELD_NO_BOUND : ConvertUnit(maximum, storageUnit, shownUnit, FieldRounding::Down);
}

// Also gives the length of the longer bound text, which SetFieldRangeText uses as the typing
// limit. In tenths of a millimetre, 900 and 2970 give "mm [90.0...297.0]" and a limit of 5.
std::u16string FieldRangeLabel(LONG lower, LONG upper, int, int shownUnit, int* limit) {
  const char16_t* word = shownUnit == FIELD_UNIT_MM || shownUnit == FIELD_UNIT_MM10 ? u"mm "
                         : shownUnit == FIELD_UNIT_INCH100 || shownUnit == FIELD_UNIT_INCH1000 ? u"inch "
                                                                                               : u"";
  std::u16string a = LabelBound(lower, shownUnit), b = LabelBound(upper, shownUnit);
  if (limit) *limit = static_cast<int>(a.size() > b.size() ? a.size() : b.size());
  return std::u16string(word) + u"[" + a + u"..." + b + u"]";
}

// Checks a text without a dialog and changes nothing. An unknown name or a rule that is switched
// off accepts every text, and a null text is checked as an empty one.
BOOL ValidateFieldTextByName(LPCSTR name, LPCWSTR text, LONG longest) {
  const FieldRule* rule = FindFieldRuleByName(name);
  if (!rule || rule->checkMode == FIELD_CHECK_OFF) return TRUE;
  std::u16string value = text ? text : u"";
  if (value.size() > 1023) value.resize(1023);
  std::u16string probe = value;
  if (ApplyCharacterLists(*rule, probe) > 0) return FALSE;
  if (rule->lengthKind == FIELD_LENGTH_UTF16 || rule->lengthKind == FIELD_LENGTH_ANSI) {
    LONG n = MeasureFieldText(*rule, value);
    if (n > LengthLimit(*rule, longest)) return FALSE;
    if (rule->minLength > 0 && n < rule->minLength) return FALSE;
  }
  return TRUE;
}

// Null brings back the host over the window system.
void SetFieldDialogHost(const FieldDialogHost* host) { g_host = host ? host : WindowFieldDialogHost(); }

void LimitEditText(HWND dialog, LPVOID, LONG controlId, LONG defaultLimit) {
  if (!g_host) return;
  const FieldRule* rule = FindFieldRule(controlId);
  if (rule) {
    // A rule without a length kind leaves the control's limit alone; defaultLimit serves only
    // controls that have no rule. The control does not count bytes, so for rules that do,
    // CorrectFieldText makes the exact cut.
    if (rule->lengthKind != FIELD_LENGTH_NONE) g_host->limitText(dialog, controlId, rule->maxLength);
  } else if (defaultLimit > 0) {
    g_host->limitText(dialog, controlId, defaultLimit);
  }
}

void SetFieldRangeText(HWND dialog, LPVOID page, LONG controlId, LONG upDownId, LONG labelId, int storageUnit,
                       int shownUnit) {
  const FieldRule* rule = FindFieldRule(controlId);
  if (!g_host || !rule) return;
  LONG lower, upper;
  FieldBounds(*rule, RuleMaximum(*rule, controlId, page), storageUnit, shownUnit, &lower, &upper);
  int limit = 0;
  std::u16string label = FieldRangeLabel(lower, upper, storageUnit, shownUnit, &limit);
  g_host->limitText(dialog, controlId, limit);
  // The host takes the maximum before the minimum.
  g_host->setUpDownRange(dialog, upDownId, upper, lower);
  g_host->setText(dialog, labelId, label);
}

// Mends the text while the user types, for rules in typing mode only, and returns 1 in every case.
// Characters are removed before the length is cut, so that refused ones do not use up the room of
// those that stay.
LONG CorrectFieldText(HWND dialog, LPVOID, LONG controlId, BOOL, int, int, LONG longest) {
  const FieldRule* rule = FindFieldRule(controlId);
  if (!g_host || !rule || rule->checkMode != FIELD_CHECK_TYPING) return 1;
  std::u16string text = ReadText(dialog, controlId);
  int removed = ApplyCharacterLists(*rule, text);
  if (removed > 0) {
    DWORD start = 0, end = 0;
    g_host->getSelection(dialog, controlId, &start, &end);
    g_host->setText(dialog, controlId, text);
    // The caret moves back by the number of removed characters and stops at 0: with the caret at 5
    // and one character removed, it goes to 4.
    DWORD caret = start > static_cast<DWORD>(removed) ? start - removed : 0;
    g_host->setSelection(dialog, controlId, caret, caret);
  }
  std::u16string cut = text;
  CutToLengthRule(*rule, cut, longest);
  // The cut only shortens, so comparing sizes is enough to see a change. The control is left alone
  // otherwise, since setting its text would disturb the caret.
  if (cut.size() != text.size()) {
    DWORD start = 0, end = 0;
    g_host->getSelection(dialog, controlId, &start, &end);
    g_host->setText(dialog, controlId, cut);
    // A new text puts the caret first: typing goes on where it stopped.
    const DWORD caret = start < cut.size() ? start : DWORD(cut.size());
    g_host->setSelection(dialog, controlId, caret, caret);
  }
  return 1;
}

// Returns 0 when the text is refused, after the message was shown and the focus set back, and 1
// when the dialog may go on. Range mode refuses a bad value; the other active modes quietly
// replace a number out of range with the nearest bound.
LONG ValidateFieldText(HWND dialog, LPVOID page, LONG controlId, BOOL numeric, int storageUnit, int shownUnit,
                       LONG longest) {
  const FieldRule* rule = FindFieldRule(controlId);
  if (!g_host || !rule || rule->checkMode == FIELD_CHECK_OFF) return 1;
  std::u16string text = ReadText(dialog, controlId);
  LONG maximum = RuleMaximum(*rule, controlId, page);

  bool measured = rule->lengthKind >= FIELD_LENGTH_UTF16 && rule->lengthKind <= FIELD_LENGTH_UTF8;
  // The length is checked only for fields that are not numeric and lack at least one bound. A
  // maxLength of 0 switches the minimum length off.
  if (rule->lengthCheck == FIELD_LENGTH_CHECK && measured && !numeric &&
      (rule->minimum == FIELD_NO_BOUND || rule->maximum == FIELD_NO_BOUND)) {
    LONG n = MeasureFieldText(*rule, text), limit = LengthLimit(*rule, longest);
    if ((rule->maxLength != 0 && n < rule->minLength) || n > limit) {
      ShowMessage(dialog, controlId, rule->lengthCaption, rule->lengthText, LengthLine(*rule, limit));
      return 0;
    }
  }

  LONG lower, upper;
  FieldBounds(*rule, maximum, storageUnit, shownUnit, &lower, &upper);
  // A copy is tested, so the control keeps what the user typed when the text is refused.
  std::u16string probe = text;
  bool removes = ApplyCharacterLists(*rule, probe) > 0;
  // A text of digits alone is held to the bounds even if the caller did not call the field
  // numeric.
  bool numericText = numeric || AllDigits(text);
  if (rule->checkMode == FIELD_CHECK_RANGE) {
    bool refused = removes;
    if (!refused && !text.empty() && numericText) {
      // The value and both bounds are in the shown unit here. With bounds of 900 and 2970, 899 is
      // refused while 900 and 2970 pass.
      LONG v = ParseFieldText(text.c_str(), shownUnit);
      refused = (lower != FIELD_NO_BOUND && v < lower) || (upper != FIELD_NO_BOUND && v > upper);
    }
    // An empty text has no value to compare, so only a minimum length can refuse it.
    if (!refused && text.empty() && rule->minLength > 0) refused = true;
    if (refused) {
      ShowFieldRangeMessage(dialog, controlId, *rule, maximum, storageUnit, shownUnit);
      return 0;
    }
    // In this mode a text that is merely too long is shortened and accepted.
    std::u16string cut = text;
    CutToLengthRule(*rule, cut, longest);
    if (cut.size() != text.size()) g_host->setText(dialog, controlId, cut);
    return 1;
  }

  // Only a plain number can be moved to a bound; anything else is accepted as it stands.
  if (removes || !numericText) return 1;
  LONG v = ParseFieldText(text.c_str(), shownUnit);
  std::u16string replacement;
  if (lower != FIELD_NO_BOUND && v < lower)
    replacement = FormatFieldValue(rule->minimum, storageUnit, shownUnit);
  else if (upper != FIELD_NO_BOUND && v > upper)
    replacement = FormatFieldValue(maximum, storageUnit, shownUnit);
  // Empty means the value was in range. The selection is read before the text is set, because
  // setting it resets the selection.
  if (!replacement.empty()) {
    DWORD start = 0, end = 0;
    g_host->getSelection(dialog, controlId, &start, &end);
    g_host->setText(dialog, controlId, replacement);
    g_host->setSelection(dialog, controlId, start, end);
  }
  return 1;
}
