// The questions job control asks of the model record and the job settings:
// which job kinds must be recorded, whether a page can be printed two-sided,
// and the keywords of a page's paper, tray and media type.
#include "jobctl/jobctl_internal.h"

#include "model/device_description.h"
#include "model/device_options.h"
#include "model/oemdev_model.h"
#include "model/option_lists.h"
#include "coremodel/model.h"
#include "records/oemdev_values.h"

namespace {

const DeviceDescription* Desc(const CorePDEV* pdev) { return pdev->native.desc; }

LONG Switch(const CorePDEV* pdev, LONG DeviceDescription::*field) {
  const DeviceDescription* desc = Desc(pdev);
  return desc ? desc->*field : 0;
}

BOOL HasDeviceStorage(const CorePDEV* pdev) {
  const DevOption& dev = const_cast<CorePDEV*>(pdev)->job.devDMode.devOption;
  return Model_HasHDD(dev, pdev->native.deviceOptions) || Model_HasMemoryCard(dev, pdev->native.deviceOptions);
}

const OEMDEV& Oem(const CorePDEV* pdev) { return pdev->job.oemdev; }

BOOL FormCapture(const CorePDEV* pdev) {
  const OEMDEV& o = Oem(pdev);
  LONG kind = Switch(pdev, &DeviceDescription::Overlay_DlgType);
  return (kind == 1 && o.bCreateForm) || (kind == 2 && (o.nOverlay_Switch_op == 1 || o.nOverlay_Switch_op == 4));
}

BOOL HostOverlay(const CorePDEV* pdev) {
  const OEMDEV& o = Oem(pdev);
  LONG kind = Switch(pdev, &DeviceDescription::Overlay_DlgType);
  BOOL inUse = (kind == 1 && o.bOverlay) || (kind == 2 && o.nOverlay_Switch_op == 2);
  return inUse && o.nFormListPos != -1 && !FormCapture(pdev);
}

BOOL Poster(const CorePDEV* pdev) { return oemval::IsPoster(Oem(pdev)); }

BOOL SeparatorJob(const CorePDEV* pdev) { return Model_IsSeparatorJob(Desc(pdev), Oem(pdev)); }
BOOL OhpJob(const CorePDEV* pdev) { return Model_IsOhpJob(Desc(pdev), Oem(pdev)) && Oem(pdev).nOHPMode; }

}  // namespace

BOOL Job_IsFormCapture(const CorePDEV* pdev) { return FormCapture(pdev); }
BOOL Job_UsesHostOverlay(const CorePDEV* pdev) { return HostOverlay(pdev); }

BOOL Job_IsBooklet(const CorePDEV* pdev) { return oemval::IsDriverBooklet(Desc(pdev), Oem(pdev)); }

BOOL Job_IsNupOrBooklet(const CorePDEV* pdev) { return Model_IsNupOrBookletJob(Desc(pdev), Oem(pdev)); }

namespace {

BOOL CollationAsked(const CorePDEV* pdev) {
  const DEVMODEW& dm = pdev->job.dm;
  return (dm.dmCollate == 1 || Oem(pdev).bCollate) && dm.dmCopies != 1;
}

// The device sorts the copies itself (the job header asks it to).
BOOL DeviceCollates(const CorePDEV* pdev) {
  return Switch(pdev, &DeviceDescription::Collate) && HasDeviceStorage(pdev);
}

}  // namespace

BOOL Job_DriverCollatesCopies(const CorePDEV* pdev) { return CollationAsked(pdev) && !DeviceCollates(pdev); }

CopyFacts Job_CopyFacts(const CorePDEV* pdev) {
  const OEMDEV& o = Oem(pdev);
  CopyFacts f{};
  f.copies = static_cast<WORD>(o.nCopies > 1 ? o.nCopies : 1);
  f.collate = CollationAsked(pdev);
  f.deviceCollates = DeviceCollates(pdev);
  f.leadingSeparator = SeparatorJob(pdev) && o.CoverPrinter.nSeparatorMode == 1;
  f.separatorByDriver = Model_SeparatorByDriver(Desc(pdev));
  return f;
}

CopySets Job_CopySets(const CopyFacts& f) {
  if (!f.collate) return {1, f.copies};
  // The driver's one separator sheet must come before all copies: the
  // device is not asked to collate then, so the driver repeats the sets.
  if (f.leadingSeparator && f.separatorByDriver) return {f.copies, 1};
  // The device makes the collated copies from the job header's count: the
  // body goes out once, each sheet once. Otherwise the driver repeats it.
  return f.deviceCollates ? CopySets{1, 1} : CopySets{f.copies, 1};
}

BOOL Job_NeedsRecording(const CorePDEV* pdev) {
  const OEMDEV& o = Oem(pdev);
  if (o.bStopBlankPaper) return TRUE;
  if (Model_IsFrontCoverJob(Desc(pdev), o) && o.nFrontCoverMode) return TRUE;
  if (Model_IsBackCoverJob(Desc(pdev), o) && o.nBackCoverMode) return TRUE;
  if (SeparatorJob(pdev) && o.CoverPrinter.nSeparatorMode) return TRUE;
  if (OhpJob(pdev)) return TRUE;
  if (Job_IsBooklet(pdev) || FormCapture(pdev) || HostOverlay(pdev)) return TRUE;
  if (Job_DriverCollatesCopies(pdev) || Poster(pdev)) return TRUE;
  return Switch(pdev, &DeviceDescription::ChkBlankRatio) && o.bChkBlankRatio;
}

BOOL Job_NeedsSelfContainedPages(const CorePDEV* pdev) {
  const OEMDEV& o = Oem(pdev);
  if (o.bStopBlankPaper) return TRUE;
  if (SeparatorJob(pdev) && o.CoverPrinter.nSeparatorMode == 1 && Job_DriverCollatesCopies(pdev)) return TRUE;
  if (OhpJob(pdev) || Job_IsBooklet(pdev) || FormCapture(pdev) || HostOverlay(pdev)) return TRUE;
  if (Job_DriverCollatesCopies(pdev) || Poster(pdev)) return TRUE;
  // The body goes out once per copy set (the driver's leading separator
  // sheet makes the driver repeat it even where the device could collate).
  return Job_CopySets(Job_CopyFacts(pdev)).sets > 1;
}

BOOL Job_CanPrintDuplex(const CorePDEV* pdev, const PageSettings& ps) { return Model_CanPrintDuplex(Desc(pdev), ps); }

static const char* KeywordOf(const OptionRecord* list, LONG id) {
  const OptionRecord* row = list ? FindOptionById(list, id) : nullptr;
  return row && row->keyword[0] ? row->keyword : nullptr;
}

const char* Model_TrayKeyword(const CorePDEV* pdev, LONG tray) {
  return Desc(pdev) ? KeywordOf(Desc(pdev)->InTrayList, tray) : nullptr;
}

const char* Model_MediaKeyword(const CorePDEV* pdev, LONG media) {
  return Desc(pdev) ? KeywordOf(Desc(pdev)->MediaTypeList, media) : nullptr;
}

void Model_GetOutputPaperForPage(const CorePDEV* pdev, const PageSettings& ps, PagePaper* out) {
  *out = Model_GetOutputPaperSize(Desc(pdev), ps.nPaperSize, ps.sizPaperCx, ps.sizPaperCy, ps.nOutPaperSize,
                                  ps.sizOutPaperCx, ps.sizOutPaperCy);
}
