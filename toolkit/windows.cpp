#include "toolkit/windows.h"

#include <utility>

#include "device/device.h"
#include "device/draw.h"
#include "device/mouse.h"
#include "device/screenmem.h"
#include "toolkit/toolkit.h"
#include "toolkit/zones.h"

namespace tarvo::toolkit {

namespace {

constexpr uint16_t kStackSize = 20;

WindowStack& stack() { return tk().windows; }
bool stackFull() { return stack().topIndex + 1 >= kStackSize; }

using device::setPointerRange;

void confinePointerTo(const Rect& entry) { setPointerRange(entry.left, entry.top, entry.right, entry.bottom); }

// A confinement rectangle stops 4 pixels short of its window's right and
// bottom edges.
Rect windowRectOf(const Rect& entry) {
  return Rect{entry.left, entry.top, uint16_t(entry.right + 4), uint16_t(entry.bottom + 4)};
}

void popWindow() {
  WindowStack& s = stack();
  dropZoneLevel();
  s.entries[s.topIndex] = WindowStack::kBase;
  if (s.topIndex > 0) --s.topIndex;
  const Rect& top = s.entries[s.topIndex];
  s.current = windowRectOf(top);
  confinePointerTo(top);
}

struct WindowColours {
  uint16_t body, light;
};

WindowColours windowColours(uint16_t scheme) {
  static constexpr WindowColours kSchemes[8] = {{7, 15}, {1, 9},  {2, 10}, {3, 11},
                                                {4, 12}, {5, 13}, {6, 15}, {7, 15}};
  return kSchemes[scheme > 7 ? 0 : scheme];
}

void orderCorners(uint16_t& x1, uint16_t& y1, uint16_t& x2, uint16_t& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
}

// The sunken panel 4 pixels inside the window; a window with a button row
// ends it 30 pixels above the bottom edge.
void drawInnerFrame(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t light, uint16_t shade,
                    bool buttonRow) {
  const uint16_t panelBottom = uint16_t(buttonRow ? y2 - 30 : y2 - 4);
  const uint16_t shadeBottom = uint16_t(buttonRow ? y2 - 30 : y2 - 3);
  device::drawRunRaw(uint16_t(x1 + 4), uint16_t(y1 + 4), panelBottom, 0);
  device::drawSpanRaw(uint16_t(x1 + 4), uint16_t(y1 + 4), uint16_t(x2 - 4), 0);
  device::drawSpanRaw(uint16_t(x1 + 4), panelBottom, uint16_t(x2 - 4), light);
  device::drawRunRaw(uint16_t(x2 - 4), uint16_t(y1 + 4), panelBottom, light);
  device::drawSpanRaw(uint16_t(x1 + 3), uint16_t(y1 + 3), uint16_t(x2 - 5), shade);
  device::drawRunRaw(uint16_t(x1 + 3), uint16_t(y1 + 3), shadeBottom, shade);
}

// The raised two-pixel border: black outline, white top and left, shade
// bottom and right.
void drawOuterFrame(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t shade) {
  device::drawRunRaw(x1, y1, y2, 0);
  device::drawRunRaw(uint16_t(x1 + 1), uint16_t(y1 + 1), uint16_t(y2 - 1), 15);
  device::drawSpanRaw(x1, y1, x2, 0);
  device::drawSpanRaw(uint16_t(x1 + 1), uint16_t(y1 + 1), uint16_t(x2 - 1), 15);
  device::drawRunRaw(x2, y1, y2, 0);
  device::drawRunRaw(uint16_t(x2 - 1), uint16_t(y1 + 1), uint16_t(y2 - 1), shade);
  device::drawSpanRaw(x1, y2, x2, 0);
  device::drawSpanRaw(uint16_t(x1 + 1), uint16_t(y2 - 1), uint16_t(x2 - 1), shade);
}

}  // namespace

// A push onto a full stack is ignored: the top entry is not overwritten.
void pushWindow(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
  if (stackFull()) return;
  WindowStack& s = stack();
  ++s.topIndex;
  s.entries[s.topIndex] = Rect{left, top, right, bottom};
  s.current = windowRectOf(s.entries[s.topIndex]);
  setPointerRange(left, top, right, bottom);
}

void closeToStopLevel() {
  WindowStack& s = stack();
  while (s.topIndex > s.stopLevel) popWindow();
  s.stopLevel = 0;
}

// Only the lower right corner counts: a box reaching the top window's right
// and bottom edges replaces it, wherever its left and top edges lie.
void dropCoveredWindows(uint16_t, uint16_t, uint16_t x2, uint16_t y2) {
  WindowStack& s = stack();
  while (s.topIndex != s.stopLevel && s.topIndex > 0 && s.entries[s.topIndex].right <= x2 &&
         s.entries[s.topIndex].bottom <= y2)
    popWindow();
}

void resetWindows() {
  WindowStack& s = stack();
  s.topIndex = 0;
  s.stopLevel = 0;
  tk().zones.zoneTop = 0;
}

Rect topWindowRect() {
  const WindowStack& s = stack();
  return s.entries[s.topIndex];
}

void setCaptureRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  stack().current = Rect{x1, y1, x2, y2};
  setPointerRange(x1, y1, uint16_t(x2 - 4), uint16_t(y2 - 4));
}

