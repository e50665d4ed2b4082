// Locale facts of the simulated machine: the ANSI code page, the user's
// language and the answers of GetLocaleInfo for the few fields the driver reads.
#include "base/internal.h"

#include <cstring>

namespace vlmplat {
namespace {

// Answers locale queries from one process-wide settings record, guarded by a mutex, and a fixed
// table of known locales. Readers copy the record through Current, while VlmSetLocaleSettings
// replaces it whole, so a change shows in the next call. GetLocaleInfoA goes through
// GetLocaleInfoW, which validates the buffer and lets LocaleField choose between the user's
// settings and the table row before it writes text or a raw number.
struct LocaleState {
  std::mutex mu;
  VlmLocaleSettings settings{1252, 0x0409, 0x0409, 1, 1};
};

// The state is allocated once and never deleted, so calls made while static objects are being
// destroyed still find a live mutex.
LocaleState& State() {
  static auto* s = new LocaleState;
  return *s;
}

// Returns a copy made under the lock, so a caller sees one consistent set of values even if
// another thread replaces them meanwhile.
VlmLocaleSettings Current() {
  LocaleState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.settings;
}

struct LocaleRow {
  LCID lcid;
  int country;
  int measure;
  UINT ansiCodePage;
  const char16_t* iso639;
  const char16_t* englishLanguage;
};

// A locale without a row here is refused by LocaleField, even when it is the user's own.
constexpr LocaleRow kLocales[] = {
    {0x0409, 1, 1, 1252, u"en", u"English"},   {0x0809, 44, 0, 1252, u"en", u"English"},
    {0x0411, 81, 0, 932, u"ja", u"Japanese"},  {0x0407, 49, 0, 1252, u"de", u"German"},
    {0x040C, 33, 0, 1252, u"fr", u"French"},   {0x0410, 39, 0, 1252, u"it", u"Italian"},
    {0x0C0A, 34, 0, 1252, u"es", u"Spanish"},  {0x0413, 31, 0, 1252, u"nl", u"Dutch"},
};

const LocaleRow* FindLocale(LCID lcid) {
  for (const auto& row : kLocales)
    if (row.lcid == lcid) return &row;
  return nullptr;
}

constexpr DWORD kLocaleNoUserOverride = 0x80000000;

// The value of one field as text and, where it is numeric, as a number.
bool LocaleField(LCID locale, DWORD type, std::u16string* text, DWORD* number, bool* numeric, DWORD* error) {
  VlmLocaleSettings settings = Current();
  // Naming the user's locale by its id counts as the user too: with userLcid 0x0409, a query for
  // 0x0409 gets the configured country code, not the row's.
  bool user = locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0 ||
              locale == settings.userLcid;
  LCID lcid = user ? settings.userLcid : locale;
  // The mask drops the sort bits above the language id, so 0x00010407 finds the 0x0407 row.
  const LocaleRow* row = FindLocale(lcid & 0xFFFF);
  if (!row) {
    *error = ERROR_INVALID_PARAMETER;
    return false;
  }
  *numeric = true;
  switch (type) {
    case LOCALE_ICOUNTRY: *number = static_cast<DWORD>(user ? settings.countryCode : row->country); break;
    case LOCALE_IMEASURE: *number = static_cast<DWORD>(user ? settings.measureSystem : row->measure); break;
    // The code page comes from the row even for the user's locale, whereas GetACP reads the
    // settings.
    case LOCALE_IDEFAULTANSICODEPAGE: *number = row->ansiCodePage; break;
    case LOCALE_SISO639LANGNAME: *text = row->iso639; *numeric = false; break;
    case LOCALE_SENGLANGUAGE: *text = row->englishLanguage; *numeric = false; break;
    default: *error = ERROR_INVALID_FLAGS; return false;
  }
  if (*numeric) *text = FromUtf8(std::to_string(*number));
  return true;
}

}  // namespace
}  // namespace vlmplat

using namespace vlmplat;

void VlmGetLocaleSettings(VlmLocaleSettings* out) {
  if (out) *out = Current();
}

void VlmSetLocaleSettings(const VlmLocaleSettings* settings) {
  if (!settings) return;
  LocaleState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  s.settings = *settings;
}

UINT GetACP() { return Current().ansiCodePage; }
LANGID GetUserDefaultLangID() { return Current().userLangId; }
LANGID GetSystemDefaultLangID() { return Current().userLangId; }
LANGID GetUserDefaultUILanguage() { return Current().userLangId; }
LCID GetUserDefaultLCID() { return Current().userLcid; }
LCID GetThreadLocale() { return Current().userLcid; }

int GetLocaleInfoW(LCID locale, DWORD type, LPWSTR data, int size) {
  if (size < 0 || (size > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool asNumber = type & LOCALE_RETURN_NUMBER;
  std::u16string text;
  DWORD number = 0, error = ERROR_SUCCESS;
  bool numeric = false;
  // The modifier bits are stripped because the switch in LocaleField matches bare field values.
  if (!LocaleField(locale, type & ~DWORD(LOCALE_RETURN_NUMBER | kLocaleNoUserOverride), &text, &number, &numeric,
                   &error)) {
    SetLastError(error);
    return 0;
  }
  if (asNumber) {
    if (!numeric) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // The buffer is measured in WCHARs, so a four-byte DWORD takes two units.
    constexpr int kUnits = sizeof(DWORD) / sizeof(WCHAR);
    if (size == 0) return kUnits;
    if (size < kUnits) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(data, &number, sizeof number);
    return kUnits;
  }
  // The count includes the terminator: "English" needs 8.
  int needed = static_cast<int>(text.size() + 1);
  if (size == 0) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  text.copy(data, text.size());
  data[text.size()] = 0;
  return needed;
}

int GetLocaleInfoA(LCID locale, DWORD type, LPSTR data, int size) {
  if (size < 0 || (size > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (type & LOCALE_RETURN_NUMBER) {
    // The number comes back as a DWORD in the buffer, measured in bytes here.
    WCHAR wide[2];
    // The query runs before the size checks, so a bad locale or field fails even when only the
    // size is asked for.
    if (!GetLocaleInfoW(locale, type, wide, 2)) return 0;
    if (size == 0) return sizeof(DWORD);
    if (size < static_cast<int>(sizeof(DWORD))) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(data, wide, sizeof(DWORD));
    return sizeof(DWORD);
  }
  WCHAR wide[128];
  int n = GetLocaleInfoW(locale, type, wide, 128);
  if (!n) return 0;
  // Because n counts the terminator, it is converted as well and included in the returned length.
  return WideCharToMultiByte(CP_ACP, 0, wide, n, data, size, nullptr, nullptr);
}
