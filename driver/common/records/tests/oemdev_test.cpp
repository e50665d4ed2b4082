/*
 * Pins the 7664-byte OEMDEV block to fixed byte positions, so that a change to the struct, the
 * field table or the built-in defaults shows up as a failure. The tests start from a freshly
 * loaded default block, or one filled with a constant byte, and read it back through raw byte
 * helpers that bypass the struct's members. The same offsets are then compared with what the field
 * table, the key lookup and the integer accessors report. Further tests change single bytes and
 * check how the checksum and the head check react. No block is shared between tests, so they can
 * run in any order.
 */
#include "records/oemdev.h"

#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns a copy that the caller may change freely. Because of the 0xCC fill, a byte that the
// loader skips shows up in the tests that expect zero or a set value there.
OEMDEV Defaults() {
  OEMDEV block;
  std::memset(&block, 0xCC, sizeof(block));  // every byte must be written
  OemDevLoadBuiltInDefaults(block);
  return block;
}

// The const and writable forms give byte access at any offset, so the raw readers need no
// alignment and no member names.
const BYTE* Bytes(const OEMDEV& block) { return reinterpret_cast<const BYTE*>(&block); }
BYTE* Bytes(OEMDEV& block) { return reinterpret_cast<BYTE*>(&block); }

// Little-endian integer at a fixed offset, read without the struct or the
// descriptors so that it checks both.
LONG RawInt(const OEMDEV& block, size_t offset, size_t size, bool isSigned) {
  DWORD v = 0;
  // Assembles the value low byte first: 0x65 followed by 0x01 gives 0x65 | 0x01 << 8 = 0x165,
  // which is 357.
  for (size_t i = 0; i < size; ++i) v |= static_cast<DWORD>(Bytes(block)[offset + i]) << (8 * i);
  // Extends the sign of fields narrower than 32 bits: 0xFFFF with size 2 has bit 15 set and
  // becomes 0xFFFFFFFF, or -1. Size 4 must be left out because it needs no extension and a shift
  // by 32 would be undefined.
  if (isSigned && size < 4 && (v & (DWORD{1} << (8 * size - 1))) != 0) v |= ~DWORD{0} << (8 * size);
  return static_cast<LONG>(v);
}

// The length is capped at the field size, so a text that fills its field without a NUL does not
// run on into the next field.
std::string RawText(const OEMDEV& block, size_t offset, size_t size) {
  const char* p = reinterpret_cast<const char*>(Bytes(block) + offset);
  return std::string(p, strnlen(p, size));
}

