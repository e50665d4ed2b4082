// A rig for page tests: the UI library started over a copy of the build's
// driver folder (or a sibling model compiled from the sample's sources), a
// printer of that driver, and modeless sheets of this system's own form
// whose pages are the library's page procedures, reached as the
// printer-interface library's trampolines reach them.
#pragma once

#include <gtest/gtest.h>
#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "records/sheet_context.h"
#include "sheetui/pagekit/page_def.h"
#include "stores/settings/doc_defaults.h"
#include "stores/sheet/sheet.h"
#include "stores/sheet/sheet_host.h"
#include "spool/driver_package.h"
#include "startup/startup.h"
#include "state/state.h"
#include "testing/model_fixture.h"
#include "testsupport/dlgtemplate.h"
#include "testsupport/sysroot.h"

namespace pagetest {

// The sample model's description sources with `from` replaced by `to` in
// them (a sibling model with a switch changed).
inline std::string SiblingModel(const std::vector<std::pair<std::string, std::string>>& edits) {
  const std::string dir = std::string(VLM_TEST_SOURCE_DIR) + "/models/qx380-2/";
  std::ifstream root(dir + "model.vpds");
  std::string source, line;
  while (std::getline(root, line)) {
    if (line.rfind("include \"", 0) != 0) {
      source += line + "\n";
      continue;
    }
    const std::string name = line.substr(9, line.size() - 10);
    std::ifstream part(dir + name);
    std::stringstream text;
    text << part.rdbuf();
    source += text.str() + "\n";
  }
  for (const auto& [from, to] : edits) {
    const size_t at = source.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) source.replace(at, from.size(), to);
  }
  return source;
}

// The UI library's start-up over its own driver folder.
class UiLibrary {
 public:
  // `model`: the source of a sibling model, or empty for the sample model;
  // `modelLibraryConfig`: VLMDRVXD.CFG, or empty for none; `rules`: a
  // compiled constraint file to use instead of the sample model's, or empty.
  explicit UiLibrary(const std::string& model = "", const std::string& modelLibraryConfig = "",
                     const std::string& rules = "") {
    for (const char* name : {"VLMDRVXU.DLL", "VLMDRVXS.DLL", "VLMDRVXR.DLL", "VLMDRVXD.DLL", "VLMDRVXC.DLL",
                             "VLMDRVXX.DLL", "VLMDRVXJ.DLL", "VLMDRVXF.DLL", "VLMDRVXD.VPD", "VLMDRVXC.VPD",
                             "VLMDRVXM.VPD", "VLMDRVX_.VPD", "VLMDRVXK.DAT"}) {
      std::error_code error;
      std::filesystem::copy_file(std::string(VLM_TEST_DRIVER_DIR) + "/" + name, folder_.file(name), error);
    }
    if (!model.empty()) drvtest::CompileModel(folder_, model, "model.vpds", false);
    if (!rules.empty()) {
      std::error_code error;
      std::filesystem::copy_file(rules, folder_.file("VLMDRVXC.VPD"), std::filesystem::copy_options::overwrite_existing,
                                 error);
      EXPECT_FALSE(error) << rules;
    }
    if (!modelLibraryConfig.empty()) std::ofstream(folder_.file("VLMDRVXD.CFG")) << modelLibraryConfig;
    self_ = LoadLibraryExW(vlmtest::U16(folder_.file("VLMDRVXU.DLL")).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(self_, nullptr);
    UiLibraryAttach(self_);
    EXPECT_NE(GetDeviceDescription(), nullptr);
    InitCommonControls();
  }
  ~UiLibrary() {
    VlmSetModalScript(nullptr, nullptr);
    VlmResetMessageBoxes();
    UiLibraryDetach();
    if (self_) FreeLibrary(self_);
  }
  // Adds a printer of this driver and opens it for administration.
  HANDLE AddPrinter(const char16_t* name) {
    drvtest::AddPrinter(name, folder_.path());
    return drvtest::OpenAdmin(name);
  }
  const vlmtest::TempDir& folder() const { return folder_; }

 private:
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  HMODULE self_ = nullptr;
};

// What the sheet frame was told: every PSM_CHANGED with its page.
struct SheetLog {
  std::vector<HWND> changed;
  WNDPROC frameProc = nullptr;
};

// A modeless sheet of this system's own form on one printer, with the given
// page procedures (by template id) and a plain second page to switch to.
class TestSheet {
 public:
  TestSheet(HANDLE printer, const std::vector<std::pair<WORD, DLGPROC>>& pages, LONG mode = kSheetModePreferences,
            DWORD permission = 1)
      : own_(mode, permission, SheetHandleValue(printer)), printer_(printer), mode_(mode), permission_(permission) {
    Fill();
    for (const auto& [id, proc] : pages) {
      PROPSHEETPAGEW p{};
      p.dwSize = sizeof p;
      p.hInstance = reinterpret_cast<HINSTANCE>(GetDlgResInst());
      p.pszTemplate = MAKEINTRESOURCEW(id);
      p.pfnDlgProc = proc;
      p.lParam = reinterpret_cast<LPARAM>(own_.sheet.get());
      records_.push_back(p);
    }
    PROPSHEETPAGEW plain{};
    plain.dwSize = sizeof plain;
    plain.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
    plain.pResource = PlainTemplate();
    plain.pszTitle = u"Plain";
    plain.pfnDlgProc = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
    records_.push_back(plain);
  }
  ~TestSheet() {
    if (IsWindow(sheet_)) DestroyWindow(sheet_);
  }

