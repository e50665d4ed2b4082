#include "sheetui/overlaygroup/overlay_text.h"

#include "stores/devovl/devovl_table.h"
#include "stores/localize/tables.h"

namespace {

std::u16string SideName(bool prints, LONG number, const UIWorkArea* work) {
  if (!prints) return DevOvl_Text("DevOvl_OFF");
  const DevOvlRecord* r = DevOvlTable_Record(work, number);
  if (!r) return DevOvl_Text("DevOvl_Unknown");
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
  const LONG back = i.bDevOvlSameSurface ? i.DevOvlSurface.nDevOvlNo : i.DevOvlBack.nDevOvlNo;
  return DevOvl_Text("DevOvlSurface") + u"\r\n  " + SideName(i.bDevOvlSurfacePrint, i.DevOvlSurface.nDevOvlNo, work) +
         u"\r\n" + DevOvl_Text("DevOvlBack") + u"\r\n  " + SideName(i.bDevOvlBackPrint, back, work);
}

std::u16string TwoPageOverlayText(const std::u16string& first, bool firstNone, const std::u16string& other,
                                  bool otherNone) {
  std::u16string text;
  auto page = [&](const char* key, const char16_t* fallback, const std::u16string& form, bool none) {
    text += GlobalTextOr(key, fallback) + u"\r\n";
    text += none ? u"\r\n" : u"  " + form + u"\r\n";
  };
  page("OvlInfo_FirstPage", u"FirstPage", first, firstNone);
  page("OvlInfo_OtherPages", u"OtherPages", other, otherNone);
  return text;
}
