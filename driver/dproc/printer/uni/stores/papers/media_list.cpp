/*
 * Decides which media columns a model shows and numbers its paper sources without the automatic
 * tray. MediaTrayRows and MediaTrayStartRow walk the same list and skip the same id, so the start
 * row is an index into the collected rows. MediaTypeList_WriteTrayRows copies those rows into the
 * installed-options block.
 */
#include "stores/papers/media_list.h"

#include <cstring>

#include "model/option_lists.h"

namespace {

constexpr LONG kAutoTrayId = 7;

}  // namespace

bool IsMediaColumnShown(const DeviceDescription* desc, MediaColumn column) {
  if (!desc || column == kMediaSize || column == kMediaOrient) return false;
  if (column == kMediaWeight && !desc->MediaWeight) return false;
  if (column == kMediaColor && !desc->MediaColor) return false;
  if (column == kMediaHole && !desc->MediaPrePunched) return false;
  switch (desc->Dlg_MediaType) {
    case 1: return true;
    case 2: return column != kMediaWeight;
    case 3: return column == kMediaTray || column == kMediaType;
    default: return false;
  }
}

int MediaTrayRows(const DeviceDescription* desc, const OptionRecord* rows[10]) {
  int n = 0;
  if (!desc) return 0;
  for (const OptionRecord* r = desc->InTrayList; r && r->keyword[0] && n < DEVOPTION_TRAY_COUNT; r = NextOptionRow(r))
    if (r->id != kAutoTrayId) rows[n++] = r;
  return n;
}

int MediaTrayStartRow(const DeviceDescription* desc, LONG source) {
  bool reached = false;
  int row = 0;
  for (const OptionRecord* r = desc ? desc->InTrayList : nullptr; r && r->keyword[0] && row < DEVOPTION_TRAY_COUNT;
       r = NextOptionRow(r)) {
    const bool automatic = r->id == kAutoTrayId;
    // Stays set once the source is found. For ids 1, 7, 2 and source 7, the automatic row sets it
    // without being counted, and id 2 is returned as row 1.
    reached = reached || r->id == source;
    if (reached && !automatic && !r->iconShown) return row;
    if (!automatic) ++row;
  }
  return 0;
}

int MediaTypeList_WriteTrayRows(const DeviceDescription* desc, DevOption* devOption) {
  if (!devOption) return 0;
  const OptionRecord* rows[DEVOPTION_TRAY_COUNT] = {};
  const int n = MediaTrayRows(desc, rows);
  for (int i = 0; i < n; ++i) {
    DevOptionTray& tray = devOption->InTrayInfo[i];
    std::memset(tray.keyword, 0, sizeof tray.keyword);
    // One byte less than the field is copied, so the zeroed last byte ends the keyword.
    std::memcpy(tray.keyword, rows[i]->keyword, sizeof tray.keyword - 1);
    tray.trayId = rows[i]->id;
  }
  return n;
}
