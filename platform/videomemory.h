// The four 64 KB planes of video memory and the four latches. The bytes of
// one address in all four planes are kept in one 32-bit word (plane n in bits
// 8n..8n+7), so a processor access works on the four planes at once.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo::platform {

class GraphicsController;
class Sequencer;

class VideoMemory {
 public:
  static constexpr uint32_t kPlaneSize = 0x10000;

  VideoMemory() { planes_.fill(0); }

  // A processor read: loads the latches, returns what the read mode gives.
  uint8_t read(uint16_t offset, const GraphicsController& gc);
  // A processor write through the write mode; true when a plane byte changed.
  bool write(uint16_t offset, uint8_t value, const GraphicsController& gc, const Sequencer& sequencer);

  uint32_t latches() const { return latches_; }
  uint8_t plane(unsigned n, uint16_t offset) const { return uint8_t(planes_[offset] >> 8 * (n & 3)); }
  void setPlane(unsigned n, uint16_t offset, uint8_t value);
  // All four plane bytes of an address.
  uint32_t planes(uint16_t offset) const { return planes_[offset]; }
  // The colour index 0..15 of pixel `bit` (0 the leftmost) of the byte at
  // `offset`: bit n of the index from plane n.
  uint8_t colourIndex(uint16_t offset, unsigned bit) const {
    const uint32_t word = planes_[offset] >> (7 - (bit & 7));
    return uint8_t((word & 1) | (word >> 7 & 2) | (word >> 14 & 4) | (word >> 21 & 8));
  }
  const uint32_t* data() const { return planes_.data(); }
  void clear() { planes_.fill(0); }

 private:
  std::array<uint32_t, kPlaneSize> planes_;
  uint32_t latches_ = 0;
};

}  // namespace tarvo::platform
