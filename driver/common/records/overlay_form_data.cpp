// The check of an overlay form's data: the operator bytes of one captured
// page, which later jobs define as a stream and execute on their pages. The
// UI procedure library runs it before it lists a form file or lets a job use
// one, and the rendering core on the bytes it loaded before it sends them, so
// a form the list accepts is never refused at print time and a form that
// would stop the printer's interpreter never reaches a job.
#include "records/overlay_form.h"

#include <cstdio>
#include <string>
#include <cstring>
#include <memory>
#include <new>

#include <vlmplat/text.h>

namespace {

// ---- the format's tokens -----------------------------------------------------------------

constexpr BYTE kUByte = 0xC0, kUInt16 = 0xC1, kUInt32 = 0xC2;
constexpr BYTE kAttrUByte = 0xF8, kAttrUInt16 = 0xF9;
constexpr BYTE kDataLength = 0xFA, kDataLengthByte = 0xFB;
constexpr BYTE kEscape = 0x1B;  // starts the universal exit of a job's PJL framing
constexpr BYTE kAt = 0x40;      // "@PJL"
constexpr BYTE kPopGS = 0x60, kPushGS = 0x61;
constexpr BYTE kReadFontHeader = 0x50, kEndFontHeader = 0x51, kReadChar = 0x53;
constexpr BYTE kCharDataSize = 0xA3, kFontHeaderLength = 0xA7;  // attribute ids

// Bytes of a scalar, point or box value by its tag; arrays have their own
// rule (element size, then a length value); 0 for bytes that are no value.
DWORD ValueBytes(BYTE tag) {
  switch (tag) {
    case 0xC0: return 1;                       // ubyte
    case 0xC1: case 0xC3: return 2;            // uint16, sint16
    case 0xC2: case 0xC4: case 0xC5: return 4; // uint32, sint32, real32
    case 0xD0: return 2;                       // ubyte xy
    case 0xD1: case 0xD3: return 4;            // uint16 xy, sint16 xy
    case 0xD2: case 0xD4: case 0xD5: return 8; // uint32 xy, sint32 xy, real32 xy
    case 0xE0: return 4;                       // ubyte box
    case 0xE1: case 0xE3: return 8;            // uint16 box, sint16 box
    case 0xE2: case 0xE4: case 0xE5: return 16;// uint32 box, sint32 box, real32 box
    default: return 0;
  }
}

DWORD ArrayElementBytes(BYTE tag) {
  switch (tag) {
    case 0xC8: return 1;                       // ubyte array
    case 0xC9: case 0xCB: return 2;            // uint16, sint16 arrays
    case 0xCA: case 0xCC: case 0xCD: return 4; // uint32, sint32, real32 arrays
    default: return 0;
  }
}

// The operators a captured page holds. The job's own framing (session, page,
// data source, stream definitions and their execution, queries, comments,
// vendor commands) belongs to the job that executes the form, never to the
// form: a form that held it would end or restart the job around it, or call
// streams the later job does not have.
enum class OpRole : BYTE { None, Draw, Begin, Read, End };

struct Block {
  BYTE begin, read, end;
  const char* name;  // of the reading operator, for the reason
};
// Reading operators carry embedded data and belong inside their block.
constexpr Block kBlocks[] = {
    {0x4F, 0x50, 0x51, "ReadFontHeader"}, {0x52, 0x53, 0x54, "ReadChar"},       {0xB0, 0xB1, 0xB2, "ReadImage"},
    {0xB3, 0xB4, 0xB5, "ReadRastPattern"}, {0xB6, 0xB9, 0xB8, "ScanLineRel"},
};

// Path operators given their points as embedded data (a point count and
// type among their attributes) instead of an end point.
constexpr BYTE kPointDataOps[] = {0x93, 0x95, 0x9B, 0x9D};  // BezierPath, BezierRelPath, LinePath, LineRelPath

constexpr BYTE kDrawOps[] = {
    0x55, 0x56,                                                  // RemoveFont, SetCharAttributes
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,  // PopGS .. SetClipToPage
    0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73,  // SetColorSpace .. SetMiterLimit
    0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D,  // SetPageDefaultCTM .. SetCharBoldValue
    0x7F, 0x80, 0x81, 0x84, 0x85, 0x86,                          // SetClipMode .. PaintPath
    0x91, 0x93, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9E,  // ArcPath .. Pie
    0x9F, 0xA0, 0xA1, 0xA2, 0xA3, 0xA8, 0xA9,                    // PiePath .. TextPath
};

// Operators that exist in the format but never in a form.
constexpr BYTE kJobOps[] = {0x41, 0x42, 0x43, 0x44, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B,
                            0x4C, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0xAA};

struct OpTable {
  OpRole role[256];
  char job[256];
  char pointData[256];
};
constexpr OpTable BuildOps() {
  OpTable t{};
  for (BYTE op : kDrawOps) t.role[op] = OpRole::Draw;
  for (BYTE op : kPointDataOps) t.pointData[op] = 1;
  for (const Block& b : kBlocks) {
    t.role[b.begin] = OpRole::Begin;
    t.role[b.read] = OpRole::Read;
    t.role[b.end] = OpRole::End;
  }
  for (BYTE op : kJobOps) t.job[op] = 1;
  return t;
}
constexpr OpTable kOps = BuildOps();

const Block* BlockOf(BYTE op) {
  for (const Block& b : kBlocks)
    if (op == b.begin || op == b.read || op == b.end) return &b;
  return nullptr;
}

// ---- reading ------------------------------------------------------------------------------

constexpr DWORD kPiece = 65536;

// The data a piece at a time; `offset` counts from the first byte of the data.
class Reader {
 public:
  Reader(FormDataSource source, void* context, BYTE* buffer) : source_(source), context_(context), buffer_(buffer) {}

