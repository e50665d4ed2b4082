// Style names of the sources (WS_*, DS_*, BS_*, ...) and their values.
#pragma once

#include <vlmplat/wintypes.h>

#include <string>

namespace vrc {

bool StyleValue(const std::string& name, DWORD* value);

}  // namespace vrc
