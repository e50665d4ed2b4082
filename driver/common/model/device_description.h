// The model record: every switch, device fact, limit and option list of the
// printer model, built once per library load from VLMDRVXD.VPD.
//
// 64-bit layout: the record is an in-memory structure with real pointers, so
// its size on this machine differs from the 32-bit original (pointers are 8
// bytes and are aligned to 8; the 16-bit and byte fields keep their natural
// alignment). The field order is the one every library shares; every library
// reads fields by name through this one declaration, never by offset.
#pragma once

#include <vlmplat/wintypes.h>

struct DataFile;
// Row head of every option list (declared with the list builders).
struct OptionRecord;

// Which driver library builds the record. The builders differ only where a
// library reads a value its own way (the "Enable_JALocale" smoothing value,
// the binding-edge ids).
enum class ModelReader {
  UiLibrary,         // VLMDRVXU
  PrinterInterface,  // VLMDRVXC
  RenderingCore,     // VLMDRVXX
};

// One fact of one machine ("PrintableWidth", "PrintRate", ...).
struct MachineItem {
  char key[32];     // at most 31 characters
  char value[128];  // at most 127 characters
};

// One machine of "MachineInfo"; the list ends with an empty row.
struct MachineRow {
  char name[32];      // at most 31 characters
  LONG itemCount;     // items of the machine + 1 (the last item is empty)
  MachineItem* items; // itemCount items, or none when they could not be allocated
};

// Margins of the custom paper at one resolution, in dots.
struct DotMargins {
  LONG dpi;
  LONG left, top, right, bottom;
};

// The glyph-mode check list of the printer-interface library: two lists of
// executable names of 16 UTF-16 units each. Filled by that library only; the
// record owns it and both buffers (process heap).
struct GlyphCheckAppList {
  LONG modelCount;
  WCHAR (*modelNames)[16];
  LONG userCount;  // -1 until the user list was read
  WCHAR (*userNames)[16];
};

