// Security: the user a process runs as, the access token of a thread that
// acts for another user, and security identifiers (SIDs).
#pragma once

#include "base.h"

#define SID_REVISION 1
#define SID_MAX_SUB_AUTHORITIES 15
#define TOKEN_QUERY 0x0008
#define TOKEN_IMPERSONATE 0x0004
#define ERROR_NO_TOKEN 1008L
#define ERROR_INVALID_SID 1337L

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];  // big-endian
};
typedef SID_IDENTIFIER_AUTHORITY* PSID_IDENTIFIER_AUTHORITY;
struct SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];  // SubAuthorityCount of them
};
typedef void* PSID;
struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};
struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};
enum TOKEN_INFORMATION_CLASS { TokenUser = 1 };

// The pseudo handle of the calling thread.
VLMPLAT_API HANDLE GetCurrentThread();
// The token of the calling thread while it acts for another user; fails with
// ERROR_NO_TOKEN when the thread uses the process's own identity. The token
// is closed with CloseHandle.
VLMPLAT_API BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL openAsSelf, PHANDLE token);
// TokenUser only: a TOKEN_USER followed by the SID it points to. A buffer too
// small fails with ERROR_INSUFFICIENT_BUFFER and *returned = the size needed.
VLMPLAT_API BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID info, DWORD length,
                                     PDWORD returned);
VLMPLAT_API BOOL IsValidSid(PSID sid);
VLMPLAT_API DWORD GetLengthSid(PSID sid);
VLMPLAT_API PSID_IDENTIFIER_AUTHORITY GetSidIdentifierAuthority(PSID sid);
VLMPLAT_API UCHAR* GetSidSubAuthorityCount(PSID sid);
VLMPLAT_API DWORD* GetSidSubAuthority(PSID sid, DWORD index);
// Ends the calling thread's acting for another user.
VLMPLAT_API BOOL RevertToSelf();
// The name of the user the calling thread acts for (the process's user when
// it has no token). *size in characters, terminator included.
VLMPLAT_API BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

// Set-up of the simulated machine. The process's user ("alice",
// "S-1-5-21-1000-1000-1000-1001" until set) and, for the calling thread only,
// the user it acts for as a spooler thread acts for its client (null: none).
// SIDs are given as text ("S-1-5-21-..."; an authority of 2^32 or more in the
// "0x..." form of 12 hexadecimal digits); FALSE with ERROR_INVALID_SID for a
// text that is not one.
VLMPLAT_API BOOL VlmSetCurrentUser(LPCWSTR userName, LPCWSTR sidText);
VLMPLAT_API BOOL VlmSetThreadToken(LPCWSTR userName, LPCWSTR sidText);
// A SID made from its text, in a block that LocalFree releases.
VLMPLAT_API BOOL VlmSidFromText(LPCWSTR sidText, PSID* sid);
