// The setting item table: its definitions against the compiled dialog
// templates, building against the sample model, binding and the lookups.
#include "sheetui/cengine/rule_map.h"
#include "sheetui/cengine/setting_items.h"
#include "model/device_options.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "state/state.h"
#include "testing/model_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// (template, control) -> "class type" from the templates' cross-reference.
std::map<std::pair<DWORD, DWORD>, std::string> ReadXref() {
  // A control listed twice on one dialog keeps only its last row, since the map holds one entry
  // for each (dialog, control) pair. A missing file yields an empty map, not an error; the size
  // check in MatchTheCompiledTemplates catches that.
  std::map<std::pair<DWORD, DWORD>, std::string> controls;
  std::ifstream in(VLM_XREF_TSV);
  std::string line;
  // The first line holds the column headings; reading it here keeps it away from the number
  // parsing below, where std::stoul throws on text.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string dialog, control, cls, type;
    std::getline(fields, dialog, '\t');
    std::getline(fields, control, '\t');
    std::getline(fields, cls, '\t');
    std::getline(fields, type, '\t');
    // The control id is parsed as signed because a template may use -1; the cast to DWORD turns
    // that into 4294967295.
    controls[{DWORD(std::stoul(dialog)), DWORD(std::stol(control))}] = cls + " " + type;
  }
  return controls;
}

// The text is "class type", so the list and edit kinds must match at the very start, while the
// button kinds are searched for anywhere because they stand in the type. DEFPUSHBUTTON therefore
// fits a push button too. A kind not handled here returns false and fails the row.
bool KindFits(DWORD kind, const std::string& control) {
  switch (kind) {
    case ITEM_KIND_DROPDOWN: return control.rfind("COMBOBOX", 0) == 0;
    case ITEM_KIND_LISTBOX: return control.rfind("LISTBOX", 0) == 0;
    case ITEM_KIND_RADIO: return control.find("RADIO") != std::string::npos;
    case ITEM_KIND_NUMBER: return control.rfind("EDIT", 0) == 0;
    case ITEM_KIND_CHECKBOX: return control.find("CHECKBOX") != std::string::npos;
    case ITEM_KIND_PUSHBUTTON: return control.find("PUSHBUTTON") != std::string::npos;
  }
  return false;
}

// Every placed definition names a control of the right kind on each of its
// dialogs that has a template, and its stop icon and companions are there
// too: a mistyped id fails here instead of silently doing nothing.
TEST(SettingItemDefs, MatchTheCompiledTemplates) {
  auto controls = ReadXref();
  // Without this check a missing or truncated cross-reference would leave most dialogs without a
  // template, and the loop below would skip them instead of testing them.
  ASSERT_GT(controls.size(), 1000u);
  std::set<DWORD> templates;
  for (auto& c : controls) templates.insert(c.first.first);

  int rows = 0, checked = 0;
  // The table ends at the row with an empty keyword, which is not counted in rows.
  for (const SettingItemDef* d = kSettingItemDefs; d->keyword[0]; ++d, ++rows) {
    // The icon stands beside the control on at least one of its dialogs.
    std::set<std::string> iconFound;
    bool templated = false;
    for (DWORD dialog : d->dialogIds) {
      // Zero ends the dialog list early. A dialog that has no template is merely skipped, so it
      // neither fails nor adds to checked.
      if (!dialog) break;
      if (!templates.count(dialog)) continue;
      templated = true;
      ++checked;
      auto control = controls.find({dialog, d->controlId});
      // This must be an ASSERT: the next line dereferences the iterator.
      ASSERT_NE(control, controls.end()) << d->keyword << " control " << d->controlId << " on " << dialog;
      EXPECT_TRUE(KindFits(d->controlKind, control->second)) << d->keyword << ": " << control->second;
      // An icon absent from one dialog is no failure yet; the verdict falls after all dialogs of
      // the row have been seen.
      if (d->stopIconId && controls.count({dialog, d->stopIconId})) {
        iconFound.insert(d->keyword);
      }
      for (DWORD companion : d->companionIds) {
        if (!companion) break;
        EXPECT_TRUE(controls.count({dialog, companion})) << d->keyword << " companion " << companion << " on " << dialog;
      }
    }
    // A row with none of its dialogs among the templates has had no chance to find its icon, so it
    // is exempt.
    if (templated && d->stopIconId) {
      EXPECT_TRUE(iconFound.count(d->keyword)) << d->keyword << " icon " << d->stopIconId;
    }
  }
  EXPECT_EQ(rows, SETTING_ITEM_DEF_COUNT);
  // One check is counted for each pair of row and templated dialog. The floor keeps the test from
  // passing with nearly everything skipped.
  EXPECT_GT(checked, 150);
}

