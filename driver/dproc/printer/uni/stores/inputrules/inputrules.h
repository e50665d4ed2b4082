// Input rules of the edit controls: how long a text may be and in which
// measure, which characters are allowed or refused, the numeric range and its
// unit, and the messages that explain a violation. One rule per known control
// id, loaded from the model description at start-up.
#pragma once

#include <vlmplat/windows.h>

#include <string>

struct DataFile;
struct DeviceDescription;
struct DevOption;

// lengthKind
#define FIELD_LENGTH_UTF16 101
#define FIELD_LENGTH_ANSI 102
#define FIELD_LENGTH_UTF8 103
#define FIELD_LENGTH_NONE 104
// character list modes
#define FIELD_LIST_ALLOW 107
#define FIELD_LIST_REFUSE 108
// checkMode
#define FIELD_CHECK_TYPING 112
#define FIELD_CHECK_RANGE 113
#define FIELD_CHECK_OFF 115
// lengthCheck
#define FIELD_LENGTH_CHECK 114
// minimum / maximum: no bound
#define FIELD_NO_BOUND static_cast<LONG>(0x80000000u)

// Units of numeric fields.
#define FIELD_UNIT_MM 1
#define FIELD_UNIT_MM10 2
#define FIELD_UNIT_INCH100 3
#define FIELD_UNIT_INCH1000 4

// One character list: letters (0), digits (1), symbols (2, UTF-16 units),
// double-byte characters (3, lead and trail byte pairs).
struct FieldCharList {
  DWORD mode;
  DWORD count;    // bytes for lists 0, 1, 3; UTF-16 units for list 2
  BYTE* bytes;    // lists 0, 1, 3
  WCHAR* units;   // list 2
};

struct FieldRule {
  LONG rangeSets[2][3];  // carried
  LONG lengthKind, minLength, maxLength;
  LONG minimum, maximum, defaultValue;
  FieldCharList lists[4];
  LONG checkMode, rangeCaption, rangeText, rangeLineMm, rangeLineInch;
  LONG lengthCheck, lengthCaption, lengthText, lengthLine, reserved;
};

// The built-in table: entry name and control id per row.
struct FieldRuleRow {
  const char* name;
  LONG controlId;
};
extern const FieldRuleRow kFieldRuleRows[38];

// Loads every row's rule (a missing or broken entry leaves the row without
// one); rules loaded before are freed first.
void LoadFieldRules(DataFile* file, DeviceDescription* desc);
void FreeFieldRules();
const FieldRule* FindFieldRule(LONG controlId);
// The rule of the first row whose name is `name`, ignoring case over the
// whole name; null when none.
const FieldRule* FindFieldRuleByName(LPCSTR name);

enum class FieldRounding { Up, Down, Nearest };
LONG ConvertUnit(LONG value, int fromUnit, int toUnit, FieldRounding rounding);
// The text of a bound; empty when the units do not combine.
std::u16string FormatFieldValue(LONG value, int storageUnit, int shownUnit);
LONG ParseFieldText(const WCHAR* text, int shownUnit);

// ---- text operations ------------------------------------------------------------

// Removes the characters the rule's lists refuse; returns how many went.
int ApplyCharacterLists(const FieldRule& rule, std::u16string& text);
// Cuts the text to the length rule (never splitting a character).
void CutToLengthRule(const FieldRule& rule, std::u16string& text, LONG longest);
// The length of the text in the rule's measure.
LONG MeasureFieldText(const FieldRule& rule, const std::u16string& text);
// Lower and upper bounds in the shown unit (FIELD_NO_BOUND when absent).
void FieldBounds(const FieldRule& rule, LONG maximum, int storageUnit, int shownUnit, LONG* lower, LONG* upper);
// "%s[%s...%s]" with the unit word; and the longer bound's length.
std::u16string FieldRangeLabel(LONG minimum, LONG maximum, int storageUnit, int shownUnit, int* limit);

// 1 when a text imported from a settings file satisfies the rule of that entry name.
BOOL ValidateFieldTextByName(LPCSTR name, LPCWSTR text, LONG longest);

// ---- dialog operations ----------------------------------------------------------

// The dialog services the operations use: the window system's controls and
// message boxes unless a host (a test's fake dialog) is set.
struct FieldDialogHost {
  std::u16string (*getText)(HWND dialog, LONG controlId);
  void (*setText)(HWND dialog, LONG controlId, const std::u16string& text);
  void (*getSelection)(HWND dialog, LONG controlId, DWORD* start, DWORD* end);
  void (*setSelection)(HWND dialog, LONG controlId, DWORD start, DWORD end);
  void (*limitText)(HWND dialog, LONG controlId, LONG characters);
  void (*setUpDownRange)(HWND dialog, LONG controlId, LONG maximum, LONG minimum);
  void (*warningBox)(HWND dialog, const std::u16string& text, const std::u16string& caption);
  void (*setFocus)(HWND dialog, LONG controlId);
  // The installed options of the sheet `page` belongs to; none when unknown.
  const DevOption* (*sheetDevOption)(LPVOID page);
};
// Null puts the window system's host back.
void SetFieldDialogHost(const FieldDialogHost* host);

void LimitEditText(HWND dialog, LPVOID unused, LONG controlId, LONG defaultLimit);
void SetFieldRangeText(HWND dialog, LPVOID page, LONG controlId, LONG upDownId, LONG labelId, int storageUnit,
                       int shownUnit);
LONG CorrectFieldText(HWND dialog, LPVOID page, LONG controlId, BOOL numeric, int storageUnit, int shownUnit,
                      LONG longest);
LONG ValidateFieldText(HWND dialog, LPVOID page, LONG controlId, BOOL numeric, int storageUnit, int shownUnit,
                       LONG longest);
