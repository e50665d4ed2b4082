/*
 * Packs a device setting into a fixed-size stored record with its texts enciphered, unpacks it
 * again, and builds the record of default entries. A save runs PackField over at most
 * kControlInfoFields fields and writes the record; a load reads it, checks tag and version, and
 * runs UnpackField over the same cached offsets. These two must change together, and a new layout
 * needs a new kControlInfoVersion, or old records would be read at wrong offsets. FillInterimUI
 * takes its defaults straight from the source descriptors, not from the cached record.
 */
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
#include "stores/modeldefs/model_defaults.h"
#include "cipher/secure.h"

namespace {

// Where each kind's descriptor lies in a source field.
constexpr size_t kSrcDescriptor[11] = {0, 364, 624, 640, 706, 758, 1014, 4408, 0, 8411, 8719};
// The name list's names (kind 7); its option list follows them in the kind-6 form.
constexpr int kNameSlots = 20;
// Kind 7 has the longest cached layout: its option list starts at 1024 with a count byte and a
// spare byte, then 20 entries of 200 bytes, ending at 5026.
static_assert(1024 + 2 + 20 * 200 <= sizeof(ControlInfoField::descriptor));

// Copies instead of casting, because the offsets into these byte buffers need not suit the
// alignment of T.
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
  // The source may fill its width without a NUL, so the scan stops at textWidth. Only the text
  // bytes are copied and no terminator is written, so the target must already be zeroed.
  size_t n = strnlen(text, textWidth);
  if (n >= bufferSize) n = bufferSize - 1;
  memcpy(base + at, text, n);
  INT length = EncryptCacheText(printer, base + at, DWORD(cipherSize));
  Set<SHORT>(base + lengthAt, SHORT(length));
}

void GetText(HANDLE printer, const BYTE* base, size_t at, size_t bufferSize, size_t cipherSize, size_t lengthAt,
             char* out, size_t plainWidth) {
  // Decryption works in place, so it runs on a copy and the cached record stays enciphered. The
  // extra zero byte ends the copy.
  std::vector<BYTE> buffer(base + at, base + at + bufferSize);
  buffer.push_back(0);
  INT n = DecryptCacheText(printer, buffer.data(), Get<SHORT>(base + lengthAt), DWORD(cipherSize));
  // A zero or negative result gives an empty text. A longer one is cut to plainWidth - 1, so the
  // cleared output keeps a final NUL: with width 32, at most 31 characters come back.
  size_t keep = n > 0 ? size_t(n) : 0;
  if (keep > plainWidth - 1) keep = plainWidth - 1;
  memset(out, 0, plainWidth);
  memcpy(out, buffer.data(), keep);
  SecureZero(buffer.data(), buffer.size());
}

// A plain text cut to the width the device may fill.
void Bounded(char* out, const char* in, size_t width) {
  // Bytes behind the NUL keep their old contents, which is why ControlInfo_Load clears the name
  // before calling this.
  size_t n = strnlen(in, width - 1);
  memcpy(out, in, n);
  out[n] = 0;
}

// Source entries are 168 bytes long behind one count byte; cached entries are 200 bytes long
// behind two. Entry 1 thus moves from offset 169 to offset 202. Within a cached entry the key lies
// at 0 with its length at 50, and the second text at 52 with its length at 198. A count of 25 is
// stored as 20.
void PackOptions(HANDLE printer, BYTE* cached, const BYTE* src) {
  BYTE count = src[0] > 20 ? 20 : src[0];
  cached[0] = count;
  for (BYTE i = 0; i < count; ++i) {
    const char* key = reinterpret_cast<const char*>(src + 1 + i * 168);
    PutText(printer, cached + 2 + i * 200, 0, 50, 49, 50, key, 32);
    PutText(printer, cached + 2 + i * 200, 52, 146, 145, 198, key + 32, 136);
  }
}

// The count is capped again because it comes from stored data. Entries past the count are not
// touched; UnpackField has already zeroed them.
void UnpackOptions(HANDLE printer, const BYTE* cached, BYTE* dst) {
  BYTE count = cached[0] > 20 ? 20 : cached[0];
  dst[0] = count;
  for (BYTE i = 0; i < count; ++i) {
    char* key = reinterpret_cast<char*>(dst + 1 + i * 168);
    GetText(printer, cached + 2 + i * 200, 0, 50, 49, 50, key, 32);
    GetText(printer, cached + 2 + i * 200, 52, 146, 145, 198, key + 32, 128);
  }
}

// A number field's default as the device means it: a signed 32-bit value,
// whatever the width of the host's integers.
void NumberDefaultText(const BYTE* d, char* text, size_t size) { snprintf(text, size, "%d", int(Get<LONG>(d))); }

