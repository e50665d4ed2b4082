// The pending answers of the Edit dialog's file and summary operations.
// They are weak: the real operations replace them where they are linked in.
#include "stores/easyset/entry_files.h"

__attribute__((weak)) BOOL EasySet_ExportEntry(HWND, HANDLE, LPCWSTR, LPCWSTR, const EasySetRecord*) {
  return FALSE;
}

__attribute__((weak)) EasySetRecord* EasySet_ImportEntry(HWND, HANDLE, LPCWSTR, LPCWSTR, EasySetNameTaken, void*) {
  return nullptr;
}

__attribute__((weak)) BOOL EasySet_InitSummary(HWND) { return FALSE; }

__attribute__((weak)) BOOL EasySet_BuildSummary(HWND, const PROPSHEETPAGEW*, const EasySetRecord*) { return FALSE; }
