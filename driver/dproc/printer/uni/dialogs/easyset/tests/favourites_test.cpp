// The favourites strip on the Basics page of a sheet and its Save and Edit
// dialogs: applying entries under their restore items, damaged entries,
// stores that fail, names, Cancel, and two sheets in one process.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/easyset/easyset_dialogs.h"
#include "pages/basics/basics_page.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/stop_icons.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "stores/localize/tables.h"
#include "stores/sheet/tests/fixture.h"
#include "stores/uigeom/uigeom.h"
#include "uikit/limits/model_limits.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/easyset/entry_ops.h"
#include "stores/easyset/tab_strip.h"
#include "stores/normalize/normalize.h"

namespace {

using pagetest::Trampoline;
constexpr DLGPROC kBasics = Trampoline<Prc_DocPaper1Proc>;
constexpr SHORT kA5 = 11;

// A modal dialog driven by steps, one per call of the platform's script;
// `calls` counts the calls, so a dialog that stayed open after OK shows.
struct Steps {
  std::vector<std::function<void(HWND)>> steps;
  size_t next = 0;
  int calls = 0;
  static BOOL Run(HWND dialog, int, void* context) {
    auto* s = static_cast<Steps*>(context);
    ++s->calls;
    if (s->next >= s->steps.size()) return FALSE;
    s->steps[s->next++](dialog);
    return TRUE;
  }
};

void Type(HWND dialog, int id, const char16_t* text) {
  SetWindowTextW(GetDlgItem(dialog, id), u"");
  VlmTypeText(GetDlgItem(dialog, id), text);
}

class Favourites : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = lib_.AddPrinter(u"Favourites");
    sheet_ = std::make_unique<pagetest::TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{100, kBasics}});
    sheet_->Open();
    ASSERT_TRUE(EasySet_TargetOfPrinter(printer_, &target_));
  }
  void TearDown() override {
    VlmSetPrinterDataFault(nullptr);
    VlmSetModalScript(nullptr, nullptr);
    sheet_.reset();
    ClosePrinter(printer_);
  }
  pagetest::TestSheet& s() { return *sheet_; }
  OEMDEV& d() { return s().oemdev(); }
  EasySetList* list() { return EasySet_SheetList(s().context()); }
  // Stores an entry of the sheet's settings changed by `change`, with the
  // restore items given, and shows it in the strip.
  EasySetRecord* Add(const char16_t* name, const std::function<void(OEMDEV&)>& change, const BYTE items[8]) {
    OEMDEV block = d();
    change(block);
    EasySetRecord* r = EasySet_CreateFromSheet(name, u"", nullptr, 0, 0, 0, printer_, target_.printerName, &block,
                                               s().context());
    EXPECT_NE(r, nullptr);
    std::memcpy(r->header.restoreItems, items, 8);
    EasySetRecord* current = EasySet_GetCurrent(list());
    EXPECT_TRUE(EasySet_AddEntry(list(), r, 1, target_));
    EasySet_SetCurrent(list(), current);
    if (!current) EasySet_SelectIndex(list(), -1);
    s().Leave();
    s().Back();
    return r;
  }
  bool Pick(const char16_t* name) { return s().Select(ctl::kFavoritesCombo, name); }
  bool Enabled(int id) { return IsWindowEnabled(s().item(id)) != FALSE; }

  pagetest::UiLibrary lib_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<pagetest::TestSheet> sheet_;
  EasySetStoreTarget target_;
};

