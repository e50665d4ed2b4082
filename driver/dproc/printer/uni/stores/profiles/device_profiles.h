// The colour profiles of the device as the profile dialog offers them: the
// device-API listing sorted into the model library's three groups, and the
// groups turned into ProfileEntry rows of the model's storage locations.
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>

#include "outside/qapi_records.h"
#include "outside/vlmdrvxd.h"

struct OptionRecord;

// One profile of a list (also a cache row and the profile fields' layout of
// the job settings).
struct ProfileEntry {
  WCHAR szProfileName[41];
  WCHAR szDownloadName[41];  // the file name on the device
  DWORD dwSrcType;           // the id of a Prof_Location row
  DWORD dwProfileKind;       // kProfileKindRgb or kProfileKindCmyk
};
static_assert(sizeof(ProfileEntry) == 172);
static_assert(offsetof(ProfileEntry, szDownloadName) == 82);
static_assert(offsetof(ProfileEntry, dwSrcType) == 164);
static_assert(offsetof(ProfileEntry, dwProfileKind) == 168);

constexpr DWORD kProfileKindRgb = 6, kProfileKindCmyk = 10;
// The three lists, by tab: RGB source, simulation, destination.
enum ProfileListKind { kProfilesRgb, kProfilesSimulation, kProfilesDestination, kProfileListKinds };
constexpr DWORD kProfileNameChars = 40;
constexpr DWORD kDeviceProfileRows = 20;

// The kind a list offers.
inline DWORD ProfileKindOfList(int list) { return list == kProfilesRgb ? kProfileKindRgb : kProfileKindCmyk; }

// Sorts the device's listing (the first min(count, 20) rows that are "On")
// into a new list: scanner and monitor RGB profiles as RGB source profiles,
// printer CMYK profiles into both the simulation and the destination group.
// Each record has its kind (6 or 10), so the dialog can offer it. The list is
// one LocalAlloc block (FreeSortedDeviceProfiles); none when out of memory.
ModelLibProfileInfo* SortDeviceProfiles(const ResidentProfileList& listing);
void FreeSortedDeviceProfiles(ModelLibProfileInfo* list);

// A block of profile rows (LocalAlloc, zeroed) and its count.
struct ProfileRows {
  ProfileEntry* rows;
  DWORD count;
};
// The rows of one group whose location key names a row of `locations`
// (compared exactly): names cut to 40 characters, the location row's id and
// the record's kind. Records without a known location are dropped. The block
// has room for the group (one more row for the RGB group) and at least one row.
ProfileRows BuildDeviceProfileRows(const ModelLibProfileInfo& list, int group, const OptionRecord* locations);

// The id of the model's default profile location (the Prof_Location entry's
// default row); FALSE when the model names none.
BOOL GetDefaultProfileLocation(LONG* id);
