// The My Tab context questions, where a clone stands, and the two tables My
// Tab shares with the pages.
#include "stores/mytab_context/mytab_context.h"

#include "dialog_ids.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet.h"

// Goes from the window to its page and from there to the sheet's work area, leaving with FALSE at
// the first step that yields nothing. The flag is reduced to TRUE or FALSE, so callers may compare
// the result with either.
BOOL MyTab_IsEnabled(HWND window) {
  const PROPSHEETPAGEW* page = Sheet_FromWindow(window);
  // A placeholder page has to be turned away before its work area is asked for.
  if (Sheet_IsPlaceholder(page)) return FALSE;
  const UIWorkArea* work = Sheet_GetWorkArea(page);
  return work && work->bMyTabEnabled ? TRUE : FALSE;
}

// The route shared by the functions below. A given `page` decides alone and `window` is then
// ignored, which is why callers holding a page pass a null window. The placeholder test applies
// only to a page looked up from the window. The result points at the sheet's own record, not at a
// copy, so callers see its current tag, flags and scroll position.
MyTabContext* MyTab_GetContext(HWND window, const PROPSHEETPAGEW* page) {
  if (!page) {
    page = Sheet_FromWindow(window);
    if (Sheet_IsPlaceholder(page)) return nullptr;
  }
  // Null is a normal answer here: either the page has no native work area, or its `pMyTab` was
  // never filled.
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  return native ? static_cast<MyTabContext*>(native->pMyTab) : nullptr;
}

// Tests for a nonzero tag, not for the value kMyTabTag. The existence of the context is not
// enough: between dispatches it stays in the work area with tag 0, and the answer is then FALSE.
BOOL MyTab_IsHosted(const PROPSHEETPAGEW* page) {
  // Without this return, a null page would send MyTab_GetContext to look up a page from the null
  // window passed with it.
  if (!page) return FALSE;
  const MyTabContext* context = MyTab_GetContext(nullptr, page);
  return context && context->tag != 0 ? TRUE : FALSE;
}

// Looks only at the kMyTabRebuilding bit and not at the tag. Flags of 0x201 give TRUE, while 0x01,
// a mere rebuild request, gives FALSE.
BOOL MyTab_IsRebuilding(const PROPSHEETPAGEW* page) {
  const MyTabContext* context = page ? MyTab_GetContext(nullptr, page) : nullptr;
  return context && (context->flags & kMyTabRebuilding) ? TRUE : FALSE;
}

// Finds the clone by a linear search of the clone list and turns its recorded rectangle into a
// position and a size. `out` is written only when TRUE is returned, so a caller can keep its own
// default place on FALSE.
BOOL MyTab_GetClonePos(HWND window, DWORD controlId, MyTabClonePos* out) {
  const MyTabContext* context = MyTab_GetContext(window, nullptr);
  // The tag limits the answer to the time hosted handlers run. The list and the window array are
  // both tested because the loop reads them side by side with one index.
  if (!out || !context || !context->tag || !context->templates || !context->cloneList || !context->cloneWindows)
    return FALSE;
  // Only My Tab's own window holds the clones: a page or popup of the same
  // sheet with a control of that id keeps its own place.
  if (window != context->child) return FALSE;
  // The context holds the list as an untyped pointer. `entries` is declared with one element, but
  // `count` tells how many really follow, so the loop must be bounded by `count` and not by the
  // declared size.
  const auto* clones = static_cast<const MyTabCloneList*>(context->cloneList);
  for (DWORD i = 0; i < clones->count; ++i) {
    if (clones->entries[i].controlId != controlId) continue;
    // The first entry of an id is its clone; without a window there is none.
    if (!context->cloneWindows[i]) return FALSE;
    // Only the vertical position depends on scrolling. A recorded place of left 10, top 200, right
    // 110, bottom 220 with scrollPos 50 gives x 10, y 150, width 100, height 20. A clone scrolled
    // off the top gets a negative y.
    const RECT& r = clones->entries[i].place;
    *out = {r.left, r.top - context->scrollPos, r.right - r.left, r.bottom - r.top};
    return TRUE;
  }
  // Reached when no entry carries the id, which includes an empty list.
  return FALSE;
}

