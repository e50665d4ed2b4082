// A test allocator that fails one chosen allocation: linked into a test
// program or a test build of a tool, it stands in front of malloc, calloc,
// realloc, the aligned forms and every operator new of the process (the
// driver libraries the program loads included), counts the allocations of at
// least a given size and fails the N-th of them.
//
// A tool built with it is driven by its environment:
//   VLM_ALLOC_FAIL=N         fail the N-th counted allocation (1 is the first)
//   VLM_ALLOC_FAIL_MIN=BYTES count only allocations of at least BYTES (16384)
//   VLM_ALLOC_FAIL_SIZE=BYTES count only allocations of exactly BYTES (a
//                            particular buffer, whatever comes before it)
//   VLM_ALLOC_FAIL_FROM=NAME count only malloc, calloc and realloc called
//                            from a loaded object whose file name holds NAME
//                            (a system library: "libpng")
//   VLM_ALLOC_REPORT=FILE    "allocation N SIZE" for each counted allocation,
//                            "failed N SIZE" when the failure happens, and
//                            "counted C" when the process exits
//   VLM_ALLOC_STACK=1        the failed allocation's calls are printed on
//                            standard error (sanitizer builds)
// A test program arms it directly with AllocFault_Arm.
//
// It replaces the allocator inside the executable rather than through
// LD_PRELOAD, so it works under AddressSanitizer too: the executable's
// definitions come before the sanitizer's, and each one hands the request on to
// the allocator that follows it (the sanitizer's, or the C library's).
#pragma once

#include <cstddef>

namespace vlmtest {

// Fails the `nth` allocation of at least `minSize` bytes (of exactly
// `exactSize` bytes when that is not 0) from now on (1: the next one); 0
// disarms. The count starts again at each call.
void AllocFault_Arm(size_t nth, size_t minSize, size_t exactSize = 0);
// How many allocations of at least the armed size were made since the last
// AllocFault_Arm, and whether the chosen one has been failed.
size_t AllocFault_Counted();
bool AllocFault_Fired();

}  // namespace vlmtest
