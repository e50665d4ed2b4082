/*
 * Carries an application's public DEVMODE fields into the driver's document block and writes the
 * block's values back into the public fields. A merge takes the announced fields one by one, then
 * normalises the dependent layout fields, and last calls the update, so the public record shows
 * what the block accepted and not what was asked for. Values the model does not offer mostly leave
 * the block as it was. The paper list used by both directions is collected from the model, the
 * installed options and a printer handle. The reset fills the block first and then runs the same
 * update.
 */
#include <vlmplat/windows.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "dmmerge/dmmerge.h"
#include "stores/dmode/dmode.h"
#include "stores/dmode/layout.h"
#include "layout/layout.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "model/paper_ranges.h"
#include "model/switches.h"
#include "stores/papers/papers.h"
#include "records/devdmode.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "stores/settings/opened_printer.h"
#include "stores/settings/settings.h"
#include "stores/setfile/offered_values.h"
#include "state/state.h"
#include "exports/export_guard.h"

namespace {

// The printer the paper lists read: the block's own handle, else the one
// opened by name.
HANDLE PaperPrinter(const OEMDEV& block, HANDLE byName) {
  // The block keeps the handle in 32 bits, where 0 and all ones mean none. It is widened without a
  // sign, so the upper half of a 64-bit handle is zero.
  DWORD h = block.hPrinter;
  if (h != 0 && h != 0xFFFFFFFFu) return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(h));
  return byName;
}

// An inch is 254 tenths of a millimetre, and adding 127 rounds to the nearest unit. A width of
// 2100 gives 827 hundredths or 8268 thousandths of an inch.
LONG TenthsToInch(LONG v, bool thousandths) { return thousandths ? (v * 1000 + 127) / 254 : (v * 100 + 127) / 254; }

// The first model paper row within 3 (0.1 mm) of the size, both bounds inclusive.
const PaperRow* MatchPaperRow(const DeviceDescription& desc, LONG width, LONG length) {
  // The list ends at a row with an empty keyword. The cast relies on a paper row beginning with
  // the common option record.
  for (const OptionRecord* r = desc.PaperSizeList; r && r->keyword[0]; r = NextOptionRow(r)) {
    const PaperRow* row = reinterpret_cast<const PaperRow*>(r);
    // Against a row of 2100 by 2970, a size of 2098 by 2972 matches with differences of 2 and -2;
    // a width of 2096 differs by 4 and does not.
    LONG dw = row->width - width, dl = row->length - length;
    if (dw >= -3 && dw <= 3 && dl >= -3 && dl <= 3) return row;
  }
  return nullptr;
}

void MergePaper(const DeviceDescription& desc, OEMDEV& d, const DEVMODEW& in, DWORD fields,
                const std::vector<CapsPaper>& papers, const DevOption* devOption) {
  // A size the application did not announce is the block's current custom size.
  LONG width = (fields & DM_PAPERWIDTH) ? LONG{in.dmPaperWidth} : LONG{d.sizInUserDefPaperMM.cx};
  LONG length = (fields & DM_PAPERLENGTH) ? LONG{in.dmPaperLength} : LONG{d.sizInUserDefPaperMM.cy};
  LONG id = in.dmPaperSize;
  // Paper size 0 leaves the choice to the dimensions: a model paper of nearly that size, or else
  // the user-defined size 256.
  if (id == 0) {
    const PaperRow* row = MatchPaperRow(desc, width, length);
    id = row ? row->head.id : 256;
  }
  LONG position = FindCapsPaper(papers, id);
  // A paper missing from the collected list changes nothing in the block, neither its size nor its
  // margins.
  if (position < 0) return;
  // The user-defined size goes on even when it is already chosen, because its dimensions may be
  // new.
  if (d.nPaperSize == in.dmPaperSize && d.nPaperSize != 256) return;
  d.nPaperSize = static_cast<SHORT>(id);

  const CapsPaper& entry = papers[position];
  LONG cx = entry.width, cy = entry.length;
  if (id == 256) {
    PaperExtent lo = {}, hi = {};
    GetPaperExtentRange(devOption, GetDeviceOptionTable(), &desc, &lo, &hi);
    // Each side is held within the model's range on its own. With a width range of 1000 to 3000, a
    // request for 500 becomes 1000 and one for 3200 becomes 3000.
    cx = width < lo.width ? lo.width : width;
    if (cx > hi.width) cx = hi.width;
    cy = length < lo.length ? lo.length : length;
    if (cy > hi.length) cy = hi.length;
    // The inch fields are derived again only when the millimetres change; otherwise rounding could
    // alter inch values that already belong to this size.
    if (cx != d.sizInUserDefPaperMM.cx || cy != d.sizInUserDefPaperMM.cy) {
      d.sizInUserDefPaperMM.cx = static_cast<SHORT>(cx);
      d.sizInUserDefPaperMM.cy = static_cast<SHORT>(cy);
      bool mfp = desc.PaperSizeFigureMFP != 0;
      d.sizInUserDefPaperIN.cx = TenthsToInch(cx, mfp);
      d.sizInUserDefPaperIN.cy = TenthsToInch(cy, mfp);
    }
  }
  d.rcMargin.left = static_cast<SHORT>(entry.margins[0]);
  d.rcMargin.top = static_cast<SHORT>(entry.margins[1]);
  d.rcMargin.right = static_cast<SHORT>(entry.margins[2]);
  d.rcMargin.bottom = static_cast<SHORT>(entry.margins[3]);
  d.sizPaper.cx = static_cast<SHORT>(cx);
  d.sizPaper.cy = static_cast<SHORT>(cy);
  // The size is stored here before FitScale runs, since the paper lookup takes forms and custom
  // papers from the server paper field.
  if (id & 0x1000) d.sizServerPaper = d.sizPaper;
  // The automatic zoom needs the new paper id and, for a user-defined size, its new dimensions, so
  // it comes after both are stored.
  if (d.bScaleAuto) d.nScale = static_cast<SHORT>(dmode::FitScale(desc, d));
  if (d.nOutPaperSize == layout::kOutPaperSameAsInput || d.nOutPaperSize == layout::kOutPaperAuto) d.sizOutPaper = d.sizPaper;
}

