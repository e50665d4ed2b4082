/*
 * Brings settings in an OEMDEV into line with the device model and answers size and scale
 * questions about it. Layout rules and most measurements are handed to the dmode functions, with
 * the current model supplied where they need it. Staple and punch modes are handled here: both the
 * correction of a chosen value and the marking of conflicting list rows read the same per-binding
 * alternatives stored in the option rows. Sizes in micrometres come from the sheet's paper list,
 * the user-defined fields or the model's paper table, depending on the paper id.
 */
#include "stores/normalize/normalize.h"

#include "dialog_ids.h"
#include "stores/dmode/layout.h"
#include "stores/geometry/sheet_geometry.h"
#include "layout/layout.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "stores/papers/papers.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "records/paperlist.h"
#include "state/state.h"

namespace {

// Without a current device description this yields an all-zero one, so callers can take a
// reference without a null test. Its option lists are null, and the loops over them end at once.
const DeviceDescription& Model() {
  static const DeviceDescription kNoModel = {};
  const DeviceDescription* desc = GetDeviceDescription();
  return desc ? *desc : kNoModel;
}

// A finishing row's three binding alternatives, for LeftBinding,
// RightBinding and TopBinding: {unavailable, message, replacement, message}.
struct PositionAlternative {
  LONG unavailable, message, replacement, message2;
};
// The struct is laid over the row's reserved bytes, so three alternatives of four LONGs, 48 bytes,
// must fill them exactly.
static_assert(sizeof(PositionAlternative[3]) == sizeof(OptionRow288::reserved));

// The alternative of `row` for effective binding `binding`, or none for a
// binding without one or a row of another kind.
const PositionAlternative* Alternative(const OptionRecord* row, int binding) {
  // The row size is tested before the cast, because only an OptionRow288 has these reserved bytes.
  if (binding < oemval::kBindLeft || binding > oemval::kBindTop || row->rowSize != sizeof(OptionRow288)) return nullptr;
  const auto* groups = reinterpret_cast<const PositionAlternative*>(reinterpret_cast<const OptionRow288*>(row)->reserved);
  return &groups[binding - oemval::kBindLeft];
}

bool IsCustomOrForm(LONG id) { return IsServerFormId(id) || IsCustomPaperId(id); }

}  // namespace

BOOL Norm_PageLayout(OEMDEV* d) { return dmode::NormPageLayout(*d); }
BOOL Norm_BookletOrder(OEMDEV* d) { return dmode::NormBookletOrder(*d); }
BOOL Norm_LayoutMode(OEMDEV* d) { return dmode::NormLayoutMode(Model(), *d); }

// Replaces `*field` when its row is unavailable for the effective binding. TRUE means the field
// was written. Only the first row with the id counts, and the replacement is not itself looked up
// again. An id that is not in the list is left alone.
BOOL NormFinishingPosition(const DeviceDescription* desc, const OEMDEV& d, const OptionRecord* list, BYTE* field) {
  const int binding = GetEffectiveBinding(desc, d.nOrientation, &d);
  for (const OptionRecord* r = list; r && r->keyword[0]; r = NextOptionRow(r)) {
    if (r->id != *field) continue;
    const PositionAlternative* alt = Alternative(r, binding);
    if (!alt || !alt->unavailable) return FALSE;
    *field = static_cast<BYTE>(alt->replacement);
    return TRUE;
  }
  return FALSE;
}

BOOL Norm_StapleMode(OEMDEV* d) {
  const DeviceDescription& desc = Model();
  return NormFinishingPosition(&desc, *d, desc.StapleList, &d->nStapleMode);
}

BOOL Norm_PunchNum(OEMDEV* d) {
  const DeviceDescription& desc = Model();
  return NormFinishingPosition(&desc, *d, desc.HolePunchList, &d->nPunchNum);
}

