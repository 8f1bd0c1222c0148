// Temporary stand-ins, test build only, for operations whose modules have
// not reached this branch yet: the zone levels and the click search, a
// drawButton that only registers its zone, and a rectangle store that copies
// the planes directly. To be deleted when the real modules are merged.
#include <vector>

#include "device/context.h"
#include "device/toolkithooks.h"
#include "platform/vga.h"
#include "toolkit/context.h"
#include "toolkit/zones.h"

namespace tarvo::toolkit {

void openZoneLevel() {
  ZoneTable& z = tk().zones;
  ++z.zoneTop;
  z.slots[z.zoneTop] = HotZone{};
  tk().windows.current = Rect{0, 0, 640, 480};
}

void dropZoneLevel() {
  ZoneTable& z = tk().zones;
  while (z.zoneTop > 0 && z.slots[z.zoneTop].left != 0) --z.zoneTop;
  if (z.zoneTop > 0) --z.zoneTop;
}

uint8_t zoneKeyAt(uint16_t x, uint16_t y) {
  const ZoneTable& z = tk().zones;
  for (uint16_t i = z.zoneTop; i > 0 && z.slots[i].left != 0; --i) {
    const HotZone& h = z.slots[i];
    if (h.left <= x && x < h.right && h.top <= y && y < h.bottom) return h.key;
  }
  return 0;
}

void drawButton(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t scheme, uint8_t key) {
  ZoneTable& z = tk().zones;
  ++z.zoneTop;
  z.slots[z.zoneTop] = HotZone{x1, y1, x2, y2, key, scheme, 0, 1};
}

}  // namespace tarvo::toolkit

namespace tarvo::device {

namespace {
struct Saved {
  bool held = false;
  uint16_t first = 0, bytesPerRow = 0, rows = 0;
  std::vector<uint32_t> planes;
};
thread_local Saved saved;
}  // namespace

void saveRectangle(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  saved = Saved{true, uint16_t(y1 * 80 + x1 / 8), uint16_t((x2 - x1) / 8 + 2), uint16_t(y2 - y1 + 1), {}};
  for (uint16_t r = 0; r < saved.rows; ++r)
    for (uint16_t b = 0; b < saved.bytesPerRow; ++b)
      saved.planes.push_back(pc().vga().videoMemory().planes(uint16_t(saved.first + r * 80 + b)));
  recordStopLevel();
}

void restoreRectangle() {
  if (!saved.held) return;
  size_t i = 0;
  for (uint16_t r = 0; r < saved.rows; ++r)
    for (uint16_t b = 0; b < saved.bytesPerRow; ++b, ++i)
      for (unsigned p = 0; p < 4; ++p)
        pc().vga().videoMemory().setPlane(p, uint16_t(saved.first + r * 80 + b), uint8_t(saved.planes[i] >> 8 * p));
  saved = Saved{};
}

}  // namespace tarvo::device
