/*
 * Checks the extended memory driver: detection, allocation in KB, and moves between blocks and the
 * first megabyte. Calls return 1 or 0, or a value for queries, and report the reason for a failure
 * through the error argument. The move tests write a pattern to conventional or video memory, send
 * it through a block and read it back through the memory object, so video moves also depend on the
 * VGA registers in force.
 */
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/videobios.h"
#include "platform/xms.h"

namespace tarvo::platform {
namespace {

MachineConfig withXms(uint32_t kb) {
  MachineConfig c;
  c.xmsKb = kb;
  return c;
}

TEST(Xms, DriverAnswersDetectionAndVersion) {
  MachineConfig c = withXms(16384);
  c.xmsVersion = 0x0200;
  Machine m(c, Clock::makeVirtual(c.time));
  Xms& xms = m.xms();
  EXPECT_EQ(xms.installationCheck(), 0x80);
  EXPECT_FALSE(xms.entryPoint().isNull());
  uint16_t revision = 0, hma = 0;
  EXPECT_EQ(xms.version(revision, hma), 0x0200);
  EXPECT_EQ(hma, 1);
  uint16_t total = 0;
  uint8_t error = 0xFF;
  EXPECT_EQ(xms.queryFreeMemory(total, error), 16384);
  EXPECT_EQ(total, 16384);
  EXPECT_EQ(error, 0);
}

// 100, 500 and 300 KB leave a tail of 100. Freeing the middle block opens a hole of 500, so the
// total free is 600 while the largest piece is 500.
TEST(Xms, LargestFreeBlockFollowsTheHoles) {
  MachineConfig c = withXms(1000);
  Machine m(c, Clock::makeVirtual(c.time));
  Xms& xms = m.xms();
  uint16_t a, b, d, total;
  uint8_t error;
  ASSERT_EQ(xms.allocate(100, a, error), 1);
  ASSERT_EQ(xms.allocate(500, b, error), 1);
  ASSERT_EQ(xms.allocate(300, d, error), 1);
  EXPECT_EQ(xms.queryFreeMemory(total, error), 100);
  EXPECT_EQ(total, 100);

  ASSERT_EQ(xms.free(b, error), 1);
  EXPECT_EQ(xms.queryFreeMemory(total, error), 500);  // the hole, not the 100 KB tail
  EXPECT_EQ(total, 600);

  uint16_t e;
  EXPECT_EQ(xms.allocate(550, e, error), 0);  // 600 KB free, but not in one piece
  EXPECT_EQ(error, Xms::kAllMemoryAllocated);
  // Exactly fills the hole, which leaves the tail of 100 as the only free piece.
  ASSERT_EQ(xms.allocate(500, e, error), 1);
  EXPECT_EQ(xms.queryFreeMemory(total, error), 100);
  EXPECT_EQ(total, 100);

  ASSERT_EQ(xms.allocate(100, e, error), 1);
  EXPECT_EQ(xms.queryFreeMemory(total, error), 0);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(error, Xms::kAllMemoryAllocated);
}

TEST(Xms, FreeRefusesHandlesThatAreNotAllocated) {
  MachineConfig c = withXms(1024);
  Machine m(c, Clock::makeVirtual(c.time));
  uint16_t h;
  uint8_t error = 0;
  ASSERT_EQ(m.xms().allocate(38, h, error), 1);
  EXPECT_NE(h, 0);
  EXPECT_EQ(m.xms().free(h, error), 1);
  // Covers a second free of the same handle, the zero handle that stands for conventional memory
  // in moves, and a value never handed out.
  for (uint16_t bad : {h, uint16_t(0), uint16_t(0xFFFF)}) {
    error = 0;
    EXPECT_EQ(m.xms().free(bad, error), 0) << bad;
    EXPECT_EQ(error, Xms::kInvalidHandle) << bad;
  }
}

// The saver checks for 152 KB and takes four 38 KB blocks, one per plane.
TEST(Xms, FourPlaneBlocksNeed152Kb) {
  for (uint32_t kb : {151u, 152u}) {
    MachineConfig c = withXms(kb);
    Machine m(c, Clock::makeVirtual(c.time));
    uint16_t total;
    uint8_t error;
    m.xms().queryFreeMemory(total, error);
    EXPECT_EQ(total, kb);
    uint16_t handles[4];
    for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(m.xms().allocate(38, handles[plane], error), 1);
    // Three blocks take 114 KB. Of 151 that leaves 37, one too few; of 152 exactly 38.
    EXPECT_EQ(m.xms().allocate(38, handles[3], error), kb >= 152 ? 1 : 0) << kb;
    if (kb < 152) {
      EXPECT_EQ(error, Xms::kAllMemoryAllocated);
    }
  }
}

TEST(Xms, HandlesRunOut) {
  MachineConfig c = withXms(1024);
  Machine m(c, Clock::makeVirtual(c.time));
  uint16_t h;
  uint8_t error;
  // Blocks of 1 KB keep memory from running out first, which holds only while kHandleCount is
  // below 1024.
  for (unsigned i = 0; i < Xms::kHandleCount; ++i) ASSERT_EQ(m.xms().allocate(1, h, error), 1) << i;
  EXPECT_EQ(m.xms().allocate(1, h, error), 0);
  EXPECT_EQ(error, Xms::kHandlesExhausted);
}

TEST(Xms, MovesBetweenConventionalMemoryAndABlock) {
  MachineConfig c = withXms(1024);
  Machine m(c, Clock::makeVirtual(c.time));
  Memory& mem = m.memory();
  // The pattern takes 256 different values before it repeats, so data shifted by a few bytes would
  // not match.
  for (uint32_t i = 0; i < 4000; ++i) mem.write8(0x20010 + i, uint8_t(i * 7 + 3));
  uint16_t h;
  uint8_t error;
  ASSERT_EQ(m.xms().allocate(4, h, error), 1);

  // Fields are length, source handle and offset, then destination handle and offset. With handle 0
  // the offset is a segment and offset pair: 0x2000'0010 is linear 0x20010. 96 + 4000 ends exactly
  // at the block's 4096 bytes.
  ExtendedMove out{4000, 0, 0x2000'0010, h, 96};
  ASSERT_EQ(m.xms().move(out, error), 1);
  ExtendedMove back{4000, h, 96, 0, 0x3000'0000};
  ASSERT_EQ(m.xms().move(back, error), 1);
  for (uint32_t i = 0; i < 4000; ++i) ASSERT_EQ(mem.read8(0x30000 + i), uint8_t(i * 7 + 3)) << i;
  EXPECT_EQ(mem.read8(0x30000 + 4000), 0);  // exactly the length

  // Within one block, overlapping: copied as if through a buffer.
  ASSERT_EQ(m.xms().move(ExtendedMove{2000, h, 96, h, 98}, error), 1);
  ASSERT_EQ(m.xms().move(ExtendedMove{8, h, 96, 0, 0x4000'0000}, error), 1);
  // The first two bytes keep their old values and the original run follows. A plain forward byte
  // copy would repeat 3, 10 throughout.
  const uint8_t expected[8] = {3, 10, 3, 10, 17, 24, 31, 38};  // shifted by two bytes
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(mem.read8(0x40000 + i), expected[i]) << i;
}

// The saver's way of parking the screen: each plane moved out of 0xA000:0000
// under Read Map Select, and back under the Map Mask.
TEST(Xms, PlanesGoOutThroughReadMapSelectAndBackThroughMapMask) {
  MachineConfig c = withXms(1024);
  Machine m(c, Clock::makeVirtual(c.time));
  m.videoBios().setMode(0x12);
  auto gc = [&](uint8_t index, uint8_t value) { m.out(0x3CE, index); m.out(0x3CF, value); };
  auto mapMask = [&](uint8_t value) { m.out(0x3C4, 2); m.out(0x3C5, value); };
  gc(1, 0);  // no set/reset: the processor's byte is written
  for (uint8_t plane = 0; plane < 4; ++plane) {
    mapMask(uint8_t(1 << plane));
    // The plane number enters the value, so planes mixed up on the way out or back would show.
    for (uint32_t i = 0; i < 38400; i += 997) m.memory().write8(0xA0000 + i, uint8_t(0x11 * (plane + 1) + i));
  }
  uint16_t handles[4];
  uint8_t error;
  for (uint8_t plane = 0; plane < 4; ++plane) {
    ASSERT_EQ(m.xms().allocate(38, handles[plane], error), 1);
    // Reads from the window return one plane only, so Read Map Select must be set before each move
    // out.
    gc(4, plane);
    ASSERT_EQ(m.xms().move(ExtendedMove{38400, 0, 0xA000'0000, handles[plane], 0}, error), 1);
  }
  m.videoBios().setMode(0x12);  // clears the planes
  gc(1, 0);
  for (uint8_t plane = 0; plane < 4; ++plane) {
    // The mode set enabled all four planes for writing. Without a mask for each one, every move
    // back would overwrite the planes already restored.
    mapMask(uint8_t(1 << plane));
    ASSERT_EQ(m.xms().move(ExtendedMove{38400, handles[plane], 0, 0, 0xA000'0000}, error), 1);
  }
  for (uint8_t plane = 0; plane < 4; ++plane) {
    gc(4, plane);
    for (uint32_t i = 0; i < 38400; i += 997)
      ASSERT_EQ(m.memory().read8(0xA0000 + i), uint8_t(0x11 * (plane + 1) + i)) << int(plane) << " " << i;
  }
}

TEST(Xms, MoveChecksHandlesOffsetsAndLength) {
  MachineConfig c = withXms(1024);
  Machine m(c, Clock::makeVirtual(c.time));
  uint16_t h;
  uint8_t error;
  ASSERT_EQ(m.xms().allocate(1, h, error), 1);  // 1024 bytes
  // Only one block is allocated, so the next number is no valid handle.
  const uint16_t unused = uint16_t(h + 1);
  struct Case {
    ExtendedMove move;
    uint8_t error;
  } cases[] = {
      {{3, 0, 0x2000'0000, h, 0}, Xms::kInvalidLength},
      {{2, unused, 0, h, 0}, Xms::kInvalidSourceHandle},
      {{2, 0, 0x2000'0000, unused, 0}, Xms::kInvalidDestHandle},
      {{2, h, 1026, 0, 0x2000'0000}, Xms::kInvalidSourceOffset},
      {{2, 0, 0x2000'0000, h, 1026}, Xms::kInvalidDestOffset},
      {{1026, 0, 0x2000'0000, h, 0}, Xms::kInvalidLength},
      {{2, 0, 0x2000'0000, h, 1023}, Xms::kInvalidLength},
      {{32, 0, 0xFFFF'FFF0, h, 0}, Xms::kInvalidSourceOffset},  // beyond 1 MB
      {{32, h, 0, 0, 0xFFFF'0000}, Xms::kInvalidLength},        // runs past 1 MB
  };
  // An offset past the end of the block is an offset error, but a valid start with too many bytes
  // is a length error: 1023 + 2 exceeds 1024. Likewise 0xFFFF'0000 is 16 bytes below 1 MB, so 32
  // bytes run over.
  for (const Case& k : cases) {
    // Reset so that a code left by the previous case cannot pass for this one.
    error = 0;
    EXPECT_EQ(m.xms().move(k.move, error), 0) << int(k.error);
    EXPECT_EQ(error, k.error);
  }
  // The last byte pair of the block and an empty move are fine.
  EXPECT_EQ(m.xms().move(ExtendedMove{2, 0, 0x2000'0000, h, 1022}, error), 1);
  // Offset 1024 equals the block size and is accepted because no byte is moved.
  EXPECT_EQ(m.xms().move(ExtendedMove{0, 0, 0x2000'0000, h, 1024}, error), 1);
}

// A size of 0 KB means no driver at all: detection answers 0, the entry point is null, and
// allocate and move fail as not implemented rather than as out of memory.
TEST(Xms, NoDriverRefusesEverything) {
  MachineConfig c = withXms(0);
  Machine m(c, Clock::makeVirtual(c.time));
  Xms& xms = m.xms();
  EXPECT_EQ(xms.installationCheck(), 0);
  EXPECT_TRUE(xms.entryPoint().isNull());
  uint16_t revision, hma, total, h;
  uint8_t error;
  EXPECT_EQ(xms.version(revision, hma), 0);
  EXPECT_EQ(xms.queryFreeMemory(total, error), 0);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(xms.allocate(1, h, error), 0);
  EXPECT_EQ(error, Xms::kNotImplemented);
  EXPECT_EQ(xms.move(ExtendedMove{2, 0, 0x2000'0000, 0, 0x3000'0000}, error), 0);
  EXPECT_EQ(error, Xms::kNotImplemented);
}

}  // namespace
}  // namespace tarvo::platform
