#include "device/acquire/acquire.h"

#include <string.h>
#include <strings.h>

#include <memory>
#include <string>
#include <vector>

#include "exports/bind_export.h"
#include "model/device_description.h"
#include "outside/vlmdrvxd.h"
#include "records/devoption.h"
#include "spool/port_address.h"
#include "spool/spool.h"

namespace {

// An open printer for one call.
class Printer {
 public:
  explicit Printer(LPCWSTR name) {
    if (!name) return;
    std::u16string n = name;
    if (!OpenPrinterW(n.data(), &handle_, nullptr)) handle_ = nullptr;
  }
  ~Printer() {
    if (handle_) ClosePrinter(handle_);
  }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// The nine entry points an acquisition needs, looked up at each call.
struct AcquireEntries {
  PFN_DDProc_GetPrinterIPAddress getAddress;
  PFN_DDProc_GetPrinterStatus_USB usbStatus;
  PFN_DDProc_DeletePrinterStatus_USB usbDelete;
  PFN_DDProc_IsSupportModel_USB usbSupported;
  PFN_DDProc_IsEnableBdcLib bdcUsable;
  PFN_DDProc_OptionRequest_USB usbOptions;
  PFN_DDProc_InputTrayStatus_USB usbTrays;
  PFN_DDProc_GetPrinterInfo_MIB mib;
  PFN_DDProc_GetPrinterInfo_MIB2 mib2;
  PFN_MIB_IsAccessOK accessOk;

  bool Bind(HMODULE m) {
    getAddress = BindExport<PFN_DDProc_GetPrinterIPAddress>(m, "DDProc_GetPrinterIPAddress");
    usbStatus = BindExport<PFN_DDProc_GetPrinterStatus_USB>(m, "DDProc_GetPrinterStatus_USB");
    usbDelete = BindExport<PFN_DDProc_DeletePrinterStatus_USB>(m, "DDProc_DeletePrinterStatus_USB");
    usbSupported = BindExport<PFN_DDProc_IsSupportModel_USB>(m, "DDProc_IsSupportModel_USB");
    bdcUsable = BindExport<PFN_DDProc_IsEnableBdcLib>(m, "DDProc_IsEnableBdcLib");
    usbOptions = BindExport<PFN_DDProc_OptionRequest_USB>(m, "DDProc_OptionRequest_USB");
    usbTrays = BindExport<PFN_DDProc_InputTrayStatus_USB>(m, "DDProc_InputTrayStatus_USB");
    mib = BindExport<PFN_DDProc_GetPrinterInfo_MIB>(m, "DDProc_GetPrinterInfo_MIB");
    mib2 = BindExport<PFN_DDProc_GetPrinterInfo_MIB2>(m, "DDProc_GetPrinterInfo_MIB2");
    accessOk = BindExport<PFN_MIB_IsAccessOK>(m, "MIB_IsAccessOK");
    return getAddress && usbStatus && usbDelete && usbSupported && bdcUsable && usbOptions && usbTrays && mib &&
           mib2 && accessOk;
  }
};

void CopyKeyword(char (&field)[32], LPCSTR text) {
  memset(field, 0, sizeof field);
  if (text) memcpy(field, text, strnlen(text, sizeof field - 1));
}

// The index of the list row whose keyword equals `answer` ignoring case, or -1.
int FindKeyword(const OptionRecord* list, const char* answer, size_t answerSize) {
  std::string a(answer, strnlen(answer, answerSize));
  if (a.empty() || !list) return -1;
  int i = 0;
  for (const OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRow(row), ++i)
    if (strcasecmp(row->keyword, a.c_str()) == 0) return i;
  return -1;
}

// Whether an answer field holds a text the driver can read: printable ASCII
// ended by a NUL inside the field, nothing after it (the request was handed
// over zeroed). A field full to its end, a control, a byte beyond ASCII or
// bytes past the terminator mean the device's text was cut or carried
// something else, and reading it would take it for another answer or none.
template <size_t N>
bool ReadableAnswer(const char (&field)[N]) {
  const size_t length = strnlen(field, N);
  if (length == N) return false;
  for (size_t i = 0; i < N; ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    if (i < length ? c < 0x20 || c > 0x7E : c != 0) return false;
  }
  return true;
}

// The id of the media-list row whose keyword equals the answer, or none.
bool FindMediaTypeId(const OptionRecord* list, const char* answer, LONG* id) {
  int index = FindKeyword(list, answer, 32);
  if (index < 0) return false;
  *id = OptionRowAt(list, index)->id;
  return true;
}

}  // namespace

BOOL ReadableOptionAnswers(const ModelLibOptionEntry* options, DWORD count) {
  for (DWORD i = 0; options && i < count; ++i)
    if (!ReadableAnswer(options[i].answer)) return FALSE;
  return TRUE;
}

BOOL ReadableTrayAnswers(const ModelLibTrayRecord* trays, DWORD count) {
  for (DWORD i = 0; trays && i < count; ++i)
    for (const auto& answer : trays[i].answers)
      if (!ReadableAnswer(answer)) return FALSE;
  return TRUE;
}

BOOL GetPrinterQueueState(HANDLE printer, DWORD* status, DWORD* attributes, BOOL* hasJobs) {
  if (!printer) return FALSE;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return FALSE;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 2, info.data(), needed, &needed)) return FALSE;
  auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  if (status) *status = p2->Status;
  if (attributes) *attributes = p2->Attributes;
  if (hasJobs) *hasJobs = p2->cJobs > 0;
  return TRUE;
}

