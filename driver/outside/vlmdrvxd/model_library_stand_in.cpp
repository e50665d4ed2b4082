// Stand-in of the maker's model-dependent library VLMDRVXD.DLL. It exports
// the library's entry points with their argument contracts and answers from
// a small text configuration, VLMDRVXD.CFG beside it, read when the library
// is loaded. Without the file every query has no answer.
//
// Configuration lines (words separated by blanks, '#' starts a comment; a
// line that does not parse is ignored):
//   capability <DC index> <answer>        DDProc_DeviceCapabilities answers for that index
//   option <keyword> <answer>             installed option as the device reports it
//   tray <keyword> <size> <orientation> <type> <weight> <colour> <prepunched>
//   address <text>                        the device address DDProc_GetPrinterIPAddress gives;
//                                         without one: the DevOption's address in address mode 2,
//                                         else (network 1) the address the printer's port monitor gives
//   usb 0|1                               the USB status queries find the model
//   bdc 0|1                               the network (MIB) queries are usable and answer from here
//   network 0|1                           the network (MIB) queries go to the device at the address
//                                         over HTTP (the simulated printers of tools/vlmdevice); to a
//                                         device a printer names a certificate for, over TLS only,
//                                         verified against it
//   list <item keyword> <option>,...      DDProc_FeatureNameItemTable's list for that item
//   field <item keyword> <OEMDEV key> <value type>   DDProc_FeatureNameValuePtr's field
//   staple_available 0|1   punch_available 0|1   staple_message 0|1   punch_message 0|1
//   staple_message_row <row> 0|1          the staple message's answer while the tray row last
//                                         selected in the paper settings is <row> (others: staple_message)
//   dlgproc <dialog id> <message> <result>  DDProc_DlgProc handles that message of that dialog
//                                         (before the library's own Color Setting dialog,
//                                         colour_setting.h, whose lists come from VLMDRVXD.VPD)
//   overlay <form name> <location keyword> <display name...>  a form MIB_OverlayRequest reports
//   profile <group 0|1|2> <kind> <location key> <file name> <profile name>
//                                         a colour profile MIB_ProfileRequest lists (bdc 1)
//
// Built twice: the full library, and with VLMDRVXD_PARTIAL a library of an
// older model that lacks DrawPrinterView, DDProc_DeviceCapabilities,
// DDProc_FeatureNameValuePtr and DDProc_Chk_AvailableStaple.
#include <vlmplat/base.h>
#include <vlmplat/spooler.h>
#include <vlmplat/text.h>
#include <vlmplat/wingdi.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "colour_setting.h"
#include "device_client.h"
#include "device_trust.h"
#include "model/device_options.h"
#include "model/option_lists.h"
#include "qapi_wire.h"
#include "records/devoption.h"
#include "outside/vlmdrvxd.h"
#include "records/oemdev.h"

