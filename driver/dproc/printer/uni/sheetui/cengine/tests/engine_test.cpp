// The constraint engine: rule programs, the load-time checks, and DoConstraints
// on dialogs built from the compiled templates, with rules compiled by the
// product's own compiler and message boxes answered from the queue.
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/cengine/engine_internal.h"
#include "sheetui/cengine/rule_map.h"
#include "sheetui/combotips/combotips.h"
#include "stores/constraints/constraint_file.h"
#include "stores/easyset/easyset.h"
#include "sheetui/hints/hint_pane.h"
#include "layout/layout.h"
#include "stores/localize/builders.h"
#include "stores/settings/doc_defaults.h"
#include "model/device_options.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "state/state.h"
#include "testing/model_fixture.h"
#include "uikit/hostquery/host_queries.h"
#include "vpdc-cst/vpdccst.h"

#include <gtest/gtest.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/hostfacts.h>
#include <vlmplat/useract.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vlmtest::U16;

// ---- programs and compare codes ------------------------------------------------------------------
ConstraintRule Program(std::vector<DWORD>& ids, BYTE conditions) {
  ConstraintRule rule{};
  rule.conditionCount = conditions;
  rule.idCount = LONG(ids.size());
  rule.ids = ids.data();
  return rule;
}

TEST(RulePrograms, EvaluateAndValidate) {
  struct Case {
    const char* name;
    std::vector<DWORD> ids;
    std::vector<BYTE> results;
    bool valid;
    LONG outcome;
  } cases[] = {
      {"(c0 and c1) or c2, c2 holds", {0, 1, 1003, 2, 1004, 1017}, {1, 0, 1}, true, 1},
      {"(c0 and c1) or c2, none", {0, 1, 1003, 2, 1004, 1017}, {1, 0, 0}, true, 0},
      {"c0 or c1", {0, 1, 1004, 1017}, {0, 1}, true, 1},
      {"no end marker", {0, 1, 1003}, {1, 1}, false, 0},
      {"condition past the rule's", {0, 5, 1003, 1017}, {1, 1}, false, 0},
      {"and with one result", {0, 1003, 1017}, {1}, false, 0},
      {"end with an empty stack", {1017}, {}, false, 0},
      {"no program", {}, {1}, true, 0},
  };
  for (Case& c : cases) {
    ConstraintRule rule = Program(c.ids, BYTE(c.results.size()));
    char reason[96] = {};
    EXPECT_EQ(ValidateConstraintProgram(rule, reason, sizeof reason) != 0, c.valid) << c.name << ": " << reason;
    if (c.valid) {
      EXPECT_EQ(RunRuleProgram(rule, c.results), c.outcome) << c.name;
    }
  }
  // Twenty-one pushes overflow the stack the engine keeps.
  std::vector<DWORD> deep(21, 0);
  deep.push_back(1017);
  ConstraintRule rule = Program(deep, 1);
  EXPECT_FALSE(ValidateConstraintProgram(rule, nullptr, 0));
  std::vector<BYTE> one(1, 1);
  EXPECT_EQ(RunRuleProgram(rule, one), 0);
}

