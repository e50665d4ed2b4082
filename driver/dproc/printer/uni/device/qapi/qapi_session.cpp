#include "device/qapi/qapi_session.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <vector>

#include "stores/auth/password_setup.h"

#include "cipher/secure.h"
#include "device/qapi/qapi_binding.h"
#include "records/interim_ui.h"
#include "exports/export_guard.h"

namespace {

const char kEmpty[] = "";

// Copies at most size - 1 bytes and terminates.
void CopyText(char* out, size_t size, LPCSTR text) {
  size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) memcpy(out, text, n);
  out[n] = 0;
}

// A device that left a request unanswered, or could not be connected, is
// asked nothing more in the same query.
void NoteSilence(QapiSession* s) {
  if (s->clock && s->errorText &&
      (strcmp(s->errorText, "DeviceNoAnswer") == 0 || strcmp(s->errorText, "DeviceUnreachable") == 0))
    s->clock->silent = true;
}

// Records a call's code; a failure takes the library's detail text for code 4.
BOOL Record(QapiSession* s, DWORD code) {
  s->lastResult = code;
  if (code == 0) return TRUE;
  LPCSTR text = nullptr;
  if (code == 4) {
    QapiLock_Enter();
    const QapiEntries& e = QapiGetEntries();
    if (e.QAPIGetErrorDetail) text = e.QAPIGetErrorDetail(s->access);
    QapiLock_Leave();
  }
  s->errorText = text ? text : kEmpty;
  NoteSilence(s);
  return FALSE;
}

// True when the session's query must make no further request: then the
// session records the failure a request that did not come about has.
bool OutOfTime(QapiSession* s) {
  if (!s->clock || !s->clock->Expired()) return false;
  s->lastResult = 4;
  s->errorText = kQapiQueryTimedOutText;
  return true;
}

// Runs one call into the library under the lock; a missing binding is a failure.
template <typename Call>
DWORD Locked(Call call) {
  QapiLock_Enter();
  const QapiEntries& e = QapiGetEntries();
  DWORD code = e.QAPIConfigurationCheck ? call(e) : 1;
  QapiLock_Leave();
  return code;
}

QapiFetchFilter Filter(DWORD maxEntries) { return QapiFetchFilter{0, 1, maxEntries, {0, 0, 0}}; }

}  // namespace

QapiSession* QapiSession_Create() {
  if (!QapiGetModule()) return nullptr;
  auto* s = static_cast<QapiSession*>(LocalAlloc(LPTR, sizeof(QapiSession)));
  if (!s) return nullptr;
  s->library = QapiGetModule();
  s->errorText = kEmpty;
  return s;
}

BOOL QapiSession_CheckConfiguration(QapiSession* s, LPCSTR address, WORD defaultPort, BYTE defaultSecure) {
  if (!s) return FALSE;
  CopyText(s->address, sizeof s->address, address);
  if (OutOfTime(s)) {
    s->port = defaultPort;
    s->secure = defaultSecure;
    return FALSE;
  }
  double version = s->apiVersion;
  DWORD code = Locked([&](const QapiEntries& e) {
    return e.QAPIConfigurationCheck(version, kQapiInterfaceVersion, s->address, &s->check);
  });
  if (!Record(s, code)) {
    s->port = defaultPort;
    s->secure = defaultSecure;
    return FALSE;
  }
  s->port = s->check.port;
  s->secure = s->check.secure;
  return s->check.refused ? FALSE : TRUE;
}

QapiSession* QAPI_OpenSession(double apiVersion, QapiComRecord* record, LPCSTR address, QueryClock* clock) {
  QapiSession* s = QapiSession_Create();
  if (!s) return nullptr;
  s->apiVersion = apiVersion;
  s->clock = clock;
  bool ok;
  if (record && record->checkCached) {
    CopyText(s->address, sizeof s->address, address);
    s->check = record->checkArea;
    s->port = s->check.port;
    s->secure = s->check.secure;
    ok = true;
  } else {
    ok = QapiSession_CheckConfiguration(s, address, kQapiDefaultPort, 0);
    if (ok && record) {
      record->checkArea = s->check;
      record->checkCached = 1;
    }
  }
  if (!ok) {
    QAPI_Cleanup(s);
    return nullptr;
  }
  return s;
}

