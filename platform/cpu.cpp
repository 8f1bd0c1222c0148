// STUB
#include "platform/cpu.h"

namespace tarvo::platform {

}  // namespace tarvo::platform
