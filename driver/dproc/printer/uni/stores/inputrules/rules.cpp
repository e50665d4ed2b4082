// The field-rule table, loading the rules from the description, and the unit
// conversions, parsing and formatting of numeric fields.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "dialog_ids.h"
#include "datafile/datafile.h"
#include "stores/inputrules/inputrules.h"
#include "model/device_description.h"
#include "model/paper_ranges.h"

// A row's index is also the index of its rule in g_rules. The size 38 is repeated in the header
// and has to change with the rows: too few rows would leave null names, which FindFieldRuleByName
// dereferences.
const FieldRuleRow kFieldRuleRows[38] = {
    {"Paper_Name", ctl::kCustomName}, {"UserPaper_Width", ctl::kCustomWidth}, {"UserPaper_Length", ctl::kCustomLength},
    {"Copies", ctl::kCopies}, {"SecurePrintId", 1424}, {"JobNameCustom", ctl::kJobName},
    {"PasswordDigits", ctl::kJobPassword}, {"BoxFileName", 1421}, {"BoxNum", 1419},
    {"BindShift_Front", ctl::kBindFrontEdit}, {"BindShift_Back", ctl::kBindBackEdit},
    {"ImgShiftPrn_FrontH", ctl::kShiftFrontXEdit}, {"ImgShiftPrn_FrontV", ctl::kShiftFrontYEdit},
    {"ImgShiftPrn_BackH", ctl::kShiftBackXEdit}, {"ImgShiftPrn_BackV", ctl::kShiftBackYEdit},
    {"RecipientUserName", ctl::kAttestUserName}, {"RecipientPassword", ctl::kAttestUserPassword},
    {"DepartmentName", ctl::kDeptName}, {"DepartmentPassword", ctl::kDeptPassword}, {"PerPageEditListName", 1626},
    {"PerPageNumber", 1614}, {"PerPageCaption", 1146}, {"WM_String", ctl::kWmkText}, {"SaveEasy_Name", ctl::kFavName},
    {"SaveEasy_Comment", ctl::kFavComment}, {"DestPrinterName", 1857}, {"EncryptionKey_op", ctl::kEncryptionKeyEdit},
    {"Prof_FileName", ctl::kProfFileNameEdit}, {"Prof_ProfName", ctl::kProfNameEdit},
    {"OzuReru_FileName", ctl::kFormMgrFileName}, {"OzuReru_FormName", ctl::kFormMgrFormName},
    {"PBSpinWidth", ctl::kPBSpineEdit}, {"TABImageShiftValue", ctl::kTabWidthEdit},
    {"CPE_CP_Density", ctl::kCpAdjDensityEdit}, {"CPE_SS_Density", ctl::kSSAdjDensityEdit},
    {"CSE_Password", ctl::kCSPasswordEdit}, {"CSE_CP_Density", ctl::kCSAdjDensityEdit},
    {"QAPIDriverUserPassword", 3282},
};

