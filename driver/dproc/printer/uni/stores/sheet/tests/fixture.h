// Sheet contexts of the three forms for the accessor tests: a PropSheetData
// with its working record, a document plug-in context with the host's
// records, and a printer plug-in context around it.
#pragma once

#include <vlmplat/windows.h>

#include <cstring>
#include <memory>

#include "stores/sheet/sheet.h"
#include "stores/sheet/sheet_host.h"

namespace sheettest {

struct SheetFixture : OwnSheetContext {
  explicit SheetFixture(LONG mode, DWORD permission = 1, DWORD printer = 0x51)
      : OwnSheetContext(mode, permission, printer) {}
};

struct HostRecords {
  OEMDEV hostOemdev{};
  DEVMODEW publicDm{};
  OPTITEM items[3]{};
  OEMUIPSPARAM uips{};
  OEMCUIPPARAM cuip{};

  explicit HostRecords(DWORD flags, HANDLE printer = reinterpret_cast<HANDLE>(0x61)) {
    uips.cbSize = sizeof uips;
    uips.hPrinter = printer;
    uips.pOEMDM = &hostOemdev;
    uips.dwFlags = flags;
    cuip.cbSize = sizeof cuip;
    cuip.pPublicDM = &publicDm;
    cuip.pDrvOptItems = items;
    cuip.cDrvOptItems = 3;
    items[0].pName = reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(400));
    items[1].pName = reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(419));
    items[2].pName = reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(401));
  }
  // The raw-spool core item (name 419) at `sel`.
  void SetRawItem(LONG_PTR sel) { items[1].Sel = sel; }
};

struct DocPluginFixture {
  HostRecords host;
  std::unique_ptr<DocPluginContext> doc = std::make_unique<DocPluginContext>();
  PROPSHEETPAGEW page{};

  explicit DocPluginFixture(DWORD flags) : host(flags) {
    doc->formFlag = 1;
    doc->kind = kPluginKindDocument;
    doc->native.oemCuipParam = &host.cuip;
    doc->native.oemUipsParam = &host.uips;
    page.lParam = reinterpret_cast<LPARAM>(doc.get());
  }
};

struct PrinterPluginFixture {
  DocPluginFixture inner;
  std::unique_ptr<PrinterPluginContext> printer = std::make_unique<PrinterPluginContext>();
  PROPSHEETPAGEW page{};

  explicit PrinterPluginFixture(DWORD flags, bool withInner = true) : inner(flags) {
    printer->formFlag = 1;
    printer->kind = kPluginKindPrinter;
    printer->hPrinter = 0x71;
    printer->native.inner = withInner ? inner.doc.get() : nullptr;
    page.lParam = reinterpret_cast<LPARAM>(printer.get());
  }
};

}  // namespace sheettest
