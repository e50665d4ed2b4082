// VLMDRVXC.DLL as the spooler and applications reach it: loaded by path from a
// temporary copy of the driver folder, against a printer of a fresh system root.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "exports/vlmdrvxc.h"
#include "records/fulldmode.h"
#include "spool/driver_package.h"
#include "spool/private_devmode.h"
#include "testsupport/sysroot.h"

namespace {

const char16_t kPrinter[] = u"QX Office";

const FullDMode* Rec(const std::vector<BYTE>& b) { return reinterpret_cast<const FullDMode*>(b.data()); }
FullDMode* Rec(std::vector<BYTE>& b) { return reinterpret_cast<FullDMode*>(b.data()); }


class Driver {
 public:
  // `change` alters the copied folder before the library is loaded.
  explicit Driver(const std::function<void(const vlmtest::TempDir&)>& change = nullptr) {
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(VLM_TEST_DRIVER_DIR)) {
      if (!e.is_regular_file()) continue;
      std::error_code ec;
      fs::copy_file(e.path(), dir_.file(e.path().filename().string()), fs::copy_options::overwrite_existing, ec);
    }
    if (change) change(dir_);
    folder_ = vlmtest::U16(dir_.path());
    VlmPrinterSetup setup = {kPrinter, u"QX380-2 Series", u"IP_192.0.2.10", 0};
    EXPECT_TRUE(AddPrinterWithDriverPackage(setup, folder_.c_str()));
    module_ = LoadLibraryW(vlmtest::U16(dir_.file("VLMDRVXC.DLL")).c_str());
    EXPECT_NE(module_, nullptr);
  }
  ~Driver() {
    if (module_) FreeLibrary(module_);
  }
  template <typename Pfn>
  Pfn Proc(ExportName<Pfn> name) const {
    return BindExport(module_, name);
  }
  LPWSTR printer() const { return const_cast<LPWSTR>(kPrinter); }
  BOOL Convert(DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) const {
    return Proc(vlmdrvxc::kDrvConvertDevMode)(printer(), in, out, size, mode);
  }
  std::vector<BYTE> Default() const {
    std::vector<BYTE> out(kWireDModeSize, 0);
    LONG size = kWireDModeSize;
    EXPECT_TRUE(Convert(nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, 4));
    return out;
  }
  // `outputAnnounces`: the output's header announces the whole wire record
  // (else it is all zeros).
  std::vector<BYTE> ConvertBytes(std::vector<BYTE> in, bool outputAnnounces = true) const {
    std::vector<BYTE> out(kWireDModeSize, 0);
    if (outputAnnounces) {
      Rec(out)->dm.dmSize = 220;
      Rec(out)->dm.dmDriverExtra = 7676;
    }
    LONG size = kWireDModeSize;
    EXPECT_TRUE(Convert(reinterpret_cast<DEVMODEW*>(in.data()), reinterpret_cast<DEVMODEW*>(out.data()), &size, 1));
    EXPECT_EQ(size, static_cast<LONG>(kWireDModeSize));
    return out;
  }

 private:
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  std::u16string folder_;
  HMODULE module_ = nullptr;
};


// Index of the first differing byte of two settings parts (their size when equal).
size_t FirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

// The OEMDEV without the printer handle, the run-time block and the checksum,
// which every hand-out rewrites.
std::vector<BYTE> SettingsPart(const std::vector<BYTE>& record) {
  std::vector<BYTE> part(record.begin() + kWireOemDevOffset, record.begin() + kWireOemDevOffset + 7606);
  std::fill(part.begin() + 64, part.begin() + 68, 0);
  return part;
}

// Attach registers the common controls before it binds the UI library.
TEST(Startup, CommonControlsBeforeTheUiLibrary) {
  VlmTraceStart();
  {
    Driver d;
  }
  VlmTraceStop();
  std::vector<std::string> events;
  for (DWORD i = 0; i < VlmTraceCount(); ++i) events.push_back(VlmTraceEvent(i));
  auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  const auto n = static_cast<ptrdiff_t>(events.size());
  ASSERT_LT(at("InitCommonControlsEx 0x4000"), n);
  EXPECT_LT(at("InitCommonControls"), at("InitCommonControlsEx 0x4000"));
  EXPECT_LT(at("InitCommonControlsEx 0x4000"), at("LoadLibrary VLMDRVXU.DLL"));
  EXPECT_LT(at("LoadLibrary VLMDRVXU.DLL"), n);
}

