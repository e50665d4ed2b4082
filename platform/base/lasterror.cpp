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

DWORD VlmGetErrorText(DWORD code, char* buffer, DWORD size) {
  std::string text = vlmplat::ShortageOf(code);
  if (text.empty()) switch (code) {
      case ERROR_SUCCESS: text = "the cause was not recorded"; break;
      case ERROR_FILE_NOT_FOUND: text = "no such file or folder"; break;
      case ERROR_PATH_NOT_FOUND: text = "no such folder"; break;
      case ERROR_ACCESS_DENIED: text = "permission denied"; break;
      case ERROR_INVALID_NAME:
      case ERROR_BAD_PATHNAME: text = "not a valid name"; break;
      case ERROR_SHARING_VIOLATION: text = "the file is in use by another program"; break;
      case ERROR_FILE_EXISTS:
      case ERROR_ALREADY_EXISTS: text = "it already exists"; break;
      case ERROR_MOD_NOT_FOUND: text = "no such library, or one it needs is missing"; break;
      case ERROR_PROC_NOT_FOUND: text = "the library lacks a function the caller needs"; break;
      case ERROR_DLL_INIT_FAILED: text = "the library failed to start"; break;
      case ERROR_RESOURCE_DATA_NOT_FOUND:
      case ERROR_RESOURCE_TYPE_NOT_FOUND:
      case ERROR_RESOURCE_NAME_NOT_FOUND: text = "the library has no such resource"; break;
      case ERROR_INVALID_DATA:
      case ERROR_FILE_CORRUPT: text = "damaged data"; break;
      case ERROR_INVALID_PRINTER_NAME: text = "no printer of that name"; break;
      case ERROR_UNKNOWN_PRINTER_DRIVER: text = "the printer's driver is not installed"; break;
      case ERROR_NOT_SUPPORTED: text = "not supported"; break;
      case ERROR_CANCELLED: text = "cancelled"; break;
      case ERROR_TIMEOUT: text = "timed out"; break;
      case ERROR_CONNECTION_REFUSED: text = "the connection was refused"; break;
      default: text = "a failure the system did not explain (code " + std::to_string(code) + ")"; break;
    }
  if (buffer && size) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  return static_cast<DWORD>(text.size());
}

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
