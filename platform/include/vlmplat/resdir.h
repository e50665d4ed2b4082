// The compiled resource directory of a module: one block of bytes that the
// resource compiler (tools/vrc) writes and the module exports under
// VLM_RESOURCE_DIRECTORY_NAME. It stands where a Windows module keeps its
// resource section. FindResourceW, LoadStringW, LoadImageW, EngFindResource
// and their kin read it; a module may also (or instead) export the simpler
// VLM_RESOURCE table of gdi.h.
//
// Layout (little-endian, every offset counted from the start of the block):
//
//   VLM_RESDIR_HEADER   magic, total size, entry count, offset of the entries
//   VLM_RESDIR_ENTRY[]  sorted by type, then name, then language
//   names               a counted UTF-16 string (WORD length, then the units)
//                       for each named type or name
//   data                each resource's bytes, starting on an 8-byte boundary
//
// A type or name is an ordinal (1..0xFFFF) or, with VLM_RESDIR_NAMED set, the
// offset of its counted string; names are kept upper-case, as Windows' compiler
// keeps them, and compare without regard to case.
#pragma once

#include "wintypes.h"

#define VLM_RESOURCE_DIRECTORY_NAME "VlmResourceDirectory"
#define VLM_RESDIR_MAGIC 0x44535256u  // "VRSD"
#define VLM_RESDIR_NAMED 0x80000000u

#pragma pack(push, 1)
struct VLM_RESDIR_HEADER {
  DWORD magic;         // VLM_RESDIR_MAGIC
  DWORD totalSize;     // bytes of the whole block
  DWORD entryCount;
  DWORD entryOffset;   // sizeof(VLM_RESDIR_HEADER) as written
};
struct VLM_RESDIR_ENTRY {
  DWORD type;          // ordinal, or VLM_RESDIR_NAMED | offset of the counted name
  DWORD name;          // likewise
  WORD language;
  WORD reserved;       // 0
  DWORD dataOffset;
  DWORD dataSize;
};
#pragma pack(pop)
static_assert(sizeof(VLM_RESDIR_HEADER) == 16, "VLM_RESDIR_HEADER is 16 bytes");
static_assert(sizeof(VLM_RESDIR_ENTRY) == 20, "VLM_RESDIR_ENTRY is 20 bytes");
