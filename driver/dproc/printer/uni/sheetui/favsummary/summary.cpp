// The settings summary of a favourite entry: the label texts, one row
// producer per document page, and the list view that shows the rows.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "datafile/datafile.h"
#include "model/device_description.h"
#include "model/oemdev_model.h"
#include "model/option_lists.h"
#include "sheetui/favsummary/favsummary.h"
#include "sheetui/overlaygroup/overlay_text.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/geometry/sheet_geometry.h"
#include "stores/localize/builders.h"
#include "stores/localize/tables.h"
#include "stores/normalize/normalize.h"
#include "stores/overlay/form_lists.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/limits/model_limits.h"
#include "records/oemdev_values.h"

namespace {

// ---- the label texts -------------------------------------------------------------------------
struct ShowSettingRow {
  // Both fields hold 259 characters plus the terminator; CollectRow cuts a longer key or text to
  // that.
  char key[260];
  WCHAR text[260];
};
struct ShowSettingTable {
  // Load, Free and GetShowSettingText all take this lock. It is not recursive, so code that runs
  // under it, CollectRow included, must not ask for a label text.
  std::mutex lock;
  std::vector<ShowSettingRow> rows;
  // Number of open users of the rows. The load that raises it from 0 reads the file, and the free
  // that brings it back to 0 empties the rows.
  int users = 0;
};
ShowSettingTable& Table() {
  // Allocated once and not deleted, so the lock and the rows stay usable until the process ends,
  // whatever the order in which other statics are destroyed.
  static auto* t = new ShowSettingTable;
  return *t;
}

// Callback for GetDispStringPairs; `context` is the table's row vector. It runs while
// LoadShowSettingTable holds the table lock, so it may push rows without locking again.
void CollectRow(void* context, const char* key, const WCHAR* text) {
  auto* rows = static_cast<std::vector<ShowSettingRow>*>(context);
  ShowSettingRow row{};
  // strncpy does not terminate a key that fills its limit; the zeroed row supplies the terminator
  // at index 259. The lstrcpynW count below includes its own terminator, hence 260 there and 259
  // here.
  std::strncpy(row.key, key, 259);
  lstrcpynW(row.text, text, 260);
  rows->push_back(row);
}

// ---- values ------------------------------------------------------------------------------------
std::u16string Text(const char* key) {
  // Starts empty and stays so for an unknown key, which makes a missing label show as a blank cell
  // instead of failing the row.
  WCHAR text[260] = {};
  GetShowSettingText(key, text, 260);
  return text;
}

std::u16string Number(LONG value) {
  char b[16];
  std::snprintf(b, sizeof b, "%d", int(value));
  // The digits and sign are plain ASCII, so widening each char by itself gives the right UTF-16
  // text.
  return std::u16string(b, b + std::strlen(b));
}

// Tenths ("%d.%01d") or hundredths ("%d.%02d"), negative values led by "-".
std::u16string Scaled(LONG value, int decimals) {
  const LONG divisor = decimals == 1 ? 10 : 100;
  // The sign is split off and printed as text, because dividing a small negative value would lose
  // it: -5 with one decimal gives whole 5, then 5 / 10 = 0 and 5 % 10 = 5, printed as "-0.5".
  const LONG whole = value < 0 ? -value : value;
  char b[24];
  std::snprintf(b, sizeof b, decimals == 1 ? "%s%d.%01d" : "%s%d.%02d", value < 0 ? "-" : "", int(whole / divisor),
                int(whole % divisor));
  return std::u16string(b, b + std::strlen(b));
}

// A slider's position as the share of its way from 0 to `maximum`: "50%".
std::u16string SliderPercent(LONG position, LONG maximum) {
  // Adding half of `maximum` rounds to the nearest percent: 127 of 255 gives (12700 + 127) / 255 =
  // 50, where plain division would give 49. A maximum of 0 or less gives "0%" and avoids the
  // division by zero.
  return Number(maximum > 0 ? (position * 100 + maximum / 2) / maximum : 0) + u"%";
}

template <size_t N>
std::u16string Field(const WCHAR (&text)[N]) {
  // The scan stops at the array's end, so a field filled to its last character without a
  // terminator is still read within its bounds.
  size_t n = 0;
  while (n < N && text[n]) ++n;
  return std::u16string(text, n);
}
// A text field of a packed record, which may lie at any address.
std::u16string PackedField(const void* text, size_t bytes) {
  // Copied bytewise into an aligned string first, since reading WCHARs through a misaligned
  // pointer is not allowed. The text is then cut at its first terminator; without one, find gives
  // npos and the whole field is kept.
  std::u16string copy(bytes / sizeof(WCHAR), u'\0');
  std::memcpy(copy.data(), text, copy.size() * sizeof(WCHAR));
  return copy.substr(0, copy.find(u'\0'));
}
// A text of the system's ANSI code page.
template <size_t N>
std::u16string Field(const char (&text)[N]) {
  size_t n = 0;
  while (n < N && text[n]) ++n;
  // One unit more than the source has bytes, so the text fits even when each byte becomes one
  // character.
  WCHAR wide[N + 1] = {};
  // The call is skipped for an empty name because MultiByteToWideChar treats a length of 0 as an
  // error. With an explicit length it writes no terminator, so the returned unit count sets the
  // string's length; a failure gives an empty text.
  const int units = n ? MultiByteToWideChar(CP_ACP, 0, text, int(n), wide, int(N)) : 0;
  return std::u16string(wide, units > 0 ? size_t(units) : 0);
}

// A TrueType face of the substitution table. The built-in Japanese rows are
// written in code page 932 whatever the system's code page (so that they
// match the faces of a Japanese system); every other row is the system's.
std::u16string SubstitutedFace(const char (&name)[32]) {
  // Built on the first call and kept, so the default settings are not loaded again for each row of
  // the substitution table.
  static const OEMDEV builtIn = [] {
    OEMDEV block{};
    OemDevLoadBuiltInDefaults(block);
    return block;
  }();
  size_t n = 0;
  while (n < 32 && name[n]) ++n;
  for (const auto& row : builtIn.SubTTFontName) {
    // All 32 bytes must match, padding included. A name that differs from the built-in row in any
    // byte is taken as a user's row and converted with the system code page below.
    if (!row[0] || std::memcmp(row, name, 32) != 0) continue;
    WCHAR wide[33] = {};
    // MB_ERR_INVALID_CHARS makes bytes that are no valid code page 932 text fail instead of
    // turning into substitutes; the search then goes on and normally ends in the system code page
    // conversion.
    const int units = n ? MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, name, int(n), wide, 32) : 0;
    if (units > 0) return std::u16string(wide, size_t(units));
  }
  return Field(name);
}

const WCHAR* RowName(const OptionRecord* row) {
  // A row's display name lies directly behind its OptionRecord head. A row size no larger than the
  // head means there is no name to read, and the pointer behind it would already belong to the
  // next row.
  return row->rowSize > sizeof(OptionRecord) ? reinterpret_cast<const WCHAR*>(row + 1) : u"";
}

