// The usage text of a host tool. -h and --help print it on standard output
// and end the tool well (exit 0); a mistake in the arguments prints the
// mistake and the text on standard error (exit 2). The manual beside each
// tool (tools/NAME/README.md) shows the same text.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

namespace toolio {

inline bool IsHelpOption(const char* argument) {
  return std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0;
}

// 0 after the text on standard output for no `mistake`; 2 after the mistake
// (as "TOOL: MISTAKE") and the text on standard error.
inline int Usage(const char* tool, const char* usage, const std::string& mistake = {}) {
  if (mistake.empty()) {
    std::fputs(usage, stdout);
    return 0;
  }
  std::fprintf(stderr, "%s: %s\n", tool, mistake.c_str());
  std::fputs(usage, stderr);
  return 2;
}

}  // namespace toolio