namespace {

struct FieldBinding {
  OemDevField field;
  DWORD valueType;
};

struct Config {
  std::map<LONG, LONG> capabilities;
  std::map<std::string, std::string> options;
  std::map<std::string, std::vector<std::string>> trays;
  std::string address;
  bool usb = false;
  bool bdc = false;
  bool network = false;
  std::map<std::string, std::vector<OptionRow144>> lists;
  std::map<std::string, FieldBinding> fields;
  bool stapleAvailable = false;
  std::map<std::pair<LONG, LONG>, LONG> dialogAnswers;
  bool punchAvailable = false;
  bool stapleMessage = false;
  std::map<LONG, bool> stapleMessageByRow;
  bool punchMessage = false;
  std::vector<ModelLibOverlayRecord> overlays;
  std::vector<std::pair<int, ResidentProfileInfo>> profiles;
};

Config* g_config = nullptr;

const Config& Cfg() {
  static const Config empty;
  return g_config ? *g_config : empty;
}

// Copies at most size - 1 bytes and terminates.
void CopyText(char* out, size_t size, const std::string& text) {
  size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

bool ParseLong(const std::string& word, LONG* out) {
  char* end = nullptr;
  long value = std::strtol(word.c_str(), &end, 0);
  if (word.empty() || *end != 0) return false;
  *out = static_cast<LONG>(value);
  return true;
}

std::vector<OptionRow144> BuildList(const std::string& names) {
  std::vector<OptionRow144> rows;
  std::stringstream in(names);
  std::string name;
  while (std::getline(in, name, ',')) {
    if (name.empty()) continue;
    OptionRow144 row = {};
    row.head.rowSize = sizeof(OptionRow144);
    CopyText(row.head.keyword, sizeof(row.head.keyword), name);
    row.head.id = static_cast<LONG>(rows.size());
    for (size_t i = 0; i < 47 && row.head.keyword[i]; ++i) row.displayName[i] = static_cast<BYTE>(row.head.keyword[i]);
    rows.push_back(row);
  }
  OptionRow144 end = {};
  end.head.rowSize = sizeof(OptionRow144);
  rows.push_back(end);
  return rows;
}

void ParseLine(const std::string& line, Config& cfg) {
  std::stringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> w;
  for (std::string word; in >> word;) w.push_back(word);
  if (w.empty()) return;
  LONG a = 0, b = 0;
  const std::string& key = w[0];
  if (key == "capability" && w.size() == 3 && ParseLong(w[1], &a) && ParseLong(w[2], &b)) cfg.capabilities[a] = b;
  else if (key == "option" && w.size() == 3) cfg.options[w[1]] = w[2];
  else if (key == "tray" && w.size() == 8) cfg.trays[w[1]] = std::vector<std::string>(w.begin() + 2, w.end());
  else if (key == "address" && w.size() == 2) cfg.address = w[1];
  else if (key == "dlgproc" && w.size() == 4 && ParseLong(w[1], &a) && ParseLong(w[2], &b)) {
    LONG result = 0;
    if (ParseLong(w[3], &result)) cfg.dialogAnswers[{a, b}] = result;
  }
  else if (key == "overlay" && w.size() >= 3) {
    ModelLibOverlayRecord record = {};
    CopyText(record.formName, sizeof record.formName, w[1]);
    CopyText(record.location, sizeof record.location, w[2]);
    std::string display;
    for (size_t i = 3; i < w.size(); ++i) display += (i > 3 ? " " : "") + w[i];
    CopyText(record.displayName, sizeof record.displayName, display);
    cfg.overlays.push_back(record);
  } else if (key == "profile" && w.size() == 6 && ParseLong(w[1], &a) && a >= 0 && a < 3 && ParseLong(w[2], &b)) {
    ResidentProfileInfo r = {};
    CopyText(r.location, sizeof r.location, w[3]);
    CopyText(r.downloadName, sizeof r.downloadName, w[4]);
    CopyText(r.profileName, sizeof r.profileName, w[5]);
    r.kind = static_cast<DWORD>(b);
    cfg.profiles.push_back({static_cast<int>(a), r});
  }
  else if (key == "staple_message_row" && w.size() == 3 && ParseLong(w[1], &a) && ParseLong(w[2], &b))
    cfg.stapleMessageByRow[a] = b != 0;
  else if (key == "list" && w.size() == 3) cfg.lists[w[1]] = BuildList(w[2]);
  else if (key == "field" && w.size() == 4 && ParseLong(w[3], &a)) {
    FieldBinding binding;
    if (OemDevFindField(w[2].c_str(), &binding.field)) {
      binding.valueType = static_cast<DWORD>(a);
      cfg.fields[w[1]] = binding;
    }
  } else if (w.size() == 2 && ParseLong(w[1], &a)) {
    if (key == "usb") cfg.usb = a != 0;
    else if (key == "bdc") cfg.bdc = a != 0;
    else if (key == "network") cfg.network = a != 0;
    else if (key == "staple_available") cfg.stapleAvailable = a != 0;
    else if (key == "punch_available") cfg.punchAvailable = a != 0;
    else if (key == "staple_message") cfg.stapleMessage = a != 0;
    else if (key == "punch_message") cfg.punchMessage = a != 0;
  }
}

// The path of a file named `name` beside the library; empty when too long.
std::u16string Beside(HINSTANCE self, const std::u16string& name) {
  WCHAR path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameW(self, path, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  DWORD slash = 0;
  for (DWORD i = 0; i < n; ++i)
    if (path[i] == u'\\' || path[i] == u'/') slash = i + 1;
  if (slash + name.size() > MAX_PATH) return {};
  return std::u16string(path, slash) + name;
}

void LoadConfig(HINSTANCE self) {
  const std::u16string path = Beside(self, u"VLMDRVXD.CFG");
  char host[4096];
  if (path.empty() || !VlmHostPath(path.c_str(), host, sizeof(host))) return;
  std::ifstream file(host);
  if (!file) return;
  for (std::string line; std::getline(file, line);) ParseLine(line, *g_config);
}

std::string Wide8(LPCWSTR text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

void AnswerOptions(DWORD count, ModelLibOptionEntry* entries) {
  for (DWORD i = 0; entries && i < count; ++i) {
    std::string keyword(entries[i].keyword, strnlen(entries[i].keyword, sizeof(entries[i].keyword)));
    auto it = Cfg().options.find(keyword);
    CopyText(entries[i].answer, sizeof(entries[i].answer), it == Cfg().options.end() ? "" : it->second);
  }
}

void AnswerTrays(DWORD count, ModelLibTrayRecord* records) {
  for (DWORD i = 0; records && i < count; ++i) {
    std::string keyword(records[i].keyword, strnlen(records[i].keyword, sizeof(records[i].keyword)));
    auto it = Cfg().trays.find(keyword);
    for (int k = 0; k < 6; ++k)
      CopyText(records[i].answers[k], sizeof(records[i].answers[k]), it == Cfg().trays.end() ? "" : it->second[k]);
  }
}

// A failed exchange with the device as the thread's last error, so a caller
// can tell why a network query failed.
DWORD ErrorOf(const std::string& detail) {
  if (detail == "DeviceUnreachable") return ERROR_CONNECTION_REFUSED;
  if (detail == "DeviceNoAnswer") return ERROR_TIMEOUT;
  if (detail == "DeviceAnswerTooLarge") return ERROR_MESSAGE_EXCEEDS_MAX_SIZE;
  if (detail == "DeviceAnswerMalformed") return ERROR_INVALID_DATA;
  if (detail == "DeviceCertificateRefused") return ERROR_WINHTTP_SECURE_INVALID_CA;
  if (detail == "DeviceSessionsNotSecure") return ERROR_WINHTTP_SECURE_FAILURE;
  if (detail == "DeviceCertificateUnreadable") return ERROR_WINHTTP_SECURE_INVALID_CERT;
  if (detail == "DeviceSecureChannelFailed") return ERROR_WINHTTP_SECURE_CHANNEL_ERROR;
  return ERROR_UNEXP_NET_ERR;
}

// A device at an address a printer names a certificate for is asked only
// over its secure sessions, verified against that certificate: its plain
// configuration check tells their port, and a device that offers none, or
// shows another certificate, has no answer taken from it.
// The secure endpoint found last, reused for the requests that follow within
// a second of its last answer (the requests of one query come back to back)
// and forgotten when one fails.
struct PinnedEndpoint {
  std::mutex mutex;
  std::string address;
  devclient::Endpoint endpoint;
  std::chrono::steady_clock::time_point answered;
};
PinnedEndpoint g_pinned;

bool PinEndpoint(LPCSTR address, devclient::Endpoint& e, std::string& detail) {
  {
    std::lock_guard<std::mutex> lock(g_pinned.mutex);
    if (g_pinned.address == address &&
        std::chrono::steady_clock::now() - g_pinned.answered <
            std::chrono::milliseconds(devclient::Connection::kReuseIdleMs)) {
      e = g_pinned.endpoint;
      return true;
    }
  }
  std::string certificate, answer;
  if (!devtrust::NamedCertificate(address, certificate)) return true;
  ConfigurationCheckResult check;
  if (!devclient::Post(e, "/check", "{}", answer, detail) || qapiwire::ParseCheck(answer, &check, detail) != 0)
    return false;
  if (!check.secure) {
    detail = "DeviceSessionsNotSecure";
    return false;
  }
  e.secure = true;
  e.port = check.port;
  e.certificate = certificate;
  return true;
}

// Notes how the request to a pinned endpoint went.
void NotePinned(LPCSTR address, const devclient::Endpoint& e, bool answered) {
  std::lock_guard<std::mutex> lock(g_pinned.mutex);
  if (answered && e.secure) {
    g_pinned.address = address;
    g_pinned.endpoint = e;
    g_pinned.answered = std::chrono::steady_clock::now();
  } else if (g_pinned.address == address) {
    g_pinned.address.clear();
  }
}

// One MIB request to the device; false with the last error set when no
// whole answer came.
bool MibPost(LPCSTR address, const char* path, const std::string& body, std::string& answer) {
  devclient::Endpoint e;
  std::string detail;
  if (!address || !devclient::ParseAddress(address, e)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const bool answered = PinEndpoint(address, e, detail) && devclient::Post(e, path, body, answer, detail);
  NotePinned(address, e, answered);
  if (answered) return true;
  SetLastError(ErrorOf(detail));
  return false;
}

// An answer that came whole but is not the one asked for.
bool Malformed() {
  SetLastError(ERROR_INVALID_DATA);
  return false;
}

// The one status handle the USB queries hand out.
HANDLE const kUsbStatus = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x5B));

const ModelLibSupplyItem kSupplyItems[] = {
    // Named as the supplies request names its records; the waste box is
    // listed under the toner it belongs to.
    {"Consumable1", 1, 0, {}},
    {"Consumable3", 2, 1, {}},
    {"", 4, 0, {}},
};

}  // namespace

VLM_EXPORT BOOL DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_config = new Config;
    LoadConfig(self);
    // The model description the driver installs beside this library.
    colourset::SetDescriptionPath(Beside(self, u"VLMDRVXD.VPD"));
  } else if (reason == DLL_PROCESS_DETACH) {
    delete g_config;
    g_config = nullptr;
  }
  return TRUE;
}