TEST(DriverDefault, IsTheWireRecordWithSignatureAndChecksum) {
  Driver d;
  auto rec = d.Default();
  const FullDMode* r = Rec(rec);
  EXPECT_EQ(r->dm.dmSpecVersion, 0x0401);
  EXPECT_EQ(r->dm.dmDriverVersion, 0x0100);
  EXPECT_EQ(r->dm.dmSize, 220);
  EXPECT_EQ(r->dm.dmDriverExtra, 7676);
  EXPECT_EQ(r->dm.dmFields & 0x02003F0Fu, 0x02003F0Fu);
  const BYTE sig[4] = {0x19, 0x61, 0x11, 0x28};
  EXPECT_EQ(std::memcmp(rec.data() + 7888, sig, 4), 0);
  EXPECT_EQ(r->oemdev.dwOEMDevSize, kOemDevSize);
  EXPECT_STREQ(r->oemdev.szModelName, "QX380-2");
  EXPECT_TRUE(OemDevChecksumValid(r->oemdev));
  EXPECT_NE(r->oemdev.dwOSMajorVersion, 0u);  // written with a printer handle
}

TEST(ConvertDevMode, SizesModesAndPointers) {
  Driver d;
  std::vector<BYTE> in = d.Default(), out(kWireDModeSize + 8, 0);
  auto* pin = reinterpret_cast<DEVMODEW*>(in.data());
  auto* pout = reinterpret_cast<DEVMODEW*>(out.data());
  struct Case {
    const char* name;
    bool input, output, sizePtr;
    LONG size;
    DWORD mode;
    BOOL result;
    DWORD error;
    LONG sizeAfter;
  } cases[] = {
      {"convert", true, true, true, 7896, 1, TRUE, 0, 7896},
      {"convert into a bigger buffer", true, true, true, 7904, 1, TRUE, 0, 7896},
      {"convert, buffer one byte short", true, true, true, 7895, 1, FALSE, ERROR_INSUFFICIENT_BUFFER, 7895},
      {"convert without input", false, true, true, 7896, 1, FALSE, ERROR_INVALID_PARAMETER, 7896},
      {"convert without size", true, true, false, 0, 1, FALSE, ERROR_INVALID_PARAMETER, 0},
      {"default, buffer one byte short", false, true, true, 7895, 4, FALSE, ERROR_INSUFFICIENT_BUFFER, 7896},
      {"default without output", false, false, true, 9000, 4, FALSE, ERROR_INSUFFICIENT_BUFFER, 7896},
      {"default", false, true, true, 7896, 4, TRUE, 0, 7896},
      {"convert351", true, true, true, 7896, 2, FALSE, ERROR_INVALID_PARAMETER, 7896},
      {"unknown mode", true, true, true, 7896, 8, FALSE, ERROR_INVALID_PARAMETER, 7896},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LONG size = c.size;
    SetLastError(0);
    BOOL r = d.Convert(c.input ? pin : nullptr, c.output ? pout : nullptr, c.sizePtr ? &size : nullptr, c.mode);
    EXPECT_EQ(r, c.result);
    if (!r) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    if (c.sizePtr) {
      EXPECT_EQ(size, c.sizeAfter);
    }
  }
  LONG size = 7896;
  EXPECT_FALSE(d.Proc(vlmdrvxc::kDrvConvertDevMode)(const_cast<LPWSTR>(u"No Such Printer"), pin, pout, &size, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A DEVMODE that is not one of this driver's current records keeps only its
// public fields: the private part comes from the printer's defaults. Inputs
// are exactly as large as they announce, so a read past them is caught.
TEST(ConvertDevMode, ForeignOrDamagedRecordsKeepOnlyPublicFields) {
  Driver d;
  const std::vector<BYTE> base = d.Default();
  // A change to a private field that no public field mirrors.
  std::vector<BYTE> own = base;
  Rec(own)->oemdev.bJobOffset = 1;
  OemDevStoreChecksum(Rec(own)->oemdev);
  struct Case {
    const char* name;
    std::vector<BYTE> (*make)(const std::vector<BYTE>& own);
    bool privateKept;
    bool announcesWire;  // dmSize + dmDriverExtra >= 7,896
  } cases[] = {
      {"own record", [](const std::vector<BYTE>& o) { return o; }, true, true},
      {"other driver version",
       [](const std::vector<BYTE>& o) {
         auto b = o;
         Rec(b)->dm.dmDriverVersion = 0x0099;
         return b;
       },
       false, true},
      {"one changed OEMDEV byte",
       [](const std::vector<BYTE>& o) {
         auto b = o;
         b[224 + 100] ^= 1;
         return b;
       },
       false, true},
      {"wrong signature",
       [](const std::vector<BYTE>& o) {
         auto b = o;
         Rec(b)->signature = 0x28116118;
         return b;
       },
       false, true},
      {"foreign dmDriverExtra, same bytes",
       [](const std::vector<BYTE>& o) {
         auto b = o;
         Rec(b)->dm.dmDriverExtra = 7000;
         b.resize(220 + 7000);
         return b;
       },
       false, false},
      {"public part only",
       [](const std::vector<BYTE>& o) {
         std::vector<BYTE> b(o.begin(), o.begin() + 220);
         Rec(b)->dm.dmDriverExtra = 0;
         return b;
       },
       false, false},
      {"too large, private block behind a prefix",
       [](const std::vector<BYTE>& o) {
         std::vector<BYTE> b(o.begin(), o.begin() + 220);
         b.resize(220 + 16, 0);
         b.insert(b.end(), o.begin() + 220, o.end());
         Rec(b)->dm.dmDriverExtra = 7676 + 16;
         return b;
       },
       false, true},
      {"old short public part",
       [](const std::vector<BYTE>& o) {
         std::vector<BYTE> b(o.begin(), o.begin() + 156);
         Rec(b)->dm.dmSize = 156;
         Rec(b)->dm.dmDriverExtra = 0;
         return b;
       },
       false, false},
  };
  for (const Case& c : cases) {
    for (bool outputAnnounces : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (outputAnnounces ? ", output announces the record" : ", zeroed output"));
      std::vector<BYTE> out = d.ConvertBytes(c.make(own), outputAnnounces);
      // Without a valid input, the private part is copied only when either side announces a whole record.
      const bool copied = c.privateKept || outputAnnounces || c.announcesWire;
      const std::vector<BYTE> zero(kWireDModeSize, 0);
      EXPECT_EQ(FirstDifference(SettingsPart(out), SettingsPart(c.privateKept ? own : copied ? base : zero)), 7606u);
      EXPECT_EQ(Rec(out)->signature, copied ? kDModeSignature : 0u);
      EXPECT_TRUE(OemDevChecksumValid(Rec(out)->oemdev));
      EXPECT_EQ(Rec(out)->dm.dmDriverExtra, 7676);
    }
  }
}

TEST(ConvertDevMode, PublicOnlyInputIntoAnOutputAnnouncingOnlyItsHeader) {
  Driver d;
  std::vector<BYTE> in(220, 0);
  std::memcpy(in.data(), d.Default().data(), 220);
  Rec(in)->dm.dmDriverExtra = 0;
  std::vector<BYTE> out(kWireDModeSize, 0x5A);
  Rec(out)->dm.dmSize = 220;
  Rec(out)->dm.dmDriverExtra = 0;
  LONG size = kWireDModeSize;
  ASSERT_TRUE(d.Convert(reinterpret_cast<DEVMODEW*>(in.data()), reinterpret_cast<DEVMODEW*>(out.data()), &size, 1));
  EXPECT_EQ(Rec(out)->dm.dmDriverExtra, 7676);
  // The private part keeps what the output held, apart from the run-time block and the checksum.
  EXPECT_EQ(out[224 + 100], 0x5A);
  EXPECT_EQ(Rec(out)->reserved7892, 0x5A5A5A5Au);
  EXPECT_EQ(Rec(out)->signature, 0x5A5A5A5Au);
}

// The printer's stored defaults: the default DEVMODE plus the printer-wide
// block in chunks; a short or mixed chunk set resets the whole record.
TEST(StoredDefaults, WholeChunksOnlyOrTheModelDefaults) {
  Driver d;
  const std::vector<BYTE> base = d.Default();
  std::vector<BYTE> stored = base;
  Rec(stored)->oemdev.nCopies = 5;
  OemDevStoreChecksum(Rec(stored)->oemdev);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(d.printer(), &printer, &admin));
  PRINTER_INFO_8W info8 = {reinterpret_cast<DEVMODEW*>(stored.data())};
  ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info8), 0));
  std::vector<BYTE> block(sizeof(DevDMode), 0x11);
  std::vector<BYTE> other(sizeof(DevDMode), 0x22);
  struct Case {
    const char* name;
    const char16_t* spoil;  // chunk overwritten after a whole write
    DWORD spoilSize;
    bool storedWins;
  } cases[] = {
      {"whole record", nullptr, 0, true},
      {"second chunk of 755 bytes", u"Private DevMode02", 755, false},
      {"first chunk of another write", u"Private DevMode01", 1024, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteChunkedPrinterData(printer, u"Private DevMode", 1, block.data(), sizeof(DevDMode)));
    if (c.spoil) SetPrinterDataW(printer, const_cast<LPWSTR>(c.spoil), REG_BINARY, other.data(), c.spoilSize);
    std::vector<BYTE> rec = d.Default();
    EXPECT_EQ(Rec(rec)->oemdev.nCopies, c.storedWins ? 5 : Rec(base)->oemdev.nCopies);
  }
  ClosePrinter(printer);
}

