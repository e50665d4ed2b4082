// The job identifier, the blank-page list, the flags of the start-of-job
// notice and the copy-protect release, with the library's sources compiled in.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <string>

#include "duicore.h"
#include "model/device_description.h"
#include "records/core_copy.h"
#include "spool/driver_package.h"
#include "records/oemdev.h"
#include "testsupport/sysroot.h"

namespace {

std::string Ansi(const WCHAR* text) {
  std::string out;
  for (; *text; ++text) out += char(*text);
  return out;
}

SYSTEMTIME At(WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  t.wMilliseconds = ms;
  return t;
}

// Identifiers made at one clock reading, or with the clock set back, never
// repeat: the milliseconds count on. The adapter part is "ACDE48" and the
// first number of the Windows C runtime's generator seeded with the second
// (srand(1) gives 41), never an address of the machine; identifiers made
// within one second differ only in their time part.
TEST(JobIdentifier, FallbackAdapterPartAndUniqueTimePart) {
  vlmtest::TempSysRoot root;
  struct Seed {
    DWORD seed;
    const char* adapter;
  } seeds[] = {{1, "ACDE48000029"}, {0, "ACDE48000026"}, {1767225600, "ACDE48003449"}, {0xFFFFFFFF, "ACDE48000023"}};
  for (const Seed& s : seeds) {
    WCHAR id[27];
    ASSERT_TRUE(UdcMakeJobIdAt(At(3, 1, 0, 0, 0, 0), s.seed, id, 27));
    EXPECT_EQ(Ansi(id).substr(0, 12), s.adapter) << s.seed;
  }
  std::set<std::string> seen;
  const std::regex hex("[0-9A-F]{26}");
  const SYSTEMTIME readings[] = {At(12, 14, 15, 1, 40, 999), At(12, 14, 15, 1, 40, 999), At(12, 14, 15, 1, 40, 5),
                                 At(12, 14, 15, 1, 39, 0), At(12, 14, 15, 1, 41, 0)};
  for (const SYSTEMTIME& t : readings) {
    for (int i = 0; i < 300; ++i) {
      WCHAR id[27];
      ASSERT_TRUE(UdcMakeJobIdAt(t, 1, id, 27));
      const std::string text = Ansi(id);
      ASSERT_TRUE(std::regex_match(text, hex)) << text;
      EXPECT_TRUE(seen.insert(text).second) << text;
      EXPECT_EQ(text.substr(0, 12), "ACDE48000029");
    }
  }
  // The first reading gives its own time; the next ones count on from it.
  EXPECT_EQ(seen.count("ACDE480000290C0E0F012803E7"), 1u);
  EXPECT_EQ(seen.count("ACDE480000290C0E0F012803E8"), 1u);
  // The next second starts from its own clock again.
  EXPECT_EQ(seen.count("ACDE480000290C0E0F01290000"), 1u);

  // Made now: the generator's numbers end at 0x7FFF; nothing is kept for it,
  // and the application's own generator goes on as it would have.
  std::srand(7);
  const int expected = (std::rand(), std::rand());
  std::srand(7);
  std::rand();
  WCHAR now[27];
  ASSERT_TRUE(UdcMakeJobId(now, 27));
  EXPECT_EQ(std::rand(), expected);
  EXPECT_TRUE(std::regex_match(Ansi(now), std::regex("ACDE4800[0-7][0-9A-F]{3}[0-9A-F]{14}"))) << Ansi(now);
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Velmora\\JobIdentifier", 0, KEY_READ, &key), ERROR_SUCCESS);

  // A short buffer gets what fits and its terminator.
  WCHAR shortId[5];
  ASSERT_TRUE(UdcMakeJobIdAt(At(1, 1, 0, 0, 0, 0), 1, shortId, 5));
  EXPECT_EQ(Ansi(shortId), "ACDE");
  EXPECT_FALSE(UdcMakeJobIdAt(At(1, 1, 0, 0, 0, 0), 1, nullptr, 27));
}

// A page is blank when 100 x (1 - coverage) reaches the threshold.
TEST(BlankPages, ThresholdAndList) {
  const BlankPageInput pages[] = {{1, 0.5f}, {2, 0.04f}, {3, 0.0f}, {4, 0.02f}};
  struct Case {
    BYTE threshold;
    std::u16string list;
  } cases[] = {{95, u"2,3,4"}, {97, u"3,4"}, {100, u"3"}, {40, u"1,2,3,4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.threshold));
    EXPECT_EQ(UdcBlankPageList(pages, 4, c.threshold), c.list);
  }
  EXPECT_EQ(UdcBlankPageList(pages, 0, 95), u"");
}

// Which items of the start-of-job notice apply: the watermark, separator and
// copy-protect items only on a printer connection before Vista.
TEST(JobNotice, FlagsFollowSystemConnectionAndSwitches) {
  struct Case {
    const char* name;
    BYTE connection;
    DWORD major;
    BYTE wmk;
    LONG ppt;
    DWORD excel;
    std::set<int> flagged;
  } cases[] = {
      {"XP connection with a watermark", 1, 5, 1, 0, 0, {0}},
      {"Vista connection with a watermark", 1, 6, 1, 0, 0, {}},
      {"local XP printer with a watermark", 0, 5, 1, 0, 0, {}},
      {"slide backgrounds removed, spreadsheet control", 0, 10, 0, 1, 3, {4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OEMDEV o{};
    o.bPrinterConnection = c.connection;
    o.dwOSPlatformId = 2;
    o.dwOSMajorVersion = c.major;
    o.bWmk = c.wmk;
    o.bPPTRmvWhiteBkg = c.ppt;
    o.nFormListPos = -1;
    std::vector<BYTE> record(sizeof(JobNoticeRecord), 0xEE);
    UdcBuildJobNoticeFlags(JobNoticeInputs{&o, nullptr, false, c.excel},
                           reinterpret_cast<JobNoticeRecord*>(record.data()));
    static constexpr DWORD kNumbers[] = {201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 8, 602, 603};
    for (int i = 0; i < 13; ++i) {
      DWORD number, flag;
      std::memcpy(&number, record.data() + i * 708, 4);
      std::memcpy(&flag, record.data() + i * 708 + 704, 4);
      EXPECT_EQ(number, kNumbers[i]);
      EXPECT_EQ(flag, c.flagged.count(i) ? 1u : 0u) << "entry " << i;
      EXPECT_EQ(record[i * 708 + 4], 0);  // no text
    }
  }
}

// The box's body: each piece cut at 351 characters before "\n" becomes a
// blank and a line feed; a body without a flagged item is empty.
TEST(JobNotice, BodyPiecesAreCutAndTheirLineBreaksTurned) {
  std::vector<BYTE> record(sizeof(JobNoticeRecord), 0);
  auto put = [&](DWORD entry, const std::u16string& text, DWORD flag) {
    BYTE* slot = record.data() + entry * 708;
    std::memcpy(slot + 4, text.data(), std::min<size_t>(text.size(), 349) * 2);
    std::memcpy(slot + 704, &flag, 4);
  };
  put(10, u"Caption", 0);
  put(11, u"Open\\n", 0);
  put(12, u"Close", 0);
  std::u16string caption, body;
  UdcComposeJobNotice(reinterpret_cast<const JobNoticeRecord*>(record.data()), &caption, &body);
  EXPECT_EQ(caption, u"Caption");
  EXPECT_EQ(body, u"");
  put(0, std::u16string(349, u'x'), 1);  // with its line feed, 350: stays whole
  put(5, u"Slides\\nremoved", 1);
  UdcComposeJobNotice(reinterpret_cast<const JobNoticeRecord*>(record.data()), &caption, &body);
  EXPECT_EQ(body, u"Open \n" + std::u16string(349, u'x') + u"\nSlides \nremoved\n\nClose\n");
}

// Copy protect of the second kind is released for a job played back for
// another computer, or on a printer connection, on NT before Vista only.
TEST(CopyProtectRelease, SystemModelConnectionAndTheJobsMachine) {
  vlmtest::TempSysRoot root;
  VlmPrinterSetup setup = {u"Office", u"QX380-2 Series", u"IP_1", PRINTER_ATTRIBUTE_LOCAL};
  ASSERT_TRUE(AddPrinterWithDriverPackage(setup, u"/drivers"));
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, nullptr));
  auto start = [printer](LPCWSTR machine) {
    VlmSetThreadClientMachine(machine);
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, nullptr};
    const DWORD id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    EndDocPrinter(printer);
    VlmSetThreadClientMachine(nullptr);
    return id;
  };
  const DWORD local = start(nullptr);
  const DWORD remote = start(u"\\\\SALES7");
  const DWORD sameName = start(u"\\\\vlmhost");  // this computer, another letter case
  ASSERT_TRUE(local && remote && sameName);
  EXPECT_FALSE(UdcJobFromOtherComputer(printer, local));
  EXPECT_TRUE(UdcJobFromOtherComputer(printer, remote));
  EXPECT_FALSE(UdcJobFromOtherComputer(printer, sameName));
  EXPECT_FALSE(UdcJobFromOtherComputer(printer, 0));

  DeviceDescription desc{};
  struct Row {
    const char* name;
    LONG copyProtect, emfSpool;
    DWORD major, platform;
    DWORD job;
    bool release;
  } rows[] = {
      {"XP, a job from another computer", 2, 1, 5, VER_PLATFORM_WIN32_NT, remote, true},
      {"NT 4, a job from another computer", 2, 1, 4, VER_PLATFORM_WIN32_NT, remote, true},
      {"Vista, a job from another computer", 2, 1, 6, VER_PLATFORM_WIN32_NT, remote, false},
      {"Windows 10, a job from another computer", 2, 1, 10, VER_PLATFORM_WIN32_NT, remote, false},
      {"the 9x family", 2, 1, 4, VER_PLATFORM_WIN32_WINDOWS, remote, false},
      {"XP, this computer's job", 2, 1, 5, VER_PLATFORM_WIN32_NT, local, false},
      {"XP, no job yet", 2, 1, 5, VER_PLATFORM_WIN32_NT, 0, false},
      {"copy protect drawn by the driver", 256, 1, 5, VER_PLATFORM_WIN32_NT, remote, false},
      {"a model without EMF spooling", 2, 0, 5, VER_PLATFORM_WIN32_NT, remote, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    desc.CopyProtect = r.copyProtect;
    desc.EMFSpool = r.emfSpool;
    VlmSetSystemVersion(r.major, 0, r.platform);
    EXPECT_EQ(UdcCopyProtectReleaseApplies(&desc, printer, r.job), r.release);
  }
  EXPECT_FALSE(UdcCopyProtectReleaseApplies(nullptr, printer, remote));

  // The record sent to the core: the job's own settings, copy protect off;
  // only a job that asks for this kind with EMF spooling on is touched.
  desc.CopyProtect = 2;
  desc.EMFSpool = 1;
  VlmSetSystemVersion(5, 1, VER_PLATFORM_WIN32_NT);
  struct Job {
    const char* name;
    BYTE copyProtect, op;
    SHORT emfSpool;
    DWORD jobAt;  // where the core's record names the job
    bool released;
  } jobs[] = {
      {"copy protect of the second kind", 1, 2, 1, CoreCopyOffsets::kJobId, true},
      {"the DC's last job", 1, 2, 1, CoreCopyOffsets::kLastJobId, true},
      {"EMF spooling off", 1, 2, 0, CoreCopyOffsets::kJobId, false},
      {"another kind of copy protect", 1, 1, 1, CoreCopyOffsets::kJobId, false},
      {"no copy protect", 0, 2, 1, CoreCopyOffsets::kJobId, false},
  };
  for (const Job& j : jobs) {
    SCOPED_TRACE(j.name);
    std::vector<BYTE> core(kCoreCopySize, 0);
    OEMDEV job{};
    job.bCopyProtect = j.copyProtect;
    job.nCSE_CopyProtectOp = j.op;
    job.nCopies = 5;
    std::memcpy(core.data() + CoreCopyOffsets::kJobOemDev, &job, sizeof job);
    DevOption option{};
    option.EMFSpool = j.emfSpool;
    std::memcpy(core.data() + CoreCopyOffsets::kJobDevOption, &option, sizeof option);
    std::memcpy(core.data() + j.jobAt, &remote, 4);
    OEMDEV sent{};
    ASSERT_EQ(UdcCopyProtectRelease(&desc, printer, core.data(), &sent), j.released);
    if (!j.released) continue;
    job.bCopyProtect = 0;
    EXPECT_EQ(std::memcmp(&sent, &job, sizeof job), 0);
  }

  // A printer connection releases it for this computer's jobs too, before Vista.
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Print\\Printers\\Office"),
            ERROR_SUCCESS);
  desc.CopyProtect = 2;
  desc.EMFSpool = 1;
  VlmSetSystemVersion(5, 1, VER_PLATFORM_WIN32_NT);
  EXPECT_TRUE(UdcCopyProtectReleaseApplies(&desc, printer, 0));
  VlmSetSystemVersion(6, 1, VER_PLATFORM_WIN32_NT);
  EXPECT_FALSE(UdcCopyProtectReleaseApplies(&desc, printer, 0));
  VlmResetSystemVersion();
  ClosePrinter(printer);
}

}  // namespace
