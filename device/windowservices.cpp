/*
 * Routes the device layer's upward calls to the virtual methods of one WindowServices object.
 * services() picks that object afresh on each call, so a newly installed one takes effect from the
 * next call.
 */
#include "device/windowservices.h"

#include "device/device.h"

namespace tarvo::device {

namespace {
WindowServices& services() {
  // The base class itself is the fallback. It holds no data, so one shared instance serves all
  // callers.
  static WindowServices wholeScreen;
  WindowServices* installed = dev().windowServices;
  return installed ? *installed : wholeScreen;
}
}  // namespace

void resetWindows() { services().resetWindows(); }

void dropCoveredWindows(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  services().dropCoveredWindows(x1, y1, x2, y2);
}

Rect topWindowRect() { return services().topWindowRect(); }

bool dialogOpen() { return services().dialogOpen(); }

void setCaptureRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  services().setCaptureRect(x1, y1, x2, y2);
}

void releaseCapture(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  services().releaseCapture(x1, y1, x2, y2);
}

void setCurrentRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  services().setCurrentRect(x1, y1, x2, y2);
}

void recordStopLevel() { services().recordStopLevel(); }

uint8_t zoneKeyAt(uint16_t x, uint16_t y) { return services().zoneKeyAt(x, y); }

}  // namespace tarvo::device
