// The blocks of a delta-row image: every block goes out in the form a full
// run of all three encoders would pick, although the chooser skips and stops
// encoders on its estimates.
#include "raster/image_blocks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

struct Sent {
  BYTE mode;
  DWORD start, rows;
  Bytes data;
  bool operator==(const Sent&) const = default;
};

BOOL Collect(void* context, const BYTE* data, DWORD start, DWORD rows, DWORD bytes, BYTE mode) {
  static_cast<std::vector<Sent>*>(context)->push_back(Sent{mode, start, rows, Bytes(data, data + bytes)});
  return TRUE;
}

// The rows of an image (each `padded` bytes, of which `rawRow` are pixels)
// through SmallestBlocks.
std::vector<Sent> Chosen(const std::vector<Bytes>& rows, DWORD rawRow, DWORD maxRows) {
  const DWORD padded = DWORD(rows[0].size());
  const DWORD64 capacity = XL_SmallestBlockCapacity(rawRow, padded, maxRows);
  Bytes raw(size_t(padded) * maxRows), delta(capacity), packed(capacity), seed(padded);
  std::vector<Sent> sent;
  SmallestBlocks blocks{Collect, &sent, rawRow, padded, maxRows, raw.data(), delta.data(), packed.data(),
                        seed.data(), capacity};
  for (const Bytes& row : rows) blocks.Add(row.data());
  blocks.Flush();
  EXPECT_TRUE(blocks.ok);
  return sent;
}

// Every form of one block, each encoder run in full: `seed` is the last row
// sent delta-row (empty for none).
struct Forms {
  Bytes delta, packed, raw;
  bool deltaFits;
  // The smallest form: delta-row on a tie with either, run length on a tie with raw.
  BYTE Smallest() const {
    if (deltaFits && delta.size() <= packed.size() && delta.size() <= raw.size()) return XL_COMPRESS_DELTAROW;
    return packed.size() <= raw.size() ? XL_COMPRESS_RLE : XL_COMPRESS_NONE;
  }
  const Bytes& Of(BYTE mode) const { return mode == XL_COMPRESS_DELTAROW ? delta : mode == XL_COMPRESS_RLE ? packed : raw; }
};
Forms AllForms(const std::vector<Bytes>& rows, DWORD first, DWORD n, DWORD rawRow, const Bytes& seed) {
  Forms f;
  f.deltaFits = XL_DeltaRowBound(rawRow) < 65536;
  for (DWORD r = 0; r < n; ++r) {
    const Bytes& row = rows[first + r];
    f.raw.insert(f.raw.end(), row.begin(), row.end());
    Bytes out(XL_DeltaRowBound(rawRow) + 16);
    const BYTE* before = r ? rows[first + r - 1].data() : seed.empty() ? nullptr : seed.data();
    const INT k = before ? XL_CompressDeltaRow(row.data(), before, out.data(), DWORD(out.size()), rawRow)
                         : XL_EncodeRowLiteral(row.data(), out.data(), DWORD(out.size()), rawRow);
    f.deltaFits = f.deltaFits && k >= 0;
    f.delta.push_back(BYTE(k)), f.delta.push_back(BYTE(k >> 8));
    f.delta.insert(f.delta.end(), out.begin(), out.begin() + std::max(k, 0));
  }
  f.packed.resize(Gfx_RLEBound(DWORD(f.raw.size())));
  f.packed.resize(Gfx_PackBitsShortest(f.packed.data(), DWORD(f.packed.size()), f.raw.data(), DWORD(f.raw.size())));
  return f;
}

// The blocks an image gets when each takes its smallest form.
std::vector<Sent> Reference(const std::vector<Bytes>& rows, DWORD rawRow, DWORD maxRows) {
  std::vector<Sent> sent;
  Bytes seed;
  for (DWORD start = 0; start < rows.size(); start += maxRows) {
    const DWORD n = std::min<DWORD>(maxRows, DWORD(rows.size()) - start);
    const Forms f = AllForms(rows, start, n, rawRow, seed);
    const BYTE mode = f.Smallest();
    sent.push_back(Sent{mode, start, n, f.Of(mode)});
    if (mode == XL_COMPRESS_DELTAROW) seed = rows[start + n - 1];
  }
  return sent;
}

std::vector<BYTE> Modes(const std::vector<Sent>& sent) {
  std::vector<BYTE> modes;
  for (const Sent& s : sent) modes.push_back(s.mode);
  return modes;
}

