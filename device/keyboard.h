// The keyboard: the interrupt 9 hook that watches for Ctrl+C, and the two
// non-waiting reads that give the 16-bit key values of the input loop.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace tarvo::platform {
class Machine;
}

namespace tarvo::device {

// Where the hook sits in the program's code segment, as DOS reports it.
constexpr platform::FarPtr kKeyboardHookAddress{0x0800, 0x0100};

// The interrupt 9 handler; `context` is the program's Device.
void keyboardHook(platform::Machine& machine, void* context);

// The next keystroke as a key value, 0 when none is waiting. Extended keys
// not in the table are consumed and give 0.
uint16_t readKey();
// The key of the hot zone under the pointer while the left button is down,
// else 0.
uint16_t readClick();

}  // namespace tarvo::device
