// vlmprint with one allocation failing: the tool built with the test
// allocator (vlmprint_allocfault, testsupport/allocfault) fails the N-th
// allocation of at least 16 KiB, or of one exact size, as memory that runs out
// would. Every such job either prints the same stream as without the failure
// (the memory was not needed, or a fallback gives the same page) or fails
// with one line on standard error, status 1 and no output file: never status
// 0 with another stream, never an abort.
//
// The jobs run under the sanitizers' leak check switched off: the process
// ends right after a failed job, and what a failure path leaves unfreed is not
// what these tests judge.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "datafile/datafile.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "records/core_copy.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/pjl_reader.h"
#include "testsupport/sysroot.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(VLM_TEST_BINARY_DIR) + "/bin/vlmprint_allocfault";
const std::string kSamples = std::string(VLM_TEST_SOURCE_DIR) + "/samples/";

// The representative job: three pages of text in downloaded fonts, a colour
// image copied and stretched (a grey job's copy of it is sent in bands), a
// one-bit image, gradients across and down (rendered in bands of rows), a
// frame and a hatch.
std::string RepresentativeJob() {
  return "document Allocation faults\nuser alice\n"
         "image photo " + kSamples + "photo.png\nimage mark " + kSamples + "mark.png\n"
         "page\n"
         "font \"DejaVu Sans\" 120\ntext 400 600 The first page: text, an image and a gradient.\n"
         "copybits photo 400 800\nstretch photo 400 1200 2400 2400\n"
         "gradient h 400 2600 4000 3000 #000000 #FFFFFF\n"
         "page\n"
         "font \"DejaVu Serif\" 100 italic\ntext 400 600 The second page: a one-bit image and a vertical gradient.\n"
         "stretch mark 400 800 1400 1800\ngradient v 400 2000 2000 4000 #202020 #E0E0E0\n"
         "page\n"
         "pen geometric width=20 color=#000000\nbrush hatch cross #000000\nrect 400 400 3000 3000\n"
         "font \"Liberation Mono\" 100\ntext 400 3400 The third page: a frame and a hatch.\n";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Which allocations fail: the `nth` (1 the first) of at least 16 KiB, or of
// exactly `exactSize` bytes when that is not 0; `nth` 0 fails none.
struct Fault {
  size_t nth = 0;
  size_t exactSize = 0;
};

struct Outcome {
  int status = -1;  // 128 + the signal for a process that died of one
  std::vector<std::string> errors;
  bool output = false;
  std::vector<uint8_t> stream;  // with the per-job fields masked
  std::vector<size_t> sizes;    // the sizes of the allocations counted, in order
  bool failed = false;          // the chosen allocation was failed
};

// One print of `job` (a file) on a fresh system root with `fault` armed.
Outcome Print(const std::string& job, const Fault& fault) {
  vlmtest::TempDir dir;
  const std::string out = dir.file("out.prn"), report = dir.file("report");
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string command = "env VLM_SYSROOT=" + dir.file("root") + " VLM_ALLOC_REPORT=" + report +
                        " VLM_ALLOC_FAIL=" + std::to_string(fault.nth) +
                        " VLM_ALLOC_FAIL_SIZE=" + std::to_string(fault.exactSize) + " ASAN_OPTIONS=" +
                        (asan ? std::string(asan) + ":" : "") + "detect_leaks=0 timeout 600 " + kTool + " -o " + out +
                        " " + job + " >" + dir.file("stdout") + " 2>" + dir.file("stderr");
  const int status = std::system(command.c_str());
  Outcome o;
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  o.errors = LinesOf(ReadText(dir.file("stderr")));
  o.output = fs::exists(out);
  if (o.output) o.stream = pjlread::MaskPerJobFields(vlmtest::ReadFileBytes(out));
  std::istringstream lines(ReadText(report));
  for (std::string word; lines >> word;) {
    size_t index = 0, size = 0;
    if (word == "allocation" && lines >> index >> size) o.sizes.push_back(size);
    else if (word == "failed" && lines >> index >> size) o.failed = true;
  }
  return o;
}

// What a faulted print must be: the expected stream, or a one-line failure
// with status 1 and no output. Empty when it is; else what is wrong.
std::string Judge(const Outcome& o, const std::vector<uint8_t>& expected) {
  if (o.status == 0) {
    if (!o.output) return "status 0 without an output file";
    if (o.stream != expected) return "status 0 with another stream";
    return "";
  }
  const std::string said = o.errors.empty() ? "(nothing)" : o.errors.back();
  if (o.status != 1) return "status " + std::to_string(o.status) + ": " + said;
  if (o.output) return "a failed job left an output file: " + said;
  if (o.errors.size() != 1) return std::to_string(o.errors.size()) + " lines on standard error, the last " + said;
  return "";
}

// Prints `job` once with each fault, several at a time.
std::vector<Outcome> PrintEach(const std::string& job, const std::vector<Fault>& faults) {
  std::vector<Outcome> outcomes(faults.size());
  std::atomic<size_t> next{0};
  const unsigned workers = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      for (size_t i; (i = next++) < faults.size();) outcomes[i] = Print(job, faults[i]);
    });
  for (std::thread& t : pool) t.join();
  return outcomes;
}

