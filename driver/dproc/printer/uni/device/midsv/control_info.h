// The per-user cache of the middle server's login field list ("ControlInfo",
// exactly 54,752 bytes, every text enciphered) and the default record of the
// user's entries for such a list ("InterimUI" / "InterimUITmp").
#pragma once

#include <vlmplat/windows.h>

#include "outside/qapi_records.h"

inline constexpr DWORD kControlInfoSize = 54752;
inline constexpr double kControlInfoVersion = 50.11;
inline constexpr int kControlInfoFields = 10;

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
