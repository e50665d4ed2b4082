// A reader of spooled jobs: the PJL text in front, the PCL XL stream header,
// binary operators (either byte order) with their attributes and embedded
// data, and the text behind the stream. It also decodes image rows
// (uncompressed, run-length, delta-row; JPEG through a decoder the caller
// supplies). Used by the tests and by pxldump; every length and count of the
// input is checked against the input before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pxl {

struct Value {
  uint8_t tag = 0;             // data-type tag (0xC0 ...)
  std::vector<int64_t> ints;   // integer forms: 1 (scalar), 2 (xy), 4 (box) or n (array) elements
  std::vector<float> reals;    // real32 forms, the same way
  std::string Text() const;    // a ubyte_array as text
};

struct Attribute {
  uint16_t id = 0;
  Value value;
};

struct Op {
  uint8_t opcode = 0;
  size_t offset = 0;           // of the operator byte, from the start of the parsed bytes
  std::vector<Attribute> attrs;
  bool hasData = false;
  uint8_t dataTag = 0;         // 0xFA or 0xFB
  std::vector<uint8_t> data;
  const Attribute* Find(uint16_t id) const;
  // The first element of an attribute's value, or `missing`.
  int64_t Int(uint16_t id, int64_t missing = -1) const;
};

struct Job {
  std::string pjlHead;  // everything before the stream header
  std::string header;   // the stream header line, without its line feed
  std::vector<Op> ops;
  std::string pjlTail;  // from the first byte after the PCL XL stream (normally the UEL)
  size_t ignored = 0;   // white-space bytes skipped between binary tokens
  size_t streamEnd = 0; // the offset of the first byte after the PCL XL stream
};

// A whole spooled job. False with a message on a malformed stream.
bool ParseJob(const uint8_t* data, size_t size, Job* job, std::string* error);
// A whole spooled job as pxldump reads it. Truncated: the input ends inside a
// token, an operator's attributes or its embedded data, or the stream ends
// (at the input's end or a UEL) inside a page or another block or without its
// EndSession, or a job that opens with a UEL ends inside the UEL behind its
// stream, without a closing UEL or, opened by @PJL JOB, without its @PJL EOJ
// line. The message gives the offset where it ends.
enum class JobEnd { Complete, Truncated, Malformed };
JobEnd ReadWholeJob(const uint8_t* data, size_t size, Job* job, std::string* error);

// Binary operators from `data` until its end or an escape byte (the start of
// a UEL); `consumed` gets the bytes read.
bool ParseOps(const uint8_t* data, size_t size, std::vector<Op>* ops, size_t* consumed, size_t* ignored,
              std::string* error);

// Null when not an operator; an operator tag without a name of its own is
// "Operator0xNN".
const char* OperatorName(uint8_t opcode);
const char* AttributeName(uint16_t id);     // null when unknown

// ---- image rows ----------------------------------------------------------------------
// PackBits: exactly `expected` output bytes from exactly `size` input bytes.
bool DecodeRunLength(const uint8_t* data, size_t size, size_t expected, std::vector<uint8_t>* out,
                     std::string* error);
// Delta-row rows (each with its two-byte length) against `seed`, which holds
// the previous row (zeros before the first) and is updated row by row.
bool DecodeDeltaRows(const uint8_t* data, size_t size, size_t rows, std::vector<uint8_t>* seed,
                     std::vector<uint8_t>* out, std::string* error);

struct Image {
  uint32_t width = 0, height = 0;
  int bitsPerPixel = 0;   // depth x components
  int components = 0;     // 1 (grey, bi-level or palette index) or 3 (RGB)
  size_t rowBytes = 0;    // (width x bitsPerPixel + 7) / 8; rows are stored without padding
  std::vector<uint8_t> pixels;
  std::vector<int> modes;  // CompressMode of each ReadImage block
};
// A JPEG decoder: the whole JPEG of an image into `image` (width, height,
// components, rowBytes and pixels).
typedef bool (*JpegDecoder)(const uint8_t* data, size_t size, Image* image, std::string* error);
// The most pixel bytes an image may decode to: an A3 page at 600 dpi in RGB
// fits. Delta-row rows of two bytes each repeat a whole row, so a small
// stream could otherwise ask for gigabytes.
constexpr size_t kMaxImageBytes = size_t(256) << 20;
// The image that starts at ops[begin] (a BeginImage), up to its EndImage; an
// image larger than kMaxImageBytes is refused before any row is read.
// Uncompressed and run-length rows are padded to four bytes, delta-row rows
// are not; the delta-row seed is the last row decoded in delta-row form.
bool DecodeImage(const std::vector<Op>& ops, size_t begin, Image* image, std::string* error,
                 JpegDecoder jpeg = nullptr);

// Readable lines: PJL lines as text, then one line per operator with its
// attributes and the length of its data, then the text behind the stream.
std::string Dump(const Job& job);

}  // namespace pxl
