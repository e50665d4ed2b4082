// Value writers, job facts, passwords and the outside-value rule.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "pjl_fixture.h"
#include "records/interim_ui.h"
#include "testsupport/pjl_reader.h"

namespace {

using pjltest::Job;
using pjltest::SampleModel;

SampleModel& Model() {
  static SampleModel model;
  return model;
}

std::string Value(Job& job, const char* placeholder) {
  char value[PJL_VALUE_SIZE] = {};
  DWORD length = 0;
  int cipher = 0;
  if (!PJL_GetKeyValue(&job.job, placeholder, value, sizeof value, &length, &cipher)) return "<fail>";
  return std::string(value, length);
}

TEST(PjlValues, KeyTable) {
  struct Case {
    const char* name;
    void (*set)(Job&);
    const char* placeholder;
    const char* expected;
  } cases[] = {
      {"brightness 12", [](Job& j) { j.oemdev.nMonoBrightness = 12; }, "%s{(ColAdj_Brightness),4,,}", "+2"},
      {"brightness -12", [](Job& j) { j.oemdev.nMonoBrightness = -12; }, "%s{(ColAdj_Brightness),4,,}", "-2"},
      {"brightness 0", [](Job& j) { j.oemdev.nMonoBrightness = 0; }, "%s{(ColAdj_Brightness),4,,}", "0"},
      {"hole punch 7 is OFF", [](Job& j) { j.oemdev.bPunch = 1; j.oemdev.nPunchNum = 7; }, "%s{(HolePunch),4,,}", "OFF"},
      {"PB tray 11", [](Job& j) { j.oemdev.bPerfectBinding = 1; j.oemdev.nCoverTray = 11; }, "%s{(PBTray),99,,}",
       "PITRAY3,NOSET,NOSET,NOSET"},
      {"truncated density key", [](Job& j) { j.oemdev.DateTimePageNo.nNM_DensityPRN = 1; }, "%s{(DPE_NumberingDensit),4,,}", "2"},
      {"full spelling matches nothing", [](Job&) {}, "%s{(DPE_NumberingDensity),4,,}", ""},
      {"SYSTEM prints for the job owner", [](Job& j) { j.user = u"SYSTEM"; }, "%s{API(UserName),40,,}", "owner"},
      {"no calling user: the job owner", [](Job& j) { j.user = u""; }, "%s{API(UserName),40,,}", "owner"},
      {"user name in UTF-8", [](Job& j) { j.user = u"J\u00fcrgen"; }, "%s{API(UserName),40,UTF8,}", "J\xC3\xBCrgen"},
      {"user name in the ANSI code page", [](Job& j) { j.user = u"J\u00fcrgen"; }, "%s{API(UserName),40,,}", "J\xFCrgen"},
      // C1 controls are controls too: a NEL would end the line, a CSI start a
      // terminal sequence. Their neighbours in UTF-8 (U+00A0) and the ANSI
      // code page's own characters at 0x80-0x9F (an ellipsis) stay.
      {"C1 controls in a UTF-8 user name", [](Job& j) { j.user = u"a\u009B2J\u0080\u009F\u00A0z"; },
       "%s{API(UserName),40,UTF8,}", "a 2J  \xC2\xA0z"},
      {"C1 control in a UTF-8 document name", [](Job& j) { j.document = u"a\u0085b\u2026"; },
       "%s{API(JobName),80,UTF8,}", "a b\xE2\x80\xA6"},
      {"C1 control in an ANSI document name", [](Job& j) { j.document = u"a\u0085b\u2026"; },
       "%s{API(JobName),80,,}", "a?b\x85"},
      {"chapter 3,5-6", [](Job& j) { j.oemdev.bChapterMode = 1; std::memcpy(j.oemdev.szChapterPage, u"3,5-6", 12); },
       "%s{(Chapter),99,,}", "3,5,6"},
      {"custom width clamped, inches", [](Job& j) {
         j.job.outPaperWidth = 5000; j.job.customMinWidth = 900; j.job.customMaxWidth = 2970; },
       "%s{(CustomPaperWidthI),9,,}", "11693"},
      {"staple word", [](Job& j) { j.oemdev.bStaple = 1; j.oemdev.nStapleMode = 6; }, "%s{(Staple),12,,}", "ANY2POINT"},
      {"copy-protect pattern", [](Job& j) { j.oemdev.bStamp = 1; j.oemdev.bCopyProtect = 1; j.oemdev.bTimeDate = 1; j.oemdev.nTimeFormat = 1; },
       "%s{(CP_Pattern),99,,}", "FIXED,DATE,TIME,OFF,OFF,OFF,OFF,OFF"},
  };
  for (const auto& c : cases) {
    Job job(Model());
    c.set(job);
    job.job.documentName = reinterpret_cast<const WCHAR*>(job.document.c_str());
    EXPECT_EQ(Value(job, c.placeholder), c.expected) << c.name;
  }
}

// An interim-input record with one control of `type` whose stored texts are
// plain (the job's user-interface encipherment is none).
struct Interim {
  std::vector<BYTE> bytes = std::vector<BYTE>(kInterimUIRecordSize, 0);
  explicit Interim(BYTE type) {
    SHORT count = 1;
    std::memcpy(&bytes[36], &count, 2);
    bytes[40 + 32] = type;
  }
  // Stores `text` at control byte `at` with its length word at control byte `lengthAt`.
  void Put(DWORD at, DWORD lengthAt, const char* text) {
    SHORT n = SHORT(std::strlen(text));
    std::memcpy(&bytes[40 + at], text, size_t(n));
    std::memcpy(&bytes[40 + lengthAt], &n, 2);
  }
  void Attach(Job& job) {
    job.job.uiEncryption.mode = 0;
    job.job.interim = bytes.data();
    job.job.interimSize = DWORD(bytes.size());
  }
};

TEST(PjlValues, MendedWriters) {
  struct Case {
    const char* name;
    void (*set)(Job&, Interim&);
    const char* placeholder;
    const char* expected;
  } cases[] = {
      {"StartNumber is signed", [](Job& j, Interim&) { j.oemdev.dwStartNumber = 0xFFFFFFFFu; },
       "%s{(StartNumber),12,,}", "-1"},
      {"PPSIndex number read as decimal digits", [](Job&, Interim&) {}, "%s{(PPSIndex-5),6,,}", "5"},
      {"date part read as decimal digits",
       [](Job&, Interim& r) { r.bytes[40 + 36] = 2; r.Put(36 + 40, 36 + 40 + 18, "-3"); },
       "%s{(InpDateTimeDay),4,,}", "03"},
      {"time-zone hour keeps its sign",
       [](Job&, Interim& r) { r.bytes[40 + 36] = 4; r.Put(36 + 100, 36 + 100 + 18, "-05"); },
       "%s{(InpDateTimeTZHour),4,,}", "-05"},
      {"control id: no code-page conversion",
       [](Job&, Interim& r) { std::memcpy(&r.bytes[40], "Caf\xE9", 4); }, "%s{(InpControlID),40,UTF8,}", "Caf\xE9"},
      {"selection id: no code-page conversion",
       [](Job&, Interim& r) { r.bytes[40 + 32] = 6; r.Put(36, 36 + 34, "S\xE9l"); }, "%s{(InpSelectionID),40,UTF8,}",
       "S\xE9l"},
      {"input string: a line break becomes two backslashes, a quote a single quote",
       [](Job&, Interim& r) { r.Put(36, 438, "a\r\nb\"c\rd"); }, "%s{(InpStringValue),40,,}", "a\\\\b'c d"},
      {"screen id: no code-page conversion",
       [](Job&, Interim& r) { std::memcpy(&r.bytes[4440], "Scr\xE9\"", 5); }, "%s{(InterimScreenID),40,UTF8,}",
       "Scr\xE9'"},
      {"access number: converted by the placeholder, no line-break rule",
       [](Job& j, Interim&) { std::memcpy(j.devDMode.accessNumber, "1\\\\\xE9", 4); }, "%s{(AccessNumber),40,UTF8,}",
       "1\\\\\xC3\xA9"},
  };
  for (const auto& c : cases) {
    Job job(Model());
    Interim record(1);
    c.set(job, record);
    record.Attach(job);
    EXPECT_EQ(Value(job, c.placeholder), c.expected) << c.name;
  }
}

// Stored passwords: a line break goes out as two backslashes, never raw.
TEST(PjlPasswords, LineBreaksBecomeTwoBackslashes) {
  BYTE saved = Model().desc->MachineEncryption;
  Model().desc->MachineEncryption = 0;
  struct Case {
    const char* stored;
    const char* expected;
  } cases[] = {
      {"ab\r\ncd", "ab\\\\cd"},
      {"ab\\\\cd", "ab\\\\cd"},
      {"a\rb\nc", "a b c"},
  };
  for (const auto& c : cases) {
    Job job(Model());
    job.oemdev.wJobPassLen = pjltest::StorePassword(Model().keys, c.stored, job.oemdev.szJobPass, 73);
    EXPECT_EQ(Value(job, "%s{(Password),160,,AES}"), c.expected) << c.stored;
    job.oemdev.wDeptPassLen = pjltest::StorePassword(Model().keys, c.stored, job.oemdev.szDeptPass, 73);
    EXPECT_EQ(Value(job, "%s{(DepartmentPassword),160,,}"), c.expected) << c.stored;
  }
  Model().desc->MachineEncryption = saved;
}

// A writer whose model list is missing drops its line; a missing row gives
// an empty value or "NOSET".
TEST(PjlValues, MissingModelListFailsTheWriter) {
  DeviceDescription& d = *Model().desc;
  const DeviceDescription saved = d;
  struct Case {
    const char* name;
    void (*spoil)(DeviceDescription&);
    const char* placeholder;
    const char* expected;
  } cases[] = {
      {"no input-tray list", [](DeviceDescription& m) { m.InTrayList = nullptr; }, "%s{(InTray),40,,}", "<fail>"},
      {"no media-type list", [](DeviceDescription& m) { m.MediaTypeList = nullptr; }, "%s{(MediaType),40,,}", "<fail>"},
      {"no media-type list for the cover tray", [](DeviceDescription& m) { m.MediaTypeList = nullptr; },
       "%s{(FCTrayMediaType),40,,}", "<fail>"},
      {"no media-colour list for the back cover", [](DeviceDescription& m) { m.MediaColorList = nullptr; },
       "%s{(BCTrayMediaColor),40,,}", "<fail>"},
      {"no paper list", [](DeviceDescription& m) { m.PaperSizeList = nullptr; }, "%s{(OutPaperSize),40,,}", "<fail>"},
      {"cover tray without such a row", [](DeviceDescription&) {}, "%s{(FCTrayMediaWeight),40,,}", "NOSET"},
  };
  for (const auto& c : cases) {
    c.spoil(d);
    Job job(Model());
    job.oemdev.nFrontCoverTray = 1001;  // a tray without media facts: media 0
    job.oemdev.nBackCoverTray = 1001;
    EXPECT_EQ(Value(job, c.placeholder), c.expected) << c.name;
    d = saved;
  }
  // Perfect binding: the tray word needs the three media lists.
  d.MediaWeightList = nullptr;
  Job job(Model());
  job.oemdev.bPerfectBinding = 1;
  job.oemdev.nCoverTray = 2;
  EXPECT_EQ(Value(job, "%s{(PBTray),99,,}"), "<fail>");
  job.oemdev.nCoverTray = 11;
  EXPECT_EQ(Value(job, "%s{(PBTray),99,,}"), "PITRAY3,NOSET,NOSET,NOSET");
  d = saved;
}

// On TYPE2 models the pattern writers keep the stamp type in the job's settings.
TEST(PjlValues, Type2PatternWritesTheStampType) {
  DeviceDescription& d = *Model().desc;
  const LONG savedCopyProtect = d.CopyProtect;
  d.CopyProtect = 2;
  for (const char* key : {"%s{(CP_Pattern),99,,}", "%s{(CP_Pattern2),99,,}"}) {
    Job job(Model());
    job.oemdev.bStamp = 1;
    job.oemdev.nFixedStamp = 150;
    job.oemdev.nStampType = 0;
    EXPECT_EQ(Value(job, key).substr(0, 9), "ARBITRARY") << key;
    EXPECT_EQ(job.oemdev.nStampType, 1) << key;
    job.oemdev.nFixedStamp = 20;
    EXPECT_EQ(Value(job, key).substr(0, 4), "OFF,") << key;
    EXPECT_EQ(job.oemdev.nStampType, 0) << key;
  }
  d.CopyProtect = savedCopyProtect;
}

TEST(PjlValues, ChapterShiftedByANamedInsertedSheet) {
  Job job(Model());
  std::vector<BYTE> list(PJL_INTERSHEET_HEAD_SIZE + PJL_INTERSHEET_ENTRY_SIZE, 0);
  DWORD count = 1, printed = 1, kind = 0;
  std::memcpy(&list[34], &count, 4);
  BYTE* entry = &list[PJL_INTERSHEET_HEAD_SIZE];
  std::memcpy(entry, u"1", 4);
  std::memcpy(entry + 66, &kind, 4);
  std::memcpy(entry + 82, &printed, 4);
  std::memcpy(entry + 86, u"Tab", 8);
  job.job.interSheet = list.data();
  job.job.interSheetSize = DWORD(list.size());
  job.job.chapterSource = TRUE;
  char out[64];
  // The sample model's tab-paper setting is TYPE2; the named-sheet shift is the other rule.
  LONG saved = Model().desc->PPS_TabPaperSetting;
  Model().desc->PPS_TabPaperSetting = 0;
  PJL_ChapterPageList(&job.job, reinterpret_cast<const WCHAR*>(u"3"), out, sizeof out);
  EXPECT_STREQ(out, "4");
  Model().desc->PPS_TabPaperSetting = saved;
  // Page numbers beyond any real document are ignored rather than sized into a table.
  PJL_ChapterPageList(nullptr, reinterpret_cast<const WCHAR*>(u"2,1-2000000000"), out, sizeof out);
  EXPECT_STREQ(out, "2");
}

// Values from the job, the user or an application cannot end their line or
// quoted value, nor start a PJL command.
TEST(PjlValues, OutsideValuesCannotInjectCommands) {
  Model().SetOption("OpHDD", "EnaOpHDD");
  Job job(Model());
  job.document = u"evil\"\r\n@PJL SET COPIES=999\r\n";
  job.oemdev.nJobNameMode = 1;
  std::memcpy(job.oemdev.szJobName, u"\\\\srv\\x\x1B%-12345X\"\r@PJL", 46);
  job.user = u"bob\"\n@PJL ENTER LANGUAGE=PCL";
  job.oemdev.byEmailNotify = 1;
  std::memcpy(job.oemdev.szEmailAddress, u"x\"\r@PJL", 14);
  std::string header = job.Header();
  pjlread::Block block = pjlread::Read(header);
  ASSERT_TRUE(block.ok) << block.error;
  ASSERT_TRUE(block.enteredLanguage);
  EXPECT_EQ(block.language, "PCLXL");
  EXPECT_EQ(block.uelCount, 1u);
  for (const auto& c : block.commands) {
    EXPECT_NE(c.variable, "COPIES") << c.line;
    EXPECT_NE(c.line.rfind("@PJL", 0), std::string::npos);
  }
  auto settings = pjlread::Settings(block);
  // No line-break rule for outside values: two backslashes stay two.
  EXPECT_EQ(settings["JOBNAME"], "\\\\srv\\x %-12345X' @PJL");
  EXPECT_EQ(settings["USERNAME"], "bob' @PJL ENTER LANGUAGE=PCL");
  EXPECT_EQ(settings["NOTIFYADDRESS"], "x' @PJL");
  // Template text of the model keeps its own escapes.
  std::string trailer = job.Trailer();
  EXPECT_EQ(trailer.substr(0, 9), "\x1B%-12345X");
}

TEST(PjlValues, DocumentNameIsCutAtTheFirstLineFeed) {
  Job job(Model());
  job.document = u"first\nsecond";
  job.job.documentName = reinterpret_cast<const WCHAR*>(job.document.c_str());
  EXPECT_EQ(Value(job, "%s{API(JobName),80,,}"), "first");
}

TEST(PjlPasswords, CipherChoiceAndLengthRules) {
  Job job(Model());
  job.oemdev.wJobPassLen = pjltest::StorePassword(Model().keys, "pa\\\\ss", job.oemdev.szJobPass, 73);
  BYTE saved = Model().desc->MachineEncryption;

  // No cipher named by the model: written as it is (two backslashes stay two).
  Model().desc->MachineEncryption = 0;
  EXPECT_EQ(Value(job, "%s{(Password),160,,AES}"), "pa\\\\ss");
  // Without a cipher word the password stays plain too.
  Model().desc->MachineEncryption = 1;
  EXPECT_EQ(Value(job, "%s{(Password),160,,}"), "pa\\\\ss");

  // AES: 6 bytes -> 16 -> 32 hexadecimal digits; cut to the declared length.
  std::string aes = Value(job, "%s{(Password),160,,AES}");
  EXPECT_EQ(aes.size(), 32u);
  EXPECT_EQ(Value(job, "%s{(Password),10,,AES}"), "");  // limit below one block: empty
  // "DES" on an AES model is enciphered with AES.
  EXPECT_EQ(Value(job, "%s{(Password),160,,DES}"), aes);

  // DES: 72 bytes, 144 hexadecimal digits; a declared 100 gives the first 100; below 72 empty.
  Model().desc->MachineEncryption = 2;
  std::string des = Value(job, "%s{(Password),144,,DES}");
  EXPECT_EQ(des.size(), 144u);
  EXPECT_EQ(des.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(Value(job, "%s{(Password),100,,DES}"), des.substr(0, 100));
  EXPECT_EQ(Value(job, "%s{(Password),71,,DES}"), "");
  Model().desc->MachineEncryption = saved;
}

TEST(PjlPasswords, DeviceKeyGivesKeyIdZero) {
  Job job(Model());
  LONG keyId = -1, modelId = -1;
  PJL_SelectKeyAES(&job.job, &keyId, &modelId);
  EXPECT_EQ(keyId, 1);  // the sample machine QX380-2
  EXPECT_EQ(modelId, 3);
  // With a stored device key the value is enciphered with that key, not the table's.
  job.oemdev.wJobPassLen = pjltest::StorePassword(Model().keys, "abc", job.oemdev.szJobPass, 73);
  std::string tableKey = Value(job, "%s{(Password),160,,AES}");
  DevOption withKey = Model().devOption;
  withKey.EncryptionKey = 1;
  withKey.EncryptionKeyLen =
      SHORT(pjltest::StorePassword(Model().keys, "12345678901234567890", withKey.EncryptionKeyData, 73));
  job.job.devOption = &withKey;
  LONG switchSaved = Model().desc->EncryptionKey;
  Model().desc->EncryptionKey = 1;
  std::string deviceKey = Value(job, "%s{(Password),160,,AES}");
  Model().desc->EncryptionKey = switchSaved;
  EXPECT_EQ(deviceKey.size(), 32u);
  EXPECT_NE(deviceKey, tableKey);
}

// Two jobs with different key selections on two threads give the bytes each gives alone.
TEST(PjlThreads, TwoJobsMatchTheirSingleRuns) {
  Model().SetOption("OpHDD", "EnaOpHDD");
  PjlTemplateSet other;
  pjltest::LoadSource(&other, R"(section PJL_StartCommand
  group OutputMethod
    SecurePrint = "S\r\n"
    SecPassword = "@PJL SET HOLDKEY=\"%s{(Password),160,,AES}\"\r\n"
  end
end
section PJL_Encryption keyvalue
  EncKeyID = 5
  ModelID = 9
end
)");
  auto run = [&](bool second) {
    Job job(Model());
    if (second) job.job.templates = &other;
    job.oemdev.nOutputMethod = 3;
    job.oemdev.wJobPassLen = pjltest::StorePassword(Model().keys, "9876", job.oemdev.szJobPass, 73);
    job.document = second ? u"B" : u"A";
    return job.Header();
  };
  // Without a selected machine the key comes from the template set of each job.
  DWORD savedChoice = Model().devOption.OptionCount;
  std::string aloneA = run(false), aloneB = run(true);
  ASSERT_NE(aloneA, aloneB);
  for (int round = 0; round < 20; ++round) {
    std::string a, b;
    std::thread ta([&] { a = run(false); });
    std::thread tb([&] { b = run(true); });
    ta.join();
    tb.join();
    EXPECT_EQ(a, aloneA);
    EXPECT_EQ(b, aloneB);
  }
  Model().devOption.OptionCount = savedChoice;
  PJL_FreeTemplates(&other);
}

}  // namespace

namespace {

// A field needs the key file's keys when a value is enciphered for the device
// (the model names a cipher and the placeholder asks for one) or a stored
// password must be deciphered. Without the keys such a field goes out empty
// and the job is marked; an empty value has nothing to encipher and goes out
// empty unmarked; other fields need no keys.
TEST(PjlPasswords, FieldsThatNeedTheKeyFile) {
  struct Case {
    const char* what;
    BYTE machineEncryption;
    const char* stored;  // the stored job password; empty: none
    const char* placeholder;
    bool haveKeys;
    bool keysMissing;
  } cases[] = {
      {"plain model, no password", 0, "", "%s{(Password),160,,AES}", false, false},
      {"plain model, stored password", 0, "1234", "%s{(Password),160,,AES}", false, true},
      {"AES model, no cipher word, no password", 1, "", "%s{(Password),160,,}", false, false},
      {"AES model, empty password enciphered", 1, "", "%s{(Password),160,,AES}", false, false},
      {"DES model, empty password enciphered", 2, "", "%s{(Password),144,,DES}", false, false},
      {"AES model, empty password enciphered with keys", 1, "", "%s{(Password),160,,AES}", true, false},
      {"DES model, password enciphered", 2, "1234", "%s{(Password),144,,DES}", false, true},
      {"DES model, password enciphered with keys", 2, "1234", "%s{(Password),144,,DES}", true, false},
      {"AES model, password enciphered with keys", 1, "1234", "%s{(Password),160,,AES}", true, false},
  };
  const BYTE saved = Model().desc->MachineEncryption;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(Model());
    job.oemdev.wJobPassLen = c.stored[0] ? pjltest::StorePassword(Model().keys, c.stored, job.oemdev.szJobPass, 73) : 0;
    job.job.keys = c.haveKeys ? &Model().keys : nullptr;
    Model().desc->MachineEncryption = c.machineEncryption;
    const std::string value = Value(job, c.placeholder);
    EXPECT_EQ(job.job.keysMissing != FALSE, c.keysMissing);
    // Without the keys nothing is enciphered; with them even an empty
    // password goes out as its cipher, as it always has.
    if (c.keysMissing || (!c.haveKeys && c.machineEncryption != 0)) {
      EXPECT_EQ(value, "");
    }
    if (c.haveKeys && c.machineEncryption != 0) {
      EXPECT_FALSE(value.empty());
    }
  }
  Model().desc->MachineEncryption = saved;
}

}  // namespace
