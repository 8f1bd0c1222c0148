// STUB: replaced by the unit's implementation.
#pragma once

#include <cstdint>

namespace tarvo::platform {

class Machine;

class Vga {
 public:
  explicit Vga(Machine& machine) : machine_(machine) {}
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  uint8_t readMemory(uint16_t offset);
  void writeMemory(uint16_t offset, uint8_t value);
  void noteTextMemoryChange();

 private:
  Machine& machine_;
};

}  // namespace tarvo::platform