// The rows whose full data is given: they are what the rules of every model
// lean on.
TEST(SettingItemDefs, KnownRows) {
  struct Row {
    const char* keyword;
    const char* option;
    DWORD control, kind, icon, dialog, companion;
  } rows[] = {
      {"JobRetention", "", 1138, ITEM_KIND_DROPDOWN, 1140, 100, 1136},
      {"Orientation", "Landscape", 1023, ITEM_KIND_RADIO, 0, 100, 1063},
      {"Copies", "", 1011, ITEM_KIND_NUMBER, 2260, 100, 1012},
      {"DoubleSides", "", 1286, ITEM_KIND_DROPDOWN, 1113, 101, 1065},
      // The binding edge shows the icon its page groups with it; 2224 is
      // the binding margin's, and a stapler's list shares its check box's.
      {"BindingEdge", "", 1046, ITEM_KIND_DROPDOWN, 2223, 101, 1049},
      {"BindingShift", "", 1288, ITEM_KIND_CHECKBOX, 2224, 101, 0},
      {"Staple_op", "", 1047, ITEM_KIND_DROPDOWN, 2197, 110, 0},
      {"HolePunch_op", "", 1050, ITEM_KIND_DROPDOWN, 2198, 110, 0},
      {"OptionSetting", "", 1081, ITEM_KIND_DROPDOWN, 2502, 102, 1079},
      {"TonerSave", "", 1009, ITEM_KIND_CHECKBOX, 1167, 105, 0},
      {"Paper_Width", "", 1555, ITEM_KIND_NUMBER, 0, 115, 1556},
      {"MediaType_LCT", "", 1003, ITEM_KIND_DROPDOWN, 0, 130, 1005},
  };
  // Keyword and option must both match, because radio buttons share a keyword: Orientation has one
  // row for Landscape and another for Portrait. Only the first dialog and the first companion of a
  // row are compared.
  for (const Row& r : rows) {
    const SettingItemDef* d = kSettingItemDefs;
    while (d->keyword[0] && !(std::strcmp(d->keyword, r.keyword) == 0 && std::strcmp(d->optionKeyword, r.option) == 0)) ++d;
    // The search stops on the terminator when nothing matches, so an empty keyword here means the
    // row is missing.
    ASSERT_TRUE(d->keyword[0]) << r.keyword;
    EXPECT_EQ(d->controlId, r.control) << r.keyword;
    EXPECT_EQ(d->controlKind, r.kind) << r.keyword;
    EXPECT_EQ(d->stopIconId, r.icon) << r.keyword;
    EXPECT_EQ(d->dialogIds[0], r.dialog) << r.keyword;
    EXPECT_EQ(d->companionIds[0], r.companion) << r.keyword;
  }
}

// Each test gets its own model, OEMDEV and DevOption, but the item table, the special indexes and
// the rule item map are global. SetUp and TearDown clear them so that no test sees items left by
// another.
class ItemTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSpecialItemIndexes();
    OemDevLoadBuiltInDefaults(oemdev_);
    DevOptionLoadBuiltInDefaults(devOption_);
  }
  void TearDown() override {
    FreeRuleItemMap();
    FreeItemTable();
  }
  // Looks in the current global table, so BuildItemTable has to run first. A keyword without an
  // item gives nullptr.
  SettingItem* Item(const char16_t* keyword, const char16_t* option = nullptr) {
    return ItemAt(FindItemByKeyword(GetSettingItemTable(), keyword, option, model_.desc));
  }
  // Expected bindings are written as raw byte offsets, so a change in the OEMDEV layout shows up
  // as a failure.
  BYTE* Field(DWORD offset) { return reinterpret_cast<BYTE*>(&oemdev_) + offset; }

  // Declared before model_ so that it is constructed first and destroyed last, and thus exists for
  // as long as the model is open.
  vlmtest::TempSysRoot root_;
  drvtest::OpenModel model_{std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD"};
  OEMDEV oemdev_;
  DevOption devOption_;
};

