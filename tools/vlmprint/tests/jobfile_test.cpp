// vlmprint's job file and settings: what is accepted, what is refused and why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "jobfile.h"
#include "refused_jobs.h"
#include "records/fulldmode.h"
#include "records/oemdev.h"
#include "testsupport/sysroot.h"

namespace {

using vlmprint::JobFile;
using vlmprint::ParseJobFile;
using vlmprint::Setting;

// Settings are split by where they stand: those ahead of the first page line land in jobSettings,
// later ones in the step whose page line follows them, here the second step.
TEST(JobFile, Accepted) {
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile("# a comment\n\n  document  Report \xC3\xA9t\xC3\xA9 \r\nuser bob\nset copies 2\n"
                           "page\nset orientation landscape\nset paper A4\npage 3\npage\nabort\n",
                           &job, &error))
      << error;
  // The name keeps its inner blank but loses the blanks around it and the CR; the UTF-8 bytes C3
  // A9 become the single UTF-16 unit U+00E9.
  EXPECT_EQ(job.document, u"Report \u00e9t\u00e9");
  EXPECT_EQ(job.user, u"bob");
  ASSERT_EQ(job.jobSettings.size(), 1u);
  EXPECT_EQ(job.jobSettings[0].key, "copies");
  ASSERT_EQ(job.steps.size(), 3u);
  EXPECT_EQ(job.steps[0].pages, 1u);
  EXPECT_TRUE(job.steps[0].settings.empty());
  EXPECT_EQ(job.steps[1].pages, 3u);
  ASSERT_EQ(job.steps[1].settings.size(), 2u);
  EXPECT_EQ(job.steps[1].settings[1].value, "A4");
  // Comment and blank lines count too: "page 3" is the ninth line of the text.
  EXPECT_EQ(job.steps[1].line, 9);
  EXPECT_TRUE(job.abort);
}

// Escapes go before the pages of the next page line, or before the end.
TEST(JobFile, EscapesBeforeTheirPages) {
  JobFile job;
  std::string error;
  // Codes may be hexadecimal or decimal: 196614 comes back as 0x30006 below.
  ASSERT_TRUE(ParseJobFile("escape 0x20011 1\nescape 17\npage\npage\nescape 196614 0xFFFFFFFF 2\n", &job, &error))
      << error;
  ASSERT_EQ(job.steps.size(), 2u);
  ASSERT_EQ(job.steps[0].escapes.size(), 2u);
  EXPECT_EQ(job.steps[0].escapes[0].code, 0x20011);
  // A value becomes four bytes, lowest first, so 1 gives 1, 0, 0, 0; several values follow one
  // another in the order written.
  EXPECT_EQ(job.steps[0].escapes[0].input, (std::vector<BYTE>{1, 0, 0, 0}));
  EXPECT_TRUE(job.steps[0].escapes[1].input.empty());
  EXPECT_TRUE(job.steps[1].escapes.empty());
  // No page line follows the last escape, so it goes to finalEscapes. A set line in that position
  // is refused instead, as the last row of JobFile.Refused shows.
  ASSERT_EQ(job.finalEscapes.size(), 1u);
  EXPECT_EQ(job.finalEscapes[0].code, 0x30006);
  EXPECT_EQ(job.finalEscapes[0].input, (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}));
  EXPECT_EQ(job.finalEscapes[0].line, 5);
}

TEST(JobFile, Refused) {
  // Limits are probed just outside: 0 and 100001 for page, 0x80000000 for an escape code,
  // 0x100000000 for an escape value. The message for settings left over after the last page is the
  // one here that names no line.
  const vlmprinttest::RefusedJob cases[] = {
      {"print\n", "line 1: unknown command \"print\""},
      {"page\npage 0\n", "line 2: page takes a count from 1 to 100000"},
      {"page 100001\n", "line 1: page takes a count from 1 to 100000"},
      {"page two\n", "line 1: page takes a count from 1 to 100000"},
      {"set copies\n", "line 1: set needs a key and a value"},
      {"document\n", "line 1: document needs a name"},
      {"user \xFF\xFE\n", "line 1: the user name is not UTF-8 text"},
      {"abort now\n", "line 1: abort takes no argument"},
      {"escape\n", "line 1: escape needs a code from 0 to 0x7FFFFFFF"},
      {"escape -8\n", "line 1: escape needs a code from 0 to 0x7FFFFFFF"},
      {"escape 0x80000000\n", "line 1: escape needs a code from 0 to 0x7FFFFFFF"},
      {"escape 8 0x100000000\n", "line 1: escape values are numbers from 0 to 0xFFFFFFFF"},
      {"escape 8 two\n", "line 1: escape values are numbers from 0 to 0xFFFFFFFF"},
      {"page\nset copies 2\n", "settings after the last page change nothing"},
  };
  vlmprinttest::ExpectRefused(cases);
  JobFile job;
  std::string error;
  EXPECT_FALSE(ParseJobFile(std::string(5000, 'x'), &job, &error));
  EXPECT_EQ(error, "line 1: line longer than 4096 bytes");
  // The explicit length of 5 keeps the NUL inside the string. Passed as a plain C string, like the
  // table's texts, it would end after "page" and be a valid job.
  EXPECT_FALSE(ParseJobFile(std::string("page\0", 5), &job, &error));
}

