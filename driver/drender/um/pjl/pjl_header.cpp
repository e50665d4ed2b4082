// The PJL job header and trailer: which templates of each group of the
// template file apply to the job.
#include "pjl_internal.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace pjl {

bool OptionIs(const PjlJob* job, LPCSTR option, LPCSTR value) {
  return IsDevOptionSet(job->devOption, job->deviceOptions, option, value) != FALSE;
}

bool HasDeviceStorage(const PjlJob* job) {
  return !OptionIs(job, "OpHDD", "DisOpHDD") || OptionIs(job, "OpMemoryCard1", "EnaOpMemoryCard1COK");
}

bool IsUserPaper(LONG id) { return id == 256 || (id >= 512 && id <= 522) || (id & 0x1000) != 0; }

namespace {

const PaperRow* FindPaper(const PjlJob* job, LONG id) {
  if (!job->desc) return nullptr;
  const OptionRecord* row = FindOptionById(job->desc->PaperSizeList, id);
  return row && row->rowSize == sizeof(PaperRow) ? reinterpret_cast<const PaperRow*>(row) : nullptr;
}

}  // namespace

int RecomputedBindingSide(const PjlJob* job) {
  const OEMDEV& o = *job->oemdev;
  int orientation = o.nOrientation;
  if (o.bLayout) orientation = orientation == 1 ? 2 : 1;
  LONG paper = IsUserPaper(job->jobPaperId) ? 256 : job->jobPaperId;
  if ((o.nDuplex == 3 || o.nDuplex == 4) && job->desc && job->desc->BookletPrint == 0)
    return orientation == 1 ? 15 : 17;
  const PaperRow* row = FindPaper(job, paper);
  if (!row) return 15;
  if (row->valueP != 0) return orientation == 1 ? 17 : 15;
  return orientation == 1 ? 15 : 17;
}

namespace {

struct Walk {
  PjlJob* job;
  const PjlCommandGroup* group;
  const OEMDEV& o;
  const DeviceDescription& d;

