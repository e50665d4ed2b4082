// The two records of a job's user authentication that cross from the
// printer-interface library into the rendering core: the 904-byte user data
// (private escape 0x2000F) and the 903-byte "UserAuth" record (escape
// 0x20015, also what carries the authentication to later device contexts of
// the job). Each is a list of spans between the record and the job OEMDEV;
// the core applies them, the printer-interface library fills them.
#pragma once

#include <vlmplat/windows.h>

#include "records/oemdev.h"

inline constexpr DWORD kUserDataSize = 904;
inline constexpr DWORD kUserAuthSize = 903;

// The record's bytes into the OEMDEV (UTF-16 spans copied as wcsncpy does and
// terminated behind the span), then the OEMDEV's check value.
void UserData_ApplyTo(const BYTE* record, OEMDEV* oem);
void UserAuth_ApplyTo(const BYTE* record, OEMDEV* oem);
// The record filled from the OEMDEV; bytes no span covers are zero.
void UserAuth_FillFrom(const OEMDEV& oem, BYTE* record);
void UserData_FillFrom(const OEMDEV& oem, BYTE* record);