  DWORD64 offset() const { return offset_; }
  bool failed() const { return failed_; }

  // The next byte into `out`; false at the end of the data.
  bool Byte(BYTE* out) {
    if (at_ == have_ && !Fill()) return false;
    *out = buffer_[at_++];
    ++offset_;
    return true;
  }
  // Reads `count` bytes (at most 4) as a little-endian number.
  bool Number(DWORD count, DWORD* out) {
    *out = 0;
    for (DWORD i = 0; i < count; ++i) {
      BYTE b = 0;
      if (!Byte(&b)) return false;
      *out |= DWORD{b} << (8 * i);
    }
    return true;
  }
  // Reads `count` bytes into `out`; false when the data ends first.
  bool Bytes(BYTE* out, DWORD count) {
    for (DWORD i = 0; i < count; ++i)
      if (!Byte(out + i)) return false;
    return true;
  }
  // Passes over `count` bytes; false when the data ends first.
  bool Skip(DWORD64 count) {
    while (count > 0) {
      if (at_ == have_ && !Fill()) return false;
      const DWORD64 step = count < have_ - at_ ? count : have_ - at_;
      at_ += static_cast<DWORD>(step);
      offset_ += step;
      count -= step;
    }
    return true;
  }
  // True when no byte is left.
  bool AtEnd() { return at_ == have_ && !Fill(); }

 private:
  bool Fill() {
    if (ended_) return false;
    DWORD got = 0;
    if (!source_(context_, buffer_, kPiece, &got)) {
      failed_ = ended_ = true;
      return false;
    }
    at_ = 0;
    have_ = got;
    if (got == 0) ended_ = true;
    return got > 0;
  }

