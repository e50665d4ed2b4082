// The paper view of the preview pane: background, sheet, content, page
// frames and caption, composed off screen from the image library's pictures
// and copied to the pane in one blit so it never flickers.
#include <vlmplat/text.h>

#include <cstring>

#include <algorithm>

#include "stores/geometry/sheet_geometry.h"
#include "model/device_description.h"
#include "model/oemdev_model.h"
#include "model/paper_ranges.h"
#include "stores/normalize/normalize.h"
#include "stores/papers/papers.h"
#include "sheetui/preview/preview.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"

namespace {


// The caller owns the returned bitmap and must delete it. It is null when the image library has no
// picture under the id, and the callers here test for that.
HBITMAP LoadPicture(UINT id) {
  return LoadBitmapW(reinterpret_cast<HINSTANCE>(GetImgResInst()), MAKEINTRESOURCEW(id));
}

// The paper-preview override slots, in the order the UIWorkArea keeps them.
const char* const kPaperViewKeys[18] = {
    "nOrientation", "nPaperSize", "nOutPaperSize", "bNup",      "nNup",       "bLayout",
    "nLayoutMode",  "nDuplex",    "nBinding",      "bStaple",   "nStapleMode", "bPunch",
    "nPunchNum",    "sizInUserDefPaperMM", "sizInUserDefPaperIN", "sizOutUserDefPaperMM",
    "sizOutUserDefPaperIN", "nPageLayout"};

// A size slot's eight bytes are two 32-bit numbers, cx first and cy at offset 4. They are copied
// out with memcpy because a byte array has no guaranteed alignment for a LONG. The record has no
// field for the whole size, so each half is looked up by a composed name such as
// "sizInUserDefPaperMM.cx", and a half without a field is skipped.
void WriteSizeSlot(OEMDEV& d, const char* key, const BYTE value[8]) {
  LONG cx = 0, cy = 0;
  std::memcpy(&cx, value, 4);
  std::memcpy(&cy, value + 4, 4);
  char name[64];
  OemDevField field{};
  VlmFormatA(name, sizeof name, "%s.cx", key);
  if (OemDevFindField(name, &field)) OemDevWriteInt(d, field, cx);
  VlmFormatA(name, sizeof name, "%s.cy", key);
  if (OemDevFindField(name, &field)) OemDevWriteInt(d, field, cy);
}

// Slot i belongs to kPaperViewKeys[i], so the table's order must stay in step with the work
// area's. This writes straight into the record the sheet is using; the caller must save the record
// first, as DrawPaperPreview does with OemDevRestore.
void ApplyPaperViewOverrides(const UIWorkArea& work, OEMDEV& d) {
  for (int i = 0; i < 18; ++i) {
    const PaperViewOverride& slot = work.PaperView[i];
    if (!slot.active) continue;
    // Indices 13 to 16 are the four user paper sizes in the key table. Adding or moving a key
    // means adjusting this range, or a size would be read as a single number.
    if (i >= 13 && i <= 16) {
      WriteSizeSlot(d, kPaperViewKeys[i], slot.value);
      continue;
    }
    OemDevField field{};
    if (!OemDevFindField(kPaperViewKeys[i], &field)) continue;
    LONG value = 0;
    std::memcpy(&value, slot.value, 4);
    OemDevWriteInt(d, field, value);
  }
}

// Puts the saved record back however the paint ends.
struct OemDevRestore {
  // A null target means nothing was saved and the destructor does nothing. Set it only after
  // `saved` is filled, otherwise an early return would copy a blank record over the live one.
  OEMDEV* target = nullptr;
  OEMDEV saved{};
  ~OemDevRestore() {
    if (target) std::memcpy(target, &saved, sizeof saved);
  }
};

// Borrowed, not owned: the string must outlive the trace, or the trace must be set back to null
// first.
std::string* g_trace = nullptr;

}  // namespace

void SetPreviewPictureTrace(std::string* trace) { g_trace = trace; }

// For a masked picture the caller passes SRCINVERT as the raster operation, so the line shows the
// second of the two blits and not the rop argument that was ignored.
void TracePreviewPicture(UINT image, UINT mask, int x, int y, DWORD rop) {
  if (!g_trace) return;
  char line[96];
  VlmFormatA(line, sizeof line, "%u/%u %d,%d %lx\n", image, mask, x, y, static_cast<unsigned long>(rop));
  *g_trace += line;
}

