// A simulated printer's certificate named in a printer's record, as the
// printer's administrator does for a device that serves secure sessions.
#pragma once

#include <vlmplat/windows.h>

#include <string>

namespace vlmtest {

// Writes `pem` to `file` and names it in the record of the printer open as
// `adminPrinter` (with administer access); false when either fails.
bool NameDeviceCertificate(HANDLE adminPrinter, const std::string& pem, const std::string& file);

}  // namespace vlmtest
