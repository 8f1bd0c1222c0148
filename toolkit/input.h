// The command input loop through which all waiting goes.
#pragma once

#include <cstdint>

namespace tarvo::toolkit {

using CommandCode = uint8_t;

// The codes readCommand makes of F1..F4 and F10, which the menu shell acts
// on; help and exit are the letters of their buttons.
namespace command {
constexpr CommandCode kSetup = 1, kLastDosScreen = 2, kDosShell = 3, kHelp = 'H', kExit = 'Z';
}  // namespace command

// The places where the loop calls the layers above it: the utility windows
// on F5..F9, the screen saver at the idle limit, the broadcast window, and
// the idle time of the settings. The shell implements them; what it leaves
// as it is here consumes its code and opens nothing, and the idle time is
// one minute.
class UtilityServices {
 public:
  virtual ~UtilityServices() = default;
  virtual void runNetworkInfo() {}
  virtual void runMouseSettings() {}
  virtual void runSaverSettings() {}
  virtual void runSystemInfo() {}
  virtual void runPaletteEditor() {}
  virtual void runScreenSaver() {}
  virtual void runBroadcastWindow() {}
  virtual uint16_t idleMinutes() { return 1; }
};

// The services of the running program; the defaults until one is set.
UtilityServices& utilities();

// The next command; callers keep the low byte and call again while it is 0.
uint16_t readCommand();
// One input poll of a utility window; `idleStart` is its idle timer in whole
// seconds, set when the window starts waiting.
uint16_t pollDialogInput(uint32_t& idleStart);
// Whole seconds on the idle clock.
uint32_t idleSeconds();
// The idle rule of every waiting loop: a mouse movement restarts the timer;
// at the idle limit the screen saver runs and the timer restarts.
void checkIdle(uint32_t& idleStart);

// The frame of the utility windows. The next code through pollDialogInput,
// with lastLookup cleared and the idle timer started first; Esc becomes
// `escapeAs`, and a code whose zone is an enabled button shows it pressed.
uint8_t waitForWindowCode(uint8_t escapeAs);
// Waits until Enter or Esc (a click on "OK" gives Enter), dropping every
// other code, and shows the OK button pressed.
void waitForAcknowledge();
// The steps every utility window leaves by: the dialog closed, the drawing
// state of `drawStateSlot` back, and lastLookup set so that readCommand goes
// on waiting instead of handing a code to its caller.
void leaveUtilityWindow(uint16_t drawStateSlot);
// How an information window ends once it is drawn: the key typed meanwhile
// is dropped, the normal pointer comes back and the motion so far is
// forgotten; then waitForAcknowledge and leaveUtilityWindow(drawStateSlot).
void closeOnAcknowledge(uint16_t drawStateSlot);

}  // namespace tarvo::toolkit