// The display name of the model list's row with that id; nothing when none.
std::u16string Option(const OptionRecord* list, LONG id) {
  const OptionRecord* row = list ? FindOptionById(list, id) : nullptr;
  return row ? std::u16string(RowName(row)) : std::u16string();
}
// The same from one of the library's localised option tables.
std::u16string TableOption(const char* table, LONG id) {
  const LocalizedTable* t = FindLocalizedTable(table);
  // Other table kinds have rows of another layout, so reading them as OptionRecord would be wrong;
  // they count as having no name.
  if (!t || t->kind != TableKind::Options) return {};
  for (DWORD i = 0; i < t->rowCount; ++i) {
    // Rows are longer than their OptionRecord head, so the step is the table's own rowSize and not
    // the size of the type. A row with an empty keyword ends the list before rowCount does.
    const auto* row = reinterpret_cast<const OptionRecord*>(t->rows + size_t(i) * t->rowSize);
    if (!row->keyword[0]) break;
    if (row->id == id) return RowName(row);
  }
  return {};
}

const DeviceDescription& Desc() {
  // Stands in when no model description is loaded: all its flags are zero, so the producers leave
  // out the rows that depend on a model feature and need no null test of their own.
  static const DeviceDescription empty{};
  const DeviceDescription* d = GetDeviceDescription();
  return d ? *d : empty;
}

// ---- rows --------------------------------------------------------------------------------------
class Rows {
 public:
  explicit Rows(SummaryRows* out) : out_(out) {}
  // The returned reference points into the vector and is valid until the next row is added.
  // Callers fill the row in the same statement or a short block, and must not keep the reference
  // across another Add, Check, Value or Separator.
  SummaryRow& Add(const char* key, int indent = 0) {
    SummaryRow r;
    r.key = key;
    r.label = Text(key);
    r.indent = indent;
    // Pushed as a copy and then handed out by reference, so callers can also replace the whole
    // row, as in Add("", 1) = row. That assignment overwrites the indent given here, which is why
    // such rows set their own indent first.
    out_->push_back(r);
    return out_->back();
  }
  // A row with a check-box image; rows made by Add alone keep kSummaryNoCheck. The value column
  // stays empty unless the caller assigns it through the returned reference.
  SummaryRow& Check(const char* key, LONG on, int indent = 0) {
    SummaryRow& r = Add(key, indent);
    r.image = on ? kSummaryChecked : kSummaryUnchecked;
    return r;
  }
  void Value(const char* key, const std::u16string& value, int indent = 0) { Add(key, indent).value1 = value; }
  // For settings with two named states: `first` picks the label key `a`, otherwise `b`, and the
  // text is looked up in the same label table as the row's own label.
  void Fixed(const char* key, bool first, const char* a, const char* b, int indent = 0) {
    Value(key, Text(first ? a : b), indent);
  }
  void Separator() {
    SummaryRow r;
    // Carries the mark alone. DashSeparators adds the dashes once all rows are known, and
    // AddSummaryGroup recognises the row by this value.
    r.data = kSummarySeparator;
    out_->push_back(r);
  }

 private:
  SummaryRows* out_;
};

// "%s (%sx%smm)" or, for a paper measured in inches, "%s (%sx%s\")".
std::u16string PaperText(const OEMDEV& o, LONG id, bool output) {
  const DeviceDescription& d = Desc();
  WCHAR name[96] = {};
  // Set by the name lookup below to the unit in which the paper is measured; 1 selects the inch
  // branch and other values the millimetre one.
  BYTE unit = 0;
  GetPaperDisplayNameFromList(&d, nullptr, &o, id, name, 96, output ? kPaperNameOutput : kPaperNameInput, &unit);
  // The size is added for id 256, the ids 512 to 522 and ids with bit 0x1000 set. Other papers
  // show their name alone.
  const bool sized = id == 256 || (id >= 512 && id <= 522) || (id & 0x1000) != 0;
  if (!sized) return name;
  PaperSize32 size{};
  PaperMargins32 margins{};
  // Without a known size the name alone is still shown.
  if (!GetPaperSizeAndMargins(nullptr, &o, nullptr, id, output, &size, &margins)) return name;
  WCHAR w[32] = {}, l[32] = {};
  if (unit == 1) {  // inches
    // Scale of the inch figures: thousandths on models with PaperSizeFigureMFP, hundredths on the
    // others. The same divisor goes to FormatScaledDecimal, so the two must stay in step.
    const LONG divisor = d.PaperSizeFigureMFP ? 1000 : 100;
    LONG wi = 0, li = 0;
    if (id == 256) {
      // Id 256 keeps its own inch figures in thousandths, used directly so that a size entered in
      // inches does not pass through millimetres and back. For a divisor of 100 the last digit is
      // cut: 8500 becomes 850, which is 8.5 inches.
      const auto& in = output ? o.sizOutUserDefPaperIN : o.sizInUserDefPaperIN;
      wi = in.cx, li = in.cy;
      if (divisor == 100) wi /= 10, li /= 10;
    } else {
      // An inch is 254 tenths of a millimetre, and 127 rounds to the nearest step. A width of 2100
      // with divisor 100 gives (210000 + 127) / 254 = 827, that is 8.27 inches; without the 127 it
      // would be 826.
      wi = LONG((size.width * divisor + 127) / 254);  // tenths of a millimetre to inches
      li = LONG((size.length * divisor + 127) / 254);
    }
    FormatScaledDecimal(wi, divisor, w, 32);
    FormatScaledDecimal(li, divisor, l, 32);
    return Field(name) + u" (" + w + u"x" + l + u"\")";
  }
  FormatScaledDecimal(size.width, 10, w, 32);  // tenths of a millimetre
  FormatScaledDecimal(size.length, 10, l, 32);
  return Field(name) + u" (" + w + u"x" + l + u"mm)";
}

void BasicRows(Rows& r, const EasySetParts& p) {
  const OEMDEV& o = *p.oemdev;
  const DeviceDescription& d = Desc();
  r.Fixed("ES_Orientation", o.nOrientation == DMORIENT_PORTRAIT, "ES_Portrait", "ES_Landscape");
  r.Value("ES_PaperSize", PaperText(o, o.nPaperSize, false));
  r.Value("ES_OutPaperSize", PaperText(o, o.nOutPaperSize, true));
  {
    // The block ends the life of the reference before the next row is added, which may move the
    // rows in memory.
    SummaryRow& zoom = r.Add("ES_Zoom");
    WCHAR label[300] = {};
    const LONG range[2] = {d.ZoomMin, d.ZoomMax};
    // The label text holds places for the model's smallest and largest zoom. They are filled into
    // a separate buffer, then the finished text replaces the row's label.
    VlmSubstituteNumbersW(label, 300, zoom.label.c_str(), range, 2);
    zoom.label = label;
    zoom.value1 = Text(o.bScaleAuto ? "ES_ZoomAuto" : "ES_ZoomManual");
    zoom.value2 = Number(o.nScale) + u"%";
  }
  r.Value("ES_InTray", Option(d.InTrayList, o.nDefaultSource));
  // The paper type comes from the tray's own settings where the model keeps them.
  const int tray = FindModelTrayPaperRow(&d, o.nDefaultSource, &o);
  // Stays null when the model keeps no settings for the tray in question. The type then comes from
  // the document's own nMediaType, and the weight, colour and pre-punched rows are left out.
  const PTInfo* row = nullptr;
  // Results below 10 are an index into the per-tray settings, 10 and above mean the one set for
  // automatic choice. Each case also needs its model flag.
  if (tray < 10 && d.PaperSourceTraySetting) row = &o.PTInfoEach[tray];
  else if (tray >= 10 && d.MediaTypeDetail) row = &o.PTInfoAuto;
  r.Value("ES_MediaType", Option(d.MediaTypeList, row ? row->nPaperType2 : o.nMediaType));
  if (row && d.MediaWeight) r.Value("ES_MediaWeight", Option(d.MediaWeightList, row->nPaperWeight));
  if (row && d.MediaColor) r.Value("ES_MediaColor", Option(d.MediaColorList, row->nPaperColor));
  if (row && d.MediaPrePunched) r.Value("ES_MediaPrePunched", Option(d.MediaPrePunchedList, row->nPaperPrePunched));
  r.Value("ES_Copies", Number(o.nCopies));
  if (d.Collate) r.Check("ES_Collate", o.bCollate);
  if (d.JobOffset) r.Check("ES_JobOffset", o.bJobOffset);
  if (d.PaperOption1) r.Check("ES_PaperOption1", o.bPaperOption1);
  if (d.PaperOption2) r.Check("ES_PaperOption2", o.bPaperOption2);
}

