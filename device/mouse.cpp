/*
 * Passes pointer display, shape, speed and range on to the mouse driver, and reduces its motion
 * counters to a yes or no. Nothing is stored here: the driver keeps all the state.
 */
#include "device/mouse.h"

#include "device/device.h"
#include "platform/mousedriver.h"

namespace tarvo::device {

namespace {

// 16 words of screen mask, then 16 of cursor mask; bit 15 is the leftmost pixel.
constexpr uint16_t kNormalPointer[32] = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
    0x003F, 0x001F, 0x001F, 0x00FF, 0x10FF, 0x707F, 0xF87F, 0xF87F,
    0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
    0x7F80, 0x7FC0, 0x7E00, 0x6600, 0x0600, 0x0300, 0x0300, 0x0000,
};
// The driver ANDs the screen with the first mask and XORs the second. In the second row 0x0000
// blackens all 16 pixels and 0x7FFE then turns the middle 14 white.
constexpr uint16_t kBusyPointer[32] = {
    0x0000, 0x0000, 0x8001, 0x8001, 0x8811, 0x8811, 0x8C31, 0x8E71,
    0x8E71, 0x8C31, 0x8811, 0x8811, 0x8001, 0x8001, 0x0000, 0x0000,
    0x0000, 0x7FFE, 0x0000, 0x27E4, 0x23C4, 0x2344, 0x2004, 0x2004,
    0x2004, 0x2104, 0x22C4, 0x2244, 0x2424, 0x0000, 0x7FFE, 0x0000,
};

bool movedFar(int16_t mickeys) { return mickeys >= 10 || mickeys <= -11; }

}  // namespace

void showPointer() { pc().mouse().showPointer(); }
void hidePointer() { pc().mouse().hidePointer(); }

void setNormalPointer() { pc().mouse().setGraphicsPointer(0, 0, kNormalPointer); }
void setBusyPointer() { pc().mouse().setGraphicsPointer(8, 8, kBusyPointer); }

uint16_t mouseMoved() {
  int16_t horizontal = 0, vertical = 0;
  // Reading the counters also resets them, so small movements do not add up over calls: 6 mickeys
  // and then 6 more give 0 both times.
  pc().mouse().motionCounters(horizontal, vertical);
  return movedFar(horizontal) || movedFar(vertical) ? 1 : 0;
}

void setMouseRatio(uint16_t horizontal, uint16_t vertical) { pc().mouse().setMickeyRatio(horizontal, vertical); }

void setPointerRange(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
  pc().mouse().setHorizontalRange(left, right);
  pc().mouse().setVerticalRange(top, bottom);
}

}  // namespace tarvo::device