TEST(Settings, PublicAndPrivateFields) {
  struct Case {
    const char* key;
    const char* value;
    bool ok;
    const char* check;  // what to compare after a success
  };
  const std::string tooLong(200, 'x');
  const Case cases[] = {
      {"paper", "A4", true, "paper=9"},
      {"paper", "13", true, "paper=13"},
      {"paper", "A9", false, ""},
      {"orientation", "landscape", true, "orientation=2"},
      {"orientation", "3", false, ""},
      {"copies", "9999", true, "copies=9999"},
      {"copies", "0", false, ""},
      {"copies", "10000", false, ""},
      {"duplex", "short", true, "duplex=3"},
      {"collate", "on", true, "collate=1"},
      {"source", "258", true, "source=258"},
      {"media", "260", true, "media=260"},
      {"nScale", "150", true, "nScale=150"},
      {"nScale", "40000", false, ""},
      {"bStopBlankPaper", "256", false, ""},
      {"bStopBlankPaper", "-1", false, ""},
      {"szJobName", "Quarterly", true, "szJobName=Quarterly"},
      {"szVLUserName", tooLong.c_str(), false, ""},
      {"PTInfoEach[3].nPaperType2", "260", true, "PTInfoEach[3].nPaperType2=260"},
      {"PTInfoEach[10].nPaperType2", "260", false, ""},
      {"noSuchField", "1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    // A fresh zeroed record for each case keeps an earlier value from satisfying a later check.
    std::vector<BYTE> record(sizeof(FullDMode), 0);
    std::string error;
    bool ok = vlmprint::ApplySetting(record.data(), static_cast<DWORD>(record.size()), Setting{c.key, c.value}, &error);
    EXPECT_EQ(ok, c.ok) << error;
    // A refusal must give a reason; the row's check text is empty then and is not compared.
    if (!ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    const auto* full = reinterpret_cast<const FullDMode*>(record.data());
    const DEVMODEW& dm = full->dm;
    std::string got;
    std::string key = c.key;
    // The question mark spoils the match when the size was written without its DM_PAPERSIZE bit,
    // so the number alone is not enough to pass.
    if (key == "paper") got = "paper=" + std::to_string(dm.dmPaperSize) + (dm.dmFields & DM_PAPERSIZE ? "" : "?");
    else if (key == "orientation") got = "orientation=" + std::to_string(dm.dmOrientation);
    else if (key == "copies") got = "copies=" + std::to_string(dm.dmCopies);
    else if (key == "duplex") got = "duplex=" + std::to_string(dm.dmDuplex);
    else if (key == "collate") got = "collate=" + std::to_string(dm.dmCollate);
    else if (key == "source") got = "source=" + std::to_string(dm.dmDefaultSource);
    else if (key == "media") got = "media=" + std::to_string(dm.dmMediaType);
    else {
      // Keys that are not among the public names above are looked up in the private part, array
      // elements such as PTInfoEach[3].nPaperType2 included.
      OemDevField field;
      ASSERT_TRUE(OemDevFindField(c.key, &field));
      if (field.kind == OemDevKind::WideText) {
        const BYTE* b = OemDevFieldBytes(full->oemdev, field);
        std::string text;
        // Takes the low byte of each two-byte character, enough for the ASCII name in the table.
        // It stops at a zero pair or at the field's end, so a missing terminator cannot carry the
        // loop past the field.
        for (DWORD i = 0; i + 1 < field.size && (b[i] || b[i + 1]); i += 2) text += static_cast<char>(b[i]);
        got = key + "=" + text;
      } else {
        got = key + "=" + std::to_string(OemDevReadInt(full->oemdev, field));
      }
    }
    EXPECT_EQ(got, c.check);
  }
}

// The program: usage and bad input give a message and a non-zero exit.
TEST(Program, UsageAndBadInput) {
  vlmtest::TempDir dir;
  std::ofstream(dir.file("bad.job")) << "page\nfrobnicate\n";
  std::ofstream(dir.file("ok.job")) << "page\n";
  const std::string exe = std::string(VLM_TEST_BINARY_DIR) + "/bin/vlmprint";
  const std::string out = dir.file("out.prn");
  struct Case {
    std::string args;
    int exitCode;
  };
  // Apart from --help, each row must exit with 2, whether the fault lies in the arguments, a
  // setting, the job file or the driver folder.
  const Case cases[] = {
      {"--help", 0},
      {"", 2},
      {"-o " + out, 2},
      {dir.file("ok.job"), 2},
      {"-o " + out + " " + dir.file("missing.job"), 2},
      {"-o " + out + " " + dir.file("bad.job"), 2},
      {"-o " + out + " -s copies=0 " + dir.file("ok.job"), 2},
      {"-o " + out + " -s nosuch " + dir.file("ok.job"), 2},
      {"-o " + out + " --frobnicate " + dir.file("ok.job"), 2},
      {"-o " + out + " -d " + dir.file("no-such-folder") + " " + dir.file("ok.job"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // system returns a wait status, not the exit code. A run that did not end by exiting stops the
    // test first, because WEXITSTATUS means nothing for it.
    int status = std::system((exe + " " + c.args + " >/dev/null 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
  }
}

}  // namespace
