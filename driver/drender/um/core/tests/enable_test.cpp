// DrvEnablePDEV from a complete copy of the driver folder: the default
// settings come from the printer-interface library, so the DEVMODEs below
// are the ones applications really hand over, and the paper geometry,
// GDIINFO, DEVINFO and job settings are those of real jobs.
#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pdev/corepdev.h"
#include "driver_fixture.h"
#include "hooks/hooks.h"
#include "records/fulldmode.h"
#include "testsupport/sysroot.h"
#include "watermark/watermark_lists.h"

namespace fs = std::filesystem;
using vlmtest::U16;

namespace {

// Drives the driver's enable hook with prepared DEVMODEs and compares the CorePDEV, GDIINFO and
// DEVINFO that come back with expected values. The table tests build a fresh record or job for
// each row, change it, call Enable, check the results and call Disable before the next row.
// Private fields changed before Enable are followed by a new checksum. The merge and watermark
// tests also write registry values or printer data first, because the job takes settings from
// there during enable. The last test works differently: it changes the enabled job directly and
// then calls the page functions on it.
const char16_t kPrinter[] = u"QX Enable";

// Holds the device handle and the two output structures of the latest Enable. There is one set per
// test, so a PDEV has to be disabled before the next one is enabled.
class EnableTest : public coretest::DriverFolderTest {
 protected:
  EnableTest() : DriverFolderTest(kPrinter) {}
  void SetUp() override {
    // Checking the folder first makes an absent file fail here under its own name instead of as an
    // unexplained install or load error.
    for (const char* name : {"VLMDRVXX.DLL", "VLMDRVXC.DLL", "VLMDRVXU.DLL", "VLMDRVXF.DLL", "VLMDRVXD.VPD"})
      ASSERT_TRUE(fs::exists(fs::path(folder.path()) / name)) << name;
    // A fatal assertion inside a helper only returns from that helper, so the wrapper is needed to
    // stop SetUp before the driver is loaded for a printer that was not installed.
    ASSERT_NO_FATAL_FAILURE(InstallPrinter());
    ASSERT_NO_FATAL_FAILURE(LoadDriver());
  }
  // Creates a new device handle and clears both output structures, so a value left by an earlier
  // row cannot satisfy a check. `dm` may be null, which asks for the default settings. The handle
  // stays in `hdev` until Disable releases it.
  CorePDEV* Enable(DEVMODEW* dm) {
    hdev = VlmGdiCreateDevice();
    gdi = GDIINFO{};
    devinfo = DEVINFO{};
    return reinterpret_cast<CorePDEV*>(EnablePdev(dm, hdev, &gdi, &devinfo));
  }
  // Gives up the driver's PDEV before the device handle it was enabled with. A null `p` still
  // releases the handle, and clearing `hdev` keeps a second call from deleting it twice.
  void Disable(CorePDEV* p) {
    if (p != nullptr) Hook(vlmdrvxx::kDrvDisablePDEV)(reinterpret_cast<DHPDEV>(p));
    if (hdev != nullptr) VlmGdiDeleteDevice(hdev);
    hdev = nullptr;
  }

