// A NetWare shell stand-in: present only when the machine names a NetWare file.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo::platform {

class Machine;

class NetWare {
 public:
  explicit NetWare(Machine& machine);
  // Host side: a broadcast message arrives (CP437 text).
  void queueBroadcast(const std::string& text);

 private:
  Machine& machine_;
};

}  // namespace tarvo::platform
