#include "qapi_wire.h"

#include <cstring>
#include <nlohmann/json.hpp>

namespace qapiwire {

using nlohmann::json;

namespace {

const char kMalformed[] = "DeviceAnswerMalformed";

// Copies a text field, cut so its NUL fits.
template <size_t N>
void Put(char (&field)[N], const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return;
  const std::string& s = it->get_ref<const std::string&>();
  size_t n = s.size() < N - 1 ? s.size() : N - 1;
  std::memcpy(field, s.data(), n);
  field[n] = 0;
}

long Int(const json& j, const char* key, long fallback = 0) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  if (it->is_number_integer()) return it->get<long>();
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  return fallback;
}

// The answer as an object with its result; false with the code to return.
bool Open(const std::string& answer, json& out, DWORD& code, std::string& detail) {
  out = json::parse(answer, nullptr, false);
  if (out.is_discarded() || !out.is_object() || !out.contains("result") || !out["result"].is_number_integer()) {
    detail = kMalformed;
    code = kFailed;
    return false;
  }
  long result = out["result"].get<long>();
  if (result != 0) {
    detail = out.contains("detail") && out["detail"].is_string() ? out["detail"].get<std::string>() : "";
    if (detail.size() > 255) detail.resize(255);
    code = result < 0 || result > 0xFFFF ? kFailed : DWORD(result);
    return false;
  }
  detail.clear();
  code = kOk;
  return true;
}

// The "entries" list, or null when the answer carries none of the right type.
const json* Entries(const json& j) {
  auto it = j.find("entries");
  return it != j.end() && it->is_array() ? &*it : nullptr;
}

DWORD Malformed(std::string& detail) {
  detail = kMalformed;
  return kFailed;
}

}  // namespace

DWORD ParseResult(const std::string& answer, std::string& detail) {
  json j;
  DWORD code = kOk;
  Open(answer, j, code, detail);
  return code;
}

DWORD ParseCheck(const std::string& answer, ConfigurationCheckResult* out, std::string& detail) {
  std::memset(out, 0, sizeof *out);
  json j;
  DWORD code = kOk;
  if (!Open(answer, j, code, detail)) return code;
  long port = Int(j, "port", -1);
  if (port <= 0 || port > 65535) return Malformed(detail);
  out->port = WORD(port);
  out->secure = Int(j, "secure") ? 1 : 0;
  out->refused = Int(j, "refuse") ? 1 : 0;
  out->driverPasswordFlag = Int(j, "driverPassword") ? 1 : 0;
  return kOk;
}

DWORD ParseAccess(const std::string& answer, DWORD* deviceHandle, std::string& detail) {
  *deviceHandle = 0;
  json j;
  DWORD code = kOk;
  if (!Open(answer, j, code, detail)) return code;
  long handle = Int(j, "handle");
  if (handle <= 0 || handle > 0x7FFFFFFF) return Malformed(detail);
  *deviceHandle = DWORD(handle);
  return kOk;
}

DWORD ParseCapability(const std::string& answer, DeviceCapability* out, std::string& detail) {
  std::memset(out, 0, sizeof *out);
  json j;
  DWORD code = kOk;
  if (!Open(answer, j, code, detail)) return code;
  if (!j.contains("authType") || !j["authType"].is_string()) return Malformed(detail);
  Put(out->authType, j, "authType");
  Put(out->accountTrackType, j, "accountTrack");
  out->accountOnly = Int(j, "accountOnly") ? 1 : 0;
  out->middleServerRevision = DWORD(Int(j, "revision"));
  auto servers = j.find("servers");
  if (servers != j.end() && servers->is_array()) {
    SHORT n = 0;
    for (const json& s : *servers) {
      if (n == 20) break;
      if (!s.is_object()) continue;
      DeviceServerEntry& e = out->servers[n++];
      e.number = SHORT(Int(s, "number"));
      Put(e.name, s, "name");
    }
    out->serverCount = n;
  }
  return kOk;
}

DWORD ParseEncryption(const std::string& answer, PrinterEncryptionSetting* out, std::string& detail) {
  std::memset(out, 0, sizeof *out);
  json j;
  DWORD code = kOk;
  if (!Open(answer, j, code, detail)) return code;
  Put(out->kind, j, "kind");
  Put(out->key, j, "key");
  return kOk;
}

