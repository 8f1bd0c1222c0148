/*
 * Forwards each device-layer call to a function pointer in dev().hooks, handing back the toolkit
 * pointer stored beside it. Each pointer is tested at every call, so a toolkit may fill in some
 * hooks and leave others null.
 */
#include "device/toolkithooks.h"

#include "device/context.h"

namespace tarvo::device {

namespace {
ToolkitHooks& hooks() { return dev().hooks; }
}  // namespace

void resetWindows() {
  if (hooks().resetWindows) hooks().resetWindows(hooks().toolkit);
}

void dropCoveredWindows(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  if (hooks().dropCoveredWindows) hooks().dropCoveredWindows(hooks().toolkit, x1, y1, x2, y2);
}

WindowRect topWindowRect() {
  // Without a hook the member defaults of WindowRect stand: (0, 0) to (636, 476).
  return hooks().topWindowRect ? hooks().topWindowRect(hooks().toolkit) : WindowRect{};
}

bool dialogOpen() { return hooks().dialogOpen && hooks().dialogOpen(hooks().toolkit); }

void setCaptureRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  if (hooks().setCaptureRect) hooks().setCaptureRect(hooks().toolkit, x1, y1, x2, y2);
}

void releaseCapture(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  if (hooks().releaseCapture) hooks().releaseCapture(hooks().toolkit, x1, y1, x2, y2);
}

void setCurrentRect(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  if (hooks().setCurrentRect) hooks().setCurrentRect(hooks().toolkit, x1, y1, x2, y2);
}

void recordStopLevel() {
  if (hooks().recordStopLevel) hooks().recordStopLevel(hooks().toolkit);
}

uint8_t zoneKeyAt(uint16_t x, uint16_t y) {
  // 0 also means that no zone was hit, so a caller cannot tell the two apart.
  return hooks().zoneKeyAt ? hooks().zoneKeyAt(hooks().toolkit, x, y) : 0;
}

}  // namespace tarvo::device
