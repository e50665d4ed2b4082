// pxldump FILE: prints a spooled job as readable lines: the PJL text, the PCL
// XL stream header, each operator with its attributes and the length of its
// data, and the text behind the stream. Exits 1 on a malformed stream.
#include "pxlread.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: pxldump FILE\n  prints the PJL lines and PCL XL operators of a spooled job\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pxldump: cannot open %s\n", argv[1]);
    return 2;
  }
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  pxl::Job job;
  std::string error;
  if (!pxl::ParseJob(data.data(), data.size(), &job, &error)) {
    std::fprintf(stderr, "pxldump: %s: malformed stream: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::fputs(pxl::Dump(job).c_str(), stdout);
  return 0;
}
