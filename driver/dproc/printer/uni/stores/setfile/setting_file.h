// Settings text: the one reader and writer of the installer's settings files
// and of the text body of every favourite. A document is an ordered list of
// named sections, each an ordered list of lines; lines the program does not
// understand (comments, blank lines, foreign keys) survive a load-change-save
// cycle unchanged.
//
// Usage:
//   SettingFile* doc = SettingFile_Create();          // or _Load(path), _ParseText(text, chars)
//   SettingFile_WriteInt(doc, u"OEMDEV", u"nCopies", 2);
//   SettingFile_WriteString(doc, u"EasySetName", u"name", u"Draft \"A\"");
//   LONG copies = 1;
//   if (SettingFile_HasValue(doc, u"OEMDEV", u"nCopies"))
//     SettingFile_ReadInt(doc, u"OEMDEV", u"nCopies", &copies);
//   SettingFile_Save(doc, path);                       // UTF-8 with BOM, CR LF lines
//   DWORD bytes = 0;
//   LPWSTR text = SettingFile_ToText(doc, &bytes);     // UTF-16, no NUL; GlobalFree it
//   SettingFile_Free(doc);
//
// File form: UTF-8, written with the byte-order mark EF BB BF (skipped on
// reading), every line ended by CR LF. A line read ends at LF, with or
// without a CR before it (a file edited by a tool that writes bare LF reads
// as it was meant); a lone CR is part of its line. In text given to the
// parser a NUL ends the text and the last line needs no line end; a file
// holding a NUL, or whose last line has no line end, was damaged or cut short
// and is not loaded. A header is a trimmed line "[name]..." with a name of
// at least one character; lines before the first header belong to the section
// with the empty name, written without a header. Names and keys are compared
// exactly (case-sensitive); the first section and the first entry of a name
// win. On writing, one blank line separates a section from the next when its
// last written line is an entry. Blanks are the space and the tab only.
//
// Entry values as the section exchangers write them: integers in signed
// decimal; strings in double quotes with the escapes \n \r \" \' \\. A key
// whose value is empty counts as absent.
//
// Every call keeps the thread's last error on success; a failure returns 0 or
// NULL with ERROR_INVALID_PARAMETER for a missing argument, else the failing
// system call's code.
#pragma once

#include <vlmplat/windows.h>

// Line kinds.
enum : int {
  kSettingLineComment = 0,  // trimmed text begins with ";"
  kSettingLineEntry = 1,    // a non-empty key
  kSettingLineOther = 2,    // an empty key: an empty line or one that begins with "="
};

// Key and value are cut to this many characters when a line is built.
constexpr int kSettingKeyMax = 1023;
// Section names are cut to this many characters.
constexpr int kSettingSectionNameMax = 255;

// One line: its raw text exactly as read (or key "=" value as set), its kind
// and, for any line that is not a comment, its key and value. The texts live
// in the same block, after the struct.
struct SettingLine {
  SettingLine* prev;
  SettingLine* next;
  int kind;
  DWORD rawLength;  // characters of `raw`, without the terminator
  WCHAR* raw;
  WCHAR* key;
  WCHAR* value;
};

struct SettingSection {
  SettingSection* prev;
  SettingSection* next;
  SettingLine* first;
  SettingLine* last;
  WCHAR name[kSettingSectionNameMax + 1];
  // The first entry line of each key, hashed (a global-heap block of
  // indexCapacity slots, a power of two), so a lookup does not walk the lines.
  SettingLine** index;
  DWORD indexCapacity;
  DWORD indexCount;
};

struct SettingFile {
  SettingSection* first;
  SettingSection* last;
};

