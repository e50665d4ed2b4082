#include "stores/setfile/setting_file.h"

#include <vlmplat/tempfile.h>
#include <vlmplat/text.h>

#include <cstdint>
#include <cstring>

#include "stores/setfile/text_lines.h"

namespace {

// Puts the caller's last error back on success; every failure path sets its
// own code before returning.
class KeepLastError {
 public:
  KeepLastError() : saved_(GetLastError()) {}
  void Restore() const { SetLastError(saved_); }

 private:
  DWORD saved_;
};

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

DWORD Length(LPCWSTR s) {
  DWORD n = 0;
  while (s[n]) ++n;
  return n;
}

bool SameText(LPCWSTR a, LPCWSTR b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// The text between the first and last non-blank characters.
void Trim(LPCWSTR text, DWORD length, DWORD* begin, DWORD* end) {
  DWORD b = 0, e = length;
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  *begin = b;
  *end = e;
}

// The name of a header line, or false when the line is not a header.
bool HeaderName(LPCWSTR text, DWORD length, DWORD* nameBegin, DWORD* nameLength) {
  DWORD b, e;
  Trim(text, length, &b, &e);
  if (e - b < 3 || text[b] != u'[') return false;
  for (DWORD i = b + 1; i < e; ++i) {
    if (text[i] == u']') {
      if (i == b + 1) return false;
      *nameBegin = b + 1;
      *nameLength = i - b - 1;
      return true;
    }
  }
  return false;
}

SettingSection* NewSection(SettingFile* doc, LPCWSTR name, DWORD nameLength) {
  auto* section = static_cast<SettingSection*>(GlobalAlloc(GPTR, sizeof(SettingSection)));
  if (!section) return nullptr;
  if (nameLength > kSettingSectionNameMax) nameLength = kSettingSectionNameMax;
  memcpy(section->name, name, nameLength * sizeof(WCHAR));
  section->prev = doc->last;
  if (doc->last)
    doc->last->next = section;
  else
    doc->first = section;
  doc->last = section;
  return section;
}

// A line block with its raw text, key and value, kind set by the line rules.
SettingLine* NewLine(LPCWSTR text, DWORD length) {
  DWORD b, e;
  Trim(text, length, &b, &e);
  int kind;
  DWORD keyBegin = 0, keyLength = 0, valueBegin = 0, valueLength = 0;
  if (e > b && text[b] == u';') {
    kind = kSettingLineComment;
  } else {
    DWORD eq = b;
    while (eq < e && text[eq] != u'=') ++eq;
    if (eq < e) {
      DWORD kb, ke, vb, ve;
      Trim(text + b, eq - b, &kb, &ke);
      Trim(text + eq + 1, e - eq - 1, &vb, &ve);
      keyBegin = b + kb;
      keyLength = ke - kb;
      valueBegin = eq + 1 + vb;
      valueLength = ve - vb;
    } else {
      keyLength = length;
    }
    if (keyLength > kSettingKeyMax) keyLength = kSettingKeyMax;
    if (valueLength > kSettingKeyMax) valueLength = kSettingKeyMax;
    kind = keyLength ? kSettingLineEntry : kSettingLineOther;
  }
  SIZE_T chars = SIZE_T(length) + 1 + keyLength + 1 + valueLength + 1;
  auto* line = static_cast<SettingLine*>(GlobalAlloc(GPTR, sizeof(SettingLine) + chars * sizeof(WCHAR)));
  if (!line) return nullptr;
  line->kind = kind;
  line->rawLength = length;
  line->raw = reinterpret_cast<WCHAR*>(line + 1);
  line->key = line->raw + length + 1;
  line->value = line->key + keyLength + 1;
  memcpy(line->raw, text, length * sizeof(WCHAR));
  memcpy(line->key, text + keyBegin, keyLength * sizeof(WCHAR));
  memcpy(line->value, text + valueBegin, valueLength * sizeof(WCHAR));
  return line;
}

DWORD HashKey(LPCWSTR key) {
  DWORD h = 2166136261u;
  for (; *key; ++key) h = (h ^ DWORD(*key)) * 16777619u;
  return h;
}

// The slot of the key's first entry, or the empty slot where it would go.
SettingLine** IndexSlot(const SettingSection* section, LPCWSTR key) {
  DWORD mask = section->indexCapacity - 1;
  for (DWORD i = HashKey(key) & mask;; i = (i + 1) & mask) {
    SettingLine** slot = &section->index[i];
    if (!*slot || SameText((*slot)->key, key)) return slot;
  }
}

// Records an entry line as its key's first unless the key has one already.
bool IndexLine(SettingSection* section, SettingLine* line) {
  if (line->kind != kSettingLineEntry) return true;
  if ((section->indexCount + 1) * 2 > section->indexCapacity) {
    DWORD capacity = section->indexCapacity ? section->indexCapacity * 2 : 16;
    auto* slots = static_cast<SettingLine**>(GlobalAlloc(GPTR, SIZE_T(capacity) * sizeof(SettingLine*)));
    if (!slots) return false;
    SettingLine** old = section->index;
    DWORD oldCapacity = section->indexCapacity;
    section->index = slots;
    section->indexCapacity = capacity;
    for (DWORD i = 0; i < oldCapacity; ++i)
      if (old[i]) *IndexSlot(section, old[i]->key) = old[i];
    if (old) GlobalFree(old);
  }
  SettingLine** slot = IndexSlot(section, line->key);
  if (!*slot) {
    *slot = line;
    ++section->indexCount;
  }
  return true;
}

void AppendLine(SettingSection* section, SettingLine* line) {
  line->prev = section->last;
  if (section->last)
    section->last->next = line;
  else
    section->first = line;
  section->last = line;
}

bool AddLine(SettingFile* doc, SettingSection** current, LPCWSTR text, DWORD length) {
  DWORD nameBegin, nameLength;
  if (HeaderName(text, length, &nameBegin, &nameLength)) {
    *current = NewSection(doc, text + nameBegin, nameLength);
    return *current != nullptr;
  }
  if (!*current) {
    *current = NewSection(doc, u"", 0);
    if (!*current) return false;
  }
  SettingLine* line = NewLine(text, length);
  if (!line) return false;
  if (!IndexLine(*current, line)) {
    GlobalFree(line);
    return false;
  }
  AppendLine(*current, line);
  return true;
}

SettingSection* FindSection(const SettingFile* doc, LPCWSTR name) {
  for (SettingSection* s = doc->first; s; s = s->next)
    if (SameText(s->name, name)) return s;
  return nullptr;
}

SettingLine* FindEntry(const SettingSection* section, LPCWSTR key) {
  return section->indexCapacity ? *IndexSlot(section, key) : nullptr;
}

const SettingLine* FindEntry(const SettingFile* doc, LPCWSTR section, LPCWSTR key) {
  const SettingSection* s = FindSection(doc, section);
  return s ? FindEntry(s, key) : nullptr;
}

bool Missing(LPCWSTR s) { return !s || !s[0]; }

// Walks the written layout; `emit` receives each piece of text.
template <typename Emit>
void Layout(const SettingFile* doc, Emit emit) {
  static const WCHAR kCrLf[] = u"\r\n";
  for (const SettingSection* s = doc->first; s; s = s->next) {
    int lastKind = -1;
    if (s->name[0]) {
      emit(u"[", 1);
      emit(s->name, Length(s->name));
      emit(u"]", 1);
      emit(kCrLf, 2);
    }
    for (const SettingLine* l = s->first; l; l = l->next) {
      emit(l->raw, l->rawLength);
      emit(kCrLf, 2);
      lastKind = l->kind;
    }
    if (s->next && lastKind == kSettingLineEntry) emit(kCrLf, 2);
  }
}

bool WriteAll(HANDLE file, const BYTE* bytes, DWORD size) {
  while (size > 0) {
    DWORD wrote = 0;
    if (!WriteFile(file, bytes, size, &wrote, nullptr)) return false;
    if (wrote == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes += wrote;
    size -= wrote;
  }
  return true;
}

// Whether `path` names a file the save may replace: a new one, or one that
// is a file. Renaming over a FIFO or a device would put a file in its place
// (a device node of the system, for an administrator).
bool MayReplace(LPCWSTR path) {
  HANDLE target = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  const DWORD type = GetFileType(target);
  CloseHandle(target);
  if (type == FILE_TYPE_DISK) return true;
  SetLastError(ERROR_BAD_FILE_TYPE);
  return false;
}

// Writes `bytes` to a new temporary file beside `path` and renames it over
// `path` once the whole text is on disk.
bool ReplaceFile(LPCWSTR path, const BYTE* bytes, DWORD size) {
  if (!MayReplace(path)) return false;
  WCHAR temp[MAX_PATH];
  HANDLE file = VlmCreateTempFileBesideW(path, u"vsf", temp);
  if (file == INVALID_HANDLE_VALUE) return false;
  static const BYTE kBom[3] = {0xEF, 0xBB, 0xBF};
  bool ok = WriteAll(file, kBom, 3) && WriteAll(file, bytes, size) && FlushFileBuffers(file);
  DWORD err = GetLastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    err = GetLastError();
  }
  if (ok && MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING)) return true;
  if (ok) err = GetLastError();
  DeleteFileW(temp);
  SetLastError(err);
  return false;
}

// Wide strtol over a value: leading white space and a sign, digits up to the
// first non-digit. The magnitude stops growing past the 32-bit range, so a
// longer number still reads as one beyond it.
int64_t ParseWideNumber(LPCWSTR s) {
  while (*s == u' ' || (*s >= u'\t' && *s <= u'\r')) ++s;
  bool negative = false;
  if (*s == u'+' || *s == u'-') negative = *s++ == u'-';
  constexpr int64_t kBeyond = int64_t(UINT32_MAX) + 1;
  int64_t value = 0;
  for (; *s >= u'0' && *s <= u'9'; ++s) {
    value = value * 10 + (*s - u'0');
    if (value > kBeyond) value = kBeyond;
  }
  return negative ? -value : value;
}

// Whether the value is a whole number and nothing else: blanks, a sign,
// digits, blanks. "12abc" is no number, though the reader above takes 12.
bool IsWholeNumber(LPCWSTR s) {
  auto blank = [](WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  while (blank(*s)) ++s;
  if (*s == u'+' || *s == u'-') ++s;
  if (*s < u'0' || *s > u'9') return false;
  while (*s >= u'0' && *s <= u'9') ++s;
  while (blank(*s)) ++s;
  return *s == 0;
}

// The same clamped to the 32-bit range.
LONG ParseInt(LPCWSTR s) {
  const int64_t value = ParseWideNumber(s);
  return LONG(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
}

// Tells a debugger that a value of the file was refused: the one place that
// names the key, so an installer can say which value kept a file out.
// `shown` is the value as the note gives it ("=123", or a text's length).
void NoteRefusedValue(LPCWSTR section, LPCWSTR key, LPCWSTR shown) {
  LPCWSTR parts[3] = {key, shown, section};
  WCHAR note[512];
  VlmSubstituteW(note, 512, u"The value %s%s of the section [%s] does not fit its field and was not read.\n", parts,
                 3);
  OutputDebugStringW(note);
}

}  // namespace

SettingFile* SettingFile_Create() {
  KeepLastError keep;
  auto* doc = static_cast<SettingFile*>(GlobalAlloc(GPTR, sizeof(SettingFile)));
  if (doc) keep.Restore();
  return doc;
}

SettingFile* SettingFile_ParseText(LPCWSTR text, DWORD length) {
  KeepLastError keep;
  if (!text || length == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD end = 0;
  while (end < length && text[end]) ++end;
  if (end == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SettingFile* doc = SettingFile_Create();
  if (!doc) return nullptr;
  SettingSection* current = nullptr;
  bool ok = setfile::ForEachLine(text, end, [&](LPCWSTR line, DWORD length) {
    return AddLine(doc, &current, line, length);
  });
  if (!ok) {
    DWORD err = GetLastError();
    SettingFile_Free(doc);
    SetLastError(err);
    return nullptr;
  }
  keep.Restore();
  return doc;
}

SettingFile* SettingFile_ParseBytes(LPCVOID text, DWORD bytes) {
  if (!text || (reinterpret_cast<uintptr_t>(text) & 1) == 0)
    return SettingFile_ParseText(static_cast<LPCWSTR>(text), bytes / 2);
  // Text at an odd address (a stored blob with an odd-sized entry before it)
  // is read from an aligned copy.
  KeepLastError keep;
  auto* copy = static_cast<WCHAR*>(GlobalAlloc(GMEM_FIXED, bytes / 2 ? bytes & ~1u : 2));
  if (!copy) return nullptr;
  memcpy(copy, text, bytes & ~1u);
  keep.Restore();
  SettingFile* doc = SettingFile_ParseText(copy, bytes / 2);
  DWORD err = GetLastError();
  GlobalFree(copy);
  SetLastError(err);
  return doc;
}

SettingFile* SettingFile_Load(LPCWSTR path) {
  KeepLastError keep;
  if (Missing(path)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD size = 0;
  BYTE* bytes = setfile::ReadWholeFile(path, &size);
  if (!bytes) return nullptr;
  const BYTE* body = bytes;
  if (size > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    body += 3;
    size -= 3;
  }
  // Every file the driver writes ends with a line end and holds no NUL. One
  // that does not was cut short or damaged: taken as it is, every section
  // after the damage would read as absent and wipe what it stands for.
  if (std::memchr(body, 0, size)) {
    GlobalFree(bytes);
    SetLastError(ERROR_FILE_CORRUPT);
    return nullptr;
  }
  if (size < 1 || body[size - 1] != '\n') {
    GlobalFree(bytes);
    SetLastError(ERROR_HANDLE_EOF);
    return nullptr;
  }
  SettingFile* doc = nullptr;
  auto* wide = static_cast<WCHAR*>(GlobalAlloc(GPTR, (SIZE_T(size) + 1) * sizeof(WCHAR)));
  if (wide) {
    SetLastError(NO_ERROR);
    int chars = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<LPCSTR>(body), int(size), wide, int(size) + 1);
    if (chars > 0)
      doc = SettingFile_ParseText(wide, DWORD(chars));
    else if (GetLastError() == NO_ERROR)
      SetLastError(ERROR_INVALID_DATA);
    DWORD err = GetLastError();
    GlobalFree(wide);
    SetLastError(err);
  }
  DWORD err = GetLastError();
  GlobalFree(bytes);
  if (!doc) {
    SetLastError(err);
    return nullptr;
  }
  keep.Restore();
  return doc;
}

LPWSTR SettingFile_ToText(const SettingFile* doc, DWORD* size) {
  KeepLastError keep;
  if (!doc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SIZE_T chars = 0;
  Layout(doc, [&](LPCWSTR, DWORD n) { chars += n; });
  if (chars > 0x7FFFFFFFu / sizeof(WCHAR)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // At least one character, so an empty document still gets a block to free.
  auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, (chars ? chars : 1) * sizeof(WCHAR)));
  if (!text) return nullptr;
  SIZE_T at = 0;
  Layout(doc, [&](LPCWSTR piece, DWORD n) {
    memcpy(text + at, piece, n * sizeof(WCHAR));
    at += n;
  });
  if (size) *size = DWORD(chars * sizeof(WCHAR));
  keep.Restore();
  return text;
}

BOOL SettingFile_Save(const SettingFile* doc, LPCWSTR path) {
  KeepLastError keep;
  if (!doc || Missing(path)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD textBytes = 0;
  LPWSTR text = SettingFile_ToText(doc, &textBytes);
  if (!text) return FALSE;
  int chars = int(textBytes / sizeof(WCHAR));
  BYTE* utf8 = nullptr;
  int bytes = 0;
  bool ok = true;
  if (chars > 0) {
    bytes = WideCharToMultiByte(CP_UTF8, 0, text, chars, nullptr, 0, nullptr, nullptr);
    utf8 = bytes > 0 ? static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(bytes))) : nullptr;
    ok = utf8 && WideCharToMultiByte(CP_UTF8, 0, text, chars, reinterpret_cast<LPSTR>(utf8), bytes, nullptr,
                                     nullptr) == bytes;
  }
  ok = ok && ReplaceFile(path, utf8, DWORD(bytes));
  DWORD err = GetLastError();
  if (utf8) GlobalFree(utf8);
  GlobalFree(text);
  if (!ok) {
    SetLastError(err);
    return FALSE;
  }
  keep.Restore();
  return TRUE;
}

namespace {

void FreeSection(SettingSection* s) {
  for (SettingLine* l = s->first; l;) {
    SettingLine* next = l->next;
    GlobalFree(l);
    l = next;
  }
  if (s->index) GlobalFree(s->index);
  GlobalFree(s);
}

}  // namespace

void SettingFile_Free(SettingFile* doc) {
  if (!doc) return;
  KeepLastError keep;
  for (SettingSection* s = doc->first; s;) {
    SettingSection* next = s->next;
    FreeSection(s);
    s = next;
  }
  GlobalFree(doc);
  keep.Restore();
}

BOOL SettingFile_DeleteSection(SettingFile* doc, LPCWSTR section) {
  if (!doc || !section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (SettingSection* s = doc->first; s;) {
    SettingSection* next = s->next;
    if (SameText(s->name, section)) {
      (s->prev ? s->prev->next : doc->first) = s->next;
      (s->next ? s->next->prev : doc->last) = s->prev;
      FreeSection(s);
    }
    s = next;
  }
  return TRUE;
}

BOOL SettingFile_GetValue(const SettingFile* doc, LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR buffer,
                          DWORD capacity) {
  KeepLastError keep;
  if (!doc || Missing(section) || Missing(key) || !buffer || capacity == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  memset(buffer, 0, SIZE_T(capacity) * sizeof(WCHAR));
  const SettingLine* line = FindEntry(doc, section, key);
  LPCWSTR source = line && line->value[0] ? line->value : def ? def : u"";
  DWORD n = Length(source);
  if (n > capacity - 1) n = capacity - 1;
  memcpy(buffer, source, n * sizeof(WCHAR));
  keep.Restore();
  return TRUE;
}

BOOL SettingFile_SetValue(SettingFile* doc, LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  KeepLastError keep;
  if (!doc || Missing(section) || Missing(key) || Missing(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD keyLength = Length(key), valueLength = Length(value);
  SIZE_T length = SIZE_T(keyLength) + 1 + valueLength;
  if (length > 0x3FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
  if (!text) return FALSE;
  memcpy(text, key, keyLength * sizeof(WCHAR));
  text[keyLength] = u'=';
  memcpy(text + keyLength + 1, value, valueLength * sizeof(WCHAR));
  SettingLine* line = NewLine(text, DWORD(length));
  DWORD err = GetLastError();
  GlobalFree(text);
  if (!line) {
    SetLastError(err);
    return FALSE;
  }
  SettingSection* s = FindSection(doc, section);
  if (!s) s = NewSection(doc, section, Length(section));
  if (!s) {
    err = GetLastError();
    GlobalFree(line);
    SetLastError(err);
    return FALSE;
  }
  if (SettingLine* old = FindEntry(s, key)) {
    *IndexSlot(s, key) = line;
    line->prev = old->prev;
    line->next = old->next;
    if (old->prev)
      old->prev->next = line;
    else
      s->first = line;
    if (old->next)
      old->next->prev = line;
    else
      s->last = line;
    GlobalFree(old);
  } else {
    if (!IndexLine(s, line)) {
      err = GetLastError();
      GlobalFree(line);
      SetLastError(err);
      return FALSE;
    }
    AppendLine(s, line);
  }
  keep.Restore();
  return TRUE;
}

BOOL SettingFile_HasValue(const SettingFile* doc, LPCWSTR section, LPCWSTR key) {
  KeepLastError keep;
  if (!doc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (Missing(section) || Missing(key)) return FALSE;
  const SettingLine* line = FindEntry(doc, section, key);
  return line && line->value[0];
}

BOOL SettingFile_WriteInt(SettingFile* doc, LPCWSTR section, LPCWSTR key, LONG value) {
  WCHAR text[16];
  VlmFormatW(text, 16, u"%d", value);
  return SettingFile_SetValue(doc, section, key, text);
}

BOOL SettingFile_ReadInt(const SettingFile* doc, LPCWSTR section, LPCWSTR key, LONG* out) {
  KeepLastError keep;
  WCHAR text[64];
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!SettingFile_GetValue(doc, section, key, u"0", text, 64)) return FALSE;
  *out = ParseInt(text);
  keep.Restore();
  return TRUE;
}

BOOL SettingFile_WriteString(SettingFile* doc, LPCWSTR section, LPCWSTR key, LPCWSTR text) {
  KeepLastError keep;
  if (!text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD n = Length(text);
  // Every character at most doubles, plus the two quotes and the terminator.
  auto* quoted = static_cast<WCHAR*>(GlobalAlloc(GPTR, (SIZE_T(n) * 2 + 3) * sizeof(WCHAR)));
  if (!quoted) return FALSE;
  DWORD at = 0;
  quoted[at++] = u'"';
  for (DWORD i = 0; i < n; ++i) {
    WCHAR c = text[i];
    WCHAR escape = c == u'\n' ? u'n' : c == u'\r' ? u'r' : (c == u'"' || c == u'\'' || c == u'\\') ? c : 0;
    if (escape) {
      quoted[at++] = u'\\';
      quoted[at++] = escape;
    } else {
      quoted[at++] = c;
    }
  }
  quoted[at++] = u'"';
  BOOL ok = SettingFile_SetValue(doc, section, key, quoted);
  DWORD err = GetLastError();
  GlobalFree(quoted);
  if (!ok) {
    SetLastError(err);
    return FALSE;
  }
  keep.Restore();
  return TRUE;
}

BOOL SettingFile_ReadString(const SettingFile* doc, LPCWSTR section, LPCWSTR key, LPWSTR buffer, DWORD capacity) {
  KeepLastError keep;
  if (!buffer || capacity == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR value[1024];
  if (!SettingFile_GetValue(doc, section, key, u"", value, 1024)) return FALSE;
  DWORD n = Length(value);
  if (n == 0) {
    keep.Restore();
    return TRUE;
  }
  LPCWSTR src = value;
  if (src[0] == u'"') {
    ++src;
    --n;
    if (n >= 1 && src[n - 1] == u'"') --n;
  }
  memset(buffer, 0, SIZE_T(capacity) * sizeof(WCHAR));
  DWORD written = 0;
  for (DWORD i = 0; i < n && written < capacity - 1; ++i) {
    WCHAR c = src[i];
    if (c != u'\\') {
      buffer[written++] = c;
      continue;
    }
    if (i + 1 >= n) break;
    WCHAR e = src[++i];
    WCHAR out = e == u'n' ? u'\n' : e == u'r' ? u'\r' : (e == u'"' || e == u'\'' || e == u'\\') ? e : 0;
    if (out) buffer[written++] = out;
  }
  buffer[capacity - 1] = 0;
  keep.Restore();
  return TRUE;
}

BOOL SettingFile_WriteAnsiString(SettingFile* doc, LPCWSTR section, LPCWSTR key, LPCSTR text) {
  KeepLastError keep;
  if (!text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (chars <= 0) return FALSE;
  auto* wide = static_cast<WCHAR*>(GlobalAlloc(GPTR, SIZE_T(chars) * sizeof(WCHAR)));
  if (!wide) return FALSE;
  BOOL ok = MultiByteToWideChar(CP_ACP, 0, text, -1, wide, chars) > 0 &&
            SettingFile_WriteString(doc, section, key, wide);
  DWORD err = GetLastError();
  GlobalFree(wide);
  if (!ok) {
    SetLastError(err);
    return FALSE;
  }
  keep.Restore();
  return TRUE;
}

BOOL SettingFile_ReadAnsiString(const SettingFile* doc, LPCWSTR section, LPCWSTR key, LPSTR buffer, DWORD capacity) {
  KeepLastError keep;
  if (!buffer || capacity == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR wide[1024] = {};
  if (!SettingFile_ReadString(doc, section, key, wide, 1024)) return FALSE;
  // Converted into a work buffer first, so a text that does not fit leaves
  // the caller's buffer as it was.
  char narrow[1024 * 4];
  int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, int(sizeof narrow), nullptr, nullptr);
  if (bytes <= 0) return FALSE;
  if (DWORD(bytes) > capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(buffer, narrow, SIZE_T(bytes));
  keep.Restore();
  return TRUE;
}

namespace setfile {

// Reads a whole file into a zeroed block one byte longer than the file.
BYTE* ReadWholeFile(LPCWSTR path, DWORD* size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  // A FIFO would be read until its writer stops, a device for ever.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    SetLastError(ERROR_BAD_FILE_TYPE);
    return nullptr;
  }
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    CloseHandle(file);
    return nullptr;
  }
  if (high != 0 || low > kMaxTextFileBytes) {
    CloseHandle(file);
    SetLastError(ERROR_FILE_TOO_LARGE);
    return nullptr;
  }
  auto* bytes = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(low) + 1));
  if (!bytes) {
    CloseHandle(file);
    return nullptr;
  }
  DWORD total = 0;
  while (total < low) {
    DWORD got = 0;
    if (!ReadFile(file, bytes + total, low - total, &got, nullptr)) {
      DWORD err = GetLastError();
      GlobalFree(bytes);
      CloseHandle(file);
      SetLastError(err);
      return nullptr;
    }
    if (got == 0) break;
    total += got;
  }
  CloseHandle(file);
  *size = total;
  return bytes;
}

}  // namespace setfile

BOOL SettingFile_ReadFieldInt(const SettingFile* doc, LPCWSTR section, LPCWSTR key, DWORD bytes, BOOL isSigned,
                              LONG* out) {
  KeepLastError keep;
  WCHAR text[64];
  if (!out || (bytes != 1 && bytes != 2 && bytes != 4)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!SettingFile_GetValue(doc, section, key, u"0", text, 64)) return FALSE;
  if (!IsWholeNumber(text)) {
    // The text as the file gives it when it is short, plain ASCII.
    WCHAR shown[24] = {u'='};
    size_t n = 1;
    bool plain = true;
    for (LPCWSTR c = text; *c && plain; ++c) {
      plain = *c >= 0x20 && *c < 0x7F && n < 23;
      if (plain) shown[n++] = *c;
    }
    NoteRefusedValue(section, key, plain ? shown : u" (not a whole number)");
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  const int64_t value = ParseWideNumber(text);
  // A four-byte unsigned field is written as its signed form; its unsigned
  // decimal reads the same.
  const int64_t span = int64_t(1) << (8 * bytes);
  const int64_t low = isSigned || bytes == 4 ? -span / 2 : 0;
  const int64_t high = isSigned ? span / 2 - 1 : span - 1;
  if (value < low || value > high) {
    // The number as the file writes it, its sign and digits only: the rest
    // of the text may hold anything.
    WCHAR shown[24] = {u'='};
    LPCWSTR c = text;
    while (*c == u' ' || (*c >= u'\t' && *c <= u'\r')) ++c;
    size_t n = 1;
    if (*c == u'+' || *c == u'-') shown[n++] = *c++;
    while (*c >= u'0' && *c <= u'9' && n < 23) shown[n++] = *c++;
    NoteRefusedValue(section, key, shown);
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  *out = LONG(uint32_t(value));
  keep.Restore();
  return TRUE;
}

BOOL SettingFile_ReadFieldString(const SettingFile* doc, LPCWSTR section, LPCWSTR key, LPWSTR buffer,
                                 DWORD capacity) {
  KeepLastError keep;
  if (!buffer || capacity == 0 || capacity > 1024) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A line's value holds at most 1,023 characters, so the whole text fits
  // here and its length can be told.
  WCHAR whole[1024] = {};
  if (!SettingFile_ReadString(doc, section, key, whole, 1024)) return FALSE;
  if (Length(whole) >= capacity) {
    WCHAR shown[48];
    VlmFormatW(shown, 48, u" (longer than %u characters)", capacity - 1);
    NoteRefusedValue(section, key, shown);
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  memcpy(buffer, whole, SIZE_T(capacity) * sizeof(WCHAR));
  keep.Restore();
  return TRUE;
}

BOOL SettingFile_ReadFieldAnsiString(const SettingFile* doc, LPCWSTR section, LPCWSTR key, LPSTR buffer,
                                     DWORD capacity) {
  if (SettingFile_ReadAnsiString(doc, section, key, buffer, capacity)) return TRUE;
  if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    NoteRefusedValue(section, key, u"");
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  }
  return FALSE;
}
