// The opening every installer operation shares.
#pragma once

#include <vlmplat/windows.h>

#include <string>
#include <vector>

struct OEMDEV;

// A name or path the installer gives: ANSI text of the system code page, as
// UTF-16 cut to 259 characters.
std::u16string InstallerPath(LPCSTR text);

enum class InstallAccess { Default, Full, FullElseDefault };

// The printer, its current DEVMODE and the private block inside it.
struct InstallTarget {
  std::u16string name;
  HANDLE printer = nullptr;
  bool admin = false;  // opened for full access
  std::vector<BYTE> devmode;
  OEMDEV* block = nullptr;

  InstallTarget() = default;
  InstallTarget(const InstallTarget&) = delete;
  InstallTarget& operator=(const InstallTarget&) = delete;
  ~InstallTarget() {
    if (printer) ClosePrinter(printer);
  }
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(devmode.data()); }
};

// Opens the printer (FullElseDefault: full access, else default access as a
// user who does not administer it) and fetches its current DEVMODE: 0, or 1
// when the printer cannot be opened, 2 when it has no DEVMODE with a private
// block, 6 when memory is short.
LONG OpenForInstall(LPCSTR printerName, InstallAccess access, InstallTarget* out);

// The cause of a file that could not be read or written, or of a store that
// failed, kept as the thread's last error once everything else is released
// (declared first, it is destroyed last): the result code only says that it
// failed, the installer may say why.
class InstallFault {
 public:
  InstallFault() = default;
  InstallFault(const InstallFault&) = delete;
  InstallFault& operator=(const InstallFault&) = delete;
  ~InstallFault() {
    if (error_) SetLastError(error_);
  }
  LONG Fail(LONG code) {
    error_ = GetLastError();
    return code;
  }

 private:
  DWORD error_ = 0;
};

// The key names of an INI file's section (the profile function's key list);
// with a null section, the names of its sections.
std::vector<std::u16string> ReadIniKeyNames(LPCWSTR section, LPCWSTR path);
// Whether the INI file has the section (its name in any letter case). A file
// without it (a misspelled name, no INI file at all) has nothing to give:
// false, with a debugger note naming the section and the ones the file has,
// and the last error ERROR_NOT_FOUND.
bool IniSectionPresent(LPCWSTR section, LPCWSTR path);
