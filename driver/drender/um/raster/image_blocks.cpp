// The smallest form of each block of a delta-row image: see image_blocks.h.
//
// The choice is the one a full run of every encoder would make: delta-row
// when it is no longer than run length and the raw rows, run length when it
// is shorter than delta-row and no longer than the raw rows, else the raw
// rows; except that a block whose other forms cannot be more than 1/128
// shorter than its raw rows goes out raw at once.
#include "raster/image_blocks.h"

#include <cstring>

namespace {
// Below this share of the raw bytes a delta-row lower bound says delta-row
// will likely win, and it is encoded before run length so that run length
// can stop early.
constexpr DWORD64 kDeltaFirstShare = 2;
// A block goes out raw without running an encoder when the lower bounds of
// the other forms leave them at most 1/128 (0.8 %) shorter: noise-like rows,
// where packing would save a byte or two in a thousand at the cost of
// walking every run.
constexpr DWORD64 kRawSlack = 128;
}  // namespace

void SmallestBlocks::Add(const BYTE* row) {
  if (rows == maxRows) Flush();
  BYTE* at = raw + DWORD64(rows) * paddedRow;
  std::memcpy(at, row, paddedRow);
  const BYTE* before = rows ? at - paddedRow : haveSeed ? seed : nullptr;
  ++rows;
  if (!deltaAsRowsCome) {
    deltaBytes += 2 + XL_DeltaRowLowerBound(row, before, rawRow);
    return;
  }
  if (!deltaFits) return;
  BYTE* out = delta + deltaBytes;
  const DWORD room = static_cast<DWORD>(capacity - deltaBytes - 2);
  const INT n = before ? XL_CompressDeltaRow(row, before, out + 2, room, rawRow)
                       : XL_EncodeRowLiteral(row, out + 2, room, rawRow);
  // A row whose commands may not fit the two-byte length cannot go delta-row.
  if (n < 0 || XL_DeltaRowBound(rawRow) >= 65536) {
    deltaFits = FALSE;
    return;
  }
  out[0] = static_cast<BYTE>(n), out[1] = static_cast<BYTE>(n >> 8);
  deltaBytes += 2 + DWORD(n);
  // Every later row of the block adds at least its two length bytes to
  // delta-row and its padded row to the raw form, so once delta-row is longer
  // than the raw rows of the fullest block it stays longer.
  if (deltaBytes - 2 * DWORD64(rows) > DWORD64(maxRows) * (paddedRow - 2)) deltaFits = FALSE;
}

// The block's rows as delta-row, each with its two-byte length: the bytes,
// or 0 when they would be more than `budget`.
DWORD64 SmallestBlocks::EncodeDelta(DWORD64 budget) {
  DWORD64 used = 0;
  for (DWORD r = 0; r < rows; ++r) {
    if (budget - used < 2) return 0;
    const BYTE* row = raw + DWORD64(r) * paddedRow;
    const BYTE* before = r ? row - paddedRow : haveSeed ? seed : nullptr;
    const DWORD room = static_cast<DWORD>(budget - used - 2);
    const INT n = before ? XL_CompressDeltaRow(row, before, delta + used + 2, room, rawRow)
                         : XL_EncodeRowLiteral(row, delta + used + 2, room, rawRow);
    if (n < 0) return 0;
    delta[used] = static_cast<BYTE>(n), delta[used + 1] = static_cast<BYTE>(n >> 8);
    used += 2 + DWORD(n);
  }
  return used;
}

// The block's rows as run length, packed as one stream (a run may go on into
// the next row): the bytes, or 0 when they would be more than `limit`.
DWORD SmallestBlocks::PackUnder(DWORD64 limit, DWORD64 atLeast) {
  if (limit == 0 || atLeast > limit) return 0;
  return Gfx_PackBitsShortest(packed, static_cast<DWORD>(limit < capacity ? limit : capacity), raw,
                              rows * paddedRow);
}

void SmallestBlocks::Flush() {
  if (!rows) return;
  const DWORD64 rawBytes = DWORD64(rows) * paddedRow;
  // What delta-row takes at least (exactly, when its rows were encoded as
  // they came); none when the block cannot go delta-row.
  constexpr DWORD64 kNever = ~DWORD64{0};
  DWORD64 deltaAtLeast = kNever;
  if (deltaAsRowsCome ? deltaFits : XL_DeltaRowBound(rawRow) < 65536) deltaAtLeast = deltaBytes;
  // Run length's bound is only needed up to where it loses anyway.
  const DWORD64 packedAtLeast =
      Gfx_PackBitsLowerBound(raw, static_cast<DWORD>(rawBytes), deltaAtLeast < rawBytes ? deltaAtLeast : rawBytes);
  const DWORD64 otherAtLeast = packedAtLeast < deltaAtLeast ? packedAtLeast : deltaAtLeast;

  DWORD64 deltaUsed = 0;
  DWORD packedUsed = 0;
  if (rawBytes <= otherAtLeast + otherAtLeast / kRawSlack) {
    // Raw rows: no other form can be shorter by more than the slack.
  } else if (deltaAsRowsCome) {
    // Delta-row is exact: it wins unless run length is shorter.
    deltaUsed = deltaAtLeast <= rawBytes ? deltaAtLeast : 0;
    packedUsed = PackUnder(deltaUsed ? deltaUsed - 1 : rawBytes, packedAtLeast);
  } else if (deltaAtLeast != kNever && deltaAtLeast * kDeltaFirstShare <= rawBytes) {
    deltaUsed = EncodeDelta(rawBytes);
    packedUsed = PackUnder(deltaUsed ? deltaUsed - 1 : rawBytes, packedAtLeast);
  } else {
    packedUsed = PackUnder(rawBytes, packedAtLeast);
    // Delta-row wins a tie with run length.
    const DWORD64 budget = packedUsed ? packedUsed : rawBytes;
    if (deltaAtLeast <= budget) deltaUsed = EncodeDelta(budget);
  }
  if (packedUsed != 0 && (deltaUsed == 0 || packedUsed < deltaUsed)) {
    ok = send(sendContext, packed, start, rows, packedUsed, XL_COMPRESS_RLE) && ok;
  } else if (deltaUsed != 0) {
    ok = send(sendContext, delta, start, rows, static_cast<DWORD>(deltaUsed), XL_COMPRESS_DELTAROW) && ok;
    std::memcpy(seed, raw + rawBytes - paddedRow, rawRow);
    haveSeed = TRUE;
  } else {
    ok = send(sendContext, raw, start, rows, static_cast<DWORD>(rawBytes), XL_COMPRESS_NONE) && ok;
  }
  // The next block is encoded as its rows come when this one went delta-row.
  deltaAsRowsCome = deltaUsed != 0 && (packedUsed == 0 || packedUsed >= deltaUsed);
  start += rows;
  rows = 0;
  deltaBytes = 0;
  deltaFits = TRUE;
}
