/*
 * Checks that screen contents survive being stored and put back, for a rectangle kept in DOS
 * memory and for the visible screen kept in XMS. Tests paint the four planes with one salt, save,
 * paint with another salt, restore, and count the bytes that match neither expectation. They also
 * check that memory and handles are given back, on success and on failure, and that the drawing
 * registers are usable after a restore. The XMS functions need detectMachine to have run first.
 */
#include "device/screenmem.h"

#include <array>
#include <cstdint>

#include "device/machine.h"
#include "devicetest.h"
#include "platform/dos.h"
#include "platform/vga.h"
#include "platform/videobios.h"
#include "platform/xms.h"

namespace tarvo::device {
namespace {

using platform::MachineConfig;

class ScreenMemTest : public DeviceTest {
 protected:
  explicit ScreenMemTest(const MachineConfig& config = defaultConfig()) : DeviceTest(config) {
    // Mode 0x12 is 640 by 480 in four planes, 80 bytes to a row.
    pc().videoBios().setMode(0x12);
    device_.windowServices = &stopLevelCounter_;
  }

  platform::VideoMemory& planes() { return machine_.vga().videoMemory(); }
  // A different byte in every plane at every address, changed by `salt`.
  static uint8_t pattern(unsigned plane, unsigned offset, unsigned salt) {
    // The offset >> 8 term keeps addresses 256 apart from sharing a value. Salts 1, 2 and 3 differ
    // by 13 or 26, so a byte painted with one never matches another.
    return uint8_t((offset * 31 + plane * 77 + salt * 13 + (offset >> 8)) & 0xFF);
  }
  void paint(unsigned salt) {
    for (unsigned offset = 0; offset < 0x10000; ++offset)
      for (unsigned plane = 0; plane < 4; ++plane) planes().setPlane(plane, uint16_t(offset), pattern(plane, offset, salt));
  }
  // Offsets in [from, to) whose four planes do not hold the pattern of `salt`.
  int mismatches(unsigned salt, unsigned from, unsigned to) {
    // Counts plane bytes, not addresses, so one address can add up to 4.
    int count = 0;
    for (unsigned offset = from; offset < to; ++offset)
      for (unsigned plane = 0; plane < 4; ++plane)
        if (planes().plane(plane, uint16_t(offset)) != pattern(plane, offset, salt)) ++count;
    return count;
  }
  // Graphics controller settings no copy could work with.
  void disturbWriteState() {
    // The low byte of each word is the register index and the high byte its value. Restoring must
    // set these registers itself, or the copied bytes would arrive altered.
    machine_.outWord(0x3CE, 0x0205);  // write mode 2
    machine_.outWord(0x3CE, 0x0F01);  // set/reset on every plane
    machine_.outWord(0x3CE, 0x1803);  // XOR
    machine_.outWord(0x3CE, 0x0008);  // bit mask 0
    machine_.outWord(0x3C4, 0x0302);  // map mask planes 0 and 1
  }
  // Register 1 at 0x0F enables set/reset for the four planes, and the map mask lets writes reach
  // them.
  void expectDrawingState() {
    EXPECT_EQ(machine_.vga().sequencer().mapMask(), 0x0F);
    EXPECT_EQ(machine_.vga().graphicsController().read(1), 0x0F);
  }
  uint16_t largestDosBlock() {
    uint16_t segment = 0, largest = 0;
    // Asks for 0xFFFF paragraphs, almost 1 MB, which DOS cannot grant; the refusal reports the
    // largest free block.
    pc().dos().allocateMemory(0xFFFF, segment, largest);
    return largest;
  }