#ifndef VLMDRVXD_PARTIAL
namespace {

// The printer picture, drawn in a design space of 100 x 110 units scaled into
// the pane: the scanner on top, the inner output tray under it, the engine
// with its two paper trays and the bypass tray at its right, the paper
// feeder's trays below when installed, a finisher when installed. The tray
// that feeds the job and the bin it goes to show in the highlight colour.
struct ViewScale {
  int x0, y0;
  double u;
  int X(double v) const { return x0 + int(v * u + 0.5); }
  int Y(double v) const { return y0 + int(v * u + 0.5); }
};

void Box(HDC dc, const ViewScale& s, double l, double t, double r, double b, COLORREF fill, COLORREF edge) {
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, edge);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  Rectangle(dc, s.X(l), s.Y(t), s.X(r) + 1, s.Y(b) + 1);
  SelectObject(dc, oldBrush), SelectObject(dc, oldPen);
  DeleteObject(brush), DeleteObject(pen);
}

void Shape(HDC dc, const ViewScale& s, std::initializer_list<std::pair<double, double>> pts, COLORREF fill,
           COLORREF edge) {
  POINT p[8];
  int n = 0;
  for (auto [x, y] : pts)
    if (n < 8) p[n++] = {s.X(x), s.Y(y)};
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, edge);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  Polygon(dc, p, n);
  SelectObject(dc, oldBrush), SelectObject(dc, oldPen);
  DeleteObject(brush), DeleteObject(pen);
}