DWORD ParseHeaderFooter(const std::string& answer, HeaderFooterList* out, std::string& detail) {
  std::memset(out, 0, sizeof *out);
  json j;
  DWORD code = kOk;
  if (!Open(answer, j, code, detail)) return code;
  const json* list = Entries(j);
  if (!list) return Malformed(detail);
  SHORT n = 0;
  for (const json& e : *list) {
    if (n == 20) break;
    if (!e.is_object()) continue;
    HeaderFooterEntry& h = out->entries[n++];
    Put(h.state, e, "state");
    Put(h.name, e, "name");
    Put(h.dateFormat, e, "date");
    Put(h.timeFormat, e, "time");
    Put(h.headerText, e, "header");
    Put(h.footerText, e, "footer");
  }
  out->count = n;
  return kOk;
}

DWORD ParseFileInfo(const std::string& answer, DWORD kind, DWORD maxEntries, void* out, std::string& detail) {
  json j;
  DWORD code = kOk;
  size_t size = kind == 6 ? sizeof(CopyProtectList) : kind == 8 ? sizeof(ResidentProfileList)
                : kind == 9 ? sizeof(OverlayList) : 0;
  if (size == 0) return Malformed(detail);
  std::memset(out, 0, size);
  if (!Open(answer, j, code, detail)) return code;
  const json* list = Entries(j);
  if (!list) return Malformed(detail);
  DWORD n = 0;
  if (kind == 6) {
    auto* r = static_cast<CopyProtectList*>(out);
    DWORD limit = maxEntries < 8 ? maxEntries : 8;
    for (const json& e : *list) {
      if (n == limit) break;
      if (!e.is_object()) continue;
      CopyProtectEntry& c = r->entries[n++];
      c.slot = LONG(Int(e, "slot"));
      c.registered = Int(e, "registered") ? 1 : 0;
      Put(c.name, e, "name");
    }
    r->count = SHORT(n);
  } else if (kind == 8) {
    auto* r = static_cast<ResidentProfileList*>(out);
    DWORD limit = maxEntries < 20 ? maxEntries : 20;
    for (const json& e : *list) {
      if (n == limit) break;
      if (!e.is_object()) continue;
      ResidentProfileEntry& p = r->entries[n++];
      Put(p.state, e, "state");
      Put(p.name, e, "name");
      Put(p.fileName, e, "file");
      Put(p.storage, e, "storage");
      Put(p.deviceClass, e, "class");
      Put(p.colourSpace, e, "space");
    }
    r->count = WORD(n);
  } else {
    auto* r = static_cast<OverlayList*>(out);
    DWORD limit = maxEntries < 100 ? maxEntries : 100;
    for (const json& e : *list) {
      if (n == limit) break;
      if (!e.is_object()) continue;
      OverlayEntry& o = r->entries[n++];
      o.number = DWORD(Int(e, "number"));
      o.present = Int(e, "present", 1) ? 1 : 0;
      Put(o.name, e, "name");
      Put(o.paper, e, "paper");
      Put(o.orientation, e, "orientation");
      Put(o.colour, e, "colour");
      o.year = SHORT(Int(e, "year"));
      Put(o.month, e, "month");
      Put(o.day, e, "day");
      Put(o.resolution, e, "resolution");
    }
    r->count = SHORT(n);
  }
  return kOk;
}

