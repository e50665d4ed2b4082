// Tooltips on the property sheet's tabs: one tip per tab whose title the
// model description gives, set up by the first page that initialises.
#include <cstring>
#include <vector>

#include "stores/localize/tables.h"
#include "uikit/numtext/numtext.h"
#include "sheetui/pagehooks/pagehooks.h"

namespace {

constexpr int kTipUnits = 512;
constexpr int kTitleUnits = 48;

constexpr TabTipRow Row(const char* section, const char* key, const char* tipSection) {
  TabTipRow r{};
  for (int i = 0; section[i]; ++i) r.section[i] = section[i];
  for (int i = 0; key[i]; ++i) r.titleKey[i] = key[i];
  for (int i = 0; tipSection[i]; ++i) r.tipSection[i] = tipSection[i];
  return r;
}

TabTipRow g_rows[] = {
    Row("Property_MT1", "Prop_MyTab1", "Tab_Prop_MyTab"),
    Row("Property_1", "Prop_Basic", "Tab_Prop_Basic"),
    Row("Property_2", "Prop_Layout", "Tab_Prop_Layout"),
    Row("Property_12", "Prop_Finisher", "Tab_Prop_FinishingPage"),
    Row("Property_3", "Prop_CoverPage", "Tab_Prop_CoverPage"),
    Row("Property_4", "Prop_WatermarksForms", "Tab_Prop_WatermarksForms"),
    Row("Property_6", "Prop_Quality", "Tab_Prop_Quality"),
    Row("Property_Other", "Prop_Other", "Tab_Prop_Other"),
    Row("Property_13", "Prop_Initialize", "Tab_Prop_Initialize"),
    Row("", "", ""),
};

// The element offsets of a section in chain order; none when it is missing.
std::vector<DWORD> Elements(DataFile* file, const char* section) {
  const DWORD entry = DataFile_FindEntry(file, section);
  if (entry == 0) return {};
  return SectionChainOffsets(file, entry);
}

void AppendCut(WCHAR* tip, const WCHAR* add) {
  int length = lstrlenW(tip);
  for (int i = 0; add[i] && length < kTipUnits - 1; ++i) tip[length++] = add[i];
  tip[length] = 0;
}

void LoadRow(DataFile* file, TabTipRow& row) {
  row.title[0] = 0;
  row.tip[0] = 0;
  for (DWORD at : Elements(file, row.section)) {
    char key[DATAFILE_STRING_BUFFER];
    ReadElementKey(file, at, key);
    if (!SameTextNoCaseA(key, row.titleKey, 31)) continue;
    ReadElementText(file, at, row.title, kTitleUnits);
    break;
  }
  for (DWORD at : Elements(file, row.tipSection)) {
    WCHAR text[256] = {};
    if (!ReadElementText(file, at, text, 256) || !text[0]) continue;
    // Each backslash-n is a line break of the tip.
    WCHAR line[512] = {};
    for (int i = 0, o = 0; text[i] && o < 510; ++i) {
      if (text[i] == u'\\' && text[i + 1] == u'n') {
        line[o++] = u'\r';
        line[o++] = u'\n';
        ++i;
      } else {
        line[o++] = text[i];
      }
    }
    if (row.tip[0]) AppendCut(row.tip, u"\r\n");
    AppendCut(row.tip, line);
  }
}

}  // namespace

TabTipRow* TabTipTable() { return g_rows; }

void LoadTabTooltipTexts(DataFile* file) {
  if (!file) return;
  for (TabTipRow* row = g_rows; row->section[0]; ++row) LoadRow(file, *row);
}

void SetupTabTooltips(HWND page, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return;
  HWND sheet = GetParent(page);
  HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  if (!tab) return;
  InitCommonControls();
  if (SendMessageW(tab, TCM_GETTOOLTIPS, 0, 0)) return;  // the first page did it for the sheet
  HWND tips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, sheet, nullptr,
                              nullptr, nullptr);
  if (!tips) return;
  SendMessageW(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
  SendMessageW(tips, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
  SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, 1024);
  SendMessageW(tab, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tips), 0);
  const LRESULT count = SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    RECT r{};
    if (!SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) continue;
    WCHAR text[256] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 255;
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    for (TabTipRow* row = g_rows; row->section[0]; ++row) {
      if (lstrcmpW(row->title, text) != 0) continue;
      TOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      tool.hwnd = tab;
      tool.uId = static_cast<UINT_PTR>(i);
      tool.rect = r;
      tool.lpszText = row->tip;
      SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
      break;
    }
  }
}
