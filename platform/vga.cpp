// STUB
#include "platform/vga.h"

namespace tarvo::platform {
uint8_t Vga::in(uint16_t) { (void)machine_; return 0xFF; }
void Vga::out(uint16_t port, uint8_t value) { (void)machine_; }
uint8_t Vga::readMemory(uint16_t offset) { (void)machine_; return 0xFF; }
void Vga::writeMemory(uint16_t offset, uint8_t value) { (void)machine_; }
void Vga::noteTextMemoryChange() { (void)machine_; }
}  // namespace tarvo::platform
