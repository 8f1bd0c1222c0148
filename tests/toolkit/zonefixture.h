// The toolkit fixture with the main window open (0, 0)-(640, 480) and its
// zone level, and ways to read the picture and to click.
#pragma once

#include <array>

#include "device/keyboard.h"
#include "platform/scanout.h"
#include "toolkit/zones.h"
#include "toolkittest.h"

namespace tarvo::toolkit {

using Picture = std::array<uint8_t, platform::Frame::kWidth * platform::Frame::kHeight>;

class ZoneFixture : public ToolkitTest {
 protected:
  ZoneFixture() {
    openBaseWindow();
    openWindow(0, 0, 640, 480, 0, 1);
  }

  Picture picture() { return machine_.scanout().frame().index; }
  uint8_t pixel(uint16_t x, uint16_t y) { return machine_.scanout().frame().index[y * 640u + x]; }
  bool pointerShown() { return machine_.mouse().pointerImage().visible; }

  uint16_t click(uint16_t x, uint16_t y) {
    machine_.mouse().hostPlacePointer(x, y);
    machine_.mouse().hostButtons(1);
    return device::readClick();
  }
};

}  // namespace tarvo::toolkit
