// The few places where the device layer calls up into the screen toolkit,
// exactly where the system's design has them: clipping to the top window, a
// full-screen fill forgetting every window, a box popping the windows it
// covers, a colour-12 frame capturing the pointer, the dialog flag, the
// dialog background recording the stop level, and the click search of the
// hot-zone table. Until a toolkit installs itself they act on a single
// whole-screen top window.
#pragma once

#include <cstdint>

#include "device/rect.h"

namespace tarvo::device {

// What the toolkit answers; the defaults are the whole-screen window.
class WindowServices {
 public:
  virtual ~WindowServices() = default;
  virtual void resetWindows() {}
  virtual void dropCoveredWindows(uint16_t, uint16_t, uint16_t, uint16_t) {}
  virtual Rect topWindowRect() { return Rect{0, 0, 636, 476}; }
  virtual bool dialogOpen() { return false; }
  virtual void setCaptureRect(uint16_t, uint16_t, uint16_t, uint16_t) {}
  virtual void releaseCapture(uint16_t, uint16_t, uint16_t, uint16_t) {}
  // enterGraphicsMode sets the key-search rectangle `current` to the screen.
  virtual void setCurrentRect(uint16_t, uint16_t, uint16_t, uint16_t) {}
  // saveRectangle: stopLevel = topIndex.
  virtual void recordStopLevel() {}
  // readClick: the key of the zone of the current level hit by (x, y), or 0.
  virtual uint8_t zoneKeyAt(uint16_t, uint16_t) { return 0; }
};

// The call-backs through the services in effect (the defaults when none is
// installed).
void resetWindows();
void dropCoveredWindows(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
Rect topWindowRect();
bool dialogOpen();
void setCaptureRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void releaseCapture(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void setCurrentRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void recordStopLevel();
uint8_t zoneKeyAt(uint16_t x, uint16_t y);

}  // namespace tarvo::device