BOOL QAPI_EnsureAccess(QapiSession* s) {
  if (!s) return FALSE;
  if (s->access) return TRUE;
  if (OutOfTime(s)) return FALSE;
  DWORD handle = 0;
  Locked([&](const QapiEntries& e) {
    handle = e.QAPIAccessInit(s->apiVersion, 0, 0, s->address, s->port, s->secure);
    return DWORD(0);
  });
  if (handle) {
    s->access = handle;
    return TRUE;
  }
  // The library gives no code for a refused access: record a failure of our
  // own so no caller reads this session as a success; its detail is the
  // library's text for handle 0.
  s->lastResult = kQapiAccessFailed;
  LPCSTR text = nullptr;
  QapiLock_Enter();
  if (QapiGetEntries().QAPIGetErrorDetail) text = QapiGetEntries().QAPIGetErrorDetail(0);
  QapiLock_Leave();
  s->errorText = text ? text : kEmpty;
  NoteSilence(s);
  return FALSE;
}

BOOL QapiSession_QueryCapability(QapiComRecord* record, QapiSession* s) {
  if (!s) return FALSE;
  if (record && record->capabilityCached) {
    s->capability = record->capabilityArea;
    return TRUE;
  }
  if (!QAPI_EnsureAccess(s) || OutOfTime(s)) return FALSE;
  DWORD code = Locked([&](const QapiEntries& e) { return e.QAPIGetAuthCapability(s->access, &s->capability); });
  if (!Record(s, code)) return FALSE;
  if (record) {
    record->capabilityArea = s->capability;
    record->capabilityCached = 1;
  }
  return TRUE;
}

BOOL QapiSession_Login(QapiSession* s, BOOL accountOnly, BYTE userType, LPCSTR userName, LPCSTR userPassword,
                       LPCSTR departmentName, LPCSTR departmentPassword, WORD serverIndex, LPCSTR settingName,
                       const LoginItemList* items) {
  if (!s || !QAPI_EnsureAccess(s) || OutOfTime(s)) return FALSE;
  // Credentials travel only over the channel the device said is secure,
  // unless plain transport is allowed for this printer.
  if (!s->secure && !s->plainCredentialsAllowed) {
    s->lastResult = kQapiInsecureChannel;
    s->errorText = kQapiInsecureChannelText;
    return FALSE;
  }
  LoginCredentials credentials{};
  credentials.kind = userType == 1 ? 0 : 2;
  credentials.userName = userName ? userName : kEmpty;
  credentials.userPassword = userPassword ? userPassword : kEmpty;
  credentials.departmentName = departmentName ? departmentName : kEmpty;
  credentials.departmentPassword = departmentPassword ? departmentPassword : kEmpty;
  credentials.serverIndex = serverIndex;
  credentials.reserved = kEmpty;
  bool itemLogin = items && !accountOnly;
  DWORD code = Locked([&](const QapiEntries& e) {
    return itemLogin ? e.QAPILogin(s->access, nullptr, settingName, items)
                     : e.QAPILogin(s->access, &credentials, nullptr, nullptr);
  });
  if (!Record(s, code)) return FALSE;
  s->loggedIn = 1;
  return TRUE;
}

BOOL QapiSession_AccountLogin(QapiSession* s, LPCSTR departmentName, LPCSTR departmentPassword, WORD serverIndex) {
  return QapiSession_Login(s, TRUE, 0, kEmpty, kEmpty, departmentName, departmentPassword, serverIndex, nullptr,
                           nullptr);
}

