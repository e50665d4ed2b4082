/*
 * Checks the delta-row and run-length row encoders, the white-row tests and the choice of
 * compression mode. Small wrappers give an encoder a buffer of its bound, run it and trim the
 * buffer to the returned length, so that tests compare whole byte vectors. The encoders are held
 * to hand-written bytes, to the decoders of pxlread.h and to simple byte-by-byte encoders kept
 * here, so a change of output format has to agree with all three. The random tests use fixed
 * generator seeds and the same rows come back on every run.
 */
#include "raster/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pxlread.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Row and seed must have the same length, since the encoder is given one length for both. An empty
// result is valid here and means that the row equals the seed; a failure is recorded by the
// expectation.
Bytes DeltaRow(const Bytes& row, const Bytes& seed) {
  Bytes out(XL_DeltaRowBound(DWORD(row.size())));
  INT n = XL_CompressDeltaRow(row.data(), seed.data(), out.data(), DWORD(out.size()), DWORD(row.size()));
  EXPECT_GE(n, 0);
  // A negative count turned into a size would ask for an enormous vector, so a failure yields an
  // empty one.
  out.resize(n < 0 ? 0 : n);
  return out;
}

Bytes Literal(const Bytes& row) {
  Bytes out(XL_DeltaRowBound(DWORD(row.size())));
  INT n = XL_EncodeRowLiteral(row.data(), out.data(), DWORD(out.size()), DWORD(row.size()));
  EXPECT_GE(n, 0);
  out.resize(n < 0 ? 0 : n);
  return out;
}

// This encoder reports failure as 0, not as a negative number, so an empty result for non-empty
// input means that it failed.
Bytes Rle(const Bytes& in) {
  Bytes out(Gfx_RLEBound(DWORD(in.size())));
  DWORD n = Gfx_CompressRLE(out.data(), DWORD(out.size()), in.data(), DWORD(in.size()));
  out.resize(n);
  return out;
}

// A row of `length` zero bytes with the given bytes changed.
Bytes RowWith(size_t length, std::initializer_list<std::pair<size_t, BYTE>> changes) {
  Bytes row(length, 0);
  for (auto [at, value] : changes) row[at] = value;
  return row;
}

// ---- delta-row ---------------------------------------------------------------------

TEST(DeltaRow, CommandBytes) {
  // A command byte holds the count less one in its top three bits and the offset in the low five;
  // an offset field of 31 announces extension bytes that add to it. Byte 40 gives 31 + 9, hence
  // 0x1F, 0x09. Changes at 2, 3 and 10 give 0x22 for two bytes at offset 2, then 0x06, because the
  // first command ended at 4 and 10 - 4 = 6.
  Bytes ten(10);
  for (int i = 0; i < 10; ++i) ten[i] = BYTE(0xA0 + i);
  struct Case {
    const char* name;
    Bytes row;
    Bytes expected;
  } cases[] = {
      {"equal to the seed", Bytes(40, 0), {}},
      {"first byte", RowWith(40, {{0, 0x55}}), {0x00, 0x55}},
      {"offset 30 fits the command byte", RowWith(40, {{30, 0x55}}), {0x1E, 0x55}},
      {"offset 31 takes an extension byte 0", RowWith(40, {{31, 0x55}}), {0x1F, 0x00, 0x55}},
      {"byte 40", RowWith(48, {{40, 0x77}}), {0x1F, 0x09, 0x77}},
      {"offset 285 ends below 255", RowWith(300, {{285, 0x77}}), {0x1F, 0xFE, 0x77}},
      {"offset 286 is 31 + 255", RowWith(300, {{286, 0x77}}), {0x1F, 0xFF, 0x00, 0x77}},
      {"offset 541 is 31 + 2 x 255", RowWith(600, {{541, 0x77}}), {0x1F, 0xFF, 0xFF, 0x00, 0x77}},
      {"ten bytes split 8 + 2", Concat({ten, Bytes(6, 0)}),
       Concat({{0xE0}, Bytes(ten.begin(), ten.begin() + 8), {0x20}, Bytes(ten.begin() + 8, ten.end())})},
      {"offset counts from the previous command's end", RowWith(20, {{2, 1}, {3, 2}, {10, 3}}),
       {0x22, 0x01, 0x02, 0x06, 0x03}},
      {"last byte of the row", RowWith(16, {{15, 9}}), {0x0F, 0x09}},
  };
  // The seed is all zero, so the nonzero bytes of a row are exactly its changes.
  for (const Case& c : cases) EXPECT_EQ(DeltaRow(c.row, Bytes(c.row.size(), 0)), c.expected) << c.name;
}