BOOL IsUsbPrintPort(LPCWSTR portName) {
  if (!portName || !*portName) return FALSE;
  // The USB printer devices: instances under the USBPRINT enumerator, each
  // naming its port in "Device Parameters".
  const std::u16string root = u"SYSTEM\\CurrentControlSet\\Enum\\USBPRINT";
  for (const std::u16string& device : UdcMachineSubKeys(root))
    for (const std::u16string& instance : UdcMachineSubKeys(root + u"\\" + device)) {
      HKEY key = nullptr;
      std::u16string path = root + u"\\" + device + u"\\" + instance + u"\\Device Parameters";
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
      WCHAR value[MAX_PATH] = {};
      DWORD type = 0, size = sizeof value - sizeof(WCHAR);
      bool match = RegQueryValueExW(key, u"PortName", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) ==
                       ERROR_SUCCESS &&
                   type == REG_SZ && lstrcmpiW(value, portName) == 0;
      RegCloseKey(key);
      if (match) return TRUE;
    }
  return FALSE;
}

BOOL IsPrinterOnUsbPort(HANDLE printer) {
  WCHAR port[MAX_PATH] = {};
  return UdcGetPrinterInfo(printer, nullptr, port, sizeof port, kInfoPortName) && IsUsbPrintPort(port);
}

LONG CheckDeviceQueryable(BOOL allowUsb, HMODULE modelLibrary, LPCWSTR printerName, const DevOption* devOption,
                          BOOL* onUsb, LPSTR address, DWORD size) {
  if (!modelLibrary || !printerName || !devOption) return 1;
  auto getAddress = BindExport<PFN_DDProc_GetPrinterIPAddress>(modelLibrary, "DDProc_GetPrinterIPAddress");
  if (!getAddress) return 2;
  Printer printer(printerName);
  if (!printer.get()) return 3;
  char found[64] = {};
  DWORD detail = 0;
  if (getAddress(printerName, devOption, found, sizeof found, &detail) && found[0]) {
    found[sizeof found - 1] = 0;
    if (address && size) {
      size_t n = strnlen(found, size - 1);
      memcpy(address, found, n);
      address[n] = 0;
    }
    if (onUsb) *onUsb = FALSE;
    return 0;
  }
  OSVERSIONINFOW os = {};
  os.dwOSVersionInfoSize = sizeof os;
  if (!allowUsb || !GetVersionExW(&os) || os.dwMajorVersion < 6 || !IsPrinterOnUsbPort(printer.get())) return 4;
  DWORD status = 0, attributes = 0;
  BOOL hasJobs = FALSE;
  if (GetPrinterQueueState(printer.get(), &status, &attributes, &hasJobs)) {
    if (!(attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI)) return 5;
    if ((attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) || (status & PRINTER_STATUS_OFFLINE)) return 6;
    if (status & PRINTER_STATUS_PAUSED) return 7;
    if (hasJobs) return 8;
  }
  if (address && size) address[0] = 0;
  if (onUsb) *onUsb = TRUE;
  return 0;
}

void BuildDeviceRequest(const DeviceOptionTable* optionTable, const DeviceDescription* desc, DevOption* devOption,
                        std::vector<ModelLibOptionEntry>* options, std::vector<ModelLibTrayRecord>* trays) {
  options->clear();
  trays->clear();
  int count = optionTable ? CountDeviceOptions(optionTable) : 0;
  options->resize(size_t(count));
  for (int i = 0; i < count; ++i) CopyKeyword((*options)[size_t(i)].keyword, optionTable[i].keyword);
  if (!desc) return;
  int row = 0;
  const TrayTableRow* table = GetTrayTable();
  for (const OptionRecord* source = desc->InTrayList; source && source->keyword[0]; source = NextOptionRow(source)) {
    if (table && table[0].key[0] && strcasecmp(source->keyword, table[0].key) == 0) continue;  // the automatic tray
    ModelLibTrayRecord record{};
    CopyKeyword(record.keyword, source->keyword);
    trays->push_back(record);
    if (row < DEVOPTION_TRAY_COUNT) {
      CopyKeyword(devOption->InTrayInfo[row].keyword, source->keyword);
      devOption->InTrayInfo[row].trayId = source->id;
      ++row;
    }
  }
}