BOOL QapiSession_Logout(QapiSession* s) {
  if (!s || !s->loggedIn) return FALSE;
  // A query out of time leaves the logout to the end of the access.
  if (!s->clock || !s->clock->Expired())
    Locked([&](const QapiEntries& e) {
      e.QAPILogout(s->access);
      return DWORD(0);
    });
  s->loggedIn = 0;
  return TRUE;
}

// ---- fetches --------------------------------------------------------------------------------------

#define VLM_QAPI_FETCH(expr)                                               \
  if (!s || !out || !QAPI_EnsureAccess(s) || OutOfTime(s)) return FALSE;  \
  DWORD code = Locked([&](const QapiEntries& e) { return (expr); }); \
  return Record(s, code)

BOOL QapiSession_GetEncryptionSetting(QapiSession* s, PrinterEncryptionSetting* out) {
  VLM_QAPI_FETCH(e.QAPIGetPrinterEncryptionSetting(s->access, out));
}
BOOL QapiSession_GetHeaderFooterList(QapiSession* s, HeaderFooterList* out) {
  VLM_QAPI_FETCH(e.QAPIGetDevicePermanentSetting(s->access, 5, out));
}
BOOL QapiSession_GetCopyProtectStrings(QapiSession* s, CopyProtectList* out) {
  QapiFetchFilter f = Filter(8);
  VLM_QAPI_FETCH(e.QAPIGetFileInfo(s->access, 6, &f, out));
}
BOOL QapiSession_GetResidentProfiles(QapiSession* s, ResidentProfileList* out) {
  QapiFetchFilter f = Filter(20);
  VLM_QAPI_FETCH(e.QAPIGetFileInfo(s->access, 8, &f, out));
}
BOOL QapiSession_GetOverlayList(QapiSession* s, OverlayList* out) {
  QapiFetchFilter f = Filter(100);
  VLM_QAPI_FETCH(e.QAPIGetFileInfo(s->access, 9, &f, out));
}
BOOL QapiSession_GetMiddleServerSetting(QapiSession* s, LPCSTR language, MiddleServerSetting* out) {
  VLM_QAPI_FETCH(e.QAPIGetMiddleServerSetting(s->access, language, out));
}
BOOL QapiSession_GetEncryptionSettingForDriver(QapiSession* s, LPCSTR password, PrinterEncryptionSetting* out) {
  VLM_QAPI_FETCH(e.QAPIGetPrinterEncryptionSettingForDriver(s->access, password, out));
}
BOOL QapiSession_GetHeaderFooterListForDriver(QapiSession* s, LPCSTR password, HeaderFooterList* out) {
  VLM_QAPI_FETCH(e.QAPIGetDevicePermanentSettingForDriver(s->access, password, 5, out));
}
BOOL QapiSession_GetCopyProtectStringsForDriver(QapiSession* s, LPCSTR password, CopyProtectList* out) {
  QapiFetchFilter f = Filter(8);
  VLM_QAPI_FETCH(e.QAPIGetFileInfoForDriver(s->access, password, 6, &f, out));
}
BOOL QapiSession_GetResidentProfilesForDriver(QapiSession* s, LPCSTR password, ResidentProfileList* out) {
  QapiFetchFilter f = Filter(20);
  VLM_QAPI_FETCH(e.QAPIGetFileInfoForDriver(s->access, password, 8, &f, out));
}
BOOL QapiSession_GetOverlayListForDriver(QapiSession* s, LPCSTR password, OverlayList* out) {
  QapiFetchFilter f = Filter(100);
  VLM_QAPI_FETCH(e.QAPIGetFileInfoForDriver(s->access, password, 9, &f, out));
}
#undef VLM_QAPI_FETCH

namespace {
// The index (1-based) of an exact, NUL-terminated match within a field.
template <size_t N>
LONG Lookup(const char (&field)[N], std::initializer_list<const char*> names) {
  LONG i = 1;
  for (const char* name : names) {
    size_t n = strlen(name);
    if (n < N && memcmp(field, name, n + 1) == 0) return i;
    ++i;
  }
  return 0;
}
}  // namespace

