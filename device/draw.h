// Drawing primitives and the drawing state.
#pragma once

#include <cstdint>

namespace tarvo::device {

struct ClipRect {
  uint16_t left = 0, right = 640, top = 0, bottom = 480;
};

struct DrawState {
  uint16_t textColour = 0;
  uint16_t font = 0;
  uint16_t sizeMode = 0;
  uint16_t horizontalAlign = 0;
  uint16_t verticalAlign = 0;
};

}  // namespace tarvo::device
