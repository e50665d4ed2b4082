// VLMDRVXX driven as the graphics engine drives it, from a copy of the
// driver folder, through the platform's engine stand-in.
#include <gtest/gtest.h>

#include <vlmplat/gdifont.h>
#include <vlmplat/windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdev/corepdev.h"
#include "exports/vlmdrvxx.h"
#include "folder/driver_files.h"
#include "spool/driver_package.h"
#include "testsupport/sysroot.h"
#include "text/device_fonts.h"

namespace fs = std::filesystem;
using vlmtest::TempDir;
using vlmtest::TempSysRoot;
using vlmtest::U16;

namespace {

template <typename Pfn>
Pfn Hook(const std::vector<DRVFN>& table, vlmdrvxx::DdiHook<Pfn> hook) {
  return vlmdrvxx::FindHook(table.data(), static_cast<ULONG>(table.size()), hook);
}


class DriverFolder {
 public:
  explicit DriverFolder(bool withModel = true, bool withFonts = true) {
    for (const char* name : {"VLMDRVXX.DLL", "VLMDRVXF.DLL", "VLMDRVXD.VPD", "VLMDRVXM.VPD", "VLMDRVXK.DAT",
                             "VLMDRVXC.DLL", "VLMDRVXU.DLL"}) {
      if (!withModel && std::string(name) == "VLMDRVXD.VPD") continue;
      if (!withFonts && std::string(name) == "VLMDRVXF.DLL") continue;
      fs::path from = fs::path(VLM_TEST_DRIVER_DIR) / name;
      if (fs::exists(from)) fs::copy_file(from, fs::path(dir.path()) / name);
    }
  }
  std::u16string File(const char* name) const { return U16(dir.path() + "/" + name); }
  std::u16string Path() const { return U16(dir.path()); }
  TempDir dir;
};

class CoreTest : public ::testing::Test {
 protected:
  void Load(const DriverFolder& folder) {
    module = LoadLibraryW(folder.File("VLMDRVXX.DLL").c_str());
    ASSERT_NE(module, nullptr);
    auto query = BindExport(module, vlmdrvxx::kQueryFunctionTblPtr);
    ASSERT_NE(query, nullptr);
    table.resize(query(nullptr, 0));
    ASSERT_EQ(query(table.data(), static_cast<ULONG>(table.size())), 32u);
  }
  void AddPrinter(const DriverFolder& folder) {
    std::u16string driverFolder = folder.Path();
    VlmPrinterSetup setup{u"QX Test", u"QX380-2 Series", u"IP_192.0.2.10", 0};
    ASSERT_TRUE(AddPrinterWithDriverPackage(setup, driverFolder.c_str()));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"QX Test"), &printer, nullptr));
  }
  // The spooler job that the engine starts before DrvStartDoc.
  void StartSpoolerJob() {
    DOC_INFO_1W info{const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
    ASSERT_NE(StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info)), 0u);
  }
  DHPDEV Enable(DEVMODEW* dm = nullptr) {
    hdev = VlmGdiCreateDevice();
    DHPDEV p = Hook(table, vlmdrvxx::kDrvEnablePDEV)(dm, const_cast<LPWSTR>(u"IP_192.0.2.10"), 0, nullptr,
                                                             sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof devinfo,
                                                             &devinfo, hdev, const_cast<LPWSTR>(u"QX Test"), printer);
    if (p != nullptr) {
      VlmGdiBindDevice(hdev, p);
      Hook(table, vlmdrvxx::kDrvCompletePDEV)(p, hdev);
    }
    return p;
  }
  void TearDown() override {
    if (printer != nullptr) ClosePrinter(printer);
    if (hdev != nullptr) VlmGdiDeleteDevice(hdev);
    if (module != nullptr) FreeLibrary(module);
  }
  TempSysRoot root;
  HMODULE module = nullptr;
  HANDLE printer = nullptr;
  HDEV hdev = nullptr;
  std::vector<DRVFN> table;
  GDIINFO gdi{};
  DEVINFO devinfo{};
};

