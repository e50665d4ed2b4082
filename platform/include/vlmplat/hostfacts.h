// Facts about the machine, the host process and a printer that the driver's
// user interface decides on: which program loaded it, which Windows it runs
// on, whether the printer is a connection to another computer or accepts raw
// jobs only, and whether the user may administer it.
//
// VlmQueryHostFacts gathers them through the ordinary calls (the process
// image name, GetVersionExW, GetPrinterW level 2, OpenPrinterW with
// administer access), so a host or test sets them where Windows keeps them
// (VlmSetProcessImageName, VlmSetUserIsAdmin, the printer's attributes).
// VlmSetHostFacts replaces the answer as a whole, so that every combination
// is reachable without building a machine for it.
#pragma once

#include "spooler.h"

struct VlmHostFacts {
  WCHAR hostExeName[MAX_PATH];  // file name and extension of the process's executable
  DWORD osMajor, osMinor;       // GetVersionExW
  BOOL isVistaOrLater;          // major version 6 or above
  BOOL isConnection;            // the printer is a connection to another computer's printer
  BOOL isRawOnly;               // PRINTER_ATTRIBUTE_RAW_ONLY
  BOOL isAdmin;                 // the user may administer the printer
};

// Fills `facts` for `printer` (null or invalid: the printer facts are FALSE).
// FALSE only for a null `facts`.
VLMPLAT_API BOOL VlmQueryHostFacts(HANDLE printer, VlmHostFacts* facts);
// From now on VlmQueryHostFacts answers `facts` whatever the printer; null
// goes back to gathering them.
VLMPLAT_API void VlmSetHostFacts(const VlmHostFacts* facts);
