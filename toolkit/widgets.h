// The drawing-state save slots and the smaller widgets.
#pragma once

#include <cstdint>

namespace tarvo::toolkit {

// Slot 1 or 2; any other slot number is ignored.
void saveDrawState(uint16_t slot);
void restoreDrawState(uint16_t slot);

}  // namespace tarvo::toolkit

namespace tarvo::toolkit {

void drawTitle(uint16_t scheme, uint16_t textColour, const char* text);
void drawSlider(uint16_t x, uint16_t y, uint8_t keyBase);
void showSliderValue(uint16_t x, uint16_t y, uint16_t value, uint16_t number);

}  // namespace tarvo::toolkit