// Each combination of the paper and copies restore items brings back what it
// names and keeps the rest; a kept paper gets a fitting zoom again; the
// rules run over the result (face-up sets go to the centre tray).
TEST_F(Favourites, ApplyFollowsTheRestoreItems) {
  struct Case {
    BYTE paper, copies;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
    SCOPED_TRACE(testing::Message() << "paper " << int(c.paper) << " copies " << int(c.copies));
    const BYTE items[8] = {c.paper, c.copies};
    const std::u16string name = u"Entry " + std::u16string(1, char16_t(u'0' + c.paper * 2 + c.copies));
    Add(name.c_str(),
        [](OEMDEV& o) {
          o.nPaperSize = kA5;
          o.nOrientation = 2;
          o.nCopies = 5;
          o.bJobOffset = 1;
          o.nOutputMode = 3;
          o.nOutBin = 271;
        },
        items);
    ASSERT_TRUE(Pick(u"Factory Defaults"));
    d().bScaleAuto = 1;
    d().nScale = 55;
    const OEMDEV before = d();
    s().changed().clear();
    ASSERT_TRUE(Pick(name.c_str()));
    EXPECT_EQ(d().nPaperSize, c.paper ? kA5 : before.nPaperSize);
    EXPECT_EQ(d().nOrientation, c.paper ? 2 : before.nOrientation);
    EXPECT_EQ(d().nCopies, c.copies ? 5 : before.nCopies);
    EXPECT_EQ(d().bJobOffset, 1);
    EXPECT_EQ(d().nOutBin, 258) << "the rules' answer";
    if (!c.paper) {
      EXPECT_EQ(d().nScale, GetFitScale(nullptr, &d(), nullptr));
    }
    EXPECT_EQ(d().byEasySetKind, kEasySetKindPersonal);
    EXPECT_EQ(EasySet_GetCurrent(list()), EasySet_Find(list(), name.c_str(), 1));
    s().Leave();
    s().Back();
    EXPECT_EQ(s().Selected(ctl::kFavoritesCombo), name);
    EXPECT_FALSE(s().changed().empty());
  }
}

// Picking an entry removes "Untitled" and offers no Save; a change of any
// setting brings it back.
TEST_F(Favourites, AnyChangeMakesTheSettingsUntitled) {
  ASSERT_TRUE(Pick(u"Factory Defaults"));
  const LRESULT entries = SendMessageW(s().item(ctl::kFavoritesCombo), CB_GETCOUNT, 0, 0);
  EXPECT_FALSE(Enabled(ctl::kFavoritesSave));
  EXPECT_TRUE(VlmClick(s().item(ctl::kCollate)));
  EXPECT_EQ(s().Selected(ctl::kFavoritesCombo), u"Unsaved Settings");
  EXPECT_EQ(SendMessageW(s().item(ctl::kFavoritesCombo), CB_GETCOUNT, 0, 0), entries + 1);
  EXPECT_TRUE(Enabled(ctl::kFavoritesSave));
  EXPECT_EQ(d().byEasySetKind, kEasySetKindUntitled);
  ASSERT_TRUE(Pick(u"Factory Defaults"));
  EXPECT_EQ(SendMessageW(s().item(ctl::kFavoritesCombo), CB_GETCOUNT, 0, 0), entries);
  EXPECT_EQ(d().byEasySetKind, kEasySetKindDefault);
}

// An entry saved while overlays were created in the shared folder meets a
// printer without that folder: it creates them on this computer instead.
TEST_F(Favourites, AppliedEntryCreatesOverlaysLocallyWithoutTheSharedFolder) {
  const BYTE all[8] = {1, 1, 1, 1, 1, 1, 1, 0};
  Add(u"Shared overlays", [](OEMDEV& o) { o.nOverlay_Switch_op = 4; }, all);
  ASSERT_TRUE(Pick(u"Shared overlays"));
  EXPECT_EQ(d().nOverlay_Switch_op, 1);
  EXPECT_EQ(d().byEasySetKind, kEasySetKindPersonal);
}

// An entry whose text does not read whole changes nothing and says so.
TEST_F(Favourites, DamagedEntryLeavesTheSheet) {
  const BYTE none[8] = {};
  EasySetRecord* good = Add(u"Good", [](OEMDEV& o) { o.bJobOffset = 1; }, none);
  // A form list longer than any the driver keeps.
  std::u16string text(good->text, good->header.textLength / 2);
  const size_t at = text.find(u"FormListNum=");
  if (at == std::u16string::npos) text += u"[Overlay]\r\nFormListNum=5000\r\n";
  else text.insert(at + 12, u"5000");
  EasySetHeader header = good->header;
  header.restoreItems[3] = 1;
  std::memcpy(header.name, u"Damaged", 16);
  ASSERT_TRUE(EasySet_Append(list(), EasySet_NewRecord(&header, text.data(), DWORD(text.size() * 2)), 1));
  s().Leave();
  s().Back();
  ASSERT_TRUE(Pick(u"Good"));
  const OEMDEV before = d();
  VlmResetMessageBoxes();
  ASSERT_TRUE(Pick(u"Damaged"));
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  EXPECT_EQ(pagetest::Boxes(),
            std::vector<std::u16string>{u"This favourite is damaged and was not applied. The settings are as they were."});
  // The settings still name the entry they came from, and the strip shows it
  // at once and when the page is shown again.
  EXPECT_EQ(d().byEasySetKind, kEasySetKindPersonal);
  EXPECT_EQ(std::u16string(d().szEasySetEntryName), u"Good");
  EXPECT_EQ(s().Selected(ctl::kFavoritesCombo), u"Good") << "at once";
  s().Leave();
  s().Back();
  EXPECT_EQ(s().Selected(ctl::kFavoritesCombo), u"Good");
}

