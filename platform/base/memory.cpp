// Heaps and the global/local memory functions. Every heap records its blocks,
// so a pointer that is not one of its own is refused instead of corrupting
// memory, a private heap frees what is left when it is destroyed, and the
// global functions can tell a fixed block from a moveable handle.
#include "base/internal.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace vlmplat {
namespace {

#define HEAP_REALLOC_IN_PLACE_ONLY_ 0x00000010
#define GMEM_MODIFY_ 0x0080
#define ERROR_DISCARDED_ 157L
#define ERROR_NOT_LOCKED_ 158L

// Requests above this are refused outright, as a 32-bit heap would.
constexpr SIZE_T kMaxBlock = SIZE_T(1) << 40;

struct Heap {
  std::mutex mu;
  std::unordered_map<void*, SIZE_T> blocks;
  bool isProcessHeap = false;

  ~Heap() {
    for (auto& [p, size] : blocks) std::free(p);
  }
};

HandleTable<Heap>& Heaps() {
  static auto* t = new HandleTable<Heap>(HandleKind::Heap);
  return *t;
}

HANDLE ProcessHeapHandle() {
  static HANDLE h = [] {
    auto heap = std::make_shared<Heap>();
    heap->isProcessHeap = true;
    return Heaps().Add(heap);
  }();
  return h;
}

void* HeapAllocIn(Heap& heap, bool zero, SIZE_T bytes) {
  if (bytes > kMaxBlock) return nullptr;
  void* p = zero ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
  if (!p) return nullptr;
  std::lock_guard<std::mutex> lock(heap.mu);
  try {
    heap.blocks.emplace(p, bytes);
  } catch (const std::bad_alloc&) {
    // No room to record the block: the allocation fails as a short heap's does.
    std::free(p);
    return nullptr;
  }
  return p;
}

// A block's size, or false when the pointer is not a block of this heap.
bool BlockSize(Heap& heap, const void* mem, SIZE_T* size) {
  std::lock_guard<std::mutex> lock(heap.mu);
  auto it = heap.blocks.find(const_cast<void*>(mem));
  if (it == heap.blocks.end()) return false;
  *size = it->second;
  return true;
}

void* Resize(Heap& heap, void* mem, SIZE_T bytes, bool zero, bool inPlaceOnly, DWORD* error) {
  std::lock_guard<std::mutex> lock(heap.mu);
  auto it = heap.blocks.find(mem);
  if (it == heap.blocks.end()) {
    *error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  SIZE_T old = it->second;
  if (bytes <= old) {
    // Shrinking keeps the block where it is; only the recorded size changes.
    it->second = bytes;
    return mem;
  }
  if (inPlaceOnly || bytes > kMaxBlock) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  void* p = std::realloc(mem, bytes);
  if (!p) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  if (zero) std::memset(static_cast<char*>(p) + old, 0, bytes - old);
  // The block's record moves to its new address without an allocation that
  // could fail after the block itself has moved.
  auto record = heap.blocks.extract(it);
  record.key() = p;
  record.mapped() = bytes;
  heap.blocks.insert(std::move(record));
  return p;
}

bool FreeIn(Heap& heap, void* mem) {
  {
    std::lock_guard<std::mutex> lock(heap.mu);
    auto it = heap.blocks.find(mem);
    if (it == heap.blocks.end()) return false;
    heap.blocks.erase(it);
  }
  std::free(mem);
  return true;
}

Heap& ProcessHeap() { return *Heaps().Get(ProcessHeapHandle()); }

// ---- global and local memory ------------------------------------------------
// A moveable block is a handle (a small integer) whose data may move while it
// is not locked; a fixed block is its own pointer, a block of the process heap.
struct MoveableBlock {
  void* data = nullptr;  // null: discarded (size 0)
  SIZE_T size = 0;
  UINT lockCount = 0;
};

HandleTable<MoveableBlock>& Moveables() {
  static auto* t = new HandleTable<MoveableBlock>(HandleKind::Global);
  return *t;
}
std::mutex& MoveablesMutex() {
  static auto* m = new std::mutex;
  return *m;
}

bool IsProcessHeapBlock(const void* mem) {
  SIZE_T size;
  return mem && BlockSize(ProcessHeap(), mem, &size);
}

HGLOBAL MemAlloc(UINT flags, SIZE_T bytes) try {
  bool zero = flags & GMEM_ZEROINIT;
  if (!(flags & GMEM_MOVEABLE)) {
    void* p = HeapAllocIn(ProcessHeap(), zero, bytes);
    if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
  }
  auto block = std::make_shared<MoveableBlock>();
  if (bytes > 0) {
    block->data = HeapAllocIn(ProcessHeap(), zero, bytes);
    if (!block->data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    block->size = bytes;
  }
  HGLOBAL h = nullptr;
  try {
    h = Moveables().Add(block);
  } catch (const std::bad_alloc&) {
  }
  if (!h) {
    FreeIn(ProcessHeap(), block->data);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return h;
} catch (...) {
  return CallFailed<HGLOBAL>(nullptr);
}

LPVOID MemLock(HGLOBAL mem) {
  if (HandleHasKind(mem, HandleKind::Global)) {
    auto block = Moveables().Get(mem);
    if (!block) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(MoveablesMutex());
    if (!block->data) {
      SetLastError(ERROR_DISCARDED_);
      return nullptr;
    }
    if (block->lockCount < 0xFF) ++block->lockCount;
    return block->data;
  }
  if (!IsProcessHeapBlock(mem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return mem;
}

BOOL MemUnlock(HGLOBAL mem) {
  if (HandleHasKind(mem, HandleKind::Global)) {
    auto block = Moveables().Get(mem);
    if (!block) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    std::lock_guard<std::mutex> lock(MoveablesMutex());
    if (block->lockCount == 0) {
      SetLastError(ERROR_NOT_LOCKED_);
      return FALSE;
    }
    --block->lockCount;
    if (block->lockCount == 0) {
      SetLastError(NO_ERROR);
      return FALSE;
    }
    return TRUE;
  }
  if (!IsProcessHeapBlock(mem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

SIZE_T MemSize(HGLOBAL mem) {
  if (HandleHasKind(mem, HandleKind::Global)) {
    auto block = Moveables().Get(mem);
    if (!block) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    std::lock_guard<std::mutex> lock(MoveablesMutex());
    return block->size;
  }
  SIZE_T size;
  if (!mem || !BlockSize(ProcessHeap(), mem, &size)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return size;
}

HGLOBAL MemFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  if (HandleHasKind(mem, HandleKind::Global)) {
    auto block = Moveables().Remove(mem);
    if (!block) {
      SetLastError(ERROR_INVALID_HANDLE);
      return mem;
    }
    if (block->data) FreeIn(ProcessHeap(), block->data);
    return nullptr;
  }
  if (!FreeIn(ProcessHeap(), mem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  return nullptr;
}

}  // namespace
}  // namespace vlmplat

using namespace vlmplat;

HANDLE GetProcessHeap() { return ProcessHeapHandle(); }

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T) try {
  HANDLE h = Heaps().Add(std::make_shared<Heap>());
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
} catch (...) {
  return CallFailed<HANDLE>(nullptr);
}

BOOL HeapDestroy(HANDLE heap) {
  auto h = Heaps().Get(heap);
  if (!h || h->isProcessHeap) {
    SetLastError(h ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Heaps().Remove(heap);  // the last reference frees the remaining blocks
  return TRUE;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  auto h = Heaps().Get(heap);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* p = HeapAllocIn(*h, flags & HEAP_ZERO_MEMORY, bytes);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
  auto h = Heaps().Get(heap);
  if (!h || !mem) {
    SetLastError(h ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  DWORD error = ERROR_SUCCESS;
  void* p = Resize(*h, mem, bytes, flags & HEAP_ZERO_MEMORY, flags & HEAP_REALLOC_IN_PLACE_ONLY_, &error);
  if (!p) SetLastError(error);
  return p;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID mem) {
  auto h = Heaps().Get(heap);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!mem) return TRUE;
  if (!FreeIn(*h, mem)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID mem) {
  auto h = Heaps().Get(heap);
  SIZE_T size;
  if (!h || !mem || !BlockSize(*h, mem, &size)) {
    SetLastError(h ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return static_cast<SIZE_T>(-1);
  }
  return size;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return MemAlloc(flags, bytes); }
LPVOID GlobalLock(HGLOBAL mem) { return MemLock(mem); }
BOOL GlobalUnlock(HGLOBAL mem) { return MemUnlock(mem); }
SIZE_T GlobalSize(HGLOBAL mem) { return MemSize(mem); }
HGLOBAL GlobalFree(HGLOBAL mem) { return MemFree(mem); }

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  bool zero = flags & GMEM_ZEROINIT;
  if (HandleHasKind(mem, HandleKind::Global)) {
    auto block = Moveables().Get(mem);
    if (!block) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    if (flags & GMEM_MODIFY_) return mem;
    std::lock_guard<std::mutex> lock(MoveablesMutex());
    if (bytes == 0) {
      // A moveable block reallocated to nothing is discarded but keeps its handle.
      if (block->lockCount > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      FreeIn(ProcessHeap(), block->data);
      block->data = nullptr;
      block->size = 0;
      return mem;
    }
    if (!block->data) {
      block->data = HeapAllocIn(ProcessHeap(), zero, bytes);
      if (!block->data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      block->size = bytes;
      return mem;
    }
    // A locked block must stay where its holder's pointer points.
    bool inPlaceOnly = block->lockCount > 0 && !(flags & GMEM_MOVEABLE);
    DWORD error = ERROR_SUCCESS;
    void* p = Resize(ProcessHeap(), block->data, bytes, zero, inPlaceOnly, &error);
    if (!p) {
      SetLastError(error);
      return nullptr;
    }
    block->data = p;
    block->size = bytes;
    return mem;
  }
  if (!IsProcessHeapBlock(mem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (flags & GMEM_MODIFY_) return mem;
  // A fixed block moves only when the caller allows it.
  DWORD error = ERROR_SUCCESS;
  void* p = Resize(ProcessHeap(), mem, bytes, zero, !(flags & GMEM_MOVEABLE), &error);
  if (!p) SetLastError(error);
  return p;
}

HGLOBAL GlobalHandle(LPCVOID mem) {
  if (!mem) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGLOBAL found = nullptr;
  {
    std::lock_guard<std::mutex> lock(MoveablesMutex());
    Moveables().ForEach([&](void* h, const std::shared_ptr<MoveableBlock>& b) {
      if (b->data == mem) found = h;
    });
  }
  if (found) return found;
  if (IsProcessHeapBlock(mem)) return const_cast<LPVOID>(mem);
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return MemAlloc(flags, bytes); }
LPVOID LocalLock(HLOCAL mem) { return MemLock(mem); }
BOOL LocalUnlock(HLOCAL mem) { return MemUnlock(mem); }
SIZE_T LocalSize(HLOCAL mem) { return MemSize(mem); }
HLOCAL LocalFree(HLOCAL mem) { return MemFree(mem); }
