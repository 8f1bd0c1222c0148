// A Microsoft-compatible mouse driver (int 33h) and the mouse behind it.
#pragma once

#include <cstdint>

#include "platform/pointer.h"

namespace tarvo::platform {

class Machine;

class MouseDriver {
 public:
  explicit MouseDriver(Machine& machine);

  // Host side.
  void hostMotion(int dx, int dy);          // mickeys
  void hostButtons(uint16_t buttons);       // bit 0 left, bit 1 right, bit 2 middle
  PointerImage pointerImage() const;        // for scan-out

 private:
  Machine& machine_;
};

}  // namespace tarvo::platform
