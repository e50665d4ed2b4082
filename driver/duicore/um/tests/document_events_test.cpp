// An application's printer DC over the build's driver folder: the platform
// calls VLMDRVXC's document events at each stage and routes ExtEscape into
// the rendering core, so these tests see the two libraries work together.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "answers.h"
#include "datafile/datafile.h"
#include "host.h"
#include "printer_settings.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "records/fulldmode.h"
#include "spool/private_devmode.h"
#include <vlmplat/useract.h>
#include "testsupport/pclxl_reader.h"
#include "testsupport/sysroot.h"

namespace {

constexpr char16_t kPrinter[] = u"QX380-2 Series";
constexpr char16_t kUserKey[] = u"Software\\Velmora\\QX380-2 Series\\QX380-2 Series";

class PrinterDc : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
  }

  HDC Create(const std::vector<vlmprint::Setting>& settings = {}) {
    std::string error;
    EXPECT_TRUE(vlmprint::MakeSettings(options_, settings, &record_, &error)) << error;
    return CreateDCW(u"WINSPOOL", kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(record_.data()));
  }

  static int StartDocument(HDC dc) {
    DOCINFOW info = {sizeof(DOCINFOW), u"Events", nullptr, nullptr, 0};
    return StartDocW(dc, &info);
  }

  // What the spooler holds of a completed job, printed to memory.
  static std::string Spooled(int jobId) {
    std::string bytes;
    auto port = [](void* context, const BYTE* data, DWORD count) -> BOOL {
      static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), count);
      return TRUE;
    };
    EXPECT_TRUE(VlmPrintJob(DWORD(jobId), port, &bytes));
    return bytes;
  }

  // A value kept for spooler job `job` in the user's printer key.
  static std::vector<BYTE> JobValue(int job, LPCWSTR name) {
    const std::string id = std::to_string(job);
    const std::u16string path = std::u16string(kUserKey) + u"\\Jobs\\" + std::u16string(id.begin(), id.end());
    HKEY key = nullptr;
    std::vector<BYTE> data;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return data;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      data.resize(size);
      RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
    }
    RegCloseKey(key);
    return data;
  }

  // How many jobs have values kept in the user's printer key.
  static DWORD KeptJobs() {
    const std::u16string path = std::u16string(kUserKey) + u"\\Jobs";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD count = 0;
    for (;; ++count) {
      WCHAR name[64];
      DWORD size = 64;
      if (RegEnumKeyExW(key, count, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    }
    RegCloseKey(key);
    return count;
  }

  vlmtest::TempSysRoot root_;
  vlmprint::HostOptions options_;
  std::vector<BYTE> record_;
};

// The printer's settings with device authentication and account tracking
// in force and the user asked at print start, no device to check the answers.
void AskForCredentialsAtPrintStart(const vlmprint::HostOptions& host) {
  std::string error;
  ASSERT_TRUE(vlmprint::StorePrinterSettings(host.driverFolder, host.printer,
                                             {{"PopupAuthenticDlg", 1}, {"VerifyAuthentic", 0},
                                              {"AutoAcquisition", 0}, {"EMFSpool", 0}},
                                             &error))
      << error;
  PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  std::u16string name = host.printer;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &admin));
  auto block = std::make_unique<DevDMode>();
  ASSERT_TRUE(ReadChunkedPrinterData(printer, u"Private DevMode", 1, block.get(), sizeof(DevDMode)));
  DevOption& option = block->devOption;
  DataFile* file = DataFile_OpenW(vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD").c_str());
  ASSERT_NE(file, nullptr);
  DeviceDescription* desc = CreateDeviceDescription(file, ModelReader::PrinterInterface);
  DevOption scratch{};
  DeviceOptionTable* table = desc ? LoadDeviceOptionTable(file, desc, &scratch) : nullptr;
  ASSERT_NE(table, nullptr);
  for (auto [item, value] : {std::pair{"DevUserAuthentication", "DevUserAuthentic_Engin"},
                             std::pair{"DevAccountTrack", "DevAccountTrack_Ena"}}) {
    const DeviceOptionRow* row = FindDeviceOption(table, item);
    ASSERT_TRUE(row && row->index >= 0) << item;
    int position = 0;
    const OptionRecord* v = row->values;
    while (v && v->keyword[0] && std::strcmp(v->keyword, value) != 0) v = NextOptionRow(v), ++position;
    ASSERT_TRUE(v && v->keyword[0]) << value;
    option.OptionIndex[row->index] = DWORD(position);
  }
  FreeDeviceOptionTable(table);
  DestroyDeviceDescription(desc);
  DataFile_Close(file);
  EXPECT_TRUE(WriteChunkedPrinterData(printer, u"Private DevMode", 1, block.get(), sizeof(DevDMode)));
  ClosePrinter(printer);
}

