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

namespace {

// What the check knows of the printer the file goes to.
struct Offered {
  const DeviceDescription* desc;
  std::vector<CapsPaper> papers;  // the paper list after the import
};

bool InList(const OptionRecord* list, LONG id) { return FindOptionById(list, id) != nullptr; }

bool Paper(const Offered& o, LONG id) { return FindCapsPaper(o.papers, id) >= 0; }

// One field of the block and the test of its values.
struct ChoiceRow {
  const char* key;
  bool (*offered)(const Offered& o, LONG value);
};

constexpr ChoiceRow kChoices[] = {
    {"nOrientation", [](const Offered&, LONG v) { return v == DMORIENT_PORTRAIT || v == DMORIENT_LANDSCAPE; }},
    {"nPaperSize", Paper},
    {"nOutPaperSize", [](const Offered& o, LONG v) { return InList(o.desc->OutPaperSizeList, v) || Paper(o, v); }},
    {"nDefaultSource", [](const Offered& o, LONG v) { return InList(o.desc->InTrayList, v); }},
    {"nMediaType", [](const Offered& o, LONG v) { return InList(o.desc->MediaTypeList, v); }},
    {"nOutBin", [](const Offered& o, LONG v) { return InList(o.desc->OutputTrayList, v); }},
    {"byResolution", [](const Offered& o, LONG v) { return InList(o.desc->ResolutionList, v); }},
    // One-sided, two-sided, booklet and booklet without reduction.
    {"nDuplex", [](const Offered&, LONG v) { return v >= 1 && v <= 4; }},
    {"nCopies", [](const Offered& o, LONG v) { return v >= 1 && v <= (o.desc->CopiesMax > 0 ? o.desc->CopiesMax : 1); }},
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
  for (const ChoiceRow& row : kChoices) {
    OemDevField field;
    if (!OemDevFindField(row.key, &field)) continue;
    const LONG value = OemDevReadInt(read, field);
    // A value the file leaves as it was stored is no change of the file's.
    if (value == OemDevReadInt(stored, field) || row.offered(o, value)) continue;
    NoteRefusedChoice(row.key, value);
    SetLastError(ERROR_INVALID_DATA);
    return kInstallCannotReadFile;
  }
  return kInstallOk;
}
