/*
 * Checks the description-file reader by compiling short text sources into files in a temporary
 * folder, opening them and comparing what the DataFile_ calls return with values worked out by
 * hand. Sources with named entries yield well-formed files, while raw sources spell out the bytes,
 * so that broken chains, cut records and odd lengths can be written down. Tests go through the
 * fixture's Write, Open and Build, and the reading mode has to be set before the open. The last
 * test leaves the small sources behind and cuts up the driver's own built description files.
 */
#include "datafile/datafile.h"

#include "datafile/datafile_testing.h"
#include "testsupport/sysroot.h"
#include "vpdc/vpdc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using vlmtest::U16;

// Lets FilePtr own an open reader. A FilePtr local to a loop body closes at the end of that round,
// which matters because the next round usually writes the same path again.
struct CloseFile {
  void operator()(DataFile* f) const { DataFile_Close(f); }
};
using FilePtr = std::unique_ptr<DataFile, CloseFile>;

// Two lower-case digits per byte, the form that the bytes line of a raw source takes: "AB" becomes
// "4142". The loop variable is unsigned because a negative char would give a negative index into
// digits.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// One 64-byte entry (header and list header) of a raw source.
std::string RawEntry(const std::string& name, uint32_t next) {
  // The fields add up to 32 + 4 + 8 + 4 + 4 + 12 = 64 bytes, with next at offset 48. The name may
  // have at most 32 characters, since 32 - name.size() is unsigned and would wrap. A name of
  // exactly 32 leaves no terminating zero in the field.
  return "  bytes " + Hex(name) + "\n  pad " + std::to_string(32 - name.size()) +
         "\n  u32 0\n  pad 8\n  u32 0\n  u32 " + std::to_string(next) + "\n  pad 12\n";
}

// The header takes 8 bytes with entriesEnd at offset 4, so entries made by RawEntry start at 8,
// 72, 136 and 200. The offsets expected by the chain test rest on this.
std::string RawHeader(uint32_t entriesEnd) { return "raw\n  u32 0\n  u32 " + std::to_string(entriesEnd) + "\n"; }

// Every test runs twice: reading from the memory copy, and from the file as
// when no memory was left for the copy.
class DataFileTest : public ::testing::TestWithParam<bool> {
 protected:
  // The switch is global and acts when a file is opened, so it is set before the test body runs
  // and put back afterwards; otherwise a later test would inherit the mode.
  void SetUp() override { DataFile_SetForceNoCopy(GetParam()); }
  void TearDown() override { DataFile_SetForceNoCopy(false); }

  // Compiles the source and returns the path even if compiling failed, since EXPECT_TRUE records
  // the failure and goes on. Calls without a name share t.VPD, so a test that needs two files at
  // once must name the second.
  std::string Write(const std::string& source, const std::string& name = "t.VPD") {
    std::string path = dir_.file(name);
    std::string error;
    EXPECT_TRUE(vpdc::CompileToFile(source, path, error)) << error;
    return path;
  }

  // Returns null without a test failure when the file can't be opened, because some tests expect
  // just that. Build is the variant for files that must open.
  FilePtr Open(const std::string& path) {
    FilePtr f(DataFile_OpenW(U16(path).c_str()));
    if (f) {
      // Proves that the wanted mode was really reached: the copy is missing exactly in the
      // FromFile run. This holds for an empty file too, which must still have a non-null copy in
      // the FromCopy run.
      EXPECT_EQ(f->copy == nullptr, GetParam());
    }
    return f;
  }

  FilePtr Build(const std::string& source) {
    FilePtr f = Open(Write(source));
    EXPECT_TRUE(f);
    return f;
  }

  vlmtest::TempSysRoot root_;
  // Outlives the FilePtr locals of a test body, so the files are closed before the folder object
  // is destroyed.
  vlmtest::TempDir dir_;
};

