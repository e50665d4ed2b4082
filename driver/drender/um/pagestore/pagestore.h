// A growable byte container for recorded job output: in memory (64 KB blocks
// that never move) or in a temporary file. It reads and writes bytes at
// offsets and knows nothing of pages.
#pragma once

#include "pagestore/stored_page.h"

constexpr SHORT kStoreMemory = 1;
constexpr SHORT kStoreFile = 2;
constexpr DWORD kStoreBlockSize = 65536;

struct PageStore {
  SHORT kind;              // kStoreMemory or kStoreFile
  WCHAR fileName[MAX_PATH];
  HANDLE file;
  BYTE** blocks;           // memory: the block table
  WORD blockCount;
  DWORD capacity;          // memory: blockCount x 64 KB
  DWORD length;            // highest offset written plus one
};

// temp folder + "vp%06x.tmp" (low 24 bits of the number); 0 when the temp path
// is empty or leaves no room for the name.
BOOL Store_MakeTempName(DWORD number, LPWSTR destination, DWORD capacity);
// kStoreFile creates the temporary file; any other kind is a memory store.
PageStore* Store_Create(DWORD number, SHORT kind);
// Removes the temporary files of recorded jobs that killed processes left
// (a live job holds its own), the first time a process asks for the
// current temporary folder.
void Store_RemoveDeadFiles();
// Empties the store; `keep` keeps its file (truncated) or its blocks.
void Store_Clear(PageStore* store, BOOL keep);
// Empties and frees the store; the temporary file is removed. NULL is ignored.
void Store_Destroy(PageStore* store);
BOOL Store_Grow(PageStore* store, DWORD needed);
BOOL Store_Write(PageStore* store, DWORD offset, const void* bytes, DWORD count);
BOOL Store_Append(PageStore* store, const void* bytes, DWORD count);
BOOL Store_Read(PageStore* store, DWORD offset, void* buffer, DWORD count, DWORD* read);
BOOL Store_Copy(PageStore* source, DWORD sourceOffset, PageStore* destination, DWORD destinationOffset,
                DWORD count);

// Stored-page entries. Entries and arrays come from GlobalAlloc; free them with
// GlobalFree.
void Store_InitPageRecord(StoredPage* entry, DWORD kind, PageStore* store, const PageSettings* settings);
StoredPage* Store_NewPageRecord(const StoredPage* entryTemplate, PageStore* destination, DWORD pageNumber);
// A new array of count + 1 entries whose last one is made as by
// Store_NewPageRecord; the old array is freed. NULL (the old array kept) when
// the array and the count disagree or on failure.
StoredPage* Store_AppendPageRecord(StoredPage* entries, DWORD count, const StoredPage* entryTemplate,
                                   PageStore* destination, DWORD pageNumber);
