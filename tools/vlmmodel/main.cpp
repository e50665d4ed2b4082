// vlmmodel: builds the model record from a driver folder's VLMDRVXD.VPD, as
// a driver library does when it loads, and prints it as text.
#include "datafile/datafile.h"
#include "model/device_description.h"
#include "model/dump.h"
#include "file_io.h"
#include "options.h"

#include <vlmplat/base.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const toolio::CommandLine kCommandLine{
    "vlmmodel",
    {"[--reader ui|printer|core] DRIVER_FOLDER"},
    "Prints the model record built from DRIVER_FOLDER/VLMDRVXD.VPD.\n",
    {
        {0, "reader", "LIBRARY",
         "the library whose build to show: ui (VLMDRVXU, the default), printer (VLMDRVXC) or core (VLMDRVXX)"},
    },
    "Exit status: 0 printed; 1 the description file is missing or broken; 2 bad input.\n",
};

int Usage(const std::string& mistake) { return toolio::Usage(kCommandLine, mistake); }

bool ParseReader(const char* text, ModelReader* reader) {
  if (std::strcmp(text, "ui") == 0) *reader = ModelReader::UiLibrary;
  else if (std::strcmp(text, "printer") == 0) *reader = ModelReader::PrinterInterface;
  else if (std::strcmp(text, "core") == 0) *reader = ModelReader::RenderingCore;
  else return false;
  return true;
}

// The header of a description file must lie inside it and its first entry too.
bool LooksLikeDescriptionFile(DataFile* file, std::string& why) {
  DWORD size = DataFile_Size(file);
  VpdFileHeader header{};
  if (size < sizeof header + sizeof(VpdEntryHeader) + sizeof(VpdListHeader) ||
      DataFile_Read(file, &header, sizeof header, 0) != static_cast<LONG>(sizeof header)) {
    why = "the file is too short to be a description file";
    return false;
  }
  if (header.entriesEnd > size || header.entriesEnd < VPD_FIRST_ENTRY_OFFSET + sizeof(VpdEntryHeader)) {
    why = "the file header's end of entries (" + std::to_string(header.entriesEnd) +
          ") does not lie inside the file (" + std::to_string(size) + " bytes)";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  toolio::Arguments args;
  if (const int status = toolio::ParseCommandLine(kCommandLine, argc, argv, &args); status >= 0) return status;
  ModelReader reader = ModelReader::UiLibrary;
  if (const std::string* text = args.Last("reader"); text && !ParseReader(text->c_str(), &reader))
    return Usage("--reader needs ui, printer or core");
  if (args.operands.size() != 1) return Usage(args.operands.empty() ? "no driver folder" : "only one driver folder");
  if (toolio::IsStandardStream(args.operands[0]))
    return toolio::Refuse(kCommandLine, toolio::NoStandardStream("DRIVER_FOLDER"));
  const char* folder = args.operands[0].c_str();
  struct stat st;
  if (stat(folder, &st) != 0) {
    std::fprintf(stderr, "vlmmodel: %s: %s\n", folder, std::strerror(errno));
    return 2;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "vlmmodel: %s is not a folder\n", folder);
    return 2;
  }

  std::string path = std::string(folder) + "/VLMDRVXD.VPD";
  WCHAR widePath[1024] = {};
  int units = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, widePath, 1023);
  if (units <= 0) {
    std::fprintf(stderr, "vlmmodel: the path '%s' is too long or not UTF-8\n", path.c_str());
    return 1;
  }
  DataFile* file = DataFile_OpenW(widePath);
  if (file == nullptr) {
    std::fprintf(stderr, "vlmmodel: cannot open '%s' (%s)\n", path.c_str(), toolio::SystemErrorText(GetLastError()).c_str());
    return 1;
  }
  std::string why;
  if (!LooksLikeDescriptionFile(file, why)) {
    DataFile_Close(file);
    std::fprintf(stderr, "vlmmodel: '%s' is broken: %s\n", path.c_str(), why.c_str());
    return 1;
  }
  DeviceDescription* desc = CreateDeviceDescription(file, reader);
  DataFile_Close(file);
  if (desc == nullptr) {
    std::fprintf(stderr, "vlmmodel: no memory for the model record\n");
    return 1;
  }
  std::string text = DumpDeviceDescription(desc);
  DestroyDeviceDescription(desc);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