TEST_F(CoreTest, HookTableContract) {
  DriverFolder folder;
  Load(folder);
  auto query = BindExport(module, vlmdrvxx::kQueryFunctionTblPtr);
  DRVFN buffer[33] = {};
  struct { const char* name; DRVFN* buf; ULONG count; ULONG result; DWORD error; } rows[] = {
      {"null buffer", nullptr, 5, 32, 0},
      {"31 entries", buffer, 31, 0, ERROR_BAD_DRIVER_LEVEL},
      {"32 entries", buffer, 32, 32, 0},
      {"33 entries", buffer, 33, 32, 0},
  };
  for (auto& r : rows) {
    SetLastError(0);
    EXPECT_EQ(query(r.buf, r.count), r.result) << r.name;
    EXPECT_EQ(GetLastError(), r.error) << r.name;
  }
  EXPECT_EQ(buffer[0].iFunc, ULONG(INDEX_DrvDisableDriver));
  EXPECT_EQ(buffer[31].iFunc, ULONG(INDEX_DrvEscape));
  EXPECT_EQ(buffer[32].pfn, nullptr);  // exactly 32 written
  auto setChild = BindExport(module, vlmdrvxx::kSetChildInfo);
  ASSERT_NE(setChild, nullptr);
  EXPECT_EQ(setChild(7), 0u);
}

TEST_F(CoreTest, RefusesToLoadWithoutModelDescription) {
  DriverFolder folder(false);
  EXPECT_EQ(LoadLibraryW(folder.File("VLMDRVXX.DLL").c_str()), nullptr);
}

