#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "model/device_description.h"
#include "model/option_lists.h"
#include "stores/setfile/oemdev_section.h"
#include "state/state.h"
#include "testsupport/sysroot.h"

namespace {

using vlmtest::U16;
using vlmtest::U8;

constexpr BYTE kNoRestoreItems[kRestoreItemCount] = {};

// A model record with the switches the section consults and an input tray
// list whose automatic tray has id 7.
class OemDevSection : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(trays_, 0, sizeof trays_);
    trays_[0].rowSize = sizeof(OptionRecord);
    strcpy(trays_[0].keyword, "InTrayAuto");
    trays_[0].id = 7;
    trays_[1].rowSize = sizeof(OptionRecord);
    strcpy(trays_[1].keyword, "InTray2");
    trays_[1].id = 258;
    desc_.InTrayList = trays_;
    desc_.Dlg_ColorAdjustType = 1;
    SetDeviceDescription(&desc_);
    OemDevLoadBuiltInDefaults(block_);
    doc_ = SettingFile_Create();
  }
  void TearDown() override {
    SettingFile_Free(doc_);
    SetDeviceDescription(nullptr);
  }

  std::u16string Value(const char* key) {
    WCHAR buffer[1100];
    SettingFile_GetValue(doc_, kOemDevSectionName, U16(key).c_str(), u"<none>", buffer, 1100);
    return buffer;
  }
  void Set(const char* key, const char* value) {
    ASSERT_TRUE(SettingFile_SetValue(doc_, kOemDevSectionName, U16(key).c_str(), U16(value).c_str()));
  }

  DeviceDescription desc_{};
  OptionRecord trays_[3];
  OEMDEV block_;
  SettingFile* doc_ = nullptr;
};

std::string KeyOf(const OemDevKey& key) { return U8(key.key); }

// Gives every field a value of its own, within the field's width and sign,
// so that a key read into the wrong place shows.
void FillDistinct(OEMDEV& block) {
  size_t count = 0;
  const OemDevKey* keys = OemDevSectionKeys(&count);
  for (size_t k = 0; k < count; ++k) {
    const OemDevField& f = keys[k].field;
    BYTE* bytes = OemDevFieldBytes(block, f);
    if (f.kind == OemDevKind::AnsiText) {
      memset(bytes, 0, f.size);
      snprintf(reinterpret_cast<char*>(bytes), f.size, "A%zu\xE9", k);
    } else if (f.kind == OemDevKind::WideText) {
      memset(bytes, 0, f.size);
      std::u16string text = U16("W" + std::to_string(k)) + u"\u3042\"\\\n";
      memcpy(bytes, text.data(), std::min<size_t>(text.size() * 2, f.size - 2));
    } else {
      LONG v = f.size == 1 ? LONG(k % 200 + 1) : f.size == 2 ? LONG(k * 37 + 1) : LONG(k * 100003 + 1);
      if (f.kind == OemDevKind::Signed && k % 2) v = f.size == 1 ? -LONG(k % 100 + 1) : -v;
      OemDevWriteInt(block, f, v);
    }
  }
}

// A current watermark the watermark check takes, its texts distinct still.
void SoundWatermark(OEMDEV& block) {
  OemWmkInfo& w = block.WmkInfo;
  for (char& k : w.szKey)
    if (k && (k <= ' ' || k >= 0x7F)) k = 'k';
  for (WCHAR* text : {w.szWmkTitle, w.szWmkStr, w.szFontName}) {
    if (!text[0]) text[0] = u'T', text[1] = 0;
    for (size_t i = 0; text[i]; ++i)
      if (text[i] < 0x20) text[i] = u'x';
  }
  w.nStyle = 2;
  w.wSize = 73;
  w.nAngle = -45;
  w.ptWmkPos = {-3, 4};
  w.wFrame = 3;
  w.bBkGrnd = 1;
  w.bFstPg = 0;
  w.bMultiStamp = 1;
}

