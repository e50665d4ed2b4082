#include "page_stamp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "stamp/decor_fonts.h"
#include "stamp/stamp_geometry.h"

namespace {

// Sizes and angles a stored watermark may hold; anything else comes from a
// damaged or foreign record and is not drawn.
constexpr WORD kMaxSizePoints = 999;
constexpr LONG kMaxResolution = 9600;
constexpr int kTextAttempts = 10;

struct Drawing {
  StampCanvas& canvas;
  const StampPage& page;
  LPCWSTR text;
  int length;
  COLORREF colour;
  bool outline;
  TEXTMETRICW tm;
  SIZE extent;
  stamp::Turn turn;
  int framePen;

  bool Text(int x, int y) {
    for (int attempt = 0; attempt < kTextAttempts; ++attempt) {
      if (canvas.Text(x, y, text, length)) return true;
      canvas.Pause(50);
    }
    return false;
  }

  bool One(POINT centre) {
    const POINT start = stamp::Rotate(
        centre, turn, POINT{centre.x - extent.cx / 2, centre.y + tm.tmHeight / 2 - tm.tmDescent});
    if (outline) {
      if (!canvas.BeginPath()) return false;
      const bool drawn = Text(start.x, start.y);
      if (!canvas.EndPath() || !drawn) return false;
      if (!canvas.StrokeOutline(colour, (tm.tmHeight - tm.tmDescent) * 2 / 100, !page.wmk->bBkGrnd)) return false;
    } else if (!Text(start.x, start.y)) {
      return false;
    }
    const SIZE half = stamp::FrameHalfExtents(extent.cx, tm.tmHeight);
    if (page.wmk->wFrame == 2)
      return canvas.Frame(stamp::EllipseFrame(centre, half.cx, half.cy, stamp::RoundedDegrees(), turn), colour,
                          framePen);
    if (page.wmk->wFrame == 3) return canvas.Frame(stamp::BoxFrame(centre, half.cx, half.cy, turn), colour, framePen);
    return true;
  }

  bool UdcDrawTiledStamps(std::string* note) {
    const bool framed = page.wmk->wFrame == 2 || page.wmk->wFrame == 3;
    const SIZE step = stamp::TileSteps(extent.cx, tm.tmHeight, framed, framePen, turn, page.resoH, page.resoV);
    std::vector<POINT> centres;
    if (!stamp::TileCentres(page.width, page.height, page.wmk->ptWmkPos.x, page.wmk->ptWmkPos.y, step.cx, step.cy,
                            &centres)) {
      *note = "watermark not drawn: its tiles do not fit the page";
      return false;
    }
    for (const POINT& c : centres)
      if (!One(c)) {
        *note = "watermark not drawn: the printer refused its text";
        return false;
      }
    return true;
  }
};

int TextLength(const WCHAR* text, size_t capacity) {
  size_t n = 0;
  while (n < capacity && text[n]) ++n;
  return int(n);
}

}  // namespace

