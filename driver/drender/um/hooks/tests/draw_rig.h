// The drawing-hook test rig: one device context of VLMDRVXX, enabled from a
// copy of the build's driver folder, with a spooler job whose bytes the tests
// read back operator by operator.
#pragma once

#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/corepdev.h"
#include "pclxl/xlwriter.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/sysroot.h"

namespace vlmdraw {

namespace fs = std::filesystem;
using vlmtest::TempDir;
using vlmtest::TempSysRoot;
using vlmtest::U16;

typedef DHPDEV (*EnablePDEVFn)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE);
typedef void (*CompletePDEVFn)(DHPDEV, HDEV);
typedef void (*DisablePDEVFn)(DHPDEV);
typedef HSURF (*EnableSurfaceFn)(DHPDEV);
typedef void (*DisableSurfaceFn)(DHPDEV);
typedef BOOL (*StartDocFn)(SURFOBJ*, LPWSTR, DWORD);
typedef BOOL (*SurfFn)(SURFOBJ*);
typedef BOOL (*EndDocFn)(SURFOBJ*, FLONG);
typedef ULONG (*QueryTableFn)(DRVFN*, ULONG);
typedef BOOL (*FillPathFn)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
typedef BOOL (*StrokePathFn)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
typedef BOOL (*LineToFn)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX);
typedef BOOL (*PaintFn)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX);

constexpr MIX kCopyPen = 13 | (13 << 8);  // R2_COPYPEN both ways

inline POINTFIX Fx(LONG x, LONG y) { return POINTFIX{x << 4, y << 4}; }