namespace {

// A text of the answer into `width` bytes of a descriptor (cut so its NUL fits).
void PutText(BYTE* d, size_t width, const json& value) {
  if (!value.is_string()) return;
  const std::string& s = value.get_ref<const std::string&>();
  std::memcpy(d, s.data(), s.size() < width - 1 ? s.size() : width - 1);
}
void PutAt(BYTE* d, size_t width, const json& j, const char* key) {
  auto it = j.find(key);
  if (it != j.end()) PutText(d, width, *it);
}

void PutLong(BYTE* d, long v) {
  const int32_t x = int32_t(v);
  std::memcpy(d, &x, 4);
}

// The descriptor of a field's kind, from the answer's optional keys: the
// default, how it is entered ("entry": 1 plain, 2 masked), the character
// class and shortest length, a number's range, the two choices, the date's
// shown parts, a fixed text, a list's options.
void PutDescriptor(MiddleServerField& m, const json& f) {
  BYTE* base = reinterpret_cast<BYTE*>(&m);
  switch (m.kind) {
    case 1: case 9: case 10: {
      BYTE* d = base + (m.kind == 1 ? 364 : m.kind == 9 ? 8411 : 8719);
      PutAt(d, 256, f, "default");
      d[256] = BYTE(Int(f, "entry", m.kind == 1 ? 1 : 0));
      d[m.kind == 1 ? 257 : 305] = BYTE(Int(f, "class"));
      d[m.kind == 1 ? 258 : 306] = BYTE(Int(f, "min"));
      break;
    }
    case 2: {
      BYTE* d = base + 624;
      PutLong(d, Int(f, "default"));
      d[4] = BYTE(Int(f, "entry", 1));
      PutLong(d + 8, Int(f, "min"));
      PutLong(d + 12, Int(f, "max"));
      break;
    }
    case 3: {
      BYTE* d = base + 640;
      d[0] = BYTE(Int(f, "default", 1));
      auto it = f.find("choices");
      if (it != f.end() && it->is_array())
        for (size_t i = 0; i < 2 && i < it->size(); ++i)
          PutText(d + 1 + 32 * i, 32, (*it)[i]);
      break;
    }
    case 4: {
      BYTE* d = base + 706;
      const int16_t year = int16_t(Int(f, "year"));
      std::memcpy(d, &year, 2);
      d[50] = BYTE(Int(f, "parts", 1));
      d[51] = BYTE(Int(f, "empty"));
      break;
    }
    case 5: PutAt(base + 758, 256, f, "text"); break;
    case 6: {
      BYTE* d = base + 1014;
      PutAt(d, 32, f, "default");
      auto it = f.find("options");
      if (it == f.end() || !it->is_array()) break;
      BYTE n = 0;
      for (const json& o : *it) {
        if (n == 20) break;
        if (!o.is_object()) continue;
        PutAt(d + 34 + 168 * n, 32, o, "key");
        PutAt(d + 34 + 168 * n + 32, 128, o, "text");
        ++n;
      }
      d[33] = n;
      break;
    }
  }
}

}  // namespace

DWORD ParseMiddleServer(const std::string& answer, MiddleServerSetting* out, std::string& detail) {
  std::memset(out, 0, sizeof *out);
  json j;
  DWORD code = kOk;
  if (!Open(answer, j, code, detail)) return code;
  auto fields = j.find("fields");
  if (fields == j.end() || !fields->is_array()) return Malformed(detail);
  Put(out->name, j, "name");
  Put(out->trailer, j, "trailer");
  SHORT n = 0;
  for (const json& f : *fields) {
    if (n == 100) break;
    if (!f.is_object()) continue;
    MiddleServerField& m = out->fields[n++];
    m.flag = BYTE(Int(f, "flag"));
    Put(m.label, f, "label");
    Put(m.secondText, f, "text");
    Put(m.fieldId, f, "id");
    m.displayAttribute = BYTE(Int(f, "display"));
    m.inputAttribute = BYTE(Int(f, "input"));
    Put(m.shortText, f, "short");
    m.kind = BYTE(Int(f, "kind"));
    PutDescriptor(m, f);
  }
  out->fieldCount = n;
  return kOk;
}

