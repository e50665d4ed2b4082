// The command line of every host tool, parsed by one parser and described by
// one usage text made from the same table.
//
// Options may stand before, between and after the other arguments. An option
// that takes a value takes the next argument whatever it is, or the text
// after "=" ("--output=FILE") or after a short option's letter ("-oFILE").
// "--" ends the options: every argument after it is an argument, also one
// that starts with "-". A lone "-" is an argument; where the tool reads or
// writes a file it means standard input or output, or the tool refuses it
// with a message. -h and --help print the usage on standard output (exit 0);
// a mistake in the arguments prints "TOOL: MISTAKE" and the usage on
// standard error (exit 2).
#pragma once

#include <string>
#include <vector>

namespace toolio {

// What a lone "-" means as an option's value.
enum class Dash {
  Plain,     // nothing of its own: the value as it stands
  Refused,   // the value names a file or folder, which "-" cannot stand for
  Standard,  // standard input (for a file read) or output (for a file written)
};

struct Option {
  char letter = 0;             // the short form ('o' for -o), or 0
  const char* name = nullptr;  // the long form without its dashes ("output")
  const char* value = nullptr; // what it takes as the usage names it ("FILE"); null for a switch
  const char* help = "";       // what it does, one paragraph (the usage wraps it)
  Dash dash = Dash::Plain;
};

// A tool's command line as its usage describes it.
struct CommandLine {
  const char* tool;                     // its name in messages and the usage
  std::vector<const char*> synopses;    // each form after "usage: TOOL "
  const char* about = "";               // the lines between the forms and the options
  std::vector<Option> options;          // in the usage's order; -h, --help follows them
  const char* notes = "";               // the lines after the options (the exit status)
};

// An option as given, in the order given.
struct GivenOption {
  const Option* option;
  std::string value;    // "" for a switch
  std::string spelled;  // as the user wrote it ("-o", "--output")
};

struct Arguments {
  std::vector<GivenOption> options;
  std::vector<std::string> operands;  // the arguments that are no options, "-" among them

  // The value of the last use of the option of long name `name`, or null.
  const std::string* Last(const char* name) const;
  bool Has(const char* name) const { return Last(name) != nullptr; }
};

// The usage text: the forms, the text about the tool, one entry per option
// with its help wrapped beside it, -h/--help, the notes.
std::string UsageText(const CommandLine& line);

// Parses argv[1..argc-1] into `out`. -1 when the tool goes on; else the exit
// status the tool ends with, its text already printed: 0 after the usage for
// -h or --help, 2 after a mistake (an unknown option, a missing value, a
// switch given a value, "-" for a value that names a file or folder).
int ParseCommandLine(const CommandLine& line, int argc, char** argv, Arguments* out);

// "TOOL: MISTAKE" and the usage on standard error; 2. With no mistake, the
// usage on standard output; 0.
int Usage(const CommandLine& line, const std::string& mistake = {});

// "TOOL: WHY" on standard error, without the usage; 2. For an argument whose
// form is right and whose value is not (a printer name no printer may have).
int Refuse(const CommandLine& line, const std::string& why);

// Whether an argument names standard input or output ("-").
inline bool IsStandardStream(const std::string& path) { return path == "-"; }

// The message for "-" given where a file or folder is named and the tool
// cannot take standard input or output in its place; `what` names what the
// argument is ("the settings FILE").
std::string NoStandardStream(const std::string& what);

}  // namespace toolio
