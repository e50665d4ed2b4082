// Streams written by the writer, read back through the test-support reader.
#include "pclxl/xlwriter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "testsupport/pclxl_reader.h"

namespace {

BOOL Append(void* sink, const BYTE* bytes, DWORD count) {
  static_cast<std::vector<uint8_t>*>(sink)->insert(static_cast<std::vector<uint8_t>*>(sink)->end(), bytes,
                                                    bytes + count);
  return TRUE;
}

void Text(std::vector<uint8_t>* out, const std::string& s) { out->insert(out->end(), s.begin(), s.end()); }

// A one-page job framed as the job control frames it, with an image of three
// delta-row rows, a stream definition and a vendor-unique command.
std::vector<uint8_t> WriteJob(WORD dpi) {
  std::vector<uint8_t> out;
  XLWriter w{Append, &out, dpi, dpi, 0, 0, nullptr};
  Text(&out, "\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;1;\n");
  XL_BeginSession(&w);
  XL_OpenDataSource(&w);
  XL_BeginStream(&w, "O1");
  XL_ReadStream(&w, 16 + 1);
  XL_WriteRaw(&w, ") HP-PCL XL;2;1\n", 16);
  XL_PushGS(&w);
  XL_EndStream(&w);
  XL_WriteVendorUnique(&w, "VDU/194_4/248_38/");
  XL_WriteUByte(&w, 0);
  XL_WriteAttributeId(&w, XLA_Orientation);
  XL_WriteUByte(&w, XLA_MediaSize == 0x25 ? 2 : 0);
  XL_WriteAttributeId(&w, XLA_MediaSize);
  XL_WriteOperator(&w, XLOP_BeginPage);
  XL_SetPageOrigin(&w, 100, 200);
  XL_SetPageScale(&w, 500000, 500000);
  RECTL dest{0, 0, 8, 3};
  XL_BeginImage(&w, 8, 3, 3, 0, &dest);
  // Rows: 11 x 8, then byte 2 becomes 22, then unchanged.
  const BYTE rows[] = {0x09, 0x00, 0xE0, 11, 11, 11, 11, 11, 11, 11, 11,  // seedless row
                       0x02, 0x00, 0x02, 22,                             // offset 2, one byte
                       0x00, 0x00};                                      // equal to its seed
  XL_ReadImage(&w, rows, 0, 3, sizeof rows, XL_COMPRESS_DELTAROW);
  XL_EndImage(&w);
  XL_ExecStream(&w, "O1");
  XL_RemoveStream(&w, "O1");
  XL_WriteUInt16(&w, 1);
  XL_WriteAttributeId(&w, XLA_PageCopies);
  XL_WriteOperator(&w, XLOP_EndPage);
  XL_CloseDataSource(&w);
  XL_EndSession(&w);
  Text(&out, "\x1B%-12345X@PJL EOJ\r\n\x1B%-12345X");
  return out;
}

}  // namespace

TEST(XLStream, AWrittenJobReadsBackInOrder) {
  std::vector<uint8_t> bytes = WriteJob(600);
  pxl::Job job = vlmtest::ReadJob(bytes);
  EXPECT_EQ(job.header, ") HP-PCL XL;2;1;");
  EXPECT_EQ(job.ignored, 0u);
  EXPECT_EQ(vlmtest::OperatorNames(job),
            (std::vector<std::string>{"BeginSession", "OpenDataSource", "BeginStream", "ReadStream", "EndStream",
                                      "VendorUnique", "BeginPage", "SetPageOrigin", "SetPageScale", "BeginImage",
                                      "ReadImage", "EndImage", "ExecStream", "RemoveStream", "EndPage",
                                      "CloseDataSource", "EndSession"}));
  EXPECT_EQ(job.ops[0].Find(XLA_UnitsPerMeasure)->value.ints, (std::vector<int64_t>{600, 600}));
  EXPECT_EQ(job.ops[1].Int(XLA_DataOrg), 1);
  EXPECT_EQ(job.ops[3].Int(XLA_StreamDataLength), 17);
  ASSERT_EQ(job.ops[3].data.size(), 17u);
  EXPECT_EQ(job.ops[5].Int(0x26), 4) << "uint32 4 (194_4) taken by attribute 38 (248_38)";
  EXPECT_EQ(job.ops[6].Int(XLA_MediaSize), 2);
  EXPECT_EQ(job.ops[7].Find(XLA_PageOrigin)->value.ints, (std::vector<int64_t>{100, 200}));
  EXPECT_EQ(job.ops[8].Find(XLA_PageScale)->value.reals, (std::vector<float>{0.5f, 0.5f}));
  EXPECT_EQ(job.ops[12].Find(XLA_StreamName)->value.Text(), "O1");
  EXPECT_EQ(job.ops[14].Int(XLA_PageCopies), 1);

  // The stream body is itself a PCL XL stream behind its own header.
  const std::vector<uint8_t>& body = job.ops[3].data;
  std::vector<pxl::Op> inner;
  std::string error;
  ASSERT_TRUE(pxl::ParseOps(body.data() + 16, body.size() - 16, &inner, nullptr, nullptr, &error)) << error;
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_STREQ(pxl::OperatorName(inner[0].opcode), "PushGS");

  pxl::Image img = vlmtest::ReadImage(job, 9);
  EXPECT_EQ(img.rowBytes, 8u);
  std::vector<uint8_t> want(24, 11);
  want[8 + 2] = want[16 + 2] = 22;
  EXPECT_EQ(img.pixels, want);
}

// The writer keeps its state in its context: jobs written on several threads
// at once give the same bytes as one written alone.
TEST(XLStream, ConcurrentJobsGiveTheSameBytes) {
  const std::vector<uint8_t> alone600 = WriteJob(600), alone1200 = WriteJob(1200);
  std::vector<std::vector<uint8_t>> results(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&results, i] {
      for (int k = 0; k < 50; ++k) results[i] = WriteJob(i % 2 ? 1200 : 600);
    });
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], i % 2 ? alone1200 : alone600) << i;
}
