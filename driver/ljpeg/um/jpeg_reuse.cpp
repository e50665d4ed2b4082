// The measuring call keeps what it encoded for the encoding call that
// follows, so that an image is encoded once, not twice.
//
// The rendering core measures an image, allocates the measured length and
// encodes the same image into it. The measuring call therefore encodes into a
// buffer of its own and keeps the bytes, with the call's parameters and a
// fingerprint of the source pixels, for the calling thread. The encoding call
// copies them out only when its parameters (all but the output fields) are
// the same, its buffer holds them and the source still has the fingerprint;
// anything else encodes afresh. So a caller that changes the image or the
// parameters between the calls still gets the bytes of what it passes.
//
// Memory stays bounded: one result per thread for at most kSlots threads,
// kKeptBytesLimit (64 MiB) in all (the oldest result goes first), and an image whose
// bytes would not fit is measured by counting, as before. The results are
// freed when taken, replaced by the thread's next measuring call, or when the
// library is unloaded (the core unloads it after each image).
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "jpeg_internal.h"

namespace vlmjpeg {
namespace {

constexpr uint64_t kKeptBytesLimit = uint64_t{64} << 20;
constexpr int kSlots = 4;
std::atomic<uint64_t> keptBytesLimit{kKeptBytesLimit};

// A fingerprint of the source bytes in 32 lanes of 64 bits, taken by blocks
// of kBlockBytes and combined with exclusive or, so that the blocks may be
// taken in any order. Within a block, the bytes go in steps of 64 words; lane
// k takes words k and k + 32 of each step in one Mix, which is a bijection of
// either word for any value of the other and of the lane, and of the lane for
// any words. So a change to one word of a step always changes its lane and so
// its block's print: a changed pixel (at most two adjacent words, in two
// lanes, also where it straddles two blocks) is always seen; changes to
// several words cancel only by chance. Each block's lanes start from values of
// their own, so blocks that change places are seen too, and end with two more
// rounds, so that a block's last words are mixed like the others.
//
// The steps use only 32 x 32-bit products, additions, exclusive or and a
// swap of halves, which vector units do four lanes at a time: the print costs
// little beside reading the bytes.
constexpr int kLanes = kJpegPrintLanes;
constexpr int kStepWords = 2 * kLanes;
constexpr uint64_t kStepBytes = kStepWords * sizeof(uint64_t);
constexpr uint64_t kBlockBytes = 32768;  // a whole number of steps
static_assert(kBlockBytes % kStepBytes == 0);

// Even, so that t + (t mod 2^32) x kMul is a bijection of t: its low half is
// that of t times kMul + 1, which is odd, so it gives back t's low half, and
// with it t.
constexpr uint64_t kMul = 0x9E3779B8u;

inline uint64_t Mix(uint64_t lane, uint64_t first, uint64_t second) {
  const uint64_t t = lane ^ first;
  return std::rotl(t + (t & 0xFFFFFFFFu) * kMul, 32) ^ second;
}

inline uint64_t Word(const BYTE* p, int k) {
  uint64_t w;
  std::memcpy(&w, p + 8 * k, sizeof w);
  return w;
}

void TakeStepsGeneric(const BYTE* p, uint64_t steps, uint64_t lane[kLanes]) {
  for (; steps != 0; --steps, p += kStepBytes) {
    for (int k = 0; k < kLanes; ++k) lane[k] = Mix(lane[k], Word(p, k), Word(p, k + kLanes));
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VLMJPEG_HAVE_AVX2_PRINT 1
// The same steps, four lanes to a register.
__attribute__((target("avx2"))) void TakeStepsAvx2(const BYTE* p, uint64_t steps, uint64_t lane[kLanes]) {
  constexpr int kRegisters = kLanes / 4;
  __m256i acc[kRegisters];
  for (int r = 0; r < kRegisters; ++r) acc[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lane + 4 * r));
  const __m256i mul = _mm256_set1_epi64x(static_cast<long long>(kMul));
  for (; steps != 0; --steps, p += kStepBytes) {
    for (int r = 0; r < kRegisters; ++r) {
      const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * r));
      const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + kStepBytes / 2 + 32 * r));
      const __m256i t = _mm256_xor_si256(acc[r], first);
      const __m256i mixed = _mm256_add_epi64(t, _mm256_mul_epu32(t, mul));
      acc[r] = _mm256_xor_si256(_mm256_shuffle_epi32(mixed, 0xB1), second);  // 0xB1: halves swapped
    }
  }
  for (int r = 0; r < kRegisters; ++r) _mm256_storeu_si256(reinterpret_cast<__m256i*>(lane + 4 * r), acc[r]);
}
#endif

