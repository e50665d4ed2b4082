#include "stores/setfile/offered_values.h"

#include <cstring>
#include <iterator>

#include "model/device_description.h"
#include "model/option_lists.h"

namespace {

// Fields whose value must be one of the model's choices.
struct ChoiceRule {
  const char* key;
  OptionRecord* DeviceDescription::*list;
};
constexpr ChoiceRule kChoiceRules[] = {
    {"nDuplex", &DeviceDescription::DoubleSidesList},   {"nDefaultSource", &DeviceDescription::InTrayList},
    {"nOutBin", &DeviceDescription::OutputTrayList},    {"byResolution", &DeviceDescription::ResolutionList},
    {"nMediaType", &DeviceDescription::MediaTypeList},
};

// Fields with a numeric range of the model (0, 0: the model gives none).
struct RangeRule {
  const char* key;
  LONG (*minimum)(const DeviceDescription&);
  LONG (*maximum)(const DeviceDescription&);
};
const RangeRule kRangeRules[] = {
    {"nOrientation", [](const DeviceDescription&) -> LONG { return DMORIENT_PORTRAIT; },
     [](const DeviceDescription&) -> LONG { return DMORIENT_LANDSCAPE; }},
    {"nCopies", [](const DeviceDescription& d) { return LONG(d.CopiesMin); },
     [](const DeviceDescription& d) { return LONG(d.CopiesMax); }},
    {"nScale", [](const DeviceDescription& d) { return d.ZoomMin; }, [](const DeviceDescription& d) { return d.ZoomMax; }},
};

constexpr const char* kKeys[] = {"nDuplex", "nDefaultSource", "nOutBin",  "byResolution",
                                 "nMediaType", "nOrientation", "nCopies", "nScale"};
static_assert(std::size(kKeys) == std::size(kChoiceRules) + std::size(kRangeRules));

}  // namespace

bool OemDev_ValueOffered(const DeviceDescription* desc, const char* key, LONG value) {
  if (!desc || !key) return true;
  for (const RangeRule& r : kRangeRules) {
    if (std::strcmp(key, r.key) != 0) continue;
    const LONG lo = r.minimum(*desc), hi = r.maximum(*desc);
    if ((lo != 0 || hi != 0) && (value < lo || value > hi)) return false;
  }
  for (const ChoiceRule& r : kChoiceRules) {
    if (std::strcmp(key, r.key) != 0) continue;
    const OptionRecord* list = desc->*r.list;
    if (list && list->keyword[0] && !FindOptionById(list, value)) return false;
  }
  return true;
}

const char* const* OemDev_OfferedKeys(size_t* count) {
  if (count) *count = std::size(kKeys);
  return kKeys;
}
