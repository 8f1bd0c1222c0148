// The screen toolkit's records, one instance each, in one context per run.
#pragma once

#include <array>

#include "device/draw.h"
#include "platform/runcontext.h"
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
  // Its answers to the device layer's window call-backs.
  ToolkitWindowServices windowServices{*this};
};

// Makes a toolkit current for its lifetime.
using ToolkitScope = platform::RunScope<Toolkit>;

// The toolkit of the running program (the current thread's).
inline Toolkit& tk() { return ToolkitScope::current(); }

}  // namespace tarvo::toolkit
