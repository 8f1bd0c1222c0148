// STUB
#include "platform/netware.h"

namespace tarvo::platform {
NetWare::NetWare(Machine& machine) : machine_(machine) {}
void NetWare::queueBroadcast(const std::string&) { (void)machine_; }
}  // namespace tarvo::platform