// Zeroed when allocated; every field that the build does not write stays 0.
// Switch fields named after a FeatureSetting key hold what the feature
// loaders give them; list fields point to OptionRecord rows closed by a row
// whose keyword is empty.
struct DeviceDescription {
  LONG SeparatePagePrint;
  LONG SeparatePageByDriver;  // 1 when the separator page is made by the driver
  LONG Separator_HostName, Separator_AccessNum, OHP_Interleave, OHP_Interleave_op, Dlg_ColorAdjust;
  LONG Dlg_ColorAdjustType;  // n of TYPE<n>; 1 otherwise
  LONG reserved1;            // 0
  LONG ColorSeparation, TonerSave, Point4Character, DiminBarcode, ImageCompression, QualityOption,
      Dnst_TonerSave, Dnst_DraftPrint, Smoothing, Smoothing_op, Thinning, Thinning_op, EdgeType,
      EdgeType_op, Pattern, ColorProfileSource, ColorAdjustIccProf, Dlg_ColorSetting,
      ColorSetting_DLMgr, ColorSetting_MngProf, ColAdj_DLMgr, ColAdj_MngProf;
  LONG reserved2;  // 1
  LONG ColorProfile_FileName, PaperOption1, PaperOption2, Poster, PerPageSetting, PICover,
      PICover_InsertPage, MediaTypeDetail, MediaWeight, MediaColor, MediaPrePunched, JobOffset, BoxSave,
      Engine2in1, Chapter, ChapterMaxCnt, BookletPrint, BindingEdge, BindingShift, ImageShift,
      ImageShift_SwitchSetup;
  LONG reserved3[3];
  LONG Staple, HolePunch, CenterStaple, CenterErase, Folding, AdhesiveBind, Trim, DivideOutput,
      OutputTray, OutputOrder, PileMode, Tandem, PerfectBinding, TABImageShift, PaperArrangement,
      BookletCentering, PPS_PaperSrc, PPS_MediaType, PPS_Staple, PPS_FinishStapling, PPS_HolePunch,
      PPS_TabPaper, PPS_TabPosition, PPS_TabPaperSetting, Dlg_MediaType_DevStatus, PPS_InsertPage,
      PPS_PunchSetting, PPS_StapleSetting, Overlay_DlgType, SoftOverlay_DlgType, Overlay_Shared,
      PrinterOverlay_DLMgr, HeaderFooter, NumberDlg_Type, NumberDlg_Color, CopyProtect;
  LONG CopyProtectDriverDlg;  // 1 when CopyProtect_DlgType named DriverTYPE<n>
  LONG Overlay, PrinterOverlay_MgrType, PrinterOverlay_FileName, DateTimePage;
  LONG HeaderFooterNumberHF;   // HeaderFooterNumber = HeaderFooter
  LONG HeaderFooterNumberNum;  // HeaderFooterNumber = Number
  LONG CopyProtect_DlgType, DateTimePage_DlgType, HeaderFooter_DlgType, PageNumberType, HeaderPosition,
      FooterPosition, PrintWithBlack, AutoTrapping, BlackOverPrint, BlackOverPrint_op;
  LONG SelectColor2Color;  // the SelectColor list has a "2Color" row
  LONG GlossyMode, EMFSpool, UserAuthentication, AccountTrack, PaperSourceTraySetting, PrintPosition,
      TlrxWebConnect, TlrxDataAdmin, TlrxPrnComplete, FirstSheetAll;
  LONG reserved4;  // 0
  LONG UserData, ExcelJobCtrl, RectOutMode;
  LONG reserved5;  // 0
  LONG ChkBlankRatio, EncryptionKey;
  LONG FixSecurePrintMode;  // 0 after the build; 1 or 2 choose how secure printing is forced
  LONG reserved6;           // 0
  LONG MediaTypeInfo, Paper_L_LargerThan_W, PaperMerge;
  char PaperMergeSize[129];  // paper keyword of the merge size; "UserPaper" by default
  LONG PaperMergeRange, VerifyAuthentic, UserAuthentication_M, ColAdj_Smoothing, CustomPaperType,
      ConfirmFaxNumber, SaveBlankPaper;
  LONG reserved7;  // 0
  LONG ImageShiftPrint, FCoverPrint, BCoverPrint, OHPPrint, AuthenticationServerSetting,
      AuthenticationVerify, PublicUserAuthentication;
  LONG UserAuthenticationSetting;  // second switch of the key UserAuthentication
  LONG AccountTrackSetting, MultiDepartmentMng, EmailNotify, TreeDomainName, ExpenseCode,
      ExpenseCodePassword, Watermark_DrawType, Dlg_MediaType, InterimAuthenticSetting, VLPJLVer,
      PPS_LVEditLines, UseDeviceLinkProfile;
  // The caller class of the last document sheet built (0 administrator,
  // 1 user, 2 client); no key sets it.
  BYTE MyTabCallerClass;
  // My Tab rights: 0 none, 1 on, 2 only.
  BYTE MyTab_Open, MyTab_Open_User, MyTab_Open_Client, MyTab_Edit, MyTab_Edit_User, MyTab_Edit_Client;
  LONG MyTab_Management;
  BYTE MyTab_OpenAsRead, MyTab_Open_ClientAsRead, MyTab_Open_UserAsRead;  // the rights as read from the file
  LONG JobRetention, Collate, AddDevInfoToRec, SelectColorUI;
  LONG reserved9;  // 0
  LONG Dlg_EasySet, UseLongLengthPaper, UseLargeCustomPaper, QAPIDriverUserPassword;
  LONG reserved10[2];  // 1, 1
  LONG DateTimePageColor;
  LONG reserved11[2];  // 1, 1
  LONG OverlayInfoColor, DAPI_PrintSupport;
  LONG reserved12[2];  // 0, 0
  LONG BlackCNRed, Img_EdgeEnhance, Text_EdgeEnhance, Graph_EdgeEnhance, SeparatePage_Type;

