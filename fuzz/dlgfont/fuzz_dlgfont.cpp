// Arbitrary bytes as a dialog template whose font block is replaced: the
// patch stays inside the source and the room it was given, and a template the
// dialog parser accepts is still accepted after the patch. The same bytes as
// a UTF-16 display text for the number formatter: its output stays within
// its capacity whatever conversions the text holds.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dialogs/launch/launch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  DlgTemplateFont font{};
  font.points = 8;
  font.weight = 400;
  const char16_t face[] = u"A face of thirty-one characters";
  std::memcpy(font.face, face, sizeof face);
  const DWORD capacity = PatchedTemplateCapacity(DWORD(size));
  std::vector<BYTE> out(capacity);
  const DWORD written = PatchDlgTemplateFont(data, DWORD(size), font, out.data(), capacity);
  char text[64];
  if (written && VlmDescribeDialogTemplate(data, DWORD(size), text, sizeof text) != 0 &&
      VlmDescribeDialogTemplate(out.data(), written, text, sizeof text) == 0)
    std::abort();

  std::vector<WCHAR> templ(size / 2 + 1, 0);
  std::memcpy(templ.data(), data, size / 2 * 2);
  const LONG values[2] = {-2147483647 - 1, 65535};
  WCHAR result[40];
  VlmSubstituteNumbersW(result, 40, templ.data(), values, 2);
  if (lstrlenW(result) >= 40) std::abort();
  return 0;
}
