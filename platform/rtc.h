// STUB: replaced by the unit's implementation.
#pragma once

#include <cstdint>

namespace tarvo::platform {

class Machine;

class Rtc {
 public:
  explicit Rtc(Machine& machine) : machine_(machine) {}
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);

 private:
  Machine& machine_;
};

}  // namespace tarvo::platform