// Either output pointer may be null when the caller needs only the other. On FALSE neither is
// written.
BOOL GetPaperSizeAndMargins(const void*, const OEMDEV* d, const void*, LONG paperId, BOOL output, PaperSize32* size,
                            PaperMargins32* margins) {
  dmode::SizeAndMargins p = {};
  if (!d || !dmode::PaperSizeAndMargins(Model(), *d, paperId, output != FALSE, p)) return FALSE;
  if (size) *size = {p.width, p.length};
  if (margins) *margins = {p.margins[0], p.margins[1], p.margins[2], p.margins[3]};
  return TRUE;
}

// The list must be non-empty for every paper id, even those whose size is then taken from
// elsewhere.
BOOL GetPaperSizeMicronsFromList(const PaperList* list, const OEMDEV* d, LONG paperId, BOOL output,
                                 PaperSize32* size) {
  if (!d || !size || !list || !list->entries || list->count <= 0) return FALSE;
  if (IsCustomOrForm(paperId)) {
    for (LONG i = 0; i < list->count; ++i) {
      const PaperListEntry& e = list->entries[i];
      if (static_cast<LONG>(e.paperId) != paperId) continue;
      // Each dimension falls back on its own: a zero micrometre value is replaced by the coarser
      // field times 100, so 2100 becomes 210000.
      size->width = e.widthMicrons ? e.widthMicrons : e.width * 100;
      size->length = e.lengthMicrons ? e.lengthMicrons : e.length * 100;
      return TRUE;
    }
    // A paper the sheet does not list has no size to give.
    return FALSE;
  }
  if (paperId == DMPAPER_USER) {
    const OemSizeL inch = output ? d->sizOutUserDefPaperIN : d->sizInUserDefPaperIN;
    const OemSizeS mm = output ? d->sizOutUserDefPaperMM : d->sizInUserDefPaperMM;
    // Thousandths of an inch in micrometres, unless that no longer rounds to
    // the millimetre field (the size was entered in millimetres).
    auto microns = [](LONG thousandths, LONG tenthsMm) {
      // The product is formed in 64 bits to avoid overflow, and adding 5 rounds the division. 8500
      // gives 215900, which rounds to 2159: with a metric field of 2159 the result is 215900, with
      // 2160 it is 216000.
      const LONG fromInch = static_cast<LONG>((static_cast<long long>(thousandths) * 254 + 5) / 10);
      return (fromInch + 50) / 100 == tenthsMm ? fromInch : tenthsMm * 100;
    };
    size->width = microns(inch.cx, mm.cx);
    size->length = microns(inch.cy, mm.cy);
    return TRUE;
  }
  const PaperRow* row = FindPaperRow(&Model(), paperId);
  if (!row) return FALSE;
  size->width = row->width * 100;
  size->length = row->length * 100;
  return TRUE;
}

LONG GetFitScale(const void*, const OEMDEV* d, const void*) { return d ? dmode::FitScale(Model(), *d) : 100; }

// Marks every row that conflicts with the current binding, not just the chosen one, by setting bit
// 0 of `iconShown` in the description's own lists. The bit is only ever added here, so marks
// already present survive.
void MarkFinishingConflicts(const DeviceDescription* desc, const OEMDEV& d, int controlId) {
  if (!desc || desc->BindingEdge) return;
  const int binding = GetEffectiveBinding(desc, d.nOrientation, &d);
  auto mark = [binding](OptionRecord* list) {
    for (OptionRecord* r = list; r && r->keyword[0]; r = NextOptionRow(r))
      if (const PositionAlternative* alt = Alternative(r, binding)) r->iconShown |= alt->unavailable ? 1 : 0;
  };
  // Control id 0 matches both tests and marks both lists; an id of neither group marks nothing.
  if (controlId == 0 || controlId == ctl::kStaple || controlId == ctl::kStapleMode) mark(desc->StapleList);
  if (controlId == 0 || controlId == ctl::kPunch || controlId == ctl::kPunchMode) mark(desc->HolePunchList);
}
