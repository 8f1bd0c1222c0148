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

// The pause loops of the scroll and the stretch effect, mapped to time: one
// pass of the loop counts as 2 us, about what it took on the machines the
// shell was made for. A scroll step (4 095 passes) then lasts 8.19 ms, two
// steps a frame, which looks smooth; the pause after a toggle (65 535
// passes) is 131 ms.
constexpr uint64_t kMicrosecondsPerLoopPass = 2;
constexpr uint32_t kScrollStepPasses = 4095;
constexpr uint32_t kTogglePausePasses = 65535;
void pauseLoop(uint32_t passes);

// Mode 12h with the keyboard hook installed, and back to text mode 3.
void enterGraphicsMode();
void leaveGraphicsMode();

// All 65 536 bytes of the four planes to 0, hidden surface included. The
// caller hides the pointer.
void clearVideoMemory();
// Until the start of the next vertical retrace.
void waitForRetrace();

// The hidden panel: slides it into view above the picture or away again.
void toggleHiddenPanel();
void revealHiddenPanel();
void concealHiddenPanel();

// Where the offset-aware drawing primitives draw.
void selectHiddenSurface();
void selectVisibleSurface();

}  // namespace tarvo::device
