// The mouse pointer as the driver draws it over the picture.
#pragma once

#include <cstdint>

namespace tarvo::platform {

struct PointerImage {
  bool visible = false;          // hide counter at 0 and a driver present
  uint16_t x = 0, y = 0;         // hot spot position in pixels
  int16_t hotX = 0, hotY = 0;    // hot spot within the 16 x 16 shape
  // Shown pixel = (screen AND screenMask) XOR cursorMask, on the colour index;
  // bit 15 of a row is its leftmost pixel.
  uint16_t screenMask[16]{};
  uint16_t cursorMask[16]{};
};

}  // namespace tarvo::platform
