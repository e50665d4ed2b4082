// The job header and trailer of the sample model, read back through the PJL reader.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "model/option_lists.h"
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

std::vector<std::string> HeaderLines(Job& job) {
  std::string bytes = job.Header();
  pjlread::Block block = pjlread::Read(bytes);
  EXPECT_TRUE(block.ok) << block.error;
  EXPECT_TRUE(block.enteredLanguage);
  EXPECT_EQ(block.language, "PCLXL");
  EXPECT_EQ(block.end, bytes.size());  // nothing after ENTER LANGUAGE: the PDL data follows
  EXPECT_EQ(block.uelCount, 1u);
  return pjlread::Lines(block);
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

TEST(PjlHeader, DefaultJobOfTheSampleModel) {
  Model().SetOption("OpHDD", "EnaOpHDD");
  Model().SetOption("DevUserAuthentication", "DevUserAuthentic_Dis");
  Job job(Model());
  std::vector<std::string> lines = HeaderLines(job);
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0], "@PJL JOB");
  EXPECT_EQ(lines[1], "@PJL COMMENT \"QX380-2 Series PCL XL driver\"");
  EXPECT_EQ(lines[2], "@PJL SET USERNAME=\"alice\"");
  EXPECT_EQ(lines[3], "@PJL SET VLCOE=ON");
  EXPECT_EQ(lines[4], "@PJL SET DRIVERJOBID=\"JOB00000000000000000000042\"");
  EXPECT_EQ(lines[5], "@PJL SET STRINGCODESET=UTF8");
  EXPECT_EQ(lines[6], "@PJL SET JOBDATE=20240307");
  EXPECT_EQ(lines[7], "@PJL SET JOBNAME=\"Report.pdf\"");
  EXPECT_EQ(lines[8], "@PJL SET HOLD=OFF");
  EXPECT_EQ(lines[9], "@PJL SET OUTPUTMETHOD=NORMAL");
  EXPECT_TRUE(Has(lines, "@PJL SET QTY=1"));  // collate off by default
  EXPECT_TRUE(Has(lines, "@PJL SET PAPER=A4"));
  EXPECT_TRUE(Has(lines, "@PJL SET ORIENTATION=PORTRAIT"));
  EXPECT_TRUE(Has(lines, "@PJL SET STAPLE=OFF"));
  EXPECT_EQ(lines.back(), "@PJL ENTER LANGUAGE=PCLXL");
  EXPECT_EQ(job.job.collatedCopies, 0);

  std::string trailer = job.Trailer();
  EXPECT_EQ(trailer, "\x1B%-12345X@PJL EOJ\r\n\x1B%-12345X");
  pjlread::Block t = pjlread::Read(trailer);
  ASSERT_TRUE(t.ok) << t.error;
  ASSERT_EQ(t.commands.size(), 1u);
  EXPECT_EQ(t.commands[0].verb, "EOJ");
  EXPECT_EQ(t.uelCount, 2u);
}

