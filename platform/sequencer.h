// The VGA sequencer (ports 0x3C4/0x3C5). Only the Map Mask takes part in the
// memory path; the other registers are kept and read back.
#pragma once

#include <cstdint>

namespace tarvo::platform {

class Sequencer {
 public:
  static constexpr uint8_t kRegisters = 5;

  uint8_t index() const { return index_; }
  void setIndex(uint8_t index) { index_ = index; }
  uint8_t read() const { return read(index_); }
  void write(uint8_t value) { write(index_, value); }

  uint8_t read(uint8_t index) const;
  void write(uint8_t index, uint8_t value);

  uint8_t mapMask() const { return mapMask_; }
  // The Map Mask widened to one byte per plane (plane n in bits 8n..8n+7).
  uint32_t planeWriteMask() const { return planeWriteMask_; }

 private:
  uint8_t index_ = 0;
  uint8_t reset_ = 0x03;
  uint8_t clockingMode_ = 0;
  uint8_t mapMask_ = 0x0F;
  uint8_t characterMapSelect_ = 0;
  uint8_t memoryMode_ = 0;
  uint32_t planeWriteMask_ = 0xFFFFFFFF;
};

// Bit n of a 4-bit plane value becomes 0xFF in byte n (also used by the
// graphics controller).
constexpr uint32_t expandPlaneBits(uint8_t bits) {
  return (bits & 1 ? 0x000000FFu : 0) | (bits & 2 ? 0x0000FF00u : 0) |
         (bits & 4 ? 0x00FF0000u : 0) | (bits & 8 ? 0xFF000000u : 0);
}

}  // namespace tarvo::platform