// The record's enciphered trailer, as the field texts below.
#define TRAILER_TEXT \
  offsetof(ControlInfoRecord, trailer), sizeof(ControlInfoRecord::trailer), 50, \
      offsetof(ControlInfoRecord, trailerLength)

// The enciphered texts of a cached field: where each lies, its buffer, its
// cipher size and its length word.
#define FIELD_TEXT(member, cipherSize) \
  offsetof(ControlInfoField, member), sizeof(ControlInfoField::member), cipherSize, \
      offsetof(ControlInfoField, member##Length)

// A field's head in both forms, in the order of the fields: a plain byte
// (cipherSize 0) is carried as it is, a text enciphered in the cached field.
struct HeadPart {
  size_t source, width;                         // in the source field
  size_t at, bufferSize, cipherSize, lengthAt;  // in the cached field
};
#define HEAD_BYTE(member) {offsetof(MiddleServerField, member), 1, offsetof(ControlInfoField, member), 1, 0, 0}
#define HEAD_TEXT(member, cipherSize) \
  {offsetof(MiddleServerField, member), sizeof(MiddleServerField::member), FIELD_TEXT(member, cipherSize)}
// PackField and UnpackField both walk this table, so the head cannot differ between the two
// directions. The kind must stay in it, since UnpackField chooses the descriptor layout from the
// kind restored here.
constexpr HeadPart kFieldHead[] = {
    HEAD_BYTE(flag), HEAD_TEXT(label, 81), HEAD_TEXT(secondText, 273), HEAD_TEXT(fieldId, 49),
    HEAD_BYTE(displayAttribute), HEAD_TEXT(shortText, 17), HEAD_BYTE(inputAttribute), HEAD_BYTE(kind)};
#undef HEAD_BYTE
#undef HEAD_TEXT

void PackField(HANDLE printer, const MiddleServerField& f, ControlInfoField& cached) {
  const BYTE* raw = reinterpret_cast<const BYTE*>(&f);
  BYTE* e = reinterpret_cast<BYTE*>(&cached);
  char text[260];
  for (const HeadPart& p : kFieldHead)
    if (p.cipherSize)
      PutText(printer, e, p.at, p.bufferSize, p.cipherSize, p.lengthAt, reinterpret_cast<const char*>(raw + p.source),
              p.width);
    else
      e[p.at] = raw[p.source];
  BYTE* c = cached.descriptor;
  // A kind above 10 gets a null pointer and ends in the default case. Kinds 0 and 8 have offset 0
  // in the table, but no case reads through it.
  const BYTE* d = f.kind <= 10 ? raw + kSrcDescriptor[f.kind] : nullptr;
  switch (f.kind) {
    case 1:
    case 9:
    case 10:
      // Kinds 1, 9 and 10 share a 256-byte text and differ in what follows. Kind 1 adds four plain
      // bytes; the others add a byte, two more texts and three plain bytes. Offset 405 stays free
      // so that the next text starts at an even offset.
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
      // The number is enciphered as decimal text, so the bytes FF FF FF FF are stored as "-1".
      NumberDefaultText(d, text, sizeof text);
      PutText(printer, c, 0, 34, 33, 34, text, sizeof text);
      c[36] = d[4];
      c[37] = d[5];
      // Source bytes 6 and 7 are not carried over and come back as zero.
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
      // Each 8-byte text takes a 20-byte slot, 18 for the cipher and 2 for its length. The sixth
      // starts at 120 with its length at 138, so the slots end just before the plain bytes at 140.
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
    case 7:
      // Not shown, but carried whole: every name slot, whatever the count says.
      c[0] = d[0];
      // Twenty names of 49 bytes fill offsets 1 to 980, and their length words lie together from
      // 982 to 1021. In the source the names end at 640, so the byte at 641 and the option list at
      // 642 follow directly.
      for (int k = 0; k < kNameSlots; ++k)
        PutText(printer, c, 1 + 49 * k, 49, 49, 982 + 2 * k, reinterpret_cast<const char*>(d + 1 + 32 * k), 32);
      c[1022] = d[641];
      PackOptions(printer, c + 1024, d + 642);
      break;
    default:
      break;  // kind 8 has no descriptor
  }
}

void UnpackField(HANDLE printer, const ControlInfoField& cached, MiddleServerField& f) {
  BYTE* raw = reinterpret_cast<BYTE*>(&f);
  const BYTE* e = reinterpret_cast<const BYTE*>(&cached);
  // Clearing the whole field first means that gaps, unused option entries and the descriptors of
  // other kinds read as zero.
  memset(raw, 0, sizeof f);
  char text[64];
  for (const HeadPart& p : kFieldHead)
    if (p.cipherSize)
      GetText(printer, e, p.at, p.bufferSize, p.cipherSize, p.lengthAt, reinterpret_cast<char*>(raw + p.source),
              p.width);
    else
      raw[p.source] = e[p.at];
  const BYTE* c = cached.descriptor;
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
      // Text that holds no number gives 0, and "-1" turns back into FF FF FF FF.
      Set<DWORD>(d, DWORD(strtol(text, nullptr, 10)));
      d[4] = c[36];
      d[5] = c[37];
      memcpy(d + 8, c + 40, 8);
      break;
    case 3:
      GetText(printer, c, 0, 18, 17, 18, text, sizeof text);
      // Any nonzero number becomes 1, so a source byte of 5 is cached as "5" but returns as 1.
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
    case 7:
      d[0] = c[0];
      for (int k = 0; k < kNameSlots; ++k)
        GetText(printer, c, 1 + 49 * k, 49, 49, 982 + 2 * k, reinterpret_cast<char*>(d + 1 + 32 * k), 32);
      d[641] = c[1022];
      UnpackOptions(printer, c + 1024, d + 642);
      break;
    default:
      break;
  }
}

