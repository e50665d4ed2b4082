// The rows of a delta-row image, gathered one ReadImage block at a time and
// sent in the smallest form the block has: delta-row, run length or
// uncompressed (or uncompressed when no other form can be more than 1/128
// shorter). Delta-row is where the job asks for it to fit; the other two
// forms are the ones a row that does not fit falls back to, so every block is
// free to take whichever is shortest, and none is ever longer than its
// uncompressed rows. The printer's seed is the last row it decoded as
// delta-row, so a block that goes another way leaves the seed where it was.
//
// A block's rows are kept until it is full. Each encoder is told the length
// at which its form loses and stops there, and one whose cheap lower bound
// already loses is not run at all. The image path and its benchmark both run this code, so what the
// benchmark times is what a job runs.
#pragma once

#include <vlmplat/windows.h>

#include "raster/raster.h"

// Receives each finished block: the data of one ReadImage, its first row, its
// row count, its byte count and its CompressMode. FALSE marks the image failed.
using XL_SendBlock = BOOL (*)(void* context, const BYTE* data, DWORD startLine, DWORD rows, DWORD bytes, BYTE mode);

// Bytes of each of the delta and packed buffers for blocks of `maxRows` rows.
constexpr DWORD64 XL_SmallestBlockCapacity(DWORD rawRow, DWORD paddedRow, DWORD maxRows) {
  const DWORD64 rle = Gfx_RLEBound(paddedRow), delta = XL_DeltaRowBound(rawRow);
  return (2 + (rle > delta ? rle : delta)) * maxRows;
}

struct SmallestBlocks {
  XL_SendBlock send;
  void* sendContext;
  DWORD rawRow;     // bytes of a row's pixels
  DWORD paddedRow;  // the row as sent, padded to four bytes
  DWORD maxRows;    // rows per block
  BYTE* raw;        // the block's rows, padded (maxRows x paddedRow)
  BYTE* delta;      // each row's length and commands against the row before
  BYTE* packed;     // the block's rows, run length
  BYTE* seed;       // the last row sent as delta-row (rawRow bytes)
  DWORD64 capacity; // of delta and packed: XL_SmallestBlockCapacity

  DWORD rows = 0, start = 0;
  BOOL haveSeed = FALSE, ok = TRUE;
  // Rows are encoded delta-row as they come while the blocks go that way;
  // otherwise only a lower bound is added up, and a block is encoded when
  // it is full and the bound leaves delta-row a chance.
  BOOL deltaAsRowsCome = TRUE;
  BOOL deltaFits = TRUE;  // as rows come: the block's rows so far are encoded
  DWORD64 deltaBytes = 0; // as rows come: their bytes; else their lower bound

  // Takes the next row (paddedRow bytes); sends the block first when it is full.
  void Add(const BYTE* row);
  // Sends the rows taken since the last block.
  void Flush();

 private:
  DWORD64 EncodeDelta(DWORD64 budget);
  DWORD PackUnder(DWORD64 limit, DWORD64 atLeast);
};
