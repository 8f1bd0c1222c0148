// The VGA DAC: 256 entries of red, green and blue, 6 bits each. Port 0x3C8
// sets the write index, 0x3C7 the read index; port 0x3C9 moves one component
// at a time, red, green, blue, and then steps to the next entry.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo::platform {

// The entries the video BIOS loads with modes 03h and 12h (generated).
extern const uint8_t kDefaultDac[256 * 3];

class Dac {
 public:
  struct Entry {
    uint8_t red = 0, green = 0, blue = 0;
  };

  void setWriteIndex(uint8_t index) { writeIndex_ = index; writeComponent_ = 0; readMode_ = false; }
  void setReadIndex(uint8_t index) { readIndex_ = index; readComponent_ = 0; readMode_ = true; }
  uint8_t writeIndex() const { return writeIndex_; }
  // Port 0x3C7 read: 3 after a read index was set, 0 after a write index.
  uint8_t state() const { return readMode_ ? 0x03 : 0x00; }
  void writeData(uint8_t value);
  uint8_t readData();

  uint8_t pelMask() const { return pelMask_; }
  void setPelMask(uint8_t mask) { pelMask_ = mask; }

  const Entry& entry(uint8_t index) const { return entries_[index]; }
  void setEntry(uint8_t index, Entry e);
  // 768 values, red, green, blue per entry from entry 0.
  void load(const uint8_t* values);

  // 0x00RRGGBB with each 6-bit value widened as (v << 2) | (v >> 4), after
  // the pel mask.
  uint32_t rgb(uint8_t index) const;

 private:
  std::array<Entry, 256> entries_{};
  uint8_t writeIndex_ = 0, writeComponent_ = 0;
  uint8_t readIndex_ = 0, readComponent_ = 0;
  bool readMode_ = false;
  uint8_t pelMask_ = 0xFF;
};

}  // namespace tarvo::platform
