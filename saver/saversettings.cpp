/*
 * Shows the dialog that sets the saver type and the idle time, and lets the user try the saver.
 * runSaverSettings() hands runSettingsWindow() the functions that load, save, draw and take input.
 * runWindow() edits util().settings in place, and the drawing helpers read their values from
 * there, so a setting must be changed before its part of the window is redrawn.
 */
#include "saver/saversettings.h"

#include <cstdio>

#include "device/draw.h"
#include "device/keyboard.h"
#include "device/mouse.h"
#include "device/text.h"
#include "platform/messages.h"
#include "saver/savertypes.h"
#include "toolkit/input.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"
#include "utilities/settings.h"
#include "utilities/utilities.h"

namespace tarvo::saver {

namespace {

using toolkit::tk;
using utilities::SettingsRecord;
using utilities::util;

constexpr uint16_t kScheme = 7;
constexpr uint16_t kBlack = 0, kGrey = 7;
using device::align::kCentred;
// drawWindow() saves the drawing state in this slot, and runSettingsWindow() is given the same
// number, so the two must stay equal.
constexpr uint16_t kDrawStateSlot = 2;

constexpr uint8_t kRaise = 1, kLower = 2;
// runWindow() tests 'A' before the letters of the types and 'P' after them: a type keyed 'A' could
// never be chosen, and one keyed 'P' would hide the preview.
constexpr uint8_t kCancel = 'A', kPreview = 'P';
constexpr uint16_t kFewestMinutes = 1, kMostMinutes = 10;

// Each animation's button carries its label at the centre and has the
// selection frame two pixels outside.
uint16_t centreX(const SaverType& b) { return uint16_t((b.left + b.right) / 2); }
uint16_t centreY(const SaverType& b) { return uint16_t((b.top + b.bottom) / 2); }

// The underline is a second string drawn one pixel lower, so both rely on the same font and
// alignment.
void drawLabel(uint16_t x, uint16_t y, const char* label, const char* underline, uint8_t hotkey) {
  const char* shown = platform::tr(label);
  char line[20];
  device::drawText(x, y, shown);
  device::drawText(x, uint16_t(y + 1), toolkit::underlineOf(label, shown, underline, hotkey, line));
}

// The current type's button framed in black; grey erases the other frames.
void drawSelectionFrames() {
  // Types count from 1 and the table from 0. All frames are redrawn, so the previous choice need
  // not be known.
  for (uint16_t type = 1; type <= kSaverTypes.size(); ++type) {
    const SaverType& b = kSaverTypes[type - 1];
    const uint16_t colour = type == util().settings.saverType ? kBlack : kGrey;
    device::drawFrame(uint16_t(b.left - 2), uint16_t(b.top - 2), uint16_t(b.right + 2), uint16_t(b.bottom + 2),
                      colour);
  }
}

// The idle time between the "+" and "-" buttons, in the current colour.
void drawIdleMinutes() {
  // The text position is the middle of the box and relies on the centred alignment that
  // drawWindow() leaves set.
  toolkit::drawValueBox(160, 206, 180, 234);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%u", unsigned(util().settings.idleMinutes));
  device::drawText(171, 220, digits);
}

void drawWindow() {
  toolkit::openDialog(120, 120, 520, 320, kScheme, 1);
  toolkit::drawTitle(5, 15, platform::tr("*** Tarvo  Bildschirmschoner ***"));
  toolkit::okButton(kScheme, kBlack);
  toolkit::cancelButton(kScheme, kBlack);

  for (const SaverType& b : kSaverTypes) toolkit::drawButton(b.left, b.top, b.right, b.bottom, kScheme, b.key);
  toolkit::drawButton(290, 240, 460, 265, kScheme, kPreview);

  // Saved before the colour, font and alignment change; the labels need the centred alignment
  // because they are placed by button centres.
  toolkit::saveDrawState(kDrawStateSlot);
  device::setTextColour(kBlack);
  device::setFont(1, 0);
  device::setTextAlign(kCentred, kCentred);
  for (const SaverType& b : kSaverTypes) drawLabel(centreX(b), centreY(b), b.name, b.underline, b.key);
  // The button's centre, halves dropped: (290 + 460) / 2 = 375 and (240 + 265) / 2 = 252.
  drawLabel(375, 252, platform::N_("Probe des Schoners"), "_                 ", kPreview);

  drawSelectionFrames();

  toolkit::drawButton(160, 185, 180, 205, kScheme, kRaise);
  device::drawText(170, 195, "+");
  toolkit::drawButton(160, 235, 180, 255, kScheme, kLower);
  device::drawText(170, 245, "-");
  device::drawText(195, 220, platform::tr("min"));

  device::drawFrame(240, 170, 510, 270, kBlack);
  device::drawFrame(130, 170, 210, 270, kBlack);
  device::drawText(375, 160, platform::tr("Schonertype"));
  device::drawText(170, 160, platform::tr("Wartezeit"));
  device::drawText(375, 280, platform::tr("ben\x94tigen 152kByte XMS-Speicher"));

  drawIdleMinutes();
}

// The type a letter chooses in either case, 0 for any other code.
uint16_t typeOf(uint8_t code) {
  // 'b' (0x62) becomes 'B' (0x42); the table's keys must therefore be capitals to match.
  const uint8_t upper = code >= 'a' && code <= 'z' ? uint8_t(code - 0x20) : code;
  for (uint16_t type = 1; type <= kSaverTypes.size(); ++type)
    if (kSaverTypes[type - 1].key == upper) return type;
  return 0;
}

// Handles codes until Enter or "Abbruch"; true for Enter.
bool runWindow() {
  // A reference to the live settings: "Abbruch" undoes nothing here, it only returns false to the
  // caller.
  SettingsRecord& settings = util().settings;
  for (;;) {
    // Esc stands for "Abbruch".
    const uint8_t code = toolkit::waitForWindowCode(kCancel);
    if (code == device::key::kEnter) return true;
    if (code == 'a' || code == 'A') return false;
    if (code == kRaise || code == kLower) {
      // The limits are tested for equality, so they hold only for a value that starts within
      // 1..10; at 10, "+" leaves 10.
      if (code == kRaise && settings.idleMinutes != kMostMinutes) ++settings.idleMinutes;
      if (code == kLower && settings.idleMinutes != kFewestMinutes) --settings.idleMinutes;
      drawIdleMinutes();
    } else if (const uint16_t type = typeOf(code)) {
      settings.saverType = type;
      drawSelectionFrames();
    } else if (code == 'p' || code == 'P') {
      // The saver as the running program connects it: the entry the idle
      // check calls too.
      toolkit::utilities().runScreenSaver();
    }
  }
}

}  // namespace

void runSaverSettings() {
  // With a dialog already open the call does nothing.
  if (tk().windows.dialogOpen) return;
  utilities::runSettingsWindow({utilities::loadSaverSettings, utilities::saveSaverSettings, drawWindow, runWindow,
                                &SettingsRecord::idleMinutes, &SettingsRecord::saverType, kDrawStateSlot});
}

}  // namespace tarvo::saver
