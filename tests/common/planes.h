// Pixels of the 640 x 480 16-colour screen read straight from video memory.
#pragma once

#include <cstdint>

#include "platform/videomemory.h"

namespace tarvo::test {

constexpr uint16_t kBytesPerRow = 80;

// The colour index 0..15 of pixel (x, y) of the surface that starts at
// `start`, from the four planes.
inline uint8_t colourIndexAt(const platform::VideoMemory& memory, uint16_t x, uint16_t y, uint16_t start = 0) {
  return memory.colourIndex(uint16_t(start + y * kBytesPerRow + x / 8), x % 8);
}

}  // namespace tarvo::test
