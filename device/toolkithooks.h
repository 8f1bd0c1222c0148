// The few places where the device layer calls up into the screen toolkit,
// exactly where the system's design has them: clipping to the top window, a
// full-screen fill forgetting every window, a box popping the windows it
// covers, a colour-12 frame capturing the pointer, the dialog flag, the
// dialog background recording the stop level, and the click search of the
// hot-zone table. Until a toolkit installs itself they act on a single
// whole-screen top window.
#pragma once

#include <cstdint>

namespace tarvo::device {

struct WindowRect {
  uint16_t left = 0, top = 0, right = 636, bottom = 476;
};

struct ToolkitHooks {
  void* toolkit = nullptr;
  void (*resetWindows)(void* toolkit) = nullptr;
  void (*dropCoveredWindows)(void* toolkit, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) = nullptr;
  WindowRect (*topWindowRect)(void* toolkit) = nullptr;
  bool (*dialogOpen)(void* toolkit) = nullptr;
  void (*setCaptureRect)(void* toolkit, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) = nullptr;
  void (*releaseCapture)(void* toolkit, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) = nullptr;
  // enterGraphicsMode sets the key-search rectangle `current` to the screen.
  void (*setCurrentRect)(void* toolkit, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) = nullptr;
  // saveRectangle: stopLevel = topIndex.
  void (*recordStopLevel)(void* toolkit) = nullptr;
  // readClick: the key of the zone of the current level hit by (x, y), or 0.
  uint8_t (*zoneKeyAt)(void* toolkit, uint16_t x, uint16_t y) = nullptr;
};

// The call-backs, each falling back to the whole-screen window.
void resetWindows();
void dropCoveredWindows(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
WindowRect topWindowRect();
bool dialogOpen();
void setCaptureRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void releaseCapture(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void setCurrentRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void recordStopLevel();
uint8_t zoneKeyAt(uint16_t x, uint16_t y);

}  // namespace tarvo::device
