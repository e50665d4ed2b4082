// The drawing commands of vlmprint's job files, as parsed. Each becomes the
// GDI calls an application makes on its printer DC (draw.h); the README lists
// them with their syntax.
//
// Coordinates are whole device pixels of the page, from -134217727 to
// 134217727 (what the engine's 28.4 fixed point holds); colours are #RRGGBB.
#pragma once

#include <vlmplat/windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vlmprint {

constexpr LONG kMaxCoordinate = 0x7FFFFFF;

enum class DrawOp {
  Pen,           // selects `pen`
  Brush,         // selects `brush`
  FillMode,      // fillMode
  Move,          // points: x y
  Line,          // points: x y ...
  Bezier,        // points: three x y per segment
  Close,
  Stroke,        // StrokePath of the path
  Fill,          // FillPath
  StrokeFill,    // StrokeAndFillPath
  Rect,          // points: left top right bottom; stroked and filled through the exact corners
  ClipRects,     // points: rectangles
  ClipPath,      // the path becomes the clip (fill mode applies)
  ClipNone,
  BitBlt,        // image, points: x y; rop3
  CopyBits,      // image, points: x y
  Stretch,       // image, points: target rectangle (reversed: mirrored); mode
  StretchRop,    // image, points: target rectangle; mode, rop3
  PatBlt,        // points: rectangle; rop3 (no source)
  GradientRect,  // points: rectangle; colors: two; mode GRADIENT_FILL_RECT_H or _V
  GradientTriangle,  // points: three x y; colors: three
  Font,          // selects `font`
  Text,          // points: x y; text
  TextColor,     // colors: one
  BkMode,        // mode: OPAQUE (2) or TRANSPARENT (1)
  DibRows,       // mode: 1 the images after it are handed top-down, 0 bottom-up
};

// A TrueType face of the platform's face table at an em height in pixels.
struct FontSpec {
  std::u16string face;
  LONG size = 0;
  bool bold = false, italic = false;
  LONG angle = 0;      // degrees, counter-clockwise
  ULONG codePage = 1252;  // of the runs: 1252 ansi, 42 symbol, 932 shiftjis
};

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Alternate, User, Null };

struct PenSpec {
  PenStyle style = PenStyle::Solid;
  bool geometric = false;
  LONG width = 1;              // device pixels (cosmetic pens are 1 wide)
  std::vector<LONG> dashes;    // PenStyle::User: dash, gap, ... in pixels
  ULONG cap = 0;               // ENDCAP_* (round)
  ULONG join = 0;              // JOIN_* (round)
  COLORREF color = 0;          // red in the low byte
};

enum class BrushKind { Solid, Hatch, Pattern, Null };

struct BrushSpec {
  BrushKind kind = BrushKind::Solid;
  COLORREF color = 0x00FFFFFF;       // solid colour, or the hatch and pattern's foreground
  COLORREF background = 0x00FFFFFF;  // hatch and pattern background
  ULONG hatch = 0;                   // HS_*
  BYTE pattern[8] = {};              // top row first, most significant bit leftmost; 0 bits foreground
};

struct DrawCommand {
  DrawOp op = DrawOp::Close;
  int line = 0;
  std::vector<LONG> points;
  std::vector<COLORREF> colors;
  PenSpec pen;
  BrushSpec brush;
  ULONG fillMode = 1;  // FP_ALTERNATEMODE or FP_WINDINGMODE
  ULONG mode = 0;      // stretch mode (COLORONCOLOR, HALFTONE) or gradient mode
  ULONG rop3 = 0xCC;
  int image = -1;      // index into JobFile::images
  FontSpec font;
  std::u16string text;
};

// An image of the job: its file and, once decoded, its rows top-down, each
// `stride` bytes (a multiple of 4). 1 and 8 bits per pixel are indexed
// through `palette` (red in the low byte); 24 bits per pixel hold blue,
// green, red; 32 add an unused byte. LoadJobImages reads each file once and
// takes only its header (format, size, stride), keeping the file's bytes for
// the images a page draws: the rows are decoded from them when a page first
// draws the image.
// The bytes of a decoded bitmap, sized without being cleared first: each
// decoder writes every byte (the rows and their padding) before anything
// reads it, or clears them itself, so that a photo's bitmap is written once
// and not twice.
template <typename T>
struct UnclearedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <typename U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using BitmapBytes = std::vector<BYTE, UnclearedAllocator<BYTE>>;

