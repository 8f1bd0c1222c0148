/*
 * Takes index and data in turn through writePort(), stores them cut to each register's width in
 * write(), and combines them into a DAC entry in dacIndex().
 */
#include "platform/attributecontroller.h"

namespace tarvo::platform {

void AttributeController::writePort(uint8_t value) {
  if (expectingData_)
    write(index_ & 0x1F, value);
  else
    index_ = value & 0x3F;
  expectingData_ = !expectingData_;
}

void AttributeController::write(uint8_t index, uint8_t value) {
  if (index >= kRegisters) return;
  if (index < 16) value &= 0x3F;
  if (index == kColourPlaneEnable) value &= 0x3F;
  if (index == kHorizontalPanning || index == kColourSelect) value &= 0x0F;
  registers_[index] = value;
}

uint8_t AttributeController::dacIndex(uint8_t colour) const {
  uint8_t palette = registers_[(colour & registers_[kColourPlaneEnable]) & 0x0F];
  uint8_t select = registers_[kColourSelect];
  // Palette 0x3F with colour select 0x0A gives 0xAF when bit 7 is set (0x0F, 0x20, 0x80), else
  // 0xBF.
  uint8_t low = (registers_[kModeControl] & 0x80) ? uint8_t((palette & 0x0F) | (select & 0x03) << 4)
                                                  : palette;
  return uint8_t(low | (select & 0x0C) << 4);
}

}  // namespace tarvo::platform
