// vlmacquire [options] ADDRESS (kCommandLine)
//
// Points the printer's port at the device at ADDRESS ("host:port"; a
// Standard TCP/IP port "IP_<address>" is added when missing, and the printer
// with the driver's install record when missing; a printer that exists only
// moves to that port, keeping its settings), with --certificate names
// FILE in the printer's record as the certificate the device presents on its
// secure sessions (printer data "DeviceCertificate"), then runs the printer
// event of the printer-interface library through VLMDRVXU.DLL
// (Bidi_PrnterEvent_Initialize with automatic acquisition on), stores the
// installed options and trays the device reported in the printer's block and
// prints them. With --initialize it runs
// instead the initialisation event the spooler hands VLMDRVXC.DLL when a
// printer is added (DrvPrinterEvent, PRINTER_EVENT_INITIALIZE), for the user
// who runs it, and prints what the printer-wide block holds afterwards.
// The printer's set-up (its port, the printer, the certificate named) is one
// store transaction, and what the device reported another, made once the
// device has answered: the device is never asked while the store is held,
// and a write that fails leaves the printer as that step found it.
// Exit status: 0 done, 1 the device could not be asked or its answers were
// refused (the result code and why, on standard error) or the store failed
// (its cause), 2 bad input.
#include <sys/stat.h>
#include <vlmplat/windows.h>

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "datafile/datafile.h"
#include "exports/vlmdrvxu.h"
#include "host_common.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/option_lists.h"
#include "outside/vlmdrvxo.h"
#include "records/devoption.h"
#include "records/devdmode.h"
#include "records/oemdev.h"
#include "spool/driver_package.h"
#include "spool/port_address.h"
#include "spool/private_devmode.h"
#include "options.h"
#include "printer_options.h"
#include "store/store.h"

