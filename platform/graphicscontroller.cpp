/*
 * Stores the registers by index and reads them back. A write keeps only the bits its mask lets
 * through, so a read may return less than was written, and it refreshes any per-plane copy in the
 * same case so the two stay in step. An index above 8 reads as 0xFF and ignores writes.
 */
#include "platform/graphicscontroller.h"

#include "platform/sequencer.h"

namespace tarvo::platform {

uint8_t GraphicsController::read(uint8_t index) const {
  switch (index) {
    case 0: return setReset_;
    case 1: return enableSetReset_;
    case 2: return colourCompare_;
    case 3: return dataRotate_;
    case 4: return readMapSelect_;
    case 5: return mode_;
    case 6: return miscellaneous_;
    case 7: return colourDontCare_;
    case 8: return bitMask_;
    default: return 0xFF;
  }
}

void GraphicsController::write(uint8_t index, uint8_t value) {
  switch (index) {
    case 0:
      setReset_ = value & 0x0F;
      setResetPlanes_ = expandPlaneBits(setReset_);
      break;
    case 1:
      enableSetReset_ = value & 0x0F;
      enabledPlanes_ = expandPlaneBits(enableSetReset_);
      break;
    case 2:
      colourCompare_ = value & 0x0F;
      colourComparePlanes_ = expandPlaneBits(colourCompare_);
      break;
    case 3: dataRotate_ = value & 0x1F; break;
    case 4: readMapSelect_ = value & 0x03; break;
    case 5: mode_ = value & 0x7B; break;
    case 6: miscellaneous_ = value & 0x0F; break;
    case 7:
      colourDontCare_ = value & 0x0F;
      colourCarePlanes_ = expandPlaneBits(colourDontCare_);
      break;
    case 8:
      bitMask_ = value;
      // The multiplication repeats the byte in all four planes: 0x0F becomes 0x0F0F0F0F.
      bitMaskPlanes_ = value * 0x01010101u;
      break;
    default: break;
  }
}

}  // namespace tarvo::platform
