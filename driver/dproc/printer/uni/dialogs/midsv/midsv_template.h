// The middle server's login dialog is built at run time from the field list
// the server sent: its nodes (one per field, with the control ids drawn for
// it), the in-memory dialog template, the time-zone rows of the date fields
// and the value rules of the entries.
#pragma once

#include <vlmplat/windows.h>

#include <string>
#include <vector>

#include "outside/qapi_records.h"

// Fixed controls.
inline constexpr int kMidSvPublicUser = 999;
inline constexpr int kMidSvOuterGroup = 2172;
inline constexpr int kMidSvVerify = 2177;
inline constexpr int kMidSvSeparator = 1069;
inline constexpr int kMidSvFieldLimit = 10;

// The date parts, in the order of their ids (id - 3000, modulo 6).
enum MidSvDatePart { kYear, kMonth, kDay, kHour, kMinute, kZone, kDateParts };

// One field of the list and the controls drawn for it.
struct MidSvFieldNode {
  BYTE kind = 0;
  int firstId = 0;        // the entry, the first radio button, the year, the list; 0: no input controls
  int labelId = 0;        // the label (kind 5: also the fixed text's control at labelId + 0 is textId)
  int groupId = 0;        // yes/no and date fields
  int textId = 0;         // kind 5: the fixed text
  int captionIds[kDateParts] = {};  // kind 4: "Year" ... "Timezone"
  int separatorIds[3] = {};         // kind 4: "/", "/", ":"
  bool masked = false;
  std::u16string label;   // with " *" for a required field
  const MiddleServerField* field = nullptr;
  const BYTE* descriptor = nullptr;  // the kind's descriptor; null for kinds 7, 8 and unknown kinds
};

// One node per field of the first `count` fields (at most ten), ids drawn
// from counters that start anew for every dialog.
std::vector<MidSvFieldNode> MidSvAuth_BuildFieldList(const MiddleServerSetting& setting, int count);
// The template: 6 fixed items and the fields' items, in a block of
// items x 306 + 94 bytes; every write is checked against that block. Empty
// when something does not fit.
std::vector<BYTE> MidSvAuth_BuildTemplate(const std::vector<MidSvFieldNode>& nodes);
// The kind whose entries own the id (1, 2, 3, 4, 9, 10); 0 for none.
int MidSvAuth_KindFromControlId(int id);

// The 52 time-zone rows: the blank row, then -12:00 to +13:00 by 30 minutes.
struct MidSvTimeZone {
  char key[24];
  LONG value;  // hours in the high word, minutes in the low word; -1 for the blank row
  char16_t text[8];
};
const std::vector<MidSvTimeZone>& MidSvAuth_TimeZones();
// The row of the stored hours and minutes texts ("-0" and "30" is -00:30);
// 0 (the blank row) when the hours are empty or no row matches.
int MidSvAuth_FindTimeZone(const char* hours, const char* minutes);
// A row's hours and minutes texts as stored; both empty for the blank row.
void MidSvAuth_TimeZoneTexts(int row, std::string* hours, std::string* minutes);

// The value rules of numbers and date parts.
struct MidSvRule {
  int minLength, maxLength;
  LONG minimum, maximum;
};
const MidSvRule& MidSvAuth_NumberRule();
const MidSvRule& MidSvAuth_DateRule(int part);  // kYear ... kMinute
// An optional '-' and digits, within the rule's lengths and range.
bool MidSvAuth_MeetsRule(const std::u16string& text, const MidSvRule& rule);
// A text entry (kinds 1, 9, 10) measured in ANSI bytes: between the minimum
// length (0 counts as 1) and 64; class 2 printable ASCII, 3 letters and digits.
bool MidSvAuth_TextPasses(const std::u16string& text, BYTE charClass, BYTE minLength);

// The descriptor of a field's own kind inside the field (null for kinds
// without one).
const BYTE* MidSvAuth_Descriptor(const MiddleServerField& field);
// A device text of at most `width` bytes (NUL or not) as UTF-16.
std::u16string MidSvAuth_DeviceText(const char* text, size_t width);
