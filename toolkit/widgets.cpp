/*
 * Draws the smaller screen parts straight through the device layer: title bar, slider, value box
 * and timed message. They take their place either from the top entry of the window stack or from
 * the caller's coordinates. Slider buttons also enter the zone table, which is how clicks and keys
 * find them. drawSlider has to run before showSliderValue, which repaints only the insides of what
 * the first one drew.
 */
#include "toolkit/widgets.h"

#include <cstdio>

#include "device/device.h"
#include "device/draw.h"
#include "device/machine.h"
#include "device/mouse.h"
#include "device/text.h"
#include "toolkit/toolkit.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"
#include "platform/messages.h"

namespace tarvo::toolkit {

namespace {

using device::align::kCentred;
constexpr uint16_t kMessageMilliseconds = 2500;

// Font, colour and alignment are whatever the caller has set; the longest value, 65535, needs six
// of the eight bytes.
void drawNumber(uint16_t x, uint16_t y, uint16_t value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%u", unsigned(value));
  device::drawText(x, y, digits);
}

// Font 1, black, centred both ways: the labels of the slider.
void useSliderText() {
  device::setFont(1, 0);
  device::setTextColour(0);
  device::setTextAlign(kCentred, kCentred);
}

}  // namespace

// A slot holds one state, not a stack: a second save overwrites the first. drawTitle and
// textButton both use slot 1, so a state kept there does not survive them.
void saveDrawState(uint16_t slot) {
  if (slot == 1 || slot == 2) tk().drawStateSlots[slot - 1] = device::dev().draw;
}

// The glyph table goes with the font: whatever ran since the save may have
// fetched another.
void restoreDrawState(uint16_t slot) {
  if (slot != 1 && slot != 2) return;
  const device::DrawState& saved = tk().drawStateSlots[slot - 1];
  device::dev().draw = saved;
  device::setFont(saved.font, saved.sizeMode);
}

void drawTitle(uint16_t scheme, uint16_t textColour, const char* text) {
  struct BarColours {
    uint16_t bar, light;
  };
  static constexpr BarColours kSchemes[8] = {{8, 7}, {1, 9},  {2, 10}, {3, 11},
                                             {4, 12}, {5, 13}, {8, 6}, {8, 7}};
  const BarColours colours = kSchemes[scheme > 7 ? 0 : scheme];

  saveDrawState(1);
  // This is the pointer's confinement rectangle, 4 pixels short of the window's right edge. A
  // window opened from x 100 to 300 gives right = 296, so the bar's frame ends at 295. Windows
  // opened with a style other than 1 are not pushed, and the title would land on the entry below.
  const Rect w = topWindowRect();
  const uint16_t left = w.left, top = w.top, right = w.right;
  device::hidePointer();
  device::fillBoxRaw(uint16_t(left + 5), uint16_t(top + 5), uint16_t(right - 1), uint16_t(top + 23), colours.bar);
  device::drawFrame(uint16_t(left + 4), uint16_t(top + 4), uint16_t(right - 1), uint16_t(top + 23), 0);
  device::drawRunRaw(uint16_t(left + 5), uint16_t(top + 5), uint16_t(top + 22), colours.light);
  device::drawSpanRaw(uint16_t(left + 5), uint16_t(top + 5), uint16_t(right - 2), colours.light);
  device::drawRunRaw(uint16_t(right - 2), uint16_t(top + 5), uint16_t(top + 22), colours.light);
  device::drawSpanRaw(uint16_t(left + 5), uint16_t(top + 22), uint16_t(right - 2), colours.light);
  device::showPointer();

  device::setFont(1, 0);
  device::setTextColour(textColour);
  device::setTextAlign(kCentred, kCentred);
  device::drawText(uint16_t(left + (right - left) / 2), uint16_t(top + 14), text);
  restoreDrawState(1);
}

void drawSlider(uint16_t x, uint16_t y, uint8_t keyBase) {
  useSliderText();
  // Each call registers three more zones, so a changed value is shown with showSliderValue instead
  // of drawing the slider again.
  drawButton(x, y, uint16_t(x + 20), uint16_t(y + 20), 7, uint8_t(keyBase + 0x20));
  device::drawText(uint16_t(x + 11), uint16_t(y + 10), "-");
  drawButton(uint16_t(x + 148), y, uint16_t(x + 168), uint16_t(y + 20), 7, uint8_t(keyBase + 0x28));
  device::drawText(uint16_t(x + 158), uint16_t(y + 10), "+");
  // The white track between the two buttons.
  device::fillBox(uint16_t(x + 21), y, uint16_t(x + 147), uint16_t(y + 20), 15);
  device::drawFrame(uint16_t(x + 20), y, uint16_t(x + 148), uint16_t(y + 20), 0);
  // The number button, unlabelled until a value is shown.
  drawButton(uint16_t(x + 178), y, uint16_t(x + 218), uint16_t(y + 20), 7, uint8_t(keyBase + 0x30));
}

// Two pixels of bar per unit: 63, the highest value, fills the track.
void showSliderValue(uint16_t x, uint16_t y, uint16_t value, uint16_t number) {
  useSliderText();
  device::hidePointer();
  device::fillBoxRaw(uint16_t(x + 21), uint16_t(y + 1), uint16_t(x + 147), uint16_t(y + 19), 15);
  // Clears only the face inside the number button's three-pixel edge.
  device::fillBoxRaw(uint16_t(x + 181), uint16_t(y + 3), uint16_t(x + 215), uint16_t(y + 17), 7);
  device::showPointer();
  // Value 0 still paints one column. Nothing clamps the value: 64 would end at x + 149, on the "+"
  // button.
  device::fillBox(uint16_t(x + 21), uint16_t(y + 1), uint16_t(x + 21 + 2 * value), uint16_t(y + 19), 8);
  device::setFont(0, 0);
  drawNumber(uint16_t(x + 84), uint16_t(y + 11), value);
  drawNumber(uint16_t(x + 199), uint16_t(y + 11), number);
}

void drawValueBox(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  // The fill covers the edges too, so the frame comes second.
  device::fillBox(x1, y1, x2, y2, 15);
  device::drawFrame(x1, y1, x2, y2, 0);
}

void showMessage(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t x, uint16_t y, const char* text) {
  // There is only one saved rectangle and one dialog flag, so a second dialog would overwrite what
  // the first needs to close.
  if (tk().windows.dialogOpen) return;
  device::setFont(1, 0);
  device::setTextColour(0);
  device::setTextAlign(device::align::kLeft, kCentred);
  openDialog(x1, y1, x2, y2, 4, 0);
  device::drawText(x, y, text);
  device::delayMilliseconds(kMessageMilliseconds);
  closeDialog();
}

// The box is centred on a 640 by 480 screen: (180 + 460) / 2 = 320 and (225 + 255) / 2 = 240, the
// text's y.
void showSaveFailure() { showMessage(180, 225, 460, 255, 190, 240, platform::tr("Fehler beim Speichern!")); }

void showReadFailure() { showMessage(180, 225, 460, 255, 190, 240, platform::tr("Fehler beim Lesen!")); }

}  // namespace tarvo::toolkit