void MergeResolution(const DeviceDescription& desc, OEMDEV& d, const DEVMODEW& in) {
  // Several rows can share one pair of resolutions. Returning here keeps the row already chosen
  // instead of moving to the last one that matches.
  if (d.nResoH == in.dmPrintQuality && d.nResoV == in.dmYResolution) return;
  const ResolutionRow* first = dmmerge::FindResolutionRow(&desc, in.dmPrintQuality, in.dmYResolution);
  if (!first) return;
  d.nResoH = in.dmPrintQuality;
  d.nResoV = in.dmYResolution;
  d.nResoHV = first->resolution3;
  // Every matching row holds the new pair: the last of them names it.
  const ResolutionRow* last = dmmerge::FindResolutionRow(&desc, in.dmPrintQuality, in.dmYResolution, true);
  d.byResolution = static_cast<BYTE>(last->head.id);
}

// Applies to models whose DmColor is 3 and leaves the others alone. Colour selects the full mode;
// monochrome selects grey only if the model's list has it, and otherwise the mode stays.
void MergeColor(const DeviceDescription& desc, OEMDEV& d, SHORT color) {
  if (desc.DmColor != 3) return;
  if (color == DMCOLOR_COLOR) {
    d.nColorMode = oemval::kColorModeFull;
  } else if (color == DMCOLOR_MONOCHROME && d.nColorMode != oemval::kColorModeGrey) {
    if (const OptionRecord* row = FindOptionById(desc.SelectColorList, oemval::kColorModeGrey))
      d.nColorMode = static_cast<BYTE>(row->id);
  }
}

}  // namespace

bool IsHostExcel() { return dmmerge::IsHostExcel(); }

DWORD ReadExcelJobCtrl(HANDLE printer, LPCWSTR printerName, DWORD fallback) {
  return dmmerge::ReadExcelJobCtrl(printer, printerName, fallback);
}

VLM_EXPORT void Prc_NormalizeDMode(DEVMODEW*, OEMDEV*, DWORD, LPCWSTR) {}