// One representative setting per row: the lines that must be in the header and
// the lines that must not.
TEST(PjlHeader, RepresentativeSettings) {
  struct Case {
    const char* name;
    void (*set)(Job&);
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"job retention: store",
       [](Job& j) { j.oemdev.nOutputMethod = 1; },
       {"@PJL SET HOLD=STORE"},
       {"@PJL SET OUTPUTMETHOD=NORMAL"}},
      {"secured job 2 has no output-method line",
       [](Job& j) { j.oemdev.nOutputMethod = 17; },
       {"@PJL SET HOLD=ON", "@PJL SET HOLDTYPE=PRIVATE2"},
       {"@PJL SET OUTPUTMETHOD=SECURE", "@PJL SET OUTPUTMETHOD=NORMAL"}},
      {"collate with device storage",
       [](Job& j) { j.oemdev.bCollate = 1; j.oemdev.nCopies = 4; },
       {"@PJL SET COPIES=1", "@PJL SET QTY=4"},
       {"@PJL SET QTY=1"}},
      {"output tray",
       [](Job& j) { j.oemdev.nOutBin = 271; },
       {"@PJL SET OUTBIN=FINISHER"},
       {}},
      {"input tray and media",
       [](Job& j) { j.oemdev.nDefaultSource = 258; j.oemdev.nMediaType = 258; },
       {"@PJL SET MEDIASOURCE=TRAY2", "@PJL SET TRAYCHAIN=OFF"},
       {"@PJL SET TRAYCHAIN=ON"}},
      {"staple by the staple list, finish by the mode",
       [](Job& j) { j.oemdev.bStaple = 1; j.oemdev.nStapleMode = 3; },
       {"@PJL SET STAPLE=TOPLEFT", "@PJL SET FINISH=FINISHLEFT1POINT"},
       {"@PJL SET STAPLE=OFF"}},
      {"a booklet the driver makes leaves its N-up choice out of the header",
       [](Job& j) { j.oemdev.nDuplex = 3; j.oemdev.bNup = 1; j.oemdev.nNup = 1; },
       {"@PJL SET DUPLEX=ON"},
       {"@PJL SET NUP=2"}},
      {"2 pages per sheet",
       [](Job& j) { j.oemdev.bNup = 1; j.oemdev.nNup = 1; },
       {"@PJL SET NUP=2"},
       {}},
      {"duplex and landscape",
       [](Job& j) { j.oemdev.nDuplex = 2; j.oemdev.nOrientation = 2; },
       {"@PJL SET DUPLEX=ON", "@PJL SET ORIENTATION=LANDSCAPE"},
       {"@PJL SET DUPLEX=OFF"}},
      {"density 2 is level 6, like 0",
       [](Job& j) { j.oemdev.nMonoDensity = 2; },
       {"@PJL SET LOWDENSITY=6", "@PJL SET DENSITY=+2"},
       {}},
      {"e-mail notification",
       [](Job& j) {
         j.oemdev.byEmailNotify = 1;
         std::memcpy(j.oemdev.szEmailAddress, u"a@b.example", 24);
       },
       {"@PJL SET NOTIFY=ON", "@PJL SET NOTIFYADDRESS=\"a@b.example\""},
       {"@PJL SET NOTIFY=OFF"}},
      {"custom job name",
       [](Job& j) {
         j.oemdev.nJobNameMode = 1;
         std::memcpy(j.oemdev.szJobName, u"Quarterly", 20);
       },
       {"@PJL SET JOBNAME=\"Quarterly\""},
       {"@PJL SET JOBNAME=\"Report.pdf\""}},
  };
  for (const auto& c : cases) {
    Model().SetOption("OpHDD", "EnaOpHDD");
    Model().SetOption("DevUserAuthentication", "DevUserAuthentic_Dis");
    Job job(Model());
    c.set(job);
    std::vector<std::string> lines = HeaderLines(job);
    for (const std::string& l : c.present) EXPECT_TRUE(Has(lines, l)) << c.name << ": missing " << l;
    for (const std::string& l : c.absent) EXPECT_FALSE(Has(lines, l)) << c.name << ": unexpected " << l;
  }
}

// Each row of the sample's output-order list reaches an order of its own, on
// the side its keyword names.
TEST(PjlHeader, EveryOutputOrderChoiceReachesItsOwnOrder) {
  const OptionRecord* list = Model().desc->OutputOrderList;
  ASSERT_GE(CountOptionRows(list), 2);
  std::set<std::string> orders;
  for (const OptionRecord* row = list; row->keyword[0]; row = NextOptionRow(row)) {
    SCOPED_TRACE(row->keyword);
    Job job(Model());
    job.oemdev.nOutputMode = BYTE(row->id);
    std::string order;
    for (const std::string& l : HeaderLines(job))
      if (l.rfind("@PJL SET OUTPUTORDER=", 0) == 0) {
        EXPECT_TRUE(order.empty()) << "a second order line " << l;
        order = l.substr(21);
      }
    const bool up = std::strstr(row->keyword, "FaceUp") != nullptr;
    ASSERT_TRUE(up || std::strstr(row->keyword, "FaceDown")) << "a keyword that names no side";
    EXPECT_EQ(order.rfind(up ? "FACEUP" : "FACEDOWN", 0), 0u) << order;
    EXPECT_TRUE(orders.insert(order).second) << order << " twice";
  }
}