TEST(CompareCodes, Table) {
  struct Case {
    LONG op, current, value;
    bool holds;
  } cases[] = {
      {1005, 3, 3, true},  {1005, 2, 3, false}, {1006, 2, 3, true},  {1007, 3, 3, false}, {1008, 3, 3, false},
      {1009, 2, 3, true},  {1009, 3, 3, false}, {1010, 4, 3, true},  {1011, 2, 3, true},  {1011, 3, 3, true},
      {1011, 4, 3, false}, {1012, 3, 3, true},  {1013, 3, 3, true},  {1013, 2, 3, false}, {1014, 4, 3, true},
      {1015, 3, 3, false}, {1010, -1, -2, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareValues(c.op, c.current, c.value), c.holds) << c.op << " " << c.current << " " << c.value;
}

// ---- the engine on dialogs --------------------------------------------------------------------------
struct TestSheet {
  OEMDEV oemdev;
  DevOption devOption;
  BYTE ruleFlags = 0;
  HWND dialog = nullptr;
  bool core = true;
  bool printer = false;
  bool excelJobControl = false;
  bool hostSpoolsRaw = false;
  LONG sharedFavourites = 0, personalFavourites = 0;
  LONG overlayForms = 0, sharedOverlayForms = 0;
  bool devicePasswordUsable = false;
  SheetEngineState* engine = nullptr;
};

std::vector<TestSheet*> g_sheets;

StopIconRow* FindStopIconRow(TestSheet* sheet, DWORD iconId) { return ::FindStopIconRow(sheet->engine, iconId); }

BOOL ResolveTestSheet(HWND dialog, ConstraintSheet* out) {
  for (TestSheet* s : g_sheets) {
    if (s->dialog != dialog) continue;
    std::memset(out, 0, sizeof *out);
    out->key = s;
    out->engineState = &s->engine;
    out->oemdev = &s->oemdev;
    out->devOption = &s->devOption;
    out->isCoreSheet = s->core;
    out->isPrinterSheet = s->printer;
    out->excelJobControl = s->excelJobControl;
    out->hostSpoolsRaw = s->hostSpoolsRaw;
    out->sharedFavourites = s->sharedFavourites;
    out->personalFavourites = s->personalFavourites;
    out->overlayForms = s->overlayForms;
    out->sharedOverlayForms = s->sharedOverlayForms;
    out->devicePasswordUsable = s->devicePasswordUsable;
    out->ruleFlags = &s->ruleFlags;
    out->editedTray = -1;
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK PageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

const char* kSampleRules = VLM_TEST_DRIVER_DIR "/VLMDRVXC.VPD";

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(model_.desc, nullptr);
    ResetSpecialItemIndexes();
    SetDeviceDescription(model_.desc);
    dialogs_ = LoadLibraryW(U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXS.DLL").c_str());
    ASSERT_NE(dialogs_, nullptr);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    for (MessagePool pool : {MessagePool::CstMessageStr, MessagePool::ChgMessageStr, MessagePool::ToolChipStr,
                             MessagePool::HintStr})
      AllocMessagePool(pool);
    AllocDialogHintBlocks();
    SetText(MessagePool::CstMessageStr, 0, u"Conflict");
    SetText(MessagePool::CstMessageStr, 1, u"Not possible:");
    SetText(MessagePool::ChgMessageStr, 0, u"Change");
    SetText(MessagePool::ChgMessageStr, 1, u"These settings change:\\nplease confirm. ");
    SetText(MessagePool::ToolChipStr, 1, u"Why: ");
    for (DWORD n = 200; n < 214; ++n) {
      std::u16string text = u"text " + U16(std::to_string(n));
      SetText(MessagePool::CstMessageStr, n, text.c_str());
      SetText(MessagePool::ChgMessageStr, n, text.c_str());
    }
    for (DWORD n = 400; n < 422; ++n) SetText(MessagePool::ToolChipStr, n, (u"reason " + U16(std::to_string(n))).c_str());
    SetConstraintSheetResolver(ResolveTestSheet);
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    for (TestSheet* s : g_sheets) {
      FreeConstraintSheetState(s->engine);
      if (s->dialog) DestroyWindow(s->dialog);
      delete s;
    }
    g_sheets.clear();
    SetConstraintSheetResolver(nullptr);
    VlmSetHostFacts(nullptr);
    FreeRuleItemMap();
    FreeItemTable();
    SetDeviceOptionTable(nullptr);
    FreeDeviceOptionTable(options_);
    FreeConstraintTables(GetConstraintHeader());
    FreeDialogHintBlocks();
    for (MessagePool pool : {MessagePool::CstMessageStr, MessagePool::ChgMessageStr, MessagePool::ToolChipStr,
                             MessagePool::HintStr})
      FreeMessagePool(pool);
    SetDeviceDescription(nullptr);
    if (dialogs_) FreeLibrary(dialogs_);
  }

  void SetText(MessagePool pool, DWORD n, const char16_t* text) {
    auto* base = static_cast<WCHAR*>(GlobalLock(GetMessagePool(pool)));
    ASSERT_NE(base, nullptr);
    lstrcpynW(base + n * MESSAGE_POOL_SLOT_UNITS, text, MESSAGE_POOL_SLOT_UNITS);
    GlobalUnlock(GetMessagePool(pool));
  }

  // Loads the rules (a source compiled here, or the sample model's file) and
  // builds the item table and the map over them.
  void LoadRules(const std::string& source) {
    // One media type for all trays keeps the media rules on nMediaType.
    model_.desc->MediaTypeDetail = 0;
    std::string path = kSampleRules;
    if (!source.empty()) {
      std::string error;
      path = dir_.file("VLMDRVXC.VPD");
      ASSERT_TRUE(vpdccst::CompileToFile(source, path, error)) << error;
    }
    LoadConstraintTablesFromPath(U16(path).c_str(), GetConstraintHeader());
    if (!options_) {
      DevOptionLoadBuiltInDefaults(devTemplate_);
      options_ = LoadDeviceOptionTable(model_.file, model_.desc, &devTemplate_);
      SetDeviceOptionTable(options_);
    }
    BuildItemTable(kSettingItemDefs, model_.desc, options_);
    BuildRuleItemMap(GetConstraintRules(), LONG(GetConstraintRuleCount()), GetSettingItemTable(), model_.desc, options_);
  }

  TestSheet* OpenPage(WORD templateId, HWND owner = nullptr) {
    auto* sheet = new TestSheet;
    OemDevLoadBuiltInDefaults(sheet->oemdev);
    sheet->devOption = devTemplate_;
    sheet->devOption.DisplayConstMsg = 1;
    sheet->dialog = CreateDialogParamW(reinterpret_cast<HINSTANCE>(dialogs_), MAKEINTRESOURCEW(templateId), owner,
                                       PageProc, 0);
    EXPECT_NE(sheet->dialog, nullptr);
    SetWindowLongPtrW(sheet->dialog, GWLP_ID, templateId);
    ShowWindow(sheet->dialog, SW_SHOW);
    g_sheets.push_back(sheet);
    return sheet;
  }

  LONG Run(TestSheet* sheet, DWORD control) { return DoConstraints(0, sheet->dialog, nullptr, control, -1, 0); }

  // The icon's reason after the last run, or "hidden".
  std::u16string IconReason(TestSheet* sheet, DWORD iconId) {
    StopIconRow* row = FindStopIconRow(sheet, iconId);
    if (!row) return u"no row";
    return row->shown ? std::u16string(row->reason) : u"hidden";
  }
  void NumberedTexts(std::initializer_list<DWORD> numbers) {
    for (DWORD n : numbers) SetText(MessagePool::ToolChipStr, n, (u"r" + U16(std::to_string(n))).c_str());
  }

  std::u16string LastBoxText() {
    VLM_MESSAGEBOX_RECORD box{};
    if (!VlmMessageBoxCount() || !VlmGetMessageBox(VlmMessageBoxCount() - 1, &box)) return u"";
    return box.text;
  }
  UINT LastBoxType() {
    VLM_MESSAGEBOX_RECORD box{};
    return VlmMessageBoxCount() && VlmGetMessageBox(VlmMessageBoxCount() - 1, &box) ? box.type : 0;
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  drvtest::OpenModel model_{std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD"};
  HMODULE dialogs_ = nullptr;
  DeviceOptionTable* options_ = nullptr;
  DevOption devTemplate_{};
};

LONG OptionRow(const DeviceOptionTable* table, const char* keyword) {
  const DeviceOptionRow* row = FindDeviceOption(table, keyword);
  return row ? LONG(row - table) : -1;
}

TEST_F(EngineTest, OtherModesAndDialogsWithoutASheet) {
  LoadRules("");
  TestSheet* basics = OpenPage(100);
  basics->oemdev.nCopies = 1;
  basics->oemdev.bCollate = 1;
  EXPECT_EQ(DoConstraints(1, basics->dialog, nullptr, 0, -1, 0), CST_RESULT_NONE);
  EXPECT_EQ(basics->oemdev.bCollate, 1);  // binding only, no rule ran
  HWND stray = CreateDialogParamW(reinterpret_cast<HINSTANCE>(dialogs_), MAKEINTRESOURCEW(100), nullptr, PageProc, 0);
  EXPECT_EQ(DoConstraints(0, stray, nullptr, 1011, -1, 0), CST_RESULT_NONE);
  DestroyWindow(stray);
  EXPECT_EQ(VlmMessageBoxCount(), 0u);
}

// A change that forces a dependent setting asks once; Yes applies it, No
// leaves the settings as they were and reports 100.
TEST_F(EngineTest, ForcedChangeAskedOnceThenAppliedOrDeclined) {
  LoadRules("");
  for (int answer : {IDYES, IDNO}) {
    TestSheet* basics = OpenPage(100);
    basics->oemdev.nCopies = 600;
    basics->oemdev.nOutputMethod = 1;  // JobRetention_On
    VlmResetMessageBoxes();
    VlmQueueMessageBoxAnswer(answer);
    LONG result = Run(basics, 1011);
    ASSERT_EQ(VlmMessageBoxCount(), 1u);
    EXPECT_EQ(LastBoxType(), UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(LastBoxText(), u"These settings change:\nplease confirm. text 207");
    if (answer == IDYES) {
      EXPECT_EQ(result, CST_RESULT_DONE);
      EXPECT_EQ(basics->oemdev.nOutputMethod, 0);
      // The rule's icon stands beside the output method with its reason.
      StopIconRow* icon = FindStopIconRow(basics, 1140);
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(icon->shown, 1u);
      EXPECT_EQ(std::u16string(icon->reason), u"Why: reason 407");
    } else {
      EXPECT_EQ(result, CST_RESULT_NO);
      EXPECT_EQ(basics->oemdev.nOutputMethod, 1);
    }
  }
}

TEST_F(EngineTest, RefreshForcesSilentlyAndAlreadySetAsksNothing) {
  LoadRules("");
  TestSheet* basics = OpenPage(100);
  basics->oemdev.nCopies = 1;
  basics->oemdev.bCollate = 1;
  EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
  EXPECT_EQ(basics->oemdev.bCollate, 0);
  EXPECT_EQ(IsDlgButtonChecked(basics->dialog, 1014), UINT(BST_UNCHECKED));
  // A change whose forced value is already in place asks nothing.
  EXPECT_EQ(Run(basics, 1011), CST_RESULT_DONE);
  EXPECT_EQ(VlmMessageBoxCount(), 0u);
  // Without DisplayConstMsg a change is applied without a question.
  basics->devOption.DisplayConstMsg = 0;
  basics->oemdev.bCollate = 1;
  EXPECT_EQ(Run(basics, 1011), CST_RESULT_DONE);
  EXPECT_EQ(basics->oemdev.bCollate, 0);
  EXPECT_EQ(VlmMessageBoxCount(), 0u);
}

// Two forcing rules that announce the same message: one line, and the
// heading only before the first announcement.
TEST_F(EngineTest, AnnouncementsOnceWithOneHeading) {
  LoadRules(R"(
rule forcing
  subject Collate
  target Collate = Collate_Off
  if Copies > 5
  action message 201
end
rule forcing
  subject JobRetention
  target JobRetention = JobRetention_Off
  if Copies > 5
  action message 201
  action message 202
end
)");
  TestSheet* basics = OpenPage(100);
  basics->oemdev.nCopies = 9;
  basics->oemdev.bCollate = 1;
  basics->oemdev.nOutputMethod = 1;
  VlmQueueMessageBoxAnswer(IDYES);
  EXPECT_EQ(Run(basics, 1011), CST_RESULT_DONE);
  EXPECT_EQ(LastBoxText(), u"These settings change:\nplease confirm. text 201\r\ntext 202");
  EXPECT_EQ(basics->oemdev.bCollate, 0);
  EXPECT_EQ(basics->oemdev.nOutputMethod, 0);
}

// Every rule is judged on the values before the walk. A value forced by a
// rule that a later forced value made false goes back, unless another rule
// of the same item still holds; a rule that tests its own item keeps what it
// forced.
TEST_F(EngineTest, ForcedValueWhoseConditionALaterRuleTookAwayGoesBack) {
  LoadRules(R"(
rule forcing
  subject OutputTray
  target OutputTray = OutTray_Finisher
  if Staple_op != Staple_Off
end
rule forcing
  subject Staple_op
  target Staple_op = Staple_Off
  if MediaType = Labels
  if Staple_op != Staple_Off
  expr 0 1 and end
end
rule forcing
  subject OutputTray
  target OutputTray = OutTray_Center
  if OutputOrder = Order_FaceUp
end
)");
  struct Case {
    const char* name;
    SHORT media;
    BYTE order;
    BYTE staple;
    SHORT tray;
  } cases[] = {
      {"stapled plain paper goes to the finisher", 256, 0, 3, 271},
      {"labels lose the staple and keep their tray", 260, 0, 0, 257},
      {"face-up labels still go to the centre tray", 260, 3, 0, 258},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSheet* finishing = OpenPage(110);
    finishing->oemdev.nMediaType = c.media;
    finishing->oemdev.nOutputMode = c.order;
    finishing->oemdev.nStapleMode = 3;
    finishing->oemdev.nOutBin = 257;
    EXPECT_EQ(Run(finishing, 0), CST_RESULT_DONE);
    EXPECT_EQ(finishing->oemdev.nStapleMode, c.staple);
    EXPECT_EQ(finishing->oemdev.nOutBin, c.tray);
  }
}

// The sample's document defaults satisfy its own rules: the refresh every
// page runs when it is shown forces nothing on them.
TEST_F(EngineTest, SampleDefaultsSatisfyTheSampleRules) {
  LoadRules("");
  for (WORD page : {WORD(100), WORD(110)}) {
    SCOPED_TRACE(page);
    TestSheet* sheet = OpenPage(page);
    ApplyDocDefaults(&sheet->oemdev, model_.file, model_.desc, TRUE, nullptr, nullptr, nullptr);
    const OEMDEV before = sheet->oemdev;
    EXPECT_EQ(Run(sheet, 0), CST_RESULT_DONE);
    EXPECT_EQ(std::memcmp(&before, &sheet->oemdev, sizeof before), 0)
        << "staple " << int(sheet->oemdev.nStapleMode) << " tray " << sheet->oemdev.nOutBin << " collate "
        << int(sheet->oemdev.bCollate);
  }
}

// A marking rule marks the option at a refresh; selecting it then is refused
// with a warning.
TEST_F(EngineTest, MarkedOptionIsRefused) {
  LoadRules("");
  TestSheet* layout = OpenPage(101);
  layout->oemdev.nPaperSize = 11;  // A5
  EXPECT_EQ(Run(layout, 0), CST_RESULT_DONE);
  const OptionRecord* booklet = OptionAt(model_.desc->DoubleSidesList, 2);
  ASSERT_STREQ(booklet->keyword, "Booklet");
  EXPECT_EQ(booklet->iconShown, 1u);
  const OptionRecord* simplex = OptionAt(model_.desc->DoubleSidesList, 0);
  EXPECT_EQ(simplex->iconShown, 0u);

  layout->oemdev.nDuplex = 3;
  EXPECT_EQ(Run(layout, 1286), CST_RESULT_REFUSED);
  EXPECT_EQ(LastBoxType(), UINT(MB_OK | MB_ICONWARNING));
  EXPECT_EQ(LastBoxText(), u"Not possible:text 200");

  // On Letter the mark goes at the next refresh.
  layout->oemdev.nPaperSize = 1;
  layout->oemdev.nDuplex = 1;
  EXPECT_EQ(Run(layout, 0), CST_RESULT_DONE);
  EXPECT_EQ(booklet->iconShown, 0u);
}

// The Double Sides list holds duplex table ids (1-4) as its item data, in an
// order of the page's own: a value the rules force selects the entry of that
// id, and the numbers are never taken for option rows.
TEST_F(EngineTest, ForcedDoubleSidesSelectsItsEntryById) {
  LoadRules("");
  TestSheet* layout = OpenPage(101);
  HWND sides = GetDlgItem(layout->dialog, 1286);
  ASSERT_NE(sides, nullptr);
  for (LRESULT id : {2, 1, 4, 3}) {
    const LRESULT at = SendMessageW(sides, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
    SendMessageW(sides, CB_SETITEMDATA, WPARAM(at), id);
  }
  SendMessageW(sides, CB_SETCURSEL, 0, 0);
  layout->oemdev.nDuplex = 2;
  layout->oemdev.nMediaType = 261;  // transparencies print 1-sided
  EXPECT_EQ(Run(layout, 0), CST_RESULT_DONE);
  EXPECT_EQ(layout->oemdev.nDuplex, 1);
  EXPECT_EQ(SendMessageW(sides, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(EngineTest, DisabledControlsIconsAndHints) {
  LoadRules("");
  TestSheet* basics = OpenPage(100);
  basics->oemdev.nMediaType = 263;  // Envelope
  basics->oemdev.nDefaultSource = 4;
  EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(basics->dialog, 1006)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(basics->dialog, 1008)));  // its label goes with it
  StopIconRow* icon = FindStopIconRow(basics, 1110);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->shown, 1u);
  // A page that keeps the icon control hidden keeps it so: a shown row
  // never enables a hidden control.
  HWND iconWindow = GetDlgItem(basics->dialog, 1110);
  ShowWindow(iconWindow, SW_HIDE);
  EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
  EXPECT_FALSE(IsWindowVisible(iconWindow));
  EXPECT_FALSE(IsWindowEnabled(iconWindow));
  ShowWindow(iconWindow, SW_SHOWNA);
  EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
  EXPECT_TRUE(IsWindowEnabled(iconWindow));
  RECT placed{};
  GetClientRect(iconWindow, &placed);
  EXPECT_GT(placed.right, 0);

  basics->oemdev.nMediaType = 256;  // Plain: the rule no longer holds
  EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(basics->dialog, 1006)));
  EXPECT_EQ(FindStopIconRow(basics, 1110)->shown, 0u);
  EXPECT_FALSE(IsWindowEnabled(iconWindow));
  GetClientRect(iconWindow, &placed);
  EXPECT_EQ(placed.right, 0);  // collapsed

  // Stapling and punching together: the hint rule names its messages for
  // the dialogs of its first condition's item (the Finishing page).
  basics->devOption.OptionIndex[OptionRow(options_, "OpFinisher")] = 1;
  basics->oemdev.bStaple = 1;
  basics->oemdev.nStapleMode = 3;
  basics->oemdev.bPunch = 1;
  basics->oemdev.nPunchNum = 1;
  EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
  for (HintRow* row = DialogHintTable; row->dialogId; ++row) {
    if (row->dialogId != 110) continue;
    ASSERT_EQ(row->messageCount, 2u);
    auto* numbers = static_cast<DWORD*>(GlobalLock(row->messageBlock));
    EXPECT_EQ(numbers[0], 210u);
    EXPECT_EQ(numbers[1], 211u);
    GlobalUnlock(row->messageBlock);
  }
}

TEST_F(EngineTest, OptionStatesAndComparableValues) {
  LoadRules("");
  ::Run run;
  run.items = GetSettingItemTable();
  run.desc = model_.desc;
  const LONG paper = GetSpecialItemIndexes().paperSize;
  const LONG copies = FindItemByKeyword(run.items, u"Copies", nullptr, model_.desc);
  const LONG noList = FindItemByKeyword(run.items, u"HeaderFooterDetail", nullptr, model_.desc);
  struct Case {
    const char16_t* value;
    LONG item, state, comparable;
  } cases[] = {
      {u"", paper, STATE_EMPTY, LONG(VALUE_NOT_COMPARABLE)},
      {u"DefaultPaper", paper, STATE_DEFAULT_PAPER, DEFAULT_PAPER_ID},
      {u"UserPaper", paper, STATE_USER_PAPER, LONG(VALUE_NOT_COMPARABLE)},
      {u"UserLongLengthPaper", paper, STATE_LONG_PAPER, LONG(VALUE_NOT_COMPARABLE)},
      {u"UserLargePaper", paper, STATE_LARGE_PAPER, LONG(VALUE_NOT_COMPARABLE)},
      {u"a5", paper, 2, 11},
      {u"NoSuchPaper", paper, LONG(STATE_NOT_FOUND), LONG(VALUE_NO_LIST)},
      {u"12.5", copies, 17, 17},
      {u"1.5", copies, 6, 6},
      {u"-1.5", copies, -6, -6},
      {u"15", copies, 15, 15},
      {u"-3", copies, -3, -3},
      {u"On", noList, LONG(STATE_NOT_FOUND), LONG(VALUE_NO_LIST)},
  };
  for (const Case& c : cases) {
    WCHAR value[CST_TEXT_UNITS] = {};
    lstrcpynW(value, c.value, CST_TEXT_UNITS);
    LONG state = GetOptionState(run, value, c.item);
    EXPECT_EQ(state, c.state) << vlmtest::U8(c.value);
    if (state != LONG(STATE_NOT_FOUND)) {
      EXPECT_EQ(GetComparableValue(run, c.item, state), c.comparable) << vlmtest::U8(c.value);
    }
    // A repeated lookup answers the same from the run's cache.
    EXPECT_EQ(GetOptionState(run, value, c.item), state);
  }
  EXPECT_EQ(GetComparableValue(run, noList, 0), LONG(VALUE_NO_LIST));
}

// Disabling and icons read all conditions but the last when the rule's
// subject names a value: a custom paper alone disables the staple positions.
TEST_F(EngineTest, SubjectWithAValueLeavesOutTheLastCondition) {
  LoadRules("");
  TestSheet* finishing = OpenPage(110);
  finishing->devOption.OptionIndex[OptionRow(options_, "OpFinisher")] = 1;
  finishing->oemdev.nPaperSize = 256;
  finishing->oemdev.sizInUserDefPaperMM = OemSizeS{2100, 2970};
  finishing->oemdev.nStapleMode = 3;  // not the saddle stitch the rule names
  EXPECT_EQ(Run(finishing, 0), CST_RESULT_DONE);
  EXPECT_EQ(finishing->oemdev.nStapleMode, 3);  // the rule itself does not hold
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(finishing->dialog, 1047)));
  finishing->oemdev.nPaperSize = 9;
  EXPECT_EQ(Run(finishing, 0), CST_RESULT_DONE);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(finishing->dialog, 1047)));
}

