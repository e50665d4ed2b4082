// The Quality page of the monochrome printer (template 2531): colour
// matching, resolution, pattern, image compression, toner save, print black
// and edge strength, the colour and font popups, on the page skeleton.
#include <dialog_ids.h>

#include <cstring>

#include "dialogs/launch/launch.h"
#include "model/device_description.h"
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
#include "uikit/uictl/uictl.h"
#include "records/oemdev_values.h"
#include "exports/export_guard.h"

namespace {

constexpr FieldRef kWholeSettings{0, WORD(sizeof(OEMDEV))};
// The colour conversion of the three object kinds (image, text, graphics):
// the twelve bytes from ColorImage.nColorChg to ColorGraphics.nDestProfile.
constexpr FieldRef kColorObjects{WORD(offsetof(OEMDEV, ColorImage)), 12};

const DeviceDescription* Desc() { return GetDeviceDescription(); }
bool On(LONG DeviceDescription::*member) { return Desc() && Desc()->*member; }
// The pattern and compression lists belong to the system's own sheets.
bool OwnList(const PageCtx& c, LONG DeviceDescription::*sw) { return Sheet_IsPropSheetData(c.page) && On(sw); }

void SelectEdgeAndBlack(PageCtx& c) {
  for (int id : {ctl::kColorMatch, ctl::kResolution, ctl::kEdgeType, ctl::kEdgeLevel, ctl::kPrintBlack,
                 ctl::kPrintBlackScope})
    QualitySelect(c, id);
}

void Fill(PageCtx& c) {
  if (On(&DeviceDescription::Dnst_TonerSave)) QualitySelect(c, ctl::kTonerSave);
  if (OwnList(c, &DeviceDescription::Pattern)) {
    QualityFill(c.window, ctl::kPattern);
    QualitySelect(c, ctl::kPattern);
  }
  if (OwnList(c, &DeviceDescription::ImageCompression)) {
    QualityFill(c.window, ctl::kCompression);
    QualitySelect(c, ctl::kCompression);
  }
  for (int id : {ctl::kColorMatch, ctl::kResolution, ctl::kPrintBlackScope, ctl::kEdgeLevel}) QualityFill(c.window, id);
  SelectEdgeAndBlack(c);
  // Without an ICM or custom matching there is nothing to set.
  if (!ColorMatchHasSettings(c.window)) {
    ShowDlgItem(c.window, ctl::kColorDetailButton, FALSE);
    ShowDlgItem(c.window, ctl::kColorDetailIcon, FALSE);
  }
}

void Update(PageCtx& c) {
  const HWND w = c.window;
  const OEMDEV& d = *c.oemdev;
  EnableDlgItem(w, ctl::kColorDetailButton, ColorDetailEnabled(c));
  const bool compression = !(Sheet_IsPropSheetData(c.page) && On(&DeviceDescription::ImageCompression) &&
                             d.nColorMode == oemval::kColorModeGrey);
  EnableDlgItem(w, ctl::kCompressionLabel, compression);
  EnableDlgItem(w, ctl::kCompression, compression);
  EnableDlgItem(w, ctl::kPrintBlackScope, d.bPrintBlack != 0);
  UpdateEdgeControls(c);
  UpdatePrinterInfoButton(w, c.page);
}

// Leaving the page never fails: what the user chose is stored.
int Validate(PageCtx& c) {
  if (On(&DeviceDescription::Dnst_TonerSave)) QualityRead(c, ctl::kTonerSave);
  if (OwnList(c, &DeviceDescription::Pattern)) QualityRead(c, ctl::kPattern);
  if (OwnList(c, &DeviceDescription::ImageCompression)) QualityRead(c, ctl::kCompression);
  for (int id : {ctl::kColorMatch, ctl::kResolution, ctl::kEdgeType, ctl::kEdgeLevel}) QualityRead(c, id);
  return 0;
}

// Default 1032: the default settings of every field the page shows, and of
// the colour conversion behind the colour popups. Whatever differed counts
// as a change, the colour conversion too, so the sheet and the favourite
// name learn of it.
INT_PTR OnDefault(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page);
  if (!defaults) return 1;
  const HWND w = c.window;
  FocusDlgItem(w, ctl::kDefaultButton);
  PageChange change(c, ctl::kDefaultButton);
  change.Keep(kWholeSettings);
  d.nColorMatch = defaults->nColorMatch;
  std::memcpy(reinterpret_cast<BYTE*>(&d) + kColorObjects.offset,
              reinterpret_cast<const BYTE*>(defaults) + kColorObjects.offset, kColorObjects.size);
  QualityTakeDefaults(c, *defaults,
                      {ctl::kResolution, ctl::kTonerSave, ctl::kCompression, ctl::kPattern, ctl::kEdgeType,
                       ctl::kEdgeLevel, ctl::kPrintBlack, ctl::kPrintBlackScope});
  const bool changed = change.Changed();
  if (changed) DoConstraints(0, w, c.tooltip, 0, -1, 0);
  if (On(&DeviceDescription::Dnst_TonerSave)) QualitySelect(c, ctl::kTonerSave);
  if (OwnList(c, &DeviceDescription::Pattern)) QualitySelect(c, ctl::kPattern);
  if (OwnList(c, &DeviceDescription::ImageCompression)) QualitySelect(c, ctl::kCompression);
  SelectEdgeAndBlack(c);
  change.Finish();
  if (changed) MyTab_SetResultFlags(w, c.page, 1);
  return 1;
}

INT_PTR Command(PageCtx& c, int id, WORD code) {
  if (code == BN_CLICKED) {
    switch (id) {
      case ctl::kTonerSave:
      case ctl::kEdgeType:
      case ctl::kPrintBlack: return QualityChange(c, id, QualityRead);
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
      case ctl::kResolution:
      case ctl::kCompression:
      case ctl::kPattern:
      case ctl::kEdgeLevel:
      case ctl::kPrintBlackScope: return QualityChange(c, id, QualityRead);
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
    case ctl::kEdgeLevel: return 16;
    default: return 0;
  }
}

const PageDef kQualityMono = {
    .dialogId = tpl::kQualityMono,
    .hookDialogId = tpl::kQualityMono,
    .chain = HookChain::PaperListFirst,
    .refresh = RefreshOrder::PassesThenFill,
    .activationPasses = kPassFixNup | kPassFixBooklet,
    .helpContext = 6000,
    .logoCode = kLogoQualityInitialize,
    .destroyResult = 0,
    .dispTable = "Property_6",
    .controls = kQualityMonoControls,
    .commonRows = CommonRows::StripAndMyTabFrames,
    .init = nullptr,     // nothing to set up beyond the skeleton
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

const PageDef& QualityMonoPageDef() { return kQualityMono; }

VLM_EXPORT INT_PTR Prc_DocQualityPrnMonoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  return RunPageProc(kQualityMono, window, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}
