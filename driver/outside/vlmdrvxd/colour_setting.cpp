// The Color Setting dialog: per kind of object the RGB source profile,
// rendering intent, grey treatment and halftone, the graphics choice and, on
// the larger form, the simulation and destination profiles. The lists are
// the model description's own sections, numbered as the driver numbers their
// keys; the choices are read from the sheet's OEMDEV when the dialog opens and
// written back only on OK. Cancel puts back the whole OEMDEV as it was when
// the dialog opened (the profile management it opens may have changed it).
#include "colour_setting.h"

#include <cstring>
#include <map>
#include <vector>

#include "datafile/datafile.h"
#include "model/file_access.h"
#include "model/fixed_keys.h"
#include "records/oemdev.h"
#include "records/sheet_context.h"

namespace colourset {
namespace {

// The ids the driver gives for the templates this library knows: the plain
// form (templates 122, 123, 128) and the larger one (124, 125).
constexpr DWORD kPlainForm = 123, kLargeForm = 125;

constexpr WORD kDefaultButton = 1032;
constexpr WORD kSameAsImage = 3360, kSameAsText = 3361, kMatchPaperColour = 3364;

struct ListControl {
  WORD label;
  WORD list;
  const char* section;  // of the model description
  const char* field;    // of the OEMDEV
};
const ListControl kLists[] = {
    {3344, 3345, "Img_RGBProf", "nImageRGBColor"},      {3346, 3347, "Img_RGBColorMatch", "ColorImage.nColorChg"},
    {3348, 3349, "Img_RGBGray", "ColorImage.nMkBlack"}, {3350, 3351, "Img_Halftone", "ColorImage.nScreen"},
    {3352, 3353, "Text_RGBProf", "nCharRGBColor"},      {3354, 3355, "Text_RGBColorMatch", "ColorChar.nColorChg"},
    {3356, 3357, "Text_RGBGray", "ColorChar.nMkBlack"}, {3358, 3359, "Text_Halftone", "ColorChar.nScreen"},
    {3362, 3363, "SimulationProf", "nSimProfileMode"},  {3365, 3366, "Simu_CMYKGray", "nSimCMYKGray"},
    {3367, 3368, "DestinationProf", "nDestProfileMode"},
};

struct Row {
  LONG id;
  std::u16string text;
};
struct List {
  std::vector<Row> rows;
  int defaultRow = -1;
};

struct Open {
  OEMDEV* settings = nullptr;
  OEMDEV opened{};
  std::map<WORD, List> lists;
  LONG graphicsDefault = 1;
  LONG matchPaperDefault = 0;
};

std::u16string g_descriptionPath;

// What the library keeps for an open dialog it runs: in the dialog window's
// user data from WM_INITDIALOG, freed at WM_NCDESTROY.
Open* OpenOf(HWND dialog) { return reinterpret_cast<Open*>(GetWindowLongPtrW(dialog, GWLP_USERDATA)); }

// Sections whose rows are numbered by their place in the list.
bool ByPosition(const char* section) {
  for (const char* name : fixedkeys::kPositionSettings)
    if (model_io::EqualsNoCase(name, section)) return true;
  return false;
}

// The rows of a section in file order; keys the driver does not number are
// left out, so every row stands for a value the settings can hold.
List ReadList(DataFile* file, const char* section) {
  List list;
  const DWORD entry = DataFile_FindEntry(file, section);
  VpdEntryHeader header{};
  model_io::ListHeader counts{};
  if (entry == 0 || !DataFile_ReadEntry(file, entry, &header) || !model_io::ReadListHeader(file, entry, &counts))
    return list;
  char defaultKey[DATAFILE_STRING_BUFFER] = {};
  DataFile_GetDefaultKey(file, section, defaultKey, sizeof defaultKey);
  DWORD at = header.firstElement;
  for (DWORD n = 0; n < counts.count && at != 0; ++n) {
    VpdElement element{};
    if (!DataFile_ReadElement(file, at, &element)) break;
    char key[DATAFILE_STRING_BUFFER] = {};
    WCHAR text[DATAFILE_WSTRING_BUFFER] = {};
    if (element.keyOffset && DataFile_ReadString(file, element.keyOffset, key)) {
      LONG id = static_cast<LONG>(n);
      if (ByPosition(section) || fixedkeys::FindId(section, key, &id)) {
        if (!element.textOffset || !DataFile_ReadWString(file, element.textOffset, text)) text[0] = 0;
        if (model_io::EqualsNoCase(key, defaultKey)) list.defaultRow = static_cast<int>(list.rows.size());
        list.rows.push_back({id, text[0] ? std::u16string(text) : std::u16string(key, key + std::strlen(key))});
      }
    }
    if (!DataFile_ChainContinues(at, element.next)) break;
    at = element.next;
  }
  return list;
}

bool DefaultIs(DataFile* file, const char* section, const char* key) {
  char found[DATAFILE_STRING_BUFFER] = {};
  return DataFile_GetDefaultKey(file, section, found, sizeof found) && model_io::EqualsNoCase(found, key);
}

void LoadLists(Open& open) {
  DataFile* file = g_descriptionPath.empty() ? nullptr : DataFile_OpenW(g_descriptionPath.c_str());
  if (!file) return;
  for (const ListControl& c : kLists) open.lists[c.list] = ReadList(file, c.section);
  open.graphicsDefault = DefaultIs(file, "Graphics", "Graph_MatchText") ? 0 : 1;
  open.matchPaperDefault = DefaultIs(file, "MatchPaperColor", "MatchPaperColorON") ? 1 : 0;
  DataFile_Close(file);
}

LONG Read(const OEMDEV& d, const char* name) {
  OemDevField field{};
  return OemDevFindField(name, &field) ? OemDevReadInt(d, field) : 0;
}
void Write(OEMDEV& d, const char* name, LONG value) {
  OemDevField field{};
  if (OemDevFindField(name, &field)) OemDevWriteInt(d, field, value);
}

void SelectId(HWND list, LONG id) {
  const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  LRESULT pick = -1;
  for (LRESULT i = 0; i < count && pick < 0; ++i)
    if (static_cast<LONG>(SendMessageW(list, CB_GETITEMDATA, WPARAM(i), 0)) == id) pick = i;
  SendMessageW(list, CB_SETCURSEL, WPARAM(pick), 0);
}

void ShowChoices(HWND dialog, const OEMDEV& d) {
  for (const ListControl& c : kLists)
    if (HWND list = GetDlgItem(dialog, c.list)) SelectId(list, Read(d, c.field));
  const bool sameAsImage = Read(d, "nColorGraphics") != 0;
  CheckDlgButton(dialog, kSameAsImage, sameAsImage ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kSameAsText, sameAsImage ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, kMatchPaperColour, Read(d, "bMatchPaperColor") ? BST_CHECKED : BST_UNCHECKED);
}

void Fill(HWND dialog, const Open& open) {
  for (const ListControl& c : kLists) {
    HWND list = GetDlgItem(dialog, c.list);
    if (!list) continue;
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const auto it = open.lists.find(c.list);
    const bool any = it != open.lists.end() && !it->second.rows.empty();
    if (any)
      for (const Row& row : it->second.rows) {
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.text.c_str()));
        SendMessageW(list, CB_SETITEMDATA, WPARAM(at), LPARAM(row.id));
      }
    // A list the model does not offer cannot be chosen.
    EnableWindow(list, any);
    if (HWND label = GetDlgItem(dialog, c.label)) EnableWindow(label, any);
  }
}

