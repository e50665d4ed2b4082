// vlmprint's host: the application, the spooler and the graphics engine
// around the driver.
#include "host.h"

#include <memory>
#include <mutex>

#include "draw.h"
#include "exports/vlmdrvxc.h"
#include "exports/vlmdrvxx.h"
#include "folder/driver_files.h"
#include "records/fulldmode.h"
#include "records/oemdev.h"
#include "spool/driver_package.h"

namespace vlmprint {
namespace {

constexpr DWORD kDmOutBuffer = 0x0002;
constexpr DWORD kDmInBuffer = 0x0008;
constexpr DWORD kCdmDriverDefault = 4;
constexpr DWORD kRecordSize = sizeof(FullDMode);

// The settings entry points of the printer-interface library are the
// application's side of the job; the host keeps them to one thread at a time,
// as a single application's UI thread would. The hooks are not serialised.
std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}

std::u16string Wide(const std::string& utf8) {
  std::u16string out;
  Utf8ToUtf16(utf8, &out);
  return out;
}

std::string LastError(const char* what) { return CallFailed(what); }

// Why a call into the driver failed: the last error, and when it names a
// file of the driver folder (or the rendering core refused to load), that
// file and what is wrong with it.
std::string DriverError(const std::string& folder, const char* what, bool loadingCore = false) {
  const DWORD code = GetLastError();
  char text[400] = {};
  std::u16string wide = Wide(folder);
  if (!DriverFile_ExplainError(wide.c_str(), code, loadingCore, text, sizeof text)) {
    SetLastError(code);
    return CallFailed(what);
  }
  return std::string(what) + " failed: " + folder + "/" + text;
}

// A library of the driver folder, loaded by path and freed with the object.
class Module {
 public:
  Module(const std::string& folder, const char* name) {
    std::u16string path = Wide(folder + "/" + name);
    module_ = LoadLibraryW(path.c_str());
  }
  ~Module() {
    if (module_) FreeLibrary(module_);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  explicit operator bool() const { return module_ != nullptr; }
  template <typename Pfn>
  Pfn Proc(ExportName<Pfn> name) const {
    return BindExport(module_, name);
  }

 private:
  HMODULE module_ = nullptr;
};

// The hooks of the rendering core, by their engine index.
struct Hooks {
  vlmdrvxx::PFN_DrvEnablePDEV enablePDEV = nullptr;
  vlmdrvxx::PFN_DrvCompletePDEV completePDEV = nullptr;
  vlmdrvxx::PFN_DrvResetPDEV resetPDEV = nullptr;
  vlmdrvxx::PFN_DrvDisablePDEV disablePDEV = nullptr;
  vlmdrvxx::PFN_DrvEnableSurface enableSurface = nullptr;
  vlmdrvxx::PFN_DrvDisableSurface disableSurface = nullptr;
  vlmdrvxx::PFN_DrvStartDoc startDoc = nullptr;
  vlmdrvxx::PFN_DrvStartPage startPage = nullptr;
  vlmdrvxx::PFN_DrvSendPage sendPage = nullptr;
  vlmdrvxx::PFN_DrvEndDoc endDoc = nullptr;
  vlmdrvxx::PFN_DrvStartBanding startBanding = nullptr;
  vlmdrvxx::PFN_DrvNextBand nextBand = nullptr;
  DrawHooks draw;
  std::string folder;  // the driver folder the core was loaded from

  std::string Error(const char* what) const { return DriverError(folder, what); }

