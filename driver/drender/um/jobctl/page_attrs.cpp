// The attributes of BeginPage and EndPage: paper source, orientation, paper
// size, media type and duplex mode of each printed side, and its copy count.
// Model-specific values come from the "BeginPage" section of the model's PJL
// template file: entries "BP_InTray", "BP_OutPaperSize", "BP_MediaType" and
// "BP_DoubleSides", each a list of {keyword, text} records.
#include <cstring>

#include "jobctl/jobctl_internal.h"
#include "layout/layout.h"
#include "pjl/pjl.h"
#include "records/oemdev_values.h"

namespace {

struct XLName {
  char name[32];
  BYTE value;
};

const XLName kMediaSizeNames[] = {
    {"eLetterPaper", 0},       {"eLegalPaper", 1},        {"eA4Paper", 2},           {"eExecPaper", 3},
    {"eLedgerPaper", 4},       {"eA3Paper", 5},           {"eCOM10Envelope", 6},     {"eMonarchEnvelope", 7},
    {"eC5Envelope", 8},        {"eDLEnvelope", 9},        {"eJB4Paper", 10},         {"eJB5Paper", 11},
    {"eB5Envelope", 12},       {"eJPostcard", 14},        {"eJDoublePostcard", 15},  {"eA5Paper", 16},
    {"eA6Paper", 17},          {"eJB6Paper", 18},         {"JIS16K", 20},            {"JISExec", 21},
    {"e4x6inchPaper", 42},     {"e11x14inchPaper", 70},   {"eDK8Paper", 140},        {"eYoukei4Paper", 151},
    {"eA3WidePaper", 185},     {"eSPFolio", 195},         {"eEnvelopeChou3", 196},   {"eEnvelopeChou4", 197},
    {"eKAI_32", 198},          {"eKAI_16", 199},          {"eKAI_8", 200},           {"eC6Envelope", 202},
    {"eISOB5Paper", 226},      {"eStatementPaper", 232},  {"eFolioPaper", 233},      {"eFoolscapPaper", 234},
    {"eQuartoPaper", 235},     {"eUSGovtLetterPaper", 239}, {"e12x18inchPaper", 246}, {"", 255},
};

const XLName kMediaSourceNames[] = {
    {"eAutoSelect", 1},    {"eManualFeed", 2},     {"eMultiPurposeTray", 3}, {"eUpperCassette", 4},
    {"eLowerCassette", 5}, {"eEnvelopeTray", 6},   {"eThirdCassette", 7},    {"eTray5", 255},
    {"", 255},
};

// The value of a name in a table, or `missing`.
BOOL LookupName(const XLName* table, const char* text, BYTE* value) {
  for (; table->name[0]; ++table) {
    if (std::strcmp(table->name, text) == 0) {
      *value = table->value;
      return TRUE;
    }
  }
  return FALSE;
}

// Template texts are bounded by their record; never read past it.
const char* RecordText(const PjlCommandTemplate& record, char (&buffer)[PJL_PAGE_TEXT_SIZE]) {
  const size_t n = record.text ? strnlen(record.text, PJL_PAGE_TEXT_SIZE - 1) : 0;
  if (n) std::memcpy(buffer, record.text, n);
  buffer[n] = 0;
  return buffer;
}

BOOL AllDigits(const char* text) { return text[0] != 0 && !XL_HasNonDigit(text); }

// A decimal text above 255 is taken modulo 256: the attribute is a ubyte.
BYTE DecimalByte(const char* text) { return static_cast<BYTE>(XL_ParseDecimal(text) & 0xFF); }

// The text of the record for `keyword` in the entry `entry`, or none.
const char* FindRecordText(const PjlCommandTemplate* entry, const char* keyword, char (&buffer)[PJL_PAGE_TEXT_SIZE]) {
  if (!entry || !keyword) return nullptr;
  int index = Page_FindTemplateRecord(entry, keyword);
  return index < 0 ? nullptr : RecordText(entry[index], buffer);
}

XLWriter* W(CorePDEV* pdev) { return &pdev->native.job->xl; }

BOOL WriteAttrUByte(CorePDEV* pdev, BYTE value, BYTE attribute) {
  XL_WriteUByte(W(pdev), value);
  return XL_WriteAttributeId(W(pdev), attribute);
}

BOOL WriteCustomSize(CorePDEV* pdev, SHORT width, SHORT length) {
  WriteAttrUByte(pdev, XL_MEASURE_TENTH_MM, XLA_CustomMediaSizeUnits);
  XL_WriteUInt16XY(W(pdev), static_cast<WORD>(width), static_cast<WORD>(length));
  return XL_WriteAttributeId(W(pdev), XLA_CustomMediaSize);
}

// Whether the page's binding lies on the long edge of the printed sheet:
// automatic binding first stands for the edge the paper's short-edge flag and
// the sheet's orientation give, as for the job's settings; under driver
// booklet never.
BOOL BindsLongEdge(const CorePDEV* pdev, const PageSettings& ps, LONG paperId, int sheetOrientation) {
  if (Job_IsBooklet(pdev)) return FALSE;
  int binding = ps.nBinding;
  if (binding == oemval::kBindAuto)
    binding = layout::AutoBindingEdge(pdev->native.desc, paperId, sheetOrientation, pdev->job.oemdev);
  return layout::BindsLongEdge(binding, sheetOrientation);
}

}  // namespace

