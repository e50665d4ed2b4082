// The PJL job header and trailer: which templates of each group of the
// template file apply to the job.
#include "pjl_internal.h"
#include "pjl_job_records.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "layout/layout.h"
#include "records/oemdev_values.h"
#include "model/oemdev_model.h"

namespace pjl {

// Writes the PJL commands at the start and end of a job by walking the groups of the loaded
// template file in file order. For each start group, a table lookup by name finds a writer, which
// reads the job's settings and the printer's description and chooses the template names to emit.
// The writers get everything through a Walk and send each name to PJL_WriteTemplate. Some also
// leave results in the job: the collated copy count, the index of the current control and the
// chapter flag that the chapter page list reads. Groups without a table row write nothing.
bool OptionIs(const PjlJob* job, LPCSTR option, LPCSTR value) {
  return IsDevOptionSet(job->devOption, job->deviceOptions, option, value) != FALSE;
}

// Storage is assumed unless the hard disk is explicitly set to disabled; then a working memory
// card 1 is enough.
bool HasDeviceStorage(const PjlJob* job) {
  return !OptionIs(job, "OpHDD", "DisOpHDD") || OptionIs(job, "OpMemoryCard1", "EnaOpMemoryCard1COK");
}

// Matches 256, 512 to 522, and ids with bit 0x1000 set: 4100 is a user paper, 523 is not.
bool IsUserPaper(LONG id) { return id == 256 || (id >= 512 && id <= 522) || (id & 0x1000) != 0; }

namespace {

const PaperRow* FindPaper(const PjlJob* job, LONG id) {
  if (!job->desc) return nullptr;
  const OptionRecord* row = FindOptionById(job->desc->PaperSizeList, id);
  // The cast is valid only for a row of exactly PaperRow's size; a row of another size is treated
  // as not found.
  return row && row->rowSize == sizeof(PaperRow) ? reinterpret_cast<const PaperRow*>(row) : nullptr;
}

}  // namespace

// The edge automatic binding stands for on the job's paper, with the page
// orientation turned once by the two-page layout: the rule of the sheet
// geometry, so that the header names the edge the pages are bound on.
int RecomputedBindingSide(const PjlJob* job) {
  // Reads job->oemdev without a check, so the caller must have one.
  const OEMDEV& o = *job->oemdev;
  int orientation = o.nOrientation;
  // Swaps portrait (1) and landscape (2): two pages side by side turn the sheet against the page.
  if (o.bLayout) orientation = orientation == 1 ? 2 : 1;
  return layout::AutoBindingEdge(job->desc, job->outPaperId, orientation, o);
}

namespace {

// The context of one group, built for a single writer call. It only refers to the job's data and
// owns none of it, so it must not outlive the job. The job pointer is not const because some
// writers store results in it.
struct Walk {
  PjlJob* job;
  const PjlCommandGroup* group;
  const OEMDEV& o;
  const DeviceDescription& d;

