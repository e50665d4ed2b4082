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

#include "pdev/corepdev.h"
#include "exports/vlmdrvxx.h"
#include "pclxl/xlwriter.h"
#include "spool/driver_package.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/sysroot.h"

namespace vlmdraw {

namespace fs = std::filesystem;
using vlmtest::TempDir;
using vlmtest::TempSysRoot;
using vlmtest::U16;


// The low byte of a MIX holds the foreground mix and the next byte the background mix, so the
// value is 0x0D0D.
constexpr MIX kCopyPen = 13 | (13 << 8);  // R2_COPYPEN both ways

// Whole device units become 28.4 fixed point, with four fraction bits: Fx(10, 3) gives {160, 48}.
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
    auto query = BindExport(module, vlmdrvxx::kQueryFunctionTblPtr);
    ASSERT_NE(query, nullptr);
    // The first call passes no buffer and its result sizes the table in DRVFN entries, not bytes;
    // the second call passes that same count with the storage.
    table.resize(query(nullptr, 0));
    query(table.data(), static_cast<ULONG>(table.size()));
    std::u16string folder = U16(dir.path());
    VlmPrinterSetup setup{u"QX Draw", u"QX380-2 Series", u"IP_192.0.2.10", 0};
    ASSERT_TRUE(AddPrinterWithDriverPackage(setup, folder.c_str()));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"QX Draw"), &printer, nullptr));
    DOC_INFO_1W info{const_cast<LPWSTR>(u"drawing"), nullptr, const_cast<LPWSTR>(u"RAW")};
    jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(jobId, 0u);
    // The engine device comes first because DrvEnablePDEV takes its handle; the driver's own
    // handle can be bound to it only after that call returns.
    hdev = VlmGdiCreateDevice();
    DEVINFO devinfo{};
    dhpdev = Hook(vlmdrvxx::kDrvEnablePDEV)(nullptr, const_cast<LPWSTR>(u"IP_192.0.2.10"), 0, nullptr,
                                                    sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof devinfo,
                                                    &devinfo, hdev, const_cast<LPWSTR>(u"QX Draw"), printer);
    ASSERT_NE(dhpdev, nullptr);
    VlmGdiBindDevice(hdev, dhpdev);
    Hook(vlmdrvxx::kDrvCompletePDEV)(dhpdev, hdev);
    surface = Hook(vlmdrvxx::kDrvEnableSurface)(dhpdev);
    ASSERT_NE(surface, nullptr);
    so = EngLockSurface(surface);
    ASSERT_NE(so, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after an ASSERT has cut SetUp short, so each handle is tested first. A
    // test that releases the surface or device itself must null the matching field, or it would be
    // released twice here.
    if (so) EngUnlockSurface(so);
    if (surface) Hook(vlmdrvxx::kDrvDisableSurface)(dhpdev);
    if (dhpdev) Hook(vlmdrvxx::kDrvDisablePDEV)(dhpdev);
    if (hdev) VlmGdiDeleteDevice(hdev);
    if (printer) ClosePrinter(printer);
    // The hooks in the table are called by address, so the disable calls above have to finish
    // before the module is unloaded.
    if (module) FreeLibrary(module);
    for (BRUSHOBJ* b : brushes) VlmDeleteBrush(b);
    for (CLIPOBJ* c : clips) EngDeleteClip(c);
    for (PATHOBJ* p : paths) EngDeletePath(p);
  }

  template <typename Pfn>
  Pfn Hook(vlmdrvxx::DdiHook<Pfn> hook) {
    Pfn fn = vlmdrvxx::FindHook(table.data(), static_cast<ULONG>(table.size()), hook);
    // ADD_FAILURE is used because ASSERT macros return without a value and do not compile in a
    // function that returns one.
    if (fn == nullptr) ADD_FAILURE() << "no hook " << hook.text;
    return fn;
  }
  // The device handle is the record's address, so writes through this pointer change the live
  // context. It is valid only until DrvDisablePDEV.
  CorePDEV* Record() { return reinterpret_cast<CorePDEV*>(dhpdev); }

  void StartPage() {
    // DrvStartDoc runs before the first page only; later pages of the same test go straight to
    // DrvStartPage.
    if (!docStarted) {
      ASSERT_TRUE(Hook(vlmdrvxx::kDrvStartDoc)(so, const_cast<LPWSTR>(u"drawing"), jobId));
      docStarted = true;
    }
    ASSERT_TRUE(Hook(vlmdrvxx::kDrvStartPage)(so));
  }
  void EndPage() { ASSERT_TRUE(Hook(vlmdrvxx::kDrvSendPage)(so)); }
  // Ends the document and the spooler job; the operators of the stream.
  std::vector<pxl::Op> Finish() {
    // The driver ends its document while the spooler job is still open, and the file is read only
    // after the job has ended.
    EXPECT_TRUE(Hook(vlmdrvxx::kDrvEndDoc)(so, 0));
    EXPECT_TRUE(EndDocPrinter(printer));
    char path[1024];
    EXPECT_TRUE(VlmGetJobSpoolFile(jobId, path, sizeof path));
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take every byte as it is, whereas formatted reads would skip
    // whitespace values in the binary stream.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    pxl::Job job;
    std::string error;
    EXPECT_TRUE(pxl::ParseJob(bytes.data(), bytes.size(), &job, &error)) << error;
    return job.ops;
  }

  PATHOBJ* Path(const std::vector<POINTFIX>& pts, const std::vector<BYTE>& kinds) {
    // Only the point count is passed, so kinds needs at least as many entries as pts.
    PATHOBJ* p = VlmCreatePath(pts.data(), kinds.data(), static_cast<ULONG>(pts.size()));
    EXPECT_NE(p, nullptr);
    // The rig keeps the pointer and deletes the path in TearDown; tests must not delete it.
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
    // Without a clip, each call creates a new trivial one, which stays in clips until TearDown.
    return Hook(vlmdrvxx::kDrvFillPath)(so, path, clip ? clip : Trivial(), brush, nullptr, kCopyPen,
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

// The results point into ops, so the caller must keep that vector alive and unchanged; passing a
// temporary leaves them dangling once the full expression ends.
inline std::vector<const pxl::Op*> OpsNamed(const std::vector<pxl::Op>& ops, const char* name) {
  std::vector<const pxl::Op*> out;
  // Opcodes without a name are skipped, since building a std::string from a null pointer is
  // undefined.
  for (const pxl::Op& op : ops)
    if (pxl::OperatorName(op.opcode) && std::string(pxl::OperatorName(op.opcode)) == name) out.push_back(&op);
  return out;
}
inline size_t Count(const std::vector<pxl::Op>& ops, const char* name) { return OpsNamed(ops, name).size(); }

}  // namespace vlmdraw
