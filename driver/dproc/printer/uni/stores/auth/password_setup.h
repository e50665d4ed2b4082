// The password cipher of this library: the dispatch over the model's cipher
// ("UI_Encryption", read at start-up) with the keys of the driver folder's
// key file, and the device's printer-encryption key kept in the DevOption.
#pragma once

#include <vlmplat/windows.h>

#include <string>

#include "exports/vlmdrvxu.h"

struct DevOption;

// Each returns the number of bytes now in the buffer (0 on failure); a NUL
// follows a result r with 0 < r < capacity. The printer handle is not used:
// the cipher is the model's, not the printer's.
INT EncryptPassword(HANDLE printer, BYTE* buffer, DWORD capacity);
INT DecryptPassword(HANDLE printer, BYTE* buffer, LONG storedLength, DWORD capacity);
INT EncryptCacheText(HANDLE printer, BYTE* buffer, DWORD capacity);
INT DecryptCacheText(HANDLE printer, BYTE* buffer, LONG storedLength, DWORD capacity);

// Why passwords cannot be enciphered now: the key file's path and what is
// wrong with it (never a key value); empty when the model enciphers nothing
// or the key file is sound.
std::u16string PasswordKeysFault();

// A password typed that cannot be kept enciphered is not kept at all, and
// never dropped in silence (a job would go out without it): a box owned by
// `owner` says why, and a host printing the job reads the same line among
// the driver's notes. The caller keeps its dialog or page open. `what` names
// what cannot be kept and `instead` what the user may do without the file.
void TellPasswordNotKept(HWND owner, const char16_t* what = u"The password",
                         const char16_t* instead = u"leave the password empty");

// Called by the printer-interface library when a printer is initialised. The
// per-printer key material it would write is used only with a key id of 0,
// which the model's setting never yields: it has nothing to do.
VLM_EXPORT void SetUIAesKeyInfo(HANDLE printer);

// Enciphers at most 73 bytes of the device's key text into the DevOption's
// key field; the key flag is 1 only for a user-defined key (kind 2) that was
// stored. Always 0.
LONG StoreEncryptionKey(HANDLE printer, LPCSTR keyText, DWORD length, SHORT kind, DevOption* devOption);
