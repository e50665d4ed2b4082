// A model record built from a small description source and installed as the
// library's model for the test, a printer of the simulated machine, and a
// fresh document block with its public DEVMODE.
#pragma once

#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <string>

#include "model/device_description.h"
#include "records/devdmode.h"
#include "records/oemdev.h"
#include "state/state.h"
#include "testing/model_fixture.h"

namespace dmode_test {

// Papers, trays, media, resolutions and ranges the merge reads. `switches`
// and `devInfo` are rows of FeatureSetting and DevInfo.
inline std::string ModelSource(const std::string& switches, const std::string& devInfo, bool mfp) {
  std::string s = "entry FeatureSetting table64\n" + switches + "\nend\n";
  s += "entry DevInfo table64\n" + devInfo + "\nend\n";
  if (mfp) s += "entry PaperSizeFigure table64\n  FigureType = MFP\nend\n";
  s += R"VPD(
entry Copies none
  range min=1 max=999 default=1
end
entry UserPaper_Width none
  range min=900 max=2970 default=2100
end
entry UserPaper_Length none
  range min=1480 max=4318 default=2970
end
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" id=9 width=2100 length=2970 margins=1 marginLeft=42 marginTop=43 marginRight=44 marginBottom=45
  row key=Letter text="Letter" id=1 width=2159 length=2794 margins=1 marginLeft=50 marginTop=50 marginRight=50 marginBottom=50
  row key=A3 text="A3" id=8 width=2970 length=4200 margins=1 marginLeft=42 marginTop=42 marginRight=42 marginBottom=42
  row key=UserPaper text="Custom size" id=256 width=900 length=1480 maxWidth=3000 maxLength=4318 margins=1 marginLeft=41 marginTop=41 marginRight=41 marginBottom=41
end
entry MediaType records item_record default=Plain
  row key=Plain text="Plain" id=256
  row key=Thick text="Thick" id=258
end
entry InTray records item_record default=InTrayAuto
  row key=InTrayAuto text="Auto" id=7 flag=1
  row key=InTray1 text="Tray 1" id=257 flag=1
end
entry Resolution records resolution_record default=Reso600
  row key=Reso600 text="600" dpiH=600 dpiV=600 dpi3=848 bpp=1
  row key=Reso1200 text="1200" dpiH=1200 dpiV=1200 dpi3=1697 bpp=1
  row key=Reso600b text="600 b" dpiH=600 dpiV=600 dpi3=601 bpp=1
end
entry SelectColor records option_record default=Color
  row key=Color text="Colour" id=0
  row key=Gray text="Grey" id=1
end
)VPD";
  return s;
}

// Builds the model and installs it as the library's model record.
class InstalledModel {
 public:
  InstalledModel(const vlmtest::TempDir& folder, const std::string& source)
      : model_(drvtest::CompileModel(folder, source, "dmode_test.vpds")) {
    previous_ = GetDeviceDescription();
    SetDeviceDescription(model_.desc);
  }
  ~InstalledModel() { SetDeviceDescription(previous_); }
  InstalledModel(const InstalledModel&) = delete;
  InstalledModel& operator=(const InstalledModel&) = delete;
  DeviceDescription* desc() const { return model_.desc; }

 private:
  drvtest::OpenModel model_;
  DeviceDescription* previous_ = nullptr;
};

using drvtest::AddPrinter;
using drvtest::OpenAdmin;

// An incoming DEVMODE that announces `fields`.
inline DEVMODEW Incoming(DWORD fields) {
  DEVMODEW dm;
  std::memset(&dm, 0, sizeof dm);
  dm.dmSpecVersion = 0x0401;
  dm.dmSize = sizeof dm;
  dm.dmFields = fields;
  return dm;
}

}  // namespace dmode_test