// A rule on an installable option: without the hard disk no job is kept.
TEST_F(EngineTest, InstallableOptionRule) {
  LoadRules("");
  TestSheet* basics = OpenPage(100);
  const LONG hdd = OptionRow(options_, "OpHDD");
  ASSERT_GE(hdd, 0);
  EXPECT_EQ(basics->devOption.OptionIndex[hdd], 1u);  // the model's default: installed
  basics->oemdev.nOutputMethod = 1;
  EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
  EXPECT_EQ(basics->oemdev.nOutputMethod, 1);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(basics->dialog, 1138)));
  basics->devOption.OptionIndex[hdd] = 0;
  EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
  EXPECT_EQ(basics->oemdev.nOutputMethod, 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(basics->dialog, 1138)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(basics->dialog, 1136)));
  EXPECT_EQ(std::u16string(FindStopIconRow(basics, 1140)->reason), u"Why: reason 408");
}

// The sample rules on the kinds of item the other tests do not reach: a
// radio button's option (marked, then refused when chosen) and an installable
// option chosen on the printer sheet's Configure page. Each case refreshes
// the page, checks the mark, then makes the choice.
TEST_F(EngineTest, SampleRulesMarkRadioButtonsAndInstallableOptions) {
  LoadRules("");
  const LONG a3 = OptionRow(options_, "OpA3Unit");
  const LONG finisher = OptionRow(options_, "OpFinisher");
  ASSERT_GE(a3, 0);
  ASSERT_GE(finisher, 0);
  const LONG landscape = FindItemByKeyword(GetSettingItemTable(), u"Orientation", u"Landscape", model_.desc);
  ASSERT_GE(landscape, 0);
  struct Case {
    const char* name;
    WORD page;
    bool printer;
    LONG paper;      // nPaperSize
    DWORD a3Value;   // OpA3Unit: 0 installed, 1 not
    LONG optionRow;  // the installable option chosen, or -1 for the radio button
    bool marked;
    LONG result;
  } cases[] = {
      {"landscape on an envelope", 100, false, 20, 0, -1, true, CST_RESULT_REFUSED},
      {"landscape on A4", 100, false, 9, 0, -1, false, CST_RESULT_DONE},
      {"saddle finisher without the A3 unit", 102, true, 9, 1, finisher, true, CST_RESULT_REFUSED},
      {"saddle finisher with the A3 unit", 102, true, 9, 0, finisher, false, CST_RESULT_DONE},
  };
  for (const Case& c : cases) {
    TestSheet* sheet = OpenPage(c.page);
    sheet->printer = c.printer;
    sheet->oemdev.nPaperSize = c.paper;
    sheet->devOption.OptionIndex[a3] = c.a3Value;
    VlmResetMessageBoxes();
    ASSERT_EQ(Run(sheet, 0), CST_RESULT_DONE) << c.name;
    const OptionRecord* row = c.optionRow < 0 ? OptionAt(GetSettingItemTable()[landscape].optionList, 1)
                                              : OptionAt(options_[c.optionRow].values, 2);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_STREQ(row->keyword, c.optionRow < 0 ? "Landscape" : "OpSaddleFinisher") << c.name;
    EXPECT_EQ(row->iconShown != 0, c.marked) << c.name;

    LONG result;
    if (c.optionRow < 0) {
      sheet->oemdev.nOrientation = 2;
      result = Run(sheet, 1023);
    } else {
      sheet->devOption.OptionIndex[c.optionRow] = 2;
      result = DoConstraints(0, sheet->dialog, nullptr, 1081, options_[c.optionRow].index, 0);
    }
    EXPECT_EQ(result, c.result) << c.name;
    if (c.result == CST_RESULT_REFUSED) {
      EXPECT_EQ(LastBoxType(), UINT(MB_OK | MB_ICONWARNING)) << c.name;
      EXPECT_EQ(LastBoxText(), c.optionRow < 0 ? u"Not possible:text 206" : u"Not possible:text 207") << c.name;
    } else {
      EXPECT_EQ(VlmMessageBoxCount(), 0u) << c.name;
    }
  }
}

