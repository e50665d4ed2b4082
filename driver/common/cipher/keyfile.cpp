// The key file: a short line-oriented text (format in models/keys/README.md).
// Everything in it is checked here, once; the ciphers trust a parsed key set.
#include "cipher/keys.h"

#include "cipher/secure.h"

#include <vlmplat/base.h>

#include <string>
#include <vector>

namespace {

// Far above any real key file (about 8 KB with comments); bounds the read.
const size_t kMaxFileSize = 64 * 1024;
// The longest statement, aes-order, has a keyword and 20 positions, 21 fields in all. ParseText
// refuses a line that has more than 24.
const int kMaxFields = 24;

// A view into the caller's text. It owns nothing, has no NUL at its end and is valid only while
// that text exists.
struct Field {
  const char* p;
  size_t n;
  // A mismatch with the word's NUL also ends the loop, so the word is not read past its end. The
  // final test refuses a field that is only the start of the word: "des" is not "des-order".
  bool Is(const char* word) const {
    size_t i = 0;
    for (; i < n; ++i)
      if (word[i] != p[i]) return false;
    return word[i] == 0;
  }
};

// Ten digits at most keep v below 10,000,000,000, so it cannot overflow before the comparison with
// max. Leading zeros count towards the ten, signs are refused, and *out is written only on
// success.
bool ParseUnsigned(const Field& f, unsigned long long max, unsigned long long* out) {
  if (f.n == 0 || f.n > 10) return false;
  unsigned long long v = 0;
  for (size_t i = 0; i < f.n; ++i) {
    if (f.p[i] < '0' || f.p[i] > '9') return false;
    v = v * 10 + unsigned(f.p[i] - '0');
  }
  if (v > max) return false;
  *out = v;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The field must have exactly two digits per byte, high digit first: "1F" gives 1 << 4 | 15 = 31.
// A bad digit can leave earlier bytes already written, so the output is usable only after true.
bool ParseHex(const Field& f, BYTE* out, size_t bytes) {
  if (f.n != 2 * bytes) return false;
  for (size_t i = 0; i < bytes; ++i) {
    int hi = HexValue(f.p[2 * i]), lo = HexValue(f.p[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = BYTE(hi << 4 | lo);
  }
  return true;
}

// Fields 1..count of the statement as a permutation of 0..count-1.
CipherKeyResult ParseOrder(const Field* fields, int fieldCount, BYTE* order, int count) {
  if (fieldCount != count + 1) return CIPHER_KEYS_BAD_STATEMENT;
  // Sized for the longer of the two orders, the 20 positions of aes-order.
  bool seen[20] = {};
  for (int i = 0; i < count; ++i) {
    unsigned long long v;
    if (!ParseUnsigned(fields[i + 1], count - 1, &v)) return CIPHER_KEYS_BAD_NUMBER;
    // No check for absent positions is needed: count values within 0..count-1 without a repeat
    // must name each position once.
    if (seen[v]) return CIPHER_KEYS_BAD_ORDER;
    seen[v] = true;
    order[i] = BYTE(v);
  }
  return CIPHER_KEYS_OK;
}

// Key ids run from 1 to 255, so a keyed row can have neither id 0 nor the end row's -1. The sub-id
// limit is the largest INT. Both outputs are written only after both numbers pass.
CipherKeyResult ParseIds(const Field* fields, INT* keyId, INT* subId) {
  unsigned long long id, sub;
  if (!ParseUnsigned(fields[1], 255, &id) || id < 1) return CIPHER_KEYS_BAD_NUMBER;
  if (!ParseUnsigned(fields[2], 0x7fffffff, &sub)) return CIPHER_KEYS_BAD_NUMBER;
  *keyId = INT(id);
  *subId = INT(sub);
  return CIPHER_KEYS_OK;
}

// The once-only statements accepted so far. ParseStatement uses the flags to refuse repeats,
// ParseText to find what is absent.
struct Seen {
  bool header = false, keyText = false, desOrder = false, aesOrder = false, desDefault = false,
       aesDefault = false;
};

// Handles one statement of at least one field. The default keys go to separate rows instead of the
// tables, because keyed rows may still follow them and the end row must come last.
CipherKeyResult ParseStatement(const Field* f, int n, CipherKeys* keys, Seen* seen, DesKeyRow* desDefault,
                               AesKeyRow* aesDefault) {
  // Until the header is accepted, any other statement is a header fault. A second header line
  // later matches no keyword and ends as a bad statement.
  if (!seen->header) {
    if (n == 2 && f[0].Is("VLMDRVXK") && f[1].Is("1")) {
      seen->header = true;
      return CIPHER_KEYS_OK;
    }
    return CIPHER_KEYS_BAD_HEADER;
  }
  if (f[0].Is("des")) {
    if (n != 4) return CIPHER_KEYS_BAD_STATEMENT;
    // One slot is kept for the end row: with 20 keyed rows stored, another is refused, and
    // ParseText can still append the default in slot 21.
    if (keys->desRows >= CIPHER_DES_ROWS_MAX - 1) return CIPHER_KEYS_TOO_MANY_ROWS;
    // The row is filled in place but counts only once desRows goes up, after every field has
    // passed.
    DesKeyRow& row = keys->des[keys->desRows];
    if (CipherKeyResult r = ParseIds(f, &row.keyId, &row.subId)) return r;
    if (!ParseHex(f[3], row.key, sizeof row.key)) return CIPHER_KEYS_BAD_HEX;
    ++keys->desRows;
    return CIPHER_KEYS_OK;
  }
  if (f[0].Is("aes")) {
    if (n != 4) return CIPHER_KEYS_BAD_STATEMENT;
    // As for DES, the last slot is reserved, which leaves 111 keyed rows.
    if (keys->aesRows >= CIPHER_AES_ROWS_MAX - 1) return CIPHER_KEYS_TOO_MANY_ROWS;
    AesKeyRow& row = keys->aes[keys->aesRows];
    if (CipherKeyResult r = ParseIds(f, &row.keyId, &row.subId)) return r;
    if (!ParseHex(f[3], row.material, sizeof row.material)) return CIPHER_KEYS_BAD_HEX;
    ++keys->aesRows;
    return CIPHER_KEYS_OK;
  }
  if (f[0].Is("des-default")) {
    if (n != 2) return CIPHER_KEYS_BAD_STATEMENT;
    if (seen->desDefault) return CIPHER_KEYS_DUPLICATE;
    if (!ParseHex(f[1], desDefault->key, sizeof desDefault->key)) return CIPHER_KEYS_BAD_HEX;
    seen->desDefault = true;
    return CIPHER_KEYS_OK;
  }
  if (f[0].Is("aes-default")) {
    if (n != 2) return CIPHER_KEYS_BAD_STATEMENT;
    if (seen->aesDefault) return CIPHER_KEYS_DUPLICATE;
    if (!ParseHex(f[1], aesDefault->material, sizeof aesDefault->material)) return CIPHER_KEYS_BAD_HEX;
    seen->aesDefault = true;
    return CIPHER_KEYS_OK;
  }
  if (f[0].Is("des-order")) {
    if (seen->desOrder) return CIPHER_KEYS_DUPLICATE;
    if (CipherKeyResult r = ParseOrder(f, n, keys->desOrder, 8)) return r;
    seen->desOrder = true;
    return CIPHER_KEYS_OK;
  }
  if (f[0].Is("aes-order")) {
    if (seen->aesOrder) return CIPHER_KEYS_DUPLICATE;
    if (CipherKeyResult r = ParseOrder(f, n, keys->aesOrder, 20)) return r;
    seen->aesOrder = true;
    return CIPHER_KEYS_OK;
  }
  if (f[0].Is("default-key-text")) {
    if (n != 2) return CIPHER_KEYS_BAD_STATEMENT;
    if (seen->keyText) return CIPHER_KEYS_DUPLICATE;
    if (f[1].n != CIPHER_KEY_TEXT_LENGTH) return CIPHER_KEYS_BAD_KEY_TEXT;
    for (size_t i = 0; i < f[1].n; ++i) {
      if (f[1].p[i] < '0' || f[1].p[i] > '9') return CIPHER_KEYS_BAD_KEY_TEXT;
      // The digits stay characters: "7" is stored as 0x37, not as the number 7.
      keys->defaultKeyText[i] = f[1].p[i];
    }
    keys->defaultKeyText[CIPHER_KEY_TEXT_LENGTH] = 0;
    seen->keyText = true;
    return CIPHER_KEYS_OK;
  }
  return CIPHER_KEYS_BAD_STATEMENT;
}

// Splits the text into lines and fields, stops at the first fault, then checks completeness and
// appends the end rows. The key set must arrive zeroed, because rows are added from its current
// counts; CipherKeys_Parse sees to that.
CipherKeyResult ParseText(const char* text, size_t size, CipherKeys* keys, int* errorLine) {
  if (size > kMaxFileSize) return CIPHER_KEYS_TOO_LARGE;
  Seen seen;
  DesKeyRow desDefault{CIPHER_END_ROW_ID, 0, {}};
  AesKeyRow aesDefault{CIPHER_END_ROW_ID, 0, {}};
  int line = 0;
  size_t pos = 0;
  CipherKeyResult result = CIPHER_KEYS_OK;
  while (pos < size && result == CIPHER_KEYS_OK) {
    // Blank and comment lines count too, so the number matches what a text editor shows.
    ++line;
    size_t end = pos;
    while (end < size && text[end] != '\n') ++end;
    size_t next = end < size ? end + 1 : end;
    // The start of the next line is already fixed, so dropping the CR of a CRLF ending affects
    // only this line. The test end > pos keeps an empty line from looking at the byte before it.
    if (end > pos && text[end - 1] == '\r') --end;
    Field fields[kMaxFields];
    int n = 0;
    for (size_t i = pos; i < end;) {
      char c = text[i];
      // A comment may follow a field without a space, and its bytes are not checked.
      if (c == '#') break;
      if (c == ' ' || c == '\t') {
        ++i;
        continue;
      }
      // The casts matter where char is signed: a byte such as 0xE9 would be negative there. A
      // field stops before such a byte, and the next pass refuses it here.
      if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e) {
        result = CIPHER_KEYS_BAD_STATEMENT;
        break;
      }
      size_t start = i;
      while (i < end && text[i] != ' ' && text[i] != '\t' && text[i] != '#' &&
             static_cast<unsigned char>(text[i]) >= 0x21 && static_cast<unsigned char>(text[i]) <= 0x7e)
        ++i;
      if (n == kMaxFields) {
        result = CIPHER_KEYS_BAD_STATEMENT;
        break;
      }
      fields[n++] = Field{text + start, i - start};
    }
    if (result == CIPHER_KEYS_OK && n > 0) result = ParseStatement(fields, n, keys, &seen, &desDefault, &aesDefault);
    pos = next;
  }
  if (result != CIPHER_KEYS_OK) {
    if (errorLine) *errorLine = line;
    SecureZero(&desDefault, sizeof desDefault);
    SecureZero(&aesDefault, sizeof aesDefault);
    return result;
  }
  // The faults below belong to no single line. An empty text ends here as a missing header.
  if (errorLine) *errorLine = 0;
  if (!seen.header) return CIPHER_KEYS_BAD_HEADER;
  if (!seen.keyText || !seen.desOrder || !seen.aesOrder || !seen.desDefault || !seen.aesDefault)
    return CIPHER_KEYS_MISSING;
  // Appended last, so that the keyed rows keep file order and the default closes the table.
  keys->des[keys->desRows++] = desDefault;
  keys->aes[keys->aesRows++] = aesDefault;
  SecureZero(&desDefault, sizeof desDefault);
  SecureZero(&aesDefault, sizeof aesDefault);
  return CIPHER_KEYS_OK;
}

}  // namespace

const char* CipherKeys_ResultText(CipherKeyResult result) {
  switch (result) {
    case CIPHER_KEYS_OK: return "the key file was read";
    case CIPHER_KEYS_NO_FILE: return "the key file cannot be opened or read";
    case CIPHER_KEYS_TOO_LARGE: return "the key file is too large";
    case CIPHER_KEYS_BAD_HEADER: return "the key file does not start with \"VLMDRVXK 1\"";
    case CIPHER_KEYS_BAD_STATEMENT: return "the key file has an unknown or malformed statement";
    case CIPHER_KEYS_BAD_NUMBER: return "the key file has a number out of range";
    case CIPHER_KEYS_BAD_HEX: return "the key file has key bytes of the wrong length or not in hexadecimal";
    case CIPHER_KEYS_BAD_ORDER: return "a byte order of the key file is not a permutation";
    case CIPHER_KEYS_BAD_KEY_TEXT: return "the default key text of the key file is not 20 decimal digits";
    case CIPHER_KEYS_DUPLICATE: return "the key file gives a once-only statement twice";
    case CIPHER_KEYS_TOO_MANY_ROWS: return "the key file has more key rows than a table holds";
    case CIPHER_KEYS_MISSING: return "the key file lacks a required statement";
    case CIPHER_KEYS_NO_MODULE: return "the folder of the driver library is unknown";
  }
  return "unknown key file result";
}

// Zeroing also gives the starting state for parsing, with both row counts at 0.
void CipherKeys_Clear(CipherKeys* keys) {
  if (keys) SecureZero(keys, sizeof *keys);
}

CipherKeyResult CipherKeys_Parse(const char* text, size_t size, CipherKeys* keys, int* errorLine) {
  if (errorLine) *errorLine = 0;
  if (!keys) return CIPHER_KEYS_MISSING;
  CipherKeys_Clear(keys);
  // A null text is parsed as an empty one, whatever size was passed.
  if (!text) size = 0;
  CipherKeyResult result = ParseText(text, size, keys, errorLine);
  if (result != CIPHER_KEYS_OK) CipherKeys_Clear(keys);
  return result;
}

CipherKeyResult CipherKeys_LoadFolder(LPCWSTR folder, CipherKeys* keys, int* errorLine) {
  if (errorLine) *errorLine = 0;
  if (keys) CipherKeys_Clear(keys);
  if (!folder || !keys) return CIPHER_KEYS_NO_FILE;
  std::u16string path(folder);
  // "C:\drv" and "C:\drv\" both lead to "C:\drv\VLMDRVXK.DAT". An empty folder leaves the bare
  // file name, which is looked up in the current directory.
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
  path += CIPHER_KEY_FILE_NAME;

  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return CIPHER_KEYS_NO_FILE;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  // INVALID_FILE_SIZE can also be the low half of a real size; only the last error tells the two
  // apart.
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    CloseHandle(file);
    return CIPHER_KEYS_NO_FILE;
  }
  if (high != 0 || size > kMaxFileSize) {
    CloseHandle(file);
    return CIPHER_KEYS_TOO_LARGE;
  }
  std::vector<char> text(size);
  DWORD total = 0;
  // One read may deliver less than was asked for. Zero bytes mean the file ended before its
  // reported size, and the short total then fails as CIPHER_KEYS_NO_FILE.
  while (total < size) {
    DWORD got = 0;
    if (!ReadFile(file, text.data() + total, size - total, &got, nullptr) || got == 0) break;
    total += got;
  }
  CloseHandle(file);
  CipherKeyResult result =
      total == size ? CipherKeys_Parse(text.data(), text.size(), keys, errorLine) : CIPHER_KEYS_NO_FILE;
  // The raw text holds the keys as hex digits, and freeing the vector would not erase them.
  SecureZero(text.data(), text.size());
  return result;
}

CipherKeyResult CipherKeys_LoadForModule(CipherKeys* keys, int* errorLine) {
  if (errorLine) *errorLine = 0;
  if (keys) CipherKeys_Clear(keys);
  if (!keys) return CIPHER_KEYS_NO_FILE;
  // The module that holds this code is the driver library that linked it in.
  HMODULE module = VlmModuleFromAddress(reinterpret_cast<const void*>(&CipherKeys_LoadForModule));
  if (!module) return CIPHER_KEYS_NO_MODULE;
  WCHAR path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  // A path that does not fit is cut off and reported with the full buffer size, so n == MAX_PATH
  // counts as failure.
  if (n == 0 || n >= MAX_PATH) return CIPHER_KEYS_NO_MODULE;
  // Keeps the path up to and including its last separator: for "C:\drv\a.dll" cut goes from 12 to
  // 7, leaving "C:\drv\".
  DWORD cut = n;
  while (cut > 0 && path[cut - 1] != u'\\' && path[cut - 1] != u'/') --cut;
  if (cut == 0) return CIPHER_KEYS_NO_MODULE;
  path[cut] = 0;
  return CipherKeys_LoadFolder(path, keys, errorLine);
}
