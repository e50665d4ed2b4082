/*
 * Writes a certificate's text to a file, then stores that file's path as a string value in a
 * printer's record, so the record is touched only after the write has succeeded.
 */
#include "testsupport/device_certificate.h"

#include <fstream>

#include "driver/outside/include/outside/vlmdrvxo.h"
#include "testsupport/sysroot.h"

namespace vlmtest {

bool NameDeviceCertificate(HANDLE adminPrinter, const std::string& pem, const std::string& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << pem;
  out.close();
  // Tested after close, so that a failed flush counts too.
  if (!out || pem.empty()) return false;
  std::u16string path = U16(file);
  WCHAR name[] = QAPI_DEVICE_CERTIFICATE_VALUE;
  return SetPrinterDataW(adminPrinter, name, REG_SZ, reinterpret_cast<LPBYTE>(path.data()),
                         DWORD((path.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

}  // namespace vlmtest
