// The keyboard: the interrupt 9 hook that watches for Ctrl+C, and the two
// non-waiting reads that give the 16-bit key values of the input loop.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace tarvo::platform {
class Machine;
}

namespace tarvo::device {

// Key values of the input loop: characters keep their code page 437 code,
// the recognised extended keys map into the control range and to 160..169.
namespace key {
constexpr uint16_t kBackspace = 8, kEnter = 13, kEsc = 27;
constexpr uint16_t kUp = 30, kDown = 31, kRight = 16, kLeft = 17, kDel = 18, kIns = 22, kHome = 23, kEnd = 26;
constexpr uint16_t kF1 = 160, kF2 = 161, kF3 = 162, kF4 = 163, kF5 = 164, kF6 = 165, kF7 = 166, kF8 = 167,
                   kF9 = 168, kF10 = 169;
}  // namespace key

// Where the hook sits in the program's code segment, as DOS reports it.
constexpr platform::FarPtr kKeyboardHookAddress{0x0800, 0x0100};

// The interrupt 9 handler; `context` is the program's Device.
void keyboardHook(platform::Machine& machine, void* context);

// The next keystroke as a key value, 0 when none is waiting. Extended keys
// not in the table are consumed and give 0.
uint16_t readKey();
// The same for a loop that only waits for input: between its reads it looks
// at nothing but the keyboard, the mouse, broadcasts, its timers and the
// clock's seconds, so the machine may pass the time until the next of those
// changes at once. An animation that draws between reads uses readKey().
uint16_t readKeyWhileWaiting();
// The key of the hot zone under the pointer while the left button is down,
// else 0.
uint16_t readClick();

}  // namespace tarvo::device