// With nothing to compare against there is nothing to skip: the offsets stay 0 and the row is cut
// into pieces of up to 8 bytes with a command byte before each. Ten bytes become 0xE0 and 8 bytes,
// then 0x20 and 2 bytes, 12 in all.
TEST(DeltaRow, SeedlessForm) {
  Bytes ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    Bytes row;
    Bytes expected;
  } cases[] = {
      {{}, {}},
      {{7}, {0x00, 7}},
      {{1, 2, 3}, {0x40, 1, 2, 3}},
      {Bytes(ten.begin(), ten.begin() + 8), {0xE0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {ten, {0xE0, 1, 2, 3, 4, 5, 6, 7, 8, 0x20, 9, 10}},
  };
  for (const Case& c : cases) EXPECT_EQ(Literal(c.row), c.expected) << c.row.size() << " bytes";
  // Unlike the seeded form, every byte is written even where it is 0.
  for (DWORD n : {1u, 7u, 8u, 9u, 4961u}) EXPECT_EQ(Literal(Bytes(n, 0)).size(), 9 * (n / 8) + (n % 8 ? n % 8 + 1 : 0));
}

// ---- run length --------------------------------------------------------------------

// Both run-length encoders: the fixed one and the shortest form of the image blocks.
Bytes Shortest(const Bytes& in) {
  Bytes out(Gfx_RLEBound(DWORD(in.size())));
  DWORD n = Gfx_PackBitsShortest(out.data(), DWORD(out.size()), in.data(), DWORD(in.size()));
  out.resize(n);
  return out;
}

// A control byte of n - 1 (0 to 127) precedes n literal bytes, and 1 - n as a byte precedes one
// value repeated n times, so 2 equal bytes give 0xFF and 128 give 0x81. The two encoders differ on
// pairs: 1 2 3 3 4 takes 7 bytes when the pair splits the literal, and 6 when it stays inside.
TEST(RunLength, ControlBytes) {
  Bytes distinct129(129);
  for (int i = 0; i < 129; ++i) distinct129[i] = BYTE(i);
  // 128 bytes is the longest literal, control byte 0x7F, so byte 129 needs a piece of its own with
  // control byte 0.
  const Bytes literal129 = Concat({{0x7F}, Bytes(distinct129.begin(), distinct129.begin() + 128), {0x00, 128}});
  struct Case {
    const char* name;
    Bytes in;
    Bytes expected;
    Bytes shortest;  // the shortest form keeps a pair inside a literal
  } cases[] = {
      {"one byte", {0x42}, {0x00, 0x42}, {0x00, 0x42}},
      {"two equal", {7, 7}, {0xFF, 7}, {0xFF, 7}},
      {"128 equal", Bytes(128, 9), {0x81, 9}, {0x81, 9}},
      {"130 equal", Bytes(130, 9), {0x81, 9, 0xFF, 9}, {0x81, 9, 0xFF, 9}},
      {"129 equal leaves one", Bytes(129, 9), {0x81, 9, 0x00, 9}, {0x81, 9, 0x00, 9}},
      {"equal pair splits two literals", {1, 2, 3, 3, 4}, {0x02, 1, 2, 3, 0x01, 3, 4}, {0x04, 1, 2, 3, 3, 4}},
      {"literal then repeat", {1, 2, 3, 3, 3}, {0x02, 1, 2, 3, 0xFF, 3}, {0x01, 1, 2, 0xFE, 3}},
      {"repeat then single", {5, 5, 6}, {0xFF, 5, 0x00, 6}, {0xFF, 5, 0x00, 6}},
      {"two-byte literal then single", {1, 2, 2}, {0x01, 1, 2, 0x00, 2}, {0x02, 1, 2, 2}},
      {"pair after a repeat", {5, 5, 5, 6, 6, 7}, {0xFE, 5, 0xFF, 6, 0x00, 7}, {0xFE, 5, 0xFF, 6, 0x00, 7}},
      {"literal of 128 then one", distinct129, literal129, literal129},
      {"run of 129 after a literal", Concat({{23}, Bytes(129, 9)}), {0x01, 23, 9, 0x81, 9}, {0x01, 23, 9, 0x81, 9}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rle(c.in), c.expected) << c.name;
    EXPECT_EQ(Shortest(c.in), c.shortest) << c.name << " (shortest)";
  }
}

TEST(RunLength, ShortestFormNeverLonger) {
  // Rows of every texture decode to themselves and are never longer than the
  // fixed encoder's form, nor than the row plus a control byte per 128.
  std::mt19937 rng(21);
  for (int trial = 0; trial < 300; ++trial) {
    Bytes row(1 + rng() % 700);
    const unsigned spread = 1u + trial % 5;  // few values: many runs
    // Even trials use one to five values and so are rich in repeats, down to a constant row; odd
    // trials add a random byte and are mostly literals.
    for (BYTE& b : row) b = BYTE(rng() % spread + (trial % 2 ? rng() % 256 : 0));
    const Bytes packed = Shortest(row);
    ASSERT_FALSE(packed.empty());
    std::vector<uint8_t> decoded;
    std::string error;
    // The decoder is told the unpacked size, and the comparison after it confirms that the bytes
    // agree and not just their number.
    ASSERT_TRUE(pxl::DecodeRunLength(packed.data(), packed.size(), row.size(), &decoded, &error)) << error;
    ASSERT_EQ(Bytes(decoded.begin(), decoded.end()), row) << "trial " << trial;
    EXPECT_LE(packed.size(), Rle(row).size()) << "trial " << trial;
    EXPECT_LE(packed.size(), row.size() + (row.size() + 127) / 128) << "trial " << trial;
  }
  BYTE out[4];
  // Four equal bytes pack to two, 0xFD and the value, so a capacity of 1 is one byte too small.
  EXPECT_EQ(Gfx_PackBitsShortest(out, 1, Bytes(4, 1).data(), 4), 0u) << "no room";
  EXPECT_EQ(Gfx_PackBitsShortest(nullptr, 4, Bytes(4, 1).data(), 4), 0u);
}

TEST(RunLength, NothingForMissingInput) {
  BYTE in[4] = {1, 2, 3, 4}, out[16];
  // Missing pointers, empty input and lack of room share the result 0, so a caller cannot tell
  // them apart by the return value.
  EXPECT_EQ(Gfx_CompressRLE(nullptr, 16, in, 4), 0u);
  EXPECT_EQ(Gfx_CompressRLE(out, 16, nullptr, 4), 0u);
  EXPECT_EQ(Gfx_CompressRLE(out, 16, in, 0), 0u);
}

// ---- output capacity ---------------------------------------------------------------

// Each encoder with exactly the room its output needs succeeds, and with one
// byte less fails without writing past the buffer (the buffers are exact heap
// blocks, so the sanitizer sees any overrun).
TEST(Capacity, EncodersStopAtTheCapacity) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    DWORD n = 1 + rng() % 300;
    Bytes row(n), seed(n);
    for (DWORD i = 0; i < n; ++i) {
      seed[i] = BYTE(rng() % 4);
      // About two thirds of the bytes are copied from the seed, and others match it by chance, so
      // short rows can come out equal to it.
      row[i] = rng() % 3 ? seed[i] : BYTE(rng() % 4);
    }
    Bytes full = DeltaRow(row, seed), lit = Literal(row), rle = Rle(row);
    // An equal row encodes to nothing, and then there is no buffer one byte shorter: size() - 1
    // would wrap round.
    if (!full.empty()) {
      Bytes exact(full.size()), shorter(full.size() - 1);
      EXPECT_EQ(XL_CompressDeltaRow(row.data(), seed.data(), exact.data(), DWORD(exact.size()), n), INT(full.size()));
      EXPECT_EQ(exact, full);
      EXPECT_EQ(XL_CompressDeltaRow(row.data(), seed.data(), shorter.data(), DWORD(shorter.size()), n), -1);
    }
    // No such guard is needed here, as n is at least 1 and a literal row or a run-length row then
    // takes at least two bytes.
    Bytes litShort(lit.size() - 1);
    EXPECT_EQ(XL_EncodeRowLiteral(row.data(), litShort.data(), DWORD(litShort.size()), n), -1);
    Bytes rleExact(rle.size()), rleShort(rle.size() - 1);
    EXPECT_EQ(Gfx_CompressRLE(rleExact.data(), DWORD(rleExact.size()), row.data(), n), DWORD(rle.size()));
    EXPECT_EQ(rleExact, rle);
    // Lack of room is 0 here and -1 for the two encoders above.
    EXPECT_EQ(Gfx_CompressRLE(rleShort.data(), DWORD(rleShort.size()), row.data(), n), 0u);
  }
  BYTE b = 0;
  // A null seed is refused and does not select the seedless form; that form has its own function,
  // XL_EncodeRowLiteral.
  EXPECT_EQ(XL_CompressDeltaRow(&b, nullptr, &b, 1, 1), -1);
  EXPECT_EQ(XL_EncodeRowLiteral(nullptr, &b, 1, 1), -1);
}

