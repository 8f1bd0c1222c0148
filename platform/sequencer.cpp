/*
 * Register file behind the sequencer's index and data ports: apart from clocking mode, each
 * register drops its unused high bits on write, and an index above 4 reads 0xFF and ignores
 * writes.
 */
#include "platform/sequencer.h"

namespace tarvo::platform {

uint8_t Sequencer::read(uint8_t index) const {
  switch (index) {
    case 0: return reset_;
    case 1: return clockingMode_;
    case 2: return mapMask_;
    case 3: return characterMapSelect_;
    case 4: return memoryMode_;
    default: return 0xFF;
  }
}

void Sequencer::write(uint8_t index, uint8_t value) {
  switch (index) {
    case 0: reset_ = value & 0x03; break;
    case 1: clockingMode_ = value; break;
    case 2:
      mapMask_ = value & 0x0F;
      // Must change together with mapMask_; 0x05 gives 0x00FF00FF.
      planeWriteMask_ = expandPlaneBits(mapMask_);
      break;
    case 3: characterMapSelect_ = value & 0x3F; break;
    case 4: memoryMode_ = value & 0x0F; break;
    default: break;
  }
}

}  // namespace tarvo::platform