LONG QapiSession_GetAccountTrackType(const QapiSession* s) {
  if (!s) return 0;
  return Lookup(s->capability.accountTrackType, {"None", "AccountPassword", "Password", "OnWithUserAuthentication"});
}

void ClearUnusedCredentials(BOOL noUser, BOOL userAuthOn, BOOL accountTrackOn, BOOL serverAuthOn, LPSTR userName,
                            LPSTR userPassword, LPSTR departmentName, LPSTR departmentPassword, WORD* serverIndex) {
  auto clear = [](LPSTR text) {
    if (text) SecureZero(text, strlen(text));
  };
  if (noUser || !userAuthOn) {
    clear(userName);
    clear(userPassword);
  }
  if (!accountTrackOn) {
    clear(departmentName);
    clear(departmentPassword);
  }
  if (!serverAuthOn && serverIndex) *serverIndex = 0;
}

// ---- date and time values --------------------------------------------------------------------------

namespace {
struct DatePart {
  int value;
  int width;  // 0 for an empty text: nothing is printed
};

DatePart ReadPart(const InterimUIItem& item, int index, int digits) {
  const InterimSlot& slot = item.value.slots[index];
  // The year's text starts behind the date format in the first slot.
  const char* from = index == 0 ? slot.text + 1 : slot.text;
  char text[kInterimSlotTextSize + 1] = {};
  memcpy(text, from, kInterimSlotTextSize);
  return DatePart{int(strtol(text, nullptr, 10)), text[0] ? digits : 0};
}
}  // namespace

BOOL FormatDateTimeValue(const BYTE* bytes, LPSTR out, DWORD size) {
  if (!bytes || !out || size == 0) return FALSE;
  out[0] = 0;
  InterimUIItem item;
  memcpy(&item, bytes, sizeof item);
  DatePart y = ReadPart(item, 0, 4), mo = ReadPart(item, 1, 2), d = ReadPart(item, 2, 2), h = ReadPart(item, 3, 2),
           mi = ReadPart(item, 4, 2), zh = ReadPart(item, 5, 2), zm = ReadPart(item, 6, 2);
  int n = -1;
  switch (item.value.dateFormat) {
    case 1:
      n = snprintf(out, size, "%.*d,%.*d,%.*d,%.*d,%.*d,,", y.width, y.value, mo.width, mo.value, d.width, d.value, h.width, h.value, mi.width, mi.value);
      break;
    case 2:
      n = snprintf(out, size, "%.*d,%.*d,%.*d,,,,", y.width, y.value, mo.width, mo.value,
                   d.width, d.value);
      break;
    case 3:
      n = snprintf(out, size, ",,,%.*d,%.*d,,", h.width, h.value, mi.width, mi.value);
      break;
    case 4: {
      bool zoneNegative = zh.value < 0;
      bool minusZero = zh.value == 0 && item.value.slots[5].text[0] == '-';
      const char* format = zoneNegative && zm.value != 0 ? "%.*d,%.*d,%.*d,%.*d,%.*d,-%.*d,-%.*d"
                           : zoneNegative              ? "%.*d,%.*d,%.*d,%.*d,%.*d,-%.*d,%.*d"
                           : minusZero && zm.value != 0 ? "%.*d,%.*d,%.*d,%.*d,%.*d,%.*d,-%.*d"
                                                        : "%.*d,%.*d,%.*d,%.*d,%.*d,%.*d,%.*d";
      int zone = zh.value < 0 ? -zh.value : zh.value;
      int minutes = zm.value < 0 ? -zm.value : zm.value;
      n = snprintf(out, size, format, y.width, y.value, mo.width, mo.value, d.width, d.value, h.width, h.value, mi.width, mi.value, zh.width, zone, zm.width, minutes);
      break;
    }
    default:
      return FALSE;
  }
  return n >= 0 && DWORD(n) < size;
}

