// Runs vlmprops as a user would, from a test: the build's driver folder, a
// system root and a script file; its output (stdout and stderr together). A
// run that does not exit 0 fails the calling test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace vlmtest {

// `options` go on the command line as they stand ("--sheet printer").
inline std::string RunVlmprops(const std::string& sysroot, const std::string& scriptFile, const std::string& script,
                               const std::string& options = "") {
  std::ofstream(scriptFile) << script;
  const std::string command = std::string(VLMPROPS_PATH) + " --sysroot " + sysroot + " --driver " +
                              VLM_TEST_DRIVER_DIR + " --script " + scriptFile + " " + options + " 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << out;
  return out;
}

}  // namespace vlmtest
