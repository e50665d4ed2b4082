// The option-list fields of the model record, by name, in record order: the
// record frees and dumps them from this one table.
#pragma once

#include "model/device_description.h"

// Pairs the name of an option list with a pointer to its member in DeviceDescription, so that code
// can loop over the lists without naming them. Applied to a record, the member pointer yields the
// list's first row, or null where the record holds no such list.
struct ListField {
  // The member's own spelling, not the entry name in the file: OzuReruLocationList here,
  // OzuReru_Location there.
  const char* name;
  OptionRecord* DeviceDescription::*field;
};

// The name is made from the member itself, so text and pointer cannot drift apart and a misspelt
// member does not compile.
#define VLM_LIST_FIELD(name) ListField{#name, &DeviceDescription::name}
// A list left out of this table is skipped by code that loops over it.
inline constexpr ListField kListFields[] = {
    VLM_LIST_FIELD(PaperSizeList),
    VLM_LIST_FIELD(OutPaperSizeList),
    VLM_LIST_FIELD(MediaTypeList),
    VLM_LIST_FIELD(InTrayList),
    VLM_LIST_FIELD(OutputTrayList),
    VLM_LIST_FIELD(MediaWeightList),
    VLM_LIST_FIELD(MediaColorList),
    VLM_LIST_FIELD(ResolutionList),
    VLM_LIST_FIELD(CombinationList),
    VLM_LIST_FIELD(FoldingList),
    VLM_LIST_FIELD(HolePunchList),
    VLM_LIST_FIELD(OutputOrderList),
    VLM_LIST_FIELD(PerPageListPrintTypeList),
    VLM_LIST_FIELD(MediaPrePunchedList),
    VLM_LIST_FIELD(StapleList),
    VLM_LIST_FIELD(PerPageListStapleList),
    VLM_LIST_FIELD(OutputMethodList),
    VLM_LIST_FIELD(JobRetentionList),
    VLM_LIST_FIELD(OzuReruLocationList),
    VLM_LIST_FIELD(ProfLocationList),
    VLM_LIST_FIELD(FCoverTrayList),
    VLM_LIST_FIELD(BCoverTrayList),
    VLM_LIST_FIELD(SeparatePageTrayList),
    VLM_LIST_FIELD(OHPIntTrayList),
    VLM_LIST_FIELD(PIFrontCoverList),
    VLM_LIST_FIELD(PIBackCoverList),
    VLM_LIST_FIELD(PerPageListPaperSrcList),
    VLM_LIST_FIELD(TabPaperPaperSizeList),
    VLM_LIST_FIELD(CollateList),
    VLM_LIST_FIELD(OHPInterleaveList),
    VLM_LIST_FIELD(PaperArrangementList),
    VLM_LIST_FIELD(MediaTypeTrayList),
    VLM_LIST_FIELD(NMEDensityList),
    VLM_LIST_FIELD(SmoothingOpList),
    VLM_LIST_FIELD(ThinningOpList),
    VLM_LIST_FIELD(BindingEdgeMFPList),
    VLM_LIST_FIELD(DoubleSidesList),
    VLM_LIST_FIELD(SelectColorList),
};
#undef VLM_LIST_FIELD