void LayoutRows(Rows& r, const EasySetParts& p) {
  const OEMDEV& o = *p.oemdev;
  const DeviceDescription& d = Desc();
  // Poster codes share nNup with the pages-per-sheet codes. They decide which detail rows follow:
  // layout style and border line for N-up, the margin line for a poster.
  const bool poster = oemval::IsPosterCode(o.nNup);
  // A poster code on a model without poster printing keeps the row and its check box but shows no
  // name.
  r.Check("ES_Nup", o.bNup).value1 = poster && !d.Poster ? u"" : TableOption("Nup", o.nNup);
  if (!poster) {
    r.Value("ES_NupStyle", TableOption("NupStyle", o.nPageLayout), 1);
    r.Check("ES_BorderLine", o.bNupBorder_ui, 1).value1 = TableOption("BorderLine", o.bPageBorder);
  } else {
    r.Check("ES_PosterMarginLine", o.nPosterMarginLine, 1);
  }
  // From here on a model flag decides whether a row appears at all, while the entry's value
  // decides what it shows. A feature the model lacks gives no row, even if the entry holds a
  // setting for it.
  if (d.Engine2in1) r.Check("ES_Combination", o.bLayout).value1 = Option(d.CombinationList, o.nLayoutMode);
  r.Check("ES_Rotate180", o.bRotate180);
  if (d.SaveBlankPaper) r.Check("ES_SaveBlankPaper", o.bStopBlankPaper);
  if (d.Chapter) {
    r.Check("ES_Chapter", o.bChapterMode);
    // A long page list goes on in a second row without a label.
    const std::u16string pages = Field(o.szChapterPage);
    r.Value("ES_ChapterText", pages.substr(0, 258), 1);
    if (pages.size() > 260) {
      SummaryRow more;
      more.indent = 1;
      more.value1 = pages.substr(258, 252);
      r.Add("", 1) = more;
    }
  }
  r.Value("ES_DoubleSides", Option(d.DoubleSidesList, o.nDuplex));
  if (d.AdhesiveBind) r.Check("ES_AdhesiveBind", o.bMusenToji);
  // The driver's own booklet: its binding side by the page orientation and
  // its border. Windows NT 4.0's own sheets offer no driver booklet.
  if (oemval::IsDriverBooklet(&d, o) && GetOSClass() != 0) {
    r.Value("ES_BookletBinding",
            TableOption(o.nOrientation == DMORIENT_PORTRAIT ? "BookletBinding_Port" : "BookletBinding_Land", o.nBookletOrder), 1);
    r.Check("ES_BookletBorder", o.bBookletBorder, 1);
  }
  // A four-edge model names the edge by the printed sheet's orientation, as
  // the Layout page lists it; without one there is no edge to name.
  if (!d.BindingEdge) {
    r.Value("ES_BindingEdge", Option(d.BindingEdgeMFPList, o.nBinding));
  } else if (const int landscape = IsPrintedSheetLandscape(&o); landscape >= 0) {
    r.Value("ES_BindingEdge",
            TableOption(landscape ? "BindingEdge_PRN_Landscape" : "BindingEdge_PRN_Portrait", o.nBinding));
  }
  if (d.BindingShift) {
    r.Check("ES_BindingShift", o.bBinding);
    const bool inch = o.byBindingUnit != 0;
    // Mode 0 is the Binding Margin dialog's parallel shift.
    r.Fixed("ES_BindShift_Mode", o.nBindingMode != oemval::kBindingMarginShift, "ES_BindShift_Auto", "ES_BindShift_Parallel", 1);
    r.Fixed("ES_BindShift_Unit", inch, "ES_BindShift_Inch", "ES_BindShift_MM", 1);
    // Inch margins are kept in hundredths, so 25 shows as "0.25"; the millimetre margins are
    // printed as they are stored. The image shifts below differ: their millimetre values are
    // tenths.
    r.Value("ES_BindShift_Front", inch ? Scaled(o.nBindingUp_Inch, 2) : Number(o.nBindingUp), 1);
    r.Value("ES_BindShift_Back", inch ? Scaled(o.nBindingDown_Inch, 2) : Number(o.nBindingDown), 1);
    r.Check("ES_BindShift_Same", o.bBindingSame, 1);
  }
  if (d.ImageShift) {
    r.Check("ES_ImageShift", o.bImgShift);
    const bool inch = o.byImageShiftUnit != 0;
    r.Fixed("ES_ImgShiftPrn_Unit", inch, "ES_ImgShiftPrn_Inch", "ES_ImgShiftPrn_MM", 1);
    // Picks the stored pair that belongs to the chosen unit; nothing is converted. A stored 25
    // shows as "0.25" in inches and as "2.5" in millimetres.
    auto shift = [&](LONG inches, LONG tenthsMm) { return inch ? Scaled(inches, 2) : Scaled(tenthsMm, 1); };
    r.Add("ES_ImgShiftPrn_Front", 1);
    r.Value("ES_ImgShiftPrn_FrontH", shift(o.nFrontImgShiftX_Inch, o.nFrontImgShiftX), 2);
    r.Value("ES_ImgShiftPrn_FrontV", shift(o.nFrontImgShiftY_Inch, o.nFrontImgShiftY), 2);
    r.Add("ES_ImgShiftPrn_Back", 1);
    r.Value("ES_ImgShiftPrn_BackH", shift(o.nBackImgShiftX_Inch, o.nBackImgShiftX), 2);
    r.Value("ES_ImgShiftPrn_BackV", shift(o.nBackImgShiftY_Inch, o.nBackImgShiftY), 2);
  }
  if (d.TABImageShift) {
    r.Check("ES_TABImageShift", o.bTABImageShift);
    r.Value("ES_TABImageShiftValue", Scaled(o.nTABWidth_mm, 1), 1);
  }
  if (d.PrintPosition) {
    static const char* const kPositions[] = {"ES_PrnPos_TopEdge", "ES_PrnPos_Center", "ES_PrnPos_BackEdge"};
    // The value indexes the three names directly. A value past the last name gives an empty text
    // instead of a read beyond the array.
    r.Value("ES_PrintPositionSetting", o.nPrintPosition < 3 ? Text(kPositions[o.nPrintPosition]) : u"");
  }
}