TEST_F(ItemTableTest, BuildsFromTheSampleModel) {
  ASSERT_NE(model_.desc, nullptr);
  SettingItem* table = BuildItemTable(kSettingItemDefs, model_.desc, nullptr);
  ASSERT_NE(table, nullptr);
  // No installable-option table: the OptionSetting row gives no item; the
  // sample model has no numbering items of its own.
  const LONG skipped = 1 + 2 + (model_.desc->HeaderFooterNumberNum ? 0 : 3);
  // With no numbering items in the model, 1 + 2 + 3 = 6 definitions are left out; otherwise 3.
  EXPECT_EQ(GetSettingItemCount(), SETTING_ITEM_DEF_COUNT - skipped);
  EXPECT_EQ(Item(u"OptionSetting"), nullptr);
  EXPECT_EQ(Item(u"NME_Color"), nullptr);

  const SpecialItemIndexes& special = GetSpecialItemIndexes();
  // Pointers are compared, not contents: an item refers to the model's own list and holds no copy.
  EXPECT_EQ(ItemAt(special.paperSize)->optionList, model_.desc->PaperSizeList);
  EXPECT_EQ(ItemAt(special.stapleOp)->optionList, model_.desc->StapleList);
  EXPECT_EQ(Item(u"MediaType_Tray2")->optionList, model_.desc->MediaTypeList);
  EXPECT_TRUE(PaperSizeTwiceListed());
  // Item 0 is a real item; "no item" is -1 for both control lookups.
  EXPECT_EQ(FindItemByControl(table, 1138), 0);
  EXPECT_EQ(FindItemByControl(table, 4242), NO_ITEM);
  // The control id sits in the low word, as in the wParam of WM_COMMAND, and the 1 in the high
  // word must not disturb the lookup.
  EXPECT_EQ(FindItemIndex(table, 0x10000 | 1138), 0);
  EXPECT_EQ(FindItemIndex(table, 4242), NO_ITEM);
  // Radio buttons are found by their option keyword.
  EXPECT_EQ(Item(u"Orientation", u"Landscape")->controlId, 1023u);
  EXPECT_EQ(Item(u"Orientation", u"Portrait")->controlId, 1020u);
}

TEST_F(ItemTableTest, InstallableOptionsBecomeOneItemEach) {
  // Only three rows are filled; the fourth stays zero and ends the list.
  DeviceOptionRow rows[4] = {};
  const char* names[] = {"OpFinisher", "OpHDD", "OpDuplex"};
  for (int i = 0; i < 3; ++i) {
    rows[i].rowSize = DEVICE_OPTION_ROW_SIZE;
    std::strcpy(rows[i].keyword, names[i]);
    rows[i].index = i;
  }
  BuildItemTable(kSettingItemDefs, model_.desc, rows);
  SettingItem* hdd = Item(u"OpHDD");
  ASSERT_NE(hdd, nullptr);
  // 1081 is the control of the single OptionSetting definition, which serves as the pattern for
  // every installable option.
  EXPECT_EQ(hdd->controlId, 1081u);
  EXPECT_EQ(hdd->isInstallableOption, 1u);
  BindItemsToSettings(nullptr, 0, GetSettingItemTable(), model_.desc, &oemdev_, &devOption_, nullptr, rows);
  // OpHDD has index 1 in its row, and that index picks the element of OptionIndex.
  EXPECT_EQ(hdd->boundField, &devOption_.OptionIndex[1]);
  EXPECT_EQ(hdd->valueType, 8u);
}

