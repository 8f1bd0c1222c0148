// Text in the VGA ROM fonts, drawn transparently in the text colour.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace tarvo::device {

// The alignments of setTextAlign: (x, y) is the text's left edge, centre or
// right edge, and its bottom, centre or top.
namespace align {
constexpr uint16_t kLeft = 0, kCentred = 1, kRight = 2;
constexpr uint16_t kBottom = 0, kTop = 2;
}  // namespace align

struct TextState {
  platform::FarPtr glyphTable;  // fetched by setFont only
};

// The cell of a font and where int 10h AX=1130h finds its glyphs (BH).
struct FontCell {
  uint16_t width = 0, height = 0;
  uint8_t biosTable = 0;
};
constexpr uint16_t kFontCount = 5;
// Fonts 0..4; any other number has an empty cell.
FontCell fontCell(uint16_t font);

// One character with its cell's top-left corner at (x, y), in the font,
// size mode and text colour of DrawState. No clipping, no pointer handling.
void drawGlyph(uint16_t x, uint16_t y, uint8_t code);
// A zero-terminated CP437 string (nullptr: empty) aligned to (x, y) as
// DrawState says, with the pointer hidden. Characters whose cell corner
// lies off the screen (or on its top or left edge) are skipped one by one.
void drawText(uint16_t x, uint16_t y, const char* text);

}  // namespace tarvo::device
