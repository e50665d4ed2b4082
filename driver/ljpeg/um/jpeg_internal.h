// The encoder's own records and the interfaces between its stages:
// colour conversion and sampling (jpeg_convert.cpp), forward DCT and
// quantisation (jpeg_dct.cpp), entropy coding (jpeg_huffman.cpp), streams and
// markers (jpeg_stream.cpp), the entry point (jpeg_encoder.cpp) and the
// measured image kept for the encoding call (jpeg_reuse.cpp). Everything else
// lives on the caller's stack for one call.
#pragma once

#include <cstdint>

#include "exports/vlmdrvxj.h"

namespace vlmjpeg {

// ---- streams (jpeg_stream.cpp) ---------------------------------------------

// The output stream: a memory stream over the caller's buffer when encoding,
// a counting stream that stores nothing when measuring. Both run the same
// code, so the count of the first run is the length of the second.
//
// A measuring call that keeps its bytes for the encoding call (jpeg_reuse.cpp)
// writes a memory stream over a heap buffer of its own, which grows as the
// bytes come, up to a bound.
struct JpegStream {
  BYTE* data = nullptr;    // memory stream: the buffer; counting stream: none
  uint64_t limit = 0;      // memory: capacity; counting: high-water mark
  uint64_t position = 0;   // offset of the next byte
  DWORD bitBuffer = 0;     // pending bits of a partial byte, right-aligned
  DWORD bitCount = 0;      // 0 .. 7
  bool counting = false;
  bool bigEndian = false;  // multi-byte write order
  WORD* status = nullptr;  // where stream-bound failures are ORed in
  uint64_t growLimit = 0;  // a growing stream's largest capacity (0: the buffer is the caller's)
  bool growFailed = false; // a growing stream could not grow as far as it needed
};

void Jpeg_InitMemoryStream(JpegStream& stream, DWORD capacity, BYTE* data, WORD* status);
void Jpeg_InitCountingStream(JpegStream& stream, WORD* status);
// A memory stream over a heap buffer that grows up to `growLimit` bytes; the
// buffer is the caller's to free (std::free) whatever the outcome.
void Jpeg_InitGrowingStream(JpegStream& stream, uint64_t growLimit, WORD* status);
// Makes room for `needed` bytes in all on a growing stream; false when that
// is more than its bound or memory runs out (then growFailed is set).
bool Jpeg_GrowStream(JpegStream& stream, uint64_t needed);
bool Jpeg_WriteByte(JpegStream& stream, BYTE value);
bool Jpeg_WriteWord(JpegStream& stream, WORD value);
bool Jpeg_WriteBytes(JpegStream& stream, const BYTE* bytes, DWORD count);
// Pads a pending partial byte with 1-bits and writes it (0x00 after 0xFF).
bool Jpeg_FlushBits(JpegStream& stream);

// The source pixels: bounded by the size the caller gave.
struct JpegSource {
  const BYTE* data = nullptr;
  DWORD size = 0;
};

// ---- tables ------------------------------------------------------------------

// A Huffman code table built from one of the built-in DHT tables.
struct JpegHuffTable {
  BYTE id = 0;
  WORD code[256] = {};
  BYTE size[256] = {};  // 0: symbol not in the table
};

// A quantisation table: divisors 8 x Q in natural order, and for each the
// multiplier and shift that divide by it exactly (see jpeg_dct.cpp).
struct JpegQuantTable {
  BYTE precisionAndId = 0;
  WORD divisor[64] = {};
  DWORD reciprocal[64] = {};
  BYTE shift[64] = {};
  WORD reciprocal16[64] = {};  // the same division for 16-bit lanes
  BYTE shift16[64] = {};
};

struct JpegComponent {
  BYTE id = 0;
  BYTE h = 1, v = 1;
  SHORT dcPredictor = 0;
  const JpegHuffTable* dc = nullptr;
  const JpegHuffTable* ac = nullptr;
  const JpegQuantTable* quant = nullptr;
};

// ---- the source's fingerprint (jpeg_reuse.cpp) -----------------------------------

// A fingerprint of the source bytes (see jpeg_reuse.cpp): taken by blocks, in
// any order, so that the measuring run can take each block just after its
// rows were converted, while they are still in the cache.
constexpr int kJpegPrintLanes = 32;
struct JpegFingerprint {
  uint64_t lane[kJpegPrintLanes];
  bool operator==(const JpegFingerprint&) const = default;
};

// Takes the fingerprint of `size` bytes at `data` from the top down, as the
// encoder reads the bottom-up rows: Cover(offset) takes every block not yet
// taken that lies wholly at or above `offset`; Finish takes the rest.
class JpegSourcePrinter {
 public:
  JpegSourcePrinter(const BYTE* data, uint64_t size);
  void Cover(uint64_t offset);
  JpegFingerprint Finish();

