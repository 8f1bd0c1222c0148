// A device fixture in mode 12h with the pointer shown, and ways to read
// the colour of pixels straight from the four planes.
#pragma once

#include <set>
#include <utility>

#include "common/planes.h"
#include "device/display.h"
#include "device/mouse.h"
#include "devicetest.h"
#include "platform/mousedriver.h"
#include "platform/vga.h"

namespace tarvo::device {

// (x, y) of a pixel, y = offset / 80 over the whole 64 KB of a plane.
using Pixels = std::set<std::pair<int, int>>;

inline Pixels rect(int x1, int y1, int x2, int y2) {
  Pixels p;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) p.emplace(x, y);
  return p;
}

class DrawTest : public DeviceTest {
 protected:
  DrawTest() {
    enterGraphicsMode();
    showPointer();
  }

  platform::VideoMemory& planes() { return pc().vga().videoMemory(); }

  uint8_t colourAt(uint16_t offset, unsigned bit) { return planes().colourIndex(offset, bit); }
  uint8_t pixel(uint16_t x, uint16_t y) { return tarvo::test::colourIndexAt(planes(), x, y); }
  uint8_t hiddenPixel(uint16_t x, uint16_t y) { return tarvo::test::colourIndexAt(planes(), x, y, 0xEDE0); }

  // Every byte of all four planes in one colour.
  void fillPlanes(uint8_t colour) {
    for (uint32_t offset = 0; offset < 0x10000; ++offset)
      for (unsigned n = 0; n < 4; ++n) planes().setPlane(n, uint16_t(offset), (colour >> n & 1) ? 0xFF : 0);
  }

  // Every pixel in video memory whose colour is not `background`.
  Pixels pixelsNot(uint8_t background) {
    Pixels found;
    uint32_t plain = platform::expandPlaneBits(background);
    for (uint32_t offset = 0; offset < 0x10000; ++offset) {
      if (planes().planes(uint16_t(offset)) == plain) continue;
      for (unsigned bit = 0; bit < 8; ++bit)
        if (colourAt(uint16_t(offset), bit) != background)
          found.emplace(int(offset % 80 * 8 + bit), int(offset / 80));
    }
    return found;
  }

  bool pointerShown() { return pc().mouse().pointerImage().visible; }
};

}  // namespace tarvo::device
