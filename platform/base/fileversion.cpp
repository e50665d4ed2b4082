// Version resources: the fixed version record a module carries in its ELF
// section ".vlm_version", read from the file without loading it. The file is
// outside input: every offset and count of its headers is checked against
// the file's size before it is followed.
#include "base/internal.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vlmplat {
namespace {

// The block GetFileVersionInfoW hands out, laid out as Windows lays out the
// root of a version resource: lengths and type, the key, padding to 32 bits,
// then the fixed part.
#pragma pack(push, 1)
struct VersionBlock {
  WORD wLength;       // the whole block
  WORD wValueLength;  // sizeof(VS_FIXEDFILEINFO)
  WORD wType;         // 0: binary
  WCHAR szKey[16];    // "VS_VERSION_INFO"
  WORD padding;
  VS_FIXEDFILEINFO value;
};
#pragma pack(pop)
static_assert(sizeof(VersionBlock) == 92, "VersionBlock is 92 bytes");
static_assert(offsetof(VersionBlock, value) == 40, "the fixed part starts on a 32-bit boundary");

const char kSectionName[] = ".vlm_version";
constexpr uint64_t kMaxNameTable = 1u << 20;
const WCHAR kVersionKey[] = u"VS_VERSION_INFO";

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool ReadAt(int fd, uint64_t offset, uint64_t fileSize, void* out, size_t size) {
  if (offset > fileSize || size > fileSize - offset) return false;
  return pread(fd, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// The version record of a file; the Win32 error when it has none.
DWORD ReadVersionRecord(LPCWSTR path, VlmVersionRecord* out) {
  std::string host;
  DWORD error = 0;
  if (!path || !ResolvePath(path, &host, &error)) return error ? error : ERROR_INVALID_PARAMETER;
  Fd fd(open(host.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return ErrorFromErrno(errno);
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ERROR_FILE_NOT_FOUND;
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);

  Elf64_Ehdr eh;
  if (!ReadAt(fd.get(), 0, fileSize, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB)
    return ERROR_RESOURCE_TYPE_NOT_FOUND;
  // Extended section numbering (e_shnum 0) is used only by files with 65,280
  // sections or more; no module of ours has that many.
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum)
    return ERROR_RESOURCE_TYPE_NOT_FOUND;
  const uint64_t tableBytes = uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr);
  if (eh.e_shoff > fileSize || tableBytes > fileSize - eh.e_shoff) return ERROR_RESOURCE_TYPE_NOT_FOUND;

  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  if (!ReadAt(fd.get(), eh.e_shoff, fileSize, sections.data(), tableBytes)) return ERROR_RESOURCE_TYPE_NOT_FOUND;
  const Elf64_Shdr& names = sections[eh.e_shstrndx];
  // Section names are a few hundred bytes; a larger table is no module of ours.
  if (names.sh_type != SHT_STRTAB || names.sh_size > kMaxNameTable) return ERROR_RESOURCE_TYPE_NOT_FOUND;
  std::vector<char> nameTable(names.sh_size);
  if (!ReadAt(fd.get(), names.sh_offset, fileSize, nameTable.data(), nameTable.size()))
    return ERROR_RESOURCE_TYPE_NOT_FOUND;
  for (const Elf64_Shdr& sh : sections) {
    // The name must lie inside the string table, terminator included.
    if (sh.sh_name >= nameTable.size() || sizeof kSectionName > nameTable.size() - sh.sh_name ||
        std::memcmp(nameTable.data() + sh.sh_name, kSectionName, sizeof kSectionName) != 0)
      continue;
    if (sh.sh_type == SHT_NOBITS || sh.sh_size != sizeof(VlmVersionRecord) ||
        !ReadAt(fd.get(), sh.sh_offset, fileSize, out, sizeof *out))
      return ERROR_RESOURCE_DATA_NOT_FOUND;
    if (out->tag != VLM_VERSION_TAG || out->size != sizeof(VlmVersionRecord) ||
        out->fixed.dwSignature != VS_FFI_SIGNATURE)
      return ERROR_RESOURCE_DATA_NOT_FOUND;
    return ERROR_SUCCESS;
  }
  return ERROR_RESOURCE_TYPE_NOT_FOUND;
}

}  // namespace
}  // namespace vlmplat

using namespace vlmplat;

DWORD GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle) {
  if (handle) *handle = 0;
  VlmVersionRecord record;
  if (DWORD error = ReadVersionRecord(path, &record)) {
    SetLastError(error);
    return 0;
  }
  return sizeof(VersionBlock);
}

BOOL GetFileVersionInfoW(LPCWSTR path, DWORD, DWORD size, LPVOID data) {
  if (!data || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  VlmVersionRecord record;
  if (DWORD error = ReadVersionRecord(path, &record)) {
    SetLastError(error);
    return FALSE;
  }
  VersionBlock block = {};
  // A block cut to a small buffer says how much of it is there, so that a
  // query never reads past it.
  block.wLength = static_cast<WORD>(size < sizeof block ? size : sizeof block);
  block.wValueLength = sizeof(VS_FIXEDFILEINFO);
  block.wType = 0;
  std::memcpy(block.szKey, kVersionKey, sizeof kVersionKey);
  block.value = record.fixed;
  std::memcpy(data, &block, size < sizeof block ? size : sizeof block);
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID data, LPCWSTR subBlock, LPVOID* buffer, UINT* length) {
  if (!data || !subBlock || !buffer || !length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *buffer = nullptr;
  *length = 0;
  const auto* block = static_cast<const VersionBlock*>(data);
  // A block cut short by a small buffer, or one that is not a version block,
  // answers nothing.
  if (block->wLength < sizeof(VersionBlock) || block->wValueLength != sizeof(VS_FIXEDFILEINFO) ||
      std::memcmp(block->szKey, kVersionKey, sizeof kVersionKey) != 0) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return FALSE;
  }
  // The root: "\" (any number of backslashes or slashes and nothing else).
  const WCHAR* p = subBlock;
  while (*p == u'\\' || *p == u'/') ++p;
  if (*p != 0) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  *buffer = const_cast<VS_FIXEDFILEINFO*>(&block->value);
  *length = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}
