// STUB
#include "platform/ems.h"

namespace tarvo::platform {

}  // namespace tarvo::platform