INSTANTIATE_TEST_SUITE_P(Modes, DataFileTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FromFile" : "FromCopy"; });

TEST_P(DataFileTest, FindEntryMatchesWholeNameIgnoringCase) {
  // Entries without a body are 64 bytes: Staple_op at 8, Staple at 72, Copies at 136.
  FilePtr f = Build(
      "entry Staple_op elements\nend\n"
      "entry Staple elements\nend\n"
      "entry Copies none\nend\n");
  // Offset 0 means not found; no entry can lie there because the header does. Staple_op stands
  // before Staple on purpose: a lookup that compared just the first six letters would answer 8
  // instead of 72 for "Staple". "Stap" and "Staple_opx" try the same mistake from the shorter and
  // the longer side.
  struct Case {
    const char* name;
    DWORD offset;
  } cases[] = {
      {"Staple", 72}, {"staple", 72}, {"STAPLE_OP", 8}, {"Copies", 136},
      {"Stap", 0},    {"Staple_opx", 0}, {"", 0},        {"Missing", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DataFile_FindEntry(f.get(), c.name), c.offset) << c.name;
}

// A walk starts at 8 and goes on while next is larger than the current offset and below
// entriesEnd. In the plain chain it runs 8, 72, 136 and finds C, as 136 is below 200. With
// entriesEnd 136 and A pointing to 136 it stops, although B lies at 72, since entries are reached
// through next and not by position. If a backwards or self-pointing next were followed, the lookup
// would circle for ever.
TEST_P(DataFileTest, FindEntryWalksOnlyForwardInsideTheChain) {
  // Three rows need care. The truncated one leaves a single byte 0x42 at offset 72, which must not
  // pass for an entry named B. The 32-character name has no terminator, so the comparison has to
  // stop at the field's end. The header-only row has an entriesEnd of 400 that promises entries
  // the file doesn't hold.
  struct Case {
    const char* what;
    std::string source;
    const char* lookup;
    DWORD offset;
  } cases[] = {
      {"plain chain", RawHeader(200) + RawEntry("A", 72) + RawEntry("B", 136) + RawEntry("C", 200) + "end\n", "C", 136},
      {"next at entriesEnd ends the walk", RawHeader(136) + RawEntry("A", 136) + RawEntry("B", 136) + "end\n", "B", 0},
      {"next beyond entriesEnd ends the walk", RawHeader(136) + RawEntry("A", 500) + RawEntry("B", 136) + "end\n", "B", 0},
      {"entry at entriesEnd is never returned", RawHeader(8) + RawEntry("A", 72) + "end\n", "A", 0},
      {"entry beyond entriesEnd is never returned", RawHeader(0) + RawEntry("A", 72) + "end\n", "A", 0},
      {"backwards next ends the walk", RawHeader(400) + RawEntry("A", 72) + RawEntry("B", 8) + "end\n", "C", 0},
      {"next to itself ends the walk", RawHeader(400) + RawEntry("A", 8) + "end\n", "B", 0},
      {"forward skip", RawHeader(400) + RawEntry("A", 136) + RawEntry("B", 200) + RawEntry("C", 400) + "end\n", "B", 0},
      {"forward skip finds the target", RawHeader(400) + RawEntry("A", 136) + RawEntry("B", 200) + RawEntry("C", 400) + "end\n", "C", 136},
      {"truncated entry", RawHeader(400) + RawEntry("A", 72) + "  bytes 42\nend\n", "B", 0},
      {"a name twice: the first in the chain", RawHeader(400) + RawEntry("a", 72) + RawEntry("A", 136) + RawEntry("B", 400) + "end\n", "A", 8},
      {"name filling all 32 bytes", RawHeader(400) + RawEntry(std::string(32, 'N'), 400) + "end\n", "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", 8},
      {"empty file", "raw\nend\n", "A", 0},
      {"header only", RawHeader(400) + "end\n", "A", 0},
  };
  for (const Case& c : cases) {
    FilePtr f = Build(c.source);
    EXPECT_EQ(DataFile_FindEntry(f.get(), c.lookup), c.offset) << c.what;
  }
}

// The result is the number of bytes delivered: 8 bytes wanted at offset 7 of 10 give 3. A start at
// or past the end gives 0 and no error value, even for 0xFFFFFFFF, where adding the length in 32
// bits would wrap to a small number.
TEST_P(DataFileTest, ReadClampsAtTheEnd) {
  FilePtr f = Build("raw\n  bytes 0102030405060708090a\nend\n");  // 10 bytes
  struct Case {
    DWORD offset, length;
    LONG result;
  } cases[] = {{0, 10, 10}, {0, 100, 10}, {7, 8, 3}, {10, 4, 0}, {11, 4, 0}, {0xFFFFFFFF, 4, 0}, {3, 0, 0}};
  for (const Case& c : cases) {
    BYTE buffer[100];
    memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(DataFile_Read(f.get(), buffer, c.length, c.offset), c.result) << c.offset << "+" << c.length;
    // The file holds the value n + 1 at offset n, so the expected byte follows from the offset
    // alone.
    for (LONG i = 0; i < c.result; ++i) EXPECT_EQ(buffer[i], c.offset + i + 1);
    // The first byte after the delivered ones must still have the fill value, which shows that a
    // clamped read writes no more than it reports. The largest result is 10, so the index stays
    // inside the buffer.
    EXPECT_EQ(buffer[c.result], 0xEE);
  }
  EXPECT_EQ(DataFile_Size(f.get()), 10u);
}

// The end of the file ends a text just as a zero byte does, and a start at or past the end yields
// an empty text with success. The limit is 350 characters: one more is refused, whether or not a
// terminator follows.
TEST_P(DataFileTest, ReadString) {
  const std::string a350(350, 'a'), a351(351, 'a');
  struct Case {
    const char* what;
    std::string bytes;  // the file
    DWORD offset;
    std::optional<std::string> result;
  } cases[] = {
      {"10 bytes before the end without NUL", "00" + Hex("ABCDEFGHIJ"), 1, "ABCDEFGHIJ"},
      {"empty text", Hex("X") + "00", 1, ""},
      {"at the end", Hex("X"), 1, ""},
      {"past offset 0xFFFFFFFF", Hex("X"), 0xFFFFFFFF, ""},
      {"350 characters", Hex(a350) + "00", 0, a350},
      {"351 characters without NUL", Hex(a351) + "00", 0, std::nullopt},
      {"351 characters at the end", Hex(a351), 0, std::nullopt},
  };
  for (const Case& c : cases) {
    FilePtr f = Build("raw\n  bytes " + c.bytes + "\nend\n");
    char out[DATAFILE_STRING_BUFFER];
    // The fill has no zero byte, so the terminator found later must come from the reader, and a
    // refused read can be seen to have left the buffer alone.
    memset(out, '#', sizeof out);
    BOOL ok = DataFile_ReadString(f.get(), c.offset, out);
    EXPECT_EQ(ok, c.result ? TRUE : FALSE) << c.what;
    // Testing ok as well keeps a failed read from being turned into a string: the buffer would
    // then hold no terminator and the constructor would run past it.
    if (c.result && ok) {
      EXPECT_EQ(std::string(out), *c.result) << c.what;
    }
    if (!c.result) {
      EXPECT_EQ(out[0], '#') << c.what << ": destination touched";
    }
  }
}

// Writes the low byte first, as UTF-16 units lie in the file: U+3042 becomes "4230".
std::string HexUnits(size_t count, char16_t unit) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += Hex(std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)});
  return out;
}