const PjlCommandTemplate* Page_FindTemplateEntry(const char* name, const CorePDEV* pdev) {
  const PjlTemplateSet* set = pdev->native.pjlTemplates;
  if (!set || !set->beginPage) return nullptr;
  for (const PjlCommandGroup* g = set->beginPage; g->name[0]; ++g) {
    if (std::strncmp(g->name, name, PJL_NAME_SIZE) == 0) return g->templates;
  }
  return nullptr;
}

int Page_FindTemplateRecord(const PjlCommandTemplate* list, const char* keyword) {
  if (!list || !keyword) return -1;
  for (int i = 0; list[i].name[0]; ++i) {
    if (std::strncmp(list[i].name, keyword, PJL_NAME_SIZE) == 0) return i;
  }
  return -1;
}

BYTE Page_GetOrientationCode(CorePDEV* pdev, const PageSettings& ps) {
  BYTE orientation = ps.nOrientation;
  if (Job_IsNupOrBooklet(pdev)) {
    if (!pdev->sheetOrientationSet) {
      pdev->sheetOrientation = ps.nOrientation;
      pdev->sheetOrientationSet = 1;
    }
    orientation = pdev->sheetOrientation;
  } else {
    pdev->sheetOrientation = ps.nOrientation;
    pdev->sheetOrientationSet = 1;
  }
  BYTE code = orientation == 2 ? 1 : 0;  // eLandscapeOrientation : ePortraitOrientation
  return ps.bRotate180 ? static_cast<BYTE>(code + 2) : code;
}

