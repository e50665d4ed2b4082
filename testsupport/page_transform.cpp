#include "testsupport/page_transform.h"

#include <cmath>
#include <cstring>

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
  if (!a->value.reals.empty()) return a->value.reals[static_cast<size_t>(i)];
  return a->value.ints.empty() ? 0 : static_cast<double>(a->value.ints[static_cast<size_t>(i)]);
}

}  // namespace

std::vector<Sheet> ImposedSheets(const std::vector<pxl::Op>& ops) {
  std::vector<Sheet> sheets;
  Ctm ctm;
  std::vector<Ctm> stack;
  bool changed = true;
  constexpr double kPi = 3.14159265358979323846;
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
    if (name == "SetPageDefaultCTM") {
      ctm = Ctm{};
    } else if (name == "SetPageOrigin") {
      const pxl::Attribute* o = op.Find(0x2A);
      ctm = ctm.Then(Ctm{1, 0, 0, 1, Real(o, 0), Real(o, 1)});
    } else if (name == "SetPageRotation") {
      // A positive angle turns the page counter-clockwise as printed
      // (the y axis points down the sheet).
      double r = static_cast<double>(op.Int(0x29, 0)) * kPi / 180;
      ctm = ctm.Then(Ctm{std::cos(r), -std::sin(r), std::sin(r), std::cos(r), 0, 0});
    } else if (name == "SetPageScale") {
      const pxl::Attribute* s = op.Find(0x2B);
      ctm = ctm.Then(Ctm{Real(s, 0), 0, 0, Real(s, 1), 0, 0});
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

}  // namespace vlmtest
