// The model record with the tables built from it, and the special item
// indexes, as the library keeps them between attach and detach.
#include "state/state.h"

#include "model/device_description.h"

#include <mutex>

namespace {
DeviceDescription* g_deviceDescription = nullptr;
DeviceOptionTable* g_deviceOptionTable = nullptr;
MediaTypeLists* g_mediaTypeLists = nullptr;
SpecialItemIndexes g_specialItems = {};
}  // namespace

DeviceDescription* GetDeviceDescription() { return g_deviceDescription; }
void SetDeviceDescription(DeviceDescription* desc) { g_deviceDescription = desc; }
void GetUserPaperMargins(LONG out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = g_deviceDescription ? g_deviceDescription->UserPaperMargins[i] : 0;
}
DeviceOptionTable* GetDeviceOptionTable() { return g_deviceOptionTable; }
void SetDeviceOptionTable(DeviceOptionTable* table) { g_deviceOptionTable = table; }
MediaTypeLists* GetMediaTypeLists() { return g_mediaTypeLists; }
void SetMediaTypeLists(MediaTypeLists* lists) { g_mediaTypeLists = lists; }

namespace {
// The build still to run. The lock is held while it runs: a reader on another
// thread waits for the whole table; the build's own reads find nothing pending.
std::recursive_mutex g_itemsLock;
std::recursive_mutex& ItemsLock() { return g_itemsLock; }
void (*g_pendingItems)() = nullptr;
void (*g_armedItems)() = nullptr;  // what a released table is built by again
}  // namespace

void BuildSettingItemsOnFirstUse(void (*build)()) {
  std::lock_guard<std::recursive_mutex> lock(ItemsLock());
  g_pendingItems = build;
  g_armedItems = build;
}

void ReleaseSettingItems(void (*release)()) {
  std::lock_guard<std::recursive_mutex> lock(ItemsLock());
  if (g_pendingItems || !g_armedItems || !release) return;
  release();
  g_pendingItems = g_armedItems;
}

void SettingItemsReady() {
  std::lock_guard<std::recursive_mutex> lock(ItemsLock());
  if (auto build = g_pendingItems) {
    g_pendingItems = nullptr;
    build();
  }
}

BOOL SettingItemsPending() {
  std::lock_guard<std::recursive_mutex> lock(ItemsLock());
  return g_pendingItems ? TRUE : FALSE;
}

SpecialItemIndexes& GetSpecialItemIndexes() {
  SettingItemsReady();
  return g_specialItems;
}
void ResetSpecialItemIndexes() { g_specialItems = {}; }