namespace {

constexpr int kRuleCount = sizeof kFieldRuleRows / sizeof kFieldRuleRows[0];
// Each slot owns its rule, and null means the row has none. Pointers handed out by the two Find
// functions dangle after the next FreeFieldRules or LoadFieldRules.
FieldRule* g_rules[kRuleCount] = {};

void FreeRule(FieldRule* rule) {
  if (!rule) return;
  for (FieldCharList& list : rule->lists) {
    delete[] list.bytes;
    delete[] list.units;
  }
  delete rule;
}

// Reads one rule from its entry; none when a part lies outside the file.
FieldRule* ReadRule(DataFile* file, DWORD entry) {
  VpdRangeBlock block;
  const DWORD blockAt = entry + VPD_RANGE_BLOCK_OFFSET;
  if (!DataFile_RangeInFile(file, blockAt, sizeof block) || !DataFile_ReadBytes(file, blockAt, sizeof block, &block))
    return nullptr;
  // The parentheses zero the whole rule. When a later read fails, FreeRule runs on a half-filled
  // rule and relies on the unread lists holding null pointers.
  std::unique_ptr<FieldRule, void (*)(FieldRule*)> rule(new (std::nothrow) FieldRule(), FreeRule);
  if (!rule) return nullptr;
  rule->rangeSets[0][0] = block.firstLow;
  rule->rangeSets[0][1] = block.firstHigh;
  rule->rangeSets[0][2] = static_cast<LONG>(block.firstThird);
  std::memcpy(rule->rangeSets[1], block.secondSet, sizeof block.secondSet);
  rule->lengthKind = block.thirdSet[0];
  rule->minLength = block.thirdSet[1];
  rule->maxLength = block.thirdSet[2];
  rule->minimum = block.minimum;
  rule->maximum = block.maximum;
  rule->defaultValue = block.defaultValue;

  // The lists vary in length and follow each other without padding, so `at` steps over each head
  // and its data. With 8-byte heads, 2 data bytes after a head at 112 put the next head at 122.
  DWORD at = entry + VPD_EDIT_RULE_DATA_OFFSET;
  for (int k = 0; k < VPD_EDIT_RULE_LIST_COUNT; ++k) {
    VpdCharListHead head;
    if (!DataFile_RangeInFile(file, at, sizeof head) || !DataFile_ReadBytes(file, at, sizeof head, &head)) return nullptr;
    at += sizeof head;
    FieldCharList& list = rule->lists[k];
    list.mode = head.mode;
    list.count = head.count;
    const bool wide = k == VPD_EDIT_RULE_WIDE_LIST;
    // Counts are in units, not bytes. For the wide list the 32-bit product count * 2 wraps from
    // 0x80000000 up, so the count is tested before the product is used.
    DWORD unitSize = wide ? 2 : 1;
    // The count comes from the file: its data must lie inside it.
    if (!DataFile_CountFits(file, list.count, unitSize) || !DataFile_RangeInFile(file, at, list.count * unitSize))
      return nullptr;
    if (list.count) {
      if (wide) {
        list.units = new (std::nothrow) WCHAR[list.count];
        if (!list.units || !DataFile_ReadBytes(file, at, list.count * 2, list.units)) return nullptr;
      } else {
        list.bytes = new (std::nothrow) BYTE[list.count];
        if (!list.bytes || !DataFile_ReadBytes(file, at, list.count, list.bytes)) return nullptr;
      }
    }
    at += list.count * unitSize;
  }
  VpdEditRuleTail tail;
  if (!DataFile_RangeInFile(file, at, sizeof tail) || !DataFile_ReadBytes(file, at, sizeof tail, &tail)) return nullptr;
  rule->checkMode = tail.checkMode;
  rule->rangeCaption = tail.rangeCaption;
  rule->rangeText = tail.rangeText;
  rule->rangeLineMm = tail.rangeLineMm;
  rule->rangeLineInch = tail.rangeLineInch;
  rule->lengthCheck = tail.lengthCheck;
  rule->lengthCaption = tail.lengthCaption;
  rule->lengthText = tail.lengthText;
  rule->lengthLine = tail.lengthLine;
  rule->reserved = tail.reserved;
  return rule.release();
}

// ceil / floor / half away from zero of n / d for n >= 0, d > 0.
int64_t Divide(int64_t n, int64_t d, FieldRounding rounding) {
  // Integer division is a floor only for n >= 0, so ConvertUnit passes magnitudes. For 1000000 /
  // 2540 (393.7), Up gives 394, Down 393 and Nearest 394.
  switch (rounding) {
    case FieldRounding::Up: return (n + d - 1) / d;
    case FieldRounding::Down: return n / d;
    default: return (2 * n + d) / (2 * d);
  }
}

// Size of each unit in tenths of a micrometre.
int64_t UnitSize(int unit) {
  // This measure keeps each size whole: 1/1000 inch is 25.4 micrometres, hence 254. 0 marks an
  // unknown unit, which callers must rule out before dividing.
  switch (unit) {
    case FIELD_UNIT_MM: return 10000;
    case FIELD_UNIT_MM10: return 1000;
    case FIELD_UNIT_INCH100: return 2540;
    case FIELD_UNIT_INCH1000: return 254;
    default: return 0;
  }
}

// The lower limit stays one above INT32_MIN because that value is FIELD_NO_BOUND, so a clamped
// result does not read as a missing bound.
LONG Saturate(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN + 1) return INT32_MIN + 1;
  return static_cast<LONG>(v);
}

