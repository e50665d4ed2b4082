#include "pxlread.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace pxl {
namespace {

struct NameRow {
  uint16_t code;
  const char* name;
};

const NameRow kOperators[] = {
    {0x41, "BeginSession"}, {0x42, "EndSession"}, {0x43, "BeginPage"}, {0x44, "EndPage"},
    {0x46, "VendorUnique"}, {0x47, "Comment"}, {0x48, "OpenDataSource"}, {0x49, "CloseDataSource"},
    {0x4A, "EchoComment"}, {0x4B, "Query"}, {0x4C, "Diagnostic3"}, {0x4F, "BeginFontHeader"},
    {0x50, "ReadFontHeader"}, {0x51, "EndFontHeader"}, {0x52, "BeginChar"}, {0x53, "ReadChar"},
    {0x54, "EndChar"}, {0x55, "RemoveFont"}, {0x56, "SetCharAttributes"}, {0x5B, "BeginStream"},
    {0x5C, "ReadStream"}, {0x5D, "EndStream"}, {0x5E, "ExecStream"}, {0x5F, "RemoveStream"},
    {0x60, "PopGS"}, {0x61, "PushGS"}, {0x62, "SetClipReplace"}, {0x63, "SetBrushSource"},
    {0x64, "SetCharAngle"}, {0x65, "SetCharScale"}, {0x66, "SetCharShear"}, {0x67, "SetClipIntersect"},
    {0x68, "SetClipRectangle"}, {0x69, "SetClipToPage"}, {0x6A, "SetColorSpace"}, {0x6B, "SetCursor"},
    {0x6C, "SetCursorRel"}, {0x6D, "SetHalftoneMethod"}, {0x6E, "SetFillMode"}, {0x6F, "SetFont"},
    {0x70, "SetLineDash"}, {0x71, "SetLineCap"}, {0x72, "SetLineJoin"}, {0x73, "SetMiterLimit"},
    {0x74, "SetPageDefaultCTM"}, {0x75, "SetPageOrigin"}, {0x76, "SetPageRotation"}, {0x77, "SetPageScale"},
    {0x78, "SetPaintTxMode"}, {0x79, "SetPenSource"}, {0x7A, "SetPenWidth"}, {0x7B, "SetROP"},
    {0x7C, "SetSourceTxMode"}, {0x7D, "SetCharBoldValue"}, {0x7F, "SetClipMode"}, {0x80, "SetPathToClip"},
    {0x81, "SetCharSubMode"}, {0x84, "CloseSubPath"}, {0x85, "NewPath"}, {0x86, "PaintPath"},
    {0x91, "ArcPath"}, {0x93, "BezierPath"}, {0x95, "BezierRelPath"}, {0x96, "Chord"},
    {0x97, "ChordPath"}, {0x98, "Ellipse"}, {0x99, "EllipsePath"}, {0x9B, "LinePath"},
    {0x9D, "LineRelPath"}, {0x9E, "Pie"}, {0x9F, "PiePath"}, {0xA0, "Rectangle"},
    {0xA1, "RectanglePath"}, {0xA2, "RoundRectangle"}, {0xA3, "RoundRectanglePath"}, {0xA8, "Text"},
    {0xA9, "TextPath"}, {0xAA, "SystemText"}, {0xB0, "BeginImage"}, {0xB1, "ReadImage"},
    {0xB2, "EndImage"}, {0xB3, "BeginRastPattern"}, {0xB4, "ReadRastPattern"}, {0xB5, "EndRastPattern"},
    {0xB6, "BeginScan"}, {0xB8, "EndScan"}, {0xB9, "ScanLineRel"},
};

const NameRow kAttributes[] = {
    {0x02, "PaletteDepth"}, {0x03, "ColorSpace"}, {0x04, "NullBrush"}, {0x05, "NullPen"},
    {0x06, "PaletteData"}, {0x08, "PatternSelectID"}, {0x09, "GrayLevel"}, {0x0B, "RGBColor"},
    {0x25, "MediaSize"}, {0x26, "MediaSource"}, {0x27, "MediaType"}, {0x28, "Orientation"},
    {0x29, "PageAngle"}, {0x2A, "PageOrigin"}, {0x2B, "PageScale"}, {0x2C, "ROP3"},
    {0x2D, "TxMode"}, {0x2F, "CustomMediaSize"}, {0x30, "CustomMediaSizeUnits"}, {0x31, "PageCopies"},
    {0x34, "SimplexPageMode"}, {0x35, "DuplexPageMode"}, {0x42, "BoundingBox"}, {0x43, "DashOffset"},
    {0x45, "EndPoint"}, {0x46, "FillMode"}, {0x47, "LineCapStyle"}, {0x48, "LineJoinStyle"},
    {0x4A, "LineDashStyle"}, {0x4B, "PenWidth"}, {0x4C, "Point"}, {0x4D, "NumberOfPoints"},
    {0x4E, "SolidLine"}, {0x50, "PointType"}, {0x53, "ClipRegion"}, {0x54, "ClipMode"},
    {0x62, "ColorDepth"}, {0x63, "BlockHeight"}, {0x64, "ColorMapping"}, {0x65, "CompressMode"},
    {0x67, "DestinationSize"}, {0x68, "PatternPersistence"}, {0x69, "PatternDefineID"}, {0x6B, "SourceHeight"},
    {0x6C, "SourceWidth"}, {0x6D, "StartLine"}, {0x82, "DataOrg"}, {0x86, "Measure"},
    {0x88, "SourceType"}, {0x89, "UnitsPerMeasure"}, {0x8B, "StreamName"}, {0x8C, "StreamDataLength"},
    {0x8F, "ErrorReport"}, {0xA1, "CharAngle"}, {0xA2, "CharCode"}, {0xA3, "CharDataSize"},
    {0xA4, "CharScale"}, {0xA5, "CharShear"}, {0xA6, "CharSize"}, {0xA7, "FontHeaderLength"},
    {0xA8, "FontName"}, {0xA9, "FontFormat"}, {0xAA, "SymbolSet"}, {0xAB, "TextData"},
    {0xAF, "XSpacingData"}, {0xB0, "YSpacingData"}, {0xB1, "CharBoldValue"},
};

const char* FindName(const NameRow* rows, size_t n, uint16_t code) {
  for (size_t i = 0; i < n; ++i)
    if (rows[i].code == code) return rows[i].name;
  return nullptr;
}

// The tag bytes of operators.
constexpr uint8_t kFirstOperator = 0x41;
constexpr uint8_t kLastOperator = 0xBF;

bool IsWhiteSpace(uint8_t b) { return b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20; }

// Element count and size of a data type: scalars 1, xy 2, box 4; arrays have
// a count of their own (elements = 0 here).
struct TypeInfo {
  int elements;
  int size;
  bool isSigned;
  bool isReal;
};

bool TypeOf(uint8_t tag, TypeInfo* t) {
  static const struct {
    uint8_t base;
    int size;
    bool isSigned;
    bool isReal;
  } kBase[] = {{0, 1, false, false}, {1, 2, false, false}, {2, 4, false, false},
               {3, 2, true, false},  {4, 4, true, false},  {5, 4, true, true}};
  int elements;
  switch (tag & 0xF8) {
    case 0xC0: elements = 1; break;
    case 0xC8: elements = 0; break;
    case 0xD0: elements = 2; break;
    case 0xE0: elements = 4; break;
    default: return false;
  }
  uint8_t base = tag & 7;
  if (base > 5) return false;
  *t = TypeInfo{elements, kBase[base].size, kBase[base].isSigned, kBase[base].isReal};
  return true;
}

std::string Hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v);
  return b;
}

