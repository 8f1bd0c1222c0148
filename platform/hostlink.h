// What the virtual PC asks of the front end that runs it (window or script).
#pragma once

#include <cstdint>
#include <limits>

namespace tarvo::platform {

class Machine;

class HostLink {
 public:
  static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
  virtual ~HostLink() = default;

  // Hands the machine every host event that is due at the machine's clock time:
  // keys (Keyboard::hostKey…), mouse motion and buttons, broadcasts, a request
  // to end the run (Machine::requestExit).
  virtual void deliver(Machine& machine) = 0;
  // Machine time of the next event deliver() will hand over, or kNever.
  virtual uint64_t nextEventTime(const Machine& machine) = 0;
  // The program has nothing to do until `until` (machine time). A real-time
  // front end sleeps, waking early for host events; a virtual one returns.
  virtual void sleepUntil(Machine& machine, uint64_t until) = 0;
  // The program looked for a keystroke and found none.
  virtual void inputIdle(Machine&) {}
};

}  // namespace tarvo::platform