SettingFile* SettingFile_Create();
// The parsed document of a file, or NULL with the last error: the open's
// error; ERROR_BAD_FILE_TYPE for a FIFO or a device, ERROR_FILE_TOO_LARGE
// beyond setfile::kMaxTextFileBytes, ERROR_FILE_CORRUPT for a NUL byte,
// ERROR_HANDLE_EOF for a file that does not end with a line end (cut short).
SettingFile* SettingFile_Load(LPCWSTR path);
// The parsed document of UTF-16 text (`length` characters; a NUL ends it
// earlier), or NULL. _ParseBytes takes the length in bytes.
SettingFile* SettingFile_ParseText(LPCWSTR text, DWORD length);
SettingFile* SettingFile_ParseBytes(LPCVOID text, DWORD bytes);
// The document as UTF-16 text in the written layout, without a terminating
// NUL, in a new global-heap block the caller frees with GlobalFree; its size
// in bytes goes to *size when size is not NULL.
LPWSTR SettingFile_ToText(const SettingFile* doc, DWORD* size);
// Writes the document as a UTF-8 file. The bytes go to a temporary file in
// the target's folder that replaces the target only once it is complete, so
// a failed save leaves an existing file as it was. A target that exists and
// is not a file (a FIFO, a device) is refused with ERROR_BAD_FILE_TYPE.
BOOL SettingFile_Save(const SettingFile* doc, LPCWSTR path);
void SettingFile_Free(SettingFile* doc);
// Removes every section of the name with all its lines.
BOOL SettingFile_DeleteSection(SettingFile* doc, LPCWSTR section);

// Copies the value (or `def` when the key is missing or its value empty) into
// `buffer`, cut to capacity - 1 characters; the whole buffer is cleared first.
BOOL SettingFile_GetValue(const SettingFile* doc, LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer,
                          DWORD capacity);
// Replaces the first entry of the key in place, or appends it to the section
// (the section is appended to the document when missing). Refuses an empty value.
BOOL SettingFile_SetValue(SettingFile* doc, LPCWSTR section, LPCWSTR key, LPCWSTR value);
// 1 when the section holds an entry of the key with a non-empty value.
BOOL SettingFile_HasValue(const SettingFile* doc, LPCWSTR section, LPCWSTR key);

BOOL SettingFile_WriteInt(SettingFile* doc, LPCWSTR section, LPCWSTR key, LONG value);
// Leading blanks and a sign allowed, stops at the first non-digit; a missing
// or empty value gives 0; a value beyond the 32-bit range clamps to it.
BOOL SettingFile_ReadInt(const SettingFile* doc, LPCWSTR section, LPCWSTR key, LONG* out);
BOOL SettingFile_WriteString(SettingFile* doc, LPCWSTR section, LPCWSTR key, LPCWSTR text);
// Unquotes and unescapes into `buffer` (capacity characters, always
// terminated). A missing or empty value leaves the buffer untouched.
BOOL SettingFile_ReadString(const SettingFile* doc, LPCWSTR section, LPCWSTR key, LPWSTR buffer, DWORD capacity);
// The same with text in the system's ANSI code page. Reading fails, leaving
// the buffer as it was, when the converted text and its NUL do not fit.
BOOL SettingFile_WriteAnsiString(SettingFile* doc, LPCWSTR section, LPCWSTR key, LPCSTR text);
BOOL SettingFile_ReadAnsiString(const SettingFile* doc, LPCWSTR section, LPCWSTR key, LPSTR buffer, DWORD capacity);

// The readers of the section exchangers: a value is taken only when its
// field holds it as the file gives it, never cut to fit. An integer that is
// not a whole number and nothing else ("12abc") fails like one beyond its
// field. An integer for a
// field of `bytes` bytes (1, 2 or 4), signed or not, beyond that field's
// range or a text longer than capacity - 1 characters (capacity at most
// 1,024) fails with ERROR_INVALID_DATA, an ANSI text whose converted form
// and NUL exceed capacity bytes with ERROR_INSUFFICIENT_BUFFER; each leaves
// the buffer as it was and tells a debugger which key of which section it
// refused.
BOOL SettingFile_ReadFieldInt(const SettingFile* doc, LPCWSTR section, LPCWSTR key, DWORD bytes, BOOL isSigned,
                              LONG* out);
BOOL SettingFile_ReadFieldString(const SettingFile* doc, LPCWSTR section, LPCWSTR key, LPWSTR buffer,
                                 DWORD capacity);
BOOL SettingFile_ReadFieldAnsiString(const SettingFile* doc, LPCWSTR section, LPCWSTR key, LPSTR buffer,
                                     DWORD capacity);