std::string PjlValue(const std::string& bytes, const std::string& name) {
  const std::string key = "@PJL SET " + name + "=";
  size_t at = bytes.find(key);
  if (at == std::string::npos) return "";
  size_t end = bytes.find('\r', at);
  return bytes.substr(at + key.size(), end - at - key.size());
}

// The DC's secret went to the printer-interface library when the DC was made:
// the application can neither take it nor read or change the record.
TEST_F(PrinterDc, ApplicationHasNoWayToTheGuardedEscapes) {
  HDC dc = Create();
  ASSERT_NE(dc, nullptr);
  BYTE secret[16] = {};
  EXPECT_EQ(ExtEscape(dc, 0x7F001, 0, nullptr, sizeof secret, reinterpret_cast<LPSTR>(secret)), 0);
  std::vector<char> copy(35856, 'x');
  EXPECT_EQ(ExtEscape(dc, 0x10001, 0, nullptr, int(copy.size()), copy.data()), 0);
  EXPECT_TRUE(std::all_of(copy.begin(), copy.end(), [](char c) { return c == 'x'; }));
  WORD query = 17;  // SETCOPYCOUNT
  EXPECT_EQ(ExtEscape(dc, 8, sizeof query, reinterpret_cast<LPCSTR>(&query), 0, nullptr), 1);
  EXPECT_EQ(ExtEscape(dc, 8, 1, reinterpret_cast<LPCSTR>(&query), 0, nullptr), 0);
  EXPECT_TRUE(DeleteDC(dc));
}

