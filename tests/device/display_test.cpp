/*
 * Drives the graphics mode switch, the memory clear, the retrace wait and the sliding hidden panel
 * on a virtual PC, then checks registers, memory and picture. A scroll call returns only when the
 * slide is over, so timers set beforehand look at the CRTC while it runs. Marks written into
 * planes 0 and 1 tell which row of memory a screen line shows. Key presses merely queue up; the
 * keyboard hook, and with it a scroll, runs inside readKey() or service(). Time is virtual, so
 * durations can be compared exactly.
 */
#include "device/display.h"

#include <vector>

#include "device/keyboard.h"
#include "device/mouse.h"
#include "devicetest.h"
#include "platform/dac.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/keyboardbios.h"
#include "platform/mousedriver.h"
#include "platform/scanout.h"
#include "platform/vga.h"
#include "platform/videobios.h"

namespace tarvo::device {
namespace {

using platform::ScanKey;

constexpr uint64_t kStep = kScrollStepPasses * kMicrosecondsPerLoopPass;
constexpr uint64_t kTogglePause = kTogglePausePasses * kMicrosecondsPerLoopPass;
// Both Ctrl keys have scan code 0x1D; true as the second member marks a key that sends a 0xE0
// prefix first.
constexpr ScanKey kCtrl{0x1D}, kRightCtrl{0x1D, true}, kC{0x2E}, kUp{0x48, true};

struct CrtcState {
  uint16_t start;
  uint16_t lineCompare;
  friend bool operator==(const CrtcState&, const CrtcState&) = default;
};

class DisplayTest : public DeviceTest {
 protected:
  CrtcState crtc() {
    const auto& c = machine_.vga().crtc();
    return {c.startAddress(), c.lineCompare()};
  }

  // The CRTC halfway between the register writes of steps k and k + 1 of a
  // scroll that starts now, for k = 0 .. steps - 1.
  std::vector<CrtcState>& recordSteps(int steps) {
    // Call this before the scroll, which fires the timers as it runs and so fills the returned
    // vector. Step k is written (k + 1) * kStep after the start, so the sample for k = 0 falls at
    // 1.5 steps. The last step is left to a crtc() call after the scroll, as its sample would come
    // too late.
    const uint64_t t0 = machine_.now();
    for (int k = 0; k < steps; ++k)
      machine_.scheduleTimer(t0 + (k + 1) * kStep + kStep / 2, [this] { samples_.push_back(crtc()); });
    return samples_;
  }

  // Marks every line of memory: plane 0 of a hidden row r holds 0x80 | r,
  // plane 1 of a picture line y holds y + 1 (mod 256).
  void markLines() {
    auto& vm = machine_.vga().videoMemory();
    // The 58 rows of 80 bytes run from 0xEDE0 to 0xFFFF, the end of a plane. The top bit tells row
    // 0 from unmarked memory.
    for (uint16_t r = 0; r < 58; ++r)
      for (uint16_t i = 0; i < 80; ++i) vm.setPlane(0, uint16_t(DisplayState::hiddenOffset + 80 * r + i), uint8_t(0x80 | r));
    for (uint16_t y = 0; y < 480; ++y)
      for (uint16_t i = 0; i < 80; ++i) vm.setPlane(1, uint16_t(80 * y + i), uint8_t(y + 1));
    machine_.notePictureChange();
  }

  // What screen line y shows: the marks of its first eight pixels, hidden
  // row (plane 0) and picture line (plane 1) mark.
  struct Shown {
    int hiddenMark, pictureMark;
  };
  Shown shownLine(int y) {
    const auto& frame = machine_.scanout().frame();
    Shown s{0, 0};
    // Rebuilds one byte of each plane from eight pixels, the leftmost being bit 7. Bit 0 of a
    // colour index comes from plane 0, bit 1 from plane 1. Hidden row 48 has mark 0xB0, so its
    // pixels 0, 2 and 3 have bit 0 set.
    for (int i = 0; i < 8; ++i) {
      uint8_t c = frame.index[size_t(y) * platform::Frame::kWidth + size_t(i)];
      s.hiddenMark |= (c & 1) << (7 - i);
      s.pictureMark |= ((c >> 1) & 1) << (7 - i);
    }
    return s;
  }
  void expectHiddenRow(int y, int row) {
    Shown s = shownLine(y);
    EXPECT_EQ(s.hiddenMark, 0x80 | row) << "screen line " << y;
    EXPECT_EQ(s.pictureMark, 0) << "screen line " << y;
  }
  void expectPictureLine(int y, int line) {
    Shown s = shownLine(y);
    EXPECT_EQ(s.hiddenMark, 0) << "screen line " << y;
    EXPECT_EQ(s.pictureMark, (line + 1) & 0xFF) << "screen line " << y;
  }