BOOL DrawPageStampOn(StampCanvas& canvas, const StampPage& page, std::string* note) {
  const OemWmkInfo& w = *page.wmk;
  const int length = TextLength(w.szWmkStr, sizeof w.szWmkStr / sizeof w.szWmkStr[0] - 1);
  if (length == 0) {
    *note = "watermark not drawn: its text is empty";
    return FALSE;
  }
  if (w.wSize == 0 || w.wSize > kMaxSizePoints || w.nAngle < -180 || w.nAngle > 180) {
    *note = "watermark not drawn: its size or angle is out of range";
    return FALSE;
  }
  if (page.resoH <= 0 || page.resoV <= 0 || page.resoH > kMaxResolution || page.resoV > kMaxResolution ||
      page.width <= 0 || page.height <= 0) {
    *note = "watermark not drawn: the page has no usable resolution or size";
    return FALSE;
  }
  if (!canvas.Save()) {
    *note = "watermark not drawn: the printer DC could not be saved";
    return FALSE;
  }
  canvas.PlainSpace();

  const BYTE italic = (w.nStyle == 2 || w.nStyle == 4) ? 1 : 0;
  WCHAR face[32] = {};
  lstrcpynW(face, w.szFontName, 32);
  LOGFONTW font{};
  if (!canvas.FindFace(face, italic, &font)) {
    canvas.Restore();
    *note = face[0] ? "watermark not drawn: its font is not installed as a TrueType font"
                    : "watermark not drawn: it names no font";
    return FALSE;
  }
  font.lfItalic = italic;
  font.lfWidth = 0;
  font.lfWeight = 0;
  font.lfHeight = -MulDiv(w.wSize, page.resoV, 72);
  font.lfEscapement = font.lfOrientation = w.nAngle * 10;

  // A face with a bold form of its own prints bold; one without is drawn as
  // an outline instead of an artificially thickened font.
  bool outline = false;
  if (w.nStyle == 3 || w.nStyle == 4) {
    LOGFONTW bold = font;
    bold.lfWeight = 700;
    RECT own{}, heavy{};
    const bool differ = canvas.FontBox(font, &own) && canvas.FontBox(bold, &heavy) &&
                        (own.left != heavy.left || own.top != heavy.top || own.right != heavy.right ||
                         own.bottom != heavy.bottom);
    font.lfWeight = differ ? 700 : 400;
    outline = !differ;
  }
  if (!canvas.SelectFont(font)) {
    canvas.Restore();
    *note = "watermark not drawn: its font could not be made";
    return FALSE;
  }

  COLORREF colour = w.crColor & 0xFFFFFF;
  if (page.colorMode == 1) colour = stamp::GreyOf(colour);
  const COLORREF oldColour = canvas.SetTextColour(colour);
  const int oldMode = canvas.SetBackgroundMode(TRANSPARENT);
  const UINT oldAlign = canvas.Alignment();
  canvas.SetAlignment((oldAlign & ~UINT(TA_CENTER | TA_BASELINE)) | TA_LEFT | TA_BASELINE);

  Drawing d{canvas, page, w.szWmkStr, length, colour, outline, {}, {}, stamp::TurnOf(stamp::RoundedDegrees(), w.nAngle),
            int(stamp::FramePenWidth(page.resoH, w.wSize))};
  bool ok = canvas.Metrics(&d.tm) && canvas.Extent(w.szWmkStr, length, &d.extent);
  if (!ok) {
    *note = "watermark not drawn: its text could not be measured";
  } else if (!w.bMultiStamp) {
    ok = d.One(stamp::SingleCentre(page.width, page.height, w.ptWmkPos.x, w.ptWmkPos.y));
    if (!ok) *note = "watermark not drawn: the printer refused its text";
  } else {
    ok = d.UdcDrawTiledStamps(note);
  }
  if (ok) {
    canvas.SetTextColour(oldColour);
    canvas.Text(0, 0, u" ", 1);
  }
  canvas.SetAlignment(oldAlign);
  canvas.SetBackgroundMode(oldMode);
  canvas.SetTextColour(oldColour);
  canvas.DropFont();
  canvas.Restore();
  return ok ? TRUE : FALSE;
}

namespace {

// The drawing's calls on a printer DC; faces are looked up on the display, as
// a user's programs see them.
class GdiCanvas : public StampCanvas {
 public:
  explicit GdiCanvas(HDC dc) : dc_(dc) {}
  ~GdiCanvas() override { DropFont(); }

