// The wire record's layout and the head search through the private bytes of
// a DEVMODE, including DEVMODEs of other drivers and heads near the end.
#include "records/find_oemdev.h"
#include "records/fulldmode.h"

#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <vector>

namespace {

TEST(FullDMode, SignatureBytesAtWireOffset) {
  std::vector<BYTE> bytes(kFullDModeSize, 0);
  reinterpret_cast<FullDMode*>(bytes.data())->signature = kDModeSignature;
  const BYTE expected[4] = {0x19, 0x61, 0x11, 0x28};
  // Comparing stored bytes instead of the member's value pins both the offset and the
  // little-endian order of the signature.
  EXPECT_EQ(std::memcmp(bytes.data() + 7888, expected, 4), 0);
}

// A DEVMODE of `extra` private bytes with a head written at `headAt` (or none).
std::vector<BYTE> DevModeWithHead(WORD dmSize, WORD extra, long headAt) {
  // The 0xEE filler cannot pass for a head, as its size field would read 0xEEEEEEEE. The 16 extra
  // bytes lie past the length that dmDriverExtra declares.
  std::vector<BYTE> bytes(dmSize + extra + 16, 0xEE);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  dm->dmSize = dmSize;
  dm->dmDriverExtra = extra;
  if (headAt >= 0) {
    BYTE* p = bytes.data() + dmSize + headAt;
    const DWORD size = kOemDevSize, version = kOemDevVersion;
    std::memcpy(p, &size, 4);
    std::memcpy(p + 4, kOemDevSignature, 4);
    std::memcpy(p + 8, &version, 4);
  }
  return bytes;
}

TEST(FindOEMDevPtr, FindsOnlyHeadsThatLeaveRoomForTheBlock) {
  // A head counts only if a whole 7664-byte block fits from there to the end of the private bytes.
  // With 7673 private bytes the last valid position is 7673 - 7664 = 9, so a head at 10 is
  // refused.
  struct Case {
    const char* name;
    WORD dmSize, extra;
    long headAt;
    long expectAt;  // -1: none
    // Compared only where no head is expected. 12345 means the call must leave the last error as
    // it was, which holds for fewer than 12 private bytes.
    DWORD expectError;
  } cases[] = {
      {"own record", 220, 7676, 0, 0, 0},
      {"other version, head after a prefix", 156, 7676 + 5, 5, 5, 0},
      {"head exactly at the last position that fits", 220, 7664 + 9, 9, 9, 0},
      {"head one byte too near the end", 220, 7664 + 9, 10, -1, ERROR_INVALID_DATA},
      {"head in a 12-byte private part", 220, 12, 0, -1, ERROR_INVALID_DATA},
      {"no head", 220, 7676, -1, -1, ERROR_INVALID_DATA},
      {"fewer than 12 private bytes", 220, 11, -1, -1, 12345},
      {"no private bytes", 220, 0, -1, -1, 12345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = DevModeWithHead(c.dmSize, c.extra, c.headAt);
    SetLastError(12345);
    const OEMDEV* found = FindOEMDevPtr(reinterpret_cast<const DEVMODEW*>(bytes.data()));
    if (c.expectAt < 0) {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(GetLastError(), c.expectError);
    } else {
      // The result points into the caller's buffer, possibly at an odd address, as with the head
      // at 5.
      EXPECT_EQ(reinterpret_cast<const BYTE*>(found), bytes.data() + c.dmSize + c.expectAt);
    }
  }
  SetLastError(0);
  EXPECT_EQ(FindOEMDevPtr(static_cast<const DEVMODEW*>(nullptr)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