struct JobImage {
  std::string name;
  std::string file;
  int line = 0;
  std::string path;     // the file as read, set by LoadJobImages
  int sameFileAs = -1;  // an earlier image of the same file, whose decoded rows this one shares
  ULONG format = 0;  // BMF_1BPP, BMF_8BPP, BMF_24BPP, BMF_32BPP; 0 until loaded
  LONG width = 0;
  LONG height = 0;
  LONG stride = 0;
  BitmapBytes bits;  // empty until decoded
  std::vector<ULONG> palette;
  std::vector<BYTE> encoded;  // the file's bytes as LoadJobImages read them; empty: read when drawn
  bool streamed = false;  // drawn once and large: its rows are read from the file a band at a time (PngRowReader)
};

// What the parser tracks between drawing lines of one page.
struct DrawParseState {
  int pathLine = 0;     // line of the first point of an unused path (0: none)
  bool figure = false;  // a figure is open (lines and Beziers may follow)
  bool figurePoints = false;  // it has a segment (close may follow)
};

// True when `command` is a drawing command. ParseDrawCommand parses one into
// `out` (images by their names in `images`) and tracks the path in `state`;
// false with `*error` set to what is wrong.
bool IsDrawCommand(const std::string& command);
bool ParseDrawCommand(const std::string& command, const std::string& rest, int line, DrawParseState* state,
                      std::vector<JobImage>* images, DrawCommand* out, std::string* error);

// Decodes a PNG file's bytes into `out` (format, size, bits, palette). False
// with what is wrong; `shortage` (when given) is set when the fault lies in
// the machine, which lacked the memory (or, reading a file, a descriptor) for
// it, rather than in the file.
bool DecodePng(const std::vector<BYTE>& bytes, JobImage* out, std::string* error, bool* shortage = nullptr);
// Reads and decodes a PNG file; false with what is wrong.
bool DecodePngFile(const std::string& path, JobImage* out, std::string* error, bool* shortage = nullptr);
// Reads only what a PNG file's header says of the bitmap it decodes to
// (format, size, stride), with the same checks.
bool ReadPngHeader(const std::vector<BYTE>& bytes, JobImage* out, std::string* error, bool* shortage = nullptr);
// The reading DecodePng gives plain 8-bit grey and colour images before
// libpng: true with `out` set as DecodePng sets it, false when it leaves the
// file to libpng (not plain, or not as it should be, or memory ran out).
bool ReadPlainPng(const std::vector<BYTE>& bytes, JobImage* out);
// Joins the image data chunks of a plain image into one, in place (a job's
// images are read so): the file stays one that DecodePng reads, or
// refuses, as it did.
void JoinImageData(std::vector<BYTE>* bytes);

// The first `count` bytes of a PNG file of at least `least` bytes (and no
// more than a job's image may have), for its header: false when the file is
// smaller, or not a regular file, or cannot be read (reading it whole then
// tells why).
bool ReadPngHead(const std::string& path, size_t least, size_t count, std::vector<BYTE>* head);

// True when the header bytes of a PNG file say it is a plain 8-bit grey or
// colour image, one PngRowReader may read.
bool IsPlainHeader(const std::vector<BYTE>& head);

// The rows of a plain 8-bit grey or colour image read from its file a band at
// a time, the same pixels ReadPlainPng gives: a large image drawn once is
// drawn in bands, and neither its file nor its whole bitmap is held.
class PngRowReader {
 public:
  PngRowReader();
  ~PngRowReader();
  PngRowReader(const PngRowReader&) = delete;
  PngRowReader& operator=(const PngRowReader&) = delete;
  // Opens the file and checks its chunks up to the image data against what
  // its header said (`expected`: size and format). False when the image
  // cannot be read this way (then `*error` is empty: decode it whole) or
  // with what is wrong.
  bool Open(const std::string& path, const JobImage& expected, std::string* error, bool* shortage);
  // The next `count` rows, top-down, into `to`, `stride` bytes apart (the
  // bitmap's stride; 4 bytes to spare past the last row). False with what is
  // wrong.
  bool Read(LONG count, BYTE* to, LONG stride, std::string* error);
  // After the last row: the rest of the image data is checked as libpng
  // checks it. False with what is wrong.
  bool Finish(std::string* error);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace vlmprint
