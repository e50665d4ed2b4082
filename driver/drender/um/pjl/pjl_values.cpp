// The placeholder keys and their value writers.
#include "pjl_internal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cipher/secure.h"
#include "model/trays.h"

namespace pjl {

BOOL ToNarrow(const char* text, BOOL utf8, char* out, DWORD capacity, UINT codePage, bool lineBreaks);

const char* ListText(const OptionRecord* list, LONG id) {
  const OptionRecord* row = FindOptionById(list, id);
  if (!row) return nullptr;
  const BYTE* base = reinterpret_cast<const BYTE*>(row);
  switch (row->rowSize) {
    case sizeof(OptionRow240):
    case sizeof(OptionRow256):
    case sizeof(OptionRow288): return reinterpret_cast<const char*>(base + offsetof(OptionRow240, text));
    case sizeof(OptionRow272): return reinterpret_cast<const char*>(base + offsetof(OptionRow272, text));
    case sizeof(OptionRow1648): return reinterpret_cast<const char*>(base + offsetof(OptionRow1648, text));
    case sizeof(PaperRow): return reinterpret_cast<const char*>(base + offsetof(PaperRow, text));
    default: return "";
  }
}

namespace {

const LONG kAutoTray = 7;

DWORD Room(const KeyArgs& a) { return a.limit + 1 < a.capacity ? a.limit + 1 : a.capacity; }

// An 8-bit text through the value conversion (model texts and numbers).
int Text(KeyArgs& a, const char* text) {
  ToNarrow(text, a.utf8, a.value, Room(a), CodePage(a.job), true);
  return 1;
}
// A text from the job, the user or an application: no line-break rule.
int OutsideText(KeyArgs& a, const char* text) {
  ToNarrow(text, a.utf8, a.value, Room(a), CodePage(a.job), false);
  return 1;
}
// `text` may lie unaligned inside a packed record: it is copied as bytes.
int OutsideWide(KeyArgs& a, const void* text, DWORD units) {
  WCHAR copy[260] = {};
  if (units > 259) units = 259;
  if (text) std::memcpy(copy, text, size_t(units) * sizeof(WCHAR));
  PJL_WideToNarrow(copy, a.utf8, a.value, Room(a), CodePage(a.job));
  return 1;
}
int Number(KeyArgs& a, const char* format, long long v) {
  char text[32];
  snprintf(text, sizeof text, format, v);
  return Text(a, text);
}
int Int(KeyArgs& a, long long v) { return Number(a, "%lld", v); }

// The tray of the job: 0x7FFF means the job's paper source.
LONG TrayId(const OEMDEV& o, LONG tray) { return tray == 0x7FFF ? o.nDefaultSource : tray; }

struct MediaFacts {
  bool present;
  LONG type, weight, color;
  bool punched;
};

MediaFacts TrayMedia(const PjlJob* job, LONG tray) {
  const OEMDEV& o = *job->oemdev;
  if (tray == kAutoTray) {
    LONG type = job->desc->MediaTypeDetail ? o.PTInfoAuto.nPaperType2 : o.nMediaType;
    return MediaFacts{true, type, o.PTInfoAuto.nPaperWeight, o.PTInfoAuto.nPaperColor, o.PTInfoAuto.nPaperPrePunched != 0};
  }
  for (const PTInfo& t : o.PTInfoEach)
    if (t.nValue == tray) return MediaFacts{true, t.nPaperType2, t.nPaperWeight, t.nPaperColor, t.nPaperPrePunched != 0};
  return MediaFacts{false, 0, 0, 0, false};
}

const char* TrayTableText(LONG id) {
  for (const TrayTableRow* row = GetTrayTable(); row && row->key[0]; ++row)
    if (row->id == id) return row->text;
  return nullptr;
}

const char* OrNoSet(const char* text) { return text ? text : "NOSET"; }

// Media word of a cover tray: a tray without media facts counts as media 0.
int CoverMedia(KeyArgs& a, LONG trayField, int which) {
  const PjlJob* job = a.job;
  MediaFacts m = TrayMedia(job, TrayId(*job->oemdev, trayField));
  const DeviceDescription& d = *job->desc;
  if (which == 3) return Text(a, m.punched ? "ON" : "OFF");
  LONG id = m.present ? (which == 0 ? m.type : which == 1 ? m.weight : m.color) : 0;
  const OptionRecord* list = which == 0 ? d.MediaTypeList : which == 1 ? d.MediaWeightList : d.MediaColorList;
  return Text(a, OrNoSet(ListText(list, id)));
}

const char* StapleWord(const OEMDEV& o) {
  if (!o.bStaple) return o.bCenterStapleFold ? "CENTER" : "OFF";
  switch (o.nStapleMode) {
    case 3: return "LEFT1POINT";
    case 4: return "RIGHT1POINT";
    case 5: case 6: case 7: return "ANY2POINT";
    default: return "OFF";
  }
}

const char* BindingWord(const PjlJob* job) {
  int side = job->oemdev->nBinding;
  if (side == 14) side = RecomputedBindingSide(job);
  switch (side) {
    case 1: case 5: case 16: return "RIGHT";
    case 2: case 6: case 17: return "TOP";
    default: return "LEFT";
  }
}

const char* DateWord(int format) {
  switch (format) {
    case 1: return "DATE2";
    case 2: return "DATE3";
    case 3: return "DATE4";
    case 4: return "DATE5";
    default: return "DATE1";
  }
}
const char* TimeWord(int format) { return format == 1 ? "TIME1" : format == 2 ? "TIME2" : "OFF"; }

// A stored password: deciphered from its user-interface form, then the
// line-break rule undone so that two backslashes stay two backslashes.
int Password(KeyArgs& a, const BYTE* stored, DWORD size, LONG storedLength) {
  BYTE copy[96] = {};
  std::memcpy(copy, stored, size);
  PJL_DecryptPassword(a.job, copy, storedLength, size);
  copy[size] = 0;
  ToNarrow(reinterpret_cast<const char*>(copy), a.utf8, a.value, Room(a), CodePage(a.job), false);
  SecureZero(copy, sizeof copy);
  return 1;
}

// ---- interim input ----

const BYTE* Control(const PjlJob* job) {
  if (!job->interim || job->interimSize < PJL_INTERIM_RECORD_SIZE || job->controlIndex >= 10) return nullptr;
  return job->interim + 40 + size_t(job->controlIndex) * 440;
}

SHORT S16(const BYTE* p) {
  SHORT v;
  std::memcpy(&v, p, 2);
  return v;
}

// Deciphers one stored text of the control into `out` (size + 1 bytes).
void InterimText(const PjlJob* job, const BYTE* text, DWORD size, SHORT storedLength, char* out) {
  std::memcpy(out, text, size);
  out[size] = 0;
  PJL_DecryptCacheText(job, reinterpret_cast<BYTE*>(out), storedLength, size);
  out[size] = 0;
}

// Date part k (0 year ... 6 time-zone minute) of a date control, deciphered.
void DatePart(const PjlJob* job, const BYTE* control, int k, char out[18]) {
  const BYTE* value = control + 36;
  DWORD at = k == 0 ? 1 : DWORD(k) * 20;
  // The year text starts one byte into its slot; its length word stays at slot byte 18.
  DWORD slot = DWORD(k) * 20;
  InterimText(job, value + at, 17, S16(value + slot + 18), out);
}

std::string DateField(const PjlJob* job, const BYTE* control, int k) {
  char text[18];
  DatePart(job, control, k, text);
  std::string result;
  if (!text[0]) return result;
  char formatted[24];
  if (k == 0) {
    snprintf(formatted, sizeof formatted, "%04d", int(ParseDecimal(text)));
  } else if (k == 5 || k == 6) {
    char hour[18];
    DatePart(job, control, 5, hour);
    bool negative = hour[0] == '-';
    LONG v = ParseDecimal(k == 5 && negative ? text + 1 : text);
    if (k == 6) v = ParseDecimal(text);
    if (v < 0) v = -v;
    bool sign = negative && v != 0;
    snprintf(formatted, sizeof formatted, sign ? "-%02d" : "%02d", int(v));
  } else {
    snprintf(formatted, sizeof formatted, "%02d", int(ParseDecimal(text)));
  }
  SecureZero(text, sizeof text);
  return formatted;
}

int InterimKey(const char* key, KeyArgs& a, bool* outside) {
  PjlJob* job = a.job;
  if (std::strncmp(key, "Inp", 3) != 0 && std::strcmp(key, "InterimScreenID") != 0) return -1;
  if (std::strcmp(key, "InpControlCount") == 0) {
    LONG count = 0;
    if (job->interim && job->interimSize >= PJL_INTERIM_RECORD_SIZE) count = S16(job->interim + 36);
    return Int(a, count <= 0 ? 0 : count > 9 ? 10 : count);
  }
  if (std::strcmp(key, "InpControlNumber") == 0) return Int(a, job->controlIndex + 1);
  if (std::strcmp(key, "InterimScreenID") == 0) {
    if (!job->interim || job->interimSize < PJL_INTERIM_RECORD_SIZE) return 0;
    char id[33] = {};
    std::memcpy(id, job->interim + 4440, 32);
    *outside = true;
    return OutsideText(a, id);
  }
  static const char* const kKeys[] = {"InpControlID", "InpControlType", "InpStringValue", "InpSelectionID",
                                      "InpNumericValue", "InpToggleValue", "InpDateTimeYear", "InpDateTimeMonth",
                                      "InpDateTimeDay", "InpDateTimeHour", "InpDateTimeMinute", "InpDateTimeTZHour",
                                      "InpDateTimeTZMinute", "InpDateTime1", "InpDateTime2", "InpDateTime3",
                                      "InpDateTime4"};
  bool known = false;
  for (const char* k : kKeys) known |= std::strcmp(key, k) == 0;
  if (!known) return -1;
  const BYTE* control = Control(job);
  if (!control) return 0;
  BYTE type = control[32];
  if (std::strcmp(key, "InpControlID") == 0) {
    char id[33] = {};
    std::memcpy(id, control, 32);
    *outside = true;
    return OutsideText(a, id);
  }
  if (std::strcmp(key, "InpControlType") == 0) {
    switch (type) {
      case 1: case 5: case 9: case 10: return Text(a, "STRING");
      case 2: return Text(a, "NUMERIC");
      case 3: return Text(a, "TOGGLE");
      case 6: return Text(a, "STATICSELECT");
      case 4:
        switch (control[36]) {
          case 1: return Text(a, "DATEANDTIME1");
          case 2: return Text(a, "DATEANDTIME2");
          case 3: return Text(a, "DATEANDTIME3");
          case 4: return Text(a, "DATEANDTIME4");
          default: return 0;
        }
      default: return 0;
    }
  }
  const BYTE* value = control + 36;
  if (std::strcmp(key, "InpStringValue") == 0) {
    char text[402];
    InterimText(job, value, 401, S16(control + 438), text);
    *outside = true;
    int r = OutsideText(a, text);
    SecureZero(text, sizeof text);
    return r;
  }
  if (std::strcmp(key, "InpSelectionID") == 0) {
    char text[34];
    InterimText(job, value, 33, S16(value + 34), text);
    *outside = true;
    return OutsideText(a, text);
  }
  if (std::strcmp(key, "InpNumericValue") == 0 || std::strcmp(key, "InpToggleValue") == 0) {
    char text[18];
    InterimText(job, value, 17, S16(value + 18), text);
    LONG v = ParseDecimal(text);
    SecureZero(text, sizeof text);
    if (key[3] == 'N') return Number(a, "%lld", v);
    return Text(a, v != 0 ? "true" : "false");
  }
  static const char* const kParts[] = {"InpDateTimeYear", "InpDateTimeMonth", "InpDateTimeDay", "InpDateTimeHour",
                                       "InpDateTimeMinute", "InpDateTimeTZHour", "InpDateTimeTZMinute"};
  for (int k = 0; k < 7; ++k)
    if (std::strcmp(key, kParts[k]) == 0) return Text(a, DateField(job, control, k).c_str());
  auto d = [&](int k) { return DateField(job, control, k); };
  char text[160];
  if (std::strcmp(key, "InpDateTime1") == 0) {
    snprintf(text, sizeof text, "%s,%s,%s,%s,%s,,", d(0).c_str(), d(1).c_str(), d(2).c_str(), d(3).c_str(), d(4).c_str());
    return Text(a, text);
  }
  if (std::strcmp(key, "InpDateTime2") == 0) {
    snprintf(text, sizeof text, "%s,%s,%s,,,,", d(0).c_str(), d(1).c_str(), d(2).c_str());
    return Text(a, text);
  }
  if (std::strcmp(key, "InpDateTime3") == 0) {
    snprintf(text, sizeof text, ",,,%s,%s,,", d(3).c_str(), d(4).c_str());
    return Text(a, text);
  }
  if (std::strcmp(key, "InpDateTime4") == 0) {
    snprintf(text, sizeof text, "%s,%s,%s,%s,%s,%s,%s", d(0).c_str(), d(1).c_str(), d(2).c_str(), d(3).c_str(),
             d(4).c_str(), d(5).c_str(), d(6).c_str());
    return Text(a, text);
  }
  return -1;  // not an interim key
}

// ---- copy protect ----

bool Type2(const PjlJob* job) { return job->desc->CopyProtect == 2; }

// The eight pattern words. The TYPE2 stamp type is computed on a copy: the
// job's settings are not changed while the header is written.
std::string Pattern(const PjlJob* job, bool second) {
  const OEMDEV& o = *job->oemdev;
  int stampType = o.nStampType;
  if (Type2(job)) stampType = o.nFixedStamp > 100 ? 1 : 0;
  const char* words[8] = {"OFF", "OFF", "OFF", "OFF", "OFF", "OFF", "OFF", "OFF"};
  int n = 0;
  if (o.bStamp) {
    if (stampType == 1) words[0] = "ARBITRARY";
    else if (o.bCopyProtect) words[0] = "FIXED";
    n = 1;
  }
  if (o.bTimeDate) {
    words[n++] = "DATE";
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
  return text;
}

int CopyProtectKey(const char* key, KeyArgs& a) {
  const PjlJob* job = a.job;
  const OEMDEV& o = *job->oemdev;
  bool composite = o.bCompositeMethod != 0;
  auto is = [key](const char* k) { return std::strcmp(key, k) == 0; };
  if (is("CP_Pattern")) return Text(a, Pattern(job, false).c_str());
  if (is("CP_Pattern2")) return Text(a, Pattern(job, true).c_str());
  if (is("CP_PatIdx")) {
    int stamp = 0;
    if (o.bCopyProtect && o.bStamp) {
      if (Type2(job)) stamp = o.nFixedStamp > 100 ? o.nFixedStamp - 100 : o.nFixedStamp;
      else stamp = o.nStampType == 1 ? o.nRecordStamp : o.nFixedStamp;
    }
    return Number(a, "%lld,0,0,0,0,0,0,0", stamp);
  }
  if (is("CP_Date") || is("CP_Date2")) {
    if (!o.bTimeDate) return 0;
    return Text(a, DateWord(is("CP_Date") ? o.nDateFormat : o.CP_DateTime.wDateFormat));
  }
  if (is("CP_Time") || is("CP_Time2")) {
    if (!o.bTimeDate) return 0;
    int format = is("CP_Time") ? o.nTimeFormat : (o.CP_DateTime.bTimeFormat ? o.CP_DateTime.wTimeFormat : 0);
    return Text(a, TimeWord(format));
  }
  if (is("CP_PatSize")) return Text(a, o.nPatternSize == 1 ? "NORMAL" : o.nPatternSize == 3 ? "LARGE" : "SMALL");
  if (is("CP_Effect"))
    return Text(a, (Type2(job) && o.nCSE_CopyProtectOp == 4) || o.nPattern != 1 ? "EFFECT1" : "EFFECT2");
  if (is("CP_Composition"))
    return Text(a, (composite ? o.nCPE_CP_Placement : o.nCPE_SS_Placement) == 1 ? "COMPOSITION2" : "COMPOSITION1");
  if (is("CP_Color")) {
    int c = composite ? o.nCPE_CP_Color : o.nCPE_SS_Color;
    return Text(a, c == 6 ? "MAGENTA" : c == 7 ? "CYAN" : "BLACK");
  }
  if (is("CP_Density")) {
    int v = composite ? o.nCPE_CP_Density : o.nCPE_SS_Density;
    return Text(a, v == 1 ? "DENSITYD1" : v == 2 ? "DENSITYD2" : v == -1 ? "DENSITYL1" : "DENSITYN");
  }
  if (is("CP_Contrast")) {
    if (Type2(job) && o.nCSE_CopyProtectOp == 4) return Text(a, "CONTRASTN");
    int v = composite ? o.nCPE_CP_Contrast : 0;
    return Text(a, v == 1 ? "CONTRASTP1" : v == 2 ? "CONTRASTP2" : v == -1 ? "CONTRASTM1" : v == -2 ? "CONTRASTM2" : "CONTRASTN");
  }
  if (is("CP_Angle")) return Text(a, o.nAngle == 0 ? "45" : o.nAngle == 2 ? "315" : "0");
  if (is("StartNumber")) return Number(a, "%llu", (unsigned long long)o.dwStartNumber);
  return -1;
}

// ---- inserted sheets ----

const BYTE* CurrentEntry(const PjlJob* job) {
  if (!job->interSheet || job->interSheetSize < PJL_INTERSHEET_HEAD_SIZE) return nullptr;
  DWORD count;
  std::memcpy(&count, job->interSheet + 34, 4);
  DWORD fit = (job->interSheetSize - PJL_INTERSHEET_HEAD_SIZE) / PJL_INTERSHEET_ENTRY_SIZE;
  if (count > fit) count = fit;
  if (job->interSheetIndex >= count) return nullptr;
  return job->interSheet + PJL_INTERSHEET_HEAD_SIZE + size_t(job->interSheetIndex) * PJL_INTERSHEET_ENTRY_SIZE;
}

}  // namespace

namespace {

const int kUnknownKey = -2;

int Dispatch(const char* key, KeyArgs& a, bool* outside) {
  PjlJob* job = a.job;
  const OEMDEV& o = *job->oemdev;
  const DeviceDescription& d = *job->desc;
  auto is = [key](const char* k) { return std::strcmp(key, k) == 0; };

  if (is("UserName")) {
    *outside = true;
    PJL_GetUserName(job, a.value, Room(a), a.utf8 ? 1 : 2);
    return 1;
  }
  if (is("DateStamp")) {
    SYSTEMTIME now{};
    if (job->year) {
      now.wYear = job->year;
      now.wMonth = job->month;
      now.wDay = job->day;
    } else {
      GetLocalTime(&now);
    }
    char text[16];
    snprintf(text, sizeof text, "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
    return Text(a, text);
  }
  if (is("JobName")) {
    *outside = true;
    WCHAR name[260] = {};
    for (int i = 0; job->documentName && i < 259 && job->documentName[i] && job->documentName[i] != u'\n'; ++i)
      name[i] = job->documentName[i];
    return OutsideWide(a, name, 259);
  }
  // ---- job and user ----
  if (is("JobNameCustom")) { *outside = true; return OutsideWide(a, o.szJobName, 65); }
  if (is("Password")) return Password(a, o.szJobPass, 73, o.wJobPassLen);
  if (is("HostName")) {
    *outside = true;
    if (!job->devDMode) return 1;
    return OutsideWide(a, job->devDMode->hostName, 17);
  }
  if (is("EmailAddress")) { *outside = true; return OutsideWide(a, o.szEmailAddress, 129); }
  if (is("AccessNumber")) {
    *outside = true;
    char number[6] = {};
    if (job->devDMode) std::memcpy(number, job->devDMode->accessNumber, 5);
    return OutsideText(a, number);
  }
  if (is("DriverJobId")) {
    *outside = true;
    char id[27];
    CopyCut(id, sizeof id, job->driverJobId);
    return OutsideText(a, id);
  }
  if (is("SecurePrintId") || is("BoxNum") || is("BoxFileName")) return 0;
  if (is("RecipientUserName")) { *outside = true; return OutsideWide(a, o.szAuthUserName, 81); }
  if (is("RecipientPassword")) return Password(a, o.szAuthUserPass, 81, o.wAuthUserPassLen);
  if (is("PublicUser")) return Text(a, "Public");
  if (is("DepartmentName")) { *outside = true; return OutsideWide(a, o.szDeptName, 13); }
  if (is("DepartmentPassword")) return Password(a, o.szDeptPass, 73, o.wDeptPassLen);
  if (is("ServerSetting")) return Int(a, o.nAuthServer);
  if (is("TreeDomainName")) { *outside = true; return OutsideWide(a, o.szAuthDomainName, 81); }
  if (is("ExpenseCode")) { *outside = true; return OutsideWide(a, o.szExpenseCode, 9); }
  if (is("ExpenseCodePassword")) return Password(a, o.szExpensePass, 73, o.wExpensePassLen);
  if (is("CSE_Password")) return Password(a, o.szCopyPass, 73, o.wCopyPassLen);

  // ---- copies, quality, paper ----
  if (is("Copies")) return Int(a, o.nCopies);
  if (is("ColAdj_Brightness") || is("ColAdj_Contrast")) {
    int v = (is("ColAdj_Brightness") ? o.nMonoBrightness : o.nMonoContrast) / 5;
    return Number(a, v > 0 ? "%+lld" : "%lld", v);
  }
  if (is("Dnst_Density")) return Number(a, o.nMonoDensity ? "%+lld" : "%lld", o.nMonoDensity);
  if (is("OutPaperSize")) {
    const char* text = ListText(d.PaperSizeList, IsUserPaper(job->outPaperId) ? 256 : job->outPaperId);
    return text ? Text(a, text) : 0;
  }
  if (is("CustomPaperWidthM") || is("CustomPaperHeightM") || is("CustomPaperWidthI") || is("CustomPaperHeightI")) {
    bool width = key[11] == 'W';
    bool inch = key[std::strlen(key) - 1] == 'I';
    long long size = width ? job->outPaperWidth : job->outPaperLength;
    long long low = width ? job->customMinWidth : job->customMinLength;
    long long high = width ? job->customMaxWidth : job->customMaxLength;
    if (inch) {
      size = (size * 1000 + 127) / 254;
      low = (low * 1000 + 127) / 254;
      high = (high * 1000 + 127) / 254;
    }
    if (size < low) size = low;
    if (size > high) size = high;
    return Number(a, "%llu", size < 0 ? 0 : size);
  }
  if (is("InTray")) {
    const char* text = ListText(d.InTrayList, o.nDefaultSource);
    return Text(a, text ? text : "");
  }
  if (is("MediaType") || is("MediaWeight") || is("MediaColor")) {
    const OptionRecord* list = is("MediaType") ? d.MediaTypeList : is("MediaWeight") ? d.MediaWeightList : d.MediaColorList;
    LONG id;
    if (!d.MediaTypeDetail) {
      if (!is("MediaType")) return 0;
      id = o.nMediaType;
    } else {
      MediaFacts m = TrayMedia(job, o.nDefaultSource);
      if (!m.present) return 0;
      id = is("MediaType") ? m.type : is("MediaWeight") ? m.weight : m.color;
    }
    const char* text = ListText(list, id);
    return Text(a, text ? text : "");
  }
  if (is("OutputTray")) {
    if (!d.OutputTrayList) return 0;
    const char* text = ListText(d.OutputTrayList, o.nOutBin);
    return Text(a, text ? text : "");
  }
  if (is("PPSInsertPage") || is("PPSParam2") || is("PPSMediaPrePrinted")) return 1;
  if (is("PaperArrangement")) {
    if (!d.PaperArrangementList) return 0;
    const char* text = ListText(d.PaperArrangementList, o.bPaperArrangement);
    return Text(a, text ? text : "");
  }
  if (is("FrontCoverTray") || is("BackCoverTray") || is("OHPOpTray")) {
    LONG tray = is("FrontCoverTray") ? TrayId(o, o.nFrontCoverTray)
                : is("BackCoverTray") ? TrayId(o, o.nBackCoverTray) : o.nOHPTray;
    const char* text = TrayTableText(tray);
    return text ? Text(a, text) : 0;
  }
  static const char* const kCoverKeys[2][4] = {
      {"FCTrayMediaType", "FCTrayMediaWeight", "FCTrayMediaColor", "FCTrayMediaPrePunched"},
      {"BCTrayMediaType", "BCTrayMediaWeight", "BCTrayMediaColor", "BCTrayMediaPrePunched"}};
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 4; ++k)
      if (is(kCoverKeys[c][k])) return CoverMedia(a, c == 0 ? o.nFrontCoverTray : o.nBackCoverTray, k);

  // ---- finishing and layout ----
  if (is("Staple")) return Text(a, StapleWord(o));
  if (is("HolePunch")) return Text(a, !o.bPunch ? "OFF" : o.nPunchNum == 1 ? "2" : o.nPunchNum == 2 ? "3" : o.nPunchNum == 3 ? "4" : "OFF");
  if (is("Binding")) return Text(a, BindingWord(job));
  if (is("Duplex")) return Text(a, o.nDuplex == 1 ? "OFF" : (o.nDuplex == 3 || o.nDuplex == 4) ? (d.BookletPrint ? "ON" : "OFF") : "ON");
  if (is("Chapter")) {
    char* list = static_cast<char*>(calloc(PJL_VALUE_SIZE, 1));
    if (!list) return 1;
    WCHAR chapter[512];
    std::memcpy(chapter, o.szChapterPage, sizeof chapter);
    chapter[511] = 0;
    PJL_ChapterPageList(job, chapter, list, PJL_VALUE_SIZE);
    int r = Text(a, list);
    free(list);
    return r;
  }
  if (is("ImgShiftMFP_FrontH")) return Int(a, o.nFrontImgShiftX);
  if (is("ImgShiftMFP_FrontV")) return Int(a, o.nFrontImgShiftY);
  if (is("ImgShiftMFP_FrontI")) return Int(a, o.nFrontImgShiftGap);
  if (is("ImgShiftMFP_FrontO")) return Int(a, o.nFrontImgShiftOutOfs);
  if (is("ImgShiftMFP_BackH")) return Int(a, o.nBackImgShiftX);
  if (is("ImgShiftMFP_BackV")) return Int(a, o.nBackImgShiftY);
  if (is("ImgShiftMFP_BackI")) return Int(a, o.nBackImgShiftGap);
  if (is("ImgShiftMFP_BackO")) return Int(a, o.nBackImgShiftOutOfs);
  if (is("DivideFinish")) return Int(a, o.nPageLoopNum);
  if (is("PBMode")) {
    if (!o.bPerfectBinding) return 1;
    return Text(a, o.nCoverMode == 2 ? "1IN1" : o.nCoverMode == 3 ? "2IN1" : o.nCoverMode == 4 ? "3IN1" : "BLANK");
  }
  if (is("PBTray")) {
    if (!o.bPerfectBinding) return 1;
    int n = o.nCoverTray;
    char text[600];
    if (n >= 1 && n <= 8) {
      const PTInfo& t = o.PTInfoEach[n - 1];
      snprintf(text, sizeof text, "TRAY%d,%s,%s,%s", n, OrNoSet(ListText(d.MediaTypeList, t.nPaperType2)),
               OrNoSet(ListText(d.MediaWeightList, t.nPaperWeight)), OrNoSet(ListText(d.MediaColorList, t.nPaperColor)));
    } else if (n >= 9 && n <= 13) {
      snprintf(text, sizeof text, "PITRAY%d,NOSET,NOSET,NOSET", n - 8);
    } else {
      snprintf(text, sizeof text, "PBTRAY,NOSET,NOSET,NOSET");
    }
    return Text(a, text);
  }
  if (is("PBDuplex")) return o.bPerfectBinding ? Text(a, o.bCoverDuplex ? "ON" : "OFF") : 1;
  if (is("PBTrim")) return o.bPerfectBinding ? Text(a, o.bCoverTrim ? "ON" : "OFF") : 1;
  if (is("PBSpin")) return o.bPerfectBinding ? Int(a, o.nSpinWidth_mm) : 1;
  if (is("TISInfo")) return o.bTABImageShift ? Int(a, o.nTABWidth_mm) : 1;

  // ---- stamps, numbering, header and footer ----
  if (is("DateStampType")) return Text(a, "TYPE1");
  if (is("DPE_DateTimeDate")) {
    if (!o.DateTimePageNo.bDateTime) return 0;
    return Text(a, DateWord(o.DPE_DateTime.wDateFormat));
  }
  if (is("DPE_DateTimeTime")) {
    if (!o.DateTimePageNo.bDateTime) return 0;
    return Text(a, TimeWord(o.DPE_DateTime.bTimeFormat ? o.DPE_DateTime.wTimeFormat : 0));
  }
  if (is("PageStampStartPage")) return Int(a, o.nPageStampStartPage);
  if (is("PageStampStartNumber")) return Int(a, o.nPageStampStartNum);
  if (is("DPE_PageNumStartPage")) return Int(a, o.DateTimePageNo.nPN_StartPage);
  if (is("DPE_PageNumStartNum")) return Int(a, o.DateTimePageNo.nPN_StartNum);
  if (is("DPE_PN_ChapterNum")) return Int(a, o.DateTimePageNo.nPN_ChapterNum);
  if (is("NumberingDensity")) return Int(a, o.nNumberingDensity);
  if (is("NumberingStartNumber")) return Int(a, o.nNumberingStartNum);
  if (is("NumberingColor")) return Text(a, o.nNumberingColor == 1 ? "RED" : o.nNumberingColor == 2 ? "BLUE" : "BLACK");
  if (is("DPE_NumberingDensit")) {
    int v = o.DateTimePageNo.nNM_DensityPRN;
    return Int(a, v == 0 ? 3 : v == 1 ? 2 : v == 2 ? 1 : 0);
  }
  if (is("DPE_NumberingStartNum")) return Int(a, o.DateTimePageNo.nNM_StartNumPRN);
  if (is("HFE_SelectDevSetting")) return Int(a, o.nHFE_DevSetting);
  if (is("HFE_HeadStartNum") || is("HFE_FootStartNum")) return Number(a, "%lld", LONG(o.dwHFE_StartNumber));

  int r = CopyProtectKey(key, a);
  if (r >= 0) return r;

  // ---- inserted sheets ----
  if (std::strncmp(key, "PPSIndex", 8) == 0) {
    LONG n = ParseDecimal(key + 8) + job->interSheetIndex;
    if (n - 1 < 0 || n - 1 > 0x7FFF) return 0;
    return Int(a, n);
  }
  if (is("PPSInsertPages")) {
    const BYTE* entry = CurrentEntry(job);
    if (!entry) return 0;
    WORD pages;
    std::memcpy(&pages, entry + 572, 2);
    return pages > 1 ? Int(a, pages) : 0;
  }
  // The print kind and comment lists of the inserted sheets are never filled:
  // the value cannot be made, so its template is left out.
  if (is("PPSParam")) return 0;

  r = InterimKey(key, a, outside);
  if (r >= 0) return r;
  return kUnknownKey;
}

}  // namespace

int WriteKeyValue(const char* key, KeyArgs& a, bool* outside) {
  *outside = false;
  // Interface keys need the "API" prefix; every other key refuses it.
  bool interfaceKey = std::strcmp(key, "UserName") == 0 || std::strcmp(key, "DateStamp") == 0 ||
                      std::strcmp(key, "JobName") == 0;
  if (interfaceKey && !a.api) return 0;
  int r = Dispatch(key, a, outside);
  // A key that matches no entry gives an empty value, with or without the prefix.
  if (r == kUnknownKey) {
    std::memset(a.value, 0, a.capacity);
    return 1;
  }
  if (a.api && !interfaceKey) return 0;
  return r;
}

}  // namespace pjl