std::string LoginRequest(DWORD deviceHandle, const LoginCredentials* c, const char* settingName,
                         const LoginItemList* items) {
  json j{{"handle", deviceHandle}};
  auto text = [](const char* s) { return std::string(s ? s : ""); };
  if (items) {
    j["setting"] = text(settingName);
    j["trailer"] = text(items->trailer);
    json list = json::array();
    SHORT count = items->count < 0 ? 0 : items->count > LOGIN_ITEM_MAX ? LOGIN_ITEM_MAX : items->count;
    for (SHORT i = 0; i < count; ++i) {
      const LoginItem& item = items->items[i];
      json values = json::array();
      SHORT vc = item.valueCount < 0 ? 0 : item.valueCount > LOGIN_ITEM_VALUES_MAX ? LOGIN_ITEM_VALUES_MAX
                                                                                   : item.valueCount;
      for (SHORT v = 0; v < vc; ++v) values.push_back(text(item.values[v]));
      list.push_back(json{{"name", std::string(text(item.name).substr(0, 32))}, {"values", values}});
    }
    j["items"] = list;
  } else if (c) {
    j["kind"] = c->kind;
    j["user"] = text(c->userName);
    j["password"] = text(c->userPassword);
    j["department"] = text(c->departmentName);
    j["departmentPassword"] = text(c->departmentPassword);
    j["server"] = c->serverIndex;
  }
  // Invalid UTF-8 from a caller is replaced rather than refused.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace qapiwire

#include "outside/vlmdrvxd.h"

namespace qapiwire {

namespace {
template <size_t N>
void PutText(char (&field)[N], const json& value) {
  std::memset(field, 0, N);
  if (!value.is_string()) return;
  const std::string& s = value.get_ref<const std::string&>();
  std::memcpy(field, s.data(), s.size() < N - 1 ? s.size() : N - 1);
}

// An answer text the driver can read whole: a keyword of the model's lists,
// printable ASCII that fits its field. A NUL, a control or direction mark, a
// byte beyond ASCII or a text longer than the field would be cut or compared
// otherwise than the device meant it, and the answer taken for another.
bool ReadableText(const json& value, size_t width) {
  if (value.is_null()) return true;  // no answer for this item
  if (!value.is_string()) return false;
  const std::string& s = value.get_ref<const std::string&>();
  if (s.size() >= width) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}
}  // namespace

bool IsSuccess(const std::string& answer) {
  std::string detail;
  return ParseResult(answer, detail) == kOk;
}

bool ParseMibInfo(const std::string& answer, DWORD* found, DWORD optionCount, ModelLibOptionEntry* options,
                  DWORD trayCount, ModelLibTrayRecord* trays) {
  if (found) *found = 0;
  json j;
  DWORD code = kOk;
  std::string detail;
  if (!Open(answer, j, code, detail)) return false;
  const json empty = json::object();
  const json& o = j.contains("options") && j["options"].is_object() ? j["options"] : empty;
  const json& t = j.contains("trays") && j["trays"].is_object() ? j["trays"] : empty;
  // The answer of each option asked for, the answers of each tray asked for.
  auto optionAnswer = [&](DWORD i) {
    auto it = o.find(std::string(options[i].keyword, strnlen(options[i].keyword, sizeof options[i].keyword)));
    return it != o.end() ? *it : json();
  };
  auto trayAnswer = [&](DWORD i, int k) {
    auto it = t.find(std::string(trays[i].keyword, strnlen(trays[i].keyword, sizeof trays[i].keyword)));
    return it != t.end() && it->is_array() && size_t(k) < it->size() ? (*it)[k] : json();
  };
  // Every text is checked before any is taken: an answer is used whole or
  // not at all.
  for (DWORD i = 0; options && i < optionCount; ++i)
    if (!ReadableText(optionAnswer(i), sizeof options[i].answer)) return false;
  for (DWORD i = 0; trays && i < trayCount; ++i)
    for (int k = 0; k < 6; ++k)
      if (!ReadableText(trayAnswer(i, k), sizeof trays[i].answers[k])) return false;
  for (DWORD i = 0; options && i < optionCount; ++i) PutText(options[i].answer, optionAnswer(i));
  for (DWORD i = 0; trays && i < trayCount; ++i)
    for (int k = 0; k < 6; ++k) PutText(trays[i].answers[k], trayAnswer(i, k));
  if (found) *found = Int(j, "found") ? 1 : 0;
  return true;
}

bool ParseSupplies(const std::string& answer, DWORD count, ModelLibConsumable* records) {
  json j;
  DWORD code = kOk;
  std::string detail;
  if (!records || !Open(answer, j, code, detail)) return false;
  auto items = j.find("items");
  if (items == j.end() || !items->is_array()) return false;
  for (DWORD i = 0; i < count; ++i) {
    ModelLibConsumable& r = records[i];
    std::memset(&r, 0, sizeof r);
    std::string name = "Consumable" + std::to_string(i + 1);
    std::memcpy(r.name, name.data(), name.size());
    if (i >= items->size() || !(*items)[i].is_object()) continue;
    const json& item = (*items)[i];
    long kind = Int(item, "kind");
    r.kind = kind >= 0 && kind <= 3 ? LONG(kind) : 0;
    long value = Int(item, "value");
    r.value = LONG(value < 0 ? 0 : value > 100 && r.kind == 1 ? 100 : value);
    r.barColour = COLORREF(Int(item, "color"));
  }
  return true;
}

}  // namespace qapiwire
