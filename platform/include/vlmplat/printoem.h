// The records a printer-driver UI plug-in host hands to the pages it hosts
// inside its own driver property sheet: the host's common-UI parameters
// (OEMCUIPPARAM) and its property-sheet parameters (OEMUIPSPARAM). Only the
// fields the driver reads are declared; the host owns both records.
#pragma once

#include <vlmplat/compstui.h>
#include <vlmplat/wintypes.h>

typedef void* POEMUIOBJ;
struct OEMCUIPPARAM;
typedef LONG (*OEMCUIPCALLBACK)(PCPSUICBPARAM param, OEMCUIPPARAM* oemParam);

// The host's driver UI services, seen as C sees a COM interface: a table of
// entry points behind the object. DrvUpdateUISetting announces a changed core
// option item (mode 1 document, 2 printer settings).
struct IPrintOemDriverUI;
struct IPrintOemDriverUIVtbl {
  LONG (*DrvUpdateUISetting)(IPrintOemDriverUI* self, void* poemuiobj, POPTITEM item, DWORD previousSel, DWORD mode);
};
struct IPrintOemDriverUI {
  const IPrintOemDriverUIVtbl* lpVtbl;
};

struct OEMCUIPPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  LPWSTR pPrinterName;
  DEVMODEW* pPublicDM;
  void* pOEMDM;
  DWORD dwFlags;
  POPTITEM pDrvOptItems;
  DWORD cDrvOptItems;
  OEMCUIPCALLBACK OEMCUIPCallback;
};
typedef OEMCUIPPARAM* POEMCUIPPARAM;

struct OEMUIPSPARAM {
  DWORD cbSize;
  POEMUIOBJ poemuiobj;
  HANDLE hPrinter;
  LPWSTR pPrinterName;
  DEVMODEW* pPublicDM;
  void* pOEMDM;
  DWORD dwFlags;
};
typedef OEMUIPSPARAM* POEMUIPSPARAM;
