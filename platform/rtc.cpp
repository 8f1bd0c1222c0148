// STUB
#include "platform/rtc.h"

namespace tarvo::platform {
uint8_t Rtc::in(uint16_t port) { (void)machine_; return 0xFF; }
void Rtc::out(uint16_t port, uint8_t value) { (void)machine_; }
}  // namespace tarvo::platform