  void tap(ScanKey key) {
    machine_.keyboard().hostKeyDown(key);
    machine_.keyboard().hostKeyUp(key);
  }
  // Ctrl goes down first and up last, so it is held for both C events.
  void pressCtrlC() {
    machine_.keyboard().hostKeyDown(kCtrl);
    tap(kC);
    machine_.keyboard().hostKeyUp(kCtrl);
  }
  uint8_t biosByte(uint16_t offset) { return machine_.memory().read8(platform::FarPtr{0x40, offset}); }

  std::vector<CrtcState> samples_;
};

TEST_F(DisplayTest, EnterGraphicsModeInstallsTheHookAndReadsTheModesDac) {
  const platform::InterruptVector bios = machine_.vector(9);
  struct Rect {
    uint16_t x1, y1, x2, y2;
  };
  struct Current final : WindowServices {
    // Starts with values that differ from the expected ones, so a missing call shows.
    Rect current{1, 1, 1, 1};
    void setCurrentRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) override { current = {x1, y1, x2, y2}; }
  } services;
  Rect& current = services.current;
  device_.windowServices = &services;
  // A DAC entry changed in text mode must not reach paletteBuffer: the DAC
  // is read after the mode set loaded its defaults.
  machine_.out(0x3C8, 1);
  for (int i = 0; i < 3; ++i) machine_.out(0x3C9, 0x2A);
  // DAC components have six bits, so a byte that was not overwritten stays recognisable as 0xAA.
  device_.palette.paletteBuffer.fill(0xAA);
  machine_.mouse().showPointer();

  enterGraphicsMode();