// The Save dialog's name rules, and a store that fails: the user is told,
// the dialog stays, and the strip never shows the entry.
TEST_F(Favourites, SaveChecksTheNameAndReportsAFailedStore) {
  const BYTE none[8] = {};
  Add(u"Taken", [](OEMDEV&) {}, none);
  ASSERT_TRUE(VlmClick(s().item(ctl::kCollate)));
  struct Case {
    const char16_t* name;
    bool failStore;
    std::u16string message;  // the start of the box's text; empty: none
    bool stored;
  };
  const Case cases[] = {
      {u"", false, u"This entry is empty.\nEnter a name", false},  // the pool's texts 3 and 100
      {u"Taken", false, u"The name \"Taken\" is already used", false},
      // One name, one entry: in any letter case, and never the driver's own.
      {u"TAKEN", false, u"The name \"TAKEN\" is already used", false},
      {u"default", false, u"The name \"default\" is already used", false},
      {u"Factory defaults", false, u"The name \"Factory defaults\" is already used", false},
      {u"UNTITLED", false, u"The name \"UNTITLED\" is already used", false},
      {u"Unsaved Settings", false, u"The name \"Unsaved Settings\" is already used", false},
      {u"New", true, u"The favourites could not be stored.", false},
      {u"New", false, u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vlmtest::U8(c.name));
    VlmResetMessageBoxes();
    // Saved personal: the sharing box is cleared first.
    Steps steps{{[&](HWND dlg) { CheckDlgButton(dlg, ctl::kFavSharing, BST_UNCHECKED); },
                 [&](HWND dlg) { Type(dlg, ctl::kFavName, c.name); },
                 [&](HWND dlg) {
                   if (c.failStore) {
                     static VlmPrinterDataFault fault = {0, ERROR_DISK_FULL};
                     VlmSetPrinterDataFault(&fault);
                   }
                   VlmClickDlgItem(dlg, IDOK);
                   VlmSetPrinterDataFault(nullptr);
                 }}};
    VlmSetModalScript(&Steps::Run, &steps);
    const LONG count = EasySet_Count(list());
    // A failed personal store: the user's registry is kept apart, so the
    // failure is made in the printer's data by a shared save.
    if (c.failStore) steps.steps[0] = [](HWND) {};
    ASSERT_TRUE(VlmClick(s().item(ctl::kFavoritesSave)));
    VlmSetModalScript(nullptr, nullptr);
    const std::vector<std::u16string> boxes = pagetest::Boxes();
    if (c.message.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].substr(0, c.message.size()), c.message);
      EXPECT_EQ(steps.calls, 4) << "the dialog stayed open after OK";
    }
    EXPECT_EQ(EasySet_Count(list()), count + (c.stored ? 1 : 0));
    const LRESULT found = SendMessageW(s().item(ctl::kFavoritesCombo), CB_FINDSTRINGEXACT, WPARAM(-1),
                                       reinterpret_cast<LPARAM>(u"New"));
    EXPECT_EQ(found != CB_ERR, c.stored);
    if (c.stored) {
      EXPECT_EQ(s().Selected(ctl::kFavoritesCombo), u"New");
      EXPECT_EQ(vlmtest::U8(d().szEasySetEntryName), "New");
      EXPECT_EQ(d().byEasySetKind, kEasySetKindPersonal);
    }
  }
}