// The rules differ from ReadString: the limit is 349 units, and an empty text or a start at the
// end is a failure, not an empty success. A single byte left at the end counts as a unit with a
// zero high byte, so 41 00 42 00 43 reads as "ABC".
TEST_P(DataFileTest, ReadWString) {
  struct Case {
    const char* what;
    std::string bytes;
    DWORD offset;
    std::optional<std::u16string> result;
  } cases[] = {
      {"349 units", HexUnits(349, u'w') + "0000", 0, std::u16string(349, u'w')},
      {"350 units", HexUnits(350, u'w') + "0000", 0, std::nullopt},
      {"empty text", "0000", 0, std::nullopt},
      {"at the end", "4100", 2, std::nullopt},
      {"5 units at the end without terminator", "0000" + HexUnits(5, u'\u3042'), 2, std::u16string(5, u'\u3042')},
      {"a lone last byte", "41004200" "43", 0, u"ABC"},
  };
  for (const Case& c : cases) {
    FilePtr f = Build("raw\n  bytes " + c.bytes + "\nend\n");
    WCHAR out[DATAFILE_WSTRING_BUFFER];
    for (WCHAR& u : out) u = u'#';
    BOOL ok = DataFile_ReadWString(f.get(), c.offset, out);
    EXPECT_EQ(ok, c.result ? TRUE : FALSE) << c.what;
    if (c.result && ok) {
      EXPECT_EQ(std::u16string(out), *c.result) << c.what;
    }
    if (!c.result) {
      EXPECT_EQ(out[0], u'#') << c.what << ": destination touched";
    }
  }
}

