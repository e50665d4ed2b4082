// Authentication at the start of a document, against the sample model's
// options and texts, with VLMDRVXU's popups, store and device calls replaced
// by scripted ones and the rendering core by a recorder of escapes.
#include <gtest/gtest.h>
#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "duicore.h"
#include "exports/vlmdrvxx.h"
#include "model/box_text.h"
#include "model/option_lists.h"
#include "records/core_copy.h"
#include "records/interim_ui.h"
#include "records/qapi_com.h"
#include "spool/driver_package.h"
#include "testsupport/sysroot.h"

extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

struct Script {
  std::vector<BYTE> core;  // empty: the core's record cannot be read
  const char* storedPassword = nullptr;  // the enciphered user password the core's settings hold
  std::vector<ULONG> escapes;
  std::vector<BYTE> sentUserPass;  // the user password field of the settings sent back
  int sentUserType = -1;           // the user type of the settings sent back
  BYTE storedAuthType = 0;         // the user's "AuthType" (0: none stored)
  int storedUserType = -1;         // the user's "UserType" as last written
  std::deque<INT_PTR> popupAnswers;
  std::deque<std::pair<DWORD, std::string>> verifyAnswers;
  int popups = 0, verifies = 0, keyFetches = 0;
};
Script* g_script = nullptr;

int RecordEscape(HDC, ULONG code, const void* in, ULONG, void* out, ULONG outSize) {
  g_script->escapes.push_back(code);
  if (code == 0x40004) {
    const auto* oem = static_cast<const OEMDEV*>(in);
    g_script->sentUserPass.assign(oem->szAuthUserPass, oem->szAuthUserPass + oem->wAuthUserPassLen);
    g_script->sentUserType = oem->nUserType;
  }
  if (code != 0x10001 && code != vlmdrvxx::kEscCopyCredentials) return 1;
  if (g_script->core.empty()) return 0;
  if (code == vlmdrvxx::kEscCopyCredentials) {
    // The core's settings with their password fields, which its record copy blanks.
    if (outSize < sizeof(OEMDEV)) return 0;
    auto* oem = static_cast<OEMDEV*>(out);
    std::memcpy(oem, g_script->core.data() + CoreCopyOffsets::kJobOemDev, sizeof(OEMDEV));
    if (const char* stored = g_script->storedPassword) {
      std::memcpy(oem->szAuthUserPass, stored, std::strlen(stored));
      oem->wAuthUserPassLen = WORD(std::strlen(stored));
    }
    return 1;
  }
  if (outSize < g_script->core.size()) return 0;
  std::memcpy(out, g_script->core.data(), g_script->core.size());
  return 1;
}
INT_PTR Popup(vlmdrvxu::AuthPopupRequest* request) {
  ++g_script->popups;
  EXPECT_NE(request->printer, nullptr);
  if (g_script->popupAnswers.empty()) return IDCANCEL;
  const INT_PTR answer = g_script->popupAnswers.front();
  g_script->popupAnswers.pop_front();
  return answer;
}
DWORD Verify(HANDLE, LPCSTR address, QapiComRecord*, const OEMDEV*, DevOption*, LPSTR detail, DWORD size, BOOL) {
  ++g_script->verifies;
  EXPECT_STREQ(address, "127.0.0.1");
  if (g_script->verifyAnswers.empty()) return 1;
  auto [code, key] = g_script->verifyAnswers.front();
  g_script->verifyAnswers.pop_front();
  std::snprintf(detail, size, "%s", key.c_str());
  return code;
}
LONG FetchKey(HANDLE, LPCSTR, QapiComRecord*, const OEMDEV*, DevOption*) {
  ++g_script->keyFetches;
  return 1;
}
BOOL GetAuthType(HANDLE, LPCWSTR, BYTE* out) {
  *out = g_script->storedAuthType;
  return g_script->storedAuthType != 0;
}
BOOL SetAuthType(HANDLE, LPCWSTR, BYTE value) {
  g_script->storedAuthType = value;
  return TRUE;
}
BOOL SetUserType(HANDLE, LPCWSTR, BYTE value) {
  g_script->storedUserType = value;
  return TRUE;
}

