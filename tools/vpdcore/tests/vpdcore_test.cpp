// The description-file compilers share their reading of a source: lines,
// tokens, escapes, UTF-8, 8-bit texts, source files and the output writer.
// Each case runs through every compiler that has the construct, and all of
// them must answer the same.
#include "vpdc-cst/vpdccst.h"
#include "vpdc-pjl/vpdcpjl.h"
#include "vpdc/vpdc.h"
#include "vpdcore/writer.h"

#include "stores/constraints/constraint_records.h"
#include "testsupport/sysroot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Returns 0 when four bytes do not fit at `at`, so a short or empty output makes a comparison fail
// instead of reading past the end. The copy through memcpy puts no alignment demand on `at`.
uint32_t U32(const Bytes& b, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}

std::u16string WideAt(const Bytes& b, size_t at) {
  std::u16string s;
  for (; at + 1 < b.size() && (b[at] || b[at + 1]); at += 2) s += char16_t(b[at] | (b[at + 1] << 8));
  return s;
}

// The 8-bit counterpart of WideAt: it stops at the first zero byte or at the end, so a missing
// terminator cannot run past the output.
std::string NarrowAt(const Bytes& b, size_t at) {
  std::string s;
  for (; at < b.size() && b[at]; ++at) s += char(b[at]);
  return s;
}

// Copies a structure out of the output bytes. When it does not fit whole, the caller gets a zeroed
// value, so T has to be a plain type that memcpy may fill.
template <typename T>
T At(const Bytes& b, size_t at) {
  T value{};
  if (at + sizeof value <= b.size()) std::memcpy(&value, b.data() + at, sizeof value);
  return value;
}

// One compiler, with a source that puts a quoted text (given as written,
// quotes included) on line 2 and a reader that finds the decoded text again.
struct Frame {
  const char* compiler;
  std::function<std::string(const std::string& token)> source;
  // Returns false with `error` set on failure, and must then leave `out` empty; RunCase checks
  // both.
  std::function<bool(const std::string& source, Bytes& out, std::string& error)> compile;
  std::function<std::u16string(const Bytes&)> wide;  // for UTF-16 frames
  std::function<std::string(const Bytes&)> narrow;   // for 8-bit frames
};

// These wrappers fix the source name to "t.src", the name that the expected error texts start
// with.
bool CompileVpdc(const std::string& source, Bytes& out, std::string& error) {
  return vpdc::Compile(source, "t.src", out, error);
}
bool CompileCst(const std::string& source, Bytes& out, std::string& error) {
  return vpdccst::Compile(source, "t.src", out, error);
}
bool CompilePjl(const std::string& source, Bytes& out, std::string& error) {
  return vpdcpjl::Compile(source, "t.src", out, error);
}

// UTF-16 texts: an element's display text, a rule's subject keyword, a PJL
// element's display text.
const Frame kWideFrames[] = {
    {"vpdc", [](const std::string& t) { return "entry E elements\n  K " + t + "\nend\n"; }, CompileVpdc,
     [](const Bytes& b) { return WideAt(b, U32(b, U32(b, 8 + 32) + 8)); }, nullptr},
    {"vpdccst", [](const std::string& t) { return "rule hint\n  subject " + t + "\nend\n"; }, CompileCst,
     [](const Bytes& b) {
       // The row's place is taken from the header's rulesOffset, so the test follows the offset
       // that the compiler wrote and assumes no fixed distance.
       auto header = At<ConstraintFileHeader>(b, 0);
       return std::u16string(At<ConstraintRuleRow>(b, header.rulesOffset).subject.keyword);
     },
     nullptr},
    {"vpdcpjl", [](const std::string& t) { return "section V elements\n  K = " + t + "\nend\n"; }, CompilePjl,
     [](const Bytes& b) { return WideAt(b, U32(b, U32(b, 8 + 32) + 8)); }, nullptr},
};

