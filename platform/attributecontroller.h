// The VGA attribute controller (port 0x3C0 index and data through one
// flip-flop, 0x3C1 read). Its 16 palette registers turn a colour index into
// a DAC entry; reading input status 1 puts the flip-flop back to "index".
#pragma once

#include <array>
#include <cstdint>

namespace tarvo::platform {

class AttributeController {
 public:
  static constexpr uint8_t kRegisters = 0x15;
  static constexpr uint8_t kModeControl = 0x10;
  static constexpr uint8_t kOverscan = 0x11;
  static constexpr uint8_t kColourPlaneEnable = 0x12;
  static constexpr uint8_t kHorizontalPanning = 0x13;
  static constexpr uint8_t kColourSelect = 0x14;

  // Port 0x3C0: the index (with the palette address source, bit 5) and the
  // data, alternately.
  void writePort(uint8_t value);
  uint8_t index() const { return index_; }
  uint8_t readData() const { return read(index_ & 0x1F); }
  void resetFlipFlop() { expectingData_ = false; }
  bool expectingData() const { return expectingData_; }

  uint8_t read(uint8_t index) const { return index < kRegisters ? registers_[index] : 0xFF; }
  void write(uint8_t index, uint8_t value);

  // The DAC entry a colour index 0..15 is shown with: colour plane enable,
  // palette register, then colour select as mode control bit 7 asks.
  uint8_t dacIndex(uint8_t colour) const;

 private:
  std::array<uint8_t, kRegisters> registers_{};
  uint8_t index_ = 0;
  bool expectingData_ = false;
};

}  // namespace tarvo::platform