// The values come back as maximum, minimum, default, which is not the order in which the source
// names them; a caller that mixes up the indexes would swap the limits. The first entry lies at 8,
// hence the offset passed in.
TEST_P(DataFileTest, ReadRangeGivesMaximumMinimumDefault) {
  FilePtr f = Build(
      "entry Copies none\n  range min=1 max=999 default=5 set2=7,8,9\nend\n"
      "entry Zoom none\nend\n");
  LONG out[3] = {-1, -1, -1};
  ASSERT_TRUE(DataFile_ReadRange(f.get(), 8 + VPD_RANGE_BLOCK_OFFSET, out));
  EXPECT_EQ(out[0], 999);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 5);

  // The second entry lies last: its range block runs past the end of the file.
  DWORD zoom = DataFile_FindEntry(f.get(), "Zoom");
  ASSERT_NE(zoom, 0u);
  DWORD size = DataFile_Size(f.get());
  LONG untouched[3] = {11, 22, 33};
  // Three ways to miss: starting at the end, starting inside the file with just 40 bytes left, and
  // an offset so high that adding the block's length wraps at 32 bits. A partly present block is
  // refused as a whole and the caller's numbers stay as they were.
  for (DWORD offset : {size, size - 40, DWORD(0xFFFFFFF0)}) {
    EXPECT_FALSE(DataFile_ReadRange(f.get(), offset, untouched)) << offset;
    EXPECT_EQ(untouched[0], 11);
    EXPECT_EQ(untouched[2], 33);
  }
}

// A typed read succeeds as soon as one byte is there, so success doesn't mean a complete record.
// From offset 4 six bytes are left: four fill keyOffset and two reach the low half of reserved1. A
// caller that needs defined values in a short record must clear it first.
TEST_P(DataFileTest, TypedReadsCountAnyBytesAndKeepTheTail) {
  FilePtr f = Build("raw\n  u32 0x11223344\n  u32 0x55667788\n  bytes aabb\nend\n");  // 10 bytes
  VpdOptionRecord record;
  memset(&record, 0xCD, sizeof record);
  EXPECT_TRUE(DataFile_ReadOptionRecord(f.get(), 4, &record));
  EXPECT_EQ(record.keyOffset, 0x55667788u);
  EXPECT_EQ(record.reserved1 & 0xFFFF, 0xbbaau);
  EXPECT_EQ(record.reserved1 >> 16, 0xCDCDu);  // the missing tail is the caller's
  EXPECT_EQ(record.id, 0xCDCDCDCDu);
  EXPECT_FALSE(DataFile_ReadOptionRecord(f.get(), 10, &record));
  VpdEntryHeader entry;
  // Offset 0 is refused although the file has 10 bytes there, which catches a not-found result of
  // FindEntry that is passed on unchecked. Offset 1 is accepted with 9 bytes.
  EXPECT_FALSE(DataFile_ReadEntry(f.get(), 0, &entry));
  EXPECT_TRUE(DataFile_ReadEntry(f.get(), 1, &entry));
  VpdPaperRecordBytes paper;
  EXPECT_TRUE(DataFile_ReadPaperRecord(f.get(), 9, &paper));
  EXPECT_EQ(paper.bytes[0], 0xbb);

  // Reads past the end are no failure for ReadBytes and ReadDword.
  DWORD value = 7;
  EXPECT_TRUE(DataFile_ReadDword(f.get(), 0, &value));
  EXPECT_EQ(value, 0x11223344u);
  // Since a read past the end reports success and leaves the variable alone, the caller sees its
  // own earlier value, here 7. It has to set a sensible one before the call.
  value = 7;
  EXPECT_TRUE(DataFile_ReadDword(f.get(), 10, &value));
  EXPECT_EQ(value, 7u);
  BYTE bytes[4] = {};
  EXPECT_TRUE(DataFile_ReadBytes(f.get(), 100, sizeof bytes, bytes));
}

