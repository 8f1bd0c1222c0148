// Hot zones and buttons.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo::toolkit {

struct HotZone {
  uint16_t left = 0, top = 0, right = 0, bottom = 0;
  uint8_t key = 0;
  uint8_t scheme = 0;
  uint8_t labelColour = 0;
  uint8_t enabled = 0;
};

struct ZoneTable {
  std::array<HotZone, 80> slots{};  // slot 0 is never filled
  uint16_t zoneTop = 0;
};

// The pixels under the button shown pressed, in the four-plane layout of a
// saved rectangle.
using PressBuffer = std::array<uint8_t, 16384>;

void registerZone(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint8_t scheme, uint8_t key);
void openZoneLevel();
void dropZoneLevel();
uint16_t findZone(uint8_t key);
void setLabelColour(uint8_t colour);
void setZoneEnabled(uint8_t key, uint8_t enabled);
void drawButton(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t scheme, uint8_t key);
void drawPressedButton(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t scheme);
void animatePress();
void textButton(uint16_t position, uint16_t widthClass, uint8_t scheme, uint8_t labelColour, const char* label,
                uint8_t hotkey);
void okButton(uint8_t scheme, uint8_t labelColour);
void cancelButton(uint8_t scheme, uint8_t labelColour);
void backButton(uint8_t scheme, uint8_t labelColour);
void colourZone(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour, uint8_t key);

// The underline string of a label (at most 19 characters are used): blanks,
// with "_" under the first place where `hotkey` occurs, case exact.
void underlineFor(const char* label, uint8_t hotkey, char (&line)[20]);
// The underline of a label drawn with an underline of its own: the German
// `underline` for the German label, else one under the first letter of the
// translated `shown` that is `hotkey` in either case (none when it lacks it).
const char* underlineOf(const char* german, const char* shown, const char* underline, uint8_t hotkey,
                        char (&line)[20]);

// The click search of the top level (what readClick reports for a held
// left button at (x, y)), for the device layer's call-back.
uint8_t zoneKeyAt(uint16_t x, uint16_t y);

}  // namespace tarvo::toolkit