// Broken files of the driver folder: the core refuses to load, or the job
// refuses to start, instead of printing a different job; the error code names
// the file and the folder check says what is wrong with it. The key file is
// needed by a job that carries a stored password (here the department's),
// not by one without.
TEST_F(CoreTest, BrokenDriverFilesFailWithTheirReason) {
  enum Stage { kLoad, kStartPage, kPrints };
  struct Case {
    const char* what;
    const char* file;
    const char* content;  // none: the file is removed; "" cut to its first half
    Stage fails;
    DWORD error;
    const char* words;
    bool password = true;
  } cases[] = {
      {"description missing", "VLMDRVXD.VPD", nullptr, kLoad, 1114, "missing"},
      {"description cut", "VLMDRVXD.VPD", "", kLoad, 1114, "truncated: entry \""},
      {"description junk", "VLMDRVXD.VPD", "#!/bin/sh\necho a text file, not a model description file\n", kLoad, 1114,
       "not a description file"},
      {"key file missing", "VLMDRVXK.DAT", nullptr, kStartPage, VLM_ERROR_KEY_FILE, "missing"},
      {"key file junk", "VLMDRVXK.DAT", "VLMDRVXK 1\ndes-order 0 1 2\n", kStartPage, VLM_ERROR_KEY_FILE, "line 2"},
      {"key file missing, no password", "VLMDRVXK.DAT", nullptr, kPrints, 0, "", false},
      {"template file missing", "VLMDRVXM.VPD", nullptr, kStartPage, VLM_ERROR_TEMPLATE_FILE, "missing"},
      {"template file cut", "VLMDRVXM.VPD", "", kStartPage, VLM_ERROR_TEMPLATE_FILE, "truncated: section"},
      {"constraint file missing", "VLMDRVXC.VPD", nullptr, kPrints, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DriverFolder folder;
    const fs::path path = fs::path(folder.dir.path()) / c.file;
    if (c.content == nullptr) {
      fs::remove(path);
    } else if (c.content[0] == 0) {
      fs::resize_file(path, fs::file_size(path) / 2);
    } else {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
    }
    char reason[320] = {};
    DriverFile kind = kDriverFileDescription;
    if (c.fails != kPrints) {
      if (c.error != 1114) {
        ASSERT_TRUE(DriverFile_FromErrorCode(c.error, &kind));
      }
      EXPECT_STREQ(DriverFile_Name(kind), c.file);
      EXPECT_FALSE(DriverFile_Diagnose(folder.Path().c_str(), kind, reason, sizeof reason));
      EXPECT_NE(std::string(reason).find(c.words), std::string::npos) << reason;
    }
    if (c.fails == kLoad) {
      EXPECT_EQ(LoadLibraryW(folder.File("VLMDRVXX.DLL").c_str()), nullptr);
      EXPECT_EQ(GetLastError(), c.error);
      continue;
    }
    Load(folder);
    AddPrinter(folder);
    StartSpoolerJob();
    DHPDEV dhpdev = Enable();
    ASSERT_NE(dhpdev, nullptr);
    auto* p = reinterpret_cast<CorePDEV*>(dhpdev);
    if (c.password) {
      // A department password as the sheet stores it: enciphered, which only the key file undoes.
      OEMDEV& o = CoreOemDev(p);
      std::fill_n(o.szDeptPass, 16, BYTE(0xA5));
      o.wDeptPassLen = 16;
    }
    HSURF surface = Hook(table, vlmdrvxx::kDrvEnableSurface)(dhpdev);
    SURFOBJ* so = EngLockSurface(surface);
    ASSERT_NE(so, nullptr);
    EXPECT_TRUE(Hook(table, vlmdrvxx::kDrvStartDoc)(so, const_cast<LPWSTR>(u"doc"), 0));
    SetLastError(0);
    const BOOL started = Hook(table, vlmdrvxx::kDrvStartPage)(so);
    EXPECT_EQ(started, c.fails == kPrints);
    if (!started) {
      EXPECT_EQ(GetLastError(), c.error);
      // Nothing of the job was written, and the next page fails alike.
      EXPECT_EQ(p->native.out.fill, 0u);
      EXPECT_EQ(p->jobState & kJobSessionOpen, 0u);
      EXPECT_FALSE(Hook(table, vlmdrvxx::kDrvStartPage)(so));
    } else {
      EXPECT_TRUE(Hook(table, vlmdrvxx::kDrvSendPage)(so));
    }
    EXPECT_TRUE(Hook(table, vlmdrvxx::kDrvEndDoc)(so, started ? 0 : ED_ABORTDOC));
    EngUnlockSurface(so);
    Hook(table, vlmdrvxx::kDrvDisableSurface)(dhpdev);
    Hook(table, vlmdrvxx::kDrvDisablePDEV)(dhpdev);
    TearDown();
    printer = nullptr;
    hdev = nullptr;
    module = nullptr;
    VlmDeletePrinter(u"QX Test");
  }
}

TEST_F(CoreTest, MissingFontLibraryFailsEnable) {
  DriverFolder folder(true, false);
  Load(folder);
  AddPrinter(folder);
  VlmGdiCounts before{}, after{};
  VlmGdiGetCounts(&before);
  EXPECT_EQ(Enable(), nullptr);
  VlmGdiGetCounts(&after);
  EXPECT_EQ(after.palettes, before.palettes);
}

TEST_F(CoreTest, LifeCycleThroughTheEngine) {
  DriverFolder folder;
  Load(folder);
  AddPrinter(folder);
  StartSpoolerJob();
  DHPDEV dhpdev = Enable();
  ASSERT_NE(dhpdev, nullptr);
  auto* p = reinterpret_cast<CorePDEV*>(dhpdev);
  EXPECT_EQ(p->tag, kCorePDEVTag);
  EXPECT_EQ(p->guard, kCorePDEVTag);
  EXPECT_EQ(p->size, kCorePDEVSize);
  EXPECT_EQ(p->native.fullDMode, &p->job);
  EXPECT_EQ(std::u16string(p->printerName), u"QX Test");
  EXPECT_EQ(p->gfxCaps, 0x73FF3u);
  EXPECT_EQ(gdi.ulVersion, 0x400u);
  EXPECT_EQ(gdi.ulTechnology, ULONG(DT_RASPRINTER));
  EXPECT_EQ(gdi.flTextCaps, 0x419u);
  EXPECT_EQ(gdi.ulHorzRes, p->printableWidthDots);
  EXPECT_NE(devinfo.hpalDefault, nullptr);
  EXPECT_EQ(devinfo.iDitherFormat, ULONG(BMF_24BPP));
  EXPECT_EQ(devinfo.flGraphicsCaps & 0x11Du, 0x11Du);

  HSURF surface = Hook(table, vlmdrvxx::kDrvEnableSurface)(dhpdev);
  ASSERT_NE(surface, nullptr);
  VlmGdiSurfaceInfo info{};
  ASSERT_TRUE(VlmGdiGetSurfaceInfo(surface, &info));
  EXPECT_EQ(info.type, ULONG(STYPE_DEVICE));
  EXPECT_EQ(info.format, ULONG(BMF_24BPP));
  EXPECT_EQ(info.hooks, 0x225FBu);
  EXPECT_FALSE(info.banding);
  EXPECT_EQ(info.size.cx, std::max<LONG>(1, p->geometry[kGeoPrintWDots]));

  SURFOBJ* so = EngLockSurface(surface);
  ASSERT_NE(so, nullptr);
  ASSERT_EQ(so->dhpdev, dhpdev);
  std::u16string longName(300, u'n');
  EXPECT_TRUE(Hook(table, vlmdrvxx::kDrvStartDoc)(so, longName.data(), 42));
  EXPECT_EQ(std::u16string(p->documentName).size(), 259u);
  EXPECT_TRUE(Hook(table, vlmdrvxx::kDrvStartDoc)(so, const_cast<LPWSTR>(u"report\nsecond"), 0));
  EXPECT_EQ(std::u16string(p->documentName), u"report");
  EXPECT_EQ(p->lastJobId, 42u);  // job id 0 keeps the last non-zero one

  for (int page = 1; page <= 2; ++page) {
    EXPECT_TRUE(Hook(table, vlmdrvxx::kDrvStartPage)(so));
    EXPECT_EQ(p->jobPageCounter, DWORD(page));
    EXPECT_EQ(p->jobState & (kJobSessionOpen | kJobPageOpen), kJobSessionOpen | kJobPageOpen);
    EXPECT_TRUE(Hook(table, vlmdrvxx::kDrvSendPage)(so));
    EXPECT_EQ(p->jobState & kJobPageOpen, 0u);
  }
  EXPECT_TRUE(Hook(table, vlmdrvxx::kDrvEndDoc)(so, 0));
  EXPECT_EQ(p->jobState, 0u);
  EXPECT_EQ(p->jobPageCounter, 0u);
  EXPECT_EQ(p->pageCounter3, 2u);

  // A second device context carries the job across DrvResetPDEV.
  HDEV firstDev = hdev;
  DHPDEV second = Enable();
  ASSERT_NE(second, nullptr);
  auto* q = reinterpret_cast<CorePDEV*>(second);
  p->pageCounter2 = 5;
  EXPECT_TRUE(Hook(table, vlmdrvxx::kDrvResetPDEV)(dhpdev, second));
  EXPECT_EQ(q->pageCounter2, 5u);
  EXPECT_EQ(std::u16string(q->documentName), u"report");
  Hook(table, vlmdrvxx::kDrvDisablePDEV)(second);
  VlmGdiDeleteDevice(hdev);
  hdev = firstDev;

  EngUnlockSurface(so);
  Hook(table, vlmdrvxx::kDrvDisableSurface)(dhpdev);
  Hook(table, vlmdrvxx::kDrvDisablePDEV)(dhpdev);
  VlmGdiCounts counts{};
  VlmGdiGetCounts(&counts);
  EXPECT_EQ(counts.surfaces, 0u);
  EXPECT_EQ(counts.palettes, 0u);
  EXPECT_EQ(counts.modules, 0u);
}

TEST_F(CoreTest, HooksRefuseARecordWithABrokenGuard) {
  DriverFolder folder;
  Load(folder);
  AddPrinter(folder);
  DHPDEV dhpdev = Enable();
  ASSERT_NE(dhpdev, nullptr);
  auto* p = reinterpret_cast<CorePDEV*>(dhpdev);
  p->guard = 0;
  SURFOBJ so{};
  so.dhpdev = dhpdev;
  SURFOBJ nullSo{};
  for (SURFOBJ* s : {&so, &nullSo}) {
    SetLastError(0);
    EXPECT_FALSE(Hook(table, vlmdrvxx::kDrvStartPage)(s));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(Hook(table, vlmdrvxx::kDrvSendPage)(s));
    EXPECT_FALSE(Hook(table, vlmdrvxx::kDrvStartDoc)(s, const_cast<LPWSTR>(u"x"), 1));
    EXPECT_FALSE(Hook(table, vlmdrvxx::kDrvEndDoc)(s, ED_ABORTDOC));
  }
  SetLastError(0);
  EXPECT_EQ(Hook(table, vlmdrvxx::kDrvEnableSurface)(dhpdev), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ULONG_PTR id = 9;
  EXPECT_EQ(Hook(table, vlmdrvxx::kDrvQueryFont)(dhpdev, 0, 1, &id), nullptr);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(Hook(table, vlmdrvxx::kDrvQueryTrueTypeOutline)(dhpdev, nullptr, 0, 0, nullptr, 0, nullptr), -1);
  EXPECT_FALSE(Hook(table, vlmdrvxx::kDrvResetPDEV)(dhpdev, dhpdev));
  p->guard = kCorePDEVTag;
  EXPECT_EQ(Hook(table, vlmdrvxx::kDrvQueryTrueTypeOutline)(dhpdev, nullptr, 0, 0, nullptr, 0, nullptr), 0);
  Hook(table, vlmdrvxx::kDrvDisablePDEV)(dhpdev);
}

// ---- device fonts ---------------------------------------------------------------------------------
TEST_F(CoreTest, DeviceFontTableAnswersTheFontHooks) {
  DriverFolder folder;
  Load(folder);
  AddPrinter(folder);
  DHPDEV dhpdev = Enable();
  ASSERT_NE(dhpdev, nullptr);
  EXPECT_EQ(devinfo.cFonts, 0u) << "no device fonts are reported to the engine";
  EXPECT_EQ(Font_LoadedDeviceFontTable(reinterpret_cast<CorePDEV*>(dhpdev)), nullptr)
      << "the table is read when a font is first asked for, not by every job";
  auto queryFont = Hook(table, vlmdrvxx::kDrvQueryFont);
  auto queryTree = Hook(table, vlmdrvxx::kDrvQueryFontTree);
  ULONG_PTR id = 7;
  EXPECT_EQ(queryFont(dhpdev, 0, 0, &id), nullptr);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(queryFont(dhpdev, 0, 129, &id), nullptr);
  for (ULONG face = 1; face <= 128; ++face) ASSERT_NE(queryFont(dhpdev, 0, face, &id), nullptr) << face;

  // Symbol names are stored in the private-use range and read plain.
  IFIMETRICS* symbol = queryFont(dhpdev, 0, 77, &id);
  EXPECT_EQ(symbol->jWinCharSet, SYMBOL_CHARSET);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<BYTE*>(symbol) + symbol->dpwszFamilyName)),
            u"Symbol");
  EXPECT_EQ(symbol->fsType, 2);
  IFIMETRICS* courier = queryFont(dhpdev, 0, 41, &id);
  EXPECT_EQ(courier->flInfo, 0x483038u);
  EXPECT_EQ(queryFont(dhpdev, 0, 113, &id)->flInfo, 273162296u) << "fixed-pitch SHIFTJIS";
  EXPECT_EQ(queryFont(dhpdev, 0, 1, &id)->flInfo, 0x82038u);

  // Glyph sets: the code page's for Latin fonts, the stored one rebuilt natively for SHIFTJIS.
  EXPECT_EQ(queryTree(dhpdev, 0, 1, QFT_KERNPAIRS, &id), nullptr);
  auto* latin = static_cast<FD_GLYPHSET*>(queryTree(dhpdev, 0, 1, QFT_GLYPHSET, &id));
  ASSERT_NE(latin, nullptr);
  EXPECT_EQ(latin->awcrun[0].wcLow, 0);
  auto* sjis = static_cast<FD_GLYPHSET*>(queryTree(dhpdev, 0, 113, QFT_GLYPHSET, &id));
  ASSERT_NE(sjis, nullptr);
  EXPECT_EQ(sjis->cRuns, 4247u);
  EXPECT_EQ(sjis->cGlyphsSupported, 7484u);
  EXPECT_EQ(sjis->flAccel, ULONG(GS_UNICODE_HANDLES));
  HGLYPH kana = 0, numeral = 0;
  for (ULONG k = 0; k < sjis->cRuns; ++k) {
    const WCRUN& run = sjis->awcrun[k];
    if (0xFF76 >= run.wcLow && 0xFF76 < run.wcLow + run.cGlyphs) kana = run.phg[0xFF76 - run.wcLow];
    if (0x2170 >= run.wcLow && 0x2170 < run.wcLow + run.cGlyphs) numeral = run.phg[0x2170 - run.wcLow];
  }
  EXPECT_EQ(kana, 0xB6u);
  EXPECT_EQ(numeral, 0xFA40u);

  // The printer's names, simulations and symbol sets, in the table the queries above loaded.
  const DeviceFontRecord* fonts = Font_LoadedDeviceFontTable(reinterpret_cast<CorePDEV*>(dhpdev));
  ASSERT_NE(fonts, nullptr);
  struct Row {
    int font;
    const char* name;
    BYTE boldSim, italicSim;
    WORD symbolSet;
  } rows[] = {
      {0, "ITCAvantGard  Bk", 0, 0, 629}, {5, "Albertus      Xb", 1, 0, 629}, {6, "Albertus      Xb", 0, 1, 629},
      {7, "Albertus      Xb", 1, 1, 629}, {15, "AntiqOlive    Bd", 1, 1, 629}, {76, "Symbol          ", 0, 0, 621},
      {100, "Wingdings       ", 0, 0, 18540}, {108, "ZapfDingbats    ", 0, 0, 460}, {113, "HGGothicB       ", 1, 0, 619},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(fonts[r.font].xlName, r.name) << r.font;
    EXPECT_EQ(fonts[r.font].boldSim, r.boldSim) << r.font;
    EXPECT_EQ(fonts[r.font].italicSim, r.italicSim) << r.font;
    EXPECT_EQ(fonts[r.font].symbolSet, r.symbolSet) << r.font;
  }
  EXPECT_EQ(fonts[40].widths, nullptr) << "fixed pitch: no width table";
  EXPECT_EQ(fonts[16].widthBytes, (255 - 32 + 2) * 2);
  Hook(table, vlmdrvxx::kDrvDisablePDEV)(dhpdev);
}

