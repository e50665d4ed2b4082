/*
 * Checks how popups get opened: the font patcher on template bytes built in memory, the launchers'
 * choice of template and procedure, and MyDialogBox on dialogs from the compiled library. The
 * patcher tests run a built template through Patch and compare it with a Bytes value written out
 * by hand, so a wrong offset shows as a byte difference. The dialog tests install a modal script
 * first, because MyDialogBox does not return while the dialog runs. The script reads the state
 * from inside that call and then sends the command that closes the dialog.
 */
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/pagekit/page_state.h"
#include "stores/sheet/tests/fixture.h"
#include "testsupport/dlgtemplate.h"
#include "testsupport/sysroot.h"

namespace {

// Expected bytes written field by field, as the template format lays them out.
struct Bytes {
  std::vector<BYTE> b;
  // The low byte goes first, matching ReadWord and PutWord in the patcher, so the expected bytes
  // do not depend on the host's own byte order.
  Bytes& W(WORD v) { return b.push_back(BYTE(v)), b.push_back(BYTE(v >> 8)), *this; }
  Bytes& D(DWORD v) { return W(WORD(v)).W(WORD(v >> 16)); }
  Bytes& B(BYTE v) { return b.push_back(v), *this; }
  // One word per UTF-16 unit and a zero word at the end, so an empty string is the single word 0,
  // the same bytes as an absent menu or class.
  Bytes& S(const std::u16string& s) {
    for (char16_t c : s) W(WORD(c));
    return W(0);
  }
  // Alignment counts from the start of the template, so this is right only while the vector holds
  // everything from the header on.
  Bytes& Pad() {
    while (b.size() % 4) b.push_back(0);
    return *this;
  }
};

// The limit of 32 includes the terminator, so a face keeps at most 31 characters, the same limit
// the patcher applies.
DlgTemplateFont Font(WORD points, const char16_t* face, WORD weight = 400, BYTE italic = 0, BYTE charset = 1) {
  DlgTemplateFont f{};
  f.points = points, f.weight = weight, f.italic = italic, f.charset = charset;
  lstrcpynW(f.face, face, 32);
  return f;
}

// The buffer has the capacity the library computes: twice the source, or the source plus 73 bytes
// when that is more. It is filled with 0xCD rather than zero, so a padding byte the patcher left
// unwritten would fail the comparison. Cutting it to the returned length turns a failure, which
// returns 0, into an empty vector.
std::vector<BYTE> Patch(const std::vector<BYTE>& source, const DlgTemplateFont& font) {
  std::vector<BYTE> out(PatchedTemplateCapacity(DWORD(source.size())), 0xCD);
  DWORD n = PatchDlgTemplateFont(source.data(), DWORD(source.size()), font, out.data(), DWORD(out.size()));
  out.resize(n);
  return out;
}

// DS_SETFONT is not included: the expected headers add it wherever the source was given a font,
// and without it the patcher looks for no font block.
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | DS_MODALFRAME;

TEST(TemplateFont, PlainTemplateTakesShorterFaceAndItemsRealign) {
  vlmtest::DlgTemplate t(false, kPopup, 0, 0, 100, 50);
  t.Title(u"Ab").Font(9, u"MS Shell Dlg").Item(vlmtest::kButton, IDOK, u"OK", WS_CHILD | BS_PUSHBUTTON, 5, 6, 40, 14);
  Bytes want;
  want.D(kPopup | DS_SETFONT).D(0).W(1).W(0).W(0).W(100).W(50);  // header
  want.W(0).W(0).S(u"Ab");                                      // menu, class, title
  want.W(8).S(u"Tahoma").Pad();                                 // new font block, items from byte 44
  // The item takes 18 bytes of fixed fields, 4 for the class ordinal, 6 of text and 2 for the
  // empty extra data, 30 in all. From byte 44 it ends at 74, which leaves the remainder of 2
  // checked below; the end of the list is not padded.
  want.D(WS_CHILD | BS_PUSHBUTTON).D(0).W(5).W(6).W(40).W(14).W(IDOK).W(0xFFFF).W(0x80).S(u"OK").W(0);
  EXPECT_EQ(Patch(t.Build(), Font(8, u"Tahoma")), want.b);
  EXPECT_EQ(want.b.size() % 4, 2u);  // the item list starts at 44, not the old 56
}

// Menu and class take the other two branches of SkipNameOrOrdinal, an ordinal after 0xFFFF and a
// string. The font block starts at byte 32 (18 + 4 + 8 + 2). The old face ends at 46, so its items
// began at 48; the new one ends at exactly 64, where Pad adds nothing and the items land 16 bytes
// further on.
TEST(TemplateFont, PlainTemplateWithOrdinalMenuAndClassNameTakesLongerFace) {
  vlmtest::DlgTemplate t(false, kPopup, 1, 2, 3, 4);
  t.Menu(5).Class(u"Cls").Title(u"").Font(10, u"Arial");
  t.Item(vlmtest::kStatic, 7, u"x", WS_CHILD, 0, 0, 1, 1);
  Bytes want;
  want.D(kPopup | DS_SETFONT).D(0).W(1).W(1).W(2).W(3).W(4);
  want.W(0xFFFF).W(5).S(u"Cls").S(u"");
  want.W(8).S(u"MS Shell Dlg 2").Pad();
  want.D(WS_CHILD).D(0).W(0).W(0).W(1).W(1).W(7).W(0xFFFF).W(0x82).S(u"x").W(0);
  EXPECT_EQ(Patch(t.Build(), Font(8, u"MS Shell Dlg 2")), want.b);
}

TEST(TemplateFont, ExtendedTemplateRewritesWeightItalicCharset) {
  vlmtest::DlgTemplate t(true, kPopup, 0, 0, 10, 10);
  t.Title(u"T").Font(9, u"MS Shell Dlg", 0, 0, 128);
  t.Item(vlmtest::kEdit, 1001, u"", WS_CHILD, 1, 1, 8, 8);
  Bytes want;
  // In an extended header the style comes fourth, at byte 12, after version, signature, help id
  // and extended style; the patcher must read DS_SETFONT there and not at byte 0.
  want.W(1).W(0xFFFF).D(0).D(0).D(kPopup | DS_SETFONT).W(1).W(0).W(0).W(10).W(10);
  want.W(0).W(0).S(u"T");
  // Weight, italic and charset follow the point size here, so 6 bytes come before the face instead
  // of 2. The block starts at 34, the face ends at 54 and Pad brings the items to 56; in the
  // source they began at 68.
  want.W(8).W(700).B(1).B(0).S(u"Tahoma").Pad();
  want.D(0).D(0).D(WS_CHILD).W(1).W(1).W(8).W(8).D(1001).W(0xFFFF).W(0x81).S(u"").W(0);
  EXPECT_EQ(Patch(t.Build(), Font(8, u"Tahoma", 700, 1, 0)), want.b);
}

TEST(TemplateFont, TemplatesWithoutFontBlockAndDamagedOnes) {
  // No DS_SETFONT, plain or extended with DS_FIXEDSYS alone: there is no font
  // block, and the copy is byte for byte the source.
  for (bool extended : {false, true}) {
    vlmtest::DlgTemplate t(extended, kPopup | (extended ? DS_FIXEDSYS : 0), 0, 0, 10, 10);
    t.Title(u"No font").Item(vlmtest::kButton, 1, u"B", WS_CHILD, 0, 0, 5, 5);
    const std::vector<BYTE> source = t.Build();
    EXPECT_EQ(Patch(source, Font(8, u"Tahoma")), source) << extended;
  }
  vlmtest::DlgTemplate t(false, kPopup, 0, 0, 10, 10);
  t.Title(u"Title").Font(9, u"MS Shell Dlg");
  std::vector<BYTE> source = t.Build();
  // Cut inside the face name, inside the title, inside the header.
  for (size_t cut : {source.size() - 2, size_t(26), size_t(10)}) {
    // The whole template is 62 bytes: 18 of header, 4 for menu and class, 12 of title, 2 of point
    // size and 26 of face. Dropping 2 loses the face's terminator, 26 falls 4 bytes into the title
    // that starts at 22, and 10 is short of the header. Each makes the patcher return 0 before it
    // writes.
    std::vector<BYTE> part(source.begin(), source.begin() + long(cut));
    EXPECT_TRUE(Patch(part, Font(8, u"Tahoma")).empty()) << cut;
  }
  // A plain template whose style's high word is 0xFFFF is still plain: only
  // version 1 with the signature makes a template extended.
  vlmtest::DlgTemplate odd(false, 0xFFFF0000u | DS_MODALFRAME, 0, 0, 10, 10);
  odd.Title(u"").Font(9, u"MS Shell Dlg");
  Bytes oddWant;
  // The first word of this style is 0x00C0, not 1, so the signature-like second word alone does
  // not switch the patcher to the 26-byte header.
  oddWant.D(0xFFFF0000u | DS_MODALFRAME | DS_SETFONT).D(0).W(0).W(0).W(0).W(10).W(10).W(0).W(0).S(u"");
  oddWant.W(8).S(u"Tahoma");
  EXPECT_EQ(Patch(odd.Build(), Font(8, u"Tahoma")), oddWant.b);
  // An output buffer too small for the result.
  std::vector<BYTE> small(20);
  // The new face would end at 34 + 2 + 14 = 50, rounded up to 52, which exceeds 20. The size is
  // compared before the first write, so a refused call leaves the buffer as it was.
  EXPECT_EQ(PatchDlgTemplateFont(source.data(), DWORD(source.size()), Font(8, u"Tahoma"), small.data(), 20), 0u);
}

TEST(TemplateFont, DefaultGuiFontIsEightPoints) {
  DlgTemplateFont f{};
  ASSERT_TRUE(GetDefaultGuiTemplateFont(&f));
  // The division by 20 drops the fraction: 165 / 20 is 8.25, stored as 8.
  EXPECT_EQ(f.points, 8);  // 11 pixels at 96 dpi = 165 twips
  EXPECT_EQ(std::u16string(f.face), u"MS Shell Dlg");
}

TEST(Launchers, TemplateChoiceBySwitches) {
  struct Row {
    const char* launcher;
    void (*set)(DeviceDescription&);
    BOOL propSheetData;
    WORD id;
    const char* proc;
  } rows[] = {
      {"Popup_SaveEasySetDlg", [](DeviceDescription& d) { d.Dlg_EasySet = 2; }, TRUE, 220, "Prc_SaveEasySetDlgProc"},
      {"Popup_SaveEasySetDlg", [](DeviceDescription& d) { d.Dlg_EasySet = 1; }, TRUE, 167, "Prc_SaveEasySetDlgProc"},
      {"Popup_OverlayInfoDlg", [](DeviceDescription& d) { d.Overlay_DlgType = 1, d.SoftOverlay_DlgType = 2; }, TRUE, 212, "Prc_OverlayInfoDlgProc"},
      {"Popup_OverlayInfoDlg", [](DeviceDescription& d) { d.Overlay_DlgType = 2, d.SoftOverlay_DlgType = 1; }, TRUE, 119, "Prc_OverlayInfoDlgProc"},
      {"Popup_OverlayInfoDlg", [](DeviceDescription& d) { d.Overlay_DlgType = 0, d.SoftOverlay_DlgType = 2; }, TRUE, 195, "Prc_OverlayInfoDlgProc"},
      {"Popup_OverlayFormMgrDlg", [](DeviceDescription& d) { d.PrinterOverlay_MgrType = 2; }, TRUE, 194, "Prc_OverlayFormMgrDlgProc"},
      {"Popup_OverlayFormMgrDlg", [](DeviceDescription& d) { d.PrinterOverlay_MgrType = 1; }, TRUE, 127, "Prc_OverlayFormMgrDlgProc"},
      {"Popup_DateTimePageEditDlg", [](DeviceDescription& d) { d.DateTimePage_DlgType = 4; }, TRUE, 224, "Prc_NumberingEditDlgProc"},
      {"Popup_DateTimePageEditDlg", [](DeviceDescription& d) { d.DateTimePage_DlgType = 1; }, TRUE, 2055, "Prc_DateTimePageEditDlgProc"},
      {"Popup_DateTimePageEditDlg", [](DeviceDescription& d) { d.DateTimePage_DlgType = 2; }, TRUE, 191, "Prc_DateTimePageEditDlgProc"},
      {"Popup_HeaderFooterDetailDlg", [](DeviceDescription& d) { d.HeaderFooter_DlgType = 2; }, TRUE, 223, "Prc_HeaderFooterDetail2DlgProc"},
      {"Popup_HeaderFooterDetailDlg", [](DeviceDescription& d) { d.HeaderFooter_DlgType = 1; }, TRUE, 185, "Prc_HeaderFooterDetailDlgProc"},
      {"Popup_CopyProtectEditDlg", [](DeviceDescription& d) { d.CopyProtect = 256; }, TRUE, 3270, "Prc_CopyProtectDrvEditDlgProc"},
      {"Popup_CopyProtectEditDlg", [](DeviceDescription& d) { d.CopyProtect = 1; }, TRUE, 2124, "Prc_CopyProtectEditDlgProc"},
      {"Popup_VersionDlg", [](DeviceDescription&) {}, TRUE, 186, "Prc_VersionInfoDlgProc"},
      {"Popup_ChkBlankRatioBox", [](DeviceDescription&) {}, FALSE, 3229, "Prc_ChkBlankRatioDlgProc"},
  };
  for (const Row& r : rows) {
    // A zeroed description per row means that only the switches the row sets can steer the choice.
    DeviceDescription d{};
    r.set(d);
    PopupChoice c{};
    ASSERT_TRUE(ChoosePopup(r.launcher, &d, r.propSheetData, &c)) << r.launcher;
    EXPECT_EQ(c.templateId, r.id) << r.launcher;
    EXPECT_STREQ(c.procedure, r.proc) << r.launcher;
  }
  // The Color Setting template by switch value and sheet form.
  const struct {
    // The first id is for a sheet that is property sheet data, the second for one that is not.
    // Values outside 1 to 8 get the pair of value 2, as 0 and 9 show; value 3 shares its first id
    // with value 1 but not its second.
    LONG type;
    WORD own, other;
  } colours[] = {{1, 123, 122}, {2, 125, 124}, {3, 123, 128}, {4, 2506, 2505}, {5, 2508, 2507},
                 {6, 2530, 2529}, {7, 2590, 2589}, {8, 3296, 3295}, {0, 125, 124}, {9, 125, 124}};
  for (const auto& c : colours) {
    DeviceDescription d{};
    d.Dlg_ColorSetting = c.type;
    PopupChoice own{}, other{};
    // The return value is not looked at, but both choices start zeroed, so a popup that was not
    // chosen would show up as template 0.
    ChoosePopup("Popup_ColorSettingDlg", &d, TRUE, &own);
    ChoosePopup("Popup_ColorSettingDlg", &d, FALSE, &other);
    EXPECT_EQ(own.templateId, c.own) << c.type;
    EXPECT_EQ(other.templateId, c.other) << c.type;
  }
  PopupChoice c{};
  // An unknown launcher name is refused even with no device description to read.
  EXPECT_FALSE(ChoosePopup("Popup_NoSuchDlg", nullptr, TRUE, &c));
  EXPECT_EQ(PopupParamKind("Popup_EasySetOptionDlg"), PopupParam::RecordWithSheet);
  EXPECT_EQ(PopupParamKind("Popup_AuthDeptSettingDlg"), PopupParam::OwnRecord);
  EXPECT_EQ(PopupParamKind("Popup_WatermarkDlg"), PopupParam::Sheet);
}

TEST(Launchers, FaxEntryPointsAnswerFixedResults) {
  EXPECT_EQ(FaxCoverSheet_PopupDialog(), -1);
  EXPECT_EQ(Popup_FaxSendToDlg(nullptr), 2);
}

// MyDialogBox over the compiled dialog library.
class RunDialog : public ::testing::Test {
 protected:
  // Loaded once for the suite. Each test asserts the handle first, because a null module would
  // make the resource lookup search the test program itself.
  static void SetUpTestSuite() {
    InitCommonControls();  // the dialogs hold tab and list view controls
    module_ = LoadLibraryW(vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXS.DLL").c_str());
  }
  // The script's context points at a local variable of the test that has just ended, and a
  // simulated version would carry over into the next test, so both are reset even after a failed
  // assertion.
  void TearDown() override {
    VlmResetSystemVersion();
    VlmSetModalScript(nullptr, nullptr);
  }
  struct Seen {
    LONG exStyle = 0;
    LONG fontHeight = 0;
    std::u16string caption;
  };
  // Opens `id` through MyDialogBox and records what the running dialog shows.
  static INT_PTR Open(WORD id, Seen* seen) {
    // The lambda captures nothing and gets its target through the context pointer. IDOK is sent
    // last, after all readings, because PendingPopupProc closes the dialog on it; that also makes
    // IDOK the result of MyDialogBox.
    VlmSetModalScript(
        [](HWND dialog, int, void* context) -> BOOL {
          auto* s = static_cast<Seen*>(context);
          s->exStyle = GetWindowLongW(dialog, GWL_EXSTYLE);
          LOGFONTW lf{};
          GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof lf, &lf);
          s->fontHeight = lf.lfHeight;
          WCHAR text[64] = {};
          GetWindowTextW(dialog, text, 64);
          s->caption = text;
          SendMessageW(dialog, WM_COMMAND, IDOK, 0);
          return FALSE;
        },
        seen);
    return MyDialogBox(module_, nullptr, id, PendingPopupProc, 0);
  }
  static inline HMODULE module_ = nullptr;
};

TEST_F(RunDialog, VersionDecidesHelpButtonAndFont) {
  ASSERT_NE(module_, nullptr);
  struct Row {
    const char* name;
    DWORD major, platform;
    WORD id;
    bool helpButton;
    LONG fontHeight;
  } rows[] = {
      // Vista and later: plain templates lose the help button; extended ones keep their style.
      {"vista plain", 6, VER_PLATFORM_WIN32_NT, 168, false, -12},
      {"xp plain", 5, VER_PLATFORM_WIN32_NT, 168, true, -12},
      // The 9x family runs every template in the 8-point GUI font.
      {"9x plain", 4, VER_PLATFORM_WIN32_WINDOWS, 168, true, -11},
      {"9x extended", 4, VER_PLATFORM_WIN32_WINDOWS, 3229, false, -11},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // TemplateCopy asks for the version at every open, so it has to be set before the dialog is
    // created. In the 9x rows the patched 8-point font gives 8 * 96 / 72 = 10.67, a height of 11
    // pixels.
    VlmSetSystemVersion(r.major, 0, r.platform);
    Seen seen;
    EXPECT_EQ(Open(r.id, &seen), IDOK);
    EXPECT_EQ((seen.exStyle & WS_EX_CONTEXTHELP) != 0, r.helpButton);
    EXPECT_EQ(seen.fontHeight, r.fontHeight);
    EXPECT_FALSE(seen.caption.empty());
  }
  // With no resource to copy, TemplateCopy returns null and MyDialogBox falls back to opening by
  // id, which fails with -1.
  Seen seen;
  EXPECT_EQ(Open(9999, &seen), -1);  // no such template
  VlmSetSystemVersion(4, 0, VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_EQ(Open(9999, &seen), -1);
}

TEST_F(RunDialog, MyTabIsQuietWhilePopupRunsAndRestoredAfter) {
  ASSERT_NE(module_, nullptr);
  sheettest::SheetFixture sheet(kSheetModePreferences);
  MyTabContextHead myTab{MYTAB_CONTEXT_TAG, 0};
  sheet.sheet->native.work.pMyTab = &myTab;
  struct Run {
    MyTabContextHead* myTab;
    MyTabContextHead during;
  } run{&myTab, {}};
  auto script = [](HWND dialog, int, void* context) -> BOOL {
    auto* r = static_cast<Run*>(context);
    // The copy has to be taken inside the modal call, since MyDialogBox puts both fields back
    // before it returns.
    r->during = *r->myTab;
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return FALSE;
  };
  struct Row {
    const char* name;
    WORD id;
    bool viaRecord;
    INT_PTR result;
    DWORD tagDuring, openDuring;
  } rows[] = {
      {"sheet popup", 168, false, IDCANCEL, 0, 1},
      {"record whose first field is the sheet", 170, true, IDCANCEL, 0, 1},
      {"popup without a sheet context", 2171, false, IDCANCEL, MYTAB_CONTEXT_TAG, 0},
  };
  // The sheet must be the first field: PopupSheet reads one pointer at the address the parameter
  // holds.
  LPVOID record[2] = {&sheet.page, nullptr};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // 0xEEEE matches none of the expected values, so a script that never ran cannot pass for one
    // that saw the right state.
    run.during = MyTabContextHead{0xEEEE, 0xEEEE};
    VlmSetModalScript(script, &run);
    const LPARAM param = r.viaRecord ? reinterpret_cast<LPARAM>(record) : reinterpret_cast<LPARAM>(&sheet.page);
    EXPECT_EQ(MyDialogBox(module_, nullptr, r.id, PendingPopupProc, param), r.result);
    EXPECT_EQ(run.during.tag, r.tagDuring);
    EXPECT_EQ(run.during.popupOpen, r.openDuring);
    EXPECT_EQ(myTab.tag, MYTAB_CONTEXT_TAG);
    EXPECT_EQ(myTab.popupOpen, 0u);
  }
  // A popup that cannot open restores the tag too.
  EXPECT_EQ(MyDialogBox(module_, nullptr, 9999, PendingPopupProc, reinterpret_cast<LPARAM>(&sheet.page)), -1);
  // Id 9999 takes the default case of PopupSheet, so the tag was cleared before the open failed.
  // The failure comes back as a return value, not an exception, and so the restoring code still
  // runs.
  EXPECT_EQ(myTab.tag, MYTAB_CONTEXT_TAG);
  EXPECT_EQ(myTab.popupOpen, 0u);
  // The launchers tell the system's own sheets from a plug-in host's.
  EXPECT_TRUE(PopupSheetIsPropSheetData(PopupParam::Sheet, reinterpret_cast<LPARAM>(&sheet.page)));
  EXPECT_TRUE(PopupSheetIsPropSheetData(PopupParam::RecordWithSheet, reinterpret_cast<LPARAM>(record)));
  // The same page was accepted as Sheet above; OwnRecord is answered from the kind alone, before
  // the pointer is looked at.
  EXPECT_FALSE(PopupSheetIsPropSheetData(PopupParam::OwnRecord, reinterpret_cast<LPARAM>(&sheet.page)));
  sheettest::DocPluginFixture plugin(0);
  EXPECT_FALSE(PopupSheetIsPropSheetData(PopupParam::Sheet, reinterpret_cast<LPARAM>(&plugin.page)));
}

// A popup holds its sheet's state while it is open, as an open page does: on
// a sheet none of whose pages is open, what the rules keep of the sheet (here
// the watermark reduction) lives while the popup runs and goes with it, so the
// next popup starts afresh. A popup whose parameter carries no sheet holds
// none.
TEST_F(RunDialog, PopupHoldsItsSheetsStateWhileOpen) {
  ASSERT_NE(module_, nullptr);
  sheettest::SheetFixture sheet(kSheetModePreferences);
  struct Run {
    const PROPSHEETPAGEW* page;
    bool held;
    LONG reductionFound;
  } run{&sheet.page, false, -1};
  auto script = [](HWND dialog, int, void* context) -> BOOL {
    auto* r = static_cast<Run*>(context);
    r->held = PageState_EngineSlot(r->page) != nullptr;
    r->reductionFound = SheetWatermarkReduction(r->page).resolution;
    // Leaves a mark on the sheet's state. If that state outlived the popup, the second round would
    // find 600 instead of 0.
    SetSheetWatermarkReduction(r->page, {600, 2});
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return FALSE;
  };
  const LPARAM param = reinterpret_cast<LPARAM>(&sheet.page);
  for (const char* round : {"first popup", "second popup"}) {
    SCOPED_TRACE(round);
    VlmSetModalScript(script, &run);
    EXPECT_EQ(MyDialogBox(module_, nullptr, 168, PendingPopupProc, param), IDCANCEL);
    EXPECT_TRUE(run.held);
    EXPECT_EQ(run.reductionFound, 0) << "a popup starts with none of an earlier one's state";
    EXPECT_EQ(sheet.sheet->native.work.pPageKit, nullptr) << "freed as the popup closed";
  }
  VlmSetModalScript(script, &run);
  // The parameter is still the page, but PopupSheet returns null for this id, so no state is
  // opened for it. The flag was true after the second round, so false also proves that the script
  // ran again.
  EXPECT_EQ(MyDialogBox(module_, nullptr, tpl::kAuthDept, PendingPopupProc, param), IDCANCEL);
  EXPECT_FALSE(run.held) << "the authentication popup's parameter is no sheet";
  EXPECT_EQ(sheet.sheet->native.work.pPageKit, nullptr);
}

}  // namespace
