// The model record with the tables built from it, and the special item
// indexes, as the library keeps them between attach and detach.
#include "state/state.h"

namespace {
DeviceDescription* g_deviceDescription = nullptr;
DeviceOptionTable* g_deviceOptionTable = nullptr;
MediaTypeLists* g_mediaTypeLists = nullptr;
SpecialItemIndexes g_specialItems = {};
}  // namespace

DeviceDescription* GetDeviceDescription() { return g_deviceDescription; }
void SetDeviceDescription(DeviceDescription* desc) { g_deviceDescription = desc; }
DeviceOptionTable* GetDeviceOptionTable() { return g_deviceOptionTable; }
void SetDeviceOptionTable(DeviceOptionTable* table) { g_deviceOptionTable = table; }
MediaTypeLists* GetMediaTypeLists() { return g_mediaTypeLists; }
void SetMediaTypeLists(MediaTypeLists* lists) { g_mediaTypeLists = lists; }

SpecialItemIndexes& GetSpecialItemIndexes() { return g_specialItems; }
void ResetSpecialItemIndexes() { g_specialItems = {}; }