class Cursor {
 public:
  Cursor(const uint8_t* d, size_t n, bool bigEndian) : d_(d), n_(n), bigEndian_(bigEndian) {}
  bool Has(size_t k) const { return n_ - pos_ >= k; }
  size_t pos() const { return pos_; }
  uint8_t Peek() const { return d_[pos_]; }
  uint8_t U8() { return d_[pos_++]; }
  // A number of `size` bytes in the stream's byte order.
  uint64_t Num(int size) {
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) v |= uint64_t(d_[pos_ + i]) << (8 * (bigEndian_ ? size - 1 - i : i));
    pos_ += size;
    return v;
  }
  const uint8_t* Take(size_t k) {
    const uint8_t* p = d_ + pos_;
    pos_ += k;
    return p;
  }
  bool AtEnd() const { return pos_ >= n_; }

 private:
  const uint8_t* d_;
  size_t n_;
  bool bigEndian_;
  size_t pos_ = 0;
};

bool Fail(std::string* error, const std::string& what, size_t at) {
  if (error) *error = what + " at offset " + std::to_string(at);
  return false;
}

// Where the input ran out inside a token or an operator, for the reader that
// tells a cut stream from a malformed one.
struct Cut {
  bool cut = false;
  std::string inside;  // "a value", "the embedded data of ReadImage", ...
  size_t at = 0;       // where that token or operator starts
};

