/*
 * Holds the palette and moves it one colour component at a time, with separate positions for
 * reading and writing. Stored components are masked to 6 bits, which widen() relies on.
 */
#include "platform/dac.h"

namespace tarvo::platform {

namespace {
uint8_t& component(Dac::Entry& e, uint8_t n) { return n == 0 ? e.red : n == 1 ? e.green : e.blue; }
// Repeating the top bits makes full scale reach the end: 63 gives 252 | 3 = 255.
uint32_t widen(uint8_t v) { return uint32_t(v << 2 | v >> 4); }
}  // namespace

void Dac::writeData(uint8_t value) {
  component(entries_[writeIndex_], writeComponent_) = value & 0x3F;
  if (++writeComponent_ == 3) {
    writeComponent_ = 0;
    // The 8-bit index wraps from 255 to 0.
    ++writeIndex_;
  }
}

uint8_t Dac::readData() {
  uint8_t value = component(entries_[readIndex_], readComponent_);
  if (++readComponent_ == 3) {
    readComponent_ = 0;
    ++readIndex_;
  }
  return value;
}

void Dac::setEntry(uint8_t index, Entry e) {
  entries_[index] = Entry{uint8_t(e.red & 0x3F), uint8_t(e.green & 0x3F), uint8_t(e.blue & 0x3F)};
}

void Dac::load(const uint8_t* values) {
  for (int i = 0; i < 256; ++i)
    setEntry(uint8_t(i), Entry{values[3 * i], values[3 * i + 1], values[3 * i + 2]});
}

uint32_t Dac::rgb(uint8_t index) const {
  const Entry& e = entries_[index & pelMask_];
  return widen(e.red) << 16 | widen(e.green) << 8 | widen(e.blue);
}

}  // namespace tarvo::platform
