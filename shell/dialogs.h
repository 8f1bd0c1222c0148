// The help screen, the last DOS screen and the exit warning.
#pragma once

#include <cstdint>

namespace tarvo::shell {

void showHelp();
void showLastDosScreen(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t scheme);
uint8_t confirmExit();

}  // namespace tarvo::shell
