#include "toolkit/buttonstates.h"

#include <cstring>

#include "device/draw.h"
#include "device/mouse.h"
#include "device/keyboard.h"
#include "device/text.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"
#include "platform/messages.h"

namespace tarvo::toolkit {

namespace {

using device::align::kCentred;

// Face colour and grey label colour by scheme.
struct StateColours {
  uint8_t face, grey;
};
constexpr StateColours kStates[8] = {{7, 8}, {9, 1}, {10, 2}, {11, 3}, {12, 4}, {13, 5}, {6, 8}, {7, 8}};
const StateColours& stateColours(uint8_t scheme) { return kStates[scheme > 7 ? 0 : scheme]; }

// The labelled buttons of a window's bottom row lie 21 pixels above its bottom.
bool inBottomRow(const HotZone& z) { return int(topWindowRect().bottom) - int(z.top) < 22; }

// Clears the face inside the bevel (label and any frame go with it) and
// writes the label with its underline where textButton put them.
void redrawFace(const HotZone& z, const char* label, uint8_t hotkey, uint8_t labelColour) {
  device::hidePointer();
  device::fillBoxRaw(uint16_t(z.left + 3), uint16_t(z.top + 3), uint16_t(z.right - 3), uint16_t(z.bottom - 3),
                     stateColours(z.scheme).face);
  device::showPointer();
  device::setFont(1, 0);
  device::setTextColour(labelColour);
  device::setTextAlign(kCentred, kCentred);
  const uint16_t x = uint16_t(z.right - (z.right - z.left) / 2);
  const uint16_t y = uint16_t(z.bottom - 10);
  device::drawText(x, y, label);
  char line[20];
  underlineFor(label, hotkey, line);
  device::drawText(uint16_t(x - 1), y, line);
}

// Sets the button's zone to `enabled` and, for a bottom-row button whose
// state changed, redraws it greyed or in its label colour.
void switchButton(const char* label, uint8_t key, uint8_t enabled) {
  saveDrawState(1);
  char text[20];
  std::strncpy(text, label ? label : "", 19);
  text[19] = 0;
  const uint8_t zoneKey = std::strcmp(text, "OK") == 0 ? uint8_t(device::key::kEnter) : key;
  if (const uint16_t slot = findZone(zoneKey)) {
    HotZone& zone = tk().zones.slots[slot];
    const HotZone& before = tk().lastLookup;
    zone.enabled = enabled;
    if (!inBottomRow(before)) {
      zone.enabled = before.enabled;
    } else if (before.enabled != enabled) {
      redrawFace(before, text, key, enabled ? before.labelColour : stateColours(before.scheme).grey);
    }
  }
  restoreDrawState(1);
}

}  // namespace

void disableZone(uint8_t key) { setZoneEnabled(key, 0); }
void enableZone(uint8_t key) { setZoneEnabled(key, 1); }

void disableButton(const char* label, uint8_t key) { switchButton(label, key, 0); }
void enableButton(const char* label, uint8_t key) { switchButton(label, key, 1); }

void disableOkButton() { disableButton("OK", 'O'); }
void disableBackButton() { disableButton(platform::tr("zur\x81" "ck"), 'z'); }
void disableCancelButton() { disableButton(platform::tr("Abbruch"), 'A'); }
void enableOkButton() { enableButton("OK", 'O'); }
void enableBackButton() { enableButton(platform::tr("zur\x81" "ck"), 'z'); }
void enableCancelButton() { enableButton(platform::tr("Abbruch"), 'A'); }

}  // namespace tarvo::toolkit