  FormDataSource source_;
  void* context_;
  BYTE* buffer_;
  DWORD at_ = 0, have_ = 0;
  DWORD64 offset_ = 0;
  bool ended_ = false, failed_ = false;
};

BOOL Verdict(FormDataCheck* out, FormDataFault fault, DWORD64 offset, BYTE byte, const char* what = nullptr) {
  if (out) *out = FormDataCheck{fault, offset, byte, what};
  return fault == FormDataFault::None;
}

// ---- what a font's reads carry ---------------------------------------------------------------
// The printer keeps a downloaded character by its own header: a form whose
// character disagrees with it stops the interpreter inside the job that
// prints the form.

constexpr DWORD kCharHead = 10;  // the longest character header read here
constexpr DWORD kFontHead = 8;   // the font header's fields checked here

DWORD BigEndian16(const BYTE* at) { return DWORD{at[0]} << 8 | at[1]; }

// Why a character of `length` bytes whose first bytes are `head` (the rest
// of kCharHead zero) is not what its header says; null when it is.
const char* CharDataFault(const BYTE* head, DWORD64 length) {
  if (length < 2) return "a character too short for its format";
  if (head[0] == 0) {  // a bitmap: class 0, its box, then whole rows
    if (head[1] != 0) return "a bitmap character of a class the format lacks";
    if (length < 10) return "a bitmap character cut inside its header";
    const DWORD64 rows = DWORD64{(BigEndian16(head + 6) + 7) / 8} * BigEndian16(head + 8);
    return length == 10 + rows ? nullptr : "a bitmap character whose rows do not fill its data";
  }
  if (head[0] == 1) {  // an outline: classes 0-2, each a header of its own, and the size after format and class
    constexpr DWORD kHeader[] = {6, 10, 12};
    if (head[1] > 2) return "an outline character of a class the format lacks";
    if (length < kHeader[head[1]]) return "an outline character cut inside its header";
    return length == 2 + DWORD64{BigEndian16(head + 2)} ? nullptr
                                                        : "an outline character whose size disagrees with its data";
  }
  return "a character of a format the printer lacks";
}

// Why the first bytes of a font header are not a header the printer takes
// (format 0, a TrueType font upright or a bitmap font in one of its four
// orientations); null when they are.
const char* FontHeaderFault(const BYTE* head) {
  if (head[0] != 0 || head[5] != 0) return "a font header of a format the printer lacks";
  if (head[4] == 1) return head[1] == 0 ? nullptr : "a TrueType font header with an orientation";
  if (head[4] == 254) return head[1] <= 3 ? nullptr : "a bitmap font header of an orientation the format lacks";
  return "a font header of a technology the printer lacks";
}

}  // namespace