// Acts only in the starting state, before any key-search rectangle was set,
// and for a frame of (0, 0, 0, 0).
void releaseCapture(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  WindowStack& s = stack();
  if (s.current != Rect{0, 0, 0, 0} || x1 != 0 || y1 != 0 || x2 != 0 || y2 != 0) return;
  s.current = Rect{0, 0, 640, 480};
  confinePointerTo(topWindowRect());
}

void openWindow(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t scheme, uint16_t style) {
  WindowStack& s = stack();
  const WindowColours colours = windowColours(scheme);
  orderCorners(x1, y1, x2, y2);
  if (s.dialogOpen == 1) {
    const Rect clip = windowRectOf(topWindowRect());
    if (x2 > clip.right) x2 = clip.right;
    if (y2 > clip.bottom) y2 = clip.bottom;
    if (x1 < clip.left) x1 = clip.left;
    if (y1 < clip.top) y1 = clip.top;
  }

  // A window that the clipping has turned inside out (one opened beside the
  // open dialog) draws nothing, as the primitives do; the stack and the zone
  // levels change all the same.
  const bool drawn = x1 <= x2 && y1 <= y2;

  // A full-screen window empties the stack here, through the fill.
  device::hidePointer();
  if (drawn) device::fillBoxRaw(x1, y1, x2, y2, colours.body);
  dropCoveredWindows(x1, y1, x2, y2);
  device::showPointer();

  const uint16_t shade = colours.body == 7 ? 8 : colours.body;
  device::hidePointer();
  if (style == 1) {
    // On a full stack the window is neither pushed nor given a level of its
    // own, so that levels and windows stay paired.
    const bool full = stackFull();
    if (!full) openZoneLevel();
    if (drawn) drawInnerFrame(x1, y1, x2, y2, colours.light, shade, true);
    if (!full) pushWindow(x1, y1, uint16_t(x2 - 4), uint16_t(y2 - 4));
  } else if (drawn) {
    drawInnerFrame(x1, y1, x2, y2, colours.light, shade, false);
  }
  device::showPointer();

  device::hidePointer();
  if (drawn) drawOuterFrame(x1, y1, x2, y2, shade);
  device::showPointer();
}

// The background is saved before anything is drawn; saving it also records
// the stop level (through the device layer's call-back).
void openDialog(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t scheme, uint16_t style) {
  WindowStack& s = stack();
  orderCorners(x1, y1, x2, y2);
  device::hidePointer();
  device::saveRectangle(x1, y1, x2, y2);
  device::showPointer();
  s.savedCurrent = s.current;
  openWindow(x1, y1, x2, y2, scheme, style);
  s.dialogOpen = 1;
}

void closeDialog() {
  WindowStack& s = stack();
  if (s.dialogOpen != 1) return;
  device::hidePointer();
  device::restoreRectangle();
  closeToStopLevel();
  s.current = s.savedCurrent;
  setPointerRange(s.savedCurrent.left, s.savedCurrent.top, uint16_t(s.savedCurrent.right - 4),
                  uint16_t(s.savedCurrent.bottom - 4));
  device::showPointer();
  s.dialogOpen = 0;
}

void openBaseWindow() {
  pushWindow(WindowStack::kBase.left, WindowStack::kBase.top, WindowStack::kBase.right,
             WindowStack::kBase.bottom);
  device::setNormalPointer();
  device::showPointer();
}

void ToolkitWindowServices::resetWindows() {
  ToolkitScope scope(owner_);
  toolkit::resetWindows();
}
void ToolkitWindowServices::dropCoveredWindows(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  ToolkitScope scope(owner_);
  toolkit::dropCoveredWindows(x1, y1, x2, y2);
}
Rect ToolkitWindowServices::topWindowRect() {
  ToolkitScope scope(owner_);
  return toolkit::topWindowRect();
}
bool ToolkitWindowServices::dialogOpen() { return owner_.windows.dialogOpen == 1; }
void ToolkitWindowServices::setCaptureRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  ToolkitScope scope(owner_);
  toolkit::setCaptureRect(x1, y1, x2, y2);
}
void ToolkitWindowServices::releaseCapture(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  ToolkitScope scope(owner_);
  toolkit::releaseCapture(x1, y1, x2, y2);
}
void ToolkitWindowServices::setCurrentRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  owner_.windows.current = Rect{x1, y1, x2, y2};
}
void ToolkitWindowServices::recordStopLevel() {
  WindowStack& s = owner_.windows;
  s.stopLevel = s.topIndex;
}
uint8_t ToolkitWindowServices::zoneKeyAt(uint16_t x, uint16_t y) {
  ToolkitScope scope(owner_);
  return toolkit::zoneKeyAt(x, y);
}

void installToolkitHooks() { device::dev().windowServices = &tk().windowServices; }

}  // namespace tarvo::toolkit
