// The settings icon grid under the preview pane: five columns and three rows
// of small pictures, each summing up one group of the working settings.
#include <cmath>

#include "sheetui/hints/stop_icons.h"
#include "model/device_description.h"
#include "model/oemdev_model.h"
#include "sheetui/preview/preview.h"
#include "records/dev_header_footer.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"
#include "stores/uigeom/uigeom.h"

namespace {

// Dialog type 1 keeps this in a flag, type 2 in the switch operation, where 1 and 4 count; other
// types never create forms.
bool FormCreation(const DeviceDescription& m, const OEMDEV& d) {
  return (m.Overlay_DlgType == 1 && d.bCreateForm) ||
         (m.Overlay_DlgType == 2 && (d.nOverlay_Switch_op == 1 || d.nOverlay_Switch_op == 4));
}

// A driver booklet hides the watermark except on a core sheet.
bool WatermarkShown(const SettingIconInputs& in) {
  const OEMDEV& d = *in.oemdev;
  return d.bWmk && (in.coreSheet || !oemval::IsDriverBooklet(in.model, d));
}

// Pictures of a cell are drawn over one another in the order they are put. A fourth is dropped
// without notice, and without an explicit mask the next id is used.
void Put(SettingIconCell& c, UINT picture, UINT mask = 0) {
  if (c.count < 3) c.pictures[c.count] = picture, c.masks[c.count] = mask ? mask : picture + 1, ++c.count;
}
void Tip(SettingIconCell& c, int slot) {
  if (c.tipCount < 3) c.tips[c.tipCount++] = slot;
}

// The cell painters choose a cell's pictures and tips; DrawSettingIconGrid
// draws them and places the tooltip, the same way for every cell.
SettingIconCell DrawOutputMethodCell(const SettingIconInputs& in) {
  SettingIconCell c;
  const OEMDEV& d = *in.oemdev;
  // Form creation stands in for the output method altogether, so neither the method nor tandem is
  // shown with it.
  if (FormCreation(*in.model, d)) {
    Put(c, 801), Tip(c, 8);
    return c;
  }
  const bool tandem = in.model->Tandem && d.bTandem;
  // The tandem picture goes in first, beneath the others, but its tip comes last. With secure
  // print the cell is full: pictures 813, 803 and 811, tips 4 and 7.
  if (tandem) Put(c, 813);
  switch (d.nOutputMethod) {
    case oemval::kOutputStoreJob: case oemval::kOutputSaveBox: Put(c, 807), Tip(c, 2); break;
    case oemval::kOutputPrintHold: case oemval::kOutputSaveBoxAndPrint: Put(c, 809), Tip(c, 3); break;
    case oemval::kOutputSecurePrint: case oemval::kOutputSecuredJob: Put(c, 803), Put(c, 811), Tip(c, 4); break;
    case oemval::kOutputProofPrint: case oemval::kOutputProofAndPrint: Put(c, 805), Tip(c, 5); break;
    case oemval::kOutputWaitMode: Put(c, 803), Put(c, 815), Tip(c, 6); break;
    case oemval::kOutputTouchAndPrint: Put(c, 1086), Tip(c, 9); break;
    default: Put(c, 803), Tip(c, 1); break;
  }
  if (tandem) Tip(c, 7);
  return c;
}

// Exactly one picture with one tip, chosen by the setting.
SettingIconCell OnOff(bool set, UINT on, int onTip, UINT off, int offTip) {
  SettingIconCell c;
  set ? (Put(c, on), Tip(c, onTip)) : (Put(c, off), Tip(c, offTip));
  return c;
}

SettingIconCell DrawImageShiftCell(const SettingIconInputs& in) {
  return OnOff(in.oemdev->bImgShift, 819, 21, 817, 20);
}

SettingIconCell DrawChapterCell(const SettingIconInputs& in) {
  return OnOff(in.oemdev->bChapterMode, 823, 31, 821, 30);
}

SettingIconCell DrawDivideOutputCell(const SettingIconInputs& in) {
  return OnOff(in.oemdev->bPageLoop, 827, 41, 825, 40);
}

SettingIconCell DrawFoldingCell(const SettingIconInputs& in) {
  SettingIconCell c;
  const DeviceDescription& m = *in.model;
  const OEMDEV& d = *in.oemdev;
  // A setting counts only if the model has the feature, so a value left over from another
  // configuration does not show.
  const bool centre = m.CenterStaple && d.bCenterStapleFold, folding = m.Folding && d.bFolding, trim = m.Trim && d.bTrim;
  struct Mode {
    UINT picture;
    int tip;
  };
  // The picture and tip for any folding mode the switch does not list.
  Mode mode{845, 51};
  switch (d.nFoldingMode) {
    case 1: mode = {861, 53}; break;
    case 2: mode = {861, 54}; break;
    case 4: mode = {847, 52}; break;
    case 5: mode = {849, 55}; break;
    case 6: mode = {851, 56}; break;
    case 7: mode = {863, 57}; break;
    case 8: mode = {865, 58}; break;
    case 9: mode = {829, 59}; break;
    case 10: mode = {831, 60}; break;
    case 11: mode = {841, 61}; break;
    case 12: mode = {843, 62}; break;
    case 13: mode = {857, 63}; break;
    case 14: mode = {859, 64}; break;
    // The only folding mode whose picture depends on trimming.
    case 15: mode = {trim ? 855u : 853u, 65}; break;
    default: break;
  }
  // Folding hides the centre staple picture; without folding, trimming is seen only together with
  // the centre staple.
  if (folding)
    Put(c, mode.picture);
  else
    Put(c, centre ? (trim ? 839 : 837) : 833);
  // Each feature of the model adds its own tip, on or off, whatever the picture shows. With all
  // three features, folding mode 4, no centre staple and trimming on, the picture is 847 and the
  // tips are 52, 80 and 91.
  if (m.Folding) Tip(c, folding ? mode.tip : 50);
  if (m.CenterStaple) Tip(c, centre ? 81 : 80);
  if (m.Trim) Tip(c, trim ? 91 : 90);
  return c;
}

SettingIconCell DrawCoverCell(const SettingIconInputs& in) {
  SettingIconCell c;
  const OEMDEV& d = *in.oemdev;
  // Sorts the cover modes into two kinds of picture; 0 means the mode has none.
  auto picture = [](int mode) -> UINT {
    if (mode == 1 || mode == 4) return 1;
    if (mode == 2 || mode == 3 || mode == 5) return 2;
    return 0;
  };
  // The base is the tip for no cover, and the modes follow it: front cover mode 5 gives 103 + 2 =
  // 105. An unlisted mode gives 0, which the calls below take as no tip.
  auto tip = [](int mode, int base) {
    switch (mode) {
      case 1: case 4: return base + 1;
      case 5: return base + 2;
      case 2: return base + 3;
      case 3: return base + 4;
      default: return 0;
    }
  };
  // Back cover, body, front cover: the drawing order puts the front on top. Together they are the
  // three pictures a cell can hold.
  if (d.bBackCover && picture(d.nBackCoverMode)) Put(c, picture(d.nBackCoverMode) == 1 ? 867 : 869);
  Put(c, (d.bFrontCover || d.bBackCover) ? 873 : 871);
  if (d.bFrontCover && picture(d.nFrontCoverMode)) Put(c, picture(d.nFrontCoverMode) == 1 ? 877 : 879);
  if (!d.bFrontCover) Tip(c, 103);
  else if (int t = tip(d.nFrontCoverMode, 103)) Tip(c, t);
  if (!d.bBackCover) Tip(c, 108);
  else if (int t = tip(d.nBackCoverMode, 108)) Tip(c, t);
  return c;
}

SettingIconCell DrawSeparatorCell(const SettingIconInputs& in) {
  SettingIconCell c;
  const OEMDEV& d = *in.oemdev;
  // A separator mode other than 1, 2 or 3 shows as the last case.
  if (!d.CoverPrinter.bSeparator) Put(c, 885), Tip(c, 120);
  else if (d.CoverPrinter.nSeparatorMode == 1) Put(c, 891), Tip(c, 121);
  else if (d.CoverPrinter.nSeparatorMode == 2) Put(c, 893), Tip(c, 122);
  else if (d.CoverPrinter.nSeparatorMode == 3) Put(c, 889), Tip(c, 124);
  else Put(c, 887), Tip(c, 123);
  return c;
}

SettingIconCell DrawOverlayCell(const SettingIconInputs& in) {
  SettingIconCell c;
  const DeviceDescription& m = *in.model;
  const OEMDEV& d = *in.oemdev;
  const bool shown = WatermarkShown(in);
  const bool type2 = m.Overlay_DlgType == 2;
  // The state is the column and the watermark the row of the tables below. Form creation is tested
  // first, so it wins over overlay use when both are set.
  int state = 0;  // 0 none, 1 overlay use, 2 form creation
  if (FormCreation(m, d)) state = 2;
  else if (((m.Overlay_DlgType == 0 || m.Overlay_DlgType == 1) && d.bOverlay) ||
           (type2 && (d.nOverlay_Switch_op == 2 || d.nOverlay_Switch_op == 3)))
    state = 1;
  static const UINT kPictures[2][3] = {{11112, 11114, 11116}, {11118, 11120, 11122}};
  static const int kTips01[2][3] = {{220, 222, 221}, {223, 225, 224}};
  static const int kTips2[2][3] = {{237, 239, 238}, {241, 243, 242}};
  Put(c, kPictures[shown][state]);
  int tip = (type2 ? kTips2 : kTips01)[shown][state];
  // Operation 3 shares its picture with operation 2 but has the next tip: 239 becomes 240, or 243
  // becomes 244 with a watermark. The type 2 tips leave room for it.
  if (type2 && state == 1 && d.nOverlay_Switch_op == 3) ++tip;
  Tip(c, tip);
  return c;
}

SettingIconCell DrawColorCell(const SettingIconInputs& in) {
  SettingIconCell c;
  const OEMDEV& d = *in.oemdev;
  const bool colour = oemval::IsColourPictureMode(d.nColorMode);
  static const UINT kColour[10] = {910, 910, 922, 924, 918, 928, 912, 920, 914, 916};
  static const UINT kGrey[10] = {930, 930, 940, 942, 938, 946, 932, 930, 934, 936};
  // Values above 9 fall back to 0, which keeps the index inside both tables. Match 5 in grey gives
  // picture 946 and tip 185.
  const int match = d.nColorMatch <= 9 ? d.nColorMatch : 0;
  Put(c, (colour ? kColour : kGrey)[match]);
  Tip(c, (colour ? 160 : 180) + match);
  return c;
}

SettingIconCell DrawDateTimePageCell(const SettingIconInputs& in) {
  SettingIconCell c;
  const auto& p = in.oemdev->DateTimePageNo;
  if (in.model->DateTimePage_DlgType == 4) {
    // The three flags form a number from 0 to 7 that picks the tip. Page number and date without
    // numbering give 2 + 4 = 6, so tip 216; the picture only tells none from some.
    const int index = (p.bNumberingPRN ? 1 : 0) + (p.bPageNo ? 2 : 0) + (p.bDateTime ? 4 : 0);
    static const int kTips[8] = {212, 215, 214, 218, 213, 217, 216, 219};
    Put(c, index == 0 ? 11126 : 11128), Tip(c, kTips[index]);
  } else if (p.bDateTime && p.bPageNo) {
    Put(c, 11128), Tip(c, 232);
  } else if (p.bDateTime) {
    Put(c, 11130), Tip(c, 231);
  } else if (p.bPageNo) {
    Put(c, 11124), Tip(c, 230);
  } else {
    Put(c, 11126), Tip(c, 229);
  }
  return c;
}

SettingIconCell DrawHeaderFooterCell(const SettingIconInputs& in) {
  SettingIconCell c;
  const OEMDEV& d = *in.oemdev;
  // Once the device's list has been acquired, an empty list decides the cell before the setting
  // itself is looked at.
  if (in.deviceHeaderFooterAcquired) {
    if (in.deviceHeaderFooterEmpty) {
      Put(c, 11132), Tip(c, 229);
      return c;
    }
    if (!d.bHeadFooter) {
      Put(c, 11132), Tip(c, 233);
      return c;
    }
    // A header or footer counts when either the job's own flag or the device entry supplies it.
    const bool header = d.bHFE_PrintHeader || in.deviceEntryHeader, footer = d.bHFE_PrintFooter || in.deviceEntryFooter;
    if (header && footer) Put(c, 11138), Tip(c, 234);
    else if (header) Put(c, 11136), Tip(c, 236);
    else if (footer) Put(c, 11134), Tip(c, 235);
    else Put(c, 11132), Tip(c, 233);
    return c;
  }
  // Without the device's list there is nothing to tell header from footer, so the cell shows just
  // on or off.
  d.bHeadFooter ? (Put(c, 11138), Tip(c, 234)) : (Put(c, 11132), Tip(c, 233));
  return c;
}

SettingIconCell DrawOHPCell(const SettingIconInputs& in) {
  SettingIconCell c;
  const OEMDEV& d = *in.oemdev;
  // The three pictures share mask 898, so it is passed explicitly instead of the next id.
  if (!d.bOHP) Put(c, 899, 898), Tip(c, 130);
  else if (d.nOHPMode == 2) Put(c, 900, 898), Tip(c, 132);
  else Put(c, 897, 898), Tip(c, 131);
  return c;
}

SettingIconCell DrawWatermarkCell(const SettingIconInputs& in) {
  SettingIconCell c;
  const OEMDEV& d = *in.oemdev;
  if (WatermarkShown(in)) d.WmkInfo.bBkGrnd ? (Put(c, 909, 906), Tip(c, 151)) : (Put(c, 908, 906), Tip(c, 152));
  else Put(c, 907, 906), Tip(c, 150);
  return c;
}

SettingIconCell DrawCopyProtectCell(const SettingIconInputs& in) {
  SettingIconCell c;
  const OEMDEV& d = *in.oemdev;
  if (!d.bCopyProtect) Put(c, 956), Tip(c, 226);
  else if (d.bCompositeMethod) Put(c, 11110), Tip(c, 250);
  else Put(c, 11108), Tip(c, 228);
  return c;
}

SettingIconCell DrawUserAuthenticationCell(const SettingIconInputs& in) {
  // The first argument is fixed at true, so the zeros for the off case are never used.
  return in.userAuthenticationDisabled ? OnOff(true, 948, 200, 0, 0) : OnOff(true, 950, 201, 0, 0);
}

SettingIconCell DrawAccountTrackCell(const SettingIconInputs& in) {
  return in.accountTrackEnabled ? OnOff(true, 954, 211, 0, 0) : OnOff(true, 952, 210, 0, 0);
}

}  // namespace