// Every row of the binding list lands on the start of an OEMDEV field.
TEST_F(ItemTableTest, BindingsLandOnFieldStarts) {
  size_t count = 0;
  const OemDevFieldInfo* fields = OemDevFieldTable(&count);
  std::set<DWORD> starts;
  // Arrays count with every element: an offset of 216 and a stride of 45 give 216, 261, 306 and so
  // on.
  for (size_t i = 0; i < count; ++i)
    if (fields[i].kind == OemDevKind::Unsigned || fields[i].kind == OemDevKind::Signed ||
        fields[i].kind == OemDevKind::AnsiText)
      for (DWORD k = 0; k < fields[i].count; ++k) starts.insert(fields[i].offset + k * fields[i].stride);
  BuildItemTable(kSettingItemDefs, model_.desc, nullptr);
  BindItemsToSettings(nullptr, 0, GetSettingItemTable(), model_.desc, &oemdev_, &devOption_, nullptr, nullptr);
  int bound = 0;
  for (SettingItem* item = GetSettingItemTable(); item->keyword[0]; ++item) {
    // Device items point into devOption_, so an offset measured from oemdev_ would mean nothing
    // for them.
    if (!item->boundField || item->isDeviceItem) continue;
    ++bound;
    DWORD offset = DWORD(static_cast<BYTE*>(item->boundField) - reinterpret_cast<BYTE*>(&oemdev_));
    EXPECT_TRUE(starts.count(offset)) << "offset " << offset;
  }
  EXPECT_GT(bound, 150);
}

TEST_F(ItemTableTest, BindingFollowsUnitsTraysAndTypes) {
  BuildItemTable(kSettingItemDefs, model_.desc, nullptr);
  SettingItem* table = GetSettingItemTable();
  // Bindings are not live. After a change to a setting that steers them, such as the binding unit,
  // bind has to run again before boundField is looked at.
  auto bind = [&] { BindItemsToSettings(nullptr, 0, table, model_.desc, &oemdev_, &devOption_, nullptr, nullptr); };

  oemdev_.byBindingUnit = 0;
  bind();
  EXPECT_EQ(Item(u"BindShift_Front")->boundField, Field(2456));
  oemdev_.byBindingUnit = 1;
  bind();
  EXPECT_EQ(Item(u"BindShift_Front")->boundField, Field(2460));

  EXPECT_EQ(Item(u"Copies")->boundField, Field(630));
  EXPECT_EQ(Item(u"DisplayConstMsg")->boundField, reinterpret_cast<BYTE*>(&devOption_) + 954);
  EXPECT_EQ(Item(u"DisplayConstMsg")->isDeviceItem, 1u);

  // Reading and writing by type: 300 stored in 8 bits keeps 44; 0xF6 read as
  // a signed byte is -10.
  struct Case {
    DWORD type;
    LONG write;
    LONG read;
  } cases[] = {{4, 300, 44}, {9, 0xF6, -10}, {5, 0x18000, -32768}, {6, 0x18000, 32768}, {8, -5, -5}, {10, 7, 0}};
  // Types 5 and 6 both keep the low 16 bits of 0x18000, which is 0x8000: signed that reads -32768,
  // unsigned 32768. Type 8 keeps the whole negative number, and type 10 reads 0 whatever was
  // written.
  for (const Case& c : cases) {
    BYTE field[4] = {};
    WriteFieldValue(field, c.type, c.write);
    EXPECT_EQ(ReadFieldValue(field, c.type), c.read) << "type " << c.type;
  }
  EXPECT_EQ(ReadFieldValue(nullptr, 4), 0);
}

TEST_F(ItemTableTest, MediaItemsOfAPerTrayModel) {
  model_.desc->MediaTypeDetail = 1;
  BuildItemTable(kSettingItemDefs, model_.desc, nullptr);
  SettingItem* table = GetSettingItemTable();
  auto bind = [&] { BindItemsToSettings(nullptr, 0, table, model_.desc, &oemdev_, &devOption_, nullptr, nullptr); };
  oemdev_.nDefaultSource = AUTO_TRAY_ID;
  bind();
  EXPECT_EQ(Item(u"MediaType")->boundField, Field(171));
  oemdev_.nDefaultSource = 258;  // InTray2, the second tray that is not automatic
  bind();
  // The tray's row index is 1, so its field lies one 45-byte record past the first one at 216, at
  // offset 261.
  EXPECT_EQ(Item(u"MediaType")->boundField, Field(216 + 45));
  EXPECT_EQ(Item(u"MediaType")->controlId, 1003u);
  EXPECT_EQ(GetTrayRowIndex(model_.desc, 4), 4);  // the bypass tray is listed fifth
}

