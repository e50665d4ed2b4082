// The installer exports as an installer reaches them (VLMDRVXU.DLL of the
// build's driver folder with the sample model), and the printer-wide block.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "exports/vlmdrvxu.h"
#include "installer/installer.h"
#include "localize/localize.h"
#include "records/devdmode.h"
#include "records/oemdev.h"
#include "settings/settings.h"
#include "spool/private_devmode.h"
#include "testing/model_fixture.h"

namespace {

// Loads the library anew for each test. The members are built before SetUp and destroyed after
// TearDown, so the temporary system root exists for as long as the library is loaded.
class LoadedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXU.DLL").c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { FreeLibrary(module_); }
  vlmtest::TempSysRoot root_;
  HMODULE module_ = nullptr;
};

TEST_F(LoadedLibrary, ResultTextsFallBackToTheUnknownText) {
  auto text = BindExport(module_, vlmdrvxu::kSPRINST_GetErrorMsg);
  ASSERT_NE(text, nullptr);
  struct Case {
    LONG code;
    const char* expected;
  };
  const Case cases[] = {
      {0, "The operation completed."},
      {10, "The settings file was made for another model."},
      {12, "Unknown error."},  // the sample model has no text of its own
      {16, "Unknown error."},
      {-1, "Unknown error."},
  };
  for (const Case& c : cases) EXPECT_STREQ(text(c.code), c.expected) << c.code;
}

TEST_F(LoadedLibrary, FindsTheBlockAtAnOddOffset) {
  auto find = BindExport(module_, vlmdrvxu::kFindOEMDevPtr);
  ASSERT_NE(find, nullptr);
  // The 9 spare bytes are 5 before the block and 4 after it, so the search has to cope with bytes
  // on both sides.
  const DWORD extra = kOemDevSize + 9;
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = static_cast<WORD>(extra);
  BYTE* block = bytes.data() + sizeof(DEVMODEW) + 5;
  // The block's head is its size, the "SPLX" mark and the version, at offsets 0, 4 and 8. They are
  // copied bytewise because the block is not aligned.
  const DWORD size = kOemDevSize, version = 1;
  std::memcpy(block, &size, 4);
  std::memcpy(block + 4, "SPLX", 4);
  std::memcpy(block + 8, &version, 4);
  EXPECT_EQ(reinterpret_cast<BYTE*>(find(dm)), block);
  // A head whose block would run past the driver-extra bytes is not taken.
  dm->dmDriverExtra = static_cast<WORD>(5 + kOemDevSize - 1);
  // Cleared first, so that the error checked below comes from this call.
  SetLastError(0);
  EXPECT_EQ(find(dm), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST(InstallerMessages, WithoutAnUnknownTextEveryMissingTextIsEmpty) {
  vlmtest::TempDir folder;
  // The model defines one text and no unknown text, so there is nothing to fall back to for the
  // codes 2 and 99.
  std::string path = drvtest::CompileModel(folder, "entry DDFUM_ErrMsg elements\n  ERMSG_01 \"one\"\nend\n",
                                           "model.vpds", false);
  DataFile* file = DataFile_OpenW(vlmtest::U16(path).c_str());
  ASSERT_NE(file, nullptr);
  // Drops texts that an earlier test may have loaded into this process.
  FreeInstallerErrorMessages();
  LoadInstallerErrorMessages(file);
  // Closed before the texts are read, which shows that they do not depend on the open file.
  DataFile_Close(file);
  EXPECT_STREQ(SPRINST_GetErrorMsg(1), "one");
  EXPECT_STREQ(SPRINST_GetErrorMsg(2), "");
  EXPECT_STREQ(SPRINST_GetErrorMsg(99), "");
  FreeInstallerErrorMessages();
}

// Gives each test a printer named Wide and an administrator's handle to it.
class PrinterWide : public ::testing::Test {
 protected:
  void SetUp() override {
    drvtest::AddPrinter(u"Wide", folder_.path());
    admin_ = drvtest::OpenAdmin(u"Wide");
  }
  void TearDown() override { ClosePrinter(admin_); }
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  HANDLE admin_ = nullptr;
};

TEST_F(PrinterWide, DevOptionDefaultsThenReadsWhatWasWritten) {
  DevOption read, defaults;
  Prc_ResetDevOption(&defaults);
  DWORD error = 0;
  DevDMode block;
  // A new printer has no stored block: the raw read reports that as an error, while
  // ReadPrinterDevOption succeeds with the defaults.
  EXPECT_EQ(ReadPrivateDevModeData(&block, admin_, &error), kInstallCannotReadPrinterSettings);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(ReadPrinterDevOption(admin_, &read), kInstallOk);
  EXPECT_EQ(std::memcmp(&read, &defaults, sizeof read), 0);

  std::vector<BYTE> changed(sizeof(DevOption));
  // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so shifted data would
  // be noticed. Byte 20, for example, is 260 cut to 4.
  for (size_t i = 0; i < changed.size(); ++i) changed[i] = static_cast<BYTE>(i * 13);
  ASSERT_EQ(WritePrinterDevOption(reinterpret_cast<const DevOption*>(changed.data()), admin_), kInstallOk);
  ASSERT_EQ(ReadPrinterDevOption(admin_, &read), kInstallOk);
  EXPECT_EQ(std::memcmp(&read, changed.data(), sizeof read), 0);
  // The raw read now succeeds, and its devOption part must hold the same bytes.
  ASSERT_EQ(ReadPrivateDevModeData(&block, admin_, &error), kInstallOk);
  EXPECT_EQ(std::memcmp(&block.devOption, changed.data(), sizeof read), 0);

  // A user who may not administer the printer cannot replace it.
  HANDLE user = nullptr;
  WCHAR name[] = u"Wide";
  // Opened without defaults, so no administrator access is asked for.
  ASSERT_TRUE(OpenPrinterW(name, &user, nullptr));
  EXPECT_EQ(WritePrinterDevOption(&defaults, user), kInstallCannotWritePrinterSettings);
  ClosePrinter(user);
}

}  // namespace
