// A small model compiled from text and installed as the UI library's model
// record for the life of the fixture, so code that reads the library's
// process-wide model answers from it.
#pragma once

#include <string>

#include "records/oemdev.h"
#include "state/state.h"
#include "testing/model_fixture.h"

namespace uitest {

struct InstalledModel : drvtest::OpenModel {
  explicit InstalledModel(const std::string& path) : OpenModel(path) { SetDeviceDescription(desc); }
  ~InstalledModel() { SetDeviceDescription(nullptr); }
};

// Compiles `source` (with the sample model's record kinds) into folder/VLMDRVXD.VPD.
inline std::string Compile(const vlmtest::TempDir& folder, const std::string& source) {
  return drvtest::CompileModel(folder, source, "ui_model.vpds");
}

// The built-in document settings laid out plainly: portrait, no N-up, no
// two-page layout, single-sided, paper 9 into `outPaper`.
inline OEMDEV PlainDocument(SHORT outPaper) {
  OEMDEV d;
  OemDevLoadBuiltInDefaults(d);
  d.nOrientation = 1;
  d.bNup = 0;
  d.bLayout = 0;
  d.nDuplex = 1;
  d.nPaperSize = 9;
  d.nOutPaperSize = outPaper;
  return d;
}

}  // namespace uitest