// A key of n characters needs a capacity of n + 2: six fit into 8, seven need 9, and 127 need 129.
// Apart from that, 128 characters are too long even with a capacity of 400.
TEST_P(DataFileTest, GetDefaultKeyKeepsOneByteOfTheCapacity) {
  FilePtr f = Build(
      "entry Six elements default=Abcdef\n  Abcdef\nend\n"
      "entry Seven elements default=Abcdefg\n  Abcdefg\nend\n"
      "entry NoDefault elements\n  A\nend\n"
      "entry Long elements default=" + std::string(128, 'k') + "\n  " + std::string(128, 'k') + "\nend\n"
      "entry Long127 elements default=" + std::string(127, 'k') + "\n  " + std::string(127, 'k') + "\nend\n");
  const std::string k127(127, 'k');
  struct Case {
    const char* entry;
    DWORD capacity;
    std::optional<std::string> result;  // nullopt: refused
  } cases[] = {
      {"Six", 8, "Abcdef"},      {"six", 8, "Abcdef"},       {"Seven", 8, std::nullopt}, {"Seven", 9, "Abcdefg"},
      {"NoDefault", 8, std::nullopt}, {"Missing", 8, std::nullopt}, {"Long", 400, std::nullopt}, {"Long127", 129, k127},
      {"Six", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    // One extra element behind the capacity holds a marker, so a write past the stated size shows
    // up in the last check.
    std::vector<char> out(c.capacity + 1, '#');
    BOOL ok = DataFile_GetDefaultKey(f.get(), c.entry, out.data(), c.capacity);
    EXPECT_EQ(ok, c.result ? TRUE : FALSE) << c.entry << "/" << c.capacity;
    if (c.result) {
      EXPECT_EQ(std::string(out.data()), *c.result) << c.entry;
    } else {
      // Unlike the string reads, a refusal here empties the destination, also when the entry is
      // missing or the capacity is 1.
      EXPECT_EQ(out[0], '\0') << c.entry << ": destination not cleared";
    }
    EXPECT_EQ(out[c.capacity], '#') << c.entry << ": written past the capacity";
  }
}

// ParseInt skips spaces but not tabs, takes one sign directly before the digits and stops at the
// first other character. Too large numbers wrap at 32 bits: 4294967297 is 2^32 + 1 and gives 1.
// ParseFirstNumber looks for digits anywhere and ignores a minus sign, so "x-12y" gives 12. No
// file is involved, hence the plain TEST.
TEST(DataFileParse, Numbers) {
  struct IntCase {
    const char* text;
    LONG value;
  } ints[] = {{"  -12x", -12}, {"+7", 7}, {"abc", 0}, {nullptr, 0}, {"", 0}, {"\t5", 0},
              {"- 5", 0},      {"4294967297", 1}, {"2147483648", LONG(0x80000000u)}};
  for (const IntCase& c : ints) EXPECT_EQ(DataFile_ParseInt(c.text), c.value) << (c.text ? c.text : "NULL");
  IntCase firsts[] = {{"-5", 5}, {"abc 30", 30}, {"abc", 0}, {nullptr, 0}, {"x-12y", 12}, {"Level12", 12}};
  for (const IntCase& c : firsts) EXPECT_EQ(DataFile_ParseFirstNumber(c.text), c.value) << (c.text ? c.text : "NULL");

  struct TwoCase {
    const char* text;
    WORD first, second;
  } twos[] = {{"2.1", 2, 1}, {"10.2", 10, 2}, {"PCL6", 6, 99}, {"", 99, 99}, {nullptr, 99, 99}, {"v3 r4 5", 3, 4}, {"70000.1", 4464, 1}};
  for (const TwoCase& c : twos) {
    // The preset 99 shows that a number not found leaves its variable alone, as with "PCL6", which
    // sets just the first. Values are cut to 16 bits: 70000 - 65536 = 4464.
    WORD first = 99, second = 99;
    DataFile_ParseTwoNumbers(c.text, &first, &second);
    EXPECT_EQ(first, c.first) << (c.text ? c.text : "NULL");
    EXPECT_EQ(second, c.second) << (c.text ? c.text : "NULL");
  }
}

// Follows the three list forms as a client would: a chain of elements linked by next, an index of
// record offsets, and a table of key and value rows. Each step takes its offset from the structure
// read before it.
TEST_P(DataFileTest, ReadsCompiledListsThroughTheirOffsets) {
  FilePtr f = Build(
      "record item 156\n  key 0 keyref\n  text 8 textref\n  id 12 u32\n  flag 24 u32\n  text8 28 char[128]\nend\n"
      "entry DevInfo table64\n  PDLType = 2.1\n  Staple = on\nend\n"
      "entry Duplex flags=0x100 elements default=Long\n  None \"Off\"\n  Long \"Long edge\"\nend\n"
      "entry InTray records item default=Tray2\n  row key=Tray1 text=\"Tray 1\" id=1 flag=1\n  row key=Tray2 id=2 flag=1 text8=T2\nend\n");
  DWORD duplex = DataFile_FindEntry(f.get(), "Duplex");
  VpdEntryHeader entry{};
  ASSERT_TRUE(DataFile_ReadEntry(f.get(), duplex, &entry));
  EXPECT_EQ(entry.flags, 0x100u);
  VpdListHeader list{};
  ASSERT_TRUE(DataFile_ReadListHeader(f.get(), duplex + VPD_LIST_HEADER_OFFSET, &list));
  EXPECT_EQ(list.count, 2u);
  std::vector<std::string> keys;
  std::vector<std::u16string> texts;
  for (DWORD at = entry.firstElement; at; ) {
    VpdElement element{};
    ASSERT_TRUE(DataFile_ReadElement(f.get(), at, &element));
    char key[DATAFILE_STRING_BUFFER];
    WCHAR text[DATAFILE_WSTRING_BUFFER];
    ASSERT_TRUE(DataFile_ReadString(f.get(), element.keyOffset, key));
    ASSERT_TRUE(DataFile_ReadWString(f.get(), element.textOffset, text));
    keys.push_back(key);
    texts.push_back(text);
    // Stops at next = 0 and at a next that doesn't lie further on, so a damaged chain can't keep
    // the loop running.
    if (!DataFile_ChainContinues(at, element.next)) break;
    at = element.next;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"None", "Long"}));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Off", u"Long edge"}));
  char key[8];
  EXPECT_TRUE(DataFile_GetDefaultKey(f.get(), "Duplex", key, sizeof key));
  EXPECT_STREQ(key, "Long");

  DWORD tray = DataFile_FindEntry(f.get(), "InTray");
  ASSERT_TRUE(DataFile_ReadListHeader(f.get(), tray + VPD_LIST_HEADER_OFFSET, &list));
  ASSERT_EQ(list.count, 2u);
  DWORD second = 0;
  // The index is an array of 4-byte offsets, so + 4 selects the second record. The source makes
  // Tray2 the default, and the default offset must therefore name the same record.
  ASSERT_TRUE(DataFile_ReadDword(f.get(), list.indexOffset + 4, &second));
  EXPECT_EQ(second, list.defaultOffset);
  VpdItemRecord item{};
  ASSERT_TRUE(DataFile_ReadItemRecord(f.get(), second, &item));
  EXPECT_EQ(item.id, 2u);
  EXPECT_EQ(item.flag, 1u);
  EXPECT_STREQ(item.text, "T2");
  // Tray2 has no text in the source, and a missing text is stored as offset 0; its wording sits
  // inside the record in the 128-byte field instead.
  EXPECT_EQ(item.textOffset, 0u);

  DWORD info = DataFile_FindEntry(f.get(), "devinfo");
  ASSERT_TRUE(DataFile_ReadListHeader(f.get(), info + VPD_LIST_HEADER_OFFSET, &list));
  DWORD tableOffset = 0;
  ASSERT_TRUE(DataFile_ReadDword(f.get(), list.indexOffset, &tableOffset));
  VpdKeyValueHeader table{};
  ASSERT_TRUE(DataFile_ReadBytes(f.get(), tableOffset, sizeof table, &table));
  ASSERT_EQ(table.rowCount, 2u);
  // The row count comes from the file, so it is held against the file size before rows are
  // addressed with it.
  ASSERT_TRUE(DataFile_CountFits(f.get(), table.rowCount, sizeof(VpdKeyValueRow64)));
  VpdKeyValueRow64 row{};
  ASSERT_TRUE(DataFile_ReadBytes(f.get(), table.rowsOffset + sizeof row, sizeof row, &row));
  EXPECT_STREQ(row.key, "Staple");
  EXPECT_STREQ(row.value, "on");
}

