// The e-mail address of the job's end notification. The address travels to
// the device as a quoted PJL value, so besides the shape the notification
// needs (one at-sign between other characters, no double-byte character in
// the ANSI code page) it may hold only printable ASCII without a double quote:
// a quote or a control character would end the value and start a command.
// The page refuses such an address at the field, and every path that brings
// settings in from a file refuses it too.
#pragma once

#include <vlmplat/windows.h>

// Characters of the address field, and the bytes its ANSI form may take.
inline constexpr int kNotifyAddressUnits = 129;
inline constexpr int kNotifyAddressMaxBytes = 128;

// Whether the characters may reach the device's command stream: printable
// ASCII (0x20-0x7E) without '"'. An empty text is safe. At most
// kNotifyAddressUnits units are looked at; a text without its terminator
// inside them is not safe.
BOOL IsNotifyAddressSafe(LPCWSTR address);

// The page's check: empty, or safe and of the notification's shape (one
// at-sign, neither first nor last, no lead byte of the ANSI code page).
BOOL IsNotifyAddressValid(LPCWSTR address);

// The number of UTF-16 units of `text` whose ANSI form fits in `maxBytes`
// bytes without splitting a double-byte character; the whole length when it
// fits already.
int NotifyAddressFitUnits(LPCWSTR text, int maxBytes);