// Rows of 64 pixel bytes (padded to 64), four to a block.
TEST(SmallestBlocks, EachBlockInItsSmallestForm) {
  std::mt19937 rng(3);
  auto noise = [&] {
    Bytes row(64);
    for (BYTE& b : row) b = BYTE(rng());
    return row;
  };
  const Bytes a = noise(), b = noise();
  Bytes a2 = a;
  a2[40] ^= 0x10;
  struct Case {
    const char* name;
    std::vector<Bytes> rows;
    std::vector<BYTE> modes;
  } cases[] = {
      {"noise: raw", {noise(), noise(), noise(), noise()}, {XL_COMPRESS_NONE}},
      {"noise repeated: delta-row", {a, a, a, a}, {XL_COMPRESS_DELTAROW}},
      {"flat rows of new values: run length", {Bytes(64, 1), Bytes(64, 2), Bytes(64, 3), Bytes(64, 4)},
       {XL_COMPRESS_RLE}},
      {"a byte changed against the last row of the block before: delta-row", {a, a, a, a, a2, a2, a2, a2},
       {XL_COMPRESS_DELTAROW, XL_COMPRESS_DELTAROW}},
      {"noise, then its repeat against the seed", {a, a, b, b, b, b, a, a},
       {XL_COMPRESS_DELTAROW, XL_COMPRESS_DELTAROW}},
      {"a raw block leaves the seed", {a, a, a, a, noise(), noise(), noise(), noise(), a2, a2, a2, a2},
       {XL_COMPRESS_DELTAROW, XL_COMPRESS_NONE, XL_COMPRESS_DELTAROW}},
      {"a short last block", {Bytes(64, 9), Bytes(64, 9), Bytes(64, 9), Bytes(64, 9), noise()},
       {XL_COMPRESS_RLE, XL_COMPRESS_NONE}},
  };
  for (const Case& c : cases) {
    const std::vector<Sent> chosen = Chosen(c.rows, 64, 4);
    EXPECT_EQ(Modes(chosen), c.modes) << c.name;
    EXPECT_EQ(chosen, Reference(c.rows, 64, 4)) << c.name;
  }
}

// Random images of few byte values make every kind of tie between the three
// forms; widths cover the padded tail, rows per block a single row and the
// image path's usual counts. Each block is its smallest form, or raw rows at
// most 1/128 longer than it.
TEST(SmallestBlocks, SmallestFormOrRawWithinTheSlack) {
  std::mt19937 rng(37);
  int deltaRle = 0, deltaRaw = 0, rleRaw = 0, slack = 0;
  for (int image = 0; image < 4000; ++image) {
    // Every sixteenth image has rows long enough for runs over many whole words.
    const DWORD rawRow = 1 + rng() % (image % 16 ? 40 : 600), padded = (rawRow + 3) & ~3u;
    const DWORD maxRows = 1 + rng() % 6, height = 1 + rng() % 14;
    const unsigned values = 1 + rng() % 3, keep = rng() % 5, noise = rng() % 3;
    std::vector<Bytes> rows;
    for (DWORD y = 0; y < height; ++y) {
      Bytes row(padded, 0);
      for (DWORD i = 0; i < rawRow; ++i)
        row[i] = y && rng() % 5 < keep ? rows.back()[i] : BYTE(rng() % values * 0x55 + (noise ? rng() % 7 : 0));
      rows.push_back(row);
    }
    const std::vector<Sent> chosen = Chosen(rows, rawRow, maxRows);
    Bytes seed;
    DWORD next = 0;
    for (const Sent& block : chosen) {
      ASSERT_EQ(block.start, next) << "image " << image;
      const Forms f = AllForms(rows, block.start, block.rows, rawRow, seed);
      const BYTE smallest = f.Smallest();
      const size_t best = f.Of(smallest).size();
      ASSERT_EQ(block.data, f.Of(block.mode)) << "image " << image << ", block at row " << block.start;
      if (block.mode != smallest) {
        ASSERT_EQ(block.mode, XL_COMPRESS_NONE) << "image " << image << ", block at row " << block.start;
        ASSERT_LE(f.raw.size() * 128, best * 129) << "image " << image << ", block at row " << block.start;
        ++slack;
      }
      deltaRle += f.deltaFits && f.delta.size() == f.packed.size() && f.delta.size() <= f.raw.size();
      deltaRaw += f.deltaFits && f.delta.size() == f.raw.size() && f.delta.size() <= f.packed.size();
      rleRaw += f.packed.size() == f.raw.size() && (!f.deltaFits || f.packed.size() < f.delta.size());
      if (block.mode == XL_COMPRESS_DELTAROW) seed = rows[block.start + block.rows - 1];
      next += block.rows;
    }
    ASSERT_EQ(next, height);
  }
  EXPECT_GT(deltaRle, 0);
  EXPECT_GT(deltaRaw, 0);
  EXPECT_GT(rleRaw, 0);
  EXPECT_GT(slack, 0);
}

