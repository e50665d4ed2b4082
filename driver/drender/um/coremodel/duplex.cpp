// Duplex and binding rules of the DEVMODE merge: the binding position that
// follows an application's duplex choice, and the public dmDuplex that
// mirrors the job settings. The rules themselves are shared with the UI
// procedure library (driver/common/layout), which merges DEVMODEs too.
#include "layout/layout.h"
#include "coremodel/model.h"

LONG Model_ResolveOutPaperId(const DeviceDescription* d, LONG paperId, LONG outId) {
  return layout::ResolveOutPaperId(d, paperId, outId);
}

int Model_PrintedSheetOrientation(const DeviceDescription* d, int o, const OEMDEV& job) {
  return layout::PrintedSheetOrientation(d, o, job);
}

int Model_AutoBindingEdge(const DeviceDescription* d, LONG paperId, int sheetOrientation, const OEMDEV& o) {
  return layout::AutoBindingEdge(d, paperId, sheetOrientation, o);
}

void Model_MergeDuplex(const DeviceDescription* d, OEMDEV& o, SHORT dmDuplex, SHORT dmOrientation) {
  layout::MergeDuplex(d, o, dmDuplex, dmOrientation);
}

// The spreadsheet's own rule is the caller's: it needs the printer's settings.
SHORT Model_PublicDuplex(const DeviceDescription* d, const OEMDEV& o, SHORT current) {
  return layout::PublicDuplex(d, o, false, current);
}
