// Arbitrary bytes as the start of a middle server's field list (name, count,
// then the fields, unterminated texts and unknown kinds included): the
// field nodes and the in-memory template built from them stay inside their
// buffers, and the template parses and makes a dialog.
#include <vlmplat/windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dialogs/midsv/midsv_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto* setting = new MiddleServerSetting;
  constexpr size_t kPrefix = offsetof(MiddleServerSetting, fields) + 10 * sizeof(MiddleServerField);
  std::memset(setting, 0, sizeof *setting);
  std::memcpy(setting, data, size < kPrefix ? size : kPrefix);
  const int count = setting->fieldCount < 0 ? 0 : setting->fieldCount;
  const auto nodes = MidSvAuth_BuildFieldList(*setting, count);
  const std::vector<BYTE> bytes = MidSvAuth_BuildTemplate(nodes);
  if (bytes.empty()) return 0;
  char text[256];
  if (VlmDescribeDialogTemplate(bytes.data(), DWORD(bytes.size()), text, sizeof text) == 0) __builtin_trap();
  HWND dialog = VlmCreateDialogFromBytes(nullptr, bytes.data(), DWORD(bytes.size()), nullptr, nullptr, 0);
  if (!dialog) __builtin_trap();
  DestroyWindow(dialog);
  VlmDrainMessages(0);
  return 0;
}