  HDEV hdev = nullptr;
  GDIINFO gdi{};
  DEVINFO devinfo{};
};

// Both casts are views into the vector's own storage and become invalid when it is resized or
// reassigned. The public DEVMODE is the start of the full record, so one buffer serves both;
// AsRecord needs a buffer that also has the private part.
DEVMODEW* AsDevmode(std::vector<BYTE>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }
FullDMode* AsRecord(std::vector<BYTE>& b) { return reinterpret_cast<FullDMode*>(b.data()); }

TEST_F(EnableTest, DefaultSettingsComeFromThePrinterInterfaceLibrary) {
  // With no DEVMODE there is nothing to merge, so the values checked below are the defaults
  // themselves.
  CorePDEV* p = Enable(nullptr);
  ASSERT_NE(p, nullptr);
  const OEMDEV& o = p->job.oemdev;
  EXPECT_STREQ(o.szModelName, "QX380-2");  // not the zeroed fallback record
  EXPECT_EQ(o.nPaperSize, 1);  // the sample model's country (1) defaults to Letter
  EXPECT_EQ(o.nResoH, 600);
  EXPECT_EQ(p->job.signature, kDModeSignature);
  EXPECT_TRUE(OemDevChecksumValid(o));
  EXPECT_EQ(p->copyCount, 1u);
  Disable(p);
}

// Geometry, GDIINFO and job settings of representative DEVMODEs.
TEST_F(EnableTest, RepresentativeDevmodes) {
  // Paper sizes are in tenths of a millimetre. paperW and paperL stay in portrait order even for
  // landscape rows, while the geometry is turned: Letter landscape keeps 2159 x 2794 in the job
  // but has 2794 x 2159 in `geo`.
  struct Row {
    const char* name;
    bool foreign;  // a plain public DEVMODE of another driver
    DWORD fields;
    SHORT orientation, paper, width, length, quality, copies;
    // expected
    SHORT paperId, paperW, paperL;
    // Paper size, printable size, both again in dots, then the left and top margins in dots. For
    // A4 at 600 dpi, 2100 - 2 x 42 = 2016 and 4960 - 2 x 99 = 4762. The A4 length of 7016 dots is
    // not the truncated 2970 x 600 / 254 = 7015 that the custom paper formula would give.
    LONG geo[kGeoCount];
    ULONG logPixels, horzRes, vertRes;
    LONG physX, physY;
    WORD copiesOut;
  } rows[] = {
      {"A4 portrait 600 dpi", false, DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION, 1, 9, 0, 0,
       600, 1, 9, 2100, 2970, {2100, 2970, 2016, 2886, 4960, 7016, 4762, 6818, 99, 99}, 600, 4762, 6818, 4960,
       7016, 1},
      // Letter has no per-resolution margins: 4.2 mm give 198 dots at 1200 dpi.
      {"Letter landscape 1200 dpi", false, DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION, 2, 1,
       0, 0, 1200, 1, 1, 2159, 2794, {2794, 2159, 2710, 2075, 13200, 10200, 12804, 9804, 198, 198}, 1200, 12804,
       9804, 13200, 10200, 1},
      // No dot sizes for a custom paper: 2000 x 600 / 254 = 4724, 3000 x 600 / 254 = 7086.
      {"custom paper", false, DM_PAPERSIZE, 1, DMPAPER_USER, 2000, 3000, 600, 1, DMPAPER_USER, 2000, 3000,
       {2000, 3000, 1916, 2916, 4724, 7086, 4526, 6888, 99, 99}, 600, 4526, 6888, 4724, 7086, 1},
      {"foreign DEVMODE reset to the defaults", true, DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES, 2, 1, 0, 0, 0, 0,
       1, 2159, 2794, {2794, 2159, 2710, 2075, 6600, 5100, 6402, 4902, 99, 99}, 600, 6402, 4902, 6600, 5100, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<BYTE> b;
    if (r.foreign) {
      // Only the public structure is allocated and its extra size stays zero, so there is no
      // private record to read. The row's zero resolution is not marked in its fields, and 600 dpi
      // is expected from the defaults.
      b.assign(sizeof(DEVMODEW), 0);
      AsDevmode(b)->dmSpecVersion = DM_SPECVERSION;
      AsDevmode(b)->dmSize = sizeof(DEVMODEW);
    } else {
      b = DefaultDevmode();
    }
    DEVMODEW* dm = AsDevmode(b);
    // Adds to the flags already there: a default record keeps its own, while the zeroed foreign
    // one ends up with exactly the row's.
    dm->dmFields |= r.fields;
    dm->dmOrientation = r.orientation;
    dm->dmPaperSize = r.paper;
    dm->dmPaperWidth = r.width;
    dm->dmPaperLength = r.length;
    dm->dmPrintQuality = r.quality;
    dm->dmYResolution = r.quality;
    dm->dmCopies = r.copies;
    CorePDEV* p = Enable(dm);
    ASSERT_NE(p, nullptr);
    const OEMDEV& o = p->job.oemdev;
    EXPECT_STREQ(o.szModelName, "QX380-2");
    EXPECT_EQ(o.nPaperSize, r.paperId);
    EXPECT_EQ(o.sizPaper.cx, r.paperW);
    EXPECT_EQ(o.sizPaper.cy, r.paperL);
    EXPECT_EQ(o.nOrientation, r.orientation);
    EXPECT_EQ(o.nCopies, r.copiesOut);
    // The job's own geometry and the copy reported to GDI must agree entry by entry.
    for (int i = 0; i < kGeoCount; ++i) {
      EXPECT_EQ(p->geometry[i], r.geo[i]) << "geometry entry " << i;
      EXPECT_EQ(p->geometryGdi[i], r.geo[i]) << "GDI geometry entry " << i;
    }
    EXPECT_EQ(gdi.ulLogPixelsX, r.logPixels);
    EXPECT_EQ(gdi.ulLogPixelsY, r.logPixels);
    EXPECT_EQ(gdi.ulHorzRes, r.horzRes);
    EXPECT_EQ(gdi.ulVertRes, r.vertRes);
    // GDI takes this size in whole millimetres, so the tenths are cut off: 2016 becomes 201.
    EXPECT_EQ(gdi.ulHorzSize, ULONG(r.geo[kGeoPrintW] / 10));
    EXPECT_EQ(gdi.szlPhysSize.cx, r.physX);
    EXPECT_EQ(gdi.szlPhysSize.cy, r.physY);
    EXPECT_EQ(gdi.ptlPhysOffset.x, r.geo[kGeoLeftDots]);
    // Scales with the resolution: 12 at 600 dpi and 24 at 1200 dpi.
    EXPECT_EQ(gdi.denStyleStep, LONG(r.logPixels / 50));
    EXPECT_EQ(p->printableWidthDots, r.horzRes);
    EXPECT_EQ(p->printableHeightDots, r.vertRes);
    // The public fields follow the job settings.
    EXPECT_EQ(p->job.dm.dmPaperSize, r.paperId);
    EXPECT_EQ(p->job.dm.dmScale, 100);
    EXPECT_EQ(std::u16string(p->job.dm.dmDeviceName), kPrinter);
    // The monochrome model draws 1 bit deep with an all-grey halftone.
    EXPECT_EQ(gdi.cBitsPixel, o.nBitsPixel == 1 ? 1u : 24u);
    // Every bit of the mask has to be set; other capability bits are left unchecked here.
    EXPECT_EQ(devinfo.flGraphicsCaps & 0x11Du, 0x11Du);
    // Journaling must be refused exactly when the job's EMFSpool option is 0, so the two are
    // compared as truth values.
    EXPECT_EQ((devinfo.flGraphicsCaps & GCAPS_DONTJOURNAL) != 0, p->job.devDMode.devOption.EMFSpool == 0);
    // A 12 point font with the dot height rounded up: 600 x 12 / 72 gives 100, stored as -100
    // because a negative lfHeight means character height.
    EXPECT_EQ(devinfo.lfDefaultFont.lfHeight, -((o.nResoH * 12 + 71) / 72));
    Disable(p);
  }
}

// Out-of-range copy counts are corrected, not refused. 10000 falls back to 1 or to 9999 depending
// on collation, so the rows set collation in both the private and the public part.
TEST_F(EnableTest, CopiesAndCollation) {
  struct Row {
    const char* name;
    SHORT copies;
    SHORT collate;
    WORD expected;
  } rows[] = {
      {"zero copies give one", 0, DMCOLLATE_FALSE, 1},
      {"above the maximum without collation gives one", 10000, DMCOLLATE_FALSE, 1},
      {"above the maximum with collation gives the maximum", 10000, DMCOLLATE_TRUE, 9999},
      {"in range", 12, DMCOLLATE_FALSE, 12},
  };
  for (const Row& r : rows) {
    std::vector<BYTE> b = DefaultDevmode();
    // The job's collation decides the copy limit (the DEVMODE's is applied after it).
    AsRecord(b)->oemdev.bCollate = r.collate == DMCOLLATE_TRUE ? 1 : 0;
    // The private part was just edited, so its checksum has to be stored again before the record
    // goes to the driver.
    OemDevStoreChecksum(AsRecord(b)->oemdev);
    DEVMODEW* dm = AsDevmode(b);
    dm->dmFields |= DM_COPIES | DM_COLLATE;
    dm->dmCopies = r.copies;
    dm->dmCollate = r.collate;
    CorePDEV* p = Enable(dm);
    ASSERT_NE(p, nullptr) << r.name;
    EXPECT_EQ(p->job.oemdev.nCopies, r.expected) << r.name;
    Disable(p);
  }
}

TEST_F(EnableTest, ApplicationCollateWinsOverThePrivateFieldBothWays) {
  const struct {
    const char* name;
    BYTE before;
    DWORD fields;
    SHORT collate;
    BYTE after;
  } rows[] = {
      {"collate off turns collation off", 1, DM_COLLATE, DMCOLLATE_FALSE, 0},
      {"collate on turns collation on", 0, DM_COLLATE, DMCOLLATE_TRUE, 1},
      {"an unknown value leaves it on", 1, DM_COLLATE, 7, 1},
      {"without the field the private setting stands", 1, 0, DMCOLLATE_FALSE, 1},
  };
  for (const auto& r : rows) {
    std::vector<BYTE> b = DefaultDevmode();
    AsRecord(b)->oemdev.bCollate = r.before;
    OemDevStoreChecksum(AsRecord(b)->oemdev);
    DEVMODEW* dm = AsDevmode(b);
    // The default record may already carry DM_COLLATE. Clearing it first lets the last row really
    // run without the field: its DMCOLLATE_FALSE must be ignored and bCollate stays 1.
    dm->dmFields = (dm->dmFields & ~DWORD(DM_COLLATE)) | r.fields;
    // The value 7 is neither of the two defined ones. It must leave bCollate at 1 and still come
    // out as DMCOLLATE_TRUE in the public copy, not as 7.
    dm->dmCollate = r.collate;
    CorePDEV* p = Enable(dm);
    ASSERT_NE(p, nullptr) << r.name;
    EXPECT_EQ(p->job.oemdev.bCollate, r.after) << r.name;
    // The job's public copy says the same, so no reader of either field collates on its own.
    EXPECT_EQ(p->job.dm.dmCollate, r.after ? DMCOLLATE_TRUE : DMCOLLATE_FALSE) << r.name;
    Disable(p);
  }
}

// The merge rules beyond the plain field copies.
TEST_F(EnableTest, MergeRules) {
  HKEY key = nullptr;
  // Opens the per-user settings key of this printer, creating it if needed. It stays open across
  // the rows, each of which sets or deletes ExcelJobCtrl in it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora\\QX380-2 Series\\QX Enable", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  struct Row {
    const char* name;
    DWORD excelCtrl;        // per-user "ExcelJobCtrl" (0xFFFFFFFF: no value)
    const char16_t* app;    // OEMDEV szAppFileName
    // Only fields flagged here take part in the merge; the zeros in a row's other columns are
    // fillers, and Letter at 600 dpi stays where nothing is flagged.
    DWORD fields;
    SHORT paper, width, length, duplex, quality;
    SHORT outPaper;         // OEMDEV nOutPaperSize before the merge
    // expected
    SHORT paperId, paperW, paperL;
    // Each row starts at 1. DMDUP_VERTICAL and DMDUP_HORIZONTAL both come out as 2, so this column
    // tells whether dmDuplex was applied, not which edge was asked for.
    BYTE nDuplex;
    // For the very long paper, 7000 x 1200 / 254 is 33070 dots and does not fit a signed 16-bit
    // value, while 600 dpi gives 16535 and does.
    SHORT resoH, outPaperId, scale;
  } rows[] = {
      {"Excel rule ignores dmDuplex for excel.exe", 1, u"excel.exe", DM_DUPLEX, 0, 0, 0, DMDUP_VERTICAL, 0, 356, 1,
       2159, 2794, 1, 600, 356, 100},
      {"Excel rule spares other applications", 1, u"WORD.EXE", DM_DUPLEX, 0, 0, 0, DMDUP_VERTICAL, 0, 356, 1, 2159,
       2794, 2, 600, 356, 100},
      {"no ExcelJobCtrl value applies dmDuplex", 0xFFFFFFFF, u"EXCEL.EXE", DM_DUPLEX, 0, 0, 0, DMDUP_HORIZONTAL, 0,
       356, 1, 2159, 2794, 2, 600, 356, 100},
      {"unknown spooler form leaves the paper", 0xFFFFFFFF, u"", DM_PAPERSIZE, 0x1000 | 77, 0, 0, 0, 0, 356, 1, 2159,
       2794, 1, 600, 356, 100},
      {"custom width limited to the machine's printable width", 0xFFFFFFFF, u"", DM_PAPERSIZE, DMPAPER_USER, 5000,
       3000, 0, 0, 356, DMPAPER_USER, 3200, 3000, 1, 600, 356, 100},
      // 7000 x 1200 / 254 dots is beyond 32,767: the 600 dpi row is taken.
      {"resolution lowered for a very long paper", 0xFFFFFFFF, u"", DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION,
       DMPAPER_USER, 2000, 7000, 0, 1200, 356, DMPAPER_USER, 2000, 7000, 1, 600, 356, 100},
      // Statement is no output paper: the default input paper of the user's
      // country (Letter for country 1, named by VLMDRVXU) takes its place,
      // with the fit scale of the printable areas (Statement has no margins,
      // Letter 4.2 mm each): min(2075 / 1397, 2710 / 2159) = 125.5 % -> 126.
      {"output paper replaced for a paper the device cannot output", 0xFFFFFFFF, u"", DM_PAPERSIZE, 6, 0, 0, 0, 0,
       357, 6, 1397, 2159, 1, 600, 1, 126},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.excelCtrl == 0xFFFFFFFF) {
      // The result is not checked, because the value is already gone when two such rows follow
      // each other.
      RegDeleteValueW(key, u"ExcelJobCtrl");
    } else {
      ASSERT_EQ(RegSetValueExW(key, u"ExcelJobCtrl", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&r.excelCtrl), 4),
                ERROR_SUCCESS);
    }
    std::vector<BYTE> b = DefaultDevmode();
    OEMDEV& o = AsRecord(b)->oemdev;
    // The name is copied below without its terminator, so the cleared field supplies it and also
    // removes any longer name. The name must be shorter than the field.
    std::memset(o.szAppFileName, 0, sizeof o.szAppFileName);
    std::u16string app(r.app);
    std::memcpy(o.szAppFileName, app.data(), app.size() * 2);
    // Fixed starting values for every row. With automatic scaling on and the scale at 100, a
    // result of 126 can only come from the output paper's replacement.
    o.nDuplex = 1;
    o.nOutPaperSize = r.outPaper;
    o.bScaleAuto = 1;
    o.nScale = 100;
    OemDevStoreChecksum(o);
    DEVMODEW* dm = AsDevmode(b);
    // Assigned rather than added, so none of the default record's flags take part. The
    // DMPAPER_USER rows therefore also show that width and length are taken with DM_PAPERSIZE
    // alone.
    dm->dmFields = r.fields;
    dm->dmPaperSize = r.paper;
    dm->dmPaperWidth = r.width;
    dm->dmPaperLength = r.length;
    dm->dmDuplex = r.duplex;
    dm->dmPrintQuality = r.quality;
    dm->dmYResolution = r.quality;
    CorePDEV* p = Enable(dm);
    ASSERT_NE(p, nullptr);
    const OEMDEV& j = p->job.oemdev;
    EXPECT_EQ(j.nPaperSize, r.paperId);
    EXPECT_EQ(j.sizPaper.cx, r.paperW);
    EXPECT_EQ(j.sizPaper.cy, r.paperL);
    EXPECT_EQ(j.nDuplex, r.nDuplex);
    EXPECT_EQ(j.nResoH, r.resoH);
    EXPECT_EQ(j.nOutPaperSize, r.outPaperId);
    EXPECT_EQ(j.nScale, r.scale);
    Disable(p);
  }
  RegCloseKey(key);
}