TEST_F(CoreTest, DeviceFontGlyphAndExtentQueries) {
  DriverFolder folder;
  Load(folder);
  AddPrinter(folder);
  DHPDEV dhpdev = Enable();
  ASSERT_NE(dhpdev, nullptr);
  auto queryFont = Hook(table, vlmdrvxx::kDrvQueryFont);
  auto queryData = Hook(table, vlmdrvxx::kDrvQueryFontData);
  ULONG_PTR id = 0;
  IFIMETRICS* arial = queryFont(dhpdev, 0, 17, &id);
  ASSERT_NE(arial, nullptr);
  // 2048 font units to 100 device pixels: a 12-point em at 600 dpi.
  const FLOATL scale = 100.0f / 2048.0f;
  VLM_FONTOBJ_DESC desc{17, FO_TYPE_DEVICE, 1, arial, {scale, 0, 0, scale, 0, 0}, nullptr, FALSE, FALSE};
  FONTOBJ* font = VlmCreateFontObject(&desc);
  ASSERT_NE(font, nullptr);
  auto advance = [&](HGLYPH glyph) {
    GLYPHDATA gd{};
    EXPECT_EQ(queryData(dhpdev, font, QFD_GLYPHANDBITMAP, glyph, &gd, nullptr, 0), 0);
    EXPECT_EQ(gd.hg, glyph);
    EXPECT_EQ(gd.fxD % 16, 0) << "whole pixels";
    return gd.fxD;
  };
  EXPECT_EQ(advance('W'), 16 * 94) << "1933 units";
  EXPECT_EQ(advance('i'), 16 * 22) << "455 units";
  EXPECT_EQ(advance(5), advance('.')) << "below the first character: the default character";
  EXPECT_EQ(advance(0x100), ((arial->fwdAveCharWidth * 100 * 16 / 2048 + 8) & ~15)) << "past 255: the average width";
  EXPECT_EQ(queryData(dhpdev, font, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
  FD_DEVICEMETRICS m{};
  EXPECT_EQ(queryData(dhpdev, font, QFD_MAXEXTENTS, 0, nullptr, &m, sizeof m), 124);
  EXPECT_FLOAT_EQ(m.pteBase.x, 1.0f);
  EXPECT_FLOAT_EQ(m.pteSide.y, -1.0f);
  EXPECT_GT(m.fxMaxAscender, 0);
  EXPECT_EQ(m.lD, 0) << "proportional";
  EXPECT_EQ(queryData(dhpdev, font, QFD_GLYPHANDOUTLINE, 'A', nullptr, nullptr, 0), LONG(FD_ERROR));
  // A face out of range, or a family the table does not hold, is refused.
  IFIMETRICS stranger = *arial;
  stranger.dpwszFamilyName = 0;
  VLM_FONTOBJ_DESC other{17, FO_TYPE_DEVICE, 2, &stranger, desc.xform, nullptr, FALSE, FALSE};
  FONTOBJ* unknown = VlmCreateFontObject(&other);
  EXPECT_EQ(queryData(dhpdev, unknown, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), LONG(FD_ERROR));
  VLM_FONTOBJ_DESC zero{0, FO_TYPE_DEVICE, 3, arial, desc.xform, nullptr, FALSE, FALSE};
  FONTOBJ* faceZero = VlmCreateFontObject(&zero);
  EXPECT_EQ(queryData(dhpdev, faceZero, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), LONG(FD_ERROR));
  VlmDeleteFontObject(faceZero);
  VlmDeleteFontObject(unknown);
  VlmDeleteFontObject(font);
  Hook(table, vlmdrvxx::kDrvDisablePDEV)(dhpdev);
}

}  // namespace