 private:
  const BYTE* data_;
  uint64_t size_;
  uint64_t below_;  // the blocks from this one up are taken
  JpegFingerprint print_;
};

// The same fingerprint taken in one go, from the first block up.
JpegFingerprint Jpeg_SourceFingerprint(const BYTE* data, uint64_t size);

// ---- context -----------------------------------------------------------------

enum class JpegConverter : BYTE { Gray8, Rgb16, Bgr16, Rgb24, Bgr24, Rgb32, Bgr32 };

// What Jpeg_CheckParams validated.
struct JpegValidated {
  BYTE quality = 0;
  BYTE sampling = 0;
  JpegConverter converter = JpegConverter::Gray8;
};

struct JpegContext {
  WORD* status = nullptr;
  int componentCount = 1;
  DWORD width = 0, height = 0;
  WORD frameWidth = 0, frameHeight = 0;  // the 16-bit copies in the frame header
  int mcuWidth = 8, mcuHeight = 8;
  WORD mcusPerRow = 0;
  DWORD totalMcus = 0;
  DWORD nextMcu = 0;
  BYTE quality = 0;
  BYTE sampling = 0;
  bool measuring = false;
  JpegSource source;
  JpegStream out;
  DWORD sourceBase = 0;
  DWORD stride = 0;  // of the source rows, computed from width and depth
  JpegConverter converter = JpegConverter::Gray8;
  JpegComponent component[3];
  JpegHuffTable huff[4];   // DC 0, AC 0, DC 1, AC 1
  JpegQuantTable quant[2];
  JpegSourcePrinter* printer = nullptr;  // takes the source's fingerprint as the rows come
};

// ---- interface (jpeg_encoder.cpp) ----------------------------------------------
// One run of the encoder over `params` into `out` (set up by the caller):
// the bytes written or counted, 0 on failure. With a `printer`, the run also
// takes the source's fingerprint as it reads the rows.
uint64_t Jpeg_RunPass(const JpegParams& params, const JpegValidated& validated, JpegStream& out, bool measuring,
                      JpegSourcePrinter* printer = nullptr);
bool Jpeg_CheckParams(const JpegParams& params, JpegValidated& validated, WORD* status);
uint64_t Jpeg_MeasureImage(const JpegParams& params, const JpegValidated& validated, WORD* status);
uint64_t Jpeg_EncodeImage(const JpegParams& params, const JpegValidated& validated, WORD* status);
bool Jpeg_InitContext(const JpegParams& params, const JpegValidated& validated, JpegContext& ctx);
bool Jpeg_WriteImage(JpegContext& ctx);

// ---- the measured image kept for the encoding call (jpeg_reuse.cpp) ---------------------
constexpr uint64_t kJpegNotKept = ~uint64_t{0};
// Measures by encoding into a buffer of its own and keeps the bytes for the
// calling thread's next encoding call: the measured length, or kJpegNotKept
// (nothing kept, nothing set in status) when the run failed or the bytes are
// too many to keep; the caller then measures by counting.
uint64_t Jpeg_MeasureAndKeep(const JpegParams& params, const JpegValidated& validated, WORD* status);
// When the calling thread's last measuring call kept the bytes of this very
// image with these parameters, and the output holds them: copies them there
// and returns their length; else kJpegNotKept. Nothing stays kept either way.
uint64_t Jpeg_TakeKept(const JpegParams& params);
// Tests: the bytes held by kept results, and a smaller bound on them (0: the
// usual one).
uint64_t Jpeg_KeptBytes();
void Jpeg_LimitKeptBytes(uint64_t limit);

// ---- markers (jpeg_stream.cpp) -----------------------------------------------------
bool Jpeg_WriteApp0(JpegContext& ctx);
bool Jpeg_WriteFrameHeader(JpegContext& ctx);
bool Jpeg_WriteScanHeader(JpegContext& ctx);
bool Jpeg_WriteScan(JpegContext& ctx);

// ---- colour conversion and sampling (jpeg_convert.cpp) -------------------------------

// Colour conversion of one pixel (8-bit R, G, B).
BYTE Jpeg_ToY(int r, int g, int b);
BYTE Jpeg_ToCb(int r, int g, int b);
BYTE Jpeg_ToCr(int r, int g, int b);

// Converts n (at most kChunkMcus x 16) pixels of one source row into rows of
// the Y, Cb and Cr planes.
// The grey converter copies into y only.
void Jpeg_ConvertRow(JpegConverter converter, const BYTE* pixels, int n, BYTE* y, BYTE* cb, BYTE* cr);

// The samples of up to kChunkMcus consecutive MCUs of one MCU row, ready for the DCT:
// group g holds, for each MCU j of the chunk, one block: group g < H x V is the
// luminance block g (block row g / H, column g % H), then Cb, then Cr (grey:
// one group). samples[g][i][j] is natural sample i of MCU j's block.
constexpr int kChunkMcus = 16;
constexpr int kMaxGroups = 6;
struct JpegChunk {
  int groups = 1;
  alignas(32) BYTE samples[kMaxGroups][64][kChunkMcus];
  // Planes of the chunk: MCU-local rows, kChunkMcus x 16 columns.
  alignas(32) BYTE plane[3][16][kChunkMcus * 16];
};

// The first MCU whose source rows reach past the source size (totalMcus when
// none), and the status bits its conversion sets.
void Jpeg_FindSourceLimit(const JpegContext& ctx, DWORD& firstBadMcu, WORD& failBits);
// Fills the chunk with MCUs first .. first + count - 1 (count <= kChunkMcus,
// all in one MCU row, all within the source limit).
void Jpeg_ConvertChunk(const JpegContext& ctx, DWORD first, int count, JpegChunk& chunk);

// Whether the AVX2 forms of the stages run: the processor has AVX2 and it is
// allowed (tests switch it off to run the portable forms on the same images).
bool Jpeg_HaveAvx2();
void Jpeg_AllowAvx2(bool allowed);

// ---- forward DCT and quantisation (jpeg_dct.cpp) ----------------------------------------
void Jpeg_ForwardDct(const BYTE samples[64], int32_t coefficients[64]);
// Rounds half away from zero: c / divisor.
int16_t Jpeg_Quantise(int32_t coefficient, const JpegQuantTable& table, int index);
bool Jpeg_WriteQuantTables(JpegContext& ctx);
bool Jpeg_EncodeMcus(JpegContext& ctx);
extern const BYTE kJpegZigzag[64];  // natural index of each zigzag position

// ---- entropy coding (jpeg_huffman.cpp) --------------------------------------------------
bool Jpeg_WriteHuffmanTables(JpegContext& ctx);
int Jpeg_HuffmanSizes(const BYTE counts[16], BYTE sizes[257]);
void Jpeg_HuffmanCodes(const BYTE sizes[257], WORD codes[256]);

// The scan's bit writer: pending bits in a 64-bit accumulator, complete bytes
// written (or counted) eight at a time. Near the end of the output buffer it
// falls back to appending each coder call's bytes in one checked piece.
struct JpegScanWriter {
  uint64_t acc = 0;
  unsigned bits = 0;       // pending bits in acc, right-aligned (0 .. 63)
  BYTE* next = nullptr;    // encoding: next output byte
  BYTE* end = nullptr;     // encoding: end of the buffer
  uint64_t count = 0;      // measuring: bytes so far
  bool measuring = false;
  bool checked = false;    // encoding close to the end: checked appends
  JpegStream* stream = nullptr;
};
void Jpeg_BeginScanData(JpegContext& ctx, JpegScanWriter& writer);
// On a growing stream, room for the codes of `blocks` more blocks; false when
// the stream may not grow that far.
bool Jpeg_MakeScanRoom(JpegContext& ctx, JpegScanWriter& writer, int blocks);
// Codes one block of quantised coefficients in zigzag order.
bool Jpeg_EncodeBlockZigzag(JpegScanWriter& writer, JpegComponent& component, const int16_t zigzag[64]);
// Codes the blocks of `count` MCUs of a chunk in order: for each MCU j, group
// g's block coefficients[g][j] (zigzag order) with component[g]'s tables.
bool Jpeg_EncodeChunk(JpegScanWriter& writer, JpegComponent* const component[], int groups,
                      const int16_t coefficients[][kChunkMcus][64], int count);
// The block coder of a block in natural order.
bool Jpeg_EncodeBlock(JpegScanWriter& writer, JpegComponent& component, const int16_t coefficients[64]);
// Writes the pending bits back to the stream and pads the last byte.
bool Jpeg_EndScanData(JpegContext& ctx, JpegScanWriter& writer);

}  // namespace vlmjpeg