// Loads the picture just to measure it and frees it again. A zero size means it could not be
// loaded, which DrawPreviewSheet and DrawLibraryPictureCentred take as "draw nothing".
SIZE LibraryPictureSize(UINT image) {
  SIZE size{};
  HBITMAP bitmap = LoadPicture(image);
  if (!bitmap) return size;
  BITMAP info{};
  if (GetObjectW(bitmap, sizeof info, &info)) size = {info.bmWidth, info.bmHeight};
  DeleteObject(bitmap);
  return size;
}

// The mask blit with SRCAND keeps the destination where the mask is white and blackens it where
// the mask is black. The image blit with SRCINVERT then puts its colours on the black part and
// leaves the rest alone where the image is black. The order matters, as the second blit relies on
// the blackened area.
BOOL DrawLibraryPicture(HDC dc, UINT image, UINT mask, int x, int y, DWORD rop, SIZE* size) {
  HBITMAP picture = LoadPicture(image);
  if (!picture) return FALSE;
  BITMAP info{};
  GetObjectW(picture, sizeof info, &info);
  if (size) *size = {info.bmWidth, info.bmHeight};
  // Traced before the memory DC exists, so a line says that the picture was found and where it was
  // meant to go, not that the blit succeeded.
  TracePreviewPicture(image, mask, x, y, mask ? SRCINVERT : rop);
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) {
    DeleteObject(picture);
    return FALSE;
  }
  HBITMAP maskPicture = mask ? LoadPicture(mask) : nullptr;
  HGDIOBJ old = nullptr;
  if (maskPicture) {
    old = SelectObject(memory, maskPicture);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCAND);
    SelectObject(memory, picture);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCINVERT);
  } else {
    old = SelectObject(memory, picture);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, mask ? SRCINVERT : rop);
  }
  // A bitmap cannot be deleted while it is selected into a DC, so the original object goes back
  // before the DC and the pictures are released.
  SelectObject(memory, old);
  DeleteDC(memory);
  if (maskPicture) DeleteObject(maskPicture);
  DeleteObject(picture);
  return TRUE;
}

BOOL DrawLibraryPictureCentred(HDC dc, UINT image, UINT mask, const RECT& r, DWORD rop, RECT* placed) {
  const SIZE s = LibraryPictureSize(image);
  if (s.cx == 0) return FALSE;
  // Both halves are integer divisions. With r from 10 to 110 and a picture 41 wide, x is 60 - 20 =
  // 40. When the picture has no size, `placed` is left untouched.
  const int x = (r.left + r.right) / 2 - s.cx / 2;
  const int y = (r.top + r.bottom) / 2 - s.cy / 2;
  if (placed) *placed = {x, y, x + s.cx, y + s.cy};
  return DrawLibraryPicture(dc, image, mask, x, y, rop);
}

// Settles the sheet's direction first, then the picture, with booklet tested before poster and
// poster before layout. A sideways N-up turns the sheet against nOrientation. For booklet and
// layout the rule is the reverse of the plain one: orientation 1 without a sideways N-up is
// landscape there but portrait on a plain sheet.
PreviewSheet ChoosePreviewSheet(const OEMDEV& d) {
  PreviewSheet s;
  const int o = d.nOrientation;
  const int n = oemval::ListedNup(d);
  const bool turned = oemval::IsSidewaysNup(n);
  if (oemval::IsBooklet(d))
    s.landscape = (o == 1 && !turned) || (o == 2 && turned);
  else if (oemval::IsPoster(d))
    s.landscape = o != 1;
  else if (oemval::IsLayout(d))
    s.landscape = (o == 1 && !turned) || (o != 1 && turned);
  else
    s.landscape = (o == 1 && turned) || (o == 2 && !turned);
  // The insets are the strips of the picture that are not paper. These are the defaults; the
  // bMusenToji pictures below replace them with their own.
  s.insets = {0, 0, 4, 4};
  if (oemval::IsPoster(d)) {
    // Poster pictures keep their mask one id below the image.
    static const UINT kMargin[2][3] = {{536, 538, 540}, {530, 532, 534}};
    static const UINT kPlain[2][3] = {{9983, 9985, 9987}, {9977, 9979, 9981}};
    // nNup must be 7, 8 or 9 here, since it selects one of three columns. With nPosterMarginLine
    // set, a landscape sheet and nNup 8, the picture is 532 and its mask 531. Poster returns at
    // once, so bMusenToji has no effect on it.
    const UINT id = (d.nPosterMarginLine ? kMargin : kPlain)[s.landscape ? 1 : 0][d.nNup - 7];
    s.image = id;
    s.mask = id - 1;
    return s;
  }
  const bool lastTwoCases = !oemval::IsBooklet(d);  // layout or any other setting
  // The binding picks the side of the wider inset, with separate lists for landscape and portrait.
  // A binding in neither list leaves image at 0, which means no sheet is drawn. The masks here are
  // one id above the image, the opposite of the poster pictures.
  if (d.bMusenToji && lastTwoCases) {
    const int b = d.nBinding;
    if (s.landscape) {
      if ((b >= 0 && b <= 7) || b == 11 || (b >= 14 && b <= 17)) {
        s.image = 9968, s.mask = 9969, s.insets = {0, 0, 30, 0};
      }
    } else if (b == 0 || b == 2 || b == 4 || b == 6 || b == 10 || b == 14 || b == 15 || b == 17) {
      s.image = 9972, s.mask = 9973, s.insets = {0, 0, 0, 30};
    } else if (b == 1 || b == 3 || b == 5 || b == 7 || b == 16) {
      s.image = 9974, s.mask = 9975, s.insets = {0, 0, 10, 30};
    }
    return s;
  }
  // Landscape uses 215 with mask 216, portrait 213 with mask 214.
  s.image = s.landscape ? 215 : 213;
  s.mask = s.image + 1;
  return s;
}