void ShowDefaults(HWND dialog, const Open& open) {
  for (const ListControl& c : kLists) {
    const auto it = open.lists.find(c.list);
    if (it != open.lists.end() && it->second.defaultRow >= 0)
      SendMessageW(GetDlgItem(dialog, c.list), CB_SETCURSEL, WPARAM(it->second.defaultRow), 0);
  }
  CheckDlgButton(dialog, kSameAsImage, open.graphicsDefault ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kSameAsText, open.graphicsDefault ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(dialog, kMatchPaperColour, open.matchPaperDefault ? BST_CHECKED : BST_UNCHECKED);
}

void Store(HWND dialog, OEMDEV& d) {
  for (const ListControl& c : kLists) {
    HWND list = GetDlgItem(dialog, c.list);
    const LRESULT at = list ? SendMessageW(list, CB_GETCURSEL, 0, 0) : -1;
    if (at >= 0) Write(d, c.field, static_cast<LONG>(SendMessageW(list, CB_GETITEMDATA, WPARAM(at), 0)));
  }
  Write(d, "nColorGraphics", IsDlgButtonChecked(dialog, kSameAsImage) == BST_CHECKED ? 1 : 0);
  if (GetDlgItem(dialog, kMatchPaperColour))
    Write(d, "bMatchPaperColor", IsDlgButtonChecked(dialog, kMatchPaperColour) == BST_CHECKED ? 1 : 0);
}

}  // namespace

void SetDescriptionPath(const std::u16string& path) { g_descriptionPath = path; }

bool DialogProc(DWORD dialogId, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (dialogId != kPlainForm && dialogId != kLargeForm) return false;
  if (message == WM_INITDIALOG) {
    // The driver's commands find the sheet context in the dialog's slot.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    Open open;
    open.settings = page ? SheetContextOEMDEV(reinterpret_cast<const void*>(page->lParam)) : nullptr;
    if (open.settings) open.opened = *open.settings;
    LoadLists(open);
    Fill(dialog, open);
    if (open.settings) ShowChoices(dialog, *open.settings);
    delete OpenOf(dialog);
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new Open(std::move(open))));
    *result = TRUE;
    return true;
  }
  if (message == WM_NCDESTROY) {
    delete OpenOf(dialog);
    SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
    return false;
  }
  Open* held = OpenOf(dialog);
  if (message != WM_COMMAND || !held) return false;
  Open& open = *held;
  switch (LOWORD(wParam)) {
    case IDOK:
      if (open.settings) Store(dialog, *open.settings);
      EndDialog(dialog, IDOK);
      break;
    case IDCANCEL:
      if (open.settings) *open.settings = open.opened;
      EndDialog(dialog, IDCANCEL);
      break;
    case kDefaultButton:
      ShowDefaults(dialog, open);
      break;
    default:
      return false;
  }
  *result = TRUE;
  return true;
}

}  // namespace colourset