// A forcing rule whose subject is a radio group puts the other button in.
TEST_F(EngineTest, ForcedRadioOptionChecksItsButton) {
  LoadRules(R"(
rule forcing
  subject Orientation
  target Orientation = Landscape
  if PaperSize = Env10
end
)");
  TestSheet* basics = OpenPage(100);
  CheckDlgButton(basics->dialog, 1020, BST_CHECKED);
  basics->oemdev.nPaperSize = 20;
  EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
  EXPECT_EQ(basics->oemdev.nOrientation, 2);
  EXPECT_EQ(IsDlgButtonChecked(basics->dialog, 1023), UINT(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(basics->dialog, 1020), UINT(BST_UNCHECKED));
}

// The hint pane lists the reasons the engine collected for the dialog, with
// line breaks, and goes away when there are none.
TEST_F(EngineTest, HintPaneShownAndHidden) {
  LoadRules("");
  SetText(MessagePool::HintStr, 210, u"Stapled and punched.");
  SetText(MessagePool::HintStr, 211, u"Check the holes\\nand staples.");
  TestSheet* finishing = OpenPage(110);
  finishing->devOption.OptionIndex[OptionRow(options_, "OpFinisher")] = 1;
  finishing->oemdev.bStaple = 1;
  finishing->oemdev.nStapleMode = 3;
  finishing->oemdev.bPunch = 1;
  finishing->oemdev.nPunchNum = 1;
  EXPECT_EQ(Run(finishing, 0), CST_RESULT_DONE);
  DispHintControlEx(finishing->dialog, nullptr, 110, FALSE);
  HWND text = GetDlgItem(finishing->dialog, 1016);
  WCHAR shown[256] = {};
  GetWindowTextW(text, shown, 256);
  EXPECT_EQ(std::u16string(shown), u"Stapled and punched.\r\nCheck the holes\r\nand staples.");
  RECT r{};
  GetClientRect(text, &r);
  EXPECT_GT(r.right, 0);

  // A punch position stays while its box is clear: no hint then.
  finishing->oemdev.bPunch = 0;
  EXPECT_EQ(Run(finishing, 0), CST_RESULT_DONE);
  DispHintControlEx(finishing->dialog, nullptr, 110, FALSE);
  GetClientRect(text, &r);
  EXPECT_EQ(r.right, 0);
  GetClientRect(GetDlgItem(finishing->dialog, 1015), &r);
  EXPECT_EQ(r.right, 0);
}

TEST(HintRows, PseudoIdsUseTheirPopupsRow) {
  EXPECT_EQ(HintRowDialogId(2225), 115u);
  EXPECT_EQ(HintRowDialogId(2286), 126u);
  EXPECT_EQ(HintRowDialogId(2287), 126u);
  EXPECT_EQ(HintRowDialogId(2516), 127u);  // no model: not the second manager type
  EXPECT_EQ(HintRowDialogId(110), 110u);
}

// Two sheets open at once: each run binds its own records and keeps its own
// icons.
TEST_F(EngineTest, TwoSheetsKeepTheirOwnState) {
  LoadRules("");
  TestSheet* first = OpenPage(100);
  TestSheet* second = OpenPage(100);
  first->oemdev.nMediaType = 263;
  second->oemdev.nMediaType = 256;
  first->oemdev.nCopies = second->oemdev.nCopies = 1;
  first->oemdev.bCollate = second->oemdev.bCollate = 1;
  EXPECT_EQ(Run(first, 0), CST_RESULT_DONE);
  EXPECT_EQ(first->oemdev.bCollate, 0);
  EXPECT_EQ(second->oemdev.bCollate, 1);  // untouched by the first sheet's run
  EXPECT_EQ(Run(second, 0), CST_RESULT_DONE);
  EXPECT_EQ(FindStopIconRow(first, 1110)->shown, 1u);
  EXPECT_EQ(FindStopIconRow(second, 1110)->shown, 0u);
}

// A rules file whose program reads a condition it does not have is refused
// when it loads; the sheet then runs without rules.
TEST_F(EngineTest, BrokenRulesAreRefusedAtLoad) {
  LoadRules(R"(
rule forcing
  subject Collate
  target Collate = Collate_Off
  if Copies < 2
  ids 0 7 1003 1017
end
)");
  EXPECT_EQ(GetConstraintRuleCount(), 0u);
  EXPECT_NE(std::string(GetConstraintLoadError()).find("condition index out of range"), std::string::npos);
  TestSheet* basics = OpenPage(100);
  basics->oemdev.nCopies = 1;
  basics->oemdev.bCollate = 1;
  EXPECT_EQ(Run(basics, 1011), CST_RESULT_DONE);
  EXPECT_EQ(basics->oemdev.bCollate, 1);
}

// A rule that names a keyword no setting has is skipped on its own: the
// rules beside it still run, and a debugger note names the rule and the
// keyword. The same rule with a real keyword in that place holds.
TEST_F(EngineTest, RuleNamingNoSettingIsSkippedAlone) {
  const std::string tail = R"(
rule forcing
  subject NoSuchSubject
  target NoSuchSubject = 1
  if Copies < 2
end
rule forcing
  subject Collate
  target Collate = Collate_Off
  if Copies < 2
end
)";
  struct Case {
    const char* keyword;
    BYTE jobOffset;
    std::vector<std::u16string> notes;
  } cases[] = {
      {"Copies", 1,
       {u"VLMDRVXC.VPD: rule 1 (from 0) names \"NoSuchSubject\", which is no setting; the rule is skipped\n"}},
      {"NoSuchSetting", 0,
       {u"VLMDRVXC.VPD: rule 0 (from 0) names \"NoSuchSetting\", which is no setting; the rule is skipped\n",
        u"VLMDRVXC.VPD: rule 1 (from 0) names \"NoSuchSubject\", which is no setting; the rule is skipped\n"}},
  };
  for (const Case& c : cases) {
    VlmResetDebugOutput();
    LoadRules(std::string("rule forcing\n  subject JobOffset\n  target JobOffset = 1\n  if ") + c.keyword +
              " < 2\n  if Copies < 2\n  expr 0 1 or end\nend\n" + tail);
    EXPECT_EQ(GetRuleMapCount(), 3) << c.keyword;
    std::vector<std::u16string> notes;
    for (DWORD i = 0; i < VlmDebugOutputCount(); ++i) {
      WCHAR line[256] = {};
      VlmGetDebugOutput(i, line, 256);
      notes.push_back(line);
    }
    EXPECT_EQ(notes, c.notes) << c.keyword;
    TestSheet* basics = OpenPage(100);
    basics->oemdev.nCopies = 1;
    basics->oemdev.bCollate = 1;
    basics->oemdev.bJobOffset = 0;
    EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
    EXPECT_EQ(basics->oemdev.bCollate, 0) << c.keyword << ": the sound rule still runs";
    EXPECT_EQ(basics->oemdev.bJobOffset, c.jobOffset) << c.keyword;
  }
}

