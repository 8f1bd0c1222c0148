// STUB: replaced by the unit's implementation.
#pragma once

#include <cstdint>

namespace tarvo::platform {

class Machine;

class SystemBios {
 public:
  explicit SystemBios(Machine& machine) : machine_(machine) {}


 private:
  Machine& machine_;
};

}  // namespace tarvo::platform
