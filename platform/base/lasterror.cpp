// The thread's last error code, and the cause behind it where the platform
// knows more than the code: a fault of the system root (a full disk, missing
// permission, a damaged or busy database) is recorded with the text that names
// the file and the cause, and stays attached to the next error code the thread
// sets, so that a caller several layers up can still print it.
#include <vlmplat/base.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "base/internal.h"

namespace {
thread_local DWORD g_lastError = ERROR_SUCCESS;
thread_local std::string g_detail;
thread_local DWORD g_detailCode = ERROR_SUCCESS;  // the code the detail explains
thread_local bool g_detailUnbound = false;        // recorded, no code set since
}  // namespace

DWORD GetLastError() { return g_lastError; }

void SetLastError(DWORD code) {
  g_lastError = code;
  if (g_detailUnbound && code != ERROR_SUCCESS) {
    g_detailCode = code;
    g_detailUnbound = false;
  }
}

namespace vlmplat {

const char* ShortageOf(DWORD code) {
  switch (code) {
    case ERROR_TOO_MANY_OPEN_FILES: return "too many open files";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "not enough memory";
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return "disk full";
    // Not shortages, but as plain causes: the device failed the write, or
    // the write would take the file past the process's size limit.
    case ERROR_IO_DEVICE: return "I/O error";
    case ERROR_FILE_TOO_LARGE: return "file too large";
    // A store's failure whose cause was not recorded where it arose.
    case ERROR_BUSY: return "busy: another program holds the settings";
    case ERROR_CANTOPEN: return "the settings could not be opened";
    case ERROR_CANTWRITE:
    case ERROR_WRITE_FAULT: return "the write failed";
    default: return "";
  }
}

}  // namespace vlmplat

DWORD VlmGetLastErrorDetail(char* buffer, DWORD size) {
  const bool current = !g_detailUnbound && g_lastError != ERROR_SUCCESS && g_detailCode == g_lastError;
  const std::string text = current ? g_detail : std::string(vlmplat::ShortageOf(g_lastError));
  if (buffer && size) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  return static_cast<DWORD>(text.size());
}

namespace vlmplat {

DWORD ErrorOfCurrentException() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::length_error&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_INTERNAL_ERROR;
  }
}

void SetLastErrorDetail(const std::string& text) {
  g_detail = text;
  g_detailUnbound = true;
  g_detailCode = ERROR_SUCCESS;
}

}  // namespace vlmplat

DWORD VlmErrorOfCurrentException() { return vlmplat::ErrorOfCurrentException(); }

void VlmSetLastErrorDetail(const char* text) try {
  if (text) vlmplat::SetLastErrorDetail(text);
} catch (...) {
  // Not enough memory for the text: the code alone goes on.
}
