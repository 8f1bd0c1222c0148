/*
 * Switches the VGA between text and 640 x 480 graphics, clears its memory and slides a hidden
 * 58-row surface into and out of view through the CRTC's start address and line compare.
 * enterGraphicsMode must come before leaveGraphicsMode, which restores the keyboard vector it
 * saved. Reveal and conceal share scrollOffset, whose resting value, 0 or hiddenOffset, tells the
 * toggle which way to go. surfaceOffset is independent of it: it moves where drawing lands, not
 * what is shown.
 */
#include "device/display.h"

#include "device/device.h"
#include "device/keyboard.h"
#include "device/palette.h"
#include "device/windowservices.h"
#include "platform/dos.h"
#include "platform/mousedriver.h"
#include "platform/vgaports.h"
#include "platform/videobios.h"

namespace tarvo::device {

namespace {

namespace vga = platform::vga;

void writeIndexed(uint16_t port, uint8_t index, uint8_t value) {
  pc().out(port, index);
  pc().out(uint16_t(port + 1), value);
}

uint8_t readCrtc(uint8_t index) {
  pc().out(vga::kCrtcIndexPort, index);
  return pc().in(vga::kCrtcDataPort);
}

void writeCrtc(uint8_t index, uint8_t value) { writeIndexed(vga::kCrtcIndexPort, index, value); }

// Line compare = L (0..255): bit 8 in CRTC 0x07 bit 4, bit 9 in 0x09 bit 6.
// The caller has interrupts disabled.
void writeSplit(uint8_t line) {
  writeCrtc(0x18, line);
  // Registers 0x07 and 0x09 hold other timing bits too, so each is read back and only its line
  // compare bit changed.
  writeCrtc(0x07, uint8_t(readCrtc(0x07) & ~0x10));
  writeCrtc(0x09, uint8_t(readCrtc(0x09) & ~0x40));
}

void writeStartAddress(uint16_t address) {
  writeCrtc(0x0D, uint8_t(address));
  writeCrtc(0x0C, uint8_t(address >> 8));
}

// One step of the scroll: the split (only for L below 60) and
// the start address as one unit that no interrupt divides.
void scrollStep(uint8_t line, uint16_t start) {
  pauseLoop(kScrollStepPasses);
  pc().disableInterrupts();
  if (line < 60) writeSplit(line);
  writeStartAddress(start);
  pc().enableInterrupts();
}

void resetMouseDriver() {
  uint16_t buttons = 0;
  pc().mouse().reset(buttons);
}

// Marks a reveal or conceal as running for its lifetime.
class ScrollGuard {
 public:
  // Keeping the old value stops a nested guard from clearing the flag while an outer scroll still
  // runs.
  ScrollGuard() : previous_(dev().display.scrollRunning) { dev().display.scrollRunning = true; }
  ~ScrollGuard() { dev().display.scrollRunning = previous_; }
  ScrollGuard(const ScrollGuard&) = delete;
  ScrollGuard& operator=(const ScrollGuard&) = delete;

 private:
  bool previous_;
};

}  // namespace

void pauseLoop(uint32_t passes) { pc().pause(uint64_t(passes) * kMicrosecondsPerLoopPass); }

void enterGraphicsMode() {
  DisplayState& d = dev().display;
  d.savedKeyboardVector = pc().dos().getVector(9);
  // The hook holds this device's address until leaveGraphicsMode restores the vector, so the
  // device must live that long.
  pc().dos().setVector(9, platform::InterruptVector{kKeyboardHookAddress, &keyboardHook, &dev()});
  pc().videoBios().setMode(0x12);
  writeIndexed(vga::kGraphicsIndexPort, vga::kGraphicsMode, 0x00);
  writeIndexed(vga::kGraphicsIndexPort, vga::kEnableSetReset, 0xFF);
  writeIndexed(vga::kSequencerIndexPort, vga::kMapMask, 0x0F);
  setCurrentRect(0, 0, 640, 480);
  resetMouseDriver();
  pc().dos().setAllocationStrategy(1);  // best fit
  readDacToPalette();
}

void leaveGraphicsMode() {
  clearVideoMemory();
  concealHiddenPanel();
  resetMouseDriver();
  pc().videoBios().setMode(0x03);
  pc().dos().setVector(9, dev().display.savedKeyboardVector);
}

void clearVideoMemory() {
  writeIndexed(vga::kGraphicsIndexPort, vga::kGraphicsMode, 0x02);
  writeIndexed(vga::kGraphicsIndexPort, vga::kBitMask, 0xFF);
  // Write mode 2 takes a byte's low four bits as the colour, so a 0 clears eight pixels in all
  // four planes.
  for (uint32_t word = 0; word < 0x8000; ++word) pc().memory().write16(vga::kVideoWindow + 2 * word, 0);
  writeIndexed(vga::kGraphicsIndexPort, vga::kGraphicsMode, 0x00);
}

void waitForRetrace() {
  // A retrace already under way is waited out first; otherwise the call could return near its end.
  while (pc().in(vga::kInputStatus1Port) & 0x08) {
  }
  while (!(pc().in(vga::kInputStatus1Port) & 0x08)) {
  }
}

void toggleHiddenPanel() {
  if (dev().display.scrollRunning) return;
  if (dev().display.scrollOffset != 0)
    concealHiddenPanel();
  else
    revealHiddenPanel();
  pauseLoop(kTogglePausePasses);
}

// The picture slides down a line per step while the lines above the split
// show the hidden surface, from its end upwards.
void revealHiddenPanel() {
  DisplayState& d = dev().display;
  if (d.scrollOffset != 0) return;
  ScrollGuard running;
  for (uint16_t k = 0;; ++k) {
    // The line wraps at 8 bits: k = 0 and 1 give 254 and 255, which leave the split alone, k = 2
    // gives 0, and the last step, k = 57, gives 55.
    scrollStep(uint8_t(254 + k), d.scrollOffset);
    d.scrollOffset = uint16_t(d.scrollOffset - 80);
    if (d.scrollOffset == DisplayState::hiddenOffset) break;
  }
}

void concealHiddenPanel() {
  DisplayState& d = dev().display;
  if (d.scrollOffset != DisplayState::hiddenOffset) return;
  ScrollGuard running;
  for (uint16_t j = 0;; ++j) {
    // The split rises from 54 to 0, then wraps to 255 and is left alone while the start address
    // goes on to 0 in the 59th step.
    scrollStep(uint8_t(54 - j), d.scrollOffset);
    d.scrollOffset = uint16_t(d.scrollOffset + 80);
    if (d.scrollOffset == 80) break;
  }
  d.scrollOffset = 0;
  // Line compare becomes 1023, below the last scan line, which ends the split.
  writeCrtc(0x18, 0xFF);
  writeCrtc(0x07, uint8_t(readCrtc(0x07) | 0x10));
  writeCrtc(0x09, uint8_t(readCrtc(0x09) | 0x40));
}

void selectHiddenSurface() { dev().display.surfaceOffset = DisplayState::hiddenOffset; }
void selectVisibleSurface() { dev().display.surfaceOffset = 0; }

}  // namespace tarvo::device