constexpr COLORREF kEdge = RGB(64, 64, 64), kBody = RGB(222, 222, 218), kPanel = RGB(150, 150, 146),
                   kShade = RGB(180, 180, 176), kPaper = RGB(255, 255, 255), kPick = RGB(0, 120, 215),
                   kPickLight = RGB(170, 210, 245);

// A paper drawer: its front with a handle, highlighted when it feeds the job.
void Drawer(HDC dc, const ViewScale& s, double top, bool picked) {
  Box(dc, s, 20, top, 80, top + 11, picked ? kPickLight : kBody, picked ? kPick : kEdge);
  Box(dc, s, 44, top + 4, 56, top + 6, picked ? kPick : kPanel, kEdge);
}

// The value keyword that installable option `keyword` holds, or "".
const char* InstalledValue(const PrinterViewInfo* info, const char* keyword) {
  const auto* table = reinterpret_cast<const DeviceOptionTable*>(static_cast<ULONG_PTR>(info->optionTable64));
  const auto* dev = reinterpret_cast<const DevOption*>(static_cast<ULONG_PTR>(info->devOption64));
  if (!table || !dev) return "";
  const char* value = SelectedDeviceOption(FindDeviceOption(table, keyword), dev);
  return value ? value : "";
}

}  // namespace

