// Where the My Tab arrangement is kept and how it travels in a settings file.
//
// An arrangement record is a run of little-endian 32-bit group keys: the left
// column top to bottom, -1, the right column, 0. Each user keeps one as
// "MyTabData" under the printer's per-user key (beside "MyTabInfo", the 4-byte
// guide flag); with sharing on, the printer's data "MyTabData" holds the one
// all users see. The management bytes (show, share, edit right, guide) live
// in the printer's DevOption.
#pragma once

#include <vlmplat/windows.h>

#include "records/devoption.h"
#include "stores/setfile/oemdev_section.h"
#include "stores/setfile/setting_file.h"

enum MyTabValue { kMyTabData = 0, kMyTabInfo = 1 };

// "Software\<maker>\<driver>\<printer>" of the printer behind the handle.
BOOL MyTab_UserKeyPath(HANDLE printer, LPWSTR out, DWORD capacity);
// The user's value ("MyTabInfo" for kMyTabInfo, else "MyTabData") in a new
// zeroed GlobalAlloc block of its size, or NULL when the key or value is
// missing. Writing creates the key when needed; nothing without data.
BYTE* MyTab_ReadLayout(HANDLE printer, DWORD* size, int which);
BOOL MyTab_WriteLayout(HANDLE printer, const void* data, DWORD size, int which);
// The user's guide flag "MyTabInfo" (not 0: the guide stays hidden), read as
// above or written as one 32-bit value.
BYTE* MyTab_ReadUserInfo(HANDLE printer, DWORD* size);
BOOL MyTab_WriteUserInfo(HANDLE printer, DWORD flag);
// The printer's data "MyTabData" (or "MyTabInfo"), as above.
BYTE* MyTab_ReadPrinterData(HANDLE printer, DWORD* size, int which);
BOOL MyTab_WritePrinterData(HANDLE printer, const void* data, DWORD size, int which);

// The sections "MyTab_Management" and "MyTab_Arrangement" of a settings
// document: written from the DevOption and the stored arrangement, or read
// back into them (the arrangement into the printer's data when shared, else
// the user's). Nothing but 1 unless the model manages My Tab; 0 when an
// argument is missing.
BOOL MyTab_XchgSettings(int direction, SettingFile* doc, HANDLE printer, DevOption* devOption);
// The same over a settings file: the sections are added to the saved file,
// or read from it.
BOOL MyTab_ExportSettings(HANDLE printer, LPCWSTR printerName, LPCWSTR path, const DevOption* devOption);
BOOL MyTab_ImportSettings(HANDLE printer, LPCWSTR printerName, LPCWSTR path, DevOption* devOption);

// The management bytes of the DevOption (bytes 972 to 975).
enum MyTabManagement { kMyTabMngOpen = 0, kMyTabMngShare, kMyTabMngEdit, kMyTabMngGuide };
inline BYTE& MyTabMngByte(DevOption* d, MyTabManagement which) { return d->reserved970[2 + which]; }
inline BYTE MyTabMngByte(const DevOption* d, MyTabManagement which) { return d->reserved970[2 + which]; }