TEST(DocumentProperties, ModesWithoutASheet) {
  Driver d;
  auto props = d.Proc(vlmdrvxc::kDrvDocumentProperties);
  ASSERT_NE(props, nullptr);
  std::vector<BYTE> in = d.Default(), out(kWireDModeSize, 0);
  Rec(in)->oemdev.bJobOffset = 1;
  OemDevStoreChecksum(Rec(in)->oemdev);
  auto* pin = reinterpret_cast<DEVMODEW*>(in.data());
  auto* pout = reinterpret_cast<DEVMODEW*>(out.data());
  struct Case {
    const char* name;
    bool input, output;
    DWORD mode;
    LONG result;
    DWORD error;
  } cases[] = {
      {"size query", false, false, 0, 7896, 0},
      {"out buffer without output", true, false, 2 | 8, -1, ERROR_INVALID_PARAMETER},
      {"in buffer without input", false, true, 2 | 8, -1, ERROR_INVALID_PARAMETER},
      {"copy", true, true, 2 | 8, 1, 0},
      {"update only", true, true, 1, 1, 0},
      {"no output, no copy", true, false, 8, 7896, 0},
      // Without a user the sheet closes at once, as with Escape: nothing is written.
      {"prompt opens the sheet, cancelled", true, true, 4 | 2 | 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    std::fill(out.begin(), out.end(), 0);
    LONG r = props(nullptr, nullptr, d.printer(), c.output ? pout : nullptr, c.input ? pin : nullptr, c.mode);
    EXPECT_EQ(r, c.result);
    if (r < 0) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    if (r == 0) {
      EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<std::ptrdiff_t>(out.size()));
    }
    if (r == 1) {
      EXPECT_EQ(FirstDifference(SettingsPart(out), SettingsPart(in)), 7606u);
      EXPECT_EQ(Rec(out)->signature, kDModeSignature);
    }
  }
  auto advanced = d.Proc(vlmdrvxc::kDrvAdvancedDocumentProperties);
  ASSERT_NE(advanced, nullptr);
  EXPECT_EQ(advanced(nullptr, nullptr, d.printer(), pout, pin), 0);
}

