// Device messages, version texts, the display-string export and the small readers.
#include <cstring>
#include <filesystem>

#include "stores/constraints/constraint_file.h"
#include "fixture.h"
#include "stores/localize/localize.h"
#include "state/sibling.h"
#include "stores/localize/tables.h"
#include "model/device_description.h"

using loctest::U8;
using loctest::Vpd;

namespace {

// A driver folder with a loadable library in it, so that files are looked up beside that module.
class DriverFolder {
 public:
  DriverFolder() {
    // copy_file throws if the source DLL is missing, which ends the test before any lookup runs.
    std::filesystem::copy_file(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXR.DLL", dir_.file("VLMDRVXR.DLL"));
    // The converted path is a temporary that lives until the end of this full expression, so its
    // c_str() stays valid for the whole LoadLibraryW call. A failed load leaves module_ null,
    // which the tests assert on before using it.
    module_ = LoadLibraryW(reinterpret_cast<LPCWSTR>(vlmtest::U16(dir_.file("VLMDRVXR.DLL")).c_str()));
  }
  // The body runs before the members are destroyed, so the library is unloaded while dir_ still
  // exists. Windows does not let a loaded DLL be deleted.
  ~DriverFolder() {
    if (module_) FreeLibrary(module_);
  }
  HMODULE module() const { return module_; }
  std::string file(const char* name) const { return dir_.file(name); }

 private:
  vlmtest::TempDir dir_;
  HMODULE module_ = nullptr;
};

// The loaders fill tables that outlive a single test, so they are reset on both sides of each one.
// Without that, a text loaded by one test could stand in for a built-in text that another expects.
class Readers : public ::testing::Test {
 protected:
  void SetUp() override { ResetLocalizedTables(); }
  void TearDown() override { ResetLocalizedTables(); }
};

// This is a raw literal, so both backslashes of M424 reach the compiled text. The lookup is
// expected to give back a space and a real newline in their place.
const char kMessages[] = R"vpd(
entry MessageStr elements
  M420 "ok"
  M422 "generic"
  M424 "failed\\nretry"
  M431 "auth failure"
  M433 "busy"
  M0 "slot zero"
end
)vpd";

TEST_F(Readers, DeviceMessageLookups) {
  Vpd vpd(kMessages);
  ASSERT_EQ(LoadMessageStrTable(vpd.get()), 1);
  // Codes 0 and 6 find their text without a key (420 and 424), while code 5 is resolved by key,
  // ignoring case. The two misses differ: an unknown or null key gives 422, but a known key whose
  // own message is absent gives 424.
  struct Case {
    LONG code;
    const char* key;
    const char* text;
  } cases[] = {
      {0, nullptr, "ok"},
      {6, nullptr, "failed \nretry"},            // row 2
      {5, "AuthServerBusy", "busy"},             // row 10
      {5, "authserverbusy", "busy"},
      {5, "AuthServerAuthFailure", "auth failure"},
      {5, "AuthServerError", "auth failure"},    // 431 fills rows 9 and 11
      {5, "NoSuchKey", "generic"},               // row 18
      {5, nullptr, "generic"},
      {5, "AuthIllegalAccount", "failed \nretry"},  // row without text: falls back to 424
  };
  for (const Case& c : cases)
    EXPECT_EQ(U8(FindMessageStr(c.code, c.key)), c.text) << c.code << " " << (c.key ? c.key : "-");
  // The argument here is the number after the M, not a row or a device code, and an unknown number
  // gives null.
  EXPECT_NE(GetMessageStrById(431), nullptr);
  EXPECT_EQ(GetMessageStrById(999), nullptr);

  // A file without a MessageStr entry makes the load return 0 and also drops the earlier texts:
  // code 0 gave "ok" above and now gives null.
  Vpd none("entry Other elements\nend\n");
  EXPECT_EQ(LoadMessageStrTable(none.get()), 0);
  EXPECT_EQ(FindMessageStr(0, nullptr), nullptr);
}

TEST_F(Readers, MessageTextsAreCutAndNeverFormatted) {
  std::string longText(600, 'm');
  Vpd vpd("entry MessageStr elements\n  M422 \"%s%n%x\"\n  M424 \"" + longText.substr(0, 349) + "\"\nend\n");
  LoadMessageStrTable(vpd.get());
  // The percent sequences must come back character for character, because a formatting call would
  // look for arguments that nobody passed.
  EXPECT_EQ(U8(GetMessageStrById(422)), "%s%n%x");
  EXPECT_EQ(U8(GetMessageStrById(424)).size(), 349u);
}

TEST_F(Readers, SetDispStringSingleFindsTheKeyBesideTheModule) {
  DriverFolder folder;
  ASSERT_NE(folder.module(), nullptr);
  // The longest text here is 349 characters, 350 with its terminator, so it fits.
  WCHAR out[351];
  std::fill(std::begin(out), std::end(out), u'?');
  EXPECT_EQ(SetDispStringSingle(folder.module(), "Property_0", "Title", out, nullptr), 0);  // no file
  EXPECT_EQ(out[0], u'?');
  // The file is written only after the first call, so the same lookup is seen both failing and
  // succeeding. A missing file must therefore not be remembered as a lasting result.
  loctest::Compile("entry Property_0 elements\n  Title \"Basics\"\n  Long \"" + std::string(349, 'L') +
                       "\"\nend\n",
                   folder.file("VLMDRVXD.VPD"));
  struct Case {
    const char* section;
    const char* key;
    BOOL result;
    std::string text;
  } cases[] = {
      {"Property_0", "Title", 1, "Basics"},
      {"Property_0", "tITLE", 1, "Basics"},
      {"PROPERTY_0", "Long", 1, std::string(349, 'L')},
      {"Property_0", "Titl", 0, ""},
      {"Property_1", "Title", 0, ""},
  };
  for (const Case& c : cases) {
    // Refilled on each pass, since text left by an earlier hit would hide whether a failed lookup
    // wrote to the buffer.
    std::fill(std::begin(out), std::end(out), u'?');
    EXPECT_EQ(SetDispStringSingle(folder.module(), c.section, c.key, out, nullptr), c.result) << c.key;
    if (c.result) {
      EXPECT_EQ(U8(out), c.text);
    } else {
      EXPECT_EQ(out[0], u'?');
    }
  }
  EXPECT_EQ(SetDispStringSingle(folder.module(), nullptr, "Title", out, nullptr), 0);
}

TEST_F(Readers, VersionTextsFromEachFileOrBuiltIn) {
  DriverFolder folder;
  ASSERT_NE(folder.module(), nullptr);
  // Files missing: the built-in texts stay.
  ReadDriverVersionText(folder.module());
  ReadCommandVersionText(folder.module());
  EXPECT_EQ(U8(GetVersionText(kVerDriver)), "1.2.6");
  EXPECT_EQ(U8(GetVersionText(kVerCommand)), "6");

  loctest::Compile("entry Version elements\n  VER_DRIVER \"2.0.1-a-very-long-version-text-beyond-31\"\nend\n",
                   folder.file("VLMDRVX_.VPD"));
  // VLMDRVXM.VPD: 44-byte section headers {name, first element, next, count}.
  loctest::Compile(R"vpd(raw
  u32 0
  u32 96
  char[32] "Templates"
  u32 0
  u32 52
  u32 0
  char[32] "version"
  u32 96
  u32 200
  u32 2
  at 96 u32 128
  at 100 u32 0
  at 104 u32 0
  at 108 u32 0
  at 112 u32 140
  at 116 u32 0
  at 120 u32 160
  at 124 u32 0
  at 128 char "Other"
  at 140 char "Ver_Command"
  at 160 wchar "7.1"
end
)vpd",
                   folder.file("VLMDRVXM.VPD"));
  // In the raw file, the header at offset 52 ("version") points to two 16-byte elements at 96 and
  // 112. The second has its name at 140 ("Ver_Command") and its text at 160, giving "7.1". The
  // "Templates" header before it has a count of 0 and must be passed over.
  ReadDriverVersionText(folder.module());
  ReadCommandVersionText(folder.module());
  EXPECT_EQ(U8(GetVersionText(kVerDriver)), "2.0.1-a-very-long-version-text-");  // 31 characters
  EXPECT_EQ(U8(GetVersionText(kVerCommand)), "7.1");

