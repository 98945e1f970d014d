/*
 * Checks the global memory calls through their handles: a moveable block keeps its handle while
 * its address may change, and a fixed block's handle is its address. Lock counts, failed calls and
 * their error codes are covered too. The last test sets an allocation limit and must put it back
 * to 0 before it ends.
 */
#include "platform/win32/memory.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace win32;

TEST(GlobalMemory, MoveableBlockKeepsContentsWhenItGrowsAndMoves) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0) << "zero-initialised";
  // Fifteen characters and the terminator fill the 16 bytes exactly.
  std::memcpy(p, "kelvQ moveable!", 16);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
  // FALSE here means that the count has reached zero, not that the call failed.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);

  // Growing a large step forces a move in practice; the handle stays valid.
  HGLOBAL h2 = GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_EQ(h2, h);
  EXPECT_EQ(GlobalSize(h), SIZE_T(1) << 20);
  auto* q = static_cast<char*>(GlobalLock(h));
  EXPECT_STREQ(q, "kelvQ moveable!");
  EXPECT_EQ(q[(1 << 20) - 1], 0);
  EXPECT_EQ(GlobalHandle(q), h);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
  EXPECT_EQ(GlobalFree(h), h) << "second free fails";
}

TEST(GlobalMemory, LockCountsNestAndFixedBlocksAreTheirOwnHandles) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  void* a = GlobalLock(h);
  void* b = GlobalLock(h);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));
  // Nothing is locked any more, so only the error code tells this FALSE from the one before.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  GlobalFree(h);

  HGLOBAL f = GlobalAlloc(GPTR, 4);
  EXPECT_EQ(GlobalLock(f), f);
  EXPECT_EQ(GlobalHandle(f), f);
  EXPECT_EQ(GlobalSize(f), 4u);
  GlobalFree(f);
}

TEST(GlobalMemory, RefusedAllocationAnswersNullAndLeavesBlockAlone) {
  // Allocated before the limit is set, so the refused growth has a live block to leave alone.
  HGLOBAL h = GlobalAlloc(GHND, 32);
  SetGlobalAllocLimitForTesting(1024);
  EXPECT_EQ(GlobalAlloc(GHND, 4096), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalSize(h), 32u);
  SetGlobalAllocLimitForTesting(0);
  GlobalFree(h);
  EXPECT_EQ(GlobalHandle(reinterpret_cast<void*>(0x1234)), nullptr);
}