TEST(PjlHeader, CollateWithoutDeviceStorageIsOff) {
  Model().SetOption("OpHDD", "DisOpHDD");
  Job job(Model());
  job.oemdev.bCollate = 1;
  job.oemdev.nCopies = 4;
  std::vector<std::string> lines = HeaderLines(job);
  EXPECT_TRUE(Has(lines, "@PJL SET QTY=1"));
  EXPECT_EQ(job.job.collatedCopies, 0);
  Model().SetOption("OpHDD", "EnaOpHDD");
  Job with(Model());
  with.oemdev.bCollate = 1;
  with.oemdev.nCopies = 4;
  HeaderLines(with);
  EXPECT_EQ(with.job.collatedCopies, 4);
}

// A job kept on the printer needs its storage; without it the job is printed.
TEST(PjlHeader, KeptJobWithoutDeviceStorageIsPrinted) {
  struct Case {
    const char* hdd;
    int method;
    const char* hold;
  } cases[] = {
      {"EnaOpHDD", 1, "@PJL SET HOLD=STORE"},
      {"DisOpHDD", 1, "@PJL SET HOLD=OFF"},
      {"DisOpHDD", 0, "@PJL SET HOLD=OFF"},
      {"DisOpHDD", 2, "@PJL SET HOLD=ON"},
  };
  for (const auto& c : cases) {
    Model().SetOption("OpHDD", c.hdd);
    Job job(Model());
    job.oemdev.nOutputMethod = static_cast<BYTE>(c.method);
    std::vector<std::string> lines = HeaderLines(job);
    const std::string hold = c.hold;
    EXPECT_TRUE(Has(lines, hold)) << c.hdd << " " << c.method;
    EXPECT_EQ(Has(lines, "@PJL SET HOLD=STORE"), hold == "@PJL SET HOLD=STORE") << c.hdd << " " << c.method;
  }
  Model().SetOption("OpHDD", "EnaOpHDD");
}

TEST(PjlHeader, SecurePrintWithPasswordIsEnciphered) {
  Model().SetOption("OpHDD", "EnaOpHDD");
  Job job(Model());
  job.oemdev.nOutputMethod = 3;
  job.oemdev.wJobPassLen = pjltest::StorePassword(Model().keys, "4711", job.oemdev.szJobPass, 73);
  ASSERT_GT(job.oemdev.wJobPassLen, 0);
  std::vector<std::string> lines = HeaderLines(job);
  // "SecurePrint", "SecurePrintId" (no value: left out) and "SecPassword", in order.
  size_t at = 0;
  while (at < lines.size() && lines[at] != "@PJL SET OUTPUTMETHOD=SECURE") ++at;
  ASSERT_LT(at + 1, lines.size());
  const std::string& key = lines[at + 1];
  ASSERT_EQ(key.rfind("@PJL SET HOLDKEY=\"", 0), 0u) << key;
  std::string hex = key.substr(18, key.size() - 19);
  EXPECT_EQ(hex.size(), 32u);  // 4 bytes -> one AES block -> 32 hexadecimal digits
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(job.out.find("4711"), std::string::npos);  // never in clear
  EXPECT_TRUE(Has(lines, "@PJL SET HOLD=ON"));
}

