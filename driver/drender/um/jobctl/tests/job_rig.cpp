/*
 * Builds a device record by hand, connects its output writer to a spooler job, and hands back the
 * bytes that job collected. The constructor opens the printer and the job first, then sets up the
 * model record, the templates, the device record, the writer and the job context, each resting on
 * the ones before. The model and template records hold plain pointers into the rig's own vectors
 * and strings, so these must outlive their use. A test drives the record, then calls Finish for
 * the bytes and may pass them to Ops.
 */
#include "job_rig.h"

#include <gtest/gtest.h>

#include <cstring>

#include "decor/job_calls.h"
#include "records/oemdev.h"
#include "spool/driver_package.h"
#include "testsupport/pclxl_reader.h"

namespace jobtest {
namespace {

// The PJL header and trailer belong to the core; these tests frame the
// stream with two marker lines instead. The page decorations are the real ones.
BOOL MarkHeader(CorePDEV* pdev) {
  Out_Write(pdev, "@PJL HEAD\r\n", 11);
  return TRUE;
}
void MarkTrailer(CorePDEV* pdev) { Out_Write(pdev, "\x1B%-12345X@PJL TAIL\r\n", 20); }

const JobCalls kRigCalls = Decor_JobCalls(MarkHeader, MarkTrailer);

const char16_t kPrinter[] = u"Job Rig";

template <typename Row>
void Fill(std::vector<Row>& rows, LONG id, const std::string& keyword) {
  // Zeroing the row first leaves the keyword terminated, as strncpy copies at most one byte less
  // than the field.
  Row row;
  std::memset(&row, 0, sizeof row);
  OptionRecord* head = reinterpret_cast<OptionRecord*>(&row);
  // The size is that of the whole row, so a PaperRow reached through an OptionRecord pointer still
  // tells its real length.
  head->rowSize = sizeof(Row);
  head->id = id;
  std::strncpy(head->keyword, keyword.c_str(), sizeof head->keyword - 1);
  rows.push_back(row);
}

template <typename Row>
void Close(std::vector<Row>& rows) {
  // The closing row has id 0 and an empty keyword, but still carries its size.
  Row row;
  std::memset(&row, 0, sizeof row);
  reinterpret_cast<OptionRecord*>(&row)->rowSize = sizeof(Row);
  rows.push_back(row);
}

}  // namespace

Rig::Rig(const BeginPageEntries& entries) {
  std::u16string folder = vlmtest::U16(VLM_TEST_DRIVER_DIR);
  VlmPrinterSetup setup = {kPrinter, u"QX380-2 Series", u"IP_192.0.2.10", 0};
  EXPECT_TRUE(AddPrinterWithDriverPackage(setup, folder.c_str()));
  EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
  DOC_INFO_1W info = {const_cast<LPWSTR>(u"rig"), nullptr, const_cast<LPWSTR>(u"RAW")};
  jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  EXPECT_NE(jobId_, 0u);

  desc_ = CreateDeviceDescription(nullptr, ModelReader::RenderingCore);
  desc_->PDLClass = 2;
  desc_->PDLRevision = 1;

  for (const auto& [name, rows] : entries) {
    std::vector<PjlCommandTemplate> list;
    for (const auto& [keyword, text] : rows) {
      PjlCommandTemplate t;
      std::memset(&t, 0, sizeof t);
      std::strncpy(t.name, keyword.c_str(), sizeof t.name - 1);
      texts_.push_back(text.substr(0, PJL_PAGE_TEXT_SIZE - 1));
      t.text = texts_.back().c_str();
      list.push_back(t);
    }
    list.push_back(PjlCommandTemplate{});
    records_.push_back(std::move(list));
  }
  size_t i = 0;
  // A map iterates in the same key order each time, so entry i here matches records_[i] from the
  // loop above.
  for (const auto& entry : entries) {
    PjlCommandGroup g;
    std::memset(&g, 0, sizeof g);
    std::strncpy(g.name, entry.first.c_str(), sizeof g.name - 1);
    g.templates = records_[i++].data();
    groups_.push_back(g);
  }
  groups_.push_back(PjlCommandGroup{});
  templates_.beginPage = groups_.data();

  // Fixed memory makes the returned handle the pointer itself; zeroing gives every field not set
  // below a value of 0.
  pdev_ = static_cast<CorePDEV*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(CorePDEV)));
  OemDevLoadBuiltInDefaults(pdev_->job.oemdev);
  pdev_->job.dm.dmCopies = 1;
  pdev_->native.desc = desc_;
  pdev_->native.pjlTemplates = &templates_;
  pdev_->geometry[kGeoLeftDots] = 100;
  pdev_->geometry[kGeoTopDots] = 120;
  Out_Init(&pdev_->native.out, outData_, sizeof outData_, printer_, &pdev_->jobState, &pdev_->suppress);
  EXPECT_TRUE(Job_CreateContext(pdev_, &kRigCalls));
}

Rig::~Rig() {
  if (!finished_) Finish();
  Job_DestroyContext(pdev_);
  GlobalFree(pdev_);
  // The lists belong to the rig's vectors, so they are detached before the description is
  // destroyed.
  desc_->InTrayList = desc_->MediaTypeList = desc_->PaperSizeList = nullptr;
  DestroyDeviceDescription(desc_);
  ClosePrinter(printer_);
}

void Rig::SetTrays(const std::vector<std::pair<LONG, std::string>>& rows) {
  trays_.clear();
  for (const auto& [id, keyword] : rows) Fill(trays_, id, keyword);
  Close(trays_);
  desc_->InTrayList = trays_.data();
}

void Rig::SetMedia(const std::vector<std::pair<LONG, std::string>>& rows) {
  media_.clear();
  for (const auto& [id, keyword] : rows) Fill(media_, id, keyword);
  Close(media_);
  desc_->MediaTypeList = media_.data();
}

void Rig::SetPapers(const std::vector<Paper>& rows) {
  papers_.clear();
  for (const Paper& p : rows) {
    Fill(papers_, p.id, p.keyword);
    papers_.back().width = p.width;
    papers_.back().length = p.length;
    papers_.back().valueP = p.shortEdge;
  }
  Close(papers_);
  // The pointer is taken after the last row is added, since growing the vector can move its rows.
  desc_->PaperSizeList = reinterpret_cast<OptionRecord*>(papers_.data());
}

std::vector<uint8_t> Rig::Finish() {
  finished_ = true;
  // Bytes still waiting in outData_ must go out before the job ends. The finished_ flag only stops
  // the destructor from ending the job again, so call this once.
  Out_FlushToSpooler(&pdev_->native.out);
  EXPECT_TRUE(EndDocPrinter(printer_));
  char path[1024];
  if (!VlmGetJobSpoolFile(jobId_, path, sizeof path)) {
    ADD_FAILURE() << "no spool file";
    return {};
  }
  return vlmtest::ReadFileBytes(path);
}

std::vector<pxl::Op> Rig::Ops(const std::vector<uint8_t>& bytes) {
  std::vector<pxl::Op> ops;
  size_t consumed = 0, ignored = 0;
  std::string error;
  EXPECT_TRUE(pxl::ParseOps(bytes.data(), bytes.size(), &ops, &consumed, &ignored, &error)) << error;
  // Bytes left over after the last operator fail the test too.
  EXPECT_EQ(consumed, bytes.size());
  return ops;
}

}  // namespace jobtest