// One device context on a printer of a copy of the driver folder, with a
// spooler job whose bytes the test reads back.
class DrawRig : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& e : fs::directory_iterator(VLM_TEST_DRIVER_DIR))
      if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(dir.path()) / e.path().filename());
    module = LoadLibraryW(U16(dir.path() + "/VLMDRVXX.DLL").c_str());
    ASSERT_NE(module, nullptr);
    auto query = reinterpret_cast<QueryTableFn>(reinterpret_cast<void*>(GetProcAddress(module, "QueryFunctionTblPtr")));
    ASSERT_NE(query, nullptr);
    table.resize(query(nullptr, 0));
    query(table.data(), static_cast<ULONG>(table.size()));
    std::u16string folder = U16(dir.path());
    VlmPrinterSetup setup{u"QX Draw", u"QX380-2 Series", folder.c_str(), u"IP_192.0.2.10", 0};
    ASSERT_TRUE(VlmAddPrinter(&setup));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"QX Draw"), &printer, nullptr));
    DOC_INFO_1W info{const_cast<LPWSTR>(u"drawing"), nullptr, const_cast<LPWSTR>(u"RAW")};
    jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(jobId, 0u);
    hdev = VlmGdiCreateDevice();
    DEVINFO devinfo{};
    dhpdev = Hook<EnablePDEVFn>(INDEX_DrvEnablePDEV)(nullptr, const_cast<LPWSTR>(u"IP_192.0.2.10"), 0, nullptr,
                                                    sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof devinfo,
                                                    &devinfo, hdev, const_cast<LPWSTR>(u"QX Draw"), printer);
    ASSERT_NE(dhpdev, nullptr);
    VlmGdiBindDevice(hdev, dhpdev);
    Hook<CompletePDEVFn>(INDEX_DrvCompletePDEV)(dhpdev, hdev);
    surface = Hook<EnableSurfaceFn>(INDEX_DrvEnableSurface)(dhpdev);
    ASSERT_NE(surface, nullptr);
    so = EngLockSurface(surface);
    ASSERT_NE(so, nullptr);
  }
  void TearDown() override {
    if (so) EngUnlockSurface(so);
    if (surface) Hook<DisableSurfaceFn>(INDEX_DrvDisableSurface)(dhpdev);
    if (dhpdev) Hook<DisablePDEVFn>(INDEX_DrvDisablePDEV)(dhpdev);
    if (hdev) VlmGdiDeleteDevice(hdev);
    if (printer) ClosePrinter(printer);
    if (module) FreeLibrary(module);
    for (BRUSHOBJ* b : brushes) VlmDeleteBrush(b);
    for (CLIPOBJ* c : clips) EngDeleteClip(c);
    for (PATHOBJ* p : paths) EngDeletePath(p);
  }

  template <typename F>
  F Hook(ULONG index) {
    for (const DRVFN& f : table)
      if (f.iFunc == index) return reinterpret_cast<F>(reinterpret_cast<void*>(f.pfn));
    ADD_FAILURE() << "no hook " << index;
    return nullptr;
  }
  CorePDEV* Record() { return reinterpret_cast<CorePDEV*>(dhpdev); }

  void StartPage() {
    if (!docStarted) {
      ASSERT_TRUE(Hook<StartDocFn>(INDEX_DrvStartDoc)(so, const_cast<LPWSTR>(u"drawing"), jobId));
      docStarted = true;
    }
    ASSERT_TRUE(Hook<SurfFn>(INDEX_DrvStartPage)(so));
  }
  void EndPage() { ASSERT_TRUE(Hook<SurfFn>(INDEX_DrvSendPage)(so)); }
  // Ends the document and the spooler job; the operators of the stream.
  std::vector<pxl::Op> Finish() {
    EXPECT_TRUE(Hook<EndDocFn>(INDEX_DrvEndDoc)(so, 0));
    EXPECT_TRUE(EndDocPrinter(printer));
    char path[1024];
    EXPECT_TRUE(VlmGetJobSpoolFile(jobId, path, sizeof path));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    pxl::Job job;
    std::string error;
    EXPECT_TRUE(pxl::ParseJob(bytes.data(), bytes.size(), &job, &error)) << error;
    return job.ops;
  }

  PATHOBJ* Path(const std::vector<POINTFIX>& pts, const std::vector<BYTE>& kinds) {
    PATHOBJ* p = VlmCreatePath(pts.data(), kinds.data(), static_cast<ULONG>(pts.size()));
    EXPECT_NE(p, nullptr);
    paths.push_back(p);
    return p;
  }
  BRUSHOBJ* Solid(COLORREF rgb) {
    BRUSHOBJ* b = VlmCreateSolidBrush(rgb, rgb);
    brushes.push_back(b);
    return b;
  }
  CLIPOBJ* Trivial() {
    RECTL extent{0, 0, 5000, 7000};
    CLIPOBJ* c = VlmCreateClipTrivial(&extent);
    clips.push_back(c);
    return c;
  }
  BOOL Fill(PATHOBJ* path, BRUSHOBJ* brush, CLIPOBJ* clip = nullptr) {
    return Hook<FillPathFn>(INDEX_DrvFillPath)(so, path, clip ? clip : Trivial(), brush, nullptr, kCopyPen,
                                              FP_WINDINGMODE);
  }

  GDIINFO gdi{};
  TempSysRoot root;
  TempDir dir;
  HMODULE module = nullptr;
  std::vector<DRVFN> table;
  HANDLE printer = nullptr;
  DWORD jobId = 0;
  HDEV hdev = nullptr;
  DHPDEV dhpdev = nullptr;
  HSURF surface = nullptr;
  SURFOBJ* so = nullptr;
  bool docStarted = false;
  std::vector<BRUSHOBJ*> brushes;
  std::vector<CLIPOBJ*> clips;
  std::vector<PATHOBJ*> paths;
};

inline std::vector<const pxl::Op*> OpsNamed(const std::vector<pxl::Op>& ops, const char* name) {
  std::vector<const pxl::Op*> out;
  for (const pxl::Op& op : ops)
    if (pxl::OperatorName(op.opcode) && std::string(pxl::OperatorName(op.opcode)) == name) out.push_back(&op);
  return out;
}
inline size_t Count(const std::vector<pxl::Op>& ops, const char* name) { return OpsNamed(ops, name).size(); }

}  // namespace vlmdraw
