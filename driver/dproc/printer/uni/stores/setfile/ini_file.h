// A small read-only reader of INI text decoded with a code page the caller
// chooses (the installer reads the user password of its personal data as code
// page 1252 with it). It keeps the file as a list of lines and answers the
// value of a key in a section. A line ends at LF or CR LF, as the system's
// profile functions read the same file; no byte-order mark is recognised.
//
//   IniFile ini;
//   IniFile_Init(&ini);
//   if (IniFile_Load(&ini, path, 1252))
//     IniFile_GetString(&ini, u"PersonalInfo", u"VLUserKey", u"", buffer, 260);
//   IniFile_Clear(&ini);   // also done by the destructor
#pragma once

#include <vlmplat/windows.h>

class IniLine {
 public:
  IniLine() = default;
  virtual ~IniLine();
  IniLine(const IniLine&) = delete;
  IniLine& operator=(const IniLine&) = delete;

  LPWSTR text = nullptr;  // NUL-terminated, its own zeroed global-heap block
  IniLine* next = nullptr;
};

class IniFile {
 public:
  IniFile() = default;
  virtual ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  IniLine* first = nullptr;
  IniLine* last = nullptr;
};

void IniFile_Init(IniFile* file);
void IniFile_Clear(IniFile* file);
// 1 when the file was read, decoded and split into lines (an empty text gives
// no lines); 0 when it cannot be opened, read or decoded.
BOOL IniFile_Load(IniFile* file, LPCWSTR path, UINT codePage);
// The length of the text left in `buffer`: the key's value or `def`, cut to
// capacity - 1. 0 without touching the buffer when the section is missing.
// Blank, comment and other lines without "=" are passed over while the key
// is searched; the next header ends the section.
int IniFile_GetString(const IniFile* file, LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer, int capacity);

// 1 when the line is a header; with `name`, one of that name (ignoring case),
// without, any header with a non-empty name.
BOOL IniLine_IsSection(const IniLine* line, LPCWSTR name);
BOOL IniLine_IsComment(const IniLine* line);
// Splits "key = value" (value unquoted); 0 for a line without "=".
BOOL IniLine_SplitKeyValue(const IniLine* line, LPWSTR key, int keyCapacity, LPWSTR value, int valueCapacity);
const IniLine* IniFile_FindSection(const IniFile* file, LPCWSTR name);
// Copies the value of the key in the section that starts at `header`; 0 when
// the key is not found.
BOOL IniFile_FindKey(const IniFile* file, const IniLine* header, LPCWSTR key, LPWSTR buffer, int capacity);
