// The My Tab context questions and the two tables My Tab shares with the pages.
#include "stores/mytab_context/mytab_context.h"

#include "records/sheet_context.h"
#include "stores/sheet/sheet.h"

BOOL MyTab_IsEnabled(HWND window) {
  const PROPSHEETPAGEW* page = Sheet_FromWindow(window);
  if (Sheet_IsPlaceholder(page)) return FALSE;
  const UIWorkArea* work = Sheet_GetWorkArea(page);
  return work && work->bMyTabEnabled ? TRUE : FALSE;
}

MyTabContext* MyTab_GetContext(HWND window, const PROPSHEETPAGEW* page) {
  if (!page) {
    page = Sheet_FromWindow(window);
    if (Sheet_IsPlaceholder(page)) return nullptr;
  }
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  return native ? static_cast<MyTabContext*>(native->pMyTab) : nullptr;
}

BOOL MyTab_IsHosted(const PROPSHEETPAGEW* page) {
  if (!page) return FALSE;
  const MyTabContext* context = MyTab_GetContext(nullptr, page);
  return context && context->tag != 0 ? TRUE : FALSE;
}

BOOL MyTab_IsRebuilding(const PROPSHEETPAGEW* page) {
  const MyTabContext* context = page ? MyTab_GetContext(nullptr, page) : nullptr;
  return context && (context->flags & kMyTabRebuilding) ? TRUE : FALSE;
}

namespace {

const MyTabPageRow kPages[kMyTabPages] = {
    {100, "Prc_DocPaper1Proc", "Prop_Basic"},
    {101, "Prc_DocPaper2Proc", "Prop_Layout"},
    {110, "Prc_DocFinishingProc_T2", "Prop_Finisher"},
    {105, "Prc_DocQualityProc", "Prop_Quality"},
    {112, "Prc_DocCoverPageProc", "Prop_CoverPage"},
    {190, "Prc_DocWOProc", "Prop_WatermarksForms"},
    {187, "Prc_DocOtherProc", "Prop_Other"},
};

// Pages in the order 100, 101, 110, 112, 190, 105, 187 (not the tab table's).
#define G -1
#define END -2
const LONG kGroups[] = {
    100,
    1063, 1211, 1020, 1023, G,  // Orientation
    1001, 1000, G,              // PaperSize
    1036, 1141, 1040, G,        // OutPaperSize
    1178, 1115, 1227, 1228, 1033, 1206, 1067, G,  // Zoom
    1008, 1006, 1110, G,        // InTray
    1005, 1003, 1108, G,        // MediaType
    1898, G,                    // PaperSettingAuto
    1136, 1138, 1140, 1285, G,  // JobRetention
    2170, 2504, G,              // AuthenticationSetting
    1064, 1011, 1012, 1126, 2260, G,  // Copies
    1014, 1111, 1203, G,        // Collate
    1018, 2242, 1145, G,        // JobOffset
    1193, 1195, G,              // PaperOption1
    1287, G,                    // PaperSourceTraySetting
    END,
    101,
    1779, 1112, 1025, 1124, 1125, G,  // Nup
    1296, 2210, 1031, G,        // Combination
    1289, G,                    // Rotate180
    1290, 2279, G,              // SaveBlankPaper
    1294, 2211, 1035, 1147, G,  // Chapter
    1204, G,                    // PrintPositionSetting
    1065, 1286, 1113, G,        // DoubleSides
    1230, 2209, G,              // AdhesiveBind
    1128, G,                    // DriverBooklet
    1049, 1046, 2223, G,        // BindingEdge
    1288, 1052, 2224, G,        // BindingShift
    1291, 2212, 1212, G,        // ImageShift
    2306, 2307, G,              // TABImageShift
    END,
    110,
    1026, 2197, 1047, G,        // Staple
    1780, 2200, G,              // CenterStaple
    1029, 2198, 1050, G,        // HolePunch
    1037, 2199, 1053, G,        // Folding
    1781, 2201, G,              // CenterErase
    1044, 2202, G,              // Trim
    1182, 2203, 1021, 1184, 1185, 1186, G,  // DivideOutput
    1177, 2204, 1179, G,        // OutputTray
    1142, 2205, 1144, G,        // OutputOrder
    2117, 2206, 2118, G,        // PaperArrangement
    1183, 2207, G,              // PileMode
    1055, 2208, G,              // Tandem
    2304, 2303, 2305, G,        // PerfectBinding
    END,
    112,
    1148, 1217, 1305, 1308, 1151, 1311, G,  // FrontCover
    1150, 1152, 1314, 1315, 1153, 1316, G,  // BackCover
    1149, 1158, 1317, 1156, 1160, 1327, G,  // SeparatePage
    1214, 1154, 1320, 1321, 1155, 1322, G,  // OHP_Interleave
    END,
    190,
    1208, 2216, 2523, 1280, 2215, 1255, G,  // Watermark
    1164, 1166, 2191, G,        // CopyProtect
    1202, 1162, 2194, G,        // HeaderFooter
    3103, 3105, 3104, 1326, 3106, 3107, G,  // Overlay_Switch
    1276, 2533, G,              // Ovl_Create
    1205, 1219, 1326, 1279, G,  // Overlay
    2338, 2340, 2113, 2192, 2114, 2193, 2115, G,  // Numbering
    END,
    105,
    1834, 1835, 2220, G,        // TwoColors
    2355, 2356, 2354, G,        // PrintWithBlack
    1295, G,                    // ColorAdjustment
    1019, 1117, 1028, 1007, 1119, G,  // ColorSetting
    1165, 1297, 1013, G,        // Resolution
    3156, 3159, G,              // AutoTrapping
    3157, 3160, 3158, G,        // BlackOverPrint
    1304, 1307, G,              // Pattern
    1299, 2544, 1300, G,        // ImageCompression
    1298, 2213, G,              // GlossyMode
    1310, 1168, G,              // ColorSeparation
    1009, 1167, G,              // TonerSave
    2347, 2346, 2348, G,        // EdgeType
    1301, G,                    // FontSetting
    END,
    187,
    2263, 2264, G,              // ExcelJobCtrl
    2261, 2262, G,              // OverlayForPPT
    1218, 1880, 2501, G,        // EmailNotify
    2527, 2528, G,              // RectOutMode
    2592, 2591, G,              // (no display string)
    2597, 2596, 2598, G,        // ChkBlankRatio
    1865, G,                    // VersionInfo
    END,
    0,
};
#undef G
#undef END
static_assert(sizeof kGroups / sizeof kGroups[0] == kMyTabGroupTableValues);

}  // namespace

const MyTabPageRow* MyTabPageTable() { return kPages; }

int MyTab_PageRow(DWORD dialogId) {
  for (int i = 0; i < kMyTabPages; ++i)
    if (kPages[i].dialogId == dialogId) return i;
  return -1;
}

const LONG* MyTabGroupTable() { return kGroups; }
