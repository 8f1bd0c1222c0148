// Saving screen memory: a dialog's rectangle in DOS memory, the whole screen in XMS.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo::device {

struct RectangleStore {
  uint16_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  uint16_t segment = 0;  // 0 when nothing is held
};

struct ScreenStore {
  std::array<uint16_t, 4> handles{};  // XMS handle per plane, 0 when free
};

struct ScreenMemState {
  RectangleStore rectangle;
  ScreenStore screen;
};

}  // namespace tarvo::device
