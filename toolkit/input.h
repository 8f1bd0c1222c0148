// The command input loop through which all waiting goes.
#pragma once

#include <cstdint>

namespace tarvo::toolkit {

using CommandCode = uint8_t;

// The places where the loop calls the layers above it: the utility windows
// on F5..F9, the screen saver at the idle limit, the broadcast window, and
// the idle time of the settings. Unset entries consume their code and open
// nothing; an unset idleMinutes reads as 1.
struct UtilityHooks {
  void (*runNetworkInfo)() = nullptr;
  void (*runMouseSettings)() = nullptr;
  void (*runSaverSettings)() = nullptr;
  void (*runSystemInfo)() = nullptr;
  void (*runPaletteEditor)() = nullptr;
  void (*runScreenSaver)() = nullptr;
  void (*runBroadcastWindow)() = nullptr;
  uint16_t (*idleMinutes)() = nullptr;
};

// The next command; callers keep the low byte and call again while it is 0.
uint16_t readCommand();
// One input poll of a utility window; `idleStart` is its idle timer in whole
// seconds, set when the window starts waiting.
uint16_t pollDialogInput(uint32_t& idleStart);
// Whole seconds on the idle clock.
uint32_t idleSeconds();

}  // namespace tarvo::toolkit
