// STUB
#include "platform/mousedriver.h"

namespace tarvo::platform {
MouseDriver::MouseDriver(Machine& machine) : machine_(machine) {}
void MouseDriver::hostMotion(int, int) { (void)machine_; }
void MouseDriver::hostButtons(uint16_t) {}
void MouseDriver::hostPlacePointer(uint16_t, uint16_t) {}
PointerImage MouseDriver::pointerImage() const { return {}; }
}  // namespace tarvo::platform