  // The constraint header's version key (char[64]) and value (char[128]).
  auto readCst = [](const char (&key)[64], const char (&value)[128]) {
    ConstraintHeader header = {};
    // Copies the full array size instead of stopping at a NUL, so that an unterminated value
    // reaches the reader as it is.
    std::memcpy(header.versionKey, key, sizeof header.versionKey);
    std::memcpy(header.versionValue, value, sizeof header.versionValue);
    ReadConstraintVersionText(&header);
  };
  char key[64] = "ver_cst", value[128] = "5.4";
  readCst(key, value);
  EXPECT_EQ(U8(GetVersionText(kVerCst)), "5.4");
  char other[64] = "Ver_Other";
  char unterminated[128];
  // All 128 bytes are nonzero, so nothing inside the field ends the text and the reader has to
  // stop by length.
  std::memset(unterminated, '9', sizeof unterminated);
  readCst(other, value);
  readCst(key, unterminated);  // a value without a NUL is cut to the field
  EXPECT_EQ(U8(GetVersionText(kVerCst)), std::string(31, '9'));
}

TEST_F(Readers, ModelVersionTextsAndNoticeLines) {
  Vpd vpd(R"vpd(
entry Version elements
  ver_basic "7"
  Ver_Localize "8"
end
entry Dlg_VersionInfo elements
  Copyright2 "line two"
  COPYRIGHT3_extra ")vpd" + std::string(120, 'c') + R"vpd("
  Copyright "no digit"
end
)vpd");
  // The entry has no key for kVerUISetup, so that text stays at "6" while its neighbours are
  // replaced.
  ReadModelVersionTexts(vpd.get());
  LoadVersionInfoStrings(vpd.get());
  EXPECT_EQ(U8(GetVersionText(kVerBasic)), "7");
  EXPECT_EQ(U8(GetVersionText(kVerUISetup)), "6");
  EXPECT_EQ(U8(GetVersionText(kVerLocalize)), "8");
  EXPECT_EQ(U8(GetVersionNoticeLine(0)), "");
  EXPECT_EQ(U8(GetVersionNoticeLine(1)), "line two");
  EXPECT_EQ(U8(GetVersionNoticeLine(2)), std::string(90, 'c'));
  EXPECT_EQ(GetVersionNoticeLine(3), nullptr);
}