class PrintStart : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(VLM_TEST_DRIVER_DIR)) {
      std::error_code ec;
      if (e.is_regular_file()) fs::copy_file(e.path(), dir_.file(e.path().filename().string()), ec);
    }
    const std::u16string folder = vlmtest::U16(dir_.path());
    VlmPrinterSetup setup = {u"QX Office", u"QX380-2 Series", u"IP_192.0.2.10", 0};
    ASSERT_TRUE(AddPrinterWithDriverPackage(setup, folder.c_str()));
    file_ = LoadLibraryExW(vlmtest::U16(dir_.file("VLMDRVXC.DLL")).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(file_, nullptr);
    ASSERT_TRUE(DllMain(reinterpret_cast<HINSTANCE>(file_), DLL_PROCESS_ATTACH, nullptr));
    ASSERT_NE(Dui().desc, nullptr);
    WCHAR name[] = u"QX Office";
    ASSERT_TRUE(OpenPrinterW(name, &printer_, nullptr));
    g_script = &script_;
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    g_script = nullptr;
    ClosePrinter(printer_);
    DllMain(reinterpret_cast<HINSTANCE>(file_), DLL_PROCESS_DETACH, nullptr);
    if (file_) FreeLibrary(file_);
  }

  static void Select(DevOption* option, const char* feature, const char* value) {
    const DeviceOptionRow* row = FindDeviceOption(UdcInstalledOptions(), feature);
    ASSERT_NE(row, nullptr) << feature;
    DWORD position = 0;
    for (const OptionRecord* v = row->values; v && v->keyword[0]; v = NextOptionRow(v), ++position)
      if (std::strcmp(v->keyword, value) == 0) {
        option->OptionIndex[row->index] = position;
        return;
      }
    FAIL() << value;
  }

  // A core record whose job DevOption has these settings.
  void Job(const char* auth, const char* track, SHORT popup, SHORT check, SHORT communication, bool address) {
    script_.core.assign(kCoreCopySize, 0);
    DevOption option{};
    Select(&option, "DevUserAuthentication", auth);
    Select(&option, "DevAccountTrack", track);
    option.PopupAuthenticDlg = popup;
    option.VerifyAuthentic = check;
    option.AutoAcquisition = communication;
    option.CustomAcquisition = 2;
    if (address) std::memcpy(option.IPAddress, u"127.0.0.1", sizeof u"127.0.0.1");
    std::memcpy(script_.core.data() + CoreCopyOffsets::kJobDevOption, &option, sizeof option);
  }

  PrintStartCalls Calls(bool withPopup = true, bool withVerify = true) {
    PrintStartCalls calls;
    calls.uiLoaded = true;
    calls.escape = RecordEscape;
    calls.userPopup = withPopup ? Popup : nullptr;
    calls.middleServerPopup = withPopup ? Popup : nullptr;
    calls.verify = withVerify ? Verify : nullptr;
    calls.getEncryptionKey = FetchKey;
    return calls;
  }

  std::vector<std::u16string> Boxes(std::vector<UINT>* types) {
    std::vector<std::u16string> texts;
    for (DWORD i = 0; i < VlmMessageBoxCount(); ++i) {
      VLM_MESSAGEBOX_RECORD box{};
      VlmGetMessageBox(i, &box);
      texts.push_back(std::u16string(box.caption) + u"|" + box.text);
      types->push_back(box.type);
    }
    return texts;
  }

  // The device session, with no capability cached unless a test puts one there.
  QapiComRecord* Session() { return &session_; }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  HMODULE file_ = nullptr;
  QapiComRecord session_{};
  HANDLE printer_ = nullptr;
  Script script_;
};

std::u16string Text(DWORD number) {
  std::u16string text;
  UdcMessageText(number, &text);
  return text;
}

// The box of two texts as the user reads it: each line ends at its last word.
std::u16string Lines(DWORD first, DWORD second) { return BoxText((Text(first) + u"\n" + Text(second)).c_str()); }