// Here the limit counts 16-bit units, not bytes: 41 units span 82 bytes. Reading stops at the
// first zero unit or at the limit, whichever comes first.
std::u16string RawWideText(const OEMDEV& block, size_t offset, size_t units) {
  std::u16string s;
  for (size_t i = 0; i < units; ++i) {
    const char16_t c = static_cast<char16_t>(RawInt(block, offset + 2 * i, 2, false));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

TEST(OemDevLayout, SizeAndLandmarks) {
  EXPECT_EQ(sizeof(OEMDEV), 7664u);
  EXPECT_EQ(offsetof(OEMDEV, dwCheckSum), 7660u);
  // The last byte of the ten 45-byte elements: 180 + 405 + 44 = 629, directly before nCopies at
  // 630.
  EXPECT_EQ(offsetof(OEMDEV, PTInfoEach[9].nPaperPrePunched), 180u + 45u * 9 + 44);
  EXPECT_EQ(offsetof(OEMDEV, SubTTFontName[26]), 4988u + 32u * 26);
  EXPECT_EQ(offsetof(OEMDEV, SubTTFontNameNumber[26]), 6748u + 4u * 26);
  EXPECT_EQ(offsetof(OEMDEV, WmkInfo.bMultiStamp), 3004u);
  EXPECT_EQ(offsetof(OEMDEV, ColorAdjustMFP.EachEtcType2.Others.nSmoothing), 3529u);
}

// Every element of every row lies inside the block, no two share a byte, and
// together they cover it.
TEST(OemDevLayout, TableCoversEveryByteOnce) {
  size_t count = 0;
  const OemDevFieldInfo* table = OemDevFieldTable(&count);
  // A lower bound only, so that an empty or badly truncated table fails at once.
  ASSERT_GT(count, 400u);
  // Maps each byte of the block to the row that claimed it, with -1 for unclaimed, so that an
  // overlap can name the earlier row.
  std::vector<int> owner(kOemDevSize, -1);
  size_t previousStart = 0;
  for (size_t r = 0; r < count; ++r) {
    const OemDevFieldInfo& f = table[r];
    SCOPED_TRACE(std::string(f.name) + (f.member ? f.member : ""));
    // Order is judged by a row's first element only, since members of an array of structs
    // interleave. Equal starts pass here, but the overlap check below catches them.
    EXPECT_GE(f.offset, previousStart) << "rows are in block order";
    previousStart = f.offset;
    ASSERT_GE(f.count, 1u);
    // The stride matters only between elements, so a row with a single element may hold any value
    // there. It may exceed the size: the 32-byte szKey recurs every 45 bytes.
    if (f.count > 1) {
      EXPECT_GE(f.stride, f.size);
    }
    for (size_t i = 0; i < f.count; ++i) {
      const size_t start = f.offset + i * f.stride;
      // Must stop the test on failure, because the loop below indexes owner with these positions.
      ASSERT_LE(start + f.size, kOemDevSize);
      for (size_t k = start; k < start + f.size; ++k) {
        ASSERT_EQ(owner[k], -1) << "byte " << k << " also belongs to row " << owner[k];
        owner[k] = static_cast<int>(r);
      }
    }
  }
  // Finds the gaps. Unassigned spans of the block therefore need rows of their own in the table,
  // or this loop fails.
  for (size_t k = 0; k < kOemDevSize; ++k) EXPECT_NE(owner[k], -1) << "byte " << k;
}

struct IntDefault {
  const char* key;
  size_t offset;
  size_t size;
  // Decides both the expected kind and the sign extension in RawInt. It does not follow from the
  // name's prefix: bDigit is a signed 4-byte field, bHidePassword an unsigned single byte.
  bool isSigned;
  LONG value;
};

// Each row states offset, size, signedness and value by hand, independently of the table. A new or
// moved field needs its numbers changed here as well.
TEST(OemDevDefaults, Integers) {
  const IntDefault rows[] = {
      {"dwOEMDevSize", 12, 4, false, 7664},
      {"bPassthruOff", 52, 4, true, 0},
      {"nOrientation", 72, 1, false, 1},
      {"nPaperSize", 74, 2, true, 9},
      {"rcMargin.bottom", 86, 2, true, 43},
      {"sizInUserDefPaperMM.cy", 91, 2, true, 2970},
      {"sizInUserDefPaperIN.cx", 96, 4, true, 827},
      {"sizOutUserDefPaperIN.cy", 120, 4, true, 1169},
      {"nOutPaperSize", 104, 2, true, 357},
      {"nMediaType", 130, 2, true, 257},
      {"PTInfoAuto.nPaperType2", 171, 2, true, 256},
      {"PTInfoAuto.nPaperColor", 177, 2, true, 257},
      {"PTInfoEach[0].nPaperType2", 216, 2, true, 256},
      {"PTInfoEach[8].nPaperWeight", 180 + 45 * 8 + 38, 2, true, 257},
      {"PTInfoEach[9].nPaperType2", 180 + 45 * 9 + 36, 2, true, 0},
      {"PTInfoEach[9].nPaperColor", 180 + 45 * 9 + 42, 2, true, 0},
      {"nCopies", 630, 2, false, 1},
      {"bHidePassword", 768, 1, false, 1},
      {"nAuthServer", 1142, 2, false, 1},
      {"nDuplex", 2436, 1, false, 1},
      {"wBookletMargin", 2450, 2, false, 1},
      {"nOutBin", 2496, 2, true, 257},
      {"nFrontCoverTray", 2528, 2, true, 32767},
      {"CoverPrinter.nSeparatorTray", 2540, 2, true, 32767},
      {"WmkInfo.wSize", 2976, 2, false, 72},
      {"WmkInfo.crColor", 2978, 4, false, 255},
      {"WmkInfo.bBkGrnd", 3002, 1, false, 1},
      {"dwHFE_StartNumber", 3028, 4, false, 1},
      {"DateTimePageNo.nPN_ChapterNum", 3164, 4, true, 1},
      {"CP_DateTime.wTimeFormat", 3202, 2, false, 1},
      {"bDigit", 3216, 4, true, 1},
      {"nFormListPos", 3350, 2, true, -1},
      {"nFormListPos2p", 3456, 2, true, -1},
      {"DevOvlInfo.DevOvlBack.nDevOvlDensity", 3451, 1, false, 100},
      {"ColorAdjustMFP.EachEtc.nScreenSmooth", 3518, 1, true, 1},
      {"ColorICM.nIntent", 3536, 1, false, 2},
      {"nResoHV", 3542, 2, true, 848},
      {"nBitsPixel", 3544, 2, true, 24},
      {"ColorGraphics.nScreen", 3574, 1, false, 2},
      {"nGraphicsRGBColor", 3938, 2, true, 1},
      {"nJpegCompressRatio", 4984, 1, false, 95},
      {"SubFontEntryNum", 6744, 2, false, 9},
      {"bPPTRmvWhiteBkg", 6860, 4, true, 1},
      {"nChkBlankRatio", 6867, 1, false, 75},
      {"sizServerPaper.cy", 7536, 2, true, 2970},
      {"byDeviceFontCount", 7539, 1, false, 128},
      {"dwOSPlatformId", 7656, 4, false, 0},
  };
  const OEMDEV block = Defaults();
  for (const IntDefault& row : rows) {
    SCOPED_TRACE(row.key);
    OemDevField f{};
    ASSERT_TRUE(OemDevFindField(row.key, &f));
    EXPECT_EQ(f.offset, row.offset);
    EXPECT_EQ(f.size, row.size);
    EXPECT_EQ(f.kind, row.isSigned ? OemDevKind::Signed : OemDevKind::Unsigned);
    // The raw read checks the template at the stated offset, and the accessor below must give the
    // same value through the looked-up field. If only the second fails, the fault lies in the
    // descriptor or the accessor.
    EXPECT_EQ(RawInt(block, row.offset, row.size, row.isSigned), row.value);
    EXPECT_EQ(OemDevReadInt(block, f), row.value);
  }
}

TEST(OemDevDefaults, HeadAndFixedBytes) {
  const OEMDEV block = Defaults();
  // The head is 12 bytes: the size 0x1DF0 = 7664 with its low byte first, the four signature
  // characters, then version 1 as a 32-bit integer.
  const BYTE head[12] = {0xF0, 0x1D, 0, 0, 'S', 'P', 'L', 'X', 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(Bytes(block), head, sizeof(head)), 0);
  // Loading defaults leaves the trailer at zero. It becomes valid only once OemDevStoreChecksum
  // has run.
  EXPECT_EQ(RawInt(block, 7660, 4, false), 0) << "the template carries no checksum";
  EXPECT_EQ(OemDevCheckHead(block, kOemDevSeriesName), OemDevHeadResult::Ok);
  // Unassigned spans that hold set bytes in the template.
  const size_t ones[] = {2510, 3153, 3154, 3176, 3177, 3179, 3185, 3187, 3188, 3460, 3462, 3470, 3472};
  for (size_t k : ones) EXPECT_EQ(Bytes(block)[k], 1) << "byte " << k;
  EXPECT_EQ(Bytes(block)[6869], 5);
  EXPECT_EQ(Bytes(block)[2511], 0);
  EXPECT_EQ(Bytes(block)[3178], 0);
  EXPECT_EQ(Bytes(block)[6868], 0);
  for (size_t k = 769; k < 769 + 73; ++k) ASSERT_EQ(Bytes(block)[k], 0) << "szJobPass byte " << k;
  // Covers bytes 585 to 629, the whole tenth element. It stays zero, unlike elements 0 and 8,
  // whose paper fields have nonzero defaults.
  for (size_t k = 180 + 45 * 9; k < 630; ++k) ASSERT_EQ(Bytes(block)[k], 0) << "PTInfoEach[9] byte " << k;
}

TEST(OemDevDefaults, Texts) {
  const OEMDEV block = Defaults();
  EXPECT_EQ(RawText(block, 16, 16), "QX380-2");
  EXPECT_EQ(RawText(block, 32, 16), "PCLXL");
  EXPECT_EQ(RawText(block, 135, 32), "");
  // The three sRGB names start 172 bytes apart, at 3940, 4112 and 4284.
  EXPECT_EQ(RawWideText(block, 3940, 41), u"sRGB");
  EXPECT_EQ(RawWideText(block, 4112, 41), u"sRGB");
  EXPECT_EQ(RawWideText(block, 4284, 41), u"sRGB");
  EXPECT_EQ(RawWideText(block, 3580, 41), u"");
  EXPECT_EQ(RawWideText(block, 638, 65), u"");
}

struct FontRow {
  const char16_t* face;  // as the user sees it; converted to code page 932 for comparison
  BYTE index;
  const char* printerFont;
  // Bytes are summed as unsigned values. For Arial that is 65 + 114 + 105 + 97 + 108 = 489. The
  // first Japanese face has six bytes of 0x80 or more, so summing signed chars would give 1383 - 6
  // * 256 = -153.
  LONG check;
};

// The check value is the byte sum of the face name. "Courier New" and
// "Times New Roman" are listed elsewhere with 726 and 1405, which are not
// their byte sums; the sums hold.
TEST(OemDevDefaults, FontSubstitutionTable) {
  const FontRow rows[] = {
      {u"Arial", 5, "Arial", 489},
      {u"Courier New", 11, "Courier", 1059},
      {u"Times New Roman", 23, "Times New Roman", 1385},
      {u"Symbol", 20, "Symbol", 630},
      {u"Wingdings", 26, "Wingdings", 938},
      {u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", 29, "HGGothic-Bold", 1383},
      {u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", 30, "HGPGothic-Bold", 1624},
      {u"\uFF2D\uFF33 \u660E\u671D", 31, "HGMincho-Light", 1169},
      {u"\uFF2D\uFF33 \uFF30\u660E\u671D", 32, "HGPMincho-Light", 1410},
  };
  const OEMDEV block = Defaults();
  // Slot i of the table is spread over four parallel arrays: face names at 4988, font indexes at
  // 5852, printer font names at 5879 and check values at 6748. The first nine slots are filled,
  // matching SubFontEntryNum, and the other 18 must be clear.
  for (size_t i = 0; i < 27; ++i) {
    SCOPED_TRACE(i);
    const std::string face = RawText(block, 4988 + 32 * i, 32);
    if (i < std::size(rows)) {
      char expected[32] = {};
      // The block stores faces as code page 932 bytes, so the expected text is converted before
      // comparing. Passing -1 converts the terminating NUL too, and a return of 0 means that the
      // conversion failed.
      ASSERT_GT(WideCharToMultiByte(932, 0, rows[i].face, -1, expected, sizeof(expected), nullptr, nullptr), 0);
      EXPECT_EQ(face, expected);
      EXPECT_EQ(Bytes(block)[5852 + i], rows[i].index);
      EXPECT_EQ(RawText(block, 5879 + 32 * i, 32), rows[i].printerFont);
      EXPECT_EQ(RawInt(block, 6748 + 4 * i, 4, true), rows[i].check);
      // Recomputes the check from the stored face, so the name and its number cannot drift apart
      // unnoticed.
      EXPECT_EQ(OemDevFontNameCheck(face.c_str()), rows[i].check);
    } else {
      EXPECT_EQ(face, "");
      EXPECT_EQ(Bytes(block)[5852 + i], 0);
      EXPECT_EQ(RawText(block, 5879 + 32 * i, 32), "");
      EXPECT_EQ(RawInt(block, 6748 + 4 * i, 4, true), 0);
    }
  }
}

TEST(OemDevChecksum, RoundTripAndOneByteChanges) {
  OEMDEV block = Defaults();
  OemDevStoreChecksum(block);
  EXPECT_TRUE(OemDevChecksumValid(block));
  // The positions include the first byte and 7659, the last one that is summed. Flipping one bit
  // shifts the sum by 0x40 times a power of 256 below 2^32, which never cancels out, so such a
  // change must be detected.
  for (size_t k : {size_t{0}, size_t{13}, size_t{630}, size_t{4989}, size_t{7659}}) {
    OEMDEV changed = block;
    Bytes(changed)[k] ^= 0x40;
    EXPECT_FALSE(OemDevChecksumValid(changed)) << "byte " << k;
  }
}

TEST(OemDevChecksum, TrailerIsNotSummed) {
  OEMDEV block = Defaults();
  // The sum has to ignore its own four bytes, otherwise storing it would change the result and no
  // stored block could validate.
  const DWORD sum = OemDevChecksum(block);
  for (size_t k = 7660; k < 7664; ++k) Bytes(block)[k] = 0xA5;
  EXPECT_EQ(OemDevChecksum(block), sum);
}

TEST(OemDevChecksum, SumsLittleEndianWordsAndWraps) {
  OEMDEV block;
  std::memset(&block, 0, sizeof(block));
  // Fills the last three summed words, at 7648, 7652 and 7656. The first addition wraps to 1, and
  // adding 0x100 gives 0x101.
  const BYTE words[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00};
  std::memcpy(Bytes(block) + 7648, words, sizeof(words));
  EXPECT_EQ(OemDevChecksum(block), 0x101u);  // 0xFFFFFFFF + 2 + 0x100, modulo 2^32

  std::memset(&block, 0xFF, sizeof(block));
  // The 7660 bytes before the trailer make 1915 words. Each is 0xFFFFFFFF, which counts as -1, so
  // the total is -1915 modulo 2^32. Including the trailer would give -1916.
  EXPECT_EQ(OemDevChecksum(block), static_cast<DWORD>(0u - 1915u));
  OemDevStoreChecksum(block);
  EXPECT_EQ(RawInt(block, 7660, 4, false), static_cast<LONG>(0u - 1915u));
}

TEST(OemDevHead, RejectsEachBrokenField) {
  struct Case {
    const char* what;
    size_t offset;
    // Written over the defaults at the offset. For example, 0x1E at 13 turns dwOEMDevSize from
    // 0x1DF0 into 0x1EF0, and 'X' at 23 replaces the NUL and lengthens the model name. Bytes
    // behind a NUL are not part of the name, so changing them must still give Ok.
    std::vector<BYTE> bytes;
    OemDevHeadResult expected;
  };
  const Case cases[] = {
      {"size", 0, {0xF1}, OemDevHeadResult::BadSize},
      {"signature", 7, {'x'}, OemDevHeadResult::BadSignature},
      {"signature case", 4, {'s'}, OemDevHeadResult::BadSignature},
      {"version", 8, {2}, OemDevHeadResult::BadVersion},
      {"dwOEMDevSize", 13, {0x1E}, OemDevHeadResult::BadOEMDevSize},
      {"model name", 22, {'3'}, OemDevHeadResult::BadModelName},
      {"model name case", 16, {'q'}, OemDevHeadResult::BadModelName},
      {"model name longer", 23, {'X'}, OemDevHeadResult::BadModelName},
      {"model name without NUL", 16, std::vector<BYTE>(16, 'Q'), OemDevHeadResult::BadModelName},
      {"PDL name", 32, {'P', 'C', 'L', '6'}, OemDevHeadResult::BadPDLName},
      {"PDL name longer", 37, {'2'}, OemDevHeadResult::BadPDLName},
      {"bytes behind the model name's NUL", 24, {'Z', 'Z'}, OemDevHeadResult::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh block for each case keeps one field broken at a time, so the result must name
    // exactly that field. Which error wins when several are broken is not fixed here.
    OEMDEV block = Defaults();
    std::memcpy(Bytes(block) + c.offset, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(OemDevCheckHead(block, kOemDevSeriesName), c.expected);
  }
  const OEMDEV block = Defaults();
  // The expected name must match in full: a different last character, a mere prefix and a null
  // pointer all give BadModelName.
  EXPECT_EQ(OemDevCheckHead(block, "QX380-3"), OemDevHeadResult::BadModelName);
  EXPECT_EQ(OemDevCheckHead(block, "QX380"), OemDevHeadResult::BadModelName);
  EXPECT_EQ(OemDevCheckHead(block, nullptr), OemDevHeadResult::BadModelName);
}

TEST(OemDevHead, FoundAtAnyPositionOfABuffer) {
  const OEMDEV block = Defaults();
  std::vector<BYTE> buffer(40, 0x55);
  // Copies just the 12 head bytes to an odd position, so the check must work unaligned and on the
  // head alone.
  std::memcpy(buffer.data() + 7, &block, 12);
  EXPECT_TRUE(OemDevHasHead(buffer.data() + 7, 12));
  EXPECT_FALSE(OemDevHasHead(buffer.data() + 7, 11)) << "fewer than 12 bytes hold no head";
  // The head starts one byte further on and lies within the given length, yet the answer is no:
  // this function tests one position and does not search.
  EXPECT_FALSE(OemDevHasHead(buffer.data() + 6, 20));
  EXPECT_FALSE(OemDevHasHead(nullptr, 12));
}

// The defaults let a row for a missing key stop after false. They are not compared, since the loop
// skips the remaining checks for such rows.
struct Lookup {
  const char* key;
  bool found;
  DWORD offset = 0;
  DWORD size = 0;
  OemDevKind kind = OemDevKind::Reserved;
  bool carried = false;
};

TEST(OemDevFields, FindByKey) {
  // An array key needs an index in plain decimal, without sign, space or leading zero, and below
  // the element count. The 20-digit index exceeds 64 bits and must be refused, not wrapped into
  // range. Names match whole and by case, and a struct or array name alone is no key. Neither are
  // reserved spans, the head's fields or the checksum.
  const Lookup rows[] = {
      {"nCopies", true, 630, 2, OemDevKind::Unsigned, true},
      {"WmkInfo.ptWmkPos.y", true, 2988, 4, OemDevKind::Signed, true},
      {"WmkInfo.szWmkStr", true, 2652, 258, OemDevKind::WideText, true},
      {"szVLUserName", true, 848, 193, OemDevKind::AnsiText, true},
      {"ColorAdjustMFP.MatchAll.nBrightness", true, 3482, 1, OemDevKind::Signed, true},
      {"szJobPass", true, 769, 73, OemDevKind::Bytes, false},
      {"szAppFileName", true, 7606, 32, OemDevKind::WideText, false},
      // array elements at their bounds
      {"PTInfoEach[0].szKey", true, 180, 32, OemDevKind::AnsiText, true},
      {"PTInfoEach[9].nPaperPrePunched", true, 180 + 45 * 9 + 44, 1, OemDevKind::Unsigned, true},
      {"PTInfoEach[10].szKey", false},
      {"SubTTFontName[0]", true, 4988, 32, OemDevKind::AnsiText, true},
      {"SubTTFontName[26]", true, 4988 + 32 * 26, 32, OemDevKind::AnsiText, true},
      {"SubTTFontName[27]", false},
      {"bySubPrnFontIndex[26]", true, 5852 + 26, 1, OemDevKind::Unsigned, true},
      {"SubPrnFontName[13]", true, 5879 + 32 * 13, 32, OemDevKind::AnsiText, true},
      {"SubTTFontNameNumber[26]", true, 6748 + 4 * 26, 4, OemDevKind::Signed, true},
      // malformed indexes
      {"SubTTFontName", false},
      {"SubTTFontName[]", false},
      {"SubTTFontName[01]", false},
      {"SubTTFontName[-1]", false},
      {"SubTTFontName[+1]", false},
      {"SubTTFontName[ 1]", false},
      {"SubTTFontName[1", false},
      {"SubTTFontName[1]x", false},
      {"SubTTFontName[99999999999999999999]", false},
      {"PTInfoEach[3]", false},
      {"PTInfoEach[3].szKeyX", false},
      {"PTInfoEach[3].reserved", false},
      // names that are prefixes of others
      {"nBinding", true, 2453, 1, OemDevKind::Unsigned, true},
      {"nBindingUp", true, 2456, 2, OemDevKind::Signed, true},
      {"bNupBorder", true, 2443, 1, OemDevKind::Unsigned, true},
      {"bNupBorder_ui", true, 1406, 1, OemDevKind::Unsigned, true},
      {"nBindin", false},
      {"WmkInfo", false},
      {"WmkInfo.ptWmkPos", false},
      // unknown, wrong case, no key
      {"", false},
      {"ncopies", false},
      {"nCopies ", false},
      {"nAuthUserType", false},
      {"dwSize", false},
      {"signature", false},
      {"dwCheckSum", false},
      {"reserved48", false},
      {"PTInfoAuto.reserved", false},
      {"DateTimePageNo.reserved3176", false},
  };
  for (const Lookup& row : rows) {
    SCOPED_TRACE(row.key);
    OemDevField f{};
    ASSERT_EQ(OemDevFindField(row.key, &f), row.found);
    if (!row.found) continue;
    EXPECT_EQ(f.offset, row.offset);
    EXPECT_EQ(f.size, row.size);
    EXPECT_EQ(f.kind, row.kind);
    EXPECT_EQ(f.carried, row.carried);
  }
  OemDevField f{};
  // Wide keys follow the same path syntax. The field describes one element, so its offset already
  // includes the index: 180 + 45 * 9 + 32 = 617.
  ASSERT_TRUE(OemDevFindField(u"PTInfoEach[9].nValue", &f));
  EXPECT_EQ(f.offset, 180u + 45 * 9 + 32);
  EXPECT_EQ(f.index, 9u);
  EXPECT_FALSE(OemDevFindField(u"nCopi\u00E9s", &f));
  // A null key is simply not found. The cast selects the narrow-character form of the function.
  EXPECT_FALSE(OemDevFindField(static_cast<const char*>(nullptr), &f));
}

// Passwords, authentication data, the head, the trailer, hPrinter and the
// run-time fields never go into a settings file.
TEST(OemDevFields, SecretsAndRunTimeFieldsAreNotCarried) {
  for (const char* key : {"szJobPass", "wJobPassLen", "szCopyPass", "wCopyPassLen", "szAuthUserPass",
                          "wAuthUserPassLen", "szDeptPass", "wDeptPassLen", "szExpensePass", "wExpensePassLen",
                          "szAuthUserName", "szDeptName", "szAccessNumber", "szEmailAddress", "hPrinter",
                          "dwOEMDevSize", "szModelName", "szPDLName", "szJobName", "byEasySetKind"}) {
    OemDevField f{};
    // These keys must still be found: a successful lookup does not mean that a field may be
    // written to a settings file, so callers have to test carried.
    ASSERT_TRUE(OemDevFindField(key, &f)) << key;
    EXPECT_FALSE(f.carried) << key;
  }
  size_t count = 0;
  const OemDevFieldInfo* table = OemDevFieldTable(&count);
  for (size_t r = 0; r < count; ++r) {
    const OemDevFieldInfo& f = table[r];
    // Applies the rule to the whole table, so a row added later at 7606 or beyond, or in the
    // 12-byte head, fails here if it is marked as carried, even when no key above names it.
    if (f.offset >= 7606 || f.offset < 12 || f.kind == OemDevKind::Reserved || f.kind == OemDevKind::Head) {
      EXPECT_FALSE(f.carried) << f.name;
    }
  }
}

TEST(OemDevFields, IntegersWidenByKindAndStoreLowBytes) {
  OEMDEV block = Defaults();
  OemDevField u8{}, s8{}, u16{}, s16{}, s32{}, text{};
  ASSERT_TRUE(OemDevFindField("nNup", &u8));
  ASSERT_TRUE(OemDevFindField("nMonoDensity", &s8));
  ASSERT_TRUE(OemDevFindField("nCopies", &u16));
  ASSERT_TRUE(OemDevFindField("nFormListPos", &s16));
  ASSERT_TRUE(OemDevFindField("SubTTFontNameNumber[3]", &s32));
  ASSERT_TRUE(OemDevFindField("szCPText", &text));

  OemDevWriteInt(block, u8, 255);
  EXPECT_EQ(OemDevReadInt(block, u8), 255);
  // 256 is 0x100, and only its low byte is stored, so the value becomes 0. Values are neither
  // clamped nor rejected, which leaves range checks to the caller.
  OemDevWriteInt(block, u8, 256);
  EXPECT_EQ(OemDevReadInt(block, u8), 0);
  OemDevWriteInt(block, s8, 0xFF);
  EXPECT_EQ(OemDevReadInt(block, s8), -1);
  // The same bits read back by kind: -1 stored in an unsigned 16-bit field returns 65535, while
  // the signed nFormListPos returns its default of -1.
  OemDevWriteInt(block, u16, -1);
  EXPECT_EQ(OemDevReadInt(block, u16), 65535);
  EXPECT_EQ(OemDevReadInt(block, s16), -1);
  OemDevWriteInt(block, s32, -123456);
  EXPECT_EQ(static_cast<LONG>(block.SubTTFontNameNumber[3]), -123456);
  // 1385 is the default check value of Times New Roman in slot 2, so the write to slot 3 stayed
  // within its own four bytes.
  EXPECT_EQ(static_cast<LONG>(block.SubTTFontNameNumber[2]), 1385) << "neighbours untouched";
  EXPECT_EQ(block.nNup, 0);
  EXPECT_EQ(block.bPageBorder, 1) << "the byte behind nNup is untouched";

  OemDevWriteInt(block, text, 0x41);
  EXPECT_EQ(static_cast<WCHAR>(block.szCPText[0]), u'\0') << "integers are not written into texts";
  // The pointer refers to the block itself at the field's offset, so writing through it changes
  // the block.
  EXPECT_EQ(OemDevFieldBytes(block, text), reinterpret_cast<BYTE*>(&block) + 3220);
}

}  // namespace
