// Small description files for the settings tests: built from text with the
// compiler library (the record kinds of the sample model are included) and
// loaded the way the library's start-up loads them.
#pragma once

#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <string>

#include "testing/model_fixture.h"

namespace settings_test {

// Compiles `source` (record kinds of the sample model available) into
// folder/VLMDRVXD.VPD and returns the path.
inline std::string CompileDescription(const vlmtest::TempDir& folder, const std::string& source) {
  return drvtest::CompileModel(folder, source, "settings_test.vpds");
}

// An open description file with its model record.
using LoadedModel = drvtest::OpenModel;

// A metric locale outside any paper's country list, so tests choose their papers.
inline void SetLocale(int country, int measure) {
  VlmLocaleSettings locale;
  VlmGetLocaleSettings(&locale);
  locale.countryCode = country;
  locale.measureSystem = measure;
  VlmSetLocaleSettings(&locale);
}

}  // namespace settings_test