void FinishingRows(Rows& r, const EasySetParts& p) {
  const OEMDEV& o = *p.oemdev;
  const DeviceDescription& d = Desc();
  // The check box shows whether the setting is on, and the value column names its mode even when
  // it is off, so a switched-off staple still shows the position it would use.
  if (d.Staple) r.Check("ES_Staple", o.bStaple).value1 = Option(d.StapleList, o.nStapleMode);
  if (d.HolePunch) r.Check("ES_HolePunch", o.bPunch).value1 = Option(d.HolePunchList, o.nPunchNum);
  if (d.Folding) r.Check("ES_Folding", o.bFolding).value1 = Option(d.FoldingList, o.nFoldingMode);
  if (d.CenterStaple) r.Check("ES_CenterStaple", o.bCenterStapleFold);
  if (d.CenterErase) r.Check("ES_CenterErase", o.bCenterErase);
  if (d.Trim) r.Check("ES_Trim", o.bTrim);
  if (d.DivideOutput) {
    r.Check("ES_DivideOutput", o.bPageLoop);
    r.Value("ES_DivideFinish", Number(o.nPageLoopNum), 1);
  }
  if (d.OutputTray) r.Value("ES_OutputTray", Option(d.OutputTrayList, o.nOutBin));
  if (d.OutputOrder) r.Value("ES_OutputOrder", Option(d.OutputOrderList, o.nOutputMode));
  if (d.PaperArrangement) r.Value("ES_PaperArrangement", Option(d.PaperArrangementList, o.bPaperArrangement));
  if (d.PileMode) r.Check("ES_PileMode", o.bPileMode);
  if (d.Tandem) r.Check("ES_Tandem", o.bTandem);
  if (d.PerfectBinding) {
    r.Check("ES_PerfectBinding", o.bPerfectBinding);
    // Cover mode and cover tray are shown as their stored numbers, since no list is consulted for
    // them; the spine width below is in tenths, so 125 shows as "12.5".
    r.Value("ES_PBCoverMode", Number(o.nCoverMode), 1);
    r.Value("ES_PBCoverTray", Number(o.nCoverTray), 1);
    r.Check("ES_PBCoverDuplex", o.bCoverDuplex, 1);
    r.Check("ES_PBCoverTriming", o.bCoverTrim, 1);
    r.Value("ES_PBSpinWidth", Scaled(o.nSpinWidth_mm, 1), 1);
  }
}

void CoverRows(Rows& r, const EasySetParts& p) {
  const OEMDEV& o = *p.oemdev;
  const DeviceDescription& d = Desc();
  // The cover modes by the lists the Cover Page offers: the driver's own
  // when it prints that cover, else the device's.
  r.Check("ES_FrontCover", o.bFrontCover).value1 = TableOption(d.FCoverPrint ? "FrontCover" : "FrontCover.2", o.nFrontCoverMode);
  // The tray rows of the front cover, back cover and separator page do not depend on a model flag.
  // If the model's list has no row for the stored id, the value stays blank.
  r.Value("ES_FCoverTray", Option(d.FCoverTrayList, o.nFrontCoverTray), 1);
  r.Check("ES_BackCover", o.bBackCover).value1 = TableOption(d.BCoverPrint ? "BackCover" : "BackCover.2", o.nBackCoverMode);
  r.Value("ES_BCoverTray", Option(d.BCoverTrayList, o.nBackCoverTray), 1);
  // The separator page settings come from the CoverPrinter block, unlike the covers above, which
  // are fields of OEMDEV itself.
  r.Check("ES_SeparatePage", o.CoverPrinter.bSeparator).value1 = TableOption("SeparatePage", o.CoverPrinter.nSeparatorMode);
  r.Value("ES_SeparatePageTray", Option(d.SeparatePageTrayList, o.CoverPrinter.nSeparatorTray), 1);
  if (d.OHP_Interleave) {
    r.Check("ES_OHP_Interleave", o.bOHP).value1 = Option(d.OHPInterleaveList, o.nOHPMode);
    r.Value("ES_OHPIntTray", Option(d.OHPIntTrayList, o.nOHPTray), 1);
  }
}

// The watermark of an order row: from the shared list for a shared row,
// the personal list otherwise; null when the key is in neither.
const WatermarkRecord* FindWatermark(const EasySetParts& p, const WatermarkOrderEntry& e) {
  // The row's own flag picks the list, and a miss does not fall back to the other one. The caller
  // then shows the row's name without the watermark's text.
  const WatermarkRecord* list = e.bPublic ? p.sharedWatermarks : p.userWatermarks;
  const DWORD count = e.bPublic ? p.sharedWatermarkCount : p.userWatermarkCount;
  // The null test is part of the loop condition because a list may be absent while its count is
  // not looked at. The key comparison is limited to the field's size, so a key that fills it needs
  // no terminator.
  for (DWORD i = 0; list && i < count; ++i)
    if (std::strncmp(list[i].szKey, e.szKey, sizeof e.szKey) == 0) return &list[i];
  return nullptr;
}

void HeaderFooterRows(Rows& r, const OEMDEV& o) {
  const DeviceDescription& d = Desc();
  r.Check("ES_HeaderFooter", o.bHeadFooter);
  r.Value("ES_HFE_DistributionNumber", TableOption("HFE_SelectDevSetting", o.nHFE_DevSetting), 1);
  r.Check("ES_HFE_PrintHeader", o.bHFE_PrintHeader, 1);
  r.Check("ES_HFE_PrintFooter", o.bHFE_PrintFooter, 1);
  {
    char digits[16];
    // A start number of 12 prints as "12" with the digit option and as "00000012" without it. The
    // width of 8 is a minimum: a longer number is printed whole, and 16 characters hold the
    // largest 32-bit value.
    std::snprintf(digits, sizeof digits, o.bHFE_Digit ? "%u" : "%08u", unsigned(o.dwHFE_StartNumber));
    SummaryRow& start = r.Add("ES_HFE_StartNumber", 1);
    start.value1 = std::u16string(digits, digits + std::strlen(digits));
    start.value2 = Text(o.bHFE_Digit ? "ES_StartNumberRequireDigit" : "ES_StartNumber8DigitFix");
  }
  r.Value("ES_HFE_PagetoPrint", TableOption("HFE_PagetoPrint", o.nHFE_PagetoPrint), 1);
  r.Value("ES_HFE_TextColor", TableOption("HFE_TextColor", o.nHFE_TextColor), 1);
  if (d.HeaderPosition) r.Value("ES_HFE_HeaderPosition", TableOption("HFE_HeaderPosition", o.nHFE_HeaderPos), 1);
  if (d.FooterPosition) r.Value("ES_HFE_FooterPosition", TableOption("HFE_FooterPosition", o.nHFE_FooterPos), 1);
}

// A host form: its file name, and the form's own name from the file's
// header (nothing when the file is gone or no usable form file).
std::u16string FormFileName(const OverlayFormRow& form) {
  const std::u16string path = Field(form.szPath);
  const size_t slash = path.find_last_of(u"\\/");
  // Either kind of slash ends the folder part; a path without one is already a file name.
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}
std::u16string FormHeaderName(const OverlayFormRow& form) {
  const std::u16string path = Field(form.szPath);
  BYTE header[kFormFileHeaderSize] = {};
  WCHAR name[80] = {};
  // Opens the form file each time the rows are built, so the name follows the file as it is now.
  // `name` starts zeroed and stays empty when the path is empty or the header cannot be read.
  if (!path.empty() && ReadFormFileHeader(path.c_str(), header)) FormHeader_Name(header, name, 80);
  return name;
}

