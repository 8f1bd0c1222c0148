// A screen rectangle, corners included.
#pragma once

#include <cstdint>

namespace tarvo::device {

struct Rect {
  uint16_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace tarvo::device