// ---- round trips through the stream reader ------------------------------------------

enum class RowKind { Random, FewValues, SparseChanges, Runs, AlternatingPairs };

// The new row takes its length from the previous one, and SparseChanges also copies most of its
// bytes, which gives long gaps between delta-row commands.
Bytes MakeRow(std::mt19937& rng, RowKind kind, const Bytes& previous) {
  Bytes row(previous.size());
  for (size_t i = 0; i < row.size(); ++i) {
    switch (kind) {
      case RowKind::Random: row[i] = BYTE(rng()); break;
      case RowKind::FewValues: row[i] = rng() % 2 ? 0xFF : 0x00; break;
      case RowKind::SparseChanges: row[i] = rng() % 97 ? previous[i] : BYTE(rng()); break;
      // The test of i comes first because byte 0 has no left neighbour. Later bytes repeat their
      // neighbour eight times in nine.
      case RowKind::Runs: row[i] = i && rng() % 9 ? row[i - 1] : BYTE(rng() % 3); break;
      case RowKind::AlternatingPairs: row[i] = BYTE((i + 1) / 2); break;  // a b b c c ...: the RLE worst case
    }
  }
  return row;
}

// Random images, row by row: delta-row (seedless first row, then against the
// previous row) and run length decode back to the source rows, and no output
// exceeds its bound.
TEST(RasterRoundTrip, DecodedRowsEqualTheSource) {
  std::mt19937 rng(2024);
  const RowKind kinds[] = {RowKind::Random, RowKind::FewValues, RowKind::SparseChanges, RowKind::Runs,
                           RowKind::AlternatingPairs};
  for (int image = 0; image < 60; ++image) {
    const size_t width = 1 + rng() % 700, height = 1 + rng() % 12;
    Bytes rows, deltaStream, rleStream;
    Bytes previous(width, 0);
    bool first = true;
    for (size_t r = 0; r < height; ++r) {
      // The kind is drawn per row, so one image mixes textures and a sparse row may follow a noisy
      // one.
      Bytes row = MakeRow(rng, kinds[rng() % 5], previous);
      rows.insert(rows.end(), row.begin(), row.end());

      // A literal row writes every byte, so the first row decodes without regard to what the
      // decoder's seed holds; later rows depend on the row before having decoded correctly.
      Bytes cmds = first ? Literal(row) : DeltaRow(row, previous);
      ASSERT_LE(cmds.size(), XL_DeltaRowBound(DWORD(width)));
      // The commands of a row are preceded by their length in two bytes, low byte first. Rows of
      // at most 700 bytes keep that length far below 65536. A row equal to the previous one is
      // sent as length 0.
      deltaStream.push_back(BYTE(cmds.size()));
      deltaStream.push_back(BYTE(cmds.size() >> 8));
      deltaStream.insert(deltaStream.end(), cmds.begin(), cmds.end());

      Bytes packed = Rle(row);
      ASSERT_FALSE(packed.empty());
      ASSERT_LE(packed.size(), Gfx_RLEBound(DWORD(width)));
      // Run-length rows carry no length: the packed rows simply follow each other, and the decoder
      // below is given the unpacked size of the whole image.
      rleStream.insert(rleStream.end(), packed.begin(), packed.end());

      previous = row;
      first = false;
    }
    std::string error;
    std::vector<uint8_t> seed(width, 0), decoded;
    ASSERT_TRUE(pxl::DecodeDeltaRows(deltaStream.data(), deltaStream.size(), height, &seed, &decoded, &error)) << error;
    EXPECT_EQ(decoded, rows) << "delta-row, image " << image;

    decoded.clear();
    ASSERT_TRUE(pxl::DecodeRunLength(rleStream.data(), rleStream.size(), rows.size(), &decoded, &error)) << error;
    EXPECT_EQ(decoded, rows) << "run length, image " << image;
  }
}

