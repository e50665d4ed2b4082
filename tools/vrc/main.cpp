// vrc: compiles resource sources into a module's compiled resource directory.
//   vrc -o OUT.bin [--cpp OUT.cpp] SOURCE...
// OUT.bin is the directory; OUT.cpp, when asked for, is a C++ source that
// puts OUT.bin into the module under VLM_RESOURCE_DIRECTORY_NAME.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "options.h"
#include "vrc/vrc.h"

#include <vlmplat/resdir.h>

namespace {

const toolio::CommandLine kCommandLine{
    "vrc",
    {"-o OUT.bin [--cpp OUT.cpp] SOURCE..."},
    "Compiles dialog, menu, string, icon, bitmap and animation sources (README.md\n"
    "beside the tool) into a compiled resource directory.\n",
    {
        {'o', nullptr, "OUT.bin", "the compiled resource directory", toolio::Dash::Refused},
        {0, "cpp", "OUT.cpp", "also a C++ source that puts the directory into a module", toolio::Dash::Refused},
    },
    "Exit status: 0 compiled; 1 a source cannot be read or is broken, or a file\n"
    "cannot be written; 2 a mistake in the arguments.\n",
};

int Usage(const std::string& mistake = {}) { return toolio::Usage(kCommandLine, mistake); }

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
  toolio::Arguments args;
  if (const int status = toolio::ParseCommandLine(kCommandLine, argc, argv, &args); status >= 0) return status;
  std::string out, cpp;
  for (const toolio::GivenOption& given : args.options) (given.option->name ? cpp : out) = given.value;
  const std::vector<std::string>& sources = args.operands;
  if (out.empty()) return Usage("no output (-o)");
  if (sources.empty()) return Usage("no source");
  for (const std::string& path : sources)
    if (toolio::IsStandardStream(path)) return toolio::Refuse(kCommandLine, toolio::NoStandardStream("SOURCE"));
  std::vector<vrc::Resource> resources;
  for (const std::string& path : sources) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
      std::cerr << "vrc: cannot read " << path << "\n";
      return 1;
    }
    std::stringstream text;
    text << f.rdbuf();
    std::string error;
    if (!vrc::CompileSource(text.str(), path, &resources, &error)) {
      std::cerr << "vrc: " << error << "\n";
      return 1;
    }
  }
  std::vector<BYTE> dir;
  std::string error;
  if (!vrc::DirectoryBytes(resources, &dir, &error)) {
    std::cerr << "vrc: " << error << "\n";
    return 1;
  }
  if (!WriteFile(out, std::string(dir.begin(), dir.end()))) {
    std::cerr << "vrc: cannot write " << out << "\n";
    return 1;
  }
  if (!cpp.empty()) {
    // The bytes come in by .incbin (ccache does not cache such units, so a
    // changed directory always rebuilds); the symbol's size bounds every read.
    std::string src =
        "// Written by vrc; do not edit.\n"
        "asm(\".section .rodata\\n\"\n"
        "    \".global " VLM_RESOURCE_DIRECTORY_NAME "\\n\"\n"
        "    \".type " VLM_RESOURCE_DIRECTORY_NAME ", @object\\n\"\n"
        "    \".balign 8\\n\"\n"
        "    \"" VLM_RESOURCE_DIRECTORY_NAME ":\\n\"\n"
        "    \".incbin \\\"" + out + "\\\"\\n\"\n"
        "    \".size " VLM_RESOURCE_DIRECTORY_NAME ", . - " VLM_RESOURCE_DIRECTORY_NAME "\\n\"\n"
        "    \".previous\\n\");\n";
    if (!WriteFile(cpp, src)) {
      std::cerr << "vrc: cannot write " << cpp << "\n";
      return 1;
    }
  }
  return 0;
}