// An application's second thread sends the guarded escapes over and over on
// the DC while its first thread prints jobs there, whose events send guarded
// escapes of their own: none of the second thread's is ever admitted.
TEST_F(PrinterDc, GuardedEscapesOfAnotherThreadAreRefusedWhileAJobPrints) {
  HDC dc = Create();
  ASSERT_NE(dc, nullptr);
  std::atomic<bool> printing{true};
  std::atomic<int> admitted{0}, tries{0};
  std::thread application([&] {
    std::vector<char> copy(35856), block(7664);
    while (printing) {
      if (ExtEscape(dc, 0x10001, 0, nullptr, int(copy.size()), copy.data()) > 0) ++admitted;
      if (ExtEscape(dc, 0x7F003, 0, nullptr, int(block.size()), block.data()) > 0) ++admitted;
      ++tries;
    }
  });
  for (int job = 0; job < 6; ++job) {
    EXPECT_GT(StartDocument(dc), 0);
    for (int page = 0; page < 20; ++page) {
      EXPECT_GT(StartPage(dc), 0);
      EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
  }
  printing = false;
  application.join();
  EXPECT_EQ(admitted.load(), 0) << "of " << tries.load() << " tries";
  EXPECT_GT(tries.load(), 0);
  EXPECT_TRUE(DeleteDC(dc));
}

// STARTDOC hands the job identifier and the date to the core and tells the
// notification library; the identifier is the same in the job and the call.
TEST_F(PrinterDc, DocumentCarriesItsIdentifierAndDate) {
  HDC dc = Create();
  ASSERT_NE(dc, nullptr);
  const int job = StartDocument(dc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  const std::string bytes = Spooled(job);
  const std::string id = PjlValue(bytes, "DRIVERJOBID");
  ASSERT_TRUE(std::regex_match(id, std::regex("\"[0-9A-F]{26}\""))) << id;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
  EXPECT_EQ(PjlValue(bytes, "JOBDATE"), date);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Velmora\\NotifyPrint", 0, KEY_READ, &key), ERROR_SUCCESS);
  WCHAR text[64] = {};
  DWORD type = 0, size = sizeof text, calls = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"JobId", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(vlmtest::U8(text), id.substr(1, 26));
  size = sizeof text;
  RegQueryValueExW(key, u"PrinterName", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  EXPECT_EQ(std::u16string(text), kPrinter);
  size = sizeof calls;
  RegQueryValueExW(key, u"Calls", nullptr, &type, reinterpret_cast<BYTE*>(&calls), &size);
  EXPECT_EQ(calls, 1u);
  RegCloseKey(key);
}

// The authentication kept for later DCs of the job is enciphered (the user's
// name is nowhere in it) and goes when the document ends.
TEST_F(PrinterDc, KeptAuthenticationIsEncipheredAndEndsWithTheDocument) {
  HDC dc = Create({{"szAuthUserName", "Bartholomew"}, {"nUserType", "1"}});
  ASSERT_NE(dc, nullptr);
  const int job = StartDocument(dc);
  ASSERT_GT(job, 0);
  const std::vector<BYTE> kept = JobValue(job, u"UserAuth");
  ASSERT_EQ(JobValue(job, u"UserAuthSet").size(), 4u);
  ASSERT_EQ(JobValue(job, u"UserAuthSet")[0], 1);
  ASSERT_EQ(kept.size(), 912u);
  const std::u16string name = u"Bartholomew";
  const auto* n = reinterpret_cast<const BYTE*>(name.data());
  EXPECT_EQ(std::search(kept.begin(), kept.end(), n, n + 2 * name.size()), kept.end());
  EXPECT_EQ(std::search(kept.begin(), kept.end(), n, n + 8), kept.end());  // not even "Bart"
  EXPECT_EQ(JobValue(job, u"DriverJobId").size(), 27u);
  ASSERT_GT(StartPage(dc), 0);  // the first page restores what was kept
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(JobValue(job, u"UserAuth").empty());
  EXPECT_TRUE(JobValue(job, u"DriverJobId").empty());
  EXPECT_EQ(KeptJobs(), 0u);
  // An aborted job takes its values along too.
  const int aborted = StartDocument(dc);
  ASSERT_GT(aborted, 0);
  EXPECT_EQ(KeptJobs(), 1u);
  ASSERT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(KeptJobs(), 0u);
  EXPECT_TRUE(DeleteDC(dc));
}

// Two jobs of one user at the same moment, each with the credentials its
// user typed at print time: every header carries its own user, department
// and job identifier, and nothing of either is kept once both have ended.
TEST_F(PrinterDc, KeptAuthenticationBelongsToItsJob) {
  AskForCredentialsAtPrintStart(options_);
  std::string error;
  ASSERT_TRUE(vlmprint::MakeSettings(options_, {}, &record_, &error)) << error;
  const auto* mode = reinterpret_cast<const DEVMODEW*>(record_.data());
  std::vector<vlmprint::Answer> answers;
  auto answer = [&](const std::string& line) {
    vlmprint::Answer a;
    ASSERT_TRUE(vlmprint::ParseAnswer(line, &a, &error)) << error;
    answers.push_back(a);
  };
  std::set<std::string> identifiers;
  for (int pair = 0; pair < 6; ++pair) {
    SCOPED_TRACE(pair);
    const std::string users[2] = {"ann" + std::to_string(pair), "bob" + std::to_string(pair)};
    const std::string departments[2] = {"north" + std::to_string(pair), "south" + std::to_string(pair)};
    answers.clear();
    for (int i = 0; i < 2; ++i)
      for (const std::string& line : {std::string("registered"), "user=" + users[i], "password=pw" + users[i],
                                      "department=" + departments[i], "department-password=d" + users[i],
                                      std::string("ok")})
        answer(line);
    vlmprint::InstallAnswers(&answers);
    HDC dcs[2] = {CreateDCW(u"WINSPOOL", kPrinter, nullptr, mode), CreateDCW(u"WINSPOOL", kPrinter, nullptr, mode)};
    ASSERT_TRUE(dcs[0] && dcs[1]);
    int jobs[2];
    for (int i = 0; i < 2; ++i) ASSERT_GT(jobs[i] = StartDocument(dcs[i]), 0);  // both asked before either prints
    for (HDC dc : dcs) {
      ASSERT_GT(StartPage(dc), 0);
      ASSERT_GT(EndPage(dc), 0);
    }
    for (HDC dc : dcs) {
      ASSERT_GT(EndDoc(dc), 0);
      EXPECT_TRUE(DeleteDC(dc));
    }
    for (int i = 0; i < 2; ++i) {
      const std::string bytes = Spooled(jobs[i]);
      EXPECT_EQ(PjlValue(bytes, "AUTHUSER"), "\"" + users[i] + "\"");
      EXPECT_EQ(PjlValue(bytes, "DEPARTMENT"), "\"" + departments[i] + "\"");
      EXPECT_TRUE(identifiers.insert(PjlValue(bytes, "DRIVERJOBID")).second) << "a job identifier twice";
    }
  }
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_EQ(KeptJobs(), 0u);
}

// A job spooled as EMF: the application's DC starts the document, where the
// user answers, and the spooler's playback DC prints the pages into the same
// job. Its first page takes the job's user, department and identifier, and
// the user's middle-server entries, from what the application's DC kept for
// the job, which are enciphered there. A playback that stops cancels the
// job, and a job that is not spooling has no playback.
TEST_F(PrinterDc, PlaybackPrintsTheJobWithWhatItsApplicationKept) {
  AskForCredentialsAtPrintStart(options_);
  // The user's middle-server entries, as the login dialog stores them.
  std::vector<BYTE> entries(4472, 0);
  const std::string screen = "screen-of-the-entries";
  std::memcpy(entries.data() + 4440, screen.data(), screen.size());
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::u16string(kUserKey) + u"\\Middle Server Setting").c_str(), 0,
                            nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"InterimUITmp", 0, REG_BINARY, entries.data(), DWORD(entries.size())), ERROR_SUCCESS);
  RegCloseKey(key);
  std::string error;
  ASSERT_TRUE(vlmprint::MakeSettings(options_, {}, &record_, &error)) << error;
  const auto* mode = reinterpret_cast<const DEVMODEW*>(record_.data());
  std::vector<vlmprint::Answer> answers;
  for (const char* line : {"registered", "user=carol", "password=pw-carol", "department=east",
                           "department-password=d-carol", "ok"}) {
    vlmprint::Answer a;
    ASSERT_TRUE(vlmprint::ParseAnswer(line, &a, &error)) << error;
    answers.push_back(a);
  }
  const std::vector<vlmprint::Answer> user = answers;
  vlmprint::InstallAnswers(&answers);
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, mode);
  ASSERT_NE(dc, nullptr);
  const int job = StartDocument(dc);
  ASSERT_GT(job, 0);
  VlmSetModalScript(nullptr, nullptr);
  const std::vector<BYTE> kept = JobValue(job, u"UserAuth_MiddleServer");
  ASSERT_EQ(kept.size(), 4480u);
  EXPECT_EQ(std::search(kept.begin(), kept.end(), screen.begin(), screen.end()), kept.end());

  HDC playback = VlmCreatePlaybackDC(kPrinter, DWORD(job), mode);
  ASSERT_NE(playback, nullptr);
  DOCINFOW info = {sizeof(DOCINFOW), u"Events", nullptr, nullptr, 0};
  ASSERT_EQ(StartDocW(playback, &info), job);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(playback), 0);
    ASSERT_GT(EndPage(playback), 0);
  }
  ASSERT_GT(EndDoc(playback), 0);
  EXPECT_TRUE(DeleteDC(playback));
  ASSERT_GT(EndDoc(dc), 0);
  const std::string bytes = Spooled(job);
  size_t headers = 0;
  for (size_t at = bytes.find("@PJL JOB"); at != std::string::npos; at = bytes.find("@PJL JOB", at + 1)) ++headers;
  EXPECT_EQ(headers, 1u);
  EXPECT_EQ(PjlValue(bytes, "AUTHUSER"), "\"carol\"");
  EXPECT_EQ(PjlValue(bytes, "DEPARTMENT"), "\"east\"");
  HKEY notify = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Velmora\\NotifyPrint", 0, KEY_READ, &notify), ERROR_SUCCESS);
  WCHAR identifier[64] = {};
  DWORD type = 0, size = sizeof identifier;
  RegQueryValueExW(notify, u"JobId", nullptr, &type, reinterpret_cast<BYTE*>(identifier), &size);
  RegCloseKey(notify);
  EXPECT_EQ(PjlValue(bytes, "DRIVERJOBID"), "\"" + vlmtest::U8(identifier) + "\"");
  EXPECT_EQ(KeptJobs(), 0u);

  // No playback of a job that ended, or of none.
  EXPECT_EQ(VlmCreatePlaybackDC(kPrinter, DWORD(job), mode), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // A playback that stops cancels the job: nothing of it prints.
  answers = user;
  vlmprint::InstallAnswers(&answers);
  const int stopped = StartDocument(dc);
  ASSERT_GT(stopped, 0);
  VlmSetModalScript(nullptr, nullptr);
  playback = VlmCreatePlaybackDC(kPrinter, DWORD(stopped), mode);
  ASSERT_NE(playback, nullptr);
  ASSERT_EQ(StartDocW(playback, &info), stopped);
  ASSERT_GT(StartPage(playback), 0);
  EXPECT_GT(AbortDoc(playback), 0);
  EXPECT_TRUE(DeleteDC(playback));
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  VlmJobInfo state{};
  ASSERT_TRUE(VlmGetJobInfo(DWORD(stopped), &state));
  EXPECT_EQ(state.state, DWORD(VLM_JOB_ABORTED));
  EXPECT_EQ(KeptJobs(), 0u);
  EXPECT_TRUE(DeleteDC(dc));
}

