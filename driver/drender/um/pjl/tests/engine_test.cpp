// The template file loader and the template engine.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "pjl_fixture.h"
#include "vpdc-pjl/vpdcpjl.h"

namespace {

using pjltest::Job;
using pjltest::LoadSource;
using pjltest::SampleModel;

SampleModel& Model() {
  static SampleModel model;
  return model;
}

// Expands one stored text in a job whose copies are 3.
std::string Expand(const char* text, int* result = nullptr) {
  Job job(Model());
  job.oemdev.nCopies = 3;
  int r = PJL_ExpandTemplate(&job.job, text);
  if (result) *result = r;
  return job.out;
}

TEST(PjlEngine, TemplateTextRules) {
  struct Case {
    const char* name;
    const char* stored;
    const char* expected;
    int result;
  } cases[] = {
      {"quoted command with CR LF escapes", R"("@PJL SET QTY=1\r\n")", "@PJL SET QTY=1\r\n", 1},
      {"escaped quote and backslash", R"("A\"B\\C")", "A\"B\\C", 1},
      {"hex escape, both cases", R"("\x4a\x4A\x1B")", "JJ\x1B", 1},
      {"backslash before a plain letter", R"("\q\z")", "qz", 1},
      {"placeholder replaced", R"("QTY=%s{(Copies),4,,}\r\n")", "QTY=3\r\n", 1},
      {"second placeholder empty, no /OMIT", R"("%s{(Copies),4,,}-%s{(NoSuchKey),8,,}.")", "3-.", 1},
      {"second placeholder empty, /OMIT", R"("%s{(Copies),4,,}-%s{(NoSuchKey),8,,}."/OMIT)", "", 1},
      {"/OMIT with every value set", R"("%s{(Copies),4,,}"/OMIT)", "3", 1},
      {"/OMIT is case-sensitive", R"("%s{(NoSuchKey),4,,}x"/omit)", "x", 1},
      {"slash inside the string is not the option part", R"("a/b%s{(NoSuchKey),4,,}/c"/OMIT)", "", 1},
      {"stray percent stops substitution", R"("5% %s{(Copies),4,,}")", "5% %s{(Copies),4,,}", 1},
      {"cut to the declared length, text behind follows", R"("[%s{(PublicUser),3,,}]")", "[Pub]", 1},
      {"declared length 0 gives an empty value", R"("[%s{(PublicUser),0,,}]")", "[]", 1},
      {"key of 31 characters accepted", R"("[%s{(ABCDEFGHIJKLMNOPQRSTUVWXYZ12345),4,,}]")", "[]", 1},
      {"key of 32 characters drops the template", R"("[%s{(ABCDEFGHIJKLMNOPQRSTUVWXYZ123456),4,,}]")", "", 0},
      {"length of 4 characters drops the template", R"("%s{(Copies),1000,,}")", "", 0},
      {"missing closing brace drops the template", R"("%s{(Copies),4,,")", "", 0},
      {"missing parenthesis drops the template", R"("%s{Copies,4,,}")", "", 0},
      {"interface prefix on a settings key drops it", R"("%s{API(Copies),4,,}")", "", 0},
      {"settings placeholder for an interface key drops it", R"("%s{(UserName),40,,}")", "", 0},
      {"interface prefix in any case", R"("%s{api(UserName),40,,}")", "alice", 1},
      {"writer failure drops the template", R"("@PJL SET X=%s{(SecurePrintId),8,,}\r\n")", "", 0},
      {"unquoted text is used whole", R"(PLAIN %s{(Copies),4,,})", "PLAIN 3", 1},
      {"empty stored text writes nothing", "", "", 1},
  };
  for (const Case& c : cases) {
    int result = -1;
    EXPECT_EQ(Expand(c.stored, &result), c.expected) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
  Job job(Model());
  EXPECT_EQ(PJL_ExpandTemplate(&job.job, nullptr), 0);
}

TEST(PjlTemplates, LookupRulesAndLoading) {
  PjlTemplateSet set;
  LoadSource(&set, R"(section pjl_startcommand
  group JobName
    JobNameAuto = "A\r\n"
  end
  group NonUI1
    StartJob = "S"
  end
  group Extra
    Anything = "X"
  end
  group Orientation
    Portrait = "P"
  end
end
section PJL_EndCommand
  group Trailer
    EndJob = "E1"
  end
  group trailer
    EndJob = "lower"
  end
  group Trailer
    Other = "O"
  end
  group Trailer
    EndJob = "E2"
  end
end
section BeginPage
end
section PJL_Encryption keyvalue
  EncKeyID = 0
  modelid = 9
end
)");
  ASSERT_NE(set.startCommand, nullptr);  // section names in any case
  EXPECT_STREQ(set.startCommand[0].name, "JobName");
  EXPECT_EQ(PJL_FindGroup(set.startCommand, "jobname"), nullptr);  // group names are case-sensitive
  ASSERT_NE(set.beginPage, nullptr);
  EXPECT_EQ(set.beginPage[0].name[0], 0);  // a section with no groups: only the ending group
  EXPECT_EQ(set.encKeyId, 1);  // 0 or less keeps the key identifier
  EXPECT_EQ(set.modelId, 9);
  const PjlCommandGroup* g = PJL_FindGroup(set.startCommand, "JobName");
  EXPECT_EQ(PJL_FindTemplate(g->templates, "JobNameAuto"), 0);
  EXPECT_EQ(PJL_FindTemplate(g->templates, "jobnameauto"), 1);  // the ending empty template
  EXPECT_EQ(PJL_FindTemplate(g->templates, "Missing"), 1);

  // Groups in stored order; unknown groups and missing templates write nothing.
  Job job(Model());
  job.job.templates = &set;
  job.oemdev.nOrientation = 1;
  EXPECT_EQ(job.Header(), "A\r\nSP");
  // Every "Trailer" group in order; other letter case and other templates write nothing.
  EXPECT_EQ(job.Trailer(), "E1E2");
  PJL_FreeTemplates(&set);
}

TEST(PjlTemplates, CutsLongTextsAndKeepsThemTerminated) {
  std::string longText = "\"" + std::string(1500, 'x') + "\"";
  std::string pageText = "\"" + std::string(600, 'y') + "\"";
  PjlTemplateSet set;
  LoadSource(&set, "section PJL_StartCommand\n  group G\n    T = " + longText +
                       "\n  end\nend\nsection BeginPage\n  group BP_InTray\n    T = " + pageText + "\n  end\nend\n");
  ASSERT_NE(set.startCommand, nullptr);
  EXPECT_EQ(std::strlen(set.startCommand[0].templates[0].text), 1023u);
  EXPECT_EQ(std::strlen(set.beginPage[0].templates[0].text), 511u);
  PJL_FreeTemplates(&set);
}

TEST(PjlTemplates, BrokenOrMissingFilesGiveNoLists) {
  PjlTemplateSet set;
  PJL_LoadTemplates(&set, u"/no/such/folder/VLMDRVXM.VPD");
  EXPECT_EQ(set.startCommand, nullptr);
  EXPECT_EQ(set.endCommand, nullptr);
  EXPECT_EQ(set.encKeyId, 1);

  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(vpdcpjl::Compile("section PJL_StartCommand\n  group Orientation\n    Portrait = \"P\"\n"
                               "    Landscape = \"L\"\n  end\nend\n",
                               good, error));
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  // Offsets of the first group and of its first template in the good file.
  auto firstTemplate = [](const std::vector<uint8_t>& b, uint32_t* group, uint32_t* tmpl) {
    uint32_t index;
    std::memcpy(&index, &b[8 + 44], 4);
    std::memcpy(group, &b[index], 4);
    std::memcpy(tmpl, &b[*group + 36], 4);
  };
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* header;  // what the surviving lists write for a portrait job
  } cases[] = {
      {"cut after the header", [](std::vector<uint8_t>& b) { b.resize(12); }, ""},
      {"huge group count", [&](std::vector<uint8_t>& b) { put32(b, 8 + 40, 0xFFFFFFFF); }, "P"},
      {"index past the end", [&](std::vector<uint8_t>& b) { put32(b, 8 + 44, 0x7FFFFFF0); }, ""},
      {"section chain loops", [&](std::vector<uint8_t>& b) { put32(b, 4, 0xFFFF); put32(b, 8 + 36, 8); }, "P"},
      {"text length 0",
       [&](std::vector<uint8_t>& b) {
         uint32_t group, tmpl;
         firstTemplate(b, &group, &tmpl);
         put32(b, tmpl + 32, 0);
       },
       ""},
      {"template chain loops",
       [&](std::vector<uint8_t>& b) {
         uint32_t group, tmpl;
         firstTemplate(b, &group, &tmpl);
         put32(b, tmpl + 40, tmpl);
         put32(b, group + 32, 1000000);
       },
       "P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes);
    PJL_LoadTemplatesFromBytes(&set, bytes.data(), DWORD(bytes.size()));
    // Whatever survives is well formed: names and texts end inside their fields.
    for (const PjlCommandGroup* g = set.startCommand; g && g->name[0]; ++g) {
      ASSERT_LT(strnlen(g->name, PJL_NAME_SIZE), size_t(PJL_NAME_SIZE));
      for (const PjlCommandTemplate* t = g->templates; t && t->name[0]; ++t) {
        ASSERT_LT(strnlen(t->name, PJL_NAME_SIZE), size_t(PJL_NAME_SIZE));
        ASSERT_LT(strnlen(t->text, PJL_TEXT_SIZE), size_t(PJL_TEXT_SIZE));
      }
    }
    Job job(Model());
    job.job.templates = &set;
    job.oemdev.nOrientation = 1;
    EXPECT_EQ(job.Header(), c.header);
    EXPECT_EQ(job.Trailer(), "");
    PJL_FreeTemplates(&set);
  }
  // A job without any template file writes no PJL at all.
  PjlTemplateSet none{};
  Job job(Model());
  job.job.templates = &none;
  EXPECT_EQ(job.Header(), "");
  EXPECT_EQ(job.Trailer(), "");
}

}  // namespace