// With 100 bytes, six records of 16 take 96 and fit, while seven take 112 and don't. BoundCount
// cuts a count to what fits, and gives 0 for a record size of 0 instead of dividing by it. An
// empty range right at the end is inside the file.
TEST_P(DataFileTest, BoundsHelpers) {
  FilePtr f = Build("raw\n  pad 100\nend\n");
  EXPECT_TRUE(DataFile_RangeInFile(f.get(), 0, 100));
  EXPECT_TRUE(DataFile_RangeInFile(f.get(), 100, 0));
  EXPECT_FALSE(DataFile_RangeInFile(f.get(), 99, 2));
  EXPECT_FALSE(DataFile_RangeInFile(f.get(), 0xFFFFFFFF, 2));
  EXPECT_TRUE(DataFile_CountFits(f.get(), 6, 16));
  EXPECT_FALSE(DataFile_CountFits(f.get(), 7, 16));
  EXPECT_FALSE(DataFile_CountFits(f.get(), 0x80000000, 0x10));  // would wrap at 32 bits
  EXPECT_EQ(DataFile_BoundCount(f.get(), 0xFFFFFFFF, 16), 6u);
  EXPECT_EQ(DataFile_BoundCount(f.get(), 3, 16), 3u);
  EXPECT_EQ(DataFile_BoundCount(f.get(), 3, 0), 0u);
  EXPECT_FALSE(DataFile_ChainContinues(8, 8));
  EXPECT_FALSE(DataFile_ChainContinues(8, 0));
  EXPECT_TRUE(DataFile_ChainContinues(8, 9));
}