  bool Save() override { return (saved_ = SaveDC(dc_)) != 0; }
  void Restore() override { RestoreDC(dc_, saved_); }
  void PlainSpace() override {
    if (GetGraphicsMode(dc_) == GM_ADVANCED) {
      const XFORM identity{1, 0, 0, 1, 0, 0};
      SetWorldTransform(dc_, &identity);
    }
    SetMapMode(dc_, MM_TEXT);
  }
  bool FindFace(LPCWSTR face, BYTE italic, LOGFONTW* font) override {
    HDC display = GetDC(nullptr);
    const bool found = Font_FindTrueTypeFace(display, face, italic, font);
    ReleaseDC(nullptr, display);
    return found;
  }
  // Measured on the printer DC, with the font the text will print in.
  bool FontBox(const LOGFONTW& font, RECT* box) override {
    SelectedFont selected(dc_, font);
    OUTLINETEXTMETRICW metrics{};
    const bool ok = selected.ok() && GetOutlineTextMetricsW(dc_, sizeof metrics, &metrics) == sizeof metrics;
    if (ok) *box = metrics.otmrcFontBox;
    return ok;
  }
  bool SelectFont(const LOGFONTW& font) override {
    font_ = CreateFontIndirectW(&font);
    if (!font_) return false;
    old_ = SelectObject(dc_, font_);
    if (old_) return true;
    DeleteObject(font_);
    font_ = nullptr;
    return false;
  }
  void DropFont() override {
    if (!font_) return;
    SelectObject(dc_, old_);
    DeleteObject(font_);
    font_ = nullptr;
  }
  COLORREF SetTextColour(COLORREF colour) override { return SetTextColor(dc_, colour); }
  int SetBackgroundMode(int mode) override { return SetBkMode(dc_, mode); }
  UINT SetAlignment(UINT align) override { return SetTextAlign(dc_, align); }
  UINT Alignment() override { return GetTextAlign(dc_); }
  bool Metrics(TEXTMETRICW* metrics) override { return GetTextMetricsW(dc_, metrics); }
  bool Extent(LPCWSTR text, int count, SIZE* size) override { return GetTextExtentPoint32W(dc_, text, count, size); }
  bool Text(int x, int y, LPCWSTR text, int count) override {
    return ExtTextOutW(dc_, x, y, 0, nullptr, text, UINT(count), nullptr);
  }
  bool BeginPath() override { return ::BeginPath(dc_); }
  bool EndPath() override { return ::EndPath(dc_); }
  bool StrokeOutline(COLORREF colour, int penWidth, bool fill) override {
    const LOGBRUSH solid{BS_SOLID, colour, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_JOIN_MITER, DWORD(std::max(penWidth, 0)), &solid, 0, nullptr);
    HBRUSH brush = CreateSolidBrush(colour);
    bool ok = pen && brush;
    if (ok) {
      HGDIOBJ oldPen = SelectObject(dc_, pen), oldBrush = SelectObject(dc_, brush);
      if (fill) {
        const int oldFill = SetPolyFillMode(dc_, WINDING), oldRop = SetROP2(dc_, R2_COPYPEN);
        ok = StrokeAndFillPath(dc_);
        SetROP2(dc_, oldRop);
        SetPolyFillMode(dc_, oldFill);
      } else {
        ok = StrokePath(dc_);
      }
      SelectObject(dc_, oldBrush);
      SelectObject(dc_, oldPen);
    }
    if (brush) DeleteObject(brush);
    if (pen) DeleteObject(pen);
    return ok;
  }
  bool Frame(const std::vector<POINT>& points, COLORREF colour, int penWidth) override {
    HPEN pen = CreatePen(PS_SOLID, penWidth, colour);
    if (!pen) return false;
    HGDIOBJ old = SelectObject(dc_, pen);
    const bool ok = Polyline(dc_, points.data(), int(points.size()));
    SelectObject(dc_, old);
    DeleteObject(pen);
    return ok;
  }
  void Pause(DWORD milliseconds) override { Sleep(milliseconds); }

 private:
  HDC dc_;
  int saved_ = 0;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

BOOL UdcDrawPageStamp(HDC dc, HMODULE, const OEMDEV& oem, LONG width, LONG height) {
  GdiCanvas canvas(dc);
  const StampPage page{&oem.WmkInfo, oem.nColorMode, oem.nResoH, oem.nResoV, width, height};
  std::string note;
  const BOOL drawn = DrawPageStampOn(canvas, page, &note);
  if (!drawn && !note.empty()) {
    std::u16string text(note.begin(), note.end());
    text += u"\n";
    OutputDebugStringW(text.c_str());
  }
  return drawn;
}