// An application that asks for the printer's settings without a record of
// its own (DocumentPropertiesW with DM_OUT_BUFFER) gets the user's stored
// preferences, else the printer's default, as the spooler hands them to the
// driver. A stored record the spooler cannot hand over whole leaves the
// printer's default; one the driver cannot take as its own keeps only the
// public fields it announces, as any application's record.
TEST(DocumentProperties, ApplicationsStartFromTheUsersPreferences) {
  Driver d;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(d.printer(), &printer, &admin));
  std::vector<BYTE> full(sizeof(FullDMode), 0);
  ASSERT_TRUE(WriteChunkedPrinterData(printer, u"Private DevMode", 1, &Rec(full)->devDMode, sizeof(DevDMode)));
  // A record of the driver's with `copies` and the job offset switch on or off.
  auto record = [&](SHORT copies, BYTE offset) {
    std::vector<BYTE> r = d.Default();
    Rec(r)->oemdev.nCopies = WORD(copies);
    Rec(r)->dm.dmCopies = copies;
    Rec(r)->oemdev.bJobOffset = offset;
    OemDevStoreChecksum(Rec(r)->oemdev);
    return r;
  };
  auto store = [&](DWORD level, std::vector<BYTE>* r) {
    PRINTER_INFO_9W info = {r ? reinterpret_cast<DEVMODEW*>(r->data()) : nullptr};
    ASSERT_TRUE(SetPrinterW(printer, level, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
  };
  auto application = [&]() {
    std::vector<BYTE> out(kWireDModeSize, 0);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, d.printer(), nullptr, nullptr, 0), LONG(kWireDModeSize));
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, d.printer(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                  DM_OUT_BUFFER),
              1);
    EXPECT_TRUE(OemDevChecksumValid(Rec(out)->oemdev));
    return std::make_pair(Rec(out)->oemdev.nCopies, Rec(out)->oemdev.bJobOffset);
  };
  using Got = std::pair<WORD, BYTE>;
  EXPECT_EQ(application(), Got(1, 0));  // nothing stored: the driver's own defaults
  std::vector<BYTE> printerDefault = record(2, 1), preferences = record(3, 0);
  store(8, &printerDefault);
  EXPECT_EQ(application(), Got(2, 1));
  store(9, &preferences);
  EXPECT_EQ(application(), Got(3, 0));

  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    Got got;
  };
  std::vector<BYTE> versioned = record(4, 0), changed = record(4, 0), garbage(kWireDModeSize, 0);
  Rec(versioned)->dm.dmDriverVersion ^= 0x100;
  changed[224 + 100] ^= 1;
  Rec(garbage)->dm.dmSpecVersion = 0x0401;
  Rec(garbage)->dm.dmSize = 220;
  Rec(garbage)->dm.dmDriverExtra = 7676;
  Rec(garbage)->dm.dmFields = 0xFFFFFFFF;
  Rec(garbage)->dm.dmCopies = -5;
  Rec(garbage)->dm.dmPaperSize = 9999;
  Rec(garbage)->dm.dmOrientation = 7;
  const Case cases[] = {
      {"cut short", std::vector<BYTE>(preferences.begin(), preferences.end() - 1), Got(2, 1)},
      {"a header alone", std::vector<BYTE>(preferences.begin(), preferences.begin() + 40), Got(2, 1)},
      {"another version of the driver", versioned, Got(4, 1)},
      {"a changed private byte", changed, Got(4, 1)},
      {"public fields out of range", garbage, Got(1, 1)},
  };
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModePerUser", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // As a damaged profile or another driver left the user's value.
    ASSERT_EQ(RegSetValueExW(key, d.printer(), 0, REG_BINARY, c.bytes.data(), DWORD(c.bytes.size())), ERROR_SUCCESS);
    EXPECT_EQ(application(), c.got);
  }
  RegCloseKey(key);
  store(9, nullptr);
  EXPECT_EQ(application(), Got(2, 1));
  ClosePrinter(printer);
}

