// Printer-wide settings an administrator makes on the printer sheet (the
// device check and the authentication popup at print start, communication
// with the device), stored into the printer's block before a job prints.
#pragma once

#include <string>
#include <vector>

namespace vlmprint {

struct PrinterSetting {
  std::string key;  // the settings item's name, e.g. "PopupAuthenticDlg"
  int value = 0;
};

// "KEY=VALUE" of a known printer setting; false with a message.
bool ParsePrinterSetting(const std::string& text, PrinterSetting* out, std::string* error);
// Writes the settings into the printer's stored block; false with a message
// when the printer or its block cannot be read or written.
// The driver folder's printer-interface library initialises a printer that
// has no block yet.
bool StorePrinterSettings(const std::string& driverFolder, const std::u16string& printer,
                          const std::vector<PrinterSetting>& settings, std::string* error);

}  // namespace vlmprint
