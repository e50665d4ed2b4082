/*
 * Checks the data files of a driver folder and puts a failure into words. One constant table ties
 * a file to its name and error code, and the paths, messages and error lookups draw on it. A
 * diagnosis first tries to open the file, then runs the check for its kind; throughout, an empty
 * string means sound and other text is the reason. Explaining a failed call maps its error code
 * back to a file and diagnoses again, so the reason describes the folder as it is now, not as it
 * was at the failure.
 */
#include "folder/driver_files.h"

#include <vlmplat/base.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "cipher/keys.h"
#include "datafile/datafile.h"
#include "records/pjl_file_records.h"

namespace {

struct FileRow {
  DriverFile file;
  const char* name;
  DWORD error;
};
constexpr FileRow kFiles[] = {
    {kDriverFileDescription, "VLMDRVXD.VPD", VLM_ERROR_DESCRIPTION_FILE},
    {kDriverFileTemplates, "VLMDRVXM.VPD", VLM_ERROR_TEMPLATE_FILE},
    {kDriverFileKeys, "VLMDRVXK.DAT", VLM_ERROR_KEY_FILE},
};

// A value that is not in the table gets the first row, so callers can use the result without a
// check; reordering the table changes that fallback.
const FileRow& Row(DriverFile file) {
  for (const FileRow& r : kFiles)
    if (r.file == file) return r;
  return kFiles[0];
}

// A null or empty folder yields the bare file name, without a leading separator. The names in the
// table are plain ASCII, so widening them char by char is enough.
std::u16string PathOf(LPCWSTR folder, DriverFile file) {
  std::u16string path = folder ? folder : u"";
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
  for (const char* c = Row(file).name; *c; ++c) path += static_cast<char16_t>(*c);
  return path;
}

// Why a file of the folder cannot be opened for reading; empty when it can.
std::string OpenFailure(const std::u16string& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return std::string();
  }
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "missing";
    // Windows also answers access denied when the path is a directory opened without backup
    // semantics, hence the second half of the text.
    case ERROR_ACCESS_DENIED:
      return "cannot be read (permission denied, or not a file)";
    default:
      return "cannot be opened (error " + std::to_string(error) + ")";
  }
}

std::string CheckDescription(const std::u16string& path) {
  DataFile* file = DataFile_OpenW(path.c_str());
  if (file == nullptr) return "cannot be read";
  const DataFileCheck check = DataFile_CheckDescription(file);
  DataFile_Close(file);
  char text[256] = {};
  DataFile_DescribeCheck(check, text, sizeof text);
  return text;
}

// The template file: its header and the section area it names.
std::string CheckTemplates(const std::u16string& path) {
  DataFile* file = DataFile_OpenW(path.c_str());
  if (file == nullptr) return "cannot be read";
  const DWORD size = DataFile_Size(file);
  PjlFileHeader fileHeader{};
  // A short read counts as no header, and the walk below then does not start, since its end offset
  // comes from that header.
  const bool header = DataFile_Read(file, &fileHeader, sizeof fileHeader, 0) == LONG(sizeof fileHeader);
  const DWORD sectionsEnd = fileHeader.sectionsEnd;
  // The sections, walked as the rendering core walks them (by name and
  // chain, forwards only); each section's group index and the groups it
  // names lie in the file.
  bool jobHeader = false;
  char cutSection[33] = {};
  DWORD cutAt = 0;
  for (DWORD at = PJL_FIRST_SECTION; header && at < sectionsEnd && cutAt == 0;) {
    PjlSectionHeader section{};
    // The name and the chain must be there; a section cut short after them
    // has no groups.
    if (DataFile_Read(file, &section, sizeof section, at) < LONG(PJL_SECTION_SEARCH_SIZE)) break;
    char name[33] = {};
    std::memcpy(name, section.name, sizeof section.name);
    const DWORD next = section.next, count = section.count, index = section.indexOffset;
    jobHeader = jobHeader || strcasecmp(name, "PJL_StartCommand") == 0;
    // The length is capped before multiplying because count * 4 wraps in 32 bits: a count of
    // 0x40000001 would ask for only 4 bytes, while in a 1000-byte file the cap asks for 1000.
    if (count > 0 && !DataFile_RangeInFile(file, index, count > size ? size : count * 4u)) cutAt = index;
    for (DWORD g = 0; cutAt == 0 && count <= size / 4 && g < count; ++g) {
      DWORD group = 0;
      DataFile_Read(file, &group, sizeof group, index + g * 4u);
      // Zero in cutAt means nothing wrong was found, so a bad group offset of 0 is reported at the
      // index that holds it.
      if (!DataFile_RangeInFile(file, group, sizeof(PjlGroupHeader))) cutAt = group ? group : index;
    }
    if (cutAt != 0) {
      // The name comes from a possibly damaged file, so bytes outside printable ASCII become '?'
      // to keep the reason on one readable line.
      for (DWORD i = 0; i < 32 && name[i]; ++i) cutSection[i] = name[i] >= 0x20 && name[i] < 0x7F ? name[i] : '?';
      break;
    }
    if (!DataFile_ChainContinues(at, next)) break;
    at = next;
  }
  DataFile_Close(file);
  char text[160] = {};
  // The order matters: the end offset means something only once the header was read whole, and a
  // walk stopped at a cut section may not have reached the job header, so its absence is reported
  // last.
  if (!header)
    std::snprintf(text, sizeof text, "not a template file: %u bytes are too few for its header", unsigned(size));
  else if (sectionsEnd <= 8 || sectionsEnd > size)
    std::snprintf(text, sizeof text,
                  "not a template file, or truncated: its header puts the sections' end at byte %u of %u",
                  unsigned(sectionsEnd), unsigned(size));
  else if (cutAt != 0)
    std::snprintf(text, sizeof text, "truncated: section \"%s\" names data at byte %u of a %u-byte file", cutSection,
                  unsigned(cutAt), unsigned(size));
  else if (!jobHeader)
    std::snprintf(text, sizeof text, "has no \"PJL_StartCommand\" section: the job header cannot be written");
  return text;
}

