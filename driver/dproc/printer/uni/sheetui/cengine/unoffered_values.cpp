// Settings that hold a value the model does not offer, settled beside the
// settling against the installed options: a record an earlier build stored
// (an id the model has since changed), a favourite of that time, a record
// an application made. The sheet's refresh runs and every job put such a
// value back to the model's default, so that no list shows an empty choice
// (a page whose list names no row cannot be left) and no job prints a
// choice the sheet cannot show. The sheet says once what it put back.
#include <vlmplat/text.h>

#include <string>
#include <vector>

#include "records/oemdev.h"
#include "sheetui/cengine/engine_internal.h"
#include "sheetui/favsummary/favsummary.h"
#include "stores/setfile/offered_values.h"

namespace {

// The heading of the message, and its text when the model has none.
constexpr DWORD kSettledHeadingSlot = 3;
constexpr char16_t kSettledHeading[] =
    u"Settings stored earlier hold choices this printer does not offer. They were set to their defaults:";

std::u16string Widen(const char* ascii) { return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii)); }

}  // namespace

std::u16string SettleUnofferedChoices(Run& run) {
  if (run.printerSheet || !run.sheet.oemdev) return {};
  OfferedModel model = OfferedModelOfLibrary();
  if (run.desc) model.desc = run.desc;
  std::vector<SettledValue> settled;
  if (!OemDev_SettleUnoffered(model, run.sheet.oemdev, SettleScope::ChoicesOnly, &settled)) return {};
  // The settings by the names the favourites' summary gives them, each once.
  std::u16string text = PoolText(MessagePool::ChgMessageStr, kSettledHeadingSlot);
  if (text.empty()) text = kSettledHeading;
  const BOOL labels = LoadShowSettingTable();
  std::vector<std::u16string> named;
  for (const SettledValue& s : settled) {
    WCHAR label[128] = {};
    if (labels) GetShowSettingText(OemDev_OfferedLabelKey(s.key), label, 128);
    const std::u16string name = label[0] ? std::u16string(label) : Widen(s.key);
    bool seen = false;
    for (const std::u16string& n : named) seen |= n == name;
    if (seen) continue;
    named.push_back(name);
    AppendLine(text, u"  " + name, CST_TEXT_CAPACITY);
  }
  if (labels) FreeShowSettingTable();
  return text;
}

bool SettleJobUnofferedValues(OEMDEV* block) {
  std::vector<SettledValue> settled;
  if (!OemDev_SettleUnoffered(OfferedModelOfLibrary(), block, SettleScope::AllFields, &settled)) return false;
  // A job has no one to tell but a debugger: one note names every field.
  std::u16string note = u"Stored settings the model does not offer were set to their defaults:";
  for (const SettledValue& s : settled) {
    OemDevField field;
    WCHAR now[16] = {};
    if (OemDevFindField(s.key, &field)) VlmFormatW(now, 16, u"%d", OemDevReadInt(*block, field));
    WCHAR was[16];
    VlmFormatW(was, 16, u"%d", s.value);
    note += u" " + Widen(s.key) + u"=" + was + u" (now " + now + u")";
  }
  note += u".\n";
  OutputDebugStringW(note.c_str());
  return true;
}
