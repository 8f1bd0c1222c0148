// A toolkit in mode 12h with one full-screen window and its zone level.
// Stands in for the shared toolkit fixture until it lands.
#pragma once

#include <array>

#include "../device/devicetest.h"
#include "device/display.h"
#include "device/keyboard.h"
#include "device/mouse.h"
#include "platform/mousedriver.h"
#include "platform/scanout.h"
#include "toolkit/context.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"

namespace tarvo::toolkit {

using Picture = std::array<uint8_t, platform::Frame::kWidth * platform::Frame::kHeight>;

class ZoneFixture : public device::DeviceTest {
 protected:
  ZoneFixture() {
    device::enterGraphicsMode();
    installToolkitHooks();
    device::showPointer();
    openLevel(0, 0, 640, 480);
  }

  // A window with a button row: its zone level, then its stack entry.
  void openLevel(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
    openZoneLevel();
    pushWindow(x1, y1, uint16_t(x2 - 4), uint16_t(y2 - 4));
  }
  void popLevel() {
    WindowStack& w = toolkit_.windows;
    dropZoneLevel();
    w.entries[w.topIndex--] = WindowStack::kBase;
    const Rect& top = w.entries[w.topIndex];
    w.current = Rect{top.left, top.top, uint16_t(top.right + 4), uint16_t(top.bottom + 4)};
  }

  Picture picture() { return device::pc().scanout().frame().index; }
  uint8_t pixel(uint16_t x, uint16_t y) { return device::pc().scanout().frame().index[y * 640u + x]; }

  bool pointerShown() { return device::pc().mouse().pointerImage().visible; }

  uint16_t click(uint16_t x, uint16_t y) {
    device::pc().mouse().hostPlacePointer(x, y);
    device::pc().mouse().hostButtons(1);
    return device::readClick();
  }

  Toolkit toolkit_;
  ToolkitScope toolkitScope_{toolkit_};
};

}  // namespace tarvo::toolkit
