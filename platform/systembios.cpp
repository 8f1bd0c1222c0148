/*
 * Runs one timed wait at a time: its end is rounded up to a 1024 Hz tick, and a machine timer
 * scheduled for then sets the flag's bit.
 */
#include "platform/systembios.h"

#include "platform/machine.h"

namespace tarvo::platform {

uint64_t SystemBios::nextTickAtOrAfter(uint64_t t) {
  if (t == 0) return 0;
  // Tick k falls at ceil(k * 1e6 / 1024) µs; the first with that >= t.
  const uint64_t tick = (t - 1) * kTicksPerSecond / 1000000 + 1;
  // t = 977 gives tick 1 at 977; t = 978 gives tick 2 at 1954.
  return (tick * 1000000 + kTicksPerSecond - 1) / kTicksPerSecond;
}

bool SystemBios::startTimedWait(uint32_t microseconds, uint8_t* flag) {
  machine_.service();
  if (machine_.config().timedWaitRefused || running_ || !flag) return false;
  running_ = true;
  end_ = nextTickAtOrAfter(machine_.now() + microseconds);
  const uint64_t generation = ++generation_;
  machine_.scheduleTimer(end_, [this, flag, generation] {
    // A cancelled wait's timer still fires, but its older generation keeps it from ending a newer
    // wait.
    if (!running_ || generation != generation_) return;
    running_ = false;
    *flag |= 0x80;
  });
  return true;
}

void SystemBios::cancelTimedWait() {
  machine_.service();
  running_ = false;
  ++generation_;
}

}  // namespace tarvo::platform
