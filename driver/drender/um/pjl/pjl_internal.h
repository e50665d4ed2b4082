// Shared between the files of the PJL writer.
#pragma once

#include "pjl.h"

#include <cstddef>
#include <cstring>

namespace pjl {

// Bytes of a template file with checked reads: a read that would run past
// the end gives false and leaves the destination as it was.
struct Bytes {
  const BYTE* data;
  DWORD size;
  bool Read(DWORD offset, void* out, DWORD length) const {
    if (offset > size || length > size - offset) return false;
    std::memcpy(out, data + offset, length);
    return true;
  }
  bool Dword(DWORD offset, DWORD* out) const { return Read(offset, out, 4); }
  // One whole record of the template file.
  template <typename T>
  bool Record(DWORD offset, T* out) const {
    return Read(offset, out, DWORD(sizeof(T)));
  }
};

bool EqualNoCase(const char* a, const char* b);
// Copies a text, cut to fit `capacity` with its NUL.
void CopyCut(char* out, DWORD capacity, const char* text);
// snprintf into a value buffer; formats are literals of this library only.
void Format(char* out, DWORD capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));

UINT CodePage(const PjlJob* job);

// The writer of one key: fills `value` (zeroed, `capacity` bytes) with at
// most `limit` bytes; 1 or 0.
struct KeyArgs {
  PjlJob* job;
  BOOL api;
  BOOL utf8;
  int cipher;
  char* value;
  DWORD capacity;
  DWORD limit;
};
// Dispatches the key; sets *outside when the value came from the job, the
// user or an application. 1 or 0.
int WriteKeyValue(const char* key, KeyArgs& args, bool* outside);

// Template names of the header, by setting.
void WriteHeaderGroup(PjlJob* job, const PjlCommandGroup* group, int position);

// Facts used by both the header walk and the writers.
bool HasDeviceStorage(const PjlJob* job);
bool IsUserPaper(LONG id);
int RecomputedBindingSide(const PjlJob* job);
bool OptionIs(const PjlJob* job, LPCSTR option, LPCSTR value);
// Row text of a model list (the `text` column), or none.
const char* ListText(const OptionRecord* list, LONG id);

// Signed decimal reading of the stream writer: leading blanks, a sign, digits.
LONG ParseDecimal(const char* text);
// Copies or converts an 8-bit text (pjl_facts.cpp); `lineBreaks` applies the
// two-backslash rule.
BOOL ToNarrow(const char* text, BOOL utf8, char* out, DWORD capacity, UINT codePage, bool lineBreaks);

}  // namespace pjl