// 8-bit texts: a key/value row's value, the constraint file's version.
const Frame kNarrowFrames[] = {
    {"vpdc", [](const std::string& t) { return "entry E table64\n  K = " + t + "\nend\n"; }, CompileVpdc, nullptr,
     [](const Bytes& b) { return NarrowAt(b, U32(b, U32(b, U32(b, 8 + 60)) + 8) + 32); }},
    {"vpdccst", [](const std::string& t) { return "# the version\nversion " + t + "\n"; }, CompileCst, nullptr,
     [](const Bytes& b) { return std::string(At<ConstraintFileHeader>(b, 0).versionValue); }},
};

// A case either decodes or fails: a non-empty `error` means the compile must fail, and `wide` is
// then not looked at.
struct TextCase {
  const char* name;
  std::string token;    // as written in the source
  std::u16string wide;  // the decoded text, when `error` is empty
  std::string error;    // what follows "t.src:2: "
};

// Raw literals hand the backslash to the compiler under test, while ordinary ones such as "\xc3"
// put the byte itself in the source. The overlong cases encode U+002F, for example C0 AF, which
// fits in one byte and so must be refused. RawNul gives its length, 4, because a construction from
// the pointer alone would stop at the NUL.
const TextCase kWideCases[] = {
    {"CharacterEscapes", R"("a\"b\\c\nd\te")", u"a\"b\\c\nd\te", ""},
    {"ByteAndUnitEscapes", R"("\x41\u00e9\uD83D\uDE00")", u"A\u00e9\U0001F600", ""},
    {"Utf8OfEveryLength", "\"A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"", u"A\u00e9\u20ac\U0001F600", ""},
    {"CommentAfterTheString", "\"a # b\"  # note", u"a # b", ""},
    {"UnknownEscape", R"("a\q")", u"", "unknown escape \\q"},
    {"ShortHexEscape", R"("\x4")", u"", "\\x needs two hexadecimal digits"},
    {"ShortUnitEscape", R"("\u12")", u"", "\\u needs four hexadecimal digits"},
    {"UnterminatedString", R"("abc)", u"", "unterminated string"},
    {"EscapedQuoteAtTheEnd", R"("abc\")", u"", "unterminated string"},
    {"QuoteInsideAWord", R"(a"b")", u"", "quote inside a word"},
    {"BadLeadByte", "\"\xff\"", u"", "invalid UTF-8"},
    {"ContinuationWithoutLead", "\"\x80\"", u"", "invalid UTF-8"},
    {"CutOffSequence", "\"\xe2\x82\"", u"", "invalid UTF-8"},
    {"OverlongTwoBytes", "\"\xc0\xaf\"", u"", "invalid UTF-8"},
    {"OverlongThreeBytes", "\"\xe0\x80\xaf\"", u"", "invalid UTF-8"},
    {"EncodedSurrogate", "\"\xed\xa0\x80\"", u"", "invalid UTF-8"},
    {"BeyondU10FFFF", "\"\xf4\x90\x80\x80\"", u"", "invalid UTF-8"},
    {"NulByteEscape", R"("a\x00")", u"", "NUL inside a text"},
    {"NulUnitEscape", R"("a\u0000")", u"", "NUL inside a text"},
    {"RawNul", std::string("\"a\0\"", 4), u"", "NUL inside a text"},
};

// The expected texts stand in the same UTF-16 field as in the wide cases, with one unit for each
// byte: unit 0x00E9 here means the byte E9 after Narrow.
const TextCase kNarrowCases[] = {
    {"ByteEscapes", R"("A\x7f\xe9\"")", u"A\x7f\xe9\"", ""},
    {"UnitEscape", R"("\u0041")", u"", "\\u is not allowed in an 8-bit text (use \\xHH)"},
    {"NonAscii", "\"\xc3\xa9\"", u"", "non-ASCII character in an 8-bit text (use \\xHH)"},
    {"NulByteEscape", R"("\x00")", u"", "NUL inside a text"},
    {"UnknownEscape", R"("\q")", u"", "unknown escape \\q"},
};

