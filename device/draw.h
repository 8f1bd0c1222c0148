// Drawing primitives and the drawing state.
//
// Raw primitives draw exactly what they are given: no clipping, no pointer
// handling. Guarded operations clip to the top window, limit colours and
// hide the mouse pointer while they touch video memory. Coordinates are
// unsigned 16-bit, so a negative value behaves as a large one.
#pragma once

#include <cstdint>

namespace tarvo::device {

struct DrawState {
  uint16_t textColour = 0;
  uint16_t font = 0;
  uint16_t sizeMode = 0;
  uint16_t horizontalAlign = 0;
  uint16_t verticalAlign = 0;
};

// Raw primitives. Every address is y * 80 + x / 8 + surfaceOffset modulo
// 65 536, except drawCircleRaw's, which leave surfaceOffset out. Only the
// low four bits of a colour count.
void putPixelRaw(uint16_t x, uint16_t y, uint16_t colour);
void drawLineRaw(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour);
void drawSpanRaw(uint16_t x1, uint16_t y, uint16_t x2, uint16_t colour);  // x1 <= x2
void drawRunRaw(uint16_t x, uint16_t y1, uint16_t y2, uint16_t colour);   // y1 <= y2
void drawCircleRaw(uint16_t xc, uint16_t yc, uint16_t r, uint16_t colour);
// A rectangle reaching all four screen edges (within 5 pixels) also forgets
// every window and hot zone (resetWindows).
void fillBoxRaw(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour);

// Guarded operations.
void putPixel(uint16_t x, uint16_t y, uint16_t colour);
// A line that the clamps leave wholly outside the window draws nothing.
void drawLine(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour);
// Colour 12 confines the pointer to the frame; any other colour releases it.
// A frame wholly outside the window draws nothing.
void drawFrame(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour);
// Clamped only while a dialog is open (and then not drawn when wholly
// outside the window); pops the windows the box covers.
void fillBox(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour);
void drawCircle(uint16_t xc, uint16_t yc, uint16_t r, uint16_t colour);
void fillDisc(uint16_t xc, uint16_t yc, uint16_t r, uint16_t colour);
void fillDiscQuiet(uint16_t xc, uint16_t yc, uint16_t r, uint16_t colour);  // pointer left alone
void fillEllipse(uint16_t xc, uint16_t yc, double rx, double ry, uint16_t colour);

// Setters of DrawState. setFont also fetches the font's glyph table.
void setTextColour(uint16_t colour);
void setTextAlign(uint16_t horizontal, uint16_t vertical);
void setFont(uint16_t font, uint16_t sizeMode);

// Rounds to the nearest integer, halves upwards (2.5 -> 3, -2.5 -> -2).
// NaN and values beyond 32 bits give INT32_MIN, as the processor's
// conversion does.
int32_t roundHalfUp(double v);

}  // namespace tarvo::device