// A store from before names were unique may hold a shared entry of the
// Default entry's stored name: picked, it is the one the sheet's settings
// find again, not the Default entry.
TEST_F(Favourites, AnOlderSharedDefaultIsFoundAgainByItsSettings) {
  OEMDEV block = d();
  block.bJobOffset = 1;
  EasySetRecord* legacy =
      EasySet_CreateFromSheet(u"Default", u"", nullptr, 0, 0, 0, printer_, target_.printerName, &block, s().context());
  ASSERT_NE(legacy, nullptr);
  ASSERT_TRUE(EasySet_AddEntry(list(), legacy, 0, target_));
  s().Leave();
  s().Back();
  ASSERT_TRUE(Pick(u"Default"));
  EXPECT_EQ(d().byEasySetKind, kEasySetKindShared);
  EasySet_SyncSelection(s().context(), list(), TRUE);
  EXPECT_EQ(EasySet_GetCurrent(list()), legacy);
  EXPECT_EQ(d().bJobOffset, 1);
}

// The restore boxes of Save and Option are captioned with what each one
// restores, in the order of the restore items. Option's user slot holds the
// record it was opened with (the sheet first) for as long as it runs.
TEST_F(Favourites, RestoreBoxesNameTheGroupsTheyRestore) {
  const BYTE none[8] = {};
  Add(u"Mine", [](OEMDEV&) {}, none);
  ASSERT_TRUE(VlmClick(s().item(ctl::kCollate)));
  const std::u16string expected[] = {u"Original Document Size, Orientation", u"Copies",
                                     u"Paper Type Setting [List Information]", u"Overlay [File List Information]",
                                     u"Per Page Setting [List Information]", u"Watermark [Text List Information]",
                                     u"Sharing too."};
  auto captions = [&](HWND dlg) {
    std::vector<std::u16string> out;
    for (int i = 0; i < 7; ++i) {
      WCHAR text[128] = {};
      GetDlgItemTextW(dlg, 1920 + i, text, 128);
      out.push_back(text);
    }
    return out;
  };
  std::vector<std::u16string> save, option;
  LONG_PTR editSlot = 0, optionSlot = 0;
  const PROPSHEETPAGEW* optionSheet = nullptr;
  Steps steps{{[&](HWND dlg) {
    save = captions(dlg);
    VlmClickDlgItem(dlg, IDCANCEL);
  }}};
  VlmSetModalScript(&Steps::Run, &steps);
  ASSERT_TRUE(VlmClick(s().item(ctl::kFavoritesSave)));
  steps = Steps{{[&](HWND dlg) {
                   editSlot = GetWindowLongPtrW(dlg, DWLP_USER);
                   VlmSelectItemByText(GetDlgItem(dlg, ctl::kFavEditList), u"Mine");
                   VlmClickDlgItem(dlg, ctl::kFavEditOption);
                 },
                 [&](HWND dlg) {
                   option = captions(dlg);
                   optionSlot = GetWindowLongPtrW(dlg, DWLP_USER);
                   if (optionSlot && optionSlot != editSlot)
                     optionSheet = reinterpret_cast<const EasySetOptionParam*>(optionSlot)->sheet;
                   VlmClickDlgItem(dlg, IDCANCEL);
                 },
                 [&](HWND dlg) { VlmClickDlgItem(dlg, IDCANCEL); }}};
  ASSERT_TRUE(VlmClick(s().item(ctl::kFavoritesEdit)));
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_EQ(save, std::vector<std::u16string>(std::begin(expected), std::end(expected)));
  EXPECT_EQ(option, std::vector<std::u16string>(std::begin(expected), std::end(expected)));
  EXPECT_NE(optionSlot, editSlot) << "Option's user slot names its record, not the sheet";
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(optionSheet), editSlot);
}

