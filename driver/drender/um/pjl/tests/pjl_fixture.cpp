#include "pjl_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cipher/cipher.h"
#include "datafile/datafile.h"
#include "testsupport/sysroot.h"
#include "vpdc-pjl/vpdcpjl.h"

namespace pjltest {

void LoadSource(PjlTemplateSet* set, const std::string& source) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(vpdcpjl::Compile(source, bytes, error)) << error;
  PJL_LoadTemplatesFromBytes(set, bytes.data(), DWORD(bytes.size()));
}

SampleModel::SampleModel() {
  std::u16string folder = vlmtest::U16(VLM_TEST_DRIVER_DIR);
  DataFile* file = DataFile_OpenW(reinterpret_cast<LPCWSTR>((folder + u"/VLMDRVXD.VPD").c_str()));
  EXPECT_NE(file, nullptr);
  desc = CreateDeviceDescription(file, ModelReader::RenderingCore);
  DevOptionLoadBuiltInDefaults(devOption);
  options = LoadDeviceOptionTable(file, desc, &devOption);
  if (file) DataFile_Close(file);
  EXPECT_EQ(CipherKeys_LoadFolder(reinterpret_cast<LPCWSTR>(folder.c_str()), &keys, nullptr), CIPHER_KEYS_OK);
  PJL_LoadTemplates(&templates, reinterpret_cast<LPCWSTR>((folder + u"/VLMDRVXM.VPD").c_str()));
}

SampleModel::~SampleModel() {
  PJL_FreeTemplates(&templates);
  FreeDeviceOptionTable(options);
  DestroyDeviceDescription(desc);
  CipherKeys_Clear(&keys);
}

void SampleModel::SetOption(const char* option, const char* value) {
  const DeviceOptionRow* row = FindDeviceOption(options, option);
  ASSERT_NE(row, nullptr) << option;
  int index = FindOptionIndex(row->values, value);
  ASSERT_GE(index, 0) << value;
  devOption.OptionIndex[row->index] = DWORD(index);
}

namespace {

BOOL Capture(void* user, const void* data, DWORD length) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(data), length);
  return TRUE;
}
BOOL CallingUser(void* user, WCHAR* out, DWORD units) {
  const std::u16string& name = static_cast<Job*>(user)->user;
  std::u16string cut = name.substr(0, units - 1);
  std::memcpy(out, cut.c_str(), (cut.size() + 1) * 2);
  return TRUE;
}
BOOL JobOwner(void* user, HANDLE, DWORD, WCHAR* out, DWORD units) {
  const std::u16string& name = static_cast<Job*>(user)->owner;
  std::u16string cut = name.substr(0, units - 1);
  std::memcpy(out, cut.c_str(), (cut.size() + 1) * 2);
  return TRUE;
}

}  // namespace

Job::Job(SampleModel& model) {
  OemDevLoadBuiltInDefaults(oemdev);
  job.templates = &model.templates;
  job.oemdev = &oemdev;
  job.devOption = &model.devOption;
  job.devDMode = &devDMode;
  job.desc = model.desc;
  job.deviceOptions = model.options;
  job.uiEncryption = PjlUiEncryption{2, 1, 3};
  job.keys = &model.keys;
  job.ansiCodePage = 1252;
  job.outPaperId = 9;
  job.year = 2024;
  job.month = 3;
  job.day = 7;
  std::strcpy(job.driverJobId, "JOB00000000000000000000042");
  job.identityUser = this;
  job.getCallingUser = CallingUser;
  job.getJobOwner = JobOwner;
  job.write = Capture;
  job.writeUser = &out;
}

std::string Job::Header() {
  out.clear();
  job.documentName = reinterpret_cast<const WCHAR*>(document.c_str());
  PJL_WriteJobHeader(&job);
  return out;
}

std::string Job::Trailer() {
  out.clear();
  job.documentName = reinterpret_cast<const WCHAR*>(document.c_str());
  PJL_WriteJobTrailer(&job);
  return out;
}

WORD StorePassword(const CipherKeys& keys, const char* text, BYTE* field, DWORD fieldSize) {
  std::vector<BYTE> buffer(fieldSize, 0);
  std::memcpy(buffer.data(), text, std::strlen(text));
  INT n = EncryptPasswordAES(&keys, nullptr, buffer.data(), fieldSize, 1, 3);
  std::memcpy(field, buffer.data(), fieldSize);
  return WORD(n);
}

}  // namespace pjltest