// The estimate never exceeds the packer's output, comes close to it on long
// runs and on noise, and stopped early it is still a bound, above `enough`.
TEST(SmallestBlocks, RunLengthLowerBound) {
  auto exact = [](const Bytes& in) {
    Bytes out(Gfx_RLEBound(DWORD(in.size())));
    return DWORD64(Gfx_PackBitsShortest(out.data(), DWORD(out.size()), in.data(), DWORD(in.size())));
  };
  Bytes alternating(300);
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = BYTE(i % 2);
  Bytes runsOfThree;
  for (int i = 0; i < 100; ++i) runsOfThree.insert(runsOfThree.end(), {BYTE(i), BYTE(i), BYTE(i), BYTE(200 + i % 2)});
  runsOfThree.insert(runsOfThree.end(), {9, 9, 9});
  struct Case {
    const char* name;
    Bytes in;
    DWORD64 bound;
  } cases[] = {
      {"one byte", {7}, 2},
      {"a pair", {7, 7}, 2},
      {"128 equal", Bytes(128, 7), 2},
      {"a white block of 52 rows of 620 bytes (packs to 504)", Bytes(32240, 0xFF), 502},
      {"alternating bytes: every byte and a control byte per 128", alternating, 303},
      {"runs of three, each followed by a byte that starts a literal piece", runsOfThree, 402},
  };
  for (const Case& c : cases) {
    const DWORD64 bound = Gfx_PackBitsLowerBound(c.in.data(), DWORD(c.in.size()));
    EXPECT_EQ(bound, c.bound) << c.name;
    EXPECT_LE(bound, exact(c.in)) << c.name;
  }
  std::mt19937 rng(8);
  for (int round = 0; round < 1000; ++round) {
    Bytes in;
    const DWORD n = 1 + rng() % 3000;
    const unsigned longest = 1 + rng() % (round % 4 ? 8 : 400);
    while (in.size() < n) in.insert(in.end(), 1 + rng() % longest, BYTE(rng() % 3));
    in.resize(n);
    const DWORD64 full = exact(in), bound = Gfx_PackBitsLowerBound(in.data(), n);
    ASSERT_LE(bound, full) << "round " << round;
    const DWORD64 enough = rng() % (full + 1);
    const DWORD64 early = Gfx_PackBitsLowerBound(in.data(), n, enough);
    ASSERT_LE(early, full) << "round " << round << ", stopped above " << enough;
    if (early < bound) {
      ASSERT_GT(early, enough) << "round " << round;
    }
  }
}

// The estimate never exceeds the encoder's output and meets it on rows whose
// stretches of changes are at most eight bytes and close together.
TEST(SmallestBlocks, DeltaRowLowerBound) {
  struct Case {
    const char* name;
    Bytes row, seed;
    DWORD bound;
  } cases[] = {
      {"equal rows", Bytes(100, 5), Bytes(100, 5), 0},
      {"one byte", {1, 2, 3}, {1, 9, 3}, 2},
      {"eight bytes: one command", Bytes(8, 1), Bytes(8, 0), 9},
      {"nine bytes: two commands", Bytes(9, 1), Bytes(9, 0), 11},
      {"seventeen bytes: three commands", Bytes(17, 1), Bytes(17, 0), 20},
      {"every other byte", {1, 0, 1, 0, 1}, {0, 0, 0, 0, 0}, 6},
      {"no seed: the seedless form", Bytes(17, 1), {}, 20},
  };
  for (const Case& c : cases) {
    const DWORD n = DWORD(c.row.size());
    EXPECT_EQ(XL_DeltaRowLowerBound(c.row.data(), c.seed.empty() ? nullptr : c.seed.data(), n), c.bound) << c.name;
  }
  std::mt19937 rng(5);
  for (int round = 0; round < 3000; ++round) {
    const DWORD n = 1 + rng() % 400;
    Bytes row(n), seed(n);
    const unsigned changeEvery = 1 + rng() % 12;
    for (DWORD i = 0; i < n; ++i) {
      seed[i] = BYTE(rng());
      row[i] = rng() % changeEvery ? BYTE(seed[i] + 1) : seed[i];
    }
    Bytes out(XL_DeltaRowBound(n));
    const INT exact = XL_CompressDeltaRow(row.data(), seed.data(), out.data(), DWORD(out.size()), n);
    ASSERT_LE(XL_DeltaRowLowerBound(row.data(), seed.data(), n), DWORD(exact)) << "round " << round;
  }
}

}  // namespace