// A job whose output the core suppresses before STARTDOCPOST is cancelled
// there: EndDoc reports it and nothing reaches the port. An AbortDoc in the
// middle of a page leaves no job either.
TEST_F(PrinterDc, RefusedAndAbortedDocumentsLeaveNothing) {
  HDC dc = Create();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(ExtEscape(dc, 0x40032, 0, nullptr, 0, nullptr), 1);
  const int refused = StartDocument(dc);
  ASSERT_GT(refused, 0);
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  VlmJobInfo info{};
  ASSERT_TRUE(VlmGetJobInfo(DWORD(refused), &info));
  EXPECT_EQ(info.state, DWORD(VLM_JOB_ABORTED));
  EXPECT_EQ(info.bytes, 0u);
  EXPECT_TRUE(DeleteDC(dc));

  dc = Create();
  ASSERT_NE(dc, nullptr);
  const int aborted = StartDocument(dc);
  ASSERT_GT(aborted, 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_GT(AbortDoc(dc), 0);
  ASSERT_TRUE(VlmGetJobInfo(DWORD(aborted), &info));
  EXPECT_EQ(info.state, DWORD(VLM_JOB_ABORTED));
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_TRUE(DeleteDC(dc));
}

// Escapes 10000-10004 reach the settings-file operations of VLMDRVXU: an
// application exports the printer's settings and reads an error's text. The
// record's two names are cut at their 4,096-byte fields.
TEST_F(PrinterDc, InstallerEscapesReachTheSettingsFileOperations) {
  HDC dc = Create();
  ASSERT_NE(dc, nullptr);
  struct Query {
    WORD code;
    int supported;
  } queries[] = {{10000, 1}, {10001, 1}, {10002, 1}, {10003, 1}, {10004, 1}, {10005, 0}};
  for (const Query& q : queries)
    EXPECT_EQ(ExtEscape(dc, 8, sizeof q.code, reinterpret_cast<LPCSTR>(&q.code), 0, nullptr), q.supported) << q.code;

  vlmtest::TempDir dir;
  const std::string file = dir.file("exported.txt");
  std::vector<char> record(8192, 0);
  std::memcpy(record.data(), file.c_str(), file.size());
  std::memcpy(record.data() + 4096, "QX380-2 Series", 14);
  LONG result = -1;
  EXPECT_EQ(ExtEscape(dc, 10000, 8191, record.data(), sizeof result, reinterpret_cast<LPSTR>(&result)), 0);
  EXPECT_EQ(ExtEscape(dc, 10000, 8192, record.data(), 3, reinterpret_cast<LPSTR>(&result)), 0);
  ASSERT_EQ(ExtEscape(dc, 10000, 8192, record.data(), sizeof result, reinterpret_cast<LPSTR>(&result)), 1);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(std::ifstream(file).good());

  // Names without their terminator: the operation sees at most the field.
  std::fill(record.begin(), record.end(), 'A');
  ASSERT_EQ(ExtEscape(dc, 10001, 8192, record.data(), sizeof result, reinterpret_cast<LPSTR>(&result)), 1);
  EXPECT_NE(result, 0);

  LONG code = result;
  char text[300];
  std::memset(text, 'x', sizeof text);
  ASSERT_EQ(ExtEscape(dc, 10004, sizeof code, reinterpret_cast<LPCSTR>(&code), 8, text), 1);
  EXPECT_EQ(std::strlen(text), 7u);  // cut to the buffer, terminated
  EXPECT_EQ(ExtEscape(dc, 10004, 3, reinterpret_cast<LPCSTR>(&code), 8, text), 0);
  EXPECT_TRUE(DeleteDC(dc));
}

// Printed through the 32-bit printing host with the notice setting on, the
// job shows the notice: the opening line, one line per lost feature, the
// closing question. No refuses the job before a byte is spooled; Yes prints.
TEST_F(PrinterDc, StartOfJobNoticeAsksAndNoRefuses) {
  VlmSetProcessImageName(u"C:\\Windows\\SysWOW64\\SPLWOW64.EXE");
  struct Row {
    int answer;
    bool prints;
  } rows[] = {{IDNO, false}, {IDYES, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    VlmResetMessageBoxes();
    VlmQueueMessageBoxAnswer(row.answer);
    std::string error;
    ASSERT_TRUE(vlmprint::MakeSettings(options_, {{"bPPTRmvWhiteBkg", "1"}}, &record_, &error)) << error;
    reinterpret_cast<FullDMode*>(record_.data())->devDMode.devOption.DisplayConstMsg = 1;
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(record_.data()));
    ASSERT_NE(dc, nullptr);
    const int job = StartDocument(dc);
    ASSERT_GT(job, 0);
    ASSERT_EQ(VlmMessageBoxCount(), 1u);
    VLM_MESSAGEBOX_RECORD box{};
    ASSERT_TRUE(VlmGetMessageBox(0, &box));
    EXPECT_EQ(box.type, UINT(MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2));
    EXPECT_EQ(std::u16string(box.caption), u"QX380-2 Series");
    EXPECT_EQ(vlmtest::U8(box.text),
              "This job prints with these changes:\n"  // "\n" of the description text: a line break
              "The spreadsheet's print jobs are not combined.\n"  // the user's spreadsheet control, on by default
              "White slide backgrounds are removed.\n"
              "\nPrint the job?\n");
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    EXPECT_EQ(EndDoc(dc) > 0, row.prints);
    VlmJobInfo info{};
    ASSERT_TRUE(VlmGetJobInfo(DWORD(job), &info));
    EXPECT_EQ(info.bytes > 0, row.prints);
    EXPECT_TRUE(DeleteDC(dc));
  }
  VlmSetProcessImageName(nullptr);
}

// The DC's own state: device facts of the enabled device, and world
// transforms that SaveDC and RestoreDC keep as Windows does.
TEST_F(PrinterDc, DeviceFactsAndSavedStates) {
  HDC dc = Create();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  EXPECT_GT(GetDeviceCaps(dc, HORZRES), 4000);
  const XFORM shifted = {1, 0, 0, 1, 100, 200};
  EXPECT_FALSE(SetWorldTransform(dc, &shifted));  // not in the compatible mode
  EXPECT_EQ(SetGraphicsMode(dc, GM_ADVANCED), GM_COMPATIBLE);
  EXPECT_EQ(SaveDC(dc), 1);
  ASSERT_TRUE(SetWorldTransform(dc, &shifted));
  EXPECT_EQ(SaveDC(dc), 2);
  const XFORM singular = {1, 2, 2, 4, 0, 0};
  EXPECT_FALSE(SetWorldTransform(dc, &singular));
  XFORM now{};
  ASSERT_TRUE(RestoreDC(dc, -2));  // back to the first state
  ASSERT_TRUE(GetWorldTransform(dc, &now));
  EXPECT_EQ(now.eDx, 0);
  EXPECT_EQ(GetGraphicsMode(dc), GM_ADVANCED);
  EXPECT_FALSE(RestoreDC(dc, 1));  // no saved state left
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
}

// GDI's figures on a printer DC reach the rendering core's path hooks with
// the selected pen and brush: a framed box, a filled box, a polyline; none
// outside a page.
TEST_F(PrinterDc, FiguresReachThePathHooks) {
  HDC dc = Create();
  ASSERT_NE(dc, nullptr);
  const int job = StartDocument(dc);
  ASSERT_GT(job, 0);
  EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10));  // no page yet
  ASSERT_GT(StartPage(dc), 0);
  HPEN wide = CreatePen(PS_SOLID, 40, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, wide);
  EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  EXPECT_TRUE(Rectangle(dc, 100, 100, 4700, 6400));
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(Rectangle(dc, 2820, 1900, 3100, 3300));
  SelectObject(dc, oldPen);
  const POINT zigzag[3] = {{300, 300}, {600, 500}, {900, 300}};
  EXPECT_TRUE(Polyline(dc, zigzag, 3));
  EXPECT_TRUE(MoveToEx(dc, 100, 6000, nullptr));
  EXPECT_TRUE(LineTo(dc, 4000, 6000));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  DeleteObject(wide);
  const std::string bytes = Spooled(job);
  pxl::Job read = vlmtest::ReadJob(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  size_t paints = 0;
  for (const pxl::Op& op : read.ops)
    if (pxl::OperatorName(op.opcode) && std::string(pxl::OperatorName(op.opcode)) == "PaintPath") ++paints;
  EXPECT_EQ(paints, 4u);
}

