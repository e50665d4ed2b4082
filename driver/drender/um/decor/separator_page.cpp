#include "decor/separator_page.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pdev/corepdev.h"
#include "stamp/decor_fonts.h"
#include "model/device_description.h"
#include "coremodel/model.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "xlgfx/xlgfx.h"

namespace {

constexpr WCHAR kFace[] = u"Times New Roman";

// The integer part of a 16.16 value.
LONG IntOf(FIXED f) { return f.value; }

BYTE PointTypeOf(const std::vector<XLPoint>& points) {
  for (const XLPoint& p : points)
    if (p.x < -128 || p.x > 127 || p.y < -128 || p.y > 127) return XL_POINT_SINT16;
  return XL_POINT_SBYTE;
}

XLPoint Delta(LONG x, LONG y) { return XLPoint{static_cast<SHORT>(x), static_cast<SHORT>(y)}; }

struct DisplayDC {
  HDC dc = GetDC(nullptr);
  ~DisplayDC() {
    if (dc) ReleaseDC(nullptr, dc);
  }
};

// A font for one row of the page: the row's face (else the device record's
// default face) at `points` on the printer's vertical resolution.
std::unique_ptr<SelectedFont> MakeFont(CorePDEV* pdev, HDC dc, LONG points) {
  if (points <= 0) return nullptr;
  const OEMDEV& o = CoreOemDev(pdev);
  const LONG height = MulDiv(points, o.nResoV, 72);
  LOGFONTW font = pdev->fontDefault;
  WCHAR fallback[32];
  std::memcpy(fallback, pdev->fontDefault.lfFaceName, sizeof fallback);
  fallback[31] = 0;
  Font_FindTrueTypeFace(dc, kFace, 0, &font);
  font.lfHeight = height;
  auto selected = std::make_unique<SelectedFont>(dc, font);
  if (selected->ok()) return selected;
  font = pdev->fontDefault;
  Font_FindTrueTypeFace(dc, fallback, 0, &font);
  font.lfHeight = height;
  selected = std::make_unique<SelectedFont>(dc, font);
  return selected->ok() ? std::move(selected) : nullptr;
}

LONG LineHeight(HDC dc) {
  TEXTMETRICW tm{};
  return GetTextMetricsW(dc, &tm) ? tm.tmHeight : 0;
}

// Shrinks the font until `widest` fits `room`: new size = size x room /
// measured, at least one point less each time. Nothing when a size of 0 is
// reached or a text cannot be measured.
std::unique_ptr<SelectedFont> Fit(CorePDEV* pdev, HDC dc, LONG points, const std::vector<LPCWSTR>& texts, LONG room,
                                  LONG extra) {
  auto font = MakeFont(pdev, dc, points);
  while (font) {
    LONG widest = 0;
    for (LPCWSTR t : texts) {
      LONG w = 0;
      if (!Decor_TextWidth(dc, t, &w)) return nullptr;
      if (w > widest) widest = w;
    }
    if (widest + extra <= room) return font;
    LONG next = widest > 0 ? MulDiv(points, room - extra, widest) : points - 1;
    if (next >= points) next = points - 1;
    if (next <= 0) return nullptr;
    points = next;
    font.reset();  // the old font leaves the context before the next one comes
    font = MakeFont(pdev, dc, points);
  }
  return nullptr;
}

}  // namespace

LONG Decor_LogicalToDevice(HDC dc, LONG width) {
  SIZE viewport{1, 1}, window{1, 1};
  if (!GetViewportExtEx(dc, &viewport) || !GetWindowExtEx(dc, &window) || window.cx == 0) return width;
  return MulDiv(width, viewport.cx, window.cx);
}

BOOL Decor_CharWidth(HDC dc, WCHAR c, LONG* width) {
  ABC abc{};
  if (!GetCharABCWidthsW(dc, c, c, &abc)) return FALSE;
  *width = abc.abcA + static_cast<LONG>(abc.abcB) + abc.abcC;
  return TRUE;
}

BOOL Decor_TextWidth(HDC dc, LPCWSTR text, LONG* width) {
  LONG total = 0;
  for (; text && *text; ++text) {
    LONG w = 0;
    if (!Decor_CharWidth(dc, *text, &w)) return FALSE;
    total += w;
  }
  *width = total;
  return TRUE;
}