TEST_F(PrintStart, DecisionTable) {
  const std::u16string caption = Text(8);
  ASSERT_FALSE(caption.empty());
  ASSERT_FALSE(Text(427).empty());
  const std::u16string retry = caption + u"|" + Lines(427, 350);
  const std::u16string failed = caption + u"|" + Lines(424, 442);
  constexpr UINT kYesNo = MB_YESNO | MB_ICONINFORMATION, kInfo = MB_ICONINFORMATION;
  constexpr ULONG kCredentials = vlmdrvxx::kEscCopyCredentials;
  const std::vector<ULONG> printed = {0x10001, kCredentials, 0x40004, 0x40020},
                           held = {0x10001, kCredentials, 0x40020};
  struct Case {
    const char* name;
    const char* auth;
    const char* track;
    SHORT popup, check, communication;
    bool address, withPopup, withVerify;
    std::deque<INT_PTR> popupAnswers;
    std::deque<std::pair<DWORD, std::string>> verifyAnswers;
    std::vector<int> boxAnswers;
    LONG result;
    int popups, verifies, keyFetches;
    std::vector<std::u16string> boxes;
    std::vector<UINT> types;
    std::vector<ULONG> escapes;
  } cases[] = {
      {"neither in force: only the key is fetched", "DevUserAuthentic_Dis", "DevAccountTrack_Dis", 1, 1, 1, true,
       true, true, {}, {}, {}, IDOK, 0, 0, 1, {}, {}, printed},
      {"wrong password, retried, then accepted", "DevUserAuthentic_Engin", "DevAccountTrack_Dis", 1, 1, 1, true, true,
       true, {IDOK, IDOK}, {{3, "AuthIllegalPassword"}, {0, ""}}, {IDYES}, IDOK, 2, 2, 0, {retry}, {kYesNo},
       printed},
      {"wrong password, user gives up", "DevUserAuthentic_Engin", "DevAccountTrack_Dis", 1, 1, 1, true, true, true,
       {IDOK}, {{3, "authillegalpassword"}}, {IDNO}, IDCANCEL, 1, 1, 0, {retry}, {kYesNo}, held},
      {"no popup, failed check: no retry", "DevUserAuthentic_Engin", "DevAccountTrack_Ena", 0, 1, 1, true, true,
       true, {}, {{1, ""}}, {IDOK}, IDCANCEL, 0, 1, 0, {failed}, {kInfo}, held},
      {"popup cancelled", "DevUserAuthentic_Engin", "DevAccountTrack_Dis", 1, 1, 1, true, true, true, {IDCANCEL}, {},
       {}, IDCANCEL, 1, 0, 0, {}, {}, held},
      {"popup missing counts as cancel", "DevUserAuthentic_Engin", "DevAccountTrack_Dis", 1, 0, 1, true, false, true,
       {}, {}, {}, IDCANCEL, 0, 0, 0, {}, {}, held},
      {"account track only, no popup, no check", "DevUserAuthentic_Dis", "DevAccountTrack_Ena", 0, 0, 1, true, true,
       true, {}, {}, {}, IDOK, 0, 0, 1, {}, {}, printed},
      {"no address: the check counts as off", "DevUserAuthentic_Engin", "DevAccountTrack_Dis", 1, 1, 1, false, true,
       true, {IDOK}, {}, {}, IDOK, 1, 0, 1, {}, {}, printed},
      {"check that cannot run refuses", "DevUserAuthentic_Engin", "DevAccountTrack_Dis", 0, 1, 1, true, true, false,
       {}, {}, {IDOK}, IDCANCEL, 0, 0, 0, {caption + u"|" + Lines(422, 442)}, {kInfo}, held},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script_ = Script{};
    VlmResetMessageBoxes();
    Job(c.auth, c.track, c.popup, c.check, c.communication, c.address);
    script_.popupAnswers = c.popupAnswers;
    script_.verifyAnswers = c.verifyAnswers;
    for (int answer : c.boxAnswers) VlmQueueMessageBoxAnswer(answer);
    BYTE capability[64] = {};
    bool matters = false;
    const LONG result = UdcPrintStart(Calls(c.withPopup, c.withVerify), PrintStartJob{printer_, nullptr, Session()},
                                      capability, sizeof capability, &matters);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(UdcPrintStartRefuses(result, matters), c.result != IDOK);
    EXPECT_EQ(script_.popups, c.popups);
    EXPECT_EQ(script_.verifies, c.verifies);
    EXPECT_EQ(script_.keyFetches, c.keyFetches);
    std::vector<UINT> types;
    const std::vector<std::u16string> boxes = Boxes(&types);
    EXPECT_EQ(boxes, c.boxes);
    for (const std::u16string& box : boxes) EXPECT_EQ(box.find(u"\\n"), std::u16string::npos) << "a literal \\n";
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(script_.escapes, c.escapes);
  }
}

// Without VLMDRVXU or the core's record nothing shows whether the job needs
// authentication, or it does and cannot be asked: the job is held back; a job
// that needs none still prints.
TEST_F(PrintStart, MissingPiecesHoldBackOnlyJobsThatNeedAuthentication) {
  BYTE capability[64] = {};
  bool matters = false;
  PrintStartCalls none;
  none.escape = RecordEscape;
  const PrintStartJob job{printer_, nullptr, nullptr};

  EXPECT_EQ(UdcPrintStart(none, job, capability, sizeof capability, &matters), -1);
  EXPECT_TRUE(UdcPrintStartRefuses(-1, matters));

  Job("DevUserAuthentic_Engin", "DevAccountTrack_Dis", 1, 1, 1, true);
  EXPECT_EQ(UdcPrintStart(none, job, capability, sizeof capability, &matters), 5);
  EXPECT_TRUE(UdcPrintStartRefuses(5, matters));

  script_.escapes.clear();
  Job("DevUserAuthentic_Dis", "DevAccountTrack_Dis", 1, 1, 1, true);
  EXPECT_EQ(UdcPrintStart(none, job, capability, sizeof capability, &matters), 5);
  EXPECT_FALSE(UdcPrintStartRefuses(5, matters));
  EXPECT_EQ(script_.escapes, (std::vector<ULONG>{0x10001, vlmdrvxx::kEscCopyCredentials, 0x40020}));
  EXPECT_EQ(VlmMessageBoxCount(), 0u);
}