VLM_EXPORT BOOL DrawPrinterView(HDC dc, const RECT* area, const PrinterViewInfo* info) {
  if (!dc || !area || !info) return FALSE;
  const RECT& a = *area;
  const int w = a.right - a.left, h = a.bottom - a.top;
  if (w <= 0 || h <= 0) return FALSE;
  HBRUSH back = CreateSolidBrush(RGB(245, 245, 242));
  FillRect(dc, &a, back);
  DeleteObject(back);

  const std::string feeder = InstalledValue(info, "OpPaperFeeder"), finisher = InstalledValue(info, "OpFinisher");
  const int feederTrays = feeder.find("2Tray") != std::string::npos ? 2 : feeder.find("1Tray") != std::string::npos ? 1 : 0;
  const bool saddle = finisher.find("Saddle") != std::string::npos;
  const bool inner = !saddle && finisher.find("Inner") != std::string::npos;
  char tray[33] = {};
  std::memcpy(tray, info->bytes + 9, 32);
  DWORD centreBin = 0, finisherBin = 0;
  std::memcpy(&centreBin, info->bytes + 41, 4);   // bin 258
  std::memcpy(&finisherBin, info->bytes + 45, 4);  // bin 271
  const bool document = info->bytes[0] != 0;

  // Design space: x 0-100 (the saddle finisher takes 0-18), y 0 to the base.
  const double height = 82 + 11 * feederTrays + 6;
  ViewScale s{};
  s.u = std::min((w - 8) / 100.0, (h - 8) / height);
  s.x0 = a.left + (w - int(100 * s.u)) / 2;
  s.y0 = a.top + (h - int(height * s.u)) / 2;

  // Scanner with its document feeder, the inner output space and the panel.
  Box(dc, s, 24, 4, 70, 10, kBody, kEdge);
  Box(dc, s, 20, 10, 80, 22, kBody, kEdge);
  Box(dc, s, 22, 22, 78, 34, RGB(90, 90, 90), kEdge);
  Box(dc, s, 74, 14, 92, 21, kPanel, kEdge);
  Box(dc, s, 77, 15.5, 86, 19.5, RGB(120, 200, 220), kEdge);
  if (inner) {
    Box(dc, s, 22, 26, 54, 34, kShade, kEdge);  // the inner finisher in the output space
    Shape(dc, s, {{54, 28}, {66, 26}, {66, 28}, {54, 30}}, document && finisherBin ? kPick : kPaper, kEdge);
  }
  if (!inner || (document && centreBin))
    Shape(dc, s, {{inner ? 56 : 34, 32}, {74, 30}, {74, 32}, {inner ? 56 : 34, 34}},
          document && centreBin ? kPick : kPaper, kEdge);

  // The engine and its two trays.
  Box(dc, s, 18, 34, 82, 82, kBody, kEdge);
  Box(dc, s, 24, 38, 60, 42, kShade, kEdge);
  const bool picked1 = document && std::strcmp(tray, "InTray1") == 0, picked2 = document && std::strcmp(tray, "InTray2") == 0;
  Drawer(dc, s, 56, picked1);
  Drawer(dc, s, 68, picked2);
  // The bypass tray, folded out at the right.
  const bool manual = document && std::strcmp(tray, "InTrayManual") == 0;
  Shape(dc, s, {{82, 44}, {96, 50}, {96, 52}, {82, 48}}, manual ? kPickLight : kBody, manual ? kPick : kEdge);

  // The paper feeder's trays and the base.
  double bottom = 82;
  for (int i = 0; i < feederTrays; ++i) {
    char key[16];
    VlmFormatA(key, sizeof key, "InTray%d", 3 + i);
    Box(dc, s, 18, bottom, 82, bottom + 11, kBody, kEdge);
    Drawer(dc, s, bottom, document && std::strcmp(tray, key) == 0);
    bottom += 11;
  }
  Box(dc, s, 16, bottom, 84, bottom + 4, kPanel, kEdge);

  // The saddle-stitch finisher at the left with its output tray.
  if (saddle) {
    Box(dc, s, 4, 30, 18, bottom, kBody, kEdge);
    Box(dc, s, 7, 66, 15, 69, kShade, kEdge);
    Shape(dc, s, {{4, 44}, {0, 40}, {0, 43}, {4, 47}}, document && finisherBin ? kPick : kPaper, kEdge);
    Shape(dc, s, {{4, 58}, {0, 54}, {0, 57}, {4, 61}}, kBody, kEdge);
  }
  return TRUE;
}
#endif

