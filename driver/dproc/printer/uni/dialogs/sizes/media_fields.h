// The media a tray record holds (type, basis weight, colour, holes) as the
// two paper settings popups offer them: each field's combo, label, column
// and model list, and its value in a tray record.
#pragma once

#include <dialog_ids.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "model/device_description.h"
#include "records/oemdev.h"
#include "sheetui/pagekit/page_def.h"
#include "stores/papers/media_list.h"

namespace sizedlg {

struct MediaField {
  int combo, label;
  MediaColumn column;
  OptionRecord* DeviceDescription::*list;
};
inline constexpr MediaField kMediaFields[] = {
    {ctl::kMediaType, ctl::kMediaTypeLabel, kMediaType, &DeviceDescription::MediaTypeList},
    {ctl::kMediaWeight, ctl::kMediaWeightLabel, kMediaWeight, &DeviceDescription::MediaWeightList},
    {ctl::kMediaColor, ctl::kMediaColorLabel, kMediaColor, &DeviceDescription::MediaColorList},
    {ctl::kMediaHole, ctl::kMediaHoleLabel, kMediaHole, &DeviceDescription::MediaPrePunchedList},
};

// The field of a combo; null for another control.
inline const MediaField* FindMediaField(int combo) {
  for (const MediaField& x : kMediaFields)
    if (x.combo == combo) return &x;
  return nullptr;
}

inline LONG MediaValue(const PTInfo& row, MediaColumn c) {
  switch (c) {
    case kMediaType: return row.nPaperType2;
    case kMediaWeight: return row.nPaperWeight;
    case kMediaColor: return row.nPaperColor;
    default: return row.nPaperPrePunched;
  }
}
// The column's field of a row of `d` (a change keeps it).
inline FieldRef MediaFieldOf(const OEMDEV& d, const PTInfo& row, MediaColumn c) {
  const void* at = c == kMediaType     ? static_cast<const void*>(&row.nPaperType2)
                   : c == kMediaWeight ? static_cast<const void*>(&row.nPaperWeight)
                   : c == kMediaColor  ? static_cast<const void*>(&row.nPaperColor)
                                       : static_cast<const void*>(&row.nPaperPrePunched);
  const WORD size = c == kMediaHole ? WORD(sizeof row.nPaperPrePunched) : WORD(sizeof row.nPaperType2);
  return FieldRef{WORD(static_cast<const BYTE*>(at) - reinterpret_cast<const BYTE*>(&d)), size};
}
inline void SetMediaValue(PTInfo& row, MediaColumn c, LONG v) {
  switch (c) {
    case kMediaType: row.nPaperType2 = SHORT(v); break;
    case kMediaWeight: row.nPaperWeight = SHORT(v); break;
    case kMediaColor: row.nPaperColor = SHORT(v); break;
    default: row.nPaperPrePunched = BYTE(v); break;
  }
}

// Fills the four combos from the model's lists.
void FillMediaCombos(HWND dialog);
// Shows each combo and its label where the model has its column and selects
// the record's value (no selection for a value no row has, or no record).
void ShowMediaCombos(HWND dialog, const PTInfo* row);
// On a sheet that may not be changed the combos and labels are disabled.
void MediaCombosReadOnly(HWND dialog, const PROPSHEETPAGEW* page);
// WM_MEASUREITEM and WM_DRAWITEM of the owner-drawn combos: their option rows.
// TRUE when the message was a combo's.
BOOL MediaCombosDrawMessage(UINT message, LPARAM lParam);

}  // namespace sizedlg
