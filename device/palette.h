// Palette, single colours and the screen effects.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo::device {

struct AttributeColour {
  uint16_t red = 0, green = 0, blue = 0;
};

struct PaletteState {
  std::array<uint8_t, 768> paletteBuffer{};
  std::array<uint8_t, 768> fadeBuffer{};
  AttributeColour attributeColour;
};

}  // namespace tarvo::device