// ---- the word-at-a-time scans against byte-at-a-time encoders ------------------------

// The encoders written the plain way, one byte compare at a time.
Bytes PlainDeltaRow(const Bytes& row, const Bytes& seed) {
  Bytes out;
  // Offsets are measured from commandEnd, the position just after the last byte written by the
  // previous command, or 0 at the start of the row.
  size_t commandEnd = 0, pos = 0;
  const size_t n = row.size();
  while (true) {
    while (pos < n && row[pos] == seed[pos]) ++pos;
    // Equal bytes at the end of the row need no command, so a row equal to its seed yields an
    // empty result.
    if (pos == n) return out;
    size_t count = 1;
    while (count < 8 && pos + count < n && row[pos + count] != seed[pos + count]) ++count;
    size_t offset = pos - commandEnd;
    // The count is 1 to 8, so count - 1 fits three bits. A longer stretch of changes goes round
    // the loop again and starts its next command at offset 0.
    out.push_back(BYTE(((count - 1) << 5) | (offset < 31 ? offset : 31)));
    if (offset >= 31) {
      // The extension ends with a byte below 255, which is written even when it is 0. Offset 286
      // leaves 286 - 31 = 255, giving 0xFF and then 0x00; without that last byte a reader would
      // take the first data byte for part of the offset.
      for (offset -= 31; offset >= 255; offset -= 255) out.push_back(255);
      out.push_back(BYTE(offset));
    }
    out.insert(out.end(), row.begin() + pos, row.begin() + pos + count);
    // Both positions move past the bytes just written, which makes the next offset 0 unless equal
    // bytes follow.
    commandEnd = pos = pos + count;
  }
}