VLM_EXPORT BOOL MIB_IsAccessOK(LPCSTR address) {
  if (Cfg().network) {
    std::string answer;
    if (!MibPost(address, "/mib/access", "{}", answer)) return FALSE;
    return qapiwire::IsSuccess(answer) || Malformed();
  }
  return Cfg().bdc && address && *address;
}

VLM_EXPORT BOOL MIB_IsModelOK(LPCSTR address) { return MIB_IsAccessOK(address); }

VLM_EXPORT BOOL MIB_OptionRequest(LPCSTR address, DWORD count, ModelLibOptionEntry* entries) {
  if (!MIB_IsAccessOK(address)) return FALSE;
  AnswerOptions(count, entries);
  return TRUE;
}

VLM_EXPORT BOOL MIB_MrkSupRequest(LPCSTR address, DWORD count, ModelLibConsumable* records) {
  if (Cfg().network) {
    std::string answer;
    if (!records || !MibPost(address, "/mib/supplies", "{}", answer)) return FALSE;
    return qapiwire::ParseSupplies(answer, count, records) || Malformed();
  }
  if (!MIB_IsAccessOK(address) || !records) return FALSE;
  for (DWORD i = 0; i < count; ++i) {
    records[i] = {};
    VlmFormatA(records[i].name, sizeof(records[i].name), "Consumable%d", static_cast<int>(i + 1));
    records[i].kind = 1;
    records[i].value = 100;
    records[i].barColour = RGB(0, 0, 0);
  }
  return TRUE;
}

VLM_EXPORT ModelLibOverlayInfo* MIB_OverlayRequest(LPCSTR address, DWORD) {
  if (!MIB_IsAccessOK(address) || Cfg().overlays.empty()) return nullptr;
  auto* info = new ModelLibOverlayInfo{};
  info->count = static_cast<DWORD>(Cfg().overlays.size());
  info->records = new ModelLibOverlayRecord[info->count];
  std::memcpy(info->records, Cfg().overlays.data(), info->count * sizeof(ModelLibOverlayRecord));
  return info;
}

VLM_EXPORT void MIB_FreeOverlayInfo(ModelLibOverlayInfo* info) {
  if (!info) return;
  delete[] info->records;
  delete info;
}

