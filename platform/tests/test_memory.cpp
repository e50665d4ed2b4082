/*
 * Checks the heap, global, local and lock calls by what they return and by the error they leave.
 * Blocks are filled with a pattern before they grow, so that kept bytes and newly zeroed bytes can
 * be told apart. The global memory tests follow one handle through lock, unlock, growth and
 * release, in that order, since each answer depends on the lock count or state left by the calls
 * before.
 */
#include <vlmplat/windows.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(Heap, ZeroMemoryAndSize) {
  HANDLE heap = GetProcessHeap();
  auto* p = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(HeapSize(heap, 0, p), 100u);
  // The pattern separates old from new: after growing to 200, byte 99 must still be 0xAB while
  // bytes 100 and 199 must be 0.
  std::memset(p, 0xAB, 100);
  p = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 200));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[99], 0xAB);
  EXPECT_EQ(p[100], 0);
  EXPECT_EQ(p[199], 0);
  EXPECT_EQ(HeapSize(heap, 0, p), 200u);
  EXPECT_TRUE(HeapFree(heap, 0, p));
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));
}

TEST(Heap, PrivateHeapOwnsItsBlocks) {
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  void* a = HeapAlloc(heap, 0, 32);
  void* b = HeapAlloc(heap, 0, 64);
  ASSERT_TRUE(a && b);
  // A block of another heap is refused, not freed.
  EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, a));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(HeapFree(heap, 0, a));
  EXPECT_FALSE(HeapFree(heap, 0, a));  // double free is caught
  // Destroying the heap frees b (the leak checker would complain otherwise).
  EXPECT_TRUE(HeapDestroy(heap));
  // The handle of a destroyed heap is still recognised as invalid, and the allocation fails with
  // an error.
  EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
}

TEST(GlobalMemory, MoveableIsAHandleDistinctFromItsPointer) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_LT(reinterpret_cast<uintptr_t>(h), uintptr_t(1) << 31);  // fits a 32-bit field
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);
  EXPECT_EQ(p[15], 0);
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_EQ(GlobalSize(h), 16u);
  EXPECT_EQ(GlobalLock(h), p);  // lock count 2
  // Unlocking returns whether the block is still locked: TRUE as the count goes from 2 to 1, then
  // FALSE with NO_ERROR as it reaches 0. A further call is the real failure, so FALSE alone does
  // not tell the two apart.
  EXPECT_TRUE(GlobalUnlock(h));  // still locked
  // A value the call would not leave by itself, so NO_ERROR below shows it was written.
  SetLastError(12345);
  EXPECT_FALSE(GlobalUnlock(h));  // now unlocked
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), 158u);  // ERROR_NOT_LOCKED
  std::memset(GlobalLock(h), 0x5A, 16);
  GlobalUnlock(h);
  HGLOBAL h2 = GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT);
  EXPECT_EQ(h2, h);  // the handle stays, the data may move
  EXPECT_EQ(GlobalSize(h), 4096u);
  // The pointer is fetched again because the growth may have moved the data and left the old one
  // stale.
  p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(p[15], 0x5A);
  EXPECT_EQ(p[16], 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h);  // a stale handle is returned as the failure
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, FixedIsItsOwnPointer) {
  HGLOBAL h = GlobalAlloc(GPTR, 8);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalHandle(h), h);
  EXPECT_EQ(GlobalSize(h), 8u);
  EXPECT_EQ(static_cast<char*>(h)[7], 0);
  EXPECT_TRUE(GlobalUnlock(h));
  // A fixed block grows only when it may move.
  EXPECT_EQ(GlobalReAlloc(h, 64, 0), nullptr);
  // From here on the block is known by the new pointer, and h must not be used again.
  HGLOBAL moved = GlobalReAlloc(h, 64, GMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalSize(moved), 64u);
  EXPECT_EQ(GlobalFree(moved), nullptr);

  HLOCAL l = LocalAlloc(LPTR, 4);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(LocalSize(l), 4u);
  EXPECT_EQ(LocalFree(l), nullptr);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  int onStack = 0;
  // GlobalFree reports failure by returning what it was given, and null means success.
  EXPECT_EQ(GlobalFree(&onStack), &onStack);  // not a block: refused
}

TEST(Locks, CriticalSectionIsRecursive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // The owning thread gets in a second time, so two leaves are needed before the section is
  // deleted.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  LONG v = 1;
  // Both calls return the value after the change, not the one before.
  EXPECT_EQ(InterlockedIncrement(&v), 2);
  EXPECT_EQ(InterlockedDecrement(&v), 1);
}
