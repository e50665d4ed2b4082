// The placeholder keys and their value writers: one row per key.
#include "pjl_internal.h"
#include "pjl_job_records.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "cipher/secure.h"
#include "model/oemdev_model.h"
#include "model/trays.h"
#include "pclxl/xlwriter.h"
#include "records/oemdev_values.h"

namespace pjl {

// The rows of a model list come in several record layouts that keep `text` at different places, so
// the row's own `rowSize` picks the cast. The two failure results differ: nullptr means that no
// row has this id, while an empty string means that the row exists but its size is not one of
// those listed. ListValue and PerfectBindingTray replace only the nullptr case with their fallback
// word. A new row layout needs its own case here, or its texts come out empty.
const char* ListText(const OptionRecord* list, LONG id) {
  const OptionRecord* row = FindOptionById(list, id);
  if (!row) return nullptr;
  switch (row->rowSize) {
    case sizeof(OptionRow240): return reinterpret_cast<const OptionRow240*>(row)->text;
    case sizeof(OptionRow256): return reinterpret_cast<const OptionRow256*>(row)->text;
    case sizeof(OptionRow272): return reinterpret_cast<const OptionRow272*>(row)->text;
    case sizeof(OptionRow288): return reinterpret_cast<const OptionRow288*>(row)->text;
    case sizeof(OptionRow1648): return reinterpret_cast<const OptionRow1648*>(row)->text;
    case sizeof(PaperRow): return reinterpret_cast<const PaperRow*>(row)->text;
    default: return "";
  }
}

namespace {

// For this tray number TrayMedia takes the media from `PTInfoAuto`; other numbers are looked up in
// `PTInfoEach`.
const LONG kAutoTray = 7;

// CR LF pairs become the two backslashes the device reads as a line break;
// a lone CR or LF cannot stand in a PJL line and becomes a blank.
void EscapeLineBreaks(char* value) {
  // The text is changed in place and keeps its length, so no buffer size is needed. Reading `p[1]`
  // stays inside the string, because at the last character it is the terminating zero.
  for (char* p = value; *p; ++p) {
    if (p[0] == '\r' && p[1] == '\n') {
      p[0] = p[1] = '\\';
      // Steps over the second character of the pair, so that the pair is handled as one break.
      ++p;
    } else if (*p == '\r' || *p == '\n') {
      *p = ' ';
    }
  }
}

// The space a conversion may fill: one more than the key's limit, but not more than the buffer
// holds. With a limit of 64 and a capacity of 1024 it is 65; with a limit of 2000 it is 1024.
DWORD Room(const KeyArgs& a) { return a.limit + 1 < a.capacity ? a.limit + 1 : a.capacity; }
// Gives write access to the job's settings even through a const KeyArgs; Pattern uses that to
// store the stamp type. The pointer is not tested here, because WriteKeyValue has already refused
// a job without settings or description.
OEMDEV& O(const KeyArgs& a) { return *a.job->oemdev; }
const DeviceDescription& D(const KeyArgs& a) { return *a.job->desc; }

// ---- conversions ----

// An 8-bit text of the model or a number: the value conversion with its
// line-break rule.
int Text(KeyArgs& a, const char* text) {
  // The last argument turns the line-break rule on; OutsideNarrow passes false at the same place.
  // The result 1 tells WriteKeyValue's caller that there is a value, even if the text is empty.
  ToNarrow(text, a.utf8, a.value, Room(a), CodePage(a.job), true);
  return 1;
}
// An 8-bit text from the job, the user or an application: converted by
// `utf8`, without the line-break rule.
int OutsideNarrow(KeyArgs& a, const char* text, BOOL utf8) {
  ToNarrow(text, utf8, a.value, Room(a), CodePage(a.job), false);
  return 1;
}
// A UTF-16 text from the job, the user or an application. `text` may lie
// unaligned inside a packed record: it is copied as bytes.
int OutsideWide(KeyArgs& a, const void* text, DWORD units) {
  // One unit more than can be copied, all zero at the start, so the copy is terminated even when
  // the source field is filled to its end. Longer texts are cut at 259 units.
  WCHAR copy[260] = {};
  if (units > 259) units = 259;
  // A null `text` leaves the copy empty and gives an empty value, not a failure.
  if (text) std::memcpy(copy, text, size_t(units) * sizeof(WCHAR));
  PJL_WideToNarrow(copy, a.utf8, a.value, Room(a), CodePage(a.job));
  return 1;
}
// The format must take exactly one long long, and the whole result must fit in 31 characters. The
// brightness and contrast rows pass "%+lld" for positive values: a setting of 12 is divided by 5
// and goes out as "+2", while -4 divides to 0 and goes out without a sign.
int Number(KeyArgs& a, const char* format, long long v) {
  char text[32];
  snprintf(text, sizeof text, format, v);
  return Text(a, text);
}
int Int(KeyArgs& a, long long v) { return Number(a, "%lld", v); }

// The `text` of the row of `id` in a model list. A writer whose model list
// is missing fails; a missing row gives `noRow`, or fails when that is none.
int ListValue(KeyArgs& a, const OptionRecord* list, LONG id, const char* noRow) {
  // A missing list and a missing row are kept apart: the list is needed whatever `noRow` says, so
  // a null list fails even for keys that have a fallback word.
  if (!list) return 0;
  const char* text = ListText(list, id);
  if (!text) text = noRow;
  return text ? Text(a, text) : 0;
}

// A stored password: deciphered from its user-interface form and converted;
// a line break in it goes out as the device's two-backslash escape.
int Password(KeyArgs& a, const BYTE* stored, DWORD size, LONG storedLength) {
  // `size` is the size of the whole stored field and must be below 96, because the terminating
  // zero is written at `copy[size]`.
  BYTE copy[96] = {};
  std::memcpy(copy, stored, size);
  // Deciphering works on the local copy, so the job's settings keep the stored form and the same
  // password can be written again for another key.
  PJL_DecryptPassword(a.job, copy, storedLength, size);
  copy[size] = 0;
  ToNarrow(reinterpret_cast<const char*>(copy), a.utf8, a.value, Room(a), CodePage(a.job), true);
  // Runs on the converted value, after ToNarrow, and so treats the line breaks that are still in
  // the output text.
  EscapeLineBreaks(a.value);
  // Wipes the plain password from the stack before the function returns.
  SecureZero(copy, sizeof copy);
  return 1;
}

// ---- trays and media ----

// The tray of the job: 0x7FFF means the job's paper source.
LONG TrayId(const OEMDEV& o, LONG tray) { return tray == 0x7FFF ? o.nDefaultSource : tray; }

// The media settings of one tray. When `present` is false no entry was found for the tray and the
// other members are zero; JobMedia then fails, while CoverMedia goes on with media 0.
struct MediaFacts {
  bool present;
  LONG type, weight, color;
  bool punched;
};

// Looks up the media of a tray number that is already resolved: 0x7FFF has no meaning here, so
// cover trays go through TrayId first.
MediaFacts TrayMedia(const PjlJob* job, LONG tray) {
  const OEMDEV& o = *job->oemdev;
  if (tray == kAutoTray) {
    // Models without per-tray media keep the type in the job-wide `nMediaType`; weight, color and
    // punching still come from the automatic tray's record.
    LONG type = job->desc->MediaTypeDetail ? o.PTInfoAuto.nPaperType2 : o.nMediaType;
    return MediaFacts{true, type, o.PTInfoAuto.nPaperWeight, o.PTInfoAuto.nPaperColor, o.PTInfoAuto.nPaperPrePunched != 0};
  }
  // Entries are matched by their `nValue`, not by their position, and the first match wins.
  for (const PTInfo& t : o.PTInfoEach)
    if (t.nValue == tray) return MediaFacts{true, t.nPaperType2, t.nPaperWeight, t.nPaperColor, t.nPaperPrePunched != 0};
  return MediaFacts{false, 0, 0, 0, false};
}

// The table ends at a row with an empty key. A null table or an unknown tray id fails, unlike the
// list lookups that fall back to a word or an empty text.
int TrayTableValue(KeyArgs& a, LONG id) {
  for (const TrayTableRow* row = GetTrayTable(); row && row->key[0]; ++row)
    if (row->id == id) return Text(a, row->text);
  return 0;
}

enum MediaFact { kType, kWeight, kColor, kPunched };

// There is no list for `kPunched`, which would fall through to the color list. CoverMedia answers
// that fact before it comes here, and JobMedia's rows ask for the other three only.
const OptionRecord* MediaList(const DeviceDescription& d, MediaFact which) {
  return which == kType ? d.MediaTypeList : which == kWeight ? d.MediaWeightList : d.MediaColorList;
}
// Must choose in the same order as MediaList, because the id taken here is looked up in the list
// chosen there.
LONG MediaId(const MediaFacts& m, MediaFact which) {
  return which == kType ? m.type : which == kWeight ? m.weight : m.color;
}

// The job's tray media: without per-tray media only the type, `nMediaType`.
int JobMedia(KeyArgs& a, MediaFact which) {
  const OEMDEV& o = O(a);
  LONG id;
  if (!D(a).MediaTypeDetail) {
    // Weight and color have no job-wide setting on such a model, so these keys fail instead of
    // giving an empty value.
    if (which != kType) return 0;
    id = o.nMediaType;
  } else {
    MediaFacts m = TrayMedia(a.job, o.nDefaultSource);
    if (!m.present) return 0;
    id = MediaId(m, which);
  }
  // An id that is not in the list gives an empty value and still succeeds; only a missing list
  // fails.
  return ListValue(a, MediaList(D(a), which), id, "");
}

// Media word of a cover tray: a tray without media facts counts as media 0.
int CoverMedia(KeyArgs& a, LONG trayField, MediaFact which) {
  MediaFacts m = TrayMedia(a.job, TrayId(O(a), trayField));
  // Punching is a plain switch without a list. A tray without media facts has `punched` false and
  // so gives "OFF".
  if (which == kPunched) return Text(a, m.punched ? "ON" : "OFF");
  return ListValue(a, MediaList(D(a), which), m.present ? MediaId(m, which) : 0, "NOSET");
}

// ---- words ----

const char* StapleWord(const OEMDEV& o) {
  // The center staple counts only while `bStaple` is off; when both are set, `nStapleMode` decides
  // the word.
  if (!o.bStaple) return o.bCenterStapleFold ? "CENTER" : "OFF";
  if (o.nStapleMode == oemval::kStapleTopLeft) return "LEFT1POINT";
  if (o.nStapleMode == oemval::kStapleTopRight) return "RIGHT1POINT";
  // A staple mode that is neither a corner nor a two-staple position gives "OFF", although
  // stapling is switched on.
  return oemval::IsTwoStaplePosition(o.nStapleMode) ? "ANY2POINT" : "OFF";
}

const char* BindingWord(const PjlJob* job) {
  int side = job->oemdev->nBinding;
  // The automatic choice has no word of its own, so it is replaced by the computed side before the
  // switch. Any side that is not listed there counts as left.
  if (side == oemval::kBindAuto) side = RecomputedBindingSide(job);
  switch (side) {
    case oemval::kBindLongEdgeRight: case oemval::kBindShortEdgeRight: case oemval::kBindRight: return "RIGHT";
    case oemval::kBindLongEdgeTop: case oemval::kBindShortEdgeTop: case oemval::kBindTop: return "TOP";
    default: return "LEFT";
  }
}

// The word's number is one higher than the setting: format 1 gives "DATE2" and 4 gives "DATE5".
// Format 0 and values outside the range give "DATE1".
const char* DateWord(int format) {
  switch (format) {
    case 1: return "DATE2";
    case 2: return "DATE3";
    case 3: return "DATE4";
    case 4: return "DATE5";
    default: return "DATE1";
  }
}
// Zero and unknown formats give "OFF"; callers with a separate time switch pass 0 to get that
// word.
const char* TimeWord(int format) { return format == 1 ? "TIME1" : format == 2 ? "TIME2" : "OFF"; }

// Gives the job's paper width or length, held within the limits for custom sizes. `width` picks
// the dimension and `inch` the scale.
int CustomSize(KeyArgs& a, bool width, bool inch) {
  const PjlJob* job = a.job;
  long long size = width ? job->outPaperWidth : job->outPaperLength;
  long long low = width ? job->customMinWidth : job->customMinLength;
  long long high = width ? job->customMaxWidth : job->customMaxLength;
  if (inch) {
    // Scales so that 254 units become 1000, and adds half the divisor to round to the nearest
    // number: 2100 gives (2100000 + 127) / 254 = 8268. The limits are rounded in the same way, so
    // the comparison below is made in one scale and a size equal to its limit stays equal.
    size = (size * 1000 + 127) / 254;
    low = (low * 1000 + 127) / 254;
    high = (high * 1000 + 127) / 254;
  }
  if (size < low) size = low;
  // The upper limit is applied last, so it wins if the two limits contradict each other.
  if (size > high) size = high;
  // A negative size goes out as 0.
  return Number(a, "%llu", size < 0 ? 0 : size);
}

// The page list is built in a heap buffer of the full value size and then converted by Text, which
// cuts it to the key's own room.
int Chapter(KeyArgs& a) {
  char* list = static_cast<char*>(calloc(PJL_VALUE_SIZE, 1));
  if (!list) {
    // Marks the job, so that a lack of memory can be told apart from a key that simply has no
    // value; both return 0.
    a.job->outOfMemory = TRUE;
    return 0;
  }
  WCHAR chapter[512];
  // Works on a copy whose last unit is forced to zero, so the list builder gets a terminated
  // string even if the setting fills its whole field.
  std::memcpy(chapter, O(a).szChapterPage, sizeof chapter);
  chapter[511] = 0;
  PJL_ChapterPageList(a.job, chapter, list, PJL_VALUE_SIZE);
  int r = Text(a, list);
  free(list);
  return r;
}

// Builds four fields: the tray name, then media type, weight and color. Only trays 1 to 8 have
// media words; the other sources write "NOSET" three times.
int PerfectBindingTray(KeyArgs& a) {
  const OEMDEV& o = O(a);
  const DeviceDescription& d = D(a);
  // Succeeds without writing to `a.value`, so the value is empty only if the buffer was empty on
  // entry. The PB rows of the key table do the same.
  if (!o.bPerfectBinding) return 1;
  int n = o.nCoverTray;
  char text[600];
  if (n >= 1 && n <= 8) {
    // All three lists are checked first, because ListText is given them directly and not through
    // ListValue.
    if (!d.MediaTypeList || !d.MediaWeightList || !d.MediaColorList) return 0;
    auto noSet = [](const char* t) { return t ? t : "NOSET"; };
    // The entry is taken by position, tray 1 being the first, whereas TrayMedia searches by
    // `nValue`. The order of `PTInfoEach` therefore matters here.
    const PTInfo& t = o.PTInfoEach[n - 1];
    snprintf(text, sizeof text, "TRAY%d,%s,%s,%s", n, noSet(ListText(d.MediaTypeList, t.nPaperType2)),
             noSet(ListText(d.MediaWeightList, t.nPaperWeight)), noSet(ListText(d.MediaColorList, t.nPaperColor)));
  } else if (n >= 9 && n <= 13) {
    // Sources 9 to 13 are numbered again from 1: source 11 gives "PITRAY3".
    snprintf(text, sizeof text, "PITRAY%d,NOSET,NOSET,NOSET", n - 8);
  } else {
    snprintf(text, sizeof text, "PBTRAY,NOSET,NOSET,NOSET");
  }
  return Text(a, text);
}

int DateStamp(KeyArgs& a) {
  const PjlJob* job = a.job;
  SYSTEMTIME now{};
  // A nonzero year means that the job carries its own date, and all three parts are then taken
  // from it. Otherwise today's local date is used.
  if (job->year) {
    now.wYear = job->year;
    now.wMonth = job->month;
    now.wDay = job->day;
  } else {
    GetLocalTime(&now);
  }
  char text[16];
  // Fixed widths without separators: month 3 and day 5 go out as "0305" behind the four-digit
  // year.
  snprintf(text, sizeof text, "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
  return Text(a, text);
}

int JobName(KeyArgs& a) {
  const WCHAR* document = a.job->documentName;
  WCHAR name[260] = {};
  // Stops at the first line feed, at the end of the name or after 259 units. The array starts
  // zeroed, so the name is terminated in each case, and a null document name gives an empty value.
  for (int i = 0; document && i < 259 && document[i] && document[i] != u'\n'; ++i) name[i] = document[i];
  return OutsideWide(a, name, 259);
}

int AccessNumber(KeyArgs& a) {
  // One byte more than the field, which may be filled without a terminating zero. The `sizeof`
  // does not read through `devDMode`, so it may stand before the null test.
  char number[sizeof a.job->devDMode->accessNumber + 1] = {};
  // Without a device mode the number stays empty and the key still succeeds.
  if (a.job->devDMode) std::memcpy(number, a.job->devDMode->accessNumber, sizeof number - 1);
  return OutsideNarrow(a, number, a.utf8);
}

int DriverJobId(KeyArgs& a) {
  char id[sizeof a.job->driverJobId];
  CopyCut(id, sizeof id, a.job->driverJobId);
  return OutsideNarrow(a, id, a.utf8);
}

// ---- copy protect ----

bool Type2(const KeyArgs& a) { return D(a).CopyProtect == oemval::kCopyProtectType2; }

// The eight pattern words. On TYPE2 models the stamp type follows the fixed
// stamp number and is kept in the job's settings.
int Pattern(KeyArgs& a, bool second) {
  // Not just a reader: on TYPE2 models this changes `nStampType` in the job's settings, so later
  // users of that setting see the new type. A fixed stamp number of 101 or more makes it 1, and
  // any other makes it 0.
  OEMDEV& o = O(a);
  if (Type2(a)) o.nStampType = o.nFixedStamp > 100 ? 1 : 0;
  // Starts with "OFF" everywhere, so the value has eight words whatever is switched on. At most
  // six places are used: stamp, date, time, serial number, numbering and job id.
  const char* words[8] = {"OFF", "OFF", "OFF", "OFF", "OFF", "OFF", "OFF", "OFF"};
  int n = 0;
  if (o.bStamp) {
    if (o.nStampType == 1) words[0] = "ARBITRARY";
    else if (o.bCopyProtect) words[0] = "FIXED";
    // A stamp takes the first place even when its word stays "OFF", which happens for a fixed
    // stamp without copy protection. Without a stamp the next word moves to the front. A fixed
    // stamp with date, time and serial number gives
    // "FIXED,DATE,TIME,SERIALNUMBER,OFF,OFF,OFF,OFF".
    n = 1;
  }
  if (o.bTimeDate) {
    words[n++] = "DATE";
    // The second form takes the time switch from `CP_DateTime`, the first from `nTimeFormat`.
    // CP_Time2 and CP_Time read the same settings, so the word "TIME" and the time format agree.
    bool time = second ? (o.CP_DateTime.bTimeFormat != 0) : (o.nTimeFormat != 0);
    if (time) words[n++] = "TIME";
  }
  if (o.bSerialNo) words[n++] = "SERIALNUMBER";
  if (second) {
    if (o.bDistributionNumber) words[n++] = "NUMBERING";
    if (o.bJobNumber) words[n++] = "JOBID";
  }
  std::string text;
  for (int i = 0; i < 8; ++i) {
    if (i) text += ',';
    text += words[i];
  }
  return Text(a, text.c_str());
}

int PatternIndex(KeyArgs& a) {
  const OEMDEV& o = O(a);
  int stamp = 0;
  // Both switches must be on; otherwise the index is 0.
  if (o.bCopyProtect && o.bStamp) {
    // On TYPE2 models one setting holds both number ranges: numbers above 100 are counted again
    // from 1, so 103 gives 3, while 3 also gives 3. The range itself is told by the stamp type
    // that Pattern derives. Other models keep the two numbers in separate settings.
    if (Type2(a)) stamp = o.nFixedStamp > 100 ? o.nFixedStamp - 100 : o.nFixedStamp;
    else stamp = o.nStampType == 1 ? o.nRecordStamp : o.nFixedStamp;
  }
  // Only the first of the eight places carries an index; the rest are fixed zeros.
  return Number(a, "%lld,0,0,0,0,0,0,0", stamp);
}

// Selects which of two groups of settings the CP_Composition, CP_Color and CP_Density rows read:
// `nCPE_CP_` when true, `nCPE_SS_` when false.
bool Composite(const KeyArgs& a) { return O(a).bCompositeMethod != 0; }

// ---- inserted sheets ----

int InsertPages(KeyArgs& a) {
  DWORD count = 0;
  const InterSheetHead* list = PJL_InterSheetList(a.job, &count);
  // `interSheetIndex` is the current entry, set outside this function, and must be below the count
  // before the entry is read.
  if (!list || a.job->interSheetIndex >= count) return 0;
  WORD pages = PJL_InterSheetEntry(list, a.job->interSheetIndex).pageCount;
  // A single page gives no value, so only entries of two or more pages write their count.
  return pages > 1 ? Int(a, pages) : 0;
}

// "PPSIndex" and the number after it, plus the current entry.
int InsertIndex(KeyArgs& a, const char* number) {
  // The number in the key is an offset to the current entry: "PPSIndex3" at entry 2 gives 5. The
  // sum is made in 64 bits, so it cannot wrap around.
  long long n = (long long)XL_ParseDecimal(number) + a.job->interSheetIndex;
  // Accepts results from 1 to 32768; anything outside fails.
  if (n - 1 < 0 || n - 1 > 0x7FFF) return 0;
  return Int(a, n);
}

// ---- interim input ----

// The control being written, or none.
const InterimUIItem* Control(const PjlJob* job) {
  const InterimUIRecord* record = PJL_InterimRecord(job);
  // The index is held against the fixed size of the control array, not against the record's own
  // `controlCount`.
  if (!record || job->controlIndex >= kInterimControls) return nullptr;
  return &record->controls[job->controlIndex];
}

// Deciphers one stored text of a control into `out` (size + 1 bytes).
void InterimText(const PjlJob* job, const char* text, DWORD size, SHORT storedLength, char* out) {
  std::memcpy(out, text, size);
  // Terminated before deciphering and again after it, because deciphering works in place in the
  // same buffer.
  out[size] = 0;
  PJL_DecryptCacheText(job, reinterpret_cast<BYTE*>(out), storedLength, size);
  out[size] = 0;
}

// Date part k (0 year ... 6 time-zone minute) of a date control, deciphered.
void DatePart(const PjlJob* job, const InterimUIItem& c, int k, char out[kInterimSlotTextSize + 1]) {
  const InterimSlot& slot = c.value.slots[k];
  // The year text starts behind the date format in the first slot.
  InterimText(job, k == 0 ? slot.text + 1 : slot.text, kInterimSlotTextSize, slot.length, out);
}

enum DatePartIndex { kYear, kMonth, kDay, kHour, kMinute, kZoneHour, kZoneMinute };

// Gives one date part as fixed-width digits, or an empty string if the part was not filled in.
// DateValue and DateList both build on it, so an empty part becomes an empty value or an empty
// field, not a failure.
std::string DateField(const PjlJob* job, const InterimUIItem& c, int k) {
  char text[kInterimSlotTextSize + 1];
  DatePart(job, c, k, text);
  std::string result;
  if (!text[0]) return result;
  char formatted[24];
  if (k == kYear) {
    snprintf(formatted, sizeof formatted, "%04u", unsigned(XL_ParseDecimal(text)));
  } else if (k == kZoneHour || k == kZoneMinute) {
    char hour[kInterimSlotTextSize + 1];
    // The sign of the time zone stands only in front of its hour, so the hour is deciphered for
    // the minute part too.
    DatePart(job, c, kZoneHour, hour);
    bool negative = hour[0] == '-';
    // The hour's own minus is skipped, because the parsed number is unsigned; the sign is put back
    // by the format below.
    DWORD v = XL_ParseDecimal(k == kZoneHour && negative ? text + 1 : text);
    // The minus goes to both parts, but not to a zero: hour "-5" with minute "30" gives "-05" and
    // "-30", and hour "-0" with minute "30" gives "00" and "-30".
    snprintf(formatted, sizeof formatted, negative && v != 0 ? "-%02u" : "%02u", unsigned(v));
    SecureZero(hour, sizeof hour);
  } else {
    snprintf(formatted, sizeof formatted, "%02u", unsigned(XL_ParseDecimal(text)));
  }
  SecureZero(text, sizeof text);
  return formatted;
}

int ControlCount(KeyArgs& a) {
  const InterimUIRecord* record = PJL_InterimRecord(a.job);
  LONG count = record ? record->controlCount : 0;
  // A negative count goes out as 0, and a count above 9 as `kInterimControls`, the same bound that
  // Control checks. A missing record counts as no controls and is not a failure.
  return Int(a, count <= 0 ? 0 : count > 9 ? kInterimControls : count);
}

int ControlId(KeyArgs& a) {
  const InterimUIItem* c = Control(a.job);
  if (!c) return 0;
  // The stored id may fill its field without a terminating zero, so the copy has one byte more.
  char id[sizeof c->id + 1] = {};
  std::memcpy(id, c->id, sizeof c->id);
  return OutsideNarrow(a, id, FALSE);
}

int ControlType(KeyArgs& a) {
  const InterimUIItem* c = Control(a.job);
  if (!c) return 0;
  // Several stored types share the word "STRING". Type 4 is a date control whose word also depends
  // on its date format; a type or format without a word fails.
  switch (c->type) {
    case 1: case 5: case 9: case 10: return Text(a, "STRING");
    case 2: return Text(a, "NUMERIC");
    case 3: return Text(a, "TOGGLE");
    case 6: return Text(a, "STATICSELECT");
    case 4:
      switch (c->value.dateFormat) {
        case 1: return Text(a, "DATEANDTIME1");
        case 2: return Text(a, "DATEANDTIME2");
        case 3: return Text(a, "DATEANDTIME3");
        case 4: return Text(a, "DATEANDTIME4");
        default: return 0;
      }
    default: return 0;
  }
}

// A line break the user typed goes out as the device's two-backslash escape.
int StringValue(KeyArgs& a) {
  const InterimUIItem* c = Control(a.job);
  if (!c) return 0;
  char text[kInterimStringSize + 1];
  InterimText(a.job, c->value.string, kInterimStringSize, c->stringLength, text);
  // Must run before the conversion, because OutsideNarrow leaves line breaks to its caller.
  EscapeLineBreaks(text);
  int r = OutsideNarrow(a, text, FALSE);
  // The deciphered input is wiped once it has been converted.
  SecureZero(text, sizeof text);
  return r;
}

int SelectionId(KeyArgs& a) {
  const InterimUIItem* c = Control(a.job);
  if (!c) return 0;
  char text[sizeof c->value.selection.id + 1];
  InterimText(a.job, c->value.selection.id, sizeof c->value.selection.id, c->value.selection.length, text);
  return OutsideNarrow(a, text, FALSE);
}

// The numeric value reads as a signed number, the toggle value as a decimal.
int SlotNumber(KeyArgs& a, bool toggle) {
  const InterimUIItem* c = Control(a.job);
  if (!c) return 0;
  char text[kInterimSlotTextSize + 1];
  InterimText(a.job, c->value.slots[0].text, kInterimSlotTextSize, c->value.slots[0].length, text);
  // Any nonzero number counts as "true" for a toggle.
  int r = toggle ? Text(a, XL_ParseDecimal(text) != 0 ? "true" : "false") : Int(a, ParseDecimal(text));
  SecureZero(text, sizeof text);
  return r;
}

int DateValue(KeyArgs& a, int part) {
  const InterimUIItem* c = Control(a.job);
  return c ? Text(a, DateField(a.job, *c, part).c_str()) : 0;
}

// A combined date value: the parts in `parts` (-1 an empty field), comma-separated.
int DateList(KeyArgs& a, std::initializer_list<int> parts) {
  const InterimUIItem* c = Control(a.job);
  if (!c) return 0;
  std::string text;
  bool first = true;
  for (int k : parts) {
    if (!first) text += ',';
    first = false;
    if (k >= 0) text += DateField(a.job, *c, k);
  }
  return Text(a, text.c_str());
}

int ScreenId(KeyArgs& a) {
  const InterimUIRecord* record = PJL_InterimRecord(a.job);
  if (!record) return 0;
  char id[sizeof record->screenId + 1] = {};
  std::memcpy(id, record->screenId, sizeof record->screenId);
  return OutsideNarrow(a, id, FALSE);
}

// ---- the key table ----

enum KeyFlags : BYTE {
  kInterface = 1,  // written only for a placeholder with the "API" prefix
  kOutside = 2,    // the value comes from the job, the user or an application
};

// One key and its writer. The writer returns 0 when the key has no value and 1 when `a.value`
// holds the result, which may be empty. The rows use lambdas without captures, since these convert
// to a plain function pointer.
struct KeyRow {
  const char* key;
  int (*write)(KeyArgs& a);
  BYTE flags;
};

// The size is taken from the field itself, so the field must be a WCHAR array and not a pointer.
#define OUTSIDE_WIDE(field) [](KeyArgs& a) { return OutsideWide(a, O(a).field, sizeof O(a).field / sizeof(WCHAR)); }
// The first argument is the stored byte array, the second the setting that holds its stored
// length.
#define PASSWORD(field, length) [](KeyArgs& a) { return Password(a, O(a).field, sizeof O(a).field, O(a).length); }
#define INT_FIELD(expression) [](KeyArgs& a) { return Int(a, O(a).expression); }

// Searched from the top with an exact, case-sensitive comparison, so the first of two equal keys
// would win. A key that starts with "PPSIndex" is taken by WriteKeyValue before the table is
// searched, so a row for one would not be reached. A new row must set `kOutside` when its text
// comes from the job, the user or an application, since that flag is what the caller is told about
// the value.
const KeyRow kKeys[] = {
    // ---- job and user ----
    {"UserName", [](KeyArgs& a) { return PJL_GetUserName(a.job, a.value, Room(a), a.utf8 ? 1 : 2); }, kInterface | kOutside},
    {"DateStamp", DateStamp, kInterface},
    {"JobName", JobName, kInterface | kOutside},
    {"JobNameCustom", OUTSIDE_WIDE(szJobName), kOutside},
    {"Password", PASSWORD(szJobPass, wJobPassLen), 0},
    {"HostName",
     [](KeyArgs& a) { return a.job->devDMode ? PJL_GetHostName(a.job, a.value, Room(a), a.utf8 ? 1 : 2) : 1; },
     kOutside},
    {"EmailAddress", OUTSIDE_WIDE(szEmailAddress), kOutside},
    {"AccessNumber", AccessNumber, kOutside},
    {"DriverJobId", DriverJobId, kOutside},
    {"SecurePrintId", [](KeyArgs&) { return 0; }, 0},
    {"BoxNum", [](KeyArgs&) { return 0; }, 0},
    {"BoxFileName", [](KeyArgs&) { return 0; }, 0},
    {"RecipientUserName", OUTSIDE_WIDE(szAuthUserName), kOutside},
    {"RecipientPassword", PASSWORD(szAuthUserPass, wAuthUserPassLen), 0},
    {"PublicUser", [](KeyArgs& a) { return Text(a, "Public"); }, 0},
    {"DepartmentName", OUTSIDE_WIDE(szDeptName), kOutside},
    {"DepartmentPassword", PASSWORD(szDeptPass, wDeptPassLen), 0},
    {"ServerSetting", INT_FIELD(nAuthServer), 0},
    {"TreeDomainName", OUTSIDE_WIDE(szAuthDomainName), kOutside},
    {"ExpenseCode", OUTSIDE_WIDE(szExpenseCode), kOutside},
    {"ExpenseCodePassword", PASSWORD(szExpensePass, wExpensePassLen), 0},
    {"CSE_Password", PASSWORD(szCopyPass, wCopyPassLen), 0},

    // ---- copies, quality, paper ----
    {"Copies", INT_FIELD(nCopies), 0},
    {"ColAdj_Brightness", [](KeyArgs& a) { int v = O(a).nMonoBrightness / 5; return Number(a, v > 0 ? "%+lld" : "%lld", v); }, 0},
    {"ColAdj_Contrast", [](KeyArgs& a) { int v = O(a).nMonoContrast / 5; return Number(a, v > 0 ? "%+lld" : "%lld", v); }, 0},
    {"Dnst_Density", [](KeyArgs& a) { return Number(a, O(a).nMonoDensity ? "%+lld" : "%lld", O(a).nMonoDensity); }, 0},
    {"OutPaperSize",
     [](KeyArgs& a) {
       // All user-defined papers share the row with id 256. A paper without a row fails, because
       // no fallback is given.
       LONG id = IsUserPaper(a.job->outPaperId) ? 256 : a.job->outPaperId;
       return ListValue(a, D(a).PaperSizeList, id, nullptr);
     },
     0},
    {"CustomPaperWidthM", [](KeyArgs& a) { return CustomSize(a, true, false); }, 0},
    {"CustomPaperHeightM", [](KeyArgs& a) { return CustomSize(a, false, false); }, 0},
    {"CustomPaperWidthI", [](KeyArgs& a) { return CustomSize(a, true, true); }, 0},
    {"CustomPaperHeightI", [](KeyArgs& a) { return CustomSize(a, false, true); }, 0},
    {"InTray", [](KeyArgs& a) { return ListValue(a, D(a).InTrayList, O(a).nDefaultSource, ""); }, 0},
    {"MediaType", [](KeyArgs& a) { return JobMedia(a, kType); }, 0},
    {"MediaWeight", [](KeyArgs& a) { return JobMedia(a, kWeight); }, 0},
    {"MediaColor", [](KeyArgs& a) { return JobMedia(a, kColor); }, 0},
    {"OutputTray", [](KeyArgs& a) { return ListValue(a, D(a).OutputTrayList, O(a).nOutBin, ""); }, 0},
    // No extension serves these: an empty value.
    {"PPSInsertPage", [](KeyArgs&) { return 1; }, 0},
    {"PPSParam2", [](KeyArgs&) { return 1; }, 0},
    {"PPSMediaPrePrinted", [](KeyArgs&) { return 1; }, 0},
    {"PaperArrangement",
     [](KeyArgs& a) { return ListValue(a, D(a).PaperArrangementList, O(a).bPaperArrangement, ""); }, 0},
    {"FrontCoverTray", [](KeyArgs& a) { return TrayTableValue(a, TrayId(O(a), O(a).nFrontCoverTray)); }, 0},
    {"BackCoverTray", [](KeyArgs& a) { return TrayTableValue(a, TrayId(O(a), O(a).nBackCoverTray)); }, 0},
    {"OHPOpTray", [](KeyArgs& a) { return TrayTableValue(a, O(a).nOHPTray); }, 0},
    {"FCTrayMediaType", [](KeyArgs& a) { return CoverMedia(a, O(a).nFrontCoverTray, kType); }, 0},
    {"FCTrayMediaWeight", [](KeyArgs& a) { return CoverMedia(a, O(a).nFrontCoverTray, kWeight); }, 0},
    {"FCTrayMediaColor", [](KeyArgs& a) { return CoverMedia(a, O(a).nFrontCoverTray, kColor); }, 0},
    {"FCTrayMediaPrePunched", [](KeyArgs& a) { return CoverMedia(a, O(a).nFrontCoverTray, kPunched); }, 0},
    {"BCTrayMediaType", [](KeyArgs& a) { return CoverMedia(a, O(a).nBackCoverTray, kType); }, 0},
    {"BCTrayMediaWeight", [](KeyArgs& a) { return CoverMedia(a, O(a).nBackCoverTray, kWeight); }, 0},
    {"BCTrayMediaColor", [](KeyArgs& a) { return CoverMedia(a, O(a).nBackCoverTray, kColor); }, 0},
    {"BCTrayMediaPrePunched", [](KeyArgs& a) { return CoverMedia(a, O(a).nBackCoverTray, kPunched); }, 0},

    // ---- finishing and layout ----
    {"Staple", [](KeyArgs& a) { return Text(a, StapleWord(O(a))); }, 0},
    {"HolePunch",
     [](KeyArgs& a) {
       const OEMDEV& o = O(a);
       // Only the choices at the binding edge: a position's count is the
       // header group's (HolePunch), not this value's.
       const int n = o.bPunch ? o.nPunchNum : 0;
       // A punch count that is none of the three known choices also gives "OFF".
       return Text(a, n == oemval::kPunchTwoHoles     ? "2"
                      : n == oemval::kPunchThreeHoles ? "3"
                      : n == oemval::kPunchFourHoles  ? "4"
                                                      : "OFF");
     },
     0},
    {"Binding", [](KeyArgs& a) { return Text(a, BindingWord(a.job)); }, 0},
    {"Duplex",
     [](KeyArgs& a) {
       const OEMDEV& o = O(a);
       if (o.nDuplex == oemval::kDuplexOneSided) return Text(a, "OFF");
       // When the device makes the booklet itself the word is "OFF", although the job's duplex
       // setting is on.
       return Text(a, oemval::IsDeviceBooklet(&D(a), o) ? "OFF" : "ON");
     },
     0},
    {"Chapter", Chapter, 0},
    {"ImgShiftMFP_FrontH", INT_FIELD(nFrontImgShiftX), 0},
    {"ImgShiftMFP_FrontV", INT_FIELD(nFrontImgShiftY), 0},
    {"ImgShiftMFP_FrontI", INT_FIELD(nFrontImgShiftGap), 0},
    {"ImgShiftMFP_FrontO", INT_FIELD(nFrontImgShiftOutOfs), 0},
    {"ImgShiftMFP_BackH", INT_FIELD(nBackImgShiftX), 0},
    {"ImgShiftMFP_BackV", INT_FIELD(nBackImgShiftY), 0},
    {"ImgShiftMFP_BackI", INT_FIELD(nBackImgShiftGap), 0},
    {"ImgShiftMFP_BackO", INT_FIELD(nBackImgShiftOutOfs), 0},
    {"DivideFinish", INT_FIELD(nPageLoopNum), 0},
    {"PBMode",
     [](KeyArgs& a) {
       const OEMDEV& o = O(a);
       // Without perfect binding the key succeeds and leaves `a.value` as it was.
       if (!o.bPerfectBinding) return 1;
       return Text(a, o.nCoverMode == 2 ? "1IN1" : o.nCoverMode == 3 ? "2IN1" : o.nCoverMode == 4 ? "3IN1" : "BLANK");
     },
     0},
    {"PBTray", PerfectBindingTray, 0},
    {"PBDuplex", [](KeyArgs& a) { return O(a).bPerfectBinding ? Text(a, O(a).bCoverDuplex ? "ON" : "OFF") : 1; }, 0},
    {"PBTrim", [](KeyArgs& a) { return O(a).bPerfectBinding ? Text(a, O(a).bCoverTrim ? "ON" : "OFF") : 1; }, 0},
    {"PBSpin", [](KeyArgs& a) { return O(a).bPerfectBinding ? Int(a, O(a).nSpinWidth_mm) : 1; }, 0},
    {"TISInfo", [](KeyArgs& a) { return O(a).bTABImageShift ? Int(a, O(a).nTABWidth_mm) : 1; }, 0},

    // ---- stamps, numbering, header and footer ----
    {"DateStampType", [](KeyArgs& a) { return Text(a, "TYPE1"); }, 0},
    {"DPE_DateTimeDate",
     [](KeyArgs& a) { return O(a).DateTimePageNo.bDateTime ? Text(a, DateWord(O(a).DPE_DateTime.wDateFormat)) : 0; }, 0},
    {"DPE_DateTimeTime",
     [](KeyArgs& a) {
       const OEMDEV& o = O(a);
       // Fails when the date and time stamp is off, while a stamp without a time succeeds with
       // "OFF".
       if (!o.DateTimePageNo.bDateTime) return 0;
       return Text(a, TimeWord(o.DPE_DateTime.bTimeFormat ? o.DPE_DateTime.wTimeFormat : 0));
     },
     0},
    {"PageStampStartPage", INT_FIELD(nPageStampStartPage), 0},
    {"PageStampStartNumber", INT_FIELD(nPageStampStartNum), 0},
    {"DPE_PageNumStartPage", INT_FIELD(DateTimePageNo.nPN_StartPage), 0},
    {"DPE_PageNumStartNum", INT_FIELD(DateTimePageNo.nPN_StartNum), 0},
    {"DPE_PN_ChapterNum", INT_FIELD(DateTimePageNo.nPN_ChapterNum), 0},
    {"NumberingDensity", INT_FIELD(nNumberingDensity), 0},
    {"NumberingStartNumber", INT_FIELD(nNumberingStartNum), 0},
    {"NumberingColor",
     [](KeyArgs& a) { int c = O(a).nNumberingColor; return Text(a, c == 1 ? "RED" : c == 2 ? "BLUE" : "BLACK"); }, 0},
    // The key is spelled without its last letter.
    {"DPE_NumberingDensit",
     [](KeyArgs& a) {
       int v = O(a).DateTimePageNo.nNM_DensityPRN;
       // The scale is turned round: settings 0, 1 and 2 go out as 3, 2 and 1, and any other as 0.
       return Int(a, v == 0 ? 3 : v == 1 ? 2 : v == 2 ? 1 : 0);
     },
     0},
    {"DPE_NumberingStartNum", INT_FIELD(DateTimePageNo.nNM_StartNumPRN), 0},
    {"HFE_SelectDevSetting", INT_FIELD(nHFE_DevSetting), 0},
    {"HFE_HeadStartNum", [](KeyArgs& a) { return Int(a, LONG(O(a).dwHFE_StartNumber)); }, 0},
    {"HFE_FootStartNum", [](KeyArgs& a) { return Int(a, LONG(O(a).dwHFE_StartNumber)); }, 0},

    // ---- copy protect ----
    {"CP_Pattern", [](KeyArgs& a) { return Pattern(a, false); }, 0},
    {"CP_Pattern2", [](KeyArgs& a) { return Pattern(a, true); }, 0},
    {"CP_PatIdx", PatternIndex, 0},
    {"CP_Date", [](KeyArgs& a) { return O(a).bTimeDate ? Text(a, DateWord(O(a).nDateFormat)) : 0; }, 0},
    {"CP_Date2", [](KeyArgs& a) { return O(a).bTimeDate ? Text(a, DateWord(O(a).CP_DateTime.wDateFormat)) : 0; }, 0},
    {"CP_Time", [](KeyArgs& a) { return O(a).bTimeDate ? Text(a, TimeWord(O(a).nTimeFormat)) : 0; }, 0},
    {"CP_Time2",
     [](KeyArgs& a) {
       const OEMDEV& o = O(a);
       // The same split as for DPE_DateTimeTime: no stamp at all fails, a stamp with its time
       // switched off gives "OFF".
       if (!o.bTimeDate) return 0;
       return Text(a, TimeWord(o.CP_DateTime.bTimeFormat ? o.CP_DateTime.wTimeFormat : 0));
     },
     0},
    {"CP_PatSize",
     [](KeyArgs& a) { int s = O(a).nPatternSize; return Text(a, s == 1 ? "NORMAL" : s == 3 ? "LARGE" : "SMALL"); }, 0},
    {"CP_Effect",
     [](KeyArgs& a) {
       // The repeatable stamp of TYPE2 models has one effect, so `nPattern` is ignored for it.
       // Otherwise only pattern 1 gives "EFFECT2".
       const bool repeatable = Type2(a) && O(a).nCSE_CopyProtectOp == oemval::kCopyProtectOpRepeatableStamp;
       return Text(a, repeatable || O(a).nPattern != 1 ? "EFFECT1" : "EFFECT2");
     },
     0},
    {"CP_Composition",
     [](KeyArgs& a) {
       int p = Composite(a) ? O(a).nCPE_CP_Placement : O(a).nCPE_SS_Placement;
       return Text(a, p == 1 ? "COMPOSITION2" : "COMPOSITION1");
     },
     0},
    {"CP_Color",
     [](KeyArgs& a) {
       int c = Composite(a) ? O(a).nCPE_CP_Color : O(a).nCPE_SS_Color;
       return Text(a, c == 6 ? "MAGENTA" : c == 7 ? "CYAN" : "BLACK");
     },
     0},
    {"CP_Density",
     [](KeyArgs& a) {
       int v = Composite(a) ? O(a).nCPE_CP_Density : O(a).nCPE_SS_Density;
       return Text(a, v == 1 ? "DENSITYD1" : v == 2 ? "DENSITYD2" : v == -1 ? "DENSITYL1" : "DENSITYN");
     },
     0},
    {"CP_Contrast",
     [](KeyArgs& a) {
       // Comes before the contrast setting is read, so a repeatable stamp gets the neutral word
       // whatever the setting holds.
       if (Type2(a) && O(a).nCSE_CopyProtectOp == oemval::kCopyProtectOpRepeatableStamp) return Text(a, "CONTRASTN");
       // The other group has no contrast setting here; 0 leads to the neutral "CONTRASTN".
       int v = Composite(a) ? O(a).nCPE_CP_Contrast : 0;
       return Text(a, v == 1    ? "CONTRASTP1"
                      : v == 2  ? "CONTRASTP2"
                      : v == -1 ? "CONTRASTM1"
                      : v == -2 ? "CONTRASTM2"
                                : "CONTRASTN");
     },
     0},
    {"CP_Angle", [](KeyArgs& a) { int v = O(a).nAngle; return Text(a, v == 0 ? "45" : v == 2 ? "315" : "0"); }, 0},
    {"StartNumber", [](KeyArgs& a) { return Int(a, LONG(O(a).dwStartNumber)); }, 0},

    // ---- inserted sheets ----
    {"PPSInsertPages", InsertPages, 0},
    // The print kind and comment lists of the inserted sheets are never
    // filled: the value cannot be made, so its template is left out.
    {"PPSParam", [](KeyArgs&) { return 0; }, 0},

    // ---- interim input ----
    {"InpControlCount", ControlCount, 0},
    {"InpControlNumber", [](KeyArgs& a) { return Int(a, a.job->controlIndex + 1); }, 0},
    {"InpControlID", ControlId, kOutside},
    {"InpControlType", ControlType, 0},
    {"InpStringValue", StringValue, kOutside},
    {"InpSelectionID", SelectionId, kOutside},
    {"InpNumericValue", [](KeyArgs& a) { return SlotNumber(a, false); }, 0},
    {"InpToggleValue", [](KeyArgs& a) { return SlotNumber(a, true); }, 0},
    {"InpDateTimeYear", [](KeyArgs& a) { return DateValue(a, kYear); }, 0},
    {"InpDateTimeMonth", [](KeyArgs& a) { return DateValue(a, kMonth); }, 0},
    {"InpDateTimeDay", [](KeyArgs& a) { return DateValue(a, kDay); }, 0},
    {"InpDateTimeHour", [](KeyArgs& a) { return DateValue(a, kHour); }, 0},
    {"InpDateTimeMinute", [](KeyArgs& a) { return DateValue(a, kMinute); }, 0},
    {"InpDateTimeTZHour", [](KeyArgs& a) { return DateValue(a, kZoneHour); }, 0},
    {"InpDateTimeTZMinute", [](KeyArgs& a) { return DateValue(a, kZoneMinute); }, 0},
    {"InpDateTime1", [](KeyArgs& a) { return DateList(a, {kYear, kMonth, kDay, kHour, kMinute, -1, -1}); }, 0},
    {"InpDateTime2", [](KeyArgs& a) { return DateList(a, {kYear, kMonth, kDay, -1, -1, -1, -1}); }, 0},
    {"InpDateTime3", [](KeyArgs& a) { return DateList(a, {-1, -1, -1, kHour, kMinute, -1, -1}); }, 0},
    {"InpDateTime4",
     [](KeyArgs& a) { return DateList(a, {kYear, kMonth, kDay, kHour, kMinute, kZoneHour, kZoneMinute}); }, 0},
    {"InterimScreenID", ScreenId, kOutside},
};

#undef OUTSIDE_WIDE
#undef PASSWORD
#undef INT_FIELD

// An array and not a pointer, because WriteKeyValue takes the prefix length from its `sizeof`.
const char kIndexPrefix[] = "PPSIndex";

const KeyRow* FindKey(const char* key) {
  for (const KeyRow& row : kKeys)
    if (std::strcmp(row.key, key) == 0) return &row;
  return nullptr;
}

}  // namespace

// Entry point for one placeholder: it checks the job, handles the numbered "PPSIndex" keys, then
// finds the key's row and lets its writer fill `a.value`. It returns 0 when there is no value to
// write. `outside` tells the caller that the text comes from the job, the user or an application;
// it is set from the row's flag before the writer runs, so it does not depend on the writer's
// result.
int WriteKeyValue(const char* key, KeyArgs& a, bool* outside) {
  *outside = false;
  // The writers use the settings and the description without a test of their own and rely on this
  // line. `devDMode` is not covered, so the writers that need it check it themselves.
  if (!a.job->oemdev || !a.job->desc) return 0;
  const size_t prefix = sizeof kIndexPrefix - 1;
  // Tested before the table because the number after the prefix varies, so no fixed row could
  // match. With the "API" prefix such a key is refused.
  if (std::strncmp(key, kIndexPrefix, prefix) == 0) return a.api ? 0 : InsertIndex(a, key + prefix);
  const KeyRow* row = FindKey(key);
  // A key that matches no entry gives an empty value, with or without the prefix.
  if (!row) {
    // Clears the whole buffer and succeeds, so an unknown key disappears from the output instead
    // of failing.
    std::memset(a.value, 0, a.capacity);
    return 1;
  }
  // Interface keys need the "API" prefix; every other key refuses it.
  if (((row->flags & kInterface) != 0) != (a.api != FALSE)) return 0;
  *outside = (row->flags & kOutside) != 0;
  return row->write(a);
}

}  // namespace pjl
