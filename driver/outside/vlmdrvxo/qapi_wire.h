// The answers of a simulated device to the device-API library, turned into
// the records the driver reads. Every answer is outside input: a text that
// is not the expected JSON, a missing or mistyped field, an over-long text
// or an over-long list gives a failure or is cut to the record's bounds;
// nothing reads or writes outside the record.
#pragma once

#include <string>

#include "outside/qapi_records.h"

namespace qapiwire {

// Result codes of the library: 0 success; 4 a failure with a detail text.
constexpr DWORD kOk = 0;
constexpr DWORD kFailed = 4;

// Each parses `answer` into its record (zeroed first) and returns the code;
// `detail` receives the device's detail text or one of ours
// ("DeviceAnswerMalformed").
DWORD ParseResult(const std::string& answer, std::string& detail);
DWORD ParseCheck(const std::string& answer, ConfigurationCheckResult* out, std::string& detail);
DWORD ParseAccess(const std::string& answer, DWORD* deviceHandle, std::string& detail);
DWORD ParseCapability(const std::string& answer, DeviceCapability* out, std::string& detail);
DWORD ParseEncryption(const std::string& answer, PrinterEncryptionSetting* out, std::string& detail);
DWORD ParseHeaderFooter(const std::string& answer, HeaderFooterList* out, std::string& detail);
// Kind 6 (copy-protect strings), 8 (resident profiles) or 9 (overlays), at
// most `maxEntries` entries and never more than the record holds.
DWORD ParseFileInfo(const std::string& answer, DWORD kind, DWORD maxEntries, void* out, std::string& detail);
DWORD ParseMiddleServer(const std::string& answer, MiddleServerSetting* out, std::string& detail);

// The login request for credentials or a middle-server item list.
std::string LoginRequest(DWORD deviceHandle, const LoginCredentials* credentials, const char* settingName,
                         const LoginItemList* items);

}  // namespace qapiwire

struct ModelLibOptionEntry;
struct ModelLibTrayRecord;
struct ModelLibConsumable;

namespace qapiwire {

// The model library's MIB answers: each option entry's answer and each tray
// record's six answers by keyword (unknown keywords answer empty texts);
// `found` 1 when the device answered. False when the answer is not one, or
// when a text of it cannot be read whole (not printable ASCII, or longer
// than its field): then no entry is filled.
bool ParseMibInfo(const std::string& answer, DWORD* found, DWORD optionCount, ModelLibOptionEntry* options,
                  DWORD trayCount, ModelLibTrayRecord* trays);
// The twelve consumables ("Consumable1".. in their order).
bool ParseSupplies(const std::string& answer, DWORD count, ModelLibConsumable* records);
// The device's answer to a plain request: its result is 0.
bool IsSuccess(const std::string& answer);

}  // namespace qapiwire