  // The sheet window closed with its pages; the settings stay.
  void Close() {
    if (IsWindow(sheet_)) DestroyWindow(sheet_);
    sheet_ = nullptr;
  }

  // The sheet closed and a new sheet of the same printer made in the very
  // memory of the old one, as the allocator may place the next sheet where
  // the last one was (open it again with Open).
  void RenewInPlace() {
    Close();
    if (own_.sheet->native.work.pStampLists) GlobalFree(own_.sheet->native.work.pStampLists);
    std::memset(static_cast<void*>(own_.sheet.get()), 0, sizeof(PropSheetData));
    Sheet_InitOwnContext(own_.sheet.get(), &own_.page, mode_, permission_, SheetHandleValue(printer_));
    Fill();
  }

  // Pages on a plug-in host's document context instead (before Open).
  void UseContext(PROPSHEETPAGEW* context) {
    other_ = context;
    for (PROPSHEETPAGEW& p : records_)
      if (!(p.dwFlags & PSP_DLGINDIRECT)) p.lParam = context->lParam;
  }
  // Settings may be prepared before the sheet opens.
  PropSheetData& data() { return *own_.sheet; }
  OEMDEV& oemdev() { return *Sheet_GetOEMDEV(context()); }
  PROPSHEETPAGEW* context() { return other_ ? other_ : &own_.page; }

  HWND Open(UINT startPage = 0) {
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
    h.nStartPage = startPage;
    h.pszCaption = u"Printing Preferences";
    h.nPages = UINT(records_.size());
    h.ppsp = records_.data();
    sheet_ = reinterpret_cast<HWND>(PropertySheetW(&h));
    EXPECT_TRUE(IsWindow(sheet_));
    Logs()[sheet_].frameProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(sheet_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameProc)));
    VlmDrainMessages(0);
    return sheet_;
  }
  HWND sheet() const { return sheet_; }
  HWND page() const { return reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  HWND item(int id) const { return GetDlgItem(page(), id); }
  std::vector<HWND>& changed() { return Logs()[sheet_].changed; }
  HWND tab() const { return reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETTABCONTROL, 0, 0)); }
  // Clicks the tab of the plain page (the current page is asked to let go).
  bool Leave() {
    VlmSelectTab(tab(), int(records_.size()) - 1);
    return SendMessageW(tab(), TCM_GETCURSEL, 0, 0) == LRESULT(records_.size()) - 1;
  }
  void Back(int index = 0) { VlmSelectTab(tab(), index); }
  bool Select(int id, const char16_t* text) { return VlmSelectItemByText(item(id), text) != FALSE; }
  bool Type(int id, const char16_t* text) {
    SetWindowTextW(item(id), u"");
    return VlmTypeText(item(id), text) != FALSE;
  }
  std::u16string Text(int id) const {
    WCHAR text[256] = {};
    GetWindowTextW(item(id), text, 256);
    return text;
  }
  std::u16string Selected(int id) const {
    const LRESULT at = SendMessageW(item(id), CB_GETCURSEL, 0, 0);
    if (at < 0) return u"(none)";
    WCHAR text[256] = {};
    SendMessageW(item(id), CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return text;
  }

 private:
  static std::map<HWND, SheetLog>& Logs() {
    static std::map<HWND, SheetLog> logs;
    return logs;
  }
  static LRESULT CALLBACK FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    SheetLog& log = Logs()[w];
    if (m == PSM_CHANGED) log.changed.push_back(reinterpret_cast<HWND>(wp));
    return CallWindowProcW(log.frameProc, w, m, wp, lp);
  }
  static const DLGTEMPLATE* PlainTemplate() {
    static const std::vector<BYTE> bytes = [] {
      vlmtest::DlgTemplate t(false, WS_CHILD | DS_CONTROL, 0, 0, 100, 50);
      t.Font(9, u"MS Shell Dlg").Title(u"Plain");
      return t.Build();
    }();
    return reinterpret_cast<const DLGTEMPLATE*>(bytes.data());
  }

  // The sheet's printer and default settings.
  void Fill() {
    PropSheetData& s = *own_.sheet;
    WCHAR name[260] = {};
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    if (GetPrinterW(printer_, 2, info.data(), needed, &needed))
      lstrcpynW(name, reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPrinterName, 260);
    lstrcpynW(s.printerName, name, 260);
    std::memcpy(&s.working.oemdev, Sheet_GetDefaultOEMDEV(&own_.page), sizeof(OEMDEV));
    std::memcpy(&s.working.devDMode.devOption, GetDevOptionTemplate(), sizeof(DevOption));
    s.working.dm.dmSize = sizeof(DEVMODEW);
    s.working.dm.dmDriverExtra = WORD(sizeof(FullDMode) - sizeof(DEVMODEW));
    s.working.dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    s.working.dm.dmPaperSize = s.working.oemdev.nPaperSize;
    s.working.dm.dmCopies = SHORT(s.working.oemdev.nCopies);
  }

  OwnSheetContext own_;
  PROPSHEETPAGEW* other_ = nullptr;
  HANDLE printer_;
  LONG mode_;
  DWORD permission_;
  std::vector<PROPSHEETPAGEW> records_;
  HWND sheet_ = nullptr;
};

