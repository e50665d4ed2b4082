// The cipher key set: the DES and AES key tables, the two reorderings of
// stored key bytes and the default key text. They are configuration, read from
// the key file VLMDRVXK.DAT in the driver folder (format: models/keys/README.md);
// nothing of them is built into the code.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

#define CIPHER_KEY_FILE_NAME u"VLMDRVXK.DAT"

// One row of the DES key table: {key id; sub-id; 8-byte key}, 16 bytes.
struct DesKeyRow {
  INT keyId;
  INT subId;
  BYTE key[8];
};
static_assert(sizeof(DesKeyRow) == 16);

// One row of the AES key-material table: {key id; sub-id; 20 bytes}, 28 bytes.
struct AesKeyRow {
  INT keyId;
  INT subId;
  BYTE material[20];
};
static_assert(sizeof(AesKeyRow) == 28);

#define CIPHER_DES_ROWS_MAX 21   // keyed rows plus the end row
#define CIPHER_AES_ROWS_MAX 112  // keyed rows plus the end row
#define CIPHER_END_ROW_ID (-1)
#define CIPHER_KEY_TEXT_LENGTH 20

struct CipherKeys {
  // Keyed rows in file order, then the end row (key id -1) with the default
  // key; desRows/aesRows count the end row.
  DesKeyRow des[CIPHER_DES_ROWS_MAX];
  INT desRows;
  AesKeyRow aes[CIPHER_AES_ROWS_MAX];
  INT aesRows;
  // Working byte i of a prepared key is stored byte order[i].
  BYTE desOrder[8];
  BYTE aesOrder[20];
  // The key material used when a printer has no key text of its own:
  // 20 decimal digits, NUL-terminated.
  CHAR defaultKeyText[CIPHER_KEY_TEXT_LENGTH + 1];
};

enum CipherKeyResult {
  CIPHER_KEYS_OK = 0,
  CIPHER_KEYS_NO_FILE,        // the key file cannot be opened or read
  CIPHER_KEYS_TOO_LARGE,      // the file is larger than any key file can be
  CIPHER_KEYS_BAD_HEADER,     // the first statement is not "VLMDRVXK 1"
  CIPHER_KEYS_BAD_STATEMENT,  // unknown keyword, wrong field count, stray characters
  CIPHER_KEYS_BAD_NUMBER,     // a key id, sub-id or position out of range or not a number
  CIPHER_KEYS_BAD_HEX,        // key bytes that are not exactly the right count of hex digits
  CIPHER_KEYS_BAD_ORDER,      // a reordering that is not a permutation
  CIPHER_KEYS_BAD_KEY_TEXT,   // the default key text is not 20 decimal digits
  CIPHER_KEYS_DUPLICATE,      // a once-only statement given twice
  CIPHER_KEYS_TOO_MANY_ROWS,  // more keyed rows than the table holds
  CIPHER_KEYS_MISSING,        // a required statement is absent
  CIPHER_KEYS_NO_MODULE,      // the folder of the calling library is unknown
};

// Why loading failed, for messages; names no key value.
const char* CipherKeys_ResultText(CipherKeyResult result);

// Parses the text of a key file. On success fills `keys`; on failure clears
// it and, when `errorLine` is given, sets it to the 1-based line at fault
// (0 when the fault is not one line's).
CipherKeyResult CipherKeys_Parse(const char* text, size_t size, CipherKeys* keys, int* errorLine);

// Reads VLMDRVXK.DAT from a folder (a Windows path, with or without a
// trailing separator).
CipherKeyResult CipherKeys_LoadFolder(LPCWSTR folder, CipherKeys* keys, int* errorLine);

// Reads VLMDRVXK.DAT from the folder of the driver library that this code is
// linked into.
CipherKeyResult CipherKeys_LoadForModule(CipherKeys* keys, int* errorLine);

// Clears a key set that is no longer needed.
void CipherKeys_Clear(CipherKeys* keys);
