/*
 * Stores CRT controller registers and recomputes the line compare value after each change.
 */
#include "platform/crtc.h"

namespace tarvo::platform {

void Crtc::write(uint8_t index, uint8_t value) {
  if (index <= 0x07 && (registers_[0x11] & 0x80)) {
    if (index != 0x07) return;
    value = uint8_t((registers_[0x07] & ~0x10) | (value & 0x10));
  }
  registers_[index] = value;
  update();
}

void Crtc::load(const uint8_t (&values)[kRegisters]) {
  for (uint8_t i = 0; i < kRegisters; ++i) registers_[i] = values[i];
  update();
}

void Crtc::update() {
  // Bit 4 of register 0x07 moves to bit 8, bit 6 of 0x09 to bit 9.
  lineCompare_ = uint16_t(registers_[0x18] | (registers_[0x07] & 0x10) << 4 |
                          (registers_[0x09] & 0x40) << 3);
}

}  // namespace tarvo::platform
