#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "testsupport/pclxl_reader.h"
#include "testsupport/sysroot.h"

namespace {

std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i + 1 < hex.size() + 1;) {
    while (i < hex.size() && hex[i] == ' ') ++i;
    if (i >= hex.size()) break;
    b.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return b;
}

const std::string kHead = "\x1B%-12345X@PJL JOB NAME=\"t\"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;1;\n";
const std::string kTail = "\x1B%-12345X@PJL EOJ\r\n\x1B%-12345X";

std::vector<uint8_t> Job(const std::string& binaryHex, const std::string& head = kHead,
                         const std::string& tail = kTail) {
  std::vector<uint8_t> b(head.begin(), head.end());
  std::vector<uint8_t> body = Hex(binaryHex);
  b.insert(b.end(), body.begin(), body.end());
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

const char kSession[] = "D1 58 02 58 02 F8 89 C0 00 F8 86 C0 02 F8 8F 41 C0 00 F8 88 C0 01 F8 82 48 ";
const char kClose[] = "49 42";

}  // namespace

TEST(PxlRead, ReadsPjlHeaderOperatorsAttributesAndData) {
  std::string body = std::string(kSession) +
                     "C0 01 F8 28 C0 02 F8 30 D1 34 08 9A 0B F8 2F 43 "  // BeginPage
                     "C8 C1 02 00 50 31 F8 8B 5B "                       // BeginStream "P1"
                     "C2 03 00 00 00 F8 8C 5C FA 03 00 00 00 AA BB CC "  // ReadStream + data
                     "5D C1 02 00 F9 31 00 44 " +                        // EndStream, EndPage (two-byte id)
                     kClose;
  pxl::Job job = vlmtest::ReadJob(Job(body));
  EXPECT_EQ(job.header, ") HP-PCL XL;2;1;");
  EXPECT_EQ(job.pjlHead, "\x1B%-12345X@PJL JOB NAME=\"t\"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n");
  EXPECT_EQ(job.pjlTail, kTail);
  EXPECT_EQ(vlmtest::OperatorNames(job),
            (std::vector<std::string>{"BeginSession", "OpenDataSource", "BeginPage", "BeginStream", "ReadStream",
                                      "EndStream", "EndPage", "CloseDataSource", "EndSession"}));
  const pxl::Op& session = job.ops[0];
  ASSERT_NE(session.Find(0x89), nullptr);
  EXPECT_EQ(session.Find(0x89)->value.ints, (std::vector<int64_t>{600, 600}));
  EXPECT_EQ(session.Int(0x8F), 2);
  const pxl::Op& page = job.ops[2];
  EXPECT_EQ(page.Int(0x28), 1);
  EXPECT_EQ(page.Find(0x2F)->value.ints, (std::vector<int64_t>{2100, 2970}));
  EXPECT_EQ(job.ops[3].Find(0x8B)->value.Text(), "P1");
  EXPECT_TRUE(job.ops[4].hasData);
  EXPECT_EQ(job.ops[4].dataTag, 0xFA);
  EXPECT_EQ(job.ops[4].data, (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(job.ops[6].Int(0x31), 2);
  EXPECT_EQ(job.ops[0].offset, kHead.size() + 15);

  std::string dump = pxl::Dump(job);
  EXPECT_NE(dump.find("PJL  <ESC>%-12345X@PJL JOB NAME=\"t\"\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("BeginSession UnitsPerMeasure=(600,600) Measure=0 ErrorReport=2\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("BeginStream StreamName=\"P1\"\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("ReadStream StreamDataLength=3 <data 3>\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("PJL  <ESC>%-12345X@PJL EOJ\n"), std::string::npos) << dump;
}

TEST(PxlRead, MalformedStreamsAreRejected) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"no stream header", std::vector<uint8_t>(kTail.begin(), kTail.end()), "no PCL XL stream header"},
      {"text binding", Job("41", "' HP-PCL XL;2;1;\n"), "binding ASCII"},
      {"unknown binding", Job("41", "* HP-PCL XL;2;1;\n"), "unknown stream binding 0x2A"},
      {"header without line end", Hex("29 20 48 50 2D 50 43 4C 20 58 4C 3B"), "line end"},
      {"unknown byte", Job("C0 00 F8 86 3F"), "unknown byte 0x3F"},
      {"value without attribute", Job("C0 00 C0 01 F8 86 41"), "value without attribute id"},
      {"value before operator", Job("C0 00 41"), "before operator"},
      {"attribute without value", Job("F8 86 41"), "attribute id without value"},
      {"value cut short", Job("C1 01", kHead, ""), "value cut short"},
      {"array length cut short", Job("C8 C1 05", kHead, ""), "array length cut short"},
      {"array longer than the stream", Job("C8 C1 FF FF 41"), "value cut short"},
      {"array length of a bad type", Job("C8 C2 01 00 00 00 41 F8 8B 5B"), "array length of type"},
      {"data cut short", Job("B1 FA 10 00 00 00 01 02", kHead, ""), "embedded data cut short"},
      {"data without operator", Job("FB 01 00"), "embedded data without operator"},
      {"attributes at the end", Job("C0 00 F8 86"), "attributes without operator"},
      {"escape that is no UEL", Job("41", kHead, "\x1B" "E"), "not a UEL"},
  };
  for (const Case& c : cases) {
    pxl::Job job;
    std::string error;
    EXPECT_FALSE(pxl::ParseJob(c.bytes.data(), c.bytes.size(), &job, &error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
  // White space between tokens is allowed by the format; the reader counts it.
  std::vector<uint8_t> spaced = Job("C0 00 20 F8 86 0A 41 42");
  pxl::Job job = vlmtest::ReadJob(spaced);
  EXPECT_EQ(job.ignored, 2u);
}

TEST(PxlRead, RunLengthRows) {
  struct Case {
    const char* name;
    std::string packed;
    size_t expected;
    std::string rows;  // empty: must fail
  } cases[] = {
      {"130 equal bytes", "81 AA FF AA", 130, std::string(260, 'x')},
      {"literal then repeat", "02 01 02 03 01 03 04", 5, "01 02 03 03 04"},
      {"single byte", "00 07", 1, "07"},
      {"no-op control", "80 00 07", 1, "07"},
      {"literal cut short", "03 01 02", 4, ""},
      {"repeat without its byte", "FE", 3, ""},
      {"longer than the rows", "FE 01", 2, ""},
      {"shorter than the rows", "00 01", 2, ""},
  };
  cases[0].rows = "";
  for (int i = 0; i < 130; ++i) cases[0].rows += "AA ";
  for (const Case& c : cases) {
    std::vector<uint8_t> in = Hex(c.packed), out;
    std::string error;
    bool ok = pxl::DecodeRunLength(in.data(), in.size(), c.expected, &out, &error);
    EXPECT_EQ(ok, !c.rows.empty()) << c.name << ": " << error;
    if (ok) {
      EXPECT_EQ(out, Hex(c.rows)) << c.name;
    }
  }
}

TEST(PxlRead, DeltaRows) {
  struct Case {
    const char* name;
    size_t rowBytes, rows;
    std::string data;
    std::vector<std::pair<size_t, uint8_t>> changes;  // (index in the output, byte); all others 0
    bool ok;
  } cases[] = {
      {"byte 40 of a row", 48, 1, "03 00 1F 09 77", {{40, 0x77}}, true},
      {"offset 286", 300, 1, "04 00 1F FF 00 55", {{286, 0x55}}, true},
      {"ten bytes from the start", 16, 1, "0C 00 E0 01 02 03 04 05 06 07 08 20 09 0A",
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}}, true},
      {"a row equal to its seed, then one change", 4, 2, "00 00 02 00 02 09", {{6, 9}}, true},
      {"seed carries to the next row", 4, 2, "02 00 01 05 00 00", {{1, 5}, {5, 5}}, true},
      {"past the row end", 4, 1, "02 00 04 01", {}, false},
      {"row length beyond the data", 4, 1, "05 00 00 01", {}, false},
      {"offset extension cut short", 400, 1, "02 00 1F FF", {}, false},
      {"data behind the rows", 4, 1, "00 00 00", {}, false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> in = Hex(c.data), out, seed(c.rowBytes, 0);
    std::string error;
    bool ok = pxl::DecodeDeltaRows(in.data(), in.size(), c.rows, &seed, &out, &error);
    EXPECT_EQ(ok, c.ok) << c.name << ": " << error;
    if (!ok || !c.ok) continue;
    std::vector<uint8_t> want(c.rowBytes * c.rows, 0);
    for (auto [i, v] : c.changes) want[i] = v;
    EXPECT_EQ(out, want) << c.name;
  }
}

namespace {

std::vector<uint8_t> EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + cinfo.next_scanline * width * components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&cinfo);
  free(mem);
  return out;
}

std::string Le16(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02X %02X ", v & 0xFF, (v >> 8) & 0xFF);
  return b;
}

std::string HexOf(const std::vector<uint8_t>& b) {
  std::string s;
  char x[4];
  for (uint8_t v : b) {
    std::snprintf(x, sizeof x, "%02X ", v);
    s += x;
  }
  return s;
}

}  // namespace

TEST(PxlRead, ImagesInEveryCompression) {
  // A 5 x 3 grey image: raw rows are padded to 8 bytes, delta rows are not.
  std::string begin = "C0 00 F8 64 C0 02 F8 62 C1 05 00 F8 6C C1 03 00 F8 6B D1 05 00 03 00 F8 67 B0 ";
  std::string body = std::string(kSession) + begin +
                     // row 0 raw (padded), rows 1-2 as run-length
                     "C1 00 00 F8 6D C1 01 00 F8 63 C0 00 F8 65 B1 FB 08 01 02 03 04 05 00 00 00 "
                     "C1 01 00 F8 6D C1 01 00 F8 63 C0 01 F8 65 B1 FB 02 F9 09 "
                     "C1 02 00 F8 6D C1 01 00 F8 63 C0 03 F8 65 B1 FB 05 03 00 22 07 08 "
                     "B2 " + kClose;
  pxl::Job job = vlmtest::ReadJob(Job(body));
  pxl::Image img = vlmtest::ReadImage(job, 2);
  EXPECT_EQ(img.rowBytes, 5u);
  EXPECT_EQ(img.modes, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(img.pixels, Hex("01 02 03 04 05 09 09 09 09 09 00 00 07 08 00"));

  // RGB through SetColorSpace, sent as one JPEG block.
  std::vector<uint8_t> rgb(16 * 8 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = (i % 3 == 0) ? 200 : 40;
  std::vector<uint8_t> jpeg = EncodeJpeg(16, 8, 3, rgb);
  std::string jbody = std::string(kSession) + "C0 02 F8 03 6A " +
                      "C0 00 F8 64 C0 02 F8 62 C1 10 00 F8 6C C1 08 00 F8 6B D1 10 00 08 00 F8 67 B0 " +
                      "C1 00 00 F8 6D C1 08 00 F8 63 C0 02 F8 65 B1 FA " + Le16(static_cast<unsigned>(jpeg.size())) +
                      "00 00 " + HexOf(jpeg) + "B2 " + kClose;
  pxl::Job jjob = vlmtest::ReadJob(Job(jbody));
  pxl::Image jimg = vlmtest::ReadImage(jjob, 3);
  EXPECT_EQ(jimg.components, 3);
  ASSERT_EQ(jimg.pixels.size(), rgb.size());
  for (size_t i = 0; i < rgb.size(); ++i) EXPECT_NEAR(jimg.pixels[i], rgb[i], 3) << i;

  // Broken images.
  struct Bad {
    const char* name;
    std::string blocks;
  } bad[] = {
      {"raw block of the wrong size", "C1 00 00 F8 6D C1 03 00 F8 63 C0 00 F8 65 B1 FB 02 00 00 B2 "},
      {"rows out of order", "C1 01 00 F8 6D C1 03 00 F8 63 C0 00 F8 65 B1 FB 00 B2 "},
      {"EndImage too early", "B2 "},
      {"unknown mode", "C1 00 00 F8 6D C1 03 00 F8 63 C0 07 F8 65 B1 FB 00 B2 "},
      {"no EndImage", ""},
  };
  for (const Bad& b : bad) {
    pxl::Job bj = vlmtest::ReadJob(Job(std::string(kSession) + begin + b.blocks + kClose));
    pxl::Image out;
    std::string error;
    EXPECT_FALSE(pxl::DecodeImage(bj.ops, 2, &out, &error, vlmtest::DecodeJpeg)) << b.name;
  }

  // 65,535 x 65,535 grey pixels in empty delta rows of two bytes each: refused
  // before a row is decoded.
  pxl::Job huge = vlmtest::ReadJob(Job(std::string(kSession) +
                                       "C0 00 F8 64 C0 02 F8 62 C1 FF FF F8 6C C1 FF FF F8 6B D1 FF FF FF FF F8 67 B0 "
                                       "C1 00 00 F8 6D C1 02 00 F8 63 C0 03 F8 65 B1 FB 04 00 00 00 00 B2 " +
                                       kClose));
  pxl::Image out;
  std::string error;
  EXPECT_FALSE(pxl::DecodeImage(huge.ops, 2, &out, &error, vlmtest::DecodeJpeg));
  EXPECT_NE(error.find("65535 x 65535 pixels is larger than 268435456 bytes"), std::string::npos) << error;
  EXPECT_TRUE(out.pixels.empty());
}

// A stream cut short reads as truncated, with the offset where it ends; one
// that breaks the format reads as malformed.
TEST(PxlRead, TellsATruncatedStreamFromAComplete) {
  const std::string page = "C0 00 F8 28 43 C0 01 F8 31 44 ";  // BeginPage, EndPage
  const std::string image = "C1 08 00 F8 6C C1 01 00 F8 6B C0 00 F8 62 C0 01 F8 64 B0 ";
  const std::string noTail;
  const std::string cutHead = kHead.substr(0, 20);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    pxl::JobEnd end;
    const char* message;
  } cases[] = {
      {"complete", Job(std::string(kSession) + page + kClose), pxl::JobEnd::Complete, ""},
      {"cut after EndPage", Job(std::string(kSession) + page, kHead, noTail), pxl::JobEnd::Truncated,
       "without its EndSession"},
      {"cut after EndPage, then the UEL", Job(std::string(kSession) + page), pxl::JobEnd::Truncated,
       "without its EndSession"},
      {"cut inside a page", Job(std::string(kSession) + "C0 00 F8 28 43 ", kHead, noTail), pxl::JobEnd::Truncated,
       "inside the page that begins at offset"},
      {"cut inside an image", Job(std::string(kSession) + "C0 00 F8 28 43 " + image, kHead, noTail),
       pxl::JobEnd::Truncated, "inside the image that begins at offset"},
      {"cut inside an operator's attributes", Job(std::string(kSession) + "C0 00 F8 28", kHead, noTail),
       pxl::JobEnd::Truncated, "inside the attributes of an operator"},
      {"cut inside a value", Job(std::string(kSession) + "D1 58 02", kHead, noTail), pxl::JobEnd::Truncated,
       "inside a value"},
      {"cut inside embedded data", Job(std::string(kSession) + "B1 FA 10 00 00 00 01 02", kHead, noTail),
       pxl::JobEnd::Truncated, "inside the embedded data of ReadImage"},
      {"cut inside the PJL header", std::vector<uint8_t>(cutHead.begin(), cutHead.end()), pxl::JobEnd::Truncated,
       "inside the PJL header"},
      {"no session at all", Job(""), pxl::JobEnd::Truncated, "before its BeginSession"},
      {"cut inside the UEL behind the stream", Job(std::string(kSession) + kClose, kHead, kTail.substr(0, 5)),
       pxl::JobEnd::Truncated, "inside the UEL that ends the PCL XL stream"},
      {"cut after the UEL behind the stream", Job(std::string(kSession) + kClose, kHead, kTail.substr(0, 9)),
       pxl::JobEnd::Truncated, "inside the PJL trailer that starts at offset"},
      {"cut inside the @PJL EOJ line", Job(std::string(kSession) + kClose, kHead, kTail.substr(0, 15)),
       pxl::JobEnd::Truncated, "inside the PJL trailer"},
      {"cut inside the closing UEL", Job(std::string(kSession) + kClose, kHead, kTail.substr(0, kTail.size() - 1)),
       pxl::JobEnd::Truncated, "inside the PJL trailer"},
      {"a trailer without a PJL job", Job(std::string(kSession) + kClose, kHead.substr(kHead.find("@PJL ENTER") - 9),
                                          "\x1B%-12345X"),
       pxl::JobEnd::Complete, ""},
      {"unknown byte", Job(std::string(kSession) + "3F " + kClose), pxl::JobEnd::Malformed, "unknown byte 0x3F"},
      {"not a job", Hex("00 01 02"), pxl::JobEnd::Malformed, "no PCL XL stream header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pxl::Job job;
    std::string error;
    EXPECT_EQ(pxl::ReadWholeJob(c.bytes.data(), c.bytes.size(), &job, &error), c.end) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    if (c.end == pxl::JobEnd::Truncated) {
      EXPECT_NE(error.find("truncated stream: it ends at byte "), std::string::npos);
    }
  }
  // A job cut anywhere, at every byte, is truncated.
  const std::vector<uint8_t> whole = Job(std::string(kSession) + page + kClose);
  for (size_t size = 1; size < whole.size(); ++size) {
    pxl::Job cutJob;
    std::string why;
    EXPECT_EQ(pxl::ReadWholeJob(whole.data(), size, &cutJob, &why), pxl::JobEnd::Truncated)
        << "cut to " << size << " of " << whole.size() << " bytes: " << why;
  }
  // The offset is the byte where the stream stops.
  std::vector<uint8_t> cut = Job(std::string(kSession) + page, kHead, noTail);
  pxl::Job job;
  std::string error;
  pxl::ReadWholeJob(cut.data(), cut.size(), &job, &error);
  EXPECT_NE(error.find("ends at byte " + std::to_string(cut.size()) + " "), std::string::npos) << error;
}

// Streams of other writers: a header comment that ends in a NUL, the
// high-byte-first binding, operators of later protocol classes.
TEST(PxlRead, ReadsTheFormsOfOtherWriters) {
  const std::string commentHead = std::string(") HP-PCL XL;1;1;Comment Some Writer 2021") + '\0' + "\n";
  pxl::Job job = vlmtest::ReadJob(Job(std::string(kSession) + kClose, commentHead));
  EXPECT_EQ(job.header, commentHead.substr(0, commentHead.size() - 1));
  EXPECT_EQ(job.ops.size(), 4u);
  std::string dump = pxl::Dump(job);
  EXPECT_NE(dump.find("XL   ) HP-PCL XL;1;1;Comment Some Writer 2021<0x00>\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("EndSession\n"), std::string::npos) << dump;
  EXPECT_EQ(dump.find('\0'), std::string::npos);

  // High byte first: values, two-byte attribute ids, array lengths and data lengths.
  job = vlmtest::ReadJob(Job("D1 02 58 02 58 F8 89 C0 00 F8 86 C0 02 F8 8F 41 C0 00 F8 88 C0 01 F8 82 48 "
                             "C1 01 02 F9 00 31 C8 C1 00 02 50 31 F8 8B 5C FA 00 00 00 03 AA BB CC "
                             "C3 FF FE F8 09 C2 00 01 00 00 F8 8C 5C FB 01 DD " +
                                 std::string(kClose),
                             "( HP-PCL XL;2;0;\n"));
  ASSERT_EQ(job.ops.size(), 6u);
  EXPECT_EQ(job.ops[0].Find(0x89)->value.ints, (std::vector<int64_t>{600, 600}));
  EXPECT_EQ(job.ops[2].Int(0x31), 258);
  EXPECT_EQ(job.ops[2].Find(0x8B)->value.Text(), "P1");
  EXPECT_EQ(job.ops[2].data, (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(job.ops[3].Int(0x09), -2);
  EXPECT_EQ(job.ops[3].Int(0x8C), 65536);
  EXPECT_EQ(job.ops[3].data, (std::vector<uint8_t>{0xDD}));

  // An operator byte the reader has no name for is still an operator.
  job = vlmtest::ReadJob(Job(std::string(kSession) + "C0 01 F8 C0 58 BF " + kClose));
  ASSERT_EQ(job.ops.size(), 6u);
  EXPECT_STREQ(pxl::OperatorName(job.ops[2].opcode), "Operator0x58");
  EXPECT_EQ(job.ops[2].Int(0xC0), 1);
  EXPECT_STREQ(pxl::OperatorName(job.ops[3].opcode), "Operator0xBF");
  EXPECT_EQ(pxl::OperatorName(0x40), nullptr);
  EXPECT_EQ(pxl::OperatorName(0xC0), nullptr);
  EXPECT_NE(pxl::Dump(job).find("Operator0x58 Attr0xC0=1\n"), std::string::npos) << pxl::Dump(job);
}

TEST(PxlDump, PrintsAJobAndFailsOnAMalformedOne) {
  vlmtest::TempDir dir;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int status;
    const char* expect;
  } cases[] = {
      {"good.prn", Job(std::string(kSession) + kClose), 0, "CloseDataSource"},
      {"bad.prn", Job("C0 00 41 "), 1, "value without attribute id before operator at offset 2"},
      // A NUL in the header comment once ended the printout there.
      {"comment.prn", Job(std::string(kSession) + kClose, std::string(") HP-PCL XL;1;1;Comment") + '\0' + "\n"), 0,
       "EndSession"},
      {"text.prn", Job("41", "' HP-PCL XL;2;1;\n"), 1, "binding ASCII"},
  };
  for (const Case& c : cases) {
    std::string path = dir.file(c.name), out = dir.file(std::string(c.name) + ".txt");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
    int rc = std::system((std::string(PXLDUMP_PATH) + " " + path + " > " + out + " 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << c.name;
    EXPECT_EQ(WEXITSTATUS(rc), c.status) << c.name;
    std::vector<uint8_t> text = vlmtest::ReadFileBytes(out);
    EXPECT_NE(std::string(text.begin(), text.end()).find(c.expect), std::string::npos) << c.name;
  }
  int rc = std::system((std::string(PXLDUMP_PATH) + " > /dev/null 2>&1").c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 2) << "usage";
}