// Keeps the low byte of each unit. That loses nothing for the narrow cases, whose expected units
// are all below 0x100.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += char(c);
  return out;
}

// Compiles one case in one frame and checks either the exact error or the decoded text. `wide`
// picks the reader, and must match the frame, since the other reader is null.
void RunCase(const Frame& frame, const TextCase& c, bool wide) {
  SCOPED_TRACE(std::string(frame.compiler) + " " + c.name);
  // Starts with one byte so that the check for an empty output proves that a failed compile clears
  // it.
  Bytes out{1};
  std::string error;
  bool ok = frame.compile(frame.source(c.token), out, error);
  if (!c.error.empty()) {
    EXPECT_FALSE(ok);
    // The whole message is compared, so a different wording or line number in one compiler fails
    // the case.
    EXPECT_EQ(error, "t.src:2: " + c.error);
    EXPECT_TRUE(out.empty());
    return;
  }
  // A failed compile has nothing to decode, so the case ends here. ASSERT macros return from the
  // function, which is why RunCase returns void.
  ASSERT_TRUE(ok) << error;
  if (wide) EXPECT_EQ(frame.wide(out), c.wide);
  else EXPECT_EQ(frame.narrow(out), Narrow(c.wide));
}

// Runs each case through each frame of its kind, so a compiler that decodes differently fails
// under its own name in the trace.
TEST(SharedCore, TextsDecodeAlikeInEveryCompiler) {
  for (const TextCase& c : kWideCases)
    for (const Frame& frame : kWideFrames) RunCase(frame, c, true);
  for (const TextCase& c : kNarrowCases)
    for (const Frame& frame : kNarrowFrames) RunCase(frame, c, false);
}

// A byte-order mark and CR LF line ends change nothing: not the bytes, not the
// line an error names.
TEST(SharedCore, ByteOrderMarkAndCrLfAreLineSyntax) {
  // Each step moves on by two to pass the inserted CR and the LF behind it. In "a\nb" the LF is at
  // 1; after the insert it is at 2 and the search goes on from 3. A smaller step would find the
  // same LF again without end.
  auto crlf = [](std::string s) {
    for (size_t at = 0; (at = s.find('\n', at)) != std::string::npos; at += 2) s.insert(at, 1, '\r');
    return s;
  };
  const std::string bom = "\xEF\xBB\xBF";
  for (const Frame& frame : kWideFrames) {
    SCOPED_TRACE(frame.compiler);
    // The output of the source without a mark and with bare LF ends is the yardstick for the
    // variants below.
    Bytes plain;
    std::string error;
    ASSERT_TRUE(frame.compile(frame.source("\"x\""), plain, error)) << error;
    // The mark and the line ends are tried one at a time and then together, so a fault in how they
    // combine shows as well.
    for (const std::string& variant : {bom + frame.source("\"x\""), crlf(frame.source("\"x\"")),
                                       bom + crlf(frame.source("\"x\""))}) {
      Bytes out;
      ASSERT_TRUE(frame.compile(variant, out, error)) << error;
      EXPECT_EQ(out, plain);
    }
    Bytes out;
    EXPECT_FALSE(frame.compile(bom + crlf(frame.source(R"("a\q")")), out, error));
    EXPECT_EQ(error, "t.src:2: unknown escape \\q");
    // A CR inside a line is a blank.
    ASSERT_TRUE(frame.compile(frame.source("\"x\"\r  \r"), out, error)) << error;
    EXPECT_EQ(out, plain);
  }
}

using CompileFileFn = bool (*)(const std::string&, Bytes&, std::string&);

// Gives vpdc::CompileFile the signature of CompileFileFn; the other two compilers' functions go
// into the table directly.
bool CompileFileVpdc(const std::string& path, Bytes& out, std::string& error) {
  return vpdc::CompileFile(path, out, error);
}