// The settings go back to the core whole: a password the user stored (no
// popup asks for it) still reaches the job.
TEST_F(PrintStart, StoredPasswordsGoBackToTheCore) {
  BYTE capability[64] = {};
  bool matters = false;
  Job("DevUserAuthentic_Engin", "DevAccountTrack_Dis", 0, 0, 1, true);
  script_.storedPassword = "stored-cipher-bytes";
  ASSERT_EQ(UdcPrintStart(Calls(), PrintStartJob{printer_, nullptr, Session()}, capability, sizeof capability,
                          &matters),
            IDOK);
  EXPECT_EQ(std::string(script_.sentUserPass.begin(), script_.sentUserPass.end()), "stored-cipher-bytes");
}

// With device communication on, the device's authentication kind is the one
// the capability query at the document's start cached in the session: it
// replaces a kind an earlier intermediate-server login left stored, so that
// only that one job loses the user's type and the next keeps it.
TEST_F(PrintStart, DeviceKindFromTheSessionReplacesAStaleIntermediateServerKind) {
  PrintStartCalls calls = Calls();
  calls.getAuthType = GetAuthType;
  calls.setAuthType = SetAuthType;
  calls.setUserType = SetUserType;
  session_.capabilityCached = 1;
  std::strcpy(session_.capabilityArea.authType, "Device");
  script_.storedAuthType = 4;  // "MiddleServer", from an earlier login
  BYTE capability[64] = {};
  bool matters = false;
  for (int job = 0; job < 2; ++job) {
    SCOPED_TRACE(job);
    Job("DevUserAuthentic_Engin", "DevAccountTrack_Dis", 0, 0, 1, true);
    reinterpret_cast<OEMDEV*>(script_.core.data() + CoreCopyOffsets::kJobOemDev)->nUserType = 2;
    script_.storedUserType = -1;
    ASSERT_EQ(UdcPrintStart(calls, PrintStartJob{printer_, nullptr, Session()}, capability, sizeof capability,
                            &matters),
              IDOK);
    EXPECT_EQ(script_.storedAuthType, 3) << "the device's kind is stored";
    EXPECT_EQ(script_.sentUserType, job == 0 ? 0 : 2) << "the user's type is cleared once, for the stale kind";
    EXPECT_EQ(script_.storedUserType, job == 0 ? 0 : -1);
  }
}

// The stored options may not know yet that the device logs its users in
// through an intermediate server: the capability query at the start brings
// that in, and the job then carries the user's entries and asks through the
// intermediate server's popup.
DevOption* g_deviceSays = nullptr;
LONG DeviceOptions(HANDLE, LPCWSTR, QapiComRecord*, DevOption* option, LPSTR, DWORD) {
  *option = *g_deviceSays;
  return 1;
}
int g_middleServerPopups = 0;
INT_PTR MiddleServerPopup(vlmdrvxu::AuthPopupRequest* request) {
  ++g_middleServerPopups;
  return Popup(request);
}
BOOL StoredEntries(HANDLE, LPCWSTR, BYTE* record) {
  std::memset(record, 0, kInterimUIRecordSize);
  return TRUE;
}

TEST_F(PrintStart, DecisionsFollowTheOptionsTheDeviceReports) {
  Job("DevUserAuthentic_InterSV", "DevAccountTrack_Dis", 1, 0, 1, true);
  DevOption device{};
  std::memcpy(&device, script_.core.data() + CoreCopyOffsets::kJobDevOption, sizeof device);
  Job("DevUserAuthentic_Dis", "DevAccountTrack_Dis", 1, 0, 1, true);  // what the printer had stored
  g_deviceSays = &device;
  g_middleServerPopups = 0;
  PrintStartCalls calls = Calls();
  calls.capability = DeviceOptions;
  calls.middleServerPopup = MiddleServerPopup;
  calls.getInterimUITmp = StoredEntries;
  script_.popupAnswers = {IDOK};
  BYTE capability[64] = {};
  bool matters = false;
  ASSERT_EQ(UdcPrintStart(calls, PrintStartJob{printer_, nullptr, Session()}, capability, sizeof capability,
                          &matters),
            IDOK);
  g_deviceSays = nullptr;
  EXPECT_EQ(g_middleServerPopups, 1);
  EXPECT_EQ(script_.escapes, (std::vector<ULONG>{0x10001, vlmdrvxx::kEscCopyCredentials, 0x40004,
                                                 vlmdrvxx::kEscReplaceInterimUI, 0x40020}));
}

}  // namespace