namespace {

// The index of a row is what MyTab_PageRow returns, so reordering rows changes the number each
// page is known by. The row count must stay equal to kMyTabPages, since a row left out would be
// filled with zeros and match dialog id 0.
const MyTabPageRow kPages[kMyTabPages] = {
    {tpl::kBasics, "Prc_DocPaper1Proc", "Prop_Basic"},
    {tpl::kLayout, "Prc_DocPaper2Proc", "Prop_Layout"},
    {tpl::kFinish, "Prc_DocFinishingProc_T2", "Prop_Finisher"},
    {tpl::kQuality, "Prc_DocQualityProc", "Prop_Quality"},
    {tpl::kCover, "Prc_DocCoverPageProc", "Prop_CoverPage"},
    {tpl::kOverlay, "Prc_DocWOProc", "Prop_WatermarksForms"},
    {tpl::kOther, "Prc_DocOtherProc", "Prop_Other"},
};

// Pages in the order 100, 101, 110, 112, 190, 105, 187 (not the tab table's).
#define G -1
// END must follow the last G of each page: ForEachMyTabGroupControl leaves a page only at -2, and
// without it would take the next page id for a control. G and END are undefined after the table so
// that such short names do not reach later code.
#define END -2
// The first id after a page id or after a G is the key of its group, so moving another control to
// the front changes the key under which the group is known. The order inside a group is also the
// order in which ForEachMyTabGroupControl visits it. A control may belong to two groups:
// kOverlayFormList stands in both Overlay_Switch and Overlay, so a walk over that page visits it
// twice.
const LONG kGroups[] = {
    tpl::kBasics,
    ctl::kOrientationGroup, ctl::kOrientationPicture, ctl::kPortrait, ctl::kLandscape, G,  // Orientation
    ctl::kPaperSizeLabel, ctl::kPaperSize, G,  // PaperSize
    ctl::kOutPaperSizeLabel, ctl::kOutPaperSizePicture, ctl::kOutPaperSize, G,  // OutPaperSize
    ctl::kZoomGroup, ctl::kZoomIcon, ctl::kZoomAuto, ctl::kZoomManual, ctl::kZoomEdit, ctl::kZoomSpin,
        ctl::kZoomPercentLabel, G,  // Zoom
    ctl::kInTrayLabel, ctl::kInTray, ctl::kInTrayIcon, G,  // InTray
    ctl::kMediaTypeLabel, ctl::kMediaType, ctl::kMediaTypeIcon, G,  // MediaType
    ctl::kPaperAutoTrayButton, G,  // PaperSettingAuto
    ctl::kOutputMethodLabel, ctl::kOutputMethod, ctl::kOutputMethodIcon, ctl::kUserSettingButton, G,  // JobRetention
    ctl::kAuthenticationButton, ctl::kAuthenticationIcon, G,  // AuthenticationSetting
    ctl::kCopiesLabel, ctl::kCopies, ctl::kCopiesSpin, ctl::kCopiesRange, ctl::kCopiesIcon, G,  // Copies
    ctl::kCollate, ctl::kCollateIcon, ctl::kCollatePicture, G,  // Collate
    ctl::kJobOffset, ctl::kJobOffsetIcon, ctl::kJobOffsetPicture, G,  // JobOffset
    ctl::kPaperOption1, ctl::kPaperOption1Icon, G,  // PaperOption1
    ctl::kPaperSettingButton, G,  // PaperSourceTraySetting
    END,
    tpl::kLayout,
    ctl::kNupCheck, ctl::kNupIcon, ctl::kNupList, ctl::kNupStyleButton, ctl::kNupStyleIcon, G,  // Nup
    ctl::kConsolidateCheck, ctl::kConsolidateIcon, ctl::kConsolidateList, G,  // Combination
    ctl::kRotate180, G,  // Rotate180
    ctl::kSaveBlankPaper, ctl::kSaveBlankPaperIcon, G,  // SaveBlankPaper
    ctl::kChapterCheck, ctl::kChapterIcon, ctl::kChapterExample, ctl::kChapterPages, G,  // Chapter
    ctl::kPrintPositionButton, G,  // PrintPositionSetting
    ctl::kDoubleSidesLabel, ctl::kDoubleSidesList, ctl::kDoubleSidesIcon, G,  // DoubleSides
    ctl::kAdhesiveBinding, ctl::kAdhesiveBindingIcon, G,  // AdhesiveBind
    ctl::kBookletButton, G,  // DriverBooklet
    ctl::kBindingEdgeLabel, ctl::kBindingEdgeList, ctl::kBindingEdgeIcon, G,  // BindingEdge
    ctl::kBindingMarginCheck, ctl::kBindingMarginButton, ctl::kBindingMarginIcon, G,  // BindingShift
    ctl::kImageShiftCheck, ctl::kImageShiftIcon, ctl::kImageShiftButton, G,  // ImageShift
    ctl::kTabImageShiftCheck, ctl::kTabImageShiftButton, G,  // TABImageShift
    END,
    tpl::kFinish,
    ctl::kStaple, ctl::kStapleIcon, ctl::kStapleMode, G,  // Staple
    ctl::kCenterStaple, ctl::kCenterStapleIcon, G,  // CenterStaple
    ctl::kPunch, ctl::kPunchIcon, ctl::kPunchMode, G,  // HolePunch
    ctl::kFold, ctl::kFoldIcon, ctl::kFoldMode, G,  // Folding
    ctl::kCenterErase, ctl::kCenterEraseIcon, G,  // CenterErase
    ctl::kTrim, ctl::kTrimIcon, G,  // Trim
    ctl::kDivision, ctl::kDivisionIcon, ctl::kDivisionLabel, ctl::kDivisionCount, ctl::kDivisionSpin,
        ctl::kDivisionRange, G,  // DivideOutput
    ctl::kOutTrayLabel, ctl::kOutTrayIcon, ctl::kOutTray, G,  // OutputTray
    ctl::kOutputOrderLabel, ctl::kOutputOrderIcon, ctl::kOutputOrder, G,  // OutputOrder
    ctl::kPaperArrangementLabel, ctl::kPaperArrangementIcon, ctl::kPaperArrangement, G,  // PaperArrangement
    ctl::kPileMode, ctl::kPileModeIcon, G,  // PileMode
    ctl::kTandem, ctl::kTandemIcon, G,  // Tandem
    ctl::kPerfectBinding, ctl::kPerfectBindingIcon, ctl::kPerfectBindingButton, G,  // PerfectBinding
    END,
    tpl::kCover,
    ctl::kFrontCover, ctl::kFrontCoverIcon, ctl::kFrontCoverMode, ctl::kFrontCoverTrayLabel,
        ctl::kFrontCoverTrayIcon, ctl::kFrontCoverTray, G,  // FrontCover
    ctl::kBackCover, ctl::kBackCoverIcon, ctl::kBackCoverMode, ctl::kBackCoverTrayLabel, ctl::kBackCoverTrayIcon,
        ctl::kBackCoverTray, G,  // BackCover
    ctl::kSeparator, ctl::kSeparatorIcon, ctl::kSeparatorMode, ctl::kSeparatorTrayLabel, ctl::kSeparatorTrayIcon,
        ctl::kSeparatorTray, G,  // SeparatePage
    ctl::kOhpInterleave, ctl::kOhpInterleaveIcon, ctl::kOhpMode, ctl::kOhpTrayLabel, ctl::kOhpTrayIcon,
        ctl::kOhpTray, G,  // OHP_Interleave
    END,
    tpl::kOverlay,
    ctl::kWatermarkCheck, 2216, 2523, ctl::kWatermarkList, 2215, ctl::kWatermarkEditButton, G,  // Watermark
    ctl::kCopyProtectCheck, ctl::kCopyProtectSetting, ctl::kCopyProtectIcon, G,  // CopyProtect
    ctl::kHeaderFooterCheck, ctl::kHeaderFooterSetting, 2194, G,  // HeaderFooter
    ctl::kOverlayModeLabel, ctl::kOverlayModeStopIcon, ctl::kOverlayModeList, ctl::kOverlayFormList,
        ctl::kOverlayChosenText, ctl::kOverlayDeviceInfoButton, G,  // Overlay_Switch
    ctl::kOverlayCreateCheck, ctl::kOverlayCreateStopIcon, G,  // Ovl_Create
    ctl::kOverlayCheck, ctl::kOverlayStopIcon, ctl::kOverlayFormList, ctl::kOverlayInfoButton, G,  // Overlay
    ctl::kNumberingCheck, 2340, ctl::kDateTimeCheck, 2192, ctl::kPageNumberCheck, 2193,
        ctl::kDateTimeSetting, G,  // Numbering
    END,
    tpl::kQuality,
    ctl::kTwoColorsLabel, ctl::kTwoColors, ctl::kTwoColorsIcon, G,  // TwoColors
    ctl::kPrintBlack, ctl::kPrintBlackScope, ctl::kPrintBlackIcon, G,  // PrintWithBlack
    ctl::kColorAdjustButton, G,  // ColorAdjustment
    ctl::kColorMatchLabel, ctl::kColorMatchIcon, ctl::kColorMatch, ctl::kColorDetailButton,
        ctl::kColorDetailIcon, G,  // ColorSetting
    ctl::kResolutionLabel, ctl::kResolutionIcon, ctl::kResolution, G,  // Resolution
    ctl::kAutoTrapping, ctl::kAutoTrappingIcon, G,  // AutoTrapping
    ctl::kBlackOverPrint, ctl::kBlackOverPrintIcon, ctl::kBlackOverPrintScope, G,  // BlackOverPrint
    ctl::kPatternLabel, ctl::kPattern, G,  // Pattern
    ctl::kCompressionLabel, ctl::kCompressionIcon, ctl::kCompression, G,  // ImageCompression
    ctl::kGlossyMode, ctl::kGlossyModeIcon, G,  // GlossyMode
    ctl::kColorSeparation, ctl::kColorSeparationIcon, G,  // ColorSeparation
    ctl::kTonerSave, ctl::kTonerSaveIcon, G,  // TonerSave
    ctl::kEdgeType, ctl::kEdgeTypeIcon, ctl::kEdgeLevel, G,  // EdgeType
    ctl::kFontSettingButton, G,  // FontSetting
    END,
    tpl::kOther,
    ctl::kExcelJobCtrl, ctl::kExcelJobCtrlIcon, G,  // ExcelJobCtrl
    ctl::kPptJobCtrl, ctl::kPptJobCtrlIcon, G,  // OverlayForPPT
    ctl::kEmailNotify, ctl::kEmailAddress, ctl::kEmailNotifyIcon, G,  // EmailNotify
    ctl::kRectOutMode, ctl::kRectOutModeIcon, G,  // RectOutMode
    ctl::kTwoColorGradation, ctl::kTwoColorGradationIcon, G,  // (no display string)
    ctl::kChkBlankRatio, ctl::kChkBlankRatioIcon, ctl::kChkBlankRatioLevel, G,  // ChkBlankRatio
    ctl::kVersionButton, G,  // VersionInfo
    END,
    0,
};
#undef G
#undef END
// Counts every value, including page ids, the -1 and -2 marks and the closing 0. Adding a group of
// two controls therefore raises kMyTabGroupTableValues by three.
static_assert(sizeof kGroups / sizeof kGroups[0] == kMyTabGroupTableValues);

}  // namespace

// Points at constant static data: it stays valid for the life of the module and must not be freed.
const MyTabPageRow* MyTabPageTable() { return kPages; }

// Searches the tab table, whose order differs from that of the group table: kCover is row 4 here
// but the fourth page, index 3, there. The result must not be used to count pages in kGroups.
int MyTab_PageRow(DWORD dialogId) {
  for (int i = 0; i < kMyTabPages; ++i)
    if (kPages[i].dialogId == dialogId) return i;
  // Callers must test for -1 before using the result as an index.
  return -1;
}

// Carries no length; readers stop at the 0 that stands where a page id would.
const LONG* MyTabGroupTable() { return kGroups; }
