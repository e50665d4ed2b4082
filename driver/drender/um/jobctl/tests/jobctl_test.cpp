// The job frame: stream header, session, pages and the job end, direct and
// recorded, read back through the PCL XL reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "job_rig.h"
#include "testsupport/pclxl_reader.h"

namespace {

using jobtest::Rig;

std::vector<std::string> Names(const std::vector<pxl::Op>& ops) {
  std::vector<std::string> names;
  for (const pxl::Op& op : ops) names.push_back(pxl::OperatorName(op.opcode) ? pxl::OperatorName(op.opcode) : "?");
  return names;
}

// The bytes of the stream header, the session and the data source opening at 600 dpi.
TEST(JobStart, StreamHeaderAndSessionBytes) {
  const std::vector<uint8_t> session = {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86,
                                        0xC0, 0x02, 0xF8, 0x8F, 0x41, 0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01,
                                        0xF8, 0x82, 0x48};
  struct Case {
    SHORT protocolClass, revision;
    const char* header;
  };
  const Case cases[] = {
      {2, 1, ") HP-PCL XL;2;1;\n"},
      {2, 0, ") HP-PCL XL;2;0;\n"},
      {3, 0, ") HP-PCL XL;3;0;\n"},
      {10, 12, ") HP-PCL XL;10;12;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    Rig rig;
    rig.desc()->PDLClass = c.protocolClass;
    rig.desc()->PDLRevision = c.revision;
    EXPECT_NE(Job_StartFromHook(rig.pdev()), 0);
    EXPECT_EQ(rig.pdev()->jobState & kJobSessionOpen, kJobSessionOpen);
    EXPECT_EQ(rig.pdev()->jobStarted, 1);
    // A second start in the same document writes nothing.
    Job_StartFromHook(rig.pdev());
    std::vector<uint8_t> bytes = rig.Finish();
    std::string head = "@PJL HEAD\r\n" + std::string(c.header);
    std::vector<uint8_t> expected(head.begin(), head.end());
    expected.insert(expected.end(), session.begin(), session.end());
    EXPECT_EQ(bytes, expected);
  }
}

// Runs pages through the hooks' job-control calls; a page with `marked` set
// receives a drawing (a PushGS) and a blank-page mark.
void RunPages(Rig& rig, const std::vector<bool>& marked) {
  Job_StartFromHook(rig.pdev());
  for (bool m : marked) {
    Page_BeginFromHook(rig.pdev());
    if (m) {
      XL_PushGS(Job_GetWriter(rig.pdev()));
      rig.pdev()->blankMarks |= 1;
    }
    Page_CloseFromHook(rig.pdev());
  }
  Job_EndFromHook(rig.pdev());
}

TEST(JobFrame, OrderOfOperators) {
  const std::vector<std::string> framed = {"BeginPage", "SetPageOrigin", "PushGS", "EndPage"};
  struct Case {
    const char* name;
    void (*settings)(Rig&);
    std::vector<bool> pages;
    std::vector<std::string> body;  // between OpenDataSource and CloseDataSource
    std::vector<int> pageCopies;
  };
  const Case cases[] = {
      {"one page, direct", [](Rig&) {}, {true}, framed, {1}},
      {"blank pages are kept without blank-page suppression", [](Rig&) {}, {false, true},
       {"BeginPage", "SetPageOrigin", "EndPage", "BeginPage", "SetPageOrigin", "PushGS", "EndPage"}, {1, 1}},
      {"recorded: a blank page is dropped", [](Rig& r) { r.oem().bStopBlankPaper = 1; }, {true, false, true},
       {"BeginPage", "SetPageOrigin", "PushGS", "EndPage", "BeginPage", "SetPageOrigin", "PushGS", "EndPage"},
       {1, 1}},
      {"recorded: driver-collated copies replay the pages per copy",
       [](Rig& r) {
         r.pdev()->job.dm.dmCopies = 2;
         r.pdev()->job.dm.dmCollate = 1;
         r.oem().nCopies = 2;
       },
       {true, true},
       {"BeginPage", "SetPageOrigin", "PushGS", "EndPage", "BeginPage", "SetPageOrigin", "PushGS", "EndPage",
        "BeginPage", "SetPageOrigin", "PushGS", "EndPage", "BeginPage", "SetPageOrigin", "PushGS", "EndPage"},
       {1, 1, 1, 1}},
      {"direct copies go to the device", [](Rig& r) { r.oem().nCopies = 3; }, {true}, framed, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.settings(rig);
    RunPages(rig, c.pages);
    EXPECT_EQ(rig.pdev()->jobState & (kJobSessionOpen | kJobPageOpen), 0u);
    pxl::Job job = vlmtest::ReadJob(rig.Finish());
    EXPECT_EQ(job.pjlHead, "@PJL HEAD\r\n");
    EXPECT_EQ(job.header, ") HP-PCL XL;2;1;");
    EXPECT_EQ(job.pjlTail, "\x1B%-12345X@PJL TAIL\r\n");
    std::vector<std::string> expected = {"BeginSession", "OpenDataSource"};
    expected.insert(expected.end(), c.body.begin(), c.body.end());
    expected.push_back("CloseDataSource");
    expected.push_back("EndSession");
    EXPECT_EQ(Names(job.ops), expected);
    std::vector<int> copies;
    for (const pxl::Op& op : job.ops)
      if (op.opcode == 0x44) copies.push_back(static_cast<int>(op.Int(XLA_PageCopies)));
    EXPECT_EQ(copies, c.pageCopies);
  }
}

// A page still open at the job end is closed before the data source, the
// first page of the job as well as a later one.
TEST(JobFrame, OpenPageClosedAtJobEnd) {
  for (int closedBefore : {0, 1}) {
    SCOPED_TRACE(closedBefore);
    Rig rig;
    Job_StartFromHook(rig.pdev());
    for (int i = 0; i < closedBefore; ++i) {
      Page_BeginFromHook(rig.pdev());
      Page_CloseFromHook(rig.pdev());
    }
    Page_BeginFromHook(rig.pdev());
    Job_EndFromHook(rig.pdev());
    pxl::Job job = vlmtest::ReadJob(rig.Finish());
    std::vector<std::string> names = Names(job.ops);
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "BeginPage"), closedBefore + 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "EndPage"), closedBefore + 1);
    EXPECT_EQ(names[names.size() - 3], "EndPage");
  }
}

