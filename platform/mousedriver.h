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
  // Puts the pointer on (x, y), kept inside the range, without any motion.
  void hostPlacePointer(uint16_t x, uint16_t y);
  PointerImage pointerImage() const;        // for scan-out

 private:
  Machine& machine_;
};

}  // namespace tarvo::platform
