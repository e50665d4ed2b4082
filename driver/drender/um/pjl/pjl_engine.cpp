// The template engine: unescaping a stored text, parsing placeholders and
// writing the expanded line.
#include "pjl_internal.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "cipher/secure.h"

namespace pjl {

// A null pointer equals nothing, not even another null.
bool EqualNoCase(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // At least one text has ended here, so they are equal only if both have: "AES" against "AES2"
  // compares NUL with '2' and fails.
  return *a == *b;
}

// Keeps at most capacity - 1 bytes and always ends with a NUL; a null text gives an empty one.
// Bytes behind the NUL keep their old content, so a buffer that held a secret must be wiped first.
void CopyCut(char* out, DWORD capacity, const char* text) {
  if (!out || capacity == 0) return;
  DWORD n = 0;
  if (text)
    while (n + 1 < capacity && text[n]) ++n;
  std::memcpy(out, text ? text : "", n);
  out[n] = 0;
}

void Format(char* out, DWORD capacity, const char* format, ...) {
  if (!out || capacity == 0) return;
  va_list args;
  va_start(args, format);
  vsnprintf(out, capacity, format, args);
  va_end(args);
}

// Reads blanks, one optional sign and then digits up to the first other character; null or no
// digits gives 0.
LONG ParseDecimal(const char* text) {
  if (!text) return 0;
  while (*text == ' ') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Unsigned arithmetic, so too many digits wrap around instead of being undefined signed
  // overflow.
  DWORD v = 0;
  while (*text >= '0' && *text <= '9') v = v * 10 + DWORD(*text++ - '0');
  return negative ? LONG(0u - v) : LONG(v);
}

namespace {

// Text behind the prefix is ignored, so a field can be tested in place without cutting it out at
// its comma or brace.
bool StartsNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (!*text || std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  return true;
}

// The -1 for a NUL matters to Unescape: its test of the second digit is never reached when the
// text ends at the first.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Unescapes the quoted string of a stored text into `out` (at most
// capacity - 1 bytes and a NUL). Returns the unescaped length; *closing is
// the position in `text` just behind the closing quote (or the end).
DWORD Unescape(const char* text, char* out, DWORD capacity, size_t* closing) {
  size_t i = 0;
  bool quoted = text[0] == '"';
  if (quoted) i = 1;
  DWORD n = 0;
  while (text[i]) {
    char c = text[i];
    if (quoted && c == '"') {
      ++i;
      break;
    }
    // A backslash that is the last character has nothing to escape and is kept as it is.
    if (c == '\\' && text[i + 1]) {
      char e = text[i + 1];
      i += 2;
      if (e == 'n') c = '\n';
      else if (e == 'r') c = '\r';
      else if (e == 'x' && HexDigit(text[i]) >= 0 && HexDigit(text[i + 1]) >= 0) {
        // "\x41" gives 4 * 16 + 1 = 65, "A". Without two hex digits the "x" itself is kept, as is
        // any other escaped character, so an escaped quote does not close the string.
        c = char(HexDigit(text[i]) * 16 + HexDigit(text[i + 1]));
        i += 2;
      } else c = e;
    } else {
      ++i;
    }
    // Once `out` is full the loop still runs on, so that *closing is right even for a text that
    // was cut.
    if (n + 1 < capacity) out[n++] = c;
  }
  out[n] = 0;
  *closing = i;
  return n;
}

}  // namespace
}  // namespace pjl

using namespace pjl;