bool Truncated(Cut* cut, std::string* error, const std::string& what, const std::string& inside, size_t at) {
  if (cut) *cut = Cut{true, inside, at};
  return Fail(error, what, at);
}

bool ReadValue(Cursor& c, uint8_t tag, Value* v, std::string* error, Cut* cut) {
  size_t at = c.pos() - 1;
  TypeInfo t{};
  if (!TypeOf(tag, &t)) return Fail(error, "value of type " + Hex2(tag), at);
  v->tag = tag;
  size_t count = t.elements;
  if (count == 0) {
    if (!c.Has(1)) return Truncated(cut, error, "array without its length", "a value", at);
    uint8_t ct = c.U8();
    if (ct != 0xC0 && ct != 0xC1) return Fail(error, "array length of type " + Hex2(ct), at);
    int cs = ct == 0xC0 ? 1 : 2;
    if (!c.Has(cs)) return Truncated(cut, error, "array length cut short", "a value", at);
    count = static_cast<size_t>(c.Num(cs));
  }
  if (!c.Has(count * t.size)) return Truncated(cut, error, "value cut short", "a value", at);
  for (size_t i = 0; i < count; ++i) {
    uint64_t raw = c.Num(t.size);
    if (t.isReal) {
      uint32_t bits = static_cast<uint32_t>(raw);
      float f;
      std::memcpy(&f, &bits, 4);
      v->reals.push_back(f);
    } else if (t.isSigned) {
      v->ints.push_back(t.size == 2 ? int64_t(int16_t(raw)) : int64_t(int32_t(raw)));
    } else {
      v->ints.push_back(int64_t(raw));
    }
  }
  return true;
}

std::string ValueText(const Value& v) {
  std::string s;
  bool array = (v.tag & 0xF8) == 0xC8;
  if (array && v.tag == 0xC8) {
    std::string text = v.Text();
    bool printable = !text.empty();
    for (char ch : text) printable = printable && ch >= 0x20 && ch < 0x7F;
    if (printable) return "\"" + text + "\"";
  }
  size_t n = v.ints.size() + v.reals.size();
  if (array) s += "[" + std::to_string(n) + "]";
  if (n == 1 && !array) {
    return v.reals.empty() ? std::to_string(v.ints[0]) : std::to_string(v.reals[0]);
  }
  s += "(";
  size_t shown = n < 16 ? n : 16;
  for (size_t i = 0; i < shown; ++i) {
    if (i) s += ",";
    s += v.reals.empty() ? std::to_string(v.ints[i]) : std::to_string(v.reals[i]);
  }
  if (shown < n) s += ",...";
  return s + ")";
}

}  // namespace

