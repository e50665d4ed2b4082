// PackBits-style run length. A repeat run of n equal bytes (2 to 128) is the
// control byte 1 - n and the byte; a literal run of n bytes (1 to 128) is the
// control byte n - 1 and the bytes. A literal ends at the first byte of an
// equal pair, which stays in the literal; its partner starts the next run.
//
// The runs are measured on a mask of equal neighbours (row_bits.h): bit i says
// that byte i equals byte i + 1.
#include "raster/raster.h"

#include <cstring>

#include "raster/row_bits.h"

namespace {
constexpr DWORD kMaxRun = 128;
}

DWORD Gfx_CompressRLE(BYTE* out, DWORD capacity, const BYTE* in, DWORD length) {
  if (!out || !in || length == 0) return 0;

  // Bit i: in[start + i] == in[start + i + 1]; clear where there is no next byte.
  raster_bits::Scanner pairs([=](DWORD start) -> uint64_t {
    if (start + 1 >= length) return 0;
    const DWORD n = length - 1 - start < 64 ? length - 1 - start : 64;
    return raster_bits::EqualMask(in + start, in + start + 1, n);
  });

  DWORD written = 0, pos = 0;
  // The scan stops one byte before the end: a run needs a next byte to compare
  // with. Repeats and literals share one path (no branch on the data): a
  // repeat is a run of equal neighbours and sends one byte, a literal a run of
  // unequal ones and sends its bytes, up to and including the first byte that
  // equals its successor.
  while (pos + 1 < length) {
    const bool repeat = in[pos + 1] == in[pos];
    DWORD n = 1 + pairs.Count(pos, repeat, kMaxRun - 1);
    if (n > length - pos) n = length - pos;
    const DWORD sent = repeat ? 1 : n;
    if (capacity - written < 1 + sent) return 0;
    out[written++] = BYTE(repeat ? 1 - INT(n) : INT(n) - 1);
    if (sent <= 16 && length - pos >= 16 && capacity - written >= 16) {
      std::memcpy(out + written, in + pos, 16);  // bytes past `sent` are not counted
    } else {
      std::memcpy(out + written, in + pos, sent);
    }
    written += sent;
    pos += n;
  }
  if (pos < length) {  // one byte left: a literal of one
    if (capacity - written < 2) return 0;
    out[written++] = 0;
    out[written++] = in[pos];
  }
  return written;
}

