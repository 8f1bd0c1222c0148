// Temporary stand-ins, test build only, for operations whose modules have
// not reached this branch yet: the zone levels and the click search, and a
// drawButton that only registers its zone. To be deleted when the zones
// module is merged.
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
