// The VGA graphics controller (ports 0x3CE/0x3CF): how a processor byte is
// combined with the latches on its way into the planes, and which plane a
// read returns. The values the memory path needs are worked out when a
// register is written, one byte per plane (plane n in bits 8n..8n+7).
#pragma once

#include <cstdint>

namespace tarvo::platform {

enum class LogicalFunction : uint8_t { Replace = 0, And = 1, Or = 2, Xor = 3 };

class GraphicsController {
 public:
  static constexpr uint8_t kRegisters = 9;

  uint8_t index() const { return index_; }
  void setIndex(uint8_t index) { index_ = index; }
  uint8_t read() const { return read(index_); }
  void write(uint8_t value) { write(index_, value); }

  uint8_t read(uint8_t index) const;
  void write(uint8_t index, uint8_t value);

  uint8_t writeMode() const { return mode_ & 0x03; }
  uint8_t readMode() const { return (mode_ >> 3) & 1; }
  uint8_t readMapSelect() const { return readMapSelect_; }
  uint8_t rotateCount() const { return dataRotate_ & 0x07; }
  LogicalFunction function() const { return LogicalFunction((dataRotate_ >> 3) & 0x03); }

  // Derived, per plane.
  uint32_t setResetPlanes() const { return setResetPlanes_; }        // Set/Reset
  uint32_t enabledPlanes() const { return enabledPlanes_; }          // Enable Set/Reset
  uint32_t bitMaskPlanes() const { return bitMaskPlanes_; }          // Bit Mask in every plane
  uint32_t colourComparePlanes() const { return colourComparePlanes_; }
  uint32_t colourCarePlanes() const { return colourCarePlanes_; }    // Colour Don't Care

  // The logical function of Data Rotate/Function between data and latches.
  uint32_t combine(uint32_t data, uint32_t latches) const {
    switch (function()) {
      case LogicalFunction::And: return data & latches;
      case LogicalFunction::Or: return data | latches;
      case LogicalFunction::Xor: return data ^ latches;
      case LogicalFunction::Replace: break;
    }
    return data;
  }

 private:
  uint8_t index_ = 0;
  uint8_t setReset_ = 0;
  uint8_t enableSetReset_ = 0;
  uint8_t colourCompare_ = 0;
  uint8_t dataRotate_ = 0;
  uint8_t readMapSelect_ = 0;
  uint8_t mode_ = 0;
  uint8_t miscellaneous_ = 0;
  uint8_t colourDontCare_ = 0;
  uint8_t bitMask_ = 0xFF;

  uint32_t setResetPlanes_ = 0;
  uint32_t enabledPlanes_ = 0;
  uint32_t bitMaskPlanes_ = 0xFFFFFFFF;
  uint32_t colourComparePlanes_ = 0;
  uint32_t colourCarePlanes_ = 0;
};

}  // namespace tarvo::platform