// Takes the folder, not a path, because the key loader finds the file itself. The loaded keys are
// cleared before the memory is freed, and only the result text and line number leave here.
std::string CheckKeys(LPCWSTR folder) {
  CipherKeys* keys = new CipherKeys();
  int line = 0;
  const CipherKeyResult result = CipherKeys_LoadFolder(folder, keys, &line);
  CipherKeys_Clear(keys);
  delete keys;
  if (result == CIPHER_KEYS_OK) return std::string();
  std::string text = CipherKeys_ResultText(result);
  return line > 0 ? "line " + std::to_string(line) + ": " + text : text;
}

}  // namespace

const char* DriverFile_Name(DriverFile file) { return Row(file).name; }
DWORD DriverFile_ErrorCode(DriverFile file) { return Row(file).error; }

// On no match the output is left untouched; DriverFile_ExplainError relies on this to keep its
// preset file.
BOOL DriverFile_FromErrorCode(DWORD error, DriverFile* file) {
  for (const FileRow& r : kFiles) {
    if (r.error != error) continue;
    if (file) *file = r.file;
    return TRUE;
  }
  return FALSE;
}

BOOL DriverFile_ExplainError(LPCWSTR folder, DWORD error, BOOL loadingCore, char* out, DWORD capacity) {
  constexpr DWORD kErrorDllInitFailed = 1114;
  DriverFile file = kDriverFileDescription;
  const BOOL named = DriverFile_FromErrorCode(error, &file);
  // With error 1114 while loading the core, no file is named and the preset model description is
  // diagnosed; with 0x20000103 the key file is.
  if (!named && !(loadingCore && error == kErrorDllInitFailed)) return FALSE;
  char reason[320] = {};
  if (DriverFile_Diagnose(folder, file, reason, sizeof reason)) {
    // The library failed for a file that checks sound here: say what the
    // library's own reading can find that this check cannot.
    if (!named) return FALSE;
    std::snprintf(reason, sizeof reason, "%s",
                  file == kDriverFileTemplates ? "damaged: it names data past its end (cut short?)" : "cannot be used");
  }
  if (out != nullptr && capacity > 0)
    std::snprintf(out, capacity, "%s: %s%s", Row(file).name, reason,
                  file == kDriverFileKeys ? " (a password field of the job is enciphered with its keys)" : "");
  return TRUE;
}

// The verdict comes from the full text, not the buffer, so a null or short buffer does not change
// it.
BOOL DriverFile_Diagnose(LPCWSTR folder, DriverFile file, char* reason, DWORD capacity) {
  const std::u16string path = PathOf(folder, file);
  std::string text = OpenFailure(path);
  if (text.empty()) {
    switch (file) {
      case kDriverFileDescription: text = CheckDescription(path); break;
      case kDriverFileTemplates: text = CheckTemplates(path); break;
      case kDriverFileKeys: text = CheckKeys(folder); break;
    }
  }
  if (reason != nullptr && capacity > 0) std::snprintf(reason, capacity, "%s", text.c_str());
  return text.empty() ? TRUE : FALSE;
}

std::u16string DriverFile_Fault(LPCWSTR folder, DriverFile file) {
  char reason[320] = {};
  if (DriverFile_Diagnose(folder, file, reason, sizeof reason)) return {};
  std::u16string text = PathOf(folder, file) + u": ";
  // Going through BYTE avoids sign extension: where char is signed, 0xE9 would otherwise become
  // 0xFFE9 instead of 0x00E9.
  for (const char* c = reason; *c; ++c) text += char16_t(BYTE(*c));
  return text;
}
