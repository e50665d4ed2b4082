// The device-font resources of the font resource library as they are stored
// (little-endian, 32-bit layouts): the type 259 metrics record with its
// header, IFIMETRICS block, printer-name block and width table; the fields of
// the type 258 record that are read; and the type 260 glyph set.
#pragma once

#include <vlmplat/gdifont.h>

#include <cstddef>

#define DEVICE_FONT_COUNT 128
#define DEVICE_FONT_FAMILIES 32
#define RT_DEVICE_FONT_ALT 258
#define RT_DEVICE_FONT 259
#define RT_DEVICE_GLYPHSET 260

#pragma pack(push, 1)
// The first 60 bytes of a type 259 record; offsets are from the record's start.
struct DeviceFontResourceHeader {
  DWORD headerSize;     // 60
  DWORD reserved1;
  DWORD metricsOffset;  // the IFIMETRICS block
  DWORD nameOffset;     // the printer-name block
  DWORD reserved2;
  DWORD widthOffset;    // 0: fixed pitch, no width table
  DWORD reserved3;
  DWORD unused;         // not read
  BYTE notRead[28];
};
static_assert(sizeof(DeviceFontResourceHeader) == 60);
static_assert(offsetof(DeviceFontResourceHeader, nameOffset) == 12);
static_assert(offsetof(DeviceFontResourceHeader, widthOffset) == 20);

// The printer-name block: a tag (0, or DEVICE_FONT_SJIS_TAG), the name's length
// (16, 18 or 19), then the name. Readers take DEVICE_FONT_NAME_BYTES_READ bytes
// of it, so the stored name is padded with zeros to that length.
struct DeviceFontNameBlock {
  DWORD tag;
  WORD length;
  char name[20];
};
static_assert(sizeof(DeviceFontNameBlock) == 26);
static_assert(offsetof(DeviceFontNameBlock, name) == 6);
#define DEVICE_FONT_SJIS_TAG 0x16DF16DFu
#define DEVICE_FONT_NAME_BYTES_READ 20
#define DEVICE_FONT_PCL_NAME_LENGTH 16

// Type 258: the character set at byte 19, the offset of the ANSI name as an
// unaligned 32-bit value at byte 39.
#define DEVICE_FONT_ALT_CHARSET_AT 19
#define DEVICE_FONT_ALT_NAME_OFFSET_AT 39
#define DEVICE_FONT_ALT_NAME_AT 48

// Type 260: the glyph set as stored. Each run's handle pointer is meaningless
// on disk; readers rebuild a native FD_GLYPHSET run by run. The fields are
// those of Windows' FD_GLYPHSET and WCRUN, named as there (wcLow, cGlyphs,
// the handle pointer phg).
struct StoredGlyphSetHeader {
  DWORD cjThis;  // header and runs
  DWORD flAccel;
  DWORD cGlyphsSupported;
  DWORD cRuns;
};
struct StoredWcRun {
  WORD wcLow;
  WORD cGlyphs;
  DWORD phg;
};
static_assert(sizeof(StoredGlyphSetHeader) == 16);
static_assert(sizeof(StoredWcRun) == 8);
#pragma pack(pop)
