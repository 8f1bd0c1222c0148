// The PC speaker: PIT channel 2 (ports 0x42, 0x43) gated by port 0x61.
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
  explicit Speaker(Machine& machine);

  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);

  // Host side: the tone sounding now (0 = silent), and every change so far.
  uint32_t frequency() const;
  const std::vector<Change>& changes() const { return changes_; }

 private:
  Machine& machine_;
  std::vector<Change> changes_;
};

}  // namespace tarvo::platform
