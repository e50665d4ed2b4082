/* A fault of the machine for the reliability tests, preloaded into a tool
 * (LD_PRELOAD): one allocation of the process fails as a memory shortage
 * fails it. VLM_ALLOC_FAULT="LIBRARY:SIZE:N" makes the N-th malloc, calloc or
 * realloc of at least SIZE bytes called from code of a loaded object whose
 * file name holds LIBRARY return null with ENOMEM (N from 1; 0 fails none).
 * Every other call goes to the allocator underneath (the sanitizers' when
 * they are linked: run with ASAN_OPTIONS=verify_asan_link_order=0, since
 * this library comes first). VLM_ALLOC_FAULT_COUNT names a file that gets,
 * at exit, how many calls of that kind the process made.
 *
 * Built without the sanitizers: it stands beneath them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef void* (*malloc_fn)(size_t);
typedef void* (*calloc_fn)(size_t, size_t);
typedef void* (*realloc_fn)(void*, size_t);
typedef void (*free_fn)(void*);

static malloc_fn real_malloc;
static calloc_fn real_calloc;
static realloc_fn real_realloc;
static free_fn real_free;

static char library[256];
static size_t min_size;
static long target;
static atomic_long seen;
static int armed;

/* dlsym may allocate before the real functions are known: from here. */
static char bootstrap[4096];
static size_t bootstrap_used;

static int in_bootstrap(const void* p) {
  return (const char*)p >= bootstrap && (const char*)p < bootstrap + sizeof bootstrap;
}

static void resolve(void) {
  static int resolving;
  if (real_free || resolving) return;
  resolving = 1;
  real_malloc = (malloc_fn)dlsym(RTLD_NEXT, "malloc");
  real_calloc = (calloc_fn)dlsym(RTLD_NEXT, "calloc");
  real_realloc = (realloc_fn)dlsym(RTLD_NEXT, "realloc");
  real_free = (free_fn)dlsym(RTLD_NEXT, "free");
}

/* Read once the environment is there (the first allocations come earlier). */
__attribute__((constructor)) static void arm(void) {
  const char* spec = getenv("VLM_ALLOC_FAULT");
  unsigned long size = 0;
  long n = 0;
  if (spec && sscanf(spec, "%255[^:]:%lu:%ld", library, &size, &n) == 3) {
    min_size = size;
    target = n;
    armed = 1;
  }
}

/* Whether this call is the one to fail: counted when it is of the size and
 * comes from the library. */
static int refuse(size_t size, void* caller) {
  if (!armed || size < min_size) return 0;
  Dl_info info;
  if (!dladdr(caller, &info) || !info.dli_fname || !strstr(info.dli_fname, library)) return 0;
  return atomic_fetch_add(&seen, 1) + 1 == target;
}

EXPORT void* malloc(size_t size) {
  resolve();
  if (!real_malloc) {
    size = (size + 15) & ~(size_t)15;
    if (bootstrap_used + size > sizeof bootstrap) return NULL;
    bootstrap_used += size;
    return bootstrap + bootstrap_used - size;
  }
  if (refuse(size, __builtin_return_address(0))) {
    errno = ENOMEM;
    return NULL;
  }
  return real_malloc(size);
}

EXPORT void* calloc(size_t count, size_t size) {
  resolve();
  if (!real_calloc) return malloc(count * size); /* the bootstrap is zeroed */
  if (size && count > (size_t)-1 / size) return real_calloc(count, size);
  if (refuse(count * size, __builtin_return_address(0))) {
    errno = ENOMEM;
    return NULL;
  }
  return real_calloc(count, size);
}

EXPORT void* realloc(void* p, size_t size) {
  resolve();
  if (in_bootstrap(p)) {
    const size_t held = (size_t)(bootstrap + sizeof bootstrap - (char*)p);
    void* moved = malloc(size);
    if (moved) memcpy(moved, p, size < held ? size : held);
    return moved;
  }
  if (refuse(size, __builtin_return_address(0))) {
    errno = ENOMEM;
    return NULL;
  }
  return real_realloc(p, size);
}

EXPORT void free(void* p) {
  if (!p || in_bootstrap(p)) return;
  resolve();
  real_free(p);
}

__attribute__((destructor)) static void report(void) {
  const char* path = getenv("VLM_ALLOC_FAULT_COUNT");
  if (!path) return;
  FILE* out = fopen(path, "w");
  if (!out) return;
  fprintf(out, "%ld\n", (long)atomic_load(&seen));
  fclose(out);
}
