/*
 * Drives the emulated mouse driver from both of its sides: host events go in through the host
 * calls, and the values a DOS program would get come out through the query calls. Each test builds
 * its own Machine on a virtual clock, so no real time or device plays a part. Position, hide
 * counter, mickey remainders and motion counters live in the driver between calls, which is why
 * several tests call reset first and why the order of steps within a test matters. The last test
 * repeats the calls on a machine configured without a mouse.
 */
#include <gtest/gtest.h>

#include <utility>

#include "platform/machine.h"
#include "platform/mousedriver.h"

namespace tarvo::platform {
namespace {

MachineConfig withMouse(MouseType type) {
  MachineConfig config;
  config.mouseType = type;
  return config;
}

class MouseDriverTest : public ::testing::Test {
 protected:
  // The default argument lets TEST_F construct the fixture without arguments, while a derived
  // fixture can pass its own configuration before the Machine is built.
  explicit MouseDriverTest(MachineConfig config = {}) : m(config, Clock::makeVirtual({})) {}

  Machine m;
  // Must stay below m: members are initialised in declaration order, and this reference is taken
  // from the finished Machine.
  MouseDriver& mouse = m.mouse();

  std::pair<uint16_t, uint16_t> position() {
    uint16_t buttons = 0, x = 0, y = 0;
    mouse.positionAndButtons(buttons, x, y);
    return {x, y};
  }
  bool visible() { return mouse.pointerImage().visible; }
};

using Pos = std::pair<uint16_t, uint16_t>;

TEST_F(MouseDriverTest, ResetAnswersAndLeavesThePointerHiddenAndCentred) {
  mouse.showPointer();
  mouse.hostMotion(40, 40);
  uint16_t buttons = 0;
  EXPECT_EQ(mouse.reset(buttons), 0xFFFF);
  EXPECT_EQ(buttons, 2);
  EXPECT_FALSE(visible());
  // The parentheses around Pos{...} are needed because the macro would otherwise split its
  // arguments at the comma inside the braces.
  EXPECT_EQ(position(), (Pos{320, 240}));
  mouse.setPosition(1000, 1000);
  EXPECT_EQ(position(), (Pos{639, 479}));
  const PointerImage arrow = mouse.pointerImage();
  EXPECT_EQ(arrow.hotX, 0);
  EXPECT_EQ(arrow.hotY, 0);
  for (int row = 0; row < 16; ++row)  // every arrow pixel lies on a cleared screen pixel
    EXPECT_EQ(arrow.cursorMask[row] & arrow.screenMask[row], 0) << row;
  EXPECT_EQ(arrow.cursorMask[1], 0x4000);
}

// Traced as a counter that reset puts at -1: show gives 0, the second show stays at 0, hide gives
// -1, another hide -2, and then two shows are needed to get back to 0.
TEST_F(MouseDriverTest, HideCounterShowsThePointerOnlyAtZero) {
  uint16_t buttons;
  mouse.reset(buttons);
  mouse.showPointer();
  EXPECT_TRUE(visible());
  mouse.showPointer();  // does not climb above 0
  mouse.hidePointer();
  EXPECT_FALSE(visible());
  mouse.hidePointer();
  mouse.showPointer();
  EXPECT_FALSE(visible());
  mouse.showPointer();
  EXPECT_TRUE(visible());
  mouse.reset(buttons);
  EXPECT_FALSE(visible());
}

TEST_F(MouseDriverTest, ShownPointerChangesMarkThePicture) {
  uint16_t buttons;
  mouse.reset(buttons);
  // The generation is read again after each step, since the comparison with an older value would
  // also pass on the increase from an earlier step.
  uint64_t g = m.pictureGeneration();
  mouse.hostMotion(16, 0);  // hidden: the picture stays
  EXPECT_EQ(m.pictureGeneration(), g);
  mouse.showPointer();
  EXPECT_GT(m.pictureGeneration(), g);
  g = m.pictureGeneration();
  mouse.hostMotion(16, 0);
  EXPECT_GT(m.pictureGeneration(), g);
  g = m.pictureGeneration();
  const uint16_t masks[32] = {};
  mouse.setGraphicsPointer(8, 8, masks);
  EXPECT_GT(m.pictureGeneration(), g);
  g = m.pictureGeneration();
  mouse.hidePointer();
  EXPECT_GT(m.pictureGeneration(), g);
}

TEST_F(MouseDriverTest, RangesKeepThePointerInside) {
  mouse.setHorizontalRange(536, 100);  // swapped
  mouse.setVerticalRange(100, 376);
  EXPECT_EQ(position(), (Pos{320, 240}));
  mouse.setPosition(0, 0);
  EXPECT_EQ(position(), (Pos{100, 100}));
  mouse.hostPlacePointer(600, 5);
  EXPECT_EQ(position(), (Pos{536, 100}));
  // Both axes overshoot: x would go from 536 to below zero and stops at 100, y would pass 376 and
  // stops there.
  mouse.hostMotion(-1000, 1000);
  EXPECT_EQ(position(), (Pos{100, 376}));
  mouse.setHorizontalRange(200, 300);  // the pointer is moved into a new range
  mouse.setVerticalRange(0, 50);
  EXPECT_EQ(position(), (Pos{200, 50}));
}

TEST_F(MouseDriverTest, MickeysMovePixelsByTheRatioKeepingRemainders) {
  uint16_t buttons;
  mouse.reset(buttons);  // 8 horizontal, 16 vertical mickeys per 8 pixels
  // Pixels are mickeys times 8 divided by the ratio. Vertically 3 * 8 = 24 gives 1 pixel with 8
  // left over, and the next single mickey adds 8 to reach 16, one more pixel.
  mouse.hostMotion(3, 3);
  EXPECT_EQ(position(), (Pos{323, 241}));
  mouse.hostMotion(0, 1);
  EXPECT_EQ(position(), (Pos{323, 242}));
  mouse.setMickeyRatio(5, 16);
  mouse.hostMotion(3, -1);  // 24 / 5: 4 pixels, 4 left over; -8 / 16: none yet
  EXPECT_EQ(position(), (Pos{327, 242}));
  mouse.hostMotion(3, -1);  // 28 / 5: 5 more; -16 / 16: one up
  EXPECT_EQ(position(), (Pos{332, 241}));
  // The horizontal remainder of 3 from 28 / 5 has to be gone here: with a ratio of 1 it would
  // count as 3 more pixels and give 331 instead of 328.
  mouse.reset(buttons);
  mouse.setMickeyRatio(0, 32);  // 0 counts as 1
  mouse.hostMotion(1, 2);
  EXPECT_EQ(position(), (Pos{328, 240}));
  mouse.hostMotion(0, 2);
  EXPECT_EQ(position(), (Pos{328, 241}));
}

TEST_F(MouseDriverTest, MotionCountersAreSignedAndClearedOnRead) {
  mouse.hostMotion(5, -7);
  mouse.hostMotion(3, -4);
  mouse.hostPlacePointer(10, 10);  // placing is no motion
  mouse.hostMotion(-2000, 0);      // counted even where the pointer cannot follow
  int16_t h = 0, v = 0;
  mouse.motionCounters(h, v);
  EXPECT_EQ(h, -1992);
  EXPECT_EQ(v, -11);
  mouse.motionCounters(h, v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 0);
  // Each motion fits a signed 16-bit value but their sum does not: 40000 - 65536 = -25536.
  mouse.hostMotion(30000, 0);
  mouse.hostMotion(10000, 0);
  mouse.motionCounters(h, v);
  EXPECT_EQ(h, -25536);  // a 16-bit register wraps
}

TEST_F(MouseDriverTest, ButtonsAsTheHostHoldsThem) {
  mouse.hostButtons(0x01);
  uint16_t buttons = 0, x = 0, y = 0;
  mouse.positionAndButtons(buttons, x, y);
  EXPECT_EQ(buttons, 0x01);
  // The new state replaces the old one as a whole, so bit 0 is released without a separate call.
  mouse.hostButtons(0x06);
  mouse.positionAndButtons(buttons, x, y);
  EXPECT_EQ(buttons, 0x06);
}

// The decimal version splits into hundreds and the last two digits, each packed as BCD: 626
// becomes 0x06 and 0x26, and 705 keeps its zero as 0x05.
TEST(MouseDriverVersion, AnswersInBcdOrNotAtAll) {
  struct Case {
    uint16_t version;
    MouseType type;
    uint8_t irq;
    uint8_t major, minor;
  } cases[] = {{820, MouseType::Ps2, 12, 0x08, 0x20}, {626, MouseType::Bus, 5, 0x06, 0x26},
               {705, MouseType::Serial, 4, 0x07, 0x05}};
  for (const auto& c : cases) {
    MachineConfig config;
    config.mouseVersion = c.version;
    config.mouseType = c.type;
    config.mouseIrq = c.irq;
    Machine m(config, Clock::makeVirtual({}));
    uint8_t major = 0, minor = 0, type = 0, irq = 0;
    ASSERT_TRUE(m.mouse().versionInfo(major, minor, type, irq)) << c.version;
    EXPECT_EQ(major, c.major) << c.version;
    EXPECT_EQ(minor, c.minor) << c.version;
    EXPECT_EQ(type, uint8_t(c.type)) << c.version;
    EXPECT_EQ(irq, c.irq) << c.version;
  }
  MachineConfig silent;
  silent.mouseAnswers24h = false;
  Machine m(silent, Clock::makeVirtual({}));
  // Distinct fillers show that a refused query writes none of its four outputs.
  uint8_t major = 0x11, minor = 0x22, type = 0x33, irq = 0x44;
  EXPECT_FALSE(m.mouse().versionInfo(major, minor, type, irq));
  EXPECT_EQ(major, 0x11);
  EXPECT_EQ(minor, 0x22);
  EXPECT_EQ(type, 0x33);
  EXPECT_EQ(irq, 0x44);
}

class NoMouseTest : public MouseDriverTest {
 protected:
  NoMouseTest() : MouseDriverTest(withMouse(MouseType::None)) {}
};

// The query calls leave the caller's variables as they were, so each is filled with a recognisable
// value first. Host events are accepted and have no visible effect.
TEST_F(NoMouseTest, WithoutADriverNothingAnswers) {
  uint16_t buttons = 7;
  EXPECT_EQ(mouse.reset(buttons), 0);
  EXPECT_EQ(buttons, 7);
  mouse.showPointer();
  mouse.hostMotion(50, 50);
  mouse.hostButtons(1);
  EXPECT_FALSE(visible());
  uint16_t x = 0xAAAA, y = 0xBBBB;
  buttons = 0xCCCC;
  mouse.positionAndButtons(buttons, x, y);
  EXPECT_EQ(buttons, 0xCCCC);
  EXPECT_EQ(x, 0xAAAA);
  EXPECT_EQ(y, 0xBBBB);
  int16_t h = 99, v = 99;
  mouse.motionCounters(h, v);
  EXPECT_EQ(h, 99);
  EXPECT_EQ(v, 99);
  uint8_t major = 0, minor = 0, type = 0, irq = 0;
  EXPECT_FALSE(mouse.versionInfo(major, minor, type, irq));
}

}  // namespace
}  // namespace tarvo::platform
