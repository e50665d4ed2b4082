/*
 * Turns the profile listing of a device into rows the profile dialog can show, in two stages.
 * SortDeviceProfiles classifies the entries and packs them into one block holding three groups;
 * BuildDeviceProfileRows then takes one group, matches each record's location key against the
 * model's option rows and keeps those that match. The Prof_ keys written by the first stage are
 * what the second looks up, so they must be spelled as the option rows' keywords. Both blocks come
 * from LocalAlloc and belong to the caller.
 */
#include "stores/profiles/device_profiles.h"

#include <cstring>
#include <iterator>

#include "datafile/datafile.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "state/sibling.h"
#include "state/state.h"

namespace {

// A device text within its field, whatever the field holds.
bool FieldIs(const char* field, size_t size, const char* text) {
  const size_t n = std::strlen(text);
  // The comparison takes in the terminator, so a field holding RGBX does not match RGB; n below
  // size keeps those n + 1 bytes inside the field.
  return n < size && std::memcmp(field, text, n + 1) == 0;
}

template <size_t N>
void CopyField(char* out, size_t capacity, const char (&field)[N]) {
  // The field may lack a terminator, so N bounds the scan too; capacity must be at least 1 to hold
  // the closing zero.
  size_t n = 0;
  while (n < N && n + 1 < capacity && field[n]) ++n;
  std::memcpy(out, field, n);
  out[n] = 0;
}

const char* LocationKey(const char (&storage)[32]) {
  if (FieldIs(storage, sizeof storage, "DownloadHdd")) return "Prof_HDD";
  if (FieldIs(storage, sizeof storage, "DownloadFlashRom")) return "Prof_Flash";
  if (FieldIs(storage, sizeof storage, "DownloadRam")) return "Prof_Memory";
  // An unknown storage still gets its record, and the empty key later makes BuildDeviceProfileRows
  // pass over it.
  return "";
}

enum class Sorted { None, Rgb, Cmyk };

// Runs once to count and once to fill, so it must give the same answer both times or the groups
// would outgrow their slices.
Sorted SortOf(const ResidentProfileEntry& e) {
  if (!FieldIs(e.state, sizeof e.state, "On")) return Sorted::None;
  const bool input = FieldIs(e.deviceClass, sizeof e.deviceClass, "Scnr") ||
                     FieldIs(e.deviceClass, sizeof e.deviceClass, "Mntr");
  if (input && FieldIs(e.colourSpace, sizeof e.colourSpace, "RGB")) return Sorted::Rgb;
  if (FieldIs(e.deviceClass, sizeof e.deviceClass, "Prtr") && FieldIs(e.colourSpace, sizeof e.colourSpace, "CMYK"))
    return Sorted::Cmyk;
  return Sorted::None;
}

void Fill(ResidentProfileInfo& out, const ResidentProfileEntry& e, DWORD kind) {
  CopyField(out.profileName, sizeof out.profileName, e.name);
  CopyField(out.downloadName, sizeof out.downloadName, e.fileName);
  const char* key = LocationKey(e.storage);
  std::memcpy(out.location, key, std::strlen(key) + 1);
  out.kind = kind;
}

// An ANSI text of the device cut to the 40 characters a row holds.
void WideCut(const char (&field)[128], WCHAR (&out)[kProfileNameChars + 1]) {
  // One spare zero byte ends a field that uses all 128 bytes.
  char text[sizeof field + 1] = {};
  std::memcpy(text, field, sizeof field);
  WCHAR wide[sizeof field + 1] = {};
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide, int(std::size(wide)));
  lstrcpynW(out, wide, int(std::size(out)));
}

}  // namespace

