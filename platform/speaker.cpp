// STUB
#include "platform/speaker.h"

namespace tarvo::platform {
Speaker::Speaker(Machine& machine) : machine_(machine) {}
uint8_t Speaker::in(uint16_t) { (void)machine_; return 0; }
void Speaker::out(uint16_t, uint8_t) {}
uint32_t Speaker::frequency() const { return 0; }
}  // namespace tarvo::platform