std::string Value::Text() const {
  std::string s;
  for (int64_t c : ints) s += static_cast<char>(c);
  return s;
}

const Attribute* Op::Find(uint16_t id) const {
  for (const Attribute& a : attrs)
    if (a.id == id) return &a;
  return nullptr;
}

int64_t Op::Int(uint16_t id, int64_t missing) const {
  const Attribute* a = Find(id);
  return a && !a->value.ints.empty() ? a->value.ints[0] : missing;
}

const char* OperatorName(uint8_t opcode) {
  if (const char* name = FindName(kOperators, sizeof kOperators / sizeof kOperators[0], opcode)) return name;
  if (opcode < kFirstOperator || opcode > kLastOperator) return nullptr;
  // The format gives every byte of this range to operators; those of later
  // protocol classes and reserved ones are shown by their code.
  static const auto kCodes = [] {
    std::array<std::array<char, 16>, kLastOperator - kFirstOperator + 1> codes{};
    for (unsigned i = 0; i < codes.size(); ++i)
      std::snprintf(codes[i].data(), codes[i].size(), "Operator0x%02X", kFirstOperator + i);
    return codes;
  }();
  return kCodes[opcode - kFirstOperator].data();
}

const char* AttributeName(uint16_t id) {
  return FindName(kAttributes, sizeof kAttributes / sizeof kAttributes[0], id);
}

namespace {

bool ReadOps(const uint8_t* data, size_t size, bool bigEndian, std::vector<Op>* ops, size_t* consumed,
             size_t* ignored, std::string* error, Cut* cut) {
  Cursor c(data, size, bigEndian);
  size_t firstAttr = 0;  // where the pending operator's attributes start
  std::vector<Attribute> attrs;
  bool pending = false;
  Value value;
  size_t skipped = 0;
  while (!c.AtEnd()) {
    size_t at = c.pos();
    uint8_t b = c.Peek();
    if (b == 0x1B) break;  // the UEL that ends the PCL XL stream
    c.U8();
    TypeInfo t;
    if (IsWhiteSpace(b)) {
      ++skipped;
    } else if (TypeOf(b, &t)) {
      if (pending) return Fail(error, "value without attribute id", at);
      value = Value{};
      if (attrs.empty()) firstAttr = at;
      if (!ReadValue(c, b, &value, error, cut)) return false;
      pending = true;
    } else if (b == 0xF8 || b == 0xF9) {
      if (!pending) return Fail(error, "attribute id without value", at);
      int s = b == 0xF8 ? 1 : 2;
      if (!c.Has(s)) return Truncated(cut, error, "attribute id cut short", "an attribute id", at);
      attrs.push_back(Attribute{static_cast<uint16_t>(c.Num(s)), std::move(value)});
      pending = false;
    } else if (OperatorName(b)) {
      if (pending) return Fail(error, "value without attribute id before operator", at);
      Op op;
      op.opcode = b;
      op.offset = at;
      op.attrs = std::move(attrs);
      attrs.clear();
      if (!c.AtEnd() && (c.Peek() == 0xFA || c.Peek() == 0xFB)) {
        op.dataTag = c.U8();
        int s = op.dataTag == 0xFA ? 4 : 1;
        const std::string inside = std::string("the embedded data of ") + OperatorName(b);
        if (!c.Has(s)) return Truncated(cut, error, "data length cut short", inside, at);
        uint64_t n = c.Num(s);
        if (!c.Has(n)) return Truncated(cut, error, "embedded data cut short", inside, at);
        const uint8_t* p = c.Take(n);
        op.hasData = true;
        op.data.assign(p, p + n);
      }
      ops->push_back(std::move(op));
    } else if (b == 0xFA || b == 0xFB) {
      return Fail(error, "embedded data without operator", at);
    } else {
      return Fail(error, "unknown byte " + Hex2(b), at);
    }
  }
  if (pending || !attrs.empty())
    return Truncated(cut, error, "attributes without operator", "the attributes of an operator", firstAttr);
  if (consumed) *consumed = c.pos();
  if (ignored) *ignored += skipped;
  return true;
}

}  // namespace