  bool Load(const Module& core, std::string* error) {
    auto query = core.Proc(vlmdrvxx::kQueryFunctionTblPtr);
    if (!query) {
      *error = "the rendering core has no QueryFunctionTblPtr";
      return false;
    }
    ULONG count = query(nullptr, 0);
    if (count == 0 || count > 256) {
      *error = "QueryFunctionTblPtr gave no hook count";
      return false;
    }
    std::vector<DRVFN> table(count);
    if (query(table.data(), count) != count) {
      *error = LastError("QueryFunctionTblPtr");
      return false;
    }
    draw.Take(table.data(), count);
    using namespace vlmdrvxx;
    enablePDEV = FindHook(table.data(), count, kDrvEnablePDEV);
    completePDEV = FindHook(table.data(), count, kDrvCompletePDEV);
    resetPDEV = FindHook(table.data(), count, kDrvResetPDEV);
    disablePDEV = FindHook(table.data(), count, kDrvDisablePDEV);
    enableSurface = FindHook(table.data(), count, kDrvEnableSurface);
    disableSurface = FindHook(table.data(), count, kDrvDisableSurface);
    startDoc = FindHook(table.data(), count, kDrvStartDoc);
    startPage = FindHook(table.data(), count, kDrvStartPage);
    sendPage = FindHook(table.data(), count, kDrvSendPage);
    endDoc = FindHook(table.data(), count, kDrvEndDoc);
    startBanding = FindHook(table.data(), count, kDrvStartBanding);
    nextBand = FindHook(table.data(), count, kDrvNextBand);
    if (!enablePDEV || !completePDEV || !resetPDEV || !disablePDEV || !enableSurface || !disableSurface ||
        !startDoc || !startPage || !sendPage || !endDoc || !startBanding || !nextBand) {
      *error = "the rendering core's hook table lacks a document or page hook";
      return false;
    }
    return true;
  }
};

// One device context: the engine's device, the driver's record and surface.
struct Device {
  HDEV hdev = nullptr;
  DHPDEV pdev = nullptr;
  HSURF surface = nullptr;
  SURFOBJ* surfobj = nullptr;
  HPALETTE palette = nullptr;  // the driver's device palette
  bool banding = false;
};

bool EnableDevice(const Hooks& h, std::vector<BYTE>& record, HANDLE printer, const std::u16string& name, Device* d,
                  std::string* error) {
  d->hdev = VlmGdiCreateDevice();
  if (!d->hdev) {
    *error = LastError("creating the engine's device");
    return false;
  }
  GDIINFO gdi{};
  DEVINFO dev{};
  std::u16string logical;
  d->pdev = h.enablePDEV(reinterpret_cast<DEVMODEW*>(record.data()), const_cast<LPWSTR>(logical.c_str()), 0, nullptr,
                         sizeof gdi, reinterpret_cast<ULONG*>(&gdi), sizeof dev, &dev, d->hdev,
                         const_cast<LPWSTR>(name.c_str()), printer);
  if (!d->pdev) {
    *error = h.Error("DrvEnablePDEV");
    VlmGdiDeleteDevice(d->hdev);
    d->hdev = nullptr;
    return false;
  }
  d->palette = dev.hpalDefault;
  VlmGdiBindDevice(d->hdev, d->pdev);
  h.completePDEV(d->pdev, d->hdev);
  return true;
}

bool EnableSurface(const Hooks& h, Device* d, std::string* error) {
  d->surface = h.enableSurface(d->pdev);
  if (!d->surface) {
    *error = h.Error("DrvEnableSurface");
    return false;
  }
  d->surfobj = EngLockSurface(d->surface);
  if (!d->surfobj) {
    *error = "the driver's surface cannot be locked";
    return false;
  }
  VlmGdiSurfaceInfo info{};
  d->banding = VlmGdiGetSurfaceInfo(d->surface, &info) && info.banding;
  return true;
}

void DisableSurface(const Hooks& h, Device* d) {
  if (d->surfobj) EngUnlockSurface(d->surfobj);
  if (d->surface) h.disableSurface(d->pdev);
  d->surfobj = nullptr;
  d->surface = nullptr;
}

void DisableDevice(const Hooks& h, Device* d) {
  DisableSurface(h, d);
  if (d->pdev) h.disablePDEV(d->pdev);
  if (d->hdev) VlmGdiDeleteDevice(d->hdev);
  *d = Device();
}

// The application's drawing of a page: none without a drawer.
bool DrawOnPage(PageDrawer* drawer, const std::vector<DrawCommand>& drawing, std::string* error) {
  return drawer == nullptr || drawing.empty() || drawer->DrawPage(drawing, error);
}

bool PrintPage(const Hooks& h, Device* d, PageDrawer* drawer, const std::vector<DrawCommand>& drawing,
               std::string* error) {
  if (!h.startPage(d->surfobj)) {
    *error = h.Error("DrvStartPage");
    return false;
  }
  if (!d->banding) {
    if (!DrawOnPage(drawer, drawing, error)) return false;
    if (!h.sendPage(d->surfobj)) {
      *error = h.Error("DrvSendPage");
      return false;
    }
    return true;
  }
  POINTL origin{};
  if (!h.startBanding(d->surfobj, &origin)) {
    *error = h.Error("DrvStartBanding");
    return false;
  }
  // A page has at most 128 bands; a driver that never ends its bands is a fault.
  // The engine plays the page's drawing again for each band, in page
  // coordinates; the driver takes the band's origin off.
  for (int band = 0; band <= 129; ++band) {
    if (!DrawOnPage(drawer, drawing, error)) return false;
    if (!h.nextBand(d->surfobj, &origin)) {
      *error = h.Error("DrvNextBand");
      return false;
    }
    if (origin.x == -1 && origin.y == -1) return true;
  }
  *error = "DrvNextBand never ended the page";
  return false;
}

// Applies settings onto a record and lets the driver merge and check them.
bool Settle(const HostOptions& options, const Module& ui, HANDLE printer, const std::vector<Setting>& settings,
            std::vector<BYTE>* record, std::string* error) {
  for (const Setting& s : settings)
    if (!ApplySetting(record->data(), kRecordSize, s, error)) return false;
  auto* full = reinterpret_cast<FullDMode*>(record->data());
  OemDevStoreChecksum(full->oemdev);
  auto props = ui.Proc(vlmdrvxc::kDrvDocumentProperties);
  if (!props) {
    *error = "the printer-interface library has no DrvDocumentProperties";
    return false;
  }
  std::vector<BYTE> merged(kRecordSize, 0);
  std::u16string name = options.printer;
  LONG r = props(nullptr, printer, const_cast<LPWSTR>(name.c_str()), reinterpret_cast<DEVMODEW*>(merged.data()),
                 reinterpret_cast<DEVMODEW*>(record->data()), kDmInBuffer | kDmOutBuffer);
  if (r < 0) {
    *error = DriverError(options.driverFolder, "DrvDocumentProperties");
    return false;
  }
  record->swap(merged);
  return true;
}

// The printer's port: the spooled bytes of the job go to the host's output.
struct Port {
  const JobOutput* output;
  JobResult* result;
  std::string error;  // why the output refused

