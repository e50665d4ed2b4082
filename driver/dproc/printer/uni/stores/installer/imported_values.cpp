// The choices a settings file makes must be choices the model offers: a
// value outside its list would print otherwise than the sheet shows it (an
// unknown paper prints as a custom size, an unknown orientation turns the
// binding), so such a file is refused before anything is stored.
#include <vlmplat/text.h>

#include <vector>

#include "model/device_description.h"
#include "model/option_lists.h"
#include "records/oemdev.h"
#include "state/state.h"
#include "stores/installer/installer.h"
#include "stores/papers/papers.h"
#include "stores/setfile/easyset_parts.h"
#include "stores/setfile/offered_values.h"

namespace {

// What the check knows of the printer the file goes to.
struct Offered {
  const DeviceDescription* desc;
  std::vector<CapsPaper> papers;  // the paper list after the import
};

bool InList(const OptionRecord* list, LONG id) { return FindOptionById(list, id) != nullptr; }

bool Paper(const Offered& o, LONG id) { return FindCapsPaper(o.papers, id) >= 0; }

// The papers, beside the fields every settings file is held to.
struct PaperChoice {
  const char* key;
  bool (*offered)(const Offered& o, LONG value);
};
constexpr PaperChoice kPapers[] = {
    {"nPaperSize", Paper},
    {"nOutPaperSize", [](const Offered& o, LONG v) { return InList(o.desc->OutPaperSizeList, v) || Paper(o, v); }},
};

void NoteRefusedChoice(const char* key, LONG value) {
  WCHAR wideKey[64] = {};
  MultiByteToWideChar(CP_ACP, 0, key, -1, wideKey, 64);
  WCHAR number[16];
  VlmFormatW(number, 16, u"%d", value);
  LPCWSTR parts[2] = {wideKey, number};
  WCHAR note[256];
  VlmSubstituteW(note, 256, u"The value %s=%s of the section [OEMDEV] is not one the model offers and was not read.\n",
                 parts, 2);
  OutputDebugStringW(note);
}

}  // namespace

LONG CheckImportedChoices(HANDLE printer, BOOL admin, const OEMDEV& stored, const OEMDEV& read,
                          const EasySetParts& parts) {
  Offered o{GetDeviceDescription(), {}};
  if (!o.desc) return kInstallOk;
  o.papers = CollectMergePapers(o.desc, GetDeviceOptionTable(), &parts.devOption, printer);
  // An administrator's import brings the file's custom papers along.
  if (admin)
    for (int i = 0; i < CustomPaperCount(parts.customPapers); ++i) {
      CapsPaper paper{};
      paper.id = parts.customPapers.entries[i].paperId;
      o.papers.push_back(paper);
    }
  // A value the file leaves as it was stored is no change of the file's.
  auto refused = [&](const char* key, auto offered) {
    OemDevField field;
    if (!OemDevFindField(key, &field)) return false;
    const LONG value = OemDevReadInt(read, field);
    if (value == OemDevReadInt(stored, field) || offered(value)) return false;
    NoteRefusedChoice(key, value);
    SetLastError(ERROR_INVALID_DATA);
    return true;
  };
  for (const PaperChoice& row : kPapers)
    if (refused(row.key, [&](LONG v) { return row.offered(o, v); })) return kInstallCannotReadFile;
  size_t count = 0;
  const char* const* keys = OemDev_OfferedKeys(&count);
  for (size_t i = 0; i < count; ++i)
    if (refused(keys[i], [&](LONG v) { return OemDev_ValueOffered(o.desc, keys[i], v); })) return kInstallCannotReadFile;
  return kInstallOk;
}