class AllocationFaults : public testing::Test {
 protected:
  void SetUp() override {
    job_ = dir_.file("job");
    std::ofstream(job_) << RepresentativeJob();
    unfailed_ = Print(job_, Fault{});
    ASSERT_EQ(unfailed_.status, 0) << (unfailed_.errors.empty() ? "" : unfailed_.errors.back());
    ASSERT_TRUE(unfailed_.output);
  }

  // Fails each allocation of `size` bytes in turn (at most `most` of them,
  // evenly spaced) and judges every print; returns their outcomes.
  std::vector<Outcome> FailEachOfSize(size_t size, size_t most) {
    const Outcome counted = Print(job_, Fault{0, size});
    const size_t count = counted.sizes.size();
    EXPECT_GT(count, 0u) << "no allocation of " << size << " bytes";
    std::vector<Fault> faults;
    const size_t runs = std::min(count, most);
    for (size_t k = 0; k < runs; ++k) faults.push_back(Fault{1 + k * count / runs, size});
    std::vector<Outcome> outcomes = PrintEach(job_, faults);
    for (size_t i = 0; i < faults.size(); ++i) {
      EXPECT_TRUE(outcomes[i].failed) << "allocation " << faults[i].nth << " of " << size << " bytes was not failed";
      EXPECT_EQ(Judge(outcomes[i], unfailed_.stream), "")
          << "allocation " << faults[i].nth << " of " << count << " of " << size << " bytes";
    }
    return outcomes;
  }

  vlmtest::TempDir dir_;
  std::string job_;
  Outcome unfailed_;
};

// The sweep: of the allocations of 16 KiB or more the job makes, the first of
// each size (each size stands for a buffer of its own) and further ones evenly
// spaced, at most kSweepRuns in all (VLM_ALLOC_SWEEP_RUNS sets another
// number; 0 fails every one of them in turn).
TEST_F(AllocationFaults, EachFailedAllocationPrintsTheSameJobOrFailsWithOneLine) {
  const char* runs = std::getenv("VLM_ALLOC_SWEEP_RUNS");
  const size_t kSweepRuns = runs != nullptr && *runs != 0 ? std::strtoul(runs, nullptr, 10) : 48;
  const std::vector<size_t>& sizes = unfailed_.sizes;
  ASSERT_FALSE(sizes.empty());
  std::vector<size_t> chosen;
  if (kSweepRuns == 0) {
    for (size_t n = 1; n <= sizes.size(); ++n) chosen.push_back(n);
  } else {
    std::map<size_t, bool> seen;
    for (size_t i = 0; i < sizes.size(); ++i)
      if (!seen[sizes[i]]) seen[sizes[i]] = true, chosen.push_back(i + 1);
    if (chosen.size() > kSweepRuns) {
      std::vector<size_t> fewer;
      for (size_t k = 0; k < kSweepRuns; ++k) fewer.push_back(chosen[k * chosen.size() / kSweepRuns]);
      chosen.swap(fewer);
    }
    const size_t stride = std::max<size_t>(1, sizes.size() / kSweepRuns);
    for (size_t n = 1; chosen.size() < kSweepRuns && n <= sizes.size(); n += stride)
      if (std::find(chosen.begin(), chosen.end(), n) == chosen.end()) chosen.push_back(n);
    std::sort(chosen.begin(), chosen.end());
  }

  std::vector<Fault> faults;
  for (size_t n : chosen) faults.push_back(Fault{n, 0});
  const std::vector<Outcome> outcomes = PrintEach(job_, faults);
  size_t same = 0, failed = 0;
  for (size_t i = 0; i < faults.size(); ++i) {
    const Outcome& o = outcomes[i];
    const std::string wrong = Judge(o, unfailed_.stream);
    EXPECT_EQ(wrong, "") << "allocation " << faults[i].nth << " (" << sizes[faults[i].nth - 1] << " bytes)";
    if (wrong.empty()) (o.status == 0 ? same : failed) += 1;
  }
  std::printf("sweep: %zu of the job's %zu allocations of 16 KiB or more failed one at a time: %zu printed the same "
              "stream, %zu failed with one line, %zu neither\n",
              faults.size(), sizes.size(), same, failed, faults.size() - same - failed);
}

