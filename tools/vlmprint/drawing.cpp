// Parsing of the drawing commands of vlmprint's job files.
#include "drawing.h"
#include "jobfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vlmprint {
namespace {

struct Name {
  const char* name;
  ULONG value;
};

const Name kCommands[] = {
    {"pen", ULONG(DrawOp::Pen)},         {"brush", ULONG(DrawOp::Brush)},
    {"fillmode", ULONG(DrawOp::FillMode)}, {"move", ULONG(DrawOp::Move)},
    {"line", ULONG(DrawOp::Line)},       {"bezier", ULONG(DrawOp::Bezier)},
    {"close", ULONG(DrawOp::Close)},     {"stroke", ULONG(DrawOp::Stroke)},
    {"fill", ULONG(DrawOp::Fill)},       {"strokefill", ULONG(DrawOp::StrokeFill)},
    {"rect", ULONG(DrawOp::Rect)},       {"clip", ULONG(DrawOp::ClipRects)},
    {"bitblt", ULONG(DrawOp::BitBlt)},   {"copybits", ULONG(DrawOp::CopyBits)},
    {"stretch", ULONG(DrawOp::Stretch)}, {"stretchrop", ULONG(DrawOp::StretchRop)},
    {"patblt", ULONG(DrawOp::PatBlt)},   {"gradient", ULONG(DrawOp::GradientRect)},
    {"font", ULONG(DrawOp::Font)},       {"text", ULONG(DrawOp::Text)},
    {"textcolor", ULONG(DrawOp::TextColor)}, {"bkmode", ULONG(DrawOp::BkMode)},
    {"dib", ULONG(DrawOp::DibRows)},
    {nullptr, 0},
};

const Name kHatches[] = {{"horizontal", 0}, {"vertical", 1}, {"fdiagonal", 2}, {"bdiagonal", 3},
                         {"cross", 4},      {"diagcross", 5}, {nullptr, 0}};
const Name kCaps[] = {{"round", 0}, {"square", 1}, {"flat", 2}, {nullptr, 0}};
const Name kJoins[] = {{"round", 0}, {"bevel", 1}, {"miter", 2}, {nullptr, 0}};
const Name kStyles[] = {{"solid", ULONG(PenStyle::Solid)},
                        {"dash", ULONG(PenStyle::Dash)},
                        {"dot", ULONG(PenStyle::Dot)},
                        {"dashdot", ULONG(PenStyle::DashDot)},
                        {"dashdotdot", ULONG(PenStyle::DashDotDot)},
                        {"alternate", ULONG(PenStyle::Alternate)},
                        {nullptr, 0}};
const Name kStretchModes[] = {{"coloroncolor", 3}, {"halftone", 4}, {nullptr, 0}};
// The raster operations by GDI's names; others as 0xNN.
const Name kRops[] = {{"blackness", 0x00}, {"notsrcerase", 0x11}, {"notsrccopy", 0x33}, {"srcerase", 0x44},
                      {"dstinvert", 0x55}, {"patinvert", 0x5A},   {"srcinvert", 0x66},  {"srcand", 0x88},
                      {"mergepaint", 0xBB}, {"mergecopy", 0xC0},  {"srccopy", 0xCC},    {"srcpaint", 0xEE},
                      {"patcopy", 0xF0},   {"patpaint", 0xFB},    {"whiteness", 0xFF},  {nullptr, 0}};

bool Find(const Name* names, const std::string& word, ULONG* out) {
  for (const Name* n = names; n->name; ++n) {
    if (word == n->name) {
      *out = n->value;
      return true;
    }
  }
  return false;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    size_t a = text.find_first_not_of(" \t", i);
    if (a == std::string::npos) break;
    size_t b = text.find_first_of(" \t", a);
    if (b == std::string::npos) b = text.size();
    out.push_back(text.substr(a, b - a));
    i = b;
  }
  return out;
}

bool Number(const std::string& text, long long low, long long high, LONG* out) {
  if (text.empty() || text.size() > 20) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || v < low || v > high) return false;
  *out = static_cast<LONG>(v);
  return true;
}