TEST_F(OemDevSection, KeysInSettingsFileOrder) {
  std::ifstream in(VLM_TEST_SOURCE_DIR "/driver/dproc/printer/uni/stores/setfile/tests/oemdev_keys.txt");
  std::vector<std::string> expected;
  for (std::string line; std::getline(in, line);) expected.push_back(line);
  size_t count = 0;
  const OemDevKey* keys = OemDevSectionKeys(&count);
  ASSERT_EQ(count, expected.size());
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(KeyOf(keys[i]), expected[i]) << "row " << i;
    OemDevField byName;
    ASSERT_TRUE(OemDevFindField(expected[i].c_str(), &byName));
    EXPECT_EQ(keys[i].field.offset, byName.offset) << expected[i];
  }
  // The written section lists them in this order too (installer mode and a
  // colour adjustment of type 2: every key but bPassthruOff and the two
  // credentials).
  desc_.Dlg_ColorAdjust = 1;
  desc_.Dlg_ColorAdjustType = 2;
  ASSERT_TRUE(SettingFile_XchgOEMDEV(doc_, &block_, kSettingXchgWrite, kSettingModeInstaller, kAllRestoreItems, nullptr));
  std::vector<std::string> written;
  for (const SettingLine* l = doc_->first->first; l; l = l->next) written.push_back(U8(l->key));
  std::vector<std::string> carried;
  for (const std::string& k : expected)
    if (k != "bPassthruOff" && k != "szVLUserKey" && k != "szVLSectionKey") carried.push_back(k);
  EXPECT_EQ(written, carried);
}

// Every key, written and read back in both modes, lands in its own field;
// the keys a mode does not carry keep the target's value.
TEST_F(OemDevSection, EveryKeyRoundTrips) {
  desc_.Dlg_ColorAdjust = 1;
  desc_.Dlg_ColorAdjustType = 2;
  FillDistinct(block_);
  SoundWatermark(block_);
  for (int mode : {kSettingModeEasySet, kSettingModeInstaller}) {
    SettingFile* doc = SettingFile_Create();
    OEMDEV source = block_;
    ASSERT_TRUE(SettingFile_XchgOEMDEV(doc, &source, kSettingXchgWrite, mode, kAllRestoreItems, nullptr));
    EXPECT_EQ(memcmp(&source, &block_, sizeof source), 0) << "writing changes nothing";
    OEMDEV target;
    memset(&target, 0x5A, sizeof target);
    ASSERT_TRUE(SettingFile_XchgOEMDEV(doc, &target, kSettingXchgRead, mode, kAllRestoreItems, nullptr));
    size_t count = 0;
    const OemDevKey* keys = OemDevSectionKeys(&count);
    for (size_t k = 0; k < count; ++k) {
      const OemDevField& f = keys[k].field;
      bool carried = keys[k].gate != OemDevKeyGate::Credential &&
                     !(keys[k].gate == OemDevKeyGate::EasySetOnly && mode != kSettingModeEasySet) &&
                     !(keys[k].gate == OemDevKeyGate::InstallerOnly && mode != kSettingModeInstaller);
      const OEMDEV& want = carried ? block_ : [] {
        static OEMDEV untouched;
        memset(&untouched, 0x5A, sizeof untouched);
        return std::cref(untouched);
      }().get();
      EXPECT_EQ(memcmp(OemDevFieldBytes(target, f), OemDevFieldBytes(want, f), f.size), 0)
          << KeyOf(keys[k]) << " mode " << mode;
    }
    // Writing the same block twice gives the same text.
    SettingFile* again = SettingFile_Create();
    SettingFile_XchgOEMDEV(again, &source, kSettingXchgWrite, mode, kAllRestoreItems, nullptr);
    DWORD a = 0, b = 0;
    LPWSTR ta = SettingFile_ToText(doc, &a), tb = SettingFile_ToText(again, &b);
    EXPECT_EQ(std::u16string(ta, a / 2), std::u16string(tb, b / 2));
    GlobalFree(ta);
    GlobalFree(tb);
    SettingFile_Free(again);
    SettingFile_Free(doc);
  }
}