const struct {
  const char* compiler;
  CompileFileFn compileFile;
} kFileReaders[] = {{"vpdc", CompileFileVpdc}, {"vpdccst", vpdccst::CompileFile}, {"vpdcpjl", vpdcpjl::CompileFile}};

// Each compiler must refuse the same unusable paths with the same words. The error names the path
// and carries no line number, since no line has been read.
TEST(SharedCore, SourceFilesAreRegularAndBounded) {
  vlmtest::TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  // Opening a FIFO for reading blocks until a writer comes, so a reader that does not guard
  // against this would hang here.
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // The comma expression first creates the file, since resize_file needs one that exists, and then
  // yields its path. The size is 16777217 bytes, one more than the limit.
  std::filesystem::resize_file((std::ofstream(dir.file("huge")), dir.file("huge")), (16u << 20) + 1);
  std::ofstream(dir.file("empty")).close();
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {dir.file("missing"), "cannot read " + dir.file("missing") + ": No such file or directory"},
      {dir.file("folder"), "cannot read " + dir.file("folder") + ": not a regular file"},
      {dir.file("fifo"), "cannot read " + dir.file("fifo") + ": not a regular file"},
      {dir.file("huge"), "cannot read " + dir.file("huge") + ": larger than 16 MiB"},
      {dir.file("empty"), "cannot read " + dir.file("empty") + ": the file is empty"},
  };
  for (const auto& reader : kFileReaders) {
    for (const auto& c : cases) {
      // The byte put in beforehand must be gone after the failure.
      Bytes out{1};
      std::string error;
      EXPECT_FALSE(reader.compileFile(c.path, out, error)) << reader.compiler << " " << c.path;
      EXPECT_EQ(error, c.error) << reader.compiler;
      EXPECT_TRUE(out.empty()) << reader.compiler;
    }
  }
}

// Sorted because a directory iterator gives names in no set order, and the caller compares the
// whole list.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SharedCore, WriterReplacesWholeFilesAndLeavesNothingOnFailure) {
  vlmtest::TempDir dir;
  std::string error;
  const std::string target = dir.file("OUT.VPD");
  // The first content is longer than the second, so a writer that overwrote the file in place
  // without cutting it would leave old bytes behind the 1, 2, 3.
  ASSERT_TRUE(vpdcore::WriteBinaryFile(target, Bytes(1000, 7), error)) << error;
  ASSERT_TRUE(vpdcore::WriteBinaryFile(target, Bytes{1, 2, 3}, error)) << error;
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), (Bytes{1, 2, 3}));
  // No bytes is a valid content: the file must exist with size 0.
  ASSERT_TRUE(vpdcore::WriteBinaryFile(dir.file("EMPTY.VPD"), {}, error)) << error;
  EXPECT_EQ(std::filesystem::file_size(dir.file("EMPTY.VPD")), 0u);

  // The target is a folder: the rename fails, the folder stays and no temporary is left.
  std::filesystem::create_directory(dir.file("taken"));
  EXPECT_FALSE(vpdcore::WriteBinaryFile(dir.file("taken"), Bytes(10, 1), error));
  // A search from the right that starts at position 0 can match at the very start alone, so this
  // checks the prefix and leaves the system's reason open.
  EXPECT_EQ(error.rfind("cannot write " + dir.file("taken") + ": ", 0), 0u) << error;
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken")));
  // The folder does not exist.
  EXPECT_FALSE(vpdcore::WriteBinaryFile(dir.file("no/such/OUT.VPD"), Bytes(10, 1), error));
  EXPECT_EQ(error, "cannot write " + dir.file("no/such/OUT.VPD") + ": No such file or directory");
  // The full listing shows that neither the successful writes nor the failed rename left a
  // temporary file beside the targets.
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"EMPTY.VPD", "OUT.VPD", "taken"}));
}

}  // namespace
