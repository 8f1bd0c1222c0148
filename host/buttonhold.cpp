/*
 * Records when each button goes down and, for the current pump, decides whether its release must
 * wait.
 */
#include "host/buttonhold.h"

#include "platform/machine.h"

namespace tarvo::host {

namespace {

int buttonIndex(uint16_t bit) { return bit == 1 ? 0 : bit == 2 ? 1 : 2; }

}  // namespace

void ButtonHold::buttons(uint16_t mask) {
  for (uint16_t bit : {uint16_t(1), uint16_t(2), uint16_t(4)})
    if ((mask & bit) && !(down_ & bit)) pressedAt_[buttonIndex(bit)] = machine_.now();
  down_ = mask;
  to_.buttons(mask);
}

bool ButtonHold::holdsRelease(uint16_t bit) {
  if (!(down_ & bit)) return false;
  const uint64_t until = pressedAt_[buttonIndex(bit)] + kShortestPressUs;
  // Compares with the pump's start, not the present time: a press at 100000 is held by pumps
  // starting before 140000.
  if (pumpAt_ >= until) return false;
  heldUntil_ = until;
  return true;
}

}  // namespace tarvo::host
