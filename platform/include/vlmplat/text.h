// UTF-16 text helpers and the formatters. Text from description data,
// settings files or the device is never a format string: VlmFormatW takes a
// format the caller wrote, and the restricted formatter substitutes only the
// conversions the caller allows.
#pragma once

#include "base.h"

#include <cstdarg>

VLMPLAT_API int lstrlenW(LPCWSTR s);
VLMPLAT_API int lstrlenA(LPCSTR s);
VLMPLAT_API LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src);
VLMPLAT_API LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max);
VLMPLAT_API LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src);
VLMPLAT_API int lstrcmpW(LPCWSTR a, LPCWSTR b);
VLMPLAT_API int lstrcmpiW(LPCWSTR a, LPCWSTR b);
VLMPLAT_API int lstrcmpA(LPCSTR a, LPCSTR b);
VLMPLAT_API int lstrcmpiA(LPCSTR a, LPCSTR b);
// Upper-cases `length` units in place with the case mapping the
// case-insensitive comparisons use; returns `length`.
VLMPLAT_API DWORD CharUpperBuffW(LPWSTR text, DWORD length);
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
#define NORM_IGNORECASE 0x00000001
VLMPLAT_API int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int aLen, LPCWSTR b, int bLen);

// wsprintfW rules: %s and %ls are wide strings, %hs and %S 8-bit strings, %c
// a wide character, %d %i %u %x %X %lu %ld with flags, width and precision;
// the output is cut at 1024 units including the terminator, as wsprintfW does.
// Returns the number of units written without the terminator.
VLMPLAT_API int wsprintfW(LPWSTR out, LPCWSTR format, ...);
VLMPLAT_API int wvsprintfW(LPWSTR out, LPCWSTR format, va_list args);
// The same rules with an explicit capacity in units (never writes past it;
// the result is always terminated when capacity > 0). Returns the length, or
// -1 when the text was cut.
VLMPLAT_API int VlmFormatW(LPWSTR out, size_t capacity, LPCWSTR format, ...);
VLMPLAT_API int VlmFormatVW(LPWSTR out, size_t capacity, LPCWSTR format, va_list args);
VLMPLAT_API int VlmFormatA(LPSTR out, size_t capacity, LPCSTR format, ...);

// Restricted substitution for templates that come from outside: every "%s" is
// replaced by the next of `count` texts, "%%" by "%"; any other "%" sequence is
// copied as it stands. Never writes past `capacity`; returns the length or -1
// when cut.
VLMPLAT_API int VlmSubstituteW(LPWSTR out, size_t capacity, LPCWSTR templ, const LPCWSTR* texts, int count);

// The same for numbers: each "%d", "%i", "%u", "%x" or "%X" (with the flags
// "-", "0" and "#", a width of at most three digits, an optional "l") takes
// the next of `count` values; "%%" is "%"; anything else, a conversion beyond
// the values included, is copied as it stands. Never writes past `capacity`;
// returns the length or -1 when cut.
VLMPLAT_API int VlmSubstituteNumbersW(LPWSTR out, size_t capacity, LPCWSTR templ, const LONG* values, int count);
