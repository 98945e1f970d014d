/*
 * Exercises the chunked array growers, the memory cushion, the scratch buffer and the memory size
 * text. A refused or failed grow must leave the block and its capacity as they were. A refusal at
 * the 16-bit limit also sets gInternalLimitFlag, which ReportMemoryError carries into its alert
 * and then clears. Allocation failures are forced through a global limit, so the fixture resets
 * that shared state around the tests.
 */
#include "model/arrays.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/blocks.h"
#include "base/byteorder.h"
#include "base/errors.h"
#include "model/picklist.h"
#include "model/layers.h"
#include "model/optblocks.h"
#include "platform/win32/memory.h"
#include "tests/model/reported_errors.h"
#include "toolbox/memory.h"

namespace {

class Arrays : public ::testing::Test {
 protected:
  void SetUp() override {
    // A refusal leaves this flag set until an alert clears it, so without the reset one test could
    // mark the next test's alert as an internal limit.
    gInternalLimitFlag = 0;
    RecordedAlerts().clear();
    SetAlertScript(true);
  }
  void TearDown() override {
    SetAlertScript(false);
    // Zero lifts the limit. TearDown also runs after a failed ASSERT, so a test that stops halfway
    // does not starve the next one.
    win32::SetGlobalAllocLimitForTesting(0);
  }
};

TEST_F(Arrays, RoundUpToMultiple) {
  struct Case {
    std::int32_t n, chunk, expected;
  };
  // 32767 by 5 gives 32770, which no longer fits 16 bits, and zero stays zero instead of becoming
  // one chunk.
  for (const Case& c : {Case{10, 5, 10}, Case{11, 5, 15}, Case{1, 128, 128}, Case{0, 10, 0}, Case{129, 128, 256},
                        Case{32767, 5, 32770}}) {
    EXPECT_EQ(RoundUpToMultiple(c.n, c.chunk), c.expected) << c.n << " by " << c.chunk;
    EXPECT_EQ(RoundUpToMultipleAlt(c.n, c.chunk), c.expected);
  }
  EXPECT_EQ(RoundUpToMultiple16(11, 5), 15);
  EXPECT_EQ(RoundUpToMultiple16(10, 10), 10);
}

TEST_F(Arrays, ChunkGrowthNeeded) {
  std::int32_t n = 0;
  EXPECT_EQ(ChunkGrowthNeeded(-1, 10, 10, &n), 0) << "n <= 0 means one chunk: -1 + 10 is below 10";
  EXPECT_EQ(n, 10);
  n = 3;
  // Growth is needed once last + n reaches the capacity: 8 + 3 = 11 does not fit 10 slots, and n
  // comes back rounded up to the chunk.
  EXPECT_EQ(ChunkGrowthNeeded(8, 10, 10, &n), 1);
  EXPECT_EQ(n, 10);
  GrowthRequest request{12};
  EXPECT_EQ(ChunkGrowthNeededRecord(0, 5, 5, &request), 1);
  EXPECT_EQ(request.n, 15);

  std::int16_t m = 3;
  // 2 + 3 = 5 fits in 10 slots. The count is tested as given; the rounded 10 would have made 12
  // and asked for growth.
  EXPECT_EQ(ChunkGrowthNeeded16(2, 10, 10, &m), 0);
  m = 10;
  // 32750 + 10 reaches 32760, but one more chunk would make the capacity 32770, above the 16-bit
  // maximum of 32767. The result is still 1, so the -1 in m is what tells a refusal from ordinary
  // growth.
  EXPECT_EQ(ChunkGrowthNeeded16(32750, 32760, 10, &m), 1);
  EXPECT_EQ(m, -1);
  EXPECT_EQ(gInternalLimitFlag, 1);
}

TEST_F(Arrays, SixteenBitGrowerRefusesTheLimitAndKeepsItsBlock) {
  ControlRecord record{};
  record.lastKnot = -1;
  // 32761 rounded up to a multiple of 5 is 32765, the largest such multiple that 16 bits can hold.
  ASSERT_EQ(GrowControlKnots(&record, 32761), 0);
  ASSERT_EQ(record.knotCapacity, 32765);
  record.lastKnot = 32760;
  double* knots = record.knots;
  EXPECT_EQ(GrowControlKnots(&record, 10), 1);
  EXPECT_EQ(gInternalLimitFlag, 1);
  EXPECT_EQ(record.knots, knots);
  EXPECT_EQ(record.knotCapacity, 32765);
  EXPECT_EQ(record.lastKnot, 32760);
  FreeControlKnots(&record);

  // The alert that follows says "Internal Limit Exceeded" and clears the flag.
  ReportMemoryError(9, -1);
  ASSERT_EQ(MemoryAlerts().size(), 1u);
  EXPECT_TRUE(MemoryAlerts()[0].internalLimit);
  EXPECT_EQ(gInternalLimitFlag, 0);

  PickList picks{-1, 0, nullptr};
  ASSERT_EQ(GrowPickList(&picks, 3), 0);
  EXPECT_EQ(picks.capacity, 10);
  picks.last = 32760;
  EXPECT_EQ(GrowPickList(&picks, 10), 1);
  EXPECT_EQ(picks.capacity, 10);
  DisposePtr(reinterpret_cast<Ptr>(picks.entries));

  LayerList layers{nullptr, -1, 0, 0, 0, 0, 0, nullptr};
  // A count of zero still adds one chunk of 5, and the new layers are filled in with a name and
  // flags up to the last slot.
  ASSERT_EQ(GrowLayerList(&layers, 0), 0);
  EXPECT_EQ(layers.capacity, 5);
  EXPECT_STREQ(layers.layers[4].name, " ");
  EXPECT_EQ(layers.layers[4].flags, kLayerVisible | kLayerSnapable);
  layers.lastLayer = 32760;
  EXPECT_EQ(GrowLayerList(&layers, 10), 1);
  EXPECT_EQ(layers.capacity, 5);
  DisposePtr(reinterpret_cast<Ptr>(layers.layers));
}

TEST_F(Arrays, GrowersMoveBlocksAndLeaveThemOnFailure) {
  int* values = nullptr;
  std::int32_t capacity = 0;
  ASSERT_EQ(GrowArray(&values, &capacity, sizeof(int), 4), 0);
  for (int i = 0; i < 4; ++i) values[i] = i * 11;
  ASSERT_EQ(EnsureArrayCapacity(&values, &capacity, sizeof(int), 100000, 10), 0);
  EXPECT_EQ(capacity, 100004);
  EXPECT_EQ(values[3], 33) << "contents survive the move";
  // 100004 ints take 400016 bytes, so the limit sits just above the block already held. The two
  // growers report failure with different codes, -2 and 1, but after either one the caller still
  // owns the old block.
  win32::SetGlobalAllocLimitForTesting(400020);
  int* kept = values;
  EXPECT_EQ(EnsureArrayCapacity(&values, &capacity, sizeof(int), 200000, 10), -2);
  EXPECT_EQ(GrowArrayByChunk(&values, sizeof(int), 100003, &capacity, 1), 1);
  EXPECT_EQ(values, kept);
  EXPECT_EQ(capacity, 100004);
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_EQ(GrowArrayByChunk(&values, sizeof(int), 10, &capacity, 5), 0) << "nothing to do";
  EXPECT_EQ(capacity, 100004);
  DisposePtr(reinterpret_cast<Ptr>(values));

  ModelPoint* points = nullptr;
  double* pairs = nullptr;
  std::int16_t pairCapacity = 0;
  // One capacity covers both arrays, so they have to grow together.
  ASSERT_EQ(GrowPointPairArrays(&points, &pairs, -1, &pairCapacity, 3), 0);
  EXPECT_EQ(pairCapacity, 10);
  EXPECT_EQ(GrowPointPairArrays(&points, &pairs, 32760, &pairCapacity, 10), 1);
  EXPECT_EQ(gInternalLimitFlag, 1);
  DisposePtr(reinterpret_cast<Ptr>(points));
  DisposePtr(reinterpret_cast<Ptr>(pairs));
}

TEST_F(Arrays, FormatMemorySize) {
  struct Case {
    std::int32_t bytes;
    const char* text;
  };
  // Fractions are cut, not rounded: 1023 bytes are 0.999 K and print as 0.9. From 10,000 K on, the
  // decimal gives way to a thousands separator.
  for (const Case& c : {Case{1536, "   1.5 K"}, Case{0, "   0.0 K"}, Case{1023, "   0.9 K"},
                        Case{9999 * 1024 + 1023, "9999.9 K"}, Case{10000 * 1024, "10,000 K"},
                        Case{123456789, "120,563 K"}}) {
    char text[16];
    FormatMemorySize(c.bytes, text);
    EXPECT_STREQ(text, c.text) << c.bytes;
  }
}

// Releasing the cushion before a memory alert gives back the block reader's scratch
// buffers too: memory the program can do without while the user is told there is too little.
TEST_F(Arrays, TheMemoryAlertFreesTheBlockReadersScratch) {
  std::vector<std::uint8_t> data(4000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(WriteCompressedBlock(1, 4, static_cast<std::int32_t>(data.size()), data.data(), f), 0);
  std::rewind(f);
  std::int32_t elementSize = 0, length = 0;
  void* read = nullptr;
  ASSERT_EQ(ReadCompressedBlock(&elementSize, &length, &read, f, kLittleEndianFile), 0);
  std::fclose(f);
  ASSERT_NE(read, nullptr);
  TakeMemoryCushion();
  ASSERT_NE(gMemoryCushion, nullptr);
  // The count includes the cushion itself. Releasing that alone would leave withScratch - 1, so a
  // smaller count proves that other blocks went too.
  const win32::SIZE_T withScratch = win32::GlobalBlockCountForTesting();
  ReleaseMemoryCushion();
  EXPECT_LT(win32::GlobalBlockCountForTesting(), withScratch - 1) << "the scratch kept with the cushion gone";
  TakeMemoryCushion();
  EXPECT_EQ(gMemoryCushionSize, kMemoryCushionSize);
}

TEST_F(Arrays, CushionIsTheLargestMultipleOf512ThatCanBeHad) {
  // The cushion has to go first so that the next one is allocated under the limit: 20000 holds 39
  // whole units of 512, and 39 * 512 = 19968.
  ReleaseMemoryCushion();
  win32::SetGlobalAllocLimitForTesting(20000);
  TakeMemoryCushion();
  EXPECT_EQ(gMemoryCushionSize, 19968);
  EXPECT_EQ(gCushionReleased, 0);
  ReleaseMemoryCushion();
  EXPECT_EQ(gCushionReleased, 19968);
  EXPECT_EQ(gMemoryCushion, nullptr);
  win32::SetGlobalAllocLimitForTesting(0);
  TakeMemoryCushion();
  EXPECT_EQ(gMemoryCushionSize, kMemoryCushionSize);
  // The memory alert gives the cushion back and takes it again.
  ReportMemoryError(4, 12);
  EXPECT_EQ(gMemoryCushionSize, kMemoryCushionSize);
  EXPECT_EQ(gCushionReleased, 0);
  EXPECT_FALSE(MemoryAlerts()[0].internalLimit);
}

TEST_F(Arrays, ScratchBufferGrowsAndReportsItsFailure) {
  ASSERT_EQ(FillScratchBuffer(100, 0xAB), 0);
  EXPECT_EQ(gScratchBufferSize, 100);
  EXPECT_EQ(gScratchBuffer[99], 0xAB);
  ASSERT_EQ(FillScratchBuffer(5000, 1), 0);
  EXPECT_EQ(gScratchBuffer[4999], 1);
  win32::SetGlobalAllocLimitForTesting(6000);
  EXPECT_EQ(FillScratchBuffer(10000, 2), 1);
  ASSERT_EQ(MemoryAlerts().size(), 1u);
  EXPECT_EQ(MemoryAlerts()[0].a, -1);
  EXPECT_EQ(gScratchBufferSize, 5000);
}

}  // namespace