SettingIconCell SettingIconCellFor(int row, int column, const SettingIconInputs& in) {
  const DeviceDescription& m = *in.model;
  // Cells are numbered along the rows, so row 1, column 3 is cell 8. A feature the model lacks
  // gives an empty cell, with no picture and no tooltip; cell 8 falls back to the watermark
  // instead. The model must not be null here.
  switch (row * 5 + column) {
    case 0: return m.JobRetention ? DrawOutputMethodCell(in) : SettingIconCell{};
    case 1: return m.ImageShift ? DrawImageShiftCell(in) : SettingIconCell{};
    case 2: return m.Chapter ? DrawChapterCell(in) : SettingIconCell{};
    case 3: return m.DivideOutput ? DrawDivideOutputCell(in) : SettingIconCell{};
    case 4: return (m.Folding || m.CenterStaple) ? DrawFoldingCell(in) : SettingIconCell{};
    case 5: return DrawCoverCell(in);
    case 6: return m.SeparatePagePrint ? DrawSeparatorCell(in) : SettingIconCell{};
    case 7: return m.OHP_Interleave ? DrawOHPCell(in) : SettingIconCell{};
    case 8: return m.Overlay ? DrawOverlayCell(in) : DrawWatermarkCell(in);
    case 9: return m.CopyProtect == oemval::kCopyProtectDriver ? DrawCopyProtectCell(in) : SettingIconCell{};
    case 10: return DrawColorCell(in);
    case 11: return m.UserAuthentication ? DrawUserAuthenticationCell(in) : SettingIconCell{};
    case 12: return m.AccountTrackSetting ? DrawAccountTrackCell(in) : SettingIconCell{};
    case 13: return m.DateTimePage ? DrawDateTimePageCell(in) : SettingIconCell{};
    case 14: return m.HeaderFooterNumberHF ? DrawHeaderFooterCell(in) : SettingIconCell{};
    default: return {};
  }
}