// The model's paper list that the rendering core cannot allocate when it loads
// the model: the job once printed without its paper (a model without papers).
TEST_F(AllocationFaults, ModelListsThatCannotBeAllocated) {
  DataFile* file = DataFile_OpenW(vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD").c_str());
  ASSERT_NE(file, nullptr);
  DeviceDescription* desc = CreateDeviceDescription(file, ModelReader::RenderingCore);
  DataFile_Close(file);
  ASSERT_NE(desc, nullptr);
  const size_t paperList = (size_t(CountOptionRows(desc->PaperSizeList)) + 1) * sizeof(PaperRow);
  DestroyDeviceDescription(desc);
  FailEachOfSize(paperList, 8);
}

// A grey job's gradient goes out in bands of 128 rows: its band bitmaps and
// buffers that cannot be allocated fail the call with "not enough memory" (the
// gradient was once left out and the job printed).
TEST_F(AllocationFaults, GradientBandsThatCannotBeAllocated) {
  constexpr size_t kWidth = 3600;  // the first gradient's width in pixels
  const struct {
    const char* what;
    size_t size;
  } buffers[] = {
      {"the grey band", kWidth * 128},
      {"the colour band", kWidth * 4 * 128},
      {"a row of the image", kWidth},
  };
  for (const auto& b : buffers) {
    SCOPED_TRACE(b.what);
    const std::vector<Outcome> outcomes = FailEachOfSize(b.size, 2);
    ASSERT_FALSE(outcomes.empty());
    if (outcomes[0].status != 0) {
      EXPECT_EQ(outcomes[0].errors.back(), "vlmprint: line 10: GradientFill failed: not enough memory");
    }
  }
}

// A grey job's copy of a colour image goes out in bands: a band, or a buffer
// of the image, that cannot be allocated fails the call with "not enough
// memory" (it once failed with error 0).
TEST_F(AllocationFaults, GreyImageBandsThatCannotBeAllocated) {
  constexpr size_t kWidth = 192, kHeight = 120;  // samples/photo.png, copied at its size
  // The grey band (the whole image: it fits in one) and the image's row and
  // block buffers (their sizes follow from its width).
  for (size_t size : {kWidth * kHeight, size_t(49640), size_t(32640)}) {
    SCOPED_TRACE(size);
    const std::vector<Outcome> outcomes = FailEachOfSize(size, 1);
    ASSERT_FALSE(outcomes.empty());
    EXPECT_EQ(outcomes[0].errors.back(), "vlmprint: line 8: StretchDIBits failed: not enough memory");
  }
}

// Containers that cannot grow inside the driver's entry points once ended the
// process (an uncaught exception): the record copy the document events fetch
// at the start of the document and of each page, the section tables of the UI
// library's start-up, the check of the model description.
TEST_F(AllocationFaults, ContainersThatCannotGrowInTheEntryPoints) {
  const size_t description = fs::file_size(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD");
  const struct {
    const char* what;
    size_t size, most;
  } buffers[] = {
      {"the record copy of the document events", kCoreCopySize, 16},
      {"a section table of the localisation pass", (description / 16 + 1) * 4, 4},
      {"the marks of the description check", (description + 63) / 64 * 8, 8},
  };
  for (const auto& b : buffers) {
    SCOPED_TRACE(b.what);
    FailEachOfSize(b.size, b.most);
  }
}

}  // namespace
