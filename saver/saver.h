// The screen saver: the picture parked in XMS while an animation plays.
#pragma once

#include <cstdint>

namespace tarvo::saver {

// The five animations by saverType; the step interval of each, in microseconds.
constexpr uint32_t kStepIntervals[5] = {19000, 19000, 11000, 30000, 20000};

void runScreenSaver();
void playSaverAnimation();
uint16_t readClockRegister(uint16_t reg);

}  // namespace tarvo::saver
