// The colour-capable Quality page (template 105): the colour choice as a
// list or as radio buttons, two-colour printing, print black, colour
// matching, resolution, trapping, black overprint, pattern, compression, the
// quality check boxes and edge strength, on the page skeleton. The My Tab
// page hosts it and calls TabQuality_UpdateControls after its own changes.
#include <dialog_ids.h>

#include <cstring>

#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "records/sheet_context.h"
#include "pages/quality/quality_controls.h"
#include "pages/quality/quality_page.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/page_proc.h"
#include "sheetui/preview/preview.h"
#include "state/state.h"
#include "stores/sheet/sheet.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/uictl/uictl.h"
#include "records/oemdev_values.h"
#include "exports/export_guard.h"

namespace {

constexpr FieldRef kWholeSettings{0, WORD(sizeof(OEMDEV))};
constexpr BYTE kGray = 1, kTwoColors = 2;
// A colour mode whose printing the user is warned about.
constexpr BYTE kWarnedColorMode = 3;

const DeviceDescription* Desc() { return GetDeviceDescription(); }
bool On(LONG DeviceDescription::*member) { return Desc() && Desc()->*member; }
bool Present(HWND w, int id) { return IsDlgItemPresent(w, id) != FALSE; }
bool ListForm() { return Desc() && Desc()->SelectColorUI == 1; }
bool HasTwoColors() { return On(&DeviceDescription::SelectColor2Color); }
bool PrintBlackByDriver() { return On(&DeviceDescription::PrintWithBlack); }

// The public colour field follows the colour mode: only grayscale prints in
// monochrome.
void UpdatePublicColor(PageCtx& c) {
  if (DEVMODEW* dm = Sheet_GetPublicDevMode(c.page)) {
    dm->dmColor = c.oemdev->nColorMode == kGray ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    dm->dmFields |= DM_COLOR;
  }
}

RECT ItemRect(HWND w, int id) {
  RECT r{};
  if (HWND item = GetDlgItem(w, id)) {
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}
void MoveItem(HWND w, int id, LONG x, LONG y, bool repaint) {
  HWND item = GetDlgItem(w, id);
  if (!item) return;
  const RECT r = ItemRect(w, id);
  MoveWindow(item, x, y, r.right - r.left, r.bottom - r.top, repaint);
}
void MoveItemDown(HWND w, int id, LONG by) {
  const RECT r = ItemRect(w, id);
  MoveItem(w, id, r.left, r.top + by, false);
}

// The layout after the model's choices: print black and Color Adjustment...
// close up under the colour choice; colour matching takes the place of a
// hidden Setting... button.
void Reflow(PageCtx& c, bool detailHidden) {
  const HWND w = c.window;
  RECT unit{0, 0, 3, 3};
  MapDialogRect(w, &unit);
  const LONG gap = unit.bottom;
  LONG y = ItemRect(w, ListForm() && HasTwoColors() ? ctl::kTwoColors : ctl::kColorModeGroup).bottom + gap;
  if (PrintBlackByDriver()) {
    const LONG by = y - ItemRect(w, ctl::kPrintBlack).top;
    for (int id : {ctl::kPrintBlack, ctl::kPrintBlackIcon, ctl::kPrintBlackScope}) MoveItemDown(w, id, by);
    y = ItemRect(w, ctl::kPrintBlackScope).bottom + gap;
  }
  if (On(&DeviceDescription::Dlg_ColorAdjust)) MoveItem(w, ctl::kColorAdjustButton, ItemRect(w, ctl::kColorAdjustButton).left, y, false);
  if (detailHidden) {
    const LONG by = ItemRect(w, ctl::kColorDetailButton).bottom - ItemRect(w, ctl::kColorMatch).bottom;
    for (int id : {ctl::kColorMatchIcon, ctl::kColorMatchLabel, ctl::kColorMatch}) MoveItemDown(w, id, by);
  }
}

void Init(PageCtx& c) {
  const HWND w = c.window;
  const bool hosted = MyTab_IsHosted(c.page);
  if (!hosted) {
    // Toner save takes the place of the small-character option, which no
    // model of the family offers.
    const RECT icon = ItemRect(w, ctl::kPoint4CharIcon), box = ItemRect(w, ctl::kPoint4Char);
    MoveItem(w, ctl::kTonerSaveIcon, icon.left, icon.top, true);
    MoveItem(w, ctl::kTonerSave, box.left, box.top, true);
  }
  const bool mono = IsMonoDriver(c.page);
  if (ListForm()) {
    for (int id : {ctl::kSelectColorLabel, ctl::kSelectColor, ctl::kSelectColorIcon})
      ShowDlgItem(w, id, IsControlAvailable(c.page, DWORD(id)));
    for (int id : {ctl::kColorModeGroup, ctl::kColorModeColor, ctl::kColorModeGray}) ShowDlgItem(w, id, FALSE);
    for (int id : {ctl::kTwoColorsLabel, ctl::kTwoColors})
      ShowDlgItem(w, id, HasTwoColors() && IsControlAvailable(c.page, DWORD(id)));
  } else {
    for (int id : {ctl::kSelectColorLabel, ctl::kSelectColor, ctl::kTwoColorsLabel, ctl::kTwoColors})
      ShowDlgItem(w, id, FALSE);
    ShowDlgItem(w, ctl::kSelectColorIcon, Desc() && Desc()->DmColor == 3 && Desc()->SelectColorUI == 2 && !mono);
    // The radio form shows its radios: they are the model's only colour choice.
    for (int id : {ctl::kColorModeGroup, ctl::kColorModeColor, ctl::kColorModeGray}) ShowDlgItem(w, id, TRUE);
  }
  QualityFill(w, ctl::kColorMatch);
  const bool detailHidden = !ColorMatchHasSettings(w);
  if (detailHidden) {
    ShowDlgItem(w, ctl::kColorDetailButton, FALSE);
    ShowDlgItem(w, ctl::kColorDetailIcon, FALSE);
  }
  if (!hosted) Reflow(c, detailHidden);
}

// What the page shows, in the order the user reads it.
constexpr int kShown[] = {ctl::kColorModeColor, ctl::kSelectColor,  ctl::kTwoColors,    ctl::kPrintBlack,
                          ctl::kPrintBlackScope, ctl::kAutoTrapping, ctl::kBlackOverPrint, ctl::kBlackOverPrintScope,
                          ctl::kColorMatch,     ctl::kResolution,   ctl::kGlossyMode,   ctl::kTonerSave,
                          ctl::kPoint4Char,     ctl::kDiminBarcode, ctl::kColorSeparation, ctl::kCompression,
                          ctl::kPattern,        ctl::kEdgeType,     ctl::kEdgeLevel};

void SelectAll(PageCtx& c) {
  for (int id : kShown) {
    if (id == ctl::kSelectColor && !ListForm()) continue;
    if (id == ctl::kColorModeColor && ListForm()) continue;
    if (id == ctl::kTwoColors && !HasTwoColors()) continue;
    QualitySelect(c, id);
  }
}

void Fill(PageCtx& c) {
  const HWND w = c.window;
  for (int id : {ctl::kColorMatch, ctl::kResolution, ctl::kCompression, ctl::kEdgeLevel, ctl::kPattern,
                 ctl::kPrintBlackScope, ctl::kBlackOverPrintScope})
    QualityFill(w, id);
  if (ListForm()) QualityFill(w, ctl::kSelectColor);
  if (HasTwoColors()) QualityFill(w, ctl::kTwoColors);
  SelectAll(c);
}

void Update(PageCtx& c) {
  const HWND w = c.window;
  const OEMDEV& d = *c.oemdev;
  const BYTE mode = d.nColorMode;
  EnableDlgItem(w, ctl::kColorDetailButton, ColorDetailEnabled(c));
  EnableDlgItem(w, ctl::kColorSeparation,
                (mode == 0 || mode == 2 || mode == 3 || mode == 4) && On(&DeviceDescription::ColorSeparation));
  const bool twoColors = mode == kTwoColors && HasTwoColors();
  EnableDlgItem(w, ctl::kTwoColorsLabel, twoColors);
  EnableDlgItem(w, ctl::kTwoColors, twoColors);
  // The stop icon says why the two-colour list is off; without the list
  // (the radio form) there is nothing to explain.
  ShowDlgItem(w, ctl::kTwoColorsIcon, ListForm() && HasTwoColors() && !twoColors);
  UpdateEdgeControls(c);
  UpdatePrinterInfoButton(w, c.page);
  if (IsMonoDriver(c.page)) {
    for (int id : {ctl::kSelectColorLabel, ctl::kSelectColor, ctl::kSelectColorIcon, ctl::kTwoColorsLabel,
                   ctl::kTwoColors, ctl::kColorModeColor, ctl::kColorModeGray, ctl::kColorModeGroup})
      EnableDlgItem(w, id, FALSE);
    ShowDlgItem(w, ctl::kTwoColorsIcon, FALSE);
  }
  const bool compression =
      !(Sheet_IsPropSheetData(c.page) && On(&DeviceDescription::ImageCompression) && mode == kGray);
  EnableDlgItem(w, ctl::kCompressionLabel, compression);
  EnableDlgItem(w, ctl::kCompression, compression);
  if (PrintBlackByDriver() && mode == kGray) {
    EnableDlgItem(w, ctl::kPrintBlack, TRUE);
    EnableDlgItem(w, ctl::kPrintBlackScope, d.bPrintBlack != 0);
  } else {
    EnableDlgItem(w, ctl::kPrintBlack, FALSE);
    EnableDlgItem(w, ctl::kPrintBlackScope, FALSE);
    EnableDlgItem(w, ctl::kPrintBlackIcon, PrintBlackByDriver());
  }
  const DeviceDescription* desc = Desc();
  const bool copyGuard = Sheet_IsPropSheetData(c.page) && desc && desc->CopyProtect == oemval::kCopyProtectDriver &&
                         desc->CopyProtectDriverDlg && desc->CopyProtect_DlgType == 1 && d.bCopyProtect;
  EnableDlgItem(w, ctl::kTonerSave, !copyGuard);
}

// The colour choice keeps the public colour field in step.
int ReadColorChoice(PageCtx& c, int) {
  const int read = QualityRead(c, ListForm() ? ctl::kSelectColor : ctl::kColorModeColor);
  UpdatePublicColor(c);
  return read;
}

// Leaving the page never fails. Print black, trapping and black overprint
// are stored by their own handlers alone.
int Validate(PageCtx& c) {
  ReadColorChoice(c, 0);
  if (HasTwoColors()) QualityRead(c, ctl::kTwoColors);
  for (int id : {ctl::kColorMatch, ctl::kResolution, ctl::kGlossyMode, ctl::kTonerSave, ctl::kPoint4Char,
                 ctl::kDiminBarcode, ctl::kColorSeparation, ctl::kCompression, ctl::kPattern, ctl::kEdgeType,
                 ctl::kEdgeLevel})
    QualityRead(c, id);
  return 0;
}

INT_PTR OnColorChoice(PageCtx& c, int id) {
  QualityChange(c, id, ReadColorChoice);
  // A refusal put the mode back: the public field follows it.
  UpdatePublicColor(c);
  // The mode that stands after the rules is the one warned about.
  if (id == ctl::kSelectColor && c.oemdev->nColorMode == kWarnedColorMode)
    PoolMessageBox(c.window, 7, 446, 0, MB_ICONWARNING, 0, 0);
  return 1;
}

// Default 1032: the default settings of every field the page shows, and the
// colour settings the colour popups edit. Whatever differed counts as a
// change, the colour settings too, so the sheet and the favourite name
// learn of it.
INT_PTR OnDefault(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page);
  if (!defaults) return 1;
  const HWND w = c.window;
  FocusDlgItem(w, ctl::kDefaultButton);
  PageChange change(c, ctl::kDefaultButton);
  change.Keep(kWholeSettings);
  const UIWorkArea* work = Sheet_GetWorkArea(c.page);
  const bool colourShown = ListForm() ? Present(w, ctl::kSelectColor) : Present(w, ctl::kColorModeColor);
  if (colourShown && !(work && IsFixSettingKey(&work->FixSetting, "SelectColor"))) {
    d.nColorMode = defaults->nColorMode;
    UpdatePublicColor(c);
  }
  if (Present(w, ctl::kColorMatch)) d.nColorMatch = defaults->nColorMatch;
  CopyColorSettings(*defaults, d);
  QualityTakeDefaults(c, *defaults,
                      {ctl::kResolution, ctl::kTonerSave, ctl::kPoint4Char, ctl::kDiminBarcode, ctl::kColorSeparation,
                       ctl::kCompression, ctl::kPattern, ctl::kTwoColors, ctl::kGlossyMode, ctl::kEdgeType,
                       ctl::kEdgeLevel, ctl::kPrintBlack, ctl::kPrintBlackScope, ctl::kAutoTrapping,
                       ctl::kBlackOverPrint, ctl::kBlackOverPrintScope});
  SelectAll(c);
  const bool changed = change.Changed();
  if (changed) DoConstraints(0, w, c.tooltip, 0, -1, 0);
  change.Finish();
  if (changed) MyTab_SetResultFlags(w, c.page, 1);
  return 1;
}

INT_PTR Command(PageCtx& c, int id, WORD code) {
  if (code == BN_CLICKED) {
    switch (id) {
      case ctl::kColorModeColor:
      case ctl::kColorModeGray: return OnColorChoice(c, id);
      case ctl::kGlossyMode:
      case ctl::kTonerSave:
      case ctl::kPoint4Char:
      case ctl::kDiminBarcode:
      case ctl::kColorSeparation:
      case ctl::kEdgeType:
      case ctl::kPrintBlack:
      case ctl::kAutoTrapping:
      case ctl::kBlackOverPrint: return QualityChange(c, id, QualityRead);
      case ctl::kColorDetailButton: return QualityColorDetail(c);
      case ctl::kColorAdjustButton:
        return QualityPopup(c, id, Desc() && Desc()->Dlg_ColorAdjustType == 3 ? Popup_ColorAdjust2Dlg : Popup_ColorAdjustDlg);
      case ctl::kFontSettingButton: return QualityPopup(c, id, Popup_FontSettingDlg);
      case ctl::kDefaultButton: return OnDefault(c);
      case ctl::kFavoritesSave:
      case ctl::kFavoritesEdit: PageKit_Update(c); return 1;
      default: return 0;
    }
  }
  if (code == CBN_SELENDOK) {
    switch (id) {
      case ctl::kSelectColor: return OnColorChoice(c, id);
      case ctl::kTwoColors:
      case ctl::kResolution:
      case ctl::kCompression:
      case ctl::kPattern:
      case ctl::kEdgeLevel:
      case ctl::kPrintBlackScope:
      case ctl::kBlackOverPrintScope: return QualityChange(c, id, QualityRead);
      default: return 0;
    }
  }
  if (id == ctl::kColorMatch && code == LBN_SELCHANGE) return QualityChange(c, id, QualityRead);
  return 0;
}

BOOL DrawItem(PageCtx&, const DRAWITEMSTRUCT* item) { return DrawQualityItem(item); }

UINT ItemHeight(int id) {
  switch (id) {
    case ctl::kResolution:
    case ctl::kCompression:
    case ctl::kPattern:
    case ctl::kSelectColor:
    case ctl::kTwoColors:
    case ctl::kEdgeLevel:
    case ctl::kPrintBlackScope:
    case ctl::kBlackOverPrintScope: return 16;
    default: return 0;
  }
}

const PageDef kQualityColour = {
    .dialogId = tpl::kQuality,
    .hookDialogId = tpl::kQuality,
    .chain = HookChain::PaperListFirst,
    .refresh = RefreshOrder::PassesThenFill,
    .activationPasses = kPassFixNup | kPassFixBooklet,
    .helpContext = 6000,
    .logoCode = kLogoQualityInitialize,
    .destroyResult = 0,
    .dispTable = "Property_6",
    .controls = kQualityColourControls,
    .commonRows = CommonRows::StripAndMyTabFrames,
    .init = Init,
    .correct = nullptr,  // no correction before the fill
    .fill = Fill,
    .update = Update,
    .validate = Validate,
    .apply = nullptr,    // the plug-in host's callback alone
    .command = Command,
    .drawItem = DrawItem,
    .measureItem = ItemHeight,
};

}  // namespace

const PageDef& QualityColourPageDef() { return kQualityColour; }

VLM_EXPORT INT_PTR Prc_DocQualityProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  return RunPageProc(kQualityColour, window, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}

void TabQuality_UpdateControls(HWND window, const PROPSHEETPAGEW*) {
  if (std::optional<PageCtx> c = PageKit_Context(kQualityColour, window)) PageKit_Update(*c);
}