  static BOOL Write(void* context, const BYTE* bytes, DWORD count) {
    auto* port = static_cast<Port*>(context);
    port->result->size += count;
    if (*port->output) return (*port->output)(bytes, count, &port->error) ? TRUE : FALSE;
    port->result->bytes.insert(port->result->bytes.end(), bytes, bytes + count);
    return TRUE;
  }
};

}  // namespace

bool EnsurePrinter(const HostOptions& options, std::string* error) {
  std::lock_guard<std::mutex> guard(SettingsLock());
  HANDLE printer = nullptr;
  std::u16string name = options.printer;
  std::u16string folder = Wide(options.driverFolder);
  if (OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr)) {
    const BOOL installed = KeepDriverPackage(printer, options.driverName.c_str(), folder.c_str());
    ClosePrinter(printer);
    if (!installed) *error = LastError("installing the printer's driver");
    return installed != FALSE;
  }
  VlmPrinterSetup setup = {name.c_str(), options.driverName.c_str(), u"IP_192.0.2.10", 0};
  // Another job on the same root may add it first.
  if (!AddPrinterWithDriverPackage(setup, folder.c_str()) && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
    *error = LastError("adding the printer");
    return false;
  }
  return true;
}

bool MakeSettings(const HostOptions& options, const std::vector<Setting>& settings, std::vector<BYTE>* record,
                  std::string* error) {
  std::lock_guard<std::mutex> guard(SettingsLock());
  Module ui(options.driverFolder, "VLMDRVXC.DLL");
  if (!ui) {
    *error = LastError("loading VLMDRVXC.DLL");
    return false;
  }
  auto convert = ui.Proc(vlmdrvxc::kDrvConvertDevMode);
  if (!convert) {
    *error = "the printer-interface library has no DrvConvertDevMode";
    return false;
  }
  record->assign(kRecordSize, 0);
  LONG size = kWireDModeSize;
  std::u16string name = options.printer;
  if (!convert(const_cast<LPWSTR>(name.c_str()), nullptr, reinterpret_cast<DEVMODEW*>(record->data()), &size,
               kCdmDriverDefault)) {
    *error = DriverError(options.driverFolder, "DrvConvertDevMode");
    return false;
  }
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr)) {
    *error = LastError("opening the printer");
    return false;
  }
  bool ok = Settle(options, ui, printer, settings, record, error);
  ClosePrinter(printer);
  return ok;
}

