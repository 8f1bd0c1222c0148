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

  VideoMemory() { clear(); }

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
  // Fetches the four plane bytes of `offset` ahead of a read or write soon.
  void prefetch(uint16_t offset) const { __builtin_prefetch(&planes_[offset], 1); }
  void clear() {
    planes_.fill(0);
    written_.fill(~uint64_t(0));
    anyWritten_ = true;
  }

  // The addresses whose bytes changed since the last forgetWritten(), one
  // bit each, for scan-out to convert only what changed.
  // Bits of the 80 addresses from `address` on (wrapping at 64 KB), address
  // `address + i` in bit i of the two words (low, then high 16 bits).
  void writtenRow(uint16_t address, uint64_t& low, uint16_t& high) const;
  bool anyWritten() const { return anyWritten_; }
  void forgetWritten();

 private:
  void noteWritten(uint16_t offset) {
    written_[offset >> 6] |= uint64_t(1) << (offset & 63);
    anyWritten_ = true;
  }

  std::array<uint32_t, kPlaneSize> planes_;
  uint32_t latches_ = 0;
  std::array<uint64_t, kPlaneSize / 64> written_{};
  bool anyWritten_ = false;
};

}  // namespace tarvo::platform
