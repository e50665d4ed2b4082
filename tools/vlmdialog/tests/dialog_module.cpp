// Three dialog templates as a resource library carries them: 100 a dialog
// with a caption and controls, 101 a property page, 102 cut short.
#include <vlmplat/windows.h>

#include <vector>

#include "testsupport/dlgtemplate.h"

namespace {

using vlmtest::DlgTemplate;

std::vector<BYTE> Dialog() {
  DlgTemplate t(false, WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE, 0, 0, 180, 70);
  t.Title(u"Custom paper").Font(8, u"MS Shell Dlg");
  t.Item(vlmtest::kStatic, 10, u"Width:", SS_LEFT | WS_VISIBLE, 7, 9, 40, 8);
  t.Item(vlmtest::kEdit, 11, u"210", WS_BORDER | WS_VISIBLE | WS_TABSTOP, 50, 7, 50, 12);
  t.Item(vlmtest::kButton, IDOK, u"OK", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 70, 50, 50, 14);
  t.Item(vlmtest::kButton, IDCANCEL, u"Cancel", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 124, 50, 50, 14);
  return t.Build();
}

std::vector<BYTE> Page() {
  DlgTemplate t(true, WS_CHILD | DS_CONTROL, 0, 0, 200, 100);
  t.Title(u"Layout").Font(8, u"MS Shell Dlg");
  t.Item(vlmtest::kButton, 20, u"Orientation", BS_GROUPBOX | WS_VISIBLE, 7, 7, 120, 40);
  t.Item(vlmtest::kButton, 21, u"Portrait", BS_AUTORADIOBUTTON | WS_GROUP | WS_VISIBLE, 14, 20, 60, 10);
  t.Item(vlmtest::kButton, 22, u"Landscape", BS_AUTORADIOBUTTON | WS_VISIBLE, 14, 32, 60, 10);
  t.Item(vlmtest::kComboBox, 23, u"", CBS_DROPDOWNLIST | WS_VISIBLE, 7, 55, 100, 60);
  return t.Build();
}

const std::vector<BYTE> kDialog = Dialog(), kPage = Page();

}  // namespace

// Filled when the library loads (below), so it is not read-only.
extern "C" {
__attribute__((visibility("default"))) VLM_RESOURCE VlmResourceTable[] = {
    {5, 100, nullptr, 0}, {5, 101, nullptr, 0}, {5, 102, nullptr, 0}, {0, 0, nullptr, 0}};
}

namespace {
// The table points at the built templates once they exist.
const bool kFilled = [] {
  VLM_RESOURCE* table = VlmResourceTable;
  table[0].data = kDialog.data();
  table[0].size = DWORD(kDialog.size());
  table[1].data = kPage.data();
  table[1].size = DWORD(kPage.size());
  table[2].data = kPage.data();
  table[2].size = 30;
  return true;
}();
}  // namespace
