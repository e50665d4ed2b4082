// Arbitrary bytes as a spooled job: the reader, the dump and the image
// decoders must reject or read them without reading outside the input.
#include "pxlread.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pxl::Job job;
  std::string error;
  // pxldump's reading: complete, truncated (with what was read) or malformed.
  pxl::JobEnd end = pxl::ReadWholeJob(data, size, &job, &error);
  if (end != pxl::JobEnd::Complete && error.empty()) __builtin_trap();
  if (end == pxl::JobEnd::Truncated) pxl::Dump(job);
  job = pxl::Job();
  if (!pxl::ParseJob(data, size, &job, &error)) return 0;
  pxl::Dump(job);
  for (size_t i = 0; i < job.ops.size(); ++i) {
    if (job.ops[i].opcode != 0xB0) continue;
    pxl::Image image;
    pxl::DecodeImage(job.ops, i, &image, &error);
  }
  return 0;
}