// Values widen by the field's sign and store their low bytes.
TEST_F(OemDevSection, WidthAndSign) {
  block_.ColorAdjustMFP.MatchAll.nBrightness = int8_t(-1);  // signed 8-bit 0xFF
  block_.nCopies = 65535;
  block_.sizInUserDefPaperIN.cx = -5;
  block_.nPaperSize = -2;
  block_.nOrientation = 255;
  ASSERT_TRUE(SettingFile_WriteOEMDEV(doc_, &block_));
  EXPECT_EQ(Value("ColorAdjustMFP.MatchAll.nBrightness"), u"-1");
  EXPECT_EQ(Value("nCopies"), u"65535");
  EXPECT_EQ(Value("sizInUserDefPaperIN.cx"), u"-5");
  EXPECT_EQ(Value("nPaperSize"), u"-2");
  EXPECT_EQ(Value("nOrientation"), u"255");
  EXPECT_EQ(Value("szChapterPage"), u"\"\"");

  // Reading takes a value only when its field holds it as the file gives
  // it: one beyond the field's width or sign is refused, named in a note,
  // and leaves the field as it was (never its low bytes).
  struct Case {
    const char* key;
    const char* text;
    bool taken;
    LONG stored;  // when taken
  } cases[] = {
      {"nOrientation", "255", true, 255},
      {"nOrientation", "256", false, 0},
      {"nOrientation", "-1", false, 0},
      {"nOrientation", "2147483647", false, 0},
      {"nCopies", "65535", true, 65535},
      {"nCopies", "-1", false, 0},
      {"nCopies", "65537", false, 0},
      {"nPaperSize", "-32768", true, -32768},
      {"nPaperSize", "40000", false, 0},
      {"nPaperSize", "-2147483648", false, 0},
      {"ColorAdjustMFP.MatchAll.nBrightness", "-128", true, -128},
      {"ColorAdjustMFP.MatchAll.nBrightness", "255", false, 0},
      {"sizInUserDefPaperIN.cx", "-2147483648", true, INT32_MIN},
      {"sizInUserDefPaperIN.cx", "99999999999", false, 0},
      // A number followed by anything else is no number ("12abc" is not 12).
      {"bPaperOption1", "7abc", false, 0},
      {"nCopies", "12 3", false, 0},
      {"nCopies", " 12 ", true, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    OemDevField f;
    ASSERT_TRUE(OemDevFindField(c.key, &f));
    const LONG before = OemDevReadInt(block_, f);
    Set(c.key, c.text);
    const DWORD notes = VlmDebugOutputCount();
    SetLastError(0);
    const BOOL read = SettingFile_XchgOEMDEV(doc_, &block_, kSettingXchgRead, kSettingModeEasySet, kAllRestoreItems,
                                             nullptr);
    if (c.taken) {
      EXPECT_TRUE(read);
      EXPECT_EQ(OemDevReadInt(block_, f), c.stored);
      EXPECT_EQ(VlmDebugOutputCount(), notes);
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
      EXPECT_EQ(OemDevReadInt(block_, f), before);
      ASSERT_EQ(VlmDebugOutputCount(), notes + 1);
      WCHAR note[256] = {};
      VlmGetDebugOutput(notes, note, 256);
      EXPECT_EQ(std::u16string(note), U16(std::string("The value ") + c.key + "=" + c.text +
                                          " of the section [OEMDEV] does not fit its field and was not read.\n"));
      Set(c.key, std::to_string(before).c_str());  // the next case reads a sound section
    }
  }
}

TEST_F(OemDevSection, ModeMatrix) {
  block_.bPassthruOff = 1;
  block_.nOutputMethod = 3;
  SettingFile* installer = SettingFile_Create();
  SettingFile* favourite = SettingFile_Create();
  SettingFile_XchgOEMDEV(installer, &block_, kSettingXchgWrite, kSettingModeInstaller, kAllRestoreItems, nullptr);
  SettingFile_XchgOEMDEV(favourite, &block_, kSettingXchgWrite, kSettingModeEasySet, kAllRestoreItems, nullptr);
  EXPECT_FALSE(SettingFile_HasValue(installer, kOemDevSectionName, u"bPassthruOff"));
  EXPECT_TRUE(SettingFile_HasValue(installer, kOemDevSectionName, u"nOutputMethod"));
  EXPECT_TRUE(SettingFile_HasValue(favourite, kOemDevSectionName, u"bPassthruOff"));
  EXPECT_FALSE(SettingFile_HasValue(favourite, kOemDevSectionName, u"nOutputMethod"));
  // Read in the other mode, neither field changes.
  OEMDEV target;
  OemDevLoadBuiltInDefaults(target);
  target.bPassthruOff = 9;
  target.nOutputMethod = 9;
  ASSERT_TRUE(SettingFile_ReadOEMDEV(installer, &target, kAllRestoreItems, nullptr));
  EXPECT_EQ(target.bPassthruOff, 9);
  EXPECT_EQ(target.nOutputMethod, 9);
  ASSERT_TRUE(SettingFile_XchgOEMDEV(favourite, &target, kSettingXchgRead, kSettingModeInstaller, kAllRestoreItems, nullptr));
  EXPECT_EQ(target.bPassthruOff, 9);
  EXPECT_EQ(target.nOutputMethod, 9);
  SettingFile_Free(installer);
  SettingFile_Free(favourite);
}

// Each restore item gates its own keys; the others are read regardless.
TEST_F(OemDevSection, RestoreItemGates) {
  OEMDEV source = block_;
  source.nOrientation = 2;
  source.nPaperSize = 11;
  source.sizPaper = {1000, 2000};
  source.rcMargin = {1, 2, 3, 4};
  source.nCopies = 5;
  source.PTInfoAuto.nValue = 77;
  source.PTInfoEach[4].nPaperWeight = 66;
  source.nScale = 150;
  ASSERT_TRUE(SettingFile_WriteOEMDEV(doc_, &source));
  struct Case {
    int item;  // the one restore item set, -1 for none
    bool paper, copies, paperType;
  } cases[] = {{-1, false, false, false}, {0, true, false, false}, {1, false, true, false}, {2, false, false, true}};
  for (const Case& c : cases) {
    BYTE items[kRestoreItemCount] = {};
    if (c.item >= 0) items[c.item] = 1;
    OEMDEV t;
    OemDevLoadBuiltInDefaults(t);
    const OEMDEV before = t;
    ASSERT_TRUE(SettingFile_ReadOEMDEV(doc_, &t, items, nullptr));
    EXPECT_EQ(t.nScale, 150) << c.item;
    EXPECT_EQ(t.nOrientation == 2 && t.nPaperSize == 11 && t.sizPaper.cx == 1000 && t.rcMargin.bottom == 4, c.paper)
        << c.item;
    if (!c.paper) {
      EXPECT_EQ(memcmp(&t.nOrientation, &before.nOrientation, 16), 0);
    }
    EXPECT_EQ(t.nCopies == 5, c.copies) << c.item;
    EXPECT_EQ(t.PTInfoAuto.nValue == 77 && t.PTInfoEach[4].nPaperWeight == 66, c.paperType) << c.item;
  }
}

// With the paper types not restored on a model that sets them per tray, the
// media type follows the selected tray's row, not the file.
TEST_F(OemDevSection, MediaTypeFollowsTheTray) {
  desc_.PaperSourceTraySetting = 1;
  Set("nDefaultSource", "258");
  Set("nMediaType", "300");
  struct Case {
    const char* name;
    LONG mediaTypeDetail, traySetting, rowTray;
    const BYTE* items;
    SHORT expected;
  } cases[] = {
      {"row of the tray", 0, 1, 258, kNoRestoreItems, 42},
      {"no row keeps the block", 0, 1, 259, kNoRestoreItems, 257},
      {"paper types restored reads the file", 0, 1, 258, kAllRestoreItems, 300},
      {"media type detail reads the file", 1, 1, 258, kNoRestoreItems, 300},
      {"no tray setting reads the file", 0, 0, 258, kNoRestoreItems, 300},
  };
  for (const Case& c : cases) {
    desc_.MediaTypeDetail = c.mediaTypeDetail;
    desc_.PaperSourceTraySetting = c.traySetting;
    OEMDEV t;
    OemDevLoadBuiltInDefaults(t);
    t.nMediaType = 257;
    t.PTInfoEach[3].nValue = c.rowTray;
    t.PTInfoEach[3].nPaperType2 = 42;
    BYTE items[kRestoreItemCount];
    memcpy(items, c.items, sizeof items);
    ASSERT_TRUE(SettingFile_ReadOEMDEV(doc_, &t, items, nullptr));
    EXPECT_EQ(t.nDefaultSource, 258) << c.name;
    EXPECT_EQ(t.nMediaType, c.expected) << c.name;
  }
  // The automatic tray reads the file.
  Set("nDefaultSource", "7");
  desc_.MediaTypeDetail = 0;
  desc_.PaperSourceTraySetting = 1;
  OEMDEV t;
  OemDevLoadBuiltInDefaults(t);
  ASSERT_TRUE(SettingFile_ReadOEMDEV(doc_, &t, kNoRestoreItems, nullptr));
  EXPECT_EQ(t.nMediaType, 300);
  EXPECT_EQ(FindModelTrayPaperRow(&desc_, 7, &t), 10);
}

TEST_F(OemDevSection, ModelCases) {
  // Copy protect of type 2 with the type-2 operation is written as off, and
  // the block keeps its value.
  desc_.CopyProtect = 2;
  block_.bCopyProtect = 1;
  block_.nCSE_CopyProtectOp = 2;
  ASSERT_TRUE(SettingFile_XchgOEMDEV(doc_, &block_, kSettingXchgWrite, kSettingModeInstaller, kAllRestoreItems, nullptr));
  EXPECT_EQ(Value("bCopyProtect"), u"0");
  EXPECT_EQ(block_.bCopyProtect, 1);
  block_.nCSE_CopyProtectOp = 1;
  ASSERT_TRUE(SettingFile_XchgOEMDEV(doc_, &block_, kSettingXchgWrite, kSettingModeInstaller, kAllRestoreItems, nullptr));
  EXPECT_EQ(Value("bCopyProtect"), u"1");
  // Colour adjustment type 2 keys only on such models.
  EXPECT_EQ(Value("ColorAdjustMFP.EachEtcType2.Match.nType"), u"<none>");
  // A fixed colour keeps nColorMode.
  Set("nColorMode", "2");
  FixSettingRecord fix{};
  fix.count = 1;
  strcpy(fix.rows[0].key, "SelectColor");
  OEMDEV t = block_;
  t.nColorMode = 1;
  ASSERT_TRUE(SettingFile_ReadOEMDEV(doc_, &t, kAllRestoreItems, &fix));
  EXPECT_EQ(t.nColorMode, 1);
  ASSERT_TRUE(SettingFile_ReadOEMDEV(doc_, &t, kAllRestoreItems, nullptr));
  EXPECT_EQ(t.nColorMode, 2);
  // An output paper of 356 or 357 takes the paper's size.
  Set("nOutPaperSize", "357");
  Set("sizPaper.cx", "1234");
  Set("sizOutPaper.cx", "99");
  ASSERT_TRUE(SettingFile_ReadOEMDEV(doc_, &t, kAllRestoreItems, nullptr));
  EXPECT_EQ(t.sizOutPaper.cx, 1234);
  EXPECT_EQ(t.sizOutPaper.cy, t.sizPaper.cy);
  // Such an output paper is written with the size reading gives it, so that
  // a file the driver wrote reads back to itself; the block keeps its own.
  for (SHORT out : {356, 357}) {
    OEMDEV w = block_;
    w.nOutPaperSize = out;
    w.sizPaper = {2159, 2794};
    w.sizOutPaper = {2100, 2970};
    ASSERT_TRUE(SettingFile_XchgOEMDEV(doc_, &w, kSettingXchgWrite, kSettingModeInstaller, kAllRestoreItems, nullptr));
    EXPECT_EQ(Value("sizOutPaper.cx"), u"2159") << out;
    EXPECT_EQ(Value("sizOutPaper.cy"), u"2794") << out;
    EXPECT_EQ(w.sizOutPaper.cx, 2100) << out;
  }
}

TEST_F(OemDevSection, CredentialsAndBadValues) {
  strcpy(block_.szVLUserKey, "secret");
  strcpy(block_.szVLSectionKey, "secret2");
  strcpy(block_.szVLUserName, "user");
  ASSERT_TRUE(SettingFile_WriteOEMDEV(doc_, &block_));
  EXPECT_EQ(Value("szVLUserKey"), u"<none>");
  EXPECT_EQ(Value("szVLSectionKey"), u"<none>");
  EXPECT_EQ(Value("szVLUserName"), u"\"user\"");
  // A credential in a file is not taken; an ANSI text too long for its field
  // fails that key alone and leaves the field; unknown keys are ignored.
  Set("szVLUserKey", "\"other\"");
  Set("szVLSectionName", "\"123456789\"");  // 9 bytes and a NUL in a 9-byte field
  Set("nScale", "77");
  Set("noSuchKey", "1");
  OEMDEV t = block_;
  strcpy(t.szVLSectionName, "keep");
  SetLastError(0);
  EXPECT_FALSE(SettingFile_ReadOEMDEV(doc_, &t, kAllRestoreItems, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_STREQ(t.szVLUserKey, "secret");
  EXPECT_STREQ(t.szVLSectionName, "keep");
  EXPECT_EQ(t.nScale, 77);
  EXPECT_FALSE(SettingFile_ReadOEMDEV(doc_, &t, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// The current watermark the keys make passes the watermark check: one it
// refuses is put back as it was and fails the section with a note naming
// it; the other keys are read. A watermark without name and text is none.
TEST_F(OemDevSection, AWatermarkTheCheckRefusesIsNotRead) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> keys;
    bool taken;
  } cases[] = {
      {"sound", {{"WmkInfo.szWmkTitle", "\"Mine\""}, {"WmkInfo.szWmkStr", "\"MINE\""}}, true},
      {"direction override in the text", {{"WmkInfo.szWmkStr", "\"MI\u202eNE\""}}, false},
      {"size 0", {{"WmkInfo.wSize", "0"}}, false},
      {"first-page switch 2", {{"WmkInfo.bFstPg", "2"}}, false},
      {"no name and no text", {{"WmkInfo.szWmkTitle", "\"\""}, {"WmkInfo.szWmkStr", "\"\""}, {"WmkInfo.wSize", "0"}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OEMDEV before = block_;
    SoundWatermark(before);
    OEMDEV t = before;
    SettingFile* doc = SettingFile_Create();
    for (const auto& [key, value] : c.keys)
      ASSERT_TRUE(SettingFile_SetValue(doc, kOemDevSectionName, U16(key).c_str(), U16(value).c_str()));
    ASSERT_TRUE(SettingFile_SetValue(doc, kOemDevSectionName, u"nScale", u"77"));
    const DWORD notes = VlmDebugOutputCount();
    EXPECT_EQ(SettingFile_ReadOEMDEV(doc, &t, kAllRestoreItems, nullptr), c.taken ? TRUE : FALSE);
    EXPECT_EQ(t.nScale, 77);
    EXPECT_EQ(memcmp(&t.WmkInfo, &before.WmkInfo, sizeof t.WmkInfo) != 0, c.taken);
    if (!c.taken) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
      ASSERT_EQ(VlmDebugOutputCount(), notes + 1);
      WCHAR note[200] = {};
      VlmGetDebugOutput(notes, note, 200);
      EXPECT_NE(U8(note).find("The watermark WmkInfo.* of the section [OEMDEV] is damaged ("), std::string::npos)
          << U8(note);
    }
    SettingFile_Free(doc);
  }
}

}  // namespace