LONG AcquireDeviceOptions(DWORD request, DWORD secondWord, BOOL onUsb, LPCSTR address, HMODULE modelLibrary,
                          LPCWSTR printerName, BOOL wantOptions, BOOL wantTrays, const DeviceDescription* desc,
                          const DeviceOptionTable* optionTable, const MediaTypeLists* mediaLists,
                          DevOption* devOption, BOOL* optionsChanged, BOOL* traysChanged, QueryClock* clock) {
  if (optionsChanged) *optionsChanged = FALSE;
  if (traysChanged) *traysChanged = FALSE;
  if (!modelLibrary || !printerName || !devOption || (wantOptions && !optionTable) ||
      (wantTrays && (!mediaLists || !desc)) || (!onUsb && (!address || !*address)))
    return 1;
  AcquireEntries e{};
  if (!e.Bind(modelLibrary)) return 2;
  Printer printer(printerName);
  if (!printer.get()) return 3;
  DevOption copy = *devOption;
  // A network request is made only within the query's bound; an unanswered
  // one ends the query's requests.
  const auto answered = [clock](bool ok) {
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (clock && (error == ERROR_TIMEOUT || error == ERROR_CONNECTION_REFUSED)) clock->silent = true;
    SetLastError(error);
    return ok;
  };
  const auto outOfTime = [clock] {
    if (!clock || !clock->Expired()) return false;
    SetLastError(ERROR_TIMEOUT);
    return true;
  };
  if (!onUsb && (outOfTime() || !answered(e.accessOk(address)))) return 11;

  std::vector<ModelLibOptionEntry> options;
  std::vector<ModelLibTrayRecord> trays;
  BuildDeviceRequest(wantOptions ? optionTable : nullptr, wantTrays ? desc : nullptr, &copy, &options, &trays);

  ModelLibOptionEntry* optionData = options.empty() ? nullptr : options.data();
  ModelLibTrayRecord* trayData = trays.empty() ? nullptr : trays.data();
  if (onUsb) {
    HANDLE status = e.usbStatus(printer.get());
    if (!status) return 11;
    LONG code = 0;
    if (!e.usbSupported(printer.get(), status)) code = 9;
    else if (optionData && !e.usbOptions(printer.get(), status, DWORD(options.size()), optionData)) code = 13;
    else if (trayData && !e.usbTrays(printer.get(), status, DWORD(trays.size()), trayData)) code = 14;
    e.usbDelete(status);
    if (code) return code;
  } else {
    if (!e.bdcUsable()) return 10;
    DWORD found = 0;
    if (outOfTime() || !answered(e.mib2(request, secondWord, address, &found, DWORD(options.size()), optionData,
                                        DWORD(trays.size()), trayData)))
      return 11;
    if (!found) return 9;
  }
  // An answer the driver cannot read fails the request that brought it: the
  // DevOption keeps what it had rather than a reading of unreadable texts.
  const LONG unreadable = !ReadableOptionAnswers(optionData, DWORD(options.size())) ? (onUsb ? 13 : 11)
                          : !ReadableTrayAnswers(trayData, DWORD(trays.size()))       ? (onUsb ? 14 : 11)
                                                                                      : 0;
  if (unreadable) {
    SetLastError(ERROR_INVALID_DATA);
    return unreadable;
  }

  BOOL optionsMoved = FALSE, traysMoved = FALSE;
  for (size_t i = 0; i < options.size(); ++i) {
    const DeviceOptionRow& row = optionTable[i];
    if (row.index < 0 || row.index >= DEVOPTION_MAX_OPTIONS) continue;
    int index = FindKeyword(row.values, options[i].answer, sizeof options[i].answer);
    if (index < 0 || copy.OptionIndex[row.index] == DWORD(index)) continue;
    copy.OptionIndex[row.index] = DWORD(index);
    optionsMoved = TRUE;
  }
  const OptionRecord* lists[6] = {mediaLists ? mediaLists->sizes : nullptr,   mediaLists ? mediaLists->orientations : nullptr,
                                  mediaLists ? mediaLists->types : nullptr,   mediaLists ? mediaLists->weights : nullptr,
                                  mediaLists ? mediaLists->colours : nullptr, mediaLists ? mediaLists->prePunched : nullptr};
  for (size_t t = 0; t < trays.size() && t < DEVOPTION_TRAY_COUNT; ++t) {
    DevOptionTray& tray = copy.InTrayInfo[t];
    SHORT* fields[5] = {&tray.paperId, reinterpret_cast<SHORT*>(&tray.trayFlag), &tray.mediaType, &tray.mediaWeight,
                        &tray.mediaColor};
    for (int k = 0; k < 6; ++k) {
      LONG id = 0;
      if (!FindMediaTypeId(lists[k], trays[t].answers[k], &id)) continue;
      if (k < 5) *fields[k] = SHORT(id);
      else tray.prePunched = BYTE(id);
      traysMoved = TRUE;
    }
  }
  if (optionsChanged) *optionsChanged = optionsMoved;
  if (traysChanged) *traysChanged = traysMoved;
  *devOption = copy;
  return 0;
}
