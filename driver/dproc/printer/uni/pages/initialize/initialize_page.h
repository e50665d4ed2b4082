// The Initialize page (template 161): user attestation, department
// administration with its access number and e-mail notification, each with
// its setting dialog. No page table lists it; the export serves a host that
// adds it.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <string>

#include "exports/vlmdrvxu.h"
#include "records/oemdev.h"
#include "sheetui/pagekit/page_def.h"

VLM_EXPORT INT_PTR Prc_DocInitializeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
const PageDef& InitializePageDef();
extern const PageControl kInitializeControls[];

// An access number the device takes: none, or four digits from 0002 to 9999.
BOOL IsAccessNumberAcceptable(LPCSTR number);
// The settings' access number deciphered (empty when none is kept), and the
// number enciphered into the settings (an empty number removes it). The
// clear-text field of the block stays empty.
std::string OpenAccessNumber(HANDLE printer, const OEMDEV& d);
void SealAccessNumber(HANDLE printer, LPCSTR number, OEMDEV* d);