  const platform::InterruptVector hook = machine_.vector(9);
  EXPECT_EQ(hook.handler, &keyboardHook);
  EXPECT_EQ(hook.context, &device_);
  EXPECT_EQ(hook.address, kKeyboardHookAddress);
  EXPECT_EQ(device_.display.savedKeyboardVector, bios);
  EXPECT_EQ(machine_.videoBios().currentMode(), 0x12);
  EXPECT_EQ(machine_.vga().graphicsController().read(5), 0x00);
  EXPECT_EQ(machine_.vga().graphicsController().read(1), 0x0F);
  EXPECT_EQ(machine_.vga().sequencer().mapMask(), 0x0F);
  EXPECT_EQ(current.x1, 0);
  EXPECT_EQ(current.y1, 0);
  EXPECT_EQ(current.x2, 640);
  EXPECT_EQ(current.y2, 480);
  EXPECT_FALSE(machine_.mouse().pointerImage().visible) << "the driver was reset";
  EXPECT_EQ(machine_.dos().allocationStrategy(), 1);
  for (int i = 0; i < 768; ++i) ASSERT_EQ(device_.palette.paletteBuffer[i], platform::kDefaultDac[i]) << i;
}

TEST_F(DisplayTest, LeaveGraphicsModeGivesTheKeyboardBackToTheBios) {
  const platform::InterruptVector bios = machine_.vector(9);
  enterGraphicsMode();
  machine_.mouse().showPointer();
  leaveGraphicsMode();

  EXPECT_EQ(machine_.vector(9), bios);
  EXPECT_EQ(machine_.videoBios().currentMode(), 0x03);
  EXPECT_FALSE(machine_.mouse().pointerImage().visible) << "the driver was reset";
  pressCtrlC();
  EXPECT_EQ(readKey(), 3) << "Ctrl+C reaches the BIOS again";
  EXPECT_EQ(device_.display.scrollOffset, 0);
}

TEST_F(DisplayTest, ClearVideoMemoryClearsAllPlanesIncludingTheHiddenSurface) {
  enterGraphicsMode();
  auto& vm = machine_.vga().videoMemory();
  // The four planes get consecutive values at an address, so at most one of them is 0 and each
  // address starts out non-zero.
  for (unsigned p = 0; p < 4; ++p)
    for (uint32_t a = 0; a < 0x10000; ++a) vm.setPlane(p, uint16_t(a), uint8_t(a * 7 + p + 1));
  clearVideoMemory();
  uint32_t nonZero = 0;
  for (uint32_t a = 0; a < 0x10000; ++a) nonZero += vm.planes(uint16_t(a)) != 0;
  EXPECT_EQ(nonZero, 0u);
  EXPECT_EQ(machine_.vga().graphicsController().writeMode(), 0);
}

TEST_F(DisplayTest, WaitForRetraceEndsAtTheStartOfARetrace) {
  machine_.pause(5000);
  const uint64_t before = machine_.now();
  waitForRetrace();
  const uint64_t t = machine_.now();
  EXPECT_GT(t, before);
  // The division estimates the frame number, rounded down; the loop then moves on to the first
  // frame that starts at t or later. Equality below means the wait ended exactly on a frame start.
  uint64_t frame = t * 60 / 1'000'000;
  while (platform::Vga::frameStart(frame) < t) ++frame;
  EXPECT_EQ(platform::Vga::frameStart(frame), t);
}

TEST_F(DisplayTest, RevealSlidesThePictureDownALinePerStep) {
  enterGraphicsMode();
  markLines();
  const uint64_t t0 = machine_.now();
  std::vector<Shown> atStep10;
  machine_.scheduleTimer(t0 + 11 * kStep + kStep / 2, [&] {
    for (int y = 0; y <= 10; ++y) atStep10.push_back(shownLine(y));
  });
  auto& steps = recordSteps(57);

  revealHiddenPanel();

  // Start addresses 0, 0xFFB0, ...; the split from step 2 on at line k - 2.
  ASSERT_EQ(steps.size(), 57u);
  for (int k = 0; k < 57; ++k) {
    CrtcState expected{uint16_t(-80 * k), uint16_t(k < 2 ? 0x3FF : k - 2)};
    EXPECT_EQ(steps[k], expected) << "step " << k;
  }
  EXPECT_EQ(machine_.now() - t0, 58 * kStep);
  EXPECT_EQ(crtc(), (CrtcState{0xEE30, 55}));
  EXPECT_EQ(device_.display.scrollOffset, DisplayState::hiddenOffset);
  EXPECT_FALSE(device_.display.scrollRunning);

  // After step 10 lines 0..8 show hidden rows 48..56, then the picture.
  ASSERT_EQ(atStep10.size(), 11u);
  for (int y = 0; y <= 8; ++y) EXPECT_EQ(atStep10[y].hiddenMark, 0x80 | (48 + y)) << y;
  EXPECT_EQ(atStep10[9].pictureMark, 1);
  EXPECT_EQ(atStep10[10].pictureMark, 2);
  // Revealed: hidden rows 1..56 above the picture, which starts at line 56.
  for (int y = 0; y < 56; ++y) expectHiddenRow(y, y + 1);
  for (int y : {56, 57, 200, 479}) expectPictureLine(y, y - 56);
}

TEST_F(DisplayTest, ConcealSlidesThePanelAwayAndRemovesTheSplit) {
  enterGraphicsMode();
  markLines();
  revealHiddenPanel();
  const uint64_t t0 = machine_.now();
  auto& steps = recordSteps(58);

  concealHiddenPanel();

  // Start addresses 0xEDE0, 0xEE30, ...; splits 54 down to 0, then left at 0.
  ASSERT_EQ(steps.size(), 58u);
  for (int j = 0; j < 58; ++j) {
    CrtcState expected{uint16_t(0xEDE0 + 80 * j), uint16_t(j <= 54 ? 54 - j : 0)};
    EXPECT_EQ(steps[j], expected) << "step " << j;
  }
  EXPECT_EQ(machine_.now() - t0, 59 * kStep);
  EXPECT_EQ(crtc(), (CrtcState{0, 0x3FF}));
  // Bits 8 and 9 of the line compare live in bit 4 of register 7 and bit 6 of register 9; the
  // other bits there must survive the scroll.
  EXPECT_EQ(machine_.vga().crtc().read(0x07), 0x3E) << "mode 12h value";
  EXPECT_EQ(machine_.vga().crtc().read(0x09), 0x40) << "mode 12h value";
  EXPECT_EQ(device_.display.scrollOffset, 0);
  for (int y : {0, 55, 56, 479}) expectPictureLine(y, y);
}

TEST_F(DisplayTest, RevealAndConcealOnlyStartFromTheirRestingState) {
  enterGraphicsMode();
  const uint64_t t0 = machine_.now();
  concealHiddenPanel();
  // Unchanged time shows that the call did not run a single step.
  EXPECT_EQ(machine_.now(), t0);
  EXPECT_EQ(crtc(), (CrtcState{0, 0x3FF}));
  revealHiddenPanel();
  const uint64_t t1 = machine_.now();
  revealHiddenPanel();
  EXPECT_EQ(machine_.now(), t1);
  EXPECT_EQ(crtc(), (CrtcState{0xEE30, 55}));
}

TEST_F(DisplayTest, CtrlCRevealsAndASecondCtrlCConceals) {
  enterGraphicsMode();
  pressCtrlC();
  const uint64_t t0 = machine_.now();
  EXPECT_EQ(readKey(), 0) << "Ctrl+C puts nothing into the buffer";
  EXPECT_EQ(device_.display.scrollOffset, DisplayState::hiddenOffset);
  EXPECT_EQ(crtc(), (CrtcState{0xEE30, 55}));
  EXPECT_GE(machine_.now() - t0, 58 * kStep + kTogglePause);

  pressCtrlC();
  EXPECT_EQ(readKey(), 0);
  EXPECT_EQ(device_.display.scrollOffset, 0);
  EXPECT_EQ(crtc(), (CrtcState{0, 0x3FF}));
  EXPECT_EQ(readKey(), 0);
}

TEST_F(DisplayTest, CtrlCDuringARunningScrollIsIgnored) {
  enterGraphicsMode();
  machine_.keyboard().hostKeyDown(kCtrl);
  machine_.keyboard().hostKeyDown(kC);
  const uint64_t t0 = machine_.now();
  // Half way through the reveal C comes again, Ctrl still held.
  machine_.scheduleTimer(t0 + 30 * kStep, [this] { tap(kC); });
  machine_.service();
  // Had it been taken up later, it would have concealed; had it toggled
  // inside, its pause would have lengthened the hook's run.
  EXPECT_EQ(machine_.now() - t0, 58 * kStep + kTogglePause);
  EXPECT_EQ(device_.display.scrollOffset, DisplayState::hiddenOffset);
  // The second C was consumed during the scroll, so it cannot toggle afterwards.
  EXPECT_FALSE(machine_.keyboard().hasPendingByte());
  machine_.keyboard().hostKeyUp(kCtrl);
  EXPECT_EQ(readKey(), 0);
  EXPECT_EQ(device_.display.scrollOffset, DisplayState::hiddenOffset);
}

// Keys that send 0xE0 reach the BIOS whole, Ctrl held or not, and never
// toggle: releasing the right Ctrl key after Ctrl+C leaves the panel shown.
TEST_F(DisplayTest, ExtendedKeysWithCtrlHeldDoNotToggle) {
  enterGraphicsMode();
  machine_.keyboard().hostKeyDown(kRightCtrl);
  machine_.service();
  EXPECT_TRUE(biosByte(platform::KeyboardBios::kKeyboardFlags3) & 0x04) << "the BIOS saw the right Ctrl key";
  tap(kC);
  machine_.keyboard().hostKeyUp(kRightCtrl);
  EXPECT_EQ(readKey(), 0);
  EXPECT_EQ(device_.display.scrollOffset, DisplayState::hiddenOffset);
  EXPECT_FALSE(biosByte(platform::KeyboardBios::kShiftFlags) & 0x04) << "Ctrl released";

  machine_.keyboard().hostKeyDown(kCtrl);
  tap(kUp);
  machine_.keyboard().hostKeyUp(kCtrl);
  EXPECT_EQ(readKey(), 0);
  EXPECT_EQ(device_.display.scrollOffset, DisplayState::hiddenOffset);
}

TEST_F(DisplayTest, LeavingWhileRevealedClearsMemoryBeforeTheConceal) {
  enterGraphicsMode();
  markLines();
  revealHiddenPanel();
  const uint64_t t0 = machine_.now();
  // Starts at 1 so that the check fails if the timer does not fire.
  uint32_t nonZero = 1;
  CrtcState during{};
  machine_.scheduleTimer(t0 + 10 * kStep + kStep / 2, [&] {
    nonZero = 0;
    for (uint32_t a = 0; a < 0x10000; ++a) nonZero += machine_.vga().videoMemory().planes(uint16_t(a)) != 0;
    during = crtc();
  });

  leaveGraphicsMode();

  EXPECT_EQ(nonZero, 0u);
  // At 10.5 steps the latest write is that of step 9, provided the clear before it takes less than
  // half a step of virtual time.
  EXPECT_EQ(during, (CrtcState{uint16_t(0xEDE0 + 80 * 9), 54 - 9}));
  EXPECT_EQ(device_.display.scrollOffset, 0);
  EXPECT_EQ(machine_.videoBios().currentMode(), 0x03);
}

}  // namespace
}  // namespace tarvo::device