// The hand-written icons of the Basics page, from the sheet and the host.
TEST_F(EngineTest, HandWrittenIconsOfTheBasicsPage) {
  LoadRules("");
  SetText(MessagePool::ToolChipStr, 40, u"tray settings");
  SetText(MessagePool::ToolChipStr, 41, u"excel");
  model_.desc->PaperSourceTraySetting = 1;
  TestSheet* basics = OpenPage(100);
  basics->oemdev.nDefaultSource = 257;
  EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
  ASSERT_NE(FindStopIconRow(basics, 1108), nullptr);
  EXPECT_EQ(FindStopIconRow(basics, 1108)->shown, 1u);
  EXPECT_EQ(std::u16string(FindStopIconRow(basics, 1108)->reason), u"tray settings");
  basics->oemdev.nDefaultSource = AUTO_TRAY_ID;
  EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
  EXPECT_EQ(FindStopIconRow(basics, 1108)->shown, 0u);

  // The spreadsheet job control note stands by the copies only while the
  // spreadsheet program itself prints.
  basics->excelJobControl = true;
  VlmHostFacts facts{};
  for (const char16_t* host : {u"vlmprops", u"EXCEL.EXE"}) {
    lstrcpynW(facts.hostExeName, host, MAX_PATH);
    VlmSetHostFacts(&facts);
    EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
    const bool excel = host[0] == u'E';
    EXPECT_EQ(FindStopIconRow(basics, 2260)->shown, excel ? 1u : 0u) << vlmtest::U8(host);
  }
  EXPECT_EQ(std::u16string(FindStopIconRow(basics, 2260)->reason), u"excel");
}

// A staple position that clashes with the binding edge in effect is refused
// with the position's own message.
TEST_F(EngineTest, StaplePositionClashingWithTheBindingIsRefused) {
  LoadRules("");
  SetText(MessagePool::CstMessageStr, 110, u"Top left clashes with the binding.");
  TestSheet* finishing = OpenPage(110);
  finishing->devOption.OptionIndex[OptionRow(options_, "OpFinisher")] = 1;
  finishing->oemdev.bStaple = 1;
  finishing->oemdev.nStapleMode = 3;
  finishing->oemdev.nBinding = 15;  // left edge
  model_.desc->BindingEdge = 0;     // not the four-position binding
  const int code = layout::EffectiveBinding(model_.desc, finishing->oemdev.nOrientation, finishing->oemdev);
  ASSERT_GE(code, 15);
  ASSERT_LE(code, 17);
  OptionRecord* row = OptionAt(model_.desc->StapleList, 1);
  ASSERT_EQ(row->id, 3);
  DWORD* groups = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(row) + row->rowSize - 48);
  DWORD saved[12];
  std::memcpy(saved, groups, sizeof saved);
  std::memset(groups, 0, sizeof saved);
  DWORD* group = groups + 4 * (code - 15);
  group[0] = 1;
  group[1] = 110;
  EXPECT_EQ(Run(finishing, 1047), CST_RESULT_REFUSED);
  EXPECT_EQ(LastBoxText(), u"Not possible:\r\nTop left clashes with the binding.");
  group[0] = group[1] = 0;
  EXPECT_EQ(Run(finishing, 1047), CST_RESULT_DONE);
  std::memcpy(groups, saved, sizeof saved);
}

// An icon heading is added once, with its line break cut, before the reasons.
TEST_F(EngineTest, AuthenticationSpoolingIconWithItsHeading) {
  LoadRules("");
  SetText(MessagePool::ToolChipStr, 2, u"Note:\\n");
  SetText(MessagePool::ToolChipStr, 315, u"Authentication needs the printer to spool.");
  model_.desc->EMFSpool = 1;
  TestSheet* basics = OpenPage(100);
  basics->devOption.EMFSpool = 1;
  basics->devOption.OptionIndex[OptionRow(options_, "DevAccountTrack")] = 0;  // account track off
  EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
  ASSERT_NE(FindStopIconRow(basics, 2504), nullptr);
  EXPECT_EQ(FindStopIconRow(basics, 2504)->shown, 0u);
  basics->devOption.OptionIndex[OptionRow(options_, "DevUserAuthentication")] = 1;  // device authentication
  EXPECT_EQ(Run(basics, 0), CST_RESULT_DONE);
  EXPECT_EQ(FindStopIconRow(basics, 2504)->shown, 1u);
  EXPECT_EQ(std::u16string(FindStopIconRow(basics, 2504)->reason), u"Note:\r\nAuthentication needs the printer to spool.");
}

