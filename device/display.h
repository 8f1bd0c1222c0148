// Display mode, retrace and the smooth scroll of the hidden panel.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace tarvo::device {

struct DisplayState {
  uint16_t bytesPerLine = 80;
  uint32_t surfaceOffset = 0;  // low 16 bits used: 0 or hiddenOffset
  uint16_t scrollOffset = 0;
  static constexpr uint16_t hiddenOffset = 0xEDE0;  // 65 536 - 58 x 80
  platform::InterruptVector savedKeyboardVector;
  bool scrollRunning = false;  // a reveal or conceal is under way
};

}  // namespace tarvo::device
