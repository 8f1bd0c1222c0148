/*
 * Checks a DOS-style paragraph allocator through its return codes, the segments it hands out and
 * the size of its largest free block. A pool is built from a start segment and a length in
 * paragraphs, and no pool is shared between tests. A call that succeeds returns 0, a refused one a
 * named error code. The expected addresses rest on one rule: splitting a hole puts a control
 * paragraph between the two parts, while an exact fit needs none.
 */
#include <gtest/gtest.h>

#include "platform/dosmemory.h"

namespace tarvo::platform {
namespace {

TEST(DosMemory, AllocatesUntilThePoolIsUsedUp) {
  DosMemory pool(0x1000, 0x100);
  EXPECT_EQ(pool.largestFree(), 0x100);
  uint16_t segment = 0, largest = 0;
  ASSERT_EQ(pool.allocateMemory(0x20, segment, largest), 0);
  EXPECT_EQ(segment, 0x1000);
  EXPECT_EQ(largest, 0xDF);  // the split costs one control paragraph

  uint16_t unchanged = 0x1234;
  segment = unchanged;
  // One paragraph more than the free 0xDF. A failed request still reports the largest free block
  // but leaves the caller's segment alone, which the marker 0x1234 shows.
  EXPECT_EQ(pool.allocateMemory(0xE0, segment, largest), DosMemory::kInsufficientMemory);
  EXPECT_EQ(largest, 0xDF);
  EXPECT_EQ(segment, unchanged);

  ASSERT_EQ(pool.allocateMemory(0xDF, segment, largest), 0);
  // 0x1000 + 0x20 + 1 control paragraph.
  EXPECT_EQ(segment, 0x1021);
  EXPECT_EQ(largest, 0);
  EXPECT_EQ(pool.allocateMemory(1, segment, largest), DosMemory::kInsufficientMemory);
  EXPECT_EQ(largest, 0);
}

TEST(DosMemory, FreedBlocksAreReusedAndMergeWithTheirNeighbours) {
  DosMemory pool(0x1000, 0x100);
  uint16_t a, b, c, largest;
  ASSERT_EQ(pool.allocateMemory(0x20, a, largest), 0);
  ASSERT_EQ(pool.allocateMemory(0x20, b, largest), 0);
  ASSERT_EQ(pool.allocateMemory(0x20, c, largest), 0);
  EXPECT_EQ(b, 0x1021);

  ASSERT_EQ(pool.freeMemory(a), 0);
  uint16_t again;
  ASSERT_EQ(pool.allocateMemory(0x20, again, largest), 0);
  EXPECT_EQ(again, a);

  // Freeing a and c and then b joins everything into one block again,
  // control paragraphs included.
  ASSERT_EQ(pool.freeMemory(a), 0);
  ASSERT_EQ(pool.freeMemory(c), 0);
  // The hole at a stands alone while b is in use, but c has joined the free tail: 0xBE paragraphs,
  // from 0x1042 up to 0x1100.
  EXPECT_EQ(pool.largestFree(), 0x100 - 0x20 * 2 - 2);
  ASSERT_EQ(pool.freeMemory(b), 0);
  EXPECT_EQ(pool.largestFree(), 0x100);
  ASSERT_EQ(pool.allocateMemory(0x100, again, largest), 0);
  EXPECT_EQ(again, 0x1000);
}

TEST(DosMemory, StrategiesPickTheirHole) {
  // Holes: 0x30 at 0x1000, 0x10 at 0x1042, and the free tail of 0x9C at 0x1064.
  auto makeHoles = [](DosMemory& pool) {
    uint16_t a, b, c, d, largest;
    ASSERT_EQ(pool.allocateMemory(0x30, a, largest), 0);
    ASSERT_EQ(pool.allocateMemory(0x10, b, largest), 0);
    ASSERT_EQ(pool.allocateMemory(0x10, c, largest), 0);
    ASSERT_EQ(pool.allocateMemory(0x10, d, largest), 0);
    ASSERT_EQ(c, 0x1042);
    // b and d stay allocated to keep the holes from merging. The checks in this lambda leave only
    // the lambda when they fail, not the test that called it.
    ASSERT_EQ(pool.freeMemory(a), 0);
    ASSERT_EQ(pool.freeMemory(c), 0);
  };
  struct Case {
    uint16_t strategy, paragraphs, segment;
  } cases[] = {
      {DosMemory::kFirstFit, 0x10, 0x1000},
      {DosMemory::kBestFit, 0x10, 0x1042},
      {DosMemory::kBestFit, 0x20, 0x1000},
      {DosMemory::kBestFit, 0x40, 0x1064},
      {DosMemory::kLastFit, 0x10, 0x10F0},  // the top of the tail, ending at 0x1100
      {DosMemory::kLastFit, 0x9C, 0x1064},  // an exact fit takes the whole hole
  };
  for (const Case& c : cases) {
    DosMemory pool(0x1000, 0x100);
    makeHoles(pool);
    // Set after the holes are made, so that every case starts from the same first-fit layout.
    ASSERT_EQ(pool.setAllocationStrategy(c.strategy), 0);
    uint16_t segment = 0, largest = 0;
    ASSERT_EQ(pool.allocateMemory(c.paragraphs, segment, largest), 0);
    EXPECT_EQ(segment, c.segment) << "strategy " << c.strategy << " size " << c.paragraphs;
  }
}

TEST(DosMemory, LastFitLeavesTheRestOfTheHoleBelow) {
  DosMemory pool(0x1000, 0x100);
  ASSERT_EQ(pool.setAllocationStrategy(DosMemory::kLastFit), 0);
  uint16_t top, largest;
  ASSERT_EQ(pool.allocateMemory(0x10, top, largest), 0);
  EXPECT_EQ(top, 0x10F0);
  // 0x100 - 0x10 - 1: the control paragraph now lies below the allocated block.
  EXPECT_EQ(largest, 0xEF);
  ASSERT_EQ(pool.setAllocationStrategy(DosMemory::kFirstFit), 0);
  uint16_t low;
  ASSERT_EQ(pool.allocateMemory(0xEF, low, largest), 0);
  EXPECT_EQ(low, 0x1000);
}

TEST(DosMemory, RefusesToFreeWhatIsNotABlock) {
  DosMemory pool(0x1000, 0x100);
  uint16_t a, largest;
  ASSERT_EQ(pool.allocateMemory(0x10, a, largest), 0);
  // Only the exact start of an allocated block is accepted, not a segment inside it.
  EXPECT_EQ(pool.freeMemory(a + 1), DosMemory::kInvalidBlock);
  EXPECT_EQ(pool.freeMemory(0), DosMemory::kInvalidBlock);
  EXPECT_EQ(pool.freeMemory(0x1011), DosMemory::kInvalidBlock);  // the free rest
  EXPECT_EQ(pool.freeMemory(a), 0);
  EXPECT_EQ(pool.freeMemory(a), DosMemory::kInvalidBlock);
}

TEST(DosMemory, StrategyAndPoolLimits) {
  DosMemory pool(0x1000, 0x100);
  EXPECT_EQ(pool.allocationStrategy(), DosMemory::kFirstFit);
  EXPECT_EQ(pool.setAllocationStrategy(DosMemory::kBestFit), 0);
  // A refused value must leave the strategy set before it in force.
  EXPECT_EQ(pool.setAllocationStrategy(3), DosMemory::kInvalidFunction);
  EXPECT_EQ(pool.allocationStrategy(), DosMemory::kBestFit);

  EXPECT_EQ(DosMemory(0x1000, 1'000'000).largestFree(), 0x9000);  // stops below 0xA000

  DosMemory empty(0x1000, 0);
  // Starts at a nonzero value to prove that the failing call writes the 0.
  uint16_t segment, largest = 99;
  EXPECT_EQ(empty.allocateMemory(1, segment, largest), DosMemory::kInsufficientMemory);
  EXPECT_EQ(largest, 0);
}

}  // namespace
}  // namespace tarvo::platform