// A reason text from the description is never a format: only the number
// placeholders it is expected to hold are filled. The reduction it names is
// the sheet's own: a second sheet open beside it shows none.
TEST_F(EngineTest, ReasonTextsAreNotFormatsAndTheReductionIsPerSheet) {
  LoadRules("");
  SetText(MessagePool::ToolChipStr, 164, u"Reduced to %d dpi (%s), step %u %n%x");
  TestSheet* sheets[2] = {OpenPage(100), OpenPage(100)};
  for (TestSheet* sheet : sheets) {
    // A dialog of its own with only the icon that names the reduction.
    DestroyWindow(sheet->dialog);
    sheet->dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 20, 20, sheet->dialog,
                    reinterpret_cast<HMENU>(2216), nullptr, nullptr);
  }
  SheetStateIn(&sheets[0]->engine)->reduction = {600, 2};
  for (TestSheet* sheet : sheets) EXPECT_EQ(Run(sheet, 0), CST_RESULT_DONE);
  const std::u16string reduced = u"Reduced to 600 dpi (%s), step 2 %n%x";
  EXPECT_EQ(IconReason(sheets[0], 2216), reduced);
  EXPECT_NE(IconReason(sheets[1], 2216), reduced);
  sheets[0]->engine->reduction = {};
  EXPECT_EQ(Run(sheets[0], 0), CST_RESULT_DONE);
  EXPECT_NE(IconReason(sheets[0], 2216), reduced);
}

// Transparencies interleaved with several uncollated copies: the icon gives
// its reason and the setting is switched off as an announced forced change,
// not while the icon is drawn.
TEST_F(EngineTest, OhpInterleaveIsAForcedChange) {
  LoadRules("");
  SetText(MessagePool::ToolChipStr, 132, u"no interleave");
  SetText(MessagePool::ChgMessageStr, 132, u"interleaving off");
  model_.desc->OHP_Interleave = 1;
  model_.desc->OHPPrint = 1;
  model_.desc->MediaTypeDetail = 0;
  TestSheet* cover = OpenPage(112);
  cover->oemdev.nMediaType = 261;  // OHP
  cover->oemdev.nCopies = 3;
  cover->oemdev.bCollate = 0;
  cover->oemdev.bOHP = 1;
  VlmQueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(DoConstraints(0, cover->dialog, nullptr, 1214, -1, 0), CST_RESULT_NO);
  EXPECT_EQ(cover->oemdev.bOHP, 1);
  EXPECT_NE(LastBoxText().find(u"interleaving off"), std::u16string::npos);
  EXPECT_EQ(Run(cover, 0), CST_RESULT_DONE);
  EXPECT_EQ(cover->oemdev.bOHP, 0);
  EXPECT_EQ(FindStopIconRow(cover, 1154)->shown, 1u);
  EXPECT_NE(IconReason(cover, 1154).find(u"no interleave"), std::u16string::npos);
  EXPECT_EQ(GetOhpInterleaveAllowed(), 0);
}

// Posters need the driver to lay pages out: a raw-only printer and a
// plug-in sheet whose host spools raw refuse them, each with its own text.
TEST_F(EngineTest, PosterRefusedWhereThePrinterOrHostSpoolsRaw) {
  LoadRules("");
  SetText(MessagePool::CstMessageStr, 70, u"host spools raw");
  SetText(MessagePool::CstMessageStr, 71, u"raw-only printer");
  SetText(MessagePool::CstMessageStr, 72, u"manual zoom");
  model_.desc->Poster = 1;
  struct Case {
    const char* name;
    bool rawOnly, core, hostSpoolsRaw;
    BYTE scaleAuto;
    LONG result;
    const char16_t* text;
  } cases[] = {
      {"raw-only printer", true, false, true, 1, CST_RESULT_REFUSED, u"raw-only printer"},
      {"plug-in host spools raw", false, false, true, 1, CST_RESULT_REFUSED, u"host spools raw"},
      {"core sheet, manual zoom", false, true, true, 0, CST_RESULT_REFUSED, u"manual zoom"},
      {"core sheet, automatic zoom", false, true, true, 1, CST_RESULT_DONE, nullptr},
  };
  for (const Case& c : cases) {
    VlmHostFacts facts{};
    facts.isVistaOrLater = TRUE;
    facts.isRawOnly = c.rawOnly;
    VlmSetHostFacts(&facts);
    VlmResetMessageBoxes();
    TestSheet* layout = OpenPage(101);
    layout->core = c.core;
    layout->hostSpoolsRaw = c.hostSpoolsRaw;
    layout->oemdev.bNup = 1;
    layout->oemdev.nNup = 7;
    layout->oemdev.bScaleAuto = c.scaleAuto;
    EXPECT_EQ(Run(layout, 1025), c.result) << c.name;
    if (c.text) {
      EXPECT_EQ(LastBoxText(), std::u16string(u"Not possible:\r\n") + c.text) << c.name;
    }
  }
}

// A heading that ends in its own line break (the model's texts are also
// joined straight to a reason) gets no second one: no empty line.
TEST_F(EngineTest, HeadingWithItsOwnLineBreakLeavesNoEmptyLine) {
  LoadRules("");
  SetText(MessagePool::CstMessageStr, 1, u"Not possible:\\n");
  SetText(MessagePool::CstMessageStr, 72, u"manual zoom");
  model_.desc->Poster = 1;
  VlmHostFacts facts{};
  facts.isVistaOrLater = TRUE;
  VlmSetHostFacts(&facts);
  VlmResetMessageBoxes();
  TestSheet* layout = OpenPage(101);
  layout->core = true;
  layout->oemdev.bNup = 1;
  layout->oemdev.nNup = 7;
  layout->oemdev.bScaleAuto = 0;
  EXPECT_EQ(Run(layout, 1025), CST_RESULT_REFUSED);
  EXPECT_EQ(LastBoxText(), u"Not possible:\nmanual zoom");
}

// Secure printing forced by the device cannot go with EMF spooling through a
// connection: the change is announced once, before any other reason.
TEST_F(EngineTest, FixedSecurePrintAnnouncedOnAConnection) {
  model_.desc->FixSecurePrintMode = 2;  // the device option is kept only then
  LoadRules("");
  SetText(MessagePool::ChgMessageStr, 149, u"secure print is fixed");
  model_.desc->EMFSpool = 1;
  struct Case {
    const char* name;
    LONG mode;
    bool fixed, enabledOption, connection;
    DWORD control;
    bool announced;
  } cases[] = {
      {"mode 1, fixed, its control", 1, true, false, true, 2583, true},
      {"mode 1, fixed, another control", 1, true, false, true, 1000, false},
      {"mode 1, not fixed", 1, false, false, true, 2583, false},
      {"mode 2, enabled, any control", 2, false, true, true, 1000, true},
      {"mode 2, enabled, local printer", 2, false, true, false, 1000, false},
  };
  for (const Case& c : cases) {
    VlmHostFacts facts{};
    facts.isConnection = c.connection;
    VlmSetHostFacts(&facts);
    model_.desc->FixSecurePrintMode = c.mode;
    VlmResetMessageBoxes();
    TestSheet* sheet = OpenPage(107);
    sheet->devOption.EMFSpool = 1;
    sheet->devOption.FixSecurePrint = c.fixed;
    const LONG row = OptionRow(options_, "OpFixSecurePrint");
    if (c.enabledOption) {
      ASSERT_GE(row, 0);
      sheet->devOption.OptionIndex[row] = 1;
    }
    VlmQueueMessageBoxAnswer(IDYES);
    Run(sheet, c.control);
    const std::u16string box = VlmMessageBoxCount() ? LastBoxText() : u"";
    EXPECT_EQ(box.find(u"secure print is fixed") != std::u16string::npos, c.announced) << c.name << ": " << vlmtest::U8(box);
  }
  model_.desc->FixSecurePrintMode = 0;
}