// A stored watermark record: key, name and text, printed in Arial.
std::vector<BYTE> Watermark(const char* key, const char16_t* name, const char16_t* text, DWORD size = 449) {
  std::vector<BYTE> r(size, 0);
  OemWmkInfo w{};
  std::strncpy(w.szKey, key, sizeof w.szKey - 1);
  std::u16string n(name), t(text);
  std::memcpy(w.szWmkTitle, n.data(), n.size() * 2);
  std::memcpy(w.szWmkStr, t.data(), t.size() * 2);
  std::memcpy(w.szFontName, u"Arial", sizeof u"Arial");
  w.nStyle = 1;
  w.wSize = 48;
  w.wFrame = 1;
  std::memcpy(r.data(), &w, std::min<size_t>(size, sizeof w));
  return r;
}

// Builds the bytes of one entry of the stored order. The test stores 100 bytes of it, so the
// structure must not be smaller than that. The test passes an empty name, so an entry has to be
// matched to its watermark without it.
std::vector<BYTE> OrderEntry(const char* key, DWORD shared, const char16_t* name) {
  WatermarkOrderEntry e{};
  std::strncpy(e.szKey, key, sizeof e.szKey - 1);
  e.bPublic = LONG(shared);
  std::u16string n(name);
  std::memcpy(e.szName, n.data(), n.size() * 2);
  const BYTE* b = reinterpret_cast<const BYTE*>(&e);
  return std::vector<BYTE>(b, b + sizeof e);
}