// Works greedily from left to right: the first two bytes of what is left decide whether a repeat
// or a literal piece starts, and a piece once started is not reconsidered.
Bytes PlainRle(const Bytes& in) {
  Bytes out;
  size_t pos = 0;
  const size_t n = in.size();
  // Needs two bytes to compare, so a single last byte falls out of the loop and is written at the
  // end.
  while (pos + 1 < n) {
    size_t run = 1;
    if (in[pos + 1] == in[pos]) {
      while (run < 128 && pos + run < n && in[pos + run] == in[pos]) ++run;
      // The run is 2 to 128 here, so 1 - run lies between -1 and -127, stored as 0xFF down to
      // 0x81.
      out.push_back(BYTE(1 - int(run)));
      out.push_back(in[pos]);
    } else {
      while (run < 128 && pos + run < n && in[pos + run] != in[pos + run - 1]) ++run;
      // The literal stops before a byte that equals its predecessor, so the first byte of a pair
      // ends up inside the literal: 1 2 3 3 3 becomes the literal 1 2 3 and a repeat of two.
      out.push_back(BYTE(run - 1));
      out.insert(out.end(), in.begin() + pos, in.begin() + pos + run);
    }
    pos += run;
  }
  // A leftover byte goes out as a literal of one, control byte 0. Input of a single byte takes
  // this path alone, and empty input writes nothing.
  if (pos < n) out.insert(out.end(), {0, in[pos]});
  return out;
}

// The shortest run-length form walked run by run.
Bytes PlainShortest(const Bytes& in) {
  Bytes out;
  // The pending literal is a stretch of the input not yet written. It has to stay contiguous, so
  // it is flushed before a repeat is written.
  size_t literalStart = 0, literalLength = 0;
  auto flushLiteral = [&]() {
    if (literalLength == 0) return;
    out.push_back(BYTE(literalLength - 1));
    out.insert(out.end(), in.begin() + literalStart, in.begin() + literalStart + literalLength);
    literalLength = 0;
  };
  // Expects pos to be the byte right after the pending literal. A full piece of 128 is written out
  // first and this byte then opens a new one.
  auto extendLiteral = [&](size_t pos) {
    if (literalLength == 128) flushLiteral();
    if (literalLength == 0) literalStart = pos;
    ++literalLength;
  };
  for (size_t pos = 0; pos < in.size();) {
    size_t run = 1;
    while (pos + run < in.size() && in[pos + run] == in[pos]) ++run;
    // A pair met while a literal is open stays in it: as a repeat it would also take two bytes,
    // and could force a further control byte for the literal after it. With no literal open, the
    // repeat takes two bytes against three.
    if (run >= 3 || (run == 2 && literalLength == 0)) {
      // A run of 128 k + 1 would leave one byte over that needs its own control byte, so an open
      // literal with room takes the run's first byte. For 23 followed by 129 nines this gives
      // 0x01, 23, 9, 0x81, 9: five bytes instead of six. A full literal is excluded because adding
      // to it would start a new piece anyway.
      if (run % 128 == 1 && literalLength > 0 && literalLength < 128) extendLiteral(pos++), --run;
      flushLiteral();
      // The run shrinks in the loop header, after the body, so the three minimums of one pass
      // agree and pos advances by just what was written.
      for (; run >= 2; run -= std::min<size_t>(run, 128)) {
        out.push_back(BYTE(1 - int(std::min<size_t>(run, 128))));
        out.push_back(in[pos]);
        pos += std::min<size_t>(run, 128);
      }
    }
    // Takes what the repeats left: a single byte, a pair kept inside a literal, or the odd byte at
    // the end of a long run.
    for (; run > 0; --run) extendLiteral(pos++);
  }
  // The input may end in a literal, which nothing else has written yet.
  flushLiteral();
  return out;
}

