#include "testsupport/page_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace vlmtest {

namespace {

// Device = m * (x, y, 1): a, b, c, d the linear part, e, f the translation.
struct Ctm {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool operator==(const Ctm&) const = default;
  // The new user space from the old: device = this * t.
  Ctm Then(const Ctm& t) const {
    return {a * t.a + c * t.b, b * t.a + d * t.b, a * t.c + c * t.d, b * t.c + d * t.d, a * t.e + c * t.f + e,
            b * t.e + d * t.f + f};
  }
};

const char* Name(const pxl::Op& op) {
  const char* n = pxl::OperatorName(op.opcode);
  return n ? n : "";
}

double Real(const pxl::Attribute* a, int i) {
  if (!a) return 0;
  const size_t k = static_cast<size_t>(i);
  if (!a->value.reals.empty()) return k < a->value.reals.size() ? a->value.reals[k] : 0;
  return k < a->value.ints.size() ? static_cast<double>(a->value.ints[k]) : 0;
}

constexpr double kPi = 3.14159265358979323846;

// Applies a coordinate-system operator; false for any other operator.
bool ApplyTransform(const std::string& name, const pxl::Op& op, Ctm* ctm) {
  if (name == "SetPageDefaultCTM") {
    *ctm = Ctm{};
  } else if (name == "SetPageOrigin") {
    const pxl::Attribute* o = op.Find(0x2A);
    *ctm = ctm->Then(Ctm{1, 0, 0, 1, Real(o, 0), Real(o, 1)});
  } else if (name == "SetPageRotation") {
    // A positive angle turns the page counter-clockwise as printed
    // (the y axis points down the sheet).
    double r = static_cast<double>(op.Int(0x29, 0)) * kPi / 180;
    *ctm = ctm->Then(Ctm{std::cos(r), -std::sin(r), std::sin(r), std::cos(r), 0, 0});
  } else if (name == "SetPageScale") {
    const pxl::Attribute* s = op.Find(0x2B);
    *ctm = ctm->Then(Ctm{Real(s, 0), 0, 0, Real(s, 1), 0, 0});
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::vector<Sheet> ImposedSheets(const std::vector<pxl::Op>& ops) {
  std::vector<Sheet> sheets;
  Ctm ctm;
  std::vector<Ctm> stack;
  bool changed = true;
  for (const pxl::Op& op : ops) {
    const std::string name = Name(op);
    if (name == "BeginPage") {
      sheets.emplace_back();
      sheets.back().orientation = static_cast<int>(op.Int(0x28));
      ctm = Ctm{};
      stack.clear();
      changed = true;
      continue;
    }
    if (sheets.empty() || name == "EndPage") continue;
    if (ApplyTransform(name, op, &ctm)) {
      // A new cell where drawing resumes.
    } else if (name == "PushGS") {
      stack.push_back(ctm);
      continue;
    } else if (name == "PopGS") {
      if (!stack.empty()) {
        ctm = stack.back();
        stack.pop_back();
      }
      continue;
    } else {
      Sheet& sheet = sheets.back();
      if (changed) {
        Cell cell;
        cell.originX = ctm.e;
        cell.originY = ctm.f;
        double angle = std::atan2(-ctm.b, ctm.a) * 180 / kPi;
        cell.angle = static_cast<int>(std::lround(angle));
        if (cell.angle <= -180) cell.angle += 360;
        cell.scale = std::hypot(ctm.a, ctm.b);
        cell.xx = ctm.a, cell.xy = ctm.c, cell.yx = ctm.b, cell.yy = ctm.d;
        sheet.cells.push_back(cell);
        changed = false;
      }
      Cell& cell = sheet.cells.back();
      if (name == "SetCursor" && !cell.hasCursor) {
        const pxl::Attribute* p = op.Find(0x4C);
        cell.hasCursor = p != nullptr;
        cell.cursorX = Real(p, 0);
        cell.cursorY = Real(p, 1);
      } else if (name == "RectanglePath" && !cell.hasBox) {
        const pxl::Attribute* b = op.Find(0x42);
        cell.hasBox = b != nullptr;
        cell.boxLeft = Real(b, 0), cell.boxTop = Real(b, 1), cell.boxRight = Real(b, 2), cell.boxBottom = Real(b, 3);
      } else if (name == "ExecStream") {
        const pxl::Attribute* n = op.Find(0x8B);
        cell.streams.push_back(n ? n->value.Text() : "");
      }
      continue;
    }
    changed = true;
  }
  return sheets;
}

std::string Quadrant(double x, double y, double width, double height) {
  return std::string(y < height / 2 ? "upper " : "lower ") + (x < width / 2 ? "left" : "right");
}

// ---- painting ---------------------------------------------------------------------------------

namespace {

struct Point {
  double x = 0, y = 0;
};

// An axis-aligned rectangle of the sheet (dots); the clip of a page whose
// transform turns by quarter turns only.
struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  Box Intersect(const Box& o) const {
    return Box{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
};

// A brush or a pen: none, or black or white.
struct Paint {
  bool none = false;
  bool black = true;
};

// How a pen strokes, as SetLineCap, SetLineJoin, SetMiterLimit and
// SetLineDash leave it (the format's defaults: butt caps, miter joins, a
// miter limit of 10, solid). Dash lengths in the page's units.
struct LineStyle {
  int cap = 0;   // 0 butt, 1 round, 2 square, 3 triangle (painted as butt)
  int join = 0;  // 0 miter, 1 round, 2 bevel, 3 none
  double miterLimit = 10;
  std::vector<double> dashes;
  double dashOffset = 0;
};

struct GraphicsState {
  Ctm ctm;
  Box clip;
  Paint brush, pen;
  double penWidth = 1;
  LineStyle line;
  bool evenOdd = false;
};

struct Figure {
  std::vector<Point> points;  // sheet dots
  bool closed = false;
};

Point Apply(const Ctm& m, double x, double y) { return Point{m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f}; }

// The paper sizes of MediaSize (millimetres, portrait); none for others.
bool MediaMillimetres(int64_t size, double* w, double* h) {
  struct Row {
    int64_t id;
    double w, h;
  };
  static const Row kRows[] = {{0, 215.9, 279.4}, {1, 215.9, 355.6}, {2, 210, 297},  {3, 184.15, 266.7},
                              {4, 279.4, 431.8}, {5, 297, 420},     {10, 257, 364}, {11, 182, 257},
                              {16, 148, 210},    {17, 105, 148}};
  for (const Row& r : kRows)
    if (r.id == size) {
      *w = r.w, *h = r.h;
      return true;
    }
  return false;
}

Paint PaintOf(const pxl::Op& op) {
  Paint p;
  if (op.Find(0x04) || op.Find(0x05)) {  // NullBrush / NullPen
    p.none = true;
  } else if (const pxl::Attribute* grey = op.Find(0x09)) {
    p.black = Real(grey, 0) < 128;
  } else if (const pxl::Attribute* rgb = op.Find(0x0B)) {
    p.black = (Real(rgb, 0) * 30 + Real(rgb, 1) * 59 + Real(rgb, 2) * 11) / 100 < 128;
  }
  return p;  // a pattern (PatternSelectID) paints black
}

// The points of a path operator's embedded data (little-endian), by its
// PointType: 0 ubyte, 1 sbyte, 2 uint16, 3 sint16.
std::vector<Point> DataPoints(const pxl::Op& op) {
  std::vector<Point> out;
  const int64_t type = op.Int(0x50, 3);
  const size_t n = static_cast<size_t>(std::max<int64_t>(op.Int(0x4D, 0), 0));
  const size_t size = type <= 1 ? 1 : 2;
  auto at = [&](size_t k) -> double {
    if (size == 1) return type == 1 ? static_cast<int8_t>(op.data[k]) : op.data[k];
    const uint16_t v = static_cast<uint16_t>(op.data[k] | op.data[k + 1] << 8);
    return type == 3 ? static_cast<int16_t>(v) : v;
  };
  for (size_t i = 0; i < n && (2 * i + 2) * size <= op.data.size(); ++i)
    out.push_back(Point{at(2 * i * size), at((2 * i + 1) * size)});
  return out;
}

class Painter {
 public:
  explicit Painter(SheetPicture* picture) : p_(*picture) {}

  void Fill(const std::vector<Figure>& path, const Box& clip, bool black, bool evenOdd) {
    double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
    for (const Figure& f : path)
      for (const Point& q : f.points) l = std::min(l, q.x), t = std::min(t, q.y), r = std::max(r, q.x), b = std::max(b, q.y);
    ForPixels(Box{l, t, r, b}.Intersect(clip), black, [&](double x, double y) {
      int winding = 0;
      for (const Figure& f : path)
        for (size_t i = 0; i < f.points.size(); ++i) {
          const Point& a = f.points[i];
          const Point& c = f.points[(i + 1) % f.points.size()];
          if ((a.y <= y) == (c.y <= y)) continue;
          const double cross = a.x + (y - a.y) * (c.x - a.x) / (c.y - a.y);
          if (cross > x) winding += c.y > a.y ? 1 : -1;
        }
      return evenOdd ? (winding & 1) != 0 : winding != 0;
    });
  }

  // Strokes each figure as the pen's style says: the body of every
  // segment, a cap at each open end (of the figure, or of each dash), a
  // join where two segments meet. `scale` takes the style's lengths to dots.
  void Stroke(const std::vector<Figure>& path, const Box& clip, bool black, double width, const LineStyle& style,
              double scale) {
    // At least one pixel wide, so that a thin line shows on the coarse grid.
    const double half = std::max(width / 2, p_.step * 0.75);
    for (const Figure& f : path) {
      std::vector<Point> points;
      for (const Point& q : f.points)
        if (points.empty() || q.x != points.back().x || q.y != points.back().y) points.push_back(q);
      const bool closed = f.closed && points.size() > 2;
      if (closed) points.push_back(points.front());
      if (points.size() == 1) {
        // A figure of one point: a dot for the caps that have a shape without a direction.
        if (style.cap == 1) Disc(points[0], half, clip, black);
        continue;
      }
      std::vector<double> dashes;
      for (double d : style.dashes) dashes.push_back(std::max(d * scale, 0.0));
      double total = 0;
      for (double d : dashes) total += d;
      if (dashes.empty() || total <= 0) {
        Piece(points, !closed, clip, black, half, style);
        continue;
      }
      if (dashes.size() % 2) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
      // Walk the figure through the dash pattern from its offset; each dash
      // is an open piece of its own.
      size_t k = 0;
      double left = dashes[0], phase = std::fmod(std::max(style.dashOffset * scale, 0.0), total);
      while (phase > 0) {
        const double step = std::min(phase, left);
        phase -= step, left -= step;
        if (left <= 0) k = (k + 1) % dashes.size(), left = dashes[k];
      }
      std::vector<Point> dash;
      if (k % 2 == 0) dash.push_back(points[0]);
      for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Point a = points[i], c = points[i + 1];
        const double length = std::hypot(c.x - a.x, c.y - a.y);
        double at = 0;
        while (at < length) {
          const double step = std::min(left, length - at);
          at += step, left -= step;
          const Point q{a.x + (c.x - a.x) * at / length, a.y + (c.y - a.y) * at / length};
          if (k % 2 == 0) dash.push_back(q);
          if (left <= 1e-9) {
            if (k % 2 == 0) {
              Piece(dash, true, clip, black, half, style);
              dash.clear();
            } else {
              dash.assign(1, q);
            }
            k = (k + 1) % dashes.size(), left = dashes[k];
          }
        }
      }
      if (k % 2 == 0 && dash.size() > 1) Piece(dash, true, clip, black, half, style);
    }
  }

 private:
  // One polyline of the stroke: with caps at its two ends when it is open,
  // joined round at its closing point when it is not.
  void Piece(const std::vector<Point>& points, bool open, const Box& clip, bool black, double half,
             const LineStyle& style) {
    std::vector<Point> q;
    for (const Point& p : points)
      if (q.empty() || std::hypot(p.x - q.back().x, p.y - q.back().y) > 1e-9) q.push_back(p);
    if (q.size() == 1) {
      // A dash of no length: a round cap's dot, a square cap's square.
      if (style.cap == 1) Disc(q[0], half, clip, black);
      if (style.cap == 2 && points.size() > 1) {
        // Its direction is lost with its length; the square stands upright.
        Convex({{q[0].x - half, q[0].y - half}, {q[0].x + half, q[0].y - half}, {q[0].x + half, q[0].y + half},
                {q[0].x - half, q[0].y + half}},
               clip, black);
      }
      return;
    }
    auto unit = [](const Point& a, const Point& b) {
      const double l = std::hypot(b.x - a.x, b.y - a.y);
      return Point{(b.x - a.x) / l, (b.y - a.y) / l};
    };
    for (size_t i = 0; i + 1 < q.size(); ++i) {
      const Point a = q[i], c = q[i + 1], d = unit(a, c), n{-d.y * half, d.x * half};
      Convex({{a.x + n.x, a.y + n.y}, {c.x + n.x, c.y + n.y}, {c.x - n.x, c.y - n.y}, {a.x - n.x, a.y - n.y}}, clip,
             black);
    }
    auto cap = [&](const Point& end, const Point& out) {  // `out` points away from the line
      if (style.cap == 1) Disc(end, half, clip, black);
      if (style.cap != 2) return;
      const Point n{-out.y * half, out.x * half}, far{end.x + out.x * half, end.y + out.y * half};
      Convex({{end.x + n.x, end.y + n.y}, {far.x + n.x, far.y + n.y}, {far.x - n.x, far.y - n.y}, {end.x - n.x, end.y - n.y}},
             clip, black);
    };
    if (open) {
      const Point first = unit(q[1], q[0]), last = unit(q[q.size() - 2], q.back());
      cap(q[0], first);
      cap(q.back(), last);
    }
    // Joins at the inner points, and where a closed figure meets itself.
    const size_t n = q.size();
    for (size_t i = open ? 1 : 0; i + 1 < n; ++i) {
      const Point v = q[i];
      const Point before = open || i > 0 ? q[i - 1] : q[n - 2];
      const Point d1 = unit(before, v), d2 = unit(v, q[i + 1]);
      Join(v, d1, d2, half, style, clip, black);
    }
  }

  void Join(const Point& v, const Point& d1, const Point& d2, double half, const LineStyle& style, const Box& clip,
            bool black) {
    const double cross = d1.x * d2.y - d1.y * d2.x;
    if (style.join == 3 || std::fabs(cross) < 1e-12) return;
    if (style.join == 1) {
      Disc(v, half, clip, black);
      return;
    }
    // The outer side is the one the path turns away from.
    const double side = cross > 0 ? -1 : 1;
    const Point n1{-d1.y * side, d1.x * side}, n2{-d2.y * side, d2.x * side};
    const Point a{v.x + n1.x * half, v.y + n1.y * half}, b{v.x + n2.x * half, v.y + n2.y * half};
    const double c = n1.x * n2.x + n1.y * n2.y;
    if (style.join == 0 && c > -1 + 1e-12) {
      const double k = half / (1 + c);
      const Point m{(n1.x + n2.x) * k, (n1.y + n2.y) * k};
      if (std::hypot(m.x, m.y) / half <= style.miterLimit) {
        Convex({v, a, {v.x + m.x, v.y + m.y}, b}, clip, black);
        return;
      }
    }
    Convex({v, a, b}, clip, black);  // bevel, and a miter beyond its limit
  }

  void Disc(const Point& c, double r, const Box& clip, bool black) {
    ForPixels(Box{c.x - r, c.y - r, c.x + r, c.y + r}.Intersect(clip), black,
              [&](double x, double y) { return std::hypot(x - c.x, y - c.y) <= r; });
  }

  // A convex polygon, its corners in either order round it.
  void Convex(const std::vector<Point>& corners, const Box& clip, bool black) {
    Box b{1e300, 1e300, -1e300, -1e300};
    for (const Point& q : corners)
      b = Box{std::min(b.left, q.x), std::min(b.top, q.y), std::max(b.right, q.x), std::max(b.bottom, q.y)};
    ForPixels(b.Intersect(clip), black, [&](double x, double y) {
      int sign = 0;
      for (size_t i = 0; i < corners.size(); ++i) {
        const Point& p = corners[i];
        const Point& q = corners[(i + 1) % corners.size()];
        const double side = (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
        if (std::fabs(side) < 1e-9) continue;
        const int s = side > 0 ? 1 : -1;
        if (sign && s != sign) return false;
        sign = s;
      }
      return true;
    });
  }

  // Paints the pixels of a box whose centre `inside` takes.
  template <typename Inside>
  void ForPixels(const Box& box, bool black, Inside inside) {
    const double step = p_.step;
    const int c0 = std::max(0, static_cast<int>(std::floor(box.left / step)));
    const int r0 = std::max(0, static_cast<int>(std::floor(box.top / step)));
    const int c1 = std::min(p_.columns, static_cast<int>(std::ceil(box.right / step)));
    const int r1 = std::min(p_.rows, static_cast<int>(std::ceil(box.bottom / step)));
    for (int r = r0; r < r1; ++r)
      for (int c = c0; c < c1; ++c) {
        const double x = (c + 0.5) * step, y = (r + 0.5) * step;
        if (x < box.left || x >= box.right || y < box.top || y >= box.bottom || !inside(x, y)) continue;
        p_.black[static_cast<size_t>(r) * static_cast<size_t>(p_.columns) + static_cast<size_t>(c)] = black ? 1 : 0;
      }
  }

  SheetPicture& p_;
};

Box Bounds(const std::vector<Figure>& path) {
  Box b{1e300, 1e300, -1e300, -1e300};
  for (const Figure& f : path)
    for (const Point& q : f.points)
      b = Box{std::min(b.left, q.x), std::min(b.top, q.y), std::max(b.right, q.x), std::max(b.bottom, q.y)};
  return b;
}

Figure RectangleFigure(const Ctm& m, const pxl::Op& op) {
  const pxl::Attribute* box = op.Find(0x42);
  const double l = Real(box, 0), t = Real(box, 1), r = Real(box, 2), b = Real(box, 3);
  return Figure{{Apply(m, l, t), Apply(m, r, t), Apply(m, r, b), Apply(m, l, b)}, true};
}

}  // namespace

bool SheetPicture::BlackIn(double left, double top, double right, double bottom) const {
  const int c0 = std::max(0, static_cast<int>(std::floor(left / step)));
  const int r0 = std::max(0, static_cast<int>(std::floor(top / step)));
  const int c1 = std::min(columns, static_cast<int>(std::ceil(right / step)));
  const int r1 = std::min(rows, static_cast<int>(std::ceil(bottom / step)));
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c)
      if (black[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)]) return true;
  return false;
}

namespace {

// The painter of a job's sheets: its state runs on from operator to
// operator, and into the streams the sheets execute.
class SheetsPainter {
 public:
  explicit SheetsPainter(int step) : step_(std::max(step, 1)) {}

  std::vector<SheetPicture> Take() { return std::move(sheets_); }

  void Run(const std::vector<pxl::Op>& ops, int depth) {
    for (const pxl::Op& op : ops) Step(op, depth);
  }

 private:
  void Step(const pxl::Op& op, int depth) {
    const std::string name = Name(op);
    // A user stream: its bytes kept under its name, executed where the
    // sheet says (a stream that executes streams goes only so deep).
    if (name == "BeginStream") {
      const pxl::Attribute* n = op.Find(0x8B);
      defining_ = n ? n->value.Text() : "";
      streams_[defining_].clear();
      return;
    }
    if (name == "ReadStream") {
      std::vector<uint8_t>& body = streams_[defining_];
      body.insert(body.end(), op.data.begin(), op.data.end());
      return;
    }
    if (name == "EndStream") return;
    if (name == "RemoveStream") {
      const pxl::Attribute* n = op.Find(0x8B);
      streams_.erase(n ? n->value.Text() : "");
      return;
    }
    if (name == "ExecStream") {
      const pxl::Attribute* n = op.Find(0x8B);
      auto found = streams_.find(n ? n->value.Text() : "");
      if (found != streams_.end() && depth < 4) Run(StreamOps(found->second), depth + 1);
      return;
    }
    if (name == "BeginSession") {
      if (const pxl::Attribute* units = op.Find(0x89)) resolution_ = Real(units, 0);
      return;
    }
    if (name == "BeginPage") {
      SheetPicture picture;
      picture.orientation = static_cast<int>(op.Int(0x28, 0));
      double w = 431.8, h = 431.8;  // millimetres
      if (const pxl::Attribute* custom = op.Find(0x2F)) {
        const int64_t units = op.Int(0x30, 0);  // 0 inch, 1 millimetre, 2 tenth of a millimetre
        const double mm = units == 0 ? 25.4 : units == 1 ? 1 : 0.1;
        w = Real(custom, 0) * mm, h = Real(custom, 1) * mm;
      } else {
        MediaMillimetres(op.Int(0x25, -1), &w, &h);
      }
      if (picture.orientation == 1 || picture.orientation == 3) std::swap(w, h);
      picture.width = w * resolution_ / 25.4, picture.height = h * resolution_ / 25.4;
      picture.step = step_;
      picture.columns = static_cast<int>(std::ceil(picture.width / picture.step));
      picture.rows = static_cast<int>(std::ceil(picture.height / picture.step));
      picture.black.assign(static_cast<size_t>(picture.columns) * static_cast<size_t>(picture.rows), 0);
      sheets_.push_back(std::move(picture));
      page_ = Box{0, 0, sheets_.back().width, sheets_.back().height};
      gs_ = GraphicsState{};
      gs_.clip = page_;
      stack_.clear();
      path_.clear();
      open_ = false;
      return;
    }
    if (sheets_.empty() || name == "EndPage") return;
    Painter painter(&sheets_.back());
    auto paint = [&]() {
      if (!gs_.brush.none) painter.Fill(path_, gs_.clip, gs_.brush.black, gs_.evenOdd);
      const double scale = std::hypot(gs_.ctm.a, gs_.ctm.b);
      if (!gs_.pen.none) painter.Stroke(path_, gs_.clip, gs_.pen.black, gs_.penWidth * scale, gs_.line, scale);
    };
    // Further points of the current figure, in the page's units.
    auto lineTo = [&](const Point& q) {
      if (!open_) path_.push_back(Figure{{Apply(gs_.ctm, cursor_.x, cursor_.y)}, false}), start_ = cursor_;
      open_ = true;
      path_.back().points.push_back(Apply(gs_.ctm, q.x, q.y));
      cursor_ = q;
    };
    if (ApplyTransform(name, op, &gs_.ctm)) {
    } else if (name == "PushGS") {
      stack_.push_back(gs_);
    } else if (name == "PopGS") {
      if (!stack_.empty()) gs_ = stack_.back(), stack_.pop_back();
    } else if (name == "SetBrushSource") {
      gs_.brush = PaintOf(op);
    } else if (name == "SetPenSource") {
      gs_.pen = PaintOf(op);
    } else if (name == "SetPenWidth") {
      gs_.penWidth = Real(op.Find(0x4B), 0);
    } else if (name == "SetLineCap") {
      gs_.line.cap = static_cast<int>(op.Int(0x47, 0));
    } else if (name == "SetLineJoin") {
      gs_.line.join = static_cast<int>(op.Int(0x48, 0));
    } else if (name == "SetMiterLimit") {
      gs_.line.miterLimit = Real(op.Find(0x49), 0);
    } else if (name == "SetLineDash") {
      gs_.line.dashes.clear();
      gs_.line.dashOffset = 0;
      if (const pxl::Attribute* d = op.Find(0x4A)) {
        for (size_t i = 0; i < std::max(d->value.ints.size(), d->value.reals.size()); ++i)
          gs_.line.dashes.push_back(Real(d, static_cast<int>(i)));
        gs_.line.dashOffset = Real(op.Find(0x43), 0);
      }
    } else if (name == "SetFillMode") {
      gs_.evenOdd = op.Int(0x46, 0) == 1;
    } else if (name == "NewPath") {
      path_.clear();
      open_ = false;
    } else if (name == "SetCursor" || name == "SetCursorRel") {
      const pxl::Attribute* q = op.Find(0x4C);
      cursor_ = name == "SetCursor" ? Point{Real(q, 0), Real(q, 1)}
                                    : Point{cursor_.x + Real(q, 0), cursor_.y + Real(q, 1)};
      open_ = false;
    } else if (name == "LinePath" || name == "BezierPath" || name == "LineRelPath" || name == "BezierRelPath") {
      const bool relative = name == "LineRelPath" || name == "BezierRelPath";
      const bool bezier = name == "BezierPath" || name == "BezierRelPath";
      std::vector<Point> points = DataPoints(op);
      if (const pxl::Attribute* end = op.Find(0x45)) points.push_back(Point{Real(end, 0), Real(end, 1)});
      // A Bezier segment is taken as the line to its end point; relative
      // points each follow the one before.
      Point at = cursor_;
      for (size_t i = 0; i < points.size(); ++i) {
        at = relative ? Point{at.x + points[i].x, at.y + points[i].y} : points[i];
        if (!bezier || i % 3 == 2) lineTo(at);
      }
    } else if (name == "CloseSubPath") {
      if (open_) path_.back().closed = true;
      cursor_ = start_;
      open_ = false;
    } else if (name == "RectanglePath") {
      path_.push_back(RectangleFigure(gs_.ctm, op));
      open_ = false;
    } else if (name == "Rectangle") {
      path_.assign(1, RectangleFigure(gs_.ctm, op));
      open_ = false;
      paint();
    } else if (name == "PaintPath") {
      paint();
    } else if (name == "SetClipToPage") {
      gs_.clip = page_;
    } else if (name == "SetClipRectangle") {
      if (op.Int(0x53, 0) == 0) gs_.clip = Bounds({RectangleFigure(gs_.ctm, op)});
    } else if (name == "SetClipIntersect" || name == "SetClipReplace") {
      if (!path_.empty() && op.Int(0x53, 0) == 0)
        gs_.clip = name == "SetClipReplace" ? Bounds(path_) : gs_.clip.Intersect(Bounds(path_));
    }
  }

  // A stream's operators, after its own header line; none when they cannot
  // be read.
  static std::vector<pxl::Op> StreamOps(const std::vector<uint8_t>& body) {
    std::vector<pxl::Op> ops;
    const auto feed = std::find(body.begin(), body.end(), uint8_t{'\n'});
    if (feed == body.end()) return ops;
    const size_t from = static_cast<size_t>(feed - body.begin()) + 1;
    size_t consumed = 0, ignored = 0;
    std::string error;
    if (!pxl::ParseOps(body.data() + from, body.size() - from, &ops, &consumed, &ignored, &error)) ops.clear();
    return ops;
  }

  const int step_;
  std::vector<SheetPicture> sheets_;
  double resolution_ = 600;
  GraphicsState gs_;
  std::vector<GraphicsState> stack_;
  std::vector<Figure> path_;
  Point cursor_, start_;  // the current point and the figure's first, in the page's units
  bool open_ = false;     // the last figure takes further lines
  Box page_;
  std::map<std::string, std::vector<uint8_t>> streams_;
  std::string defining_;
};

}  // namespace

std::vector<SheetPicture> PaintSheets(const std::vector<pxl::Op>& ops, int step) {
  SheetsPainter painter(step);
  painter.Run(ops, 0);
  return painter.Take();
}

}  // namespace vlmtest
