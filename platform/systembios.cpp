// STUB
#include "platform/systembios.h"

namespace tarvo::platform {

}  // namespace tarvo::platform
