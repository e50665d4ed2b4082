#include "output/outbuf.h"

#include <cstring>

namespace {

bool Suppressed(const OutBuffer* out) { return out->suppress && *out->suppress; }

// Hands bytes to the spooler until all are taken. A failed call ends the job's
// output; so does a call that reports success with nothing written, which a
// cancelled or stalled port can do and which would otherwise loop forever.
void WriteToSpooler(OutBuffer* out, const BYTE* bytes, DWORD count) {
  while (count && !(*out->jobState & kJobWriteFailed)) {
    DWORD written = 0;
    const BOOL ok = WritePrinter(out->printer, const_cast<BYTE*>(bytes), count, &written);
    if (!ok || written == 0 || written > count) {
      const DWORD error = ok ? 0 : GetLastError();
      *out->jobState |= kJobWriteFailed;
      if (out->writeError) *out->writeError = error != 0 ? error : ERROR_WRITE_FAULT;
      return;
    }
    *out->jobState |= kJobReachedSpooler;
    bytes += written;
    count -= written;
  }
}

}  // namespace

void Out_Init(OutBuffer* out, BYTE* data, DWORD capacity, HANDLE printer, DWORD* jobState,
              const DWORD* suppress, DWORD* writeError) {
  out->data = data;
  out->capacity = capacity;
  out->fill = 0;
  out->printer = printer;
  out->jobState = jobState;
  out->suppress = suppress;
  out->writeError = writeError;
}

BOOL Out_FlushToSpooler(OutBuffer* out) {
  if (out->fill == 0) return TRUE;
  DWORD held = out->fill;
  out->fill = 0;
  if (Suppressed(out)) {
    *out->jobState |= kJobReachedSpooler;
    return TRUE;
  }
  WriteToSpooler(out, out->data, held);
  return (*out->jobState & kJobWriteFailed) ? FALSE : TRUE;
}

BOOL Out_Buffered(OutBuffer* out, const void* bytes, DWORD count) {
  if (count == 0) return TRUE;
  if (count > out->capacity) {
    Out_FlushToSpooler(out);
    if (Suppressed(out)) {
      *out->jobState |= kJobReachedSpooler;
      return TRUE;
    }
    WriteToSpooler(out, static_cast<const BYTE*>(bytes), count);
    return (*out->jobState & kJobWriteFailed) ? FALSE : TRUE;
  }
  if (out->fill + count >= out->capacity) Out_FlushToSpooler(out);
  std::memcpy(out->data + out->fill, bytes, count);
  out->fill += count;
  return TRUE;
}