// A stored device form as the overlay dialogs know it.
DevFormNode DeviceFormNode(const OverlayFormRow& form) {
  DevFormNode node{};
  // The copy lengths are those of the node's fields, so the stored form's fields must be at least
  // as long. Changing either structure means checking both.
  std::memcpy(node.name, form.Device.szFname, sizeof node.name);
  std::memcpy(node.displayName, form.Device.szFormName, sizeof node.displayName);
  node.location = LONG(form.Device.dwSrcType);
  return node;
}

void OverlayRows(Rows& r, const EasySetParts& p) {
  const OEMDEV& o = *p.oemdev;
  const DeviceDescription& d = Desc();
  // The entry's forms are files on this computer or forms kept in the
  // device, whichever the model uses.
  const bool host = Overlay_ModelKeepsHostForms() != 0;
  if (host) r.Check("ES_Ovl_Create", o.bCreateForm);
  {
    SummaryRow& row = r.Check("ES_Overlay", o.bOverlay);
    // A position below 0 or past the entry's forms leaves the value blank while the check box
    // still shows whether overlay is on. The sign is tested before the cast, since a negative
    // number would turn into a large unsigned one.
    if (p.forms && o.nFormListPos >= 0 && DWORD(o.nFormListPos) < p.formCount) {
      const OverlayFormRow& form = p.forms[o.nFormListPos];
      if (host) {
        const std::u16string name = FormHeaderName(form);
        // Gives "file (form name)", or the file name alone when the header gave no name.
        row.value1 = FormFileName(form) + (name.empty() ? u"" : u" (" + name + u")");
      } else {
        row.value1 = OverlayDeviceRowText(DeviceFormNode(form));
      }
    }
  }
  r.Value("ES_Overlay_Switch", Option(reinterpret_cast<const OptionRecord*>(FindBuiltList("Overlay_Switch")),
                                      o.nOverlay_Switch_op));
  // Switch value 3 shows the overlay settings that have a front and a back part, each with colour,
  // density and placement. Other values show the page and placement choices instead, so the two
  // groups do not appear together.
  if (o.nOverlay_Switch_op == 3) {
    const OemDevOvlInfo& v = o.DevOvlInfo;
    r.Check("ES_DevOvlSurfacePrint", v.bDevOvlSurfacePrint, 1);
    r.Value("ES_DevOvlSurfaceSelColor", TableOption("DevOvlSurfaceSelColor", v.DevOvlSurface.nDevOvlColor), 2);
    r.Value("ES_DevOvlSurfaceSelDensity", Number(v.DevOvlSurface.nDevOvlDensity) + u"%", 2);
    r.Value("ES_DevOvlSurfaceSelPlacement", TableOption("DevOvlSurfaceSelPlacement", v.DevOvlSurface.nDevOvlPlacement), 2);
    r.Check("ES_DevOvlbackPrint", v.bDevOvlBackPrint, 1);
    r.Value("ES_DevOvlbackSelColor", TableOption("DevOvlBackSelColor", v.DevOvlBack.nDevOvlColor), 2);
    r.Value("ES_DevOvlbackSelDensity", Number(v.DevOvlBack.nDevOvlDensity) + u"%", 2);
    r.Value("ES_DevOvlbackSelPlacement", TableOption("DevOvlBackSelPlacement", v.DevOvlBack.nDevOvlPlacement), 2);
    r.Value("ES_DevOvlPages", TableOption("DevOvlPages", v.nDevOvlPages), 1);
  } else {
    r.Value("ES_Ovl_Pages", TableOption("Ovl_Pages", o.nOverlay), 1);
    r.Value("ES_Ovl_Placement", TableOption("Ovl_Placement", o.nFormLaying), 1);
    if (d.SoftOverlay_DlgType == 2) r.Check("ES_Ovl_OtherPages", o.bEnable2p, 1);
  }
}

// "date time" by the names of the two formats, the time only when printed.
std::u16string DateTimeText(const OemDateTimeFormat& f) {
  std::u16string text = TableOption("DateFormat", f.wDateFormat);
  if (f.bTimeFormat) text += u" " + TableOption("TimeFormat", f.wTimeFormat);
  return text;
}

void DateTimeRows(Rows& r, const OEMDEV& o) {
  const DeviceDescription& d = Desc();
  const auto& t = o.DateTimePageNo;
  // Dialog type 4 adds the numbering rows ahead of the date and page number; type 1 changes the
  // page number rows further down.
  if (d.DateTimePage_DlgType == 4) {
    r.Check("ES_DPE_Numbering", t.bNumberingPRN);
    r.Value("ES_DPE_NumberingStartNum", Number(t.nNM_StartNumPRN), 1);
    r.Value("ES_DPE_NumberingDensity", TableOption("DPE_NumberingDensity", t.nNM_DensityPRN), 1);
    r.Value("ES_DPE_NumberingTextSize", TableOption("DPE_NumberingTextSize", t.nNM_TextSizePRN), 1);
  }
  r.Check("ES_DPE_DateTime", t.bDateTime);
  r.Value("ES_DPE_DateTimeFormat", DateTimeText(o.DPE_DateTime), 1);
  r.Value("ES_DPE_DateTimePagetoPrint", TableOption("DPE_DateTimePagetoPrint", t.nDT_PagetoPrint), 1);
  r.Value("ES_DPE_DateTimePosition", TableOption("DPE_DateTimePosition", t.nDT_Position), 1);
  r.Check("ES_DPE_PageNumber", t.bPageNo);
  const bool type1 = d.DateTimePage_DlgType == 1;
  // nPN_PrintCover is shown in one of two ways. Other types name it here from the skip-pages
  // table; type 1 shows it after the start number, with a check box and names from a table of its
  // own.
  if (!type1) r.Value("ES_DPE_PageNumSkipPages", TableOption("DPE_PageNumSkipPages", t.nPN_PrintCover), 1);
  r.Value("ES_DPE_PageNumStartPage", Number(t.nPN_StartPage), 1);
  r.Value(type1 ? "ES_DPE_PageNumStartNum2" : "ES_DPE_PageNumStartNum", Number(t.nPN_StartNum), 1);
  if (type1)
    r.Check("ES_DPE_PageNumPrintCover", t.bPN_PrintCoverCK, 1).value1 =
        TableOption("DPE_PageNumPrintCover", t.nPN_PrintCover);
  r.Value("ES_DPE_PageNumPosition", TableOption("DPE_PageNumPosition", t.nPN_PrintNumPos), 1);
}

// The far end of Watermark Setting's density slider, whose position is 255
// less the grey of the watermark's colour.
constexpr LONG kWatermarkDensityMax = 255;

