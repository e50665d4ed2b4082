// A reader of dialog templates (DLGTEMPLATE and DLGTEMPLATEEX with their
// items) for tests that check what the resource compiler wrote.
#pragma once

#include <vlmplat/wintypes.h>

#include <string>
#include <vector>

namespace vlmtest {

struct TemplateItem {
  DWORD helpId = 0, exStyle = 0, style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  WORD classAtom = 0;           // 0x80..0x85, or 0 with className
  std::u16string className;
  WORD textOrdinal = 0;         // or text
  std::u16string text;
  std::vector<BYTE> creationData;
};

struct DialogTemplate {
  bool extended = false;
  DWORD helpId = 0, exStyle = 0, style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD menuOrdinal = 0, classOrdinal = 0;
  std::u16string menu, windowClass, caption;
  bool hasFont = false;
  WORD pointSize = 0, weight = 0;
  BYTE italic = 0, charset = 0;
  std::u16string face;
  std::vector<TemplateItem> items;
};

// False, with what went wrong, for bytes that end early or misalign.
bool ReadDialogTemplate(const BYTE* data, size_t size, DialogTemplate* out, std::string* error);

// The class of an item as its name ("BUTTON" for atom 0x80, ...).
std::u16string ItemClassName(const TemplateItem& item);

}  // namespace vlmtest
