// A fresh virtual PC in graphics mode with its device and toolkit contexts,
// both current for the test's lifetime, and the toolkit's call-backs
// installed in the device layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "common/planes.h"
#include "device/devicetest.h"
#include "device/display.h"
#include "platform/mousedriver.h"
#include "platform/vga.h"
#include "toolkit/toolkit.h"
#include "toolkit/windows.h"

namespace tarvo::toolkit {

class ToolkitTest : public device::DeviceTest {
 protected:
  using Pixels = std::vector<std::pair<uint16_t, uint16_t>>;

  // The call-backs go in first, so that the mode set hands the key-search
  // rectangle to the toolkit as it does at start-up.
  explicit ToolkitTest(const platform::MachineConfig& config = defaultConfig()) : DeviceTest(config) {
    installToolkitHooks();
    device::enterGraphicsMode();
  }

  // The colour index 0..15 of a pixel of the visible surface, from the planes.
  uint8_t colourAt(uint16_t x, uint16_t y) { return tarvo::test::colourIndexAt(machine_.vga().videoMemory(), x, y); }

  // Every pixel of the visible screen, row by row.
  std::vector<uint8_t> screen() {
    std::vector<uint8_t> indices;
    indices.reserve(640 * 480);
    for (uint16_t y = 0; y < 480; ++y)
      for (uint16_t x = 0; x < 640; ++x) indices.push_back(colourAt(x, y));
    return indices;
  }

  // The pixels of one colour inside the rectangle (corners included), row by row.
  Pixels pixelsOfColour(Rect area, uint8_t colour) {
    Pixels found;
    for (uint16_t y = area.top; y <= area.bottom; ++y)
      for (uint16_t x = area.left; x <= area.right; ++x)
        if (colourAt(x, y) == colour) found.emplace_back(x, y);
    return found;
  }

  // Where the mouse driver lets the pointer's hot spot go: the pointer is
  // put on the screen's two far corners and read back.
  Rect pointerRange() {
    platform::MouseDriver& mouse = machine_.mouse();
    uint16_t buttons = 0;
    Rect range;
    mouse.hostPlacePointer(0, 0);
    mouse.positionAndButtons(buttons, range.left, range.top);
    mouse.hostPlacePointer(0xFFFF, 0xFFFF);
    mouse.positionAndButtons(buttons, range.right, range.bottom);
    return range;
  }

  WindowStack& stack() { return toolkit_.windows; }

  Toolkit toolkit_;
  ToolkitScope toolkitScope_{toolkit_};
};

}  // namespace tarvo::toolkit
