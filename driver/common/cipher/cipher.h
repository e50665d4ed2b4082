// The password ciphers: DES in 8-byte blocks (electronic codebook) and AES-256
// in CBC mode with key and initialisation vector derived by SHA-256 from 20
// bytes of key material. Keys are chosen from the key set of the key file by
// key id and sub-id (keys.h).
//
// Every operation works in place on the caller's buffer and keeps its state
// (key schedule, expanded key, digests) on its own stack, clearing it before
// it returns: two threads may encipher at once. An operation that cannot do
// its work (missing key set, null buffer, buffer too small) returns FALSE,
// reports an out length of 0 and leaves the buffer as it was, unless noted.
#pragma once

#include "cipher/keys.h"
#include "cipher/sha256.h"

// DES pad modes.
#define DES_PAD_NONE 0   // whole blocks only; a tail shorter than a block stays as it is
#define DES_PAD_COUNT 1  // 1-8 bytes each holding the pad count close the last block

// Key selection: the first row with the key id; with sub-id 0 that row, else
// the first of the consecutive rows of that key id with the sub-id; otherwise
// the end row (the default key). Copies the stored key (before reordering).
BOOL DES_LookupKey(const CipherKeys* keys, INT keyId, INT subId, BYTE key[8]);
BOOL AES_LookupKeyMaterial(const CipherKeys* keys, INT keyId, INT subId, BYTE material[20]);

// Enciphers `length` bytes in place. With DES_PAD_COUNT the result is the next
// multiple of 8 above `length` (a whole block of 8s when already aligned), so
// `capacity` must reach it; with other modes `*outLength` = `length`.
BOOL DES_EncryptBuffer(const CipherKeys* keys, BYTE* buffer, DWORD length, DWORD capacity, INT padMode,
                       DWORD* outLength, INT keyId, INT subId);
// Deciphers the whole blocks of `length` in place. With DES_PAD_COUNT a NUL is
// written where the padding begins, so the plaintext reads as a text.
BOOL DES_DecryptBuffer(const CipherKeys* keys, BYTE* buffer, DWORD length, INT padMode, INT keyId, INT subId);

// Key material: with key id 0 the caller's 20 bytes as they are (no key set
// needed); otherwise the selected row's material in its working order.
//
// Enciphers in place. With padding the result is (length / 16 + 1) x 16 bytes,
// the pad bytes holding their count minus one (0-15), and `capacity` must
// reach it. Without padding `length` must be a multiple of 16 (else FALSE).
BOOL AES_EncryptString(const CipherKeys* keys, BYTE* buffer, DWORD length, DWORD capacity, BOOL noPadding,
                       const BYTE* material, DWORD* outLength, INT keyId, INT subId);
// Deciphers in place and removes the padding: with v the last plaintext byte,
// the plaintext is length - v - 1 bytes and the last v + 1 bytes are zeroed.
// Padding longer than the data zeroes the buffer and gives 0. A length that
// is not whole blocks zeroes the buffer and gives 0 (FALSE).
BOOL AES_DecryptString(const CipherKeys* keys, BYTE* buffer, DWORD length, const BYTE* material,
                       DWORD* outLength, INT keyId, INT subId);

// True when a key set has its two tables, each ended by its end row.
bool CipherKeys_IsValid(const CipherKeys* keys);

// ---- password encoders -----------------------------------------------------
// The forms the settings and the job header encipher passwords with. The
// forms without a key set read it from the key file of the driver library
// they are linked into, for this call only; without a readable key file they
// fail (0) and the text stays as it was.

// Pads a NUL-terminated text shorter than 64 bytes with "+" to 64 bytes,
// zero-fills up to 73 bytes (within the buffer) and enciphers 64 bytes with
// DES_PAD_COUNT: returns 72, or 0 when the buffer holds 71 bytes or less.
INT EncryptPasswordDES(const CipherKeys* keys, DWORD bufferSize, INT keyId, INT modelId, BYTE* text);
INT EncryptPasswordDES(DWORD bufferSize, INT keyId, INT modelId, BYTE* text);

// Enciphers a NUL-terminated text in place with AES and padding: returns
// (length / 16 + 1) x 16, or 0 when the buffer is smaller. The key material is
// the 20-character key text, or without one the default key text of the key
// set; a key id other than 0 selects the table's material instead.
INT EncryptPasswordAES(const CipherKeys* keys, const CHAR* keyText, BYTE* text, DWORD bufferSize, INT keyId,
                       INT modelId);
INT EncryptPasswordAES(const CHAR* keyText, BYTE* text, DWORD bufferSize, INT keyId, INT modelId);