void WatermarkRows(Rows& r, const EasySetParts& p) {
  const OEMDEV& o = *p.oemdev;
  const DeviceDescription& d = Desc();
  const OemWmkInfo& w = o.WmkInfo;
  {
    SummaryRow& row = r.Check("ES_Watermark", o.bWmk);
    // With the watermark on, the title comes from the settings block itself, so it shows even if
    // the watermark has since left the lists. Otherwise the name of the order row at the stored
    // position is shown, if that row exists.
    if (o.bWmk) row.value1 = Field(w.szWmkTitle);
    else if (p.order && o.wWmkListPos < p.orderCount) row.value1 = Field(p.order[o.wWmkListPos].szName);
  }
  // The details describe the watermark in use, so they are left out when it is off.
  if (o.bWmk) {
    r.Value("ES_WM_String", Field(w.szWmkStr), 1);
    r.Value("ES_WM_Font", Field(w.szFontName), 1);
    // Style and frame by the names the Watermark Setting dialog lists; the
    // density as far along its slider as the dialog shows it.
    r.Value("ES_WM_Style", TableOption("WM_Style", w.nStyle), 1);
    // The low byte of the colour stands for its grey. Grey 128 gives position 127 and so 50%;
    // black gives 100% and white 0%.
    r.Value("ES_WM_TextDensity", SliderPercent(kWatermarkDensityMax - LONG(w.crColor & 0xFF), kWatermarkDensityMax), 1);
    r.Value("ES_WM_Size", Number(w.wSize), 1);
    r.Value("ES_WM_Box", TableOption("WM_Box", w.wFrame), 1);
    r.Add("ES_WM_Position", 1);
    r.Value("ES_WM_Pos_X", Number(w.ptWmkPos.x), 2);
    r.Value("ES_WM_Pos_Y", Number(w.ptWmkPos.y), 2);
    r.Value("ES_WM_Angle", Number(w.nAngle), 1);
    r.Check("ES_WM_Transparent", w.bBkGrnd, 1);
    r.Check("ES_WM_FirstPage", w.bFstPg, 1);
    r.Check("ES_WM_Repeat", w.bMultiStamp, 1);
  }
  if (d.CopyProtect && d.CopyProtectDriverDlg) {
    r.Check("ES_CopyProtect", o.bCopyProtect);
    if (o.bCopyProtect) {
      r.Value("ES_CPDE_Effect", TableOption("CPE_CP_Effect", o.nPattern), 1);
      r.Value("ES_CPDE_Placement", TableOption("CPE_CP_Placement", o.nCPE_CP_Placement), 1);
      r.Value("ES_CPDE_Pattern", TableOption("CPE_CP_Pattern", o.nBackPattern), 1);
      r.Value("ES_CPDE_Color", TableOption("CPE_CP_Color", o.nCPE_CP_Color), 1);
      // Stamp 100 means the entry's own text; other values name one of the fixed stamps.
      r.Value("ES_CPDE_String", o.nFixedStamp == 100 ? Field(o.szCPText) : TableOption("CPE_String", o.nFixedStamp), 1);
      r.Value("ES_CPDE_Font", Field(o.szCPFontName), 1);
      r.Value("ES_CPDE_TextSize", TableOption("CPE_TextSize", o.nPatternSize), 1);
    }
  }
  if (d.HeaderFooterNumberHF) HeaderFooterRows(r, o);
  if (d.Overlay) OverlayRows(r, p);
  if (d.DateTimePage) DateTimeRows(r, o);
  r.Separator();
  r.Add("ES_WMList");
  // Lists the entry's watermarks in the order of its order rows, whether or not one is in use.
  // Without an order list the heading stands alone.
  for (DWORD i = 0; p.order && i < p.orderCount; ++i) {
    SummaryRow row;
    row.indent = 1;
    row.label = Field(p.order[i].szName);
    // An order row whose watermark is in neither place it may come from keeps its name, with the
    // text column empty.
    if (const WatermarkRecord* mark = FindWatermark(p, p.order[i]))
      row.value1 = PackedField(mark->szWmkStr, sizeof mark->szWmkStr);
    if (p.order[i].bPublic) row.value2 = Text("ES_WM_Sharing");
    r.Add("", 1) = row;
  }
  r.Separator();
  r.Add("ES_OvlList");
  const bool hostForms = Overlay_ModelKeepsHostForms() != 0;
  // Lists all forms of the entry, not just the selected one shown above in the overlay row.
  for (DWORD i = 0; p.forms && i < p.formCount; ++i) {
    SummaryRow row;
    row.indent = 1;
    if (hostForms) {
      row.label = FormFileName(p.forms[i]);
      row.value1 = FormHeaderName(p.forms[i]);
    } else {
      // Name, second text, and the form type's name from the model's list.
      const OverlayFormRow& form = p.forms[i];
      row.label = Field(form.Device.szFname);
      row.value1 = Field(form.Device.szFormName);
      row.value2 = OverlayLocationName(LONG(form.Device.dwSrcType));
    }
    r.Add("", 1) = row;
  }
}

constexpr BYTE kColorMatchCustom = 8;

// A built colour list of the model, or nothing when it lists no rows.
const OptionRecord* ColourList(const std::string& name) {
  const OptionRow144* list = FindBuiltList(name.c_str());
  // An empty list is turned into null, so that callers drop the row instead of showing a label
  // without a value.
  return list && list->head.keyword[0] ? &list->head : nullptr;
}

// The source profile, matching, grey treatment, halftone and edge of each
// kind of object, each named from the model's list of that kind.
void ColourProfileRows(Rows& r, const OEMDEV& o) {
  const DeviceDescription& d = Desc();
  if (const OptionRecord* list = ColourList("RGBProf")) r.Value("ES_RGBProf", Option(list, o.nCommonRGBColor), 1);
  // One kind of object with its settings. `colour` refers into the caller's OEMDEV, so a Kind must
  // not outlive it.
  struct Kind {
    const char* group;
    const char* prefix;  // of the model's lists and of the row keys
    LONG profile;
    const OemColorObject& colour;
    BYTE edge;
    LONG edgeOffered;
  };
  const Kind kinds[] = {
      {"ES_Image", "Img", o.nImageRGBColor, o.ColorImage, o.bImageEdgeEnhance, d.Img_EdgeEnhance},
      {"ES_Text", "Text", o.nCharRGBColor, o.ColorChar, o.bCharEdgeEnhance, d.Text_EdgeEnhance},
      {"ES_Graphics", "Graph", o.nGraphicsRGBColor, o.ColorGraphics, o.bGraphEdgeEnhance, d.Graph_EdgeEnhance},
  };
  for (const Kind& k : kinds) {
    const std::string prefix = k.prefix;
    r.Add(k.group, 1);
    // Graphics alone have this extra row, which tells whether they follow the image or the text
    // settings.
    if (prefix == "Graph") r.Add(o.nColorGraphics ? "ES_Graph_MatchImage" : "ES_Graph_MatchText", 2);
    const struct {
      const char* setting;
      LONG value;
    } choices[] = {{"RGBProf", k.profile},
                   {"RGBColorMatch", k.colour.nColorChg},
                   {"RGBGray", k.colour.nMkBlack},
                   {"Halftone", k.colour.nScreen}};
    for (const auto& c : choices) {
      // The full profile list: the short one holds only its first rows.
      const std::string list = prefix + "_" + c.setting + (std::strcmp(c.setting, "RGBProf") == 0 ? ".Full" : "");
      const std::string key = "ES_" + prefix + "_" + c.setting;
      if (const OptionRecord* rows = ColourList(list)) r.Value(key.c_str(), Option(rows, c.value), 2);
    }
    if (k.edgeOffered) r.Check(("ES_" + prefix + "_Edge").c_str(), k.edge, 2);
  }
}