namespace {

const toolio::CommandLine kCommandLine{
    "vlmacquire",
    {"[options] ADDRESS"},
    "Points the printer's port at the device at ADDRESS (HOST:PORT) and runs the\n"
    "printer event that asks the device for its installed options and trays,\n"
    "then prints what the printer stores of them.\n",
    {
        toolio::SysrootOption(),
        toolio::DriverOption(),
        toolio::PrinterOption(),
        {0, "certificate", "FILE",
         "the certificate the device presents on its secure sessions, named in the printer's record",
         toolio::Dash::Refused},
        {0, "initialize", nullptr,
         "run the event the spooler runs when a printer is added, for the user who runs the tool"},
    },
    "Exit status: 0 done; 1 the device could not be asked, its answers were\n"
    "refused or what it reported could not be stored (the result code and why,\n"
    "or the store's cause, on standard error); 2 bad input.\n",
};

int Usage(const std::string& mistake = {}) { return toolio::Usage(kCommandLine, mistake); }

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string U8(const char16_t* s) {
  std::string out;
  for (; s && *s; ++s) out.push_back(*s < 0x80 ? char(*s) : '?');
  return out;
}

const char* Describe(LONG code) {
  switch (code) {
    case 0: return "done";
    case 1: return "no model library, printer or settings";
    case 2: return "the model library cannot give addresses";
    case 3: return "the printer cannot be opened";
    case 4: return "no network address for the printer";
    case 9: return "the device gave no answer about its options";
    case 10: return "the model library cannot ask devices on the network";
    case 11: return "the device's options could not be acquired";
    case 15: return "no device-API session came about";
    default: return "the device cannot be asked";
  }
}

// Whether `address` is HOST:PORT as the port monitor takes it: a host name,
// an IPv4 address or a bracketed IPv6 address, then a port from 1 to 65535;
// else false with what is wrong in `why`.
bool CheckAddress(const std::string& address, std::string* why) {
  if (address.size() > 63) return *why = "it is longer than 63 characters", false;
  std::string host, port;
  const size_t colon = address.rfind(':');
  if (!address.empty() && address[0] == '[') {
    const size_t close = address.find(']');
    if (close == std::string::npos) return *why = "its IPv6 address has no closing bracket", false;
    if (close + 1 == address.size()) return *why = "it names no port", false;
    if (address[close + 1] != ':') return *why = "a port follows the bracket after a colon", false;
    host = address.substr(1, close - 1);
    port = address.substr(close + 2);
    for (char c : host)
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
        return *why = "its IPv6 address holds \"" + std::string(1, c) + "\"", false;
  } else {
    if (colon == std::string::npos) return *why = "it names no port", false;
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    if (host.find(':') != std::string::npos) return *why = "an IPv6 address goes in brackets: [ADDRESS]:PORT", false;
    for (char c : host)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
        return *why = "its host holds \"" + std::string(1, c) + "\"", false;
  }
  if (host.empty()) return *why = "it names no host", false;
  bool digits = !port.empty() && port.size() <= 5;
  for (char c : port) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (!digits || std::stol(port) < 1 || std::stol(port) > 65535)
    return *why = "its port \"" + port + "\" is not a number from 1 to 65535", false;
  return true;
}

// Why the model library's network query failed, from its last error.
const char* Reason(DWORD error) {
  switch (error) {
    case ERROR_CONNECTION_REFUSED: return "the device refused the connection";
    case ERROR_TIMEOUT: return "the device did not answer in time";
    case ERROR_MESSAGE_EXCEEDS_MAX_SIZE: return "its answer was refused: larger than the limit of 4194304 bytes";
    case ERROR_INVALID_DATA: return "its answer was not one the driver reads";
    case ERROR_UNEXP_NET_ERR: return "the exchange with the device failed";
    case ERROR_WINHTTP_SECURE_INVALID_CA:
      return "the device showed another certificate than the one the printer names, so nothing it reported was "
             "taken; if the device's certificate was replaced, accept the new one by naming it: --certificate FILE";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "the device offers no secure session, but the printer names a certificate for it, so nothing it "
             "reported was taken";
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
      return "the certificate file the printer names holds no certificate; name the device's: --certificate FILE";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return "no secure session with the device came about";
    default: return nullptr;
  }
}

// The installed options and trays of `devOption` by name, from the model the
// driver reads, and whether it holds the device's encryption key.
void PrintOptions(const std::u16string& driver, const DevOption& devOption) {
  DataFile* file = DataFile_OpenW((driver + u"/VLMDRVXD.VPD").c_str());
  DeviceDescription* desc = file ? CreateDeviceDescription(file, ModelReader::PrinterInterface) : nullptr;
  DevOption scratch{};
  DeviceOptionTable* table = desc ? LoadDeviceOptionTable(file, desc, &scratch) : nullptr;
  for (int i = 0; table && table[i].keyword[0]; ++i) {
    // An option of which the model keeps no value (one that only another
    // kind of model has), or a stored value the model does not list, is
    // said so, not shown as a value.
    LPCSTR value = SelectedDeviceOption(&table[i], &devOption);
    const bool listed = OptionRowAt(table[i].values, 0) != nullptr;
    if (value)
      std::printf("option %s = %s\n", table[i].keyword, value);
    else if (!listed)
      std::printf("option %s: none (the model offers no value for it)\n", table[i].keyword);
    else
      std::printf("option %s: value %d stored, which the model does not list\n", table[i].keyword,
                  int(devOption.OptionIndex[table[i].index]));
  }
  for (const DevOptionTray& tray : devOption.InTrayInfo)
    if (tray.keyword[0])
      std::printf("tray %.31s id %ld size %d orientation %u type %d\n", tray.keyword, long(tray.trayId),
                  tray.paperId, unsigned(tray.trayFlag), tray.mediaType);
  std::printf("encryption key %s\n", devOption.EncryptionKeyLen == 0 ? "none stored"
                                     : devOption.EncryptionKey    ? "user-defined, stored"
                                                                   : "stored");
  FreeDeviceOptionTable(table);
  DestroyDeviceDescription(desc);
  if (file) DataFile_Close(file);
}

// An open printer, closed on every path.
struct Printer {
  HANDLE handle;
  ~Printer() { ClosePrinter(handle); }
};

// A step that failed with the last error: one line saying which and why
// (the cause of a store fault as every store names it), and 1. A store
// transaction left open then stores nothing.
int StoreFailure(const std::string& what) {
  const StoreError failure = StoreError::FromLastError();
  char detail[512] = {};
  failure.PassOn();
  std::string why;
  if (VlmGetLastErrorDetail(detail, sizeof detail) > 0) {
    const std::u16string text = failure.Text();
    char utf8[2048] = {};
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8, sizeof utf8 - 1, nullptr, nullptr);
    why = utf8;
    for (char& c : why)
      if (c == '\n') c = ' ';
  }
  std::fprintf(stderr, "vlmacquire: %s%s%s\n", what.c_str(), why.empty() ? "" : ": ", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  toolio::Arguments args;
  toolio::PrinterChoice choice;
  if (const int status = toolio::ParsePrinterCommandLine(kCommandLine, argc, argv, &args, &choice); status >= 0)
    return status;
  std::string driver = choice.driver, address, certificate;
  const std::string printer = choice.printer, sysroot = choice.sysroot;
  const bool initialize = args.Has("initialize");
  if (const std::string* v = args.Last("certificate")) certificate = *v;
  if (args.operands.size() > 1) return Usage("only one address");
  if (args.operands.empty()) return Usage("no address");
  address = args.operands[0];
  std::string why;
  if (!CheckAddress(address, &why)) return Usage("the address \"" + address + "\" is not HOST:PORT: " + why);
  // The printer added here keeps the folder its driver is installed from.
  if (!host::CheckDriverFolder(&driver)) return 2;
  if (!certificate.empty()) {
    // Named by where it lies, so that later processes find it from anywhere.
    struct stat st;
    char* full = stat(certificate.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? realpath(certificate.c_str(), nullptr)
                                                                            : nullptr;
    if (!full || std::strlen(full) >= MAX_PATH) {
      std::fprintf(stderr, "vlmacquire: %s: not a regular file\n", certificate.c_str());
      std::free(full);
      return 2;
    }
    certificate = full;
    std::free(full);
  }
  if (!sysroot.empty() && !VlmSetSystemRoot(sysroot.c_str())) {
    std::fprintf(stderr, "vlmacquire: %s: cannot be used as the system root\n", sysroot.c_str());
    return 2;
  }
  // The address is ASCII (checked above); the names are UTF-8 as every tool takes them.
  std::u16string port = U16("IP_" + address), address16 = U16(address), printer16 = host::Wide(printer),
                 driver16 = host::Wide(driver);
  // The printer is set up first, as one store transaction: the port, the
  // printer, its move to the port and the certificate named are stored
  // together or not at all. The device is asked only once it is committed,
  // with nothing of the store held: other processes' writes to the root never
  // wait for the device.
  auto setUp = std::make_unique<StoreTransaction>();
  if (!setUp->open()) return StoreFailure("the printer cannot be set up");
  VlmPortSetup portSetup{port.c_str(), u"Standard TCP/IP Port", address16.c_str(), nullptr};
  if (!VlmAddPort(&portSetup) && GetLastError() != ERROR_ALREADY_EXISTS)
    return StoreFailure("the port IP_" + address + " cannot be added");
  // A printer added as the printers folder adds one gets the spooler's
  // initialisation event (--initialize sends it below in any case). It is
  // added on no port and moved to the device's below: its initialisation then
  // asks no device while the set-up holds the store, and the device is asked
  // once, after the certificate it must show is named.
  auto AddPrinter = initialize ? AddPrinterWithDriverPackage : AddPrinterAsInstalled;
  HANDLE handle = nullptr;
  PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(printer16.data(), &handle, &admin)) {
    VlmPrinterSetup setup{printer16.c_str(), u"QX380-2 Series", u"", PRINTER_ATTRIBUTE_LOCAL};
    if (!AddPrinter(setup, driver16.c_str()) || !OpenPrinterW(printer16.data(), &handle, &admin))
      return StoreFailure("the printer \"" + printer + "\" cannot be added");
  }
  Printer opened{handle};
  {
    // Point the printer at the device's port: only the port changes; its
    // settings, data and users' settings stay as they are.
    DWORD needed = 0;
    GetPrinterW(handle, 2, nullptr, 0, &needed);
    std::unique_ptr<BYTE[]> info(new BYTE[needed ? needed : 1]);
    if (!needed || !GetPrinterW(handle, 2, info.get(), needed, &needed))
      return StoreFailure("the printer \"" + printer + "\" cannot be read");
    auto* p2 = reinterpret_cast<PRINTER_INFO_2W*>(info.get());
    if (U8(p2->pPortName) != "IP_" + address) {
      p2->pPortName = port.data();
      p2->pDevMode = nullptr;  // the printer's default settings stay
      if (!SetPrinterW(handle, 2, info.get(), 0))
        return StoreFailure("the printer \"" + printer + "\" cannot be moved to the device's port");
    }
    // The device's address the printer keeps follows the port, as its
    // initialisation stores it (it ran before the printer was on the port);
    // a write that fails fails the set-up's commit.
    StoreDeviceAddress(handle);
  }

  if (!certificate.empty()) {
    WCHAR path[MAX_PATH] = {};
    const int units = MultiByteToWideChar(CP_UTF8, 0, certificate.c_str(), -1, path, MAX_PATH);
    WCHAR name[] = QAPI_DEVICE_CERTIFICATE_VALUE;
    DWORD rc = units <= 0 ? DWORD(ERROR_NO_UNICODE_TRANSLATION)
                          : SetPrinterDataW(handle, name, REG_SZ, reinterpret_cast<LPBYTE>(path),
                                            DWORD(units * sizeof(WCHAR)));
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return StoreFailure("the certificate cannot be named in the printer's record");
    }
  }
  if (!setUp->Commit().PassOn()) return StoreFailure("the printer cannot be set up");
  setUp.reset();
  // From here a failure leaves the printer set up on the device's port with
  // the options it had, as a device that could not be asked does.
  const std::string setUpBut = "the printer is set up on the device's port, but ";

