/*
 * Announces a NetWare broadcast with a tone, then shows its text centred in an information window
 * sized to its length. The tone is stopped before the window opens. Opening and closing share one
 * draw-state slot, so both calls must name the same one.
 */
#include "utilities/broadcastwindow.h"

#include <cstring>

#include "device/device.h"
#include "device/draw.h"
#include "device/machine.h"
#include "device/mouse.h"
#include "device/netware.h"
#include "device/text.h"
#include "toolkit/input.h"
#include "toolkit/toolkit.h"
#include "utilities/infowindow.h"
#include "platform/messages.h"

namespace tarvo::utilities {

namespace {

using device::align::kCentred;

constexpr uint16_t kDrawStateSlot = 2;
constexpr uint16_t kToneHz = 600, kToneMs = 300;
// The window is 320 pixels wide up to 31 characters and 10 wider for each
// further one.
constexpr uint16_t kNarrowestHalfSteps = 30;

}  // namespace

void runBroadcastWindow() {
  if (toolkit::tk().windows.dialogOpen) return;
  const char* text = device::dev().netware.info.broadcastText;
  if (!text) text = "";

  device::setBusyPointer();
  device::sound(kToneHz);
  device::delayMilliseconds(kToneMs);
  device::noSound();

  const uint16_t n = uint16_t(std::strlen(text));
  // An empty text makes n - 1 wrap to 65535, which the minimum test would let through, hence the
  // separate test for 0. With 41 characters w is 40 and the window runs from x = 110 to 530.
  uint16_t w = uint16_t(n - 1);
  if (n == 0 || w < kNarrowestHalfSteps) w = kNarrowestHalfSteps;
  openInfoWindow(uint16_t(310 - 5 * w), 160, uint16_t(330 + 5 * w), 250, platform::tr("*** Tarvo  Novell-BroadCast ***"),
                 BusyPointer::kSetBefore, kDrawStateSlot);
  device::setTextAlign(kCentred, kCentred);
  device::drawText(320, 200, text);

  toolkit::closeOnAcknowledge(kDrawStateSlot);
}

}  // namespace tarvo::utilities
