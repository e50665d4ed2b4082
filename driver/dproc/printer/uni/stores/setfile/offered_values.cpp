#include "stores/setfile/offered_values.h"

#include <vlmplat/text.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "model/device_description.h"
#include "model/option_lists.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "state/state.h"
#include "stores/localize/tables.h"
#include "stores/papers/papers.h"
#include "stores/settings/doc_defaults.h"

namespace {

using Desc = DeviceDescription;
using ModelList = OptionRecord* Desc::*;
using ModelSwitch = LONG Desc::*;

enum class Offer : BYTE {
  List,     // a row of the model's list
  Tables,   // a row of one of the library's option tables
  Flag,     // a check box: 0 or 1
  Range,    // a number within the model's range
  Paper,    // a paper of the printer (judged only with its papers)
  OutPaper, // the output paper: a row of the model's list or a paper
  Binding,  // the binding edge of the model's kind of binding
  Reso,     // follows byResolution: its row's value
};

struct OfferRow {
  const char* key;
  const char* label;  // the settings summary's label
  Offer offer;
  ModelList list = nullptr;
  const char* tables[2] = {nullptr, nullptr};
  // The model's switch of the feature: off, the field keeps its default.
  ModelSwitch feature = nullptr;
  LONG (*minimum)(const Desc&) = nullptr;
  LONG (*maximum)(const Desc&) = nullptr;
  SHORT ResolutionRow::*reso = nullptr;
  bool typed = false;  // a number the user types into an edit field
};

OfferRow List(const char* key, const char* label, ModelList list, ModelSwitch feature = nullptr) {
  OfferRow r{key, label, Offer::List};
  r.list = list;
  r.feature = feature;
  return r;
}
OfferRow Tables(const char* key, const char* label, const char* a, const char* b = nullptr) {
  OfferRow r{key, label, Offer::Tables};
  r.tables[0] = a;
  r.tables[1] = b;
  return r;
}
OfferRow Flag(const char* key, const char* label, ModelSwitch feature = nullptr) {
  OfferRow r{key, label, Offer::Flag};
  r.feature = feature;
  return r;
}
OfferRow Range(const char* key, const char* label, LONG (*lo)(const Desc&), LONG (*hi)(const Desc&)) {
  OfferRow r{key, label, Offer::Range};
  r.minimum = lo;
  r.maximum = hi;
  return r;
}
OfferRow Typed(OfferRow r) {
  r.typed = true;
  return r;
}
OfferRow Reso(const char* key, SHORT ResolutionRow::*field) {
  OfferRow r{key, "ES_Resolution", Offer::Reso};
  r.reso = field;
  return r;
}

#define TRAY_MEDIA(i)                                                                                        \
  List("PTInfoEach[" #i "].nPaperType2", "ES_MediaType", &Desc::MediaTypeList),                              \
      List("PTInfoEach[" #i "].nPaperWeight", "ES_MediaWeight", &Desc::MediaWeightList, &Desc::MediaWeight),   \
      List("PTInfoEach[" #i "].nPaperColor", "ES_MediaColor", &Desc::MediaColorList, &Desc::MediaColor),       \
      List("PTInfoEach[" #i "].nPaperPrePunched", "ES_MediaPrePunched", &Desc::MediaPrePunchedList,           \
           &Desc::MediaPrePunched)

// Page by page, as the sheet shows them; a field that follows another
// stands after it.
const OfferRow kRows[] = {
    // Basics
    Range("nOrientation", "ES_Orientation", [](const Desc&) -> LONG { return DMORIENT_PORTRAIT; },
          [](const Desc&) -> LONG { return DMORIENT_LANDSCAPE; }),
    OfferRow{"nPaperSize", "ES_PaperSize", Offer::Paper},
    OfferRow{"nOutPaperSize", "ES_OutPaperSize", Offer::OutPaper},
    Flag("bScaleAuto", "ES_Zoom"),
    Typed(Range("nScale", "ES_Zoom", [](const Desc& d) { return d.ZoomMin; }, [](const Desc& d) { return d.ZoomMax; })),
    List("nDefaultSource", "ES_InTray", &Desc::InTrayList),
    List("nMediaType", "ES_MediaType", &Desc::MediaTypeList),
    // The paper of the automatic tray and of each tray, as Paper Setting
    // shows them.
    List("PTInfoAuto.nPaperType2", "ES_MediaType", &Desc::MediaTypeList),
    List("PTInfoAuto.nPaperWeight", "ES_MediaWeight", &Desc::MediaWeightList, &Desc::MediaWeight),
    List("PTInfoAuto.nPaperColor", "ES_MediaColor", &Desc::MediaColorList, &Desc::MediaColor),
    List("PTInfoAuto.nPaperPrePunched", "ES_MediaPrePunched", &Desc::MediaPrePunchedList, &Desc::MediaPrePunched),
    TRAY_MEDIA(0), TRAY_MEDIA(1), TRAY_MEDIA(2), TRAY_MEDIA(3), TRAY_MEDIA(4),
    TRAY_MEDIA(5), TRAY_MEDIA(6), TRAY_MEDIA(7), TRAY_MEDIA(8), TRAY_MEDIA(9),
    Typed(Range("nCopies", "ES_Copies", [](const Desc& d) { return LONG(d.CopiesMin); },
                [](const Desc& d) { return LONG(d.CopiesMax); })),
    Flag("bCollate", "ES_Collate", &Desc::Collate),
    Flag("bJobOffset", "ES_JobOffset", &Desc::JobOffset),
    Flag("bPaperOption1", "ES_PaperOption1", &Desc::PaperOption1),
    Flag("bPaperOption2", "ES_PaperOption2", &Desc::PaperOption2),
    // Layout
    Flag("bNup", "ES_Nup"),
    Tables("nNup", "ES_Nup", "Nup"),
    Tables("nPageLayout", "ES_NupStyle", "NupStyle"),
    Flag("bNupBorder_ui", "ES_BorderLine"),
    Tables("bPageBorder", "ES_BorderLine", "BorderLine"),
    Flag("nPosterMarginLine", "ES_PosterMarginLine"),
    Flag("bLayout", "ES_Combination", &Desc::Engine2in1),
    Flag("bRotate180", "ES_Rotate180"),
    Flag("bStopBlankPaper", "ES_SaveBlankPaper", &Desc::SaveBlankPaper),
    Flag("bChapterMode", "ES_Chapter", &Desc::Chapter),
    List("nDuplex", "ES_DoubleSides", &Desc::DoubleSidesList),
    Flag("bMusenToji", "ES_AdhesiveBind", &Desc::AdhesiveBind),
    Tables("nBookletOrder", "ES_BookletBinding", "BookletBinding_Port", "BookletBinding_Land"),
    Flag("bBookletBorder", "ES_BookletBorder"),
    OfferRow{"nBinding", "ES_BindingEdge", Offer::Binding},
    Flag("bBinding", "ES_BindingShift", &Desc::BindingShift),
    Flag("byBindingUnit", "ES_BindShift_Unit"),
    Flag("bBindingSame", "ES_BindShift_Same"),
    Flag("bImgShift", "ES_ImageShift", &Desc::ImageShift),
    Flag("byImageShiftUnit", "ES_ImgShiftPrn_Unit"),
    Flag("bTABImageShift", "ES_TABImageShift", &Desc::TABImageShift),
    Range("nPrintPosition", "ES_PrintPositionSetting", [](const Desc&) -> LONG { return 0; },
          [](const Desc&) -> LONG { return 2; }),
    // Finishing
    Flag("bStaple", "ES_Staple", &Desc::Staple),
    List("nStapleMode", "ES_Staple", &Desc::StapleList),
    Flag("bPunch", "ES_HolePunch", &Desc::HolePunch),
    List("nPunchNum", "ES_HolePunch", &Desc::HolePunchList),
    Flag("bFolding", "ES_Folding", &Desc::Folding),
    List("nFoldingMode", "ES_Folding", &Desc::FoldingList),
    Flag("bCenterStapleFold", "ES_CenterStaple", &Desc::CenterStaple),
    Flag("bCenterErase", "ES_CenterErase", &Desc::CenterErase),
    Flag("bTrim", "ES_Trim", &Desc::Trim),
    Flag("bPageLoop", "ES_DivideOutput", &Desc::DivideOutput),
    List("nOutBin", "ES_OutputTray", &Desc::OutputTrayList, &Desc::OutputTray),
    List("nOutputMode", "ES_OutputOrder", &Desc::OutputOrderList, &Desc::OutputOrder),
    List("bPaperArrangement", "ES_PaperArrangement", &Desc::PaperArrangementList, &Desc::PaperArrangement),
    Flag("bPileMode", "ES_PileMode", &Desc::PileMode),
    Flag("bTandem", "ES_Tandem", &Desc::Tandem),
    Flag("bPerfectBinding", "ES_PerfectBinding", &Desc::PerfectBinding),
    // Cover Page
    Flag("bFrontCover", "ES_FrontCover"),
    Tables("nFrontCoverMode", "ES_FrontCover", "FrontCover_op"),
    List("nFrontCoverTray", "ES_FCoverTray", &Desc::FCoverTrayList),
    Flag("bBackCover", "ES_BackCover"),
    Tables("nBackCoverMode", "ES_BackCover", "BackCover_op"),
    List("nBackCoverTray", "ES_BCoverTray", &Desc::BCoverTrayList),
    Flag("CoverPrinter.bSeparator", "ES_SeparatePage"),
    Tables("CoverPrinter.nSeparatorMode", "ES_SeparatePage", "SeparatePage"),
    List("CoverPrinter.nSeparatorTray", "ES_SeparatePageTray", &Desc::SeparatePageTrayList),
    Flag("bOHP", "ES_OHP_Interleave", &Desc::OHP_Interleave),
    List("nOHPMode", "ES_OHP_Interleave", &Desc::OHPInterleaveList),
    List("nOHPTray", "ES_OHPIntTray", &Desc::OHPIntTrayList),
    // Quality
    List("byResolution", "ES_Resolution", &Desc::ResolutionList),
    Reso("nResoH", &ResolutionRow::resolutionH),
    Reso("nResoV", &ResolutionRow::resolutionV),
    Tables("nColorPattern", "ES_Pattern", "Pattern"),
    Tables("nCompressMode", "ES_ImageCompression", "ImageCompression"),
    Flag("bTonerSave", "ES_Dnst_TonerSave", &Desc::Dnst_TonerSave),
    Flag("bGlossyMode", "ES_GlossyMode", &Desc::GlossyMode),
    Flag("bColorSeparation", "ES_ColorSeparation", &Desc::ColorSeparation),
    Flag("bEdgeType", "ES_EdgeType", &Desc::EdgeType),
    Flag("bPrintBlack", "ES_PrintWithBlack", &Desc::PrintWithBlack),
};

constexpr size_t kRowCount = std::size(kRows);

// The keys of the rows, in their order.
struct KeyList {
  const char* keys[kRowCount];
  KeyList() {
    for (size_t i = 0; i < kRowCount; ++i) keys[i] = kRows[i].key;
  }
};

const OfferRow* FindRow(const char* key) {
  if (!key) return nullptr;
  for (const OfferRow& r : kRows)
    if (std::strcmp(r.key, key) == 0) return &r;
  return nullptr;
}

bool FieldOf(const char* key, OemDevField* field) { return OemDevFindField(key, field); }

// The model's default of the field: the template's, 0 without one.
LONG DefaultOf(const OfferedModel& m, const OemDevField& field) {
  return m.defaults ? OemDevReadInt(*m.defaults, field) : 0;
}

bool FeatureOff(const OfferedModel& m, const OfferRow& r) { return r.feature && m.desc && !(m.desc->*r.feature); }

// The option rows the field's values come from (none: any value).
struct Rows {
  const OptionRecord* lists[2] = {nullptr, nullptr};
};

const OptionRecord* NonEmpty(const OptionRecord* list) { return list && list->keyword[0] ? list : nullptr; }

Rows RowsOf(const OfferedModel& m, const OfferRow& r) {
  Rows rows;
  if (!m.desc) return rows;
  switch (r.offer) {
    case Offer::List: rows.lists[0] = NonEmpty(m.desc->*r.list); break;
    case Offer::Tables:
      for (int i = 0; i < 2; ++i)
        if (r.tables[i]) rows.lists[i] = NonEmpty(FindOptionRows(r.tables[i]));
      break;
    case Offer::Binding:
      if (!m.desc->BindingEdge) rows.lists[0] = NonEmpty(m.desc->BindingEdgeMFPList);
      break;
    case Offer::OutPaper: rows.lists[0] = NonEmpty(m.desc->OutPaperSizeList); break;
    default: break;
  }
  return rows;
}

// A poster is offered only by a model that prints posters.
bool RowAllowed(const OfferedModel& m, const OfferRow& r, LONG id) {
  if (std::strcmp(r.key, "nNup") == 0 && oemval::IsPosterCode(id)) return m.desc && m.desc->Poster;
  return true;
}

bool InRows(const OfferedModel& m, const OfferRow& r, const Rows& rows, LONG value) {
  for (const OptionRecord* list : rows.lists) {
    const OptionRecord* row = list ? FindOptionById(list, value) : nullptr;
    if (row && RowAllowed(m, r, row->id)) return true;
  }
  // The booklet without reduction is the driver's own kind of the booklet
  // its Booklet Setting dialog chooses, wherever the list offers a booklet.
  if (std::strcmp(r.key, "nDuplex") == 0 && value == oemval::kDuplexBookletNoReduction)
    return InRows(m, r, rows, oemval::kDuplexBooklet);
  return false;
}

const ResolutionRow* ChosenResolution(const Desc* desc, LONG id) {
  const OptionRecord* row = desc ? FindOptionById(desc->ResolutionList, id) : nullptr;
  return row && row->rowSize == sizeof(ResolutionRow) ? reinterpret_cast<const ResolutionRow*>(row) : nullptr;
}

enum class Verdict { Offered, Refused, Unjudged };

Verdict Judge(const OfferedModel& m, const OEMDEV* block, const OfferRow& r, LONG value) {
  OemDevField field;
  if (!m.desc || !FieldOf(r.key, &field)) return Verdict::Unjudged;
  // The default is the model's own choice, except for a field that follows
  // another: the default resolution is no answer to another choice.
  if (r.offer != Offer::Reso && value == DefaultOf(m, field)) return Verdict::Offered;
  if (FeatureOff(m, r)) return Verdict::Refused;
  switch (r.offer) {
    case Offer::Flag: return value == 0 || value == 1 ? Verdict::Offered : Verdict::Refused;
    case Offer::Range: {
      const LONG lo = r.minimum(*m.desc), hi = r.maximum(*m.desc);
      if (lo == 0 && hi == 0) return Verdict::Unjudged;
      return value >= lo && value <= hi ? Verdict::Offered : Verdict::Refused;
    }
    case Offer::Paper:
      if (!m.judgePapers()) return Verdict::Unjudged;
      return FindCapsPaper(*m.papers, value) >= 0 ? Verdict::Offered : Verdict::Refused;
    case Offer::OutPaper: {
      if (!m.judgePapers()) return Verdict::Unjudged;
      if (FindCapsPaper(*m.papers, value) >= 0) return Verdict::Offered;
      return InRows(m, r, RowsOf(m, r), value) ? Verdict::Offered : Verdict::Refused;
    }
    case Offer::Reso: {
      const ResolutionRow* chosen = block ? ChosenResolution(m.desc, block->byResolution) : nullptr;
      if (!chosen) return Verdict::Unjudged;
      return value == chosen->*r.reso ? Verdict::Offered : Verdict::Refused;
    }
    case Offer::Binding:
      // A model of four binding positions binds any edge of the sheet: the
      // settings bring an edge into the pair of the printed sheet's
      // orientation when the sheet turns.
      if (m.desc->BindingEdge) return oemval::IsFourPositionBindingCode(value) ? Verdict::Offered : Verdict::Refused;
      [[fallthrough]];
    default: {
      const Rows rows = RowsOf(m, r);
      if (!rows.lists[0] && !rows.lists[1]) return Verdict::Unjudged;
      return InRows(m, r, rows, value) ? Verdict::Offered : Verdict::Refused;
    }
  }
}

void Append(std::u16string& text, const char* ascii) {
  for (; *ascii; ++ascii) text.push_back(char16_t(*ascii));
}
void AppendNumber(std::u16string& text, LONG n) {
  WCHAR digits[16];
  VlmFormatW(digits, 16, u"%d", n);
  text += digits;
}

// "a, b or c" of the ids the rows offer (the default among them).
std::u16string DescribeRows(const OfferedModel& m, const OfferRow& r, const Rows& rows, LONG fallback) {
  std::vector<LONG> ids;
  auto add = [&](LONG id) {
    for (LONG seen : ids)
      if (seen == id) return;
    ids.push_back(id);
  };
  add(fallback);
  for (const OptionRecord* list : rows.lists)
    for (const OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRow(row))
      if (RowAllowed(m, r, row->id)) add(row->id);
  std::sort(ids.begin(), ids.end());
  std::u16string text;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) text += i + 1 == ids.size() ? u" or " : u", ";
    AppendNumber(text, ids[i]);
  }
  return text;
}

}  // namespace

OfferedModel OfferedModelOfLibrary() {
  OfferedModel m;
  m.desc = GetDeviceDescription();
  m.defaults = GetDocumentTemplate();
  return m;
}

bool OemDev_ValueOffered(const OfferedModel& model, const OEMDEV* block, const char* key, LONG value) {
  const OfferRow* r = FindRow(key);
  return !r || Judge(model, block, *r, value) != Verdict::Refused;
}

void OemDev_DescribeOffered(const OfferedModel& model, const OEMDEV* block, const char* key, LPWSTR out,
                            DWORD units) {
  if (!out || !units) return;
  out[0] = 0;
  const OfferRow* r = FindRow(key);
  OemDevField field;
  if (!r || !model.desc || !FieldOf(r->key, &field)) return;
  const LONG fallback = DefaultOf(model, field);
  std::u16string text;
  if (FeatureOff(model, *r)) {
    AppendNumber(text, fallback);
    text += u" (the model has no such feature)";
  } else {
    switch (r->offer) {
      case Offer::Flag: text = fallback == 0 || fallback == 1 ? u"0 or 1" : u""; break;
      case Offer::Range:
        AppendNumber(text, r->minimum(*model.desc));
        text += u" to ";
        AppendNumber(text, r->maximum(*model.desc));
        break;
      case Offer::Paper:
      case Offer::OutPaper: {
        Rows rows = RowsOf(model, *r);
        std::vector<LONG> ids;
        if (model.papers)
          for (const CapsPaper& p : *model.papers) ids.push_back(p.id);
        for (const OptionRecord* row = rows.lists[0]; row && row->keyword[0]; row = NextOptionRow(row))
          ids.push_back(row->id);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        text = u"a paper of the printer's list:";
        for (size_t i = 0; i < ids.size(); ++i) {
          text += i == 0 ? u" " : i + 1 == ids.size() ? u" or " : u", ";
          AppendNumber(text, ids[i]);
        }
        break;
      }
      case Offer::Binding:
        if (model.desc->BindingEdge) {
          text = u"0 to 7";
          break;
        }
        text = DescribeRows(model, *r, RowsOf(model, *r), fallback);
        break;
      case Offer::Reso: {
        const ResolutionRow* chosen = block ? ChosenResolution(model.desc, block->byResolution) : nullptr;
        if (!chosen) break;
        AppendNumber(text, chosen->*r->reso);
        text += u" (what byResolution ";
        AppendNumber(text, block->byResolution);
        text += u" gives; choose the resolution with byResolution)";
        break;
      }
      default: text = DescribeRows(model, *r, RowsOf(model, *r), fallback); break;
    }
  }
  lstrcpynW(out, text.c_str(), int(units));
}

void OemDev_NoteRefusedValue(const OfferedModel& model, const OEMDEV* block, const char* key, LONG value) {
  if (!key) return;
  std::u16string note = u"The value ";
  Append(note, key);
  note += u"=";
  AppendNumber(note, value);
  note += u" of the section [OEMDEV] is not one the model offers and was not read";
  WCHAR allowed[512];
  OemDev_DescribeOffered(model, block, key, allowed, 512);
  if (allowed[0]) note += std::u16string(u"; it may be ") + allowed;
  note += u".\n";
  OutputDebugStringW(note.c_str());
}

const char* const* OemDev_OfferedKeys(size_t* count) {
  static const KeyList list;
  if (count) *count = kRowCount;
  return list.keys;
}

const char* OemDev_OfferedLabelKey(const char* key) {
  const OfferRow* r = FindRow(key);
  return r ? r->label : nullptr;
}

BOOL OemDev_SettleUnoffered(const OfferedModel& model, OEMDEV* block, SettleScope scope,
                            std::vector<SettledValue>* settled) {
  if (!block || !model.desc) return FALSE;
  BOOL changed = FALSE;
  for (const OfferRow& r : kRows) {
    OemDevField field;
    if (!FieldOf(r.key, &field) || (scope == SettleScope::ChoicesOnly && r.typed)) continue;
    const LONG value = OemDevReadInt(*block, field);
    if (Judge(model, block, r, value) != Verdict::Refused) continue;
    if (r.offer == Offer::Reso) {
      OemDev_FollowResolution(model.desc, block);
    } else {
      OemDevWriteInt(*block, field, DefaultOf(model, field));
    }
    if (settled) settled->push_back({r.key, value});
    changed = TRUE;
  }
  return changed;
}

void OemDev_SettleStoredRecord(OEMDEV* block) {
  OemDev_SettleUnoffered(OfferedModelOfLibrary(), block, SettleScope::AllFields, nullptr);
}

BOOL OemDev_FollowResolution(const DeviceDescription* desc, OEMDEV* block) {
  const ResolutionRow* chosen = block ? ChosenResolution(desc, block->byResolution) : nullptr;
  if (!chosen) return FALSE;
  // The pair decides: rows may share it and differ in the rest, which the
  // settings merge takes from the first of them.
  if (block->nResoH == chosen->resolutionH && block->nResoV == chosen->resolutionV) return FALSE;
  const SHORT bits = chosen->bitsPerPixel == 1 ? 1 : 24;
  block->nResoH = chosen->resolutionH;
  block->nResoV = chosen->resolutionV;
  block->nResoHV = chosen->resolution3;
  block->nBitsPixel = bits;
  return TRUE;
}