// Cancel in Edit drops every change and leaves the settings as they were;
// deleting the current entry and pressing OK leaves the sheet "Untitled".
TEST_F(Favourites, EditCancelDropsAndDeletingTheCurrentEntryUntitles) {
  const BYTE none[8] = {};
  Add(u"Mine", [](OEMDEV& o) { o.bJobOffset = 1; }, none);
  ASSERT_TRUE(Pick(u"Mine"));
  const OEMDEV before = d();
  auto select = [](HWND dlg) { VlmSelectItemByText(GetDlgItem(dlg, ctl::kFavEditList), u"Mine"); };
  Steps cancel{{select, [](HWND dlg) { Type(dlg, ctl::kFavName, u"Renamed"); },
                [](HWND dlg) { VlmClickDlgItem(dlg, IDCANCEL); }}};
  VlmSetModalScript(&Steps::Run, &cancel);
  ASSERT_TRUE(VlmClick(s().item(ctl::kFavoritesEdit)));
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  EXPECT_NE(EasySet_Find(list(), u"Mine", 1), nullptr);
  EXPECT_EQ(EasySet_GetCurrent(list()), EasySet_Find(list(), u"Mine", 1));

  VlmQueueMessageBoxAnswer(IDYES);
  Steps remove{{select, [](HWND dlg) { VlmClickDlgItem(dlg, ctl::kFavEditDelete); },
                [](HWND dlg) { VlmClickDlgItem(dlg, IDOK); }}};
  VlmSetModalScript(&Steps::Run, &remove);
  ASSERT_TRUE(VlmClick(s().item(ctl::kFavoritesEdit)));
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_EQ(EasySet_Find(list(), u"Mine", 1), nullptr);
  EXPECT_EQ(s().Selected(ctl::kFavoritesCombo), u"Unsaved Settings");
  EXPECT_EQ(d().byEasySetKind, kEasySetKindUntitled);
  EasySetList* stored = EasySet_NewList();
  EasySet_LoadPersonal(target_.maker, target_.driverName, target_.printerName, stored);
  EXPECT_EQ(EasySet_Count(stored), 0) << "the deletion was stored";
  EasySet_FreeList(stored);
}

// The Edit dialog's preview paints the selected line's settings: they stand
// in the sheet while the dialog is open and the sheet's own come back when it
// closes, whichever button closed it.
TEST_F(Favourites, EditPreviewShowsTheSelectedLine) {
  const BYTE none[8] = {};
  Add(u"Landscape", [](OEMDEV& o) { o.nOrientation = 2; }, none);
  ASSERT_EQ(d().nOrientation, 1);
  const OEMDEV before = d();
  for (int button : {IDOK, IDCANCEL}) {
    BYTE previewed = 0;
    Steps steps{{[](HWND dlg) { VlmSelectItemByText(GetDlgItem(dlg, ctl::kFavEditList), u"Landscape"); },
                 [&](HWND dlg) {
                   previewed = d().nOrientation;
                   EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, ctl::kPreviewPane)));
                   VlmClickDlgItem(dlg, button);
                 }}};
    VlmSetModalScript(&Steps::Run, &steps);
    ASSERT_TRUE(VlmClick(s().item(ctl::kFavoritesEdit)));
    VlmSetModalScript(nullptr, nullptr);
    EXPECT_EQ(previewed, 2) << button;
    EXPECT_EQ(d().nOrientation, 1) << button;
  }
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
}

// The summary under the Edit list shows what the selected entry holds, read
// whole: a landscape entry whose restore items name nothing still shows
// landscape, while the sheet stays portrait.
TEST_F(Favourites, EditSummaryShowsTheSelectedEntry) {
  const BYTE none[8] = {};
  ASSERT_EQ(d().nOrientation, 1);
  Add(u"Wide", [](OEMDEV& o) { o.nOrientation = 2; }, none);
  std::u16string orientation;
  LRESULT rows = 0;
  auto look = [&](HWND dlg) {
    HWND list = GetDlgItem(dlg, ctl::kFavEditSummaryList);
    rows = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < rows; ++i) {
      WCHAR label[64] = {}, value[64] = {};
      LVITEMW item{};
      item.pszText = label;
      item.cchTextMax = 64;
      SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      item.iSubItem = 1;
      item.pszText = value;
      SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      if (std::u16string(label) == u"Orientation") orientation = value;
    }
  };
  Steps steps{{[](HWND dlg) { VlmSelectItemByText(GetDlgItem(dlg, ctl::kFavEditList), u"Wide"); },
               [](HWND dlg) { VlmClickDlgItem(dlg, ctl::kFavEditSummaryToggle); }, look,
               [](HWND dlg) { VlmClickDlgItem(dlg, IDCANCEL); }}};
  VlmSetModalScript(&Steps::Run, &steps);
  ASSERT_TRUE(VlmClick(s().item(ctl::kFavoritesEdit)));
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_GT(rows, 0);
  EXPECT_EQ(orientation, u"Landscape");
  EXPECT_EQ(d().nOrientation, 1);
}