// A model listing more trays than the OEMDEV has records never binds past
// the tenth record (whose neighbour is nCopies).
TEST_F(ItemTableTest, TrayPastTheTenthRecordStaysUnbound) {
  // Twelve trays with ids 300 to 311, plus a row with no keyword or id that ends the list.
  std::vector<OptionRow256> trays(13);
  for (int i = 0; i < 12; ++i) {
    trays[i].head.rowSize = sizeof(OptionRow256);
    std::snprintf(trays[i].head.keyword, sizeof trays[i].head.keyword, "Tray%d", i);
    trays[i].head.id = 300 + i;
  }
  trays[12].head.rowSize = sizeof(OptionRow256);
  OptionRecord* saved = model_.desc->InTrayList;
  model_.desc->InTrayList = &trays[0].head;
  model_.desc->MediaTypeDetail = 1;
  // Id 309 has index 9, the tenth and last record, with its media type at 216 + 9 * 45 = 621. An
  // eleventh would fall at 666, beyond nCopies at 630, so id 310 gives -1.
  EXPECT_EQ(GetTrayRowIndex(model_.desc, 309), 9);
  EXPECT_EQ(GetTrayRowIndex(model_.desc, 310), -1);
  BuildItemTable(kSettingItemDefs, model_.desc, nullptr);
  oemdev_.nDefaultSource = 311;
  BindItemsToSettings(nullptr, 0, GetSettingItemTable(), model_.desc, &oemdev_, &devOption_, nullptr, nullptr);
  EXPECT_EQ(Item(u"MediaType")->boundField, nullptr);
  // The trays vector dies with this test while the model is closed later, so the model must get
  // its own list back first.
  model_.desc->InTrayList = saved;
}

TEST_F(ItemTableTest, BindingEdgeAliasesFollowTheFourPositionSwitch) {
  for (LONG fourBind : {0, 1}) {
    model_.desc->BindingEdge = fourBind;
    // The second round rebuilds the table, so indexes remembered from the first must go.
    ResetSpecialItemIndexes();
    BuildItemTable(kSettingItemDefs, model_.desc, nullptr);
    // Works on the finished table, hence after BuildItemTable. The alias BindingEdge_PS is found
    // only with the switch on, and then on control 1046, the same as BindingEdge.
    SelectBindingEdgeItem(model_.desc, &oemdev_);
    LONG index = FindItemByKeyword(GetSettingItemTable(), u"BindingEdge_PS", nullptr, model_.desc);
    if (fourBind) {
      ASSERT_GE(index, 0);
      EXPECT_EQ(GetSettingItemTable()[index].controlId, 1046u);
    } else {
      EXPECT_EQ(index, NO_ITEM);
    }
  }
}

ConstraintRule RuleOfGroup(LONG group) {
  ConstraintRule rule{};
  rule.ruleGroup = group;
  return rule;
}

TEST(RuleGroupRanges, FromSortedGroups) {
  struct Case {
    // Groups must be in ascending order, since a range is just a first index and a count. In the
    // first row 1022 fills indexes 1 and 2, giving {1, 2}, and 1023 follows at {3, 1}. In the
    // second, without 1022, the forcing range comes from 1019. An empty range is {0, 0}, so only
    // the count tells it from one starting at rule 0.
    std::vector<LONG> groups;
    RuleGroupRange forcing, marking;
  } cases[] = {
      {{1019, 1022, 1022, 1023}, {1, 2}, {3, 1}},
      {{1019, 1019, 1023}, {0, 2}, {2, 1}},
      {{1020, 1022}, {0, 0}, {0, 0}},
      {{1022, 1024, 1025}, {0, 1}, {0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<ConstraintRule> rules;
    for (LONG g : c.groups) rules.push_back(RuleOfGroup(g));
    // Only the first two entries, forcing and marking, are compared here.
    RuleGroupRange ranges[4];
    ComputeRuleGroupRanges(rules.data(), LONG(rules.size()), ranges);
    EXPECT_EQ(ranges[0].first, c.forcing.first);
    EXPECT_EQ(ranges[0].count, c.forcing.count);
    EXPECT_EQ(ranges[1].first, c.marking.first);
    EXPECT_EQ(ranges[1].count, c.marking.count);
  }
}

}  // namespace
