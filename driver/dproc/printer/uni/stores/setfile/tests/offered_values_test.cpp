// The values the sample model offers, field by field: each row of the check
// finds a value outside the model's choices, which a settings file's import
// refuses (result 7, the key and the value named, nothing changed) and a
// stored record settles to the model's default; the choices the document
// pages show are all rows of the check.
#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dialog_ids.h"
#include "model/device_description.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "sheetui/cengine/setting_items.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "state/state.h"
#include "stores/installer/installer.h"
#include "stores/papers/papers.h"
#include "stores/setfile/offered_values.h"
#include "stores/settings/doc_defaults.h"

namespace {

using pagetest::UiLibrary;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Fits(const OemDevField& f, LONG v) {
  const int bits = int(f.size) * 8;
  if (bits >= 32) return true;
  if (f.kind == OemDevKind::Signed) return v >= -(1L << (bits - 1)) && v < (1L << (bits - 1));
  return v >= 0 && v < (1L << bits);
}

class OfferedValues : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = lib_.AddPrinter(u"P1");
    papers_ = CollectMergePapers(GetDeviceDescription(), GetDeviceOptionTable(), nullptr, printer_);
    model_ = OfferedModelOfLibrary();
    model_.papers = &papers_;
    defaults_ = *GetDocumentTemplate();
  }
  void TearDown() override { ClosePrinter(printer_); }

  // A value of the field's width that the row refuses in the model's
  // defaults; false when it refuses none.
  bool RefusedValue(const char* key, LONG* out) {
    OemDevField field;
    if (!OemDevFindField(key, &field)) return false;
    for (LONG v : {99, 7, 250, 3, 2, 1, 0, -1, 1000, 9999, 30000}) {
      if (!Fits(field, v)) continue;
      OEMDEV block = defaults_;
      OemDevWriteInt(block, field, v);
      if (!OemDev_ValueOffered(model_, &block, key, v)) {
        *out = v;
        return true;
      }
    }
    return false;
  }

  UiLibrary lib_;
  vlmtest::TempDir dir_;
  HANDLE printer_ = nullptr;
  std::vector<CapsPaper> papers_;
  OfferedModel model_;
  OEMDEV defaults_;
};

// Every row judges: a value outside the model's choices is refused, said
// with what the field may hold, and settled back to the model's default.
TEST_F(OfferedValues, EveryRowRefusesAndSettlesAValueOutsideTheModel) {
  size_t count = 0;
  const char* const* keys = OemDev_OfferedKeys(&count);
  ASSERT_GT(count, 90u);
  for (size_t i = 0; i < count; ++i) {
    const char* key = keys[i];
    SCOPED_TRACE(key);
    OemDevField field;
    ASSERT_TRUE(OemDevFindField(key, &field));
    const LONG fallback = OemDevReadInt(defaults_, field);
    EXPECT_TRUE(OemDev_ValueOffered(model_, &defaults_, key, fallback)) << "the model's own default";
    LONG refused = 0;
    ASSERT_TRUE(RefusedValue(key, &refused)) << "the row refuses no value: it judges nothing";
    WCHAR allowed[512] = {};
    OemDev_DescribeOffered(model_, &defaults_, key, allowed, 512);
    EXPECT_NE(allowed[0], 0) << "what the field may hold";
    EXPECT_NE(OemDev_OfferedLabelKey(key), nullptr);
    // The papers are the settings merge's to settle in a stored record.
    if (std::strcmp(key, "nPaperSize") == 0 || std::strcmp(key, "nOutPaperSize") == 0) continue;
    OEMDEV stored = defaults_;
    OemDevWriteInt(stored, field, refused);
    std::vector<SettledValue> settled;
    EXPECT_TRUE(OemDev_SettleUnoffered(OfferedModelOfLibrary(), &stored, SettleScope::AllFields, &settled));
    EXPECT_EQ(OemDevReadInt(stored, field), fallback);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_STREQ(settled[0].key, key);
    EXPECT_EQ(settled[0].value, refused);
  }
}