// The shared overlay folder's icons name the folder; the folder comes into
// the description's text as a text, never through a format.
TEST_F(EngineTest, SharedOverlayFolderIconsNameTheFolder) {
  LoadRules("");
  SetText(MessagePool::ToolChipStr, 334, u"%s cannot be written (%d)");
  SetText(MessagePool::ToolChipStr, 336, u"%s cannot be read");
  model_.desc->Overlay = 1;
  struct Case {
    DWORD check;  // 17 read and write, 1 read only, 0 neither
    bool writeIcon, readIcon;
  } cases[] = {{17, false, false}, {1, true, false}, {0, true, true}};
  for (const Case& c : cases) {
    TestSheet* settings = OpenPage(107);
    TestSheet* stamp = OpenPage(190);
    for (TestSheet* s : {settings, stamp}) {
      s->devOption.OverlayShared = 1;
      DevOptionSetSharedFolder(s->devOption, u"\\\\host\\forms");
      DevOptionSetSharedCheck(s->devOption, c.check);
      EXPECT_EQ(Run(s, 0), CST_RESULT_DONE);
    }
    StopIconRow* write = FindStopIconRow(settings, 3286);
    StopIconRow* read = FindStopIconRow(stamp, 3105);
    ASSERT_NE(write, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(write->shown, c.writeIcon ? 1u : 0u) << c.check;
    EXPECT_EQ(read->shown, c.readIcon ? 1u : 0u) << c.check;
    if (c.writeIcon) {
      EXPECT_EQ(std::u16string(write->reason), u"\\\\host\\forms cannot be written (%d)");
    }
    if (c.readIcon) {
      EXPECT_EQ(std::u16string(read->reason), u"\\\\host\\forms cannot be read");
    }
  }
}

// Printing with a host form: the icon of the overlay switch shows when there
// is no form file to print with; printing grey is a note it then carries,
// never a reason to show it.
TEST_F(EngineTest, OverlaySwitchIconShowsForAMissingForm) {
  LoadRules("");
  SetText(MessagePool::ToolChipStr, 155, u"the form prints grey");
  SetText(MessagePool::ToolChipStr, 323, u"no form file");
  model_.desc->Overlay = 1;
  model_.desc->Overlay_DlgType = 2;
  model_.desc->BookletPrint = 0;
  struct Case {
    const char* what;
    LONG op, colourMode, forms;
    const char16_t* reason;
  } cases[] = {
      {"grey, with a form", 2, oemval::kColorModeGrey, 1, u"hidden"},
      {"colour, no form", 2, oemval::kColorModeFull, 0, u"no form file"},
      {"grey, no form", 2, oemval::kColorModeGrey, 0, u"the form prints grey\r\nno form file"},
      {"making a form", 1, oemval::kColorModeGrey, 0, u"hidden"},
  };
  for (const Case& c : cases) {
    TestSheet* stamp = OpenPage(190);
    stamp->oemdev.nOverlay_Switch_op = BYTE(c.op);
    stamp->oemdev.nColorMode = BYTE(c.colourMode);
    stamp->overlayForms = c.forms;
    EXPECT_EQ(Run(stamp, 0), CST_RESULT_DONE);
    EXPECT_EQ(IconReason(stamp, 3105), c.reason) << c.what;
  }
}

// The Configure page warns when the option chosen in its list needs the
// printer to authenticate while the spooler plays the job back.
TEST_F(EngineTest, AuthenticationOptionChosenOnTheConfigurePage) {
  LoadRules("");
  SetText(MessagePool::ToolChipStr, 2, u"Note:\\n");
  SetText(MessagePool::ToolChipStr, 315, u"Authentication needs the printer to spool.");
  model_.desc->EMFSpool = 1;
  TestSheet* configure = OpenPage(102);
  configure->devOption.EMFSpool = 1;
  HWND list = GetDlgItem(configure->dialog, 1078);
  ASSERT_NE(list, nullptr);
  const LONG auth = OptionRow(options_, "DevUserAuthentication");
  const LONG other = OptionRow(options_, "OpFinisher");
  ASSERT_GE(auth, 0);
  ASSERT_GE(other, 0);
  for (LONG row : {other, auth}) {
    LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"option"));
    SendMessageW(list, LB_SETITEMDATA, WPARAM(at), LPARAM(options_[row].index));
  }
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  EXPECT_EQ(Run(configure, 0), CST_RESULT_DONE);
  EXPECT_EQ(FindStopIconRow(configure, 2502)->shown, 0u);
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(Run(configure, 0), CST_RESULT_DONE);
  EXPECT_EQ(FindStopIconRow(configure, 2502)->shown, 1u);
  EXPECT_EQ(std::u16string(FindStopIconRow(configure, 2502)->reason), u"Note:\r\nAuthentication needs the printer to spool.");
  configure->core = false;
  EXPECT_EQ(Run(configure, 0), CST_RESULT_DONE);
  EXPECT_EQ(FindStopIconRow(configure, 2502)->shown, 0u);
}

TEST_F(EngineTest, FavouriteSharingIconByRightsAndRoom) {
  LoadRules("");
  for (DWORD n : {20, 21, 22}) SetText(MessagePool::ToolChipStr, n, (u"reason " + U16(std::to_string(n))).c_str());
  struct Case {
    bool admin;
    LONG shared, personal;
    const char16_t* reason;  // null: hidden
  } cases[] = {
      {false, 0, 0, u"reason 20"},
      {true, 29, 20, u"reason 21"},
      {true, 30, 25, u"reason 22"},
      {true, 29, 19, nullptr},
  };
  for (const Case& c : cases) {
    VlmHostFacts facts{};
    facts.isAdmin = c.admin;
    VlmSetHostFacts(&facts);
    for (WORD page : {170, 220}) {
      TestSheet* sheet = OpenPage(page);
      sheet->sharedFavourites = c.shared;
      sheet->personalFavourites = c.personal;
      EXPECT_EQ(Run(sheet, 0), CST_RESULT_DONE);
      StopIconRow* icon = FindStopIconRow(sheet, 1995);
      ASSERT_NE(icon, nullptr) << page;
      EXPECT_EQ(icon->shown, c.reason ? 1u : 0u) << page << " " << c.shared << "/" << c.personal;
      EXPECT_EQ(std::u16string(icon->reason), c.reason ? c.reason : u"") << page;
    }
  }
}

// The watermark dialog's icons read its list: each line's shared flag and
// key, the counts per kind, the selection and the list mode.
TEST_F(EngineTest, WatermarkIconsFromTheListLines) {
  LoadRules("");
  NumberedTexts({20, 21, 22, 151, 182, 183, 184, 185, 186});
  struct Case {
    const char* name;
    bool admin;
    LONG shared, personal;
    bool firstKeyed;
    LONG selected;
    BYTE mode;
    const char16_t *full, *key, *share, *text;  // icons 2217, 2218, 2219, 2547
  } cases[] = {
      {"user, personal list full, shared line selected", false, 3, 20, false, 0, 0x20, u"r183", u"r184", u"r20", u"r151"},
      {"administrator, both full, built-in selected", true, 30, 20, true, 0, 0x20, u"r182", u"r185", u"r186", u"hidden"},
      {"administrator, no room for a personal copy", true, 3, 20, false, 0, 0x20, u"hidden", u"hidden", u"r21", u"hidden"},
      {"administrator, no room to share", true, 30, 2, false, 31, 0x40, u"hidden", u"hidden", u"r22", u"hidden"},
      {"nothing selected", true, 3, 2, false, -1, 0x20, u"hidden", u"hidden", u"hidden", u"hidden"},
  };
  for (const Case& c : cases) {
    VlmHostFacts facts{};
    facts.isAdmin = c.admin;
    VlmSetHostFacts(&facts);
    TestSheet* dialog = OpenPage(111);
    dialog->ruleFlags = c.mode;
    dialog->oemdev.wWmkListPos = WORD(c.selected);
    HWND list = GetDlgItem(dialog->dialog, 1681);
    ASSERT_NE(list, nullptr);
    std::vector<std::vector<BYTE>> lines(size_t(c.shared + c.personal), std::vector<BYTE>(4 + sizeof(OemWmkInfo), 0));
    for (size_t k = 0; k < lines.size(); ++k) {
      lines[k][0] = k < size_t(c.shared) ? 1 : 0;
      if (k == 0 && c.firstKeyed) lines[k][4] = 'W';
      LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"mark"));
      SendMessageW(list, LB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(lines[k].data()));
    }
    SendMessageW(list, LB_SETCURSEL, WPARAM(c.selected), 0);
    EXPECT_EQ(Run(dialog, 0), CST_RESULT_DONE);
    EXPECT_EQ(IconReason(dialog, 2217), c.full) << c.name;
    EXPECT_EQ(IconReason(dialog, 2218), c.key) << c.name;
    EXPECT_EQ(IconReason(dialog, 2219), c.share) << c.name;
    EXPECT_EQ(IconReason(dialog, 2547), c.text) << c.name;
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
  }
}

