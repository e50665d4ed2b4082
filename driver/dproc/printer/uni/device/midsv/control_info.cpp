#include "device/midsv/control_info.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <memory>
#include <new>
#include <vector>

#include "stores/auth/auth_store.h"
#include "stores/auth/password_setup.h"
#include "cipher/secure.h"

namespace {

// Offsets of the stored record.
constexpr size_t kTag = 0, kVersion = 8, kRenewal = 16, kName = 20, kCount = 52, kFields = 56;
constexpr size_t kFieldSize = 5464, kTrailer = 54696, kTrailerLength = 54746;
static_assert(kFields + kControlInfoFields * kFieldSize == kTrailer);

// Offsets of one cached field and of a source field's descriptors.
constexpr size_t kDescriptor = 436;
constexpr size_t kSrcDescriptor[11] = {0, 364, 624, 640, 706, 758, 1014, 4408, 0, 8411, 8719};

template <typename T>
T Get(const BYTE* p) {
  T v;
  memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void Set(BYTE* p, T v) {
  memcpy(p, &v, sizeof v);
}

// An enciphered text: `bufferSize` bytes at `at`, its length word at `lengthAt`.
void PutText(HANDLE printer, BYTE* base, size_t at, size_t bufferSize, size_t cipherSize, size_t lengthAt,
             const char* text, size_t textWidth) {
  size_t n = strnlen(text, textWidth);
  if (n >= bufferSize) n = bufferSize - 1;
  memcpy(base + at, text, n);
  INT length = EncryptCacheText(printer, base + at, DWORD(cipherSize));
  Set<SHORT>(base + lengthAt, SHORT(length));
}

void GetText(HANDLE printer, const BYTE* base, size_t at, size_t bufferSize, size_t cipherSize, size_t lengthAt,
             char* out, size_t plainWidth) {
  std::vector<BYTE> buffer(base + at, base + at + bufferSize);
  buffer.push_back(0);
  INT n = DecryptCacheText(printer, buffer.data(), Get<SHORT>(base + lengthAt), DWORD(cipherSize));
  size_t keep = n > 0 ? size_t(n) : 0;
  if (keep > plainWidth - 1) keep = plainWidth - 1;
  memset(out, 0, plainWidth);
  memcpy(out, buffer.data(), keep);
  SecureZero(buffer.data(), buffer.size());
}

// A plain text cut to the width the device may fill.
void Bounded(char* out, const char* in, size_t width) {
  size_t n = strnlen(in, width - 1);
  memcpy(out, in, n);
  out[n] = 0;
}

void PackOptions(HANDLE printer, BYTE* cached, const BYTE* src) {
  BYTE count = src[0] > 20 ? 20 : src[0];
  cached[0] = count;
  for (BYTE i = 0; i < count; ++i) {
    const char* key = reinterpret_cast<const char*>(src + 1 + i * 168);
    PutText(printer, cached + 2 + i * 200, 0, 50, 49, 50, key, 32);
    PutText(printer, cached + 2 + i * 200, 52, 146, 145, 198, key + 32, 136);
  }
}

void UnpackOptions(HANDLE printer, const BYTE* cached, BYTE* dst) {
  BYTE count = cached[0] > 20 ? 20 : cached[0];
  dst[0] = count;
  for (BYTE i = 0; i < count; ++i) {
    char* key = reinterpret_cast<char*>(dst + 1 + i * 168);
    GetText(printer, cached + 2 + i * 200, 0, 50, 49, 50, key, 32);
    GetText(printer, cached + 2 + i * 200, 52, 146, 145, 198, key + 32, 128);
  }
}

void PackField(HANDLE printer, const MiddleServerField& f, BYTE* e) {
  const BYTE* raw = reinterpret_cast<const BYTE*>(&f);
  char text[260];
  e[0] = f.flag;
  PutText(printer, e, 1, 81, 81, 82, f.label, 64);
  PutText(printer, e, 84, 274, 273, 358, f.secondText, 256);
  PutText(printer, e, 360, 50, 49, 410, f.fieldId, 32);
  e[412] = f.displayAttribute;
  PutText(printer, e, 414, 18, 17, 432, f.shortText, 8);
  e[434] = f.inputAttribute;
  e[435] = f.kind;
  BYTE* c = e + kDescriptor;
  const BYTE* d = f.kind <= 10 ? raw + kSrcDescriptor[f.kind] : nullptr;
  switch (f.kind) {
    case 1:
    case 9:
    case 10:
      PutText(printer, c, 0, 402, 401, 402, reinterpret_cast<const char*>(d), 256);
      if (f.kind == 1) {
        memcpy(c + 404, d + 256, 4);
      } else {
        c[404] = d[256];
        PutText(printer, c, 406, 50, 49, 456, reinterpret_cast<const char*>(d + 257), 32);
        PutText(printer, c, 458, 34, 33, 492, reinterpret_cast<const char*>(d + 289), 16);
        memcpy(c + 494, d + 305, 3);
      }
      break;
    case 2:
      snprintf(text, sizeof text, "%ld", long(Get<DWORD>(d)));
      PutText(printer, c, 0, 34, 33, 34, text, sizeof text);
      c[36] = d[4];
      c[37] = d[5];
      memcpy(c + 40, d + 8, 8);
      break;
    case 3:
      snprintf(text, sizeof text, "%d", int(d[0]));
      PutText(printer, c, 0, 18, 17, 18, text, sizeof text);
      PutText(printer, c, 20, 50, 49, 70, reinterpret_cast<const char*>(d + 1), 32);
      PutText(printer, c, 72, 50, 49, 122, reinterpret_cast<const char*>(d + 33), 32);
      break;
    case 4:
      snprintf(text, sizeof text, "%d", int(Get<SHORT>(d)));
      PutText(printer, c, 0, 18, 17, 18, text, sizeof text);
      for (int k = 0; k < 6; ++k)
        PutText(printer, c, 20 + 20 * k, 18, 17, 38 + 20 * k, reinterpret_cast<const char*>(d + 2 + 8 * k), 8);
      c[140] = d[50];
      c[141] = d[51];
      break;
    case 5:
      PutText(printer, c, 0, 402, 401, 402, reinterpret_cast<const char*>(d), 256);
      break;
    case 6:
      PutText(printer, c, 0, 50, 49, 50, reinterpret_cast<const char*>(d), 32);
      c[52] = d[32];
      PackOptions(printer, c + 54, d + 33);
      break;
    default:
      break;  // kind 7 and 8: nothing this system uses
  }
}

void UnpackField(HANDLE printer, const BYTE* e, MiddleServerField& f) {
  BYTE* raw = reinterpret_cast<BYTE*>(&f);
  memset(raw, 0, sizeof f);
  char text[64];
  f.flag = e[0];
  GetText(printer, e, 1, 81, 81, 82, f.label, 64);
  GetText(printer, e, 84, 274, 273, 358, f.secondText, 256);
  GetText(printer, e, 360, 50, 49, 410, f.fieldId, 32);
  f.displayAttribute = e[412];
  GetText(printer, e, 414, 18, 17, 432, f.shortText, 8);
  f.inputAttribute = e[434];
  f.kind = e[435];
  const BYTE* c = e + kDescriptor;
  BYTE* d = f.kind <= 10 ? raw + kSrcDescriptor[f.kind] : nullptr;
  switch (f.kind) {
    case 1:
    case 9:
    case 10:
      GetText(printer, c, 0, 402, 401, 402, reinterpret_cast<char*>(d), 256);
      if (f.kind == 1) {
        memcpy(d + 256, c + 404, 4);
      } else {
        d[256] = c[404];
        GetText(printer, c, 406, 50, 49, 456, reinterpret_cast<char*>(d + 257), 32);
        GetText(printer, c, 458, 34, 33, 492, reinterpret_cast<char*>(d + 289), 16);
        memcpy(d + 305, c + 494, 3);
      }
      break;
    case 2:
      GetText(printer, c, 0, 34, 33, 34, text, sizeof text);
      Set<DWORD>(d, DWORD(strtol(text, nullptr, 10)));
      d[4] = c[36];
      d[5] = c[37];
      memcpy(d + 8, c + 40, 8);
      break;
    case 3:
      GetText(printer, c, 0, 18, 17, 18, text, sizeof text);
      d[0] = strtol(text, nullptr, 10) != 0 ? 1 : 0;
      GetText(printer, c, 20, 50, 49, 70, reinterpret_cast<char*>(d + 1), 32);
      GetText(printer, c, 72, 50, 49, 122, reinterpret_cast<char*>(d + 33), 32);
      break;
    case 4:
      GetText(printer, c, 0, 18, 17, 18, text, sizeof text);
      Set<SHORT>(d, SHORT(strtol(text, nullptr, 10)));
      for (int k = 0; k < 6; ++k)
        GetText(printer, c, 20 + 20 * k, 18, 17, 38 + 20 * k, reinterpret_cast<char*>(d + 2 + 8 * k), 8);
      d[50] = c[140];
      d[51] = c[141];
      break;
    case 5:
      GetText(printer, c, 0, 402, 401, 402, reinterpret_cast<char*>(d), 256);
      break;
    case 6:
      GetText(printer, c, 0, 50, 49, 50, reinterpret_cast<char*>(d), 32);
      d[32] = c[52];
      UnpackOptions(printer, c + 54, d + 33);
      break;
    default:
      break;
  }
}

LONG Clamp(LONG v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : v; }

// A decimal text of a descriptor's 8-byte field ("+" allowed).
LONG Number8(const BYTE* text, bool* present) {
  char t[9] = {};
  memcpy(t, text, 8);
  if (present) *present = t[0] != 0;
  return LONG(strtol(t[0] == '+' ? t + 1 : t, nullptr, 10));
}

// One item value text: at most the buffer less its NUL, enciphered in place.
// An entry's text enciphered into `field` (`size` bytes); its stored length.
SHORT PutItemText(HANDLE printer, char* field, DWORD size, const char* text) {
  size_t n = strnlen(text, size - 1);
  memcpy(field, text, n);
  return SHORT(EncryptCacheText(printer, reinterpret_cast<BYTE*>(field), size));
}

// The default entries of a field list: at most ten controls, each from its
// field's descriptor (`kSrcDescriptor` by kind), texts enciphered.
void FillInterimUI(HANDLE printer, const MiddleServerSetting& s, InterimUIRecord* record) {
  Bounded(record->settingName, s.name, sizeof record->settingName);
  memcpy(record->screenId, s.trailer, sizeof record->screenId);
  // The record has room for ten items: a longer list keeps its first ten.
  int count = s.fieldCount < 0 ? 0 : s.fieldCount > kControlInfoFields ? kControlInfoFields : s.fieldCount;
  record->controlCount = SHORT(count);
  char text[64];
  for (int i = 0; i < count; ++i) {
    const MiddleServerField& f = s.fields[i];
    const BYTE* raw = reinterpret_cast<const BYTE*>(&f);
    InterimUIItem& control = record->controls[i];
    InterimValue& value = control.value;
    memcpy(control.id, f.fieldId, sizeof control.id);
    control.type = f.kind;
    const BYTE* d = f.kind <= 10 ? raw + kSrcDescriptor[f.kind] : nullptr;
    switch (f.kind) {
      case 1:
      case 5:
      case 9:
      case 10: {
        char entry[257] = {};
        memcpy(entry, d, 256);
        control.stringLength = PutItemText(printer, value.string, kInterimStringSize, entry);
        break;
      }
      case 2:
        snprintf(text, sizeof text, "%ld", long(Get<DWORD>(d)));
        value.slots[0].length = PutItemText(printer, value.slots[0].text, kInterimSlotTextSize, text);
        break;
      case 3:
        snprintf(text, sizeof text, "%d", int(d[0]));
        value.slots[0].length = PutItemText(printer, value.slots[0].text, kInterimSlotTextSize, text);
        break;
      case 4: {
        value.dateFormat = d[50];
        if (d[51] == 1) break;  // the entries start empty
        bool present = false;
        LONG parts[5] = {Clamp(Get<SHORT>(d), 0, 9999), Clamp(Number8(d + 2, nullptr), 1, 12),
                         Clamp(Number8(d + 10, nullptr), 1, 31), Clamp(Number8(d + 18, nullptr), 0, 23),
                         Clamp(Number8(d + 26, nullptr), 0, 59)};
        LONG hours = Clamp(Number8(d + 34, &present), -12, 13);
        LONG rawMinutes = Number8(d + 42, nullptr);
        LONG minutes = RoundTimezoneMinutes(rawMinutes);
        for (int k = 0; k < kInterimDateParts; ++k) {
          if (k < 5) snprintf(text, sizeof text, "%d", int(parts[k]));
          else if (k == 5 && hours == 0 && rawMinutes < 0 && minutes == 30) snprintf(text, sizeof text, "-0");
          else snprintf(text, sizeof text, "%d", int(k == 5 ? hours : minutes));
          // The year's text starts behind the date format in the first slot.
          InterimSlot& slot = value.slots[k];
          slot.length = PutItemText(printer, k == 0 ? slot.text + 1 : slot.text, kInterimSlotTextSize, text);
        }
        break;
      }
      case 6: {
        BYTE count6 = d[33] > 20 ? 20 : d[33];
        for (BYTE o = 0; o < count6; ++o) {
          const char* key = reinterpret_cast<const char*>(d + 34 + o * 168);
          if (strncasecmp(key, reinterpret_cast<const char*>(d), 32) != 0 || !key[0]) continue;
          char chosen[33] = {};
          memcpy(chosen, key, 32);
          value.selection.length = PutItemText(printer, value.selection.id, sizeof value.selection.id, chosen);
          value.selection.chosen = 1;
          break;
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

LONG RoundTimezoneMinutes(LONG minutes) {
  return (minutes >= 16 && minutes <= 45) || (minutes >= -45 && minutes <= -16) ? 30 : 0;
}

void ControlInfo_Save(HANDLE printer, LPCWSTR maker, LONG renewal, const MiddleServerSetting* setting) {
  if (!setting) return;
  std::unique_ptr<BYTE[]> r(new (std::nothrow) BYTE[kControlInfoSize]());
  if (!r) return;
  memcpy(r.get() + kTag, "VLCI", 4);
  Set<double>(r.get() + kVersion, kControlInfoVersion);
  Set<LONG>(r.get() + kRenewal, renewal);
  Bounded(reinterpret_cast<char*>(r.get() + kName), setting->name, 32);
  Set<SHORT>(r.get() + kCount, setting->fieldCount);
  int count = setting->fieldCount < 0 ? 0 : setting->fieldCount > kControlInfoFields ? kControlInfoFields
                                                                                       : setting->fieldCount;
  for (int i = 0; i < count; ++i) PackField(printer, setting->fields[i], r.get() + kFields + size_t(i) * kFieldSize);
  PutText(printer, r.get(), kTrailer, 50, 50, kTrailerLength, setting->trailer, 32);
  MidSvReg_WriteBinary(printer, maker, u"ControlInfo", r.get(), kControlInfoSize);
  SecureZero(r.get(), kControlInfoSize);
}

BOOL ControlInfo_Load(HANDLE printer, LPCWSTR maker, MiddleServerSetting* out, LONG* renewal) {
  std::unique_ptr<BYTE[]> r(new (std::nothrow) BYTE[kControlInfoSize]());
  if (!r || !MidSvReg_ReadBinary(printer, maker, u"ControlInfo", r.get(), kControlInfoSize)) return FALSE;
  if (memcmp(r.get() + kTag, "VLCI", 4) != 0 || Get<double>(r.get() + kVersion) != kControlInfoVersion) {
    MidSvReg_DeleteRenewalFlagValue(printer, maker);
    return FALSE;
  }
  if (renewal) *renewal = Get<LONG>(r.get() + kRenewal);
  if (out) {
    memset(out->name, 0, sizeof out->name);
    Bounded(out->name, reinterpret_cast<const char*>(r.get() + kName), 32);
    out->fieldCount = Get<SHORT>(r.get() + kCount);
    int count = out->fieldCount < 0 ? 0 : out->fieldCount > kControlInfoFields ? kControlInfoFields
                                                                                 : out->fieldCount;
    for (int i = 0; i < count; ++i) UnpackField(printer, r.get() + kFields + size_t(i) * kFieldSize, out->fields[i]);
    memset(out->trailer, 0, sizeof out->trailer + sizeof out->unused);
    GetText(printer, r.get(), kTrailer, 50, 50, kTrailerLength, out->trailer, 32);
  }
  SecureZero(r.get(), kControlInfoSize);
  return TRUE;
}

BOOL ControlInfo_Delete(HANDLE printer, LPCWSTR maker) { return MidSvReg_DeleteValue(printer, maker, u"ControlInfo"); }

void MidSvAuth_StoreInterimUI(HANDLE printer, const MiddleServerSetting* s, BYTE* bytes) {
  if (!bytes) return;
  InterimUIRecord record{};
  if (s) FillInterimUI(printer, *s, &record);
  memcpy(bytes, &record, sizeof record);
  SecureZero(&record, sizeof record);
}

BOOL MidSvAuth_ResetInterimUI(HANDLE printer, LPCWSTR maker, const MiddleServerSetting* setting) {
  std::vector<BYTE> record(kInterimUIRecordSize);
  MidSvAuth_StoreInterimUI(printer, setting, record.data());
  BOOL ok = MidSvReg_SetInterimUI(printer, maker, record.data()) &&
            MidSvReg_SetInterimUITmp(printer, maker, record.data());
  SecureZero(record.data(), record.size());
  return ok;
}