// The page procedure as the printer-interface library's trampoline calls it:
// the user slot holds the page context before WM_INITDIALOG reaches it.
template <INT_PTR (*Proc)(HWND, UINT, WPARAM, LPARAM)>
INT_PTR CALLBACK Trampoline(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_INITDIALOG) SetWindowLongPtrW(w, DWLP_USER, lp);
  return Proc(w, m, wp, lp);
}

// (control -> "class type") of template `dialog` from the templates'
// cross-reference (`xref`: the path of xref.tsv).
inline std::map<int, std::string> TemplateControls(const char* xref, const std::string& dialog) {
  std::map<int, std::string> controls;
  std::ifstream in(xref);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, control, cls, type;
    std::getline(fields, id, '\t');
    std::getline(fields, control, '\t');
    std::getline(fields, cls, '\t');
    std::getline(fields, type, '\t');
    if (id == dialog) controls[std::stoi(control)] = cls + " " + type;
  }
  return controls;
}

// Whether a control of the map has the class and type the template gives it.
inline bool ControlKindFits(ControlKind kind, const std::string& control) {
  auto has = [&](const char* text) { return control.find(text) != std::string::npos; };
  switch (kind) {
    case ControlKind::Label: return has("SS_LEFT") || has("STATIC");
    case ControlKind::Group: return has("BS_GROUPBOX");
    case ControlKind::Picture: return has("SS_OWNERDRAW") || has("BS_OWNERDRAW") || has("STATIC");
    case ControlKind::Icon: return has("BS_OWNERDRAW");
    case ControlKind::Radio: return has("RADIO");
    case ControlKind::Check: return has("CHECKBOX");
    case ControlKind::Combo: return has("COMBOBOX");
    case ControlKind::Edit: return has("EDIT");
    case ControlKind::Spin: return has("updown");
    case ControlKind::Button: return has("BS_PUSHBUTTON") || has("BS_DEFPUSHBUTTON");
    case ControlKind::Pane: return has("SS_OWNERDRAW") || has("EDIT") || has("BS_OWNERDRAW");
    case ControlKind::List: return has("LISTBOX");
    case ControlKind::Foreign: return false;
  }
  return false;
}

// The wParam of a control's WM_COMMAND.
inline WPARAM Command(int id, WORD code) { return WPARAM(MAKELONG(WORD(id), code)); }

// The message boxes shown so far, as "kind: text".
inline std::vector<std::u16string> Boxes() {
  std::vector<std::u16string> out;
  for (DWORD i = 0; i < VlmMessageBoxCount(); ++i) {
    VLM_MESSAGEBOX_RECORD r{};
    VlmGetMessageBox(i, &r);
    out.push_back(r.text);
  }
  return out;
}

#ifdef VLM_XREF_TSV
// (control -> "class type") of a template, from the templates' cross-reference.
inline std::map<int, std::string> TemplateControls(int dialog) {
  return TemplateControls(VLM_XREF_TSV, std::to_string(dialog));
}

// The control map covers template `dialog` with fitting kinds, names no
// control the template lacks (but the foreign frames), and every control
// that writes settings is disabled on a sheet without permission.
inline void ExpectMapCoversTemplate(const PageDef& def, int dialog) {
  const std::map<int, std::string> controls = TemplateControls(dialog);
  ASSERT_FALSE(controls.empty());
  std::set<int> mapped;
  for (const PageControl* row : PageControlRows(def)) {
    if (row->kind == ControlKind::Foreign) {
      EXPECT_FALSE(controls.count(row->id)) << row->id;
      continue;
    }
    mapped.insert(row->id);
    auto it = controls.find(row->id);
    ASSERT_NE(it, controls.end()) << row->id << " is not on template " << dialog;
    EXPECT_TRUE(ControlKindFits(row->kind, it->second)) << row->id << ": " << it->second;
    if (row->flags & kCtlSetting) {
      EXPECT_TRUE(row->flags & kCtlReadOnly) << row->id;
    }
  }
  for (const auto& [id, control] : controls) EXPECT_TRUE(mapped.count(id)) << id << " " << control << " is not in the map";
}

// The help pairs and the read-only set of a page's control map.
inline std::map<int, LONG> MapHelp(const PageDef& def) {
  std::map<int, LONG> help;
  for (const PageControl* row : PageControlRows(def))
    if (row->helpContext) help[row->id] = row->helpContext;
  return help;
}
inline std::set<int> MapReadOnly(const PageDef& def) {
  std::set<int> ids;
  for (const PageControl* row : PageControlRows(def))
    if (row->flags & kCtlReadOnly) ids.insert(row->id);
  return ids;
}
#endif

}  // namespace pagetest