// Rows whose stretches of equal and changed bytes (and of repeats) cross the
// 16- and 64-byte steps of the scans at every phase, with gaps past the
// one-byte offset limit and runs past 128.
TEST(Scans, SameBytesAsThePlainEncoders) {
  std::mt19937 rng(99);
  for (int round = 0; round < 3000; ++round) {
    const size_t n = 1 + rng() % (round % 10 == 0 ? 2000 : 200);
    Bytes seed(n), row(n);
    for (auto& b : seed) b = BYTE(rng() % 3);
    const unsigned stretch = 1 + rng() % 300;
    bool change = rng() % 2;
    // The zero start makes byte 0 draw the first stretch length. A zero is replaced before the
    // decrement, so the unsigned counter does not wrap.
    for (size_t i = 0, left = 0; i < n; ++i, --left) {
      if (left == 0) {
        left = 1 + rng() % stretch;
        change = !change;
      }
      // Adding 1 or 2 makes the byte differ from the seed even when it wraps, so a changed stretch
      // has no accidental equal bytes in it.
      row[i] = change ? BYTE(seed[i] + 1 + rng() % 2) : seed[i];
    }
    ASSERT_EQ(DeltaRow(row, seed), PlainDeltaRow(row, seed)) << "delta-row, round " << round;
    ASSERT_EQ(Rle(seed), PlainRle(seed)) << "run length, round " << round;
    ASSERT_EQ(Rle(row), PlainRle(row)) << "run length, round " << round;
    ASSERT_EQ(Shortest(seed), PlainShortest(seed)) << "shortest run length, round " << round;
    ASSERT_EQ(Shortest(row), PlainShortest(row)) << "shortest run length, round " << round;
  }
  // Runs of every length from 1 to 300 (128 k + 1 among them) after literals
  // of every length around the 128-byte piece, and pairs at every phase.
  for (size_t literal = 0; literal <= 260; ++literal)
    for (size_t run : {1, 2, 3, 4, 127, 128, 129, 130, 256, 257, 258, 300}) {
      Bytes in;
      // Both branches give odd values, so the literal cannot run on into the even 0xEE. An even i
      // that is a multiple of 5 has the same value as its successor, which puts a pair at 0 and 1,
      // at 10 and 11 and so on; other neighbours differ.
      for (size_t i = 0; i < literal; ++i) in.push_back(BYTE(i % 2 ? i : i + 1 + (i % 5 == 0 ? 0 : 100)));
      in.insert(in.end(), run, 0xEE);
      // The tail holds a pair, single bytes and a run of three, so an encoder that leaves the run
      // in a wrong state shows it in the bytes that follow.
      in.insert(in.end(), {1, 1, 2, 3, 3, 3, 4});
      ASSERT_EQ(Shortest(in), PlainShortest(in)) << "literal " << literal << ", run " << run;
    }
}

// ---- white rows --------------------------------------------------------------------