  // Ranges (low 16 bits of the file's values); paper limits in 0.1 mm.
  SHORT CopiesMax, CopiesMin;
  SHORT UserPaperWidthMin, UserPaperWidthMax, UserPaperLengthMin, UserPaperLengthMax;
  SHORT LongLengthWidthMin, LongLengthWidthMax, LongLengthLengthMin, LongLengthLengthMax;
  SHORT LargePaperWidthMin, LargePaperWidthMax, LargePaperLengthMin, LargePaperLengthMax;
  SHORT NMEStartNumberMax, NMEStartNumberMin;

  // Device facts (DevInfo).
  LONG PrintRatePPM;
  LONG PrintRate;
  BYTE PrintRateUnit;   // 1 ppm, 2 CPS, 3 LPM, 4 IPM; 0 when absent
  LONG PrintableWidth;  // replaced at run time by the machine in use
  LONG DevStaple;
  LONG ColorDevice;
  SHORT PDLClass, PDLRevision;
  BYTE MachineEncryption;  // 1 AES, 2 other, 0 absent
  LONG MachineCount;       // rows of MachineList including the empty last row
  MachineRow* MachineList;
  BYTE DmColor;  // 3 UI_SelectColor, 2 DMCOLOR_MONOCHROME, 1 otherwise or absent
  LONG PaperSizeFigureMFP;

  OptionRecord* PaperSizeList;
  // Limits of the "UserPaper" row of the paper list.
  LONG UserPaperMinWidth, UserPaperMaxWidth, UserPaperMinLength, UserPaperMaxLength;
  LONG UserPaperMargins[4];  // left, top, right, bottom (0.1 mm)
  DotMargins UserPaperDotMargins[6];
  LONG UserPaperRange3[4];
  OptionRecord *OutPaperSizeList, *MediaTypeList, *InTrayList, *OutputTrayList, *MediaWeightList,
      *MediaColorList, *ResolutionList;
  LONG reserved13;  // 0
  DWORD CountryCode;
  LONG ExcelJobCtrlDefault;  // filled after the build by the library's start-up
  OptionRecord *CombinationList, *FoldingList, *HolePunchList, *OutputOrderList,
      *PerPageListPrintTypeList, *MediaPrePunchedList, *StapleList, *PerPageListStapleList,
      *OutputMethodList, *JobRetentionList, *OzuReruLocationList, *ProfLocationList;
  OptionRecord *FCoverTrayList, *BCoverTrayList, *SeparatePageTrayList, *OHPIntTrayList,
      *PIFrontCoverList, *PIBackCoverList, *PerPageListPaperSrcList;
  OptionRecord *TabPaperPaperSizeList, *CollateList, *OHPInterleaveList, *PaperArrangementList,
      *MediaTypeTrayList, *NMEDensityList, *SmoothingOpList, *ThinningOpList, *BindingEdgeMFPList;
  GlyphCheckAppList* AppGlyphModeList;  // printer-interface library only; owned
  LONG DensityMax, DensityMin;
  LONG BrightnessMax, BrightnessMin;
  LONG ContrastMax, ContrastMin;
  LONG ZoomMax, ZoomMin;  // percent
  OptionRecord* DoubleSidesList;
  LONG PageNumStartPageMax, PageNumStartPageMin;
  LONG DPEPageNumStartNumMax, DPEPageNumStartNumMin;
  LONG DPENumberingStartNumMax, DPENumberingStartNumMin;
  LONG PageNumChapterNumMax, PageNumChapterNumMin;
  OptionRecord* SelectColorList;
  DWORD QualityScratchValue, QualityScratchIndex;  // always 0: the watermark reduction is kept per sheet
  LONG CPEStartNumberMax, CPEStartNumberMin;
};

// Builds the model record from an open VLMDRVXD.VPD. A missing entry leaves
// its fields at their defaults; none, with ERROR_NOT_ENOUGH_MEMORY, when the
// record or any of its lists cannot be allocated. `file` may be none: the
// record then holds the defaults alone.
DeviceDescription* CreateDeviceDescription(DataFile* file, ModelReader reader);

// Frees the record with every list, machine row and glyph-mode list it owns.
void DestroyDeviceDescription(DeviceDescription* desc);