  if (initialize) {
    // The event asks the device and then stores what it sets up in one store
    // transaction of its own. It tells nothing of the device's answers; the
    // printer-wide block it stores does, and the driver's notes say why it
    // took none.
    const DWORD notesFrom = VlmDebugOutputCount();
    const bool sent = SendPrinterInitializeEvent(printer16.c_str(), driver16.c_str());
    const DWORD error = GetLastError();
    for (DWORD i = notesFrom; i < VlmDebugOutputCount(); ++i) {
      WCHAR note[1024] = {};
      VlmGetDebugOutput(i, note, 1024);
      std::string text = U8(note);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (!text.empty()) std::fprintf(stderr, "vlmacquire: driver note: %s\n", text.c_str());
    }
    SetLastError(error);
    if (!sent && VlmGetLastErrorDetail(nullptr, 0) > 0)
      return StoreFailure(setUpBut + "its initialisation cannot be stored");
    if (!sent) {
      std::fprintf(stderr, "vlmacquire: %s/VLMDRVXC.DLL did not initialise the printer\n", driver.c_str());
      return 1;
    }
    auto block = std::make_unique<DevDMode>();
    if (!ReadChunkedPrinterData(handle, u"Private DevMode", 1, block.get(), sizeof(DevDMode)))
      return StoreFailure(setUpBut + "its initialisation cannot be read back");
    std::printf("initialised: the printer-wide block\n");
    PrintOptions(driver16, block->devOption);
    return 0;
  }

