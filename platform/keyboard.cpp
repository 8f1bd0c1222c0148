// STUB
#include "platform/keyboard.h"

namespace tarvo::platform {
Keyboard::Keyboard(Machine& machine) : machine_(machine) {}
void Keyboard::hostKeyDown(ScanKey) {}
void Keyboard::hostKeyUp(ScanKey) {}
void Keyboard::hostType(uint8_t) {}
uint8_t Keyboard::in(uint16_t) { (void)machine_; return 0; }
void Keyboard::out(uint16_t, uint8_t) {}
bool Keyboard::hasPendingByte() const { return false; }
void Keyboard::latchNextByte() {}
}  // namespace tarvo::platform
