// A job's PJL header as the printer receives it: written by the core at the
// first page of a document (DrvEnablePDEV ... DrvStartPage), spooled through
// the platform's spooler and read back with the PJL reader. The user, the
// document name and an enciphered secure-print password come from the job.
#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "pdev/corepdev.h"
#include "driver_fixture.h"
#include "records/fulldmode.h"
#include "testing/model_fixture.h"
#include "testsupport/pjl_reader.h"
#include "testsupport/sysroot.h"

using vlmtest::U16;

namespace {


const char16_t kPrinter[] = u"QX Header";
const char16_t kUserSid[] = u"S-1-5-21-1000-1000-1000-1001";

class JobHeaderTest : public coretest::DriverFolderTest {
 protected:
  JobHeaderTest() : DriverFolderTest(kPrinter) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InstallPrinter());
    std::u16string driverFolder = U16(folder.path());
    ASSERT_EQ(CipherKeys_LoadFolder(driverFolder.c_str(), &keys, nullptr), CIPHER_KEYS_OK);
  }
  void TearDown() override {
    VlmSetThreadToken(nullptr, nullptr);
    CipherKeys_Clear(&keys);
    DriverFolderTest::TearDown();
  }
  // The stored form of a password as the user interface keeps it (the
  // model's "UI_Encryption": AES, key 1, model 3).
  WORD StorePassword(const char* text, BYTE* field, DWORD fieldSize) {
    std::vector<BYTE> buffer(fieldSize, 0);
    std::memcpy(buffer.data(), text, std::strlen(text));
    INT n = EncryptPasswordAES(&keys, nullptr, buffer.data(), fieldSize, 1, 3);
    std::memcpy(field, buffer.data(), fieldSize);
    return WORD(n);
  }

  // Runs a one-page document through the hooks as the spooler drives them;
  // the spooled bytes. `jobUser` starts the spooler job, `hookUser` is the
  // user the thread acts for while the hooks run.
  std::string PrintOnePage(std::vector<BYTE>& dm, const char16_t* document, const char16_t* jobUser,
                           const char16_t* jobSid, const char16_t* hookUser, const char16_t* hookSid) {
    EXPECT_TRUE(VlmSetThreadToken(jobUser, jobSid));
    DOC_INFO_1W info{const_cast<LPWSTR>(document), nullptr, const_cast<LPWSTR>(u"RAW")};
    DWORD jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(jobId, 0u);
    EXPECT_TRUE(VlmSetThreadToken(hookUser, hookSid));

    HDEV hdev = VlmGdiCreateDevice();
    GDIINFO gdi{};
    DEVINFO devinfo{};
    DHPDEV p = EnablePdev(reinterpret_cast<DEVMODEW*>(dm.data()), hdev, &gdi, &devinfo);
    EXPECT_NE(p, nullptr);
    if (p != nullptr) {
      VlmGdiBindDevice(hdev, p);
      Hook(vlmdrvxx::kDrvCompletePDEV)(p, hdev);
      HSURF surface = Hook(vlmdrvxx::kDrvEnableSurface)(p);
      EXPECT_NE(surface, nullptr);
      SURFOBJ* so = surface != nullptr ? EngLockSurface(surface) : nullptr;
      if (so != nullptr) {
        EXPECT_TRUE(Hook(vlmdrvxx::kDrvStartDoc)(so, const_cast<LPWSTR>(document), jobId));
        EXPECT_TRUE(Hook(vlmdrvxx::kDrvStartPage)(so));
        EXPECT_TRUE(Hook(vlmdrvxx::kDrvSendPage)(so));
        EXPECT_TRUE(Hook(vlmdrvxx::kDrvEndDoc)(so, 0));
        EngUnlockSurface(so);
      }
      if (surface != nullptr) Hook(vlmdrvxx::kDrvDisableSurface)(p);
      Hook(vlmdrvxx::kDrvDisablePDEV)(p);
    }
    VlmGdiDeleteDevice(hdev);
    VlmSetThreadToken(nullptr, nullptr);
    EXPECT_TRUE(EndDocPrinter(printer));
    char path[1024];
    if (!VlmGetJobSpoolFile(jobId, path, sizeof path)) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  CipherKeys keys{};
};

const pjlread::Command* FindSet(const pjlread::Block& block, const std::string& variable) {
  for (const pjlread::Command& c : block.commands)
    if (c.verb == "SET" && c.variable == variable) return &c;
  return nullptr;
}

