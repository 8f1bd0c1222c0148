// The screen toolkit's records, one instance each, in one context per run.
#pragma once

#include <array>

#include "device/draw.h"
#include "toolkit/clock.h"
#include "toolkit/input.h"
#include "toolkit/windows.h"
#include "toolkit/zones.h"

namespace tarvo::toolkit {

struct Toolkit {
  WindowStack windows;
  ZoneTable zones;
  HotZone lastLookup;
  PressBuffer pressBuffer{};
  Clock clock;
  // Slot 1 for widgets, slot 2 for the clock, the saver and the dialog windows.
  std::array<device::DrawState, 2> drawStateSlots{};
  // The shell's services; null until it sets them.
  UtilityServices* utilities = nullptr;
};

// The toolkit of the running program (the current thread's).
Toolkit& tk();

// Makes `toolkit` current for its lifetime.
class ToolkitScope {
 public:
  explicit ToolkitScope(Toolkit& toolkit);
  ~ToolkitScope();
  ToolkitScope(const ToolkitScope&) = delete;
  ToolkitScope& operator=(const ToolkitScope&) = delete;

 private:
  Toolkit* previous_;
};

}  // namespace tarvo::toolkit