TEST_F(EnableTest, WatermarkLists) {
  // The third row shows the order rule: the stored order U2, S2 comes first, then the watermarks
  // it leaves out, S1 and U1, which makes four entries. Position 1 counts from zero and selects
  // S2.
  struct Row {
    const char* name;
    DWORD sharedCount;        // shared records stored (S1, S2, ...)
    // One short value costs the whole shared list: with three records and the second one broken,
    // the expected shared count is 0, not 2, and only U1 is listed.
    DWORD brokenShared;       // 1-based number of a 448-byte shared value, 0 none
    DWORD userCount;          // per-user records stored (U1, ...)
    std::vector<std::pair<const char*, DWORD>> order;  // WMOrder00.. : key, shared flag
    WORD listPos;
    // expected
    DWORD shared, user, orderCount;
    const char* firstKey;     // key of order entry 0
    const char* lastKey;      // key of the last order entry
    WORD listPosAfter;
    const char16_t* jobText;  // the job's watermark text after enable
  } rows[] = {
      {"31 shared watermarks list the first 30", 31, 0, 0, {}, 0, 30, 0, 30, "S1", "S30", 0, u"text S1"},
      {"a short shared value empties the shared list", 3, 2, 1, {}, 0, 0, 1, 1, "U1", "U1", 0, u"text U1"},
      {"the order decides, the rest follows", 2, 0, 2, {{"U2", 0}, {"S2", 1}}, 1, 2, 2, 4, "U2", "U1", 1,
       u"text S2"},
      {"an order entry of a deleted watermark is skipped", 1, 0, 1, {{"U9", 0}, {"U1", 0}}, 0, 1, 1, 2, "U1", "S1", 0,
       u"text U1"},
      {"a list position beyond the list selects the first", 2, 0, 0, {}, 7, 2, 0, 2, "S1", "S2", 0, u"text S1"},
  };
  const WCHAR userPath[] = u"Software\\Velmora\\QX380-2 Series\\QX Enable";
  // Writing and deleting printer data needs administer rights on the handle, which the default
  // access does not include.
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &access));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The subkey goes first because RegDeleteKeyW does not remove a key that still has subkeys.
    // Results are ignored, as the keys may not exist yet.
    RegDeleteKeyW(HKEY_CURRENT_USER, (std::u16string(userPath) + u"\\WMOrder").c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, userPath);
    // Removes the records of the previous row. The bound of 40 lies above the largest count in the
    // table, 31.
    for (DWORD i = 1; i <= 40; ++i) DeletePrinterDataW(admin, const_cast<LPWSTR>(U16("WaterMark" + std::to_string(i)).c_str()));
    DWORD count = r.sharedCount;
    SetPrinterDataW(admin, const_cast<LPWSTR>(u"WMInfoCnt"), REG_DWORD, reinterpret_cast<BYTE*>(&count), 4);
    for (DWORD i = 1; i <= r.sharedCount; ++i) {
      std::string k = "S" + std::to_string(i);
      auto rec = Watermark(k.c_str(), U16("name " + k).c_str(), U16("text " + k).c_str(), i == r.brokenShared ? 448 : 449);
      ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(U16("WaterMark" + std::to_string(i)).c_str()), REG_BINARY,
                                rec.data(), static_cast<DWORD>(rec.size())),
                DWORD(ERROR_SUCCESS));
    }
    HKEY user = nullptr, order = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, userPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &user, nullptr),
              ERROR_SUCCESS);
    count = r.userCount;
    RegSetValueExW(user, u"WMInfoCnt", 0, REG_DWORD, reinterpret_cast<BYTE*>(&count), 4);
    for (DWORD i = 1; i <= r.userCount; ++i) {
      std::string k = "U" + std::to_string(i);
      auto rec = Watermark(k.c_str(), U16("name " + k).c_str(), U16("text " + k).c_str());
      RegSetValueExW(user, U16("WaterMark" + std::to_string(i)).c_str(), 0, REG_BINARY, rec.data(), 449);
    }
    // The order key is created even when the row has no entries, so those rows test an empty order
    // and not an absent key.
    ASSERT_EQ(RegCreateKeyExW(user, u"WMOrder", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &order, nullptr), ERROR_SUCCESS);
    for (size_t i = 0; i < r.order.size(); ++i) {
      auto e = OrderEntry(r.order[i].first, r.order[i].second, u"");
      char name[16];
      // Entry names count from 00 with two digits, unlike the WaterMark values, which count from 1
      // without padding.
      std::snprintf(name, sizeof name, "WMOrder%02d", static_cast<int>(i));
      RegSetValueExW(order, U16(name).c_str(), 0, REG_BINARY, e.data(), 100);
    }
    RegCloseKey(order);
    RegCloseKey(user);

    std::vector<BYTE> b = DefaultDevmode();
    AsRecord(b)->oemdev.wWmkListPos = r.listPos;
    OemDevStoreChecksum(AsRecord(b)->oemdev);
    CorePDEV* p = Enable(AsDevmode(b));
    ASSERT_NE(p, nullptr);
    // The lists belong to the PDEV, so this reference may only be used before Disable.
    const StoredWatermarks& lists = *p->native.watermarks;
    EXPECT_EQ(lists.sharedCount, r.shared);
    EXPECT_EQ(lists.userCount, r.user);
    // Has to stop the test on a mismatch, since the last entry is indexed with this count below.
    ASSERT_EQ(lists.orderCount, r.orderCount);
    EXPECT_STREQ(lists.order[0].szKey, r.firstKey);
    EXPECT_STREQ(lists.order[r.orderCount - 1].szKey, r.lastKey);
    EXPECT_EQ(p->job.oemdev.wWmkListPos, r.listPosAfter);
    EXPECT_EQ(std::u16string(p->job.oemdev.WmkInfo.szWmkStr), r.jobText);
    // Enable may have changed the list position and the watermark text, so the checksum must match
    // the record as it stands afterwards.
    EXPECT_TRUE(OemDevChecksumValid(p->job.oemdev));
    Disable(p);
  }
  ClosePrinter(admin);
}