BOOL Form_CheckData(FormDataSource source, void* context, FormDataCheck* result) {
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kPiece]);
  if (!source || !buffer) return Verdict(result, FormDataFault::Unreadable, 0, 0);
  Reader in(source, context, buffer.get());
  auto cut = [&](DWORD64 start, BYTE byte, const char* what) {
    if (in.failed()) return Verdict(result, FormDataFault::Unreadable, in.offset(), 0);
    return Verdict(result, FormDataFault::Cut, start, byte, what);
  };
  const Block* open = nullptr;  // the block the data is inside
  DWORD64 openedAt = 0;
  bool pendingValue = false;    // a value read, its attribute id not yet
  DWORD64 value = 0;            // that value, when it is a whole number
  bool number = false;
  // The sizes the operator being read announces for its embedded data.
  DWORD64 charDataSize = 0, fontHeaderLength = 0;
  bool hasCharDataSize = false, hasFontHeaderLength = false;
  // The font header being read: its first bytes, checked once they are in.
  BYTE fontHead[kFontHead] = {};
  DWORD fontHeadHave = 0;
  bool attributes = false;      // values read since the last operator
  DWORD64 attributesAt = 0;     // where the first of them began
  bool any = false;
  bool pointData = false;       // the last token was a path operator that may take its points as data
  // The form runs inside the page of a later job: every graphics state it
  // saves it restores, and it restores none it did not save, or the job's
  // own drawing after it lands elsewhere.
  DWORD64 saved = 0;            // graphics states saved and not yet restored
  DWORD64 outermostAt = 0;      // where the outermost of them was saved
  for (;;) {
    const DWORD64 at = in.offset();
    BYTE tag = 0;
    if (!in.Byte(&tag)) break;
    if (tag == kEscape || tag == kAt) return Verdict(result, FormDataFault::JobControl, at, tag);
    if (pointData && (tag == kDataLength || tag == kDataLengthByte)) {
      DWORD length = 0;
      if (!in.Number(tag == kDataLength ? 4 : 1, &length) || !in.Skip(length)) return cut(at, tag, "a path's points");
      pointData = false;
      continue;
    }
    pointData = false;
    if (pendingValue && tag != kAttrUByte && tag != kAttrUInt16)
      return Verdict(result, FormDataFault::Misplaced, at, tag, "a value without its attribute");
    if (tag == kAttrUByte || tag == kAttrUInt16) {
      if (!pendingValue) return Verdict(result, FormDataFault::Misplaced, at, tag, "an attribute without a value");
      DWORD id = 0;
      if (!in.Number(tag == kAttrUByte ? 1 : 2, &id)) return cut(at, tag, "an attribute");
      if (id == kCharDataSize) {
        charDataSize = value;
        hasCharDataSize = number;
      } else if (id == kFontHeaderLength) {
        fontHeaderLength = value;
        hasFontHeaderLength = number;
      }
      pendingValue = false;
      continue;
    }
    if (const DWORD bytes = ValueBytes(tag)) {
      // Whole numbers (ubyte, uint16, uint32) are kept for the attribute
      // they belong to; other values are passed over.
      number = tag == kUByte || tag == kUInt16 || tag == kUInt32;
      DWORD read = 0;
      if (number ? !in.Number(bytes, &read) : !in.Skip(bytes)) return cut(at, tag, "a value");
      value = read;
      if (!attributes) attributesAt = at;
      pendingValue = attributes = true;
      continue;
    }
    if (const DWORD element = ArrayElementBytes(tag)) {
      number = false;
      BYTE lengthTag = 0;
      DWORD length = 0;
      if (!in.Byte(&lengthTag)) return cut(at, tag, "an array");
      if (lengthTag != kUByte && lengthTag != kUInt16)
        return Verdict(result, FormDataFault::NotAToken, in.offset() - 1, lengthTag, "an array length");
      if (!in.Number(lengthTag == kUByte ? 1 : 2, &length) || !in.Skip(DWORD64{length} * element))
        return cut(at, tag, "an array");
      if (!attributes) attributesAt = at;
      pendingValue = attributes = true;
      continue;
    }
    if (tag == kDataLength || tag == kDataLengthByte)
      return Verdict(result, FormDataFault::Misplaced, at, tag, "embedded data after an operator that takes none");
    if (kOps.job[tag]) return Verdict(result, FormDataFault::NotInForm, at, tag);
    const OpRole role = kOps.role[tag];
    if (role == OpRole::None) return Verdict(result, FormDataFault::NotAToken, at, tag);
    // An operator: its attributes end here.
    const Block* block = BlockOf(tag);
    if (open ? block != open || role == OpRole::Begin : role == OpRole::Read || role == OpRole::End)
      return Verdict(result, FormDataFault::Misplaced, at, tag,
                     open ? "an operator inside an unfinished block" : "a block's operator outside its block");
    if (tag == kPopGS) {
      if (saved == 0) return Verdict(result, FormDataFault::Misplaced, at, tag, "a PopGS without its PushGS");
      --saved;
    } else if (tag == kPushGS && saved++ == 0) {
      outermostAt = at;
    }
    attributes = false;
    any = true;
    pointData = kOps.pointData[tag] != 0;
    const bool announced = tag == kReadChar ? hasCharDataSize : hasFontHeaderLength;
    const DWORD64 size = tag == kReadChar ? charDataSize : fontHeaderLength;
    hasCharDataSize = hasFontHeaderLength = false;
    if (role == OpRole::Begin) {
      open = block;
      openedAt = at;
      fontHeadHave = 0;
    } else if (role == OpRole::End) {
      if (tag == kEndFontHeader && fontHeadHave < kFontHead)
        return Verdict(result, FormDataFault::Damaged, openedAt, open->begin, "a font header cut short");
      open = nullptr;
    } else if (role == OpRole::Read) {
      const DWORD64 dataAt = in.offset();
      BYTE lengthTag = 0;
      DWORD length = 0;
      if (!in.Byte(&lengthTag)) return cut(at, tag, block->name);
      if (lengthTag != kDataLength && lengthTag != kDataLengthByte)
        return Verdict(result, FormDataFault::Misplaced, dataAt, lengthTag, "a reading operator without its data");
      if (!in.Number(lengthTag == kDataLength ? 4 : 1, &length)) return cut(at, tag, block->name);
      const DWORD64 bytesAt = in.offset();
      // A character and a font header are read by the sizes their
      // operators announce: data of another length ends them elsewhere.
      DWORD taken = 0;
      if (tag == kReadChar || tag == kReadFontHeader) {
        if (!announced || size != length)
          return Verdict(result, FormDataFault::Damaged, at, tag,
                         tag == kReadChar ? "a character whose data is not the size ReadChar announces"
                                          : "font header data that is not the size ReadFontHeader announces");
        BYTE head[kCharHead] = {};
        taken = tag == kReadChar ? (length < kCharHead ? length : kCharHead)
                                 : (length < kFontHead - fontHeadHave ? length : kFontHead - fontHeadHave);
        if (!in.Bytes(tag == kReadChar ? head : fontHead + fontHeadHave, taken)) return cut(at, tag, block->name);
        const char* fault = nullptr;
        if (tag == kReadChar) {
          fault = CharDataFault(head, length);
        } else if ((fontHeadHave += taken) == kFontHead && taken > 0) {
          fault = FontHeaderFault(fontHead);
        }
        if (fault) return Verdict(result, FormDataFault::Damaged, bytesAt, tag, fault);
      }
      if (!in.Skip(length - taken)) return cut(at, tag, block->name);
    }
  }
  if (in.failed()) return Verdict(result, FormDataFault::Unreadable, in.offset(), 0);
  if (attributes) return Verdict(result, FormDataFault::Cut, attributesAt, 0, "an operator's attributes");
  if (open) return Verdict(result, FormDataFault::Cut, openedAt, open->begin, "an unfinished block");
  if (saved) return Verdict(result, FormDataFault::Misplaced, outermostAt, kPushGS, "a PushGS without its PopGS");
  if (!any) return Verdict(result, FormDataFault::Empty, 0, 0);
  return Verdict(result, FormDataFault::None, 0, 0);
}