void SettingIconDeviceHeaderFooter(const PROPSHEETPAGEW* context, const OEMDEV& d, SettingIconInputs* in) {
  const UIWorkArea* work = Sheet_GetWorkArea(context);
  const UIWorkAreaNative* native = Sheet_GetWorkAreaNative(context);
  // Without a work area the inputs keep the values they came with.
  if (!work) return;
  in->deviceHeaderFooterAcquired = work->bDevHeaderFooterAcquired != 0;
  in->deviceHeaderFooterEmpty = work->bDevHeaderFooterEmpty != 0;
  const DevHeaderFooterItems items =
      DevHeaderFooter_EntryItems(native ? native->pDevHeaderFooter : nullptr, work->nDevHeaderFooterSize, d.nHFE_DevSetting);
  in->deviceEntryHeader = items.AnyHeader();
  in->deviceEntryFooter = items.AnyFooter();
}

// A picture that fits is drawn in its own size at the top left. A larger one is scaled down in
// proportion and centred: 40 by 20 in a cell of 30 by 30 gets the factor 0.75, becomes 30 by 15
// and starts 8 pixels down.
void DrawFittedMaskedBitmap(HDC dc, int left, int top, int right, int bottom, HBITMAP image, HBITMAP mask) {
  BITMAP info{};
  if (!image || !GetObjectW(image, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return;
  const int W = right - left, H = bottom - top, bw = info.bmWidth, bh = info.bmHeight;
  int x = left, y = top, w = bw, h = bh;
  if (!(W >= bw && H >= bh)) {
    const double s = std::min(double(W) / bw, double(H) / bh);
    w = int(bw * s), h = int(bh * s);
    x = left + (W / 2 - w / 2), y = top + (H / 2 - h / 2);
  }
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  // The mask is applied with AND first, clearing the places where it is black, and the image is
  // then added with XOR. Where the mask is white and the image black, the background stays.
  HGDIOBJ old = SelectObject(memory, mask ? mask : image);
  if (mask) {
    StretchBlt(dc, x, y, w, h, memory, 0, 0, bw, bh, SRCAND);
    SelectObject(memory, image);
  }
  StretchBlt(dc, x, y, w, h, memory, 0, 0, bw, bh, SRCINVERT);
  // The bitmap has to leave the context before the caller can delete it.
  SelectObject(memory, old);
  DeleteDC(memory);
}

// The tool of a cell: its own id, so each paint replaces the cell's tip
// instead of piling up tools with the texts of earlier paints.
UINT_PTR CellToolId(int row, int col) { return 0x11230000u + UINT_PTR(row * 5 + col); }

void DrawSettingIconGrid(HDC dc, const RECT* item, HWND page, HWND tooltip) {
  if (!dc || !item) return;
  const auto* context = reinterpret_cast<const PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWLP_USER));
  // Without settings or a model the grid is still painted, as a white field with its frame.
  const OEMDEV* d = Sheet_GetOEMDEV(context);
  const DeviceDescription* model = GetDeviceDescription();
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  const int width = std::abs(item->right - item->left), height = std::abs(item->bottom - item->top);
  // Everything is painted on this bitmap and copied once at the end, so the steps are not seen on
  // screen. The item's coordinates are used on it unchanged, so the item is expected to start at
  // 0, 0.
  HBITMAP canvas = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ oldCanvas = canvas ? SelectObject(memory, canvas) : nullptr;
  FillRect(memory, item, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (d && model) {
    SettingIconInputs in;
    in.model = model;
    in.oemdev = d;
    in.coreSheet = Sheet_IsPropSheetData(context);
    const DevOption* options = Sheet_GetDevOption(context);
    in.userAuthenticationDisabled = IsInstalledOptionSet(options, "DevUserAuthentication", "DevUserAuthentic_Dis");
    in.accountTrackEnabled = IsInstalledOptionSet(options, "DevAccountTrack", "DevAccountTrack_Ena");
    SettingIconDeviceHeaderFooter(context, *d, &in);
    // Three pixels are kept free on each side: a width of 206 gives columns of 40, the last one
    // starting at 163. Any remainder of the division stays empty at the right and bottom.
    const int cw = (item->right - item->left - 6) / 5, ch = (item->bottom - item->top - 6) / 3;
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 5; ++col) {
        const SettingIconCell cell = SettingIconCellFor(row, col, in);
        const int left = item->left + 3 + col * cw, top = item->top + 3 + row * ch;
        if (tooltip) {
          TOOLINFOW old{};
          old.cbSize = sizeof old;
          old.hwnd = page;
          old.uId = CellToolId(row, col);
          // The old tool is removed even when the cell is now empty, or the tip of a setting no
          // longer shown would remain.
          SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&old));
          if (cell.count > 0)
            AddViewTipTooltipEx(page, tooltip, left - item->left, top - item->top, left - item->left + cw,
                                top - item->top + ch, cell.tips, cell.tipCount, CellToolId(row, col));
        }
        // Later pictures are combined over earlier ones in the same cell. The bitmaps are loaded
        // at each paint and belong to this loop, which has to delete them or they would pile up.
        for (int i = 0; i < cell.count; ++i) {
          const auto library = reinterpret_cast<HINSTANCE>(GetImgResInst());
          HBITMAP image = LoadBitmapW(library, MAKEINTRESOURCEW(cell.pictures[i]));
          HBITMAP mask = LoadBitmapW(library, MAKEINTRESOURCEW(cell.masks[i]));
          TracePreviewPicture(cell.pictures[i], cell.masks[i], left, top, SRCINVERT);
          DrawFittedMaskedBitmap(memory, left, top, left + cw, top + ch, image, mask);
          if (mask) DeleteObject(mask);
          if (image) DeleteObject(image);
        }
      }
  }
  // The frame comes after the icons so that none of them covers it.
  DrawSunkenFrame(memory, item);
  BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  // The canvas is taken out of the context first, as a bitmap still selected cannot be deleted.
  if (oldCanvas) SelectObject(memory, oldCanvas);
  if (canvas) DeleteObject(canvas);
  DeleteDC(memory);
}

void DrawSettingIcons(HDC dc, const RECT* item, HWND page, HWND tooltip) { DrawSettingIconGrid(dc, item, page, tooltip); }
