#include "stores/setfile/ini_file.h"

#include <vlmplat/text.h>

#include <cstring>

#include "stores/setfile/text_lines.h"

namespace {

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

LPCWSTR SkipBlanks(LPCWSTR s) {
  while (IsBlank(*s)) ++s;
  return s;
}

// Copies n characters cut to capacity - 1 and terminates.
void CopyCut(LPWSTR out, int capacity, LPCWSTR text, int n) {
  if (n > capacity - 1) n = capacity - 1;
  memcpy(out, text, size_t(n) * sizeof(WCHAR));
  out[n] = 0;
}

bool AppendLine(IniFile* file, LPCWSTR text, DWORD length) {
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (SIZE_T(length) + 1) * sizeof(WCHAR)));
  if (!copy) return false;
  memcpy(copy, text, length * sizeof(WCHAR));
  IniLine* line = new IniLine;
  line->text = copy;
  if (file->last)
    file->last->next = line;
  else
    file->first = line;
  file->last = line;
  return true;
}

}  // namespace

IniLine::~IniLine() {
  if (text) GlobalFree(text);
}

IniFile::~IniFile() { IniFile_Clear(this); }

void IniFile_Init(IniFile* file) {
  if (!file) return;
  file->first = file->last = nullptr;
}

void IniFile_Clear(IniFile* file) {
  if (!file) return;
  for (IniLine* line = file->first; line;) {
    IniLine* next = line->next;
    delete line;
    line = next;
  }
  file->first = file->last = nullptr;
}

BOOL IniFile_Load(IniFile* file, LPCWSTR path, UINT codePage) {
  if (!file || !path) return FALSE;
  DWORD size = 0;
  BYTE* bytes = setfile::ReadWholeFile(path, &size);
  if (!bytes) return FALSE;
  auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, (SIZE_T(size) + 1) * sizeof(WCHAR)));
  int chars = text && size ? MultiByteToWideChar(codePage, 0, reinterpret_cast<LPCSTR>(bytes), int(size), text,
                                                 int(size) + 1)
                           : 0;
  GlobalFree(bytes);
  if (chars <= 0) {
    if (text) GlobalFree(text);
    return FALSE;
  }
  IniFile_Clear(file);
  DWORD end = 0;
  while (end < DWORD(chars) && text[end]) ++end;
  bool ok = setfile::ForEachLine(text, end, [&](LPCWSTR line, DWORD length) {
    return AppendLine(file, line, length);
  });
  GlobalFree(text);
  if (!ok) IniFile_Clear(file);
  return ok;
}

BOOL IniLine_IsSection(const IniLine* line, LPCWSTR name) {
  if (!line || !line->text) return FALSE;
  LPCWSTR s = SkipBlanks(line->text);
  if (*s != u'[') return FALSE;
  LPCWSTR begin = s + 1;
  LPCWSTR close = begin;
  while (*close && *close != u']') ++close;
  if (*close != u']') return FALSE;
  int n = int(close - begin);
  if (!name) return n > 0;
  return lstrlenW(name) == n && CompareStringW(0, NORM_IGNORECASE, begin, n, name, n) == CSTR_EQUAL;
}

BOOL IniLine_IsComment(const IniLine* line) {
  return line && line->text && *SkipBlanks(line->text) == u';';
}

BOOL IniLine_SplitKeyValue(const IniLine* line, LPWSTR key, int keyCapacity, LPWSTR value, int valueCapacity) {
  if (!line || !line->text || !key || !value || keyCapacity <= 0 || valueCapacity <= 0) return FALSE;
  LPCWSTR s = SkipBlanks(line->text);
  LPCWSTR eq = s;
  while (*eq && *eq != u'=') ++eq;
  if (*eq != u'=') return FALSE;
  LPCWSTR keyEnd = eq;
  while (keyEnd > s && IsBlank(keyEnd[-1])) --keyEnd;
  CopyCut(key, keyCapacity, s, int(keyEnd - s));
  LPCWSTR v = SkipBlanks(eq + 1);
  LPCWSTR vEnd = v + lstrlenW(v);
  while (vEnd > v && IsBlank(vEnd[-1])) --vEnd;
  if (vEnd - v >= 2 && v[0] == u'"' && vEnd[-1] == u'"') {
    ++v;
    --vEnd;
  } else if (vEnd - v == 1 && v[0] == u'"') {
    // A lone double quote both opens and closes.
    vEnd = v;
  }
  CopyCut(value, valueCapacity, v, int(vEnd - v));
  return TRUE;
}

const IniLine* IniFile_FindSection(const IniFile* file, LPCWSTR name) {
  if (!file) return nullptr;
  for (const IniLine* line = file->first; line; line = line->next)
    if (IniLine_IsSection(line, name)) return line;
  return nullptr;
}

BOOL IniFile_FindKey(const IniFile*, const IniLine* header, LPCWSTR key, LPWSTR buffer, int capacity) {
  if (!header || !key || !buffer || capacity <= 0) return FALSE;
  for (const IniLine* line = header->next; line; line = line->next) {
    if (IniLine_IsSection(line, nullptr)) return FALSE;
    WCHAR name[260], value[260];
    // Blank, comment and other lines are passed over, as the system's
    // profile functions pass over them.
    if (IniLine_IsComment(line) || !IniLine_SplitKeyValue(line, name, 260, value, 260)) continue;
    if (lstrcmpiW(name, key) == 0) {
      CopyCut(buffer, capacity, value, lstrlenW(value));
      return TRUE;
    }
  }
  return FALSE;
}

int IniFile_GetString(const IniFile* file, LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0 || !section || !key) return 0;
  const IniLine* header = IniFile_FindSection(file, section);
  if (!header) return 0;
  if (!IniFile_FindKey(file, header, key, buffer, capacity)) CopyCut(buffer, capacity, def ? def : u"", lstrlenW(def ? def : u""));
  return lstrlenW(buffer);
}