BOOL Decor_OutlineToPath(XLGfx* g, const BYTE* outline, DWORD size, LONG h, LONG x, LONG y) {
  DWORD at = 0;
  while (at < size) {
    if (size - at < sizeof(TTPOLYGONHEADER)) return FALSE;
    TTPOLYGONHEADER head;
    std::memcpy(&head, outline + at, sizeof head);
    if (head.cb < sizeof head || head.cb > size - at) return FALSE;
    const DWORD end = at + head.cb;
    // P: the current point in glyph space with y turned down.
    LONG px = IntOf(head.pfxStart.x), py = h - IntOf(head.pfxStart.y);
    XL_SetCursor(g, x + px, y + py);
    DWORD c = at + sizeof head;
    while (c < end) {
      if (end - c < 4) return FALSE;
      WORD type, count;
      std::memcpy(&type, outline + c, 2);
      std::memcpy(&count, outline + c + 2, 2);
      const DWORD bytes = 4 + static_cast<DWORD>(count) * sizeof(POINTFX);
      if (bytes > end - c) return FALSE;
      std::vector<LONG> qx(count), qy(count);
      for (WORD i = 0; i < count; ++i) {
        POINTFX p;
        std::memcpy(&p, outline + c + 4 + i * sizeof(POINTFX), sizeof p);
        qx[i] = IntOf(p.x);
        qy[i] = h - IntOf(p.y);
      }
      std::vector<XLPoint> points;
      if (type == TT_PRIM_LINE && count > 0) {
        for (WORD i = 0; i < count; ++i) {
          points.push_back(Delta(qx[i] - px, qy[i] - py));
          px = qx[i], py = qy[i];
        }
        XL_LineRelPathCb(g, points.data(), static_cast<DWORD>(points.size()), PointTypeOf(points));
      } else if (type == TT_PRIM_QSPLINE && count >= 2) {
        for (int i = 0; i + 2 < count; ++i) {
          // A midpoint between two off-curve points is the segment's end.
          const LONG ex = (qx[i] + qx[i + 1]) / 2, ey = (qy[i] + qy[i + 1]) / 2;
          points.push_back(Delta(2 * qx[i] / 3 + px / 3 - px, 2 * qy[i] / 3 + py / 3 - py));
          points.push_back(Delta((qx[i] + qx[i + 1]) / 6 + 2 * qx[i] / 3 - px,
                                 (qy[i] + qy[i + 1]) / 6 + 2 * qy[i] / 3 - py));
          points.push_back(Delta(ex - px, ey - py));
          px += ex - px, py += ey - py;
        }
        const LONG kx = qx[count - 2], ky = qy[count - 2];
        const LONG ex = qx[count - 1], ey = qy[count - 1];
        points.push_back(Delta(2 * kx / 3 + px / 3 - px, 2 * ky / 3 + py / 3 - py));
        points.push_back(Delta(2 * kx / 3 + ex / 3 - px, 2 * ky / 3 + ey / 3 - py));
        points.push_back(Delta(ex - px, ey - py));
        px = ex, py = ey;
        XL_BezierRelPathCb(g, points.data(), static_cast<DWORD>(points.size()), PointTypeOf(points));
      }
      c += bytes;
    }
    // Every contour is closed where it ends, whichever kind its last curve is.
    XL_CloseSubPath(g);
    at = end;
  }
  return XL_PaintPath(g);
}

BOOL Decor_DrawGlyphOutline(XLGfx* g, HDC dc, WCHAR ch, LONG h, LONG x, LONG y) {
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm{};
  const DWORD size = GetGlyphOutlineW(dc, ch, GGO_NATIVE, &gm, 0, nullptr, &identity);
  if (size == GDI_ERROR) return FALSE;
  if (size == 0) return TRUE;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]);
  if (!buffer || GetGlyphOutlineW(dc, ch, GGO_NATIVE, &gm, size, buffer.get(), &identity) == GDI_ERROR) return FALSE;
  return Decor_OutlineToPath(g, buffer.get(), size, h, x, y);
}

BOOL Decor_DrawOutlineText(XLGfx* g, HDC dc, LPCWSTR text, LONG h, LONG x, LONG y) {
  LONG pen = x;
  for (; text && *text; ++text) {
    if (*text > 0x20 && !Decor_DrawGlyphOutline(g, dc, *text, h, pen, y)) return FALSE;
    LONG w = 0;
    if (!Decor_CharWidth(dc, *text, &w)) return FALSE;
    pen += Decor_LogicalToDevice(dc, w);
  }
  return TRUE;
}

