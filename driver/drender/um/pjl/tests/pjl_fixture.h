// A job context over the sample model for the PJL tests, with the output
// captured in a string.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pjl/pjl.h"

namespace pjltest {

// Compiles template source text into a template set (fails the test on a compile error).
void LoadSource(PjlTemplateSet* set, const std::string& source);

struct SampleModel {
  DeviceDescription* desc = nullptr;
  DeviceOptionTable* options = nullptr;
  DevOption devOption{};
  CipherKeys keys{};
  PjlTemplateSet templates{};
  SampleModel();
  ~SampleModel();
  // Index of value `value` of installed option `option` into devOption.
  void SetOption(const char* option, const char* value);
};

struct Job {
  OEMDEV oemdev;
  DevDMode devDMode{};
  PjlJob job{};
  std::string out;
  std::u16string user = u"alice";
  std::u16string owner = u"owner";
  std::u16string document = u"Report.pdf";
  Job(SampleModel& model);
  std::string Header();
  std::string Trailer();
};

// Enciphers a text as the user interface stores it (AES, key id 1, model id
// 3 of the sample model's UI_Encryption) into a stored field.
WORD StorePassword(const CipherKeys& keys, const char* text, BYTE* field, DWORD fieldSize);

}  // namespace pjltest
