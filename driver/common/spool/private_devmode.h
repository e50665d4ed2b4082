// The printer-wide block (DevDMode) stored as printer data in chunks: REG_BINARY
// values "Private DevMode01", "Private DevMode02", ... of 1,024 bytes each.
//
// The chunks cannot be written in one spooler call, so a write that stops
// part-way would leave new and old chunks side by side. A commit value
// "Private DevModeCommit" written last, {u32 size, u32 version, u64 FNV-1a hash
// of the whole block}, and removed before the first chunk is written, tells a
// whole record from a mixed one: a record reads back as valid only when every
// chunk is present with its exact size and the commit value matches them.
#pragma once

#include <vlmplat/windows.h>

#include "records/devdmode.h"

// Chunk size by kind of stored block: kind 1 (the DevDMode) 1,024; kinds 2
// and 3 1; any other -1. A size that is -1 or not a multiple of 8 means one
// value holds the whole block.
LONG UdcGetPrinterDataChunkSize(LONG kind);

// Reads `size` bytes of `baseName` chunks into `out`; true only for a whole,
// committed record.
BOOL ReadChunkedPrinterData(HANDLE printer, LPCWSTR baseName, LONG kind, void* out, DWORD size);
// Writes the chunks and then the commit value; false at the first failed write.
BOOL WriteChunkedPrinterData(HANDLE printer, LPCWSTR baseName, LONG kind, const void* data, DWORD size);

// Stores what a device query changed of the printer's options in the
// printer-wide block ("Private DevMode") as it is stored once the answers are
// in: `asked` is the block the query started from, `answered` the options it
// ended with. Whatever else changed in the stored block meanwhile (an
// administrator's switches) stays, and where both changed, the query's
// answer wins; a printer without a whole block gets `asked` with the
// answers. False at the first failed write.
BOOL StoreDeviceAnswersInPrinterBlock(HANDLE printer, const DevDMode& asked, const DevOption& answered);
