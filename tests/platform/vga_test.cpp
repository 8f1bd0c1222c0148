#include <gtest/gtest.h>

#include <thread>

#include "platform/machine.h"
#include "platform/vga.h"
#include "platform/videobios.h"

namespace tarvo::platform {
namespace {

constexpr uint32_t kWindow = 0xA0000;

class VgaTest : public ::testing::Test {
 protected:
  VgaTest() : m(MachineConfig{}, Clock::makeVirtual({})) { m.videoBios().setMode(0x12); }

  void gc(uint8_t index, uint8_t value) { m.out(0x3CE, index); m.out(0x3CF, value); }
  void seq(uint8_t index, uint8_t value) { m.out(0x3C4, index); m.out(0x3C5, value); }
  void crtc(uint8_t index, uint8_t value) { m.out(0x3D4, index); m.out(0x3D5, value); }
  uint8_t plane(unsigned n, uint16_t offset) { return m.vga().videoMemory().plane(n, offset); }
  void setPlanes(uint16_t offset, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
    VideoMemory& vm = m.vga().videoMemory();
    vm.setPlane(0, offset, p0);
    vm.setPlane(1, offset, p1);
    vm.setPlane(2, offset, p2);
    vm.setPlane(3, offset, p3);
  }
  // Waits for the start of a retrace as the drawing layer does.
  void waitForRetrace() {
    while (m.in(0x3DA) & 0x08) {}
    while (!(m.in(0x3DA) & 0x08)) {}
  }