  // The name is looked up for the current group, so the same template name may stand for different
  // text in another group.
  void T(LPCSTR name) const { PJL_WriteTemplate(job, group, name); }
  void OnOff(bool on, LPCSTR yes, LPCSTR no) const { T(on ? yes : no); }
  // The first row with the value wins. A null `other` means that an unlisted value writes nothing.
  void Pick(int value, std::initializer_list<std::pair<int, LPCSTR>> rows, LPCSTR other) const {
    for (const auto& row : rows)
      if (row.first == value) return T(row.second);
    if (other) T(other);
  }
};

// The key into the colour list. Modes without a case here, such as 1 or 8, use the rows of
// "Color_Auto", although the "ColorSetting" group has separate names for them.
const char* ColorModeName(const OEMDEV& o) {
  switch (o.nColorMatch) {
    case 2: return "Color_Photo";
    case 3: return "Color_Presen";
    case 9: return "Color_Disable";
    default: return "Color_Auto";
  }
}

// Asks only whether the colour list has a row for the mode, whatever its group. The list ends at a
// row with an empty mode.
bool ColorGroupExists(const PjlJob* job) {
  const char* mode = ColorModeName(*job->oemdev);
  for (const PjlColorSettingRow* r = job->colorSettings; r && r->mode[0]; ++r)
    if (std::strcmp(r->mode, mode) == 0) return true;
  return false;
}

// "From the colour list": the template that the colour mode names for this group.
void FromColorList(const Walk& w) {
  const char* mode = ColorModeName(w.o);
  // Mode and group must both match, and the first such row is used. Without one, nothing is
  // written for the group.
  for (const PjlColorSettingRow* r = w.job->colorSettings; r && r->mode[0]; ++r)
    if (std::strcmp(r->mode, mode) == 0 && std::strcmp(r->group, w.group->name) == 0) return w.T(r->templateName);
}

// One of three conditions is enough: the option is disabled, the intermediate server is chosen but
// its setting is 0, or the printer's own flag is not 1.
bool AuthenticationOff(const PjlJob* job) {
  return OptionIs(job, "DevUserAuthentication", "DevUserAuthentic_Dis") ||
         (OptionIs(job, "DevUserAuthentication", "DevUserAuthentic_InterSV") && job->desc->InterimAuthenticSetting == 0) ||
         job->desc->UserAuthentication_M != 1;
}

// The switch alone is not enough: at least one of the five items to print must be chosen too.
bool CopyProtectActive(const OEMDEV& o) {
  return o.bCopyProtect && (o.bStamp || o.bTimeDate || o.bSerialNo || o.bDistributionNumber || o.bJobNumber);
}

// Codes are matched exactly, with no fallback from a full language id to its primary language: 7
// finds German, but 1031 returns null. The caller then leaves out the language template.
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

void InterimSequence(const Walk& w) {
  w.T("Interim_SelectType_Flex");
  w.T("Interim_ControlCount");
  const InterimUIRecord* record = PJL_InterimRecord(w.job);
  LONG count = record ? record->controlCount : 0;
  // The stored count is also held to the size limit of the control table, so a larger value does
  // not read past it.
  for (LONG i = 0; i < count && i < kInterimControls; ++i) {
    // Set before the templates are written: T passes only the job and a name, so the index has to
    // travel in the job.
    w.job->controlIndex = WORD(i);
    w.T("Interim_ControlID");
    w.T("Interim_ControlType");
    const InterimUIItem& control = record->controls[i];
    switch (control.type) {
      case 2: w.T("Interim_Numeric"); break;
      case 3: w.T("Interim_Toggle"); break;
      case 4:
        // A date format outside 1 to 4 writes no format template; the control's id and type have
        // already gone out.
        w.Pick(control.value.dateFormat, {{1, "Interim_DateAndTime1"}, {2, "Interim_DateAndTime2"},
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
  // With authentication off, secure print, wait mode and proof-and-print write nothing at all
  // here, not even the OFF template.
  if (AuthenticationOff(job)) {
    const int m = w.o.nOutputMethod;
    if (m != oemval::kOutputSecurePrint && m != oemval::kOutputWaitMode && m != oemval::kOutputProofAndPrint)
      w.T("UserAuthenticationOFF");
    return;
  }
  // Any user type other than a recorded user is announced as public and ends here, with no server
  // type.
  if (w.o.nUserType != oemval::kUserRecorded) {
    w.T("PublicUser");
    w.T("PublicUserPassword");
    w.T("UserAuthSVType_None");
    return;
  }
  w.T("RecipientUser");
  bool interSV = OptionIs(job, "DevUserAuthentication", "DevUserAuthentic_InterSV");
  // Name and password are written here only for a printer with storage and without the
  // intermediate server, which gets its control sequence below instead.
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
  // Collation needs the printer's support, a request from either the DEVMODE value or the driver's
  // own setting, and storage to hold the pages.
  if (w.d.Collate && (w.job->dmCollate == 1 || o.bCollate) && HasDeviceStorage(w.job)) {
    // When the driver itself makes the separator pages, neither CollateON nor CollateOFF is
    // written and collatedCopies keeps the 0 set by PJL_WriteJobHeader.
    if (w.d.SeparatePagePrint && o.CoverPrinter.bSeparator && w.d.SeparatePageByDriver &&
        o.CoverPrinter.nSeparatorMode == 1)
      return;
    w.T("CollateON");
    // Recorded only together with CollateON, so the copy count in the job matches what the header
    // told the printer.
    w.job->collatedCopies = o.nCopies;
    return;
  }
  w.T("CollateOFF");
}

// The four object groups of one kind ("Img_", "Text_", "Graph_").
struct ObjectKind {
  const char* prefix;
  // Nonzero chooses sRGB, 0 the device's own RGB.
  SHORT rgbColor;
  // Points into the job's OEMDEV, so it is valid only as long as those settings are.
  const OemColorObject* color;
};

enum ObjectPart { kRGBProf, kRGBColorMatch, kRGBGray, kHalftone };

// Sources in order of priority: the copy-protect rule, then the user's own values when the colour
// match is 8, then the colour list. The temporary strings live until T returns, so passing c_str()
// is fine.
void ObjectGroup(const Walk& w, ObjectPart part, const ObjectKind& k, bool copyProtectVivid, bool copyProtectBandG) {
  bool custom = w.o.nColorMatch == 8;
  std::string pre = k.prefix;
  switch (part) {
    case kRGBProf:
      if (custom) w.T((pre + (k.rgbColor ? "sRGB" : "DeviceRGB")).c_str());
      else FromColorList(w);
      break;
    case kRGBColorMatch:
      // The name is fixed to images, not built from the prefix, because Object raises this flag
      // for images only.
      if (copyProtectVivid) w.T("Img_Vivid");
      else if (custom) w.T((pre + (k.color->nColorChg ? "Photographic" : "Vivid")).c_str());
      else FromColorList(w);
      break;
    case kRGBGray:
      if (copyProtectBandG) w.T("Img_BandG");
      else if (custom)
        w.T((pre + (k.color->nMkBlack == 0 ? "4Color" : k.color->nMkBlack == 1 ? "BandG" : "BlackOnly")).c_str());
      else FromColorList(w);
      break;
    case kHalftone:
      if (custom)
        w.T((pre + (k.color->nScreen == 0 ? "UltraDetail" : k.color->nScreen == 1 ? "Detail" : "Smooth")).c_str());
      else FromColorList(w);
      break;
  }
}

// Tries the custom setting, the colour list and the toner-save rule in that order, and falls back
// to EdgeOFF.
void EdgeGroup(const Walk& w, const char* prefix, bool enhance, bool tonerSaveRule) {
  std::string pre = prefix;
  if (w.o.nColorMatch == 8) return w.T((pre + (enhance ? "EdgeON" : "EdgeOFF")).c_str());
  // Tests the mode only. If the list knows the mode but has no row for this edge group, nothing is
  // written and the toner-save rule is not reached.
  if (ColorGroupExists(w.job)) return FromColorList(w);
  // For text and graphics, toner saving turns edges on, for example "Text_EdgeON".
  if (tonerSaveRule) return w.T((pre + (w.o.bTonerSave ? "EdgeON" : "EdgeOFF")).c_str());
  w.T((pre + "EdgeOFF").c_str());
}

bool PrintPositionAllowed(const PjlJob* job) {
  if (IsUserPaper(job->outPaperId)) return true;
  const PaperRow* row = FindPaper(job, job->outPaperId);
  // A paper that is not in the list is allowed; one that is listed needs a nonzero valueQ.
  return !row || row->valueQ != 0;
}

// The two null entries keep the index equal to the setting and are never read, since 0, 1 and
// values above 9 give "TopLeft". Value 5 with prefix "DPE_DateTime" gives "DPE_DateTimeCenter".
void Positions(const Walk& w, int value, const char* prefix) {
  static const char* const kWords[] = {nullptr, nullptr, "Top", "TopRight", "Left", "Center",
                                       "Right", "BottomLeft", "Bottom", "BottomRight"};
  std::string pre = prefix;
  w.T((pre + (value >= 2 && value <= 9 ? kWords[value] : "TopLeft")).c_str());
}

// Works like Positions, with 2 to 7 as the valid range and "Black" for the rest: 4 with
// "HFE_TextColor" gives "HFE_TextColorBlue".
void Colors(const Walk& w, int value, const char* prefix) {
  static const char* const kWords[] = {nullptr, nullptr, "Red", "Green", "Blue", "Yellow", "Magenta", "Cyan"};
  std::string pre = prefix;
  w.T((pre + (value >= 2 && value <= 7 ? kWords[value] : "Black")).c_str());
}

bool StampOn(const Walk& w) {
  // Where the printer ties the stamp to header and footer, the user's header/footer switch
  // decides; otherwise the printer's number feature does. Numbering uses the same test.
  bool feature = w.d.HeaderFooterNumberHF ? w.o.bHeadFooter != 0 : w.d.HeaderFooterNumberNum != 0;
  return feature && w.o.DateTimePageNo.bDateTime;
}

// ---- the group table ----

// Writers of groups whose templates depend on one setting or switch.
void SameName(const Walk& w) { w.T(w.group->name); }
// 8 is the value that the "ColorSetting" group writes as Color_Custom.
bool CustomColor(const Walk& w) { return w.o.nColorMatch == 8; }
bool DateTimeOn(const Walk& w) { return w.o.DateTimePageNo.bDateTime != 0; }
bool PageNumberOn(const Walk& w) { return w.o.DateTimePageNo.bPageNo != 0; }

void OutputMethod(const Walk& w) {
  // Secure print needs its id and password along with the mode, so it is handled apart from the
  // one-template methods.
  if (w.o.nOutputMethod == oemval::kOutputSecurePrint) {
    w.T("SecurePrint");
    w.T("SecurePrintId");
    w.T("SecPassword");
    return;
  }
  // Methods that are not listed write nothing in this group.
  w.Pick(w.o.nOutputMethod, {{0, "NormalPrint"}, {7, "SaveBox"}, {8, "SaveBoxAndPrint"}, {9, "WaitMode"},
                             {10, "ProofAndPrint"}, {11, "TouchAndPrint"}}, nullptr);
}

void AccountTrack(const Walk& w) {
  PjlJob* job = w.job;
  if (OptionIs(job, "DevAccountTrack", "DevAccountTrack_Dis") || !HasDeviceStorage(job)) return;
  // With user authentication in use, only a recorded user sends the department; with it disabled,
  // every user does.
  if (!OptionIs(job, "DevUserAuthentication", "DevUserAuthentic_Dis") && w.o.nUserType != oemval::kUserRecorded) return;
  w.T("DepartmentName");
  w.T("DepartmentPassword");
}

// A listed paper needs one template. A user paper needs two: its dimensions and then the unit
// variant, inch or millimetre, given by the setting.
void OutPaperSize(const Walk& w) {
  if (!IsUserPaper(w.job->outPaperId)) return w.T("OutPaperSize");
  w.T("OutPaperCustomXYI");
  w.T(w.o.byUnitInUserDefPaper ? "OutPaperCustomI" : "OutPaperCustomM");
}

// The media of the job's tray: -1 (no template) for a tray without media facts.
LONG TrayMediaType(const OEMDEV& o) {
  // 7 is the automatic source, which has its own record outside the per-tray array.
  if (o.nDefaultSource == 7) return o.PTInfoAuto.nPaperType2;
  for (const PTInfo& t : o.PTInfoEach)
    if (t.nValue == o.nDefaultSource) return t.nPaperType2;
  return -1;
}

// Uses the same tray lookup as TrayMediaType, but an unknown tray counts as not punched, so
// "Punch_OFF" is still written.
bool TrayPrePunched(const OEMDEV& o) {
  if (o.nDefaultSource == 7) return o.PTInfoAuto.nPaperPrePunched != 0;
  for (const PTInfo& t : o.PTInfoEach)
    if (t.nValue == o.nDefaultSource) return t.nPaperPrePunched != 0;
  return false;
}

void MediaTypeTemplate(const Walk& w) {
  LONG media = w.d.MediaTypeDetail ? TrayMediaType(w.o) : w.o.nMediaType;
  // The option row's keyword is itself the template name. A media value without a row, such as the
  // -1 of an unknown tray, writes nothing.
  if (const OptionRecord* row = FindOptionById(w.d.MediaTypeList, media)) w.T(row->keyword);
}

void BindingEdge(const Walk& w) {
  const OEMDEV& o = w.o;
  // Printers with this feature get the exact edge. Values without a row, automatic binding
  // included unless it is listed, give LongEdgeLeft.
  if (w.d.BindingEdge) {
    return w.Pick(o.nBinding, {{oemval::kBindLongEdgeRight, "LongEdgeRight"}, {oemval::kBindLongEdgeTop, "LongEdgeTop"},
                               {oemval::kBindLongEdgeBottom, "LongEdgeBottom"}, {oemval::kBindShortEdgeLeft, "ShortEdgeLeft"},
                               {oemval::kBindShortEdgeRight, "ShortEdgeRight"}, {oemval::kBindShortEdgeTop, "ShortEdgeTop"},
                               {oemval::kBindShortEdgeBottom, "ShortEdgeBottom"}}, "LongEdgeLeft");
  }
  int side = o.nBinding;
  // A booklet made by the driver uses the recomputed edge even when the user chose another
  // binding.
  if (side == oemval::kBindAuto || oemval::IsDriverBooklet(&w.d, o)) side = RecomputedBindingSide(w.job);
  w.Pick(side, {{oemval::kBindRight, "RightBinding"}, {oemval::kBindTop, "TopBinding"}}, "LeftBinding");
}

// The two-page layout is tested first, so a booklet or adhesive setting has no effect on this
// group while bLayout is on.
void Layout(const Walk& w) {
  const OEMDEV& o = w.o;
  if (o.bLayout) {
    return w.Pick(o.nLayoutMode, {{oemval::kLayoutTwoRepeat, "LayoutRpt2in1"}, {oemval::kLayoutRepeatLeft, "TwoRepeatR_L"},
                                  {oemval::kLayoutRepeatRight, "TwoRepeatR_R"}, {oemval::kLayoutRepeatUp, "TwoRepeatR_U"},
                                  {oemval::kLayoutRepeatDown, "TwoRepeatR_D"}}, "LayoutNormal2in1");
  }
  if (oemval::IsDeviceBooklet(&w.d, o)) w.T("LayoutBooklet4in1");
  else w.T(o.bMusenToji ? "LayoutAdhesive" : "LayoutNormal");
}

void Finish(const Walk& w) {
  // Without stapling, a centre staple-and-fold request still has to be named here. It shares its
  // template with saddle stapling below.
  if (!w.o.bStaple) return w.T(w.o.bCenterStapleFold ? "CenterStaple" : "FinishNone");
  using namespace oemval;
  // Left, right and top pairs share one template, so this group does not tell the printer which
  // edge is stapled.
  w.Pick(w.o.nStapleMode, {{kStapleTopLeft, "FinishLeft1Point"}, {kStapleTopRight, "FinishRight1Point"},
                           {kStapleTwoLeft, "FinishAny2Point"}, {kStapleTwoRight, "FinishAny2Point"},
                           {kStapleTwoTop, "FinishAny2Point"}, {kStapleSaddle, "CenterStaple"}}, "FinishNone");
}

void HolePunch(const Walk& w) {
  if (!w.o.bPunch) return w.T("HolePunchOFF");
  // The setting is a code, which PunchHoles turns into a number of holes. Counts other than 2, 3
  // or 4 are written as no punching.
  const int holes = oemval::PunchHoles(w.o.nPunchNum);
  w.T(holes == 2 ? "TwoHoles" : holes == 3 ? "ThreeHoles" : holes == 4 ? "FourHoles" : "HolePunchOFF");
}

void Folding(const Walk& w) {
  // With folding off, centre staple-and-fold still writes FoldCntrFoldIn, the same template as
  // folding mode 3.
  if (!w.o.bFolding) return w.T(w.o.bCenterStapleFold ? "FoldCntrFoldIn" : "FoldingOFF");
  // Modes outside 1 to 15, such as 0, give HalfFoldIn.
  w.Pick(w.o.nFoldingMode, {{1, "Z_Fold2"}, {2, "Z_Fold1"}, {3, "FoldCntrFoldIn"}, {4, "HalfFoldOut"},
                            {5, "LetterFoldIn"}, {6, "LetterFoldOut"}, {7, "ZigzagFoldIn"}, {8, "ZigzagFoldOut"},
                            {9, "DParallelFoldIn"}, {10, "DParallelFoldOut"}, {11, "GateFoldIn"},
                            {12, "GateFoldOut"}, {13, "MLetterFoldIn"}, {14, "MLetterFoldOut"},
                            {15, "MHalfFold"}}, "HalfFoldIn");
}

void Chapter(const Walk& w) {
  if (w.o.bChapterMode && w.o.szChapterPage[0]) {
    // Raised before the template is written, because PJL_ChapterPageList takes inserted sheets
    // into account only when this flag is set.
    w.job->chapterSource = TRUE;
    w.T("ChapterON");
  } else {
    w.T("ChapterOFF");
  }
}

void PageNumber(const Walk& w) {
  const OEMDEV& o = w.o;
  // Serves dialog types 1 and 4; type 2 is served by the "DPE_PageNumSkipPages" group, so the two
  // never both write.
  if (w.d.DateTimePage_DlgType != 1 && w.d.DateTimePage_DlgType != 4) return;
  if (!o.DateTimePageNo.bPageNo) w.T("DPE_PageNumberOFF");
  else if (!o.DateTimePageNo.bPN_PrintCoverCK) w.T("DPE_PageNumPrintNotCover");
  else w.T(o.DateTimePageNo.nPN_PrintCover == 2 ? "DPE_PageNumPrintBCover" : "DPE_PageNumPrintFBCover");
}

void Numbering(const Walk& w) {
  const OEMDEV& o = w.o;
  bool feature = w.d.HeaderFooterNumberHF ? o.bHeadFooter != 0 : w.d.HeaderFooterNumberNum != 0;
  if (!feature || !o.bNumbering) return w.T("NumberingNone");
  // A nonzero numbering type overrides the mode: the watermark number is written even when the
  // mode asks for the front cover.
  w.T(o.nNumberingType ? "WatermarkNumber" : o.nNumberingMode == 1 ? "NumberingFrntCvr" : "NumberingAllPages");
}

// "HFE_HeadDistNum" and "HFE_FootDistNum": the group name is the templates' prefix.
void DistributionNumber(const Walk& w) {
  const OEMDEV& o = w.o;
  if (!o.bHeadFooter) return;
  bool head = std::strcmp(w.group->name, "HFE_HeadDistNum") == 0;
  std::string pre = w.group->name;
  // The head group with digits only gives "HFE_HeadDistNumNumOnly"; with its header switched off
  // it gives "HFE_HeadDistNumOFF".
  if (head ? o.bHFE_PrintHeader : o.bHFE_PrintFooter) w.T((pre + (o.bHFE_Digit ? "NumOnly" : "Fixed")).c_str());
  else w.T((pre + "OFF").c_str());
}

bool CopyProtectVivid(const Walk& w) {
  // Applies when the driver draws the pattern itself, both dialog settings are 1 and the user has
  // turned copy protection on.
  return w.d.CopyProtect == oemval::kCopyProtectDriver && w.d.CopyProtectDriverDlg == 1 &&
         w.d.CopyProtect_DlgType == 1 && w.o.bCopyProtect;
}

// The object groups "Img_", "Text_" and "Graph_" of one part. Only images
// follow the copy-protect vivid rule.
template <char kKind, ObjectPart kPart>
void Object(const Walk& w) {
  const OEMDEV& o = w.o;
  bool vivid = kKind == 'I' && CopyProtectVivid(w);
  // The kind fixes the template prefix and which of the three colour settings is read. Both are
  // template parameters so that each combination is a plain function that fits the group table.
  ObjectKind kind = kKind == 'I'   ? ObjectKind{"Img_", o.nImageRGBColor, &o.ColorImage}
                    : kKind == 'T' ? ObjectKind{"Text_", o.nCharRGBColor, &o.ColorChar}
                                   : ObjectKind{"Graph_", o.nGraphicsRGBColor, &o.ColorGraphics};
  // With nCPE_CP_Color at 1 the vivid override is dropped, while the Img_BandG override for gray
  // stays in force.
  ObjectGroup(w, kPart, kind, vivid && o.nCPE_CP_Color != 1, vivid);
}

using GroupWriter = void (*)(const Walk& w);
// The writer is a plain function pointer, so the lambdas in the table cannot capture anything; all
// they know comes from the Walk.
struct GroupRow {
  const char* name;
  GroupWriter write;
};

// One row per group of the start-command list; groups of other names
// ("VlDriver", "ImageShift", "HFE_SelectDevSetting", "CPE_CompositeMethod", ...)
// write nothing.
const GroupRow kGroups[] = {
    // ---- job, user and output method ----
    {"NonUI1",
     [](const Walk& w) {
       // One group emits seven templates, and this list fixes their order.
       for (const char* t : {"StartJob", "Comment", "UserName", "VLCOE", "DriverJobId", "StringCodeSet", "DateStamp"})
         w.T(t);
     }},
    {"NonUI2",
     [](const Walk& w) {
       w.T("OsType32bit");
       w.T("DrvVersion");
       // An unlisted language code only drops the language template; EnterLang still follows as
       // the last of the group.
       if (const char* lang = LanguageTemplate(w.d.CountryCode)) w.T(lang);
       w.T("EnterLang");
     }},
    {"JobName", [](const Walk& w) { w.T(w.o.nJobNameMode == 1 ? "JobNameCustom" : "JobNameAuto"); }},
    {"JobRetention",
     [](const Walk& w) {
       // A printer without storage has nowhere to keep the job: it prints it.
       int method = w.o.nOutputMethod;
       if (method == oemval::kOutputStoreJob && !HasDeviceStorage(w.job)) method = oemval::kOutputNormal;
       // These codes differ from those of the "OutputMethod" group: SaveBox is 5 here and 7 there.
       // Change the two lists separately.
       w.Pick(method, {{0, "NormalPrint"}, {1, "StoreJob"}, {2, "PrintHold"}, {3, "SecurePrint"}, {4, "ProofPrint"},
                       {5, "SaveBox"}, {6, "SaveBoxAndPrint"}, {11, "TouchAndPrint"}, {17, "SecuredJob2"}},
              nullptr);
     }},
    {"OutputMethod", OutputMethod},
    {"BoxHold",
     [](const Walk& w) {
       if (!oemval::IsBoxOutput(w.o.nOutputMethod)) return;
       w.T("BoxNum");
       w.T("BoxFileName");
     }},
    {"HostName", SameName},
    {"AccessNumber", SameName},
    {"EmailNotify", [](const Walk& w) { w.OnOff(w.o.byEmailNotify != 0, "EmailNotifyON", "EmailNotifyOFF"); }},
    {"UserAuthentication", UserAuthentication},
    {"AccountTrack", AccountTrack},
    {"Collate", Collate},

    // ---- colour and quality ----
    {"ColAdj_Brightness", SameName},
    {"ColAdj_Contrast", SameName},
    {"Dnst_Density", SameName},
    {"SelectColor",
     [](const Walk& w) {
       // Unlisted modes, such as 1, print as gray scale.
       w.Pick(w.o.nColorMode, {{0, "FullColor"}, {3, "FullColor"}, {4, "FullColor"}, {2, "2Color"}}, "GrayScale");
     }},
    {"SelectColorMFP",
     [](const Walk& w) {
       // Differs from "SelectColor" in mode 3 alone, which has its own ForcedFullColor here.
       w.Pick(w.o.nColorMode, {{0, "FullColor"}, {4, "FullColor"}, {2, "2Color"}, {3, "ForcedFullColor"}}, "GrayScale");
     }},
    {"TwoColors",
     [](const Walk& w) {
       if (w.o.nColorMode != oemval::kColorModeTwoColor) return;
       // Colour 0 and any unlisted value give BlackRed.
       w.Pick(w.o.nSelectTwoColors, {{1, "BlackGreen"}, {2, "BlackBlue"}, {3, "BlackCyan"}, {4, "BlackMagenta"},
                                     {5, "BlackYellow"}, {6, "BlackCNRed"}}, "BlackRed");
     }},
    {"Resolution",
     [](const Walk& w) {
       if (const OptionRecord* row = FindOptionById(w.d.ResolutionList, w.o.byResolution)) w.T(row->keyword);
     }},
    {"ColorSeparation",
     [](const Walk& w) { w.OnOff(w.o.bColorSeparation, "ColorSeparationON", "ColorSeparationOFF"); }},
    {"TonerSave",
     [](const Walk& w) { w.T(w.o.bTonerSave ? "TonerSaveON" : w.o.bDraftPrint ? "DraftPrintON" : "TonerSaveOFF"); }},
    {"Point4Character", [](const Walk& w) { w.OnOff(w.o.bPoint4Char, "Point4CharacterON", "Point4CharacterOFF"); }},
    {"DiminBarcode", [](const Walk& w) { w.OnOff(w.o.bDiminBarcode, "DiminBarcodeON", "DiminBarcodeOFF"); }},
    // A colour match above 9 has no template of its own: nothing is written.
    {"ColorSetting",
     [](const Walk& w) {
       w.Pick(w.o.nColorMatch, {{0, "Color_Auto"}, {1, "Color_Doc"}, {2, "Color_Photo"}, {3, "Color_Presen"},
                                {4, "Color_DTP"}, {5, "Color_Web"}, {6, "Color_CAD"}, {7, "Color_ICM"},
                                {8, "Color_Custom"}, {9, "Color_Disable"}}, nullptr);
     }},
    {"ColorMatching", [](const Walk& w) { w.OnOff(w.o.nColorMatch != 9, "ColorMatchingYES", "ColorMatchingNO"); }},
    {"HPProfile",
     [](const Walk& w) {
       // The colour list is used only when the match is not custom; a custom match takes the
       // common RGB setting.
       if (CustomColor(w)) w.OnOff(w.o.nCommonRGBColor != 0, "HPProfile_sRGB", "HPProfile_None");
       else FromColorList(w);
     }},
    {"Graphics",
     [](const Walk& w) {
       if (CustomColor(w)) w.OnOff(w.o.nColorGraphics != 0, "Graph_MatchImage", "Graph_MatchText");
       else FromColorList(w);
     }},
    {"Img_RGBProf", Object<'I', kRGBProf>},
    {"Img_RGBColorMatch", Object<'I', kRGBColorMatch>},
    {"Img_RGBGray", Object<'I', kRGBGray>},
    {"Img_Halftone", Object<'I', kHalftone>},
    {"Text_RGBProf", Object<'T', kRGBProf>},
    {"Text_RGBColorMatch", Object<'T', kRGBColorMatch>},
    {"Text_RGBGray", Object<'T', kRGBGray>},
    {"Text_Halftone", Object<'T', kHalftone>},
    {"Graph_RGBProf", Object<'G', kRGBProf>},
    {"Graph_RGBColorMatch", Object<'G', kRGBColorMatch>},
    {"Graph_RGBGray", Object<'G', kRGBGray>},
    {"Graph_Halftone", Object<'G', kHalftone>},
    {"Img_Edge", [](const Walk& w) { EdgeGroup(w, "Img_", w.o.bImageEdgeEnhance, false); }},
    {"Text_Edge", [](const Walk& w) { EdgeGroup(w, "Text_", w.o.bCharEdgeEnhance, true); }},
    {"Graph_Edge", [](const Walk& w) { EdgeGroup(w, "Graph_", w.o.bGraphEdgeEnhance, true); }},
    {"EdgeType_op",
     [](const Walk& w) {
       if (!w.d.EdgeType_op) return;
       // The switch chooses EdgeA when off. When on, types 1 and 2 give EdgeC and EdgeD, and the
       // rest, 0 included, EdgeB.
       if (w.o.bEdgeType == 0) w.T("EdgeA");
       else w.Pick(w.o.nEdgeType, {{1, "EdgeC"}, {2, "EdgeD"}}, "EdgeB");
     }},
    {"LowDensity",
     [](const Walk& w) {
       // The level is the density plus 6: -5 gives level 1, 0 falls to the default level 6, and 1
       // gives level 7. Values outside that range also get level 6.
       w.Pick(w.o.nMonoDensity, {{-5, "LowDensityLevel1"}, {-4, "LowDensityLevel2"}, {-3, "LowDensityLevel3"},
                                 {-2, "LowDensityLevel4"}, {-1, "LowDensityLevel5"}, {1, "LowDensityLevel7"}},
              "LowDensityLevel6");
     }},
    {"Smoothing",
     [](const Walk& w) {
       if (!w.o.bSmoothing) return w.T("SmoothingOFF");
       // Smoothing that is on but has an unknown type is written as off.
       w.Pick(w.o.nSmoothing, {{1, "SmoothingType1"}, {2, "SmoothingType2"}, {3, "SmoothingType3"}}, "SmoothingOFF");
     }},
    {"GlossyMode",
     [](const Walk& w) {
       // A printer without the feature gets no template at all, not an OFF.
       if (w.d.GlossyMode) w.OnOff(w.o.bGlossyMode, "GlossyModeON", "GlossyModeOFF");
     }},
    {"RectOutMode", [](const Walk& w) { w.OnOff(w.o.bRectOutMode, "RectOutModeON", "RectOutModeOFF"); }},

    // ---- paper, trays and media ----
    {"Orientation", [](const Walk& w) { w.T(w.o.nOrientation == DMORIENT_LANDSCAPE ? "Landscape" : "Portrait"); }},
    {"OutPaperSize", OutPaperSize},
    {"PrintPositionSetting",
     [](const Walk& w) {
       // Both the printer and the output paper must allow a print position; otherwise the group
       // stays silent.
       if (!w.d.PrintPosition || !PrintPositionAllowed(w.job)) return;
       w.Pick(w.o.nPrintPosition, {{1, "PrnPos_Center"}, {2, "PrnPos_BackEdge"}}, "PrnPos_TopEdge");
     }},
    {"PaperOption1",
     [](const Walk& w) {
       if (w.d.PaperOption1) w.OnOff(w.o.bPaperOption1, "PaperOption1ON", "PaperOption1OFF");
     }},
    {"InTray", SameName},
    {"MediaType", SameName},
    {"MediaWeight", SameName},
    {"MediaColor", SameName},
    {"OutputTray", SameName},
    {"MediaType_cb", MediaTypeTemplate},
    {"MediaPrepunched",
     [](const Walk& w) {
       if (w.d.MediaTypeDetail) w.OnOff(TrayPrePunched(w.o), "Punch_ON", "Punch_OFF");
     }},
    {"TrayChain", [](const Walk& w) { w.OnOff(w.o.nDefaultSource == 7, "TrayChainYES", "TrayChainNO"); }},
    {"TrayMapping", [](const Walk& w) { w.T("TrayMappingOFF"); }},
    {"PaperArrangement",
     [](const Walk& w) {
       if (w.d.PaperArrangement) w.T("PaperArrangement");
     }},
    {"WithHeaderPage",
     [](const Walk& w) {
       // When the driver makes the separator page, the printer is told nothing about one. This
       // matches the case in which Collate writes nothing.
       if (w.d.SeparatePageByDriver) return;
       const auto& cover = w.o.CoverPrinter;
       w.OnOff(cover.bSeparator && cover.nSeparatorMode == 1, "WithHeaderPageON", "WithHeaderPageOFF");
     }},
    {"FrontCover",
     [](const Walk& w) {
       // A set FCoverPrint keeps this PJL cover off even when the user asked for a front cover.
       if (!w.o.bFrontCover || w.d.FCoverPrint) return w.T("FrontCoverOFF");
       // Modes 4 and 5 alone have a PJL template; other cover modes are written as off. The back
       // cover follows the same pattern.
       w.Pick(w.o.nFrontCoverMode, {{4, "Blank_Fcover_PJL"}, {5, "Print_Fcover_PJL"}}, "FrontCoverOFF");
     }},
    {"BackCover",
     [](const Walk& w) {
       if (!w.o.bBackCover || w.d.BCoverPrint) return w.T("BackCoverOFF");
       w.Pick(w.o.nBackCoverMode, {{4, "Blank_Bcover_PJL"}, {5, "Print_Bcover_PJL"}}, "BackCoverOFF");
     }},
    {"PIFrontCover", [](const Walk& w) { w.T("PIFrontCoverOFF"); }},
    {"PIBackCover", [](const Walk& w) { w.T("PIBackCoverOFF"); }},
    {"OHP_Interleave",
     [](const Walk& w) {
       // A set OHPPrint turns the interleave command off, just as the cover flags do for covers.
       if (!w.o.bOHP || w.d.OHPPrint) return w.T("OHP_InterleaveOFF");
       w.Pick(w.o.nOHPMode, {{1, "Blank_OHPInt"}, {2, "Duplicate_OHPInt"}}, "OHP_InterleaveOFF");
     }},

    // ---- layout and finishing ----
    {"Nup",
     [](const Walk& w) {
       const OEMDEV& o = w.o;
       // A booklet the driver makes places its own two pages a side and
       // leaves N-up aside, so the header does not announce it either.
       if (!o.bNup || oemval::IsPosterCode(o.nNup) || oemval::IsDriverBooklet(&w.d, o)) return;
       w.Pick(o.nNup, {{oemval::kNup2, "2up"}, {oemval::kNup4, "4up"}, {oemval::kNup6, "6up"}, {oemval::kNup9, "9up"},
                       {oemval::kNup16, "16up"}}, nullptr);
     }},
    {"Duplex",
     [](const Walk& w) {
       // One-sided wins over everything else. A booklet gets DuplexON only when the driver makes
       // it; when it does not, DuplexOFF goes out although the job is not one-sided.
       if (w.o.nDuplex == oemval::kDuplexOneSided) w.T("DuplexOFF");
       else if (oemval::IsBooklet(w.o)) w.OnOff(oemval::DriverMakesBooklets(&w.d), "DuplexON", "DuplexOFF");
       else w.T("DuplexON");
     }},
    {"BindingEdge", BindingEdge},
    {"Layout", Layout},
    {"Staple",
     [](const Walk& w) {
       // The template name comes from the printer's staple list, so a mode the list lacks falls
       // back to StapleOFF. "Finish" uses fixed names instead.
       const OptionRecord* row = w.o.bStaple ? FindOptionById(w.d.StapleList, w.o.nStapleMode) : nullptr;
       w.T(row ? row->keyword : "StapleOFF");
     }},
    {"Finish", Finish},
    {"HolePunch", HolePunch},
    {"Trim", [](const Walk& w) { w.OnOff(w.o.bTrim, "TrimON", "TrimOFF"); }},
    {"Folding", Folding},
    {"PileMode", [](const Walk& w) { w.OnOff(w.o.bPileMode, "PileModeON", "PileModeOFF"); }},
    {"JobOffset", [](const Walk& w) { w.OnOff(w.o.bJobOffset, "JobOffsetON", "JobOffsetOFF"); }},
    {"OutputOrder",
     [](const Walk& w) {
       // Any value without a row, such as 0, gives face down from first to last page.
       w.Pick(w.o.nOutputMode, {{1, "FaceDownNOne"}, {2, "FaceUpNOne"}, {3, "FaceUpOneN"}}, "FaceDownOneN");
     }},
    {"CenterErase", [](const Walk& w) { w.OnOff(w.o.bCenterErase == 1, "CenterEraseON", "CenterEraseOFF"); }},
    {"Tandem", [](const Walk& w) { w.OnOff(w.o.bTandem, "TandemON", "TandemOFF"); }},
    {"Chapter", Chapter},
    {"DivideFinish",
     [](const Walk& w) {
       if (w.o.bPageLoop) w.T("DivideFinish");
     }},
    {"PerfectBindMode",
     [](const Walk& w) {
       if (!w.o.bPerfectBinding) return w.T("PBMode_OFF");
       // Cover modes 3 and 4 switch perfect binding fully on; with other covers PBMode_ExceptNin1
       // is written.
       w.OnOff(w.o.nCoverMode == 3 || w.o.nCoverMode == 4, "PBMode_ON", "PBMode_ExceptNin1");
     }},
    {"TABImageShift", [](const Walk& w) { w.OnOff(w.o.bTABImageShift, "TABImageShift_ON", "TABImageShift_OFF"); }},

    // ---- stamps, page numbers, numbering, header and footer ----
    {"DateStamp",
     [](const Walk& w) {
       if (!StampOn(w)) return w.T("DateStampNone");
       // Page choice 2 limits the stamp to the front cover, the same value that the
       // "DPE_DateTimePagetoPrint" group reads as first page only.
       w.T(w.o.DateTimePageNo.nDT_PagetoPrint == 2 ? "DateStampFrntCvr" : "DateStampAllPages");
     }},
    {"DPE_DateTime", [](const Walk& w) { w.OnOff(DateTimeOn(w), "DPE_DateTimeON", "DPE_DateTimeOFF"); }},
    {"DPE_DateTimeDate",
     [](const Walk& w) {
       if (DateTimeOn(w)) SameName(w);
     }},
    {"DPE_DateTimeTime",
     [](const Walk& w) {
       if (DateTimeOn(w)) SameName(w);
     }},
    {"DPE_DateTimePagetoPrint",
     [](const Walk& w) {
       if (!DateTimeOn(w)) return;
       w.T(w.o.DateTimePageNo.nDT_PagetoPrint == 2 ? "DPE_DateTime1stPageOnly" : "DPE_DateTimeAllPages");
     }},
    {"DPE_DateTimePosition",
     [](const Walk& w) {
       if (DateTimeOn(w)) Positions(w, w.o.DateTimePageNo.nDT_Position, "DPE_DateTime");
     }},
    {"DPE_DateTimeColor",
     [](const Walk& w) {
       if (DateTimeOn(w)) Colors(w, w.o.DateTimePageNo.nDT_Color, "DPE_DateTime");
     }},
    {"PageStamp",
     [](const Walk& w) {
       // Needs header and footer to be on as well as the page stamp itself.
       if (!w.o.bHeadFooter || !w.o.bPageStamp) return;
       w.Pick(w.o.nPageStampMode, {{1, "PageStampNoFrntCvr"}, {2, "PageStampNoCvr"}}, "PageStampAllPages");
     }},
    {"DPE_PageNumSkipPages",
     [](const Walk& w) {
       if (w.d.DateTimePage_DlgType != 2 || !PageNumberOn(w)) return;
       // Reads the same setting as PageNumber but gives it another meaning: here 2 skips the first
       // and last page, there it prints the number on the back cover.
       w.Pick(w.o.DateTimePageNo.nPN_PrintCover, {{1, "DPE_PageNumSkip1st"}, {2, "DPE_PageNumSkip1stLast"}},
              "DPE_PageNumSkipNoPages");
     }},
    {"DPE_PageNumber", PageNumber},
    {"DPE_PageNumPosition",
     [](const Walk& w) {
       if (PageNumberOn(w)) Positions(w, w.o.DateTimePageNo.nPN_PrintNumPos, "DPE_PageNum");
     }},
    {"DPE_PageNumColor",
     [](const Walk& w) {
       if (PageNumberOn(w)) Colors(w, w.o.DateTimePageNo.nPN_PrintNumColor, "DPE_PageNum");
     }},
    {"DPE_PN_PageNumFormat",
     [](const Walk& w) {
       if (w.d.PageNumberType != 2 || !PageNumberOn(w)) return;
       // Despite the prefix of a switch, this field holds a code: 1 to 4 choose a format and other
       // values give Pn.
       w.Pick(w.o.DateTimePageNo.bPN_PageNumFormat, {{1, "DPE_PN_PageNum_n_n"}, {2, "DPE_PN_PageNum_n"},
                                                     {3, "DPE_PN_PageNum_-n-"}, {4, "DPE_PN_PageNum_n-n"}},
              "DPE_PN_PageNum_Pn");
     }},
    {"DPE_PN_ChapterNum",
     [](const Walk& w) {
       if (w.d.PageNumberType == 2 && PageNumberOn(w)) w.T("DPE_PN_ChapterNum");
     }},
    {"DPE_Numbering",
     [](const Walk& w) {
       if (w.d.DateTimePage_DlgType == 4)
         w.OnOff(w.o.DateTimePageNo.bNumberingPRN, "DPE_NumberingON", "DPE_NumberingOFF");
     }},
    {"DPE_NumberingTextSize",
     [](const Walk& w) {
       // The text size is sent only where numbering itself is on, so a size never follows
       // DPE_NumberingOFF.
       if (w.d.DateTimePage_DlgType != 4 || !w.o.DateTimePageNo.bNumberingPRN) return;
       w.Pick(w.o.DateTimePageNo.nNM_TextSizePRN, {{1, "DPE_NumberingTextSizeN"}, {2, "DPE_NumberingTextSizeS"}},
              "DPE_NumberingTextSizeL");
     }},
    {"Numbering", Numbering},
    {"HeaderFooter", [](const Walk& w) { w.OnOff(w.o.bHeadFooter, "HeaderFooterON", "HeaderFooterOFF"); }},
    {"HFE_HeadDistNum", DistributionNumber},
    {"HFE_FootDistNum", DistributionNumber},
    {"HFE_HeadStartNum",
     [](const Walk& w) {
       if (w.o.bHeadFooter && w.o.bHFE_PrintHeader) SameName(w);
     }},
    {"HFE_FootStartNum",
     [](const Walk& w) {
       if (w.o.bHeadFooter && w.o.bHFE_PrintFooter) SameName(w);
     }},
    {"HFE_PagetoPrint",
     [](const Walk& w) {
       if (w.o.bHeadFooter) w.T(w.o.nHFE_PagetoPrint == 1 ? "HFE_PagetoPrintFirstPage" : "HFE_PagetoPrintAllPages");
     }},
    {"HFE_TextColor",
     [](const Walk& w) {
       if (w.o.bHeadFooter) Colors(w, w.o.nHFE_TextColor, "HFE_TextColor");
     }},
    {"HFE_HeaderPosition",
     [](const Walk& w) {
       // Positions 2 and 3 are centre and right; the rest mean left. The footer uses the same
       // codes.
       if (w.o.bHeadFooter)
         w.Pick(w.o.nHFE_HeaderPos, {{2, "HFE_HeaderCenter"}, {3, "HFE_HeaderRight"}}, "HFE_HeaderLeft");
     }},
    {"HFE_FooterPosition",
     [](const Walk& w) {
       if (w.o.bHeadFooter)
         w.Pick(w.o.nHFE_FooterPos, {{2, "HFE_FooterCenter"}, {3, "HFE_FooterRight"}}, "HFE_FooterLeft");
     }},

    // ---- copy protect ----
    {"CopyProtect", [](const Walk& w) { w.OnOff(CopyProtectActive(w.o), "CopyProtectON", "CopyProtectOFF"); }},
    {"CP_Pattern", [](const Walk& w) { w.T("CP_PatternON"); }},
    {"CP_PatternIndex", SameName},
    {"CP_DateTime",
     [](const Walk& w) { w.OnOff(w.o.bCopyProtect && w.o.bTimeDate, "CP_DateTimeON", "CP_DateTimeOFF"); }},
    {"CP_StampText", [](const Walk& w) { w.OnOff(CopyProtectActive(w.o), "CP_StampTextON", "CP_StampTextOFF"); }},
    {"CopyProtect_op",
     [](const Walk& w) {
       if (!CopyProtectActive(w.o)) return;
       // Writes nothing unless protection is active, and then CP_CopyGuard for each operation
       // without a row.
       w.Pick(w.o.nCSE_CopyProtectOp, {{2, "CP_PasswordCopy"}, {3, "CP_CopyProtect"}, {4, "CP_RepeatableStamp"}},
              "CP_CopyGuard");
     }},
    {"CSE_Password",
     [](const Walk& w) {
       // The password goes out only for the password-copy operation; the other protection types do
       // not send it.
       if (CopyProtectActive(w.o) && w.o.nCSE_CopyProtectOp == oemval::kCopyProtectOpPasswordCopy) w.T("CSE_Password");
     }},
};

// An exact, case-sensitive match on the group name. Null means a group this driver has no writer
// for, and the caller skips it.
const GroupRow* FindGroup(const char* name) {
  for (const GroupRow& row : kGroups)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

}  // namespace
}  // namespace pjl

using namespace pjl;

void PJL_WriteJobHeader(PjlJob* job) {
  if (!job) return;
  // Cleared ahead of the checks, so that a job without templates does not keep a count from an
  // earlier header.
  job->collatedCopies = 0;
  // The writers use the settings and the printer description without further checks, so a header
  // is written only when both are present.
  if (!job->templates || !job->templates->startCommand || !job->oemdev || !job->desc) return;
  int position = 0;
  // The list ends at the group with an empty name. File order is output order, so the template
  // file, not the table, decides the sequence of commands.
  for (const PjlCommandGroup* group = job->templates->startCommand; group->name[0]; ++group, ++position) {
    // The built-in hooks "Embeded_1" to "Embeded_10" write nothing.
    if (std::strncmp(group->name, "Embeded", 7) == 0) continue;
    if (const GroupRow* row = FindGroup(group->name)) row->write(Walk{job, group, *job->oemdev, *job->desc});
  }
}

// Needs only the templates, not the settings or the printer description, because the choice of
// "EndJob" depends on neither.
void PJL_WriteJobTrailer(PjlJob* job) {
  if (!job || !job->templates || !job->templates->endCommand) return;
  for (const PjlCommandGroup* group = job->templates->endCommand; group->name[0]; ++group)
    if (std::strcmp(group->name, "Trailer") == 0) PJL_WriteTemplate(job, group, "EndJob");
}
