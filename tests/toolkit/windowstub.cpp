// Stand-in for the window stack until its module lands: just enough of the
// top entry, pushing and the device call-backs for the zone tests.
#include "device/context.h"
#include "toolkit/context.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"

namespace tarvo::toolkit {

Rect topWindowRect() { return tk().windows.entries[tk().windows.topIndex]; }

void pushWindow(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
  WindowStack& w = tk().windows;
  w.entries[++w.topIndex] = Rect{left, top, right, bottom};
  w.current = Rect{left, top, uint16_t(right + 4), uint16_t(bottom + 4)};
}

void installToolkitHooks() {
  device::ToolkitHooks& h = device::dev().hooks;
  h.toolkit = &tk();
  h.topWindowRect = [](void* t) {
    const Rect r = static_cast<Toolkit*>(t)->windows.entries[static_cast<Toolkit*>(t)->windows.topIndex];
    return device::WindowRect{r.left, r.top, r.right, r.bottom};
  };
  h.zoneKeyAt = [](void* t, uint16_t x, uint16_t y) {
    ToolkitScope scope(*static_cast<Toolkit*>(t));
    return zoneKeyAt(x, y);
  };
}

}  // namespace tarvo::toolkit