ModelLibProfileInfo* SortDeviceProfiles(const ResidentProfileList& listing) {
  const DWORD rows = listing.count < kDeviceProfileRows ? listing.count : kDeviceProfileRows;
  DWORD rgb = 0, cmyk = 0;
  for (DWORD i = 0; i < rows; ++i) {
    const Sorted s = SortOf(listing.entries[i]);
    rgb += s == Sorted::Rgb;
    cmyk += s == Sorted::Cmyk;
  }
  // A CMYK profile takes two records: 3 RGB and 2 CMYK entries need 3 + 2 * 2 = 7.
  const size_t bytes = sizeof(ModelLibProfileInfo) + (rgb + 2 * cmyk) * sizeof(ResidentProfileInfo);
  auto* list = static_cast<ModelLibProfileInfo*>(LocalAlloc(LPTR, bytes));
  if (!list) return nullptr;
  auto* records = reinterpret_cast<ResidentProfileInfo*>(list + 1);
  // In that example the slices start at records 0, 3 and 5. The counts start at 0 and serve as
  // write positions in the second pass.
  list->groups[kProfilesRgb] = {0, records};
  list->groups[kProfilesSimulation] = {0, records + rgb};
  list->groups[kProfilesDestination] = {0, records + rgb + cmyk};
  for (DWORD i = 0; i < rows; ++i) {
    const ResidentProfileEntry& e = listing.entries[i];
    switch (SortOf(e)) {
      case Sorted::Rgb: {
        ModelLibProfileGroup& g = list->groups[kProfilesRgb];
        Fill(g.records[g.count++], e, kProfileKindRgb);
        break;
      }
      case Sorted::Cmyk:
        for (int k : {kProfilesSimulation, kProfilesDestination}) {
          ModelLibProfileGroup& g = list->groups[k];
          Fill(g.records[g.count++], e, kProfileKindCmyk);
        }
        break;
      case Sorted::None:
        break;
    }
  }
  return list;
}

void FreeSortedDeviceProfiles(ModelLibProfileInfo* list) {
  if (list) LocalFree(list);
}

ProfileRows BuildDeviceProfileRows(const ModelLibProfileInfo& list, int group, const OptionRecord* locations) {
  ProfileRows out{};
  // A bad group number returns no block at all, whereas an empty group still gets a zeroed one.
  if (group < 0 || group >= kProfileListKinds) return out;
  const ModelLibProfileGroup& g = list.groups[group];
  // A group that names more records than a device can list is damaged.
  const DWORD count = g.records && g.count <= 3 * kDeviceProfileRows ? g.count : 0;
  const DWORD room = count + (group == kProfilesRgb ? 1 : 0);
  out.rows = static_cast<ProfileEntry*>(LocalAlloc(LPTR, (room ? room : 1) * sizeof(ProfileEntry)));
  if (!out.rows) return out;
  for (DWORD i = 0; i < count; ++i) {
    const ResidentProfileInfo& r = g.records[i];
    char key[sizeof r.location + 1] = {};
    std::memcpy(key, r.location, sizeof r.location);
    if (!key[0]) continue;
    const OptionRecord* row = nullptr;
    for (int at = 0; !row && at < CountOptionRows(locations); ++at)
      if (const OptionRecord* r2 = OptionRowAt(locations, at); std::strcmp(r2->keyword, key) == 0) row = r2;
    if (!row) continue;
    // Skipped records leave no gap, so the count may end below that of the group.
    ProfileEntry& e = out.rows[out.count++];
    WideCut(r.downloadName, e.szDownloadName);
    WideCut(r.profileName, e.szProfileName);
    e.dwSrcType = DWORD(row->id);
    e.dwProfileKind = r.kind;
  }
  return out;
}

BOOL GetDefaultProfileLocation(LONG* id) {
  const DeviceDescription* desc = GetDeviceDescription();
  if (!desc || !id) return FALSE;
  DataFile* file = OpenSiblingFile(reinterpret_cast<HMODULE>(GetUiProcInst()), u"VLMDRVXD.VPD");
  if (!file) return FALSE;
  const BOOL found = GetLocationDefaultId("Prof_Location", file, desc->ProfLocationList, id);
  DataFile_Close(file);
  return found;
}
