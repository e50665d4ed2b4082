// The client of the device-API library: per-operation sessions with the
// device's address, port, access handle, the configuration check and the
// capability, the last result and its error text; the cache record a caller
// holds across the calls of one operation; logins and the fetches.
#pragma once

#include <vlmplat/windows.h>

#include "outside/qapi_records.h"
#include "records/qapi_com.h"

// The time one device query may take in all: it makes no request once the
// bound has passed, nor after a request the device left unanswered within
// its time-out or could not be connected for. A request under way when the
// bound passes still ends within its own time-out (5 seconds, or
// VLMDRVXO_TIMEOUT_MS), so a query takes at most the bound and that. A job's
// start shares one such bound among all its queries: its print start's
// calls get what its DC creation's query and their predecessors left
// (QapiComRecord::deviceMs).
inline constexpr DWORD kDeviceQueryBoundMs = 10000;
struct QueryClock {
  DWORD start = GetTickCount();
  DWORD bound = kDeviceQueryBoundMs;
  bool silent = false;  // the device left a request unanswered
  // Whether the query must stop asking.
  bool Expired() const { return silent || GetTickCount() - start >= bound; }
};
// The detail of a request the query did not make: its bound had passed or
// the device had gone silent.
inline constexpr char kQapiQueryTimedOutText[] = "DeviceQueryTimedOut";

// One operation's conversation with the device (owned by the operation,
// freed by QAPI_Cleanup).
struct QapiSession {
  HMODULE library;
  DWORD loggedIn;
  DWORD access;
  ConfigurationCheckResult check;
  DeviceCapability capability;
  WORD port;
  BYTE secure;
  DWORD lastResult;
  LPCSTR errorText;  // owned by the library, or a constant text
  char address[260];
  double apiVersion;
  // Credentials may travel over a plain channel only when the model or an
  // administrator allows it; the caller sets this after opening.
  BOOL plainCredentialsAllowed;
  // The query the session belongs to (null: no bound).
  QueryClock* clock;
};

// Result of a session whose access could not be opened: a failure, never
// the success code.
inline constexpr DWORD kQapiAccessFailed = 1;
// Result of a login refused here because the channel is not secure.
inline constexpr DWORD kQapiInsecureChannel = 4;
inline constexpr char kQapiInsecureChannelText[] = "SecureChannelRequired";

inline constexpr WORD kQapiDefaultPort = 50001;
inline constexpr double kQapiInterfaceVersion = 50.11;

QapiSession* QapiSession_Create();
BOOL QapiSession_CheckConfiguration(QapiSession* session, LPCSTR address, WORD defaultPort, BYTE defaultSecure);
// With a clock, every request of the session counts against its query's bound.
QapiSession* QAPI_OpenSession(double apiVersion, QapiComRecord* record, LPCSTR address, QueryClock* clock = nullptr);
BOOL QAPI_EnsureAccess(QapiSession* session);
BOOL QapiSession_QueryCapability(QapiComRecord* record, QapiSession* session);

BOOL QapiSession_Login(QapiSession* session, BOOL accountOnly, BYTE userType, LPCSTR userName, LPCSTR userPassword,
                       LPCSTR departmentName, LPCSTR departmentPassword, WORD serverIndex, LPCSTR settingName,
                       const LoginItemList* items);
BOOL QapiSession_AccountLogin(QapiSession* session, LPCSTR departmentName, LPCSTR departmentPassword,
                              WORD serverIndex);
BOOL QapiSession_Logout(QapiSession* session);

BOOL QapiSession_GetEncryptionSetting(QapiSession* session, PrinterEncryptionSetting* out);
BOOL QapiSession_GetHeaderFooterList(QapiSession* session, HeaderFooterList* out);
BOOL QapiSession_GetCopyProtectStrings(QapiSession* session, CopyProtectList* out);
BOOL QapiSession_GetResidentProfiles(QapiSession* session, ResidentProfileList* out);
BOOL QapiSession_GetOverlayList(QapiSession* session, OverlayList* out);
BOOL QapiSession_GetMiddleServerSetting(QapiSession* session, LPCSTR language, MiddleServerSetting* out);
BOOL QapiSession_GetEncryptionSettingForDriver(QapiSession* session, LPCSTR password, PrinterEncryptionSetting* out);
BOOL QapiSession_GetHeaderFooterListForDriver(QapiSession* session, LPCSTR password, HeaderFooterList* out);
BOOL QapiSession_GetCopyProtectStringsForDriver(QapiSession* session, LPCSTR password, CopyProtectList* out);
BOOL QapiSession_GetResidentProfilesForDriver(QapiSession* session, LPCSTR password, ResidentProfileList* out);
BOOL QapiSession_GetOverlayListForDriver(QapiSession* session, LPCSTR password, OverlayList* out);

// 1 "None", 2 "AccountPassword", 3 "Password", 4 "OnWithUserAuthentication", else 0.
LONG QapiSession_GetAccountTrackType(const QapiSession* session);

// Empties the credentials that do not apply (each text a buffer of its own).
void ClearUnusedCredentials(BOOL noUser, BOOL userAuthOn, BOOL accountTrackOn, BOOL serverAuthOn, LPSTR userName,
                            LPSTR userPassword, LPSTR departmentName, LPSTR departmentPassword, WORD* serverIndex);

// The login items of a stored InterimUIRecord (4,472 bytes): at most ten,
// each value deciphered and in the form the device takes. Null when memory
// runs out. Every text is wiped when the list is freed.
LoginItemList* BuildLoginItemList(HANDLE printer, const BYTE* interimRecord);
void FreeLoginItemList(LoginItemList* list);

// The date/time text of a stored date item of the middle-server login
// (`item`: the 440-byte item, deciphered). False when the kind has no text.
BOOL FormatDateTimeValue(const BYTE* item, LPSTR out, DWORD size);
// The model's language tag in the form the middle server takes it.
void GetMiddleServerLanguage(LPCSTR tag, LPSTR out, DWORD size);

// Exports.
VLM_EXPORT QapiComRecord* QAPICom_Create();
VLM_EXPORT LONG QAPICom_Delete(QapiComRecord* record);
VLM_EXPORT void QAPI_Cleanup(QapiSession* session);
// 1 "None", 2 "Server", 3 "Device", 4 "MiddleServer" (exact case), else 0.
VLM_EXPORT LONG QAPI_GetAuthType(const QapiSession* session);
VLM_EXPORT void QAPI_AccessWarmUp();
VLM_EXPORT DWORD QAPI_Sizeof_HeaderFooter();
VLM_EXPORT DWORD QAPI_Sizeof_OverlayList();
