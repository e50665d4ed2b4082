// A job on a printer whose device authenticates its users and tracks its
// departments: the user answers the print-time dialog, and the job header
// carries each typed password, enciphered for the device, in its own field.
#include <gtest/gtest.h>
#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "answers.h"
#include "cipher/cipher.h"
#include "cipher/keys.h"
#include "host.h"
#include "jobfile.h"
#include "printer_settings.h"
#include "records/devdmode.h"
#include "spool/private_devmode.h"
#include "testsupport/pjl_reader.h"
#include "testsupport/sysroot.h"

namespace {

// The sample model's installed options "DevUserAuthentication" (device
// authentication is its second value) and "DevAccountTrack" (on: second value).
constexpr int kUserAuthenticationOption = 6;
constexpr int kAccountTrackOption = 7;

// The printer as a device that authenticates would have reported it, with the
// popup on and no device check (no address to reach).
void SetUpAuthenticatingPrinter(const vlmprint::HostOptions& options) {
  std::string error;
  std::vector<vlmprint::PrinterSetting> switches;
  for (const char* line : {"PopupAuthenticDlg=1", "VerifyAuthentic=0", "AutoAcquisition=1", "EMFSpool=0"}) {
    vlmprint::PrinterSetting s;
    ASSERT_TRUE(vlmprint::ParsePrinterSetting(line, &s, &error)) << error;
    switches.push_back(s);
  }
  ASSERT_TRUE(vlmprint::StorePrinterSettings(options.driverFolder, options.printer, switches, &error)) << error;
  std::u16string name = options.printer;
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &admin));
  auto block = std::make_unique<DevDMode>();
  ASSERT_TRUE(ReadChunkedPrinterData(printer, u"Private DevMode", 1, block.get(), sizeof(DevDMode)));
  block->devOption.OptionIndex[kUserAuthenticationOption] = 1;
  block->devOption.OptionIndex[kAccountTrackOption] = 1;
  ASSERT_TRUE(WriteChunkedPrinterData(printer, u"Private DevMode", 1, block.get(), sizeof(DevDMode)));
  ClosePrinter(printer);
}

// A PJL value of hex digits deciphered as the device does, with the sample
// model's key for its default machine.
std::string DeviceDecipher(const std::string& hex) {
  CipherKeys keys{};
  const std::string folder = VLM_TEST_DRIVER_DIR;
  EXPECT_EQ(CipherKeys_LoadFolder(std::u16string(folder.begin(), folder.end()).c_str(), &keys, nullptr),
            CIPHER_KEYS_OK);
  std::vector<BYTE> data(hex.size() / 2);
  for (size_t i = 0; i < data.size(); ++i) data[i] = BYTE(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  DWORD length = 0;
  const bool ok = AES_DecryptString(&keys, data.data(), DWORD(data.size()),
                                    reinterpret_cast<const BYTE*>(keys.defaultKeyText), &length, 1, 3);
  CipherKeys_Clear(&keys);
  if (!ok) return "(not deciphered)";
  return std::string(reinterpret_cast<const char*>(data.data()), length);
}

TEST(AuthenticatedPrint, EachTypedPasswordReachesItsOwnHeaderField) {
  vlmtest::TempSysRoot root;
  vlmprint::HostOptions options;
  options.driverFolder = VLM_TEST_DRIVER_DIR;
  std::string error;
  ASSERT_TRUE(vlmprint::EnsurePrinter(options, &error)) << error;
  SetUpAuthenticatingPrinter(options);
  if (HasFatalFailure()) return;

  std::vector<vlmprint::Answer> answers;
  for (const char* line : {"registered", "user=alice", "password=alice-secret", "department=sales",
                           "department-password=2468", "ok"}) {
    vlmprint::Answer a;
    ASSERT_TRUE(vlmprint::ParseAnswer(line, &a, &error)) << error;
    answers.push_back(a);
  }
  vlmprint::InstallAnswers(&answers);
  vlmprint::JobFile job;
  ASSERT_TRUE(vlmprint::ParseJobFile("page\n", &job, &error)) << error;
  vlmprint::JobResult result;
  const bool printed = vlmprint::PrintJob(options, job, &result, &error);
  VlmSetModalScript(nullptr, nullptr);
  ASSERT_TRUE(printed) << error;

  const std::string bytes(result.bytes.begin(), result.bytes.end());
  const std::map<std::string, std::string> set = pjlread::Settings(pjlread::Read(bytes));
  ASSERT_EQ(set.count("AUTHPASSWORD"), 1u);
  ASSERT_EQ(set.count("DEPARTMENTPASSWORD"), 1u);
  EXPECT_EQ(set.at("AUTHUSER"), "alice");
  EXPECT_EQ(set.at("DEPARTMENT"), "sales");
  EXPECT_NE(set.at("AUTHPASSWORD"), set.at("DEPARTMENTPASSWORD"));
  EXPECT_EQ(DeviceDecipher(set.at("AUTHPASSWORD")), "alice-secret");
  EXPECT_EQ(DeviceDecipher(set.at("DEPARTMENTPASSWORD")), "2468");
  EXPECT_EQ(bytes.find("alice-secret"), std::string::npos);
}

}  // namespace
