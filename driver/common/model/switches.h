// Feature switches: the "FeatureSetting" table of the model description turned
// into the switch fields of the model record, and the maker word of the
// per-user registry paths from "RegistryKeySetting".
#pragma once

#include "model/device_description.h"

// Each loader writes its defaults, then walks the FeatureSetting rows in file
// order (a key given twice takes the later row; switches that look at other
// switches see the rows before them). Nothing happens without a record.
void LoadFeatureSetting(DeviceDescription* desc, DataFile* file, ModelReader reader);
void LoadFeatureSetting2(DeviceDescription* desc, DataFile* file);
void LoadMyTabRights(DeviceDescription* desc, DataFile* file);

// n for a value "TYPE<n>" (n 1 ... 255, no leading zeros, "TYPE" in any case);
// 0 for anything else.
LONG ParseFeatureType(const char* value);

// The maker word of the per-user registry paths ("Software\<maker>\...").
// Holds the built-in word until UdcLoadRegistryKeySetting replaces it.
extern WCHAR RegistryVendorName[256];

// Reads "RegistryKeySetting": a non-empty RegistryKeyVendorName wins over a
// non-empty VendorName, whatever their order; else the built-in word stays.
void UdcLoadRegistryKeySetting(DataFile* file);