bool ParseOps(const uint8_t* data, size_t size, std::vector<Op>* ops, size_t* consumed, size_t* ignored,
              std::string* error) {
  return ReadOps(data, size, false, ops, consumed, ignored, error, nullptr);
}

namespace {

bool ReadJob(const uint8_t* data, size_t size, Job* job, std::string* error, Cut* cut) {
  static const char kHeader[] = " HP-PCL XL;";
  const size_t hn = sizeof kHeader - 1;
  // The stream header starts a line (or the input): its binding byte, then the name.
  size_t start = SIZE_MAX;
  for (size_t i = 0; i + 1 + hn <= size; ++i) {
    if ((i == 0 || data[i - 1] == '\n') && std::memcmp(data + i + 1, kHeader, hn) == 0) {
      start = i;
      break;
    }
  }
  if (start == SIZE_MAX) {
    // A job cut inside its PJL header (or the UEL that opens it) has not
    // reached its stream yet.
    static const char kUel[] = "\x1B%-12345X";
    if (size > 0 && std::memcmp(data, kUel, std::min(size, sizeof kUel - 1)) == 0)
      return Truncated(cut, error, "no PCL XL stream header", "the PJL header", 0);
    return Fail(error, "no PCL XL stream header", 0);
  }
  // The binding byte: ')' binary low byte first, '(' binary high byte first,
  // '\'' the text form, which this reader does not take.
  if (data[start] == '\'') return Fail(error, "stream binding ASCII (the text form) is not read", start);
  if (data[start] != ')' && data[start] != '(')
    return Fail(error, "unknown stream binding " + Hex2(data[start]), start);
  const bool bigEndian = data[start] == '(';
  const void* nl = std::memchr(data + start, '\n', size - start);
  if (!nl) return Truncated(cut, error, "stream header without line end", "the stream header", start);
  size_t end = static_cast<const uint8_t*>(nl) - data;
  job->pjlHead.assign(reinterpret_cast<const char*>(data), start);
  job->header.assign(reinterpret_cast<const char*>(data + start), end - start);
  size_t body = end + 1, used = 0;
  job->ops.clear();
  job->ignored = 0;
  std::string inner;
  if (!ReadOps(data + body, size - body, bigEndian, &job->ops, &used, &job->ignored, &inner, cut)) {
    if (error) *error = inner + " of the PCL XL stream (which starts at byte " + std::to_string(body) + ")";
    if (cut) cut->at += body;
    for (Op& op : job->ops) op.offset += body;
    return false;
  }
  for (Op& op : job->ops) op.offset += body;
  job->pjlTail.assign(reinterpret_cast<const char*>(data + body + used), size - body - used);
  static const char kUel[] = "\x1B%-12345X";
  const size_t uel = sizeof kUel - 1;
  // The input may end inside the UEL that ends the stream.
  if (!job->pjlTail.empty() && job->pjlTail.size() < uel &&
      job->pjlTail.compare(0, std::string::npos, kUel, job->pjlTail.size()) == 0)
    return Truncated(cut, error, "UEL cut short", "the UEL that ends the PCL XL stream", body + used);
  if (!job->pjlTail.empty() && job->pjlTail.compare(0, uel, kUel) != 0)
    return Fail(error, "escape inside the PCL XL stream that is not a UEL", body + used);
  job->streamEnd = body + used;
  return true;
}

// The operators that open a block and the one that closes each.
struct Block {
  uint8_t begin, end;
  const char* what;
};
const Block kBlocks[] = {
    {0x43, 0x44, "the page"},          {0xB0, 0xB2, "the image"},       {0xB3, 0xB5, "the raster pattern"},
    {0xB6, 0xB8, "the scan lines"},    {0x5B, 0x5D, "the stream"},       {0x4F, 0x51, "the font header"},
    {0x52, 0x54, "the character"},     {0x48, 0x49, "the data source"},
};

}  // namespace