// ---- login items ------------------------------------------------------------------------------------

namespace {

// A text of its own block, two bytes longer than the text.
const char* CopyOut(const char* text, size_t n) {
  auto* block = static_cast<char*>(GlobalAlloc(GPTR, n + 2));
  if (block) memcpy(block, text, n);
  return block;
}

void FreeText(const char* text) {
  if (!text) return;
  SecureZero(const_cast<char*>(text), strlen(text));
  GlobalFree(const_cast<char*>(text));
}

// Deciphers one stored text of an item in place (within the record copy);
// the text then ends within its buffer.
void DecipherItemText(HANDLE printer, char* text, SHORT length, DWORD capacity) {
  DecryptCacheText(printer, reinterpret_cast<BYTE*>(text), length, capacity);
  text[capacity - 1] = 0;
}

}  // namespace

LoginItemList* BuildLoginItemList(HANDLE printer, const BYTE* record) {
  if (!record) return nullptr;
  InterimUIRecord copy;
  memcpy(&copy, record, sizeof copy);
  auto* list = static_cast<LoginItemList*>(GlobalAlloc(GPTR, sizeof(LoginItemList)));
  if (!list) {
    SecureZero(&copy, sizeof copy);
    return nullptr;
  }
  bool ok = (list->trailer = CopyOut(copy.screenId, strnlen(copy.screenId, sizeof copy.screenId))) != nullptr;
  SHORT count = copy.controlCount;
  count = count < 0 ? 0 : count > LOGIN_ITEM_MAX ? LOGIN_ITEM_MAX : count;
  list->count = count;
  for (SHORT i = 0; ok && i < count; ++i) {
    InterimUIItem& item = copy.controls[i];
    InterimValue& v = item.value;
    BYTE kind = item.type;
    switch (kind) {
      case 2:
      case 3:
        DecipherItemText(printer, v.slots[0].text, v.slots[0].length, kInterimSlotTextSize);
        break;
      case 4:
        DecipherItemText(printer, v.slots[0].text + 1, v.slots[0].length, kInterimSlotTextSize);
        for (int k = 1; k < kInterimDateParts; ++k)
          DecipherItemText(printer, v.slots[k].text, v.slots[k].length, kInterimSlotTextSize);
        break;
      case 6:
        DecipherItemText(printer, v.selection.id, v.selection.length, sizeof v.selection.id);
        break;
      case 1:
      case 5:
      case 9:
      case 10:
        DecipherItemText(printer, v.string, item.stringLength, kInterimStringSize);
        break;
      default:
        break;
    }
    LoginItem& out = list->items[i];
    ok = (out.name = CopyOut(item.id, sizeof item.id)) != nullptr;
    char value[420] = {};
    bool hasValue = true;
    const char* text = v.string;
    switch (kind) {
      case 2:
        snprintf(value, sizeof value, "%ld", strtol(text, nullptr, 10));
        break;
      case 3:
        snprintf(value, sizeof value, "%s", strtol(text, nullptr, 10) != 0 ? "true" : "false");
        break;
      case 4:
        hasValue = FormatDateTimeValue(reinterpret_cast<const BYTE*>(&item), value, sizeof value);
        break;
      case 0:
      case 7:
      case 8:
        hasValue = false;
        break;
      default:
        if (kind >= 11) hasValue = false;
        else memcpy(value, text, strnlen(text, kind == 6 ? 32 : 400));
        break;
    }
    if (ok && hasValue) {
      ok = (out.values[0] = CopyOut(value, strlen(value))) != nullptr;
      out.valueCount = 1;
    }
    SecureZero(value, sizeof value);
  }
  SecureZero(&copy, sizeof copy);
  if (!ok) {
    FreeLoginItemList(list);
    return nullptr;
  }
  return list;
}

void FreeLoginItemList(LoginItemList* list) {
  if (!list) return;
  FreeText(list->trailer);
  for (LoginItem& item : list->items) {
    FreeText(item.name);
    for (const char* v : item.values) FreeText(v);
  }
  GlobalFree(list);
}

