// The records the driver exchanges with the device-API library VLMDRVXO.DLL.
// Pointer-free records keep their sizes and offsets; the two records that
// carry pointers (the login credentials and the login item list) are declared
// once here, in their field order, with this machine's pointer width.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

#include "outside/vlmdrvxo.h"

#pragma pack(push, 1)

// Answer of QAPIConfigurationCheck.
struct ConfigurationCheckResult {
  WORD port;
  BYTE secure;
  BYTE refused;             // non-zero: the device refuses the driver
  BYTE reserved4[12];
  DWORD driverPasswordFlag;  // non-zero: use the ForDriver entry points
  BYTE reserved20[324];
};
static_assert(sizeof(ConfigurationCheckResult) == QAPI_CONFIGURATION_CHECK_SIZE);
static_assert(offsetof(ConfigurationCheckResult, driverPasswordFlag) == 16);

// One authentication server the device knows.
struct DeviceServerEntry {
  SHORT number;   // 1-20
  char name[34];  // UTF-8
};
static_assert(sizeof(DeviceServerEntry) == 36);

// Answer of QAPIGetAuthCapability.
struct DeviceCapability {
  BYTE reserved0[16];
  char authType[32];         // "None", "Server", "Device", "MiddleServer"
  SHORT serverCount;         // 48
  DeviceServerEntry servers[20];  // 50
  char accountTrackType[32];  // 770: "None", "AccountPassword", "Password", "OnWithUserAuthentication"
  BYTE accountOnly;           // 802
  BYTE reserved803;
  DWORD middleServerRevision;  // 804
};
static_assert(sizeof(DeviceCapability) == QAPI_DEVICE_CAPABILITY_SIZE);
static_assert(offsetof(DeviceCapability, authType) == 16);
static_assert(offsetof(DeviceCapability, serverCount) == 48);
static_assert(offsetof(DeviceCapability, servers) == 50);
static_assert(offsetof(DeviceCapability, accountTrackType) == 770);
static_assert(offsetof(DeviceCapability, accountOnly) == 802);
static_assert(offsetof(DeviceCapability, middleServerRevision) == 804);

// Answer of QAPIGetPrinterEncryptionSetting.
struct PrinterEncryptionSetting {
  char kind[32];  // "FactoryDefault", "UserDefined", "Unidentified"
  char key[32];
};
static_assert(sizeof(PrinterEncryptionSetting) == QAPI_ENCRYPTION_SETTING_SIZE);

// Filter of QAPIGetFileInfo: {0, 1, largest number of entries, 0, 0, 0}.
struct QapiFetchFilter {
  DWORD zero0;
  DWORD one;
  DWORD maxEntries;
  DWORD zero3[3];
};
static_assert(sizeof(QapiFetchFilter) == 24);

// Header/footer list (permanent setting kind 5): 20 entries of 1,000 bytes.
struct HeaderFooterEntry {
  char state[34];        // "On"
  char name[326];        // 34: UTF-8 setting name
  char dateFormat[32];   // 360: "Date1".."Date5"
  char timeFormat[32];   // 392: "Time1", "Time2"
  char headerText[160];  // 424
  char headerSwitches[4][32];  // 584: user name, date-time, serial, job number
  char footerText[160];        // 712
  char footerSwitches[4][32];  // 872
};
static_assert(sizeof(HeaderFooterEntry) == 1000);
static_assert(offsetof(HeaderFooterEntry, dateFormat) == 360);
static_assert(offsetof(HeaderFooterEntry, headerText) == 424);
static_assert(offsetof(HeaderFooterEntry, headerSwitches) == 584);
static_assert(offsetof(HeaderFooterEntry, footerText) == 712);
static_assert(offsetof(HeaderFooterEntry, footerSwitches) == 872);
struct HeaderFooterList {
  SHORT count;
  BYTE pad[2];
  HeaderFooterEntry entries[20];
};
static_assert(sizeof(HeaderFooterList) == 20004);

