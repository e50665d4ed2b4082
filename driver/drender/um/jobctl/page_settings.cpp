// The page-dependent settings of one page, copied between the job's OEMDEV
// and the PageSettings snapshot that travels with every recorded page.
#include <cstring>

#include "jobctl/jobctl_internal.h"

static_assert(sizeof(OemWmkInfo) == sizeof(PageSettings::WmkInfo));

void PageSettings_FromOEMDEV(const OEMDEV& oem, PageSettings* ps) {
  std::memset(ps, 0, sizeof *ps);
  ps->nPaperSize = oem.nPaperSize;
  ps->sizPaperCx = oem.sizPaper.cx;
  ps->sizPaperCy = oem.sizPaper.cy;
  ps->nOutPaperSize = oem.nOutPaperSize;
  ps->sizOutPaperCx = oem.sizOutPaper.cx;
  ps->sizOutPaperCy = oem.sizOutPaper.cy;
  ps->nMediaType = oem.nMediaType;
  ps->nDefaultSource = oem.nDefaultSource;
  ps->nOrientation = oem.nOrientation;
  ps->nBookletOrder = oem.nBookletOrder;
  ps->nScale = oem.nScale;
  ps->nBinding = oem.nBinding;
  ps->bBinding = oem.bBinding;
  ps->nBindingUp = oem.nBindingUp;
  ps->nBindingDown = oem.nBindingDown;
  ps->bNup = oem.bNup;
  ps->nNup = oem.nNup;
  ps->nDuplex = oem.nDuplex;
  ps->bRotate180 = oem.bRotate180;
  ps->nPageLayout = oem.nPageLayout;
  ps->bPageBorder = oem.bPageBorder;
  ps->bImgShift = oem.bImgShift;
  ps->nFrontImgShiftX = oem.nFrontImgShiftX;
  ps->nFrontImgShiftY = oem.nFrontImgShiftY;
  ps->nBackImgShiftX = oem.nBackImgShiftX;
  ps->nBackImgShiftY = oem.nBackImgShiftY;
  ps->bWmk = oem.bWmk;
  ps->wWmkListPos = static_cast<SHORT>(oem.wWmkListPos);
  std::memcpy(ps->WmkInfo, &oem.WmkInfo, sizeof ps->WmkInfo);
  ps->bHeadFooter = oem.bHeadFooter;
  ps->bNumbering = oem.bNumbering;
  ps->nNumberingType = oem.nNumberingType;
  ps->nNumberingDensity = oem.nNumberingDensity;
  ps->nNumberingColor = oem.nNumberingColor;
  ps->nNumberingMode = oem.nNumberingMode;
  ps->nNumberingStartNum = oem.nNumberingStartNum;
  ps->bDateStamp = oem.bDateStamp;
  ps->nDateStampType = oem.nDateStampType;
  ps->nDateStampMode = oem.nDateStampMode;
  ps->bPageStamp = oem.bPageStamp;
  ps->nPageStampMode = oem.nPageStampMode;
  ps->nPageStampStartPage = oem.nPageStampStartPage;
  ps->nPageStampStartNum = oem.nPageStampStartNum;
}

void PageSettings_ToOEMDEV(const PageSettings& ps, OEMDEV* oem) {
  oem->nPaperSize = ps.nPaperSize;
  oem->sizPaper.cx = ps.sizPaperCx;
  oem->sizPaper.cy = ps.sizPaperCy;
  oem->nOutPaperSize = ps.nOutPaperSize;
  oem->sizOutPaper.cx = ps.sizOutPaperCx;
  oem->sizOutPaper.cy = ps.sizOutPaperCy;
  oem->nMediaType = ps.nMediaType;
  oem->nDefaultSource = ps.nDefaultSource;
  oem->nOrientation = ps.nOrientation;
  oem->nBookletOrder = ps.nBookletOrder;
  oem->nScale = ps.nScale;
  oem->nBinding = ps.nBinding;
  oem->bBinding = ps.bBinding;
  oem->nBindingUp = ps.nBindingUp;
  oem->nBindingDown = ps.nBindingDown;
  oem->bNup = ps.bNup;
  oem->nNup = ps.nNup;
  oem->nDuplex = ps.nDuplex;
  oem->bRotate180 = ps.bRotate180;
  oem->nPageLayout = ps.nPageLayout;
  oem->bPageBorder = ps.bPageBorder;
  oem->bImgShift = ps.bImgShift;
  oem->nFrontImgShiftX = ps.nFrontImgShiftX;
  oem->nFrontImgShiftY = ps.nFrontImgShiftY;
  oem->nBackImgShiftX = ps.nBackImgShiftX;
  oem->nBackImgShiftY = ps.nBackImgShiftY;
  oem->bWmk = ps.bWmk;
  oem->wWmkListPos = static_cast<WORD>(ps.wWmkListPos);
  std::memcpy(&oem->WmkInfo, ps.WmkInfo, sizeof ps.WmkInfo);
  oem->bHeadFooter = ps.bHeadFooter;
  oem->bNumbering = ps.bNumbering;
  oem->nNumberingType = ps.nNumberingType;
  oem->nNumberingDensity = ps.nNumberingDensity;
  oem->nNumberingColor = ps.nNumberingColor;
  oem->nNumberingMode = ps.nNumberingMode;
  oem->nNumberingStartNum = ps.nNumberingStartNum;
  oem->bDateStamp = ps.bDateStamp;
  oem->nDateStampType = ps.nDateStampType;
  oem->nDateStampMode = ps.nDateStampMode;
  oem->bPageStamp = ps.bPageStamp;
  oem->nPageStampMode = ps.nPageStampMode;
  oem->nPageStampStartPage = ps.nPageStampStartPage;
  oem->nPageStampStartNum = ps.nPageStampStartNum;
}

void Page_CaptureSettings(CorePDEV* pdev) {
  PageSettings_FromOEMDEV(CoreOemDev(pdev), &pdev->pageSettings);
  pdev->pageSettings.bJobStarted = pdev->jobStarted;
  pdev->pageSettings.byTabPaperMark = 255;
}

void Page_ApplySettings(CorePDEV* pdev) { PageSettings_ToOEMDEV(pdev->pageSettings, &CoreOemDev(pdev)); }