// `value` counts steps of the last decimal place. The sign is printed separately because -5 with
// one decimal has the integer part 0 and would lose its minus.
std::u16string Fixed(LONG value, int decimals) {
  WCHAR out[32];
  int64_t v = value;
  bool negative = v < 0;
  if (negative) v = -v;
  int64_t scale = decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
  if (decimals == 0)
    VlmFormatW(out, 32, u"%s%d", negative ? u"-" : u"", static_cast<int>(v));
  else
    VlmFormatW(out, 32, decimals == 1 ? u"%s%d.%01d" : decimals == 2 ? u"%s%d.%02d" : u"%s%d.%03d",
               negative ? u"-" : u"", static_cast<int>(v / scale), static_cast<int>(v % scale));
  return out;
}

}  // namespace

void FreeFieldRules() {
  for (FieldRule*& rule : g_rules) {
    FreeRule(rule);
    rule = nullptr;
  }
}

// Rules are full copies, so the file and description may be closed afterwards. Old rules go first,
// so a null file simply empties the table.
void LoadFieldRules(DataFile* file, DeviceDescription* desc) {
  FreeFieldRules();
  if (!file) return;
  for (int i = 0; i < kRuleCount; ++i) {
    DWORD entry = DataFile_FindEntry(file, kFieldRuleRows[i].name);
    if (!entry) continue;
    FieldRule* rule = ReadRule(file, entry);
    if (!rule) continue;
    LONG id = kFieldRuleRows[i].controlId;
    // For the custom paper size the model's range replaces the entry's bounds; without a
    // description the entry's own bounds stay.
    if (desc && (id == ctl::kCustomWidth || id == ctl::kCustomLength)) {
      PaperExtent low = {}, high = {};
      GetModelCustomSizeRange(desc, &low, &high);
      rule->minimum = id == ctl::kCustomWidth ? low.width : low.length;
      rule->maximum = id == ctl::kCustomWidth ? high.width : high.length;
    }
    g_rules[i] = rule;
  }
}

// Null covers two cases the caller can't tell apart: no row with this id, and a row whose rule did
// not load.
const FieldRule* FindFieldRule(LONG controlId) {
  for (int i = 0; i < kRuleCount; ++i)
    if (kFieldRuleRows[i].controlId == controlId) return g_rules[i];
  return nullptr;
}

const FieldRule* FindFieldRuleByName(LPCSTR name) {
  if (!name) return nullptr;
  for (int i = 0; i < kRuleCount; ++i) {
    const char* a = kFieldRuleRows[i].name;
    const char* b = name;
    // Only ASCII letters are folded, whatever the locale. The terminators are compared too, so
    // "Department" fails against "DepartmentName" at 0 versus 'N'.
    for (;; ++a, ++b) {
      char x = *a, y = *b;
      if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
      if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
      if (x != y) break;
      if (!x) return g_rules[i];
    }
  }
  return nullptr;
}

