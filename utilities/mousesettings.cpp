/*
 * Lets the user tune the pointer speed per axis while the new speed is already felt, beside a
 * panel of facts about the mouse driver. The window supplies its load, save, draw and run steps to
 * runSettingsWindow, which calls them in order and puts the old ratios back on cancel. Button
 * codes travel from the zones through the wait loop into the shared settings record, and from
 * there to the number boxes and the driver.
 */
#include "utilities/mousesettings.h"

#include <cstdio>
#include <string>

#include "device/device.h"
#include "device/draw.h"
#include "device/keyboard.h"
#include "device/machine.h"
#include "device/mouse.h"
#include "device/text.h"
#include "toolkit/input.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"
#include "utilities/settings.h"
#include "utilities/utilities.h"
#include "utilities/versiontext.h"
#include "platform/messages.h"

namespace tarvo::utilities {

namespace {

using device::align::kCentred;
using device::align::kLeft;
using device::align::kTop;

constexpr uint8_t kScheme = 7;
constexpr uint16_t kBlack = 0;
constexpr uint16_t kDrawStateSlot = 2;

// These are the zone keys of the four speed buttons. They must stay consecutive, because runWindow
// accepts them with one range test.
constexpr uint8_t kRaiseH = 1, kLowerH = 2, kRaiseV = 3, kLowerV = 4;
constexpr uint8_t kCancel = 'A';
constexpr uint16_t kLowest = 1, kHighest = 50;
constexpr uint16_t kDefaultH = 8, kDefaultV = 16;
constexpr uint16_t kColumnH = 380, kColumnV = 460;

void drawNumber(uint16_t x, uint16_t y, unsigned value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%u", value);
  device::drawText(x, y, digits);
}

// A ratio between its column's "+" and "-", in the current colour.
void drawRatio(uint16_t x, uint16_t value) {
  // The box is drawn again before the number, so the old digits do not show through when 10
  // becomes 9. The number is placed by its centre, so centred alignment must be in force;
  // drawWindow leaves it set for the later calls from runWindow.
  toolkit::drawValueBox(x, 211, uint16_t(x + 20), 239);
  drawNumber(uint16_t(x + 11), 225, value);
}

void drawDriverInfo() {
  static constexpr const char* kTypes[5] = {platform::N_("Bus-Maus"), platform::N_("seriell"),
                                            platform::N_("InPort-Maus"), platform::N_("PS/2-Maus"),
                                            platform::N_("HP-Maus")};
  const device::MachineInfo& info = device::dev().machine.info;
  // The type counts from 1 and the table from 0, so type 4 reads kTypes[3]. The range test also
  // keeps a type of 0 or above 5 from indexing outside the table.
  if (info.mouseType >= 1 && info.mouseType <= 5) {
    device::drawText(255, 196, platform::tr(kTypes[info.mouseType - 1]));
    device::drawText(255, 216, (std::string(platform::tr("Vers. ")) + versionText(info.mouseVersion).data()).c_str());
    drawNumber(290, 236, info.mouseIrq);
  } else {
    // The driver did not answer the version query.
    device::drawText(220, 270, platform::tr("Treiber nicht Microsoft"));
    device::drawText(233, 280, platform::tr("kompatibel.(keine Antwort)"));
  }
}

// The label is placed at the middle of the 20 by 20 button, which needs centred text alignment set
// by the caller.
void speedButton(uint16_t x, uint16_t y, uint8_t key, const char* label) {
  toolkit::drawButton(x, y, uint16_t(x + 20), uint16_t(y + 20), kScheme, key);
  device::drawText(uint16_t(x + 10), uint16_t(y + 10), label);
}

void drawWindow() {
  toolkit::openDialog(120, 120, 520, 320, kScheme, 1);
  toolkit::drawTitle(5, 15, platform::tr("*** Tarvo  Maussteuerung ***"));
  toolkit::okButton(kScheme, kBlack);
  toolkit::cancelButton(kScheme, kBlack);
  toolkit::textButton(2, 2, kScheme, kBlack, platform::tr("Standardwerte"), 'S');

  // The slot saved here is the one runMouseSettings passes on for closing the window; the two must
  // agree.
  toolkit::saveDrawState(kDrawStateSlot);
  device::setTextColour(kBlack);
  device::setFont(1, 0);
  device::setTextAlign(kLeft, kTop);
  device::drawText(200, 155, platform::tr("Info"));
  device::drawText(140, 190, platform::tr("Maustyp:"));
  device::drawText(140, 210, platform::tr("Treiber:"));
  device::drawText(140, 230, platform::tr("Interruptnummer:"));
  toolkit::drawValueBox(210, 187, 300, 205);
  toolkit::drawValueBox(210, 207, 300, 225);
  toolkit::drawValueBox(280, 227, 300, 245);
  device::drawFrame(130, 170, 310, 260, kBlack);

  device::setTextAlign(kCentred, kCentred);
  drawDriverInfo();

  device::setTextAlign(kCentred, kTop);
  device::drawText(430, 155, platform::tr("Empfindlichkeit"));
  device::setTextAlign(kCentred, kCentred);
  device::drawText(395, 182, platform::tr("horizontal"));
  device::drawText(475, 182, platform::tr("vertikal"));
  device::drawText(430, 270, platform::tr("1/10mm pro Pixel"));
  device::drawFrame(350, 170, 510, 260, kBlack);

  speedButton(kColumnH, 190, kRaiseH, "+");
  speedButton(kColumnH, 240, kLowerH, "-");
  speedButton(kColumnV, 190, kRaiseV, "+");
  speedButton(kColumnV, 240, kLowerV, "-");

  // runSettingsWindow has loaded the pair from the settings file before it draws, so these are
  // validated values.
  const SettingsRecord& settings = util().settings;
  drawRatio(kColumnH, settings.mouseRatioH);
  drawRatio(kColumnV, settings.mouseRatioV);
}

// Moves a ratio by one and stops at the ends: 50 stays 50 on "+", and 1 stays 1 on "-".
void step(uint16_t& value, bool up) {
  if (up && value < kHighest) ++value;
  if (!up && value > kLowest) --value;
}

// Handles codes until Enter or "Abbruch"; true for Enter. "Standardwerte"
// saves and closes as OK does.
bool runWindow() {
  SettingsRecord& settings = util().settings;
  for (;;) {
    const uint8_t code = toolkit::waitForWindowCode(kCancel);
    if (code == device::key::kEnter) return true;
    // The record may already hold changed ratios here; runSettingsWindow restores them when it
    // gets false.
    if (code == 'a' || code == 'A') return false;
    if (code == 's' || code == 'S') {
      settings.mouseRatioH = kDefaultH;
      settings.mouseRatioV = kDefaultV;
      return true;
    }
    if (code >= kRaiseH && code <= kLowerV) {
      // Code 3, for example, is not horizontal and counts up, so a vertical ratio of 16 becomes 17
      // and is redrawn in the right-hand column.
      const bool horizontal = code == kRaiseH || code == kLowerH;
      uint16_t& value = horizontal ? settings.mouseRatioH : settings.mouseRatioV;
      step(value, code == kRaiseH || code == kRaiseV);
      drawRatio(horizontal ? kColumnH : kColumnV, value);
      // The pointer takes the new speed while the window is open.
      device::setMouseRatio(settings.mouseRatioH, settings.mouseRatioV);
    }
  }
}

}  // namespace

void runMouseSettings() {
  if (toolkit::tk().windows.dialogOpen) return;
  runSettingsWindow({loadMouseSettings, saveMouseSettings, drawWindow, runWindow, &SettingsRecord::mouseRatioH,
                     &SettingsRecord::mouseRatioV, kDrawStateSlot});
  // The driver gets the speeds in effect as the window closes.
  const SettingsRecord& settings = util().settings;
  // Needed after a cancel, when the record is back at its old values but the driver still runs at
  // the last speed tried. It also brings in the default ratios, which runWindow stores without
  // telling the driver.
  device::setMouseRatio(settings.mouseRatioH, settings.mouseRatioV);
}

}  // namespace tarvo::utilities
