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

// Effects; each hides the pointer for its duration and ties every step to
// the vertical retrace.
void fadeOut();
void fadeIn();
void blackOut();
void restorePalette();
void stretchFadeOut();

// The whole DAC into paletteBuffer, after a retrace; no pointer handling.
void readDacToPalette();

// Single colours, through the attribute palette register of `attribute`.
uint8_t getAttributeDacIndex(uint8_t attribute);
void readAttributeColour(uint8_t attribute);
void writeAttributeColour(uint8_t attribute);

// Palette files, on a file slot that is already open.
constexpr uint16_t kPaletteFileSize = 767;
void loadPaletteFromSlot(uint16_t slot);
// The result of the write, as rawWrite gives it.
uint16_t savePaletteToSlot(uint16_t slot);

}  // namespace tarvo::device