BOOL Page_WriteBeginPage(CorePDEV* pdev, const PageSettings& ps) {
  JobControl* job = pdev->native.job;
  XLWriter* w = &job->xl;
  char buffer[PJL_PAGE_TEXT_SIZE];
  const PjlCommandTemplate* mediaTypes = Page_FindTemplateEntry("BP_MediaType", pdev);
  const PjlCommandTemplate* doubleSides = Page_FindTemplateEntry("BP_DoubleSides", pdev);

  PagePaper paper;
  Model_GetOutputPaperForPage(pdev, ps, &paper);

  // The media type of the automatic tray or of a tray that keeps its own type.
  SHORT media = ps.nMediaType;
  const OEMDEV& oem = CoreOemDev(pdev);
  if (pdev->native.desc && pdev->native.desc->MediaTypeDetail) {
    if (ps.nDefaultSource == kAutoTray) {
      media = oem.PTInfoAuto.nPaperType2;
    } else if (ps.nDefaultSource >= 257 && ps.nDefaultSource <= 266) {
      for (const PTInfo& row : oem.PTInfoEach)
        if (row.nValue == ps.nDefaultSource) media = row.nPaperType2;
    }
  }

  // Paper source.
  BYTE source = 1;
  BOOL sourceByVendorCommand = FALSE;
  const char* text = FindRecordText(Page_FindTemplateEntry("BP_InTray", pdev),
                                    Model_TrayKeyword(pdev, ps.nDefaultSource), buffer);
  if (text) {
    if (AllDigits(text)) {
      source = DecimalByte(text);
    } else if (XL_IsVendorUnique(text)) {
      XL_WriteVendorUnique(w, text);
      sourceByVendorCommand = TRUE;
    } else if (!LookupName(kMediaSourceNames, text, &source)) {
      source = 1;
    }
  }
  if (ps.nDefaultSource != job->lastTray) {
    job->lastTray = ps.nDefaultSource;
    if (!sourceByVendorCommand) WriteAttrUByte(pdev, source, XLA_MediaSource);
  }

  WriteAttrUByte(pdev, Page_GetOrientationCode(pdev, ps), XLA_Orientation);

  // Paper size.
  text = FindRecordText(Page_FindTemplateEntry("BP_OutPaperSize", pdev), paper.keyword, buffer);
  BYTE size = 0;
  if (text && XL_IsVendorUnique(text)) {
    XL_WriteVendorUnique(w, text);
  } else if (text && paper.id != 256 && AllDigits(text)) {
    WriteAttrUByte(pdev, DecimalByte(text), XLA_MediaSize);
  } else if (text && paper.id != 256 && LookupName(kMediaSizeNames, text, &size)) {
    WriteAttrUByte(pdev, size, XLA_MediaSize);
  } else {
    WriteCustomSize(pdev, paper.width, paper.length);
  }

  // Media type: named by free text only, and only when it changes.
  if (media != job->lastMedia) {
    job->lastMedia = media;
    text = FindRecordText(mediaTypes, Model_MediaKeyword(pdev, media), buffer);
    if (text && XL_IsVendorUnique(text)) {
      XL_WriteVendorUnique(w, text);
    } else if (text && text[0] && !AllDigits(text)) {
      XL_WriteUByteArray(w, reinterpret_cast<const BYTE*>(text), static_cast<WORD>(std::strlen(text)));
      XL_WriteAttributeId(w, XLA_MediaType);
    }
  }

  // Duplex.
  BOOL canDuplex = Job_CanPrintDuplex(pdev, ps);
  BYTE state = canDuplex ? ps.nDuplex : kDuplexSimplex;
  if (doubleSides) {
    if (canDuplex) {
      job->duplexState = state;
      if (state != job->lastDuplex) {
        job->lastDuplex = state;
        if (state == kDuplexSimplex) {
          WriteAttrUByte(pdev, XL_SIMPLEX_FRONT, XLA_SimplexPageMode);
        } else {
          BOOL portrait = pdev->sheetOrientation != 2;
          BOOL longEdge = BindsLongEdge(pdev, ps, paper.id, portrait ? 1 : 2);
          BYTE binding = (portrait != 0) == (longEdge != 0) ? XL_DUPLEX_VERTICAL : XL_DUPLEX_HORIZONTAL;
          WriteAttrUByte(pdev, binding, XLA_DuplexPageMode);
        }
      }
    } else {
      job->duplexState = job->lastDuplex = kDuplexSimplex;
      WriteAttrUByte(pdev, XL_SIMPLEX_FRONT, XLA_SimplexPageMode);
    }
  } else {
    job->duplexState = state;
  }

  if (!XL_WriteOperator(w, XLOP_BeginPage)) return FALSE;
  pdev->native.job->calls->tileCopyProtect(pdev, kCopyProtectAtPageBegin);
  return TRUE;
}

// Sides a closed page consumes: a simplex page takes a whole sheet (and
// completes a pending front side first); a duplex page one side, or a new
// sheet after a settings change.
void Job_CountSides(CorePDEV* pdev, const PageSettings& ps, WORD copies) {
  JobControl* job = pdev->native.job;
  BOOL odd = (job->sideCounter & 1) != 0;
  DWORD sides;
  if (job->duplexState == kDuplexSimplex || !Job_CanPrintDuplex(pdev, ps)) {
    sides = odd ? 3 : 2;
  } else if (job->settingsChanged) {
    sides = odd ? 1 : 2;
  } else {
    sides = 1;
  }
  job->sideCounter += sides;
  job->lastCopies = copies ? copies : 1;
  job->weightedSides += sides * job->lastCopies;
  pdev->sheetSideCounter = job->sideCounter;
}

DWORD Job_GetSheetCount(const CorePDEV* pdev) {
  const JobControl* job = pdev->native.job;
  if (!job) return 0;
  // A pending front side is a sheet of its own for each of its copies.
  DWORD weighted = job->weightedSides + ((job->sideCounter & 1) ? job->lastCopies : 0);
  return (weighted + 1) / 2;
}

BOOL Page_WriteEndPage(CorePDEV* pdev, WORD copies) {
  JobControl* job = pdev->native.job;
  job->calls->tileCopyProtect(pdev, kCopyProtectAtPageEnd);
  Job_CountSides(pdev, pdev->pageSettings, copies);
  WORD pageCopies = job->pageCopiesOverride ? job->pageCopiesOverride : copies;
  XL_WriteUInt16(&job->xl, pageCopies);
  XL_WriteAttributeId(&job->xl, XLA_PageCopies);
  return XL_WriteOperator(&job->xl, XLOP_EndPage);
}

BOOL Page_BeginCurrent(CorePDEV* pdev) {
  Page_CaptureSettings(pdev);
  return Page_WriteBeginPage(pdev, pdev->pageSettings);
}

BOOL Page_EndCurrent(CorePDEV* pdev) {
  const OEMDEV& oem = CoreOemDev(pdev);
  return Page_WriteEndPage(pdev, oem.bCollate ? 1 : oem.nCopies);
}