TEST(DeviceCapabilities, AnswersThroughTheUiLibrary) {
  Driver d;
  auto caps = d.Proc(vlmdrvxc::kDrvDeviceCapabilities);
  ASSERT_NE(caps, nullptr);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(d.printer(), &printer, nullptr));
  std::vector<BYTE> dm = d.Default();
  const LONG papers = static_cast<LONG>(caps(printer, d.printer(), 2 /* DC_PAPERS */, nullptr, nullptr));
  EXPECT_GT(papers, 0);
  std::vector<WORD> ids(static_cast<size_t>(papers > 0 ? papers : 0) + 1, 0xFFFF);
  EXPECT_EQ(static_cast<LONG>(caps(printer, d.printer(), 2, ids.data(), reinterpret_cast<DEVMODEW*>(dm.data()))),
            papers);
  EXPECT_EQ(ids.back(), 0xFFFF);  // nothing written past the count
  EXPECT_EQ(static_cast<LONG>(caps(printer, d.printer(), 0x7777, nullptr, nullptr)), -1);
  ClosePrinter(printer);
}

// A model description that is there but cut or foreign: the library starts,
// and every call that would build a record from the model fails with the
// description file's error code; without the file the model's defaults stand.
TEST(BrokenDescription, SettingsCallsFailWithTheFilesCode) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const vlmtest::TempDir&)> change;
    bool fails;
  } cases[] = {
      {"cut to half", [](const vlmtest::TempDir& d) {
         fs::resize_file(d.file("VLMDRVXD.VPD"), fs::file_size(d.file("VLMDRVXD.VPD")) / 2);
       }, true},
      {"foreign", [](const vlmtest::TempDir& d) {
         std::ofstream(d.file("VLMDRVXD.VPD"), std::ios::trunc) << std::string(4096, 'x');
       }, true},
      {"missing", [](const vlmtest::TempDir& d) { fs::remove(d.file("VLMDRVXD.VPD")); }, false},
  };
  const DWORD kDescriptionFileError = 0x20000101u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Driver d(c.change);
    std::vector<BYTE> out(kWireDModeSize, 0);
    LONG size = kWireDModeSize;
    SetLastError(0);
    EXPECT_EQ(d.Convert(nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, 4), !c.fails);
    if (c.fails) {
      EXPECT_EQ(GetLastError(), kDescriptionFileError);
    }
    std::vector<BYTE> merged(kWireDModeSize, 0);
    auto props = d.Proc(vlmdrvxc::kDrvDocumentProperties);
    SetLastError(0);
    const LONG r = props(nullptr, nullptr, d.printer(), reinterpret_cast<DEVMODEW*>(merged.data()), nullptr,
                         2 /* DM_OUT_BUFFER */);
    EXPECT_EQ(r < 0, c.fails);
    if (c.fails) {
      EXPECT_EQ(GetLastError(), kDescriptionFileError);
    }
    auto caps = d.Proc(vlmdrvxc::kDrvDeviceCapabilities);
    if (c.fails) {
      SetLastError(0);
      EXPECT_EQ(static_cast<LONG>(caps(nullptr, d.printer(), 2 /* DC_PAPERS */, nullptr, nullptr)), -1);
      EXPECT_EQ(GetLastError(), kDescriptionFileError);
    }
  }
}

