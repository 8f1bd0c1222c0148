// The drawing-state save slots and the smaller widgets.
#pragma once

#include <cstdint>

namespace tarvo::toolkit {

// Slot 1 or 2; any other slot number is ignored.
void saveDrawState(uint16_t slot);
void restoreDrawState(uint16_t slot);

// The title bar of the top window, its text centred in font 1. The caller's
// drawing state is kept (through slot 1).
void drawTitle(uint16_t scheme, uint16_t textColour, const char* text);
// A value slider at (x, y): "-" button, white track, "+" button and a number
// button, answering to keyBase + 0x20, + 0x28 and + 0x30. Leaves font 1,
// colour 0 and centred text set.
void drawSlider(uint16_t x, uint16_t y, uint8_t keyBase);
// The slider's bar for value 0..63 and the value and number (at most three
// digits each) in font 0. Leaves font 0, colour 0 and centred text set.
void showSliderValue(uint16_t x, uint16_t y, uint16_t value, uint16_t number);

// A white value box framed in black at (x1, y1)-(x2, y2).
void drawValueBox(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);

// A message in a scheme-4 dialog without button row at (x1, y1)-(x2, y2):
// `text` in font 1 and colour 0, left-aligned and vertically centred at
// (x, y), shown for 2500 ms during which no input is read. Leaves that
// drawing state set. Nothing is shown while another dialog is open.
void showMessage(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t x, uint16_t y, const char* text);
// "Fehler beim Speichern!": a save that did not complete.
void showSaveFailure();
// "Fehler beim Lesen!": a file that could not be read.
void showReadFailure();

}  // namespace tarvo::toolkit
