// The opening the information windows share (system, network, broadcast):
// windows that only show facts and close on OK or Esc through
// toolkit::closeOnAcknowledge.
#pragma once

#include <cstdint>

namespace tarvo::utilities {

// When the busy pointer comes: the caller has set it before the window
// opens, or it is set as soon as the dialog stands.
enum class BusyPointer : uint8_t { kSetBefore, kOnceOpen };

// The dialog (x1, y1)-(x2, y2) in scheme 7 with its button row, its title
// and the OK button; then the caller's drawing state kept in
// `drawStateSlot` and black text in font 1 set.
void openInfoWindow(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, const char* title, BusyPointer busy,
                    uint16_t drawStateSlot);

}  // namespace tarvo::utilities