TEST(TrivialExports, AnswerFixedValues) {
  Driver d;
  DWORD resource = 77;
  EXPECT_TRUE(d.Proc(vlmdrvxc::kDevQueryPrint)(nullptr, nullptr, &resource));
  EXPECT_EQ(resource, 0u);
  EXPECT_TRUE(d.Proc(vlmdrvxc::kDevQueryPrintEx)(nullptr));
  EXPECT_EQ(d.Proc(vlmdrvxc::kSetChildInfo)(nullptr), 0);
  EXPECT_TRUE(d.Proc(vlmdrvxc::kDrvDriverEvent)(1, 1, nullptr, 0));
  EXPECT_FALSE(d.Proc(vlmdrvxc::kDrvQueryColorProfile)(nullptr, nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  for (const char* name : {"ReadRegDMode", "_UdcResetSelfDMode", "DrvDeviceCapabilities", "PrinterProperties"})
    EXPECT_NE(d.Proc(ExportName<FARPROC>{name}), nullptr) << name;
}

// ---- host programs, per-user settings and the round trip ---------------------------------

// DM_IN_BUFFER | DM_OUT_BUFFER: merge the input, hand the result out.
constexpr DWORD kMergeModes = 0x0008 | 0x0002;

// The per-user key of the test printer, under HKEY_CURRENT_USER.
const char16_t kUserKey[] = u"Software\\Velmora\\QX380-2 Series\\QX Office";

void SetUserValue(const char16_t* subKey, const char16_t* name, DWORD type, const void* data, DWORD size) {
  std::u16string path = kUserKey;
  if (subKey) path += subKey;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

void SetExcelJobCtrl(DWORD value) { SetUserValue(nullptr, u"ExcelJobCtrl", REG_DWORD, &value, 4); }

// The host program the driver sees: a name alone, or one of the EXCEL.EXE
// stand-ins whose version resource says 16 or 12.
class HostProgram {
 public:
  explicit HostProgram(const char16_t* path) { VlmSetProcessImageName(path); }
  ~HostProgram() { VlmSetProcessImageName(nullptr); }
  HostProgram(const HostProgram&) = delete;
  HostProgram& operator=(const HostProgram&) = delete;
};
std::u16string ExcelPath(int major) {
  return vlmtest::U16(std::string(VLM_TEST_EXCEL_DIR) + "/excel" + std::to_string(major) + "/EXCEL.EXE");
}

// The run-time block: the host's file name, its product major version from
// its version resource, and whether it is on the glyph-mode list.
TEST(RunTimeBlock, HostNameVersionAndGlyphModeList) {
  Driver d;
  // The user's list: a blank after a comma, a quoted name with a blank, an
  // empty item and a name of 16 characters; the last is dropped.
  const char16_t list[] = u"WORD.EXE, \"my app.exe\",,ABCDEFGHIJKL.EXE";
  SetUserValue(u"\\ChkPclGlyphMode", u"AppFileName", REG_SZ, list, sizeof list);
  struct Case {
    const char* name;
    std::u16string image;
    const char16_t* fileName;
    DWORD major;
    BYTE glyph;
  } cases[] = {
      {"on the list", u"C:\\Apps\\word.exe", u"word.exe", 0, 1},
      {"quoted name with a blank", u"C:\\Apps\\My App.exe", u"My App.exe", 0, 1},
      {"name of 16 characters is cut and not listed", u"C:\\Apps\\ABCDEFGHIJKL.EXE", u"ABCDEFGHIJKL.EX", 0, 0},
      {"not on the list", u"C:\\Apps\\OTHER.EXE", u"OTHER.EXE", 0, 0},
      {"version resource 16", ExcelPath(16), u"EXCEL.EXE", 16, 0},
      {"version resource 12", ExcelPath(12), u"EXCEL.EXE", 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostProgram host(c.image.c_str());
    std::vector<BYTE> rec = d.Default();
    const OEMDEV& o = Rec(rec)->oemdev;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(o.szAppFileName)), c.fileName);
    EXPECT_EQ(+o.dwAppMajorVersion, c.major);
    EXPECT_EQ(+o.bGlyphModeApp, +c.glyph);
    EXPECT_TRUE(OemDevChecksumValid(o));
  }
}

// get default -> change public fields -> merge (DrvDocumentProperties with
// kMergeModes) -> the public fields brought back in step.
TEST(RoundTrip, FieldCouplingThroughTheEntryPoint) {
  Driver d;
  auto props = d.Proc(vlmdrvxc::kDrvDocumentProperties);
  ASSERT_NE(props, nullptr);
  const std::vector<BYTE> base = d.Default();
  struct Case {
    const char* name;
    std::function<void(FullDMode&)> change;  // on a copy of the default; the checksum is stored after
    std::function<void(const FullDMode&)> check;
  } cases[] = {
      {"paper size 0 within 3 of a row takes that row",
       [](FullDMode& r) {
         r.dm.dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
         r.dm.dmPaperSize = 0;
         r.dm.dmPaperWidth = 2161;
         r.dm.dmPaperLength = 2792;
       },
       [](const FullDMode& r) {
         EXPECT_EQ(+r.oemdev.nPaperSize, 1);  // Letter, 2159 x 2794
         EXPECT_EQ(r.dm.dmPaperSize, 1);
         EXPECT_EQ(r.dm.dmPaperWidth, 2159);
         EXPECT_EQ(r.dm.dmPaperLength, 2794);
         EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r.dm.dmFormName)).substr(0, 6), u"Letter");
       }},
      {"paper size 0 off by 4 becomes a custom size",
       [](FullDMode& r) {
         r.dm.dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
         r.dm.dmPaperSize = 0;
         r.dm.dmPaperWidth = 2104;
         r.dm.dmPaperLength = 2970;
       },
       [](const FullDMode& r) {
         EXPECT_EQ(+r.oemdev.nPaperSize, 256);
         EXPECT_EQ(r.dm.dmPaperSize, 256);
         EXPECT_EQ(+r.oemdev.sizInUserDefPaperMM.cx, 2104);
         EXPECT_EQ(r.dm.dmPaperWidth, 2104);
       }},
      {"custom size below the minimum is raised to it",
       [](FullDMode& r) {
         r.dm.dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
         r.dm.dmPaperSize = 256;
         r.dm.dmPaperWidth = 500;
         r.dm.dmPaperLength = 600;
       },
       [](const FullDMode& r) {
         // The sample model's custom paper row starts at 900 x 1270.
         EXPECT_EQ(+r.oemdev.sizInUserDefPaperMM.cx, 900);
         EXPECT_EQ(+r.oemdev.sizInUserDefPaperMM.cy, 1270);
         // Its figures are in thousandths of an inch: (v x 1000 + 127) / 254.
         EXPECT_EQ(+r.oemdev.sizInUserDefPaperIN.cx, 3543);
         EXPECT_EQ(+r.oemdev.sizInUserDefPaperIN.cy, 5000);
         EXPECT_EQ(r.dm.dmPaperWidth, 900);
         EXPECT_EQ(r.dm.dmPaperLength, 1270);
       }},
      {"custom size above the maximum is lowered to it",
       [](FullDMode& r) {
         r.dm.dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
         r.dm.dmPaperSize = 256;
         r.dm.dmPaperWidth = 9000;
         r.dm.dmPaperLength = 2000;
       },
       [](const FullDMode& r) {
         EXPECT_LE(+r.oemdev.sizInUserDefPaperMM.cx, 3200);  // the largest custom width the model allows
         EXPECT_LT(+r.oemdev.sizInUserDefPaperMM.cx, 9000);
         EXPECT_EQ(+r.oemdev.sizInUserDefPaperMM.cy, 2000);
       }},
      {"long-edge duplex binds on the long edge",
       [](FullDMode& r) {
         r.oemdev.nBinding = 6;
         r.dm.dmFields = DM_DUPLEX | DM_ORIENTATION;
         r.dm.dmOrientation = 1;
         r.dm.dmDuplex = 2;
       },
       [](const FullDMode& r) {
         EXPECT_EQ(+r.oemdev.nDuplex, 2);
         EXPECT_EQ(+r.oemdev.nBinding, 0);
         EXPECT_EQ(r.dm.dmDuplex, 2);
       }},
      {"short-edge duplex binds on the short edge",
       [](FullDMode& r) {
         r.oemdev.nBinding = 0;
         r.dm.dmFields = DM_DUPLEX | DM_ORIENTATION;
         r.dm.dmOrientation = 1;
         r.dm.dmDuplex = 3;
       },
       [](const FullDMode& r) {
         EXPECT_EQ(+r.oemdev.nDuplex, 2);
         EXPECT_EQ(+r.oemdev.nBinding, 6);
         EXPECT_EQ(r.dm.dmDuplex, 3);
       }},
      {"booklet keeps its duplex",
       [](FullDMode& r) {
         r.oemdev.nDuplex = 3;
         r.dm.dmFields = DM_DUPLEX;
         r.dm.dmDuplex = 3;
       },
       [](const FullDMode& r) { EXPECT_EQ(+r.oemdev.nDuplex, 3); }},
      {"copies are clamped",
       [](FullDMode& r) {
         r.dm.dmFields = DM_COPIES;
         r.dm.dmCopies = 0;
       },
       [](const FullDMode& r) {
         EXPECT_EQ(+r.oemdev.nCopies, 1);
         EXPECT_EQ(r.dm.dmCopies, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> in = base, out(kWireDModeSize, 0);
    c.change(*Rec(in));
    OemDevStoreChecksum(Rec(in)->oemdev);
    ASSERT_EQ(props(nullptr, nullptr, d.printer(), reinterpret_cast<DEVMODEW*>(out.data()),
                    reinterpret_cast<DEVMODEW*>(in.data()), kMergeModes),
              1);
    c.check(*Rec(out));
    EXPECT_EQ(Rec(out)->signature, kDModeSignature);
    EXPECT_TRUE(OemDevChecksumValid(Rec(out)->oemdev));
  }
}

// The spreadsheet rules: in EXCEL.EXE with the user's "ExcelJobCtrl" on, the
// record announces no duplex field, an incoming duplex is ignored, and the
// public dmDuplex becomes simplex only for versions 14 and later.
TEST(RoundTrip, SpreadsheetRules) {
  Driver d;
  auto props = d.Proc(vlmdrvxc::kDrvDocumentProperties);
  ASSERT_NE(props, nullptr);
  // The printer's stored default prints on both sides.
  {
    std::vector<BYTE> in = d.Default(), stored(kWireDModeSize, 0);
    Rec(in)->dm.dmFields = DM_DUPLEX;
    Rec(in)->dm.dmDuplex = 2;
    ASSERT_EQ(props(nullptr, nullptr, d.printer(), reinterpret_cast<DEVMODEW*>(stored.data()),
                    reinterpret_cast<DEVMODEW*>(in.data()), kMergeModes),
              1);
    ASSERT_EQ(Rec(stored)->dm.dmDuplex, 2);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(d.printer(), &printer, &admin));
    PRINTER_INFO_8W info8 = {reinterpret_cast<DEVMODEW*>(stored.data())};
    ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info8), 0));
    std::vector<BYTE> full(sizeof(FullDMode), 0);
    ASSERT_TRUE(WriteChunkedPrinterData(printer, u"Private DevMode", 1, &Rec(full)->devDMode, sizeof(DevDMode)));
    ClosePrinter(printer);
  }
  struct Case {
    const char* name;
    std::u16string host;
    int control;        // -1: no per-user value (the model's default, on)
    bool duplexField;   // DM_DUPLEX announced
    SHORT nDuplex;      // after an incoming dmDuplex 3 on a simplex record
    SHORT publicDuplex;
  } cases[] = {
      {"Excel 16, control on", ExcelPath(16), 1, false, 1, 1},
      {"Excel 16, model default", ExcelPath(16), -1, false, 1, 1},
      {"Excel 12, control on: the public field is left", ExcelPath(12), 1, false, 1, 2},
      {"Excel 16, control off", ExcelPath(16), 0, true, 2, 3},
      {"other program", u"C:\\Apps\\WINWORD.EXE", 1, true, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostProgram host(c.host.c_str());
    if (c.control >= 0) SetExcelJobCtrl(static_cast<DWORD>(c.control));
    std::vector<BYTE> def = d.Default();
    EXPECT_EQ((Rec(def)->dm.dmFields & DM_DUPLEX) != 0, c.duplexField);
    // An application asks for short-edge duplex on a simplex record.
    std::vector<BYTE> in = def, out(kWireDModeSize, 0);
    Rec(in)->oemdev.nDuplex = 1;
    OemDevStoreChecksum(Rec(in)->oemdev);
    Rec(in)->dm.dmFields = DM_DUPLEX;
    Rec(in)->dm.dmDuplex = 3;
    ASSERT_EQ(props(nullptr, nullptr, d.printer(), reinterpret_cast<DEVMODEW*>(out.data()),
                    reinterpret_cast<DEVMODEW*>(in.data()), kMergeModes),
              1);
    EXPECT_EQ(+Rec(out)->oemdev.nDuplex, c.nDuplex);
    EXPECT_EQ(Rec(out)->dm.dmDuplex, c.publicDuplex);
    EXPECT_EQ((Rec(out)->dm.dmFields & DM_DUPLEX) != 0, c.duplexField);
    if (c.control >= 0) {
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
      RegDeleteValueW(key, u"ExcelJobCtrl");
      RegCloseKey(key);
    }
  }
}

}  // namespace