bool PrintJob(const HostOptions& options, const JobFile& job, JobResult* result, std::string* error,
              const JobOutput& output) {
  *result = JobResult();
  std::vector<Setting> settings = options.settings;
  settings.insert(settings.end(), job.jobSettings.begin(), job.jobSettings.end());
  std::vector<BYTE> record;
  if (!MakeSettings(options, settings, &record, error)) return false;

  Module core(options.driverFolder, "VLMDRVXX.DLL");
  if (!core) {
    *error = DriverError(options.driverFolder, "loading VLMDRVXX.DLL", true);
    return false;
  }
  Hooks h;
  if (!h.Load(core, error)) return false;
  h.folder = options.driverFolder;

  std::u16string name = options.printer;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr)) {
    *error = LastError("opening the printer");
    return false;
  }
  bool acting = false;
  if (!job.user.empty()) {
    // The spooler thread acts for the user who prints.
    acting = VlmSetThreadToken(job.user.c_str(), u"S-1-5-21-1000-1000-1000-1001");
  }

  std::u16string document = job.document;
  DOC_INFO_1W info = {const_cast<LPWSTR>(document.c_str()), nullptr, const_cast<LPWSTR>(u"RAW")};
  DWORD jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
  bool ok = jobId != 0;
  if (!ok) *error = LastError("StartDocPrinterW");

  // Drawing needs the engine's drawing objects on the device's surface; a job
  // without drawing makes none.
  bool draws = !job.images.empty();
  for (const JobStep& step : job.steps) draws = draws || !step.drawing.empty();
  std::unique_ptr<PageDrawer> drawer;
  auto makeDrawer = [&](const Device& d) {
    drawer.reset();
    if (!draws) return true;
    drawer = std::make_unique<PageDrawer>(h.draw, d.surfobj, d.palette);
    return drawer->Prepare(job.images, error);
  };

  Device device;
  ok = ok && EnableDevice(h, record, printer, name, &device, error) && EnableSurface(h, &device, error) &&
       makeDrawer(device);
  bool started = false;
  if (ok) {
    started = h.startDoc(device.surfobj, const_cast<LPWSTR>(document.c_str()), jobId);
    if (!started) *error = h.Error("DrvStartDoc");
    ok = started;
  }
  for (size_t i = 0; ok && i < job.steps.size(); ++i) {
    const JobStep& step = job.steps[i];
    if (i > 0 && !step.settings.empty()) {
      // The application changes the settings between pages (ResetDC).
      std::vector<BYTE> next = record;
      {
        std::lock_guard<std::mutex> guard(SettingsLock());
        Module ui(options.driverFolder, "VLMDRVXC.DLL");
        ok = ui && Settle(options, ui, printer, step.settings, &next, error);
      }
      if (!ok) {
        *error = "line " + std::to_string(step.line) + ": " + *error;
        break;
      }
      Device fresh;
      if (!EnableDevice(h, next, printer, name, &fresh, error)) {
        ok = false;
        break;
      }
      if (!h.resetPDEV(device.pdev, fresh.pdev)) {
        *error = h.Error("DrvResetPDEV");
        DisableDevice(h, &fresh);
        ok = false;
        break;
      }
      drawer.reset();
      DisableDevice(h, &device);
      device = fresh;
      record.swap(next);
      ok = EnableSurface(h, &device, error) && makeDrawer(device);
    }
    for (DWORD p = 0; ok && p < step.pages; ++p) {
      ok = PrintPage(h, &device, drawer.get(), step.drawing, error);
      if (ok) ++result->pages;
    }
  }
  if (started) {
    bool abort = job.abort || !ok;
    if (!h.endDoc(device.surfobj, abort ? ED_ABORTDOC : 0) && ok) {
      *error = h.Error("DrvEndDoc");
      ok = false;
    }
  }
  drawer.reset();
  DisableDevice(h, &device);

  if (jobId != 0) {
    // An aborted document keeps what the driver sent before and at its
    // end, so that the output shows it; a failed job is discarded.
    if (!ok) {
      AbortPrinter(printer);
    } else {
      EndDocPrinter(printer);
      // A driver may end a job well although the spooler lost some of its
      // bytes (a full disk under the system root): such a job failed.
      VlmJobInfo spooled{};
      Port port{&output, result, {}};
      if (VlmGetJobInfo(jobId, &spooled) && spooled.writeError) {
        SetLastError(spooled.writeError);
        *error = LastError("spooling the job");
        ok = false;
      } else if (!VlmPrintJob(jobId, Port::Write, &port)) {
        *error = port.error.empty() ? LastError("printing the spooled job") : port.error;
        ok = false;
      }
    }
  }
  result->jobId = jobId;
  if (acting) RevertToSelf();
  ClosePrinter(printer);
  return ok;
}

}  // namespace vlmprint