TEST_F(JobHeaderTest, UserDocumentAndSecurePrintPassword) {
  struct Row {
    const char* name;
    const char16_t* jobUser;      // starts the spooler job
    const char16_t* hookUser;     // the thread's user while the hooks run
    const char16_t* hookSid;
    const char16_t* document;
    const char* userName;         // expected USERNAME
    const char* jobName;          // expected JOBNAME
  } rows[] = {
      {"the printing user names the job", u"carol", u"carol", kUserSid, u"Budget 2024", "carol", "Budget 2024"},
      {"the spooler's own account gives the job owner", u"dave", u"SYSTEM", u"S-1-5-18", u"Plan", "dave", "Plan"},
      // A document name cannot end its quoted value or start a command.
      {"document name with a quote and a line break", u"carol", u"carol", kUserSid,
       u"say \"hi\"\r\n@PJL SET COPIES=99", "carol", "say 'hi' "},
  };
  LoadDriver();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<BYTE> dm = DefaultDevmode();
    OEMDEV& o = reinterpret_cast<FullDMode*>(dm.data())->oemdev;
    o.nOutputMethod = 3;  // secure print
    o.wJobPassLen = StorePassword("4711", o.szJobPass, sizeof o.szJobPass);
    ASSERT_GT(o.wJobPassLen, 0);
    OemDevStoreChecksum(o);

    const std::string bytes = PrintOnePage(dm, r.document, r.jobUser, kUserSid, r.hookUser, r.hookSid);
    pjlread::Block block = pjlread::Read(bytes);
    ASSERT_TRUE(block.ok) << block.error;
    ASSERT_TRUE(block.enteredLanguage);

    const pjlread::Command* user = FindSet(block, "USERNAME");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->value, r.userName);
    const pjlread::Command* name = FindSet(block, "JOBNAME");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->value, r.jobName);
    if (const pjlread::Command* copies = FindSet(block, "COPIES")) {
      EXPECT_NE(copies->value, "99");
    }

    // Secure print: the method, then the password enciphered for the device
    // as hexadecimal text, which deciphers to the user's password.
    const pjlread::Command* method = FindSet(block, "OUTPUTMETHOD");
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->value, "SECURE");
    const pjlread::Command* key = FindSet(block, "HOLDKEY");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->value.size(), 32u);  // one AES block
    ASSERT_EQ(key->value.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    std::vector<BYTE> cipher(16);
    for (size_t i = 0; i < 16; ++i) cipher[i] = BYTE(std::stoi(key->value.substr(2 * i, 2), nullptr, 16));
    DWORD plainLength = 0;
    ASSERT_TRUE(AES_DecryptString(&keys, cipher.data(), 16, reinterpret_cast<const BYTE*>(keys.defaultKeyText),
                                  &plainLength, 1, 3));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cipher.data()), plainLength), "4711");
    // Never in clear anywhere in the spooled bytes.
    EXPECT_EQ(bytes.find("4711"), std::string::npos);
  }
}

// The model's colour-setting commands (models/qx380-2/tables.vpds) decide what the colour groups of the
// header write in the job's colour mode.
TEST_F(JobHeaderTest, ColourGroupsFollowTheModelsColourSettingCommands) {
  // The sample model's table: Color_Auto and Color_Photo carry commands,
  // Color_Presen has none.
  drvtest::CompileModel(folder, R"VPD(include "model.vpds"
)VPD", "job_header_test.vpds", false);
  LoadDriver();
  struct Row {
    const char* name;
    BYTE colorMatch;
    const char* profile;   // expected HPPROFILE, none: no line
    const char* halftone;  // expected IMG_HALFTONE
  } rows[] = {
      {"automatic colour", 0, "HPPROFILE_SRGB", "IMG_SMOOTH"},
      {"photo colour", 2, "HPPROFILE_NONE", nullptr},
      {"a mode without commands writes nothing", 3, nullptr, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<BYTE> dm = DefaultDevmode();
    OEMDEV& o = reinterpret_cast<FullDMode*>(dm.data())->oemdev;
    o.nColorMatch = r.colorMatch;
    OemDevStoreChecksum(o);
    const std::string bytes = PrintOnePage(dm, u"colour", u"carol", kUserSid, u"carol", kUserSid);
    pjlread::Block block = pjlread::Read(bytes);
    ASSERT_TRUE(block.ok) << block.error;
    const pjlread::Command* profile = FindSet(block, "HPPROFILE");
    const pjlread::Command* halftone = FindSet(block, "IMG_HALFTONE");
    EXPECT_EQ(profile ? profile->value : "<none>", r.profile ? r.profile : "<none>");
    EXPECT_EQ(halftone ? halftone->value : "<none>", r.halftone ? r.halftone : "<none>");
  }
}

}  // namespace

namespace {

// The print position follows the paper that comes out: the sample model's A4
// row allows one, its Letter row does not.
TEST_F(JobHeaderTest, PrintPositionFollowsTheOutputPaper) {
  LoadDriver();
  struct Row {
    const char* name;
    SHORT paper, outPaper;
    const char* paperWord;  // the paper that comes out
    bool position;
  } rows[] = {
      {"A4 in, A4 out", 9, 9, "A4", true},
      {"Letter in, A4 out", 1, 9, "A4", true},
      {"A4 in, Letter out", 9, 1, "LETTER", false},
      {"Letter in, same as input", 1, 356, "LETTER", false},
      {"A4 in, same as input", 9, 356, "A4", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<BYTE> dm = DefaultDevmode();
    OEMDEV& o = reinterpret_cast<FullDMode*>(dm.data())->oemdev;
    // The application's public paper wins over the private one: both name it.
    reinterpret_cast<DEVMODEW*>(dm.data())->dmPaperSize = r.paper;
    o.nPaperSize = r.paper;
    o.nOutPaperSize = r.outPaper;
    OemDevStoreChecksum(o);
    const std::string bytes = PrintOnePage(dm, u"position", u"carol", kUserSid, u"carol", kUserSid);
    pjlread::Block block = pjlread::Read(bytes);
    ASSERT_TRUE(block.ok) << block.error;
    const pjlread::Command* paper = FindSet(block, "PAPER");
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->value, r.paperWord);
    EXPECT_EQ(FindSet(block, "PRINTPOSITION") != nullptr, r.position);
  }
}

}  // namespace