TEST_P(DataFileTest, OpenFailsOnlyForMissingOrLockedFiles) {
  std::string path = Write("entry A none\nend\n");
  EXPECT_FALSE(Open(dir_.file("missing.VPD")));
  EXPECT_FALSE(Open(dir_.path()));  // a folder is no description file
  EXPECT_TRUE(DataFile_OpenW(u"") == nullptr);

  // Gets a name of its own, since t.VPD is still needed below. An empty file opens normally and
  // simply has nothing to read or find.
  FilePtr empty = Open(Write("raw\nend\n", "empty.VPD"));
  ASSERT_TRUE(empty);
  BYTE b = 0;
  EXPECT_EQ(DataFile_Read(empty.get(), &b, 1, 0), 0);
  EXPECT_EQ(DataFile_FindEntry(empty.get(), "A"), 0u);

  {
    // The 8-bit form keeps its path as given.
    FilePtr narrow(DataFile_Open(path.c_str(), FALSE));
    ASSERT_TRUE(narrow);
    EXPECT_FALSE(narrow->pathIsWide);
    EXPECT_STREQ(narrow->pathA, path.c_str());
    EXPECT_EQ(DataFile_FindEntry(narrow.get(), "A"), 8u);
  }

  // The last row fails because of the reader's own sharing: the other handle allows reading, but
  // it holds write access, which the reader doesn't share. So a file can't be open for writing
  // when the reader opens it.
  struct Case {
    const char* what;
    DWORD access, share;
    bool opens;
  } cases[] = {
      {"another reader sharing reads", GENERIC_READ, FILE_SHARE_READ, true},
      {"an exclusive reader", GENERIC_READ, 0, false},
      {"a writer sharing reads and writes", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
  };
  for (const Case& c : cases) {
    HANDLE other = CreateFileW(U16(path).c_str(), c.access, c.share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE) << c.what;
    FilePtr f = Open(path);
    EXPECT_EQ(bool(f), c.opens) << c.what;
    CloseHandle(other);
  }
  // Several contexts read the same file at once.
  FilePtr first = Open(path), second = Open(path);
  EXPECT_TRUE(first && second);
}

}  // namespace

