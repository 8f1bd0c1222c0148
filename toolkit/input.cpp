#include "toolkit/input.h"

#include "device/context.h"
#include "device/keyboard.h"
#include "device/mouse.h"
#include "device/netware.h"
#include "toolkit/clock.h"
#include "toolkit/context.h"
#include "toolkit/zones.h"

namespace tarvo::toolkit {

namespace {

constexpr uint16_t kF1 = 160, kF2 = 161, kF3 = 162, kF4 = 163, kF5 = 164, kF6 = 165, kF7 = 166, kF8 = 167,
                   kF9 = 168, kF10 = 169;

uint32_t idleLimit() {
  const UtilityHooks& hooks = tk().utilities;
  const uint32_t minutes = hooks.idleMinutes ? hooks.idleMinutes() : 1;
  return minutes * 60;
}

// The idle rule shared by both loops: a movement or a saver run restarts
// the timer.
void checkIdle(uint32_t& idleStart) {
  if (device::mouseMoved()) idleStart = idleSeconds();
  if (idleSeconds() - idleStart >= idleLimit()) {
    if (tk().utilities.runScreenSaver) tk().utilities.runScreenSaver();
    idleStart = idleSeconds();
  }
}

uint16_t translateFunctionKey(uint16_t code) {
  if (code == kF10) return 90;
  if (code == kF1) return 72;
  if (code == kF2) return 1;
  if (code == kF3) return 2;
  if (code == kF4) return 3;
  return code;
}

// F9..F5, tested in this order, and the utility windows they open.
struct FunctionKeyUtility {
  uint16_t code;
  void (*UtilityHooks::*run)();
};
constexpr FunctionKeyUtility kUtilities[] = {
    {kF9, &UtilityHooks::runPaletteEditor}, {kF8, &UtilityHooks::runSystemInfo},
    {kF7, &UtilityHooks::runSaverSettings}, {kF6, &UtilityHooks::runMouseSettings},
    {kF5, &UtilityHooks::runNetworkInfo},
};

}  // namespace

uint32_t idleSeconds() { return uint32_t(device::pc().now() / 1'000'000); }

uint16_t readCommand() {
  device::readKey();  // a keystroke typed before the call is lost
  uint32_t idleStart = idleSeconds();
  for (;;) {
    tk().lastLookup.left = 0;
    device::mouseMoved();
    uint16_t code = 0;
    bool broadcastPending = false;
    do {
      updateClock();
      checkIdle(idleStart);
      code = device::readKey();
      if (code == 0) code = device::readClick();
      broadcastPending = device::dev().netware.info.present && device::fetchBroadcast() != 0;
    } while (code == 0 && !broadcastPending);

    // Without a broadcast window the fetched message is dropped.
    if (broadcastPending) {
      if (tk().utilities.runBroadcastWindow) tk().utilities.runBroadcastWindow();
      idleStart = idleSeconds();
      code = 0;
    }
    code = translateFunctionKey(code);
    if (findZone(uint8_t(code)) != 0 && tk().lastLookup.enabled) animatePress();

    // A utility without its hook opens nothing: the code is consumed and, as
    // after a utility that refuses to open over a dialog, lastLookup stays
    // as the lookup left it, so the call returns 0.
    for (const FunctionKeyUtility& utility : kUtilities) {
      if (code != utility.code) continue;
      if (void (*run)() = tk().utilities.*utility.run) run();
      idleStart = idleSeconds();
      code = 0;
      break;
    }
    // A disabled button swallows its code; so does a utility window that has
    // just been closed, which leaves lastLookup that way.
    const HotZone& found = tk().lastLookup;
    if (found.left != 0 && found.enabled == 0) continue;
    return code;
  }
}

uint16_t pollDialogInput(uint32_t& idleStart) {
  checkIdle(idleStart);
  const uint16_t code = device::readKey();
  return code != 0 ? code : device::readClick();
}

}  // namespace tarvo::toolkit
