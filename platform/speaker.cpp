/*
 * Models PIT channel 2 without ticking it: the count and the output level are worked out on demand
 * from the machine time elapsed since countStart_. Port writes change the mode, count or gate bits
 * and then reach noteTone(), which logs a change only when the resulting frequency differs from
 * the last one. Port reads and writes call machine_.service() before they look at the time.
 */
#include "platform/speaker.h"

#include "platform/machine.h"

namespace tarvo::platform {

Speaker::Speaker(Machine& machine) : machine_(machine) {}

uint8_t Speaker::in(uint16_t port) {
  machine_.service();
  if (port == 0x61) return uint8_t((port61_ & ~0x20) | (output() ? 0x20 : 0x00));
  if (port != 0x42) return 0xFF;
  const uint16_t value = latched_ ? latch_ : currentCount();
  uint8_t byte;
  if (access_ == kLowOnly || (access_ == kLowThenHigh && !readHigh_)) {
    byte = uint8_t(value);
  } else {
    byte = uint8_t(value >> 8);
  }
  if (access_ == kLowThenHigh) readHigh_ = !readHigh_;
  // A latched value is released once read out: after one byte in the single-byte modes, after the
  // high byte in low-then-high.
  if (access_ != kLowThenHigh || !readHigh_) latched_ = false;
  return byte;
}

void Speaker::out(uint16_t port, uint8_t value) {
  machine_.service();
  const uint64_t now = machine_.now();
  if (port == 0x43) {
    if ((value >> 6) != 2) return;  // channels 0 and 1 and read-back are not modelled
    const Access access = Access((value >> 4) & 3);
    if (access == kLatch) {
      // A second latch command before the first is read out is ignored, so both bytes come from
      // one count.
      if (!latched_) {
        latch_ = currentCount();
        latched_ = true;
        readHigh_ = false;
      }
      return;
    }
    // A new control word stops the channel until its count is written.
    access_ = access;
    mode_ = (value >> 1) & 7;
    loaded_ = false;
    writeHigh_ = readHigh_ = latched_ = false;
  } else if (port == 0x42) {
    switch (access_) {
      case kLowOnly: count_ = value; break;
      case kHighOnly: count_ = uint16_t(value << 8); break;
      default:
        if (!writeHigh_) {
          // The low byte alone changes neither count nor tone; 0x33 then 0x05 loads 0x0533.
          lowByte_ = value;
          writeHigh_ = true;
          return;
        }
        count_ = uint16_t(lowByte_ | value << 8);
        writeHigh_ = false;
        break;
    }
    loaded_ = true;
    countStart_ = now;
  } else if (port == 0x61) {
    if ((value & 0x01) && !(port61_ & 0x01)) countStart_ = now;  // a rising gate restarts
    port61_ = value;
  } else {
    return;
  }
  noteTone();
}

uint32_t Speaker::frequency() const {
  if (!periodic() || !counting() || !(port61_ & 0x02)) return 0;
  // Half the divisor is added to round to nearest: count 700 gives 1705, where plain division
  // gives 1704.
  return (kPitHz + divisor() / 2) / divisor();
}

uint64_t Speaker::elapsedClocks() const {
  return (machine_.now() - countStart_) * kPitHz / 1000000;
}

uint16_t Speaker::currentCount() const {
  if (!periodic() || !counting()) return count_;
  const uint32_t n = divisor();
  const uint32_t phase = uint32_t(elapsedClocks() % n);
  if ((mode_ & 3) == 2) return uint16_t(n - phase);
  // Mode 3 counts down by two through each half of the period.
  const uint32_t firstHalf = (n + 1) / 2;
  const uint32_t within = phase < firstHalf ? phase : phase - firstHalf;
  // With n = 5, phases 0 to 4 read 5, 3, 1, 5, 3; a full 65536 wraps to 0.
  return uint16_t(n - 2 * within);
}

bool Speaker::output() const {
  if (!periodic() || !counting()) return true;
  const uint32_t n = divisor();
  const uint32_t phase = uint32_t(elapsedClocks() % n);
  if ((mode_ & 3) == 2) return phase != n - 1;  // low for one clock per period
  return phase < (n + 1) / 2;
}

void Speaker::noteTone() {
  const uint32_t f = frequency();
  if (f == lastFrequency_) return;
  lastFrequency_ = f;
  changes_.push_back(Change{machine_.now(), f});
}

}  // namespace tarvo::platform