// A job that should be recorded but cannot have its temporary job store is
// printed directly, every page framed.
TEST(JobFrame, NoJobStorePrintsDirectly) {
  Rig rig;
  rig.oem().bStopBlankPaper = 1;
  std::string temp = std::string(VlmGetSystemRoot()) + "/Temp";
  std::filesystem::remove_all(temp);
  std::ofstream(temp) << "not a folder";
  RunPages(rig, {true, false});
  EXPECT_EQ(rig.job()->jobStore, nullptr);
  pxl::Job job = vlmtest::ReadJob(rig.Finish());
  const std::vector<std::string> expected = {"BeginSession", "OpenDataSource", "BeginPage", "SetPageOrigin",
                                             "PushGS", "EndPage", "BeginPage", "SetPageOrigin", "EndPage",
                                             "CloseDataSource", "EndSession"};
  EXPECT_EQ(Names(job.ops), expected);
}

// A failed spooler write stops the job's output; the job end still runs.
TEST(JobFrame, WriteFailureStopsOutput) {
  Rig rig;
  Job_StartFromHook(rig.pdev());
  Out_FlushToSpooler(&rig.pdev()->native.out);
  VlmWritePrinterFault fault = {0, 0, VLM_WP_ZERO, 0};
  VlmSetWritePrinterFault(&fault);
  Page_BeginFromHook(rig.pdev());
  Page_CloseFromHook(rig.pdev());
  Out_FlushToSpooler(&rig.pdev()->native.out);
  Job_EndFromHook(rig.pdev());
  VlmSetWritePrinterFault(nullptr);
  EXPECT_TRUE(rig.pdev()->jobState & kJobWriteFailed);
  std::vector<uint8_t> bytes = rig.Finish();
  std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.find("TAIL"), std::string::npos);
}

// How often the body of a recorded job goes out, and each sheet's PageCopies.
TEST(CopySets, SetsAndPageCopiesByWhoCollates) {
  struct Row {
    const char* name;
    CopyFacts facts;  // copies, collate, device collates, leading separator, separator by driver
    DWORD sets;
    WORD pageCopies;
  } rows[] = {
      {"uncollated copies are the device's, per sheet", {3, FALSE, TRUE, FALSE, FALSE}, 1, 3},
      {"uncollated, even with a leading separator", {3, FALSE, FALSE, TRUE, TRUE}, 1, 3},
      {"collated without device storage: the driver's sets", {3, TRUE, FALSE, FALSE, FALSE}, 3, 1},
      {"collated by the device: one set, each sheet once", {3, TRUE, TRUE, FALSE, FALSE}, 1, 1},
      {"the driver's leading separator: the driver's sets", {3, TRUE, TRUE, TRUE, TRUE}, 3, 1},
      {"the device's leading separator, device collates", {3, TRUE, TRUE, TRUE, FALSE}, 1, 1},
      {"the device's leading separator, nobody else collates", {3, TRUE, FALSE, TRUE, FALSE}, 3, 1},
  };
  for (const Row& row : rows) {
    const CopySets got = Job_CopySets(row.facts);
    EXPECT_EQ(got.sets, row.sets) << row.name;
    EXPECT_EQ(got.pageCopies, row.pageCopies) << row.name;
  }
}

}  // namespace
