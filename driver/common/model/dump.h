// A readable text dump of the model record: every field by name, the
// machines with their items, then every option list.
#pragma once

#include <string>

#include "model/device_description.h"

// Appends the dump of `desc` (or a line saying there is none) to `out`.
void DumpDeviceDescription(std::string& out, const DeviceDescription* desc);
std::string DumpDeviceDescription(const DeviceDescription* desc);
