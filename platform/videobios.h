// STUB: replaced by the unit's implementation.
#pragma once

#include <cstdint>

namespace tarvo::platform {

class Machine;

class VideoBios {
 public:
  explicit VideoBios(Machine& machine) : machine_(machine) {}


 private:
  Machine& machine_;
};

}  // namespace tarvo::platform