  // Must be declared before stopLevelCounter_, which is constructed with a reference to it.
  int stopLevels_ = 0;
  struct StopLevelCounter final : WindowServices {
    explicit StopLevelCounter(int& count) : count(count) {}
    void recordStopLevel() override { ++count; }
    int& count;
  } stopLevelCounter_{stopLevels_};
};

TEST_F(ScreenMemTest, RectangleBlockHoldsPlanesThreeToZeroRowByRow) {
  paint(1);
  // Pixels 7 and 8 lie in bytes 0 and 1, so the block is 4 planes * 3 rows * 2 bytes = 24 bytes.
  saveRectangle(7, 10, 8, 12);  // one byte column wide, yet 2 bytes per row
  const RectangleStore& r = device_.screenMem.rectangle;
  ASSERT_NE(r.segment, 0);
  EXPECT_EQ(stopLevels_, 1);
  const uint8_t* block = machine_.memory().hostPointer(platform::FarPtr{r.segment, 0});
  ASSERT_NE(block, nullptr);
  // Runs on through the three loops, so it is also the expected position in the block: planes from
  // 3 down to 0, rows within a plane, bytes within a row.
  unsigned i = 0;
  for (int plane = 3; plane >= 0; --plane)
    for (unsigned row = 10; row <= 12; ++row)
      for (unsigned b = 0; b < 2; ++b, ++i)
        EXPECT_EQ(block[i], pattern(plane, row * 80 + b, 1)) << "plane " << plane << " row " << row;
  EXPECT_EQ(machine_.vga().sequencer().mapMask(), 0x0F);
}

TEST_F(ScreenMemTest, RestoreRectanglePutsTheAreaBackOnce) {
  // Measured before the save so that the last check can show the block was returned to DOS.
  const uint16_t freeBefore = largestDosBlock();
  paint(1);
  // Pixels 100 to 300 end in byte 300 / 8 = 37; byte 38 is stored as well.
  saveRectangle(100, 50, 300, 149);  // bytes 12..38 of rows 50..149
  paint(2);
  disturbWriteState();
  restoreRectangle();
  for (unsigned row = 0; row < 480; ++row) {
    const bool inside = row >= 50 && row <= 149;
    // Outside the saved rows the 27 bytes in 4 planes still hold salt 2, so all 108 differ from
    // salt 1.
    ASSERT_EQ(mismatches(1, row * 80 + 12, row * 80 + 39), inside ? 0 : 27 * 4) << "row " << row;
    ASSERT_EQ(mismatches(2, row * 80, row * 80 + 12), 0) << "row " << row;
    ASSERT_EQ(mismatches(2, row * 80 + 39, row * 80 + 80), 0) << "row " << row;
  }
  expectDrawingState();
  EXPECT_EQ(device_.screenMem.rectangle.segment, 0);
  EXPECT_EQ(largestDosBlock(), freeBefore);

  // The first restore dropped the block, so a second one must leave the picture alone.
  paint(3);
  restoreRectangle();
  EXPECT_EQ(mismatches(3, 0, 0x10000), 0);
}

class NoDosMemoryTest : public ScreenMemTest {
 protected:
  static MachineConfig tiny() {
    MachineConfig c;
    // A full-screen rectangle needs over 150000 bytes, so DOS must refuse it here.
    c.dosMemoryKb = 1;
    return c;
  }
  NoDosMemoryTest() : ScreenMemTest(tiny()) {}
};

TEST_F(NoDosMemoryTest, ARefusedBlockKeepsNothingAndStillRecordsTheStopLevel) {
  paint(1);
  saveRectangle(0, 0, 639, 479);
  EXPECT_EQ(device_.screenMem.rectangle.segment, 0);
  EXPECT_EQ(stopLevels_, 1);
  paint(2);
  restoreRectangle();
  EXPECT_EQ(mismatches(2, 0, 0x10000), 0);
}

TEST_F(ScreenMemTest, TheScreenIsParkedInXmsAndComesBackExactly) {
  detectMachine();
  paint(1);
  ASSERT_EQ(saveScreenToXms(), 0);
  // One handle for each plane.
  EXPECT_EQ(machine_.xms().handlesInUse(), 4u);
  for (uint16_t handle : device_.screenMem.screen.handles) EXPECT_NE(handle, 0);
  paint(2);
  disturbWriteState();
  ASSERT_EQ(restoreScreenFromXms(), 0);
  // 80 * 480 = 38400 bytes per plane are visible and come back; addresses above that keep the
  // second painting.
  EXPECT_EQ(mismatches(1, 0, 38400), 0);
  EXPECT_EQ(mismatches(2, 38400, 0x10000), 0);  // the hidden surface is not stored
  expectDrawingState();
  EXPECT_EQ(machine_.xms().handlesInUse(), 0u);
  EXPECT_EQ(device_.screenMem.screen.handles, (std::array<uint16_t, 4>{}));

  paint(3);
  EXPECT_EQ(restoreScreenFromXms(), 1);  // nothing held any more
  EXPECT_EQ(mismatches(3, 0, 0x10000), 0);
}

// A plane of 38400 bytes is 37.5 KB and takes a block of 38 KB, so the four need 4 * 38 = 152 KB.
TEST(ScreenToXmsTest, NeedsAFree152Kb) {
  for (uint32_t kb : {151u, 152u}) {
    SCOPED_TRACE(kb);
    MachineConfig config;
    config.xmsKb = kb;
    // Built by hand because the XMS size is part of the configuration and changes with each pass.
    platform::Machine machine(config, platform::Clock::makeVirtual(config.time));
    Device device(machine);
    DeviceScope scope(device);
    detectMachine();
    EXPECT_EQ(saveScreenToXms(), kb < 152 ? 1 : 0);
    EXPECT_EQ(machine.xms().handlesInUse(), kb < 152 ? 0u : 4u);
  }
}

TEST_F(ScreenMemTest, AFailedAllocationFreesTheBlocksAlreadyTaken) {
  detectMachine();
  uint16_t handle = 0;
  uint8_t error = 0;
  // Blocks of 0 KB use up handles without using memory, so the save fails for want of a handle.
  // Two handles are left, enough for two planes.
  for (unsigned i = 0; i < platform::Xms::kHandleCount - 2; ++i) ASSERT_EQ(machine_.xms().allocate(0, handle, error), 1);
  EXPECT_EQ(saveScreenToXms(), 1);  // the third plane finds no handle
  // Back to the count before the save: the two blocks it had obtained are free again.
  EXPECT_EQ(machine_.xms().handlesInUse(), platform::Xms::kHandleCount - 2);
  EXPECT_EQ(device_.screenMem.screen.handles, (std::array<uint16_t, 4>{}));
  EXPECT_EQ(machine_.vga().sequencer().mapMask(), 0x0F);
}

TEST_F(ScreenMemTest, AFailedRestoreFreesTheBlocksOfThePlanesNotReached) {
  detectMachine();
  paint(1);
  ASSERT_EQ(saveScreenToXms(), 0);
  // Plane 1's block vanishes behind the store's back: its move fails.
  uint8_t error = 0;
  ASSERT_EQ(machine_.xms().free(device_.screenMem.screen.handles[1], error), 1);
  EXPECT_EQ(restoreScreenFromXms(), 1);
  // Three blocks were still held after the one was freed above, and the failed restore has to
  // release them too.
  EXPECT_EQ(machine_.xms().handlesInUse(), 0u);
  EXPECT_EQ(device_.screenMem.screen.handles, (std::array<uint16_t, 4>{}));
  expectDrawingState();
}

// The machine has not been detected, so the save reports failure without taking a handle.
TEST_F(ScreenMemTest, WithoutADetectedDriverNothingIsParked) {
  EXPECT_EQ(saveScreenToXms(), 1);
  EXPECT_EQ(machine_.xms().handlesInUse(), 0u);
}

}  // namespace
}  // namespace tarvo::device