// The favourite option dialogs read the entry selected in the Edit dialog
// that opened them.
TEST_F(EngineTest, FavouriteIconsFromTheSelectedEntry) {
  LoadRules("");
  NumberedTexts({4, 20, 21, 22});
  struct Case {
    bool admin, selected, perUser, preset;
    LONG shared, personal;
    const char16_t *sharing, *room;  // icons 1927, 1929
  } cases[] = {
      {false, true, true, false, 0, 0, u"r20", u"hidden"},
      {false, true, false, false, 0, 25, u"hidden", u"r4"},
      {true, true, false, false, 0, 20, u"r21", u"r4"},
      {true, true, false, true, 0, 20, u"hidden", u"r4"},
      {true, true, true, false, 30, 0, u"r22", u"hidden"},
      {true, false, true, false, 30, 25, u"hidden", u"hidden"},
  };
  for (const Case& c : cases) {
    VlmHostFacts facts{};
    facts.isAdmin = c.admin;
    VlmSetHostFacts(&facts);
    TestSheet* edit = OpenPage(168);
    EasySetRecord entry{};
    entry.perUser = c.perUser;
    entry.header.preset = c.preset;
    HWND list = GetDlgItem(edit->dialog, 1907);
    ASSERT_NE(list, nullptr);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
    SendMessageW(list, LB_SETITEMDATA, 0, reinterpret_cast<LPARAM>(&entry));
    if (c.selected) SendMessageW(list, LB_SETCURSEL, 0, 0);
    TestSheet* option = OpenPage(170, edit->dialog);
    option->sharedFavourites = c.shared;
    option->personalFavourites = c.personal;
    EXPECT_EQ(Run(option, 0), CST_RESULT_DONE);
    EXPECT_EQ(IconReason(option, 1927), c.sharing) << c.admin << c.perUser << c.preset << c.shared << "/" << c.personal;
    EXPECT_EQ(IconReason(option, 1929), c.room) << c.personal;
  }
}

// The overlay icon tells why the overlay cannot print as set; the shared
// form icon of the information dialog stands for a form of the shared folder.
TEST_F(EngineTest, OverlayIconsByFormsAndSelection) {
  LoadRules("");
  NumberedTexts({155, 156, 157, 158});
  SetText(MessagePool::ToolChipStr, 335, u"shared form");
  struct Case {
    LONG dlgType, booklet, duplex, colorMode, forms;
    const char16_t* reason;
  } cases[] = {
      {1, 0, 1, 1, 0, u"r155\r\nr158"},
      {1, 0, 1, 1, 2, u"hidden"},
      {1, 1, 3, 1, 2, u"r156\r\nr157"},
      {1, 1, 3, 1, 0, u"r158"},
      {1, 1, 1, 2, 0, u"r158"},
      {3, 0, 1, 2, 4, u"r158"},
  };
  for (const Case& c : cases) {
    model_.desc->Overlay_DlgType = c.dlgType;
    model_.desc->BookletPrint = c.booklet;
    TestSheet* stamp = OpenPage(190);
    stamp->oemdev.nDuplex = BYTE(c.duplex);
    stamp->oemdev.nColorMode = BYTE(c.colorMode);
    stamp->overlayForms = c.forms;
    EXPECT_EQ(Run(stamp, 0), CST_RESULT_DONE);
    EXPECT_EQ(IconReason(stamp, 1219), c.reason) << c.dlgType << " " << c.booklet << " " << c.forms;
  }

  model_.desc->Overlay = 1;
  for (LONG line : {1, 2}) {
    TestSheet* info = OpenPage(212);
    HWND forms = GetDlgItem(info->dialog, 1326);
    for (const char16_t* name : {u"shared A", u"shared B", u"mine"})
      SendMessageW(forms, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(forms, LB_SETCURSEL, WPARAM(line), 0);
    info->devOption.OverlayShared = 1;
    info->sharedOverlayForms = 2;
    EXPECT_EQ(Run(info, 0), CST_RESULT_DONE);
    EXPECT_EQ(IconReason(info, 3289), line < 2 ? u"shared form" : u"hidden") << line;
  }
}

// The driver password icon names each machine whose device API takes the
// password, until the device has been checked.
TEST_F(EngineTest, DevicePasswordIconNamesTheMachines) {
  LoadRules("");
  SetText(MessagePool::ToolChipStr, 330, u"%s takes the password");
  model_.desc->QAPIDriverUserPassword = 1;
  TestSheet* acquisition = OpenPage(154);
  EXPECT_EQ(Run(acquisition, 0), CST_RESULT_DONE);
  // Of the sample series, the two machines with a device API version.
  EXPECT_EQ(IconReason(acquisition, 3283), u"QX380-2 takes the password\r\nQX450-2 takes the password");
  acquisition->devicePasswordUsable = true;
  EXPECT_EQ(Run(acquisition, 0), CST_RESULT_DONE);
  EXPECT_EQ(IconReason(acquisition, 3283), u"hidden");
}

// The form download manager's icon stands while the tool the description
// names is not registered with the system.
TEST_F(EngineTest, DownloadManagerIconUntilTheToolIsRegistered) {
  LoadRules("");
  SetText(MessagePool::ToolChipStr, 205, u"install the download manager");
  model_.desc->PrinterOverlay_DLMgr = 1;
  model_.desc->Overlay_DlgType = 0;
  ShopSettings& shop = GetShopSettings();
  const ShopSettings saved = shop;
  std::snprintf(shop.downloadToolFile, sizeof shop.downloadToolFile, "%s", "dlmgr.exe");
  TestSheet* info = OpenPage(195);
  EXPECT_EQ(Run(info, 0), CST_RESULT_DONE);
  ASSERT_NE(FindStopIconRow(info, 1192), nullptr);
  EXPECT_EQ(FindStopIconRow(info, 1192)->shown, 1u);
  EXPECT_EQ(std::u16string(FindStopIconRow(info, 1192)->reason), u"install the download manager");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\dlmgr.exe", 0,
                            nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Installed: registered with its folder, and the program is there.
  const std::u16string folder = vlmtest::U16(dir_.path());
  RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 DWORD((folder.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  EXPECT_EQ(Run(info, 0), CST_RESULT_DONE);
  EXPECT_EQ(FindStopIconRow(info, 1192)->shown, 1u) << "registered, but the program is missing";
  std::FILE* program = std::fopen((dir_.path() + "/dlmgr.exe").c_str(), "wb");
  ASSERT_NE(program, nullptr);
  std::fclose(program);
  EXPECT_EQ(Run(info, 0), CST_RESULT_DONE);
  EXPECT_EQ(FindStopIconRow(info, 1192)->shown, 0u);
  // A name that would lead out of the App Paths key is never taken as installed.
  std::snprintf(shop.downloadToolFile, sizeof shop.downloadToolFile, "%s", "..\\App Paths\\dlmgr.exe");
  EXPECT_EQ(Run(info, 0), CST_RESULT_DONE);
  EXPECT_EQ(FindStopIconRow(info, 1192)->shown, 1u);
  shop = saved;
}

TEST_F(EngineTest, HostFactsComeFromTheProvider) {
  VlmHostFacts facts{};
  lstrcpynW(facts.hostExeName, u"splwow64.exe", MAX_PATH);
  VlmSetHostFacts(&facts);
  VlmHostFacts read{};
  ASSERT_TRUE(VlmQueryHostFacts(nullptr, &read));
  EXPECT_TRUE(IsSplwow64ExeName(read.hostExeName));
  EXPECT_FALSE(IsHostExplorerExe(read.hostExeName));
  VlmSetHostFacts(nullptr);
  ASSERT_TRUE(VlmQueryHostFacts(nullptr, &read));
  EXPECT_TRUE(read.isVistaOrLater);
  EXPECT_FALSE(read.isConnection);
}

}  // namespace
