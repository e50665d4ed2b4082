// Arbitrary bytes as a vlmprint job file: the reader must refuse or read them
// with a message, never reading outside the text, and what it reads must hold
// the limits the rest of the host trusts.
#include "jobfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vlmprint::JobFile job;
  std::string error;
  if (!vlmprint::ParseJobFile(text, &job, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const vlmprint::JobStep& step : job.steps)
    if (step.pages == 0 || step.pages > 100000) std::abort();
  if (job.images.size() > 64) std::abort();
  return 0;
}
