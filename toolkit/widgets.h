// The drawing-state save slots and the smaller widgets.
#pragma once

#include <cstdint>

namespace tarvo::toolkit {

// Slot 1 or 2; any other slot number is ignored.
void saveDrawState(uint16_t slot);
void restoreDrawState(uint16_t slot);

}  // namespace tarvo::toolkit
