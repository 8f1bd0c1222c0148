// The PC speaker: PIT channel 2 (control word on port 0x43, count on port
// 0x42) gated by port 0x61 (bit 0 gate, bit 1 speaker data).
//
// The tone sounds at 1 193 182 / count Hz (count 0 meaning 65 536, rounded to
// the nearest Hz) while bits 0 and 1 of port 0x61 are both set and channel 2
// runs in a periodic mode (2 or 3) with its count loaded. Only the periodic
// modes are modelled: in the others no tone sounds, the count holds and the
// output reads high. BCD counting is treated as binary.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvo::platform {

class Machine;

class Speaker {
 public:
  struct Change {
    uint64_t time;       // machine time in microseconds
    uint32_t frequency;  // Hz; 0 = silent
  };
  static constexpr uint32_t kPitHz = 1193182;

  explicit Speaker(Machine& machine);

  // 0x42: the count (latched by a latch command, else counting now), in the
  // byte order the control word chose. 0x43: 0xFF. 0x61: the bits as written,
  // bit 5 replaced by channel 2's output.
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);

  // Host side: the tone sounding now (0 = silent), and every change so far.
  uint32_t frequency() const;
  const std::vector<Change>& changes() const { return changes_; }

 private:
  enum Access : uint8_t { kLatch = 0, kLowOnly = 1, kHighOnly = 2, kLowThenHigh = 3 };

  bool periodic() const { return (mode_ & 3) == 2 || (mode_ & 3) == 3; }
  bool counting() const { return loaded_ && (port61_ & 0x01); }
  uint32_t divisor() const { return count_ ? count_ : 65536u; }
  uint64_t elapsedClocks() const;
  uint16_t currentCount() const;
  bool output() const;
  void noteTone();

  Machine& machine_;
  std::vector<Change> changes_;
  uint32_t lastFrequency_ = 0;

  uint8_t port61_ = 0;
  uint8_t mode_ = 3;
  Access access_ = kLowThenHigh;
  uint16_t count_ = 0x0533;  // as the BIOS leaves it after its start-up beep
  bool loaded_ = true;
  uint8_t lowByte_ = 0;
  bool writeHigh_ = false;   // the next count byte written is the high one
  bool readHigh_ = false;    // the next count byte read is the high one
  bool latched_ = false;
  uint16_t latch_ = 0;
  uint64_t countStart_ = 0;  // machine time the counter started from its count
};

}  // namespace tarvo::platform