VLM_EXPORT void Prc_MergeDMode(DEVMODEW* target, OEMDEV* block, DWORD passThrough, const DEVMODEW* incoming,
                               LPCWSTR printerName, const DevOption* devOption) try {
  const DeviceDescription* desc = GetDeviceDescription();
  if (!block || !desc) return;
  OEMDEV& d = *block;
  // The update takes the installed options inside a DevDMode, so a zeroed one is made here to
  // carry them. Without devOption the options stay zero.
  DevDMode local = {};
  if (devOption) std::memcpy(&local.devOption, devOption, sizeof local.devOption);

  DWORD fields = dmmerge::AnnouncedFields(incoming);
  // Stays in scope to the end of the function, as both the paper list and the Excel rule use its
  // handle.
  OpenedPrinter printer(printerName);
  if (fields) {
    const DEVMODEW& in = *incoming;
    if (fields & DM_ORIENTATION) dmmerge::MergeOrientation(d, in.dmOrientation);
    if (fields & DM_PAPERSIZE) {
      auto papers = CollectMergePapers(desc, GetDeviceOptionTable(), &local.devOption, PaperPrinter(d, printer.get()));
      MergePaper(*desc, d, in, fields, papers, &local.devOption);
    }
    if (fields & DM_MEDIATYPE) dmmerge::MergeMediaType(desc, d, in.dmMediaType);
    if (fields & DM_COPIES) d.nCopies = dmmerge::ClampCopies(desc, in.dmCopies);
    if (fields & DM_DEFAULTSOURCE) dmmerge::MergeDefaultSource(desc, d, in.dmDefaultSource);
    if (fields & (DM_PRINTQUALITY | DM_YRESOLUTION)) MergeResolution(*desc, d, in);
    if (fields & DM_COLOR) MergeColor(*desc, d, in.dmColor);
    // When the Excel rule applies, the announced duplex is not taken and the block keeps its own
    // setting.
    bool excel = dmmerge::ExcelMergeRule(desc, d, printer.get(), printerName);
    if ((fields & DM_DUPLEX) && !excel) layout::MergeDuplex(desc, d, in.dmDuplex, in.dmOrientation);
    // The public field follows through Prc_UpdateCmnDModeArea below.
    if (fields & DM_COLLATE) dmmerge::MergeCollate(d, in.dmCollate);
  }
  // The resolution in dots follows the resolution chosen, as the sheet's
  // list sets it: a record that sets only the choice prints at it, and the
  // job header and the stream agree.
  OemDev_FollowResolution(desc, &d);
  // The passes run even when nothing was announced, so a block that arrives with inconsistent
  // fields is brought in order too.
  dmode::NormBindingEdge(*desc, d);
  dmode::NormPageLayout(d);
  dmode::NormBookletOrder(d);
  dmode::NormLayoutMode(*desc, d);
  // Comes last because it copies the finished block outwards. A null target makes it return at
  // once, with the merge into the block already done.
  Prc_UpdateCmnDModeArea(target, block, &local, passThrough, printerName);
} catch (...) {
  // The exception ends here, so none leaves the exported function for its caller.
  ExportFailure();
}

VLM_EXPORT void Prc_UpdateCmnDModeArea(DEVMODEW* target, OEMDEV* block, DevDMode* devDMode, DWORD,
                                       LPCWSTR printerName) try {
  const DeviceDescription* desc = GetDeviceDescription();
  if (!target || !block || !desc) return;
  const OEMDEV& d = *block;
  if (printerName) {
    // The whole field is cleared first, so a shorter name leaves no rest of the old one behind it.
    // The copy keeps at most 31 characters and the terminator.
    std::memset(target->dmDeviceName, 0, sizeof target->dmDeviceName);
    lstrcpynW(target->dmDeviceName, printerName, CCHDEVICENAME);
  }
  OpenedPrinter printer(printerName);
  auto papers = CollectMergePapers(desc, GetDeviceOptionTable(), devDMode ? &devDMode->devOption : nullptr,
                                   PaperPrinter(d, printer.get()));
  LONG position = FindCapsPaper(papers, d.nPaperSize);

  dmmerge::MirrorJobFields(desc, d, *target);
  target->dmDuplex = dmmerge::PublicDuplex(desc, d, printer.get(), printerName, target->dmDuplex);
  // Font settings other than 0 and 1 leave the public option as it was.
  if (d.nTTFont == 0) target->dmTTOption = DMTT_SUBDEV;
  if (d.nTTFont == 1) target->dmTTOption = DMTT_DOWNLOAD;
  target->dmICMMethod = d.ColorICM.nMethod;
  target->dmICMIntent = d.ColorICM.nIntent;
  // The public field mirrors the job's collation (a model without copies
  // never collates), so that only an application's own change to it counts.
  target->dmFields |= DM_COLLATE;
  target->dmCollate = d.bCollate && dmmerge::CopiesMax(desc) > 1 ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
  std::memset(target->dmFormName, 0, sizeof target->dmFormName);
  // The form name comes from the same list the merge uses. If the block's paper is not in it, the
  // name stays blank and its flag is cleared, so readers do not take it as given.
  if (position >= 0) {
    lstrcpynW(target->dmFormName, papers[position].name, CCHFORMNAME);
  } else {
    target->dmFields &= ~static_cast<DWORD>(DM_FORMNAME);
  }
} catch (...) {
  ExportFailure();
}

// A null block counts as success with nothing done; 0 is passed to the failure handler when an
// exception occurs.
VLM_EXPORT LONG Prc_ResetDocDMode(DEVMODEW* devmode, OEMDEV* block, DWORD passThrough, LPCWSTR printerName) try {
  if (!block) return 1;
  // Has to come before the update, which reads the fields set here.
  ResetDocumentBlockOfLibrary(block, printerName);
  if (devmode) Prc_UpdateCmnDModeArea(devmode, block, nullptr, passThrough, printerName);
  return 1;
} catch (...) {
  return ExportFailure(LONG{0});
}
