/*
 * Carries out processor reads and writes on the planes, handling all four in one 32-bit operation.
 * A read fills the latches that later writes blend in, so a program's order of accesses matters.
 * Writes that alter a plane byte also set a bit in a map of changed addresses, which writtenRow()
 * hands out a row at a time and forgetWritten() empties.
 */
#include "platform/videomemory.h"

#include <cstddef>

#include "platform/graphicscontroller.h"
#include "platform/sequencer.h"

namespace tarvo::platform {

namespace {
// Bits leaving at the right return at the left: 0x81 by 1 gives 0xC0.
uint8_t rotateRight(uint8_t v, unsigned count) {
  return count ? uint8_t(v >> count | v << (8 - count)) : v;
}
}  // namespace

uint8_t VideoMemory::read(uint16_t offset, const GraphicsController& gc) {
  latches_ = planes_[offset];
  if (gc.readMode() == 0) return uint8_t(latches_ >> 8 * gc.readMapSelect());
  // Colour compare: a bit is set where every cared-for plane matches.
  uint32_t differ = (latches_ ^ gc.colourComparePlanes()) & gc.colourCarePlanes();
  return uint8_t(~(differ | differ >> 8 | differ >> 16 | differ >> 24));
}

bool VideoMemory::write(uint16_t offset, uint8_t value, const GraphicsController& gc,
                        const Sequencer& sequencer) {
  uint32_t bitMask = gc.bitMaskPlanes();
  uint32_t data;
  switch (gc.writeMode()) {
    case 0: {
      data = rotateRight(value, gc.rotateCount()) * 0x01010101u;
      data = (data & ~gc.enabledPlanes()) | (gc.setResetPlanes() & gc.enabledPlanes());
      data = gc.combine(data, latches_);
      break;
    }
    case 1:
      data = latches_;
      // The latched bytes are copied whole, whatever the Bit Mask register holds.
      bitMask = 0xFFFFFFFF;
      break;
    case 2:
      data = gc.combine(expandPlaneBits(value & 0x0F), latches_);
      break;
    default:  // 3: the rotated byte narrows the Bit Mask, Set/Reset is the colour
      bitMask &= rotateRight(value, gc.rotateCount()) * 0x01010101u;
      data = gc.combine(gc.setResetPlanes(), latches_);
      break;
  }
  data = (data & bitMask) | (latches_ & ~bitMask);
  uint32_t planeMask = sequencer.planeWriteMask();
  uint32_t old = planes_[offset];
  uint32_t now = (old & ~planeMask) | (data & planeMask);
  // A write that alters nothing marks nothing, which spares scan-out the work.
  if (now == old) return false;
  planes_[offset] = now;
  noteWritten(offset);
  return true;
}

void VideoMemory::setPlane(unsigned n, uint16_t offset, uint8_t value) {
  unsigned shift = 8 * (n & 3);
  planes_[offset] = (planes_[offset] & ~(0xFFu << shift)) | uint32_t(value) << shift;
  noteWritten(offset);
}

void VideoMemory::writtenRow(uint16_t address, uint64_t& low, uint16_t& high) const {
  // The 80 bits from bit `address` of the ring of words.
  constexpr size_t kWords = kPlaneSize / 64;
  const size_t word = address >> 6;
  const unsigned bit = address & 63;
  const uint64_t w0 = written_[word], w1 = written_[(word + 1) % kWords],
                 w2 = written_[(word + 2) % kWords];
  // Handled apart because shifting a 64-bit word by 64 is undefined. For address 0xFFF0 the other
  // branch runs with bit 48: 16 bits come from the last word, and the rest wrap to word 0.
  if (bit == 0) {
    low = w0;
    high = uint16_t(w1);
  } else {
    low = w0 >> bit | w1 << (64 - bit);
    high = uint16_t(w1 >> bit | w2 << (64 - bit));
  }
}

void VideoMemory::forgetWritten() {
  if (!anyWritten_) return;
  written_.fill(0);
  anyWritten_ = false;
}

}  // namespace tarvo::platform
