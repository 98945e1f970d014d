/*
 * Checks pointer blocks, handles and block copies of the Memory Manager against the platform's
 * global memory. Errors are read through MemError, which clears the error as it returns it, so
 * each check must come right after the call it concerns. Failures are forced by capping global
 * allocations; the cap outlives a single test, so the fixture resets it each time.
 */
#include "toolbox/memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "platform/win32/memory.h"

namespace {

// Asks the platform for the block's real size, which can be larger than the size requested.
win32::SIZE_T BlockSize(const void* p) { return win32::GlobalSize(win32::GlobalHandle(p)); }

class MemoryManager : public ::testing::Test {
 protected:
  void TearDown() override { win32::SetGlobalAllocLimitForTesting(0); }
};

TEST_F(MemoryManager, SmallBlocksGetTenBytes) {
  // A stale error is planted so that the noErr below proves a successful NewPtr resets it.
  MemErr = memFullErr;
  Ptr p = NewPtr(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(BlockSize(p), 10u);
  Ptr q = NewPtrClear(3);
  EXPECT_EQ(BlockSize(q), 10u);
  // All ten bytes are cleared, not just the three asked for.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(q[i], 0);
  DisposePtr(p);
  DisposePtr(q);
  EXPECT_EQ(MemError(), noErr);
}

TEST_F(MemoryManager, FailedAllocationIsReportedOnceThenCleared) {
  win32::SetGlobalAllocLimitForTesting(1000);
  EXPECT_EQ(NewPtr(5000), nullptr);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(NewHandle(5000), nullptr);
  // The same shortage has a different code for a handle than for a pointer.
  EXPECT_EQ(MemError(), memHandleErr);
}

TEST_F(MemoryManager, DisposingNothingOrAForeignBlockIsABadBlock) {
  DisposePtr(nullptr);
  EXPECT_EQ(MemError(), memWZErr);
  // An array on the stack was never allocated by the manager.
  char local[16];
  DisposePtr(local);
  EXPECT_EQ(MemError(), memWZErr);
  Ptr p = nullptr;
  EXPECT_EQ(ResizePtr(&p, 20), memWZErr);
}

TEST_F(MemoryManager, ResizeMovesTheBlockAndUpdatesTheVariableOrKeepsIt) {
  Ptr p = NewPtr(16);
  // Fourteen characters and the zero.
  std::memcpy(p, "kelvQ resizing", 15);
  ASSERT_EQ(ResizePtr(&p, 1 << 20), noErr);
  EXPECT_STREQ(p, "kelvQ resizing");
  EXPECT_EQ(BlockSize(p), win32::SIZE_T(1) << 20);
  // 4 MB lies above the 1 MB block already held and below the 8 MB asked for next, so only the new
  // request fails.
  win32::SetGlobalAllocLimitForTesting(4 << 20);
  Ptr kept = p;
  EXPECT_EQ(ResizePtr(&p, 8 << 20), memFullErr);
  EXPECT_EQ(p, kept) << "the variable keeps the old block";
  EXPECT_STREQ(p, "kelvQ resizing");
  DisposePtr(p);
  EXPECT_EQ(MemError(), noErr);
}

TEST_F(MemoryManager, SetPtrSizeAlwaysFails) {
  Ptr p = NewPtr(100);
  // Shrinking and growing are both refused, and the block keeps its 100 bytes; ResizePtr is the
  // call that changes a size.
  SetPtrSize(p, 50);
  EXPECT_EQ(MemError(), memFullErr);
  SetPtrSize(p, 200);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(BlockSize(p), 100u);
  DisposePtr(p);
}

TEST_F(MemoryManager, HandlesGrowButNeverShrink) {
  Handle h = NewHandleClear(20);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 20);
  std::memcpy(*h, "handle data", 12);
  // A smaller size reports success but changes nothing, so the text beyond byte 5 survives.
  SetHandleSize(h, 5);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 20);
  EXPECT_STREQ(*h, "handle data");
  SetHandleSize(h, 100000);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 100000);
  EXPECT_STREQ(*h, "handle data") << "the master pointer follows the moved block";
  win32::SetGlobalAllocLimitForTesting(200000);
  // Growth may replace the master pointer, so it is read again here; the failed growth must leave
  // it alone.
  char* before = *h;
  SetHandleSize(h, 300000);
  EXPECT_EQ(MemError(), memHandleErr);
  EXPECT_EQ(*h, before);
  EXPECT_EQ(GetHandleSize(nullptr), 0);
  // Reading the error here also clears it, so the last check speaks for DisposeHandle(nullptr),
  // which is no error, unlike DisposePtr(nullptr).
  EXPECT_EQ(MemError(), memHandleErr);
  EXPECT_EQ(HGetState(h), 0);
  HLock(h);
  HUnlock(h);
  MoveHHi(h);
  DisposeHandle(h);
  DisposeHandle(nullptr);
  EXPECT_EQ(MemError(), noErr);
}

TEST_F(MemoryManager, BlockMoveCopiesOverlappingRangesAndIgnoresNothing) {
  char text[] = "0123456789";
  // Copying front to back byte by byte would overwrite its own source and give "0101010189".
  BlockMove(text, text + 2, 6);
  EXPECT_STREQ(text, "0101234589");
  BlockMove(text + 2, text, 6);
  EXPECT_STREQ(text, "0123454589");
  BlockMove(nullptr, text, 4);
  BlockMove(text, nullptr, 4);
  // The source is one byte off the target, so copying anything for a count of 0 or -5 would show
  // in the text.
  BlockMove(text + 1, text, 0);
  BlockMove(text + 1, text, -5);
  EXPECT_STREQ(text, "0123454589");
  EXPECT_EQ(MemError(), noErr);
}

// A copy from or to a page that cannot be read or written ends without ending the
// program, and leaves the other side as it was.
TEST_F(MemoryManager, BlockMoveWithABadAddressLeavesTheProgramRunning) {
  const long page = sysconf(_SC_PAGESIZE);
  // This page can be neither read nor written, so it serves as a bad source and then as a bad
  // target.
  void* guard = mmap(nullptr, static_cast<std::size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(guard, MAP_FAILED);
  char text[] = "0123456789";
  BlockMove(guard, text, 4);
  EXPECT_STREQ(text, "0123456789");
  BlockMove(text, guard, 4);
  void* readOnly = mmap(nullptr, static_cast<std::size_t>(page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(readOnly, MAP_FAILED);
  BlockMove(text, readOnly, 4);
  // Anonymous pages start as zeros and the text starts with '0', so a zero byte shows that nothing
  // was written.
  EXPECT_EQ(static_cast<const char*>(readOnly)[0], 0);
  // And a good copy still copies.
  char other[11] = {};
  // Ten bytes leave out the closing zero; the eleventh byte of other supplies it.
  BlockMove(text, other, 10);
  EXPECT_STREQ(other, "0123456789");
  EXPECT_EQ(MemError(), noErr);
  munmap(guard, static_cast<std::size_t>(page));
  munmap(readOnly, static_cast<std::size_t>(page));
}

TEST_F(MemoryManager, FreeMemoryFiguresAreFixed) {
  // Callers get constants, whatever is really allocated or free.
  EXPECT_EQ(FreeMem(), 512000);
  EXPECT_EQ(GetFreeMemoryFigure(), 100000000);
}

}  // namespace
