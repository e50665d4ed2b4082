// The registry of the tables that the localisation pass fills, with the
// built-in content of each. A dialog that brings its own tables adds them
// here (a table definition and one registry row); the pass finds them by name.
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include <dialog_ids.h>

#include "model/device_description.h"
#include "records/oemdev_values.h"
#include "stores/localize/builders.h"
#include "stores/localize/tables.h"

namespace {

#pragma pack(push, 1)
// Option rows longer than the standard 144 bytes: the extra bytes belong to the table's owner.
template <DWORD Extra>
struct WideOptionRow {
  // The head comes first, so a row with extra bytes can still be read through an OptionRecord
  // pointer, which is how FindOptionRows hands rows out. It carries the row's own size, its
  // keyword, its id and its icon id, the four values MakeRow sets.
  OptionRecord head;
  // Room for 47 characters and a closing zero, the bound MakeNamedRow copies to. The registry rows
  // built by OPTS state the same 48, so a new length here has to be carried over to them.
  WCHAR displayName[48];
  // These bytes are zero in a built-in row, because MakeRow clears the whole row and then writes
  // to the head alone. Extra is 1 for Row145 and 97 for Row241.
  BYTE extra[Extra];
};
#pragma pack(pop)
using Row144 = OptionRow144;
using Row145 = WideOptionRow<1>;
using Row146 = FlaggedOptionRow;
using Row241 = WideOptionRow<97>;
// The totals come from a 48-byte head and 48 name units of two bytes: 48 + 96 + 1 = 145 and 48 +
// 96 + 97 = 241. Without the one-byte packing an odd total would be padded up to the name's
// alignment, and the row size kept in the rows and in the registry would change with it. The
// assert stops the build in that case.
static_assert(sizeof(Row145) == 145 && sizeof(Row241) == 241);

// Rows are made at compile time, so the tables are ready before any code of
// the library runs.
template <typename T>
constexpr T MakeRow(const char* key, LONG id) {
  // Value-initialising clears the whole row, which the rest of the function relies on: the keyword
  // gets its closing zero from here, the display name starts out empty, and bytes that belong to
  // one row type only, such as extra or parameter, start as zero.
  T row{};
  // The size is that of the full row type, not of the head, since rows of 144, 145, 146 and more
  // bytes are handed out through the same OptionRecord pointer. A reader steps from row to row by
  // this value. The end row carries it as well.
  row.head.rowSize = sizeof(T);
  // The copy stops at the key's end or one short of the field, so the last character stays zero
  // and the keyword is a proper string even when the key is too long. A longer key is cut without
  // notice and would then no longer equal the name it was meant to match.
  for (int i = 0; key[i] != 0 && i < OPTION_KEYWORD_SIZE - 1; ++i) row.head.keyword[i] = key[i];
  // Ids are unique neither across tables nor against the end row: "FontDL_Auto" and "Portrait"
  // style rows start at 0 or 1 as their setting needs, and OEND also has id 0. The end of a table
  // is therefore told by its empty keyword, not by the id.
  row.head.id = id;
  // A row with a keyword starts with the warning icon, while the end row, whose key is empty, gets
  // 0. The test looks at the first character of the key, so the one function can make both sorts
  // of row.
  row.head.iconId = key[0] != 0 ? OPTION_ICON_WARNING : 0;
  return row;
}
// Makes a row without a display name. The row type is passed on to MakeRow, which takes the row
// size from it, so it has to be the type the surrounding TABLE was given.
#define OROW(T, key, id) MakeRow<T>(key, id)
// For row types with a displayName member. The name is a u"" literal, as in u"Bold Italic", and is
// what the row shows as long as nothing overwrites the working copy; a reset brings it back.
#define NROW(T, key, id, name) MakeNamedRow<T>(key, id, name)
// The end row: empty keyword, id 0, icon 0, but the normal row size. Walkers stop at it, so a
// table of option rows has to close with one, and it is part of the row count the registry
// computes. More than one is allowed: "CPE_String.Driver" has nine strings and eight end rows, 17
// in all, to equal the 8 + 8 + 1 rows of "CPE_String" it is copied over.
#define OEND(T) MakeRow<T>("", 0)
// Builds one row of a display-string table from a control id and the key the description uses for
// its text. Just these two are set; the rest of the item is zero until a fill writes the text.
// Being constexpr, it lets the tables be initialised without code running at load.
constexpr DispStringItem MakeItem(DWORD id, const char* key) {
  // Clears the item first, so that further entries of controlIds are zero, the key is closed, and
  // the text is empty rather than undefined before the fill.
  DispStringItem item{};
  // The first entry of controlIds takes the dialog control's id, or DISP_STRING_CAPTION for a text
  // that is tied to no control, or 0 in the end row.
  item.controlIds[0] = id;
  // At most 31 characters are copied, which leaves a zero behind them. A key of 32 or more
  // characters would be cut, and the lookup by the full key would then miss it, so new keys have
  // to stay within 31.
  for (int i = 0; key[i] != 0 && i < 31; ++i) item.key[i] = key[i];
  return item;
}
// One control may have several rows: the first three items of gProperty0 belong to the same view
// button and differ in their keys alone. Neither the id nor the key is checked for repeats, and
// code that takes an item by its position depends on the order, so a new row is best added before
// DEND rather than in the middle.
#define DROW(id, key) MakeItem(id, key)
// A row for a text without a control of its own, such as a page title, a column heading or a
// message. These rows share one id, so a table with several of them, like the nine of
// gOverlayInfo, can tell them apart just by key or by position.
#define DCAPTION(key) MakeItem(DISP_STRING_CAPTION, key)
// The end row, with control id 0 and an empty key. Like OEND it counts as a row: gChkBlankRatio
// has a caption, a control and this, so its registry row says 3. A table without it would give a
// walker nothing to stop at.
#define DEND MakeItem(0, "")

// A table's built-in rows and its working copy, both initialised at load.
#define TABLE(var, T, ...)                 \
  const T var##BuiltIn[] = {__VA_ARGS__};  \
  T var[sizeof(var##BuiltIn) / sizeof(T)] = {__VA_ARGS__};

// A row with the name it shows until the description names it.
template <typename T>
constexpr T MakeNamedRow(const char* key, LONG id, const char16_t* name) {
  // MakeRow has already cleared the name and set the head, so what is left is to add the
  // characters. T has to have a displayName of at least 48 units.
  T row = MakeRow<T>(key, id);
  // The units are copied one at a time because the literal is char16_t and the field is WCHAR. The
  // limit of 47 keeps the last unit zero, so an over-long name is cut but still ends.
  for (int i = 0; name[i] != 0 && i < 47; ++i) row.displayName[i] = name[i];
  return row;
}

// ---- display-string tables -----------------------------------------------------------------------
// The common items of the document pages. Records 1 to 5 are not applied when
// a page opens: the view button's other labels and texts other code reads.
TABLE(gProperty0, DispStringItem, DROW(ctl::kPreviewViewButton, "ViewPrinter"),
      DROW(ctl::kPreviewViewButton, "ViewPaper"), DROW(ctl::kPreviewViewButton, "ViewQuality"),
      DROW(ctl::kPaperSizeLabel, "Basic_PaperSize"), DROW(1002, "Basic_Orientation"),
      DROW(ctl::kMediaType, "Basic_Copies"), DCAPTION("EasySetDefaults"), DCAPTION("EasySetUntitled"), DEND)
// The Basics page: its caption, the key controls of its groups, and the
// format of the copies range label (a text the page uses itself).
TABLE(gProperty1, DispStringItem, DCAPTION("Prop_Basic"), DROW(ctl::kOrientationGroup, "Orientation"),
      DROW(ctl::kPortrait, "Portrait"), DROW(ctl::kLandscape, "Landscape"), DROW(ctl::kPaperSizeLabel, "PaperSize"),
      DROW(ctl::kOutPaperSizeLabel, "OutPaperSize"), DROW(ctl::kZoomGroup, "Zoom"), DROW(ctl::kZoomAuto, "ZoomAuto"),
      DROW(ctl::kZoomManual, "ZoomManual"), DROW(ctl::kInTrayLabel, "InTray"), DROW(ctl::kMediaTypeLabel, "MediaType"),
      DROW(ctl::kPaperAutoTrayButton, "PaperSettingAuto"), DROW(ctl::kOutputMethodLabel, "JobRetention"),
      DROW(ctl::kUserSettingButton, "UserSetting"), DROW(ctl::kAuthenticationButton, "AuthenticationSetting"),
      DROW(ctl::kCopiesLabel, "Copies"), DCAPTION("CopiesRange"), DROW(ctl::kCollate, "Collate"),
      DROW(ctl::kJobOffset, "JobOffset"), DROW(ctl::kPaperOption1, "PaperOption1"),
      DROW(ctl::kPaperOption2, "PaperOption2"), DROW(ctl::kPaperSettingButton, "PaperSourceTraySetting"), DEND)
// The Quality pages (both templates share the table).
TABLE(gProperty6, DispStringItem, DCAPTION("Prop_Quality"), DROW(ctl::kColorModeGroup, "SelectColor_RB"),
      DROW(ctl::kColorModeColor, "FullColor"), DROW(ctl::kColorModeGray, "Grayscale"),
      DROW(ctl::kSelectColorLabel, "SelectColor"), DROW(ctl::kTwoColorsLabel, "TwoColors"),
      DROW(ctl::kPrintBlack, "PrintWithBlack"), DROW(ctl::kColorAdjustButton, "ColorAdjustment"),
      DROW(ctl::kColorMatchLabel, "ColorSetting"), DROW(ctl::kColorDetailButton, "Color_Detail"),
      DROW(ctl::kResolutionLabel, "Resolution"), DROW(ctl::kAutoTrapping, "AutoTrapping"),
      DROW(ctl::kBlackOverPrint, "BlackOverPrint"), DROW(ctl::kPatternLabel, "Pattern"),
      DROW(ctl::kCompressionLabel, "ImageCompression"), DROW(ctl::kGlossyMode, "GlossyMode"),
      DROW(ctl::kColorSeparation, "ColorSeparation"), DROW(ctl::kTonerSave, "TonerSave"),
      DROW(ctl::kPoint4Char, "Point4Character"), DROW(ctl::kDiminBarcode, "DiminBarcode"),
      DROW(ctl::kEdgeType, "EdgeType"), DROW(ctl::kFontSettingButton, "FontSetting"), DEND)
// The Layout page's group keys name the groups in Edit My Tab.
TABLE(gProperty2, DispStringItem, DROW(ctl::kPrinterInfoButton, "Layout_Nup"),
      DROW(ctl::kHeaderFooterCheck, "Layout_Booklet"), DCAPTION("Prop_Layout"), DROW(ctl::kNupCheck, "Nup"),
      DROW(ctl::kConsolidateCheck, "Combination"), DROW(ctl::kRotate180, "Rotate180"),
      DROW(ctl::kSaveBlankPaper, "SaveBlankPaper"), DROW(ctl::kChapterCheck, "Chapter"),
      DROW(ctl::kPrintPositionButton, "PrintPositionSetting"), DROW(ctl::kDoubleSidesLabel, "DoubleSides"),
      DROW(ctl::kAdhesiveBinding, "AdhesiveBind"), DROW(ctl::kBookletButton, "DriverBooklet"),
      DROW(ctl::kBindingEdgeLabel, "BindingEdge"), DROW(ctl::kBindingMarginCheck, "BindingShift"),
      DROW(ctl::kImageShiftCheck, "ImageShift"), DEND)
TABLE(gSetNupStyle, DispStringItem, DCAPTION("Dlg_SetNupStyle"), DROW(1101, "NupStyle_Order"),
      DROW(1102, "Layout_Nup"), DEND)
TABLE(gInterimAuth1, DispStringItem, DCAPTION("Dlg_InterimAuthenticSetting"), DROW(999, "InterimPublicUser"),
      DROW(ctl::kAuthVerify, "InterimVerify"), DROW(1, "InterimAuthentic_OK"), DROW(2, "InterimAuthentic_Cancel"), DEND)
// The date fields' captions go by position (a dialog has as many date rows as
// the server asks for, each with its own ids).
TABLE(gInterimAuth2, DispStringItem, DCAPTION("Dlg_InterimAuthenticSetting"), DCAPTION("InterimDATCDateY"),
      DCAPTION("InterimDATCDateM"), DCAPTION("InterimDATCDateD"), DCAPTION("InterimDATCTimeH"),
      DCAPTION("InterimDATCTimeM"), DCAPTION("InterimDATCTimeZone"), DCAPTION("InterimDATCSlush"),
      DCAPTION("InterimDATCColon"), DEND)
TABLE(gManageOzuReru, DispStringItem, DCAPTION("Dlg_ManageOzuReru"), DCAPTION("OzuReru_FileNameList"),
      DCAPTION("OzuReru_FormNameList"), DROW(2301, "OzuReru_Delete"), DEND)
TABLE(gOverlayInfo, DispStringItem, DCAPTION("OvlInfo_FormName"), DCAPTION("OvlInfo_FileName"),
      DCAPTION("OvlInfo_Folder"), DCAPTION("OvlInfo_Paper"), DCAPTION("OvlInfo_Orientation"),
      DCAPTION("OvlInfo_Color"), DCAPTION("OvlInfo_Resolution"), DCAPTION("OvlInfo_FirstPage"),
      DCAPTION("OvlInfo_OtherPages"), DEND)
TABLE(gCreateOzuReru, DispStringItem, DCAPTION("Dlg_CreateOzuReru"), DROW(2401, "OzuReru_FormName"), DEND)
TABLE(gImportOzuReru, DispStringItem, DCAPTION("Dlg_ImportOzuReru"), DROW(ctl::kEmailNotifyIcon, "OzuReru_FileName"),
      DEND)
// The extra area of the favourite file dialogs: the dialog's title, the two
// labels, and the filter list the code takes itself.
TABLE(gImportEasySet, DispStringItem, DCAPTION("Dlg_ImportEasySet"), DROW(ctl::kFavNameLabel, "ImportEasyFile_Name"),
      DROW(ctl::kFavCommentLabel, "ImportEasyFile_Comment"), DCAPTION("ImportEasyFile_Filter"), DEND)
TABLE(gExportEasySet, DispStringItem, DCAPTION("Dlg_ExportEasySet"), DROW(ctl::kFavNameLabel, "ExportEasyFile_Name"),
      DROW(ctl::kFavCommentLabel, "ExportEasyFile_Comment"), DCAPTION("ExportEasyFile_Filter"), DEND)
// The Numbering dialog: its start number's range label is a text with two
// "%d" the limits fill.
TABLE(gNumberingEdit, DispStringItem, DCAPTION("Dlg_NumberingEdit"),
      DROW(ctl::kNumberingRangeLabel, "NME_StartNumberRange"), DEND)
TABLE(gFontSetting, DispStringItem, DCAPTION("PrinterFontNotUse"), DROW(2601, "Font_Substitute"), DEND)
TABLE(gVersionInfo, DispStringItem, DCAPTION("Version_Driver"), DROW(2701, "Version_Title"), DCAPTION("Version_Core"),
      DCAPTION("Version_Sub"), DCAPTION("Version_VPD"), DROW(1176, "DriverInfo"),
      DROW(ctl::kVersionClose, "VersionInfo_Close"), DEND)
TABLE(gChkBlankRatio, DispStringItem, DCAPTION("Pop_ChkBlankRatio"), DROW(2801, "ChkBlank_Message"), DEND)
TABLE(gAuthSetting, DispStringItem, DCAPTION("Dlg_AuthenticationSetting"), DROW(ctl::kAuthUserGroup, "Auth_UserGroup"),
      DROW(ctl::kAuthPublicUser, "Auth_PublicUser"), DROW(ctl::kAuthRecordUser, "Auth_RecordUser"),
      DROW(ctl::kAuthUserNameLabel, "Auth_UserName"), DROW(ctl::kAuthUserPassLabel, "Auth_UserPassword"),
      DROW(ctl::kAuthServerButton, "Auth_ServerSetting"), DROW(ctl::kAuthDeptGroup, "Auth_DeptGroup"),
      DROW(ctl::kAuthDeptNameLabel, "Auth_DeptName"), DROW(ctl::kAuthDeptPassLabel, "Auth_DeptPassword"),
      DROW(ctl::kAuthVerify, "Auth_Verify"), DEND)
TABLE(gAuthServerSetting, DispStringItem, DCAPTION("Dlg_AuthenticationSVSetting"),
      DROW(ctl::kAuthServerLabel, "AuthSV_Server"), DROW(ctl::kAuthTreeLabel, "AuthSV_TreeDomain"),
      DROW(ctl::kAuthExpenseLabel, "AuthSV_ExpenseCode"), DROW(ctl::kAuthExpensePassLabel, "AuthSV_ExpensePassword"),
      DEND)
TABLE(gAcquisitionSetting, DispStringItem, DCAPTION("Dlg_AcquisitionSetting"), DROW(ctl::kAcqAuto, "Acq_Auto"),
      DROW(ctl::kAcqDestGroup, "Acq_Target"), DROW(ctl::kAcqPortDevice, "Acq_PortDevice"),
      DROW(ctl::kAcqAddressDevice, "Acq_AddressDevice"), DROW(ctl::kAcqPassLabel, "Acq_DevInfoPassword"), DEND)
// The Configure page and its device-management tool table (one tool).
TABLE(gProperty10, DispStringItem, DCAPTION("Prop_Configure"), DROW(ctl::kDeviceOptionGroup, "DeviceOption"),
      DROW(ctl::kOptionValueLabel, "OptionSetting"), DROW(ctl::kRefreshOptions, "RefreshOption"),
      DROW(ctl::kAcquisitionSetting, "AcquisitionSetting"), DROW(ctl::kDeviceToolLabel, "Tellarex"),
      DROW(ctl::kDeviceToolStartUp, "StartUp"), DEND)
// The Finishing and Cover Page pages: only their titles, which My Tab also
// names their groups by.
TABLE(gProperty12, DispStringItem, DCAPTION("Prop_Finisher"), DEND)
TABLE(gProperty3, DispStringItem, DCAPTION("Prop_CoverPage"), DROW(ctl::kFrontCover, "FrontCover"),
      DROW(ctl::kBackCover, "BackCover"), DROW(ctl::kSeparator, "SeparatePage"),
      DROW(ctl::kOhpInterleave, "OHP_Interleave"), DEND)
// The Stamp page's title and group keys: the names Edit My Tab shows.
// The second table serves the page's other template.
#define PROPERTY4_ROWS                                                                                              \
   DCAPTION("Prop_WatermarksForms"), DROW(ctl::kWatermarkCheck, "Watermark"),                                       \
      DROW(ctl::kCopyProtectCheck, "CopyProtect"), DROW(ctl::kHeaderFooterCheck, "HeaderFooter"),                   \
      DROW(ctl::kOverlayModeLabel, "Overlay_Switch"), DROW(ctl::kOverlayCreateCheck, "Ovl_Create"),                 \
      DROW(ctl::kOverlayCheck, "Overlay"), DROW(ctl::kNumberingCheck, "Numbering"), DEND
TABLE(gProperty4, DispStringItem, PROPERTY4_ROWS)
TABLE(gProperty4Second, DispStringItem, PROPERTY4_ROWS)
#undef PROPERTY4_ROWS
// My Tab's own texts (page 800 and its child) and those of Edit My Tab and
// My Tab Setting.
TABLE(gPropertyMT1, DispStringItem, DCAPTION("Prop_MyTab1"), DROW(ctl::kMyTabEditButton, "MT_Setting"),
      DROW(ctl::kMyTabGuideHelp, "MT_MoreInfo"), DROW(ctl::kMyTabGuideHide, "MT_NoMoreInfo"), DEND)
TABLE(gMyTabEdit, DispStringItem, DROW(tpl::kMytabEditor, "Dlg_MyTab_Setting"),
      DROW(ctl::kMyTabGroupLabel, "MT_ControlList"), DROW(ctl::kMyTabLeftLabel, "MT_LeftList"),
      DROW(ctl::kMyTabRightLabel, "MT_RightList"), DROW(ctl::kMyTabAddLeft, "MT_AddLeft"),
      DROW(ctl::kMyTabAddRight, "MT_AddRight"), DROW(ctl::kMyTabDelete, "MT_Delete"), DROW(ctl::kMyTabUp, "MT_Up"),
      DROW(ctl::kMyTabDown, "MT_Down"), DROW(ctl::kMyTabMoveAcross, "MT_Move"), DEND)
TABLE(gMyTabManagement, DispStringItem, DROW(tpl::kMytabSetting, "Dlg_MyTab_Management"),
      DROW(ctl::kMyTabShow, "MT_MngOpen"), DROW(ctl::kMyTabShare, "MT_MngShare"),
      DROW(ctl::kMyTabForbidEdit, "MT_MngEdit"), DROW(ctl::kMyTabGuide, "MT_MngGuide"), DEND)
// The Other, Settings and Initialize pages.
TABLE(gPropertyOther, DispStringItem, DCAPTION("Prop_Other"), DROW(ctl::kExcelJobCtrl, "ExcelJobCtrl"),
      DROW(ctl::kPptJobCtrl, "OverlayForPPT"), DROW(ctl::kEmailNotify, "EmailNotify"),
      DROW(ctl::kRectOutMode, "RectOutMode"), DROW(ctl::kChkBlankRatio, "ChkBlankRatio"),
      DROW(ctl::kChkBlankRatioLevel, "ChkBlankRatio_op"), DROW(ctl::kVersionButton, "VersionInfo"), DEND)
TABLE(gProperty11, DispStringItem, DCAPTION("Prop_Settings"), DROW(ctl::kEmfSpool, "EMFSpool"),
      DROW(ctl::kDisplayConstMsg, "DisplayConstMsg"), DROW(ctl::kUseServerForm, "UseServerForm"),
      DROW(ctl::kFirstSheetAll, "FirstSheetAll"), DROW(ctl::kHardSecurityMode, "HardSecurityMode"),
      DROW(ctl::kVerifyAuthentic, "VerifyAuthentic"), DROW(ctl::kPopupAuthenticDlg, "PopupAuthenticDlg"),
      DROW(ctl::kOverlayShared, "Overlay_Shared"), DROW(ctl::kOverlayFolderButton, "OverlaySharedFolder"),
      DROW(ctl::kMyTabSettingButton, "MT_Management"), DROW(ctl::kCustomPaperButton, "SetCustomPaper"), DEND)
TABLE(gProperty13, DispStringItem, DCAPTION("Prop_Initialize"), DROW(ctl::kUserAuthCheck, "UserAuthentication"),
      DROW(ctl::kUserAuthButton, "UserAuthenticationSetting"), DROW(ctl::kAccountTrackCheck, "AccountTrack"),
      DROW(ctl::kAccountTrackButton, "AccountTrackSetting"), DROW(ctl::kAccessNumberLabel, "DepartmentPassword"),
      DROW(ctl::kAccessNumberRange, "DepartmentPasswordRange"), DROW(ctl::kEmailNotify, "EmailNotify"),
      DROW(ctl::kEmailSettingButton, "EmailNotificationSetting"), DROW(ctl::kVersionButton, "DriverVersion"), DEND)
TABLE(gTellarex, Row144, OROW(Row144, "WebConnection", 0), OEND(Row144))
TABLE(gConsumables, DispStringItem, DCAPTION("Dlg_Consumables"), DROW(ctl::kConsumablesFirstLabel, "Consumable1"),
      DROW(ctl::kConsumable2Label, "Consumable2"), DROW(ctl::kConsumable3Label, "Consumable3"),
      DROW(ctl::kConsumable4Label, "Consumable4"), DROW(ctl::kConsumable5Label, "Consumable5"),
      DROW(ctl::kConsumable6Label, "Consumable6"), DROW(ctl::kConsumable7Label, "Consumable7"),
      DROW(ctl::kConsumable8Label, "Consumable8"), DROW(ctl::kConsumable9Label, "Consumable9"),
      DROW(ctl::kConsumable10Label, "Consumable10"), DROW(ctl::kConsumable11Label, "Consumable11"),
      DROW(ctl::kConsumable12Label, "Consumable12"), DROW(ctl::kConsumablesRefresh, "Consum_Refresh"),
      DROW(ctl::kConsumablesOrder, "Consum_Order"), DCAPTION("ConsumEmpty"), DCAPTION("ConsumNearEmpty"),
      DCAPTION("ConsumNearFull"), DCAPTION("ConsumFull"), DCAPTION("ConsumReady"), DEND)
TABLE(gSaveEasySet, DispStringItem, DROW(tpl::kSaveEasyset, "Dlg_SaveEasySet"),
      DROW(ctl::kFavNameLabel, "SaveEasy_Name"), DROW(ctl::kFavCommentLabel, "SaveEasy_Comment"),
      DROW(ctl::kFavIconShown, "SaveEasy_Icon"), DROW(ctl::kFavSharing, "SaveEasy_Sharing"), DEND)
TABLE(gSaveEasySet2, DispStringItem, DROW(tpl::kSaveEasysetItems, "Dlg_SaveEasySet2"),
      DROW(ctl::kFavNameLabel, "SaveEasy2_Name"), DROW(ctl::kFavCommentLabel, "SaveEasy2_Comment"),
      DROW(ctl::kFavIconShown, "SaveEasy2_Icon"), DROW(ctl::kFavSharing, "SaveEasy2_Sharing"),
      DROW(ctl::kFavRestoreGroup, "SaveEasy2_CallItem"), DROW(ctl::kFavRestorePaper, "SaveEasy2_Paper"),
      DROW(ctl::kFavRestoreCopies, "SaveEasy2_Copies"), DROW(ctl::kFavRestoreTrayTable, "SaveEasy2_PaperTypeList"),
      DROW(ctl::kFavRestoreOverlayList, "SaveEasy2_OverlayList"),
      DROW(ctl::kFavRestorePerPageList, "SaveEasy2_PerPageList"),
      DROW(ctl::kFavRestoreWatermarkList, "SaveEasy2_WMList"),
      DROW(ctl::kFavRestoreSharedWatermarks, "SaveEasy2_WMPub"),
      DROW(ctl::kFavRestoreProfileList, "SaveEasy2_ColorProfile"),
      DROW(ctl::kFavRestoreSelectAll, "SaveEasy2_SelectAll"), DROW(ctl::kDefaultButton, "SaveEasy2_Default"), DEND)
TABLE(gEditEasySet, DispStringItem, DROW(tpl::kEditEasyset, "Dlg_EditEasySet"),
      DROW(ctl::kFavEditListLabel, "EditEasy_List"), DROW(ctl::kFavEditRemaining, "EditEasy_Num"),
      DROW(ctl::kFavEditUp, "EditEasy_Up"), DROW(ctl::kFavEditDown, "EditEasy_Down"),
      DROW(ctl::kFavEditDelete, "EditEasy_Del"), DROW(ctl::kFavEditImport, "EditEasy_Import"),
      DROW(ctl::kFavEditExport, "EditEasy_Export"), DROW(ctl::kFavNameLabel, "EditEasy_Name"),
      DROW(ctl::kFavIconShown, "EditEasy_Icon"), DROW(ctl::kFavSharing, "EditEasy_Sharing"),
      DROW(ctl::kFavCommentLabel, "EditEasy_Comment"), DROW(ctl::kFavEditOption, "EditEasy_Option"),
      DROW(ctl::kFavEditSummaryToggle, "EditEasy_ShowSetting"), DCAPTION("EditEasy_HideSetting"),
      DCAPTION("EditEasy_Control"), DCAPTION("EditEasy_Value1"), DCAPTION("EditEasy_Value2"), DEND)
TABLE(gEasySetOpt, DispStringItem, DROW(tpl::kEasysetOption, "Dlg_EasySetOpt"),
      DROW(ctl::kFavRestoreGroup, "EasyOpt_CallItem"), DROW(ctl::kFavRestorePaper, "EasyOpt_Paper"),
      DROW(ctl::kFavRestoreCopies, "EasyOpt_Copies"), DROW(ctl::kFavRestoreTrayTable, "EasyOpt_PaperTypeList"),
      DROW(ctl::kFavRestoreOverlayList, "EasyOpt_OverlayList"),
      DROW(ctl::kFavRestorePerPageList, "EasyOpt_PerPageList"), DROW(ctl::kFavRestoreWatermarkList, "EasyOpt_WMList"),
      DROW(ctl::kFavRestoreSharedWatermarks, "EasyOpt_WMPub"),
      DROW(ctl::kFavRestoreProfileList, "EasyOpt_ColorProfile"), DROW(3149, "EasyOpt_MyTabSetting"),
      DROW(ctl::kFavRestoreSelectAll, "EasyOpt_SelectAll"), DEND)

// ---- option tables -------------------------------------------------------------------------------
// The N-up tables: "Nup" and "Nup.All" hold every row, the two "NoPoster"
// tables the first five (the second of each pair serves plug-in sheets on
// the oldest systems). The two extra bytes of a row are the parameter data
// of the common UI's own N-up item: 64866-64870 for 2up to 16up, 0 for posters.
constexpr NupOptionRow NupRow(const char* key, LONG id, WORD parameter) {
  // The common part is made by MakeRow with the full N-up row type, so rowSize covers the
  // parameter as well. The caller passes the parameter explicitly, and a poster row passes 0.
  NupOptionRow row = MakeRow<NupOptionRow>(key, id);
  // Set after MakeRow because MakeRow knows nothing of fields behind the head. Without this line a
  // 2up row would carry 0, the value the poster rows have.
  row.parameter = parameter;
  return row;
}
// Ids and parameters run in step, the parameter being 64865 plus the id: "6up" has id 3 and 64865
// + 3 = 64868, "16up" has id 5 and 64870. The four N-up tables share these rows, so a change here
// reaches the poster and the no-poster tables together.
#define NUP_ROWS                                                                                          \
  NupRow("2up", 1, 64866), NupRow("4up", 2, 64867), NupRow("6up", 3, 64868), NupRow("9up", 4, 64869), \
      NupRow("16up", 5, 64870)
// The poster ids go on at 7, so 6 is used by no row of these tables and an id cannot be taken for
// a row index: "2x2" has id 7 but stands at index 5. New rows need an id of their own, not the
// next position.
#define POSTER_ROWS NupRow("2x2", 7, 0), NupRow("3x3", 8, 0), NupRow("4x4", 9, 0)
// Five N-up rows, three poster rows and the end row make nine here, against six in the no-poster
// tables. TABLE expands the list twice, once for the constant rows and once for the working copy,
// so both have the same length, which ResetRegistry needs when it copies one over the other.
TABLE(gNup, NupOptionRow, NUP_ROWS, POSTER_ROWS, OEND(NupOptionRow))
TABLE(gNupAll, NupOptionRow, NUP_ROWS, POSTER_ROWS, OEND(NupOptionRow))
TABLE(gNupNoPoster, NupOptionRow, NUP_ROWS, OEND(NupOptionRow))
TABLE(gNupNoPoster2, NupOptionRow, NUP_ROWS, OEND(NupOptionRow))
#undef NUP_ROWS
#undef POSTER_ROWS
TABLE(gNupStyle, Row144, OROW(Row144, "NupStyle_LtoR", 0), OROW(Row144, "NupStyle_RtoL", 1),
      OROW(Row144, "NupStyle_TtoB", 2), OROW(Row144, "NupStyle_BtoT", 3), OROW(Row144, "NupStyle_LeftTop", 4),
      OROW(Row144, "NupStyle_RightTop", 5), OROW(Row144, "NupStyle_LeftBottom", 6),
      OROW(Row144, "NupStyle_RightBottom", 7), OEND(Row144))
TABLE(gNupStyleH, Row144, OROW(Row144, "NupStyle_LtoR", 0), OROW(Row144, "NupStyle_RtoL", 1), OEND(Row144))
TABLE(gNupStyleV, Row144, OROW(Row144, "NupStyle_TtoB", 2), OROW(Row144, "NupStyle_BtoT", 3), OEND(Row144))
TABLE(gNupStyleC, Row144, OROW(Row144, "NupStyle_LeftTop", 4), OROW(Row144, "NupStyle_RightTop", 5),
      OROW(Row144, "NupStyle_LeftBottom", 6), OROW(Row144, "NupStyle_RightBottom", 7), OEND(Row144))
TABLE(gServerSetting, Row145, OROW(Row145, "ServerSetting_None", 0), OROW(Row145, "ServerSetting_LDAP", 1),
      OROW(Row145, "ServerSetting_Kerberos", 2), OEND(Row145))
TABLE(gFontDownload, Row144, OROW(Row144, "FontDL_Auto", 0), OROW(Row144, "FontDL_Outline", 1),
      OROW(Row144, "FontDL_Bitmap", 2), OROW(Row144, "FontDL_Native", 3), OEND(Row144))
// The Quality pages' lists: the ids are the values the settings and the job
// header know them by.
TABLE(gEdgeType, Row144, OROW(Row144, "EdgeB", 0), OROW(Row144, "EdgeC", 1), OROW(Row144, "EdgeD", 2), OEND(Row144))
TABLE(gBorderLine, Row144, OROW(Row144, "BorderLine_None", 0), OROW(Row144, "BorderLine_Solid", 1),
      OROW(Row144, "BorderLine_Dotted", 2), OEND(Row144))
// The booklet's opening directions: those of an upright page, those of a turned one.
TABLE(gBookletPort, Row144, OROW(Row144, "BookletLeft", oemval::kBookletLeft),
      OROW(Row144, "BookletRight", oemval::kBookletRight), OEND(Row144))
TABLE(gBookletLand, Row144, OROW(Row144, "BookletTop", oemval::kBookletTop),
      OROW(Row144, "BookletBottom", oemval::kBookletBottom), OEND(Row144))
// The Numbering dialog's lists: the ids are the values of the settings.
TABLE(gNmeType, Row144, OROW(Row144, "NME_Type_Stamp", 0), OROW(Row144, "NME_Type_WM", 1), OEND(Row144))
TABLE(gNmePages, Row144, OROW(Row144, "NME_PTP_AllPages", 0), OROW(Row144, "NME_PTP_1stPageOnly", 1), OEND(Row144))
TABLE(gNmeColor, Row144, OROW(Row144, "NME_Color_Black", 0), OROW(Row144, "NME_Color_Red", 1),
      OROW(Row144, "NME_Color_Blue", 2), OEND(Row144))
// Perfect binding: how the cover is made and the tray it comes from.
TABLE(gPBCoverMode, Row144, OROW(Row144, "Cover_Blank", 1), OROW(Row144, "Cover_Print_1", 2),
      OROW(Row144, "Cover_Print_2", 3), OROW(Row144, "Cover_Print_3", 4), OEND(Row144))
TABLE(gPBCoverTray, Row144, OROW(Row144, "Cover_Tray_1", 1), OROW(Row144, "Cover_Tray_2", 2),
      OROW(Row144, "Cover_Tray_3", 3), OROW(Row144, "Cover_Tray_4", 4), OROW(Row144, "Cover_Tray_5", 5),
      OROW(Row144, "Cover_Tray_PI1", 9), OROW(Row144, "Cover_Tray_PI2", 10), OROW(Row144, "Cover_Tray_PB", 14),
      OEND(Row144))
TABLE(gImageCompression, Row144, OROW(Row144, "Comp_DeltaRow", 3), OROW(Row144, "Comp_JPEG", 4), OEND(Row144))
TABLE(gPattern, Row144, OROW(Row144, "Pattern_Fine", 0), OROW(Row144, "Pattern_Coarse", 1), OEND(Row144))
TABLE(gTwoColors, Row144, OROW(Row144, "BlackRed", 0), OROW(Row144, "BlackGreen", 1), OROW(Row144, "BlackBlue", 2),
      OROW(Row144, "BlackCyan", 3), OROW(Row144, "BlackMagenta", 4), OROW(Row144, "BlackYellow", 5), OEND(Row144))
// A model with the "BlackCNRed" feature offers this pair alone.
TABLE(gTwoColorsCNRed, Row144, OROW(Row144, "BlackCNRed", 6), OEND(Row144))
// The copy-protect lists the Stamp page and its editors share; the string and
// pattern rows carry their flags (FlaggedOptionRow).
constexpr Row146 FlagRow(const char* key, LONG id, BYTE device) {
  // Makes a row for the copy-protect and copy-security strings and patterns. The flag is 1 for the
  // pattern rows and for the "MachineSetting" slots and 0 for the fixed strings: with the "CSE_"
  // prefix and a slot base of 100, "CSE_COPY" gets id 2 and flag 0, and "CSE_MachineSetting2" gets
  // id 100 + 2 = 102 and flag 1.
  Row146 row = MakeRow<Row146>(key, id);
  // The flag lies behind the common head, so it has to be written after MakeRow, which leaves it
  // 0.
  row.deviceRegistered = device;
  return row;
}
// These ids start at 1, so a value of 0 matches no row with a keyword, and a lookup by id that
// reaches the end row has found nothing.
TABLE(gCopyProtectType, Row144, OROW(Row144, "CP_CopyGuard", 1), OROW(Row144, "CP_PasswordCopy", 2),
      OROW(Row144, "CP_CopyProtect", 3), OROW(Row144, "CP_RepeatableStamp", 4), OEND(Row144))
// The copy-protect and copy-security string lists: eight fixed strings, then
// the device's eight registered slots, whose ids start after `slotBase`. The
// keys are the prefix and the string's name.
#define COPY_STRING_ROWS(prefix, slotBase)                                                                        \
  FlagRow(prefix "InvalidCopy", 1, 0), FlagRow(prefix "COPY", 2, 0), FlagRow(prefix "Invalid", 3, 0),             \
      FlagRow(prefix "InternalUse", 4, 0), FlagRow(prefix "Confidential", 5, 0), FlagRow(prefix "DRAFT", 6, 0),   \
      FlagRow(prefix "TopSecret", 7, 0), FlagRow(prefix "IllegalCopy", 8, 0),                                     \
      FlagRow(prefix "MachineSetting1", (slotBase) + 1, 1), FlagRow(prefix "MachineSetting2", (slotBase) + 2, 1), \
      FlagRow(prefix "MachineSetting3", (slotBase) + 3, 1), FlagRow(prefix "MachineSetting4", (slotBase) + 4, 1), \
      FlagRow(prefix "MachineSetting5", (slotBase) + 5, 1), FlagRow(prefix "MachineSetting6", (slotBase) + 6, 1), \
      FlagRow(prefix "MachineSetting7", (slotBase) + 7, 1), FlagRow(prefix "MachineSetting8", (slotBase) + 8, 1), \
      OEND(Row146)
// The second table keeps the strings as the description named them, beside
// the working table that the device's registered strings change.
TABLE(gCopyProtectString, Row146, COPY_STRING_ROWS("CPE_", 0))
TABLE(gCopyProtectStringSaved, Row146, COPY_STRING_ROWS("CPE_", 0))
TABLE(gCopyProtectPattern, Row146, FlagRow("CPE_CP_Pattern1", 1, 1), FlagRow("CPE_CP_Pattern2", 2, 1),
      FlagRow("CPE_CP_Pattern3", 3, 1), FlagRow("CPE_CP_Pattern4", 4, 1), FlagRow("CPE_CP_Pattern5", 5, 1),
      FlagRow("CPE_CP_Pattern6", 6, 1), FlagRow("CPE_CP_Pattern7", 7, 1), FlagRow("CPE_CP_Pattern8", 8, 1),
      OEND(Row146))
// The Stamp page's editors: the date/time formats (the copy protect's text
// and the date stamp share them), the date/time/page stamp lists, and the
// header/footer lists. The device-setting rows carry one byte more: the row
// was renamed from the device's list.
#define STAMP_ROWS(prefix)                                                                                          \
  OROW(Row144, prefix "Black", 1), OROW(Row144, prefix "Red", 2), OROW(Row144, prefix "Green", 3),                 \
      OROW(Row144, prefix "Blue", 4), OROW(Row144, prefix "Yellow", 5), OROW(Row144, prefix "Magenta", 6),           \
      OROW(Row144, prefix "Cyan", 7), OEND(Row144)
#define STAMP_POSITIONS(prefix)                                                                                      \
  OROW(Row144, prefix "TopLeft", 1), OROW(Row144, prefix "Top", 2), OROW(Row144, prefix "TopRight", 3),             \
      OROW(Row144, prefix "Left", 4), OROW(Row144, prefix "Center", 5), OROW(Row144, prefix "Right", 6),             \
      OROW(Row144, prefix "BottomLeft", 7), OROW(Row144, prefix "Bottom", 8), OROW(Row144, prefix "BottomRight", 9), \
      OEND(Row144)
TABLE(gDateFormat, Row144, OROW(Row144, "DateFormat_YYMMDD", 0), OROW(Row144, "DateFormat_DDMYYYY", 3),
      OROW(Row144, "DateFormat_MDDYYYY", 1), OROW(Row144, "DateFormat_DDMMYY", 4), OROW(Row144, "DateFormat_MMDDYY", 2),
      OEND(Row144))
TABLE(gTimeFormat, Row144, OROW(Row144, "TimeFormat_HMMI", 1), OROW(Row144, "TimeFormat_HHMM", 2), OEND(Row144))
TABLE(gDpePagetoPrint, Row144, OROW(Row144, "DPE_DateTimeAllPages", 1), OROW(Row144, "DPE_DateTime1stPageOnly", 2),
      OEND(Row144))
TABLE(gDpeDateColor, Row144, STAMP_ROWS("DPE_DateTime"))
TABLE(gDpeDatePosition, Row144, STAMP_POSITIONS("DPE_DateTime"))
TABLE(gDpeNumColor, Row144, STAMP_ROWS("DPE_PageNum"))
TABLE(gDpeNumPosition, Row144, STAMP_POSITIONS("DPE_PageNum"))
TABLE(gDpeCoverType1, Row144, OROW(Row144, "DPE_PageNumPrintFBCover", 1), OROW(Row144, "DPE_PageNumPrintBCover", 2),
      OEND(Row144))
TABLE(gDpeCover, Row144, OROW(Row144, "DPE_PageNumSkipNoPages", 0), OROW(Row144, "DPE_PageNumSkip1st", 1),
      OROW(Row144, "DPE_PageNumSkip1stLast", 2), OEND(Row144))
TABLE(gDpeNumDensity, Row144, OROW(Row144, "DPE_NumDensityg_Dark", 0), OROW(Row144, "DPE_NumDensity_Normal", 1),
      OROW(Row144, "DPE_NumDensity_Light", 2), OEND(Row144))
TABLE(gDpeNumTextSize, Row144, OROW(Row144, "DPE_NumberingTextSizeL", 0), OROW(Row144, "DPE_NumberingTextSizeN", 1),
      OROW(Row144, "DPE_NumberingTextSizeS", 2), OEND(Row144))
#define HFE_ROW(n) OROW(Row145, "HFE_DevSetting" #n, 1##n - 100)
TABLE(gHfeDevSetting, Row145, HFE_ROW(01), HFE_ROW(02), HFE_ROW(03), HFE_ROW(04), HFE_ROW(05), HFE_ROW(06),
      HFE_ROW(07), HFE_ROW(08), HFE_ROW(09), HFE_ROW(10), HFE_ROW(11),
      HFE_ROW(12), HFE_ROW(13), HFE_ROW(14), HFE_ROW(15), HFE_ROW(16), HFE_ROW(17), HFE_ROW(18), HFE_ROW(19),
      HFE_ROW(20), OEND(Row145))
#undef HFE_ROW
TABLE(gHfePagetoPrint, Row144, OROW(Row144, "HFE_AllPages", 0), OROW(Row144, "HFE_1stPageOnly", 1), OEND(Row144))
TABLE(gHfeTextColor, Row144, STAMP_ROWS("HFE_"))
TABLE(gHfeHeaderPos, Row144, OROW(Row144, "HFE_HeaderLeft", 1), OROW(Row144, "HFE_HeaderCenter", 2),
      OROW(Row144, "HFE_HeaderRight", 3), OEND(Row144))
TABLE(gHfeFooterPos, Row144, OROW(Row144, "HFE_FooterLeft", 1), OROW(Row144, "HFE_FooterCenter", 2),
      OROW(Row144, "HFE_FooterRight", 3), OEND(Row144))
#undef STAMP_ROWS
#undef STAMP_POSITIONS
TABLE(gDateTimeDlg, DispStringItem, DCAPTION("Dlg_DateTimeFormat"), DROW(ctl::kFormatDateLabel, "CPE_DateFormat"),
      DROW(ctl::kTimeFormatCheck, "CPE_TimeFormat"), DROW(ctl::kFormatPreviewLabel, "DT_Preview"), DEND)
// The date/time and page-number editor's three forms show the same texts.
#define DATETIME_PAGE_EDIT_ROWS \
  DCAPTION("Dlg_DateTimePageEdit"), DROW(ctl::kDateGroup, "DPE_DateTimeGroup"), \
  DROW(ctl::kDateCheck, "DPE_DateTime"), DROW(ctl::kDatePagesLabel, "DPE_DateTimePagetoPrint"), \
  DROW(ctl::kDateFormatLabel, "DPE_DateTimeFormat"), DROW(ctl::kDateEditButton, "DPE_DateTimeEdit"), \
  DROW(ctl::kDatePositionLabel, "DPE_DateTimePosition"), DROW(ctl::kPageNumGroup, "DPE_PageNumGroup"), \
  DROW(ctl::kPageNumCheck, "DPE_PageNum"), DROW(ctl::kStartPageLabel, "DPE_PageNumStartPage"), \
  DROW(ctl::kStartNumLabel, "DPE_PageNumStartNum"), DROW(ctl::kPrintCoverCheck, "DPE_PageNumPrintCover"), \
  DROW(ctl::kPageNumPositionLabel, "DPE_PageNumPosition"), DROW(ctl::kNumberingEditCheck, "DPE_Numbering"), \
  DROW(ctl::kNumberingStartLabel, "DPE_NumberingStartNum"), \
  DROW(ctl::kNumberingEditDensityLabel, "DPE_NumberingDensity"), \
  DROW(ctl::kNumberingSizeLabel, "DPE_NumberingTextSize"), DROW(ctl::kDefaultButton, "DPE_Default")
TABLE(gDateTimePageEdit, DispStringItem, DATETIME_PAGE_EDIT_ROWS, DEND)
TABLE(gDateTimePageEdit1, DispStringItem, DATETIME_PAGE_EDIT_ROWS, DEND)
TABLE(gDateTimePageEdit4, DispStringItem, DATETIME_PAGE_EDIT_ROWS, DEND)
#undef DATETIME_PAGE_EDIT_ROWS
// The page-number start dialog: the texts it shares with the editor that
// opens it are copied from the editor's table when it opens.
TABLE(gPageNumStartNum, DispStringItem, DROW(tpl::kPageNumberStart, "Dlg_PageNumStartNum"),
      DROW(ctl::kPageNumFormatLabel, "DPE_PN_PageNumFormat"), DROW(ctl::kChapterNumLabel, "DPE_PN_ChapterNum"),
      DROW(ctl::kChapterPagesLabel, "DPE_PN_ChapterPages"), DROW(ctl::kStartNumLabel, "DPE_PageNumStartNum"),
      DROW(ctl::kStartNumRange, "DPE_PageNumStartNumRange"), DROW(ctl::kPageNumPreviewLabel, "DPE_PN_PreviewLabel"),
      DROW(ctl::kDefaultButton, "DPE_Default"), DEND)
TABLE(gPnPageNumFormat, Row144, NROW(Row144, "DPE_PN_PageNum_Pn", 0, u"P1"),
      NROW(Row144, "DPE_PN_PageNum_n_n", 1, u"1/n"), NROW(Row144, "DPE_PN_PageNum_n", 2, u"1"),
      NROW(Row144, "DPE_PN_PageNum_-n-", 3, u"-1-"), NROW(Row144, "DPE_PN_PageNum_n-n", 4, u"1-1"), OEND(Row144))
// Overlay Shared Folder; the folder browser's title line and caption (222).
TABLE(gOvlSharedFolder, DispStringItem, DROW(tpl::kOverlaySharedFolder, "Dlg_OvlSharedFolder"),
      DCAPTION("OSFF_Folder_Select"), DROW(222, "OSFF_Folder_Caption"), DEND)
TABLE(gShareNumber, DispStringItem, DROW(tpl::kShareNumber, "Dlg_DistributionNumEdit"),
      DROW(ctl::kStartNumberLabel, "StartNumber"), DROW(ctl::kStartNumberRange, "StartNumberRange"),
      DROW(ctl::kShareEightDigits, "StartNumber8DigitFix"), DROW(ctl::kShareAsNeeded, "StartNumberRequireDigit"),
      DROW(ctl::kFormatPreviewLabel, "StartNumberPreview"), DEND)
TABLE(gHeaderFooterEdit, DispStringItem, DCAPTION("Dlg_HeaderFooterEdit"), DROW(2243, "HFE_DevSetting"),
      DCAPTION("HFE_Detail_PrintItem"), DCAPTION("HFE_Detail_Header"), DCAPTION("HFE_Detail_Footer"),
      DCAPTION("HFE_Detail_String"), DCAPTION("HFE_Detail_DateTime"), DCAPTION("HFE_Detail_SerialNum"),
      DCAPTION("HFE_Detail_JobNum"), DCAPTION("HFE_Detail_UserName"), DCAPTION("HFE_Detail_ON"),
      DCAPTION("HFE_Detail_OFF"), DCAPTION("HFE_Detail_Unknown"), DROW(2246, "HFE_DistributionNumber"),
      DROW(ctl::kHFPrintHeaderCheck, "HFE_PrintHeader"), DROW(ctl::kHFPrintFooterCheck, "HFE_PrintFooter"),
      DROW(2249, "HFE_StartNumber"), DROW(ctl::kHFShareNumberButton, "HFE_DistributionNumEdit"),
      DROW(2252, "HFE_PagetoPrint"), DROW(ctl::kHFColorLabel, "HFE_TextColor"),
      DROW(ctl::kHFHeaderPosLabel, "HFE_HeaderPosition"), DROW(ctl::kHFFooterPosLabel, "HFE_FooterPosition"),
      DROW(ctl::kHFRefreshButton, "HFE_RefreshOption"), DEND)
// The copy-protect editors' lists (the driver-drawn form loads its own names into them).
TABLE(gCpeTextSize, Row144, OROW(Row144, "CPE_TextSize_Small", 0), OROW(Row144, "CPE_TextSize_Normal", 1),
      OROW(Row144, "CPE_TextSize_Large", 3), OEND(Row144))
TABLE(gCpeTextAngle, Row144, OROW(Row144, "CPE_TextAngle_P45", 0), OROW(Row144, "CPE_TextAngle_0", 1),
      OROW(Row144, "CPE_TextAngle_M45", 2), OEND(Row144))
TABLE(gCpeEffect, Row144, OROW(Row144, "CPE_CP_EmbossText", 0), OROW(Row144, "CPE_CP_EmbossBackground", 1),
      OEND(Row144))
TABLE(gCpePlacement, Row144, OROW(Row144, "CPE_CP_Front", 0), OROW(Row144, "CPE_CP_Back", 1), OEND(Row144))
TABLE(gCpeColor, Row144, OROW(Row144, "CPE_CP_Black", 1), OROW(Row144, "CPE_CP_Magenta", 6),
      OROW(Row144, "CPE_CP_Cyan", 7), OEND(Row144))
TABLE(gSsPlacement, Row144, OROW(Row144, "CPE_SS_Front", 0), OROW(Row144, "CPE_SS_Back", 1), OEND(Row144))
TABLE(gSsColor, Row144, OROW(Row144, "CPE_SS_Black", 1), OROW(Row144, "CPE_SS_Magenta", 6),
      OROW(Row144, "CPE_SS_Cyan", 7), OEND(Row144))
// The driver-drawn editor's table is copied over the editor's whole when
// the model draws its own copy protect.
#define COPY_PROTECT_EDIT_ROWS                                                                                    \
   DCAPTION("Dlg_CopyProtectDrvEdit"), DROW(ctl::kCPTypeGroup, "CPE_Type"),                                       \
      DROW(ctl::kCPStringCheck, "CPE_String"),                                                                    \
      DROW(ctl::kCPDateCheck, "CPE_DateTime"), DROW(ctl::kCPDateLabel, "CPE_DateTimeFormat"),                     \
      DROW(ctl::kCPDateEditButton, "CPE_DateTimeEdit"), DROW(ctl::kCPSerialCheck, "CPE_SerialNumber"),            \
      DROW(ctl::kCPShareCheck, "CPE_DistributionNumber"), DROW(ctl::kCPShareLabel, "CPE_StartNumber"),            \
      DROW(ctl::kCPShareNumberButton, "CPE_DistributionNumEdit"), DROW(ctl::kCPJobCheck, "CPE_JobNumber"),        \
      DROW(ctl::kCPTextSettingGroup, "CPE_TextSetting"), DROW(ctl::kCPTextSizeLabel, "CPE_TextSize"),             \
      DROW(ctl::kCPTextAngleLabel, "CPE_TextAngle"),                                                              \
      DROW(ctl::kCPMethodPattern, "CPE_CopyProtect"), DROW(ctl::kCPMethodStamp, "CPE_Stamp"),                     \
      DROW(ctl::kCPPatternGroup, "CPE_CopyProtectSetting"), DROW(ctl::kCPEffectLabel, "CPE_CP_Effect"),           \
      DROW(ctl::kCPPlacementLabel, "CPE_CP_Placement"), DROW(ctl::kCPPatternLabel, "CPE_CP_Pattern"),             \
      DROW(ctl::kCPColorLabel, "CPE_CP_Color"), DROW(ctl::kCPDensityButton, "CPE_CP_DensitySetting"),             \
      DROW(ctl::kSSGroup, "CPE_StampSetting"), DROW(ctl::kSSPlacementLabel, "CPE_SS_Placement"),                  \
      DROW(ctl::kSSColorLabel, "CPE_SS_Color"), DROW(ctl::kSSDensityButton, "CPE_SS_DensitySetting"),             \
      DROW(ctl::kCPRefreshButton, "CPE_RefreshOption"), DROW(ctl::kDefaultButton, "CPE_Printitem_Default"),       \
      DROW(tpl::kCopyProtectEditor, "Dlg_CopyProtectEdit"), DROW(tpl::kCopyProtectItems, "CPE_PrintItem"),        \
      DROW(tpl::kCopyProtectComposite, "CPE_CompositeMethod"), DEND
TABLE(gCopyProtectEdit, DispStringItem, COPY_PROTECT_EDIT_ROWS)
TABLE(gCopyProtectDriverEdit, DispStringItem, COPY_PROTECT_EDIT_ROWS)
#undef COPY_PROTECT_EDIT_ROWS
// The strings of the copy protect the driver draws, copied over "CPE_String"
// (row for row, so the table has as many rows): the model names those it
// offers; the id 100 row asks for a text of the user's own.
TABLE(gCopyProtectStringDriver, Row146, FlagRow("CPDE_String1", 1, 0), FlagRow("CPDE_String2", 2, 0),
      FlagRow("CPDE_String3", 3, 0), FlagRow("CPDE_String4", 4, 0), FlagRow("CPDE_String5", 5, 0),
      FlagRow("CPDE_String6", 6, 0), FlagRow("CPDE_String7", 7, 0), FlagRow("CPDE_String8", 8, 0),
      FlagRow("CPDE_Custom", 100, 0), OEND(Row146), OEND(Row146), OEND(Row146), OEND(Row146), OEND(Row146),
      OEND(Row146), OEND(Row146), OEND(Row146))
// The copy-security editors' lists.
TABLE(gCseTextSize, Row144, OROW(Row144, "CSE_TextSize_Small", 0), OROW(Row144, "CSE_TextSize_Normal", 1),
      OROW(Row144, "CSE_TextSize_Large", 3), OEND(Row144))
TABLE(gCseTextAngle, Row144, OROW(Row144, "CSE_TextAngle_P45", 0), OROW(Row144, "CSE_TextAngle_0", 1),
      OROW(Row144, "CSE_TextAngle_M45", 2), OEND(Row144))
TABLE(gCseColor, Row144, OROW(Row144, "CSE_CP_Black", 1), OROW(Row144, "CSE_CP_Magenta", 6),
      OROW(Row144, "CSE_CP_Cyan", 7), OEND(Row144))
TABLE(gCsePlacement, Row144, OROW(Row144, "CSE_CP_Front", 0), OROW(Row144, "CSE_CP_Back", 1), OEND(Row144))
TABLE(gCsePattern, Row146, FlagRow("CSE_CP_Pattern1", 1, 1), FlagRow("CSE_CP_Pattern2", 2, 1),
      FlagRow("CSE_CP_Pattern3", 3, 1), FlagRow("CSE_CP_Pattern4", 4, 1), FlagRow("CSE_CP_Pattern5", 5, 1),
      FlagRow("CSE_CP_Pattern6", 6, 1), FlagRow("CSE_CP_Pattern7", 7, 1), FlagRow("CSE_CP_Pattern8", 8, 1),
      OEND(Row146))
TABLE(gCseEffect, Row144, OROW(Row144, "CSE_CP_EmbossText", 0), OROW(Row144, "CSE_CP_EmbossBackground", 1),
      OEND(Row144))
TABLE(gCopySecurityEdit, DispStringItem, DCAPTION("Dlg_CopyProtect2Edit"),
      DROW(ctl::kCSOperationLabel, "CopyProtect_op"), DROW(ctl::kCSPasswordLabel, "CSE_Password"),
      DROW(ctl::kCSPasswordRange, "CSE_PasswordRange"), DCAPTION("CSE_Type"), DROW(ctl::kCSStringCheck, "CSE_String"),
      DROW(ctl::kCSDateCheck, "CSE_DateTime"), DROW(ctl::kCSDateLabel, "CSE_DateTimeFormat"),
      DROW(ctl::kCSDateEditButton, "CSE_DateTimeEdit"), DROW(ctl::kCSSerialCheck, "CSE_SerialNumber"),
      DROW(ctl::kCSShareCheck, "CSE_DistributionNumber"), DROW(ctl::kCSShareLabel, "CSE_StartNumber"),
      DROW(ctl::kCSShareNumberButton, "CSE_DistributionNumEdit"), DROW(ctl::kCSJobCheck, "CSE_JobNumber"),
      DROW(ctl::kCSRefreshButton, "CSE_RefreshOption"), DCAPTION("CSE_Detail"),
      DROW(ctl::kCSTextSizeLabel, "CSE_TextSize"), DROW(ctl::kCSTextAngleLabel, "CSE_TextAngle"),
      DROW(ctl::kCSColorLabel, "CSE_CP_Color"), DROW(ctl::kCSColorButton, "CSE_CP_ColorSetting"),
      DROW(ctl::kCSPlacementLabel, "CSE_CP_Placement"), DROW(ctl::kCSPatternLabel, "CSE_CP_Pattern"),
      DROW(ctl::kCSEffectLabel, "CSE_CP_Effect"), DEND)
// The copy-security strings: the registered slots are ids 101 to 108.
TABLE(gCopySecurityString, Row146, COPY_STRING_ROWS("CSE_", 100))
TABLE(gCopySecurityStringSaved, Row146, COPY_STRING_ROWS("CSE_", 100))
#undef COPY_STRING_ROWS
// The radio groups of the Basics page: each button stands for one row, whose
// id is the value of the field the buttons set.
// The Overlay Information dialog's pages and placement lists.
TABLE(gOvlPages, Row144, OROW(Row144, "Ovl_AllPage", 2), OROW(Row144, "Ovl_FirstPage", 3),
      OROW(Row144, "Ovl_EvenPage", 4), OROW(Row144, "Ovl_OddPage", 5), OROW(Row144, "Ovl_FirstPageOnly", 0),
      OEND(Row144))
TABLE(gOvlPlacement, Row144, OROW(Row144, "Ovl_Back", 0), OROW(Row144, "Ovl_Front", 1), OEND(Row144))
TABLE(gOrientation, Row144, OROW(Row144, "Portrait", 1), OROW(Row144, "Landscape", 2), OEND(Row144))
TABLE(gZoom, Row144, OROW(Row144, "ZoomAuto", 1), OROW(Row144, "ZoomManual", 0), OEND(Row144))
// The cover modes of the Cover Page page: the covers the driver makes, and
// those the printer adds on its own (the second table of each).
TABLE(gFrontCover, Row144, OROW(Row144, "Blank_FCover", 1), OROW(Row144, "Print_S_FCover", 2),
      OROW(Row144, "Print_D_FCover", 3), OEND(Row144))
TABLE(gFrontCover2, Row144, OROW(Row144, "Blank_FCover_PJL", 4), OROW(Row144, "Print_FCover_PJL", 5), OEND(Row144))
TABLE(gBackCover, Row144, OROW(Row144, "Blank_BCover", 1), OROW(Row144, "Print_S_BCover", 2),
      OROW(Row144, "Print_D_BCover", 3), OEND(Row144))
TABLE(gBackCover2, Row144, OROW(Row144, "Blank_BCover_PJL", 4), OROW(Row144, "Print_BCover_PJL", 5), OEND(Row144))
TABLE(gSeparatePage, Row144, OROW(Row144, "HeaderEachJob", 1), OROW(Row144, "HeaderEachCopy", 2),
      OROW(Row144, "TrailerEachCopy", 3), OEND(Row144))
// The watermark's font style and frame in Watermark Setting.
TABLE(gWmStyle, Row144, NROW(Row144, "WM_Style_R", 1, u"Regular"), NROW(Row144, "WM_Style_I", 2, u"Italic"),
      NROW(Row144, "WM_Style_B", 3, u"Bold"), NROW(Row144, "WM_Style_BI", 4, u"Bold Italic"), OEND(Row144))
TABLE(gWmBox, Row144, NROW(Row144, "WM_NoBox", 1, u"None"), NROW(Row144, "WM_Circle", 2, u"Circle"),
      NROW(Row144, "WM_Square", 3, u"Square"), OEND(Row144))

// The device overlay dialogs: the settings dialog's controls and the texts
// its table and the file dialog show (the keyword tables' display keys).
TABLE(gDevOverlayInfo, DispStringItem, DROW(tpl::kDeviceOverlay, "DevOverlayInfo"),
      DROW(ctl::kDevOvlListLabel, "DevOverlayInfoList"), DROW(ctl::kDevOvlFetch, "DevOvlGetDevInfo"),
      DROW(ctl::kDevOvlFrontGroup, "DevOvlSurface"), DROW(ctl::kDevOvlBackGroup, "DevOvlBack"),
      DROW(ctl::kDevOvlFrontPrint, "DevOvlSurfacePrint"), DROW(ctl::kDevOvlFrontChoose, "DevOvlSurfaceDev"),
      DROW(ctl::kDevOvlBackPrint, "DevOvlbackPrint"), DROW(ctl::kDevOvlBackChoose, "DevOvlbackDev"),
      DROW(ctl::kDevOvlSameSurface, "DevOvlSameSurface"), DROW(ctl::kDevOvlPagesLabel, "DevOvlPages"),
      DCAPTION("DevOvlName"), DCAPTION("DevOvlPaper"), DCAPTION("DevOvlOrientation"), DCAPTION("DevOvlColor"),
      DCAPTION("DevOvlResolution"), DCAPTION("DevOvlDate"), DCAPTION("DevOvl_OFF"), DCAPTION("DevOvl_Unknown"),
      DCAPTION("DevOvlQAPI_A3"), DCAPTION("DevOvlQAPI_B4"), DCAPTION("DevOvlQAPI_A4"), DCAPTION("DevOvlQAPI_B5"),
      DCAPTION("DevOvlQAPI_A5"), DCAPTION("DevOvlQAPI_B6"), DCAPTION("DevOvlQAPI_A6"), DCAPTION("DevOvlQAPI_8x13"),
      DCAPTION("DevOvlQAPI_8qtr13"), DCAPTION("DevOvlQAPI_8half13"), DCAPTION("DevOvlQAPI_220330mm"),
      DCAPTION("DevOvlQAPI_8half13half"), DCAPTION("DevOvlQAPI_8hq13qtr"), DCAPTION("DevOvlQAPI_11x17inch"),
      DCAPTION("DevOvlQAPI_8half14"), DCAPTION("DevOvlQAPI_8half11"), DCAPTION("DevOvlQAPI_7qtr10half"),
      DCAPTION("DevOvlQAPI_5half8half"), DCAPTION("DevOvlQAPI_JpnPostcard"), DCAPTION("DevOvlQAPI_4x6Postcard"),
      DCAPTION("DevOvlQAPI_8K"), DCAPTION("DevOvlQAPI_16K"), DCAPTION("DevOvlQAPI_E_Size"),
      DCAPTION("DevOvlQAPI_L_Sise"), DCAPTION("DevOvlQAPI_9cm13cm"), DCAPTION("DevOvlQAPI_10cm15cm"),
      DCAPTION("DevOvlQAPI_13cm18cm"), DCAPTION("DevOvlQAPI_4x6inch"), DCAPTION("DevOvlQAPI_3x5inch"),
      DCAPTION("DevOvlQAPI__2qtr13qtr1"), DCAPTION("DevOvlQAPI_UserPaper"), DCAPTION("DevOvlQAPI_Landscape"),
      DCAPTION("DevOvlQAPI_Portrait"), DCAPTION("DevOvlQAPI_Black"), DCAPTION("DevOvlQAPI_FullColor"),
      DCAPTION("DevOvlQAPI_600dpi"), DEND)
TABLE(gDevOvlDevFile, DispStringItem, DROW(tpl::kDeviceOverlayFiles, "Dlg_DevOvlDevFile"),
      DROW(ctl::kDevOvlFileLabel, "DevOvlDevFileList"), DCAPTION("DevOvlDevListNO"), DCAPTION("DevOvlDevListName"),
      DCAPTION("DevOvlDevListPaper"), DCAPTION("DevOvlDevListOrientation"), DCAPTION("DevOvlDevListColor"),
      DCAPTION("DevOvlDevListResolution"), DCAPTION("DevOvlDevListDate"), DEND)
// The 100 device overlay slots as option rows (ids 1-100), named by number
// until the description names them.
constexpr std::array<Row144, 101> DevOvlSlotRows() {
  // One row for each of the 100 slots and one for the end. Written as a loop because the keywords
  // follow a pattern; as the function is constexpr, its three users get their rows without a loop
  // at load.
  std::array<Row144, 101> rows{};
  // The slot number counts from 1 and is also the row's id, while the array counts from 0, so slot
  // n is at index n - 1. Index 100 is left for the end row.
  for (int n = 1; n <= 100; ++n) {
    // The fixed part of the keyword is 16 characters long. The longest keyword, that of slot 100,
    // adds three digits and a closing zero, so OPTION_KEYWORD_SIZE has to be at least 20 for the
    // writes below.
    char key[OPTION_KEYWORD_SIZE] = "DevOvlDevSetting";
    // The position just behind "DevOvlDevSetting", where the number starts. It has to be changed
    // along with the literal above, or the digits would overwrite its end or leave a zero in front
    // of them.
    int at = 16;
    // Slot 100 alone needs a hundreds digit. The number in the keyword is otherwise two digits
    // wide: slot 7 becomes "DevOvlDevSetting07", slot 42 "DevOvlDevSetting42" and slot 100
    // "DevOvlDevSetting100".
    if (n == 100) key[at++] = '1';
    // The remainder matters for slot 100, where 100 / 10 is 10: without it the character would be
    // '0' + 10, which is a colon, while 10 % 10 gives the '0' that is wanted. For slots below 10
    // this writes the leading zero.
    key[at++] = char('0' + (n / 10) % 10);
    key[at++] = char('0' + n % 10);
    // Closes the keyword behind the last digit, at index 18 for a two-digit number and 19 for slot
    // 100.
    key[at] = 0;
    // MakeRow replaces the whole row, the display name included, so it has to come before the name
    // is written below.
    rows[n - 1] = MakeRow<Row144>(key, n);
    // The display name, unlike the keyword, has no leading zero, so its length varies from one to
    // three units and needs a running index: slot 7 shows "7", slot 42 shows "42" and slot 100
    // shows "100".
    int unit = 0;
    if (n >= 100) rows[n - 1].displayName[unit++] = u'1';
    // The tens digit is written from slot 10 on. Slot 100 passes this test too and gets its middle
    // zero here, through the same remainder as in the keyword.
    if (n >= 10) rows[n - 1].displayName[unit++] = char16_t(u'0' + (n / 10) % 10);
    // The last digit is present in each slot's name, so a name is at least one unit long. No
    // closing zero is written, since MakeRow has left the rest of the name cleared.
    rows[n - 1].displayName[unit] = char16_t(u'0' + n % 10);
  }
  // The array's initial zeros would already give an empty keyword, but MakeRow also sets the row
  // size, so that the end row has the same head as in the tables that close with OEND.
  rows[100] = MakeRow<Row144>("", 0);
  return rows;
}
// The constant rows serve both the front and the back table, whose working copies start out equal.
// These are std::array objects and not made by TABLE, so their registry rows are written by hand
// with a count of 101, which has to follow the array size: a reset copies that many rows out of
// here.
const std::array<Row144, 101> gDevOvlSlotsBuiltIn = DevOvlSlotRows();
// The working rows behind "DevOvlSurfaceSelName". They are separate from the back side's, so names
// written for one side do not show on the other.
std::array<Row144, 101> gDevOvlFrontSlots = DevOvlSlotRows();
// The working rows behind "DevOvlSurfaceSelName.2". The suffix keeps the name distinct in the
// registry, where a second table under the same name would be hidden by the first.
std::array<Row144, 101> gDevOvlBackSlots = DevOvlSlotRows();
// The keys are joined by the compiler from adjacent literals, so side has to be a literal itself:
// "Surface" gives "DevOvlSurfaceRed". The colour ids are one higher than those of the stamp lists,
// where Black is 1 and Cyan 7; here Black is 2 and Cyan 8, because 0 and 1 are taken by
// "DevSetting" and "Full". An id of one list cannot be used in the other.
#define DEVOVL_COLOURS(side)                                                                                    \
  OROW(Row144, "DevOvl" side "DevSetting", 0), OROW(Row144, "DevOvl" side "Full", 1),                            \
      OROW(Row144, "DevOvl" side "Black", 2), OROW(Row144, "DevOvl" side "Red", 3),                              \
      OROW(Row144, "DevOvl" side "Green", 4), OROW(Row144, "DevOvl" side "Blue", 5),                             \
      OROW(Row144, "DevOvl" side "Yellow", 6), OROW(Row144, "DevOvl" side "Magenta", 7),                         \
      OROW(Row144, "DevOvl" side "Cyan", 8), OEND(Row144)
// Nine colours and the end row. The keyword says "Surface", while the variable says front; the key
// in the description is the former.
TABLE(gDevOvlFrontColour, Row144, DEVOVL_COLOURS("Surface"))
TABLE(gDevOvlBackColour, Row144, DEVOVL_COLOURS("Back"))
#undef DEVOVL_COLOURS
TABLE(gDevOvlFrontPlacement, Row144, OROW(Row144, "DevOvlSurfacePlacement", 0), OROW(Row144, "DevOvlSurfaceBack", 1),
      OROW(Row144, "DevOvlSurfaceFront", 2), OEND(Row144))
TABLE(gDevOvlBackPlacement, Row144, OROW(Row144, "DevOvlBackPlacement", 0), OROW(Row144, "DevOvlBackBack", 1),
      OROW(Row144, "DevOvlBackFront", 2), OEND(Row144))
TABLE(gDevOvlPages, Row144, OROW(Row144, "DevOvlAllPage", 0), OROW(Row144, "DevOvlFirstPage", 1), OEND(Row144))

#include "stores/localize/dialog_tables.inc"

#define DISP(name, var) \
  LocalizedTable{name, TableKind::DispStrings, reinterpret_cast<BYTE*>(var), reinterpret_cast<const BYTE*>(var##BuiltIn), \
                 sizeof(var##BuiltIn) / sizeof(var##BuiltIn[0]), sizeof(DispStringItem), 0, 0}
#define OPTS(name, var, kind)                                                                                         \
  LocalizedTable{name, TableKind::Options, reinterpret_cast<BYTE*>(var), reinterpret_cast<const BYTE*>(var##BuiltIn), \
                 sizeof(var##BuiltIn) / sizeof(var##BuiltIn[0]), sizeof(var##BuiltIn[0]), 48, kind}
#define BUILT(name, list) \
  LocalizedTable{name, TableKind::Options, reinterpret_cast<BYTE*>((list).rows), reinterpret_cast<const BYTE*>((list).builtIn), \
                 (list).rowCount, sizeof(OptionRow144), 48, 1}

const LocalizedTable kTables[] = {
    DISP("Property_0", gProperty0),
    DISP("Property_1", gProperty1),
    DISP("Property_2", gProperty2),
    DISP("Property_6", gProperty6),
    DISP("Dlg_SetNupStyle", gSetNupStyle),
    DISP("Dlg_InterimAuthenticSetting", gInterimAuth1),
    DISP("Dlg_InterimAuthenticSetting.2", gInterimAuth2),
    DISP("Dlg_ManageOzuReru", gManageOzuReru),
    DISP("Dlg_OverlayInfo", gOverlayInfo),
    DISP("Dlg_CreateOzuReru", gCreateOzuReru),
    DISP("Dlg_ImportOzuReru", gImportOzuReru),
    DISP("Dlg_ImportEasySet", gImportEasySet),
    DISP("Dlg_ExportEasySet", gExportEasySet),
    DISP("Dlg_NumberingEdit", gNumberingEdit),
    DISP("Dlg_FontSetting", gFontSetting),
    DISP("Dlg_VersionInfo", gVersionInfo),
    DISP("Pop_ChkBlankRatio", gChkBlankRatio),
    DISP("Dlg_AuthenticationSetting", gAuthSetting),
    DISP("Dlg_AuthenticationSVSetting", gAuthServerSetting),
    DISP("Dlg_AcquisitionSetting", gAcquisitionSetting),
    DISP("Dlg_Consumables", gConsumables),
    DISP("Property_10", gProperty10),
    DISP("Property_11", gProperty11),
    DISP("Property_12", gProperty12),
    DISP("Property_13", gProperty13),
    DISP("Property_3", gProperty3),
    DISP("Property_4", gProperty4),
    DISP("Property_MT1", gPropertyMT1),
    DISP("Dlg_MyTab_Setting", gMyTabEdit),
    DISP("Dlg_MyTab_Management", gMyTabManagement),
    DISP("Property_Other", gPropertyOther),
    OPTS("Tellarex", gTellarex, 1),
    DISP("Dlg_SaveEasySet", gSaveEasySet),
    DISP("Dlg_SaveEasySet2", gSaveEasySet2),
    DISP("Dlg_EditEasySet", gEditEasySet),
    DISP("Dlg_EasySetOpt", gEasySetOpt),
    OPTS("Nup", gNup, 5),
    OPTS("Nup.All", gNupAll, 5),
    OPTS("Nup.NoPoster", gNupNoPoster, 5),
    OPTS("Nup.NoPoster2", gNupNoPoster2, 5),
    OPTS("NupStyle", gNupStyle, 6),
    OPTS("NupStyle.Horizontal", gNupStyleH, 6),
    OPTS("NupStyle.Vertical", gNupStyleV, 6),
    OPTS("NupStyle.Corner", gNupStyleC, 6),
    OPTS("ServerSetting", gServerSetting, 2),
    OPTS("FontDownload", gFontDownload, 41),
    OPTS("EdgeType_op", gEdgeType, 42),
    OPTS("BorderLine", gBorderLine, 7),
    OPTS("BookletBinding_Port", gBookletPort, 1),
    OPTS("BookletBinding_Land", gBookletLand, 1),
    OPTS("NME_Type", gNmeType, 1),
    OPTS("NME_PagetoPrint", gNmePages, 1),
    OPTS("NME_Color", gNmeColor, 1),
    OPTS("PBCoverMode", gPBCoverMode, 1),
    OPTS("PBCoverTray", gPBCoverTray, 1),
    OPTS("ImageCompression", gImageCompression, 43),
    OPTS("Pattern", gPattern, 44),
    OPTS("TwoColors", gTwoColors, 45),
    OPTS("TwoColors.2", gTwoColorsCNRed, 45),
    OPTS("CopyProtect_op", gCopyProtectType, 46),
    OPTS("CPE_String", gCopyProtectString, 47),
    OPTS("CPE_CP_Pattern", gCopyProtectPattern, 48),
    OPTS("CPE_TextSize", gCpeTextSize, 1),
    OPTS("CPE_TextAngle", gCpeTextAngle, 1),
    OPTS("CPE_CP_Effect", gCpeEffect, 1),
    OPTS("CPE_CP_Placement", gCpePlacement, 1),
    OPTS("CPE_CP_Color", gCpeColor, 1),
    OPTS("CPE_SS_Placement", gSsPlacement, 1),
    OPTS("CPE_SS_Color", gSsColor, 1),
    DISP("Dlg_CopyProtectEdit", gCopyProtectEdit),
    OPTS("CPE_String.Driver", gCopyProtectStringDriver, 47),
    OPTS("CSE_String", gCopySecurityString, 47),
    OPTS("CSE_TextSize", gCseTextSize, 1),
    OPTS("CSE_TextAngle", gCseTextAngle, 1),
    OPTS("CSE_CP_Color", gCseColor, 1),
    OPTS("CSE_CP_Placement", gCsePlacement, 1),
    OPTS("CSE_CP_Pattern", gCsePattern, 48),
    OPTS("CSE_CP_Effect", gCseEffect, 1),
    DISP("Dlg_CopyProtect2Edit", gCopySecurityEdit),
    OPTS("DateFormat", gDateFormat, 1),
    OPTS("TimeFormat", gTimeFormat, 1),
    OPTS("DPE_DateTimePagetoPrint", gDpePagetoPrint, 1),
    OPTS("DPE_DateTimeColor", gDpeDateColor, 1),
    OPTS("DPE_DateTimePosition", gDpeDatePosition, 1),
    OPTS("DPE_PageNumColor", gDpeNumColor, 1),
    OPTS("DPE_PageNumPosition", gDpeNumPosition, 1),
    OPTS("DPE_PageNumPrintCover", gDpeCoverType1, 1),
    OPTS("DPE_PageNumSkipPages", gDpeCover, 1),
    OPTS("DPE_NumberingDensity", gDpeNumDensity, 1),
    OPTS("DPE_NumberingTextSize", gDpeNumTextSize, 1),
    OPTS("HFE_SelectDevSetting", gHfeDevSetting, 1),
    OPTS("HFE_PagetoPrint", gHfePagetoPrint, 1),
    OPTS("HFE_TextColor", gHfeTextColor, 1),
    OPTS("HFE_HeaderPosition", gHfeHeaderPos, 1),
    OPTS("HFE_FooterPosition", gHfeFooterPos, 1),
    DISP("Dlg_DateTimeFormat", gDateTimeDlg),
    DISP("Dlg_DateTimePageEdit", gDateTimePageEdit),
    DISP("Dlg_DateTimePageEdit.TYPE1", gDateTimePageEdit1),
    DISP("Dlg_DateTimePageEdit.TYPE4", gDateTimePageEdit4),
    DISP("Dlg_PageNumStartNum", gPageNumStartNum),
    DISP("Dlg_OvlSharedFolder", gOvlSharedFolder),
    OPTS("DPE_PN_PageNumFormat", gPnPageNumFormat, 1),
    DISP("Dlg_DistributionNumEdit", gShareNumber),
    DISP("Dlg_HeaderFooterEdit", gHeaderFooterEdit),
    OPTS("Orientation", gOrientation, 1),
    OPTS("Ovl_Pages", gOvlPages, 1),
    OPTS("Ovl_Placement", gOvlPlacement, 1),
    OPTS("Zoom", gZoom, 1),
    OPTS("FrontCover", gFrontCover, 1),
    OPTS("FrontCover.2", gFrontCover2, 1),
    OPTS("BackCover", gBackCover, 1),
    OPTS("BackCover.2", gBackCover2, 1),
    OPTS("SeparatePage", gSeparatePage, 1),
    OPTS("WM_Style", gWmStyle, 1),
    OPTS("WM_Box", gWmBox, 1),
    DISP("Dlg_DevOverlayInfo", gDevOverlayInfo),
    DISP("Dlg_DevOvlDevFile", gDevOvlDevFile),
    LocalizedTable{"DevOvlSurfaceSelName", TableKind::Options, reinterpret_cast<BYTE*>(gDevOvlFrontSlots.data()),
                   reinterpret_cast<const BYTE*>(gDevOvlSlotsBuiltIn.data()), 101, sizeof(Row144), 48, 1},
    LocalizedTable{"DevOvlSurfaceSelName.2", TableKind::Options, reinterpret_cast<BYTE*>(gDevOvlBackSlots.data()),
                   reinterpret_cast<const BYTE*>(gDevOvlSlotsBuiltIn.data()), 101, sizeof(Row144), 48, 1},
    OPTS("DevOvlSurfaceSelColor", gDevOvlFrontColour, 1),
    OPTS("DevOvlBackSelColor", gDevOvlBackColour, 1),
    OPTS("DevOvlSurfaceSelPlacement", gDevOvlFrontPlacement, 1),
    OPTS("DevOvlBackSelPlacement", gDevOvlBackPlacement, 1),
    OPTS("DevOvlPages", gDevOvlPages, 1),
    DIALOG_TABLES,
    LocalizedTable{nullptr, TableKind::Options, nullptr, nullptr, 0, 0, 0, 0},
};
#undef DIALOG_TABLES

// ---- global texts --------------------------------------------------------------------------------
#define GTEXT(var, units, key, builtIn) \
  WCHAR var[units] = builtIn;
// GTEXT defines the buffer and its first content and ignores the key. The key is repeated, with
// the built-in text, in the GENTRY row of gGlobalTexts, from which lookups and resets work, so the
// two places have to agree: with different texts the buffer would show one before a reset and the
// other after it. The buffer size is given here alone, and GENTRY takes it by sizeof, 32 units for
// this one.
GTEXT(gEasySetDefaults, 32, "EasySetDefaults", u"Default")
GTEXT(gEasySetUntitled, 32, "EasySetUntitled", u"Untitled")
GTEXT(gVersionWord, 96, "Version_Driver", u"Version")
GTEXT(gPrinterFontNotUse, 96, "PrinterFontNotUse", u"<Not use>")
GTEXT(gCreateOzuReruCaption, 96, "Dlg_CreateOzuReru", u"Create New Overlay Form File")
GTEXT(gImportOzuReruCaption, 96, "Dlg_ImportOzuReru", u"Import Overlay Form File")
GTEXT(gOvlFormName, 64, "OvlInfo_FormName", u"Overlay Name:")
GTEXT(gOvlFileName, 64, "OvlInfo_FileName", u"File Name:")
GTEXT(gOvlFolder, 64, "OvlInfo_Folder", u"Folder:")
GTEXT(gOvlPaper, 64, "OvlInfo_Paper", u"Paper Size:")
GTEXT(gOvlOrientation, 64, "OvlInfo_Orientation", u"Orientation:")
GTEXT(gOvlColor, 64, "OvlInfo_Color", u"Colour:")
GTEXT(gOvlResolution, 64, "OvlInfo_Resolution", u"Resolution:")
GTEXT(gOvlFirstPage, 64, "OvlInfo_FirstPage", u"FirstPage")
GTEXT(gOvlOtherPages, 64, "OvlInfo_OtherPages", u"OtherPages")
GTEXT(gOverlayNone, 96, "OverlayNone", u"<None>")
GTEXT(gPageNumPreview, 96, "DPE_PN_Preview_PageNum", u"")
GTEXT(gOzuReruFileColumn, 96, "OzuReru_FileNameList", u"")
GTEXT(gOzuReruFormColumn, 96, "OzuReru_FormNameList", u"")
// The captions of list columns and views, filled by key from the tables of
// their dialogs (PropagateCaptions): the per-page lists, the tab paper and
// the profile lists of Color Profile Management.
#define LIST_CAPTIONS(X)                                                                                        \
  X(gPerPageListNum, "PerPageListNum", u"") X(gPerPageListPage, "PerPageListPage", u"")                         \
  X(gPerPageListPrintType, "PerPageListPrintType", u"") X(gPerPageListPaperSrc, "PerPageListPaperSrc", u"")     \
  X(gPerPageListStaple, "PerPageListStaple", u"") X(gPerPageListHolePunch, "PerPageListHolePunch", u"")         \
  X(gPerPageListTabPaper, "PerPageListTabPaper", u"") X(gPrintTypeStart, "PPList_PrintTypeStart", u"")          \
  X(gPrintTypeEnd, "PPList_PrintTypeEnd", u"") X(gViewPrintType, "PPView_PrintType", u"")                       \
  X(gViewTabPosition, "PPView_TabPosition", u"") X(gViewPageNumber, "PPView_PageNumber", u"")                   \
  X(gTabViewPaperSize, "TabPaperViewPaperSize", u"") X(gTabViewNumofTab, "TabPaperViewNumofTab", u"")           \
  X(gTabViewTopSpace, "TabPaperViewTopSpace", u"") X(gTabViewBottomSpace, "TabPaperViewBottomSpace", u"")       \
  X(gTabViewTabGap, "TabPaperViewTabGap", u"") X(gViewTabPositionNum, "PPView_TabPositionNUM", u"")             \
  X(gProfRgbColor, "Prof_RGBColor", u"RGB Colour") X(gProfSimulation, "Prof_Simulation", u"Simulation")          \
  X(gProfDestination, "Prof_Destination", u"Destination") X(gProfFileColumn, "Prof_FileNameList", u"File Name") \
  X(gProfNameColumn, "Prof_ProfNameList", u"Profile Name") X(gProfLocationColumn, "Prof_LocationList", u"Location")
#define CAPTION_TEXT(var, key, builtIn) GTEXT(var, 96, key, builtIn)
LIST_CAPTIONS(CAPTION_TEXT)
#undef CAPTION_TEXT

#define GENTRY(var, key, builtIn) GlobalText{key, var, sizeof(var) / sizeof(WCHAR), builtIn}
GlobalText gGlobalTexts[] = {
    GENTRY(gEasySetDefaults, "EasySetDefaults", u"Default"),
    GENTRY(gEasySetUntitled, "EasySetUntitled", u"Untitled"),
    GENTRY(gVersionWord, "Version_Driver", u"Version"),
    GENTRY(gPrinterFontNotUse, "PrinterFontNotUse", u"<Not use>"),
    GENTRY(gCreateOzuReruCaption, "Dlg_CreateOzuReru", u"Create New Overlay Form File"),
    GENTRY(gImportOzuReruCaption, "Dlg_ImportOzuReru", u"Import Overlay Form File"),
    GENTRY(gOvlFormName, "OvlInfo_FormName", u"Overlay Name:"),
    GENTRY(gOvlFileName, "OvlInfo_FileName", u"File Name:"),
    GENTRY(gOvlFolder, "OvlInfo_Folder", u"Folder:"),
    GENTRY(gOvlPaper, "OvlInfo_Paper", u"Paper Size:"),
    GENTRY(gOvlOrientation, "OvlInfo_Orientation", u"Orientation:"),
    GENTRY(gOvlColor, "OvlInfo_Color", u"Colour:"),
    GENTRY(gOvlResolution, "OvlInfo_Resolution", u"Resolution:"),
    GENTRY(gOvlFirstPage, "OvlInfo_FirstPage", u"FirstPage"),
    GENTRY(gOvlOtherPages, "OvlInfo_OtherPages", u"OtherPages"),
    GENTRY(gOverlayNone, "OverlayNone", u"<None>"),
    GENTRY(gPageNumPreview, "DPE_PN_Preview_PageNum", u""),
    GENTRY(gOzuReruFileColumn, "OzuReru_FileNameList", u""),
    GENTRY(gOzuReruFormColumn, "OzuReru_FormNameList", u""),
#define CAPTION_ENTRY(var, key, builtIn) GENTRY(var, key, builtIn),
    LIST_CAPTIONS(CAPTION_ENTRY)
#undef CAPTION_ENTRY
};
#undef LIST_CAPTIONS

// ---- range limits ---------------------------------------------------------------------------------
#define RANGE(section, lo, hi) RangeLimit{section, lo, hi, lo, hi}
// RANGE writes the limits twice, once as the working pair and once as the built-in pair, so
// {"DivideFinish", 1, 9999} starts as 1, 9999, 1, 9999. Code that changes a limit through
// FindRangeLimit should touch the first pair; ResetRegistry restores it from the second. The rows
// have no end mark, so the array is walked by its own length.
RangeLimit gRanges[] = {
    RANGE("BindShift_Front", 0, 50),       RANGE("BindShift_Back", 0, 50),
    RANGE("ImgShiftPrn_FrontH", -1000, 1000), RANGE("ImgShiftPrn_FrontV", -1000, 1000),
    RANGE("ImgShiftPrn_BackH", -1000, 1000),  RANGE("ImgShiftPrn_BackV", -1000, 1000),
    RANGE("ImgShiftMFP_FrontH", 0, 2500),  RANGE("ImgShiftMFP_FrontV", 0, 2500),
    RANGE("ImgShiftMFP_FrontI", 0, 2500),  RANGE("ImgShiftMFP_FrontO", 0, 500),
    RANGE("ImgShiftMFP_BackH", 0, 2500),   RANGE("ImgShiftMFP_BackV", 0, 2500),
    RANGE("ImgShiftMFP_BackI", 0, 2500),   RANGE("ImgShiftMFP_BackO", 0, 500),
    RANGE("DivideFinish", 1, 9999),        RANGE("TABImageShift", 100, 150),
    RANGE("PBSpinWidth", 10, 300),
    // The tab-paper image shift value has limits of its own, so that its
    // section cannot replace the spine width's.
    RANGE("TABImageShiftValue", 10, 300),
    RANGE("PIFInsertPage", 1, 20),         RANGE("PIBInsertPage", 1, 20),
};

// ---- the directory of static option tables -----------------------------------------------------
// The setting items and the constraint rules reach the static option tables
// by the setting's keyword. Most keywords name a registered table; these
// stand for one of two, which the model chooses when the document defaults
// load (PointStaticOptionTable).
struct StaticOptionEntry {
  // The setting's keyword, compared whole and by case. Find tries it after the registered names,
  // so an entry whose keyword is also the name of a registered table would have no effect on
  // lookups.
  const char* keyword;
  // The table the keyword stands for before a model chooses and after a reset.
  // PointStaticOptionTable leaves it alone.
  const char* builtInTable;
  // The table the keyword stands for now, held by name and looked up afresh in each search.
  // PointStaticOptionTable stores names that it has found in the registry and that belong to an
  // option table.
  const char* table;
};
// The keywords end in "_op" and the tables do not, so these lookups take the second step of Find.
// After PointStaticOptionTable("FrontCover_op", "FrontCover.2") a search for "FrontCover_op"
// yields the rows with ids 4 and 5 in place of those with 1 to 3. The array has no end mark and is
// walked by its own length.
StaticOptionEntry StaticOptionTables[] = {
    {"FrontCover_op", "FrontCover", "FrontCover"},
    {"BackCover_op", "BackCover", "BackCover"},
};

// ---- the per-page print-type table -----------------------------------------------------------------
PerPagePrintTypeRow gPerPagePrintTypes[] = {
    {"PPS_PrintType", kPerPagePrintType, {}, nullptr},
    {"PPS_PaperSrc", kPerPagePaperSource, {}, nullptr},
    {"PPS_Staple", kPerPageStaple, {}, nullptr},
    {"", 0, {}, nullptr},
};

// Joins the constant rows and the lists built elsewhere into one registry. Callers get the vector
// by reference and keep pointers to its elements, so nothing may be added or removed once it
// exists: growth could move the rows and leave the name index and the callers' pointers dangling.
std::vector<LocalizedTable>& AllTables() {
  // A function-local static is made at the first call, and the language lets one thread do it
  // while others wait. That also puts off the call to BuiltLists until a registry is needed.
  static std::vector<LocalizedTable> all = [] {
    std::vector<LocalizedTable> v;
    // The walk stops at the row with a null name, which is not copied because more rows follow. A
    // row put behind that end in kTables would therefore be left out, and new ones belong above
    // it.
    for (const LocalizedTable* t = kTables; t->name; ++t) v.push_back(*t);
    // A built list becomes an ordinary option table of 144-byte rows. Its pointers and its row
    // count are taken over at this moment, so the registry does not follow a list that gets other
    // rows or another count later. These rows come after the constant ones, which therefore win
    // when a name occurs in both.
    for (const BuiltList& list : BuiltLists()) v.push_back(BUILT(list.name, list));
    // The new end of the joined registry. FindRegistered and ResetRegistry stop at the null name,
    // and users of LocalizedTables get a bare pointer without a count, so for them it is the sole
    // mark of the end.
    v.push_back(LocalizedTable{nullptr, TableKind::Options, nullptr, nullptr, 0, 0, 0, 0});
    return v;
  }();
  return all;
}

// The registered tables by name, sorted once: a job looks tables up by name
// several hundred times, each a walk over the whole registry before.
const LocalizedTable* FindRegistered(const char* name) {
  using Named = std::pair<std::string_view, const LocalizedTable*>;
  // The index is built once, from the finished registry, and holds views of the names and pointers
  // to the rows without copying either. It stays valid because the registry does not change after
  // it is made and is itself a static that outlives the calls.
  static const std::vector<Named> byName = [] {
    // The order of registration is kept at first, which the stable sort below needs in order to
    // leave the earlier of two equal names in front.
    std::vector<Named> v;
    // The end row has to be left out, since a string_view cannot be made from its null name.
    for (const LocalizedTable* t = AllTables().data(); t->name; ++t) v.emplace_back(t->name, t);
    // Stable: of two tables of one name the first registered stays first.
    std::stable_sort(v.begin(), v.end(), [](const Named& a, const Named& b) { return a.first < b.first; });
    // Just the order in this vector is sorted. The registry keeps its own order, which callers of
    // LocalizedTables see.
    return v;
  }();
  // The name must not be null here. Find and PointStaticOptionTable test theirs before the call,
  // and the names from the directory are set from literals or from registry rows.
  const std::string_view key(name);
  // Gives the first entry whose name is not less than the key, and so, among equal names, the one
  // registered first. The comparison has to order names in the same way as the sort above;
  // changing one without the other would make the search miss names that are there.
  auto it = std::lower_bound(byName.begin(), byName.end(), key,
                             [](const Named& entry, std::string_view k) { return entry.first < k; });
  // A search that finds no equal name still stops somewhere: one for "Nup.NoPoste" can stop at
  // "Nup.NoPoster", the next greater name. Hence the test for equality, and before it the test for
  // the end, where there is no entry to compare.
  return it != byName.end() && it->first == key ? it->second : nullptr;
}

// The lookup behind the public functions. It tries the name as a table name first and then as a
// setting keyword in the directory. It does not run a pending text fill; its callers decide
// whether they need the texts.
const LocalizedTable* Find(const char* name) {
  if (!name) return nullptr;
  // A registered name wins over a directory keyword, which also spares the common case the walk
  // over the directory.
  if (const LocalizedTable* t = FindRegistered(name)) return t;
  // The directory gives a table name, which is looked up in the registry in turn, so the answer
  // follows the model's latest choice. It is one step: the name found is not searched in the
  // directory again.
  for (const StaticOptionEntry& e : StaticOptionTables)
    if (std::strcmp(e.keyword, name) == 0) return FindRegistered(e.table);
  // Neither a table nor a directory keyword has this name. Callers have to expect null for a
  // misspelt name, as nothing is logged or substituted.
  return nullptr;
}

// The display texts' fill still to run. Held while it runs, so that a lookup
// on another thread waits for the texts instead of reading half-filled
// tables; the fill's own lookups find nothing pending. A plain object, so
// that it goes with the library when it is unloaded.
std::recursive_mutex g_textsLock;
// One lock for the pending fill, taken by the code that sets it, runs it or cancels it. It is
// recursive because a fill looks tables up itself and so comes back to TextsReady on the same
// thread while the lock is held; with a plain mutex it would block on itself.
std::recursive_mutex& TextsLock() { return g_textsLock; }
// Null means that no fill is waiting, either because none was set or because it has been started.
// It is read and written with TextsLock held.
void (*g_pendingTexts)() = nullptr;

// Runs the waiting fill, if there is one, and returns when the texts are in place. Lookups that
// hand out display texts call it first. With nothing waiting it costs a lock and a test, and a
// thread that comes while another is filling waits at the lock until the fill is done.
void TextsReady() {
  std::lock_guard<std::recursive_mutex> lock(TextsLock());
  // The pointer is copied into a local so that it can be cleared before the call below.
  if (auto fill = g_pendingTexts) {
    // Cleared before the call, not after: the fill looks up tables and texts, each lookup comes
    // back here, and with the pointer still set it would start the fill again without end. It also
    // means that one setting runs the fill once.
    g_pendingTexts = nullptr;
    // Called with the lock still held, which is what makes other threads wait for complete texts.
    // A fill therefore must not wait for another thread that needs a lookup of display texts, or
    // both would stand still.
    fill();
  }
}

}  // namespace

// Stores the fill and returns; it runs at the first lookup that needs display texts, so a job that
// asks for none is spared the work. A second call before that lookup replaces the first fill,
// which then does not run, and null withdraws it.
void FillDisplayTextsOnFirstLookup(void (*fill)()) {
  std::lock_guard<std::recursive_mutex> lock(TextsLock());
  g_pendingTexts = fill;
}

// Hands out the whole registry for a walk up to the row with a null name. The caller may look at
// the display strings of whichever table it likes, so a waiting fill is run beforehand, whatever
// kind of table is wanted.
const LocalizedTable* LocalizedTables() {
  TextsReady();
  return AllTables().data();
}

// Finds a table by name or by setting keyword and makes its texts ready if it has display strings.
// The result is null for an unknown or null name. The pointer leads to the registry's own row and
// must not be freed.
const LocalizedTable* FindLocalizedTable(const char* name) {
  const LocalizedTable* t = Find(name);
  // Option tables are returned without waiting for the fill, which keeps lookups of settings
  // cheap. The fill may come after the search, because t points to the registry row, which stays
  // where it is, while the fill works on the texts the row leads to.
  if (t && t->kind == TableKind::DispStrings) TextsReady();
  return t;
}

// Gives the first row of an option table. Rows differ in length from table to table, so the caller
// has to move on by the head's rowSize in bytes: adding 1 to an OptionRecord pointer would move 48
// bytes and land inside the first row's display name. The rows end at an empty keyword.
const OptionRecord* FindOptionRows(const char* name) {
  const LocalizedTable* t = Find(name);
  // A display-string table is refused with null, because its items are not laid out as option rows
  // and the cast would misread them. The result is the working copy, with the changes made since
  // the last reset, not the built-in rows.
  return t && t->kind == TableKind::Options ? reinterpret_cast<const OptionRecord*>(t->rows) : nullptr;
}

// Chooses among the three registered forms of the date/time and page-number editor's table. Types
// 1 and 4 have their own; other values, such as 0, 2 or 3, get the plain one, so the result is a
// usable name and not null. The three tables start with the same texts but are filled separately.
const char* DateTimePageEditTableName(LONG dialogType) {
  return dialogType == 1   ? "Dlg_DateTimePageEdit.TYPE1"
         : dialogType == 4 ? "Dlg_DateTimePageEdit.TYPE4"
                           : "Dlg_DateTimePageEdit";
}

// Makes a setting keyword stand for another option table until the next call or reset. TRUE means
// the entry was changed; FALSE leaves the directory as it was. For example "BackCover_op" can be
// pointed at "BackCover.2", while "BorderLine" is refused, as the directory has no such keyword.
BOOL PointStaticOptionTable(const char* keyword, const char* tableName) {
  // The name is sought among the registered tables, not through Find, so a directory keyword is
  // not accepted as a target and one entry cannot lead to another. The null test comes first
  // because FindRegistered cannot take a null name.
  const LocalizedTable* table = tableName ? FindRegistered(tableName) : nullptr;
  // The arguments are judged before the directory is touched, so an unknown table or one of
  // display strings cannot replace a working choice.
  if (!keyword || !table || table->kind != TableKind::Options) return FALSE;
  for (StaticOptionEntry& e : StaticOptionTables)
    if (std::strcmp(e.keyword, keyword) == 0) {
      // Stores the name from the registry row and not the caller's pointer, so the caller may pass
      // a string from a temporary buffer.
      e.table = table->name;
      return TRUE;
    }
  // The table exists but the keyword has no entry. None is added, since the directory is a fixed
  // array.
  return FALSE;
}

// Gives the rows of the per-page columns with their captions and value lists, ending at the row
// with an empty key. A waiting fill runs first because it can set captions in these rows through
// OfferCaption.
const PerPagePrintTypeRow* GetPerPagePrintTypeTable() {
  TextsReady();
  return gPerPagePrintTypes;
}

// Connects the per-page rows to the lists of a description, by the row's kind. The lists still
// belong to the description, so they have to be let go with a null call before it goes away;
// ResetRegistry makes such a call. Captions are not touched.
void SetPerPagePrintTypeLists(const DeviceDescription* desc) {
  for (PerPagePrintTypeRow& row : gPerPagePrintTypes) {
    // Cleared before the tests, so a row of a kind that none of them matches, or a call without a
    // description, ends up with null and not with a list from an earlier description.
    row.values = nullptr;
    // With no description the loop still goes on to the other rows, so that each one loses its
    // list; a return here would clear the first row alone.
    if (!desc) continue;
    if (row.kind == kPerPagePrintType) row.values = desc->PerPageListPrintTypeList;
    if (row.kind == kPerPagePaperSource) row.values = desc->PerPageListPaperSrcList;
    if (row.kind == kPerPageStaple) row.values = desc->PerPageListStapleList;
  }
}

// Puts a text wherever its key is wanted: in the global text of that key and in the per-page row
// of that key. A key known to neither is ignored, so a caller can offer the items of a table
// without sorting them first. The key must not be null.
void OfferCaption(const char* key, const WCHAR* text) {
  // The lookup runs a waiting fill first, so a text offered from outside is not overwritten by one
  // that comes later. During the fill itself nothing is waiting any more, and the lookup goes
  // straight on. The buffer's own size is passed along, as the buffers differ: 32, 64 or 96 units.
  if (GlobalText* g = FindGlobalText(key)) CopyWideCut(g->text, g->units, text);
  // The end row has an empty key, so without the test of the first character an offer with an
  // empty key would write a caption into it. The walk does not stop at a match, so rows that
  // shared a key would get the same caption.
  for (PerPagePrintTypeRow& row : gPerPagePrintTypes)
    if (row.key[0] && std::strcmp(row.key, key) == 0) CopyWideCut(row.caption, DISP_STRING_TEXT_UNITS, text);
}

// Finds a global text by its key, compared by case, and returns the entry so that the caller can
// read the text or write a new one of up to its units. Waiting texts are filled first, so what is
// read is the description's text where there is one, and otherwise the built-in.
GlobalText* FindGlobalText(const char* key) {
  TextsReady();
  for (GlobalText& g : gGlobalTexts)
    if (std::strcmp(g.key, key) == 0) return &g;
  // An unknown key gives null, which is different from a known key with an empty text such as
  // "OzuReru_FileNameList" before its fill.
  return nullptr;
}

// Finds the limits of a section for reading or changing. Names are compared whole, so
// "TABImageShift" (100 to 150) and "TABImageShiftValue" (10 to 300) do not get in each other's
// way. No fill is started, as limits are not display texts.
RangeLimit* FindRangeLimit(const char* section) {
  for (RangeLimit& r : gRanges)
    if (std::strcmp(r.section, section) == 0) return &r;
  // A section without a row has no limits here. The caller has to test for null before it reads a
  // minimum or maximum.
  return nullptr;
}

// Takes the registry back to its state at load: rows, global texts, limits, directory choices and
// per-page rows. Pointers that callers hold stay valid, since the contents are overwritten in
// place and nothing is freed, but the texts and names behind them change.
void ResetRegistry() {
  {
    // Getting the lock also waits for a fill that is running on another thread, so it does not go
    // on writing into the tables while they are being restored.
    std::lock_guard<std::recursive_mutex> lock(TextsLock());
    // A waiting fill has to be dropped before the rows are restored. Left in place, it would run
    // at the next lookup and put the texts of the earlier description over the built-in ones.
    g_pendingTexts = nullptr;
  }
  // Copies the built-in rows over the working rows in one block, the end row included: the three
  // 144-byte rows of "Orientation" make 432 bytes. This relies on both arrays having rowCount
  // rows, which TABLE ensures for its own, and on rows being plain data. The product is formed in
  // size_t so that it is not cut to a narrower type.
  for (const LocalizedTable* t = AllTables().data(); t->name; ++t)
    std::memcpy(t->rows, t->builtIn, static_cast<size_t>(t->rowCount) * t->rowSize);
  // The built-in texts are u"" literals, while CopyWideCut takes WCHAR, hence the cast. The target
  // size goes along, as in OfferCaption. Entries with an empty built-in text become empty again.
  for (GlobalText& g : gGlobalTexts) CopyWideCut(g.text, g.units, reinterpret_cast<const WCHAR*>(g.builtIn));
  // Just the working pair is written; the built-in pair is the source and has to stay as RANGE set
  // it. Without this, limits changed for one model would carry over to the next.
  for (RangeLimit& r : gRanges) {
    r.minimum = r.builtInMinimum;
    r.maximum = r.builtInMaximum;
  }
  // Puts both keywords back on their first tables, so "FrontCover_op" means "FrontCover" again
  // until a model chooses otherwise.
  for (StaticOptionEntry& e : StaticOptionTables) e.table = e.builtInTable;
  // The per-page captions have no built-in text, so a zero in the first unit is enough to empty
  // them.
  for (PerPagePrintTypeRow& row : gPerPagePrintTypes) row.caption[0] = 0;
  // Lets go of the description's lists, so that the rows do not keep pointing into a description
  // that may be gone by the time the next one is loaded.
  SetPerPagePrintTypeLists(nullptr);
}