  void T(LPCSTR name) const { PJL_WriteTemplate(job, group, name); }
  void OnOff(bool on, LPCSTR yes, LPCSTR no) const { T(on ? yes : no); }
  void Pick(int value, std::initializer_list<std::pair<int, LPCSTR>> rows, LPCSTR other) const {
    for (const auto& row : rows)
      if (row.first == value) return T(row.second);
    if (other) T(other);
  }
};

const char* ColorModeName(const OEMDEV& o) {
  switch (o.nColorMatch) {
    case 2: return "Color_Photo";
    case 3: return "Color_Presen";
    case 9: return "Color_Disable";
    default: return "Color_Auto";
  }
}

bool ColorGroupExists(const PjlJob* job) {
  const char* mode = ColorModeName(*job->oemdev);
  for (const PjlColorSettingRow* r = job->colorSettings; r && r->mode[0]; ++r)
    if (std::strcmp(r->mode, mode) == 0) return true;
  return false;
}

// "From the colour list": the template that the colour mode names for this group.
void FromColorList(const Walk& w) {
  const char* mode = ColorModeName(w.o);
  for (const PjlColorSettingRow* r = w.job->colorSettings; r && r->mode[0]; ++r)
    if (std::strcmp(r->mode, mode) == 0 && std::strcmp(r->group, w.group->name) == 0) return w.T(r->templateName);
}

bool AuthenticationOff(const PjlJob* job) {
  return OptionIs(job, "DevUserAuthentication", "DevUserAuthentic_Dis") ||
         (OptionIs(job, "DevUserAuthentication", "DevUserAuthentic_InterSV") && job->desc->InterimAuthenticSetting == 0) ||
         job->desc->UserAuthentication_M != 1;
}

bool CopyProtectActive(const OEMDEV& o) {
  return o.bCopyProtect && (o.bStamp || o.bTimeDate || o.bSerialNo || o.bDistributionNumber || o.bJobNumber);
}

const char* LanguageTemplate(DWORD code) {
  static const struct {
    DWORD code;
    const char* name;
  } kLanguages[] = {
      {1, "DrvLanguageArabic"},       {2, "DrvLanguageBulgarian"},     {3, "DrvLanguageCatalan"},
      {5, "DrvLanguageCzech"},        {6, "DrvLanguageDanish"},        {7, "DrvLanguageGerman"},
      {8, "DrvLanguageGreek"},        {9, "DrvLanguageUSA"},           {10, "DrvLanguageSpanish"},
      {11, "DrvLanguageFinnish"},     {12, "DrvLanguageFrench"},       {13, "DrvLanguageHebrew"},
      {14, "DrvLanguageHungarian"},   {15, "DrvLanguageIcelandic"},    {16, "DrvLanguageItalian"},
      {17, "DrvLanguageJapanese"},    {18, "DrvLanguageKorean"},       {19, "DrvLanguageDutch"},
      {20, "DrvLanguageNorwegian"},   {21, "DrvLanguagePolish"},       {22, "DrvLanguagePortuguese"},
      {24, "DrvLanguageRomanian"},    {25, "DrvLanguageRussian"},      {26, "DrvLanguageCroatian"},
      {27, "DrvLanguageSlovak"},      {29, "DrvLanguageSwedish"},      {30, "DrvLanguageThai"},
      {31, "DrvLanguageTurkish"},     {32, "DrvLanguageUrdu"},         {33, "DrvLanguageIndonesian"},
      {34, "DrvLanguageUkrainian"},   {35, "DrvLanguageBelarusian"},   {36, "DrvLanguageSlovenian"},
      {37, "DrvLanguageEstonian"},    {38, "DrvLanguageLatvian"},      {39, "DrvLanguageLithuanian"},
      {41, "DrvLanguagePersian"},     {42, "DrvLanguageVietnamese"},   {54, "DrvLanguageAfrikaans"},
      {57, "DrvLanguageHindi"},       {58, "DrvLanguageMaltese"},      {62, "DrvLanguageMalay"},
      {80, "DrvLanguageMongolian"},   {1028, "DrvLanguageChinese_tw"}, {1033, "DrvLanguageEnglishUSA"},
      {1046, "DrvLanguagePortuguese_br"}, {1069, "DrvLanguageEuskal"}, {2052, "DrvLanguageChinese"},
      {2057, "DrvLanguageEnglishUK"}, {2070, "DrvLanguagePortuguese_pt"},
  };
  for (const auto& l : kLanguages)
    if (l.code == code) return l.name;
  return nullptr;
}

LONG InterimCount(const PjlJob* job) {
  if (!job->interim || job->interimSize < PJL_INTERIM_RECORD_SIZE) return 0;
  SHORT count;
  std::memcpy(&count, job->interim + 36, 2);
  return count;
}

void InterimSequence(const Walk& w) {
  w.T("Interim_SelectType_Flex");
  w.T("Interim_ControlCount");
  LONG count = InterimCount(w.job);
  for (LONG i = 0; i < count && i < 10; ++i) {
    w.job->controlIndex = WORD(i);
    w.T("Interim_ControlID");
    w.T("Interim_ControlType");
    const BYTE* control = w.job->interim + 40 + size_t(i) * 440;
    BYTE type = control[32];
    switch (type) {
      case 2: w.T("Interim_Numeric"); break;
      case 3: w.T("Interim_Toggle"); break;
      case 4:
        w.Pick(control[36], {{1, "Interim_DateAndTime1"}, {2, "Interim_DateAndTime2"},
                             {3, "Interim_DateAndTime3"}, {4, "Interim_DateAndTime4"}}, nullptr);
        break;
      case 6: w.T("Interim_Select"); break;
      case 1: case 5: case 9: case 10: w.T("Interim_String"); break;
      default: break;
    }
  }
  w.T("Interim_ScreenID");
}

void UserAuthentication(const Walk& w) {
  PjlJob* job = w.job;
  if (AuthenticationOff(job)) {
    int m = w.o.nOutputMethod;
    if (m != 3 && m != 9 && m != 10) w.T("UserAuthenticationOFF");
    return;
  }
  if (w.o.nUserType != 1) {
    w.T("PublicUser");
    w.T("PublicUserPassword");
    w.T("UserAuthSVType_None");
    return;
  }
  w.T("RecipientUser");
  bool interSV = OptionIs(job, "DevUserAuthentication", "DevUserAuthentic_InterSV");
  if (!interSV && HasDeviceStorage(job)) {
    w.T("RecipientUserName");
    w.T("RecipientPassword");
  }
  if (OptionIs(job, "DevUserAuthentication", "DevUserAuthentic_Engin")) {
    w.T("UserAuthSVType_None");
  } else if (OptionIs(job, "DevUserAuthentication", "DevUserAuthentic_GeneralSV")) {
    w.T("UserAuthSVType_Numb");
    w.T("ServerSetting");
  } else if (interSV) {
    InterimSequence(w);
  }
}

void Collate(const Walk& w) {
  const OEMDEV& o = w.o;
  if (w.d.Collate && (w.job->dmCollate == 1 || o.bCollate) && HasDeviceStorage(w.job)) {
    if (w.d.SeparatePagePrint && o.CoverPrinter.bSeparator && w.d.SeparatePageByDriver &&
        o.CoverPrinter.nSeparatorMode == 1)
      return;
    w.T("CollateON");
    w.job->collatedCopies = o.nCopies;
    return;
  }
  w.T("CollateOFF");
}

// The four object groups of one kind ("Img_", "Text_", "Graph_").
struct ObjectKind {
  const char* prefix;
  SHORT rgbColor;
  const OemColorObject* color;
};

bool ObjectGroup(const Walk& w, const char* name, const ObjectKind& k, bool copyProtectVivid, bool copyProtectBandG) {
  size_t p = std::strlen(k.prefix);
  if (std::strncmp(name, k.prefix, p) != 0) return false;
  const char* rest = name + p;
  bool custom = w.o.nColorMatch == 8;
  std::string pre = k.prefix;
  if (std::strcmp(rest, "RGBProf") == 0) {
    if (custom) w.T((pre + (k.rgbColor ? "sRGB" : "DeviceRGB")).c_str());
    else FromColorList(w);
  } else if (std::strcmp(rest, "RGBColorMatch") == 0) {
    if (copyProtectVivid) w.T("Img_Vivid");
    else if (custom) w.T((pre + (k.color->nColorChg ? "Photographic" : "Vivid")).c_str());
    else FromColorList(w);
  } else if (std::strcmp(rest, "RGBGray") == 0) {
    if (copyProtectBandG) w.T("Img_BandG");
    else if (custom)
      w.T((pre + (k.color->nMkBlack == 0 ? "4Color" : k.color->nMkBlack == 1 ? "BandG" : "BlackOnly")).c_str());
    else FromColorList(w);
  } else if (std::strcmp(rest, "Halftone") == 0) {
    if (custom)
      w.T((pre + (k.color->nScreen == 0 ? "UltraDetail" : k.color->nScreen == 1 ? "Detail" : "Smooth")).c_str());
    else FromColorList(w);
  } else {
    return false;
  }
  return true;
}

void EdgeGroup(const Walk& w, const char* prefix, bool enhance, bool tonerSaveRule) {
  std::string pre = prefix;
  if (w.o.nColorMatch == 8) return w.T((pre + (enhance ? "EdgeON" : "EdgeOFF")).c_str());
  if (ColorGroupExists(w.job)) return FromColorList(w);
  if (tonerSaveRule) return w.T((pre + (w.o.bTonerSave ? "EdgeON" : "EdgeOFF")).c_str());
  w.T((pre + "EdgeOFF").c_str());
}

bool PrintPositionAllowed(const PjlJob* job) {
  if (IsUserPaper(job->jobPaperId)) return true;
  const PaperRow* row = FindPaper(job, job->jobPaperId);
  return !row || row->valueQ != 0;
}

void Positions(const Walk& w, int value, const char* prefix) {
  static const char* const kWords[] = {nullptr, nullptr, "Top", "TopRight", "Left", "Center",
                                       "Right", "BottomLeft", "Bottom", "BottomRight"};
  std::string pre = prefix;
  w.T((pre + (value >= 2 && value <= 9 ? kWords[value] : "TopLeft")).c_str());
}

void Colors(const Walk& w, int value, const char* prefix) {
  static const char* const kWords[] = {nullptr, nullptr, "Red", "Green", "Blue", "Yellow", "Magenta", "Cyan"};
  std::string pre = prefix;
  w.T((pre + (value >= 2 && value <= 7 ? kWords[value] : "Black")).c_str());
}

bool StampOn(const Walk& w) {
  bool feature = w.d.HeaderFooterNumberHF ? w.o.bHeadFooter != 0 : w.d.HeaderFooterNumberNum != 0;
  return feature && w.o.DateTimePageNo.bDateTime;
}

void Group(const Walk& w) {
  PjlJob* job = w.job;
  const OEMDEV& o = w.o;
  const DeviceDescription& d = w.d;
  const char* g = w.group->name;
  auto is = [g](const char* name) { return std::strcmp(g, name) == 0; };
  bool custom = o.nColorMatch == 8;
  bool cpActive = CopyProtectActive(o);
  bool bDateTime = o.DateTimePageNo.bDateTime;
  bool bPageNo = o.DateTimePageNo.bPageNo;

  if (is("ColAdj_Brightness") || is("ColAdj_Contrast") || is("HostName") || is("AccessNumber") ||
      is("InTray") || is("MediaType") || is("MediaWeight") || is("MediaColor") || is("OutputTray") ||
      is("Dnst_Density")) {
    w.T(g);
  } else if (is("NonUI1")) {
    for (const char* t : {"StartJob", "Comment", "UserName", "VLCOE", "DriverJobId", "StringCodeSet", "DateStamp"})
      w.T(t);
  } else if (is("NonUI2")) {
    w.T("OsType32bit");
    w.T("DrvVersion");
    if (const char* lang = LanguageTemplate(d.CountryCode)) w.T(lang);
    w.T("EnterLang");
  } else if (is("JobName")) {
    w.T(o.nJobNameMode == 1 ? "JobNameCustom" : "JobNameAuto");
  } else if (is("JobRetention")) {
    w.Pick(o.nOutputMethod, {{0, "NormalPrint"}, {1, "StoreJob"}, {2, "PrintHold"}, {3, "SecurePrint"},
                             {4, "ProofPrint"}, {5, "SaveBox"}, {6, "SaveBoxAndPrint"}, {11, "TouchAndPrint"},
                             {17, "SecuredJob2"}}, nullptr);
  } else if (is("OutputMethod")) {
    if (o.nOutputMethod == 3) {
      w.T("SecurePrint");
      w.T("SecurePrintId");
      w.T("SecPassword");
    } else {
      w.Pick(o.nOutputMethod, {{0, "NormalPrint"}, {7, "SaveBox"}, {8, "SaveBoxAndPrint"}, {9, "WaitMode"},
                               {10, "ProofAndPrint"}, {11, "TouchAndPrint"}}, nullptr);
    }
  } else if (is("BoxHold")) {
    if (o.nOutputMethod == 7 || o.nOutputMethod == 8) {
      w.T("BoxNum");
      w.T("BoxFileName");
    }
  } else if (is("EmailNotify")) {
    w.OnOff(o.byEmailNotify != 0, "EmailNotifyON", "EmailNotifyOFF");
  } else if (is("UserAuthentication")) {
    UserAuthentication(w);
  } else if (is("AccountTrack")) {
    if (OptionIs(job, "DevAccountTrack", "DevAccountTrack_Dis") || !HasDeviceStorage(job)) return;
    if (!OptionIs(job, "DevUserAuthentication", "DevUserAuthentic_Dis") && o.nUserType != 1) return;
    w.T("DepartmentName");
    w.T("DepartmentPassword");
  } else if (is("Collate")) {
    Collate(w);
  } else if (is("SelectColor")) {
    w.Pick(o.nColorMode, {{0, "FullColor"}, {3, "FullColor"}, {4, "FullColor"}, {2, "2Color"}}, "GrayScale");
  } else if (is("SelectColorMFP")) {
    w.Pick(o.nColorMode, {{0, "FullColor"}, {4, "FullColor"}, {2, "2Color"}, {3, "ForcedFullColor"}}, "GrayScale");
  } else if (is("TwoColors")) {
    if (o.nColorMode == 2)
      w.Pick(o.nSelectTwoColors, {{1, "BlackGreen"}, {2, "BlackBlue"}, {3, "BlackCyan"}, {4, "BlackMagenta"},
                                  {5, "BlackYellow"}, {6, "BlackCNRed"}}, "BlackRed");
  } else if (is("Resolution")) {
    const OptionRecord* row = FindOptionById(d.ResolutionList, o.byResolution);
    if (row) w.T(row->keyword);
  } else if (is("ColorSeparation")) {
    w.OnOff(o.bColorSeparation, "ColorSeparationON", "ColorSeparationOFF");
  } else if (is("TonerSave")) {
    w.T(o.bTonerSave ? "TonerSaveON" : o.bDraftPrint ? "DraftPrintON" : "TonerSaveOFF");
  } else if (is("Point4Character")) {
    w.OnOff(o.bPoint4Char, "Point4CharacterON", "Point4CharacterOFF");
  } else if (is("DiminBarcode")) {
    w.OnOff(o.bDiminBarcode, "DiminBarcodeON", "DiminBarcodeOFF");
  } else if (is("ColorSetting")) {
    // A colour match above 9 has no template of its own: nothing is written.
    w.Pick(o.nColorMatch, {{0, "Color_Auto"}, {1, "Color_Doc"}, {2, "Color_Photo"}, {3, "Color_Presen"},
                           {4, "Color_DTP"}, {5, "Color_Web"}, {6, "Color_CAD"}, {7, "Color_ICM"},
                           {8, "Color_Custom"}, {9, "Color_Disable"}}, nullptr);
  } else if (is("ColorMatching")) {
    w.OnOff(o.nColorMatch != 9, "ColorMatchingYES", "ColorMatchingNO");
  } else if (is("HPProfile")) {
    if (custom) w.OnOff(o.nCommonRGBColor != 0, "HPProfile_sRGB", "HPProfile_None");
    else FromColorList(w);
  } else if (is("Graphics")) {
    if (custom) w.OnOff(o.nColorGraphics != 0, "Graph_MatchImage", "Graph_MatchText");
    else FromColorList(w);
  } else if (is("Img_Edge")) {
    EdgeGroup(w, "Img_", o.bImageEdgeEnhance, false);
  } else if (is("Text_Edge")) {
    EdgeGroup(w, "Text_", o.bCharEdgeEnhance, true);
  } else if (is("Graph_Edge")) {
    EdgeGroup(w, "Graph_", o.bGraphEdgeEnhance, true);
  } else if (is("EdgeType_op")) {
    if (d.EdgeType_op) {
      if (o.bEdgeType == 0) w.T("EdgeA");
      else w.Pick(o.nEdgeType, {{1, "EdgeC"}, {2, "EdgeD"}}, "EdgeB");
    }
  } else if (is("LowDensity")) {
    w.Pick(o.nMonoDensity, {{-5, "LowDensityLevel1"}, {-4, "LowDensityLevel2"}, {-3, "LowDensityLevel3"},
                            {-2, "LowDensityLevel4"}, {-1, "LowDensityLevel5"}, {1, "LowDensityLevel7"}},
           "LowDensityLevel6");
  } else if (is("Smoothing")) {
    if (o.bSmoothing) w.Pick(o.nSmoothing, {{1, "SmoothingType1"}, {2, "SmoothingType2"}, {3, "SmoothingType3"}}, "SmoothingOFF");
    else w.T("SmoothingOFF");
  } else if (is("GlossyMode")) {
    if (d.GlossyMode) w.OnOff(o.bGlossyMode, "GlossyModeON", "GlossyModeOFF");
  } else if (is("RectOutMode")) {
    w.OnOff(o.bRectOutMode, "RectOutModeON", "RectOutModeOFF");
  } else if (is("Orientation")) {
    w.T(o.nOrientation == 2 ? "Landscape" : "Portrait");
  } else if (is("OutPaperSize")) {
    if (IsUserPaper(job->outPaperId)) {
      w.T("OutPaperCustomXYI");
      w.T(o.byUnitInUserDefPaper ? "OutPaperCustomI" : "OutPaperCustomM");
    } else {
      w.T("OutPaperSize");
    }
  } else if (is("PrintPositionSetting")) {
    if (d.PrintPosition && PrintPositionAllowed(job))
      w.Pick(o.nPrintPosition, {{1, "PrnPos_Center"}, {2, "PrnPos_BackEdge"}}, "PrnPos_TopEdge");
  } else if (is("PaperOption1")) {
    if (d.PaperOption1) w.OnOff(o.bPaperOption1, "PaperOption1ON", "PaperOption1OFF");
  } else if (is("MediaType_cb")) {
    LONG media = o.nMediaType;
    if (d.MediaTypeDetail) {
      media = -1;
      if (o.nDefaultSource == 7) media = o.PTInfoAuto.nPaperType2;
      for (const PTInfo& t : o.PTInfoEach)
        if (o.nDefaultSource != 7 && t.nValue == o.nDefaultSource) {
          media = t.nPaperType2;
          break;
        }
    }
    const OptionRecord* row = FindOptionById(d.MediaTypeList, media);
    if (row) w.T(row->keyword);
  } else if (is("MediaPrepunched")) {
    if (d.MediaTypeDetail) {
      bool punched = false;
      if (o.nDefaultSource == 7) punched = o.PTInfoAuto.nPaperPrePunched != 0;
      else
        for (const PTInfo& t : o.PTInfoEach)
          if (t.nValue == o.nDefaultSource) {
            punched = t.nPaperPrePunched != 0;
            break;
          }
      w.OnOff(punched, "Punch_ON", "Punch_OFF");
    }
  } else if (is("TrayChain")) {
    w.OnOff(o.nDefaultSource == 7, "TrayChainYES", "TrayChainNO");
  } else if (is("TrayMapping")) {
    w.T("TrayMappingOFF");
  } else if (is("PaperArrangement")) {
    if (d.PaperArrangement) w.T("PaperArrangement");
  } else if (is("WithHeaderPage")) {
    if (!d.SeparatePageByDriver)
      w.OnOff(o.CoverPrinter.bSeparator && o.CoverPrinter.nSeparatorMode == 1, "WithHeaderPageON", "WithHeaderPageOFF");
  } else if (is("FrontCover")) {
    if (!o.bFrontCover || d.FCoverPrint) w.T("FrontCoverOFF");
    else w.Pick(o.nFrontCoverMode, {{4, "Blank_Fcover_PJL"}, {5, "Print_Fcover_PJL"}}, "FrontCoverOFF");
  } else if (is("BackCover")) {
    if (!o.bBackCover || d.BCoverPrint) w.T("BackCoverOFF");
    else w.Pick(o.nBackCoverMode, {{4, "Blank_Bcover_PJL"}, {5, "Print_Bcover_PJL"}}, "BackCoverOFF");
  } else if (is("PIFrontCover")) {
    w.T("PIFrontCoverOFF");
  } else if (is("PIBackCover")) {
    w.T("PIBackCoverOFF");
  } else if (is("OHP_Interleave")) {
    if (!o.bOHP || d.OHPPrint) w.T("OHP_InterleaveOFF");
    else w.Pick(o.nOHPMode, {{1, "Blank_OHPInt"}, {2, "Duplicate_OHPInt"}}, "OHP_InterleaveOFF");
  } else if (is("Nup")) {
    if (o.bNup && o.nNup != 7 && o.nNup != 8 && o.nNup != 9)
      w.Pick(o.nNup, {{1, "2up"}, {2, "4up"}, {3, "6up"}, {4, "9up"}, {5, "16up"}}, nullptr);
  } else if (is("Duplex")) {
    if (o.nDuplex == 1) w.T("DuplexOFF");
    else if (o.nDuplex == 3 || o.nDuplex == 4) w.OnOff(d.BookletPrint != 0, "DuplexON", "DuplexOFF");
    else w.T("DuplexON");
  } else if (is("BindingEdge")) {
    if (d.BindingEdge) {
      w.Pick(o.nBinding, {{1, "LongEdgeRight"}, {2, "LongEdgeTop"}, {3, "LongEdgeBottom"}, {4, "ShortEdgeLeft"},
                          {5, "ShortEdgeRight"}, {6, "ShortEdgeTop"}, {7, "ShortEdgeBottom"}}, "LongEdgeLeft");
    } else {
      int side = o.nBinding;
      if (side == 14 || (d.BookletPrint && (o.nDuplex == 3 || o.nDuplex == 4))) side = RecomputedBindingSide(job);
      w.Pick(side, {{16, "RightBinding"}, {17, "TopBinding"}}, "LeftBinding");
    }
  } else if (is("Layout")) {
    if (!o.bLayout) {
      if ((o.nDuplex == 3 || o.nDuplex == 4) && !d.BookletPrint) w.T("LayoutBooklet4in1");
      else w.T(o.bMusenToji ? "LayoutAdhesive" : "LayoutNormal");
    } else {
      w.Pick(o.nLayoutMode, {{1, "LayoutRpt2in1"}, {2, "TwoRepeatR_L"}, {3, "TwoRepeatR_R"}, {4, "TwoRepeatR_U"},
                             {5, "TwoRepeatR_D"}}, "LayoutNormal2in1");
    }
  } else if (is("Staple")) {
    const OptionRecord* row = o.bStaple ? FindOptionById(d.StapleList, o.nStapleMode) : nullptr;
    w.T(row ? row->keyword : "StapleOFF");
  } else if (is("Finish")) {
    if (o.bStaple)
      w.Pick(o.nStapleMode, {{3, "FinishLeft1Point"}, {4, "FinishRight1Point"}, {5, "FinishAny2Point"},
                             {6, "FinishAny2Point"}, {7, "FinishAny2Point"}, {8, "CenterStaple"}}, "FinishNone");
    else w.T(o.bCenterStapleFold ? "CenterStaple" : "FinishNone");
  } else if (is("HolePunch")) {
    if (o.bPunch)
      w.Pick(o.nPunchNum, {{1, "TwoHoles"}, {4, "TwoHoles"}, {5, "TwoHoles"}, {6, "TwoHoles"}, {2, "ThreeHoles"},
                           {7, "ThreeHoles"}, {8, "ThreeHoles"}, {9, "ThreeHoles"}, {3, "FourHoles"},
                           {10, "FourHoles"}, {11, "FourHoles"}, {12, "FourHoles"}}, "HolePunchOFF");
    else w.T("HolePunchOFF");
  } else if (is("Trim")) {
    w.OnOff(o.bTrim, "TrimON", "TrimOFF");
  } else if (is("Folding")) {
    if (o.bFolding)
      w.Pick(o.nFoldingMode, {{1, "Z_Fold2"}, {2, "Z_Fold1"}, {3, "FoldCntrFoldIn"}, {4, "HalfFoldOut"},
                              {5, "LetterFoldIn"}, {6, "LetterFoldOut"}, {7, "ZigzagFoldIn"}, {8, "ZigzagFoldOut"},
                              {9, "DParallelFoldIn"}, {10, "DParallelFoldOut"}, {11, "GateFoldIn"},
                              {12, "GateFoldOut"}, {13, "MLetterFoldIn"}, {14, "MLetterFoldOut"},
                              {15, "MHalfFold"}}, "HalfFoldIn");
    else w.T(o.bCenterStapleFold ? "FoldCntrFoldIn" : "FoldingOFF");
  } else if (is("PileMode")) {
    w.OnOff(o.bPileMode, "PileModeON", "PileModeOFF");
  } else if (is("JobOffset")) {
    w.OnOff(o.bJobOffset, "JobOffsetON", "JobOffsetOFF");
  } else if (is("OutputOrder")) {
    w.Pick(o.nOutputMode, {{1, "FaceDownNOne"}, {2, "FaceUpNOne"}, {3, "FaceUpOneN"}}, "FaceDownOneN");
  } else if (is("CenterErase")) {
    w.OnOff(o.bCenterErase == 1, "CenterEraseON", "CenterEraseOFF");
  } else if (is("Tandem")) {
    w.OnOff(o.bTandem, "TandemON", "TandemOFF");
  } else if (is("Chapter")) {
    if (o.bChapterMode && o.szChapterPage[0]) {
      job->chapterSource = TRUE;
      w.T("ChapterON");
    } else {
      w.T("ChapterOFF");
    }
  } else if (is("DivideFinish")) {
    if (o.bPageLoop) w.T("DivideFinish");
  } else if (is("PerfectBindMode")) {
    if (o.bPerfectBinding) w.OnOff(o.nCoverMode == 3 || o.nCoverMode == 4, "PBMode_ON", "PBMode_ExceptNin1");
    else w.T("PBMode_OFF");
  } else if (is("TABImageShift")) {
    w.OnOff(o.bTABImageShift, "TABImageShift_ON", "TABImageShift_OFF");
  } else if (is("DateStamp")) {
    if (!StampOn(w)) w.T("DateStampNone");
    else w.T(o.DateTimePageNo.nDT_PagetoPrint == 2 ? "DateStampFrntCvr" : "DateStampAllPages");
  } else if (is("DPE_DateTime")) {
    w.OnOff(bDateTime, "DPE_DateTimeON", "DPE_DateTimeOFF");
  } else if (is("DPE_DateTimeDate") || is("DPE_DateTimeTime")) {
    if (bDateTime) w.T(g);
  } else if (is("DPE_DateTimePagetoPrint")) {
    if (bDateTime) w.T(o.DateTimePageNo.nDT_PagetoPrint == 2 ? "DPE_DateTime1stPageOnly" : "DPE_DateTimeAllPages");
  } else if (is("DPE_DateTimePosition")) {
    if (bDateTime) Positions(w, o.DateTimePageNo.nDT_Position, "DPE_DateTime");
  } else if (is("DPE_DateTimeColor")) {
    if (bDateTime) Colors(w, o.DateTimePageNo.nDT_Color, "DPE_DateTime");
  } else if (is("PageStamp")) {
    if (o.bHeadFooter && o.bPageStamp)
      w.Pick(o.nPageStampMode, {{1, "PageStampNoFrntCvr"}, {2, "PageStampNoCvr"}}, "PageStampAllPages");
  } else if (is("DPE_PageNumSkipPages")) {
    if (d.DateTimePage_DlgType == 2 && bPageNo)
      w.Pick(o.DateTimePageNo.nPN_PrintCover, {{1, "DPE_PageNumSkip1st"}, {2, "DPE_PageNumSkip1stLast"}},
             "DPE_PageNumSkipNoPages");
  } else if (is("DPE_PageNumber")) {
    if (d.DateTimePage_DlgType == 1 || d.DateTimePage_DlgType == 4) {
      if (!bPageNo) w.T("DPE_PageNumberOFF");
      else if (!o.DateTimePageNo.bPN_PrintCoverCK) w.T("DPE_PageNumPrintNotCover");
      else w.T(o.DateTimePageNo.nPN_PrintCover == 2 ? "DPE_PageNumPrintBCover" : "DPE_PageNumPrintFBCover");
    }
  } else if (is("DPE_PageNumPosition")) {
    if (bPageNo) Positions(w, o.DateTimePageNo.nPN_PrintNumPos, "DPE_PageNum");
  } else if (is("DPE_PageNumColor")) {
    if (bPageNo) Colors(w, o.DateTimePageNo.nPN_PrintNumColor, "DPE_PageNum");
  } else if (is("DPE_PN_PageNumFormat")) {
    if (d.PageNumberType == 2 && bPageNo)
      w.Pick(o.DateTimePageNo.bPN_PageNumFormat, {{1, "DPE_PN_PageNum_n_n"}, {2, "DPE_PN_PageNum_n"},
                                                  {3, "DPE_PN_PageNum_-n-"}, {4, "DPE_PN_PageNum_n-n"}},
             "DPE_PN_PageNum_Pn");
  } else if (is("DPE_PN_ChapterNum")) {
    if (d.PageNumberType == 2 && bPageNo) w.T("DPE_PN_ChapterNum");
  } else if (is("DPE_Numbering")) {
    if (d.DateTimePage_DlgType == 4) w.OnOff(o.DateTimePageNo.bNumberingPRN, "DPE_NumberingON", "DPE_NumberingOFF");
  } else if (is("DPE_NumberingTextSize")) {
    if (d.DateTimePage_DlgType == 4 && o.DateTimePageNo.bNumberingPRN)
      w.Pick(o.DateTimePageNo.nNM_TextSizePRN, {{1, "DPE_NumberingTextSizeN"}, {2, "DPE_NumberingTextSizeS"}},
             "DPE_NumberingTextSizeL");
  } else if (is("Numbering")) {
    bool feature = d.HeaderFooterNumberHF ? o.bHeadFooter != 0 : d.HeaderFooterNumberNum != 0;
    if (feature && o.bNumbering)
      w.T(o.nNumberingType ? "WatermarkNumber" : o.nNumberingMode == 1 ? "NumberingFrntCvr" : "NumberingAllPages");
    else w.T("NumberingNone");
  } else if (is("HeaderFooter")) {
    w.OnOff(o.bHeadFooter, "HeaderFooterON", "HeaderFooterOFF");
  } else if (is("HFE_HeadDistNum") || is("HFE_FootDistNum")) {
    bool head = is("HFE_HeadDistNum");
    std::string pre = head ? "HFE_HeadDistNum" : "HFE_FootDistNum";
    if (o.bHeadFooter) {
      if (head ? o.bHFE_PrintHeader : o.bHFE_PrintFooter) w.T((pre + (o.bHFE_Digit ? "NumOnly" : "Fixed")).c_str());
      else w.T((pre + "OFF").c_str());
    }
  } else if (is("HFE_HeadStartNum")) {
    if (o.bHeadFooter && o.bHFE_PrintHeader) w.T(g);
  } else if (is("HFE_FootStartNum")) {
    if (o.bHeadFooter && o.bHFE_PrintFooter) w.T(g);
  } else if (is("HFE_PagetoPrint")) {
    if (o.bHeadFooter) w.T(o.nHFE_PagetoPrint == 1 ? "HFE_PagetoPrintFirstPage" : "HFE_PagetoPrintAllPages");
  } else if (is("HFE_TextColor")) {
    if (o.bHeadFooter) Colors(w, o.nHFE_TextColor, "HFE_TextColor");
  } else if (is("HFE_HeaderPosition")) {
    if (o.bHeadFooter) w.Pick(o.nHFE_HeaderPos, {{2, "HFE_HeaderCenter"}, {3, "HFE_HeaderRight"}}, "HFE_HeaderLeft");
  } else if (is("HFE_FooterPosition")) {
    if (o.bHeadFooter) w.Pick(o.nHFE_FooterPos, {{2, "HFE_FooterCenter"}, {3, "HFE_FooterRight"}}, "HFE_FooterLeft");
  } else if (is("CopyProtect")) {
    w.OnOff(cpActive, "CopyProtectON", "CopyProtectOFF");
  } else if (is("CP_Pattern")) {
    w.T("CP_PatternON");
  } else if (is("CP_PatternIndex")) {
    w.T("CP_PatternIndex");
  } else if (is("CP_DateTime")) {
    w.OnOff(o.bCopyProtect && o.bTimeDate, "CP_DateTimeON", "CP_DateTimeOFF");
  } else if (is("CP_StampText")) {
    w.OnOff(cpActive, "CP_StampTextON", "CP_StampTextOFF");
  } else if (is("CopyProtect_op")) {
    if (cpActive)
      w.Pick(o.nCSE_CopyProtectOp, {{2, "CP_PasswordCopy"}, {3, "CP_CopyProtect"}, {4, "CP_RepeatableStamp"}},
             "CP_CopyGuard");
  } else if (is("CSE_Password")) {
    if (cpActive && o.nCSE_CopyProtectOp == 2) w.T("CSE_Password");
  } else {
    bool cpVivid = d.CopyProtect == 256 && d.CopyProtectDriverDlg == 1 && d.CopyProtect_DlgType == 1 &&
                   o.bCopyProtect;
    ObjectKind img{"Img_", o.nImageRGBColor, &o.ColorImage};
    ObjectKind text{"Text_", o.nCharRGBColor, &o.ColorChar};
    ObjectKind graph{"Graph_", o.nGraphicsRGBColor, &o.ColorGraphics};
    if (ObjectGroup(w, g, img, cpVivid && o.nCPE_CP_Color != 1, cpVivid)) return;
    if (ObjectGroup(w, g, text, false, false)) return;
    ObjectGroup(w, g, graph, false, false);
    // Every other group ("VlDriver", "ImageShift", "HFE_SelectDevSetting",
    // "CPE_CompositeMethod", ... and names of no meaning here) writes nothing.
  }
}

}  // namespace
}  // namespace pjl

using namespace pjl;

void PJL_WriteJobHeader(PjlJob* job) {
  if (!job) return;
  job->collatedCopies = 0;
  if (!job->templates || !job->templates->startCommand || !job->oemdev || !job->desc) return;
  int position = 0;
  for (const PjlCommandGroup* group = job->templates->startCommand; group->name[0]; ++group, ++position) {
    // The built-in hooks "Embeded_1" to "Embeded_10" write nothing.
    if (std::strncmp(group->name, "Embeded", 7) == 0) continue;
    Walk w{job, group, *job->oemdev, *job->desc};
    Group(w);
  }
}

void PJL_WriteJobTrailer(PjlJob* job) {
  if (!job || !job->templates || !job->templates->endCommand) return;
  for (const PjlCommandGroup* group = job->templates->endCommand; group->name[0]; ++group)
    if (std::strcmp(group->name, "Trailer") == 0) PJL_WriteTemplate(job, group, "EndJob");
}