// The same values through a settings file: the import refuses each with
// result 7 and a note naming the key and the value, and the printer's
// settings stay as they were.
TEST_F(OfferedValues, AnImportRefusesEachWithTheKeyNamed) {
  const std::string first = dir_.file("first.vsf");
  ASSERT_EQ(SPRINST_SettingExport("P1", first.c_str()), kInstallOk);
  const std::string text = ReadAll(first);
  size_t count = 0;
  const char* const* keys = OemDev_OfferedKeys(&count);
  for (size_t i = 0; i < count; ++i) {
    const char* key = keys[i];
    SCOPED_TRACE(key);
    LONG refused = 0;
    ASSERT_TRUE(RefusedValue(key, &refused));
    const std::string line = "\r\n" + std::string(key) + "=";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos);
    const size_t end = text.find("\r\n", at + line.size());
    const std::string changed = text.substr(0, at + line.size()) + std::to_string(refused) + text.substr(end);
    const std::string path = dir_.file("changed.vsf");
    std::ofstream(path, std::ios::binary) << changed;
    const DWORD notes = VlmDebugOutputCount();
    EXPECT_EQ(SPRINST_SettingImport("P1", path.c_str()), kInstallCannotReadFile);
    std::string said;
    for (DWORD n = notes; n < VlmDebugOutputCount(); ++n) {
      WCHAR note[1024] = {};
      VlmGetDebugOutput(n, note, 1024);
      said += vlmtest::U8(note);
    }
    EXPECT_NE(said.find("The value " + std::string(key) + "=" + std::to_string(refused) +
                        " of the section [OEMDEV] is not one the model offers"),
              std::string::npos)
        << said;
    const std::string again = dir_.file("again.vsf");
    ASSERT_EQ(SPRINST_SettingExport("P1", again.c_str()), kInstallOk);
    EXPECT_EQ(ReadAll(again), text) << "the refused import changed the settings";
  }
}

// The fields the document pages show as a choice of the model (a list, a
// radio button or a check box) are all judged, but for those whose codes
// the lists do not give alone.
TEST_F(OfferedValues, TheChoicesOfTheDocumentPagesAreAllJudged) {
  const std::map<std::string, const char*> unjudged = {
      {"nOutputMethod", "the user's output method is kept beside the credentials, by the model's job retention"},
      {"nLayoutMode", "the settings turn a two-page layout's code with the printed sheet, to codes no row carries"},
      {"nColorMode", "the colour choice is radio buttons or a list, each with codes of its own"},
      {"nSelectTwoColors", "shown by the model's colour class, not a switch"},
      {"nColorMatch", "its rows follow the host's colour modes"},
      {"nEdgeType", "the rendering core reads codes the list does not carry"},
      {"nPrintBlack", "the rendering core reads codes the list does not carry (1)"},
      {"nBlackOverPrint", "the rendering core reads codes the list does not carry"},
      {"bPoint4Char", "no page of any model shows it"},
      {"bDiminBarcode", "no page of any model shows it"},
      {"bAutoTrapping", "no page of any model shows it"},
      {"bBlackOverPrint", "no page of any model shows it"},
  };
  size_t count = 0;
  const char* const* keys = OemDev_OfferedKeys(&count);
  const std::set<std::string> judged(keys, keys + count);
  OEMDEV block = defaults_;
  DevOption options;
  DevOptionLoadBuiltInDefaults(options);
  SettingItem* table = GetSettingItemTable();
  ASSERT_NE(table, nullptr);
  BindItemsToSettings(nullptr, 0, table, GetDeviceDescription(), &block, &options, nullptr, GetDeviceOptionTable());
  size_t fieldsCount = 0;
  const OemDevFieldInfo* fields = OemDevFieldTable(&fieldsCount);
  const BYTE* base = reinterpret_cast<const BYTE*>(&block);
  std::set<std::string> seen;
  for (const SettingItem* item = table; item->keyword[0]; ++item) {
    const DWORD kind = item->controlKind;
    if (kind != ITEM_KIND_DROPDOWN && kind != ITEM_KIND_LISTBOX && kind != ITEM_KIND_RADIO &&
        kind != ITEM_KIND_CHECKBOX)
      continue;
    bool onPage = false;
    for (DWORD dialog : item->dialogIds)
      for (WORD page : {tpl::kBasics, tpl::kLayout, tpl::kQuality, tpl::kFinish, tpl::kCover}) onPage |= dialog == page;
    const BYTE* at = static_cast<const BYTE*>(item->boundField);
    if (!onPage || !at || at < base || at >= base + sizeof block) continue;
    const DWORD offset = DWORD(at - base);
    for (size_t f = 0; f < fieldsCount; ++f) {
      if (fields[f].count != 1 || fields[f].offset != offset) continue;
      const std::string name = fields[f].name;
      seen.insert(name);
      EXPECT_TRUE(judged.count(name) || unjudged.count(name)) << name << " is a choice the check does not judge";
    }
  }
  for (const auto& [name, why] : unjudged) EXPECT_FALSE(judged.count(name)) << name << ": " << why;
  EXPECT_GT(seen.size(), 60u);
}

}  // namespace
