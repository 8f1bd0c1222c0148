// The screen toolkit's records, one instance each, in one context per run.
#pragma once

#include <array>

#include "device/draw.h"

namespace tarvo::toolkit {

struct Toolkit {
  // Slot 1 for widgets, slot 2 for the clock, the saver and the dialog windows.
  std::array<device::DrawState, 2> drawStateSlots{};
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
