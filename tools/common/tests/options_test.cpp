#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "printer_options.h"

namespace {

const toolio::CommandLine kLine{
    "tool",
    {"[options] FILE", "list"},
    "Does a thing.\n",
    {
        {'o', "output", "FILE", "where it goes", toolio::Dash::Standard},
        {0, "shots", "DIR", "a folder of pictures", toolio::Dash::Refused},
        {'s', "set", "KEY=VALUE", "a setting"},
        {0, "quiet", nullptr, "says less"},
        toolio::PrinterOption(),
    },
    "Exit status: 0 done.\n",
};

struct Parsed {
  int status;
  std::string options;   // "name=value;" for each option given
  std::string operands;  // "operand;" for each
};

Parsed Parse(std::vector<std::string> words) {
  std::vector<char*> argv{const_cast<char*>("tool")};
  for (std::string& w : words) argv.push_back(w.data());
  toolio::Arguments args;
  Parsed p{toolio::ParseCommandLine(kLine, int(argv.size()), argv.data(), &args), "", ""};
  for (const toolio::GivenOption& o : args.options) p.options += std::string(o.option->name) + "=" + o.value + ";";
  for (const std::string& a : args.operands) p.operands += a + ";";
  return p;
}

// The forms a command-line user brings: options among the arguments, values
// attached or apart, "--" ending the options, "-" as an argument.
TEST(CommandLine, TakesTheFormsUsersWrite) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* options;
    const char* operands;
  } cases[] = {
      {"options around an argument", {"-o", "a.prn", "job", "--quiet"}, "output=a.prn;quiet=;", "job;"},
      {"values attached", {"--output=a.prn", "-okey.prn", "-sA=1"}, "output=a.prn;output=key.prn;set=A=1;", ""},
      {"a value that looks like an option", {"-o", "-x"}, "output=-x;", ""},
      {"-- ends the options", {"-o", "a", "--", "-dash.job", "--quiet"}, "output=a;", "-dash.job;--quiet;"},
      {"- is an argument", {"-", "-o", "-"}, "output=-;", "-;"},
      {"a second -- is an argument", {"--", "--"}, "", "--;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed p = Parse(c.words);
    EXPECT_EQ(p.status, -1);
    EXPECT_EQ(p.options, c.options);
    EXPECT_EQ(p.operands, c.operands);
  }
}

TEST(CommandLine, RefusesMistakesWithTheirWords) {
  struct Case {
    std::vector<std::string> words;
    const char* message;
  } cases[] = {
      {{"--nothing"}, "tool: unknown option --nothing\n"},
      {{"--nothing=1"}, "tool: unknown option --nothing\n"},
      {{"-x"}, "tool: unknown option -x\n"},
      {{"job", "-o"}, "tool: -o needs FILE\n"},
      {{"--quiet=yes"}, "tool: --quiet takes no value\n"},
      {{"--shots", "-"}, "tool: --shots DIR must be named: - (standard input or output) cannot stand for it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    testing::internal::CaptureStderr();
    const Parsed p = Parse(c.words);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.message);
    EXPECT_NE(err.find("usage: tool [options] FILE\n"), std::string::npos) << err;
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(Parse({"job", "--help", "--nothing"}).status, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), toolio::UsageText(kLine));
}

// The usage is made from the table: the forms, each option with its help
// beside it (on the next line when the option is long), -h last.
TEST(CommandLine, WritesTheUsageFromItsTable) {
  EXPECT_EQ(toolio::UsageText(kLine),
            "usage: tool [options] FILE\n"
            "       tool list\n"
            "Does a thing.\n"
            "  -o, --output FILE        where it goes\n"
            "      --shots DIR          a folder of pictures\n"
            "  -s, --set KEY=VALUE      a setting\n"
            "      --quiet              says less\n"
            "  -p, --printer NAME       the printer (default \"QX380-2 Series\"; added when\n"
            "                           missing)\n"
            "  -h, --help               this text\n"
            "Exit status: 0 done.\n");
}

// One check of a printer's name for every tool: the reason in words, exit 2.
TEST(PrinterChoice, RefusesANameNoPrinterMayHave) {
  struct Case {
    std::vector<std::string> words;
    const char* refusal;  // empty: taken
  } cases[] = {
      {{}, ""},
      {{"-p", "Office 2"}, ""},
      {{"--printer", "a,b"}, "tool: the printer name \"a,b\" is not allowed: a printer name cannot hold a comma"},
      {{"-p", "srv\\lp"}, "tool: the printer name \"srv\\lp\" is not allowed: a printer name cannot hold a backslash"},
      {{"-p", ""}, "tool: the printer name \"\" is not allowed: a printer needs a name"},
      {{"-p", "\xC3"}, "tool: the printer name must be UTF-8 text"},
  };
  for (Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("tool")};
    for (std::string& w : c.words) argv.push_back(w.data());
    toolio::Arguments args;
    ASSERT_EQ(toolio::ParseCommandLine(kLine, int(argv.size()), argv.data(), &args), -1);
    toolio::PrinterChoice choice;
    testing::internal::CaptureStderr();
    const int status = toolio::TakePrinterChoice(kLine, args, &choice);
    const std::string err = testing::internal::GetCapturedStderr();
    if (!*c.refusal) {
      EXPECT_EQ(status, -1) << err;
      EXPECT_EQ(choice.printer, c.words.empty() ? toolio::kDefaultPrinter : c.words[1]);
    } else {
      EXPECT_EQ(status, 2);
      EXPECT_EQ(err.rfind(c.refusal, 0), 0u) << err;
      EXPECT_EQ(err.find("usage:"), std::string::npos) << err;
    }
  }
}

}  // namespace
