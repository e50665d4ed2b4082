// The steps the library's device operations share: the wiped secret texts,
// the session closed on every path, the address lookup, the refresh mode
// noted for other readers, and the key store from a fetched setting.
#pragma once

#include <string.h>

#include "device/bidi/bidi.h"
#include "records/sheet_context.h"
#include "cipher/secure.h"

namespace bidi {

// Message-pool slots of the reports of the page operations.
inline constexpr LONG kTitleWarning = 7;
inline constexpr LONG kTitleInfo = 8;
inline constexpr LONG kTextCommFailed = 154;
inline constexpr LONG kTextLoginFailed = 441;
inline constexpr LONG kTextPasswordMismatch = 447;
inline constexpr LONG kTextOtherCertificate = 448;
inline constexpr LONG kTextPlainSessions = 449;
inline constexpr char kPasswordMismatch[] = "GeneralPasswordMismatch";

// A text wiped when it goes out of scope.
template <size_t N>
struct Secret {
  char text[N] = {};
  ~Secret() { SecureZero(text, N); }
};

// A session for one operation, cleaned up on every path.
struct ScopedSession {
  QapiSession* s = nullptr;
  ~ScopedSession() { QAPI_Cleanup(s); }
};

// The printer data value by which the printer's administrator lets
// credentials travel to a device whose channel is not secure (REG_DWORD 1).
inline constexpr WCHAR kPlainCredentialTransport[] = u"PlainCredentialTransport";

// A session for one operation on the printer's device, with the printer's
// transport policy for credentials taken in; with the operation's clock,
// its requests count against the operation's bound.
QapiSession* OpenSession(HANDLE printer, double version, QapiComRecord* record, LPCSTR address,
                         QueryClock* clock = nullptr);

// UTF-16 to UTF-8 within `size` bytes.
void ToUtf8(LPCWSTR text, int chars, char* out, int size);
// "UpdateFlag" carries the refresh mode for readers outside this process.
void NoteRefreshMode(HANDLE printer, const BidiModel& m, MidSvRefresh mode);
// The auth sync of one query in its refresh mode; the stored mode is back to
// "refresh" afterwards on every path.
BOOL SyncInMode(QapiSession* s, QapiComRecord* record, HANDLE printer, const BidiModel& m, MidSvRefresh mode);
bool ForDriverMode(const BidiModel& m, const QapiSession* s);
double Version(const BidiModel& m, const DevOption* devOption);
// The address of the printer's device (a USB port only when allowed: then
// the address stays empty and `onUsb` is set). False with the lookup's code.
bool FindAddress(const BidiModel& m, LPCWSTR printerName, const DevOption* devOption, char (&address)[64],
                 LONG* code = nullptr, BOOL allowUsb = FALSE, BOOL* onUsb = nullptr);
// The kind and at most 20 characters of the key the device answered.
void StoreFetchedKey(HANDLE printer, PrinterEncryptionSetting* setting, DevOption* devOption);
// The session's error text into the caller's buffer (cleared first), when
// the session holds one.
void CopyErrorText(const QapiSession* s, LPSTR errorText, DWORD size);

// Why nothing a device answered was taken although it may have answered: the
// printer names a certificate for it that it did not show, or it offers no
// secure session although the printer names one.
enum class Distrust { None, OtherCertificate, PlainSessions };
// From a session's error text, or from the model library's last error.
Distrust DistrustOfDetail(LPCSTR detail);
Distrust DistrustOfError(DWORD error);
// The message-pool slot that tells an administrator so and what to do.
LONG DistrustText(Distrust d);
// A session's error text about the exchange with the device as the error
// code the model library leaves for the same cause (ERROR_SUCCESS for
// another text).
DWORD ErrorOfDetail(LPCSTR detail);
// The driver password of a sheet in code page 1252: the text a user typed in
// the sheet, else the stored one deciphered.
void SheetDriverPassword(HANDLE printer, const UIWorkArea* work, Secret<73>& out);
// The user's stored credentials and the middle-server login record, read
// once for a sheet.
void LoadSheetUserSettings(HANDLE printer, const BidiModel& m, UIWorkArea* work, OEMDEV* oemdev,
                           const DevOption* devOption);

}  // namespace bidi
