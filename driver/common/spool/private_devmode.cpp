/*
 * Stores a block as numbered printer data values followed by a commit value, and gives it back
 * only when that commit value matches the bytes read. The reader and the writer share
 * ChunkedLayout, ChunkName and CommitName, so a change in one of these moves both sides together
 * but leaves records already stored unreadable. The last function builds on both: it reads the
 * stored block, merges option bytes into it and writes the whole block again.
 */
#include "spool/private_devmode.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr DWORD kCommitVersion = 1;

#pragma pack(push, 1)
struct CommitRecord {
  DWORD size;
  DWORD version;
  uint64_t hash;
};
#pragma pack(pop)
static_assert(sizeof(CommitRecord) == 16);

// The result is kept in stored commit records, so a changed constant, or a swap of the XOR and the
// multiplication, makes existing records read as invalid.
uint64_t Fnv1a(const BYTE* p, DWORD n) {
  uint64_t h = 1469598103934665603ull;
  for (DWORD i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// Number 7 on "Private DevMode" gives "Private DevMode07". Only two digits are kept, so 101 would
// collide with 1; ChunkedLayout's limit of 99 prevents that.
std::u16string ChunkName(LPCWSTR base, DWORD number) {
  std::u16string name(base);
  name.push_back(static_cast<char16_t>(u'0' + number / 10 % 10));
  name.push_back(static_cast<char16_t>(u'0' + number % 10));
  return name;
}

std::u16string CommitName(LPCWSTR base) { return std::u16string(base) + u"Commit"; }

// False selects a single value for the whole block: kinds 2 and 3 (chunk size 1), unknown kinds,
// and blocks of more than 99 chunks. With 1,024-byte chunks, 2,500 bytes round up to 3.
bool ChunkedLayout(LONG kind, DWORD size, DWORD* chunk, DWORD* count) {
  LONG c = UdcGetPrinterDataChunkSize(kind);
  if (c <= 0 || c % 8 != 0) return false;
  *chunk = static_cast<DWORD>(c);
  *count = (size + *chunk - 1) / *chunk;
  return *count <= 99;  // two decimal digits
}

}  // namespace

LONG UdcGetPrinterDataChunkSize(LONG kind) {
  if (kind == 1) return 1024;
  if (kind == 2 || kind == 3) return 1;
  return -1;
}

BOOL ReadChunkedPrinterData(HANDLE printer, LPCWSTR baseName, LONG kind, void* out, DWORD size) {
  if (!printer || !baseName || !out) return FALSE;
  BYTE* bytes = static_cast<BYTE*>(out);
  DWORD chunk = 0, count = 0;
  DWORD total = 0;
  if (!ChunkedLayout(kind, size, &chunk, &count)) {
    std::u16string name(baseName);
    DWORD type = 0, got = 0;
    if (GetPrinterDataW(printer, name.data(), &type, bytes, size, &got) != ERROR_SUCCESS) return FALSE;
    total = got;
  } else {
    for (DWORD n = 1; n <= count; ++n) {
      const DWORD at = (n - 1) * chunk;
      // The last chunk may be short: for 2,500 bytes, chunk 3 starts at 2,048 and holds 452.
      const DWORD left = size - at < chunk ? size - at : chunk;
      std::u16string name = ChunkName(baseName, n);
      DWORD type = 0, got = 0;
      if (GetPrinterDataW(printer, name.data(), &type, bytes + at, left, &got) != ERROR_SUCCESS) return FALSE;
      total += got;
    }
  }
  // No value can deliver more than the room offered to it, so the sum reaches `size` only when
  // none was short.
  if (total != size) return FALSE;
  CommitRecord commit = {};
  std::u16string commitName = CommitName(baseName);
  DWORD type = 0, got = 0;
  if (GetPrinterDataW(printer, commitName.data(), &type, reinterpret_cast<LPBYTE>(&commit), sizeof commit, &got) !=
          ERROR_SUCCESS ||
      got != sizeof commit)
    return FALSE;
  return commit.size == size && commit.version == kCommitVersion && commit.hash == Fnv1a(bytes, size);
}

BOOL WriteChunkedPrinterData(HANDLE printer, LPCWSTR baseName, LONG kind, const void* data, DWORD size) {
  if (!printer || !baseName || !data) return FALSE;
  // A write that fails leaves its cause as the last error, as the spooler's
  // calls do (a full disk, the store busy).
  auto stored = [](DWORD rc) {
    if (rc != ERROR_SUCCESS) SetLastError(rc);
    return rc == ERROR_SUCCESS;
  };
  const BYTE* bytes = static_cast<const BYTE*>(data);
  std::u16string commitName = CommitName(baseName);
  // Without the commit value the old record no longer reads as valid, so a
  // write that stops part-way leaves a record that resets, never a mixed one.
  DWORD rc = DeletePrinterDataW(printer, commitName.data());
  // A missing commit value is normal on the first write or after one that stopped part-way.
  if (rc != ERROR_FILE_NOT_FOUND && !stored(rc)) return FALSE;
  DWORD chunk = 0, count = 0;
  if (!ChunkedLayout(kind, size, &chunk, &count)) {
    std::u16string name(baseName);
    if (!stored(SetPrinterDataW(printer, name.data(), REG_BINARY, const_cast<LPBYTE>(bytes), size))) return FALSE;
  } else {
    for (DWORD n = 1; n <= count; ++n) {
      const DWORD at = (n - 1) * chunk;
      const DWORD len = size - at < chunk ? size - at : chunk;
      std::u16string name = ChunkName(baseName, n);
      if (!stored(SetPrinterDataW(printer, name.data(), REG_BINARY, const_cast<LPBYTE>(bytes + at), len)))
        return FALSE;
    }
  }
  CommitRecord commit = {size, kCommitVersion, Fnv1a(bytes, size)};
  return stored(SetPrinterDataW(printer, commitName.data(), REG_BINARY, reinterpret_cast<LPBYTE>(&commit),
                                sizeof commit));
}

BOOL StoreDeviceAnswersInPrinterBlock(HANDLE printer, const DevDMode& asked, const DevOption& answered) {
  auto now = std::make_unique<DevDMode>();
  // A failed read may have filled part of the buffer, so the whole block is replaced by `asked`.
  if (!ReadChunkedPrinterData(printer, u"Private DevMode", 1, now.get(), sizeof(DevDMode))) *now = asked;
  const auto* from = reinterpret_cast<const BYTE*>(&asked.devOption);
  const auto* to = reinterpret_cast<const BYTE*>(&answered);
  auto* into = reinterpret_cast<BYTE*>(&now->devOption);
  // Merges byte by byte against the starting point: asked 1, answered 2, stored 5 gives 2, while
  // asked 1, answered 1, stored 5 keeps 5.
  for (size_t i = 0; i < sizeof(DevOption); ++i)
    if (to[i] != from[i]) into[i] = to[i];
  return WriteChunkedPrinterData(printer, u"Private DevMode", 1, now.get(), sizeof(DevDMode));
}