LONG Clamp(LONG v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : v; }

// A decimal text of a descriptor's 8-byte field ("+" allowed).
LONG Number8(const BYTE* text, bool* present) {
  // The ninth byte ends a text that fills all eight. Base 10 keeps a leading zero from meaning
  // octal, so "+09" gives 9.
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
  // Holds the capped count, so it matches the controls filled below; a negative device count gives
  // 0.
  record->controlCount = SHORT(count);
  char text[64];
  for (int i = 0; i < count; ++i) {
    const MiddleServerField& f = s.fields[i];
    const BYTE* raw = reinterpret_cast<const BYTE*>(&f);
    InterimUIItem& control = record->controls[i];
    InterimValue& value = control.value;
    // The id is copied as plain bytes, unlike the value texts, which are enciphered.
    memcpy(control.id, f.fieldId, sizeof control.id);
    control.type = f.kind;
    const BYTE* d = f.kind <= 10 ? raw + kSrcDescriptor[f.kind] : nullptr;
    switch (f.kind) {
      case 1:
      case 5:
      case 9:
      case 10: {
        // The spare last byte ends a text that uses all 256 source bytes.
        char entry[257] = {};
        memcpy(entry, d, 256);
        control.stringLength = PutItemText(printer, value.string, kInterimStringSize, entry);
        break;
      }
      case 2:
        NumberDefaultText(d, text, sizeof text);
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
        // The year is a binary 16-bit value and the other parts are texts. An empty month or day
        // reads as 0 and is raised to 1, while an empty hour or minute stays 0.
        LONG parts[5] = {Clamp(Get<SHORT>(d), 0, 9999), Clamp(Number8(d + 2, nullptr), 1, 12),
                         Clamp(Number8(d + 10, nullptr), 1, 31), Clamp(Number8(d + 18, nullptr), 0, 23),
                         Clamp(Number8(d + 26, nullptr), 0, 59)};
        LONG hours = Clamp(Number8(d + 34, &present), -12, 13);
        LONG rawMinutes = Number8(d + 42, nullptr);
        LONG minutes = RoundTimezoneMinutes(rawMinutes);
        // Entries 0 to 4 are year, month, day, hour and minute, then come the zone's hours and
        // minutes. Rounding drops the sign of the minutes, so the hour text must carry it: 0 hours
        // and -20 minutes become "-0" and "30", whereas plain "0" would read as a positive offset.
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
        // The option list starts at 33 with its count, so the first key is at 34.
        BYTE count6 = d[33] > 20 ? 20 : d[33];
        for (BYTE o = 0; o < count6; ++o) {
          const char* key = reinterpret_cast<const char*>(d + 34 + o * 168);
          // Keys are compared without regard to case. Empty keys are skipped, since an empty
          // default would otherwise select one.
          if (strncasecmp(key, reinterpret_cast<const char*>(d), 32) != 0 || !key[0]) continue;
          // Stores the option's own spelling rather than the default's. If no option matches, the
          // selection stays zeroed.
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

// This driver's maker word, the first level of the user's printer keys.
struct Maker {
  Maker() { GetCompanyName(word, 64); }
  WCHAR word[64] = {};
};

}  // namespace

BOOL MidSvReg_GetRenewalFlag(HANDLE printer, DWORD* out) {
  // The temporary Maker lives until the end of the full expression, so its word stays valid
  // throughout the call. The other wrappers rely on the same rule.
  return MidSvReg_GetRenewalFlagValue(printer, Maker().word, out);
}
BOOL MidSvReg_SetRenewalFlag(HANDLE printer, DWORD value) {
  return MidSvReg_SetRenewalFlagValue(printer, Maker().word, value);
}
BOOL MidSvReg_DeleteRenewalFlag(HANDLE printer) { return MidSvReg_DeleteRenewalFlagValue(printer, Maker().word); }
BOOL MidSvReg_GetResetFlag(HANDLE printer, DWORD* out) {
  return MidSvReg_GetResetFlagValue(printer, Maker().word, out);
}
BOOL MidSvReg_SetResetFlag(HANDLE printer, DWORD value) {
  return MidSvReg_SetResetFlagValue(printer, Maker().word, value);
}

// Minutes from 16 to 45 of either sign become 30 and all others 0, so -30 gives 30 and 50 gives 0.
// The result has no sign, and the hours are not adjusted.
LONG RoundTimezoneMinutes(LONG minutes) {
  return (minutes >= 16 && minutes <= 45) || (minutes >= -45 && minutes <= -16) ? 30 : 0;
}

// Returns no status: a null setting or a failed allocation leaves the stored record as it was, and
// the result of the write is not passed on.
void ControlInfo_Save(HANDLE printer, LPCWSTR maker, LONG renewal, const MiddleServerSetting* setting) {
  if (!setting) return;
  // The braces zero the record, which PutText relies on and which keeps stray heap bytes out of
  // the stored value.
  std::unique_ptr<ControlInfoRecord> r(new (std::nothrow) ControlInfoRecord{});
  if (!r) return;
  BYTE* bytes = reinterpret_cast<BYTE*>(r.get());
  memcpy(r->tag, "VLCI", 4);
  r->version = kControlInfoVersion;
  r->renewal = renewal;
  Bounded(r->name, setting->name, sizeof r->name);
  // The device's count is stored unchanged even when fewer fields are packed, so every reader must
  // cap it before using it as an index.
  r->fieldCount = setting->fieldCount;
  int count = setting->fieldCount < 0 ? 0 : setting->fieldCount > kControlInfoFields ? kControlInfoFields
                                                                                       : setting->fieldCount;
  for (int i = 0; i < count; ++i) PackField(printer, setting->fields[i], r->fields[i]);
  PutText(printer, bytes, TRAILER_TEXT, setting->trailer, 32);
  MidSvReg_WriteBinary(printer, maker, u"ControlInfo", bytes, kControlInfoSize);
  SecureZero(bytes, kControlInfoSize);
}

BOOL ControlInfo_Load(HANDLE printer, LPCWSTR maker, MiddleServerSetting* out, LONG* renewal) {
  std::unique_ptr<ControlInfoRecord> r(new (std::nothrow) ControlInfoRecord{});
  BYTE* bytes = reinterpret_cast<BYTE*>(r.get());
  // The null test must come first, since bytes is null as well when the allocation failed.
  if (!r || !MidSvReg_ReadBinary(printer, maker, u"ControlInfo", bytes, kControlInfoSize)) return FALSE;
  // A record with another tag or version is not converted. Its renewal flag is deleted, the record
  // itself stays, and the caller's outputs are left untouched.
  if (memcmp(r->tag, "VLCI", 4) != 0 || r->version != kControlInfoVersion) {
    MidSvReg_DeleteRenewalFlagValue(printer, maker);
    return FALSE;
  }
  if (renewal) *renewal = r->renewal;
  // Both outputs are optional, so a caller can ask for the renewal value alone without any text
  // being deciphered.
  if (out) {
    memset(out->name, 0, sizeof out->name);
    Bounded(out->name, r->name, sizeof r->name);
    out->fieldCount = r->fieldCount;
    int count = out->fieldCount < 0 ? 0 : out->fieldCount > kControlInfoFields ? kControlInfoFields
                                                                                 : out->fieldCount;
    // Fields past the count keep whatever the caller's structure held before.
    for (int i = 0; i < count; ++i) UnpackField(printer, r->fields[i], out->fields[i]);
    // One call clears two members, so unused must stay directly behind trailer in the structure.
    memset(out->trailer, 0, sizeof out->trailer + sizeof out->unused);
    GetText(printer, bytes, TRAILER_TEXT, out->trailer, 32);
  }
  SecureZero(bytes, kControlInfoSize);
  return TRUE;
}

BOOL ControlInfo_Delete(HANDLE printer, LPCWSTR maker) { return MidSvReg_DeleteValue(printer, maker, u"ControlInfo"); }

// With a null setting the target receives an empty record. The target must have room for a whole
// InterimUIRecord.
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
  // Both values receive the same record, but the second is written only if the first write
  // succeeded. A failure of the second leaves the first in place.
  BOOL ok = MidSvReg_SetInterimUI(printer, maker, record.data()) &&
            MidSvReg_SetInterimUITmp(printer, maker, record.data());
  // The buffer is wiped whether or not the writes succeeded.
  SecureZero(record.data(), record.size());
  return ok;
}