// The list is one block of the library's own allocator: the head, then the
// records group by group.
VLM_EXPORT void* MIB_ProfileRequest(LPCSTR address) {
  if (Cfg().network || !MIB_IsAccessOK(address)) return nullptr;
  const auto& rows = Cfg().profiles;
  void* block = std::calloc(1, sizeof(ModelLibProfileInfo) + rows.size() * sizeof(ResidentProfileInfo));
  if (!block) return nullptr;
  auto* list = static_cast<ModelLibProfileInfo*>(block);
  auto* next = reinterpret_cast<ResidentProfileInfo*>(list + 1);
  for (int group = 0; group < 3; ++group) {
    list->groups[group].records = next;
    for (const auto& [g, record] : rows)
      if (g == group) next[list->groups[group].count++] = record;
    next += list->groups[group].count;
  }
  return list;
}

VLM_EXPORT void MIB_FreeProfileInfo(void* list) { std::free(list); }

VLM_EXPORT const ModelLibSupplyItem* GET_MrkSupItemList() { return kSupplyItems; }

VLM_EXPORT BOOL DrawLogoImage(HDC, HWND, const RECT*, LONG) { return FALSE; }

VLM_EXPORT BOOL DrawLogoVersionTab(HDC, HWND, LONG, LONG) { return FALSE; }

#ifndef VLMDRVXD_PARTIAL
VLM_EXPORT BOOL DDProc_DeviceCapabilities(const DeviceDescription*, const DeviceOptionRow*, const OEMDEV*,
                                          const DevOption*, WORD capability, void*, LONG* answer) {
  auto it = Cfg().capabilities.find(capability);
  if (it == Cfg().capabilities.end() || !answer) return FALSE;
  *answer = it->second;
  return TRUE;
}
#endif

// A configured answer first; else the dialogs this library serves itself.
VLM_EXPORT LRESULT DDProc_DlgProc(DWORD dialogId, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                  BOOL* handled) {
  auto it = Cfg().dialogAnswers.find({static_cast<LONG>(dialogId), static_cast<LONG>(message)});
  LRESULT result = 0;
  const bool found = it != Cfg().dialogAnswers.end();
  const bool served = !found && colourset::DialogProc(dialogId, window, message, wParam, lParam, &result);
  if (handled) *handled = found || served ? TRUE : FALSE;
  return found ? it->second : result;
}

VLM_EXPORT OptionRecord* DDProc_FeatureNameItemTable(LPCWSTR keyword) {
  if (!g_config) return nullptr;
  auto it = g_config->lists.find(Wide8(keyword));
  return it == g_config->lists.end() ? nullptr : &it->second.front().head;
}

#ifndef VLMDRVXD_PARTIAL
VLM_EXPORT void* DDProc_FeatureNameValuePtr(LPCWSTR keyword, OEMDEV* oemdev, DevOption*, DWORD* valueType) {
  auto it = Cfg().fields.find(Wide8(keyword));
  if (it == Cfg().fields.end() || !oemdev) return nullptr;
  if (valueType) *valueType = it->second.valueType;
  return OemDevFieldBytes(*oemdev, it->second.field);
}
#endif

VLM_EXPORT BOOL DDProc_GetPrinterIPAddress(LPCWSTR printerName, const DevOption* devOption, LPSTR address,
                                           DWORD size, DWORD* detail) {
  if (detail) *detail = 0;
  if (!address || size == 0) return FALSE;
  std::string found = Cfg().address;
  if (found.empty() && devOption && devOption->CustomAcquisition == 2)
    for (size_t i = 0; i < 63 && devOption->IPAddress[i]; ++i)
      found.push_back(devOption->IPAddress[i] < 0x80 ? char(devOption->IPAddress[i]) : '?');
  if (found.empty() && Cfg().network) devtrust::PortMonitorAddress(printerName, found);
  if (found.empty()) return FALSE;
  CopyText(address, size, found);
  return TRUE;
}

VLM_EXPORT BOOL DDProc_IsEnableBdcLib() { return Cfg().bdc || Cfg().network; }

VLM_EXPORT BOOL DDProc_GetPrinterInfo_MIB(DWORD, LPCSTR, DWORD* found, DWORD, ModelLibOptionEntry*, DWORD,
                                          ModelLibTrayRecord*) {
  if (found) *found = 0;
  return FALSE;
}