// A job keeps the output method of its settings, not the one the user's
// store holds from the last sheet: also when the application resets the DC
// before the first page, while the header is still to be written. The
// user's stored value stays as the sheet wrote it.
TEST_F(PrinterDc, JobKeepsTheOutputMethodOfItsSettings) {
  const std::u16string path = std::u16string(kUserKey) + u"\\OutputMethod";
  for (const BYTE method : {BYTE(0), BYTE(1)}) {
    const BYTE stored = method == 0 ? 1 : 0;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"OutputMethodValue", 0, REG_BINARY, &stored, 1), ERROR_SUCCESS);
    for (const bool reset : {false, true}) {
      HDC dc = Create({{"nOutputMethod", std::to_string(method)}});
      ASSERT_NE(dc, nullptr);
      const int job = StartDocument(dc);
      ASSERT_GT(job, 0);
      if (reset) {
        ASSERT_EQ(ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(record_.data())), dc);
      }
      ASSERT_GT(StartPage(dc), 0);
      ASSERT_GT(EndPage(dc), 0);
      ASSERT_GT(EndDoc(dc), 0);
      EXPECT_TRUE(DeleteDC(dc));
      EXPECT_EQ(PjlValue(Spooled(job), "HOLD"), method == 1 ? "STORE" : "OFF") << int(method) << " reset " << reset;
    }
    DWORD type = 0, size = 4;
    BYTE value[4] = {};
    EXPECT_EQ(RegQueryValueExW(key, u"OutputMethodValue", nullptr, &type, value, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(value[0], stored);
    RegCloseKey(key);
  }
}

// The calls of a printer DC keep the order of a document.
TEST_F(PrinterDc, CallsOutOfOrderFail) {
  HDC dc = Create();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  ASSERT_GT(StartDocument(dc), 0);
  EXPECT_EQ(StartDocument(dc), SP_ERROR);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(record_.data())), nullptr);  // not inside a page
  ASSERT_GT(EndPage(dc), 0);
  EXPECT_EQ(ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(record_.data())), dc);
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(CreateDCW(u"WINSPOOL", u"No Such Printer", nullptr, nullptr), nullptr);
}

}  // namespace
