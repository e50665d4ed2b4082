// The user's printing preferences reach an application's next job: the
// record the preferences store as the user's own default (level 9) is where
// a job's settings start, before the job's own settings; a stored record the
// driver cannot take as its own leaves the printer's default standing.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "records/devdmode.h"
#include "records/fulldmode.h"
#include "records/oemdev.h"
#include "printer_settings.h"
#include "spool/private_devmode.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/pjl_reader.h"
#include "testsupport/sysroot.h"

namespace {

using Settings = std::vector<vlmprint::Setting>;

constexpr uint16_t kOrientationAttr = 0x28;  // BeginPage Orientation
constexpr uint16_t kMediaSizeAttr = 0x25;    // BeginPage MediaSize
constexpr int64_t kLandscape = 1, kA3 = 5;
// The sample model's installed option "OpFinisher" and its third value, the
// saddle-stitch finisher.
constexpr int kFinisherOption = 3, kSaddleFinisher = 2;

// What a job printed: its PJL settings and its sheets' page attributes.
struct Printed {
  std::map<std::string, std::string> pjl;
  std::vector<const pxl::Op*> sheets;  // the BeginPage operators
  pxl::Job stream;
  std::string header;  // the PJL lines, without the ones that differ from job to job
};

class Preferences : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
    // The printer has a finisher, so the stapling the preferences hold prints.
    std::u16string name = options_.printer;
    // (Storing a switch at its default makes the printer's block and default settings.)
    ASSERT_TRUE(vlmprint::StorePrinterSettings(options_.driverFolder, name, {{"EMFSpool", 1}}, &error)) << error;
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &admin));
    auto block = std::make_unique<DevDMode>();
    ASSERT_TRUE(ReadChunkedPrinterData(printer, u"Private DevMode", 1, block.get(), sizeof(DevDMode)));
    block->devOption.OptionIndex[kFinisherOption] = kSaddleFinisher;
    ASSERT_TRUE(WriteChunkedPrinterData(printer, u"Private DevMode", 1, block.get(), sizeof(DevDMode)));
    ClosePrinter(printer);
  }

  static Settings Parse(const std::vector<std::string>& lines) {
    Settings out;
    for (const std::string& line : lines) {
      vlmprint::Setting s;
      std::string error;
      EXPECT_TRUE(vlmprint::ParseSettingArgument(line, &s, &error)) << error;
      out.push_back(s);
    }
    return out;
  }

  HANDLE Open() {
    std::u16string name = options_.printer;
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    return printer;
  }

  // The preferences a user changed and stored, as the printing preferences
  // keep them on OK: the driver's record of the current settings with the
  // changes made, taken in and checked by the driver, stored as the user's
  // own default DEVMODE.
  void StorePreferences(const Settings& changes) {
    std::vector<BYTE> record;
    std::string error;
    ASSERT_TRUE(vlmprint::MakeSettings(options_, changes, &record, &error)) << error;
    StoreRaw(std::vector<BYTE>(record.begin(), record.begin() + kWireDModeSize));
  }
  void StoreRaw(const std::vector<BYTE>& devmode) {
    HANDLE printer = Open();
    PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(devmode.data()))};
    EXPECT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
    ClosePrinter(printer);
  }
  // A value in the user's store as a damaged profile holds it.
  void StoreDamaged(const std::vector<BYTE>& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModePerUser", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    std::u16string name = options_.printer;
    EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_BINARY, bytes.data(), DWORD(bytes.size())), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void ForgetPreferences() {
    HANDLE printer = Open();
    PRINTER_INFO_9W none{nullptr};
    EXPECT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&none), 0));
    ClosePrinter(printer);
  }

  Printed Print(const std::string& jobText, const Settings& switches = {}) {
    vlmprint::HostOptions options = options_;
    options.settings = switches;
    vlmprint::JobFile job;
    std::string error;
    EXPECT_TRUE(vlmprint::ParseJobFile(jobText, &job, &error)) << error;
    vlmprint::JobResult result;
    EXPECT_TRUE(vlmprint::PrintJob(options, job, &result, &error)) << error;
    Printed p;
    const std::string bytes(result.bytes.begin(), result.bytes.end());
    const pjlread::Block block = pjlread::Read(bytes);
    p.pjl = pjlread::Settings(block);
    for (const pjlread::Command& c : block.commands)
      if (c.variable != "JOBDATE" && c.variable != "DRIVERJOBID") p.header += c.line + "\n";
    p.stream = vlmtest::ReadJob(result.bytes);
    for (const pxl::Op& op : p.stream.ops)
      if (op.opcode == 0x43) p.sheets.push_back(&op);
    return p;
  }

  vlmtest::TempSysRoot root_;
  vlmprint::HostOptions options_;
};

const std::vector<std::string> kChanged = {"copies=3",  "collate=1", "orientation=landscape", "paper=A3",
                                           "bNup=1",    "nNup=2",    "bStaple=1",             "nStapleMode=3"};

