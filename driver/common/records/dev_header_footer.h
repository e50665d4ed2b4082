// The device's header/footer settings as the device-API side of the UI
// library fetches them into the sheet's work area: an int16 entry count, two
// padding bytes and 20 entries of 1,000 bytes. Texts are UTF-8 and NUL
// terminated within their fields; a switch is the text "On" when on. The
// buffer comes from the device, so every read is bounded by its size and the
// count by the 20 entries.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

inline constexpr DWORD kDevHeaderFooterListSize = 20004;
inline constexpr int kDevHeaderFooterEntries = 20;

#pragma pack(push, 1)

struct DevHeaderFooterEntry {
  char state[34];               // "On" when the setting exists
  char name[326];
  char dateFormat[32];          // "Date1" to "Date5"
  char timeFormat[32];          // "Time1", "Time2", else no time
  char headerText[160];
  char headerSwitches[4][32];   // user name, date and time, serial number, job number
  char footerText[160];
  char footerSwitches[4][32];
};

struct DevHeaderFooterList {
  SHORT count;
  BYTE padding[2];
  DevHeaderFooterEntry entries[kDevHeaderFooterEntries];
};

#pragma pack(pop)

static_assert(sizeof(DevHeaderFooterEntry) == 1000);
static_assert(offsetof(DevHeaderFooterEntry, name) == 34);
static_assert(offsetof(DevHeaderFooterEntry, dateFormat) == 360);
static_assert(offsetof(DevHeaderFooterEntry, timeFormat) == 392);
static_assert(offsetof(DevHeaderFooterEntry, headerText) == 424);
static_assert(offsetof(DevHeaderFooterEntry, headerSwitches) == 584);
static_assert(offsetof(DevHeaderFooterEntry, footerText) == 712);
static_assert(offsetof(DevHeaderFooterEntry, footerSwitches) == 872);
static_assert(sizeof(DevHeaderFooterList) == kDevHeaderFooterListSize);

// The four header and four footer item flags of one device entry, 1 where
// the device reports the item "On".
struct DevHeaderFooterItems {
  BYTE header[4] = {};
  BYTE footer[4] = {};
  bool AnyHeader() const { return header[0] | header[1] | header[2] | header[3]; }
  bool AnyFooter() const { return footer[0] | footer[1] | footer[2] | footer[3]; }
};

template <size_t N>
bool DevHeaderFooterSwitchOn(const char (&field)[N]) {
  return field[0] == 'O' && field[1] == 'n' && field[2] == 0;
}

// The item flags of entry `number` (numbered from 1) of the list in `buffer`
// (`size` bytes). All clear for a number outside 1-20, an entry beyond the
// reported count or the buffer, or an entry whose setting does not exist.
inline DevHeaderFooterItems DevHeaderFooter_EntryItems(const BYTE* buffer, DWORD size, int number) {
  DevHeaderFooterItems items;
  if (!buffer || number < 1 || number > kDevHeaderFooterEntries) return items;
  const auto* list = reinterpret_cast<const DevHeaderFooterList*>(buffer);
  const size_t end = offsetof(DevHeaderFooterList, entries) + size_t(number) * sizeof(DevHeaderFooterEntry);
  if (size < end || list->count < number) return items;
  const DevHeaderFooterEntry& e = list->entries[number - 1];
  if (!DevHeaderFooterSwitchOn(e.state)) return items;
  for (int i = 0; i < 4; ++i) {
    items.header[i] = DevHeaderFooterSwitchOn(e.headerSwitches[i]) ? 1 : 0;
    items.footer[i] = DevHeaderFooterSwitchOn(e.footerSwitches[i]) ? 1 : 0;
  }
  return items;
}
