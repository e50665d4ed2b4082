// A device record for job-control tests without the rendering core: a zeroed
// record with the built-in job settings, a small model record, an optional
// "BeginPage" template entry set and an output writer onto a real spooler
// job of a fresh system root.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "jobctl/jobctl_internal.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "pjl/pjl.h"
#include "testsupport/sysroot.h"
#include "tools/pxlread/pxlread.h"

namespace jobtest {

// Entries of the "BeginPage" section: entry name -> {keyword, text} records.
using BeginPageEntries = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

class Rig {
 public:
  explicit Rig(const BeginPageEntries& entries = {});
  ~Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  CorePDEV* pdev() { return pdev_; }
  OEMDEV& oem() { return pdev_->job.oemdev; }
  DeviceDescription* desc() { return desc_; }
  JobControl* job() { return pdev_->native.job; }

  // Model lists: trays and media types by id and keyword, papers with their size.
  void SetTrays(const std::vector<std::pair<LONG, std::string>>& rows);
  void SetMedia(const std::vector<std::pair<LONG, std::string>>& rows);
  struct Paper {
    LONG id;
    std::string keyword;
    LONG width, length;
    LONG shortEdge = 0;  // the row's short-edge flag (automatic binding on the short edge)
  };
  void SetPapers(const std::vector<Paper>& rows);

  // Ends the spooler job and returns every byte the record sent.
  std::vector<uint8_t> Finish();
  // Only the binary operators (for streams without header).
  static std::vector<pxl::Op> Ops(const std::vector<uint8_t>& bytes);

 private:
  vlmtest::TempSysRoot root_;
  HANDLE printer_ = nullptr;
  DWORD jobId_ = 0;
  CorePDEV* pdev_ = nullptr;
  DeviceDescription* desc_ = nullptr;
  BYTE outData_[512] = {};
  PjlTemplateSet templates_ = {};
  std::vector<PjlCommandGroup> groups_;
  std::vector<std::vector<PjlCommandTemplate>> records_;
  std::deque<std::string> texts_;  // the records' texts; a deque keeps each where it is
  std::vector<OptionRecord> trays_, media_;
  std::vector<PaperRow> papers_;
  bool finished_ = false;
};

}  // namespace jobtest