namespace {

// n bytes (sizeof(Word) to 2 sizeof(Word)) as a first and a last word, which
// may overlap.
template <typename Word>
inline void CopyTwoWords(BYTE* to, const BYTE* from, DWORD n) {
  Word head, tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies n (at most 128) bytes in fixed-size moves, the last of them
// overlapping the one before; a literal's bytes are mostly too few for a
// string move to pay.
inline void CopyShort(BYTE* to, const BYTE* from, DWORD n) {
  if (n >= 16) {
    for (DWORD i = 0; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    CopyTwoWords<uint64_t>(to, from, n);
  } else if (n >= 4) {
    CopyTwoWords<uint32_t>(to, from, n);
  } else {
    for (DWORD i = 0; i < n; ++i) to[i] = from[i];
  }
}

// Bit i of word k: in[64 k + i] == in[64 k + i + 1] (clear where there is no
// next byte). The scans of the shortest form only move forward: the words are
// worked out a stretch at a time, each once (the stretch's last word is the
// next stretch's first). A word of triples (three equal bytes from bit i on)
// comes from a word of pairs and the next one.
class PairWords {
 public:
  PairWords(const BYTE* in, DWORD length) : in_(in), length_(length) { Fill(0); }

  // Number of consecutive equal neighbours from `pos`: the run at `pos` less one.
  DWORD EqualFrom(DWORD pos) {
    DWORD n = 0;
    for (;;) {
      const DWORD at = pos + n, offset = at % 64;
      const uint64_t bits = Word(at / 64) >> offset;
      // Past the word's end ~bits has ones, unless the whole word is ones.
      const DWORD ones = ~bits ? DWORD(__builtin_ctzll(~bits)) : 64;
      n += ones;
      if (ones < 64 - offset) return n;
    }
  }
  // The first position from `pos` where three equal bytes start, or the length.
  DWORD NextTriple(DWORD pos) {
    for (DWORD64 at = pos; at < length_; at = (at / 64 + 1) * 64) {
      const DWORD k = DWORD(at / 64);
      const uint64_t pairs = Word(k);
      const uint64_t triples = pairs & ((pairs >> 1) | (words_[k - first_ + 1] << 63));
      const uint64_t bits = triples >> (at % 64);
      if (bits) return DWORD(at) + DWORD(__builtin_ctzll(bits));
    }
    return length_;
  }

 private:
  static constexpr DWORD kWords = 64;

  // Word k, with word k + 1 kept beside it.
  uint64_t Word(DWORD k) {
    if (k - first_ >= kWords) Fill(k);
    return words_[k - first_];
  }
  void Fill(DWORD k) {
    first_ = k;
    for (DWORD i = 0; i <= kWords; ++i) {
      const DWORD64 start = DWORD64(k + i) * 64;
      if (start + 1 >= length_) {
        words_[i] = 0;
        continue;
      }
      const DWORD n = length_ - 1 - start < 64 ? DWORD(length_ - 1 - start) : 64;
      words_[i] = raster_bits::EqualMask(in_ + start, in_ + start + 1, n);
    }
  }

  const BYTE* in_;
  DWORD length_;
  DWORD first_ = 0;
  uint64_t words_[kWords + 1];
};

// The literal of `count` bytes at in[start] in pieces of at most 128, each
// after its control byte; returns the new output length. Where both input and
// output have room for a whole piece, a piece moves as 128 bytes (the output
// bytes past it are written over later), which spares the copy a branch on
// its length.
inline DWORD PutLiteral(BYTE* out, DWORD capacity, DWORD written, const BYTE* in, DWORD length, DWORD start,
                        DWORD count) {
  for (DWORD done = 0; done < count;) {
    const DWORD n = count - done < kMaxRun ? count - done : kMaxRun;
    out[written++] = BYTE(n - 1);
    if (capacity - written >= kMaxRun && length - (start + done) >= kMaxRun) {
      std::memcpy(out + written, in + start + done, kMaxRun);
    } else {
      CopyShort(out + written, in + start + done, n);
    }
    written += n;
    done += n;
  }
  return written;
}

// What a literal of n bytes costs: its bytes and a control byte per 128.
inline DWORD64 LiteralCost(DWORD n) { return DWORD64(n) + (DWORD64(n) + kMaxRun - 1) / kMaxRun; }

}  // namespace

// The shortest form: a pair of equal bytes inside a literal stays there (two
// bytes either way, and the literal needs no new control byte); runs of three
// or more, and a pair that would start a literal, are repeats. A run that
// leaves one byte over after its repeats gives that byte to the literal in
// front of it, where it costs one byte instead of two.
//
// So a literal, once started, goes on up to the next run of three or more
// equal bytes: the scan jumps there on the words of triples instead of
// walking the literal's runs, and the literal goes out in 128-byte pieces
// when it ends.
DWORD Gfx_PackBitsShortest(BYTE* out, DWORD capacity, const BYTE* in, DWORD length) {
  if (!out || !in || length == 0) return 0;
  PairWords words(in, length);
  DWORD written = 0, literalStart = 0, literalLength = 0;
  // `pos` is always the first byte of a run.
  for (DWORD pos = 0; pos < length;) {
    DWORD run;
    if (literalLength == 0) {
      run = 1 + words.EqualFrom(pos);
      if (run == 1) {
        literalStart = pos++, literalLength = 1;
        continue;
      }
    } else {
      // Within a literal the first triple is where the next run of three or
      // more starts (a run that started earlier would have shown its own
      // triple first).
      const DWORD next = words.NextTriple(pos);
      literalLength += next - pos;
      pos = next;
      // The literal only grows: once it alone does not fit, nothing will.
      if (capacity - written < LiteralCost(literalLength)) return 0;
      if (pos == length) break;
      run = 1 + words.EqualFrom(pos);
      if (run % kMaxRun == 1 && literalLength % kMaxRun != 0) {
        ++literalLength;
        ++pos, --run;
        if (capacity - written < LiteralCost(literalLength)) return 0;
      }
      written = PutLiteral(out, capacity, written, in, length, literalStart, literalLength);
      literalLength = 0;
    }
    // Repeats of 128 and one of the rest; a byte left over starts a literal.
    const DWORD full = run / kMaxRun, rest = run % kMaxRun;
    if (capacity - written < 2 * (full + (rest >= 2 ? 1 : 0))) return 0;
    for (DWORD i = 0; i < full; ++i) out[written++] = BYTE(1 - INT(kMaxRun)), out[written++] = in[pos];
    if (rest >= 2) out[written++] = BYTE(1 - INT(rest)), out[written++] = in[pos];
    if (rest == 1) literalStart = pos + run - 1, literalLength = 1;
    pos += run;
    // Most often the byte after a repeat differs from the one after it: a run
    // of one, which starts the next literal.
    if (literalLength == 0 && pos < length && (pos + 1 == length || in[pos] != in[pos + 1]))
      literalStart = pos++, literalLength = 1;
  }
  if (capacity - written < LiteralCost(literalLength)) return 0;
  return PutLiteral(out, capacity, written, in, length, literalStart, literalLength);
}

// A run of L equal bytes costs at least 2 floor(L / 128) + min(L mod 128, 2)
// bytes however it is split between repeats and literals, so at least
// min(L, 2), and at least 2 floor(w / 2) when it spans w whole words of equal
// pairs (then L > 64 w). A byte that equals neither neighbour sits in a
// literal, whose pieces take a control byte per 128 bytes; and a run of three
// or more always goes out as repeats, so such a byte right after one (of
// fewer than 128, which gives no byte away) starts a piece of its own.
// The scan stops once the bound passes `enough`: the counts so far already
// bound the whole.
namespace {

__attribute__((always_inline)) inline DWORD64 PackLowerBoundBody(const BYTE* in, DWORD length, DWORD64 enough) {
  DWORD64 equalPairs = 0, pairRuns = 0, longRuns = 0, pieceStarts = 0;
  DWORD wholeWords = 0;           // whole words of equal pairs in a row so far
  uint64_t before = 0;            // the previous word of pairs
  bool wholeBefore = false, wholeTwoBefore = false;
  for (DWORD start = 0; start + 1 < length; start += 64) {
    const DWORD n = length - 1 - start < 64 ? length - 1 - start : 64;
    const uint64_t pairs = raster_bits::EqualMask(in + start, in + start + 1, n);
    const uint64_t pairs1 = (pairs << 1) | (before >> 63);  // bit i: pair i - 1
    equalPairs += DWORD64(__builtin_popcountll(pairs));
    pairRuns += DWORD64(__builtin_popcountll(pairs & ~pairs1));
    // Bit i: byte i differs from both neighbours, while bytes i - 3 .. i - 1
    // are equal. A run of 128 or more before it would span a whole word of
    // the two before.
    if (!wholeBefore && !wholeTwoBefore) {
      const uint64_t pairs2 = (pairs << 2) | (before >> 62), pairs3 = (pairs << 3) | (before >> 61);
      uint64_t single = ~pairs & ~pairs1 & pairs2 & pairs3;
      if (n < 64) single &= (uint64_t{1} << n) - 1;  // the last byte has no pair bit of its own
      pieceStarts += DWORD64(__builtin_popcountll(single));
    }
    const bool whole = n == 64 && pairs == ~uint64_t{0};
    // Every second whole word of a run adds two (from the fourth on).
    wholeWords = whole ? wholeWords + 1 : 0;
    if (wholeWords >= 4 && wholeWords % 2 == 0) longRuns += 2;
    wholeTwoBefore = wholeBefore, wholeBefore = whole;
    before = pairs;
    // The runs begun in the bytes seen so far, with the rest counted so far.
    const DWORD64 sofar = DWORD64(start) + n + 1 - equalPairs + pairRuns + longRuns + pieceStarts;
    if (sofar > enough) return sofar;
  }
  const DWORD64 runs = length - equalPairs, singles = runs - pairRuns;
  const DWORD64 pieces = (singles + kMaxRun - 1) / kMaxRun;
  return runs + pairRuns + longRuns + (pieceStarts > pieces ? pieceStarts : pieces);
}

DWORD64 PackLowerBoundGeneric(const BYTE* in, DWORD length, DWORD64 enough) {
  return PackLowerBoundBody(in, length, enough);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("popcnt"))) DWORD64 PackLowerBoundPopcnt(const BYTE* in, DWORD length, DWORD64 enough) {
  return PackLowerBoundBody(in, length, enough);
}
#define VLM_RASTER_HAVE_POPCNT 1
#endif

}  // namespace

DWORD64 Gfx_PackBitsLowerBound(const BYTE* in, DWORD length, DWORD64 enough) {
  if (!in || length == 0) return 0;
#ifdef VLM_RASTER_HAVE_POPCNT
  static const bool popcnt = __builtin_cpu_supports("popcnt");
  if (popcnt) return PackLowerBoundPopcnt(in, length, enough);
#endif
  return PackLowerBoundGeneric(in, length, enough);
}
