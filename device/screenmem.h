// Saving screen memory: a dialog's rectangle in DOS memory, the whole screen in XMS.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo::device {

struct RectangleStore {
  uint16_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  uint16_t segment = 0;  // 0 when nothing is held
};

struct ScreenStore {
  std::array<uint16_t, 4> handles{};  // XMS handle per plane, 0 when free
};

struct ScreenMemState {
  RectangleStore rectangle;
  ScreenStore screen;
};

// The four planes of the byte-aligned area around (x1, y1)-(x2, y2), into a
// DOS memory block; when DOS has no block, nothing is kept. Either way the
// toolkit records its stop level.
void saveRectangle(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
// Puts the saved area back and gives the block back; nothing while none is held.
void restoreRectangle();

// The byte-aligned area around (x1, y1)-(x2, y2) copied out of the four planes
// (plane 3 first, row by row) into `out`, or from `in` back into them;
// rectangleBytes is the size of such a copy.
void copyRectangleOut(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t* out);
void copyRectangleIn(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, const uint8_t* in);
uint32_t rectangleBytes(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);

// The 480 visible lines of each plane into an XMS block of its own: 0, or 1
// when less than 152 KB is free, no XMS driver entry is known (detectMachine
// finds it) or an allocation or move fails. Blocks allocated before a
// failing step are freed at once, so a failure holds nothing.
uint16_t saveScreenToXms();
// The planes back from XMS, each block freed after its move: 0, or 1 when a
// plane holds no block or a move or free fails; the blocks still held are
// then freed, so a failure holds nothing either.
uint16_t restoreScreenFromXms();

}  // namespace tarvo::device
