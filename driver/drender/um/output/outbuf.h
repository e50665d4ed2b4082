// The job's buffered writer onto WritePrinter: small writes are gathered,
// blocks larger than the buffer go straight to the spooler after what is held.
// Bound to one device record; the record owns the storage and the job status
// word that this writer marks.
#pragma once

#include <vlmplat/windows.h>

// Job status bits this writer sets in the device record's status word.
constexpr DWORD kJobReachedSpooler = 0x4;  // bytes reached the spooler (or were dropped while suppressed)
constexpr DWORD kJobWriteFailed = 0x8;     // a spooler write failed or the job was aborted

struct OutBuffer {
  BYTE* data;            // held bytes (the record's work buffer, past its reserved head)
  DWORD capacity;        // 512 for every job
  DWORD fill;            // bytes held
  HANDLE printer;        // the printer handle DrvEnablePDEV received
  DWORD* jobState;       // the record's job status word
  const DWORD* suppress; // non-zero: the job's output is dropped (private escape)
  DWORD* writeError;     // the record's word: the error of the job's failed spooler write, 0 before one (may be null)
};

// Binds the writer; `data` must hold `capacity` bytes and outlive the writer.
// `writeError` gets the last error of the spooler write that failed (a write
// the spooler took nothing of counts as ERROR_WRITE_FAULT).
void Out_Init(OutBuffer* out, BYTE* data, DWORD capacity, HANDLE printer, DWORD* jobState,
              const DWORD* suppress, DWORD* writeError = nullptr);
// 1, except that a write larger than the capacity that went to the spooler
// returns 0 when the job's spooler writes have failed.
BOOL Out_Buffered(OutBuffer* out, const void* bytes, DWORD count);
// 1 when no spooler write of this job has failed; an empty buffer and a
// suppressed job give 1.
BOOL Out_FlushToSpooler(OutBuffer* out);
