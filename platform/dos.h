// STUB: replaced by the unit's implementation.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo::platform {

class Machine;

class Dos {
 public:
  explicit Dos(Machine& machine) : machine_(machine) {}
  // Host side: the directory that DOS sees as its current one.
  void setWorkingDirectory(const std::string& hostPath) { workingDirectory_ = hostPath; }

 private:
  Machine& machine_;
  std::string workingDirectory_ = ".";
};

}  // namespace tarvo::platform
