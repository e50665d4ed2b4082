// The driver's fixed key-to-id tables: the ids the settings store for the keys
// of the lists whose rows the model description names by key only (the colour
// lists and a few others). The settings loader and the model library read
// them. Per-object tables are written with the "Text_" keys; the image and
// graphics keys replace that prefix by "Img_" or "Graph_".
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

namespace fixedkeys {

struct KeyValue {
  const char* key;
  LONG value;
};

inline constexpr KeyValue kColorSettingKeys[] = {
    {"Color_Auto", 0}, {"Color_Doc", 1}, {"Color_Photo", 2},  {"Color_Presen", 3},  {"Color_DTP", 4},
    {"Color_Web", 5},  {"Color_CAD", 6}, {"Color_ICM", 7},    {"Color_Custom", 8}, {"Color_Disable", 9},
};
// Per-object keys are written for text; image and graphics replace "Text_".
inline constexpr KeyValue kRgbProfileKeys[] = {
    {"Text_DeviceRGB", 0},       {"Text_sRGB", 1},          {"Text_AdobeRGB1998", 128}, {"Text_AppleRGB", 129},
    {"Text_CIERGB", 130},        {"Text_ColorMatchRGB", 131}, {"Text_NTSC1953", 132},   {"Text_PAL", 133},
    {"Text_SMPTE_C", 134},       {"Text_sRGB_MS", 135},     {"Text_WideGamutRGB", 136}, {"Text_SMPTE_240M", 137},
    {"Text_EFIRGB", 138},        {"Text_sRGB_Standard", 139}, {"Text_ProPhotoRGB", 140}, {"Text_BlueAdjust", 141},
    {"Text_RGBProf_SameAs", 2},
};
inline constexpr KeyValue kColorMatchKeys[] = {
    {"Text_Vivid", 0}, {"Text_Photographic", 1}, {"Text_Proof", 2}, {"Text_Match", 3}, {"Text_RGBColorMatch_SameAs", 4},
};
inline constexpr KeyValue kGrayKeys[] = {
    {"Text_4Color", 0}, {"Text_BandG", 1}, {"Text_BlackOnly", 2}, {"Text_RGBGray_SameAs", 3},
};
inline constexpr KeyValue kHalftoneKeys[] = {
    {"Text_UltraDetail", 0}, {"Text_Detail", 1}, {"Text_Smooth", 2}, {"Text_Halftone_SameAs", 5},
};
inline constexpr KeyValue kGraphHalftoneKeys[] = {
    {"Graph_UltraDetail", 0}, {"Graph_Detail", 1}, {"Graph_Smooth", 2},
    {"Graph_HalftoneText", 3}, {"Graph_HalftoneImage", 4}, {"Graph_Halftone_SameAs", 5},
};
inline constexpr KeyValue kDestinationKeys[] = {{"Text_DestAuto", 0}, {"Text_Destination_SameAs", 1}};
inline constexpr KeyValue kSimulationKeys[] = {
    {"Simu_None", 0}, {"Simu_SWOP", 1}, {"Simu_Euroscale", 2}, {"Simu_CommercialPress", 3},
    {"Simu_TOYO", 4}, {"Simu_DIC", 5}, {"Simu_JapanColor", 6},
};
inline constexpr KeyValue kPrintWithBlackKeys[] = {{"PrnBk_TextAndGraphics", 0}, {"PrnBk_All", 1}, {"PrnBk_Text", 2}};
inline constexpr KeyValue kBlankRatioKeys[] = {{"ChkBlankRatio_75", 75}, {"ChkBlankRatio_50", 50}};
inline constexpr KeyValue kBindingPortraitKeys[] = {
    {"LongEdgeLeft", 0}, {"LongEdgeRight", 1}, {"ShortEdgeTop", 6}, {"ShortEdgeBottom", 7},
};
inline constexpr KeyValue kBindingLandscapeKeys[] = {
    {"LongEdgeTop", 2}, {"LongEdgeBottom", 3}, {"ShortEdgeLeft", 4}, {"ShortEdgeRight", 5},
};
inline constexpr KeyValue kPureBlackKeys[] = {{"OT_Auto", 0}, {"OT_PureBlack_OFF", 1}, {"OT_PureBlack_ON", 2}};

struct FixedTable {
  const char* setting;    // exact setting name, or the per-object suffix behind "Text_"
  bool perObject;         // the setting is "Text_<suffix>", "Img_<suffix>" or "Graph_<suffix>"
  const KeyValue* rows;
  size_t count;
};
#define VLM_TABLE(name, perObject, rows) {name, perObject, rows, sizeof rows / sizeof rows[0]}
inline constexpr FixedTable kFixedTables[] = {
    VLM_TABLE("ColorSetting", false, kColorSettingKeys),
    VLM_TABLE("RGBProf", true, kRgbProfileKeys),
    VLM_TABLE("RGBColorMatch", true, kColorMatchKeys),
    VLM_TABLE("RGBGray", true, kGrayKeys),
    VLM_TABLE("Graph_Halftone", false, kGraphHalftoneKeys),
    VLM_TABLE("Halftone", true, kHalftoneKeys),
    VLM_TABLE("Destination", true, kDestinationKeys),
    VLM_TABLE("SimulationProf", false, kSimulationKeys),
    VLM_TABLE("PrintWithBlack_op", false, kPrintWithBlackKeys),
    VLM_TABLE("ChkBlankRatio_op", false, kBlankRatioKeys),
    VLM_TABLE("BindingEdge_PRN_Portrait", false, kBindingPortraitKeys),
    VLM_TABLE("BindingEdge_PRN_Landscape", false, kBindingLandscapeKeys),
    VLM_TABLE("ColAdj_PureBlack", false, kPureBlackKeys),
};
#undef VLM_TABLE

// Settings whose rows are numbered by their position in the description's list.
inline constexpr const char* kPositionSettings[] = {"RGBProf", "DestinationProf", "Simu_CMYKGray"};

// The id of `key` in the fixed table of `setting` (exact, ignoring case).
// False when the setting has no fixed table or the table lacks the key; the
// position-numbered settings have none.
bool FindId(const char* setting, const char* key, LONG* id);

}  // namespace fixedkeys