// ---- middle-server language ----------------------------------------------------------------------

namespace {
const char* const kMiddleServerLanguages[] = {
    "Ja", "En", "De", "Fr", "It", "Nl", "Es", "Da", "Cs", "Pt", "Sv", "No", "Fi", "Hu", "El", "Tr", "Zh_Tw", "Zh_Cn",
    "Ko", "Ru", "Hr", "Uk", "Ro", "Sl", "Ar", "Th", "Ms", "Pl", "aa", "ab", "af", "am", "as", "ay", "az", "ba", "be",
    "bg", "bh", "bi", "bn", "bo", "br", "ca", "co", "cy", "dz", "eo", "et", "eu", "fa", "fj", "fo", "fy", "ga", "gd",
    "gl", "gn", "gu", "ha", "he", "hi", "hy", "ia", "id", "ie", "ik", "is", "iu", "jw", "ka", "kk", "kl", "km", "kn",
    "ks", "ku", "ky", "la", "ln", "lo", "lt", "lv", "mg", "mi", "mk", "ml", "mn", "mo", "mr", "mt", "my", "na", "ne",
    "oc", "om", "or", "pa", "ps", "qu", "rm", "rn", "rw", "sa", "sd", "sg", "sh", "si", "sk", "sm", "sn", "so", "sq",
    "sr", "ss", "st", "su", "sw", "ta", "te", "tg", "ti", "tk", "tl", "tn", "to", "ts", "tt", "tw", "ug", "ur", "uz",
    "vi", "vo", "wo", "xh", "yi", "yo", "za", "zu", "Other"};
static_assert(sizeof kMiddleServerLanguages / sizeof kMiddleServerLanguages[0] == 141);
}  // namespace

void GetMiddleServerLanguage(LPCSTR tag, LPSTR out, DWORD size) {
  if (!out || size == 0) return;
  if (!tag) tag = kEmpty;
  // The tags of the two Chinese scripts come with a hyphen.
  char normal[16] = {};
  CopyText(normal, sizeof normal, tag);
  for (char& c : normal)
    if (c == '-') c = '_';
  LPCSTR result = tag;
  for (const char* name : kMiddleServerLanguages)
    if (strlen(tag) < sizeof normal && strcasecmp(normal, name) == 0) result = name;
  CopyText(out, size, result);
}

// ---- exports ----------------------------------------------------------------------------------------

QapiComRecord* QAPICom_Create() {
  auto* r = static_cast<QapiComRecord*>(GlobalAlloc(GPTR, sizeof(QapiComRecord)));
  if (!r) return nullptr;
  r->size = kQapiComRecordSize;
  r->check = &r->checkArea;
  r->capability = &r->capabilityArea;
  return r;
}

LONG QAPICom_Delete(QapiComRecord* record) {
  if (!record) return 0;
  GlobalFree(record);
  return 1;
}

void QAPI_Cleanup(QapiSession* s) try {
  if (!s) return;
  if (s->loggedIn) QapiSession_Logout(s);
  if (s->access) {
    Locked([&](const QapiEntries& e) {
      e.QAPIAccessEnd(s->access);
      return DWORD(0);
    });
    s->access = 0;
  }
  SecureZero(s, sizeof *s);
  LocalFree(s);
} catch (...) {
  ExportFailure();
}

LONG QAPI_GetAuthType(const QapiSession* s) {
  if (!s) return 0;
  return DeviceAuthKind(s->capability);
}

void QAPI_AccessWarmUp() try {
  Locked([](const QapiEntries& e) {
    e.QAPIAccessWarmUp();
    return DWORD(0);
  });
} catch (...) {
  ExportFailure();
}

DWORD QAPI_Sizeof_HeaderFooter() { return sizeof(HeaderFooterList); }
DWORD QAPI_Sizeof_OverlayList() { return sizeof(OverlayList); }