TEST(PjlHeader, UserAuthenticationOfARegisteredUser) {
  Model().SetOption("OpHDD", "EnaOpHDD");
  Model().SetOption("DevUserAuthentication", "DevUserAuthentic_Engin");
  Job job(Model());
  job.oemdev.nUserType = 1;
  std::memcpy(job.oemdev.szAuthUserName, u"bob", 8);
  job.oemdev.wAuthUserPassLen = pjltest::StorePassword(Model().keys, "secret", job.oemdev.szAuthUserPass, 81);
  std::vector<std::string> lines = HeaderLines(job);
  EXPECT_TRUE(Has(lines, "@PJL SET USERAUTH=ON"));
  EXPECT_TRUE(Has(lines, "@PJL SET AUTHUSER=\"bob\""));
  bool password = false;
  for (const std::string& l : lines) password |= l.rfind("@PJL SET AUTHPASSWORD=\"", 0) == 0 && l.size() == 23 + 32 + 1;
  EXPECT_TRUE(password);
  EXPECT_EQ(job.out.find("secret"), std::string::npos);

  // A public user: the fixed name and an empty password.
  Job pub(Model());
  pub.oemdev.nUserType = 0;
  lines = HeaderLines(pub);
  EXPECT_TRUE(Has(lines, "@PJL SET AUTHUSER=\"Public\""));
  EXPECT_TRUE(Has(lines, "@PJL SET AUTHPASSWORD=\"\""));
  Model().SetOption("DevUserAuthentication", "DevUserAuthentic_Dis");
}

TEST(PjlHeader, InterimInputWritesAtMostTenControls) {
  Model().SetOption("OpHDD", "EnaOpHDD");
  Model().SetOption("DevUserAuthentication", "DevUserAuthentic_InterSV");
  std::vector<BYTE> record(kInterimUIRecordSize, 0);
  SHORT count = 12;
  std::memcpy(&record[36], &count, 2);
  for (int i = 0; i < 10; ++i) {
    BYTE* control = &record[40 + i * 440];
    snprintf(reinterpret_cast<char*>(control), 32, "ID%d", i);
    control[32] = 3;  // toggle, stored value empty
  }
  Job job(Model());
  job.oemdev.nUserType = 1;
  job.job.interim = record.data();
  job.job.interimSize = DWORD(record.size());
  std::vector<std::string> lines = HeaderLines(job);
  int ids = 0;
  for (const std::string& l : lines) ids += l.rfind("@PJL SET AUTHINPUTID", 0) == 0;
  Model().SetOption("DevUserAuthentication", "DevUserAuthentic_Dis");
  // The sample model's switch for intermediate servers decides whether the sequence is written.
  if (Model().desc->InterimAuthenticSetting) {
    EXPECT_EQ(ids, 10);
    EXPECT_TRUE(Has(lines, "@PJL SET AUTHINPUTCOUNT=10"));
    EXPECT_TRUE(Has(lines, "@PJL SET AUTHINPUTID10=\"ID9\""));
    EXPECT_TRUE(Has(lines, "@PJL SET AUTHINPUTVALUE1=false"));
  } else {
    EXPECT_EQ(ids, 0);
  }
}

}  // namespace

namespace {

// On a model without four-position binding, automatic binding names the edge
// the paper's short-edge flag and the orientation give, on the paper that
// comes out; the print position follows that paper too. The sample model's
// A4 row has the short-edge flag and allows a print position, Letter neither.
TEST(PjlHeader, BindingSideAndPrintPositionFollowTheJobsPaper) {
  DeviceDescription& d = *Model().desc;
  const BYTE savedEdge = d.BindingEdge;
  d.BindingEdge = 0;
  struct Row {
    const char* name;
    LONG paper;
    BYTE orientation;
    const char* binding;
    bool position;
  } rows[] = {
      {"Letter portrait: left", 1, 1, "LEFTEDGE", false},
      {"Letter landscape: top", 1, 2, "TOPEDGE", false},
      {"A4 portrait: top (short edge)", 9, 1, "TOPEDGE", true},
      {"A4 landscape: left (short edge)", 9, 2, "LEFTEDGE", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Job job(Model());
    job.oemdev.nDuplex = 2;
    job.oemdev.nBinding = 14;
    job.oemdev.nOrientation = r.orientation;
    job.job.outPaperId = r.paper;
    std::vector<std::string> lines = HeaderLines(job);
    EXPECT_TRUE(Has(lines, std::string("@PJL SET BINDING=") + r.binding));
    bool position = false;
    for (const std::string& l : lines) position |= l.rfind("@PJL SET PRINTPOSITION=", 0) == 0;
    EXPECT_EQ(position, r.position);
  }
  d.BindingEdge = savedEdge;
}

}  // namespace