// Copy-protect strings (file kind 6): 8 entries.
struct CopyProtectEntry {
  LONG slot;  // 1-8
  BYTE registered;
  char name[43];
};
static_assert(sizeof(CopyProtectEntry) == 48);
struct CopyProtectList {
  SHORT count;
  BYTE pad[2];
  CopyProtectEntry entries[8];
};
static_assert(sizeof(CopyProtectList) == 388);

// Resident colour profiles (file kind 8): 20 rows of 268 bytes.
struct ResidentProfileEntry {
  char state[32];      // 4 within the list: "On"
  char name[64];       // 36
  char fileName[64];   // 100
  char storage[32];    // 164: "DownloadHdd", "DownloadFlashRom", "DownloadRam"
  char deviceClass[32];  // 196: "Scnr", "Mntr", "Prtr"
  char colourSpace[32];  // 228: "RGB", "CMYK"
  BYTE reserved[12];
};
static_assert(sizeof(ResidentProfileEntry) == 268);
struct ResidentProfileList {
  WORD count;
  BYTE pad[2];
  ResidentProfileEntry entries[20];
};
static_assert(sizeof(ResidentProfileList) == 5364);
static_assert(offsetof(ResidentProfileList, entries) + offsetof(ResidentProfileEntry, name) == 36);
static_assert(offsetof(ResidentProfileList, entries) + offsetof(ResidentProfileEntry, storage) == 164);

// Overlays stored on the device (file kind 9): 100 entries of 184 bytes.
struct OverlayEntry {
  DWORD number;  // 1-100
  BYTE present;
  char name[32];         // 5
  char paper[32];        // 37
  char orientation[32];  // 69
  char colour[33];       // 101
  SHORT year;            // 134, 0 = no date
  char month[8];         // 136
  char day[8];           // 144
  char resolution[32];   // 152
};
static_assert(sizeof(OverlayEntry) == 184);
static_assert(offsetof(OverlayEntry, year) == 134);
static_assert(offsetof(OverlayEntry, resolution) == 152);
struct OverlayList {
  SHORT count;
  BYTE pad[2];
  OverlayEntry entries[100];
};
static_assert(sizeof(OverlayList) == 18404);

// One field of the middle-server login form.
struct MiddleServerField {
  BYTE flag;
  char label[64];        // 1
  char secondText[256];  // 65
  char fieldId[32];      // 321
  BYTE displayAttribute;  // 353: 2 hidden
  BYTE inputAttribute;    // 354: 2 hidden, 3 required, 4 read-only
  char shortText[8];      // 355
  BYTE kind;              // 363: 1-10
  BYTE descriptors[9028 - 364];
};
static_assert(sizeof(MiddleServerField) == 9028);
static_assert(offsetof(MiddleServerField, fieldId) == 321);
static_assert(offsetof(MiddleServerField, kind) == 363);
struct MiddleServerSetting {
  char name[32];
  SHORT fieldCount;
  BYTE pad[2];
  MiddleServerField fields[100];  // 36
  char trailer[32];               // 902,836
  BYTE unused[904];
};
static_assert(sizeof(MiddleServerSetting) == QAPI_MIDDLE_SERVER_SETTING_SIZE);
static_assert(offsetof(MiddleServerSetting, trailer) == 902836);

#pragma pack(pop)

// The credentials of one QAPILogin (the 28-byte record of a 32-bit build).
struct LoginCredentials {
  DWORD kind;  // 0 for a registered user (user type 1), else 2
  const char* userName;
  const char* userPassword;
  const char* departmentName;
  const char* departmentPassword;
  WORD serverIndex;  // 1-20; 0 when server authentication does not apply
  const char* reserved;  // an empty text
};

#define LOGIN_ITEM_MAX 10
#define LOGIN_ITEM_VALUES_MAX 20
struct LoginItem {
  const char* name;
  SHORT valueCount;
  const char* values[LOGIN_ITEM_VALUES_MAX];
};
struct LoginItemList {
  const char* trailer;
  SHORT count;
  LoginItem items[LOGIN_ITEM_MAX];
};
