// SetPrinterW level 7: publishing a printer in the directory, and what the
// spooler publishes of its driver. The spooler keeps the driver's published
// properties in the printer's key "DsDriver", asked of the driver's
// configuration library each time the printer is published or updated, so a
// driver whose capabilities changed (installed options) asks for an update.
#include "spooler/printer_devmode.h"

#include <vlmplat/base.h>
#include <vlmplat/registry.h>

#include <string>
#include <vector>

namespace vlmplat {
namespace {

using DrvDeviceCapabilitiesFn = DWORD (*)(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);

constexpr DWORD kPaperNameUnits = 64;  // DC_PAPERNAMES slots

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The driver's answers for one printer, from its configuration library.
class DriverCapabilities {
 public:
  DriverCapabilities(HANDLE printer, const std::u16string& name) : printer_(printer), name_(name) {
    config_ = LoadPrinterConfigLibrary(printer);
    if (config_)
      ask_ = reinterpret_cast<DrvDeviceCapabilitiesFn>(
          reinterpret_cast<void*>(GetProcAddress(config_, "DrvDeviceCapabilities")));
  }
  ~DriverCapabilities() {
    if (config_) FreeLibrary(config_);
  }
  DriverCapabilities(const DriverCapabilities&) = delete;
  DriverCapabilities& operator=(const DriverCapabilities&) = delete;

  bool Usable() const { return ask_ != nullptr; }
  // The answer (a count with an output), -1 when the driver has none.
  LONG Ask(WORD index, void* output = nullptr) {
    return ask_ ? static_cast<LONG>(ask_(printer_, name_.data(), index, output, nullptr)) : -1;
  }
  // The answer's records after asking for their count; none when the count
  // is unreasonable.
  template <typename T>
  std::vector<T> AskList(WORD index, size_t perEntry) {
    const LONG count = Ask(index);
    if (count <= 0 || count > 4096) return {};
    std::vector<T> out(size_t(count) * perEntry);
    return Ask(index, out.data()) == count ? out : std::vector<T>();
  }

 private:
  HANDLE printer_;
  std::u16string name_;
  HMODULE config_ = nullptr;
  DrvDeviceCapabilitiesFn ask_ = nullptr;
};

// A REG_MULTI_SZ of the texts: each with its terminator, one more at the end.
std::u16string MultiText(const std::vector<std::u16string>& texts) {
  std::u16string out;
  for (const std::u16string& t : texts) out += t + u'\0';
  return out + u'\0';
}

// The values of "DsDriver" the driver answers; a value it does not answer
// is removed.
void RefreshDriverProperties(HANDLE printer, const std::u16string& name) {
  DriverCapabilities driver(printer, name);
  if (!driver.Usable()) return;
  HKEY key = nullptr;
  const std::u16string path = LocalPrinterKeyPath(name) + u"\\DsDriver";
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  auto put = [&](const char16_t* value, DWORD type, const void* data, size_t bytes, bool answered) {
    if (answered)
      RegSetValueExW(key, value, 0, type, static_cast<const BYTE*>(data), DWORD(bytes));
    else
      RegDeleteValueW(key, value);
  };
  auto flag = [&](const char16_t* value, WORD index) {
    const LONG answer = driver.Ask(index);
    const BYTE on = answer == 1 ? 1 : 0;
    put(value, REG_BINARY, &on, 1, answer >= 0);
  };
  auto number = [&](const char16_t* value, LONG answer) {
    const DWORD n = DWORD(answer);
    put(value, REG_DWORD, &n, sizeof n, answer >= 0);
  };
  auto texts = [&](const char16_t* value, const std::vector<std::u16string>& list) {
    const std::u16string multi = MultiText(list);
    put(value, REG_MULTI_SZ, multi.data(), multi.size() * sizeof(char16_t), !list.empty());
  };

  flag(u"printCollate", DC_COLLATE);
  flag(u"printColor", DC_COLORDEVICE);
  flag(u"printDuplexSupported", DC_DUPLEX);
  flag(u"printStaplingSupported", DC_STAPLE);
  number(u"printMaxCopies", driver.Ask(DC_COPIES));
  number(u"printPagesPerMinute", driver.Ask(DC_PRINTRATEPPM));
  number(u"printRate", driver.Ask(DC_PRINTRATE));
  static const char16_t* const kRateUnits[] = {u"PagesPerMinute", u"CharactersPerSecond", u"LinesPerMinute",
                                               u"InchesPerMinute"};
  const LONG unit = driver.Ask(DC_PRINTRATEUNIT);
  const std::u16string unitText = unit >= 1 && unit <= 4 ? kRateUnits[unit - 1] : u"";
  put(u"printRateUnit", REG_SZ, unitText.c_str(), (unitText.size() + 1) * sizeof(char16_t), !unitText.empty());

  LONG best = -1;
  for (LONG r : driver.AskList<LONG>(DC_ENUMRESOLUTIONS, 2)) best = r > best ? r : best;
  number(u"printMaxResolutionSupported", best);

  std::vector<std::u16string> papers;
  const std::vector<char16_t> names = driver.AskList<char16_t>(DC_PAPERNAMES, kPaperNameUnits);
  for (size_t at = 0; at < names.size(); at += kPaperNameUnits) {
    std::u16string paper(names.data() + at, kPaperNameUnits);
    paper.resize(paper.find(u'\0') == std::u16string::npos ? kPaperNameUnits : paper.find(u'\0'));
    if (!paper.empty()) papers.push_back(paper);
  }
  texts(u"printMediaSupported", papers);

  const LONG turn = driver.Ask(DC_ORIENTATION);
  texts(u"printOrientationsSupported",
        turn < 0 ? std::vector<std::u16string>{}
                 : turn == 0 ? std::vector<std::u16string>{u"PORTRAIT"}
                             : std::vector<std::u16string>{u"PORTRAIT", u"LANDSCAPE"});
  RegCloseKey(key);
}

}  // namespace

BOOL SetPrinterPublishing(HANDLE printer, const PRINTER_INFO_7W* info) {
  const DWORD action = info->dwAction;
  if (action != DSPRINT_PUBLISH && action != DSPRINT_UPDATE && action != DSPRINT_UNPUBLISH &&
      action != DSPRINT_REPUBLISH)
    return Fail(ERROR_INVALID_PARAMETER);
  PrinterRow row;
  {
    DbSession s;
    ACCESS_MASK access = 0;
    if (DWORD rc = ResolvePrinter(s, printer, &row, &access)) return Fail(rc);
    if (!(access & PRINTER_ACCESS_ADMINISTER)) return Fail(ERROR_ACCESS_DENIED);
  }
  // The driver is asked with no database session held: it reads the
  // printer's data and settings itself.
  if (action != DSPRINT_UNPUBLISH) RefreshDriverProperties(printer, row.name);
  if (action == DSPRINT_UPDATE) return TRUE;
  const DWORD attributes = action == DSPRINT_UNPUBLISH ? row.attributes & ~DWORD{PRINTER_ATTRIBUTE_PUBLISHED}
                                                       : row.attributes | PRINTER_ATTRIBUTE_PUBLISHED;
  DbSession s;
  if (!s.Begin()) return Fail(s.FailureCode(ERROR_CANTWRITE));
  Stmt up(s.db(), "UPDATE printers SET attributes = ? WHERE id = ?");
  if (!up.Bind(1, attributes).Bind(2, row.id).Run()) {
    s.Rollback();
    return Fail(ERROR_CANTWRITE);
  }
  return s.Commit() ? TRUE : Fail(ERROR_CANTWRITE);
}

}  // namespace vlmplat