  HMODULE ui = LoadLibraryW((driver16 + u"/VLMDRVXU.DLL").c_str());
  auto reset = ui ? BindExport(ui, vlmdrvxu::kPrc_ResetDevDMode) : nullptr;
  auto create = ui ? BindExport(ui, vlmdrvxu::kQAPICom_Create) : nullptr;
  auto drop = ui ? BindExport(ui, vlmdrvxu::kQAPICom_Delete) : nullptr;
  auto event = ui ? BindExport(ui, vlmdrvxu::kBidi_PrnterEvent_Initialize) : nullptr;
  if (!reset || !create || !drop || !event) {
    std::fprintf(stderr, "vlmacquire: %s/VLMDRVXU.DLL cannot be used\n", driver.c_str());
    return 1;
  }
  // The query starts from the printer's own block (its switches, its
  // acquisition setting, what it knew of the device) and stores what the
  // device reported back into it, as the printer sheet does: every user's
  // sheet and job then follow it.
  auto block = std::make_unique<DevDMode>();
  if (!ReadChunkedPrinterData(handle, u"Private DevMode", 1, block.get(), sizeof(DevDMode)))
    reset(block.get(), nullptr, printer16.data());
  const DevDMode asked = *block;
  DevOption& devOption = block->devOption;
  const SHORT acquisition = devOption.AutoAcquisition;
  devOption.AutoAcquisition = 1;
  auto oemdev = std::make_unique<OEMDEV>();
  OemDevLoadBuiltInDefaults(*oemdev);
  QapiComRecord* record = create();
  SetLastError(ERROR_SUCCESS);
  LONG code = event(handle, printer16.c_str(), record, oemdev.get(), &devOption);
  const char* reason = code >= 9 && code <= 15 ? Reason(GetLastError()) : nullptr;
  // A device with secure sessions whose certificate no printer names.
  if (code == 15 && !reason)
    reason = "a device with secure sessions needs its certificate named in the printer's record: --certificate FILE";
  drop(record);
  devOption.AutoAcquisition = acquisition;
  if (code != 0) {
    // The device could not be asked: the printer stays set up on its port,
    // with the options it had.
    std::fprintf(stderr, "vlmacquire: result %ld: %s%s%s\n", long(code), Describe(code), reason ? ": " : "",
                 reason ? reason : "");
    return 1;
  }
  // What the device reported is stored once it has answered, whole or not
  // at all, into the block as it is stored then.
  StoreTransaction answers;
  if (!answers.open() || !StoreDeviceAnswersInPrinterBlock(handle, asked, devOption) || !answers.Commit().PassOn())
    return StoreFailure(setUpBut + "what the device reported cannot be stored for it");
  std::printf("result 0: %s\n", Describe(0));
  PrintOptions(driver16, devOption);
  return 0;
}
