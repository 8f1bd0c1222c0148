#include "toolkit/widgets.h"

#include "device/context.h"
#include "toolkit/context.h"

namespace tarvo::toolkit {

void saveDrawState(uint16_t slot) {
  if (slot == 1 || slot == 2) tk().drawStateSlots[slot - 1] = device::dev().draw;
}

// The glyph table stays as the last setFont fetched it.
void restoreDrawState(uint16_t slot) {
  if (slot == 1 || slot == 2) device::dev().draw = tk().drawStateSlots[slot - 1];
}

}  // namespace tarvo::toolkit
