// The test allocator of alloc_fault.h.
#include "testsupport/allocfault/alloc_fault.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if VLM_ALLOC_FAULT_SANITIZED
// The program links the sanitizers' run time: their stack printer is there.
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using FreeFn = void (*)(void*);
using MemalignFn = int (*)(void**, size_t, size_t);
using AlignedAllocFn = void* (*)(size_t, size_t);

// Resolve fills this table by looking up each function after this executable in the loader's
// search order. All entries stay null until then.
struct NextAllocator {
  MallocFn malloc = nullptr;
  CallocFn calloc = nullptr;
  ReallocFn realloc = nullptr;
  FreeFn free = nullptr;
  MemalignFn posixMemalign = nullptr;
  AlignedAllocFn alignedAlloc = nullptr;
  AlignedAllocFn memalign = nullptr;
};

NextAllocator g_next;
// 1 while a lookup is under way. An allocation that dlsym makes meanwhile finds it set and is
// served from the bootstrap buffer.
std::atomic<int> g_resolving{0};

// What the lookup of the next allocator allocates itself (dlsym may ask for
// a little memory) comes from here and is never given back.
alignas(std::max_align_t) char g_bootstrap[16384];
std::atomic<size_t> g_bootstrapUsed{0};

// Tells bootstrap blocks from the next allocator's by address alone, so free and realloc need no
// header on the block. Null is not inside.
bool InBootstrap(const void* p) {
  return p >= static_cast<const void*>(g_bootstrap) && p < static_cast<const void*>(g_bootstrap + sizeof g_bootstrap);
}

// Hands out pieces by moving one offset forward. The size is rounded up so that each piece keeps
// the strictest ordinary alignment: with a 16-byte max_align_t, 20 bytes take (20 + 15) & ~15 =
// 32. A full buffer yields null, and the offset stays advanced even then.
void* BootstrapAlloc(size_t bytes) {
  const size_t rounded = (bytes + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  const size_t at = g_bootstrapUsed.fetch_add(rounded);
  if (at + rounded > sizeof g_bootstrap) return nullptr;
  return g_bootstrap + at;
}

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Resolves the allocator behind this one; false while the lookup itself runs.
bool Resolve() {
  // A found free marks the whole table as ready, because the table is assigned in one go after all
  // the lookups.
  if (g_next.free != nullptr) return true;
  // Without this guard an allocation inside dlsym would come back here and start the lookup again
  // without end.
  if (g_resolving.exchange(1) != 0) return false;
  NextAllocator next;
  next.malloc = Next<MallocFn>("malloc");
  next.calloc = Next<CallocFn>("calloc");
  next.realloc = Next<ReallocFn>("realloc");
  next.posixMemalign = Next<MemalignFn>("posix_memalign");
  next.alignedAlloc = Next<AlignedAllocFn>("aligned_alloc");
  next.memalign = Next<AlignedAllocFn>("memalign");
  next.free = Next<FreeFn>("free");
  // Copied only when every lookup is done, so requests made during them still see a null free and
  // go to the bootstrap buffer.
  g_next = next;
  g_resolving.store(0);
  return g_next.free != nullptr;
}

// The armed failure: the `nth` allocation of at least `minSize` bytes.
std::atomic<size_t> g_nth{0};
std::atomic<size_t> g_minSize{16384};
std::atomic<size_t> g_exactSize{0};  // not 0: only allocations of exactly this size count
std::atomic<size_t> g_counted{0};
std::atomic<bool> g_fired{false};
// -1 means no report: Report then does nothing, which also covers a report file that could not be
// opened.
int g_reportFd = -1;
bool g_printStack = false;
// Not empty: only calls from code of a loaded object whose file name holds it count.
char g_from[128] = {};

// Finds the loaded object that holds the caller's address and looks for the wanted name anywhere
// in its path. With no name set everyone matches; with one set, a null caller never does.
bool CalledFrom(const void* caller) {
  if (g_from[0] == 0) return true;
  Dl_info info{};
  return caller != nullptr && dladdr(caller, &info) != 0 && info.dli_fname != nullptr &&
         std::strstr(info.dli_fname, g_from) != nullptr;
}

// Writes straight to the descriptor, since a stdio stream could allocate its buffer and enter this
// allocator again. A failed or short write is dropped.
void Report(const char* text) {
  if (g_reportFd < 0) return;
  const size_t n = std::strlen(text);
  if (write(g_reportFd, text, n) != static_cast<ssize_t>(n)) return;
}

void ArmFromEnvironment();

// Whether this request is the one to fail; counts it when it is large enough.
bool ShouldFail(size_t bytes, const void* caller = nullptr) {
  // Comes first so that even the earliest request is judged by the environment's settings.
  ArmFromEnvironment();
  const size_t exact = g_exactSize.load(std::memory_order_relaxed);
  // An exact size overrides the minimum. With exact 0 and minimum 16384, a request of 16383 bytes
  // is passed over and one of 16384 counts; with exact 40000 only 40000 counts.
  if (exact != 0 ? bytes != exact : bytes < g_minSize.load(std::memory_order_relaxed)) return false;
  if (!CalledFrom(caller)) return false;
  // The atomic increment gives each counted request its own index, starting at 1. With g_nth 3 the
  // third request fails and the later ones pass, as the index has moved on; g_nth 0 matches none.
  const size_t index = g_counted.fetch_add(1) + 1;
  // The longest line fits: 11 characters of "allocation ", two numbers of up to 20 digits, a
  // space, a newline and the terminator make 54.
  char line[64];
  std::snprintf(line, sizeof line, "allocation %zu %zu\n", index, bytes);
  Report(line);
  if (index != g_nth.load(std::memory_order_relaxed)) return false;
  g_fired.store(true);
  std::snprintf(line, sizeof line, "failed %zu %zu\n", index, bytes);
  Report(line);
  if (g_printStack) {
#if VLM_ALLOC_FAULT_SANITIZED
    __sanitizer_print_stack_trace();
#else
    static const char kNoStack[] = "VLM_ALLOC_STACK: the calls are printed only in a sanitizer build\n";
    if (write(2, kNoStack, sizeof kNoStack - 1) < 0) return true;
#endif
  }
  // Set after the reporting, whose own system calls may change errno, so that the caller sees the
  // error a real shortage gives.
  errno = ENOMEM;
  return true;
}

// The text must be a decimal number to its very end: "12" gives 12, while "12k", an empty value or
// an unset variable gives the fallback.
size_t EnvNumber(const char* name, size_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == 0) return fallback;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  return end != nullptr && *end == 0 ? static_cast<size_t>(v) : fallback;
}

