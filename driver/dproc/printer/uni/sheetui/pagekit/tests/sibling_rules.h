// Sibling constraint rules for page and dialog tests: the sample model's
// rules with one more, compiled into a file a `UiLibrary` takes.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/sysroot.h"
#include "vpdc-cst/vpdccst.h"

namespace pagetest {

// The sample model's constraint rules with `rule` added first among the
// forcing rules, compiled; returns the compiled file (it lives as long as the
// process, so fixtures may share it).
inline std::string SiblingRules(const std::string& rule) {
  static std::vector<std::unique_ptr<vlmtest::TempDir>> folders;
  std::ifstream sample(std::string(VLM_TEST_SOURCE_DIR) + "/models/qx380-2/constraints.vpcs");
  std::stringstream text;
  text << sample.rdbuf();
  std::string source = text.str();
  const size_t at = source.find("# ---- forcing rules");
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return {};
  source.insert(source.find('\n', at) + 1, rule + "\n");
  folders.push_back(std::make_unique<vlmtest::TempDir>());
  const std::string path = folders.back()->file("VLMDRVXC.VPD");
  std::string error;
  EXPECT_TRUE(vpdccst::CompileToFile(source, path, error)) << error;
  return path;
}

}  // namespace pagetest