  Machine m;
};

TEST_F(VgaTest, WriteMode0SetResetRotateFunctionAndBitMask) {
  struct Case {
    uint8_t enable, setReset, rotate, bitMask, data;
    uint8_t expected[4];
  } cases[] = {
      // Set/Reset in every plane: the colour goes to the masked pixels only.
      {0x0F, 0x05, 0x00, 0x0F, 0x00, {0x3F, 0x30, 0x3F, 0x30}},
      // Set/Reset in planes 0 and 1, the processor byte in 2 and 3.
      {0x03, 0x01, 0x00, 0xFF, 0xA5, {0xFF, 0x00, 0xA5, 0xA5}},
      // Rotate right by 3, then replace under the Bit Mask.
      {0x00, 0x00, 0x03, 0xF0, 0x0C, {0x83, 0x83, 0x83, 0x83}},
      // AND, OR and XOR with the latches (0x33 in every plane).
      {0x00, 0x00, 0x08, 0xFF, 0x0F, {0x03, 0x03, 0x03, 0x03}},
      {0x00, 0x00, 0x10, 0xFF, 0x0F, {0x3F, 0x3F, 0x3F, 0x3F}},
      {0x00, 0x00, 0x18, 0xFF, 0x0F, {0x3C, 0x3C, 0x3C, 0x3C}},
  };
  for (const auto& c : cases) {
    setPlanes(1000, 0x33, 0x33, 0x33, 0x33);
    gc(1, c.enable);
    gc(0, c.setReset);
    gc(3, c.rotate);
    gc(8, c.bitMask);
    m.memory().read8(kWindow + 1000);  // latches
    m.memory().write8(kWindow + 1000, c.data);
    for (unsigned p = 0; p < 4; ++p)
      EXPECT_EQ(plane(p, 1000), c.expected[p]) << "plane " << p << " enable " << int(c.enable)
                                               << " rotate/function " << int(c.rotate);
  }
}

TEST_F(VgaTest, MapMaskKeepsUnselectedPlanes) {
  setPlanes(7, 0x11, 0x22, 0x33, 0x44);
  seq(2, 0x05);
  m.memory().write8(kWindow + 7, 0xEE);
  EXPECT_EQ(plane(0, 7), 0xEE);
  EXPECT_EQ(plane(1, 7), 0x22);
  EXPECT_EQ(plane(2, 7), 0xEE);
  EXPECT_EQ(plane(3, 7), 0x44);
}

TEST_F(VgaTest, WriteMode2ColoursMaskedPixelsAndKeepsTheRestFromLatches) {
  setPlanes(2000, 0xF0, 0xCC, 0xAA, 0x00);
  gc(5, 0x02);
  gc(8, 0x3C);
  m.memory().read8(kWindow + 2000);
  m.memory().write8(kWindow + 2000, 0xF9);  // only the low nibble counts: colour 9
  EXPECT_EQ(plane(0, 2000), 0xFC);  // (0xF0 & ~0x3C) | 0x3C
  EXPECT_EQ(plane(1, 2000), 0xC0);
  EXPECT_EQ(plane(2, 2000), 0x82);
  EXPECT_EQ(plane(3, 2000), 0x3C);

  gc(3, 0x18);  // XOR with the latches: colour 0Fh flips the masked pixels
  m.memory().read8(kWindow + 2000);
  m.memory().write8(kWindow + 2000, 0x0F);
  EXPECT_EQ(plane(0, 2000), 0xC0);
  EXPECT_EQ(plane(3, 2000), 0x00);
}

TEST_F(VgaTest, LatchesComeFromTheLastRead) {
  // A write without a read of its own address takes the unmasked pixels
  // from wherever the latches were loaded; write mode 1 copies them whole.
  setPlanes(10, 0x81, 0x42, 0x24, 0x18);
  setPlanes(20, 0xFF, 0xFF, 0xFF, 0xFF);
  m.memory().read8(kWindow + 10);
  EXPECT_EQ(m.vga().videoMemory().latches(), 0x18244281u);
  m.memory().prefetch(kWindow + 20);  // a hint, no read: the latches stay
  EXPECT_EQ(m.vga().videoMemory().latches(), 0x18244281u);
  gc(5, 0x02);
  gc(8, 0x01);
  m.memory().write8(kWindow + 20, 0x00);
  EXPECT_EQ(plane(0, 20), 0x80);
  EXPECT_EQ(plane(3, 20), 0x18);
  gc(5, 0x01);
  m.memory().write8(kWindow + 30, 0x00);
  EXPECT_EQ(m.vga().videoMemory().planes(30), 0x18244281u);
}

TEST_F(VgaTest, ReadModesSelectAPlaneOrCompareColours) {
  setPlanes(300, 0x0F, 0x33, 0x55, 0xFF);
  for (uint8_t p = 0; p < 4; ++p) {
    gc(4, p);
    EXPECT_EQ(m.memory().read8(kWindow + 300), plane(p, 300)) << int(p);
  }
  // Read mode 1: pixels of colour 0b1001 = planes 0 and 3 set, 1 and 2 clear.
  gc(5, 0x08);
  gc(2, 0x09);
  gc(7, 0x0F);
  EXPECT_EQ(m.memory().read8(kWindow + 300), 0x08);
  gc(7, 0x09);  // ignore planes 1 and 2
  EXPECT_EQ(m.memory().read8(kWindow + 300), 0x0F);
}

TEST_F(VgaTest, OnlyAChangingWriteMovesThePictureGeneration) {
  gc(5, 0x02);
  m.memory().write8(kWindow + 5, 0x03);
  uint64_t g = m.pictureGeneration();
  m.memory().write8(kWindow + 5, 0x03);
  EXPECT_EQ(m.pictureGeneration(), g);
  m.memory().write8(kWindow + 5, 0x04);
  EXPECT_GT(m.pictureGeneration(), g);
}

TEST_F(VgaTest, IndexAndDataRegistersReadBack) {
  struct Case {
    uint16_t indexPort;
    uint8_t index, value, expected;
  } cases[] = {
      {0x3C4, 0x02, 0xFF, 0x0F},  // Map Mask has four bits
      {0x3CE, 0x00, 0x0C, 0x0C}, {0x3CE, 0x03, 0x1A, 0x1A}, {0x3CE, 0x04, 0x02, 0x02},
      {0x3CE, 0x08, 0x5A, 0x5A}, {0x3D4, 0x0C, 0x12, 0x12}, {0x3D4, 0x13, 0x28, 0x28},
      {0x3D4, 0x18, 0x7F, 0x7F},
  };
  for (const auto& c : cases) {
    m.out(c.indexPort, c.index);
    m.out(uint16_t(c.indexPort + 1), c.value);
    EXPECT_EQ(m.in(c.indexPort), c.index) << std::hex << c.indexPort;
    EXPECT_EQ(m.in(uint16_t(c.indexPort + 1)), c.expected) << std::hex << c.indexPort << " " << int(c.index);
  }
}

TEST_F(VgaTest, CrtcStartAddressLineCompareAndScanLines) {
  crtc(0x0C, 0xED);
  crtc(0x0D, 0xE0);
  crtc(0x18, 0x2C);
  crtc(0x07, 0x2E);  // bit 4 clear: line compare bit 8 = 0
  crtc(0x09, 0x43);  // bit 6: line compare bit 9; max scan line 3
  const Crtc& c = m.vga().crtc();
  EXPECT_EQ(c.startAddress(), 0xEDE0);
  EXPECT_EQ(c.lineCompare(), 0x22C);
  EXPECT_EQ(c.maxScanLine(), 3);
  crtc(0x07, 0x10);
  EXPECT_EQ(c.lineCompare(), 0x32C);
  // Mode 12h protects registers 0..7 except the line compare bit in 0x07.
  EXPECT_EQ(m.vga().crtc().read(0x07), 0x3E);
  crtc(0x00, 0x11);
  EXPECT_EQ(m.vga().crtc().read(0x00), 0x5F);
  crtc(0x11, 0x0C);
  crtc(0x00, 0x11);
  EXPECT_EQ(m.vga().crtc().read(0x00), 0x11);
}

TEST_F(VgaTest, DacStepsThroughRedGreenBlueAndEntries) {
  m.out(0x3C8, 0xFE);
  const uint8_t values[] = {1, 2, 3, 4, 5, 6, 0xFF, 8, 9};
  for (uint8_t v : values) m.out(0x3C9, v);
  EXPECT_EQ(m.in(0x3C8), 0x01);  // 0xFE, 0xFF, 0x00 written; wrapped
  const Dac& dac = m.vga().dac();
  EXPECT_EQ(dac.entry(0xFE).red, 1);
  EXPECT_EQ(dac.entry(0xFE).blue, 3);
  EXPECT_EQ(dac.entry(0xFF).green, 5);
  EXPECT_EQ(dac.entry(0x00).red, 0x3F);  // six bits
  EXPECT_EQ(dac.entry(0x00).blue, 9);

  m.out(0x3C7, 0xFF);
  EXPECT_EQ(m.in(0x3C7), 0x03);
  const uint8_t expected[] = {4, 5, 6, 0x3F, 8, 9, 0x00, 0x00};  // then entry 1 of mode 12h: blue 0x2A
  for (uint8_t e : expected) EXPECT_EQ(m.in(0x3C9), e);
  EXPECT_EQ(m.in(0x3C9), 0x2A);
  m.out(0x3C6, 0x0F);
  EXPECT_EQ(m.in(0x3C6), 0x0F);
}

TEST_F(VgaTest, AttributeFlipFlopAlternatesAndInputStatusResetsIt) {
  m.in(0x3DA);
  m.out(0x3C0, 0x23);
  m.out(0x3C0, 0x2A);
  EXPECT_EQ(m.vga().attributeController().read(3), 0x2A);
  EXPECT_EQ(m.in(0x3C0), 0x23);
  EXPECT_EQ(m.in(0x3C1), 0x2A);
  m.out(0x3C0, 0x25);  // an index again
  m.in(0x3DA);         // back to "index" before the data came
  m.out(0x3C0, 0x26);
  m.out(0x3C0, 0x11);
  EXPECT_EQ(m.vga().attributeController().read(5), 0x05);
  EXPECT_EQ(m.vga().attributeController().read(6), 0x11);
  m.out(0x3C0, 0x27);
  m.out(0x3C0, 0xFF);  // palette registers have six bits
  EXPECT_EQ(m.in(0x3C1), 0x3F);
}

TEST_F(VgaTest, RetraceWaitSleepsOneFrameAndEndsAtAFrameStart) {
  ASSERT_EQ(m.now(), 0u);
  waitForRetrace();
  EXPECT_EQ(m.now(), Vga::frameStart(1));
  waitForRetrace();
  EXPECT_EQ(m.now(), Vga::frameStart(2));
  EXPECT_EQ(Vga::frameStart(2), 33333u);

  m.pause(5000);  // mid-frame: the next retrace is the one of frame 3
  waitForRetrace();
  EXPECT_EQ(m.now(), Vga::frameStart(3));
}

TEST_F(VgaTest, InputStatusWaitsForTheNextEdgeOnlyWhenItWouldRepeatItself) {
  m.pause(100);
  EXPECT_EQ(m.in(0x3DA), 0x00);  // display time: the state as it is, at once
  EXPECT_EQ(m.now(), 100u);
  EXPECT_EQ(m.in(0x3DA), 0x09);  // retrace starts with frame 1; bit 0 mirrors bit 3
  EXPECT_EQ(m.now(), Vga::frameStart(1));
  EXPECT_EQ(m.in(0x3DA), 0x00);
  EXPECT_EQ(m.now(), Vga::frameStart(1) + Vga::kRetraceMicroseconds);
}

// In real time a sleep wakes late, often after the 64 us retrace is over;
// the wait must still see the retrace it slept for.
TEST(VgaRealTime, ARetraceWaitThatWakesLateStillEnds) {
  struct LateSleeper : HostLink {
    void deliver(Machine&) override {}
    uint64_t nextEventTime(const Machine&) override { return kNever; }
    void sleepUntil(Machine& m, uint64_t until) override {
      while (m.now() < until + 300) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  } host;
  Machine m(MachineConfig{}, Clock::makeReal());
  m.setHostLink(&host);
  m.videoBios().setMode(0x12);
  for (int wait = 0; wait < 3; ++wait) {
    int reads = 0;
    while ((m.in(0x3DA) & 0x08) && reads < 10) ++reads;
    while (!(m.in(0x3DA) & 0x08) && reads < 10) ++reads;
    EXPECT_LT(reads, 10) << "wait " << wait;
  }
  m.setHostLink(nullptr);
}

}  // namespace
}  // namespace tarvo::platform
