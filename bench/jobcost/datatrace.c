/* Preloaded by order.sh: records which data of the named driver libraries a
 * job reads or writes: the read-only data, and the writable data (a table a
 * job fills in, a variable it sets, becomes a page of the process's own).
 * Each library's read-only data (past its first page) and its writable data
 * (past what the loader makes read-only once it has relocated it) are made
 * unreachable as soon as the library is loaded; an access then stops on a
 * fault, whose address is written down, and the page is opened for that one
 * instruction (the processor's trap flag) and closed again after it.
 *
 *   VLM_DATATRACE="VLMDRVXU.DLL VLMDRVXC.DLL ..."  the libraries (file names)
 *   VLM_DATATRACE_OUT=FILE                          "NAME OFFSET" lines, the
 *                                                   offset in decimal from the
 *                                                   library's load address
 *
 * Each 16-byte line is written once. Slow (two signals an access), and only
 * for finding a link order: nothing else uses it. x86-64 Linux only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <ucontext.h>

#define MAX_RANGES 16
#define MAX_OPEN 16

struct range {
  unsigned long lo, hi, base;
  int access; /* what an opened page allows */
  char name[64];
  unsigned char *seen; /* one bit a 16-byte line */
};

static struct range ranges[MAX_RANGES];
static int nranges;
static unsigned long open_pages[MAX_OPEN];
static int nopen;
static FILE *out;

static void on_segv(int sig, siginfo_t *info, void *context) {
  unsigned long a = (unsigned long)info->si_addr;
  for (int i = 0; i < nranges; i++) {
    struct range *r = &ranges[i];
    if (a < r->lo || a >= r->hi) continue;
    unsigned long line = (a - r->lo) >> 4;
    if (!(r->seen[line >> 3] & (1u << (line & 7)))) {
      r->seen[line >> 3] |= (unsigned char)(1u << (line & 7));
      fprintf(out, "%s %lu\n", r->name, a - r->base);
    }
    unsigned long page = a & ~4095UL;
    if (nopen < MAX_OPEN) open_pages[nopen++] = page;
    mprotect((void *)page, 4096, r->access);
    ((ucontext_t *)context)->uc_mcontext.gregs[REG_EFL] |= 0x100;
    return;
  }
  signal(sig, SIG_DFL); /* a real fault: let it crash */
}

static void on_trap(int sig, siginfo_t *info, void *context) {
  (void)sig;
  (void)info;
  for (int i = 0; i < nopen; i++) mprotect((void *)open_pages[i], 4096, PROT_NONE);
  nopen = 0;
  ((ucontext_t *)context)->uc_mcontext.gregs[REG_EFL] &= ~0x100UL;
}

static int wanted(const char *path) {
  const char *list = getenv("VLM_DATATRACE");
  const char *base = strrchr(path, '/');
  base = base ? base + 1 : path;
  size_t n = strlen(base);
  for (const char *p = list; p && *p;) {
    while (*p == ' ') p++;
    size_t k = strcspn(p, " ");
    if (k == n && strncmp(p, base, n) == 0) return 1;
    p += k;
  }
  return 0;
}

static void add_range(struct dl_phdr_info *info, unsigned long lo, unsigned long hi, int access) {
  if (hi <= lo || nranges >= MAX_RANGES) return;
  struct range *r = &ranges[nranges];
  const char *base = strrchr(info->dlpi_name, '/');
  snprintf(r->name, sizeof r->name, "%s", base ? base + 1 : info->dlpi_name);
  r->lo = lo;
  r->hi = hi;
  r->base = info->dlpi_addr;
  r->access = access;
  r->seen = calloc(((hi - lo) >> 7) + 1, 1);
  if (!r->seen) return;
  nranges++;
  mprotect((void *)lo, hi - lo, PROT_NONE);
}

static int arm(struct dl_phdr_info *info, size_t size, void *data) {
  (void)size;
  (void)data;
  if (!info->dlpi_name[0] || !wanted(info->dlpi_name)) return 0;
  for (int i = 0; i < nranges; i++)
    if (ranges[i].base == info->dlpi_addr) return 0;
  unsigned long relro_end = 0;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr) *ph = &info->dlpi_phdr[i];
    if (ph->p_type == PT_GNU_RELRO) relro_end = (info->dlpi_addr + ph->p_vaddr + ph->p_memsz + 4095) & ~4095UL;
  }
  int read_only_done = 0;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr) *ph = &info->dlpi_phdr[i];
    if (ph->p_type != PT_LOAD || (ph->p_flags & PF_X)) continue;
    unsigned long start = info->dlpi_addr + ph->p_vaddr;
    if (!(ph->p_flags & PF_W)) {
      if (read_only_done++) continue;
      /* the headers stay readable */
      add_range(info, (start & ~4095UL) + 4096, (start + ph->p_memsz + 4095) & ~4095UL, PROT_READ);
    } else if (start >= relro_end) {
      unsigned long lo = start & ~4095UL;
      if (relro_end > lo) lo = relro_end;
      add_range(info, lo, (start + ph->p_memsz + 4095) & ~4095UL, PROT_READ | PROT_WRITE);
    }
  }
  return 0;
}

void *dlopen(const char *file, int mode) {
  static void *(*real)(const char *, int);
  if (!real) real = (void *(*)(const char *, int))dlsym(RTLD_NEXT, "dlopen");
  void *handle = real(file, mode);
  if (handle && file && out) dl_iterate_phdr(arm, NULL);
  return handle;
}

__attribute__((constructor)) static void start(void) {
  const char *path = getenv("VLM_DATATRACE_OUT");
  if (!path || !(out = fopen(path, "w"))) return;
  setvbuf(out, NULL, _IOFBF, 1 << 16);
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = on_segv;
  sa.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &sa, NULL);
  sa.sa_sigaction = on_trap;
  sigaction(SIGTRAP, &sa, NULL);
}

__attribute__((destructor)) static void stop(void) {
  if (out) fflush(out);
}
