// The mouse driver's pointer, its two shapes, motion and sensitivity.
#pragma once

#include <cstdint>

namespace tarvo::device {

// Each hidePointer is matched by one showPointer: the driver counts them.
void showPointer();
void hidePointer();
// The arrow, hot spot at its tip (0, 0); the hourglass, hot spot (8, 8).
void setNormalPointer();
void setBusyPointer();
// 1 when the mouse moved at least 10 mickeys (11 left or up) on either axis
// since the last call, else 0.
uint16_t mouseMoved();
// Mickeys per 8 pixels; any value goes to the driver as it is.
void setMouseRatio(uint16_t horizontal, uint16_t vertical);
// The pointer's hot spot may move over left..right, top..bottom.
void setPointerRange(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom);

}  // namespace tarvo::device
