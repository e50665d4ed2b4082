// The choices a settings file makes must be choices the model offers: a
// value outside its list would print otherwise than the sheet shows it (an
// unknown paper prints as a custom size, an unknown orientation turns the
// binding), so such a file is refused before anything is stored. A job's
// settings given by an application's host (vlmprint's -s) are held to the
// same check through Prc_CheckOfferedValue.
#include <vlmplat/text.h>

#include <vector>

#include "model/device_description.h"
#include "records/oemdev.h"
#include "state/state.h"
#include "stores/installer/installer.h"
#include "stores/papers/papers.h"
#include "stores/setfile/easyset_parts.h"
#include "stores/setfile/offered_values.h"
#include "records/devoption.h"
#include "exports/export_guard.h"
#include "exports/vlmdrvxu.h"

namespace {

// What the check knows of the printer the file goes to.
struct Offered {
  std::vector<CapsPaper> papers;  // the paper list after the import
  OfferedModel model;
};

}  // namespace

LONG CheckImportedChoices(HANDLE printer, BOOL admin, const OEMDEV& stored, const OEMDEV& read,
                          const EasySetParts& parts) {
  Offered o;
  o.model = OfferedModelOfLibrary();
  if (!o.model.desc) return kInstallOk;
  o.papers = CollectMergePapers(o.model.desc, GetDeviceOptionTable(), &parts.devOption, printer);
  // An administrator's import brings the file's custom papers along.
  if (admin)
    for (int i = 0; i < CustomPaperCount(parts.customPapers); ++i) {
      CapsPaper paper{};
      paper.id = parts.customPapers.entries[i].paperId;
      o.papers.push_back(paper);
    }
  o.model.papers = &o.papers;
  size_t count = 0;
  const char* const* keys = OemDev_OfferedKeys(&count);
  for (size_t i = 0; i < count; ++i) {
    OemDevField field;
    if (!OemDevFindField(keys[i], &field)) continue;
    const LONG value = OemDevReadInt(read, field);
    // A value the file leaves as it was stored is no change of the file's
    // (a field that follows another is brought along by the import).
    if (value == OemDevReadInt(stored, field) || OemDev_ValueOffered(o.model, &read, keys[i], value)) continue;
    OemDev_NoteRefusedValue(o.model, &read, keys[i], value);
    SetLastError(ERROR_INVALID_DATA);
    return kInstallCannotReadFile;
  }
  return kInstallOk;
}

VLM_EXPORT BOOL Prc_CheckOfferedValue(HANDLE printer, const OEMDEV* block, LPCSTR key, LONG value, LPWSTR allowed,
                                      DWORD units) try {
  if (allowed && units) allowed[0] = 0;
  OfferedModel model = OfferedModelOfLibrary();
  if (!model.desc || !key) return TRUE;
  // The papers as the settings merge reads them: the model's, the printer's
  // custom papers, and its forms where its options allow them.
  DevOption devOption{};
  const bool options = printer && ReadPrinterDevOption(printer, &devOption) == kInstallOk;
  const std::vector<CapsPaper> papers =
      CollectMergePapers(model.desc, GetDeviceOptionTable(), options ? &devOption : nullptr, printer);
  model.papers = &papers;
  if (OemDev_ValueOffered(model, block, key, value)) return TRUE;
  OemDev_DescribeOffered(model, block, key, allowed, units);
  return FALSE;
} catch (...) {
  return ExportFailure(FALSE);
}