// It is the paper area that gets centred, not the whole picture, which is why the insets enter the
// sum. With inner from 2 to 202, a picture 104 wide and a right inset of 4, x is 2 + (200 + 4 -
// 104) / 2 = 52. The paper then runs from 52 to 152, around the middle at 102. Vertically the same
// is done in the space left below the caption band.
void PlacePreviewSheet(const RECT& inner, const PreviewSheet& s, int width, int height, RECT* paper,
                       RECT* sheetRect) {
  int x = 0, y = 0;
  if (s.image) {
    const int iw = inner.right - inner.left, ih = inner.bottom - inner.top;
    x = inner.left + (iw + s.insets.right - width - s.insets.left) / 2;
    y = inner.top + kPreviewCaptionBand + (ih + s.insets.bottom - height - s.insets.top - kPreviewCaptionBand) / 2;
  } else {
    // Without a picture the sheet rectangle is empty at the origin, whatever size was passed in.
    width = height = 0;
  }
  *paper = {x + s.insets.left, y + s.insets.top, x + width - s.insets.right, y + height - s.insets.bottom};
  *sheetRect = {x, y, x + width, y + height};
}

// The three outputs are set even when no picture is drawn, because the later steps of the paint
// take them as input.
void DrawPreviewSheet(const OEMDEV& d, HDC dc, const RECT& inner, RECT* paper, BOOL* landscape, RECT* sheetRect) {
  const PreviewSheet s = ChoosePreviewSheet(d);
  *landscape = s.landscape;
  const SIZE size = s.image ? LibraryPictureSize(s.image) : SIZE{};
  PreviewSheet placed = s;
  // A picture that fails to load is placed as if none had been chosen, so the rectangles do not
  // describe a sheet that is not on the canvas.
  if (size.cx == 0) placed.image = 0;
  PlacePreviewSheet(inner, placed, size.cx, size.cy, paper, sheetRect);
  if (placed.image) DrawLibraryPicture(dc, s.image, s.mask, sheetRect->left, sheetRect->top, SRCCOPY);
}