void QualityRows(Rows& r, const EasySetParts& p) {
  const OEMDEV& o = *p.oemdev;
  const DeviceDescription& d = Desc();
  if (d.Smoothing) r.Check("ES_Smoothing", o.bSmoothing).value1 = Option(d.SmoothingOpList, o.nSmoothing);
  if (d.Dnst_TonerSave) r.Check("ES_Dnst_TonerSave", o.bTonerSave);
  if (d.Dnst_DraftPrint) r.Check("ES_Dnst_DraftPrint", o.bDraftPrint);
  if (d.Dlg_ColorAdjust) {
    r.Add("ES_ColorAdjustment");
    r.Value("ES_Dnst_Density", Number(o.nMonoDensity), 1);
    r.Value("ES_ColAdj_Brightness", Number(o.nMonoBrightness), 1);
    r.Value("ES_ColAdj_Contrast", Number(o.nMonoContrast), 1);
  }
  if (d.Dlg_ColorSetting) {
    r.Value("ES_ColorSetting", TableOption("ColorSetting", o.nColorMatch));
    // Mode 7 adds the method and intent rows; kColorMatchCustom adds the profile rows further
    // down. In the remaining modes the mode's name stands alone.
    if (o.nColorMatch == 7) {
      // Methods 1 and 2 share one label, so the first two places are the same on purpose and the
      // array must keep four entries.
      static const char* const kMethods[] = {"ES_ICM_Host", "ES_ICM_Host", "ES_ICM_Printer", "ES_ICM_PrinterCalib"};
      static const char* const kIntents[] = {"ES_ICM_Graphics", "ES_ICM_Pictures", "ES_ICM_Proof", "ES_ICM_Match"};
      const BYTE method = o.ColorICM.nMethod, intent = o.ColorICM.nIntent;
      // Stored methods start at 1: method 3 reads place 2, "ES_ICM_Printer". Values outside 1 to 4
      // give an empty text and do not touch the array; the intent is handled alike.
      r.Value("ES_ICM_Method", method >= 1 && method <= 4 ? Text(kMethods[method - 1]) : u"", 1);
      r.Value("ES_ICM_Intent", intent >= 1 && intent <= 4 ? Text(kIntents[intent - 1]) : u"", 1);
    }
    // The profile choices of the Color Setting dialog are the entry's own
    // only with custom matching; every other mode prints its preset.
    if (o.nColorMatch == kColorMatchCustom) ColourProfileRows(r, o);
  }
  r.Value("ES_Resolution", Option(d.ResolutionList, o.byResolution));
  if (d.Pattern) r.Value("ES_Pattern", TableOption("Pattern", o.nColorPattern));
  if (d.ImageCompression) r.Value("ES_ImageCompression", TableOption("ImageCompression", o.nCompressMode));
  if (d.PrintWithBlack) r.Check("ES_PrintWithBlack", o.bPrintBlack).value1 = Number(o.nPrintBlack);
  r.Add("ES_FontSetting");
  r.Value("ES_FontDownload", TableOption("FontDownload", o.nFontDownLoad), 1);
  r.Check("ES_FontSubstitute", o.nTTFont, 1);
  r.Add("ES_FontSubTable", 1);
  // One step per row of the substitution table, so the count must match the size of SubTTFontName
  // and SubPrnFontName, which belong together by index.
  for (int i = 0; i < 27; ++i) {
    const std::u16string from = SubstitutedFace(o.SubTTFontName[i]);
    // Unused rows are skipped, not taken as the end, so faces behind a gap are still listed.
    if (from.empty()) continue;
    SummaryRow row;
    row.indent = 2;
    row.label = from;
    row.value1 = Field(o.SubPrnFontName[i]);
    r.Add("", 2) = row;
  }
}

void OtherRows(Rows& r, const EasySetParts& p) {
  const OEMDEV& o = *p.oemdev;
  const DeviceDescription& d = Desc();
  r.Check("ES_OverlayForPPT", o.bPPTRmvWhiteBkg);
  if (d.RectOutMode) r.Check("ES_RectOutMode", o.bRectOutMode);
  if (d.ChkBlankRatio) {
    const std::u16string ratio = TableOption("ChkBlankRatio", o.nChkBlankRatio);
    // A ratio without a name in the table is shown as its number with a percent sign.
    r.Check("ES_ChkBlankRatio", o.bChkBlankRatio).value1 = ratio.empty() ? Number(o.nChkBlankRatio) + u"%" : ratio;
  }
}

// Separators of tabs 5 and 6 show dashes in each column some row fills.
void DashSeparators(SummaryRows* rows) {
  // The first pass finds which of the three columns have text in any row. Separators are still
  // blank at this point, so they do not count themselves; this is why the dashes are written in a
  // second pass.
  bool used[3] = {false, false, false};
  for (const SummaryRow& r : *rows) {
    used[0] |= !r.label.empty();
    used[1] |= !r.value1.empty();
    used[2] |= !r.value2.empty();
  }
  const std::u16string dashes(60, u'-');
  for (SummaryRow& r : *rows) {
    if (r.data != kSummarySeparator) continue;
    if (used[0]) r.label = dashes;
    if (used[1]) r.value1 = dashes;
    if (used[2]) r.value2 = dashes;
  }
}

// In the order of the SummaryTab values: InitSummaryTabs stores index + 1 as the tab's number. A
// new tab needs its place here, in the enumeration and in the loop bound there.
constexpr const char* kTabKeys[] = {"Prop_Basic", "Prop_Layout", "Prop_Finisher", "Prop_CoverPage",
                                    "Prop_WatermarksForms", "Prop_Quality", "Prop_Other"};

}  // namespace

BOOL LoadShowSettingTable() {
  ShowSettingTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  // The count rises before the file is opened and stays raised when the load fails. Each call
  // therefore needs its own FreeShowSettingTable, whatever it returned; a further call while the
  // count is above 0 does not read the file again.
  if (t.users++ > 0) return TRUE;
  t.rows.clear();
  WCHAR path[MAX_PATH + 1] = {};
  DataFile* file = BuildUiSiblingPath(nullptr, u"VLMDRVXD.VPD", path, MAX_PATH + 1) ? DataFile_OpenW(path) : nullptr;
  if (!file) return FALSE;
  // The pairs go straight into the shared rows; the lock stays held for the whole read, so no
  // label lookup sees a half-filled table.
  const BOOL found = GetDispStringPairs(file, "Easy_ShowSetting", CollectRow, &t.rows);
  DataFile_Close(file);
  return found;
}

void FreeShowSettingTable() {
  ShowSettingTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  // The test for a positive count makes a surplus call harmless; without it the count would go
  // negative and the next load would misjudge whether it is the first.
  if (t.users > 0 && --t.users == 0) t.rows.clear();
}

void GetShowSettingText(LPCSTR key, LPWSTR buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return;
  // Emptied before the key is looked at, so an unknown key or an unloaded table leaves a valid
  // empty text in the buffer.
  buffer[0] = 0;
  if (!key || !key[0]) return;
  ShowSettingTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  // A linear search in file order: of two rows with the same key the first wins. The text is
  // copied while the lock is held, so it stays good after the table is freed.
  for (const ShowSettingRow& row : t.rows)
    if (lstrcmpiA(row.key, key) == 0) {
      lstrcpynW(buffer, row.text, int(capacity));
      return;
    }
}

