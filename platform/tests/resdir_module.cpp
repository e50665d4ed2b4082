// A module whose compiled resource directory holds one string block (string 1
// is "Hi"), sound or damaged in the way VLMTEST_RESDIR_FAULT names.
#include <vlmplat/base.h>
#include <vlmplat/resdir.h>

namespace {

#pragma pack(push, 1)
struct Directory {
  VLM_RESDIR_HEADER header;
  VLM_RESDIR_ENTRY entry;
  WORD block[18];
};
#pragma pack(pop)

enum Fault { kSound, kDataPastEnd, kCountPastEntries, kNamePastEnd, kSizePastSymbol };

constexpr Directory Make(Fault fault) {
  Directory d{{VLM_RESDIR_MAGIC, sizeof(Directory), 1, sizeof(VLM_RESDIR_HEADER)},
              {6, 1, 1041, 0, sizeof(VLM_RESDIR_HEADER) + sizeof(VLM_RESDIR_ENTRY), 36},
              {0, 2, u'H', u'i'}};
  if (fault == kDataPastEnd) d.entry.dataOffset = 1000;
  if (fault == kCountPastEntries) d.header.entryCount = 50;
  if (fault == kNamePastEnd) d.entry.name = VLM_RESDIR_NAMED | 5000;
  if (fault == kSizePastSymbol) d.header.totalSize = 4096;
  return d;
}

}  // namespace

extern "C" alignas(8) __attribute__((visibility("default"))) const Directory VlmResourceDirectory =
    Make(Fault(VLMTEST_RESDIR_FAULT));