VLM_EXPORT BOOL DDProc_GetPrinterInfo_MIB2(DWORD, DWORD, LPCSTR address, DWORD* found, DWORD optionCount,
                                           ModelLibOptionEntry* options, DWORD trayCount, ModelLibTrayRecord* trays) {
  if (found) *found = 0;
  if (Cfg().network) {
    std::string body = "{\"options\":[", answer;
    auto add = [&body](const char* text, size_t n, bool first) {
      if (!first) body += ",";
      body += "\"";
      for (size_t i = 0; i < n && text[i]; ++i)
        if (text[i] != '"' && text[i] != '\\' && static_cast<unsigned char>(text[i]) >= 0x20) body += text[i];
      body += "\"";
    };
    for (DWORD i = 0; options && i < optionCount; ++i) add(options[i].keyword, sizeof options[i].keyword, i == 0);
    body += "],\"trays\":[";
    for (DWORD i = 0; trays && i < trayCount; ++i) add(trays[i].keyword, sizeof trays[i].keyword, i == 0);
    body += "]}";
    if (!MibPost(address, "/mib/info", body, answer)) return FALSE;
    return qapiwire::ParseMibInfo(answer, found, optionCount, options, trayCount, trays) || Malformed();
  }
  if (!MIB_IsAccessOK(address)) return FALSE;
  AnswerOptions(optionCount, options);
  AnswerTrays(trayCount, trays);
  if (found) *found = 1;
  return TRUE;
}

VLM_EXPORT HANDLE DDProc_GetPrinterStatus_USB(HANDLE printer) { return Cfg().usb && printer ? kUsbStatus : nullptr; }

VLM_EXPORT void DDProc_DeletePrinterStatus_USB(HANDLE) {}

VLM_EXPORT BOOL DDProc_IsSupportModel_USB(HANDLE printer, HANDLE status) {
  return Cfg().usb && printer && status == kUsbStatus;
}

VLM_EXPORT BOOL DDProc_OptionRequest_USB(HANDLE printer, HANDLE status, DWORD count, ModelLibOptionEntry* entries) {
  if (!DDProc_IsSupportModel_USB(printer, status)) return FALSE;
  AnswerOptions(count, entries);
  return TRUE;
}

VLM_EXPORT BOOL DDProc_InputTrayStatus_USB(HANDLE printer, HANDLE status, DWORD count, ModelLibTrayRecord* records) {
  if (!DDProc_IsSupportModel_USB(printer, status)) return FALSE;
  AnswerTrays(count, records);
  return TRUE;
}

VLM_EXPORT BOOL DDProc_Chk_ChangeMessage_Staple(ModelLibPageContext, DWORD, LONG, LONG, LONG trayRow) {
  const auto row = Cfg().stapleMessageByRow.find(trayRow);
  return row != Cfg().stapleMessageByRow.end() ? row->second : Cfg().stapleMessage;
}

VLM_EXPORT BOOL DDProc_Chk_ChangeMessage_Punch(ModelLibPageContext, DWORD, LONG, LONG) { return Cfg().punchMessage; }

VLM_EXPORT BOOL DDProc_Chk_AvailablePunch(ModelLibPageContext, LONG, LONG, LONG, DWORD, const DeviceOptionRow*) {
  return Cfg().punchAvailable;
}

#ifndef VLMDRVXD_PARTIAL
VLM_EXPORT BOOL DDProc_Chk_AvailableStaple(ModelLibPageContext, DWORD, LONG, LONG) { return Cfg().stapleAvailable; }
#endif

#ifndef VLMDRVXD_PARTIAL
// Every export has the type the driver calls it through.
#define VLM_CHECK_EXPORT_TYPE(name) static_assert(std::is_same_v<decltype(&name), PFN_##name>, #name);
VLMDRVXD_ENTRY_POINTS(VLM_CHECK_EXPORT_TYPE)
#undef VLM_CHECK_EXPORT_TYPE
#endif