bool ParseJob(const uint8_t* data, size_t size, Job* job, std::string* error) {
  return ReadJob(data, size, job, error, nullptr);
}

JobEnd ReadWholeJob(const uint8_t* data, size_t size, Job* job, std::string* error) {
  Cut cut;
  std::string inner;
  if (!ReadJob(data, size, job, &inner, &cut)) {
    if (!cut.cut) {
      if (error) *error = "malformed stream: " + inner;
      return JobEnd::Malformed;
    }
    if (error)
      *error = "truncated stream: it ends at byte " + std::to_string(size) + " inside " + cut.inside +
               " that starts at offset " + std::to_string(cut.at);
    return JobEnd::Truncated;
  }
  const std::string ends = "truncated stream: it ends at byte " + std::to_string(job->streamEnd);
  // The innermost block still open when the stream ends.
  const Op* open[sizeof kBlocks / sizeof kBlocks[0]] = {};
  const Op* innermost = nullptr;
  const char* innermostWhat = nullptr;
  bool session = false, ended = false;
  for (const Op& op : job->ops) {
    if (op.opcode == 0x41) session = true;
    if (op.opcode == 0x42) ended = true;
    for (size_t k = 0; k < sizeof kBlocks / sizeof kBlocks[0]; ++k) {
      if (op.opcode == kBlocks[k].begin) open[k] = &op;
      if (op.opcode == kBlocks[k].end) open[k] = nullptr;
    }
  }
  for (size_t k = 0; k < sizeof kBlocks / sizeof kBlocks[0]; ++k)
    if (open[k] && (!innermost || open[k]->offset > innermost->offset)) {
      innermost = open[k];
      innermostWhat = kBlocks[k].what;
    }
  if (innermost && innermost->opcode != 0x48) {
    if (error) *error = ends + " inside " + innermostWhat + " that begins at offset " + std::to_string(innermost->offset);
    return JobEnd::Truncated;
  }
  if (!session || !ended || job->ops.back().opcode != 0x42) {
    if (error) *error = ends + (session ? " without its EndSession" : " before its BeginSession");
    return JobEnd::Truncated;
  }
  // A job that opens with a UEL closes with one, after the PJL lines of its
  // trailer, and a PJL job opened by @PJL JOB ends with its @PJL EOJ line:
  // without them it was cut behind its stream.
  static const char kUel[] = "\x1B%-12345X";
  const size_t uel = sizeof kUel - 1;
  const std::string& head = job->pjlHead;
  const std::string& tail = job->pjlTail;
  if (head.compare(0, uel, kUel) == 0) {
    const bool closed = tail.size() >= uel && tail.compare(tail.size() - uel, uel, kUel) == 0;
    const size_t eoj = tail.find("@PJL EOJ");
    const bool eojWhole = eoj != std::string::npos && tail.find('\n', eoj) != std::string::npos;
    if (!closed || (head.find("@PJL JOB") != std::string::npos && !eojWhole)) {
      if (error)
        *error = "truncated stream: it ends at byte " + std::to_string(size) + " inside the PJL trailer that starts at offset " +
                 std::to_string(job->streamEnd) + (closed ? " (its @PJL EOJ line is missing)" : "");
      return JobEnd::Truncated;
    }
  }
  return JobEnd::Complete;
}

// ---- image rows ----------------------------------------------------------------------