// Takes apart a placeholder such as "%s{API(Key),16,UTF8,AES}": source and key, declared length,
// character set, cipher. The value is then written, enciphered, cleaned and cut, in that order.
int PJL_GetKeyValue(PjlJob* job, const char* text, char* value, DWORD capacity, DWORD* valueLength, int* cipher) {
  if (valueLength) *valueLength = 0;
  if (cipher) *cipher = 0;
  if (!job || !text || !value || capacity == 0) return 0;
  value[0] = 0;
  const char* pct = std::strchr(text, '%');
  // Text without a placeholder in front of it is no error: the value is empty and the result 1.
  if (!pct || std::strncmp(pct, "%s{", 3) != 0) return 1;
  const char* body = pct + 3;
  BOOL api = StartsNoCase(body, "API");
  const char* open = std::strchr(body, '(');
  if (!open) return 0;
  const char* close = std::strchr(open + 1, ')');
  if (!close) return 0;
  size_t keyLength = size_t(close - open - 1);
  if (keyLength >= PJL_NAME_SIZE) return 0;
  char key[PJL_NAME_SIZE];
  std::memcpy(key, open + 1, keyLength);
  key[keyLength] = 0;
  const char* comma1 = std::strchr(close + 1, ',');
  if (!comma1) return 0;
  const char* comma2 = std::strchr(comma1 + 1, ',');
  if (!comma2) return 0;
  // Three characters at most, so a declared length cannot exceed 999.
  if (comma2 - comma1 - 1 > 3) return 0;
  char lengthText[4] = {};
  std::memcpy(lengthText, comma1 + 1, size_t(comma2 - comma1 - 1));
  LONG declared = ParseDecimal(lengthText);
  if (declared < 0) declared = 0;
  const char* comma3 = std::strchr(comma2 + 1, ',');
  if (!comma3) return 0;
  BOOL utf8 = StartsNoCase(comma2 + 1, "UTF8");
  if (!std::strchr(comma3 + 1, '}')) return 0;
  int cipherFlag = StartsNoCase(comma3 + 1, "DES") ? 1 : StartsNoCase(comma3 + 1, "AES") ? 2 : 0;
  if (cipher) *cipher = cipherFlag;
  DWORD limit = DWORD(declared) < capacity ? DWORD(declared) : capacity;

  KeyArgs args{job, api, utf8, cipherFlag, value, capacity, limit};
  bool outside = false;
  // A writer that fails may have left part of a value behind, so the whole buffer is wiped.
  if (!WriteKeyValue(key, args, &outside)) {
    SecureZero(value, capacity);
    return 0;
  }
  value[capacity - 1] = 0;
  DWORD length = DWORD(std::strlen(value));
  bool hex = false;
  if (cipherFlag) {
    DWORD result = PJL_EncryptValue(job, cipherFlag, reinterpret_cast<BYTE*>(value), limit);
    BYTE machine = job->desc ? job->desc->MachineEncryption : 0;
    if (machine == 1 || machine == 2) {
      // Cipher bytes as uppercase hexadecimal; a result of 0 is an empty value.
      static const char kHex[] = "0123456789ABCDEF";
      char* hexText = static_cast<char*>(calloc(PJL_VALUE_SIZE, 1));
      if (!hexText) {
        SecureZero(value, capacity);
        job->outOfMemory = TRUE;
        return 0;
      }
      // Two digits a byte and a NUL must fit: (1024 - 1) / 2 = 511 bytes, or 1,022 digits.
      if (result > (PJL_VALUE_SIZE - 1) / 2) result = (PJL_VALUE_SIZE - 1) / 2;
      if (result > capacity) result = capacity;
      for (DWORD i = 0; i < result; ++i) {
        hexText[2 * i] = kHex[BYTE(value[i]) >> 4];
        hexText[2 * i + 1] = kHex[BYTE(value[i]) & 15];
      }
      // The digits may be shorter than what the buffer held, and CopyCut clears nothing behind its
      // NUL.
      SecureZero(value, capacity);
      CopyCut(value, capacity, hexText);
      SecureZero(hexText, PJL_VALUE_SIZE);
      free(hexText);
      hex = true;
    }
    length = DWORD(strnlen(value, capacity - 1));
  }
  // Hex digits contain no control characters or quotes, so only values sent as text need the rule.
  // It can shorten the value, hence the new length.
  if (outside && !hex) {
    PJL_CleanOutsideValue(value, utf8);
    length = DWORD(strnlen(value, capacity - 1));
  }
  // The cut counts hex digits, not cipher bytes: 16 enciphered bytes need a declared length of at
  // least 32. A declared length of 0 always leaves the value empty.
  if (DWORD(declared) < capacity && length > DWORD(declared)) {
    std::memset(value + declared, 0, length - DWORD(declared));
    length = DWORD(declared);
  }
  if (valueLength) *valueLength = length;
  return 1;
}

