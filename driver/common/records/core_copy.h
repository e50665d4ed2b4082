// The copy of the rendering core's device record that the printer-interface
// library receives through private escape 0x10001: the byte image of
// kCoreCopySize bytes, read at fixed offsets (the core asserts each against
// its own declaration). Password texts and the interim-input record are
// blank in every copy.
#pragma once

#include <vlmplat/windows.h>

#include <cstring>

#include "records/devoption.h"
#include "records/fulldmode.h"

inline constexpr DWORD kCoreCopySize = 35856;

struct CoreCopyOffsets {
  static constexpr DWORD kJob = 8;                 // the job FullDMode
  static constexpr DWORD kJobOemDev = 232;         // its OEMDEV
  static constexpr DWORD kJobDevOption = 8044;     // its DevOption
  static constexpr DWORD kJobId = 14936;           // u32 spooler job id
  static constexpr DWORD kPageWidth = 15044;       // u32 device pixels
  static constexpr DWORD kPageHeight = 15048;
  static constexpr DWORD kPagesSinceEnable = 16480;
  static constexpr DWORD kCellCounter = 27724;     // u16 page counter of the current sheet
  static constexpr DWORD kStoredPages = 27940;
  static constexpr DWORD kSheetSideCounter = 27960;
  static constexpr DWORD kLastJobId = 27996;
  static constexpr DWORD kJobIdentifier = 28054;   // char[27], the document's job identifier
};

// Typed reads of a copy (the buffer holds kCoreCopySize bytes).
class CoreCopy {
 public:
  explicit CoreCopy(const BYTE* bytes) : b_(bytes) {}
  const OEMDEV& Oem() const { return *reinterpret_cast<const OEMDEV*>(b_ + CoreCopyOffsets::kJobOemDev); }
  const DevOption& Option() const { return *reinterpret_cast<const DevOption*>(b_ + CoreCopyOffsets::kJobDevOption); }
  DWORD U32(DWORD offset) const {
    DWORD v;
    std::memcpy(&v, b_ + offset, 4);
    return v;
  }
  WORD U16(DWORD offset) const {
    WORD v;
    std::memcpy(&v, b_ + offset, 2);
    return v;
  }

 private:
  const BYTE* b_;
};