bool DecodeRunLength(const uint8_t* data, size_t size, size_t expected, std::vector<uint8_t>* out,
                     std::string* error) {
  size_t produced = 0, i = 0;
  while (i < size) {
    int8_t control = static_cast<int8_t>(data[i++]);
    if (control >= 0) {
      size_t n = size_t(control) + 1;
      if (size - i < n) return Fail(error, "run-length literal cut short", i - 1);
      if (expected - produced < n) return Fail(error, "run-length data longer than the rows", i - 1);
      out->insert(out->end(), data + i, data + i + n);
      i += n;
      produced += n;
    } else if (control != -128) {
      size_t n = size_t(1 - control);
      if (i >= size) return Fail(error, "run-length repeat without its byte", i - 1);
      if (expected - produced < n) return Fail(error, "run-length data longer than the rows", i - 1);
      out->insert(out->end(), n, data[i++]);
      produced += n;
    }
  }
  if (produced != expected) return Fail(error, "run-length data shorter than the rows", size);
  return true;
}

bool DecodeDeltaRows(const uint8_t* data, size_t size, size_t rows, std::vector<uint8_t>* seed,
                     std::vector<uint8_t>* out, std::string* error) {
  size_t i = 0;
  for (size_t r = 0; r < rows; ++r) {
    if (size - i < 2) return Fail(error, "delta-row length cut short", i);
    size_t len = data[i] | (size_t(data[i + 1]) << 8);
    i += 2;
    if (size - i < len) return Fail(error, "delta-row row cut short", i);
    size_t end = i + len, pos = 0;
    while (i < end) {
      uint8_t cmd = data[i++];
      size_t count = (cmd >> 5) + 1, offset = cmd & 31;
      if (offset == 31) {
        uint8_t more;
        do {
          if (i >= end) return Fail(error, "delta-row offset cut short", i);
          more = data[i++];
          offset += more;
        } while (more == 255);
      }
      pos += offset;
      if (end - i < count) return Fail(error, "delta-row bytes cut short", i);
      if (pos > seed->size() || seed->size() - pos < count) return Fail(error, "delta-row past the row end", i);
      std::memcpy(seed->data() + pos, data + i, count);
      i += count;
      pos += count;
    }
    out->insert(out->end(), seed->begin(), seed->end());
  }
  if (i != size) return Fail(error, "data behind the delta-row rows", i);
  return true;
}