TEST_F(Readers, CapabilityTestsAndKeyKinds) {
  DeviceDescription desc{};
  // Without an installed-option table no option is set.
  struct Case {
    LONG userAuth, accountTrack, interim;
    BOOL user, account, inter;
  } cases[] = {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0}, {1, 1, 1, 1, 1, 0}};
  // In the last row all three settings are 1, yet the inter-server test still gives 0: unlike the
  // other two, it is not satisfied by its setting alone.
  for (const Case& c : cases) {
    desc.UserAuthenticationSetting = c.userAuth;
    desc.AccountTrackSetting = c.accountTrack;
    desc.InterimAuthenticSetting = c.interim;
    EXPECT_EQ(IsUserAuthenticationOn(&desc, nullptr, nullptr), c.user);
    EXPECT_EQ(IsAccountTrackOn(&desc, nullptr, nullptr), c.account);
    EXPECT_EQ(IsInterServerAuth(&desc, nullptr, nullptr), c.inter);
  }
  EXPECT_EQ(IsUserAuthenticationOn(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ParseEncryptionKeyKind("factorydefault"), 1);
  EXPECT_EQ(ParseEncryptionKeyKind("UserDefined"), 2);
  EXPECT_EQ(ParseEncryptionKeyKind("UNIDENTIFIED"), 3);
  // A mere prefix of a known word does not match; like null, it gives 0, which is kept apart from
  // the kinds 1 to 3.
  EXPECT_EQ(ParseEncryptionKeyKind("User"), 0);
  EXPECT_EQ(ParseEncryptionKeyKind(nullptr), 0);
}

TEST_F(Readers, InstallerMessagesAndEncryptionSetting) {
  Vpd vpd(R"vpd(
entry DDFUM_ErrMsg elements
  ERMSG_00 "done"
  ermsg_15 "cancelled"
  ERMSG_16 "ignored"
  ERMSG_XX "unknown"
end
entry UI_Encryption table64
  Encryption = DES
  EncKeyID = 0
  ModelID = 4
end
)vpd");
  LoadInstallerErrorMessages(vpd.get());
  LoadUIEncryptionSetting(vpd.get());
  EXPECT_STREQ(GetInstallerErrorMessage(0), "done");
  EXPECT_STREQ(GetInstallerErrorMessage(15), "cancelled");
  // Numbers outside the table, here 16 and -1, get the ERMSG_XX text, so the file's own ERMSG_16
  // is never returned. A number inside the table without a text, such as 1, gives an empty string
  // instead.
  EXPECT_STREQ(GetInstallerErrorMessage(16), "unknown");
  EXPECT_STREQ(GetInstallerErrorMessage(-1), "unknown");
  EXPECT_STREQ(GetInstallerErrorMessage(1), "");
  EXPECT_EQ(GetUIEncryptionSetting()->mode, 1);
  EXPECT_EQ(GetUIEncryptionSetting()->encKeyId, 1);  // an id of 0 keeps the default
  EXPECT_EQ(GetUIEncryptionSetting()->modelId, 4);
}

}  // namespace