// Test for FIELD_NO_BOUND before calling: between two different known units it is scaled like an
// ordinary number. An unknown unit returns the value unchanged.
LONG ConvertUnit(LONG value, int fromUnit, int toUnit, FieldRounding rounding) {
  if (fromUnit == toUnit) return value;
  int64_t from = UnitSize(fromUnit), to = UnitSize(toUnit);
  if (!from || !to) return value;
  // Tenths of a millimetre to millimetres is always the nearest.
  if (fromUnit == FIELD_UNIT_MM10 && toUnit == FIELD_UNIT_MM) rounding = FieldRounding::Nearest;
  int64_t v = value;
  // Up and Down mean towards larger and smaller values, so they swap when the magnitude is
  // divided. -1000 tenths of a millimetre are -393.7 hundredths of an inch: Up divides down to 393
  // and returns -393.
  if (v < 0) {
    FieldRounding opposite =
        rounding == FieldRounding::Up ? FieldRounding::Down : rounding == FieldRounding::Down ? FieldRounding::Up
                                                                                            : rounding;
    return Saturate(-Divide(-v * from, to, opposite));
  }
  return Saturate(Divide(v * from, to, rounding));
}

std::u16string FormatFieldValue(LONG value, int storageUnit, int shownUnit) {
  bool storageKnown = UnitSize(storageUnit) != 0, shownKnown = UnitSize(shownUnit) != 0;
  if (!storageKnown && !shownKnown) return Fixed(value, 0);
  if (!storageKnown || !shownKnown) return u"";
  // Each conversion passes through tenths of a millimetre, which limits the precision. 827
  // hundredths of an inch become (210058 + 50) / 100 = 2101, shown as "210.1" in tenths of a
  // millimetre.
  int64_t v = value, tenths;
  switch (storageUnit) {
    case FIELD_UNIT_MM: tenths = v * 10; break;
    case FIELD_UNIT_MM10: tenths = v; break;
    case FIELD_UNIT_INCH100: tenths = (v * 254 + 50) / 100; break;
    default: tenths = v * 254 / 1000; break;
  }
  switch (shownUnit) {
    case FIELD_UNIT_MM: return Fixed(ConvertUnit(Saturate(tenths), FIELD_UNIT_MM10, FIELD_UNIT_MM, FieldRounding::Nearest), 0);
    case FIELD_UNIT_MM10: return Fixed(Saturate(tenths), 1);
    case FIELD_UNIT_INCH100: return Fixed(Saturate((tenths * 100 + 127) / 254), 2);
    default: return Fixed(Saturate(tenths * 1000 / 254), 3);
  }
}

// The result is in the shown unit, not the storage unit. Parsing stops at the first character that
// does not fit, and text without digits gives 0, the same as "0".
LONG ParseFieldText(const WCHAR* text, int shownUnit) {
  if (!text) return 0;
  int decimals = shownUnit == FIELD_UNIT_MM || shownUnit == FIELD_UNIT_MM10 ? 1
                 : shownUnit == FIELD_UNIT_INCH100                          ? 2
                 : shownUnit == FIELD_UNIT_INCH1000                         ? 3
                                                                            : 0;
  while (*text == u' ') ++text;
  bool negative = false;
  if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
  int64_t v = 0;
  // Once v reaches 1000000000, further digits are skipped but not added. That keeps v below 10^10,
  // so the scaling by up to 1000 further down fits in 64 bits.
  for (; *text >= u'0' && *text <= u'9'; ++text)
    if (v < 1000000000) v = v * 10 + (*text - u'0');
  int seen = 0;
  if (decimals && *text == u'.') {
    ++text;
    for (; seen < decimals && *text >= u'0' && *text <= u'9'; ++text, ++seen) v = v * 10 + (*text - u'0');
  }
  // Missing decimals are padded: "8.5" in thousandths is 85 after one decimal and 8500 here. Whole
  // millimetres then drop their decimal, so "21.7" goes from 217 to 21.
  for (; seen < decimals; ++seen) v *= 10;
  if (shownUnit == FIELD_UNIT_MM) v /= 10;
  return Saturate(negative ? -v : v);
}
