// The VGA CRT controller (ports 0x3D4/0x3D5). Scan-out uses the start
// address, the line compare and the maximum scan line; the other registers
// are kept and read back. As on the card, bit 7 of register 0x11 protects
// registers 0x00..0x07, all but the line compare bit 8 of register 0x07.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo::platform {

class Crtc {
 public:
  static constexpr uint8_t kRegisters = 25;

  uint8_t index() const { return index_; }
  void setIndex(uint8_t index) { index_ = index; }
  uint8_t read() const { return registers_[index_]; }
  void write(uint8_t value) { write(index_, value); }

  uint8_t read(uint8_t index) const { return registers_[index]; }
  void write(uint8_t index, uint8_t value);
  // The registers of a mode, 0x00..0x18, written past the protection.
  void load(const uint8_t (&values)[kRegisters]);

  uint16_t startAddress() const { return uint16_t(registers_[0x0C] << 8 | registers_[0x0D]); }
  // Scan line after which the display restarts at address 0 (10 bits).
  uint16_t lineCompare() const { return lineCompare_; }
  // Each row of memory is shown maxScanLine() + 1 times.
  uint8_t maxScanLine() const { return registers_[0x09] & 0x1F; }

 private:
  void update();

  uint8_t index_ = 0;
  std::array<uint8_t, 256> registers_{};
  uint16_t lineCompare_ = 0;
};

}  // namespace tarvo::platform