void Decor_BuildSeparatorLines(CorePDEV* pdev, DWORD sheets, SeparatorLines* lines) {
  std::memset(lines, 0, sizeof *lines);
  SeparatorTextRecord rows[kSepTextCount];
  Model_GetSeparatorTexts(rows);
  const DeviceDescription* d = pdev->native.desc;
  WCHAR user[129] = {};
  DWORD userSize = 129;
  if (!GetUserNameW(user, &userSize)) user[0] = 0;
  user[128] = 0;
  VlmFormatW(lines->user, 300, u"%s\t:%s", rows[kSepUserName].text, user);
  const DevDMode& dev = pdev->job.devDMode;
  WCHAR host[18] = {};
  std::memcpy(host, dev.hostName, sizeof dev.hostName);
  host[17] = 0;
  if (!d || d->Separator_HostName != 0) VlmFormatW(lines->host, 80, u"%s\t:%s", rows[kSepHostName].text, host);
  if (!d || d->Separator_AccessNum != 0) {
    char access[6] = {};
    std::memcpy(access, dev.accessNumber, 5);
    WCHAR wide[6] = {};
    MultiByteToWideChar(CP_ACP, 0, access, -1, wide, 6);
    wide[5] = 0;
    VlmFormatW(lines->access, 80, u"%s\t:%s", rows[kSepAccessNumber].text, wide);
  }
  VlmFormatW(lines->sheet, 80, u"%s\t:%ld", rows[kSepSheetNumber].text, static_cast<long>(sheets));
  lstrcpynW(lines->printer, pdev->printerName, 260);
}

BOOL Decor_DrawSeparatorPage(CorePDEV* pdev, LONG left, LONG top, LONG width, LONG height, BOOL end) {
  if (!pdev || !pdev->native.job || width <= 0 || height <= 0) return FALSE;
  DisplayDC display;
  if (!display.dc) return FALSE;
  XLGfx* g = &pdev->native.gfx;
  const OEMDEV& o = CoreOemDev(pdev);
  SeparatorTextRecord rows[kSepTextCount];
  Model_GetSeparatorTexts(rows);
  const SeparatorTextRecord& titleRow = rows[end ? kSepEndTitle : kSepStartTitle];

  auto titleFont = Fit(pdev, display.dc, titleRow.value, {titleRow.text}, width, 0);
  if (!titleFont) return FALSE;
  XL_NewPath(g);
  XL_SetColorSpace(g, o.nColorMode == oemval::kColorModeGrey ? 1 : 2, nullptr, 0);
  const BYTE black[3] = {0, 0, 0};
  XL_SetBrushSource(g, black, 0, 0, 0, FALSE);
  LONG titleWidth = 0;
  if (!Decor_TextWidth(display.dc, titleRow.text, &titleWidth)) return FALSE;
  const LONG h1 = LineHeight(display.dc);
  if (!Decor_DrawOutlineText(g, display.dc, titleRow.text, h1, left + (width - titleWidth) / 2, top + h1))
    return FALSE;
  titleFont.reset();

  SeparatorLines lines;
  Decor_BuildSeparatorLines(pdev, pdev->native.separatorSheets, &lines);
  auto lineFont = Fit(pdev, display.dc, rows[kSepUserName].value,
                      {lines.user, lines.host, lines.access, lines.sheet, lines.printer}, width, 100);
  if (!lineFont) return FALSE;
  const LONG h2 = LineHeight(display.dc);
  const LONG x = left + 100, y = top + height / 3;
  BOOL ok = Decor_DrawOutlineText(g, display.dc, lines.user, h2, x, y) &&
            Decor_DrawOutlineText(g, display.dc, lines.host, h2, x, y + h2) &&
            Decor_DrawOutlineText(g, display.dc, lines.access, h2, x, y + 2 * h2) &&
            (!end || Decor_DrawOutlineText(g, display.dc, lines.sheet, h2, x, y + 3 * h2)) &&
            Decor_DrawOutlineText(g, display.dc, lines.printer, h2, x, top + height - 2 * h2);
  return ok;
}
