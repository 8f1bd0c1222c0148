#include "toolkit/input.h"

#include "device/device.h"
#include "device/keyboard.h"
#include "device/mouse.h"
#include "device/netware.h"
#include "toolkit/clock.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"

namespace tarvo::toolkit {

namespace {

using namespace device::key;

uint32_t idleLimit() { return uint32_t(utilities().idleMinutes()) * 60; }

uint16_t translateFunctionKey(uint16_t code) {
  if (code == kF10) return command::kExit;
  if (code == kF1) return command::kHelp;
  if (code == kF2) return command::kSetup;
  if (code == kF3) return command::kLastDosScreen;
  if (code == kF4) return command::kDosShell;
  return code;
}

// F9..F5, tested in this order, and the utility windows they open.
struct FunctionKeyUtility {
  uint16_t code;
  void (UtilityServices::*run)();
};
constexpr FunctionKeyUtility kUtilities[] = {
    {kF9, &UtilityServices::runPaletteEditor}, {kF8, &UtilityServices::runSystemInfo},
    {kF7, &UtilityServices::runSaverSettings}, {kF6, &UtilityServices::runMouseSettings},
    {kF5, &UtilityServices::runNetworkInfo},
};

}  // namespace

UtilityServices& utilities() {
  static UtilityServices defaults;
  UtilityServices* services = tk().utilities;
  return services ? *services : defaults;
}

uint32_t idleSeconds() { return uint32_t(device::pc().now() / 1'000'000); }

// A movement or a saver run restarts the timer.
void checkIdle(uint32_t& idleStart) {
  if (device::mouseMoved()) idleStart = idleSeconds();
  if (idleSeconds() - idleStart >= idleLimit()) {
    utilities().runScreenSaver();
    idleStart = idleSeconds();
  }
}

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
      code = device::readKeyWhileWaiting();
      if (code == 0) code = device::readClick();
      broadcastPending = device::dev().netware.info.present && device::fetchBroadcast() != 0;
    } while (code == 0 && !broadcastPending);

    // Without a broadcast window the fetched message is dropped.
    if (broadcastPending) {
      utilities().runBroadcastWindow();
      idleStart = idleSeconds();
      code = 0;
    }
    code = translateFunctionKey(code);
    if (findZone(uint8_t(code)) != 0 && tk().lastLookup.enabled) animatePress();

    // A utility that opens nothing consumes its code and, as one that
    // refuses to open over a dialog, leaves lastLookup as the lookup left
    // it, so the call returns 0.
    for (const FunctionKeyUtility& utility : kUtilities) {
      if (code != utility.code) continue;
      (utilities().*utility.run)();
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
  const uint16_t code = device::readKeyWhileWaiting();
  return code != 0 ? code : device::readClick();
}

uint8_t waitForWindowCode(uint8_t escapeAs) {
  tk().lastLookup.left = 0;
  tk().lastLookup.enabled = 0;
  uint32_t idleStart = idleSeconds();
  uint8_t code = 0;
  while ((code = uint8_t(pollDialogInput(idleStart))) == 0) {
  }
  if (code == kEsc) code = escapeAs;
  if (findZone(code) != 0 && tk().lastLookup.enabled) animatePress();
  return code;
}

void waitForAcknowledge() {
  uint32_t idleStart = idleSeconds();
  uint8_t code = 0;
  while ((code = uint8_t(pollDialogInput(idleStart))) != kEnter && code != kEsc) {
  }
  if (findZone(uint8_t(kEnter)) != 0 && tk().lastLookup.enabled) animatePress();
}

void closeOnAcknowledge(uint16_t drawStateSlot) {
  device::readKey();
  device::setNormalPointer();
  device::mouseMoved();
  waitForAcknowledge();
  leaveUtilityWindow(drawStateSlot);
}

void leaveUtilityWindow(uint16_t drawStateSlot) {
  closeDialog();
  restoreDrawState(drawStateSlot);
  tk().lastLookup.left = 100;
  tk().lastLookup.enabled = 0;
}

}  // namespace tarvo::toolkit
