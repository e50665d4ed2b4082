// Sibling constraint rules for page and dialog tests: the sample model's
// rules with one more, compiled into a file a `UiLibrary` takes.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/sysroot.h"
#include "vpdc-cst/vpdccst.h"

namespace pagetest {

// One rule of a sibling and the line of the sample's rules it follows (the
// heading of the rules of its kind, so it goes first among them).
struct SiblingRule {
  std::string after;
  std::string rule;
};

// The sample model's constraint rules with `rules` added, compiled; returns
// the compiled file (it lives as long as the process, so fixtures may share it).
inline std::string SiblingRules(std::initializer_list<SiblingRule> rules) {
  static std::vector<std::unique_ptr<vlmtest::TempDir>> folders;
  std::ifstream sample(std::string(VLM_TEST_SOURCE_DIR) + "/models/qx380-2/constraints.vpcs");
  std::stringstream text;
  text << sample.rdbuf();
  std::string source = text.str();
  for (const SiblingRule& r : rules) {
    const size_t at = source.find(r.after);
    EXPECT_NE(at, std::string::npos) << r.after;
    if (at == std::string::npos) return {};
    source.insert(source.find('\n', at) + 1, r.rule + "\n");
  }
  folders.push_back(std::make_unique<vlmtest::TempDir>());
  const std::string path = folders.back()->file("VLMDRVXC.VPD");
  std::string error;
  EXPECT_TRUE(vpdccst::CompileToFile(source, path, error)) << error;
  return path;
}

// The sample model's constraint rules with `rule` added first among the
// forcing rules, compiled.
inline std::string SiblingRules(const std::string& rule) {
  return SiblingRules({{"# ---- forcing rules", rule}});
}

}  // namespace pagetest