// The line is gathered completely before anything is written, so an error in a later placeholder
// sends no part of it.
int PJL_ExpandTemplate(PjlJob* job, const char* text) {
  if (!text) return 0;
  if (!text[0]) return 1;
  if (!job) return 0;
  char* unescaped = static_cast<char*>(malloc(PJL_VALUE_SIZE));
  char* value = static_cast<char*>(malloc(PJL_VALUE_SIZE));
  char* line = static_cast<char*>(malloc(PJL_LINE_SIZE));
  int result = 0;
  auto finish = [&](int r) {
    // Values may hold deciphered passwords: nothing of them stays in memory.
    if (value) SecureZero(value, PJL_VALUE_SIZE);
    if (line) SecureZero(line, PJL_LINE_SIZE);
    free(unescaped);
    free(value);
    free(line);
    return r;
  };
  if (!unescaped || !value || !line) {
    job->outOfMemory = TRUE;
    return finish(0);
  }
  size_t closing = 0;
  DWORD u = Unescape(text, unescaped, PJL_VALUE_SIZE, &closing);
  // "/OMIT" is looked for behind the closing quote, where the option part
  // stands (never inside the quoted string).
  size_t storedLength = std::strlen(text);
  bool omit = false;
  // Only a text longer than its unescaped form plus two quotes can have an option part.
  if (storedLength > size_t(u) + 2) {
    // For "A\n"/OMIT, u + 2 is 4 but the closing quote ends at 5, because the escape takes two
    // stored characters.
    size_t from = closing > size_t(u) + 2 ? closing : size_t(u) + 2;
    const char* slash = std::strchr(text + from, '/');
    omit = slash && std::strncmp(slash, "/OMIT", 5) == 0;
  }
  DWORD used = 0;
  auto append = [&](const char* data, DWORD n) {
    // A piece that does not fit is refused whole. The line gets no NUL; it is written by its
    // length.
    if (n >= PJL_LINE_SIZE - used) return false;
    std::memcpy(line + used, data, n);
    used += n;
    return true;
  };
  const char* scan = unescaped;
  while (true) {
    const char* pct = std::strchr(scan, '%');
    if (!pct || std::strncmp(pct, "%s{", 3) != 0) {
      // Substitution stops at the first "%" that does not open a placeholder.
      if (!append(scan, DWORD(std::strlen(scan)))) return finish(0);
      break;
    }
    if (!append(scan, DWORD(pct - scan))) return finish(0);
    std::memset(value, 0, PJL_VALUE_SIZE);
    DWORD length = 0;
    int cipher = 0;
    int r = PJL_GetKeyValue(job, pct, value, PJL_VALUE_SIZE, &length, &cipher);
    if (r == 0) return finish(0);
    // One empty value drops the whole line, including text already gathered, and still counts as
    // success.
    if (omit && length == 0) return finish(r);
    if (!append(value, length)) return finish(0);
    const char* brace = std::strchr(pct, '}');
    if (!brace) return finish(0);
    // Scanning goes on in the template, not in the line, so a "%s{" inside a value is never
    // expanded.
    scan = brace + 1;
  }
  if (used > 0 && job->write) result = job->write(job->writeUser, line, used) ? 1 : 0;
  else result = 1;
  return finish(result);
}

// For an unknown name the index is that of the closing template, whose empty text writes nothing.
// The result of the expansion is dropped here; running out of memory still shows in the job's
// `outOfMemory`.
void PJL_WriteTemplate(PjlJob* job, const PjlCommandGroup* group, LPCSTR name) {
  if (!group || !group->templates) return;
  int i = PJL_FindTemplate(group->templates, name);
  if (const char* text = group->templates[i].text) PJL_ExpandTemplate(job, text);
}
