// The dump of the sample model, as the UI library builds it, against the
// checked-in golden file. Set VLM_UPDATE_GOLDEN=1 to rewrite the golden file
// after an intended change, then review its diff.
#include "model/dump.h"
#include "model_fixture.h"

#include <cstdlib>
#include <sstream>

namespace {

const char* const kGolden = VLM_TEST_SOURCE_DIR "/driver/common/model/tests/golden/qx380-2.txt";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A short line diff: the lines that differ, with their numbers.
std::string Diff(const std::string& expected, const std::string& actual) {
  std::vector<std::string> e = Lines(expected), a = Lines(actual);
  std::string out;
  int shown = 0;
  for (size_t i = 0; i < std::max(e.size(), a.size()) && shown < 40; ++i) {
    const std::string* x = i < e.size() ? &e[i] : nullptr;
    const std::string* y = i < a.size() ? &a[i] : nullptr;
    if (x && y && *x == *y) continue;
    out += "line " + std::to_string(i + 1) + ":\n";
    if (x) out += "  - " + *x + "\n";
    if (y) out += "  + " + *y + "\n";
    ++shown;
  }
  return out;
}

TEST(GoldenDump, SampleModel) {
  std::vector<uint8_t> bytes = modeltest::ReadFile(VLM_TEST_DRIVER_DIR "/VLMDRVXD.VPD");
  ASSERT_FALSE(bytes.empty()) << "the sample model is not built";
  modeltest::ScopedCountry country(1);
  modeltest::Record d = modeltest::BuildFromBytes(bytes, ModelReader::UiLibrary);
  ASSERT_NE(d, nullptr);
  std::string actual = DumpDeviceDescription(d.get());

  const char* update = std::getenv("VLM_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    modeltest::WriteFile(kGolden, std::vector<uint8_t>(actual.begin(), actual.end()));
    GTEST_SKIP() << "rewrote " << kGolden;
  }
  std::vector<uint8_t> golden = modeltest::ReadFile(kGolden);
  std::string expected(golden.begin(), golden.end());
  EXPECT_TRUE(expected == actual) << "the dump of the sample model differs from " << kGolden << " (- golden, + now):\n"
                                  << Diff(expected, actual)
                                  << "If the change is intended, regenerate the golden file with\n"
                                     "  VLM_UPDATE_GOLDEN=1 ctest -R GoldenDump   (in the build folder)\n"
                                     "and review its diff.";
}

}  // namespace