// The Edit dialog opens collapsed, under the model's caption, with the focus
// on the preview's frame; Show Settings lays the summary out under the
// toggle's row and moves OK, Cancel and Help below it, and the second click
// folds it away again.
TEST_F(Favourites, EditDialogCollapsesAndExpandsTheSummary) {
  struct Form {
    bool summaryShown;
    LONG buttonsTop, buttonsBottom, clientBottom, toggleTop, toggleBottom, tabsBottom;
    std::u16string toggleText, caption;
    int focus;
  };
  auto rect = [](HWND dlg, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dlg, id), &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  std::vector<Form> forms;
  auto look = [&](HWND dlg) {
    Form f{};
    f.summaryShown = IsWindowVisible(GetDlgItem(dlg, ctl::kFavEditSummaryTabs)) &&
                     IsWindowVisible(GetDlgItem(dlg, ctl::kFavEditSummaryList));
    const LONG ok = rect(dlg, IDOK).top;
    EXPECT_EQ(rect(dlg, IDCANCEL).top, ok);
    EXPECT_EQ(rect(dlg, IDHELP).top, ok);
    f.buttonsTop = ok;
    f.buttonsBottom = rect(dlg, IDOK).bottom;
    RECT client{};
    GetClientRect(dlg, &client);
    f.clientBottom = client.bottom;
    f.toggleTop = rect(dlg, ctl::kFavEditSummaryToggle).top;
    f.toggleBottom = rect(dlg, ctl::kFavEditSummaryToggle).bottom;
    f.tabsBottom = rect(dlg, ctl::kFavEditSummaryTabs).bottom;
    WCHAR text[64] = {};
    GetDlgItemTextW(dlg, ctl::kFavEditSummaryToggle, text, 64);
    f.toggleText = text;
    f.focus = GetDlgCtrlID(GetFocus());
    GetWindowTextW(dlg, text, 64);
    f.caption = text;
    forms.push_back(f);
  };
  auto toggle = [](HWND dlg) { VlmClickDlgItem(dlg, ctl::kFavEditSummaryToggle); };
  Steps steps{{look, toggle, look, toggle, look, [](HWND dlg) { VlmClickDlgItem(dlg, IDCANCEL); }}};
  VlmSetModalScript(&Steps::Run, &steps);
  ASSERT_TRUE(VlmClick(s().item(ctl::kFavoritesEdit)));
  VlmSetModalScript(nullptr, nullptr);
  ASSERT_EQ(forms.size(), 3u);
  for (size_t i : {size_t(0), size_t(2)}) {
    SCOPED_TRACE(i);
    const Form& f = forms[i];
    EXPECT_FALSE(f.summaryShown);
    EXPECT_EQ(f.buttonsTop, f.toggleTop);
    EXPECT_EQ(f.clientBottom, f.toggleBottom + 12);
    EXPECT_EQ(f.toggleText, u"Show Settings >>") << "the model's text";
  }
  EXPECT_EQ(forms[0].focus, ctl::kFavEditPreviewFrame);
  EXPECT_EQ(forms[0].caption, u"Edit Favourites") << "the model's caption";
  const Form& open = forms[1];
  EXPECT_TRUE(open.summaryShown);
  EXPECT_EQ(open.buttonsTop, open.tabsBottom + 5);
  EXPECT_EQ(open.clientBottom, open.buttonsBottom + 17);
  EXPECT_EQ(open.toggleText, u"<< Hide Settings");
}