namespace {

// Binary mode keeps line-end translation from changing bytes. A file that can't be opened gives an
// empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole-file check over the build's own description files and cut or
// foreign copies of them: the build's files pass, and no cut of the model
// description passes, wherever it falls.
TEST_P(DataFileTest, CheckDescriptionRefusesCutAndForeignFiles) {
  const std::string model = ReadAll(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD");
  const std::string version = ReadAll(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVX_.VPD");
  // Catches a missing model file, and makes sure that the fixed cuts of up to 1000 bytes can be
  // subtracted from the size without wrapping.
  ASSERT_GT(model.size(), 4096u);
  auto check = [&](const std::string& bytes) {
    std::string path = dir_.file("c.VPD");
    // The stream is a temporary that closes at the semicolon. It has to, because the reader
    // refuses a file that is still open for writing.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    FilePtr f = Open(path);
    EXPECT_TRUE(f);
    return DataFile_CheckDescription(f.get());
  };
  EXPECT_EQ(check(model).fault, DATAFILE_SOUND);
  EXPECT_EQ(check(version).fault, DATAFILE_SOUND);

  // A few bytes off the end, then every 1/32 of the file.
  std::vector<size_t> cuts = {1, 2, 3, 7, 16, 64, 255, 1000};
  // Takes off 1/32 up to 31/32 of the file; k = 16 removes half of it.
  for (size_t k = 1; k < 32; ++k) cuts.push_back(model.size() * k / 32);
  for (size_t cut : cuts) {
    DataFileCheck c = check(model.substr(0, model.size() - cut));
    EXPECT_NE(c.fault, DATAFILE_SOUND) << "cut " << cut << " bytes off the end";
  }
  // The check of the loaded copy finds what the check read from the file
  // finds, at the same place, wherever a cut falls (inside strings too).
  auto checkAs = [&](const std::string& bytes, bool noCopy) {
    std::string path = dir_.file("d.VPD");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    // Overrides the fixture's mode for this one open. It is put back at once, since Open compares
    // the mode reached with the test parameter and the later check calls would otherwise fail.
    DataFile_SetForceNoCopy(noCopy);
    FilePtr f(DataFile_OpenW(U16(path).c_str()));
    DataFile_SetForceNoCopy(GetParam());
    EXPECT_TRUE(f && (f->copy == nullptr) == noCopy);
    return f ? DataFile_CheckDescription(f.get()) : DataFileCheck{};
  };
  // Both modes are opened inside the loop, so it runs in the FromCopy pass alone; repeating it in
  // the other pass would add nothing.
  for (size_t off = 1; !GetParam() && off <= 40; ++off) {  // the file ends in strings
    const std::string cut = model.substr(0, model.size() - off);
    const DataFileCheck fromCopy = checkAs(cut, false), fromFile = checkAs(cut, true);
    EXPECT_EQ(fromCopy.fault, fromFile.fault) << off << " bytes off the end";
    EXPECT_EQ(fromCopy.offset, fromFile.offset) << off << " bytes off the end";
    EXPECT_STREQ(fromCopy.entry, fromFile.entry) << off << " bytes off the end";
  }

  // Each damage must get its own fault, and the message must contain the given words; the rest of
  // the wording is free to change.
  struct Case {
    const char* what;
    std::string bytes;
    DataFileFault fault;
    const char* words;
  } cases[] = {
      {"a text file", std::string(200, 'x'), DATAFILE_BAD_HEADER, "not a description file"},
      {"a few bytes", "VPD", DATAFILE_TOO_SHORT, "too few for its header"},
      {"the first 20,000 bytes", model.substr(0, 20000), DATAFILE_TRUNCATED, "truncated: entry \""},
  };
  for (const Case& c : cases) {
    DataFileCheck r = check(c.bytes);
    EXPECT_EQ(r.fault, c.fault) << c.what;
    char text[256];
    DataFile_DescribeCheck(r, text, sizeof text);
    EXPECT_NE(std::string(text).find(c.words), std::string::npos) << c.what << ": " << text;
  }
}

}  // namespace
