/*
 * Edits the sixteen screen colours one at a time, with each change visible at once. A click on a
 * swatch selects a colour and fetches its saved levels; slider codes then change the live levels,
 * which are written straight to the palette. The user's palette file stays open throughout, since
 * selecting, saving and cancelling all use it. The button that ends the loop decides whether the
 * live palette is saved, reloaded from that file or replaced by the factory one.
 */
#include "utilities/paletteeditor.h"

#include <array>

#include "device/device.h"
#include "device/draw.h"
#include "device/fileslots.h"
#include "device/keyboard.h"
#include "device/machine.h"
#include "device/mouse.h"
#include "device/palette.h"
#include "device/text.h"
#include "toolkit/input.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"
#include "utilities/settings.h"
#include "platform/messages.h"

namespace tarvo::utilities {

namespace {

using device::align::kBottom;
using device::align::kCentred;
using device::align::kLeft;

constexpr uint8_t kScheme = 7;
constexpr uint16_t kBlack = 0, kRed = 4, kGrey = 7;
constexpr uint16_t kDrawStateSlot = 2;

constexpr char kUserPalette[] = "ANWENDER.PAL";
constexpr char kFactoryPalette[] = "NORMAL.PAL";
// File slots are numbered apart from draw-state slots, so the factory file and the saved drawing
// state can both use 2.
constexpr uint16_t kUserSlot = 1, kFactorySlot = 2;
constexpr uint16_t kReadOnly = 1;

constexpr uint8_t kFirstSwatch = 16, kLastSwatch = 31;
// Each group starts at a multiple of 8 and adds the row: 0 red, 1 green, 2 blue. Code 41 thus
// raises green, and changeLevel recovers the row as 41 % 8 = 1.
constexpr uint8_t kLower = 32, kRaise = 40, kStored = 48;
constexpr uint8_t kLastLevelCode = 63;
constexpr uint8_t kCancel = 'A', kFactory = 'S';
constexpr uint16_t kHighestLevel = 63;
constexpr uint16_t kSliderX = 185, kFirstSliderY = 220, kSliderPitch = 30;

// Outside the colour range, because 0 is a colour that can be selected.
constexpr int kNone = -1;

struct Editor {
  int selected = kNone;
  std::array<uint8_t, 3> stored{};  // the selected colour in ANWENDER.PAL
};

// Gives a reference into the device layer's current colour, so a change made through it is what
// writeAttributeColour sends out. selectColour must have read the wanted colour in first.
uint16_t& level(int row) {
  device::AttributeColour& c = device::dev().palette.attributeColour;
  return row == 0 ? c.red : row == 1 ? c.green : c.blue;
}

uint16_t sliderY(int row) { return uint16_t(kFirstSliderY + kSliderPitch * row); }

void showLevel(const Editor& editor, int row) {
  toolkit::showSliderValue(kSliderX, sliderY(row), level(row), editor.stored[size_t(row)]);
}

void drawWindow() {
  toolkit::openDialog(135, 120, 505, 360, kScheme, 1);
  device::setBusyPointer();
  toolkit::drawTitle(5, 15, platform::tr("*** Tarvo  Farbpalette ***"));
  toolkit::okButton(kScheme, kBlack);
  toolkit::cancelButton(kScheme, kBlack);
  toolkit::textButton(2, 2, kScheme, kBlack, platform::tr("Standardpalette"), kFactory);

  // Colours 0 to 7 form the upper row and 8 to 15 the lower. For k = 3 both swatches span x 285 to
  // 315, with colour 3 under key 19 and colour 11 under key 27.
  for (uint8_t k = 0; k < 8; ++k) {
    const uint16_t left = uint16_t(165 + 40 * k), right = uint16_t(195 + 40 * k);
    toolkit::colourZone(left, 150, right, 170, k, uint8_t(kFirstSwatch + k));
    toolkit::colourZone(left, 180, right, 200, uint8_t(8 + k), uint8_t(kFirstSwatch + 8 + k));
  }
  for (uint8_t row = 0; row < 3; ++row) toolkit::drawSlider(kSliderX, sliderY(row), row);

  // A crossed-out box stands for "no colour chosen yet". selectColour fills just inside the frame,
  // which covers the cross and keeps the border.
  device::drawFrame(425, 230, 485, 290, kBlack);
  device::drawLine(425, 230, 485, 290, kBlack);
  device::drawLine(485, 230, 425, 290, kBlack);

  device::setFont(1, 0);
  device::setTextColour(kBlack);
  device::setTextAlign(kLeft, kBottom);
  device::drawText(240, 315, platform::tr("aktuell"));
  device::drawText(360, 315, platform::tr("vorher"));
  device::drawText(150, 238, platform::tr("rot"));
  device::drawText(150, 268, platform::tr("gr\x81n"));
  device::drawText(150, 298, platform::tr("blau"));
  device::setFont(0, 0);
  device::setTextColour(kRed);
  device::drawText(180, 328, platform::tr("bitte w\x84hlen Sie zuerst eine Farbe"));
  device::setTextAlign(kCentred, kCentred);
}

bool isButtonKey(uint8_t code) {
  return code == device::key::kEnter || code == 's' || code == 'S' || code == 'a' || code == 'A';
}

// The editor's own poll: the keyboard reaches only OK, Standardpalette and
// Abbruch (Esc); any other key is dropped and the mouse asked instead.
uint8_t nextCommand(uint32_t& idleStart) {
  for (;;) {
    toolkit::checkIdle(idleStart);
    uint8_t code = uint8_t(device::readKeyWhileWaiting());
    if (code == device::key::kEsc) code = kCancel;
    // Dropping other keys matters because characters share numbers with zone codes: a typed "0" is
    // 48, the same as kStored, and would otherwise reset the red level.
    if (!isButtonKey(code)) code = uint8_t(device::readClick());
    if (code == 0) continue;
    // Swatches show no press.
    if (toolkit::findZone(code) != 0 && (isButtonKey(code) || (code > kLastSwatch && code <= kLastLevelCode)))
      toolkit::animatePress();
    return code;
  }
}

void selectColour(Editor& editor, uint8_t colour) {
  device::hidePointer();
  device::fillBoxRaw(426, 231, 484, 289, colour);
  device::showPointer();
  device::setBusyPointer();
  device::delayMilliseconds(100);
  device::readAttributeColour(colour);
  // The file holds three bytes per DAC register, so the offset follows the register and not the
  // colour number: register 20 starts at byte 60.
  const uint8_t dac = device::getAttributeDacIndex(colour);
  device::rawRead(kUserSlot, uint32_t(3 * dac), 3, editor.stored.data());
  // The DAC keeps 6 bits of a level, so a larger byte in the file is shown
  // as the colour it gave, never as a bar longer than the slider.
  for (uint8_t& b : editor.stored) b &= kHighestLevel;
  device::fillBox(170, 318, 450, 328, kGrey);  // the prompt
  device::setNormalPointer();
  for (int row = 0; row < 3; ++row) showLevel(editor, row);
  editor.selected = colour;
}

void changeLevel(Editor& editor, uint8_t code) {
  // Until a swatch is clicked there is neither a current colour nor a stored level to work with,
  // so slider clicks do nothing.
  if (editor.selected == kNone) return;
  const int row = code % 8;
  uint16_t& value = level(row);
  // The groups are tested in ascending order, so each branch needs just its upper bound. Levels
  // stop at 0 and 63; the last group returns the level to the one in the user's file.
  if (code < kRaise) {
    if (value > 0) --value;
  } else if (code < kStored) {
    if (value < kHighestLevel) ++value;
  } else {
    value = editor.stored[size_t(row)];
  }
  showLevel(editor, row);
  device::writeAttributeColour(uint8_t(editor.selected));
}

// Waits and handles commands until one of the three buttons; its code.
uint8_t runWindow() {
  Editor editor;
  uint32_t idleStart = toolkit::idleSeconds();
  device::setNormalPointer();
  device::mouseMoved();  // motion so far does not count
  for (;;) {
    const uint8_t code = nextCommand(idleStart);
    if (isButtonKey(code)) return code;
    // lastLookup is filled by the findZone call in nextCommand, which comes first in its condition
    // and so runs for swatches too. A left edge of 0 means that no zone was found, as the swatches
    // start at x = 165.
    if (code >= kFirstSwatch && code <= kLastSwatch) {
      // The zone's scheme is its colour.
      if (toolkit::tk().lastLookup.left != 0) selectColour(editor, toolkit::tk().lastLookup.scheme);
    } else if ((code >= kLower && code < kLower + 3) || (code >= kRaise && code < kRaise + 3) ||
               (code >= kStored && code < kStored + 3)) {
      changeLevel(editor, code);
    }
    // Any code that did not end the loop counts as activity and restarts the idle time.
    idleStart = toolkit::idleSeconds();
  }
}

}  // namespace

void runPaletteEditor() {
  if (toolkit::tk().windows.dialogOpen) return;
  // Saved before drawWindow changes font, colour and alignment.
  toolkit::saveDrawState(kDrawStateSlot);
  drawWindow();
  device::rawOpen(kUserPalette, kUserSlot);
  device::rawOpen(kFactoryPalette, kFactorySlot);

  const uint8_t code = runWindow();
  // Stays true on cancel, where nothing is written, so no failure message appears.
  bool saved = true;
  device::setBusyPointer();
  if (code == device::key::kEnter) {
    saved = device::savePaletteToSlot(kUserSlot) == device::fileresult::kSuccess;
  } else if (code == 'a' || code == 'A') {
    device::loadPaletteFromSlot(kUserSlot);  // every change of this run undone
  } else {
    // The factory colours become the live palette first, because saving writes the live palette
    // into the user's file.
    device::loadPaletteFromSlot(kFactorySlot);
    saved = device::savePaletteToSlot(kUserSlot) == device::fileresult::kSuccess;
  }
  device::setNormalPointer();

  // Both files are closed before they are marked read-only again, and the window is left last
  // because a failed save brings up a message.
  device::rawClose(kUserSlot);
  device::rawClose(kFactorySlot);
  device::rawSetAttributes(kUserPalette, kReadOnly);
  device::rawSetAttributes(kFactoryPalette, kReadOnly);
  leaveSettingsWindow(kDrawStateSlot, saved);
}

}  // namespace tarvo::utilities
