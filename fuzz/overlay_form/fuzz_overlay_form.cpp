// Arbitrary bytes as an overlay form file of the user's list. A header that
// passes the check must be whole in the file; a form loads exactly when the
// file check passes it, and then holds exactly the bytes behind the header.
// The sheet's form lists take the file exactly when the job can print it,
// and the same bytes read as a stored device form value keep their fields
// through a save and a load.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "../common/fuzz_file.h"
#include "pdev/corepdev.h"
#include "decor/overlay_form.h"
#include "model/switches.h"
#include "pagestore/pagestore.h"
#include "spool/driver_package.h"
#include "stores/overlay/form_lists.h"

namespace {

std::string gRoot;
std::unique_ptr<CorePDEV> gPdev;

void RemoveRoot() {
  std::error_code ec;
  std::filesystem::remove_all(gRoot, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string templ = (std::filesystem::temp_directory_path() / "vlmfuzz-vfo-XXXXXX").string();
  if (!mkdtemp(templ.data())) abort();
  gRoot = templ;
  VlmSetSystemRoot(gRoot.c_str());
  std::atexit(RemoveRoot);
  WCHAR printer[] = u"Fuzz";
  if (!InstallDriverPackage(u"QX380-2 Series", u"/nonexistent")) abort();
  VlmPrinterSetup setup = {printer, u"QX380-2 Series", u"IP_192.0.2.10", 0};
  if (!VlmAddPrinter(&setup)) abort();
  gPdev = std::make_unique<CorePDEV>();
  lstrcpynW(gPdev->printerName, u"Fuzz", 260);
  lstrcpynW(RegistryVendorName, u"Velmora", 256);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzfile::InputFile input("vlmfuzz_form", ".VFO");
  static bool listed = false;
  if (!input.Write(data, size)) return 0;
  if (!listed) {
    const DWORD length = static_cast<DWORD>(std::char_traits<char16_t>::length(input.wide()));
    if (!Form_WriteRegistry(RegistryVendorName, gPdev->printerName, input.wide(), length, 0)) abort();
    listed = true;
  }

  OverlayFormHeader header;
  const BOOL valid = Form_ReadHeader(input.wide(), &header);
  const bool whole = size >= 8 && Form_CheckHeader(data) && size >= size_t(data[6] | data[7] << 8);
  if (valid != whole) abort();
  if (valid && std::memcmp(&header, data, header.headerSize) != 0) abort();

  FormDataCheck check{};
  const BOOL usable = Form_CheckFile(input.wide(), nullptr, &check);
  if (usable && !valid) abort();
  char reason[200];
  Form_DescribeCheck(check, reason, sizeof reason);

  PageStore* store = Store_Create(1, kStoreMemory);
  if (!store) return 0;
  if (Form_LoadIntoStore(gPdev.get(), store, 0)) {
    if (!usable || store->length != size - header.headerSize) abort();
    uint8_t byte = 0;
    DWORD read = 0;
    for (DWORD i = 0; i < store->length; i += 97)
      if (!Store_Read(store, i, &byte, 1, &read) || read != 1 || byte != data[header.headerSize + i]) abort();
  } else if (usable) {
    abort();  // a form the check passes always loads: the list and the job agree
  }
  Store_Destroy(store);

  // The UI's lists judge the file as the job does.
  FormFileList* list = FormList_Load(RegistryVendorName, u"Fuzz", u"QX380-2 Series");
  if (list) {
    FormList_ClearShared(list);
    const bool registered = FormList_AddFile(list, input.wide()) != nullptr;
    const bool shared = FormList_AddSharedFile(list, input.wide()) != nullptr;
    if (registered != bool(usable) || shared != bool(usable)) abort();
    if (usable) {
      WCHAR name[kOverlayFormNameChars];
      FormHeader_Name(FormList_GetFirst(list)->header, name, kOverlayFormNameChars);
    }
    FormList_Free(list);
  }

  // A device form value: the fields a node can hold come back as they were.
  WCHAR text[260] = {};
  std::memcpy(text, data, size < sizeof text - 2 ? size : sizeof text - 2);
  WCHAR name[260], display[260], where[260];
  DevForm_SplitValue(text, name, display, where);
  DevFormNode node{};
  WideCharToMultiByte(CP_ACP, 0, name, -1, node.name, sizeof node.name - 1, nullptr, nullptr);
  WideCharToMultiByte(CP_ACP, 0, display, -1, node.displayName, sizeof node.displayName - 1, nullptr, nullptr);
  node.location = size >= 4 ? LONG(data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24) : 0;
  WCHAR stored[260];
  DevForm_FormatValue(node, stored, 260);
  WCHAR name2[260], display2[260], where2[260];
  DevForm_SplitValue(stored, name2, display2, where2);
  WCHAR wideName[42] = {}, wideDisplay[65] = {};
  MultiByteToWideChar(CP_ACP, 0, node.name, -1, wideName, 42);
  MultiByteToWideChar(CP_ACP, 0, node.displayName, -1, wideDisplay, 65);
  if (std::u16string(name2) != wideName || std::u16string(display2) != wideDisplay) abort();
  std::string number;
  for (const WCHAR* p = where2; *p; ++p) number += char(*p);
  if (std::strtol(number.c_str(), nullptr, 10) != node.location) abort();
  return 0;
}
