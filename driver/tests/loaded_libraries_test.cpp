// What the driver folder's libraries may hold, given how the platform's
// loader maps them: every library is loaded when a caller needs it and
// unloaded when the last caller frees it, many times in one process.
#include <elf.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The program headers' types of a 64-bit ELF file, or nothing when the file
// is not one (a description file, a key file).
std::vector<Elf64_Word> SegmentTypes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return {};
  if (std::string(reinterpret_cast<const char*>(header.e_ident), SELFMAG) != ELFMAG ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
    return {};
  std::vector<Elf64_Word> types;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    in.seekg(std::streamoff(header.e_phoff + i * sizeof segment));
    if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) return {};
    types.push_back(segment.p_type);
  }
  return types;
}

// A library with thread-local storage that is unloaded and loaded again
// leaves each thread that touched it a slot naming the freed block; the C
// library and the sanitizers' leak checker disagree about such slots, and
// the checker crashed reading one. The driver's libraries keep no
// thread-locals: what must be per thread lives in the platform, which stays
// loaded.
TEST(LoadedLibraries, NoneTheLoaderUnloadsHoldsThreadLocals) {
  int libraries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VLM_TEST_DRIVER_DIR)) {
    if (!entry.is_regular_file()) continue;
    const std::vector<Elf64_Word> types = SegmentTypes(entry.path());
    if (types.empty()) continue;
    ++libraries;
    for (Elf64_Word type : types)
      EXPECT_NE(type, Elf64_Word(PT_TLS)) << entry.path().filename() << " holds thread-local storage";
  }
  // The seven driver libraries and the outside stand-ins at least.
  EXPECT_GE(libraries, 10);
}

}  // namespace
