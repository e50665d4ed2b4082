/*
 * Builds display strings from settings and form records without changing them. The two
 * side-by-side texts, for device overlays and for first and other pages, are put together from
 * labels and names looked up in tables. The row texts join a file or device name with its display
 * name when there is one, and a device row ends with the location found in the model description.
 */
#include "sheetui/overlaygroup/overlay_text.h"

#include <cstring>

#include "model/device_description.h"
#include "records/overlay_form.h"
#include "state/state.h"
#include "stores/devovl/devovl_table.h"
#include "stores/localize/tables.h"
#include "stores/overlay/form_lists.h"

namespace {

// A null path counts as empty, and a path ending in a separator gives an empty name.
std::u16string FileNameOf(LPCWSTR path) {
  const std::u16string text = path ? path : u"";
  const size_t cut = text.find_last_of(u"\\/");
  return cut == std::u16string::npos ? text : text.substr(cut + 1);
}

std::u16string SideName(bool prints, LONG number, const UIWorkArea* work) {
  if (!prints) return DevOvl_Text("DevOvl_OFF");
  const DevOvlListRecord* r = DevOvlTable_Record(work, number);
  if (!r) return DevOvl_Text("DevOvl_Unknown");
  // The name may fill its field with no terminator, so the count stops at kDevOvlTextUnits.
  size_t n = 0;
  while (n < kDevOvlTextUnits && r->name[n]) ++n;
  return std::u16string(r->name, n);
}

}  // namespace

std::u16string GlobalTextOr(const char* key, const char16_t* fallback) {
  const GlobalText* t = FindGlobalText(key);
  return t && t->text && t->text[0] ? std::u16string(t->text) : std::u16string(fallback);
}

std::u16string DeviceOverlayText(const OEMDEV& d, const UIWorkArea* work) {
  const OemDevOvlInfo& i = d.DevOvlInfo;
  // With the same-surface flag set, the back's own number is ignored: front 5 and back 6 both look
  // up 5. Whether the back prints still depends on its own flag.
  const LONG back = i.bDevOvlSameSurface ? i.DevOvlSurface.nDevOvlNo : i.DevOvlBack.nDevOvlNo;
  return DevOvl_Text("DevOvlSurface") + u"\r\n  " + SideName(i.bDevOvlSurfacePrint, i.DevOvlSurface.nDevOvlNo, work) +
         u"\r\n" + DevOvl_Text("DevOvlBack") + u"\r\n  " + SideName(i.bDevOvlBackPrint, back, work);
}

std::u16string TwoPageOverlayText(const std::u16string& first, bool firstNone, const std::u16string& other,
                                  bool otherNone) {
  std::u16string text;
  auto page = [&](const char* key, const char16_t* fallback, const std::u16string& form, bool none) {
    text += GlobalTextOr(key, fallback) + u"\r\n";
    // The flag decides, not the string: with `none` set, `form` is dropped even if it has text.
    text += none ? u"\r\n" : u"  " + form + u"\r\n";
  };
  page("OvlInfo_FirstPage", u"FirstPage", first, firstNone);
  page("OvlInfo_OtherPages", u"OtherPages", other, otherNone);
  return text;
}

std::u16string OverlayHostRowText(LPCWSTR path, const BYTE* header) {
  WCHAR name[kOverlayFormNameChars] = {};
  FormHeader_Name(header, name, kOverlayFormNameChars);
  const std::u16string file = FileNameOf(path);
  return name[0] ? file + u" (" + name + u")" : file;
}

std::u16string OverlayDeviceRowText(const DevFormNode& n) {
  // The fields come from stored lists and the device: a full field has no terminator.
  char narrowName[sizeof n.name + 1] = {}, narrowDisplay[sizeof n.displayName + 1] = {};
  std::memcpy(narrowName, n.name, sizeof n.name);
  std::memcpy(narrowDisplay, n.displayName, sizeof n.displayName);
  // Sized by the byte counts, as a narrow byte converts to at most one UTF-16 unit.
  WCHAR name[sizeof narrowName] = {}, display[sizeof narrowDisplay] = {};
  MultiByteToWideChar(CP_ACP, 0, narrowName, -1, name, int(sizeof narrowName));
  MultiByteToWideChar(CP_ACP, 0, narrowDisplay, -1, display, int(sizeof narrowDisplay));
  const std::u16string where = OverlayLocationName(n.location);
  return display[0] ? std::u16string(name) + u" (" + display + u") " + where : std::u16string(name) + u" " + where;
}

std::u16string OverlayLocationName(LONG id) {
  const DeviceDescription* desc = GetDeviceDescription();
  for (const OptionRecord* r = desc ? desc->OzuReruLocationList : nullptr; r && r->keyword[0]; r = NextOptionRow(r))
    if (r->id == id && r->rowSize == sizeof(OptionRow272)) {
      // The cast is valid only because rowSize was checked; a row of another size is passed over
      // even when its id matches.
      const auto* row = reinterpret_cast<const OptionRow272*>(r);
      WCHAR text[49] = {};
      // Copies the whole field, so the zeroed buffer must stay longer than it to keep a
      // terminator.
      std::memcpy(text, row->displayName, sizeof row->displayName);
      return text;
    }
  return u"";
}