void DrawPreviewBackground(HDC dc, const RECT& inner, const OEMDEV& d) {
  HBITMAP tile = LoadPicture(204);
  if (tile) {
    BITMAP info{};
    GetObjectW(tile, sizeof info, &info);
    HDC memory = CreateCompatibleDC(dc);
    // The size test also protects the loops: they step by the tile's width and height, and a step
    // of zero would never end.
    if (memory && info.bmWidth > 0 && info.bmHeight > 0) {
      HGDIOBJ old = SelectObject(memory, tile);
      // Tiles start at inner's top left corner. The last column and row are cut to what remains,
      // so nothing is painted outside inner.
      for (int y = inner.top; y < inner.bottom; y += info.bmHeight)
        for (int x = inner.left; x < inner.right; x += info.bmWidth)
          BitBlt(dc, x, y, std::min<int>(info.bmWidth, inner.right - x), std::min<int>(info.bmHeight, inner.bottom - y),
                 memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
    }
    if (memory) DeleteDC(memory);
    DeleteObject(tile);
  }
  if (d.nColorMode != oemval::kColorModeTwoColor) return;
  static const UINT kBadge[7][2] = {{9956, 9957}, {9964, 9965}, {9960, 9961}, {9962, 9963},
                                    {9966, 9967}, {9958, 9959}, {11150, 11151}};
  // The badge table has seven pairs, for values 0 to 6; a larger value gets no badge.
  if (d.nSelectTwoColors > 6) return;
  // The badge's top edge goes 2 pixels below the middle of the space under the caption band, give
  // or take rounding. For an inner height of 229 that is 27 + 206 / 2 = 130 below inner.top.
  const int ih = inner.bottom - inner.top;
  DrawLibraryPicture(dc, kBadge[d.nSelectTwoColors][0], kBadge[d.nSelectTwoColors][1], 15,
                     inner.top + 27 + (ih - 27 + 4) / 2, SRCCOPY);
}

// Rows 0 and 1 come from the table, where the grey pair follows the colour pair. Rows 2 to 7 are
// computed: each N-up code has a block of 6 rows by 3 columns, 18 ids, with the six grey blocks
// after the six colour ones. N-up 2, row 4, column 1 in grey gives block 8 and 551 + 144 + 6 + 1 =
// 702. Any argument out of range returns 0, which the caller takes as no picture.
UINT PreviewContentId(int nup, int row, int column, bool grey) {
  static const UINT kRows01[6][4][3] = {
      {{219, 247, 231}, {217, 246, 230}, {259, 283, 271}, {260, 284, 272}},
      {{221, 249, 237}, {220, 248, 236}, {261, 285, 273}, {262, 286, 274}},
      {{223, 251, 239}, {222, 250, 238}, {263, 287, 275}, {264, 288, 276}},
      {{225, 253, 241}, {224, 252, 240}, {265, 289, 277}, {266, 290, 278}},
      {{227, 255, 243}, {226, 254, 242}, {267, 291, 279}, {268, 292, 280}},
      {{229, 258, 245}, {228, 256, 244}, {269, 293, 281}, {270, 294, 282}}};
  if (nup < 0 || nup > 5 || row < 0 || row > 7 || column < 0 || column > 2) return 0;
  if (row <= 1) return kRows01[nup][(grey ? 2 : 0) + row][column];
  const int k = grey ? 6 + nup : nup;
  return UINT(551 + 18 * k + 3 * (row - 2) + column);
}

// -1 stands for "not decided yet". The left and right repeat layouts have a row just for
// landscape, the up and down ones just for portrait; in the other direction they fall through to
// the plain row 0 or 1. Booklet is tested after the layouts and so overrides them.
int PreviewContentRow(const OEMDEV& d, BOOL landscape) {
  int row = -1;
  if (d.bLayout) {
    switch (d.nLayoutMode) {
      case oemval::kLayoutTwoInOne:
      case oemval::kLayoutTwoRepeat: row = landscape ? 2 : 3; break;
      case oemval::kLayoutRepeatLeft: if (landscape) row = 4; break;
      case oemval::kLayoutRepeatRight: if (landscape) row = 5; break;
      case oemval::kLayoutRepeatUp: if (!landscape) row = 6; break;
      case oemval::kLayoutRepeatDown: if (!landscape) row = 7; break;
      default: break;
    }
  }
  if (oemval::IsBooklet(d)) row = landscape ? 2 : 3;
  if (row == -1) row = landscape ? 0 : 1;
  return row;
}

void DrawPageContent(const PROPSHEETPAGEW* page, const OEMDEV& d, const RECT& paper, HDC dc, BOOL landscape) {
  const bool grey = !oemval::IsColourPictureMode(d.nColorMode);
  // Column 0 is automatic scaling, or a manual scale equal to the fitting one. Column 1 is a scale
  // above the fit, column 2 one below it.
  int column = 0;
  if (!d.bScaleAuto) {
    (void)page;
    const LONG fit = GetFitScale(nullptr, &d, nullptr);
    if (d.nScale < fit) column = 2;
    else if (d.nScale > fit) column = 1;
  }
  const UINT id = PreviewContentId(oemval::ListedNup(d), PreviewContentRow(d, landscape), column, grey);
  // Poster content is combined with SRCAND, so the dark parts of the sheet picture beneath stay
  // visible; otherwise the content replaces what it covers.
  if (id) DrawLibraryPictureCentred(dc, id, 0, paper, oemval::IsPoster(d) ? SRCAND : SRCCOPY);
}

// `frame` is filled whether or not the frame picture is drawn, since the page order labels and the
// watermark are positioned from it afterwards.
void DrawPageFrames(const RECT& paper, HDC dc, const OEMDEV& d, BOOL landscape, RECT* frame) {
  const bool two = IsLayoutTwoPages(d, landscape);
  const bool bk = oemval::IsBooklet(d);
  const int n = oemval::ListedNup(d);
  const UINT frameId = (two || bk) ? (landscape ? 348 : 350) : (landscape ? 295 : 296);
  const SIZE s = LibraryPictureSize(frameId);
  const int fx = (paper.left + paper.right) / 2 - s.cx / 2, fy = (paper.top + paper.bottom) / 2 - s.cy / 2;
  *frame = {fx, fy, fx + s.cx, fy + s.cy};
  if ((n != 0 && d.bNupBorder_ui && d.bPageBorder == 1) || (oemval::IsDriverBooklet(GetDeviceDescription(), d) && d.bBookletBorder))
    DrawLibraryPicture(dc, frameId, 0, fx, fy, SRCAND);
  if (!d.bNupBorder_ui || n == 0) return;
  static const UINT kPlain[5][2] = {{297, 298}, {299, 300}, {301, 302}, {303, 304}, {305, 306}};
  static const UINT kTwo[5][2] = {{334, 337}, {339, 340}, {341, 342}, {343, 344}, {345, 346}};
  // The line tables cover N-up codes 1 to 5, and code 0 has already returned. Code 3 on a plain
  // portrait sheet takes row 2, column 1, picture 302.
  const UINT line = ((two || bk) ? kTwo : kPlain)[n - 1][landscape ? 0 : 1];
  // The single dividing line is centred only along its length. Its left edge (landscape) or top
  // edge (portrait) sits exactly on the paper's middle, without the shift by half its thickness
  // that the centred helper would add.
  if (n == 1 && !two && !bk) {
    const SIZE ls = LibraryPictureSize(line);
    const int cx = (paper.left + paper.right) / 2, cy = (paper.top + paper.bottom) / 2;
    if (landscape)
      DrawLibraryPicture(dc, line, 0, cx, cy - ls.cy / 2, SRCAND);
    else
      DrawLibraryPicture(dc, line, 0, cx - ls.cx / 2, cy, SRCAND);
    return;
  }
  DrawLibraryPictureCentred(dc, line, 0, paper, SRCAND);
}

// `text` must have room for three more characters and the terminator beyond what is kept.
// DrawPaperSizeLabel provides this by formatting its lines to 200 characters in buffers of 256.
void FitTextWithEllipsis(HDC dc, LPWSTR text, int length, int width, int limit) {
  WCHAR ellipsis[4] = {u'.', u'.', u'.', 0};
  SIZE e{};
  GetTextExtentPoint32W(dc, ellipsis, 3, &e);
  // An empty or weightless text has no width per character to estimate with.
  if (length <= 0 || width * 100 / length == 0) return;
  // The first guess uses the average character width in hundredths of a pixel. For 20 characters,
  // 200 pixels wide, and a room of 100, that is 10000 / 1000 = 10 characters. Real widths differ,
  // so the loop then drops characters until the measured text fits; it never adds any. If the dots
  // alone exceed the limit, the result is just "...".
  const int room = limit - e.cx;
  int fit = std::max(0, room * 100 / (width * 100 / length));
  fit = std::min(fit, length);
  SIZE s{};
  while (fit > 0 && GetTextExtentPoint32W(dc, text, fit, &s) && s.cx > room) --fit;
  text[fit] = 0;
  lstrcatW(text, ellipsis);
}

// The paper id decides the source: the record's own fields for the user paper, the sheet's list
// for server forms and custom papers, the model's table for the rest. Each output pointer may be
// null. On FALSE none is written, and margins are written only for a paper from the model's table.
BOOL GetPaperSizeForLabel(const PROPSHEETPAGEW* page, PaperSize32* microns, const OEMDEV& d, LONG paperId,
                          BOOL output, PaperSize32* tenths, PaperMargins32* margins) {
  PaperSize32 t{}, m{};
  if (paperId == DMPAPER_USER) {
    const auto& mm = output ? d.sizOutUserDefPaperMM : d.sizInUserDefPaperMM;
    const auto& in = output ? d.sizOutUserDefPaperIN : d.sizInUserDefPaperIN;
    t = {mm.cx, mm.cy};
    // The inch fields in micrometres, unless they no longer round to the
    // millimetre fields (the size was entered in millimetres).
    auto fromInch = [](LONG inch, LONG tenthsMm) {
      // The inch field is converted as thousandths of an inch: 8500 gives 215900 micrometres,
      // which rounds to 2159 tenths of a millimetre. If the millimetre field holds 2159, the finer
      // figure is kept; if it holds 2160, the result is 216000. The multiplication is done in 64
      // bits so that a large field cannot overflow.
      const LONG v = LONG((static_cast<long long>(inch) * 254 + 5) / 10);
      return (v + 50) / 100 == tenthsMm ? v : tenthsMm * 100;
    };
    m = {fromInch(in.cx, mm.cx), fromInch(in.cy, mm.cy)};
  } else if (IsServerFormId(paperId) || IsCustomPaperId(paperId)) {
    // The input and output sides have their own lists, and the first entry with the id wins.
    const PaperList list = Sheet_PaperList(page, output);
    const PaperListEntry* found = nullptr;
    for (LONG i = 0; list.entries && i < list.count && !found; ++i)
      if (LONG(list.entries[i].paperId) == paperId) found = &list.entries[i];
    if (!found) return FALSE;
    t = {found->width, found->length};
    m = {found->widthMicrons, found->lengthMicrons};
  } else {
    const PaperRow* row = FindPaperRow(GetDeviceDescription(), paperId);
    if (!row) return FALSE;
    t = {row->width, row->length};
    // The model's table knows only tenths of a millimetre, so the micrometres are simply those
    // times 100.
    m = {row->width * 100, row->length * 100};
    if (margins) *margins = {row->margins[0], row->margins[1], row->margins[2], row->margins[3]};
  }
  if (tenths) *tenths = t;
  if (microns) *microns = m;
  return TRUE;
}

// The limits are in tenths of a millimetre, hence the factor 100 against micrometres. The minimum
// is tested first, so a range of a single size reports -1. Without micrometres only an exact match
// with a limit counts.
int CaptionSizeLimit(LONG tenths, LONG microns, LONG minimum, LONG maximum) {
  if (microns > 0) {
    if (minimum * 100 >= microns) return -1;
    return microns >= maximum * 100 ? 1 : 0;
  }
  if (tenths == minimum) return -1;
  return tenths == maximum ? 1 : 0;
}

// Adding 253 before dividing by 254 rounds up, adding 127 rounds to the nearest. A side of 900
// tenths is 354.33 hundredths of an inch: at the minimum it becomes 355, while the nearest figure,
// 354, would be 89.9 mm and so below the limit.
LONG CaptionInchFigure(LONG tenths, LONG microns, int limit, bool thousandths) {
  if (thousandths) {
    if (limit < 0) return Mm10ToInch1000Ceil(tenths);
    if (limit > 0) return tenths * 1000 / 254;
    return microns > 0 ? (microns * 10 + 127) / 254 : Mm10ToInch1000(tenths);
  }
  if (limit < 0) return (tenths * 100 + 253) / 254;
  if (limit > 0) return tenths * 100 / 254;
  return (tenths * 100 + 127) / 254;
}

namespace {

bool HasSizeInCaption(LONG paperId) {
  return paperId == DMPAPER_USER || IsServerFormId(paperId) || IsCustomPaperId(paperId);
}

// One caption line: the paper's name and, for the user paper, forms and
// custom papers, its size in the unit the paper was entered in. `doubled`:
// the output paper of "twice the input", whose size is the output size.
void CaptionLine(const PROPSHEETPAGEW* page, const OEMDEV& d, LONG paperId, bool output, bool doubled, LPWSTR line,
                 int capacity) {
  WCHAR name[128] = {};
  BYTE unit = 0;
  GetPaperDisplayName(paperId, page, name, 128, output ? kPaperNameOutput2 : kPaperNameInput2, &unit);
  // The user paper of the output side borrows the input side's name when it has none of its own,
  // and the unit is then the one reported by that second call.
  if (output && paperId == DMPAPER_USER && name[0] == 0)
    GetPaperDisplayName(DMPAPER_USER, page, name, 128, kPaperNameInput2, &unit);
  // The bare name is written first, so the returns below leave a usable line when the paper shows
  // no size or its size cannot be found.
  VlmFormatW(line, size_t(capacity), u"%s", name);
  if (!HasSizeInCaption(paperId)) return;
  const DeviceDescription* desc = GetDeviceDescription();
  PaperSize32 tenths{}, microns{};
  // The doubled size comes only in tenths of a millimetre. The micrometres stay 0, which makes
  // CaptionInchFigure work from the tenths.
  if (doubled) {
    if (!GetOutPaperSize(desc, &d, &tenths.width, &tenths.length)) return;
  } else if (!GetPaperSizeForLabel(page, &microns, d, paperId, output, &tenths, nullptr)) {
    return;
  }
  WCHAR w[32], h[32];
  // Unit 0 means millimetres and any other value inches. The sizes are tenths, so 2100 is divided
  // by 10 for the caption.
  if (unit == 0) {
    FormatScaledDecimal(tenths.width, 10, w, 32);
    FormatScaledDecimal(tenths.length, 10, h, 32);
    VlmFormatW(line, size_t(capacity), u"%s (%sx%smm)", name, w, h);
    return;
  }
  const bool thousandths = desc && desc->PaperSizeFigureMFP;
  LONG iw = 0, ih = 0;
  // The user paper's inch fields are shown directly, because a round trip through tenths of a
  // millimetre could change the last digit.
  if (paperId == DMPAPER_USER && !doubled) {
    const auto& in = output ? d.sizOutUserDefPaperIN : d.sizInUserDefPaperIN;
    iw = in.cx, ih = in.cy;
  } else {
    // Only a custom paper can stand at the model's limits; there the figure
    // is rounded into the range, so the caption never shows a size the
    // model would refuse.
    PaperExtent low{}, high{};
    const bool limits = desc && IsCustomPaperId(paperId) && !doubled;
    if (limits) GetUserPaperSizeRange(Sheet_GetDevOption(page), GetDeviceOptionTable(), desc, &low, &high);
    // Limit 0 selects rounding to the nearest, so papers without limits to respect go through the
    // same call.
    const int wl = limits ? CaptionSizeLimit(tenths.width, microns.width, low.width, high.width) : 0;
    const int hl = limits ? CaptionSizeLimit(tenths.length, microns.length, low.length, high.length) : 0;
    iw = CaptionInchFigure(tenths.width, microns.width, wl, thousandths);
    ih = CaptionInchFigure(tenths.length, microns.length, hl, thousandths);
  }
  FormatScaledDecimal(iw, thousandths ? 1000 : 100, w, 32);
  FormatScaledDecimal(ih, thousandths ? 1000 : 100, h, 32);
  VlmFormatW(line, size_t(capacity), u"%s (%sx%s%s)", name, w, h, u"\"");
}

}  // namespace

// Draws the input paper on the first line, a triangle pointing down below it, the output paper
// under that, and the number of copies in the bottom right corner. Colour, background mode and
// clipping are changed on the caller's DC, so SaveDC and RestoreDC enclose the whole body.
void DrawPaperSizeLabel(const LOGFONTW& font, const RECT& inner, HDC dc, const PROPSHEETPAGEW* page,
                        const OEMDEV& d) {
  const int saved = SaveDC(dc);
  HFONT hfont = CreateFontIndirectW(&font);
  HGDIOBJ oldFont = hfont ? SelectObject(dc, hfont) : nullptr;
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
  const int x0 = inner.left + 2, y0 = inner.top + 2;
  // Leaves the same gap on both sides, measured from x = 0. With inner from 2 to 198 the text
  // starts at 4 and may be 198 - 8 = 190 wide, ending at 194.
  const int limit = inner.right - 2 * (inner.left + 2);
  WCHAR line1[256] = {}, line2[256] = {};
  CaptionLine(page, d, d.nPaperSize, false, false, line1, 200);
  SIZE s{};
  GetTextExtentPoint32W(dc, line1, lstrlenW(line1), &s);
  if (s.cx >= limit) FitTextWithEllipsis(dc, line1, lstrlenW(line1), s.cx, limit);
  TextOutW(dc, x0, y0, line1, lstrlenW(line1));
  SIZE line1Size{};
  // Measured again after the possible shortening; the height places the triangle and the second
  // line.
  GetTextExtentPoint32W(dc, line1, lstrlenW(line1), &line1Size);
  const int y1 = y0 + line1Size.cy;
  SIZE x{};
  GetTextExtentPoint32W(dc, u"X", 1, &x);
  // The triangle is inset by a quarter of the text height within a square as high as one line.
  // With an "X" 8 wide and 16 high, it spans x0 + 6 to x0 + 14 and y1 + 4 to y1 + 12. The second
  // line starts one text height below y1 and so clears it.
  const int q = x.cy / 4;
  const RECT tri{x0 + x.cx / 4 + q, y1 + q, x0 + x.cx / 4 + x.cy - q, y1 + x.cy - q};
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
  const POINT corners[3] = {{tri.left, tri.top}, {(tri.left + tri.right) / 2, tri.bottom}, {tri.right, tri.top}};
  Polygon(dc, corners, 3);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
  // For these two values the output line repeats the input line, including any shortening already
  // done to it.
  if (d.nOutPaperSize == 356 || d.nOutPaperSize == 357) {
    lstrcpyW(line2, line1);
  } else {
    LONG out = d.nOutPaperSize;
    // 358 is no paper with a name of its own, so it is resolved to a paper id for the name. The
    // `doubled` argument still tests the original value, so the size is taken from
    // GetOutPaperSize.
    if (out == 358) out = ResolveOutPaperId(GetDeviceDescription(), d.nPaperSize, out);
    CaptionLine(page, d, out, true, d.nOutPaperSize == 358, line2, 200);
    GetTextExtentPoint32W(dc, line2, lstrlenW(line2), &s);
    if (s.cx > limit) FitTextWithEllipsis(dc, line2, lstrlenW(line2), s.cx, limit);
  }
  TextOutW(dc, x0, y1 + x.cy, line2, lstrlenW(line2));
  WCHAR copies[16];
  VlmFormatW(copies, 16, u"x%d", int(d.nCopies));
  GetTextExtentPoint32W(dc, copies, lstrlenW(copies), &s);
  TextOutW(dc, inner.right - s.cx - 2, inner.bottom - s.cy - 2, copies, lstrlenW(copies));
  // The font is deselected by hand because it is deleted before RestoreDC runs, and a font still
  // selected must not be deleted.
  if (oldFont) SelectObject(dc, oldFont);
  if (hfont) DeleteObject(hfont);
  RestoreDC(dc, saved);
}

// The pens are 4 pixels wide and centred on the edges, so on a rectangle the size of the canvas
// about half of each line falls outside. What stays visible matches the 2 pixels by which
// DrawPaperPreview insets its inner rectangle. The light lines come last and cover the shadow
// where the two meet.
void DrawSunkenFrame(HDC dc, const RECT* rect) {
  if (!rect) return;
  const RECT& r = *rect;
  HPEN shadow = CreatePen(PS_SOLID, 4, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, shadow);
  for (int i = 0; i < 2; ++i) {
    MoveToEx(dc, r.right - i, r.top, nullptr);
    LineTo(dc, r.left - i, r.top);
    LineTo(dc, r.left - i, r.bottom);
  }
  SelectObject(dc, old);
  DeleteObject(shadow);
  HPEN light = CreatePen(PS_SOLID, 4, GetSysColor(COLOR_3DLIGHT));
  old = SelectObject(dc, light);
  MoveToEx(dc, r.left, r.bottom, nullptr);
  LineTo(dc, r.right, r.bottom);
  LineTo(dc, r.right, r.top);
  SelectObject(dc, old);
  DeleteObject(light);
}

// Only the size of `rect` is used: the finished picture goes to (0, 0) of `dc`, whatever the
// rectangle's left and top are.
void DrawPaperPreview(HDC dc, const RECT* rect, const PROPSHEETPAGEW* page, BOOL fromBackup) {
  if (!dc || !rect) return;
  OEMDEV* d = fromBackup ? Sheet_GetOEMDEVBackup(page) : Sheet_GetOEMDEV(page);
  if (!d) return;
  // Declared before the later early return, so its destructor also undoes the overrides when the
  // memory DC cannot be created. The overrides go into the live record because the drawing steps
  // read their settings from it.
  OemDevRestore restore;
  if (const UIWorkArea* work = Sheet_GetWorkArea(page)) {
    std::memcpy(&restore.saved, d, sizeof restore.saved);
    restore.target = d;
    ApplyPaperViewOverrides(*work, *d);
  }
  const int width = std::abs(rect->right - rect->left), height = std::abs(rect->bottom - rect->top);
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  // The bitmap must be made compatible with the target DC. A new memory DC holds a monochrome
  // bitmap, and a canvas made from that would be monochrome too.
  HBITMAP canvas = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ oldCanvas = canvas ? SelectObject(memory, canvas) : nullptr;
  const RECT item{0, 0, width, height};
  const RECT inner{2, 2, width - 2, height - 2};
  DrawPreviewBackground(memory, inner, *d);
  SetStretchBltMode(memory, COLORONCOLOR);
  RECT paper{}, sheet{}, frame{};
  BOOL landscape = FALSE;
  // The order of the steps is fixed by their data and by overlap. The sheet step yields the paper
  // and sheet rectangles and the direction, DrawPageFrames yields the frame for the labels and
  // watermark, and each later picture is painted over the earlier ones.
  DrawPreviewSheet(*d, memory, inner, &paper, &landscape, &sheet);
  DrawPageContent(page, *d, paper, memory, landscape);
  DrawOverlayMark(paper, memory, *d, landscape);
  DrawPageFrames(paper, memory, *d, landscape, &frame);
  DrawPageOrderLabels(frame, memory, *d, landscape);
  DrawWatermarkMarks(frame, memory, *d, landscape, Sheet_IsPropSheetData(page));
  DrawFinishingMarks(paper, sheet, memory, *d, landscape);
  LOGFONTW font{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  // Nine points in pixels of the target's vertical resolution: at 96 dots per inch, 9 * 96 / 72 =
  // 12. The negative sign asks for that character height, not the cell height.
  font.lfHeight = -MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72);
  font.lfWeight = 700;
  DrawPaperSizeLabel(font, inner, memory, page, *d);
  // Drawn last, over anything that reached the edges of the canvas.
  DrawSunkenFrame(memory, &item);
  BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  if (oldCanvas) SelectObject(memory, oldCanvas);
  if (canvas) DeleteObject(canvas);
  DeleteDC(memory);
}