void TakeSteps(const BYTE* p, uint64_t steps, uint64_t lane[kLanes]) {
#ifdef VLMJPEG_HAVE_AVX2_PRINT
  if (Jpeg_HaveAvx2()) return TakeStepsAvx2(p, steps, lane);
#endif
  TakeStepsGeneric(p, steps, lane);
}

// Folds the print of block `index` of the `size` bytes at `data` into `f`.
void FoldBlock(const BYTE* data, uint64_t size, uint64_t index, JpegFingerprint& f) {
  constexpr uint64_t kSeed = 0x243F6A8885A308D3ull;
  uint64_t lane[kLanes];
  for (int k = 0; k < kLanes; ++k) lane[k] = kSeed + index * kLanes + static_cast<uint64_t>(k);
  const uint64_t begin = index * kBlockBytes;
  const uint64_t end = size - begin < kBlockBytes ? size : begin + kBlockBytes;
  const uint64_t steps = (end - begin) / kStepBytes;
  TakeSteps(data + begin, steps, lane);
  const uint64_t at = begin + steps * kStepBytes;
  if (at < end) {
    BYTE last[kStepBytes] = {};
    std::memcpy(last, data + at, static_cast<size_t>(end - at));
    TakeSteps(last, 1, lane);
  }
  for (int k = 0; k < kLanes; ++k) f.lane[k] ^= Mix(Mix(lane[k], 0, 0), 0, 0);
}

uint64_t BlocksOf(uint64_t size) { return (size + kBlockBytes - 1) / kBlockBytes; }

JpegFingerprint EmptyPrint() {
  JpegFingerprint f;
  for (uint64_t& lane : f.lane) lane = 0;
  return f;
}

// The size closes the print: sources that differ only in trailing zero bytes
// differ here.
JpegFingerprint Closed(JpegFingerprint f, uint64_t size) {
  f.lane[0] = Mix(f.lane[0], size, 0);
  return f;
}

// The bytes the encoder reads: the rows as it lays them out, bounded by the
// source size.
uint64_t SourceBytes(const JpegParams& p) {
  const uint64_t stride = ((uint64_t(p.width) * p.bitsPerPixel + 31) / 32) * 4;
  const uint64_t rows = stride * p.height;
  return rows < p.sourceSize ? rows : p.sourceSize;
}

// The parameters that make the image: everything but the output fields.
JpegParams KeyOf(const JpegParams& p) {
  JpegParams key = p;
  key.output = nullptr;
  key.outputSize = 0;
  return key;
}

bool SameKey(const JpegParams& a, const JpegParams& b) {
  // The record is packed: no padding bytes to compare.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Kept {
  std::thread::id thread;
  JpegParams key{};
  JpegFingerprint print{};
  BYTE* bytes = nullptr;
  uint64_t length = 0;
  uint64_t held = 0;  // the allocation's size
  uint64_t age = 0;   // when kept, to find the oldest
};

struct Store {
  std::mutex lock;
  Kept slot[kSlots];
  uint64_t clock = 0;
  ~Store() {
    for (Kept& k : slot) std::free(k.bytes);
  }
};

Store& TheStore() {
  static Store store;
  return store;
}

// Takes the calling thread's result out of the store (the caller frees it).
Kept TakeOwn(Store& store) {
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> guard(store.lock);
  for (Kept& k : store.slot) {
    if (k.bytes && k.thread == self) {
      Kept own = k;
      k = Kept{};
      return own;
    }
  }
  return Kept{};
}

