// STUB
#include "platform/xms.h"

namespace tarvo::platform {

}  // namespace tarvo::platform