// Painted rectangles are collected per page and then turned into the share of the printable area
// they cover. The rows check the share, when nothing is stored, and what remains in the list
// afterwards.
TEST_F(EnableTest, PaintedAreaMeasurement) {
  struct Row {
    const char* name;
    BYTE checkRatio, createForm, stopBlank;
    DWORD blankMarks;
    bool withPage;
    std::vector<RECTL> rects;
    const RECTL* clip;
    bool memoryRanOut;  // a rectangle was lost for want of memory
    // expected
    BOOL ok;
    float stored;       // -1: left unchanged
    // The list is expected to be empty after measuring, even when nothing was stored or the call
    // failed. Only a call without a page keeps its one rectangle.
    DWORD listAfter;
  };
  static const RECTL kClip{0, 0, 50, 100};
  // 100 x 100 dots over the printable area set below. The overlap row expects the same value
  // because its second and third rectangles lie inside the first; the clip leaves 50 x 100 = 5000
  // dots of its square.
  const float kOneSquare = 10000.0f / (4960.0f * 7014.0f);
  const Row rows[] = {
      {"one 100 x 100 rectangle", 1, 0, 0, 0, true, {{10, 10, 110, 110}}, nullptr, false, TRUE, kOneSquare, 0},
      {"overlaps count once", 1, 0, 0, 0, true, {{10, 10, 110, 110}, {10, 10, 110, 110}, {60, 10, 110, 110}},
       nullptr, false, TRUE, kOneSquare, 0},
      {"cut to the clip rectangle", 1, 0, 0, 0, true, {{0, 0, 100, 100}}, &kClip, false, TRUE,
       5000.0f / (4960.0f * 7014.0f), 0},
      {"without the blank ratio nothing is listed", 0, 0, 0, 0, true, {{10, 10, 110, 110}}, nullptr, false, TRUE, -1,
       0},
      {"form creation keeps no list", 1, 1, 0, 0, true, {{10, 10, 110, 110}}, nullptr, false, TRUE, -1, 0},
      {"no recorded page keeps the list", 1, 0, 0, 0, false, {{10, 10, 110, 110}}, nullptr, false, TRUE, -1, 1},
      {"a blank page of a blank-stopping job stores nothing", 1, 0, 1, 0, true, {{10, 10, 110, 110}}, nullptr, false,
       TRUE, -1, 0},
      // Measured without the lost rectangle, the page could count as blank.
      {"a list short of a rectangle fails the page", 1, 0, 0, 0, true, {{10, 10, 110, 110}}, nullptr, true, FALSE, -1,
       0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CorePDEV* p = Enable(nullptr);
    ASSERT_NE(p, nullptr);
    // These are set on the enabled job, after the merge, so each row decides them whatever the
    // defaults are.
    p->job.oemdev.bChkBlankRatio = r.checkRatio;
    p->job.oemdev.bCreateForm = r.createForm;
    p->job.oemdev.bStopBlankPaper = r.stopBlank;
    p->job.devDMode.devOption.EMFSpool = 0;
    p->blankMarks = r.blankMarks;
    p->printableWidthDots = 4960;
    p->printableHeightDots = 7014;
    for (const RECTL& rect : r.rects) Page_AddPaintedRect(p, &rect, r.clip);
    // Setting the flag stands in for a failed allocation, which the test could not bring about
    // reliably.
    if (r.memoryRanOut) p->native.paintedShort = TRUE;
    PageSettings page{};
    // A measured share cannot be negative, so -1 still being there proves that nothing was stored.
    page.fPaintedFraction = -1;
    // Cleared so that the error checked below must come from the measuring call and not from an
    // earlier one.
    SetLastError(0);
    EXPECT_EQ(Page_MeasureInkRatio(p, r.withPage ? &page : nullptr), r.ok);
    if (!r.ok) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    }
    EXPECT_FLOAT_EQ(page.fPaintedFraction, r.stored);
    EXPECT_EQ(p->native.paintedCount, r.listAfter);
    Disable(p);  // frees a list that was never measured
  }
}

}  // namespace