bool DecodeImage(const std::vector<Op>& ops, size_t begin, Image* image, std::string* error, JpegDecoder jpeg) {
  if (begin >= ops.size() || ops[begin].opcode != 0xB0) return Fail(error, "no BeginImage", begin);
  const Op& bi = ops[begin];
  int64_t width = bi.Int(0x6C), height = bi.Int(0x6B), depth = bi.Int(0x62), mapping = bi.Int(0x64);
  if (width <= 0 || height <= 0 || depth < 0 || depth > 2 || mapping < 0)
    return Fail(error, "BeginImage attributes missing or out of range", bi.offset);
  // Three bytes a pixel at most: the product stays far from overflowing.
  if (uint64_t(width) > kMaxImageBytes || uint64_t(height) > kMaxImageBytes ||
      uint64_t(width) * uint64_t(height) * 3 > kMaxImageBytes)
    return Fail(error, "image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is larger than " +
                           std::to_string(kMaxImageBytes) + " bytes",
                bi.offset);
  int space = 1;  // eGray unless a SetColorSpace said otherwise
  for (size_t k = begin; k-- > 0;)
    if (ops[k].opcode == 0x6A) {
      space = static_cast<int>(ops[k].Int(0x03, 1));
      break;
    }
  *image = Image{};
  image->width = static_cast<uint32_t>(width);
  image->height = static_cast<uint32_t>(height);
  image->components = (mapping == 0 && space == 2) ? 3 : 1;
  image->bitsPerPixel = (depth == 0 ? 1 : depth == 1 ? 4 : 8) * image->components;
  image->rowBytes = (size_t(width) * image->bitsPerPixel + 7) / 8;
  size_t padded = (image->rowBytes + 3) & ~size_t(3);
  std::vector<uint8_t> seed(image->rowBytes, 0);
  size_t done = 0;
  for (size_t k = begin + 1; k < ops.size(); ++k) {
    const Op& op = ops[k];
    if (op.opcode == 0xB2) {
      if (done != image->height) return Fail(error, "EndImage before all rows", op.offset);
      return true;
    }
    if (op.opcode != 0xB1) return Fail(error, std::string("unexpected ") + OperatorName(op.opcode) + " in an image", op.offset);
    int64_t start = op.Int(0x6D), rows = op.Int(0x63), mode = op.Int(0x65);
    if (start != int64_t(done) || rows <= 0 || uint64_t(rows) > image->height - done)
      return Fail(error, "ReadImage rows out of order", op.offset);
    image->modes.push_back(static_cast<int>(mode));
    const uint8_t* d = op.data.data();
    size_t n = op.data.size();
    std::vector<uint8_t> block;
    switch (mode) {
      case 0:
        if (n != padded * rows) return Fail(error, "uncompressed block of the wrong size", op.offset);
        block.assign(d, d + n);
        break;
      case 1:
        if (!DecodeRunLength(d, n, padded * rows, &block, error)) return false;
        break;
      case 3:
        if (!DecodeDeltaRows(d, n, rows, &seed, &image->pixels, error)) return false;
        break;
      case 2: {
        if (!jpeg) return Fail(error, "JPEG image without a decoder", op.offset);
        if (start != 0 || uint64_t(rows) != image->height) return Fail(error, "JPEG image split into blocks", op.offset);
        Image decoded;
        if (!jpeg(d, n, &decoded, error)) return false;
        if (decoded.width != image->width || decoded.height != image->height)
          return Fail(error, "JPEG size differs from the image", op.offset);
        decoded.modes = image->modes;
        *image = std::move(decoded);
        done = image->height;
        continue;
      }
      default:
        return Fail(error, "unknown CompressMode " + std::to_string(mode), op.offset);
    }
    if (mode != 3)
      for (int64_t r = 0; r < rows; ++r)
        image->pixels.insert(image->pixels.end(), block.begin() + r * padded, block.begin() + r * padded + image->rowBytes);
    done += rows;
  }
  return Fail(error, "image without EndImage", bi.offset);
}

// ---- dump ------------------------------------------------------------------------------

namespace {
// Bytes of a text line as printable characters: controls and bytes above
// 0x7E (a writer's header comment may end in a NUL) as <0xNN>.
std::string Shown(const std::string& line) {
  std::string shown;
  for (unsigned char ch : line) {
    if (ch == 0x1B) shown += "<ESC>";
    else if (ch < 0x20 || ch >= 0x7F) shown += '<' + Hex2(ch) + '>';
    else shown += static_cast<char>(ch);
  }
  return shown;
}
}  // namespace

std::string Dump(const Job& job) {
  std::string s;
  auto textLines = [&s](const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
      size_t e = text.find('\n', i);
      std::string line = text.substr(i, e == std::string::npos ? std::string::npos : e - i);
      i = e == std::string::npos ? text.size() : e + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      s += "PJL  " + Shown(line) + "\n";
    }
  };
  textLines(job.pjlHead);
  s += "XL   " + Shown(job.header) + "\n";
  char off[16];
  for (const Op& op : job.ops) {
    std::snprintf(off, sizeof off, "%08zx ", op.offset);
    s += off;
    s += OperatorName(op.opcode);
    for (const Attribute& a : op.attrs) {
      const char* name = AttributeName(a.id);
      s += " ";
      s += name ? std::string(name) : "Attr" + Hex2(a.id);
      s += '=';
      s += ValueText(a.value);
    }
    if (op.hasData) s += " <data " + std::to_string(op.data.size()) + ">";
    s += "\n";
  }
  textLines(job.pjlTail);
  return s;
}

}  // namespace pxl
