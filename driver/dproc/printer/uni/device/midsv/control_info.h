// The per-user cache of the middle server's login field list ("ControlInfo",
// exactly 54,752 bytes, every text enciphered) and the default record of the
// user's entries for such a list ("InterimUI" / "InterimUITmp").
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>

#include "outside/qapi_records.h"

inline constexpr DWORD kControlInfoSize = 54752;
inline constexpr double kControlInfoVersion = 50.11;
inline constexpr int kControlInfoFields = 10;

#pragma pack(push, 1)

// One cached field: each text enciphered in place in a buffer wider than the
// plain text, followed by the length the cipher gave.
struct ControlInfoField {
  BYTE flag;
  char label[81];
  SHORT labelLength;
  char secondText[274];
  SHORT secondTextLength;
  char fieldId[50];
  SHORT fieldIdLength;
  BYTE displayAttribute;
  BYTE zero413;
  char shortText[18];
  SHORT shortTextLength;
  BYTE inputAttribute;
  BYTE kind;
  BYTE descriptor[5028];  // the kind's descriptor in its cached form; the rest zero
};
static_assert(sizeof(ControlInfoField) == 5464);
static_assert(offsetof(ControlInfoField, labelLength) == 82);
static_assert(offsetof(ControlInfoField, secondText) == 84);
static_assert(offsetof(ControlInfoField, secondTextLength) == 358);
static_assert(offsetof(ControlInfoField, fieldId) == 360);
static_assert(offsetof(ControlInfoField, fieldIdLength) == 410);
static_assert(offsetof(ControlInfoField, displayAttribute) == 412);
static_assert(offsetof(ControlInfoField, shortText) == 414);
static_assert(offsetof(ControlInfoField, shortTextLength) == 432);
static_assert(offsetof(ControlInfoField, inputAttribute) == 434);
static_assert(offsetof(ControlInfoField, kind) == 435);
static_assert(offsetof(ControlInfoField, descriptor) == 436);

// The stored value "ControlInfo".
struct ControlInfoRecord {
  char tag[4];  // "VLCI"
  BYTE zero4[4];
  double version;  // kControlInfoVersion
  LONG renewal;    // the device's revision of the list, also kept as "RenewalFlag"
  char name[32];   // plain
  SHORT fieldCount;  // as received; only the first min(count, 10) fields are filled
  BYTE zero54[2];
  ControlInfoField fields[kControlInfoFields];
  char trailer[50];  // enciphered
  SHORT trailerLength;
  BYTE zero54748[4];
};
static_assert(sizeof(ControlInfoRecord) == kControlInfoSize);
static_assert(offsetof(ControlInfoRecord, version) == 8);
static_assert(offsetof(ControlInfoRecord, renewal) == 16);
static_assert(offsetof(ControlInfoRecord, name) == 20);
static_assert(offsetof(ControlInfoRecord, fieldCount) == 52);
static_assert(offsetof(ControlInfoRecord, fields) == 56);
static_assert(offsetof(ControlInfoRecord, trailer) == 54696);
static_assert(offsetof(ControlInfoRecord, trailerLength) == 54746);

#pragma pack(pop)

// Writes the first min(count, 10) fields; failures leave the old value.
void ControlInfo_Save(HANDLE printer, LPCWSTR maker, LONG renewal, const MiddleServerSetting* setting);
// True when a whole record of the right tag and version was read; a wrong tag
// or version also deletes "RenewalFlag". With `out` the list is rebuilt
// (count as stored, fields min(count, 10)); its renewal value to `renewal`.
BOOL ControlInfo_Load(HANDLE printer, LPCWSTR maker, MiddleServerSetting* out, LONG* renewal = nullptr);
BOOL ControlInfo_Delete(HANDLE printer, LPCWSTR maker);

// The default entries for a field list (at most ten items) into a 4,472-byte record.
void MidSvAuth_StoreInterimUI(HANDLE printer, const MiddleServerSetting* setting, BYTE* record);
// Writes the default record as "InterimUI" and "InterimUITmp".
BOOL MidSvAuth_ResetInterimUI(HANDLE printer, LPCWSTR maker, const MiddleServerSetting* setting);
// 30 for 16..45 or -45..-16, else 0.
LONG RoundTimezoneMinutes(LONG minutes);

// The flags of the printer's middle-server key under this driver's maker
// word; the getters are true when the value was read.
BOOL MidSvReg_GetRenewalFlag(HANDLE printer, DWORD* out);
BOOL MidSvReg_SetRenewalFlag(HANDLE printer, DWORD value);
BOOL MidSvReg_DeleteRenewalFlag(HANDLE printer);
BOOL MidSvReg_GetResetFlag(HANDLE printer, DWORD* out);
BOOL MidSvReg_SetResetFlag(HANDLE printer, DWORD value);