bool Coordinates(const std::vector<std::string>& w, size_t from, size_t to, std::vector<LONG>* out) {
  for (size_t i = from; i < to; ++i) {
    LONG v = 0;
    if (!Number(w[i], -kMaxCoordinate, kMaxCoordinate, &v)) return false;
    out->push_back(v);
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Color(const std::string& text, COLORREF* out) {
  if (text.size() != 7 || text[0] != '#') return false;
  ULONG v = 0;
  for (size_t i = 1; i < 7; ++i) {
    int d = HexDigit(text[i]);
    if (d < 0) return false;
    v = v << 4 | static_cast<ULONG>(d);
  }
  *out = ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);  // red in the low byte
  return true;
}

bool Rop(const std::string& text, ULONG* out) {
  if (Find(kRops, text, out)) return true;
  if (text.size() != 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  int a = HexDigit(text[2]), b = HexDigit(text[3]);
  if (a < 0 || b < 0) return false;
  *out = static_cast<ULONG>(a << 4 | b);
  return true;
}

bool UsesSource(ULONG rop3) { return ((rop3 >> 2) ^ rop3) & 0x33; }

bool ParsePen(const std::vector<std::string>& w, PenSpec* pen, std::string* error) {
  if (w.size() == 1 && w[0] == "null") {
    pen->style = PenStyle::Null;
    return true;
  }
  if (w.empty() || (w[0] != "cosmetic" && w[0] != "geometric")) {
    *error = "pen takes null, cosmetic or geometric";
    return false;
  }
  pen->geometric = w[0] == "geometric";
  bool seen[5] = {};
  const char* keys[5] = {"width", "style", "cap", "join", "color"};
  for (size_t i = 1; i < w.size(); ++i) {
    size_t eq = w[i].find('=');
    std::string key = w[i].substr(0, eq), value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
    int k = 0;
    while (k < 5 && key != keys[k]) ++k;
    if (k == 5 || eq == std::string::npos) {
      *error = "pen: \"" + w[i] + "\" is not width=, style=, cap=, join= or color=";
      return false;
    }
    if (seen[k]) {
      *error = "pen: " + key + " given twice";
      return false;
    }
    seen[k] = true;
    ULONG v = 0;
    bool ok = true;
    switch (k) {
      case 0: ok = Number(value, 1, 100000, &pen->width); break;
      case 1:
        if (Find(kStyles, value, &v)) {
          pen->style = static_cast<PenStyle>(v);
        } else {
          // A user style: dash and gap lengths, separated by commas.
          pen->style = PenStyle::User;
          size_t a = 0;
          while (ok && a <= value.size()) {
            size_t b = value.find(',', a);
            if (b == std::string::npos) b = value.size();
            LONG len = 0;
            ok = Number(value.substr(a, b - a), 1, 100000, &len) && pen->dashes.size() < 16;
            pen->dashes.push_back(len);
            a = b + 1;
          }
        }
        break;
      case 2: ok = Find(kCaps, value, &pen->cap); break;
      case 3: ok = Find(kJoins, value, &pen->join); break;
      case 4: ok = Color(value, &pen->color); break;
    }
    if (!ok) {
      static const char* const kWants[5] = {
          "a width from 1 to 100000",
          "solid, dash, dot, dashdot, dashdotdot, alternate or up to 16 lengths like 30,10",
          "round, square or flat", "round, bevel or miter", "a colour #RRGGBB"};
      *error = "pen: " + key + " takes " + kWants[k] + ", not \"" + value + "\"";
      return false;
    }
  }
  if (!pen->geometric && (pen->width != 1 || seen[2] || seen[3])) {
    *error = "pen: a cosmetic pen is 1 pixel wide and has no cap or join";
    return false;
  }
  if (pen->geometric && pen->style == PenStyle::Alternate) {
    *error = "pen: the alternate style is for cosmetic pens";
    return false;
  }
  return true;
}

bool ParseBrush(const std::vector<std::string>& w, BrushSpec* brush, std::string* error) {
  if (w.size() == 1 && w[0] == "null") {
    brush->kind = BrushKind::Null;
    return true;
  }
  if (w.size() == 2 && w[0] == "solid") {
    brush->kind = BrushKind::Solid;
    if (Color(w[1], &brush->color)) return true;
    *error = "brush solid takes a colour #RRGGBB";
    return false;
  }
  if ((w.size() == 3 || w.size() == 4) && (w[0] == "hatch" || w[0] == "pattern")) {
    bool ok = Color(w[2], &brush->color) && (w.size() == 3 || Color(w[3], &brush->background));
    if (w[0] == "hatch") {
      brush->kind = BrushKind::Hatch;
      ok = ok && Find(kHatches, w[1], &brush->hatch);
    } else {
      brush->kind = BrushKind::Pattern;
      ok = ok && w[1].size() == 16;
      for (size_t i = 0; ok && i < 8; ++i) {
        int a = HexDigit(w[1][2 * i]), b = HexDigit(w[1][2 * i + 1]);
        ok = a >= 0 && b >= 0;
        brush->pattern[i] = static_cast<BYTE>(a << 4 | b);
      }
    }
    if (ok) return true;
  }
  *error =
      "brush takes null, solid #RRGGBB, hatch horizontal|vertical|fdiagonal|bdiagonal|cross|diagcross "
      "#FG [#BG], or pattern HEX16 #FG [#BG]";
  return false;
}

int FindImage(const std::vector<JobImage>& images, const std::string& name) {
  for (size_t i = 0; i < images.size(); ++i)
    if (images[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

// font FACE SIZE [bold] [italic] [angle=DEGREES] [charset=ansi|symbol|shiftjis]; a FACE
// with spaces is written in double quotes.
bool ParseFont(const std::string& rest, FontSpec* font, std::string* error) {
  const char* usage = "font takes FACE SIZE [bold] [italic] [angle=DEGREES] [charset=ansi|symbol|shiftjis]";
  std::string face, tail;
  const size_t a = rest.find_first_not_of(" \t");
  if (a == std::string::npos) return *error = usage, false;
  if (rest[a] == '"') {
    const size_t b = rest.find('"', a + 1);
    if (b == std::string::npos || b == a + 1) return *error = "font: the quoted face has no end", false;
    face = rest.substr(a + 1, b - a - 1);
    tail = rest.substr(b + 1);
  } else {
    size_t b = rest.find_first_of(" \t", a);
    if (b == std::string::npos) b = rest.size();
    face = rest.substr(a, b - a);
    tail = rest.substr(b);
  }
  const std::vector<std::string> w = Words(tail);
  if (w.empty() || !Number(w[0], 1, 32767, &font->size)) return *error = usage, false;
  if (!Utf8ToUtf16(face, &font->face) || font->face.size() > 31) return *error = "font: the face is not a face name", false;
  for (size_t i = 1; i < w.size(); ++i) {
    if (w[i] == "bold") font->bold = true;
    else if (w[i] == "italic") font->italic = true;
    else if (w[i].rfind("angle=", 0) == 0 && Number(w[i].substr(6), -3600, 3600, &font->angle)) continue;
    else if (w[i] == "charset=ansi") font->codePage = 1252;
    else if (w[i] == "charset=symbol") font->codePage = 42;
    else if (w[i] == "charset=shiftjis") font->codePage = 932;
    else return *error = usage, false;
  }
  return true;
}

bool IsDrawCommand(const std::string& command) {
  ULONG v = 0;
  return Find(kCommands, command, &v);
}

bool ParseDrawCommand(const std::string& command, const std::string& rest, int line, DrawParseState* state,
                      std::vector<JobImage>* images, DrawCommand* out, std::string* error) {
  ULONG op = 0;
  if (!Find(kCommands, command, &op)) {
    *error = "unknown command \"" + command + "\"";
    return false;
  }
  *out = DrawCommand();
  out->op = static_cast<DrawOp>(op);
  out->line = line;
  const std::vector<std::string> w = Words(rest);
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  auto needPath = [&](const std::string& what) {
    if (state->pathLine == 0) return fail(what + " needs a path (move, line, bezier)");
    state->pathLine = 0;
    state->figure = state->figurePoints = false;
    return true;
  };
  // The image of an image command, then the coordinates after it.
  auto image = [&]() {
    if (w.empty() || (out->image = FindImage(*images, w[0])) < 0)
      return fail(command + " needs an image named by an earlier image command");
    return true;
  };

  switch (out->op) {
    case DrawOp::Pen:
      return ParsePen(w, &out->pen, error);
    case DrawOp::Brush:
      return ParseBrush(w, &out->brush, error);
    case DrawOp::FillMode:
      if (w.size() == 1 && w[0] == "alternate") out->fillMode = 1;
      else if (w.size() == 1 && w[0] == "winding") out->fillMode = 2;
      else return fail("fillmode takes alternate or winding");
      return true;
    case DrawOp::Move:
      if (w.size() != 2 || !Coordinates(w, 0, 2, &out->points)) return fail("move takes a point X Y");
      if (state->pathLine == 0) state->pathLine = line;
      state->figure = true;
      state->figurePoints = false;
      return true;
    case DrawOp::Line:
    case DrawOp::Bezier: {
      const size_t group = out->op == DrawOp::Line ? 2 : 6;
      if (w.empty() || w.size() % group != 0 || !Coordinates(w, 0, w.size(), &out->points))
        return fail(out->op == DrawOp::Line ? "line takes points X Y ..." : "bezier takes three points X Y per segment");
      if (!state->figure) return fail(command + " needs a move first");
      state->figurePoints = true;
      return true;
    }
    case DrawOp::Close:
      if (!w.empty()) return fail("close takes no argument");
      if (!state->figurePoints) return fail("close needs a figure with a line or a bezier");
      state->figure = state->figurePoints = false;
      return true;
    case DrawOp::Stroke:
    case DrawOp::Fill:
    case DrawOp::StrokeFill:
      if (!w.empty()) return fail(command + " takes no argument");
      return needPath(command);
    case DrawOp::Rect:
      if (w.size() != 4 || !Coordinates(w, 0, 4, &out->points)) return fail("rect takes LEFT TOP RIGHT BOTTOM");
      return true;
    case DrawOp::ClipRects:
      if (w.size() == 1 && w[0] == "none") {
        out->op = DrawOp::ClipNone;
        return true;
      }
      if (w.size() == 1 && w[0] == "path") {
        out->op = DrawOp::ClipPath;
        return needPath("clip path");
      }
      if (w.size() < 5 || w[0] != "rect" || (w.size() - 1) % 4 != 0 || !Coordinates(w, 1, w.size(), &out->points))
        return fail("clip takes none, path, or rect LEFT TOP RIGHT BOTTOM ...");
      return true;
    case DrawOp::BitBlt:
    case DrawOp::CopyBits: {
      const bool blt = out->op == DrawOp::BitBlt;
      if (!image()) return false;
      if (w.size() < 3 || w.size() > (blt ? 4u : 3u) || !Coordinates(w, 1, 3, &out->points) ||
          (w.size() == 4 && !Rop(w[3], &out->rop3)))
        return fail(blt ? "bitblt takes IMAGE X Y [ROP]" : "copybits takes IMAGE X Y");
      if (!UsesSource(out->rop3)) return fail("bitblt: the raster operation does not read the image (use patblt)");
      return true;
    }
    case DrawOp::Stretch:
    case DrawOp::StretchRop: {
      const bool rop = out->op == DrawOp::StretchRop;
      if (!image()) return false;
      const size_t fixed = rop ? 6 : 5;
      out->mode = 3;
      if (w.size() < fixed || w.size() > fixed + 1 || !Coordinates(w, 1, 5, &out->points) ||
          (rop && !Rop(w[5], &out->rop3)) || (w.size() == fixed + 1 && !Find(kStretchModes, w[fixed], &out->mode)))
        return fail(rop ? "stretchrop takes IMAGE LEFT TOP RIGHT BOTTOM ROP [coloroncolor|halftone]"
                        : "stretch takes IMAGE LEFT TOP RIGHT BOTTOM [coloroncolor|halftone]");
      return true;
    }
    case DrawOp::PatBlt:
      if (w.size() != 5 || !Coordinates(w, 0, 4, &out->points) || !Rop(w[4], &out->rop3))
        return fail("patblt takes LEFT TOP RIGHT BOTTOM ROP");
      if (UsesSource(out->rop3)) return fail("patblt: the raster operation reads a source (use bitblt)");
      return true;
    case DrawOp::GradientRect: {
      if (!w.empty() && w[0] == "triangle") {
        out->op = DrawOp::GradientTriangle;
        out->mode = 2;
        bool ok = w.size() == 10;
        for (size_t i = 1; ok && i < 10; i += 3) {
          COLORREF c = 0;
          ok = Coordinates(w, i, i + 2, &out->points) && Color(w[i + 2], &c);
          out->colors.push_back(c);
        }
        return ok || fail("gradient triangle takes X Y #RRGGBB three times");
      }
      bool ok = w.size() == 7 && (w[0] == "h" || w[0] == "v") && Coordinates(w, 1, 5, &out->points);
      out->mode = !w.empty() && w[0] == "v" ? 1 : 0;
      for (size_t i = 5; ok && i < 7; ++i) {
        COLORREF c = 0;
        ok = Color(w[i], &c);
        out->colors.push_back(c);
      }
      return ok || fail("gradient takes h|v LEFT TOP RIGHT BOTTOM #RRGGBB #RRGGBB, or triangle ...");
    }
    case DrawOp::Font:
      return ParseFont(rest, &out->font, error);
    case DrawOp::Text: {
      // The string is the rest of the line after X and Y, spaces included.
      if (w.size() < 3 || !Coordinates(w, 0, 2, &out->points)) return fail("text takes X Y STRING");
      size_t at = rest.find_first_not_of(" \t");
      for (int i = 0; i < 2; ++i) at = rest.find_first_not_of(" \t", rest.find_first_of(" \t", at));
      if (!Utf8ToUtf16(rest.substr(at), &out->text) || out->text.empty() || out->text.size() > 0xFFFF)
        return fail("text: the string is not UTF-8 text");
      return true;
    }
    case DrawOp::TextColor: {
      COLORREF c = 0;
      if (w.size() != 1 || !Color(w[0], &c)) return fail("textcolor takes #RRGGBB");
      out->colors.push_back(c);
      return true;
    }
    case DrawOp::BkMode:
      if (w.size() == 1 && w[0] == "opaque") out->mode = 2;
      else if (w.size() == 1 && w[0] == "transparent") out->mode = 1;
      else return fail("bkmode takes opaque or transparent");
      return true;
    case DrawOp::DibRows:
      if (w.size() == 1 && w[0] == "topdown") out->mode = 1;
      else if (w.size() == 1 && w[0] == "bottomup") out->mode = 0;
      else return fail("dib takes bottomup or topdown");
      return true;
    default:
      return fail("unknown command \"" + command + "\"");
  }
}

}  // namespace vlmprint