TEST(WhiteRow, DirectColour) {
  // The result is 0 for a white row and 1 for any other, an unknown depth included. 16-bit pixels
  // are stored low byte first, so FF 7F is 0x7FFF.
  struct Case {
    const char* name;
    UINT bpp;
    Bytes row;
    INT expected;
  } cases[] = {
      {"1 bit all FF/FE", 1, {0xFF, 0xFE, 0xFF}, 0},
      {"1 bit one ink byte", 1, {0xFF, 0xFD, 0xFF}, 1},
      {"8 bit FE", 8, {0xFE, 0xFE}, 0},
      {"8 bit 00", 8, {0xFE, 0x00}, 1},
      {"16 bit 7FFF", 16, {0xFF, 0x7F, 0xFF, 0x7F}, 0},
      {"16 bit FFFF is not 7FFF", 16, {0xFF, 0x7F, 0xFF, 0xFF}, 1},
      {"24 bit the six triples", 24,
       {0xFF, 0xFF, 0xFF, 0xFE, 0xFE, 0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFE, 0xFF, 0xFE}, 0},
      {"24 bit FF FE FE", 24, {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFE}, 1},
      {"24 bit FE FF FF", 24, {0xFE, 0xFF, 0xFF}, 1},
      {"24 bit grey", 24, {0xFF, 0xFF, 0xFF, 0x80, 0x80, 0x80}, 1},
      {"32 bit fourth byte ignored", 32, {0xFF, 0xFF, 0xFF, 0x00, 0xFE, 0xFE, 0xFE, 0x12}, 0},
      {"32 bit ink", 32, {0xFF, 0xFF, 0xFF, 0x00, 0xFE, 0xFE, 0x00, 0xFF}, 1},
      {"unknown depth", 48, Bytes(6, 0xFF), 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(XL_IsWhiteRow(c.row.data(), c.bpp, DWORD(c.row.size() * 8)), c.expected) << c.name;
  // Only the given bits are looked at.
  Bytes row{0xFF, 0xFF, 0xFF, 0x00};
  // The last argument counts bits: 24 stop before the 00 byte, while 25 reach its first bit and
  // find ink.
  EXPECT_EQ(XL_IsWhiteRow(row.data(), 24, 24), 0);
  EXPECT_EQ(XL_IsWhiteRow(row.data(), 1, 24), 0);
  EXPECT_EQ(XL_IsWhiteRow(row.data(), 1, 25), 1);
}

TEST(WhiteRow, Palette) {
  // Palette kind 1 has one grey byte per entry and kind 2 three bytes per entry; an entry is white
  // under the same FF and FE rules as a direct colour, so FF FE FE is ink.
  const Bytes greyMixed{0xFF, 0x00, 0xFE, 0x80};              // 0 and 2 white
  const Bytes rgbMixed{0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFE};   // 0 white, 1 not
  const Bytes greyAllWhite{0xFF, 0xFE};
  const Bytes greyNoWhite{0x00, 0x10};
  // The pixel count does not limit the formats alike. At 8 bits, index 1 after the counted pixels
  // is ignored, but at 4 bits the row 0x21 with one pixel is ink because of its padding nibble,
  // and 1-bit padding counts as well. An index past the palette is ink too. One-bit pixels can
  // name just entries 0 and 1, so a third entry that is not white has no effect.
  struct Case {
    const char* name;
    BYTE options;
    Bytes row;
    UINT kind;
    Bytes palette;
    UINT format;
    DWORD pixels;
    INT expected;
  } cases[] = {
      {"every entry white", 0, {0x55}, 1, greyAllWhite, XL_PIXELS_1BIT, 8, 0},
      {"no entry white", 0, {0x00}, 1, greyNoWhite, XL_PIXELS_1BIT, 8, 1},
      {"white rows kept", XL_RASTER_KEEP_WHITE_ROWS, {0x00}, 1, greyAllWhite, XL_PIXELS_1BIT, 8, 1},
      {"4 bit white indexes", 0, {0x02, 0x20}, 1, greyMixed, XL_PIXELS_4BIT, 4, 0},
      {"4 bit low nibble ink", 0, {0x01}, 1, greyMixed, XL_PIXELS_4BIT, 2, 1},
      {"4 bit high nibble ink", 0, {0x30}, 1, greyMixed, XL_PIXELS_4BIT, 2, 1},
      {"8 bit white", 0, {0, 2, 2, 0}, 1, greyMixed, XL_PIXELS_8BIT, 4, 0},
      {"8 bit ink after the pixel count", 0, {0, 2, 1}, 1, greyMixed, XL_PIXELS_8BIT, 2, 0},
      {"8 bit index beyond the palette", 0, {0, 9}, 1, greyMixed, XL_PIXELS_8BIT, 2, 1},
      {"1 bit rgb entry 0 white", 0, {0x00, 0x00}, 2, rgbMixed, XL_PIXELS_1BIT, 16, 0},
      {"1 bit rgb entry 1 is FF FE FE", 0, {0x00, 0x01}, 2, rgbMixed, XL_PIXELS_1BIT, 16, 1},
      {"1 bit padding naming ink is ink", 0, {0x00, 0x01}, 2, rgbMixed, XL_PIXELS_1BIT, 15, 1},
      {"1 bit padding naming white is white", 0, {0x00, 0x00}, 2, rgbMixed, XL_PIXELS_1BIT, 9, 0},
      {"1 bit grey entry 1 white", 0, {0xFF, 0xFF}, 1, {0x00, 0xFF}, XL_PIXELS_1BIT, 16, 0},
      {"1 bit grey entry 1 white, one ink pixel", 0, {0xFF, 0xEF}, 1, {0x00, 0xFF}, XL_PIXELS_1BIT, 16, 1},
      {"1 bit both entries white, a third not", 0, {0x5A}, 1, {0xFF, 0xFE, 0x00}, XL_PIXELS_1BIT, 8, 0},
      {"4 bit padding nibble naming ink is ink", 0, {0x21}, 1, greyMixed, XL_PIXELS_4BIT, 1, 1},
      {"colour kind by its low byte", 0, {0x00}, 0x102, rgbMixed, XL_PIXELS_1BIT, 8, 0},
      {"no palette", 0, {0x00}, 1, {}, XL_PIXELS_1BIT, 8, 1},
      {"unknown format", 0, {0x00}, 1, greyMixed, 4, 1, 1},
  };
  for (const Case& c : cases) {
    RasterContext ctx;
    ctx.rasterOptions = c.options;
    EXPECT_EQ(XL_IsWhitePaletteRow(ctx, c.row.data(), DWORD(c.row.size()), c.kind, c.palette.data(),
                                   DWORD(c.palette.size()), c.format, c.pixels),
              c.expected)
        << c.name;
  }
}

// ---- compression choice ------------------------------------------------------------

TEST(ChooseCompression, ByKindSizeAndModel) {
  // For kind 2 the width is tested before the height: 100 x 4 without mode 5 gives 3 because it is
  // narrower than 1280. Mode 5 drops that limit and leaves the smallest size of the sampling: 16 x
  // 16 for 0, 16 x 8 for 1 and 8 x 8 for 2. Too narrow falls back to 3, too low to 1. Class 2.0
  // then turns 3 into 1 but leaves JPEG, mode 2, as it is.
  struct Case {
    const char* name;
    INT kind, sampling, nCompressMode, pdlClass, pdlRevision;
    LONG width, height;
    INT mode;
  } cases[] = {
      {"kind -1 is run length", -1, 0, 0, 3, 0, 2000, 2000, 1},
      {"kind 1", 1, 0, 2, 3, 0, 2000, 2000, 1},
      {"kind 3", 3, 0, 3, 3, 0, 2000, 2000, 3},
      {"kind 0 is delta-row as kind 3", 0, 0, 0, 3, 0, 2000, 2000, 3},
      {"unknown kind is run length", 9, 0, 0, 3, 0, 2000, 2000, 1},
      {"JPEG wide image", 2, 1, 4, 3, 0, 1280, 100, 2},
      {"JPEG narrower than 1280", 2, 1, 4, 3, 0, 1279, 100, 3},
      {"JPEG narrow with mode 5", 2, 1, 5, 3, 0, 100, 100, 2},
      {"sampling 1: narrower than 16", 2, 1, 5, 3, 0, 15, 100, 3},
      {"sampling 1: lower than 8", 2, 1, 5, 3, 0, 2000, 7, 1},
      {"sampling 1: 16 x 8", 2, 1, 5, 3, 0, 16, 8, 2},
      {"sampling 2: narrower than 8", 2, 2, 5, 3, 0, 7, 100, 3},
      {"sampling 2: 8 x 8", 2, 2, 5, 3, 0, 8, 8, 2},
      {"sampling 2: lower than 8", 2, 2, 5, 3, 0, 8, 7, 1},
      {"sampling 0: lower than 16", 2, 0, 5, 3, 0, 2000, 15, 1},
      {"sampling 0: narrower than 16", 2, 0, 5, 3, 0, 15, 16, 3},
      {"sampling 0: 16 x 16", 2, 0, 5, 3, 0, 16, 16, 2},
      {"other sampling", 2, 3, 5, 3, 0, 2000, 2000, 3},
      {"low narrow image without mode 5", 2, 1, 4, 3, 0, 100, 4, 3},
      {"class 2.0 has no delta-row", 3, 0, 3, 2, 0, 2000, 2000, 1},
      {"class 2.0: JPEG fallback", 2, 1, 4, 2, 0, 100, 100, 1},
      {"class 2.0: kind 0", 0, 0, 0, 2, 0, 2000, 2000, 1},
      {"class 2.1 has delta-row", 3, 0, 3, 2, 1, 2000, 2000, 3},
      {"class 3.0 has delta-row", 3, 0, 3, 3, 0, 2000, 2000, 3},
      {"class 2.0 keeps JPEG", 2, 1, 4, 2, 0, 2000, 2000, 2},
  };
  for (const Case& c : cases) {
    RasterContext ctx;
    ctx.compressKind = c.kind;
    ctx.jpegSampling = BYTE(c.sampling);
    ctx.jpegQuality = 80;
    ctx.nCompressMode = c.nCompressMode;
    ctx.pdlClass = c.pdlClass;
    ctx.pdlRevision = c.pdlRevision;
    // The mode starts at a value that no case expects, so a mode left unset is noticed.
    CompressionChoice choice{-5, 1, 1};
    XL_ChooseCompression(ctx, c.width, c.height, &choice);
    EXPECT_EQ(choice.compressMode, c.mode) << c.name;
    // Quality and sampling follow the requested kind and not the chosen mode: a kind 2 image that
    // falls back to 1 or 3 still reports 80 and its sampling, and other kinds report 0 although
    // the context holds 80.
    EXPECT_EQ(choice.jpegQuality, c.kind == 2 ? 80 : 0) << c.name;
    EXPECT_EQ(choice.jpegSampling, c.kind == 2 ? c.sampling : 0) << c.name;
  }
}

}  // namespace