void Keep(Store& store, const Kept& result) {
  std::lock_guard<std::mutex> guard(store.lock);
  auto held = [&] {
    uint64_t sum = 0;
    for (const Kept& k : store.slot) sum += k.bytes ? k.held : 0;
    return sum;
  };
  for (;;) {
    Kept* empty = nullptr;
    Kept* oldest = nullptr;
    for (Kept& k : store.slot) {
      if (!k.bytes) empty = empty ? empty : &k;
      else if (!oldest || k.age < oldest->age) oldest = &k;
    }
    if (empty && held() + result.held <= keptBytesLimit.load(std::memory_order_relaxed)) {
      *empty = result;
      empty->age = ++store.clock;
      return;
    }
    if (!oldest) {  // the bound shrank below this one result: it goes
      std::free(result.bytes);
      return;
    }
    std::free(oldest->bytes);
    *oldest = Kept{};
  }
}

}  // namespace

JpegSourcePrinter::JpegSourcePrinter(const BYTE* data, uint64_t size)
    : data_(data), size_(size), below_(BlocksOf(size)), print_(EmptyPrint()) {}

void JpegSourcePrinter::Cover(uint64_t offset) {
  const uint64_t first = (offset + kBlockBytes - 1) / kBlockBytes;
  while (below_ > first) FoldBlock(data_, size_, --below_, print_);
}

JpegFingerprint JpegSourcePrinter::Finish() {
  Cover(0);
  return Closed(print_, size_);
}

// From the first block up: after a measuring run, whose last rows are the
// first in memory, the blocks still in the cache come first.
JpegFingerprint Jpeg_SourceFingerprint(const BYTE* data, uint64_t size) {
  JpegFingerprint f = EmptyPrint();
  for (uint64_t i = 0, n = BlocksOf(size); i < n; ++i) FoldBlock(data, size, i, f);
  return Closed(f, size);
}

uint64_t Jpeg_MeasureAndKeep(const JpegParams& params, const JpegValidated& validated, WORD* status) {
  Store& store = TheStore();
  std::free(TakeOwn(store).bytes);  // a new image replaces what this thread kept
  if (!params.source) return kJpegNotKept;
  Kept result;
  result.thread = std::this_thread::get_id();
  result.key = KeyOf(params);
  // A failed run is measured again by counting, which sets the status bits
  // a measuring call has always set.
  WORD runStatus = *status;
  JpegStream out;
  Jpeg_InitGrowingStream(out, keptBytesLimit.load(std::memory_order_relaxed), &runStatus);
  JpegSourcePrinter printer(params.source, SourceBytes(params));
  const uint64_t length = Jpeg_RunPass(params, validated, out, false, &printer);
  if (length == 0 || out.growFailed) {
    std::free(out.data);
    return kJpegNotKept;
  }
  result.print = printer.Finish();
  result.bytes = out.data;
  result.length = length;
  result.held = out.limit;
  Keep(store, result);
  return length;
}

uint64_t Jpeg_TakeKept(const JpegParams& params) {
  Kept own = TakeOwn(TheStore());
  uint64_t result = kJpegNotKept;
  if (own.bytes && params.output && params.source && own.length <= params.outputSize &&
      SameKey(own.key, KeyOf(params)) && Jpeg_SourceFingerprint(params.source, SourceBytes(params)) == own.print) {
    std::memcpy(params.output, own.bytes, static_cast<size_t>(own.length));
    result = own.length;
  }
  std::free(own.bytes);
  return result;
}

void Jpeg_LimitKeptBytes(uint64_t limit) { keptBytesLimit.store(limit ? limit : kKeptBytesLimit); }

uint64_t Jpeg_KeptBytes() {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  uint64_t sum = 0;
  for (const Kept& k : store.slot) sum += k.bytes ? k.held : 0;
  return sum;
}

}  // namespace vlmjpeg
