#include "saver/saver.h"

#include "device/device.h"
#include "device/draw.h"
#include "device/keyboard.h"
#include "device/machine.h"
#include "device/mouse.h"
#include "device/palette.h"
#include "device/screenmem.h"
#include "device/text.h"
#include "saver/animation.h"
#include "saver/savertypes.h"
#include "toolkit/clock.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "utilities/makerpanel.h"
#include "utilities/utilities.h"
#include "platform/messages.h"

namespace tarvo::saver {

namespace {

constexpr uint16_t kStatusB = 11;
constexpr uint8_t kBinaryMode = 0x04;
constexpr uint16_t kSeconds = 0, kMinutes = 2, kHours = 4;

constexpr const char* kXmsError = platform::N_("XMS-Display Error !!!");
constexpr const char* kXmsAdvice = platform::N_("Bitte starten sie Ihren Computer neu ohne den XMS-Treiber.");

// Without the picture in XMS the screen just stays dark until the user
// returns; the picture itself is never touched.
void waitBlanked() {
  device::mouseMoved();
  while (device::readKeyWhileWaiting() == 0 && device::mouseMoved() == 0) {
  }
  device::fadeIn();
}

}  // namespace

uint32_t secondsOfDay() {
  const uint32_t hours = readClockRegister(kHours);
  const uint32_t minutes = readClockRegister(kMinutes);
  return hours * 3600 + minutes * 60 + readClockRegister(kSeconds);
}

Random::Random() : state_(secondsOfDay()) {}

uint16_t Random::next() {
  state_ = state_ * 1103515245u + 12345u;
  return uint16_t((state_ >> 16) & 0x7FFF);
}

void runSteps(uint32_t intervalMicroseconds, const Step& step) {
  device::mouseMoved();
  for (;;) {
    device::startTimedWait(intervalMicroseconds);
    step();
    uint16_t input = device::readKey();
    if (input == 0) input = device::mouseMoved();
    device::waitTimedWait();
    if (input != 0) return;
  }
}

// The caller's drawing state and both save slots are kept here: the
// animations, the maker panel and the clock use the slots meanwhile, and a
// window open behind the saver still needs what it saved in them.
void runScreenSaver() {
  // The fade back ends on the colours shown now, also those the palette
  // editor has changed in the DAC and not yet saved.
  device::readDacToPalette();
  device::fadeOut();
  const device::DrawState callerState = device::dev().draw;
  const auto callerSlots = toolkit::tk().drawStateSlots;
  device::hidePointer();
  // The parked picture keeps the dial without hands; they are drawn afresh
  // at the time the saver ends.
  toolkit::eraseClockHands();
  if (device::dev().machine.info.xmsPresent == 1 && device::saveScreenToXms() == 0)
    playSaverAnimation();
  else
    waitBlanked();
  toolkit::forgetMinuteHand();
  device::dev().draw = callerState;
  device::setFont(callerState.font, callerState.sizeMode);
  toolkit::updateClock();
  toolkit::tk().drawStateSlots = callerSlots;
  device::showPointer();
}

void playSaverAnimation() {
  // The parked copy holds only the visible lines: the panel below them is
  // drawn again on the emptied memory.
  utilities::prepareMakerPanel();
  device::restorePalette();
  const uint16_t type = utilities::util().settings.saverType;
  if (const SaverType* animation = findSaverType(type)) runSteps(kStepIntervals[type - 1], animation->start());
  device::blackOut();
  const uint16_t failed = device::restoreScreenFromXms();
  device::fadeIn();
  if (failed) {
    toolkit::openWindow(100, 100, 540, 380, 4, 0);
    device::drawText(140, 140, platform::tr(kXmsError));
    device::drawText(140, 170, platform::tr(kXmsAdvice));
  }
}

uint16_t readClockRegister(uint16_t reg) {
  const uint8_t statusB = uint8_t(device::readCmos(kStatusB));
  const uint8_t value = uint8_t(device::readCmos(reg));
  if (statusB & kBinaryMode) return value;
  return uint16_t((value >> 4) * 10 + (value & 0x0F));
}

}  // namespace tarvo::saver