// Collated copies, orientation, paper, 4-up and stapling changed in the preferences:
// the next job carries each in its header and on its sheets, exactly as the
// same settings given to the job itself would.
TEST_F(Preferences, ReachTheNextJob) {
  const Printed plain = Print("page 5\n");
  EXPECT_EQ(plain.pjl.at("STAPLE"), "OFF");
  ASSERT_EQ(plain.sheets.size(), 5u);

  StorePreferences(Parse(kChanged));
  const Printed job = Print("page 5\n");
  EXPECT_EQ(job.pjl.at("QTY"), "3");
  EXPECT_EQ(job.pjl.at("ORIENTATION"), "LANDSCAPE");
  EXPECT_EQ(job.pjl.at("PAPER"), "A3");
  EXPECT_EQ(job.pjl.at("STAPLE"), "TOPLEFT");
  ASSERT_EQ(job.sheets.size(), 2u);  // five pages, four to a sheet
  for (const pxl::Op* sheet : job.sheets) {
    EXPECT_EQ(sheet->Int(kOrientationAttr), kLandscape);
    EXPECT_EQ(sheet->Int(kMediaSizeAttr), kA3);
  }

  ForgetPreferences();
  const Printed asked = Print("page 5\n", Parse(kChanged));
  EXPECT_EQ(job.header, asked.header);
  EXPECT_EQ(job.stream.ops.size(), asked.stream.ops.size());
  EXPECT_EQ(Print("page 5\n").header, plain.header);  // forgotten preferences are gone
}

// The job's own settings, on the command line and in the job file, come
// after the preferences and win.
TEST_F(Preferences, TheJobsOwnSettingsWin) {
  StorePreferences(Parse(kChanged));
  const Printed job = Print("set orientation portrait\nset bNup 0\npage 2\n", Parse({"copies=1", "bStaple=0"}));
  EXPECT_EQ(job.pjl.at("QTY"), "1");
  EXPECT_EQ(job.pjl.at("ORIENTATION"), "PORTRAIT");
  EXPECT_EQ(job.pjl.at("PAPER"), "A3");  // not changed by the job: the preference stands
  EXPECT_EQ(job.pjl.at("STAPLE"), "OFF");
  ASSERT_EQ(job.sheets.size(), 2u);
  EXPECT_EQ(job.sheets[0]->Int(kOrientationAttr), 0);
  EXPECT_EQ(job.sheets[0]->Int(kMediaSizeAttr), kA3);
}

// A stored record the driver cannot take as its own never crashes the job:
// its private settings are not used and the printer's default stands; the
// public fields an application's record announces are taken as from any
// application, within the model's ranges.
TEST_F(Preferences, ForeignOrDamagedRecordsLeaveThePrintersDefault) {
  const Printed plain = Print("page 5\n");
  std::vector<BYTE> mine;
  {
    std::string error;
    ASSERT_TRUE(vlmprint::MakeSettings(options_, Parse(kChanged), &mine, &error)) << error;
    mine.resize(kWireDModeSize);
  }
  auto full = [](std::vector<BYTE>& b) { return reinterpret_cast<FullDMode*>(b.data()); };
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    bool throughSpooler;  // stored through SetPrinterW (else written as a damaged profile holds it)
  };
  std::vector<Case> cases;
  {
    // Another driver's record: its own private part, nothing announced.
    std::vector<BYTE> b(220 + 64, 0x77);
    auto* dm = reinterpret_cast<DEVMODEW*>(b.data());
    std::fill(b.begin(), b.begin() + 220, 0);
    dm->dmSpecVersion = 0x0401;
    dm->dmSize = 220;
    dm->dmDriverExtra = 64;
    cases.push_back({"another driver's record", b, true});
  }
  {
    std::vector<BYTE> b = mine;
    b[224 + 100] ^= 1;  // the private part no longer matches its checksum
    full(b)->dm.dmFields = 0;
    cases.push_back({"this driver's record with a changed byte", b, true});
  }
  {
    std::vector<BYTE> b = mine;
    full(b)->dm.dmDriverVersion ^= 0x100;
    full(b)->dm.dmFields = 0;
    cases.push_back({"a record of another version of this driver", b, true});
  }
  cases.push_back({"cut short", std::vector<BYTE>(mine.begin(), mine.end() - 10), false});
  cases.push_back({"a header alone", std::vector<BYTE>(mine.begin(), mine.begin() + 40), false});
  {
    // Every public field announced, none in range.
    std::vector<BYTE> b(220, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(b.data());
    dm->dmSpecVersion = 0x0401;
    dm->dmSize = 220;
    dm->dmFields = 0xFFFFFFFF;
    dm->dmOrientation = 7;
    dm->dmPaperSize = 9999;
    dm->dmCopies = -5;
    dm->dmDefaultSource = 4321;
    dm->dmPrintQuality = -3;
    dm->dmYResolution = 7;
    dm->dmDuplex = 77;
    dm->dmCollate = 9;
    dm->dmMediaType = 0xDEAD;
    cases.push_back({"public fields out of every range", b, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.throughSpooler) StoreRaw(c.bytes);
    else StoreDamaged(c.bytes);
    const Printed job = Print("page 5\n");
    EXPECT_EQ(job.header, plain.header);
    EXPECT_EQ(job.sheets.size(), plain.sheets.size());
  }

  // The public fields another driver's record announces are taken as from any
  // application's record; its private part is not.
  std::vector<BYTE> announced = cases[0].bytes;
  auto* dm = reinterpret_cast<DEVMODEW*>(announced.data());
  dm->dmFields = DM_ORIENTATION | DM_COPIES | DM_COLLATE;
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  dm->dmCopies = 2;
  dm->dmCollate = DMCOLLATE_TRUE;
  StoreRaw(announced);
  const Printed job = Print("page 5\n");
  EXPECT_EQ(job.pjl.at("ORIENTATION"), "LANDSCAPE");
  EXPECT_EQ(job.pjl.at("QTY"), "2");
  EXPECT_EQ(job.pjl.at("STAPLE"), "OFF");
  EXPECT_EQ(job.sheets.size(), 5u);
}

}  // namespace