// The Save dialog's stop icon tells a user who may not administer the
// printer why Sharing is off, in the icon's tooltip.
TEST_F(Favourites, SaveStopIconExplainsSharingInItsTooltip) {
  ASSERT_TRUE(VlmClick(s().item(ctl::kCollate)));
  VlmSetUserIsAdmin(FALSE);
  std::u16string tip;
  bool shown = false, sharingEnabled = true;
  Steps save{{[&](HWND dlg) {
                HWND icon = GetDlgItem(dlg, 1995);
                shown = (GetWindowLongW(icon, GWL_STYLE) & WS_VISIBLE) != 0;
                sharingEnabled = IsWindowEnabled(GetDlgItem(dlg, ctl::kFavSharing)) != FALSE;
                const StopIconRow* table = StopIconTableOfDialog(dlg);
                const int row = FindStopIconRowIndex(table, 1995);
                ASSERT_GE(row, 0);
                WCHAR text[512] = {};
                TOOLINFOW tool{};
                tool.cbSize = sizeof tool;
                tool.hwnd = icon;
                tool.lpszText = text;
                SendMessageW(table[row].tooltip, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
                tip = text;
              },
              [](HWND dlg) { VlmClickDlgItem(dlg, IDCANCEL); }}};
  VlmSetModalScript(&Steps::Run, &save);
  ASSERT_TRUE(VlmClick(s().item(ctl::kFavoritesSave)));
  VlmSetUserIsAdmin(TRUE);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(sharingEnabled);
  EXPECT_NE(tip.find(u"Only an administrator can share favourites."), std::u16string::npos) << vlmtest::U8(tip);
}

// Each sheet decides its own buttons: a document sheet whose printer is a
// connection offers neither, while a preferences sheet opened after it in
// the same process offers both, and neither changes the other's.
TEST_F(Favourites, ButtonsBelongToEachSheet) {
  HANDLE second = lib_.AddPrinter(u"Favourites 2");
  pagetest::TestSheet document(second, {{100, kBasics}}, kSheetModeDocument);
  // The flags a connection's document sheet takes when its first page opens.
  document.Open();
  EasySetList* docList = EasySet_SheetList(document.context());
  ASSERT_NE(docList, nullptr);
  EXPECT_TRUE(docList->documentSheet);
  docList->connection = TRUE;
  document.Leave();
  document.Back();
  EXPECT_FALSE(IsWindowEnabled(document.item(ctl::kFavoritesSave)));
  EXPECT_FALSE(IsWindowEnabled(document.item(ctl::kFavoritesEdit)));

  pagetest::TestSheet preferences(printer_, {{100, kBasics}});
  preferences.Open();
  EXPECT_TRUE(VlmClick(preferences.item(ctl::kCollate)));
  EXPECT_TRUE(IsWindowEnabled(preferences.item(ctl::kFavoritesSave)));
  EXPECT_TRUE(IsWindowEnabled(preferences.item(ctl::kFavoritesEdit)));
  document.Leave();
  document.Back();
  EXPECT_FALSE(IsWindowEnabled(document.item(ctl::kFavoritesSave)));
  EXPECT_FALSE(IsWindowEnabled(document.item(ctl::kFavoritesEdit)));
  ClosePrinter(second);
}

// A host's core item with its choices named by text (a resource id, or a
// string that must outlive the item).
struct CoreItem {
  std::vector<OPTPARAM> params;
  OPTTYPE type{};
  explicit CoreItem(const std::vector<ULONG_PTR>& names) {
    for (ULONG_PTR name : names) {
      OPTPARAM p{};
      p.pData = reinterpret_cast<LPWSTR>(name);
      params.push_back(p);
    }
    type.Count = WORD(params.size());
    type.pOptParam = params.data();
  }
};

// In a plug-in sheet the host's core items and its public DEVMODE follow the
// entry a user picks: the host would otherwise print with the settings from
// before the pick.
TEST(FavouritesInAPlugin, HostItemsFollowThePickedEntry) {
  pagetest::UiLibrary lib;
  HANDLE printer = lib.AddPrinter(u"Plug-in");
  sheettest::DocPluginFixture host(0);
  host.host.uips.hPrinter = printer;
  std::memcpy(&host.host.hostOemdev, Sheet_GetDefaultOEMDEV(&host.page), sizeof(OEMDEV));
  host.doc->devOption = *GetDevOptionTemplate();
  host.host.publicDm.dmFields = DM_DUPLEX;

  WCHAR simplex[64] = {}, longEdge[64] = {}, shortEdge[64] = {};
  LoadStr_DuplexNone(&host.page, simplex, 64);
  LoadStr_DuplexNoTumble(&host.page, longEdge, 64);
  LoadStr_DuplexTumble(&host.page, shortEdge, 64);
  std::vector<ULONG_PTR> nupNames{64865};
  WORD twoUp = 0;
  for (const NupOptionRow* row = GetNupOptionTable(&host.page, FALSE); row->head.keyword[0]; ++row) {
    if (!row->parameter) continue;
    if (row->head.id == 2) twoUp = WORD(nupNames.size());
    nupNames.push_back(row->parameter);
  }
  ASSERT_NE(twoUp, 0);
  CoreItem orientation({64753, 64754}), nup(nupNames),
      duplex({reinterpret_cast<ULONG_PTR>(simplex), reinterpret_cast<ULONG_PTR>(longEdge),
              reinterpret_cast<ULONG_PTR>(shortEdge)});
  enum { kOrientation, kCopies, kQuality, kDuplex, kTrueType, kIntent, kNup, kItems };
  OPTITEM items[kItems]{};
  const BYTE pubIds[kItems] = {1, 3, 5, 7, 8, 11, 16};
  for (int i = 0; i < kItems; ++i) items[i].DMPubID = pubIds[i];
  items[kOrientation].pOptType = &orientation.type;
  items[kDuplex].pOptType = &duplex.type;
  items[kNup].pOptType = &nup.type;
  host.host.cuip.pDrvOptItems = items;
  host.host.cuip.cDrvOptItems = kItems;

  pagetest::TestSheet s(printer, {{100, kBasics}});
  s.UseContext(&host.page);
  s.Open();
  EasySetStoreTarget target;
  ASSERT_TRUE(EasySet_TargetOfPrinter(printer, &target));
  OEMDEV block = s.oemdev();
  block.nOrientation = 2;
  block.nCopies = 4;
  block.bCollate = 0;
  block.bNup = 1;
  block.nNup = 2;
  block.nDuplex = 2;
  block.nTTFont = 1;
  EasySetRecord* r = EasySet_CreateFromSheet(u"Handout", u"", nullptr, 0, 0, 0, printer, target.printerName, &block,
                                             s.context());
  ASSERT_NE(r, nullptr);
  const BYTE all[8] = {1, 1, 1, 1, 1, 1, 1, 0};
  std::memcpy(r->header.restoreItems, all, 8);
  ASSERT_TRUE(EasySet_AddEntry(EasySet_SheetList(s.context()), r, 1, target));
  s.Leave();
  s.Back();
  ASSERT_TRUE(s.Select(ctl::kFavoritesCombo, u"Handout"));

  const OEMDEV& d = s.oemdev();
  ASSERT_EQ(d.nOrientation, 2);
  EXPECT_EQ(items[kOrientation].Sel, 1);
  EXPECT_EQ(host.host.publicDm.dmOrientation, 2);
  EXPECT_EQ(items[kCopies].Sel, 4);
  EXPECT_FALSE(items[kCopies].Flags & OPTIF_ECB_CHECKED);
  EXPECT_EQ(items[kNup].Sel, twoUp);
  ASSERT_NE(d.nDuplex, 1);
  EXPECT_NE(items[kDuplex].Sel, 0);
  EXPECT_EQ(host.host.publicDm.dmDuplex, items[kDuplex].Sel + 1) << "the public field names the same edge";
  EXPECT_EQ(items[kTrueType].Sel, 1);
  EXPECT_EQ(items[kQuality].Sel, d.byResolution);
  EXPECT_EQ(items[kIntent].Sel, LONG_PTR(d.ColorICM.nIntent) - 1);
  EXPECT_EQ(host.host.publicDm.dmPaperSize, d.nPaperSize);

  // The spreadsheet program's own job control keeps its duplex item; the
  // public field it declares says one-sided.
  VlmSetProcessImageName(u"C:\\Office\\EXCEL.EXE");
  Sheet_GetWorkArea(s.context())->nExcelJobCtrl = 1;
  items[kDuplex].Sel = 0;
  ASSERT_TRUE(s.Select(ctl::kFavoritesCombo, u"Factory Defaults"));
  ASSERT_TRUE(s.Select(ctl::kFavoritesCombo, u"Handout"));
  EXPECT_NE(d.nDuplex, 1);
  EXPECT_EQ(items[kDuplex].Sel, 0);
  EXPECT_EQ(host.host.publicDm.dmDuplex, DMDUP_SIMPLEX);
  VlmSetProcessImageName(nullptr);
  ClosePrinter(printer);
}

}  // namespace
