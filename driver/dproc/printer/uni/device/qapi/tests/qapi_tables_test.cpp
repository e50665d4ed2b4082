// The version table and the pure formatters of the device-API client.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/device_description.h"
#include "device/qapi/qapi_session.h"
#include "device/qapi/qapi_version.h"

namespace {

TEST(QapiVersion, ListsAreParsedAndPickedByPhase) {
  struct Case {
    const char* text;
    int phase;
    double version;
  } cases[] = {
      {"VERSION_5_0,VERSION_5_21", 1, 5.21},
      {"VERSION_5_0,VERSION_5_21", -1, 5.0},  // no phase row
      {"VERSION_5_0,VERSION_5_21", 2, 0},     // a phase beyond the list
      {"  version_4_2  ", 3, 4.2},            // one entry ignores the phase
      {"VERSION_9_9", 0, 0},
      {"VERSION_3_3 , VERSION_5_211", 1, 5.211},
      {"", 0, 0},
      {nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    QapiVersionNode* list = QAPI_ParseVersionList(c.text);
    EXPECT_EQ(QAPI_PickVersion(list, c.phase), c.version) << (c.text ? c.text : "(none)") << " " << c.phase;
    QAPI_FreeVersionList(list);
  }
  EXPECT_TRUE(QAPI_HasPhaseVersions("VERSION_5_0,VERSION_5_21"));
  EXPECT_FALSE(QAPI_HasPhaseVersions("VERSION_5_0"));
  for (double v : {4.2, 5.0, 5.21, 5.211}) EXPECT_TRUE(QAPI_IsNewApiVersion(v)) << v;
  for (double v : {0.0, 3.0, 3.1, 3.3, 4.0, 51.1, 5.2}) EXPECT_FALSE(QAPI_IsNewApiVersion(v)) << v;
}

TEST(QapiVersion, MachineWithoutVersionEntryUsesNoDeviceApi) {
  MachineItem items[3] = {{"PrintRate", "45"}, {"QAPIVersion", "VERSION_5_0,VERSION_5_21"}, {"", ""}};
  MachineItem none[2] = {{"PrintRate", "30"}, {"", ""}};
  MachineRow rows[3] = {{"QX380-2", 3, items}, {"QX250", 2, none}, {"", 0, nullptr}};
  auto desc = std::make_unique<DeviceDescription>();
  desc->MachineList = rows;
  desc->MachineCount = 3;
  EXPECT_EQ(QAPI_GetVersionForMachine(desc.get(), nullptr, "qx380-2", nullptr), 5.0);
  EXPECT_EQ(QAPI_GetVersionForMachine(desc.get(), nullptr, "QX250", nullptr), 0);
  EXPECT_EQ(QAPI_GetVersionForMachine(desc.get(), nullptr, "QX999", nullptr), 0);
  desc->MachineList = nullptr;
}

// A date item of the middle-server login: kind byte 36, texts from 37.
std::string Date(int kind, const char* y, const char* mo, const char* d, const char* h, const char* mi,
                 const char* zh = "", const char* zm = "") {
  BYTE item[440] = {};
  item[36] = BYTE(kind);
  const char* parts[7] = {y, mo, d, h, mi, zh, zm};
  const size_t offsets[7] = {37, 56, 76, 96, 116, 136, 156};
  for (int i = 0; i < 7; ++i) std::memcpy(item + offsets[i], parts[i], std::strlen(parts[i]));
  char out[64];
  if (!FormatDateTimeValue(item, out, sizeof out)) return "(none)";
  return out;
}

TEST(QapiFormat, DateTimeValuesAndZoneSigns) {
  EXPECT_EQ(Date(1, "2026", "3", "9", "7", "5"), "2026,03,09,07,05,,");
  EXPECT_EQ(Date(2, "26", "12", "", "", ""), "0026,12,,,,,");
  EXPECT_EQ(Date(3, "", "", "", "23", "0"), ",,,23,00,,");
  EXPECT_EQ(Date(4, "2026", "1", "2", "3", "4", "9", "30"), "2026,01,02,03,04,09,30");
  EXPECT_EQ(Date(4, "2026", "1", "2", "3", "4", "-5", "30"), "2026,01,02,03,04,-05,-30");
  EXPECT_EQ(Date(4, "2026", "1", "2", "3", "4", "-5", "0"), "2026,01,02,03,04,-05,00");
  EXPECT_EQ(Date(4, "2026", "1", "2", "3", "4", "-0", "30"), "2026,01,02,03,04,00,-30");
  EXPECT_EQ(Date(4, "2026", "1", "2", "3", "4", "0", "30"), "2026,01,02,03,04,00,30");
  EXPECT_EQ(Date(5, "2026", "1", "2", "3", "4"), "(none)");
}

TEST(QapiFormat, MiddleServerLanguageNames) {
  struct Case {
    const char* tag;
    const char* name;
  } cases[] = {{"ZH-TW", "Zh_Tw"}, {"zh-cn", "Zh_Cn"}, {"JA", "Ja"}, {"en", "En"}, {"EN-US", "EN-US"},
               {"other", "Other"}, {"", ""}};
  for (const Case& c : cases) {
    char out[16];
    GetMiddleServerLanguage(c.tag, out, sizeof out);
    EXPECT_STREQ(out, c.name) << c.tag;
  }
  char small[3];
  GetMiddleServerLanguage("Zh_Tw", small, sizeof small);
  EXPECT_STREQ(small, "Zh");
}

TEST(QapiExports, AuthTypeIsExactAndSizesAreTheRecords) {
  QapiSession s{};
  struct Case {
    const char* text;
    LONG type;
  } cases[] = {{"None", 1}, {"Server", 2}, {"Device", 3}, {"MiddleServer", 4}, {"server", 0}, {"Devices", 0}, {"", 0}};
  for (const Case& c : cases) {
    std::strcpy(s.capability.authType, c.text);
    EXPECT_EQ(QAPI_GetAuthType(&s), c.type) << c.text;
  }
  EXPECT_EQ(QAPI_Sizeof_HeaderFooter(), 20004u);
  EXPECT_EQ(QAPI_Sizeof_OverlayList(), 18404u);
  EXPECT_EQ(QAPICom_Delete(nullptr), 0);
}

}  // namespace

namespace {

// A stored InterimUIRecord (no cipher configured: texts as typed).
struct Interim {
  BYTE bytes[4472] = {};
  BYTE* Item(int i, BYTE kind, const char* id) {
    BYTE* item = bytes + 40 + i * 440;
    std::memcpy(item, id, std::strlen(id));
    item[32] = kind;
    return item;
  }
  static void Text(BYTE* item, size_t at, size_t lengthAt, const char* text) {
    std::memcpy(item + at, text, std::strlen(text));
    SHORT n = SHORT(std::strlen(text));
    std::memcpy(item + lengthAt, &n, 2);
  }
};

TEST(QapiLoginItems, ValuesByKindAndAtMostTenItems) {
  Interim r;
  SHORT count = 12;
  std::memcpy(r.bytes + 36, &count, 2);
  std::memcpy(r.bytes + 4440, "trailer", 7);
  Interim::Text(r.Item(0, 2, "number"), 36, 54, "-05");
  Interim::Text(r.Item(1, 3, "consent"), 36, 54, "7");
  BYTE* date = r.Item(2, 4, "when");
  date[36] = 2;
  Interim::Text(date, 37, 54, "2026");
  Interim::Text(date, 56, 74, "3");
  Interim::Text(date, 76, 94, "9");
  Interim::Text(r.Item(3, 6, "project"), 36, 70, "P2");
  r.Item(4, 7, "names");
  Interim::Text(r.Item(5, 1, "user"), 36, 438, "alice");
  for (int i = 6; i < 10; ++i) r.Item(i, 8, "none");  // the record holds ten items; it counts twelve

  LoginItemList* list = BuildLoginItemList(nullptr, r.bytes);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->trailer, "trailer");
  EXPECT_EQ(list->count, 10);
  struct Expect {
    const char* name;
    const char* value;  // null: no value
  } expect[] = {{"number", "-5"}, {"consent", "true"},  {"when", "2026,03,09,,,,"},
                {"project", "P2"}, {"names", nullptr}, {"user", "alice"}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(list->items[i].name, expect[i].name);
    if (expect[i].value) {
      ASSERT_EQ(list->items[i].valueCount, 1) << expect[i].name;
      EXPECT_STREQ(list->items[i].values[0], expect[i].value);
    } else {
      EXPECT_EQ(list->items[i].valueCount, 0) << expect[i].name;
    }
  }
  FreeLoginItemList(list);
}

}  // namespace
