// STUB
#include "platform/scanout.h"

namespace tarvo::platform {
Scanout::Scanout(Machine& machine) : machine_(machine), frame_(std::make_unique<Frame>()) {}
Scanout::~Scanout() = default;
const Frame& Scanout::frame() { (void)machine_; (void)generation_; return *frame_; }
}  // namespace tarvo::platform
