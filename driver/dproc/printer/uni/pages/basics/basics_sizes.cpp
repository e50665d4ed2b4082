// The Basics page's size arithmetic: the user size clamped after the rules,
// the apply-time paper sizes and the public paper fields.
#include <algorithm>

#include "model/device_description.h"
#include "stores/normalize/normalize.h"
#include "pages/basics/basics_page.h"
#include "stores/papers/papers.h"
#include "records/paperlist.h"

namespace {

// An inch limit and the current value, in the model's unit.
struct InchRule {
  LONG (*minimum)(LONG tenths);
  LONG (*maximum)(LONG tenths);
};
// Limits are rounded inward, minimums up and maximums down, so a converted limit cannot fall
// outside its millimetre one: 900 becomes 3544 thousandths (3543.3 rounded up), and a maximum of
// 2970 becomes 11692 (11692.9 cut off).
LONG Min1000(LONG v) { return Mm10ToInch1000Ceil(v); }
LONG Max1000(LONG v) { return v * 1000 / 254; }
LONG Min100(LONG v) { return (v * 100 + 253) / 254; }
LONG Max100(LONG v) { return v * 100 / 254; }

LONG ClampOne(LONG mm, LONG inch, LONG minMm, LONG maxMm, bool thousandths) {
  LONG current, low, high;
  if (thousandths) {
    // The inch value stands unless it no longer names the millimetre size.
    current = Inch1000ToMm10(inch) != mm ? Mm10ToInch1000(mm) : inch;
    low = Min1000(minMm);
    high = Max1000(maxMm);
  } else {
    // The inch value passed in plays no part in this unit. Adding 127, half of 254, rounds to the
    // nearest: 2100 gives 827.
    current = (mm * 100 + 127) / 254;
    low = Min100(minMm);
    high = Max100(maxMm);
  }
  // The minimum is applied last, so it wins if rounding ever leaves low above high.
  return std::max(low, std::min(high, current));
}

}  // namespace

void ClampUserInchSize(const OemSizeS& mm, OemSizeL* inch, const UserSizeLimits& limits, bool thousandths) {
  inch->cx = ClampOne(mm.cx, inch->cx, limits.minWidth, limits.maxWidth, thousandths);
  inch->cy = ClampOne(mm.cy, inch->cy, limits.minLength, limits.maxLength, thousandths);
}

BOOL ApplyTimePaperSizes(const DeviceDescription* desc, OEMDEV* d, const PaperListEntry* outList, LONG outCount) {
  if (!desc || !d || !outList) return FALSE;
  PaperSize32 size{};
  PaperMargins32 margins{};
  // A failed lookup leaves sizPaper and rcMargin as they were, and the output size below then
  // starts from that earlier paper size.
  if (GetPaperSizeAndMargins(nullptr, d, nullptr, d->nPaperSize, FALSE, &size, &margins)) {
    d->sizPaper = {SHORT(size.width), SHORT(size.length)};
    d->rcMargin = {SHORT(margins.left), SHORT(margins.top), SHORT(margins.right), SHORT(margins.bottom)};
  }
  const LONG out = d->nOutPaperSize;
  // The paper's own size answers for the two ids excluded below, and is also the fallback when
  // neither the list nor the model yields a size.
  OemSizeS result = d->sizPaper;
  if (out != layout::kOutPaperSameAsInput && out != layout::kOutPaperAuto) {
    const LONG effective = GetEffectiveOutPaperId(desc, d);
    const PaperListEntry* entry = nullptr;
    if (IsServerFormId(effective) || IsCustomPaperId(effective))
      for (LONG i = 0; i < outCount && !entry; ++i)
        if (LONG(outList[i].paperId) == effective) entry = &outList[i];
    LONG width = 0, length = 0;
    if (entry) {
      // The doubled sheet is as wide as the entry is long and twice the entry's width in length:
      // 1000 by 1500 becomes 1500 by 2000.
      result = out == layout::kOutPaperDoubleSize ? OemSizeS{SHORT(entry->length), SHORT(2 * entry->width)}
                                          : OemSizeS{SHORT(entry->width), SHORT(entry->length)};
    } else if (GetOutPaperSize(desc, d, &width, &length)) {
      result = {SHORT(width), SHORT(length)};
    }
  }
  d->sizOutPaper = result;
  return TRUE;
}

void ReadBackPublicPaper(const OEMDEV& d, DWORD contextFlag, DEVMODEW* dm) {
  if (!dm) return;
  dm->dmPaperSize = d.nPaperSize;
  if (d.nPaperSize == kUserPaperId) {
    dm->dmPaperLength = d.sizInUserDefPaperMM.cy;
    dm->dmPaperWidth = d.sizInUserDefPaperMM.cx;
    if (contextFlag == 0) dm->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  } else {
    dm->dmPaperLength = 0;
    dm->dmPaperWidth = 0;
    // The length and width bits are cleared whatever contextFlag is, so the zeros above are not
    // announced as a size; unrelated bits stay.
    dm->dmFields = (dm->dmFields & ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
  }
}
