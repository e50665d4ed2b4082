// The meanings of the settings record that depend on the model record; the
// ones that need no model are in records/oemdev_values.h. A missing model
// record (none) reads as a model without any of the switches asked about.
#pragma once

#include "model/device_description.h"
#include "records/oemdev_values.h"

namespace oemval {

// The model's BookletPrint switch: the driver imposes a booklet's pages
// itself; without it the device makes the booklet.
inline bool DriverMakesBooklets(const DeviceDescription* desc) { return desc != nullptr && desc->BookletPrint != 0; }

// A booklet is chosen and the driver makes it.
inline bool IsDriverBooklet(const DeviceDescription* desc, const OEMDEV& d) {
  return IsBooklet(d) && DriverMakesBooklets(desc);
}

// A booklet is chosen and the device makes it.
inline bool IsDeviceBooklet(const DeviceDescription* desc, const OEMDEV& d) {
  return IsBooklet(d) && !DriverMakesBooklets(desc);
}

}  // namespace oemval