// Armed from the environment at the first allocation once the C library has
// its environment (the sanitizers' start-up and the C++ run time allocate
// before any constructor of the program runs, the former even before that);
// getenv and open allocate nothing.
std::atomic<bool> g_armedFromEnvironment{false};

void ArmFromEnvironment() {
  // The order of the two tests matters: while environ is still null the flag is left alone, so a
  // later allocation tries again. After that the exchange lets one caller through.
  if (environ == nullptr || g_armedFromEnvironment.exchange(true)) return;
  // Appending lets several processes share one report file, and close-on-exec keeps the descriptor
  // out of programs this one starts.
  if (const char* report = std::getenv("VLM_ALLOC_REPORT"); report != nullptr && *report != 0)
    g_reportFd = open(report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  g_printStack = EnvNumber("VLM_ALLOC_STACK", 0) != 0;
  if (const char* from = std::getenv("VLM_ALLOC_FAIL_FROM"); from != nullptr)
    std::snprintf(g_from, sizeof g_from, "%s", from);
  g_minSize.store(EnvNumber("VLM_ALLOC_FAIL_MIN", 16384));
  g_exactSize.store(EnvNumber("VLM_ALLOC_FAIL_SIZE", 0));
  g_nth.store(EnvNumber("VLM_ALLOC_FAIL", 0));
}

// Runs at normal process exit or unload and reports the count since the last arming.
__attribute__((destructor)) void ReportCount() {
  char line[64];
  std::snprintf(line, sizeof line, "counted %zu\n", g_counted.load());
  Report(line);
}

// posix_memalign refuses alignments below a pointer's size, so smaller ones are raised: 4 becomes
// 8 on a 64-bit system. Zero bytes become 1 to get a real block. The call goes to the definition
// below, so it is counted like any other.
void* AlignedNew(size_t bytes, size_t alignment) {
  void* p = nullptr;
  if (posix_memalign(&p, alignment < sizeof(void*) ? sizeof(void*) : alignment, bytes ? bytes : 1) != 0) return nullptr;
  return p;
}

// operator new's loop: the new-handler may free memory and ask again.
template <typename Allocate>
void* NewOrThrow(Allocate allocate) {
  // Each turn is a fresh request and is counted again, so with a handler installed the turn after
  // an injected failure can succeed. Without a handler the failure surfaces as bad_alloc.
  for (;;) {
    if (void* p = allocate()) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

namespace vlmtest {

void AllocFault_Arm(size_t nth, size_t minSize, size_t exactSize) {
  // Keeps a first allocation that comes after this call from overwriting these settings with the
  // environment's.
  g_armedFromEnvironment.store(true);
  // Disarmed first and armed last, so that a request from another thread in between cannot match
  // the old number against the new count.
  g_nth.store(0);
  g_fired.store(false);
  g_counted.store(0);
  g_minSize.store(minSize);
  g_exactSize.store(exactSize);
  g_nth.store(nth);
}

size_t AllocFault_Counted() { return g_counted.load(); }
bool AllocFault_Fired() { return g_fired.load(); }

}  // namespace vlmtest

extern "C" {

// The return address is taken here, in the replaced function itself, because in a helper it would
// point back into this file and not at the caller. Default visibility lets loaded libraries bind
// to this definition.
__attribute__((visibility("default"))) void* malloc(size_t bytes) {
  if (!Resolve()) return BootstrapAlloc(bytes);
  if (ShouldFail(bytes, __builtin_return_address(0))) return nullptr;
  return g_next.malloc(bytes);
}

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
  if (!Resolve()) {
    // Dividing avoids computing a product that could wrap to a small size.
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return BootstrapAlloc(count * size);  // static storage: already zero
  }
  // A product that would overflow is neither counted nor failed here; the next allocator gets the
  // two factors and decides.
  if (size != 0 && count <= SIZE_MAX / size && ShouldFail(count * size, __builtin_return_address(0))) return nullptr;
  return g_next.calloc(count, size);
}

__attribute__((visibility("default"))) void* realloc(void* p, size_t bytes) {
  if (!Resolve() || InBootstrap(p)) {
    void* moved = BootstrapAlloc(bytes);
    if (moved != nullptr && p != nullptr) std::memmove(moved, p, bytes);
    return moved;
  }
  // Returns before the next allocator is asked, so the old block stays valid and still belongs to
  // the caller, as realloc promises on failure.
  if (ShouldFail(bytes, __builtin_return_address(0))) return nullptr;
  return g_next.realloc(p, bytes);
}

__attribute__((visibility("default"))) void free(void* p) {
  // Bootstrap blocks must not reach the next allocator, which did not make them.
  if (p == nullptr || InBootstrap(p)) return;
  if (Resolve()) g_next.free(p);
}

__attribute__((visibility("default"))) int posix_memalign(void** out, size_t alignment, size_t bytes) {
  // The bootstrap buffer guarantees only ordinary alignment, so aligned requests made during the
  // lookup are refused.
  if (!Resolve()) return ENOMEM;
  // No caller is passed, so with a name filter set the aligned forms are neither counted nor
  // failed.
  if (ShouldFail(bytes)) return ENOMEM;
  return g_next.posixMemalign(out, alignment, bytes);
}

__attribute__((visibility("default"))) void* aligned_alloc(size_t alignment, size_t bytes) {
  if (!Resolve()) return nullptr;
  if (ShouldFail(bytes)) return nullptr;
  return g_next.alignedAlloc(alignment, bytes);
}

__attribute__((visibility("default"))) void* memalign(size_t alignment, size_t bytes) {
  if (!Resolve()) return nullptr;
  if (ShouldFail(bytes)) return nullptr;
  return g_next.memalign(alignment, bytes);
}

}  // extern "C"

// Every operator new and delete: the sanitizer's own would take the memory
// from an allocator this one does not see.
__attribute__((visibility("default"))) void* operator new(size_t bytes) {
  // Zero bytes become 1 because operator new must return a non-null pointer. Counting and failing
  // happen in malloc above.
  return NewOrThrow([&] { return malloc(bytes ? bytes : 1); });
}
__attribute__((visibility("default"))) void* operator new[](size_t bytes) {
  return NewOrThrow([&] { return malloc(bytes ? bytes : 1); });
}
__attribute__((visibility("default"))) void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
  // A failure goes back as null at once, without the new-handler loop.
  return malloc(bytes ? bytes : 1);
}
__attribute__((visibility("default"))) void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
  return malloc(bytes ? bytes : 1);
}
__attribute__((visibility("default"))) void* operator new(size_t bytes, std::align_val_t alignment) {
  return NewOrThrow([&] { return AlignedNew(bytes, static_cast<size_t>(alignment)); });
}
__attribute__((visibility("default"))) void* operator new[](size_t bytes, std::align_val_t alignment) {
  return NewOrThrow([&] { return AlignedNew(bytes, static_cast<size_t>(alignment)); });
}
__attribute__((visibility("default"))) void* operator new(size_t bytes, std::align_val_t alignment,
                                                          const std::nothrow_t&) noexcept {
  return AlignedNew(bytes, static_cast<size_t>(alignment));
}
__attribute__((visibility("default"))) void* operator new[](size_t bytes, std::align_val_t alignment,
                                                            const std::nothrow_t&) noexcept {
  return AlignedNew(bytes, static_cast<size_t>(alignment));
}

// Every form of delete can end in free, because both malloc and posix_memalign blocks are released
// by it; size and alignment are not needed.
__attribute__((visibility("default"))) void operator delete(void* p) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, size_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, size_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, std::align_val_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  free(p);
}
__attribute__((visibility("default"))) void operator delete[](void* p, std::align_val_t,
                                                              const std::nothrow_t&) noexcept {
  free(p);
}