int Form_DescribeCheck(const FormDataCheck& check, char* buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return 0;
  const unsigned long long at = check.offset;
  const char* what = check.what ? check.what : "";
  switch (check.fault) {
    case FormDataFault::None:
      return std::snprintf(buffer, capacity, "usable");
    case FormDataFault::Unreadable:
      return std::snprintf(buffer, capacity, "the file is missing or cannot be read");
    case FormDataFault::Header:
      return std::snprintf(buffer, capacity, "not an overlay form file (its header is not valid or is cut short)");
    case FormDataFault::Empty:
      return std::snprintf(buffer, capacity, "no operator after its header");
    case FormDataFault::JobControl:
      return std::snprintf(buffer, capacity, "job control (a UEL or a PJL line) at byte %llu of its data", at);
    case FormDataFault::NotAToken:
      return std::snprintf(buffer, capacity, "byte 0x%02X at byte %llu of its data is no PCL XL operator or value",
                           check.byte, at);
    case FormDataFault::NotInForm:
      return std::snprintf(buffer, capacity, "operator 0x%02X at byte %llu of its data belongs to a job, not a form",
                           check.byte, at);
    case FormDataFault::Misplaced:
      return std::snprintf(buffer, capacity, "%s at byte %llu of its data", what, at);
    case FormDataFault::Cut:
      return std::snprintf(buffer, capacity, "its data ends inside %s begun at byte %llu", what, at);
    case FormDataFault::Damaged:
      return std::snprintf(buffer, capacity, "%s at byte %llu of its data", what, at);
  }
  return 0;
}

void Form_NoteRefused(LPCWSTR form, LPCWSTR reason, LPCWSTR outcome) {
  WCHAR note[MAX_PATH + 400];
  const LPCWSTR parts[3] = {form ? form : u"", reason ? reason : u"", outcome ? outcome : u""};
  VlmSubstituteW(note, MAX_PATH + 400, u"The overlay form %s cannot be used: %s; %s.\n", parts, 3);
  OutputDebugStringW(note);
}

std::u16string Form_CheckReason(const FormDataCheck& check) {
  char reason[200] = {};
  Form_DescribeCheck(check, reason, sizeof reason);
  WCHAR wide[200] = {};
  MultiByteToWideChar(CP_UTF8, 0, reason, -1, wide, 200);
  return wide;
}

void Form_NoteUnusable(LPCWSTR path, const FormDataCheck& check, LPCWSTR outcome) {
  const std::u16string form = std::u16string(u"file ") + (path ? path : u"");
  Form_NoteRefused(form.c_str(), Form_CheckReason(check).c_str(), outcome);
}
