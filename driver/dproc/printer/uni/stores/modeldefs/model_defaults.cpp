/*
 * Answers small questions about the current model and the installed printer driver, and keeps a
 * list of font faces. The model queries walk option rows of the current device description and
 * fall back to a default when it or a matching row is absent. The driver queries read a driver
 * information block into a local buffer and hand back static or copied text. Tab-paper defaults,
 * driver name and language tag live in file-level storage, so a later call changes what an earlier
 * caller sees. The tab-paper setup reads the default paper, which must be settled first.
 */
#include "stores/modeldefs/model_defaults.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "model/device_description.h"
#include "model/option_lists.h"
#include "model/switches.h"
#include "stores/optitems/opt_items.h"
#include "records/oemdev.h"
#include "stores/settings/doc_defaults.h"
#include "stores/settings/settings.h"
#include "spool/spool.h"
#include "state/state.h"
#include "exports/export_guard.h"

namespace {

constexpr TabPaperDefaults kBuiltInTabPaper = {9, 2100, 2970, 1860, 5, 34, 34, 10, 0};
// The working copy: start-up may overwrite it from a model row, and the reset copies the constant
// back.
TabPaperDefaults g_tabPaper = kBuiltInTabPaper;

// One unit longer than the 259 characters copied at most, so the zeroed last unit ends the string.
WCHAR g_driverName[260];
WCHAR g_languageTag[64];

}  // namespace

// ---- tab paper defaults ----------------------------------------------------------------------

const TabPaperDefaults& GetTabPaperDefaults() { return g_tabPaper; }

void ResetTabPaperDefaults() { g_tabPaper = kBuiltInTabPaper; }

void InitFontAndTabPaperDefaults() {
  const DeviceDescription* desc = GetDeviceDescription();
  const LONG paper = GetDefaultPaperId();
  for (const OptionRecord* r = desc ? desc->TabPaperPaperSizeList : nullptr; r && r->keyword[0];
       r = NextOptionRow(r)) {
    // The size check comes before the cast, because a shorter row would not hold the fields read
    // below. When no row fits, `g_tabPaper` stays as it was, so a repeated start-up has to reset
    // it first.
    if (r->id != paper || r->rowSize != sizeof(TabPaperRow)) continue;
    const auto* row = reinterpret_cast<const TabPaperRow*>(r);
    // A4-sized tab stock and smaller papers space their tabs differently.
    const bool paperOne = paper == 1;
    g_tabPaper = {paper, row->a, row->b, row->c, 5, paperOne ? 15 : 34, paperOne ? 15 : 34, paperOne ? 5 : 10, 0};
    return;
  }
}

// ---- driver queries ---------------------------------------------------------------------------------

BOOL HasPrinterAdminAccess(LPCWSTR printerName) {
  if (!printerName) return FALSE;
  // OpenPrinterW takes a writable name, so it gets a copy; the + 1 brings the terminator along.
  std::vector<WCHAR> name(printerName, printerName + lstrlenW(printerName) + 1);
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, &defaults)) return FALSE;
  ClosePrinter(printer);
  return TRUE;
}

VLM_EXPORT void GetCompanyName(LPWSTR buffer, DWORD capacity) try {
  if (!buffer || capacity < 1) return;
  std::memset(buffer, 0, capacity * sizeof(WCHAR));
  // Stops one short of the capacity, leaving a zero from the memset as terminator: a capacity of 5
  // takes four characters.
  for (DWORD i = 0; RegistryVendorName[i] && i + 1 < capacity && i < 255; ++i) buffer[i] = RegistryVendorName[i];
} catch (...) {
  ExportFailure();
}

BOOL FindOzuReruLocationId(LPCSTR keyword, DWORD* outId) {
  const DeviceDescription* desc = GetDeviceDescription();
  for (const OptionRecord* r = desc && keyword ? desc->OzuReruLocationList : nullptr; r && r->keyword[0];
       r = NextOptionRow(r)) {
    if (std::strcmp(r->keyword, keyword) == 0) {
      if (outId) *outId = static_cast<DWORD>(r->id);
      return TRUE;
    }
  }
  // Also reached with a null keyword or no model, since the loop then has no rows.
  if (outId) *outId = GetDocumentTemplate()->dwOvlSrcType;
  return FALSE;
}

LPCWSTR GetDriverVersionEnvironment(HANDLE printer) {
  std::vector<BYTE> info;
  if (!UdcReadDriverLevel(printer, 2, &info)) return nullptr;
  switch (reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->cVersion) {
    case 2: return u"Windows NT x86 Version-2";
    case 3: return u"Windows NT x86 Version-3";
    default: return nullptr;
  }
}

LPCWSTR GetPrinterDriverName(HANDLE printer) {
  std::memset(g_driverName, 0, sizeof g_driverName);
  std::vector<BYTE> info;
  if (!UdcReadDriverLevel(printer, 1, &info)) return g_driverName;
  LPCWSTR name = reinterpret_cast<const DRIVER_INFO_1W*>(info.data())->pName;
  // `pName` is read while `info` is alive; the copy lets the name outlast that buffer.
  for (int i = 0; name && name[i] && i < 259; ++i) g_driverName[i] = name[i];
  return g_driverName;
}

LPCWSTR GetModelLanguageTag() {
  const DeviceDescription* desc = GetDeviceDescription();
  const LANGID id = desc ? static_cast<LANGID>(desc->CountryCode) : 0;
  char tag[64] = {};
  if (LPCSTR code = GetLanguageCode(id))
    std::snprintf(tag, sizeof tag, "%.63s", code);
  else
    std::snprintf(tag, sizeof tag, "%04x", static_cast<unsigned>(id));
  // Matters for the hex form too: 0x7c04 is printed as "7c04" and becomes "7C04".
  for (char* c = tag; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  std::memset(g_languageTag, 0, sizeof g_languageTag);
  MultiByteToWideChar(CP_ACP, 0, tag, -1, g_languageTag, 63);
  return g_languageTag;
}

// ---- installed font faces ---------------------------------------------------------------------------

FontFaceList::~FontFaceList() { FontFaceList_Clear(this); }

// Sets the head without freeing nodes, so it is meant for a new list; FontFaceList_Clear empties a
// used one.
void FontFaceList_Init(FontFaceList* list) {
  if (list) list->head = nullptr;
}

void FontFaceList_Add(FontFaceList* list, LPCWSTR faceName, const LOGFONTW* logFont) {
  if (!list || !faceName) return;
  FontFaceNode** tail = &list->head;
  // `tail` points at the link itself, so the final store works the same for an empty list and for
  // the last node.
  for (; *tail; tail = &(*tail)->next)
    if (lstrcmpW((*tail)->faceName, faceName) == 0) return;
  // The braces zero the node, which ends the copied name, closes the list and leaves an empty font
  // when `logFont` is null.
  auto* node = new (std::nothrow) FontFaceNode{};
  if (!node) return;
  for (int i = 0; faceName[i] && i < 64; ++i) node->faceName[i] = faceName[i];
  if (logFont) node->logFont = *logFont;
  *tail = node;
}

void FontFaceList_Clear(FontFaceList* list) {
  if (!list) return;
  for (FontFaceNode* node = list->head; node;) {
    FontFaceNode* next = node->next;
    delete node;
    node = next;
  }
  // Makes a second clear, such as the destructor's, find nothing to free.
  list->head = nullptr;
}
