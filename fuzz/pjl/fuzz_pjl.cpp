// Arbitrary bytes as the template file VLMDRVXM.VPD: loaded, then the whole
// header, the trailer and every loaded template are expanded for a fixed job.
#include <cstdint>
#include <cstring>

#include "pjl/pjl.h"

namespace {

BOOL Discard(void* user, const void* data, DWORD length) {
  // Touch every byte so a read past a buffer is seen.
  const BYTE* p = static_cast<const BYTE*>(data);
  DWORD sum = 0;
  for (DWORD i = 0; i < length; ++i) sum += p[i];
  *static_cast<DWORD*>(user) += sum;
  return TRUE;
}

BOOL User(void*, WCHAR* out, DWORD units) {
  static const WCHAR kName[] = u"fuzz\"user\r\n@PJL";
  std::memcpy(out, kName, units * 2 < sizeof kName ? units * 2 : sizeof kName);
  out[units - 1] = 0;
  return TRUE;
}

struct FixedJob {
  OEMDEV oemdev;
  DevOption devOption{};
  DevDMode devDMode{};
  DeviceDescription desc{};
  PjlJob job{};
  DWORD sink = 0;
  FixedJob() {
    OemDevLoadBuiltInDefaults(oemdev);
    oemdev.nCopies = 2;
    oemdev.nOutputMethod = 3;
    oemdev.bStaple = 1;
    oemdev.nStapleMode = 3;
    oemdev.bChapterMode = 1;
    std::memcpy(oemdev.szChapterPage, u"1-3,7", 12);
    oemdev.szJobPass[0] = 'p';
    oemdev.wJobPassLen = 1;
    desc.MachineEncryption = 0;  // no key file here: values stay plain
    desc.Collate = 1;
    job.oemdev = &oemdev;
    job.devOption = &devOption;
    job.devDMode = &devDMode;
    job.desc = &desc;
    job.ansiCodePage = 1252;
    job.year = 2024;
    job.month = 1;
    job.day = 2;
    job.getCallingUser = User;
    job.write = Discard;
    job.writeUser = &sink;
  }
};

void ExpandAll(PjlJob* job, const PjlCommandGroup* list) {
  for (const PjlCommandGroup* g = list; g && g->name[0]; ++g)
    for (const PjlCommandTemplate* t = g->templates; t && t->name[0]; ++t) PJL_ExpandTemplate(job, t->text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static FixedJob fixed;
  PjlTemplateSet set;
  PJL_LoadTemplatesFromBytes(&set, data, DWORD(size));
  fixed.job.templates = &set;
  PJL_WriteJobHeader(&fixed.job);
  PJL_WriteJobTrailer(&fixed.job);
  ExpandAll(&fixed.job, set.startCommand);
  ExpandAll(&fixed.job, set.beginPage);
  PJL_FreeTemplates(&set);
  return 0;
}