BOOL EasySet_BuildSummary(int tab, const EasySetParts* parts, SummaryRows* rows) {
  if (!rows) return FALSE;
  // Cleared before any other check, so on FALSE with a valid `rows` the list is empty.
  // AddSummaryGroup relies on this when it ignores the result.
  rows->clear();
  if (!parts || !parts->oemdev) return FALSE;
  Rows r(rows);
  switch (tab) {
    case kSummaryBasic: BasicRows(r, *parts); break;
    case kSummaryLayout: LayoutRows(r, *parts); break;
    case kSummaryFinishing: FinishingRows(r, *parts); break;
    case kSummaryCoverPage: CoverRows(r, *parts); break;
    case kSummaryWatermarks: WatermarkRows(r, *parts); break;
    case kSummaryQuality: QualityRows(r, *parts); break;
    case kSummaryOther: OtherRows(r, *parts); break;
    default: return FALSE;
  }
  // Has to run after the producer, because the dashes depend on the columns that the finished rows
  // fill.
  if (tab == kSummaryWatermarks || tab == kSummaryQuality) DashSeparators(rows);
  return TRUE;
}

void InitSummaryTabs(HWND tab) {
  for (int i = 0; i < 7; ++i) {
    WCHAR text[DISP_STRING_TEXT_UNITS] = {};
    // Goes through the display string tables until one yields a text for the key; the table list
    // ends at an entry without a name. If none has it, the tab is still added with an empty label.
    for (const LocalizedTable* t = LocalizedTables(); t && t->name && !text[0]; ++t)
      if (t->kind == TableKind::DispStrings)
        FindDispStringText(reinterpret_cast<const DispStringItem*>(t->rows), kTabKeys[i], text, DISP_STRING_TEXT_UNITS);
    // "&x" shows as "x".
    std::u16string label;
    for (const WCHAR* c = text; *c; ++c) {
      // Skips the mark and keeps the character behind it: "&Basic" becomes "Basic" and "&&"
      // becomes a single "&". A mark at the very end has nothing behind it and is kept.
      if (*c == u'&' && c[1]) ++c;
      label.push_back(*c);
    }
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = label.data();
    // The SummaryTab value, 1 to 7. SelectedTab reads this number back, so the display code does
    // not depend on the tab's position.
    item.lParam = i + 1;
    SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
}

void InitSummaryColumns(HWND listView) {
  const LocalizedTable* edit = FindLocalizedTable("Dlg_EditEasySet");
  const auto* table = edit ? reinterpret_cast<const DispStringItem*>(edit->rows) : nullptr;
  RECT client{};
  GetClientRect(listView, &client);
  const char* keys[3] = {"EditEasy_Control", "EditEasy_Value1", "EditEasy_Value2"};
  // The first two columns take 250 pixels and the third the rest: a client width of 400 leaves
  // 150. A narrower list gives 0 instead of a negative width. AddSummaryGroup replaces these
  // widths once rows are shown.
  const int widths[3] = {150, 100, std::max(0, int(client.right - client.left) - 250)};
  for (int i = 0; i < 3; ++i) {
    WCHAR text[DISP_STRING_TEXT_UNITS] = {};
    if (table) FindDispStringText(table, keys[i], text, DISP_STRING_TEXT_UNITS);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = text;
    column.cx = widths[i];
    column.iSubItem = i;
    SendMessageW(listView, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  // The rows' image numbers are places in this list, so its order must agree with kSummaryNoCheck,
  // kSummaryUnchecked and kSummaryChecked.
  SendMessageW(listView, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(CreateCheckBoxImageList()));
  // The first value is the mask of styles to change, so other extended styles of the control stay
  // as they are.
  SendMessageW(listView, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

namespace {

// Texts of the row's columns from `first` on; an empty text leaves its cell alone.
void SetSummaryColumns(HWND listView, SummaryRow& row, int index, int first) {
  std::u16string* texts[3] = {&row.label, &row.value1, &row.value2};
  for (int k = first; k < 3; ++k) {
    if (texts[k]->empty()) continue;
    LVITEMW sub{};
    sub.iSubItem = k;
    sub.pszText = texts[k]->data();
    // Sets the text of an item that already exists, so the row must be inserted before this is
    // called.
    SendMessageW(listView, LVM_SETITEMTEXTW, WPARAM(index), reinterpret_cast<LPARAM>(&sub));
  }
}

LVITEMW SummaryItem(int index, LPWSTR text, int indent, int image, LPARAM data) {
  LVITEMW item{};
  // The mask makes the control take exactly these fields. iSubItem stays 0, as an insertion
  // requires, and `text` must stay valid until the insert message returns.
  item.mask = LVIF_TEXT | LVIF_INDENT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = index;
  item.pszText = text;
  item.iIndent = indent;
  item.iImage = image;
  item.lParam = data;
  return item;
}

}  // namespace

// `row` is not const because LVITEMW wants a writable text pointer; its texts are not changed
// here. The columns from 1 on are set separately, since an insertion carries the first column
// alone.
void AddSummaryRow(HWND listView, SummaryRow& row, int index) {
  LVITEMW item = SummaryItem(index, row.label.data(), row.indent, row.image, row.data);
  SendMessageW(listView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  SetSummaryColumns(listView, row, index, 1);
}

void AddSummaryBlankRow(HWND listView, int index) {
  WCHAR empty[1] = {};
  LVITEMW item = SummaryItem(index, empty, 0, kSummaryNoCheck, kSummarySeparator);
  SendMessageW(listView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

BOOL AddSummaryGroup(HWND listView, int tab, const EasySetParts* parts) {
  SummaryRows rows;
  EasySet_BuildSummary(tab, parts, &rows);
  // Painting is held back while the rows are replaced, which avoids flicker. Each path after this
  // line must reach the matching TRUE below, or the list would stop painting.
  SendMessageW(listView, WM_SETREDRAW, FALSE, 0);
  SendMessageW(listView, LVM_DELETEALLITEMS, 0, 0);
  // Rows are inserted in ascending order, because the control puts an item whose index lies past
  // the end at the end; the index used for the value columns would then no longer match.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].data == kSummarySeparator) {
      AddSummaryBlankRow(listView, int(i));
      // Starts at column 0, unlike AddSummaryRow: the blank row went in with an empty label, so
      // its first column needs its dashes as well.
      SetSummaryColumns(listView, rows[i], int(i), 0);  // the dashes
    } else {
      AddSummaryRow(listView, rows[i], int(i));
    }
  }
  // Fits each column to the wider of its header and its contents; for the last column the control
  // uses the width that is left. It must follow the insertions, since it measures the rows present
  // at that moment.
  for (int c = 0; c < 3; ++c) SendMessageW(listView, LVM_SETCOLUMNWIDTH, c, LPARAM(LVSCW_AUTOSIZE_USEHEADER));
  SendMessageW(listView, WM_SETREDRAW, TRUE, 0);
  // Turning painting back on does not redraw what changed meanwhile, so the whole list is marked
  // for repainting.
  InvalidateRect(listView, nullptr, TRUE);
  return TRUE;
}
