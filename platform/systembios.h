// The system BIOS services the virtual PC offers beyond its devices: the
// timed wait of int 15h function 83h.
#pragma once

#include <cstdint>

namespace tarvo::platform {

class Machine;

class SystemBios {
 public:
  // The RTC's periodic interrupt runs at 1024 Hz; a wait ends on one of its ticks.
  static constexpr uint32_t kTicksPerSecond = 1024;

  explicit SystemBios(Machine& machine) : machine_(machine) {}

  // int 15h AH=83h AL=0, CX:DX = microseconds, ES:BX = flag. Returns false
  // (carry set) when the BIOS refuses (config.timedWaitRefused) or a wait is
  // already running (or no flag is given); the flag is then never touched. Otherwise the BIOS sets
  // bit 7 of *flag at the first periodic tick at or after now + microseconds
  // (ticks fall on the multiples of 1/1024 s of machine time, each taken at
  // the whole microsecond at or after it) and returns true. It clears nothing
  // itself. As with the real BIOS, the flag byte must stay alive until the
  // wait has ended or been cancelled.
  bool startTimedWait(uint32_t microseconds, uint8_t* flag);
  // int 15h AH=83h AL=1: forgets a running wait; its flag is not set.
  void cancelTimedWait();

  // Host side: whether a wait is running, and when it ends.
  bool timedWaitRunning() const { return running_; }
  uint64_t timedWaitEnd() const { return end_; }

  // The machine time of the first periodic tick at or after `t`.
  static uint64_t nextTickAtOrAfter(uint64_t t);

 private:
  Machine& machine_;
  bool running_ = false;
  uint64_t end_ = 0;
  uint64_t generation_ = 0;  // tells a cancelled wait's timer from the current one
};

}  // namespace tarvo::platform
